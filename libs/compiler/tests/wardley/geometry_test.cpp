/*
 * Compiles one wardley map and measures the finished SVG, pulling circles, text positions and
 * paths out of it with regular expressions. Text is turned into boxes with the compiler's own text
 * measuring, then tested against the annotation markers or the link paths. The patterns follow the
 * renderer's attribute order, so each test first checks how many elements were found; otherwise a
 * changed attribute would leave nothing to compare and the test would pass.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::wardley {
namespace {

using namespace orvane::testing;

// The map of the page of every kind: a note and a link label stand where
// annotation 2's marker is.
constexpr std::string_view kTeaShop =
    "wardley-beta\n"
    "title Tea Shop\n"
    "evolution Genesis @ 0.2 -> Custom @ 0.45 / Emerging -> Product @ 0.7 -> Commodity @ 1.0\n"
    "anchor Business [0.95, 0.63]\n"
    "anchor Public [0.95, 0.78]\n"
    "component Cup of Tea [0.79, 0.61] label [19, -4]\n"
    "component Cup [0.73, 0.78]\n"
    "component Tea [0.63, 0.81]\n"
    "component Hot Water [0.52, 0.80]\n"
    "component Water [0.38, 0.82]\n"
    "component Kettle [0.43, 0.35] (build) inertia\n"
    "component Power [0.10, 0.70] (outsource)\n"
    "component Staff [0.60, 0.40] (market)\n"
    "pipeline Kettle {\n"
    "  component Electric Kettle [0.50] label [-20, 30]\n"
    "  component Gas Kettle [0.30]\n"
    "}\n"
    "Business -> Cup of Tea\n"
    "Public -> Cup of Tea\n"
    "Cup of Tea -> Cup\n"
    "Cup of Tea -> Tea\n"
    "Cup of Tea -> Hot Water\n"
    "Hot Water -> Water\n"
    "Hot Water -> Kettle ; heats\n"
    "Kettle -> Power\n"
    "Staff -.-> Cup of Tea\n"
    "Electric Kettle +'draws'> Power\n"
    "evolve Kettle 0.62\n"
    "evolve Power 0.89\n"
    "note \"Standardising power allows kettles to evolve faster\" [0.30, 0.49]\n"
    "annotations [0.97, 0.03]\n"
    "annotation 1,[0.48, 0.45] \"Standardising power\"\n"
    "annotation 2,[0.30, 0.62] \"Hot water is obvious and well known\"\n"
    "accelerator Open Supply [0.25, 0.30]\n"
    "deaccelerator Legacy Kit [0.15, 0.10]\n";

// Builds two lists of boxes, markers and texts, and requires that no text meets a marker.
TEST(WardleyGeometry, NotesAndLinkLabelsLeaveAnnotationMarkersFree) {
  auto out = compile_diagram(kTeaShop, "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  std::vector<Box> markers;
  // The groups capture centre and radius. The circle is then widened to its enclosing square,
  // which is slightly stricter than the circle at the corners.
  static const std::regex marker(
      "orvane-wardley-annotation\" data-id=\"[0-9]+\"><circle cx=\"([-0-9.e]+)\" cy=\"([-0-9.e]+)\" "
      "r=\"([0-9.e]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), marker); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), r = std::stod((*it)[3]);
    markers.push_back({x - r, y - r, x + r, y + r});
  }
  ASSERT_EQ(markers.size(), 2u);
  // Text runs as boxes from the baseline: the note's lines and the link labels.
  std::vector<std::pair<std::string, Box>> texts;
  const auto note = svg.find("orvane-wardley-note");
  ASSERT_NE(note, std::string::npos);
  // Cuts the note out up to its first closing text tag, so lines of other texts don't match. It
  // needs a named string because the regex iterator and its matches point into it.
  const std::string note_text = svg.substr(note, svg.find("</text>", note) - note);
  static const std::regex run("<tspan x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\">([^<]*)");
  for (auto it = std::sregex_iterator(note_text.begin(), note_text.end(), run); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    const double w = text::layout_label_lines((*it)[3].str(), false, text::kBold, nullptr, 13, 4000).width;
    // Here x is the left end of the line and y its baseline; the box reaches 10 above and 3 below
    // it for 13 px text.
    texts.push_back({(*it)[3], {x, y - 10, x + w, y + 3}});
  }
  static const std::regex label(
      "orvane-edge-label\" font-size=\"([0-9.]+)\"[^>]* x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\" "
      "text-anchor=\"middle\">([^<]*)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
    const double size = std::stod((*it)[1]), x = std::stod((*it)[2]), y = std::stod((*it)[3]);
    const double w = text::measure_text_width((*it)[4].str(), size).width;
    // These labels are anchored in the middle, so half the width goes to each side of x. The
    // height follows the font size: at size 10 the box runs from 7.5 above the baseline to 2
    // below.
    texts.push_back({(*it)[4], {x - w / 2, y - 0.75 * size, x + w / 2, y + 0.2 * size}});
  }
  // The two link labels, heats and draws, and the note broken into two lines.
  ASSERT_EQ(texts.size(), 4u);
  for (const auto& [what, box] : texts)
    for (const Box& m : markers) EXPECT_FALSE(box.meets(m)) << "an annotation marker covers " << what;
}

// "Electric Kettle" stands where the map's own offset puts it, across the
// line it draws to Power: every component label that a link runs across is
// outlined with the background, the others are not.
TEST(WardleyGeometry, LabelsThatLinksCrossAreOutlined) {
  auto out = compile_diagram(kTeaShop, "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  std::vector<std::string> links;
  // Captures the path data of every matched link, which path_enters later tests against each label
  // box.
  static const std::regex link("<g class=\"orvane-edge\" data-id=\"[^\"]*\"><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), link); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1]);
  ASSERT_GE(links.size(), 8u);
  // The first group takes in whatever attributes stand between the font size and the end of the
  // tag; the outline, if there is one, is looked for there.
  static const std::regex label(
      "<text class=\"orvane-label\" font-size=\"13\"([^>]*)><tspan x=\"([-0-9.e]+)\" "
      "y=\"([-0-9.e]+)\">([^<]*)");
  int crossed = 0, labels = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
    const double w = text::measure_text_width((*it)[4].str(), 13).width;
    const Box box{x, y - 10, x + w, y + 3};
    bool across = false;
    // One crossing link is enough, so the loop gathers the answer over all of them.
    for (const std::string& d : links) across = across || path_enters(d, box);
    ++labels;
    crossed += across;
    // Compares both ways: a crossed label without an outline fails, and so does an outlined label
    // that no link crosses.
    EXPECT_EQ((*it)[1].str().find("stroke=\"var(--_bg)\"") != std::string::npos, across) << (*it)[4];
  }
  EXPECT_GE(labels, 8);
  // At least one label must really be crossed, or the outlined case would go untested.
  EXPECT_GE(crossed, 1);
}

}  // namespace
}  // namespace orvane::diagrams::wardley
