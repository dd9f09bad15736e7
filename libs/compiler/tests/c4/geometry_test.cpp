/*
 * Compiles C4 context sources to SVG and checks that relation lines and labels keep clear of what
 * they must not cover. Regular expressions pull node shapes, relation paths and label rects out of
 * the markup and turn them into boxes, which path_enters and Box::meets then test against the
 * lines and labels. The two title tests share compile_under_title, which supplies the same nodes
 * and works out where the title's words lie. A pattern that matches nothing would let these checks
 * pass without running, so the tests also count their matches.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::c4 {
namespace {

using namespace orvane::testing;

// A context with three external systems and a boundary with a long title
// round Internet Banking and the mainframe; `title_box` is where the
// title's words are drawn.
void compile_under_title(const std::string& title, const std::string& relations, std::string& svg,
                         Box& title_box) {
  auto out = compile_diagram(
      "C4Context\nSystem_Ext(mail, \"E-mail system\")\nSystem_Ext(sms, \"SMS gateway\")\n"
      "System_Ext(push, \"Push service\")\nEnterprise_Boundary(b0, \"" +
          title +
          "\") {\n  System(banking, \"Internet Banking\", \"Lets customers view accounts\")\n"
          "  SystemDb(mainframe, \"Mainframe\", \"Stores accounts\")\n}\n" +
          relations,
      "{}", 0);
  // A fatal assertion leaves only this helper, not the test that called it. Callers therefore wrap
  // the call in ASSERT_NO_FATAL_FAILURE; otherwise they would go on with an unfilled title_box.
  ASSERT_TRUE(out.has_value());
  svg = out->svg;
  std::string label;
  // The last match wins, which is enough because the source declares a single boundary.
  for (const auto& t : tags(svg, "text"))
    if (t.find("orvane-cluster-label") != std::string::npos) label = t;
  ASSERT_FALSE(label.empty());
  const double x = attr_number(label, "x"), baseline = attr_number(label, "y");
  const double width = text::layout_label_lines(title, false, text::kBold, nullptr, 16, 4000).width;
  // The box reaches 14 above the baseline and 3 below it. With x 20, baseline 40 and a measured
  // width of 350 it is {20, 26, 370, 43}.
  title_box = {x, baseline - 14, x + width, baseline + 3};
}

TEST(C4Geometry, RelationsGoRoundBoundaryTitles) {
  // The straight line from the database up to the gateway would strike
  // through the last word of the boundary's long title.
  const std::string title = "Big Bank plc, retail and business banking group";
  std::string svg;
  Box title_box;
  ASSERT_NO_FATAL_FAILURE(compile_under_title(
      title, "Rel(mainframe, sms, \"Texts\")\nRel(banking, mail, \"Sends e-mail\")\n", svg, title_box));
  // A narrow title would be no real obstacle, so the test insists on a wide one before it looks at
  // the routes.
  ASSERT_GT(title_box.right - title_box.left, 300);
  // Group 1 is the relation's id, source-target, and group 2 its path data. Ids match in
  // lower-case letters only, so the sources must name their nodes that way.
  static const std::regex edge("class=\"orvane-edge\" data-id=\"([a-z]+-[a-z]+)\"><path d=\"([^\"]*)\"");
  int relations = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it) {
    ++relations;
    EXPECT_FALSE(path_enters((*it)[2].str(), title_box)) << (*it)[1] << " strikes through the title";
  }
  EXPECT_EQ(relations, 2);
}

TEST(C4Geometry, RelationsBendThreeTimesRoundTitlesTheyCannotPassOtherwise) {
  // Internet Banking sits right under the long title and the push service
  // beyond the title's end: no route with two bends gets past the title.
  const std::string title = "Big Bank plc, retail and business banking group of companies worldwide";
  std::string svg;
  Box title_box;
  ASSERT_NO_FATAL_FAILURE(compile_under_title(
      title, "Rel(banking, push, \"Notifies\")\nRel(mainframe, push, \"Sends\")\n", svg, title_box));
  // Shapes: the translate of each node group and its outline's half size
  // (a rect's corner, or a cylinder's side and cap radius).
  std::map<std::string, Box> shapes;
  // Groups 1 to 3 are the id and the translate. Then either 4 and 5 hold a rect's corner, or 6 and
  // 7 a cylinder's starting point and 8 its cap's vertical radius.
  static const std::regex node(
      "class=\"orvane-node [^\"]*\" data-id=\"([a-z]+)\" transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\">"
      "<(?:rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"|path d=\"M([-0-9.]+),([-0-9.]+)A[0-9.]+,([0-9.]+))");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator(); ++it) {
    const double cx = std::stod((*it)[2]), cy = std::stod((*it)[3]);
    const bool rect = (*it)[4].matched;
    // Outline coordinates are relative to the node's centre, so the left edge is negative and
    // negating it gives the half width. A translate of (200,100) with a rect at -75,-30 becomes
    // {125, 70, 275, 130}.
    const double hw = -std::stod(rect ? (*it)[4] : (*it)[6]);
    // A cylinder's path starts where the side meets the cap, and the cap rises above that by its
    // radius: M-60,-25 with radius 8 gives 8 - (-25) = 33.
    const double hh = rect ? -std::stod((*it)[5]) : std::stod((*it)[8]) - std::stod((*it)[7]);
    shapes[(*it)[1]] = {cx - hw, cy - hh, cx + hw, cy + hh};
  }
  ASSERT_EQ(shapes.size(), 5u);
  static const std::regex edge("class=\"orvane-edge\" data-id=\"([a-z]+)-([a-z]+)\"><path d=\"([^\"]*)\"");
  int relations = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it) {
    ++relations;
    const std::string d = (*it)[3];
    EXPECT_FALSE(path_enters(d, title_box)) << (*it)[1] << " strikes through the title: " << d;
    for (const auto& [name, box] : shapes) {
      // A relation has to touch the shapes at its own two ends, so only the others count as
      // obstacles.
      if (name == (*it)[1] || name == (*it)[2]) continue;
      EXPECT_FALSE(path_enters(d, box)) << (*it)[1] << "-" << (*it)[2] << " runs through " << name;
    }
  }
  EXPECT_EQ(relations, 2);
}

// The context of the page of every kind, and one whose relations cross
// near their middles: no relation label lies on a boundary's border or on
// another relation's line.
TEST(C4Geometry, RelationLabelsKeepOffBordersAndOtherLines) {
  const std::string page =
      "C4Context\n"
      "title Internet banking\n"
      "Enterprise_Boundary(b0, \"Big Bank plc\") {\n"
      "  Person(customer, \"Customer\", \"A customer of the bank\")\n"
      "  System(banking, \"Internet Banking\", \"Lets customers view accounts\")\n"
      "  SystemDb(mainframe, \"Mainframe\", \"Stores accounts\")\n"
      "}\n"
      "System_Ext(mail, \"E-mail system\")\n"
      "Rel(customer, banking, \"Uses\")\n"
      "Rel(banking, mainframe, \"Reads and writes\")\n"
      "Rel(banking, mail, \"Sends e-mail\")\n";
  const std::string crossing =
      "C4Context\n"
      "Person(a, \"Alice\")\n"
      "System(b, \"Billing\")\n"
      "System(c, \"Catalogue\")\n"
      "System(d, \"Delivery\")\n"
      "System(e, \"Email\")\n"
      "System(f, \"Fulfilment\")\n"
      "Rel(a, f, \"Orders a delivery of the parcel\")\n"
      "Rel(b, d, \"Looks up prices and stock\")\n"
      "Rel(c, e, \"Sends a weekly digest\")\n"
      "Rel(a, e, \"Reads mail\")\n"
      "Rel(b, f, \"Bills\")\n";
  for (const std::string& source : {page, crossing}) {
    auto out = compile_diagram(source, "{}", 0);
    ASSERT_TRUE(out.has_value());
    const std::string& svg = out->svg;
    std::map<std::string, std::string> paths;
    static const std::regex edge("class=\"orvane-edge\" data-id=\"([a-z]+-[a-z]+)\"><path d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
      paths[(*it)[1]] = (*it)[2];
    // Stays empty for the crossing source, which has no boundary; there only the check against
    // other relations' lines applies.
    std::vector<Box> borders;
    for (const auto& t : tags(svg, "rect"))
      if (t.find("stroke-dasharray=\"6 4\"") != std::string::npos) {
        const Box b = rect_box(t);
        // The four sides become separate strips 2 wide, because a label may well lie inside the
        // boundary. A rect from (10,10) to (110,60) gives {9, 9, 111, 11} for its top side.
        borders.push_back({b.left - 1, b.top - 1, b.right + 1, b.top + 1});
        borders.push_back({b.left - 1, b.bottom - 1, b.right + 1, b.bottom + 1});
        borders.push_back({b.left - 1, b.top - 1, b.left + 1, b.bottom + 1});
        borders.push_back({b.right - 1, b.top - 1, b.right + 1, b.bottom + 1});
      }
    static const std::regex label(
        "orvane-edge-label\" data-id=\"([a-z]+-[a-z]+)\">(<title>[^<]*</title>)?(<rect [^>]*>)");
    int labels = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
      ++labels;
      const Box box = rect_box((*it)[3]);
      for (const Box& b : borders) EXPECT_FALSE(box.meets(b)) << (*it)[1] << " lies on a boundary's border";
      for (const auto& [id, d] : paths) {
        // A label belongs on its own relation's line, so that one is left out. Both patterns
        // capture the id in the same form, which makes this comparison work.
        if (id == (*it)[1]) continue;
        EXPECT_FALSE(path_enters(d, box)) << id << " runs across the label of " << (*it)[1];
      }
    }
    // One label for each Rel statement: three in the page source and five in the crossing one.
    EXPECT_EQ(labels, source == page ? 3 : 5);
  }
}

}  // namespace
}  // namespace orvane::diagrams::c4
