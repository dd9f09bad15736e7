/*
 * Compiles one cynefin diagram and checks by geometry that its transition labels stay readable.
 * The SVG is taken apart into boxes for its text and path data for the cliff and the boundaries;
 * each transition label is then tested against those lines and against the other text boxes. Both
 * counts, five lines and four labels, are asserted because the loops would otherwise pass on an
 * SVG in which nothing was found.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::cynefin {
namespace {

using namespace orvane::testing;

// `cls` is the class of the enclosing text element, so a tspan carries the class of its parent.
struct Text {
  std::string content, cls;
  Box box;
};

// Every positioned run of text with its box, from the compiler's own text
// measure (the y given is the baseline).
std::vector<Text> texts_of(const std::string& svg) {
  std::vector<Text> out;
  static const std::regex run("<(text|tspan)([^>]*)>([^<]*)");
  // Size and class outlive a single match: they are set by a text element and then used for the
  // tspans that follow it.
  double size = 16;
  std::string cls;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), run); it != std::sregex_iterator(); ++it) {
    const std::string attrs = " " + (*it)[2].str();
    if ((*it)[1] == "text") {
      size = attr_number(attrs, "font-size", 16);
      cls = attr_text(attrs, "class");
    }
    const std::string content = (*it)[3];
    const double x = attr_number(attrs, "x"), y = attr_number(attrs, "y");
    // A text element that only wraps tspans has no content of its own, and a run without a
    // position has nothing to measure; both are left out.
    if (content.empty() || std::isnan(x) || std::isnan(y)) continue;
    const double w = text::layout_label_lines(content, false, 0, nullptr, size, 4000).width;
    // x is the middle of the run and y its baseline. At size 16 and y = 100 the box reaches from
    // 100 - 12 = 88 down to 100 + 3.2 = 103.2.
    out.push_back({content, cls, {x - w / 2, y - 0.75 * size, x + w / 2, y + 0.2 * size}});
  }
  return out;
}

TEST(CynefinGeometry, TransitionLabelsCoverNoTextAndNoLine) {
  auto out = compile_diagram(
      "cynefin-beta\ncomplex \"Probe\" \"Sense\" \"Respond\"\ncomplicated \"Analyse\"\nclear \"Best "
      "practice\"\n"
      "chaotic \"Act first\"\nchaotic --> complex : \"stabilise\"\ncomplex --> complicated : \"Clarified\"\n"
      "clear --> chaotic : \"Complacency\"\ncomplicated --> clear : \"Codified\"\n",
      "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  std::vector<std::string> lines;
  static const std::regex cliff("class=\"orvane-cynefin-cliff\" d=\"([^\"]*)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, cliff));
  lines.push_back(m[1]);
  // The boundary paths lie between the group's class name and the first closing g tag after it.
  const std::string bounds = svg.substr(svg.find("orvane-cynefin-boundaries"));
  for (const auto& p : tags(bounds.substr(0, bounds.find("</g>")), "path"))
    lines.push_back(attr_text(p, "d"));
  ASSERT_EQ(lines.size(), 5u);
  const auto texts = texts_of(svg);
  int labels = 0;
  for (const Text& label : texts) {
    if (label.cls != "orvane-edge-label") continue;
    ++labels;
    for (const std::string& d : lines)
      EXPECT_FALSE(path_enters(d, label.box)) << label.content << " is struck by a line";
    for (const Text& other : texts)
      if (&other != &label) {
        EXPECT_FALSE(label.box.meets(other.box)) << label.content << " covers " << other.content;
      }
  }
  EXPECT_EQ(labels, 4);
}

}  // namespace
}  // namespace orvane::diagrams::cynefin
