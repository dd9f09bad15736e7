/*
 * Compiles one chart with bars and a line series in both orientations and checks that the line
 * runs through none of the bar labels. The line's path and the label group are cut out of the SVG
 * text with regular expressions, and each label is turned into an estimated glyph box for
 * path_enters.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::xychart {
namespace {

using namespace orvane::testing;

// Data labels over bars that a line series runs across, upright and
// lying down.
TEST(XyGeometry, LineSeriesDoNotCrossDataLabels) {
  for (const char* orientation : {"vertical", "horizontal"}) {
    const std::string src =
        std::string("---\nconfig:\n  xyChart:\n    showDataLabel: true\n    chartOrientation: ") +
        orientation +
        "\n---\nxychart-beta\n  x-axis [Jan, Feb, Mar, Apr, May, Jun, Jul, Aug]\n"
        "  y-axis 0 --> 120\n  bar [42.5, 48, 55.2, 61, 58.7, 72, 80.4, 77]\n"
        "  line [50, 52, 56, 60, 64, 68, 72, 76]\n";
    auto out = compile_diagram(src, "{}", 0);
    ASSERT_TRUE(out.has_value()) << orientation;
    const std::string& svg = out->svg;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("orvane-line\"[^>]*><path d=\"([^\"]*)\"")))
        << orientation;
    const std::string line = m[1];
    const auto at = svg.find("class=\"orvane-data-labels\"");
    ASSERT_NE(at, std::string::npos) << orientation;
    const std::string group = svg.substr(at, svg.find("</g>", at) - at);
    // Cut at the first '>' so that only the group's own opening tag is searched for the size.
    const double size = attr_number(group.substr(0, group.find('>')), "font-size");
    static const std::regex text(
        "<text x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\" text-anchor=\"([a-z]+)\">([^<]*)");
    int labels = 0;
    for (auto it = std::sregex_iterator(group.begin(), group.end(), text); it != std::sregex_iterator();
         ++it) {
      ++labels;
      const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
      const double w = text::measure_text_width((*it)[4].str(), size).width;
      // Left edge from the anchor: for x = 100 and w = 20 it is 90 for middle, 80 for end, 100
      // otherwise.
      const double x0 = (*it)[3] == "middle" ? x - w / 2 : (*it)[3] == "end" ? x - w : x;
      // y is the baseline: at size 10 and y = 100 the box spans 92.5 to 102.
      const Box glyphs{x0, y - 0.75 * size, x0 + w, y + 0.2 * size};
      EXPECT_FALSE(path_enters(line, glyphs)) << orientation << ": the line crosses " << (*it)[4];
    }
    // Without this count, a regex that matched nothing would let the loop pass.
    EXPECT_EQ(labels, 8) << orientation;
  }
}

}  // namespace
}  // namespace orvane::diagrams::xychart
