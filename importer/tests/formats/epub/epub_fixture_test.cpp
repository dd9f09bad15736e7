// A book assembled from hand-written XHTML and CSS converts chapter by
// chapter, with the CSS subset and links between chapters.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../support/markdown_outline.h"
#include "../../support/zip_builder.h"
#include "importer/importer.h"

namespace folivex::testing {
namespace {

std::string fixture(const std::string& name) {
  const std::string path = std::string(OSTREL_TEST_MODULE_DIR) + "/tests/formats/epub/data/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string convert(const std::string& bytes) {
  auto r = to_markdown_bytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      static_cast<uint8_t>(InputFormat::Epub));
  if (!r) return "error: " + describe_error(r.error());
  return *r;
}

// The deep chapter (300 nested elements) is skipped; the first chapter,
// listed twice in the spine, comes once.
constexpr const char* kBookMarkdown = R"(# A Small Book

<a id="oebps-chapter1-xhtml"></a>

# The First Chapter

Plain text with *emphasis*, **loud words**, and `code()`.

*An aside; see* [*the note*](#oebps-chapter2-xhtml-note1)*,* [*the top*](#the-first-chapter) *and* [*the web*](https://example.org/)*.*

## Counting

3. three
4. four

<!-- -->

2. down a

<!-- -->

1. down b

<!-- -->

- bullet

  - nested

## Numbers

| Name | Value |
| --- | --- |
| merged |  |
| pi | 3.14 |

Euler: $e=2.718$

$$
\frac{1}{2}
$$

> Quoted wisdom.

```
let x = 1;
let y = 2;
```

# Notes

<a id="oebps-chapter2-xhtml-note1"></a>The note itself, ~~struck~~.

[Back to the start](#oebps-chapter1-xhtml)
)";

TEST(EpubFixture, BookConvertsEndToEnd) {
  const std::string md = convert(fixture("book.epub"));
  EXPECT_EQ(md, kBookMarkdown);
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_EQ(block_outline(md),
            "h1 p h1 p p h2 ol HtmlBlock ol HtmlBlock ol HtmlBlock ul h2 table p p quote code h1 p p");
#endif
}

// The book with its second chapter gone or broken converts without it and
// names it; the deep chapter is named as left out in every case.
TEST(EpubFixture, LostChaptersAreNamed) {
  const std::string book = fixture("book.epub");
  ASSERT_FALSE(book.empty());
  auto convert_zip = [](const std::string& zip) {
    return to_markdown_with_warnings({reinterpret_cast<const uint8_t*>(zip.data()), zip.size()},
                                     static_cast<uint8_t>(InputFormat::Epub));
  };
  const auto intact = convert_zip(book);
  ASSERT_TRUE(intact) << describe_error(intact.error());
  // The spine names the first chapter again at its end: converted once.
  ASSERT_EQ(intact->warnings.size(), 2u);
  EXPECT_TRUE(intact->warnings[0].starts_with("chapter OEBPS/deep.xhtml was left out: "))
      << intact->warnings[0];
  EXPECT_EQ(intact->warnings[1],
            "spine item 4 was left out: it names the part OEBPS/chapter1.xhtml again, which spine item 1 "
            "already shows");
  struct Case {
    const char* name;
    std::optional<std::string> chapter2;
    std::string warning;
  };
  const Case cases[] = {
      {"deleted", std::nullopt, "chapter OEBPS/chapter2.xhtml was left out: the book has no such part"},
      {"broken XML", "<html><body><p",
       "chapter OEBPS/chapter2.xhtml was left out: it is not well-formed XML ("},
      {"no body", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/></html>",
       "chapter OEBPS/chapter2.xhtml was left out: it has no body element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = convert_zip(zip_with(book, "OEBPS/chapter2.xhtml", c.chapter2));
    ASSERT_TRUE(r) << describe_error(r.error());
    // The chapter is gone, and so is its anchor: the link to the note is plain text.
    EXPECT_EQ(r->markdown.find("# Notes"), std::string::npos);
    EXPECT_NE(r->markdown.find("# The First Chapter"), std::string::npos);
    EXPECT_EQ(r->markdown.find("oebps-chapter2"), std::string::npos);
    ASSERT_EQ(r->warnings.size(), 3u);
    EXPECT_EQ(r->warnings[0], intact->warnings[0]);
    EXPECT_TRUE(r->warnings[1].starts_with(c.warning)) << r->warnings[1];
    EXPECT_EQ(r->warnings[2], intact->warnings[1]);
  }
  // With no readable chapter left the book stays an error.
  const std::string none = zip_with(book, "OEBPS/chapter1.xhtml", std::nullopt);
  const auto r = convert_zip(zip_with(none, "OEBPS/chapter2.xhtml", std::nullopt));
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "malformed document: no chapter in the book could be read");
}

// A book whose chapters carry raw HTML (void elements without the slash,
// stray end tags) keeps every chapter whole; the title page and the first
// chapter do not repeat the title, and the EPUB 3 notes are footnotes.
constexpr const char* kRawHtmlMarkdown = R"(# Harbour Tools

2026-12-30

![Harbour Tools logo](EPUB/media/logo.png) \
[![build status](https://example.org/ci/badge.svg)](https://example.org/ci)

Command-line helpers for a marina office: berths, tides and the slipway diary.

Each tool reads plain text.

- berth plans
- tide tables

## Installing

Copy the scripts somewhere on your path.

```
make install PREFIX=$HOME/.local
```

# Fitting out

Every berth is measured before the fit-out.[^1] The slipway takes boats up to twelve metres[^2].

1. measure the berth
2. book the crane

Questions go to the harbour office & the crane driver.

[^1]: Lengths are taken at the waterline.

[^2]: Heavier boats need the mobile crane.
)";

TEST(EpubFixture, RawHtmlChaptersStayWhole) {
  const std::string book = fixture("raw-html.epub");
  ASSERT_FALSE(book.empty());
  const auto r = to_markdown_with_warnings({reinterpret_cast<const uint8_t*>(book.data()), book.size()},
                                           static_cast<uint8_t>(InputFormat::Epub));
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_TRUE(r->warnings.empty());
  EXPECT_EQ(r->markdown, kRawHtmlMarkdown);
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_EQ(block_outline(r->markdown), "h1 p p p p ul h2 p code h1 p ol p fndef fndef");
#endif
}

// LibreOffice's EPUB 3 notes are asides that open with a link back to the
// reference; they become footnotes without it.
TEST(EpubFixture, LibreOfficeNotesAreFootnotes) {
  const std::string md = convert(fixture("notes-libreoffice.epub"));
  EXPECT_NE(md.find("The survey covered three sites.[^1] Results follow.[^2]\n"), std::string::npos) << md;
  EXPECT_NE(md.find("[^1]: Sites were chosen at random.\n\n[^2]: Raw data is archived.\n"), std::string::npos)
      << md;
  EXPECT_EQ(md.find("called"), std::string::npos) << md;
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_TRUE(block_outline(md).ends_with("table fndef fndef")) << block_outline(md);
#endif
}

// Description lists, with every end tag (XHTML) and without those of their
// terms and descriptions (HTML): each term and each description is a block
// of its own, in order, and a link to a term lands on it.
constexpr const char* kGlossaryMarkdown = R"(# Sailing Terms

# Terms

Each word below is used in the [keel](#oebps-terms-xhtml-keel) chapter.

<a id="oebps-terms-xhtml-keel"></a>Keel

The spine of the hull.

Bow

Stem

The front of the boat.

Also where the anchor hangs.

Stern

The back of the boat.

The rudder hangs here.

**Tack**

To turn the bow through the wind:

- ready about
- lee ho

Sail safely.

## Rigging

Mast

The pole that holds the sails.

Boom

The spar along the foot of the mainsail.

Mind your head when it swings.

Halyard

A line that hoists a sail.

End of the list
)";

TEST(EpubFixture, DescriptionListsKeepTermsApart) {
  EXPECT_EQ(convert(fixture("glossary.epub")), kGlossaryMarkdown);
}

}  // namespace
}  // namespace folivex::testing
