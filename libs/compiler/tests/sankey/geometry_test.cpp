#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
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

struct Mark {
  std::string name;
  Box box;
};

// The label boxes of a compiled chart (by the text the label shows) and its
// bands (source, target, path data).
void read_chart(const std::string& svg, std::vector<Mark>& labels,
                std::vector<std::array<std::string, 3>>& bands) {
  const std::string part = svg.substr(svg.find("class=\"orvane-labels\""));
  const double size = attr_number(part.substr(0, part.find('>')), "font-size");
  static const std::regex label(
      "<g class=\"orvane-label\" data-id=\"([^\"]*)\">(?:<text[^>]*stroke[^>]*>[^<]*</text>)?"
      "<text x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\" text-anchor=\"([a-z]+)\">([^<]*)(?:<tspan[^>]*>([^<]*))?");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), label); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
    const std::string shown = (*it)[5].str() + ((*it)[6].matched ? (*it)[6].str() : "");
    const double w = text::measure_text_width(shown, size).width;
    const double x0 = (*it)[4] == "end" ? x - w : (*it)[4] == "middle" ? x - w / 2 : x;
    labels.push_back({(*it)[1], {x0, y - 0.75 * size, x0 + w, y + 0.2 * size}});
  }
  static const std::regex link(
      "class=\"orvane-sankey-link\" data-id=\"([^\"]*)-&gt;([^\"]*)\" d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), link); it != std::sregex_iterator(); ++it)
    bands.push_back({(*it)[1], (*it)[2], (*it)[3]});
}

// Labels crossed by a flow that is not their node's own, and pairs of
// labels that overlap.
std::pair<int, int> label_faults(const std::string& svg) {
  std::vector<Mark> labels;
  std::vector<std::array<std::string, 3>> bands;
  read_chart(svg, labels, bands);
  EXPECT_GT(labels.size(), 5u);
  EXPECT_GT(bands.size(), 5u);
  int crossed = 0, overlapping = 0;
  for (const Mark& l : labels)
    for (const auto& [src, tgt, d] : bands)
      if (src != l.name && tgt != l.name && band_meets(d, l.box.shrunk(1))) ++crossed;
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      if (labels[i].box.shrunk(1).meets(labels[j].box.shrunk(1))) ++overlapping;
  return {crossed, overlapping};
}

TEST(SankeyGeometry, LabelsStandClearOfOtherFlowsAndOfEachOther) {
  // The middle column's labels stood where flows from the first column pass.
  auto small = compile_diagram(
      "sankey-beta\nCoal,Power station,40\nGas,Power station,30\nGas,Homes,20\nPower station,Industry,35\n"
      "Power station,Homes,25\nPower station,Losses,10\nOil,Transport,50\nOil,Industry,5\nHomes,Heat,30\n"
      "Industry,Heat,10\nIndustry,Goods,30\nTransport,Travel,50\n",
      "{}", 0);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(label_faults(small->svg), std::make_pair(0, 0));
  // A dense chart of real energy flows at the default width has no room
  // for every label; most of them move clear (112 crossings and 10
  // overlapping pairs before).
  auto dense = compile_diagram(orvane::testing::chart_data_file("sankey", "energy.txt"), "{}", 0);
  ASSERT_TRUE(dense.has_value());
  const auto [crossed, overlapping] = label_faults(dense->svg);
  EXPECT_LE(crossed, 31);
  EXPECT_LE(overlapping, 1);
}

}  // namespace
}  // namespace orvane::diagrams::sankey
