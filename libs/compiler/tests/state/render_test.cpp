// State diagram drawing: shape sizes and classes, self-loops, note links,
// links and tooltips, dividers, groups, and the top-to-bottom redraw.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "compiler/compiler.h"
#include "diagrams/state/state.h"

namespace orvane::diagrams::state {
namespace {

// Compiles whole diagrams and searches the SVG text for exact fragments, so a change in attribute
// order or number format fails here even if the picture looks the same. Where layout matters,
// positions are read back with regular expressions, or the renderer is called directly on a parsed
// model and its widths are compared. A source that fails to compile is reported at once and yields
// an empty string.
std::string svg_of(const std::string& body, const std::string& options = "{}") {
  auto r = compile_diagram("stateDiagram-v2\n" + body + "\n", options, 0);
  EXPECT_TRUE(r.has_value()) << body << ": " << (r ? "" : r.error().message);
  return r ? r->svg : std::string();
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(StateRender, ShapeSizesAndClasses) {
  const std::string svg = svg_of("Idle\nA --> B\nclassDef hot fill:#f00\nclass B hot\nnote right of A : Hi");
  // Idle: 4 characters at 16 px give 38.4 + 32 wide, 24 + 20 high.
  EXPECT_NE(svg.find("<rect x=\"-35.2\" y=\"-22\" width=\"70.4\" height=\"44\" rx=\"10\""),
            std::string::npos);
  // The class attribute closes straight after "orvane-state", which also shows that Idle got no
  // user class. On B the class name follows the fixed ones.
  EXPECT_NE(svg.find("<g class=\"orvane-node orvane-state\" data-id=\"Idle\""), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"orvane-node orvane-state hot\" data-id=\"B\""), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"orvane-note\" data-id=\"A----note-0\""), std::string::npos);
  // The note "Hi": 16.8 + 24 by 21 + 16.
  EXPECT_NE(svg.find("<path d=\"M-20.4,-18.5H12.4"), std::string::npos);
  // A note on the right is drawn from the state to the note, so the state's id comes first in the
  // edge id.
  EXPECT_NE(
      svg.find("orvane-note-edge\" stroke=\"var(--_b)\" stroke-dasharray=\"3 4\" data-id=\"A-A----note-0\""),
      std::string::npos);
  // Without a composite state the clusters group is left out altogether.
  EXPECT_EQ(svg.find("orvane-clusters"), std::string::npos);
}

TEST(StateRender, SelfLoopsAndForkBars) {
  const std::string svg = svg_of("S --> S\nS --> S\nstate f <<fork>>\nf --> a\nf --> b\nf --> c\nx --> f");
  std::smatch m;
  // Captures the start point of the first loop. The match objects point into svg, so it has to be
  // a named string that outlives them.
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("data-id=\"edge0\"><path d=\"M([-0-9.]+),([-0-9.]+)C")));
  std::smatch c;
  ASSERT_TRUE(std::regex_search(
      svg, c, std::regex("data-id=\"S\" transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)")));
  // The label alone would give 9.6 + 32 = 41.6, so the width of 56 comes from a minimum. The shape
  // is centred on its translate, which puts its right side 28 from the centre, where the loop
  // starts.
  EXPECT_NEAR(std::stod(m[1]) - std::stod(c[1]), 28, 0.01);  // a 56-wide state: half its width
  // With a height of 44, h/2 - 4 is 18, so the cap of 8 applies. y grows downwards, hence centre
  // minus start.
  EXPECT_NEAR(std::stod(c[2]) - std::stod(m[2]), 8, 0.01);   // a = min(h/2 - 4, 8)
  // Three out, one in: 3 x 40 + 16 = 136 long, 8 thick.
  EXPECT_NE(svg.find("width=\"136\" height=\"8\" rx=\"2\""), std::string::npos);
}

TEST(StateRender, LinksAndTooltips) {
  const std::string svg = svg_of(
      "A --> B\nclick A \"https://example.com/a\" \"Tip &amp; &lt;more&gt;\"\nclick B href "
      "\"javascript:alert(1)\"");
  // The quotes around both texts go; references are decoded, then escaped once.
  EXPECT_NE(svg.find("<title>Tip &amp; &lt;more&gt;</title>"), std::string::npos);
  EXPECT_NE(svg.find("<a href=\"https://example.com/a\" target=\"_blank\""), std::string::npos);
  // The refused URL must not show up anywhere in the document, not just in an href.
  EXPECT_EQ(svg.find("javascript"), std::string::npos);
  // "#35;" reaches the URL as the character it names, not as a placeholder.
  const std::string coded = svg_of("A\nclick A \"https://example.com/p#35;top\" \"t\"");
  EXPECT_NE(coded.find("<a href=\"https://example.com/p#top\""), std::string::npos);
  const std::string empty_tip = svg_of("A\nclick A \"https://example.com\" \"\"");
  // An empty tooltip writes no title element at all, rather than an empty one.
  EXPECT_EQ(empty_tip.find("<title>"), std::string::npos);
}

TEST(StateRender, RegionsGetDividers) {
  const std::string side = svg_of("state C {\n a --> b\n --\n c --> d\n}");
  // Two regions need one line between them.
  EXPECT_EQ(count(side, "class=\"orvane-divider\""), 1u);
  EXPECT_NE(side.find("<g class=\"orvane-dividers\" stroke-dasharray=\"4 4\""), std::string::npos);
  EXPECT_NE(side.find("<g class=\"orvane-cluster orvane-state-composite\" data-id=\"C\">"),
            std::string::npos);
  // A diagram without statements still compiles and keeps its empty nodes group.
  const std::string empty = svg_of("");
  EXPECT_NE(empty.find("<g class=\"orvane-nodes\"></g>"), std::string::npos);
}

TEST(StateRender, LeftToRightRedrawnOnNarrowPages) {
  const std::string chain = "direction LR\nA --> B\nB --> C\nC --> D\nD --> E\nE --> F\nF --> G";
  StateModel m;
  ASSERT_TRUE(parse_state_source("stateDiagram\n" + chain + "\n", m).has_value());
  const text::UrlPolicy policy;
  // The last argument asks for the top-to-bottom drawing. Rendering both ways here gives the two
  // widths that the compile entry has to choose between.
  const double lr = render_state_model(m, util::ConfigValue(), {}, policy, false).width;
  const double tb = render_state_model(m, util::ConfigValue(), {}, policy, true).width;
  // Guards the checks below: if the chain were 500 wide or less, a limit of 500 would prove
  // nothing.
  ASSERT_GT(lr, 500);
  ASSERT_LT(tb, lr);
  auto width = [&](const std::string& opts) {
    auto r = compile_diagram("stateDiagram\n" + chain + "\n", opts, 0);
    EXPECT_TRUE(r.has_value());
    return r ? r->width : 0;
  };
  // Exact equality is intended: the redraw has to give the very width of the direct top-to-bottom
  // call, not one that merely fits.
  EXPECT_EQ(width("{\"maxWidth\":500}"), tb);
  EXPECT_EQ(width("{\"maxWidth\":800}"), lr);  // not below the 640 breakpoint
  // Switching autoDirection off keeps the written direction even on a narrow page.
  EXPECT_EQ(width("{\"maxWidth\":500,\"autoDirection\":false}"), lr);
  EXPECT_EQ(width("{}"), lr);
}

TEST(StateRender, SpacingSettingsAreClamped) {
  StateModel m;
  ASSERT_TRUE(parse_state_source("stateDiagram\nA\nB\n", m).has_value());
  const text::UrlPolicy policy;
  // Wraps the value as {"state": {"nodeSpacing": v}}, the nesting in which the renderer receives
  // its settings.
  auto width = [&](util::ConfigValue v) {
    util::ConfigValue sec = util::ConfigValue::make_object();
    sec.object.push_back({"nodeSpacing", std::move(v)});
    util::ConfigValue root = util::ConfigValue::make_object();
    root.object.push_back({"state", std::move(sec)});
    return render_state_model(m, root, {}, policy, false).width;
  };
  const double base = render_state_model(m, util::ConfigValue(), {}, policy, false).width;
  // Zero and a number written as a string both fall back to the default spacing, while 5000 is
  // held at the upper limit of 2000.
  EXPECT_EQ(width(util::ConfigValue::make_number(0)), base);
  EXPECT_EQ(width(util::ConfigValue::make_string("90")), base);
  EXPECT_EQ(width(util::ConfigValue::make_number(5000)), width(util::ConfigValue::make_number(2000)));
}

}  // namespace
}  // namespace orvane::diagrams::state
