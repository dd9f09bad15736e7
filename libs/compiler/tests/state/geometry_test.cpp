/*
 * Compiles a composite state with one transition out and one back, then measures the resulting
 * SVG. The composite's rectangle is found first, because the path ends are picked by their
 * distance from its right side. Exactly two ends must remain, at least 8 apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"

namespace orvane::diagrams::state {
namespace {

using namespace orvane::testing;

TEST(StateGeometry, OppositeTransitionsOfACompositeKeepApart) {
  auto out = compile_diagram(
      "stateDiagram-v2\n  direction LR\n  state Active {\n    [*] --> Off\n    Off --> On : press\n  }\n"
      "  Active --> Suspended : sleep\n  Suspended --> Active : wake\n",
      "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  Box active;
  for (const auto& g : tags(svg, "g"))
    if (attr_text(g, "data-id") == "Active") {
      const auto at = svg.find(g);
      // The search starts at the group itself, so the first rect found is the composite's own box.
      active = rect_box(tags(svg.substr(at), "rect").front());
    }
  ASSERT_GT(active.right, 0);
  // The ends of both transitions on the composite's right side.
  std::vector<double> ends;
  static const std::regex transition("class=\"orvane-edge orvane-transition\"[^>]*><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), transition); it != std::sregex_iterator();
       ++it) {
    const auto lines = path_polylines((*it)[1].str());
    if (lines.empty() || lines.front().size() < 2) continue;
    // Accepts ends within 12 of the right side, so a path may stop short of the border.
    for (const Pt& e : {lines.front().front(), lines.front().back()})
      if (std::fabs(e.x - active.right) < 12 && e.y > active.top && e.y < active.bottom) ends.push_back(e.y);
  }
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_GE(std::fabs(ends[0] - ends[1]), 8) << "both transitions meet Active at one point";
}

}  // namespace
}  // namespace orvane::diagrams::state
