// Documents written by LibreOffice convert to the expected Markdown.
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
  const std::string path = std::string(OSTREL_TEST_MODULE_DIR) + "/tests/formats/odf/data/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string convert(const std::string& bytes, InputFormat f) {
  auto r = to_markdown_bytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      static_cast<uint8_t>(f));
  if (!r) return "error: " + describe_error(r.error());
  return *r;
}

constexpr const char* kReportMarkdown = R"(# 1. Introduction

Plain text with **bold** and *italic* words.[^1]

## 1.1. Scope

> Quoted line one.
>
> Quoted line two.

```
int main() {
return 0;
}
```

## 1.2. Steps

1. First step

   1. Sub a

   2. Sub b

      - 1.b.i. Deep one

2. Second step

# 2. Data

| Name | Qty | Note |
| --- | --- | --- |
| Merged |  | x |
| Same | 3 | y |

See [the intro](#1-introduction) and [the site](https://example.org/).

Picture: ![Red dot](Pictures/100000000000000400000004A637A6154BAE1C10.png)

Formula:

[^1]: A footnote.
)";

TEST(OdfFixture, TextDocumentConvertsEndToEnd) {
  const std::string md = convert(fixture("report.odt"), InputFormat::Odt);
  EXPECT_EQ(md, kReportMarkdown);
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_EQ(block_outline(md), "h1 p h2 quote code h2 ol h1 table p p p fndef");
#endif
}

// LibreOffice writes display texts into the cells, so those win over the
// typed values; hidden sheets stay, the empty sheet gives nothing.
constexpr const char* kSheetsMarkdown = R"(## Budget

|  |  |  |  |
| --- | --- | --- | --- |
| Item | Cost | Share | Time |
| Paper | 12.5 | 25.00% | 01:30:15 AM |
| Merged total |  | TRUE | 12/31/26 12:00 AM |
| same |  |  |  |
| same |  |  |  |
| same |  |  |  |

## Hidden

|  |
| --- |
| secret |
)";

constexpr const char* kSlidesMarkdown = R"(## Quarterly Review

- Revenue up
- Costs down

> Speak slowly.

## Next Steps

Hire two people
)";

TEST(OdfFixture, SpreadsheetAndPresentationConvertEndToEnd) {
  const std::string sheets = convert(fixture("sheets.ods"), InputFormat::Ods);
  EXPECT_EQ(sheets, kSheetsMarkdown);
  const std::string slides = convert(fixture("slides.odp"), InputFormat::Odp);
  EXPECT_EQ(slides, kSlidesMarkdown);
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
  EXPECT_EQ(block_outline(sheets), "h2 table h2 table");
  EXPECT_EQ(block_outline(slides), "h2 ul quote h2 p");
#endif
}

TEST(OdfFixture, AbiWordStyleThatIsItsOwnParentConverts) {
  // AbiWord's "Normal" names itself as parent; its heading style is bold text.
  EXPECT_EQ(convert(fixture("abiword.odt"), InputFormat::Odt),
            "**Survey**\n\nAnswers were **collected** in May.\n");
}

TEST(OdfFixture, TableReplacementPictureIsNoSlideImage) {
  // LibreOffice stores Pictures/TablePreview1.svm beside the slide's table.
  EXPECT_EQ(convert(fixture("table.odp"), InputFormat::Odp),
            "## Slide 1\n\nBudget\n\n| Item | Cost |\n| --- | --- |\n| Servers | 400 |\n");
}

TEST(OdfFixture, EverySlideStartsItsOwnSection) {
  // LibreOffice's ODP of the PPTX fixture whose first two slides have no title.
  EXPECT_EQ(convert(fixture("untitled.odp"), InputFormat::Odp),
            "## Slide 1\n\nOpening words without a title.\n\n## Slide 2\n\nA second untitled slide.\n\n"
            "## Closing\n\n- Thanks\n");
}

// Embedded text documents give their blocks where the frame stands, embedded
// spreadsheets and charts their tables; their replacement pictures are not
// shown. Written by odfpy and saved again by LibreOffice.
TEST(OdfFixture, EmbeddedObjectsGiveTheirTextAndTables) {
  const std::string objects =
      "# Embedded heading\n\nText of the embedded document.\n\n"
      "| Region | Units |\n| --- | --- |\n| North | 120 |\n| South | 95 |\n\n"
      "|  | Sales |\n| --- | --- |\n| Q1 | 10 |\n| Q2 | 14 |\n";
  for (const char* prefix : {"", "lo-"}) {
    EXPECT_EQ(convert(fixture(std::string(prefix) + "embedded-objects.odt"), InputFormat::Odt),
              "Before the objects.\n\n" + objects + "\nAfter the objects.\n")
        << prefix;
    const std::string odp = fixture(std::string(prefix) + "embedded-objects.odp");
    auto r = to_markdown_with_warnings(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(odp.data()), odp.size()),
        static_cast<uint8_t>(InputFormat::Odp));
    ASSERT_TRUE(r) << prefix << describe_error(r.error());
    EXPECT_EQ(r->markdown, "## Slide 1\n\n" + objects) << prefix;
    EXPECT_TRUE(r->warnings.empty()) << prefix << r->warnings.front();
  }
}

// OpenOffice.org 2 keeps numbered headings inside lists of its outline list
// style, later lists continuing the count: each is a heading, numbered as
// the list numbers its item ("1.2 Notation", as LibreOffice shows it), and
// the document's ordinary lists stay lists.
TEST(OdfFixture, HeadingsInsideListsAreHeadingsWithTheirListNumbers) {
  const std::string md = convert(fixture("headings-inside-lists.odt"), InputFormat::Odt);
  std::vector<std::string> headings;
  std::size_t items = 0;
  std::size_t start = 0;
  while (start < md.size()) {
    std::size_t end = md.find('\n', start);
    if (end == std::string::npos) end = md.size();
    const std::string line = md.substr(start, end - start);
    if (line.starts_with("#")) headings.push_back(line);
    if (line.starts_with("- ")) {
      ++items;
      EXPECT_EQ(line.find('#'), std::string::npos) << line;
    }
    start = end + 1;
  }
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "# 1 Introduction", "## 1.1 Introduction", "## 1.2 Notation", "## 1.3 Namespaces",
                          "## 1.4 Relax-NG Schema", "## 1.5 Document Processing and Conformance",
                          "## 1.6 White-Space Processing and EOL Handling",
                          "## 1.7 MIME Types and File Name Extensions", "# 2 Document Structure",
                          "## 2.1 Document Roots", "### 2.1.1 Document Root Element Content Models",
                          "### 2.1.2 Document Root Attributes", "#### Version", "#### MIME Type",
                          "## 2.2 Document Metadata", "### 2.2.1 Pre-Defined vs. Custom Metadata"}));
  EXPECT_GT(items, 10u);  // the bullet lists of the text
}

// As LibreOffice counts list items: one whose first child is a deeper list
// has no paragraph of its own and takes no number after a counted item (its
// list goes on under that item); as a list's first item it is counted.
TEST(OdfFixture, ItemsWithoutAParagraphOfTheirOwnTakeNoNumber) {
  const std::string content =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:automatic-styles>"
      "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
      "style:num-format=\"1\" style:num-suffix=\".\"/><text:list-level-style-number text:level=\"2\" "
      "style:num-format=\"1\" text:display-levels=\"2\" style:num-suffix=\".\"/></text:list-style>"
      "</office:automatic-styles><office:body><office:text>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>a</text:p></text:list-item>"
      "<text:list-item><text:list><text:list-item><text:p>b</text:p></text:list-item></text:list>"
      "</text:list-item><text:list-item><text:p>c</text:p></text:list-item></text:list>"
      "<text:p>between</text:p>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:list><text:list-item><text:p>d</text:p>"
      "</text:list-item></text:list></text:list-item><text:list-item><text:p>e</text:p></text:list-item>"
      "</text:list></office:text></office:body></office:document-content>";
  const std::string zip =
      build_zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}});
  // LibreOffice shows 1. a, 1.1. b, 2. c, then 1.1. d and 2. e.
  EXPECT_EQ(convert(zip, InputFormat::Odt), "1. a\n\n   - 1.1. b\n\n2. c\n\nbetween\n\n1. - 1.1. d\n2. e\n");
}

// A list nested deeper than the XML parser reads loses its deepest levels
// alone, with a warning; the text around it converts. Nested less deep,
// nothing is left out.
TEST(OdfFixture, ListNestedPastTheXmlDepthLosesOnlyItsDeepestLevels) {
  const std::string odt = fixture("list-130-deep.odt");
  auto r = to_markdown_with_warnings(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(odt.data()), odt.size()),
      static_cast<uint8_t>(InputFormat::Odt));
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_TRUE(r->markdown.starts_with("top\n\n# Heading 0\n\npara 0\n")) << r->markdown;
  EXPECT_TRUE(r->markdown.ends_with("para 125\n\nafter\n")) << r->markdown;
  EXPECT_EQ(r->markdown.find("para 126"), std::string::npos);
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(
      r->warnings.front(),
      "the deepest part of a list was left out: resource limit exceeded (max_xml_depth): element nesting "
      "exceeds 256");

  std::string list = "<text:p>last</text:p>";
  for (int k = 0; k < 100; ++k) list = "<text:list><text:list-item>" + list + "</text:list-item></text:list>";
  const std::string zip = build_zip(
      {{"mimetype", "application/vnd.oasis.opendocument.text"},
       {"content.xml",
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
            list + "</office:text></office:body></office:document-content>"}});
  auto shallower = to_markdown_with_warnings(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()),
      static_cast<uint8_t>(InputFormat::Odt));
  ASSERT_TRUE(shallower) << describe_error(shallower.error());
  EXPECT_NE(shallower->markdown.find("last"), std::string::npos);
  EXPECT_TRUE(shallower->warnings.empty());
}

// An object inside an object is stored in its parent's folder and named from
// it; one that a producer stored from the package's root is found there.
TEST(OdfFixture, ObjectsInsideObjectsAreReadFromTheirParentsFolder) {
  const std::string expected =
      "Before the nested object.\n\nText of the middle document.\n\n"
      "| Region | Units |\n| --- | --- |\n| North | 120 |\n| South | 95 |\n\nAfter the nested object.\n";
  const std::string odt = fixture("nested-objects.odt");
  auto r = to_markdown_with_warnings(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(odt.data()), odt.size()),
      static_cast<uint8_t>(InputFormat::Odt));
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(r->markdown, expected);
  EXPECT_TRUE(r->warnings.empty()) << r->warnings.front();

  const auto content = [](const std::string& body) {
    return "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
  };
  const auto frame = [](const std::string& href) {
    return "<text:p><draw:frame><draw:object xlink:href=\"" + href + "\"/></draw:frame></text:p>";
  };
  const std::string zip = build_zip({
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"content.xml", content("<text:p>Outer.</text:p>" + frame("./Object 1"))},
      {"Object 1/content.xml", content("<text:p>Middle.</text:p>" + frame("./Object 2"))},
      {"Object 2/content.xml", content("<text:p>Stored at the root.</text:p>")},
  });
  auto root =
      to_markdown_bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()),
                        static_cast<uint8_t>(InputFormat::Odt));
  ASSERT_TRUE(root) << describe_error(root.error());
  EXPECT_EQ(*root, "Outer.\n\nMiddle.\n\nStored at the root.\n");

  // Objects nest four deep; the fifth is left out, as a unit over a limit is,
  // with a warning, and the text around it stays.
  std::vector<std::pair<std::string, std::string>> nested{
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"content.xml", content("<text:p>Level 0.</text:p>" + frame("./Object 1"))}};
  for (int level = 1; level <= 6; ++level) {
    nested.push_back({"Object " + std::to_string(level) + "/content.xml",
                      content("<text:p>Level " + std::to_string(level) + ".</text:p>" +
                              frame("./Object " + std::to_string(level + 1)))});
  }
  const std::string deep = build_zip(nested);
  auto cut = to_markdown_with_warnings(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(deep.data()), deep.size()),
      static_cast<uint8_t>(InputFormat::Odt));
  ASSERT_TRUE(cut) << describe_error(cut.error());
  EXPECT_EQ(cut->markdown, "Level 0.\n\nLevel 1.\n\nLevel 2.\n\nLevel 3.\n\nLevel 4.\n");
  EXPECT_EQ(cut->warnings, std::vector<std::string>{"embedded object 5 (Object 5/content.xml) was left out: "
                                                    "resource limit exceeded (max_object_depth): embedded "
                                                    "objects nest more than 4 deep"});
}

}  // namespace
}  // namespace folivex::testing
