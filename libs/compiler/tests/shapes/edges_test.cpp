// Edge path data, markers, self-loops, labels and cluster titles.
#include <gtest/gtest.h>

#include <optional>

#include "svg/edges.h"
#include "text/label.h"

namespace {

using namespace orvane::svg;

// Points come as a flat list of x, y, flag triples. In the two-point cases flag 1 makes the curve
// leave and arrive horizontally and 0 vertically: from 0,0 to 100,200 the control points are 50,0
// and 50,200 with ones, but 0,100 and 100,100 with zeros.
TEST(EdgePaths, CurveStylesTurnsAndStubs) {
  struct Case {
    std::vector<double> pts;
    std::optional<std::string_view> curve;
    double end_inset;
    const char* d;
  };
  // An end inset of 7 cuts the straight line to 93. The curve with that inset ends at 187 and a
  // straight stub runs on to 193. Linear paths drop a middle point passed in the same direction,
  // but keep 50 in 0, 50, 20, where the path turns back. Step corners are rounded by 12.
  const Case cases[] = {
      {{1, 2, 0}, std::nullopt, 0, "M1,2"},
      {{0, 0, 1, 100, 0, 1}, std::nullopt, 7, "M0,0L93,0"},
      {{0, 0, 0, 100, 200, 0}, std::nullopt, 0, "M0,0C0,100 100,100 100,200"},
      {{0, 0, 1, 100, 200, 1}, std::nullopt, 0, "M0,0C50,0 50,200 100,200"},
      {{0, 0, 0, 100, 200, 0}, std::nullopt, 7, "M0,0C0,93.5 100,93.5 100,187L100,193"},
      {{0, 0, 1, 50, 0, 1, 100, 0, 1}, "linear", 0, "M0,0L100,0"},
      {{0, 0, 1, 50, 0, 1, 20, 0, 1}, "linear", 0, "M0,0L50,0L20,0"},
      {{0, 0, 1, 100, 100, 1}, "linear", 0, "M0,0L100,100"},
      {{0, 0, 1, 100, 0, 1, 100, 100, 0}, std::nullopt, 0, "M0,0C62,0 100,38 100,100"},
      {{0, 0, 1, 100, 0, 1, 100, 100, 0}, "step", 0, "M0,0L88,0Q100,0 100,12L100,100"},
      {{0, 0, 1, 100, 50, 1}, "stepAfter", 0, "M0,0L88,0Q100,0 100,12L100,50"},
      {{0, 0, 1, 100, 50, 1}, "stepBefore", 0, "M0,0L0,38Q0,50 12,50L100,50"},
      {{0, 0, 1, 100, 50, 1}, "step", 0, "M0,0L38,0Q50,0 50,12L50,38Q50,50 62,50L100,50"},
      {{0, 0, 1, 100}, "linear", 0, "M0,0L100,NaN"},
  };
  for (const auto& c : cases) {
    const EdgePath p = write_edge_path(c.pts, c.curve, 0, c.end_inset, std::nullopt, std::nullopt);
    EXPECT_EQ(p.d, c.d) << c.d;
  }
  const EdgePath empty = write_edge_path({}, std::nullopt, 5, 5, std::nullopt, std::nullopt);
  EXPECT_EQ(empty.d, "");
  EXPECT_EQ(empty.end_point.x, 0);
  // The inset shortens only the drawn path: it stops at 193, while end_point stays at 200. Both
  // directions point out of the path, so the start direction runs against the travel.
  const EdgePath p = write_edge_path({0, 0, 0, 100, 200, 0}, std::nullopt, 0, 7, std::nullopt, std::nullopt);
  EXPECT_DOUBLE_EQ(p.end_point.y, 200);
  EXPECT_DOUBLE_EQ(p.end_direction.y, 1);
  EXPECT_DOUBLE_EQ(p.start_direction.y, -1);
}

TEST(EdgeMarkers, ShapesPerName) {
  EXPECT_EQ(write_marker("arrow_open", "red", 100, 50, 1, 0), "");
  EXPECT_EQ(write_marker("arrow_circle", "red", 100, 50, 1, 0),
            "<circle class=\"orvane-marker\" cx=\"96\" cy=\"50\" r=\"3.5\" fill=\"red\" stroke=\"none\"/>");
  EXPECT_EQ(write_marker("arrow_point", "red", 100, 50, 1, 0),
            "<path class=\"orvane-marker\" d=\"M100,50L92,53.36L92,46.64Z\" fill=\"red\" stroke=\"none\"/>");
  EXPECT_EQ(write_marker("arrow_cross", "red", 100, 50, 1, 0),
            "<path class=\"orvane-marker\" d=\"M92.5,46.5L99.5,53.5M92.5,53.5L99.5,46.5\"/>");
  // The triangle turns with the direction: its tip stays on the given point and the base lies 8
  // behind, now at y -8 and spread along x.
  EXPECT_EQ(
      write_marker("arrow_point", "var(--_l)", 0, 0, 0, 1),
      "<path class=\"orvane-marker\" d=\"M0,0L-3.36,-8L3.36,-8Z\" fill=\"var(--_l)\" stroke=\"none\"/>");
}

TEST(SelfLoops, HangBelowOrBesideTheNode) {
  LabelBox label{20, 10, 0, 0};
  // The call also moves the label, to 4 beyond the loop: 20 + 26 + 4 + half its height of 10 gives
  // 55.
  EdgePath p = self_loop_path(0, 0, 100, 40, true, 0, 0, label);
  EXPECT_EQ(p.d, "M-8,20C-16,46 16,46 8,20");
  EXPECT_DOUBLE_EQ(label.y, 55);
  EXPECT_DOUBLE_EQ(p.start_direction.y, -1);
  // Loop 1 is 6 wider on each side and 8 deeper than loop 0, so it runs around it.
  p = self_loop_path(0, 0, 100, 40, true, 1, 0, label);
  EXPECT_EQ(p.d, "M-14,20C-28,54 28,54 14,20");
  p = self_loop_path(0, 0, 100, 40, false, 0, 0, label);
  EXPECT_EQ(p.d, "M50,-8C76,-16 76,16 50,8");
  EXPECT_DOUBLE_EQ(label.x, 50 + 26 + 4 + 10);
  p = self_loop_path(0, 0, 20, 12, false, 0, 0, label);  // half the side minus 4 wins
  EXPECT_EQ(p.d, "M10,-2C36,-4 36,4 10,2");
}

TEST(EdgeLabels, BackgroundAroundTheText) {
  const auto m = orvane::text::layout_label_lines("ab", false, 0, nullptr, 16, 200);
  const std::string s = write_edge_label("e<1", m, "", 50, 50);
  // Searching backwards from position 0 makes this a prefix test. The background is centred on the
  // point: 36.4 + 27.2 / 2 = 50.
  EXPECT_EQ(
      s.rfind("<g class=\"orvane-edge-label\" data-id=\"e&lt;1\"><rect x=\"36.4\" y=\"38\" width=\"27.2\" "
              "height=\"24\" rx=\"3\" fill=\"var(--_bg)\"/><text",
              0),
      0u);
  EXPECT_EQ(s.substr(s.size() - 4), "</g>");
}

TEST(ClusterTitles, AvoidEdgesCrossingTheTopBorder) {
  // The box spans 0 to 200 with its top at 50. A title 40 wide tries the left first, centred at 14
  // + 20 = 34, then the middle, then 166 on the right. The index keeps its points between calls,
  // so the order of the additions matters.
  EXPECT_EQ(cluster_title_x(100, 200, 100, 100, nullptr, 40, 20), 34);
  EXPECT_EQ(cluster_title_x(100, 200, 100, 100, nullptr, 0, 20), 100);
  RouteIndex index;
  index_rounded_points(index, {500, 10, 0});
  EXPECT_EQ(cluster_title_x(100, 200, 100, 100, &index, 40, 20), 34);  // no edge on the border row
  index_rounded_points(index, {40, 49.5, 0, 7});                       // a last chunk without y adds nothing
  EXPECT_EQ(cluster_title_x(100, 200, 100, 100, &index, 40, 20), 100);
  index_rounded_points(index, {100, 50, 0});
  EXPECT_EQ(cluster_title_x(100, 200, 100, 100, &index, 40, 20), 166);
  EXPECT_EQ(route_row_key(-0.5), 0);
  EXPECT_EQ(route_row_key(std::numeric_limits<double>::quiet_NaN()), 0);
  // Converting NaN or 1e300 straight to an integer is undefined in C++, so both need a fixed
  // result.
  EXPECT_EQ(route_row_key(1e300), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
