/*
 * Checks quadrant charts from the parsed model to the finished SVG. parsed() exposes what each
 * statement stores in a QuadrantModel, while compile() gives the size, the drawing or an error,
 * and has() looks for exact fragments in either text. The geometry tests share one frame: a 500 by
 * 500 drawing with padding 8, so without title or axis labels the field runs from 8 to 492 both
 * ways. Point y values grow upwards while SVG y grows downwards, so 0, 0 is the bottom left corner
 * at 8, 492.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../chart_test_util.h"
#include "diagrams/quadrant/quadrant.h"

namespace orvane::diagrams::quadrant {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

bool has(const std::string& svg, const std::string& needle) { return svg.find(needle) != std::string::npos; }

// Appends a line break so that the last statement is terminated. The model is returned even after
// an error, which is recorded as a test failure.
QuadrantModel parsed(const std::string& src) {
  QuadrantModel m;
  auto r = parse_quadrant(src + "\n", m);
  EXPECT_TRUE(r) << src << ": " << r.error().message;
  return m;
}

TEST(Quadrant, HeaderOnlyGeometry) {
  auto r = compile("quadrantChart\n");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->width, 500);
  EXPECT_EQ(r->height, 500);
  // Quadrants count anticlockwise from the top right. Each is 240 wide with a gap of 4 between
  // them: 8 + 240 + 4 = 252.
  for (const char* q : {"data-id=\"1\"><rect x=\"252\" y=\"8\" width=\"240\" height=\"240\"",
                        "data-id=\"2\"><rect x=\"8\" y=\"8\"", "data-id=\"3\"><rect x=\"8\" y=\"252\"",
                        "data-id=\"4\"><rect x=\"252\" y=\"252\""})
    EXPECT_TRUE(has(r->svg, q)) << q;
  EXPECT_FALSE(has(r->svg, "orvane-axis-labels"));
  EXPECT_FALSE(has(r->svg, "orvane-points"));
}

TEST(Quadrant, TitleBandMovesTheArea) {
  auto r = compile("quadrantChart\ntitle Reach\n");
  ASSERT_TRUE(r);
  EXPECT_TRUE(has(r->svg, "<tspan x=\"250\" y=\"22.6\">Reach</tspan>"));  // centre 17 + 0.35 * 16
  EXPECT_TRUE(has(r->svg, "data-id=\"2\"><rect x=\"8\" y=\"42\""));
}

TEST(Quadrant, ChartSizeSettings) {
  struct Case {
    const char* front;
    const char* options;
    double w, h;
  };
  // 50 is raised to the minimum of 100 and 9000 cut to 4000, while a quoted or negative size falls
  // back to 500. maxWidth scales both sides, 400 * 300 / 500 = 240, but the width stops at 280,
  // which makes the height 224.
  const Case cases[] = {
      {"chartWidth: 50", "{}", 100, 500},
      {"chartWidth: \"300\"", "{}", 500, 500},
      {"chartWidth: 500\n    chartHeight: 400", "{\"maxWidth\": 300}", 300, 240},
      {"chartWidth: 500\n    chartHeight: 400", "{\"maxWidth\": 100}", 280, 224},
      {"chartWidth: -5\n    chartHeight: 9000", "{}", 500, 4000},
  };
  for (const Case& c : cases) {
    auto r = compile(std::string("---\nconfig:\n  quadrantChart:\n    ") + c.front + "\n---\nquadrantChart\n",
                     c.options);
    ASSERT_TRUE(r) << c.front;
    EXPECT_EQ(r->width, c.w) << c.front;
    EXPECT_EQ(r->height, c.h) << c.front;
  }
  auto padded = compile("quadrantChart\n", "{\"padding\": 20}");
  ASSERT_TRUE(padded);
  EXPECT_TRUE(has(padded->svg, "data-id=\"2\"><rect x=\"20\" y=\"20\""));
}

TEST(Quadrant, StatementsFillTheModel) {
  // Keywords match in either case, and a title may share the header line. An axis with one text
  // leaves its far end unset.
  QuadrantModel a = parsed("quadrantChart title Reach\nx-axis Low --> High\nY-AXIS Bottom\nQUADRANT-1 One\n");
  EXPECT_EQ(a.title, "Reach");
  EXPECT_EQ(a.x_axis_left->text, "Low");
  EXPECT_EQ(a.x_axis_right->text, "High");
  EXPECT_EQ(a.y_axis_bottom->text, "Bottom");
  EXPECT_FALSE(a.y_axis_top);
  EXPECT_EQ(a.quadrant_texts[0]->text, "One");

  // A trailing "-->" without a second text becomes an arrow sign in the first one. The later
  // statement overwrites just the end it names, so "High" from the earlier line remains.
  QuadrantModel b = parsed("quadrantChart\nx-axis Low --> High\nx-axis Lower -->\n");
  EXPECT_EQ(b.x_axis_left->text, "Lower \xE2\x9F\xB6");
  EXPECT_EQ(b.x_axis_right->text, "High");

  QuadrantModel p = parsed(
      "quadrantChart\nPoint A: [0.3, 0.6]\nPoint A:::hot: [0.9, 0.1] radius: 12, color: #ff3300\n"
      "B: [ 0.3 , 0.6 ]\nC: [0x1, 0]\nD: [0,5, 0.2]\n\"`**md**`\": [007, 1]\n");
  // Repeated names make separate points in source order. Coordinates are read as JavaScript would
  // convert them: "0x1" is 1, "007" is 7, and "0,5", taken whole as the x text, is NaN without
  // being a parse error.
  ASSERT_EQ(p.points.size(), 6u);
  EXPECT_EQ(p.points[0].name.text, "Point A");
  EXPECT_EQ(p.points[0].x, 0.3);
  EXPECT_EQ(p.points[0].y, 0.6);
  EXPECT_EQ(p.points[1].class_name, "hot");
  EXPECT_EQ(p.points[1].style.radius, 12);
  EXPECT_EQ(p.points[1].style.color, "#ff3300");
  EXPECT_EQ(p.points[2].y, 0.6);
  EXPECT_EQ(p.points[3].x, 1);
  EXPECT_TRUE(std::isnan(p.points[4].x));
  EXPECT_EQ(p.points[4].y, 0.2);
  EXPECT_TRUE(p.points[5].name.markdown);
  EXPECT_EQ(p.points[5].x, 7);

  QuadrantModel c = parsed(
      "quadrantChart\nclassDef hot radius: 10\nclassDef cold color: #00f\nclassDef hot radius: 4\n"
      "accDescr {\n    first\n      second\n}\n%% note\naccTitle: Title\n");
  // Defining a class again replaces its style but keeps its place, so "hot" stays first with
  // radius 4. Lines of the multi-line description lose their indentation.
  ASSERT_EQ(c.classes.size(), 2u);
  EXPECT_EQ(c.classes[0].name, "hot");
  EXPECT_EQ(c.classes[0].style.radius, 4);
  EXPECT_EQ(c.acc_descr, "first\nsecond");
  EXPECT_EQ(c.acc_title, "Title");
}

TEST(Quadrant, Messages) {
  struct Case {
    const char* body;
    const char* message;
    std::uint8_t code;
  };
  // Code 2 marks text the lexer or grammar refuses, code 1 a style that parses but has an
  // unsupported name or value. Coordinates have a narrow grammar: "1.0", "-0.2" and ".5" are all
  // lexical errors, although 1 and 0.5 are accepted.
  const Case cases[] = {
      {"quadrantChart\nx-axis",
       "Expecting 'STR', 'MD_STR', 'ALPHA', 'NUM', 'UNICODE_TEXT', 'PUNCTUATION', got 'NEWLINE'", 2},
      {"quadrantChart\nA: [1.0, 0.5]", "Lexical error on line 2. Unrecognized text.", 2},
      {"quadrantChart\nA: [-0.2, 0.5]", "Lexical error on line 2", 2},
      {"quadrantChart\nA: [.5, 0.6]", "Lexical error on line 2", 2},
      {"quadrantChart\nA", "Expecting 'point_start', got 'NEWLINE'", 2},
      {"quadrantChart\nA: [0.5, 0.5]\tx", "style named x is not supported.", 1},
      {"quadrantChart\nA: [0.5, 0.5]\t", "style named  is not supported.", 1},
      {"quadrantChart\nA: [0.5, 0.5] radius: 1.5", "Expecting 'NEWLINE', 'SEMI', 'EOF', got 'DOT'", 2},
      {"quadrantChart\nA: [0.5, 0.5] radius: 1,",
       "Expecting 'ALPHA', 'NUM', 'COLON', 'SPACE', 'BRKT', 'MINUS', got 'NEWLINE'", 2},
      {"quadrantChart\nA: [0.5, 0.5] color: #ff33",
       "value for color #ff33 is invalid, please use a valid hex code", 1},
      {"quadrantChart\nA: [0.5, 0.5] stroke-width: 10",
       "value for stroke-width 10 is invalid, please use a valid number of pixels (eg. 10px)", 1},
      {"quadrantChart\nA: [0.5, 0.5] radius",
       "value for radius undefined is invalid, please use a valid number", 1},
      {"quadrantChart\nA: [0.5, 0.5] opacity: 1", "style named opacity is not supported.", 1},
      {"quadrantChart\nclassDef", "Expecting 'SPACE', got 'NEWLINE'", 2},
      {"quadrantChart\nclassDef  x", "Expecting 'ALPHA', 'NUM', 'UNICODE_TEXT', got 'SPACE'", 2},
      {"quadrantChart\naccDescr {\n  open",
       "Expecting 'NEWLINE', 'SEMI', 'EOF', got 'acc_descr_multiline_value'", 2},
      {"quadrantChart\nquadrant-5 x", "Expecting 'point_start', got 'NEWLINE'", 2},
      {"quadrantChart\nA: [0.5, 0.5] (", "Lexical error on line 2", 2},
  };
  for (const Case& c : cases) {
    // These bodies have no final line break, yet several messages report NEWLINE, so one is added
    // before the lexer reads the text.
    auto r = compile(c.body);
    ASSERT_FALSE(r) << c.body;
    EXPECT_TRUE(has(r.error().message, c.message)) << c.body << " -> " << r.error().message;
    EXPECT_EQ(r.error().code, c.code) << c.body;
    EXPECT_EQ(r.error().kind, "quadrantChart");
  }
  QuadrantModel m;
  // Calls the parser directly to show that it insists on the header coming first.
  auto headless = parse_quadrant("title x\nquadrantChart\n", m);
  ASSERT_FALSE(headless);
  EXPECT_TRUE(has(headless.error().message, "Expecting 'QUADRANT', got 'title'"));
}

TEST(Quadrant, PointsAndStyles) {
  // A takes its colour from the class but its own radius, 4, beats the class's 10; the missing "#"
  // is added on output. D has x = 0x12 = 18, outside 0 to 1, and is not drawn. E lands at 8 + 0.25
  // * 484 = 129, and its radius is held at 2000.
  auto r = compile(
      "quadrantChart\nclassDef big radius: 10, color: ff3300\nA:::big: [0, 0] radius: 4\n"
      "B: [1, 1] stroke-color: #000\nC: [0.5, 0.5] stroke-width: 2px\nD: [0x12, 0.5] radius: 5000\n"
      "E: [0.25, 0.75] radius: 5000\n");
  ASSERT_TRUE(r) << r.error().message;
  // With points the x labels go to the bottom; none here, so the area is the full field.
  EXPECT_TRUE(has(r->svg, "data-id=\"A\" cx=\"8\" cy=\"492\" r=\"4\" style=\"fill:#ff3300;\""));
  EXPECT_TRUE(has(r->svg, "data-id=\"B\" cx=\"492\" cy=\"8\" r=\"5\"/>"));
  EXPECT_TRUE(has(r->svg, "data-id=\"C\" cx=\"250\" cy=\"250\" r=\"5\" stroke=\"var(--orvane-series-1"));
  EXPECT_TRUE(has(r->svg, "style=\"stroke-width:2px;\""));
  EXPECT_FALSE(has(r->svg, "data-id=\"D\""));
  EXPECT_TRUE(has(r->svg, "data-id=\"E\" cx=\"129\" cy=\"129\" r=\"2000\""));
  // Circles last point first, labels first point first.
  EXPECT_LT(r->svg.find("data-id=\"E\""), r->svg.find("data-id=\"A\""));
  // The search starts at the label group, so that fragments before it cannot satisfy the order
  // check.
  const std::size_t labels = r->svg.find("orvane-point-labels");
  EXPECT_LT(r->svg.find(">A<", labels), r->svg.find(">B<", labels));

  // When no point is inside the field, the point group itself is left out.
  auto outside = compile("quadrantChart\nA: [0x2, 0.5]\n");
  ASSERT_TRUE(outside);
  EXPECT_FALSE(has(outside->svg, "orvane-points"));
}

TEST(Quadrant, LabelPlacement) {
  // A lone point: below it. On the bottom edge: above. At (0, 0): above, moved right to start at qx.
  auto r = compile("quadrantChart\nA: [0.25, 0.75]\nB: [0.75, 0]\nC: [0, 0]\nD: [0.25, 0.75]\n");
  ASSERT_TRUE(r);
  const std::string& s = r->svg;
  // fpt 12: lh = 7.2; d = 5 + 5 = 10; label baseline = centre + 4.2.
  EXPECT_TRUE(has(s, "x=\"129\" y=\"150.4\" text-anchor=\"middle\">A<"));  // 129 + 17.2 + 4.2
  EXPECT_TRUE(has(s, "x=\"371\" y=\"479\" text-anchor=\"middle\">B<"));    // 492 - 17.2 + 4.2
  // Half of this label is 3.6 wide, so a text that starts at 8 is centred on 11.6.
  EXPECT_TRUE(has(s, "x=\"11.6\" y=\"479\" text-anchor=\"middle\">C<"));
  // The second label at the same place avoids the first one: above.
  EXPECT_TRUE(has(s, "x=\"129\" y=\"116\" text-anchor=\"middle\">D<"));
}

TEST(Quadrant, AxisLabelsPlacement) {
  // The y label takes 26 off the left side, which moves the field's edge from 8 to 34. Both labels
  // are centred on their anchors, so each is moved in by half its length: 34 + 12.6 = 46.6 and 492
  // - 16.8 = 475.2.
  auto one = compile("quadrantChart\nx-axis Low\ny-axis Down\n");
  ASSERT_TRUE(one);
  // Without points the x labels are on top. The lone x label starts at qx = 34; the lone
  // y label starts at the bottom edge 492.
  EXPECT_TRUE(has(one->svg, "<text x=\"46.6\" y=\"23.4\""));
  EXPECT_TRUE(has(one->svg, "translate(18.5,475.2) rotate(-90)"));
  // With both texts present each is centred under its own half of the field, at a quarter and
  // three quarters of 484 from the left: 129 and 371.
  auto both = compile("quadrantChart\nx-axis Low --> High\nA: [0.5, 0.5]\n");
  ASSERT_TRUE(both);
  EXPECT_TRUE(has(both->svg, "<text x=\"129\""));
  EXPECT_TRUE(has(both->svg, "<text x=\"371\""));
}

TEST(Quadrant, CampaignChart) {
  auto r = compile(chart_data_file("quadrant", "campaigns.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  // These are looked up in the text extracted from the SVG, where "&" appears unescaped.
  for (const char* label : {"Campaign review, spring", "We should expand", "Low Reach", "High Engagement",
                            "Campaign B", "Spring & Summer", "Newsletter"})
    EXPECT_TRUE(has(text, label)) << label;
  EXPECT_EQ(count_of(r->svg, "<circle"), 8u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-point star\""), 2u);
  EXPECT_TRUE(has(r->svg, "<desc"));
  EXPECT_TRUE(has(r->svg, "fill:#109618;stroke:#0b5e10;stroke-width:2px;"));
}

TEST(Quadrant, CharacterCodesInNames) {
  // "#amp;" is decoded to "&" when the name is read and escaped again on output, in the attribute
  // and in the label alike.
  auto r = compile("quadrantChart\nR #amp; D: [0.5, 0.5]\n");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(has(r->svg, "data-id=\"R &amp; D\""));
  EXPECT_TRUE(has(r->svg, "text-anchor=\"middle\">R &amp; D</text>"));
}

TEST(Quadrant, ManyPointsStayBounded) {
  std::string src = "quadrantChart\n";
  // Coordinates run from 0.100 to 0.999, so all points are inside and must be drawn. The pattern
  // repeats after 900 points, which puts labels in exactly the same place and makes placement deal
  // with collisions.
  for (int i = 0; i < 2000; ++i)
    src += "p" + std::to_string(i) + ": [0." + std::to_string(100 + i % 900) + ", 0." +
           std::to_string(100 + (i * 7) % 900) + "]\n";
  auto r = compile(src, "{\"limit\": 1000000}");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(count_of(r->svg, "<circle"), 2000u);
}

}  // namespace
}  // namespace orvane::diagrams::quadrant
