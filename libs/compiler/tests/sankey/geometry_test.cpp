#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::sankey {
namespace {

using namespace orvane::testing;

bool inside_polygon(const std::vector<Pt>& poly, Pt p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

// Whether the filled band covers any part of the box: its outline enters
// the box, or the box's centre lies inside it.
bool band_meets(const std::string& d, const Box& box) {
  if (path_enters(d, box)) return true;
  const auto lines = path_polylines(d);
  return !lines.empty() &&
         inside_polygon(lines.front(), {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
}

TEST(SankeyGeometry, FlowsAcrossColumnsPassNoOtherNodeOrLabel) {
  // A to C spans B's column; B fills it down to D, so the flow goes round.
  auto out = compile_diagram("sankey-beta\nA,B,10\nB,C,10\nA,C,5\nA,D,8\nD,E,8\nB,E,2\n", "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  std::map<std::string, std::vector<Box>> marks;  // node rect and label box
  for (const auto& r : tags(svg, "rect"))
    if (r.find("orvane-sankey-node") != std::string::npos)
      marks[attr_text(r, "data-id")].push_back(rect_box(r));
  const std::string labels = svg.substr(svg.find("class=\"orvane-labels\""));
  const double size = attr_number(labels.substr(0, labels.find('>')), "font-size");
  static const std::regex label(
      "data-id=\"([A-Z])\"><text x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\" "
      "text-anchor=\"([a-z]+)\">([^<]*)<tspan[^>]*>([^<]*)");
  for (auto it = std::sregex_iterator(labels.begin(), labels.end(), label); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
    const double w = text::measure_text_width((*it)[5].str() + (*it)[6].str(), size).width;
    const double x0 = (*it)[4] == "end" ? x - w : x;
    marks[(*it)[1]].push_back({x0, y - 0.75 * size, x0 + w, y + 0.2 * size});
  }
  ASSERT_EQ(marks.size(), 5u);
  static const std::regex link("class=\"orvane-sankey-link\" data-id=\"([A-Z])-&gt;([A-Z])\" d=\"([^\"]*)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), link); it != std::sregex_iterator(); ++it) {
    ++links;
    for (const auto& [name, boxes] : marks) {
      if (name == (*it)[1] || name == (*it)[2]) continue;
      for (const Box& b : boxes)
        EXPECT_FALSE(band_meets((*it)[3], b.shrunk(1))) << (*it)[1] << "->" << (*it)[2] << " over " << name;
    }
  }
  EXPECT_EQ(links, 6);
}

}  // namespace
}  // namespace orvane::diagrams::sankey
