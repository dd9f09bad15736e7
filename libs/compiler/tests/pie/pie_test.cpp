/*
 * Checks pie charts from source to SVG, mostly by looking for exact path and text fragments. Slice
 * paths are centred on 0,0 with a radius of 120 and start at the top, and a translate puts the
 * whole pie in its place. parse_pie is called directly where the stored slices, title or flags
 * matter; compile is used for geometry, legend, width fitting and error codes. Slices under one
 * percent are left out of the drawing but keep their legend entry, a rule several tests depend on.
 */
#include <gtest/gtest.h>

#include <string>

#include "../chart_test_util.h"
#include "diagrams/pie/pie.h"

namespace orvane::diagrams::pie {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

TEST(Pie, OneSliceIsTheFullCircleWithItsLabelInside) {
  auto r = compile("pie\n\"a\": 5\n");
  ASSERT_TRUE(r) << r.error().message;
  // An SVG arc whose start and end coincide draws nothing, so the full circle is made of two half
  // arcs that meet at 0,120.
  EXPECT_NE(r->svg.find("d=\"M0,-120A120,120 0 1 1 0,120A120,120 0 1 1 0,-120Z\""), std::string::npos);
  EXPECT_NE(r->svg.find("<text x=\"0\" y=\"94.9\">100%</text>"), std::string::npos);
}

TEST(Pie, TwoEqualSlicesUseSmallArcs) {
  auto r = compile("pie\n\"a\": 1\n\"b\": 1\n");
  ASSERT_TRUE(r);
  // At exactly half a turn the large-arc flag stays 0; the 1 after it is the clockwise sweep.
  EXPECT_NE(r->svg.find("d=\"M0,0L0,-120A120,120 0 0 1 0,120Z\""), std::string::npos);
  EXPECT_EQ(count_of(r->svg, ">50%</text>"), 2u);
}

TEST(Pie, DonutHoleAndConfiguration) {
  auto r = compile("---\nconfig:\n  pie:\n    donutHole: 0.5\n---\npie\n\"a\": 5\n");
  ASSERT_TRUE(r) << r.error().message;
  // The inner radius is 0.5 * 120 = 60. The inner circle runs with sweep 0, against the outer one,
  // so the nonzero fill rule leaves the hole open.
  EXPECT_NE(r->svg.find("0,-120ZM0,-60A60,60 0 1 0 0,60A60,60 0 1 0 0,-60Z"), std::string::npos);
  auto none = compile("---\nconfig:\n  pie:\n    donutHole: 0.95\n---\npie\n\"a\": 5\n");
  EXPECT_EQ(none->svg.find("A60,60"), std::string::npos);
}

TEST(Pie, EmptyAndTinySlices) {
  // With no slices an unfilled circle stands in for the pie, and no legend is written.
  auto empty = compile("pie\n");
  ASSERT_TRUE(empty);
  EXPECT_NE(empty->svg.find("<circle class=\"orvane-slice\" r=\"120\" fill=\"none\""), std::string::npos);
  EXPECT_EQ(empty->svg.find("orvane-legend"), std::string::npos);
  // 0.5 of 100 is under one percent, so "a" gets no path. "b" starts at the top, with no angle set
  // aside before it, and its path starts from the centre, unlike the full circle of a lone slice.
  auto tiny = compile("pie\n\"a\": 0.5\n\"b\": 99.5\n");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(count_of(tiny->svg, "class=\"orvane-slice\""), 1u);
  EXPECT_EQ(count_of(tiny->svg, "orvane-legend-item"), 2u);
  EXPECT_NE(tiny->svg.find("data-id=\"b\" d=\"M0,0L0,-120"), std::string::npos);
}

TEST(Pie, RepeatedLabelsKeepTheFirst) {
  // The kind of quote is not part of the label, so 'a' and "a" are one label and the first value,
  // 1, stays. Case does count, which makes 'A' the second slice.
  auto c = parse_pie("pie\n'a': 1\n\"a\": 5\n'A': 2\n", std::nullopt);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->slices.size(), 2u);
  EXPECT_EQ(c->slices[0].value, 1);
}

TEST(Pie, Messages) {
  struct Case {
    const char* src;
    const char* needle;
    std::uint8_t code;
  };
  // The second case repeats a label with a negative value: the sign is still checked although a
  // repeated label would otherwise be ignored. In 007 the number token ends after the first 0, so
  // the parser trips over the next one.
  const Case cases[] = {
      {"pie\n\"a\": -1\n",
       "\"a\" has invalid value: -1. Negative values are not allowed in pie charts. All slice "
       "values must be >= 0.",
       1},
      {"pie\n\"a\": 1\n\"a\": -2\n", "\"a\" has invalid value: -2.", 1},
      // A letter matches no token row: the lexer stops before the parser.
      {"pie\n'a': 1 x\n", "Lexical error on line 2. Unrecognized text.", 2},
      {"pie\n'a': 1 'b'\n", "Expecting a line break or the end of input but found `'b'`.", 2},
      {"pie\nshowData\n", "Expecting a section, a title, or a line break but found `showData`.", 2},
      {"pie\n\"a\": 007\n", "Expecting a line break or the end of input but found `0`.", 2},
      {"pie\n\"a\": 12.\n", "Lexical error on line 2. Unrecognized text.", 2},
      {"pie\n\"a\" 1\n", "Expecting token of type ':' but found `1`.", 2},
      {"pie\n\"a\": \n", "Expecting token of type 'NUMBER_PIE'", 2},
      {"pie title\n\"a\": 1 :\n", "Expecting a line break or the end of input but found `:`.", 2},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_NE(r.error().message.find(c.needle), std::string::npos) << c.src << " -> " << r.error().message;
    EXPECT_EQ(r.error().code, c.code) << c.src;
  }
  auto zero = parse_pie("pie\n\"a\": 0\n\"b\": 1.23.4\n", std::nullopt);
  EXPECT_FALSE(zero);
  // Zero is a valid value, and a comment may follow a value on the same line.
  auto ok = parse_pie("pie\n\"a\": 0\n\"b\": 1.5 %% note\n", std::nullopt);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->slices[1].value, 1.5);
}

TEST(Pie, TitlesAndShowData) {
  auto c = parse_pie("pie showData title Sales\n\"x\": 2.5\n", std::nullopt);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->show_data);
  EXPECT_EQ(c->title, "Sales");
  // A title keyword without text leaves the title passed in, here the second argument, in force.
  auto fallback = parse_pie("pie\ntitle\n", std::string("Front"));
  EXPECT_EQ(fallback->title, "Front");
  auto r = compile("pie showData\n\"x\": 2.5\n");
  EXPECT_NE(r->svg.find(">x [2.5]</text>"), std::string::npos);
  EXPECT_NE(r->svg.find("orvane-legend-item\" data-id=\"x\""), std::string::npos);
}

TEST(Pie, ManySmallSlicesGoOutside) {
  std::string src = "pie\n\"big\": 80\n";
  // The total is 80 + 20 = 100, so each small slice is exactly one percent: still drawn, but too
  // thin for an inside label. The two label groups are then the inside and the outside one.
  for (int i = 0; i < 20; ++i) src += "\"s" + std::to_string(i) + "\": 1\n";
  auto r = compile(src);
  ASSERT_TRUE(r);
  EXPECT_TRUE(well_formed(r->svg));
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-slice-labels\""), 2u);
  // The pie box grows by 28 on each side: the centre moves to pad + 148.
  EXPECT_NE(r->svg.find("translate(156,"), std::string::npos);
}

TEST(Pie, FitsMaxWidthInAtMostFiveRenders) {
  std::string src = "pie\n";
  for (int i = 0; i < 6; ++i) src += "\"A rather long legend label " + std::to_string(i) + "\": 10\n";
  // The same source without a limit gives the width and height that the fitted drawings are
  // measured against.
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  auto fitted = compile(src, "{\"maxWidth\": 420}");
  ASSERT_TRUE(fitted);
  EXPECT_LT(fitted->width, wide->width);
  EXPECT_LE(fitted->width, 420);
  // Legend below the pie in the compact arrangement.
  auto left = compile("---\nconfig:\n  pie:\n    legendPosition: left\n---\n" + src, "{\"maxWidth\": 300}");
  ASSERT_TRUE(left);
  EXPECT_GT(left->height, wide->height);
  // A width nothing can reach still ends with a drawing.
  auto tiny = compile(src, "{\"maxWidth\": 10}");
  ASSERT_TRUE(tiny);
  EXPECT_GT(tiny->width, 10);
}

TEST(Pie, BrowserShareFixture) {
  const std::string src = orvane::testing::chart_data_file("pie", "browser-share.txt");
  ASSERT_FALSE(src.empty());
  auto r = compile(src);
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  // The bracketed numbers are the values as given, which appear in legend entries when showData is
  // on.
  for (const char* label : {"Browser share, March", "Chrome [64.7]", "Samsung Internet [2.4]", "Other [0.4]"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_NE(r->svg.find("<title"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::pie

namespace orvane::diagrams::pie {
namespace {

TEST(Pie, ConfigurationFallbacks) {
  const std::string body = "pie\n\"a\": 1\n\"b\": 1\n";
  // Puts one setting under the pie key. The argument must be a single line, because the
  // indentation is written just once.
  auto cfg = [&](const std::string& yaml) {
    return compile("---\nconfig:\n  pie:\n    " + yaml + "\n---\n" + body);
  };
  // Out-of-range text positions fall back to 0.75: the label of the right half sits at x 90.
  auto bad = cfg("textPosition: 1.5");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->svg.find("<text x=\"90\""), std::string::npos);
  // 1 is still in range, so the label sits on the rim: 1 * 120.
  auto edge = cfg("textPosition: 1");
  EXPECT_NE(edge->svg.find("<text x=\"120\""), std::string::npos);
  // An unknown legend position still writes the legend, under the drawing.
  auto none = cfg("legendPosition: none");
  ASSERT_TRUE(none);
  EXPECT_NE(none->svg.find("orvane-legend-item"), std::string::npos);
  // 256 is the pie alone, 240 plus 8 on each side: a legend in an unknown position gets no room of
  // its own. The bottom position adds two rows of 26 and a further 20.
  EXPECT_EQ(none->height, 256);
  auto bottom = cfg("legendPosition: bottom");
  EXPECT_EQ(bottom->height, 256 + 2 * 26 + 20);
}

}  // namespace
}  // namespace orvane::diagrams::pie

namespace orvane::diagrams::pie {
namespace {

TEST(Pie, ThousandsOfSlicesDrawAtMostOneHundred) {
  // Only slices of at least one percent are drawn, so the label walk that
  // compares outside labels pairwise never sees more than 100 of them.
  std::string src = "pie\n";
  // Each small slice is 1 of 6000, far below one percent, so "big" alone is drawn while the legend
  // lists all 3001.
  for (int i = 0; i < 3000; ++i) src += "\"s" + std::to_string(i) + "\": 1\n";
  src += "\"big\": 3000\n";
  auto r = compile(src, "{\"limit\": 100000000}");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-slice\""), 1u);
  EXPECT_EQ(count_of(r->svg, "orvane-legend-item"), 3001u);
  std::string hundred = "pie\n";
  // One hundred equal slices are exactly one percent each. The limit is inclusive, so this is the
  // largest number that can be drawn.
  for (int i = 0; i < 100; ++i) hundred += "\"s" + std::to_string(i) + "\": 1\n";
  auto h = compile(hundred);
  ASSERT_TRUE(h);
  EXPECT_EQ(count_of(h->svg, "class=\"orvane-slice\""), 100u);
  EXPECT_TRUE(well_formed(h->svg));
}

}  // namespace
}  // namespace orvane::diagrams::pie
