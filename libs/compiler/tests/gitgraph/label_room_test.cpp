// What a turned commit label keeps clear of, on hand-laid lines and boxes.
#include <gtest/gtest.h>

#include "diagrams/gitgraph/label_room.h"

namespace orvane::diagrams::gitgraph {
namespace {

Quad square(double x0, double y0, double x1, double y1) { return {Pt{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(GitGraphLabelRoom, OtherLanesTagsAndLabelsTakeRoom) {
  // Lane 0 runs along y 0, lane 1 along y 50; a merge line of lane 1
  // slants from (200, 50) to (300, 0).
  const std::vector<Pt> points{{0, 0}, {1000, 0}, {0, 50}, {1000, 50}, {200, 50}, {300, 0}};
  const std::vector<LaneLine> lines{{0, 0, 2}, {1, 2, 4}, {1, 4, 6}};
  LabelRoom room(lines, points, 2, true, {square(500, 10, 540, 20)},
                 {square(600, 10, 640, 20), std::nullopt, square(100, 40, 140, 60)});
  // Across lane 0's own line: not another lane's.
  EXPECT_FALSE(room.crosses_other_lines(square(10, -5, 40, 5), 0));
  EXPECT_TRUE(room.crosses_other_lines(square(10, -5, 40, 5), 1));
  // The slanted merge line, which the lane index does not hold.
  EXPECT_TRUE(room.crosses_other_lines(square(245, 20, 255, 30), 0));
  EXPECT_FALSE(room.crosses_other_lines(square(240, 5, 250, 10), 1));
  // A turned box on the slant line's far side meets nothing.
  EXPECT_FALSE(room.crosses_other_lines(turned_box({150, 20}, -0.785398, -20, 0, -3, 3), 0));
  EXPECT_TRUE(room.free(square(400, 10, 440, 20), 0, 0));
  EXPECT_FALSE(room.free(square(520, 12, 560, 18), 0, 0)) << "over the tag";
  EXPECT_FALSE(room.free(square(620, 12, 660, 18), 0, 2)) << "over label 0";
  EXPECT_TRUE(room.free(square(620, 12, 660, 18), 0, 0)) << "its own label";
  // A label moved takes its new room.
  room.move_label(2, square(700, 10, 740, 20));
  EXPECT_FALSE(room.free(square(720, 12, 760, 18), 0, 0));
  ASSERT_TRUE(room.label(2));
  EXPECT_DOUBLE_EQ((*room.label(2))[0].x, 700);
}

}  // namespace
}  // namespace orvane::diagrams::gitgraph
