// Documents nested as deep as the XML reader allows convert on the small
// stacks that previews run on.
#include <gtest/gtest.h>

#include "../../support/small_stack.h"
#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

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
      {"nested tables", repeat("<w:tbl><w:tr><w:tc>", para, "</w:tc></w:tr></w:tbl>", 82)},
      {"nested content controls", repeat("<w:sdt><w:sdtContent>", para, "</w:sdtContent></w:sdt>", 125)},
      {"nested custom XML", repeat("<w:customXml>", para, "</w:customXml>", 250)},
      {"nested hyperlinks",
       "<w:p>" + repeat("<w:hyperlink w:anchor=\"a\">", "<w:r><w:t>deep</w:t></w:r>", "</w:hyperlink>", 248) +
           "</w:p>"},
      {"nested text boxes", repeat("<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>", para,
                                   "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>", 40)},
  };
  for (const auto& [name, body] : bodies) {
    std::string got;
    run_on_small_stack([&] { got = docx_markdown(docx_parts(body)); });
    EXPECT_NE(got.find("deep"), std::string::npos) << name << ": " << got.substr(0, 200);
  }
}

}  // namespace
}  // namespace folivex::testing
