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

}  // namespace
}  // namespace folivex::testing
