// A book assembled from hand-written XHTML and CSS converts chapter by
// chapter, with the CSS subset and links between chapters.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../support/markdown_outline.h"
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

}  // namespace
}  // namespace folivex::testing
