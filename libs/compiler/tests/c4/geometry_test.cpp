#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::c4 {
namespace {

using namespace orvane::testing;

TEST(C4Geometry, RelationsGoRoundBoundaryTitles) {
  // The straight line from the database up to the gateway would strike
  // through the last word of the boundary's long title.
  const std::string title = "Big Bank plc, retail and business banking group";
  auto out = compile_diagram(
      "C4Context\nSystem_Ext(mail, \"E-mail system\")\nSystem_Ext(sms, \"SMS gateway\")\n"
      "System_Ext(push, \"Push service\")\nEnterprise_Boundary(b0, \"" +
          title +
          "\") {\n  System(banking, \"Internet Banking\", \"Lets customers view accounts\")\n"
          "  SystemDb(mainframe, \"Mainframe\", \"Stores accounts\")\n}\n"
          "Rel(mainframe, sms, \"Texts\")\nRel(banking, mail, \"Sends e-mail\")\n",
      "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  std::string label;
  for (const auto& t : tags(svg, "text"))
    if (t.find("orvane-cluster-label") != std::string::npos) label = t;
  ASSERT_FALSE(label.empty());
  const double x = attr_number(label, "x"), baseline = attr_number(label, "y");
  const double width = text::layout_label_lines(title, false, text::kBold, nullptr, 16, 4000).width;
  ASSERT_GT(width, 300);
  const Box title_box{x, baseline - 14, x + width, baseline + 3};
  static const std::regex edge("class=\"orvane-edge\" data-id=\"([a-z]+-[a-z]+)\"><path d=\"([^\"]*)\"");
  int relations = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it) {
    ++relations;
    EXPECT_FALSE(path_enters((*it)[2].str(), title_box)) << (*it)[1] << " strikes through the title";
  }
  EXPECT_EQ(relations, 2);
}

}  // namespace
}  // namespace orvane::diagrams::c4
