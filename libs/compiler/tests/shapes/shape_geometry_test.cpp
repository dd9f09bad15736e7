// Node sizes from label sizes, outline insets and edge end anchoring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "svg/shapes.h"

namespace {

using namespace orvane::svg;

// A label of lw x lh must give the size w x h, with dy as the shift of the label from the centre,
// positive downwards.
TEST(ShapeSizes, FollowTheLabelPerShape) {
  struct Case {
    const char* name;
    double lw, lh, w, h, dy;
  };
  // A rect adds 36 to the width and 24 to the height, so 100 x 20 becomes 136 x 44, and an empty
  // label is raised to a width of 48. doc adds 10 for its wave and lifts the label by half of
  // that, 5. dbl-circ uses the label's diagonal: 30 x 40 gives 50, plus 26 is 76.
  const Case cases[] = {{"rect", 0, 0, 48, 24, 0},          {"circle", 0, 0, 44, 44, 0},
                        {"rect", 100, 20, 136, 44, 0},      {"rounded", 100, 20, 136, 44, 0},
                        {"datastore", 100, 20, 136, 44, 0}, {"unknown", 100, 20, 136, 44, 0},
                        {"diam", 100, 20, 160.8, 100.5, 0}, {"notch-pent", 0, 0, 36, 24, 0},
                        {"hex", 100, 20, 158, 44, 0},       {"stadium", 100, 20, 150, 44, 0},
                        {"ellipse", 100, 20, 166, 48, 0},   {"doc", 100, 20, 136, 54, -5},
                        {"docs", 100, 20, 144, 62, -1},     {"fork", 100, 20, 72, 8, 0},
                        {"bolt", 100, 20, 36, 56, 0},       {"hourglass", 9, 9, 32, 40, 0},
                        {"cross-circ", 9, 9, 44, 44, 0},    {"f-circ", 9, 9, 14, 14, 0},
                        {"sm-circ", 9, 9, 14, 14, 0},       {"fr-circ", 9, 9, 18, 18, 0},
                        {"person", 0, 0, 56, 50, 13},       {"console", 0, 0, 72, 36, 6},
                        {"folder", 0, 0, 64, 32, 4},        {"h-cyl", 100, 20, 158, 44, 0},
                        {"dbl-circ", 30, 40, 76, 76, 0},    {"collapsedGroup", 0, 0, 44, 32, -2}};
  for (const auto& c : cases) {
    const ShapeSize s = shape_size_for_label(c.name, c.lw, c.lh);
    EXPECT_DOUBLE_EQ(s.width, c.w) << c.name;
    EXPECT_DOUBLE_EQ(s.height, c.h) << c.name;
    EXPECT_DOUBLE_EQ(s.label_dy, c.dy) << c.name;
  }
  const ShapeSize cyl = shape_size_for_label("cyl", 100, 20);
  EXPECT_DOUBLE_EQ(cyl.width, 136);
  // The rim radius is 136 / 14, about 9.71. It is added at the top and the bottom, and the label
  // moves down by half of it.
  EXPECT_NEAR(cyl.height, 44 + 2 * 136.0 / 14, 1e-9);
  EXPECT_NEAR(cyl.label_dy, 136.0 / 28, 1e-9);
  const ShapeSize tri = shape_size_for_label("tri", 100, 20);
  EXPECT_DOUBLE_EQ(tri.width, 200);
  // The label needs a strip 108 wide and 30 high at the base. A triangle 200 wide reaches a width
  // of 108 at 54% of its height, so the remaining 46% must be 30, which gives about 65.2.
  EXPECT_NEAR(tri.height, 30 / (1 - 108.0 / 200), 1e-9);
  EXPECT_NEAR(tri.label_dy, tri.height / 2 - 20, 1e-9);
  EXPECT_DOUBLE_EQ(shape_size_for_label("flip-tri", 100, 20).label_dy, -tri.label_dy);
  // A NaN label gives the fixed bound of a maximum.
  EXPECT_DOUBLE_EQ(shape_size_for_label("rect", std::numeric_limits<double>::quiet_NaN(), 0).width, 48);
}

// The inset is the distance from the box side to the outline at offset t, measured along the side
// from its middle.
TEST(ShapeBoundary, InsetsPerSide) {
  struct Case {
    const char* name;
    BoxSide side;
    double w, h, t, inset;
  };
  // For diam, 25 of 50 along the top is half way to the corner, so the inset is half of 20. An
  // offset past the outline is clamped: on the circle, 35 gives the same 20 as the end of the
  // side.
  const Case cases[] = {
      {"circle", BoxSide::Top, 40, 40, 20, 20},   {"circle", BoxSide::Top, 40, 40, 35, 20},
      {"circle", BoxSide::Left, 40, 40, 0, 0},    {"diam", BoxSide::Top, 100, 40, 25, 10},
      {"diam", BoxSide::Right, 100, 40, -10, 25}, {"hex", BoxSide::Left, 100, 40, -10, 5},
      {"hex", BoxSide::Top, 100, 40, 30, 0},      {"doc", BoxSide::Bottom, 100, 40, 0, 10},
      {"doc", BoxSide::Top, 100, 40, 0, 0},       {"odd", BoxSide::Left, 100, 40, 0, 10},
      {"odd", BoxSide::Right, 100, 40, 0, 0},     {"bow-rect", BoxSide::Right, 100, 40, 0, 8},
      {"sl-rect", BoxSide::Top, 100, 40, 0, 5},   {"cloud", BoxSide::Left, 100, 40, 0, 2},
      {"bang", BoxSide::Bottom, 100, 40, 0, 3},   {"rect", BoxSide::Top, 100, 40, 0, 0},
      {"tri", BoxSide::Left, 100, 40, 0, 25},     {"stadium", BoxSide::Right, 100, 40, 20, 20},
      {"cyl", BoxSide::Top, 140, 60, 70, 10}};
  for (const auto& c : cases)
    EXPECT_NEAR(shape_boundary_point(c.name, c.side, c.w, c.h, c.t), c.inset, 1e-9) << c.name;
}

TEST(ShapeAnchor, MovesRouteEndsOntoTheOutline) {
  // The box is 60 high and 100 wide, while the shape inside it is only 40 x 40. Route ends lie on
  // the box and have to be moved in to the shape.
  const NodeBox box{60, 100, 0, 0, 0};
  std::vector<double> pts{0, -30, 1, 50, 30, 1, 10, 10, 1, -50, 0, 1};
  // The second argument is an index into the flat list, so it advances by 3 for each point. The
  // end on the top border moves from -30 to -20.
  shape_anchor_point(pts, 0, "circle", box, 40, 40);
  EXPECT_DOUBLE_EQ(pts[1], -20);
  // x = 50 lies beyond the circle, so the inset is clamped to 20 and y becomes 20 - 20 = 0.
  shape_anchor_point(pts, 3, "circle", box, 40, 40);  // a corner moves vertically only
  EXPECT_DOUBLE_EQ(pts[3], 50);
  EXPECT_DOUBLE_EQ(pts[4], 0);
  shape_anchor_point(pts, 6, "circle", box, 40, 40);  // inside: unchanged
  EXPECT_DOUBLE_EQ(pts[6], 10);
  EXPECT_DOUBLE_EQ(pts[7], 10);
  shape_anchor_point(pts, 9, "circle", box, 40, 40);
  EXPECT_DOUBLE_EQ(pts[9], -20);
  std::vector<double> short_list{0};
  shape_anchor_point(short_list, 0, "circle", box, 40, 40);
  EXPECT_EQ(short_list.size(), 1u);
  // The last field marks a cluster, whose route ends stay on the box whatever the shape name says.
  const NodeBox cluster{60, 100, 0, 0, 1};
  std::vector<double> c{0, -30};
  shape_anchor_point(c, 0, "circle", cluster, 40, 40);
  EXPECT_DOUBLE_EQ(c[1], -30);
}

TEST(BoxTitle, GrowsTheBoxAndShiftsTheBody) {
  auto empty = write_title_text("", 16, 8, "<b/>", 100, 50);
  EXPECT_EQ(empty.svg, "<b/>");
  EXPECT_EQ(empty.height, 50);
  auto fit = write_title_text("Abc", 16, 8, "<b/>", 100, 50);
  EXPECT_NE(fit.svg.find("<g transform=\"translate(0,36)\"><b/></g>"), std::string::npos);
  EXPECT_NE(fit.svg.find("class=\"orvane-title\" font-weight=\"var(--_tw)\""), std::string::npos);
  EXPECT_EQ(fit.width, 100);
  EXPECT_EQ(fit.height, 86);
  auto wide = write_title_text("Abc", 16, 8, "<b/>", 20, 50);
  // The title needs 45, more than the body's 20, so the body is centred by shifting it (45 - 20) /
  // 2 = 12.5.
  EXPECT_EQ(wide.width, 45);
  EXPECT_NE(wide.svg.find("translate(12.5,36)"), std::string::npos);
}

}  // namespace
