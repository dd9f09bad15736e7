/*
 * Checks the radar chart from its source text to the finished SVG. Tests that care about the
 * parsed model call parse_radar and read axes, curves and options from it. The others go through
 * compile, which also detects the diagram type and draws, and then search the SVG for exact
 * fragments. Those fragments hold computed coordinates, so a change to the radius, the spacing or
 * the number format shows up here even when the picture looks the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../chart_test_util.h"
#include "diagrams/radar/radar.h"

namespace orvane::diagrams::radar {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

TEST(Radar, EmptyChartDrawsFiveRings) {
  auto r = compile("radar-beta\n");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->width, 368);
  EXPECT_EQ(r->height, 368);
  // No ticks option is given, so this pins the default of five rings, and the next check pins the
  // outermost one at radius 160. Axes and legend must leave out their whole groups when there is
  // nothing to put in them.
  EXPECT_EQ(count_of(r->svg, "<circle r="), 5u);
  EXPECT_NE(r->svg.find("<circle r=\"160\"/>"), std::string::npos);
  EXPECT_EQ(r->svg.find("orvane-axes"), std::string::npos);
  EXPECT_EQ(r->svg.find("orvane-legend"), std::string::npos);
}

TEST(Radar, ParsingForms) {
  // The entries come out of axis order, with and without a colon, and name a twice. Values are
  // stored by axis position, giving 1, 2, 3, and the first entry for a wins over the later 9.
  auto a = parse_radar("radar-beta: axis a, b[\"Bee\"], c\ncurve x{c: 3, a 1, b: 2, a: 9}\n", std::nullopt);
  ASSERT_TRUE(a) << a.error().message;
  ASSERT_EQ(a->axes.size(), 3u);
  EXPECT_EQ(a->axes[1].label, "Bee");
  EXPECT_EQ(a->curves[0].values, (std::vector<double>{1, 2, 3}));
  // Covers line breaks inside the braces, an axis name that begins with the keyword max, and two
  // options on one line. The 100 ticks asked for are held to 32.
  auto multi =
      parse_radar("radar-beta\ncurve x{\n1,\n2\n}\naxis maximum\nmax 5, min 1\nticks 100\n", std::nullopt);
  ASSERT_TRUE(multi) << multi.error().message;
  EXPECT_EQ(multi->curves[0].values.size(), 2u);
  EXPECT_EQ(multi->axes[0].name, "maximum");
  EXPECT_EQ(multi->max, 5);
  EXPECT_EQ(multi->min, 1);
  EXPECT_EQ(multi->ticks, 32);
  // The entry names an axis that is declared further down, so names can be resolved only after all
  // statements have been read.
  auto later_axes = parse_radar("radar-beta\ncurve x{a: 1}\naxis a\n", std::nullopt);
  EXPECT_TRUE(later_axes);
}

TEST(Radar, Messages) {
  // The needle may be any part of the message. Code 2 marks sources that break the grammar or the
  // lexer; code 1 marks sources that parse but whose curve entries don't fit the axes.
  struct Case {
    const char* src;
    const char* needle;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"radar-beta\ncurve x{a: 1}\n", "Axes must be populated before curves for reference entries", 1},
      {"radar-beta\naxis a, spd[\"Speed\"]\ncurve x{a: 1}\n", "Missing entry for axis Speed", 1},
      {"radar-beta\naxis a b\n",
       "Expecting an axis, a curve, an option, a title, or a line break but found `b`.", 2},
      {"radar-beta\ncurve x{}\n", "Expecting a number or an axis name but found `}`.", 2},
      {"radar-beta\naxis a\ncurve x{a: 1, 2}\n", "Expecting token of type 'ID' but found `2`.", 2},
      {"radar-beta\ncurve x{1, a}\n", "Expecting token of type 'NUMBER' but found `a`.", 2},
      {"radar-beta\nshowLegend yes\n", "Expecting token of type 'BOOLEAN'", 2},
      {"radar-beta\ngraticule square\n", "Expecting token of type 'GRATICULE'", 2},
      {"radar-beta\nmax 1, axis a\n", "Expecting an option but found `axis`.", 2},
      {"radar-beta\nmax 007\n",
       "Expecting an axis, a curve, an option, a title, or a line break but found `0`.", 2},
      {"radar-beta\ncurve x[\"X\" {1}\n", "Expecting token of type ']'", 2},
      {"radar-beta\ncurve x 1\n", "Expecting token of type '{'", 2},
      {"radar\n", "Expecting token of type 'radar-beta'", 2},
      {"radar-beta\ntitle T axis\naxis é\n", "Lexical error on line 3", 2},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    // Wrapping in std::string compares the characters; comparing two const char pointers would
    // compare addresses.
    if (std::string(c.src) == "radar\n") {
      // Detection needs the full keyword; the grammar's own check is reached through the parser.
      auto p = parse_radar("radar\n", std::nullopt);
      ASSERT_FALSE(p);
      EXPECT_NE(p.error().message.find(c.needle), std::string::npos) << p.error().message;
      continue;
    }
    ASSERT_FALSE(r) << c.src;
    EXPECT_NE(r.error().message.find(c.needle), std::string::npos) << c.src << " -> " << r.error().message;
    EXPECT_EQ(r.error().code, c.code) << c.src;
  }
}

TEST(Radar, CurvesScaleAndSkip) {
  // The curve short has two values for three axes, so it is not drawn, yet it keeps its legend
  // item. That is why one curve but two legend items are expected.
  auto r = compile("radar-beta\naxis a, b, c\ncurve short{1, 2}\ncurve full{1, 2, 4}\nmax 2\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-curve\""), 1u);
  // The drawn curve keeps the colour of its own position.
  EXPECT_NE(r->svg.find("data-id=\"full\" fill=\"var(--orvane-series-2"), std::string::npos);
  EXPECT_EQ(count_of(r->svg, "orvane-legend-item"), 2u);
  // Axis 0 points up: value 1 of max 2 is half the radius (160 / 2).
  EXPECT_NE(r->svg.find("d=\"M0,-80 C"), std::string::npos);
  // Ticks of 2.5 still give three rings. The curve is a polygon too, but its tag starts with the
  // class attribute, so the ring count does not pick it up.
  auto poly = compile("radar-beta\naxis a, b, c, d\ncurve x{1, 1, 1, 1}\ngraticule polygon\nticks 2.5\n");
  ASSERT_TRUE(poly);
  EXPECT_EQ(count_of(poly->svg, "<polygon points="), 3u);
  EXPECT_NE(poly->svg.find("<polygon class=\"orvane-curve\""), std::string::npos);
  // With min equal to max the scale has no range. The point must land on the centre rather than
  // carry the result of a division by zero into the path.
  auto flat = compile("radar-beta\naxis a, b\ncurve x{3, 3}\nmax 3\nmin 3\nshowLegend false\n");
  EXPECT_NE(flat->svg.find("d=\"M0,0 C"), std::string::npos);
  EXPECT_EQ(flat->svg.find("orvane-legend"), std::string::npos);
}

TEST(Radar, FitsMaxWidth) {
  const std::string src =
      "radar-beta\naxis a, b, c\ncurve first[\"A very long legend label for the first curve\"]{1, 2, 3}\n";
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  auto fitted = compile(src, "{\"maxWidth\": 300}");
  ASSERT_TRUE(fitted);
  // Compared with the unconstrained width, not with 300: the test asks for a narrower drawing, not
  // for an exact fit.
  EXPECT_LT(fitted->width, wide->width);
  EXPECT_GT(fitted->height, 0);
  EXPECT_TRUE(well_formed(fitted->svg));
}

TEST(Radar, SkillsFixture) {
  auto r = compile(orvane::testing::chart_data_file("radar", "skills.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"Team skills", "C++", "Build systems", "Code review", "Alice", "Bob"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_EQ(count_of(r->svg, "<polygon class=\"orvane-curve\""), 2u);
}

}  // namespace
}  // namespace orvane::diagrams::radar

namespace orvane::diagrams::radar {
namespace {

TEST(Radar, AxisLabelsSitOutsideTheirAxes) {
  auto r = compile("radar-beta\naxis up, right, left\n");
  ASSERT_TRUE(r);
  // Axis 0 points up; its label is centred on the vertical line above the end
  // (radius 160 * 1.05 + 6 = 174, half a line height 10.5 higher).
  EXPECT_NE(r->svg.find("data-id=\"up\"><text x=\"0\" y=\"-179.6\""), std::string::npos);
  // Three axes stand 120 degrees apart, so the second ends at x = 160 * sin 120 = 138.56 and y =
  // -160 * cos 120 = 80, and the third mirrors it.
  EXPECT_NE(r->svg.find("M0,0L0,-160M0,0L138.56,80M0,0L-138.56,80"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::radar
