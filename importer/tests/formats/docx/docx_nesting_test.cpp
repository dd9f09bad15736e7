// Nested content converts on the small stacks that previews run on, up to
// the depth the readers follow; deeper content is refused, not followed.
#include <gtest/gtest.h>

#include "../../support/small_stack.h"
#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

// The sanitizers' red zones make every frame several times larger; the
// bound that matters is the one of the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStack = 8 * 1024 * 1024;
#else
constexpr std::size_t kStack = 512 * 1024;
#endif

std::string repeat(const std::string& open, const std::string& inner, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

TEST(DocxNesting, DeepContainersOnASmallStack) {
  const std::string para = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"nested tables", repeat("<w:tbl><w:tr><w:tc>", para, "</w:tc></w:tr></w:tbl>", 44)},
      {"nested content controls", repeat("<w:sdt><w:sdtContent>", para, "</w:sdtContent></w:sdt>", 44)},
      {"nested custom XML", repeat("<w:customXml>", para, "</w:customXml>", 44)},
      {"nested hyperlinks",
       "<w:p>" + repeat("<w:hyperlink w:anchor=\"a\">", "<w:r><w:t>deep</w:t></w:r>", "</w:hyperlink>", 42) +
           "</w:p>"},
      {"nested text boxes", repeat("<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>", para,
                                   "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>", 14)},
  };
  for (const auto& [name, body] : bodies) {
    std::string got;
    run_on_small_stack([&] { got = docx_markdown(docx_parts(body)); }, kStack);
    EXPECT_FALSE(got.starts_with("ERROR")) << name << ": " << got;
    EXPECT_NE(got.find("deep"), std::string::npos) << name << ": " << got.substr(0, 200);
  }
}

TEST(DocxNesting, TooDeepIsALimit) {
  const std::string para = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  for (const std::string& body : {repeat("<w:tbl><w:tr><w:tc>", para, "</w:tc></w:tr></w:tbl>", 60),
                                  repeat("<w:sdt><w:sdtContent>", para, "</w:sdtContent></w:sdt>", 120)}) {
    std::string got;
    run_on_small_stack([&] { got = docx_markdown(docx_parts(body)); }, kStack);
    EXPECT_EQ(got, "ERROR: resource limit exceeded (max_xml_depth): content nests deeper than 48 levels");
  }
}

// Rows wrapped in content controls nested past the parser's depth bound
// lose their table alone, with a warning; deep content anywhere else still
// refuses the document.
TEST(DocxNesting, TableTooDeepForTheParserIsLeftOutAlone) {
  const std::string row = "<w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr>";
  const std::string before = "<w:p><w:r><w:t>Before.</w:t></w:r></w:p>";
  const std::string after = "<w:p><w:r><w:t>After.</w:t></w:r></w:p>";
  const auto table = [&](const std::string& rows) { return "<w:tbl>" + rows + "</w:tbl>"; };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"content controls", repeat("<w:sdt><w:sdtContent>", row, "</w:sdtContent></w:sdt>", 150)},
      {"custom XML", repeat("<w:customXml w:element=\"x\">", row, "</w:customXml>", 300)},
      {"both",
       repeat("<w:sdt><w:sdtContent><w:customXml>", row, "</w:customXml></w:sdtContent></w:sdt>", 100)},
  };
  for (const auto& [name, rows] : cases) {
    const std::string zip = docx_parts(before + table(row) + table(rows) + after).zip();
    MarkdownConversion got;
    run_on_small_stack(
        [&] {
          auto r =
              to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 1);
          got = r ? *r : MarkdownConversion{"ERROR: " + describe_error(r.error()), {}};
        },
        kStack);
    EXPECT_EQ(got.markdown, "Before.\n\n|  |\n| --- |\n| cell |\n\nAfter.\n") << name;
    EXPECT_EQ(got.warnings,
              std::vector<std::string>{"a table was left out: resource limit exceeded (max_xml_depth): "
                                       "element nesting exceeds 256"})
        << name;
  }
  const std::string deep_paragraph = repeat("<w:sdt><w:sdtContent>", before, "</w:sdtContent></w:sdt>", 150);
  EXPECT_EQ(docx_markdown(docx_parts(deep_paragraph + table(row))),
            "ERROR: resource limit exceeded (max_xml_depth): element nesting exceeds 256");
}

}  // namespace
}  // namespace folivex::testing
