// Route choice and label placement for block diagrams, on hand-laid cells.
#include <gtest/gtest.h>

#include <cmath>

#include "diagrams/block/routes.h"

namespace orvane::diagrams::block {
namespace {

// Three 40 × 40 blocks in a row, 12 apart: 0 at x 20, 1 at x 72, 2 at x 124.
std::vector<Obstacle> row_of_three() {
  return {{0, {20, 20, 40, 40}}, {1, {72, 20, 40, 40}}, {2, {124, 20, 40, 40}}};
}

TEST(BlockRoutes, RoutesMeetBlocksTheyPassCloserThanHalfTheGap) {
  const RoutePlanner planner(row_of_three(), 12, true);
  struct Case {
    const char* what;
    Route route;
    int met;
  };
  const Case cases[] = {
      {"straight through the middle block", {{40, 20}, {104, 20}}, 1},
      {"along the middle block's top side", {{40, 0}, {104, 0}}, 1},
      {"4 above it", {{40, -4}, {104, -4}}, 1},
      {"6 above it, the middle of a gap", {{40, -6}, {104, -6}}, 0},
      {"down the gap between two blocks", {{46, -10}, {46, 60}}, 0},
      // The ends of the edge are never counted.
      {"along block 0's own side", {{0, 0}, {40, 0}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(planner.crossings(c.route, 0, 2), c.met) << c.what;
  // A group's title is met only when a route crosses it.
  const RoutePlanner titled({{kNoBlock, {72, 20, 40, 20}}}, 12, true);
  EXPECT_EQ(titled.crossings({{40, 12}, {104, 12}}, 0, 2), 1);
  EXPECT_EQ(titled.crossings({{40, 9.5}, {104, 9.5}}, 0, 2), 0);
}

TEST(BlockRoutes, CandidatesPreferTheStraightSharedSpanAndEndOnBothBlocks) {
  const RoutePlanner planner(row_of_three(), 12, true);
  // Blocks 0 and 1 side by side: first a straight line across the gap.
  const Cell a{20, 20, 40, 40}, b{72, 20, 40, 40};
  const auto near = planner.candidates(a, b, {40, 20}, {52, 20});
  ASSERT_GE(near.size(), 2u);
  ASSERT_EQ(near.front().size(), 2u);
  EXPECT_DOUBLE_EQ(near.front().front().x, 40);
  EXPECT_DOUBLE_EQ(near.front().back().x, 52);
  EXPECT_EQ(planner.first_choice(near, 0, 1), (std::pair<std::size_t, int>{0, 0}));
  // Blocks 0 and 2 with 1 between: every square candidate meets block 1,
  // the slanted last one is the one given.
  const auto far = planner.candidates(a, {124, 20, 40, 40}, {40, 20}, {104, 20});
  EXPECT_EQ(far.back().front().x, 40);
  EXPECT_EQ(far.back().back().x, 104);
  EXPECT_EQ(planner.first_choice(far, 0, 2).second, 1);
  // Detours go round every block but the two ends, half a gap away.
  const auto boxes = planner.detour_boxes(0, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(boxes[0].left, 52);
  EXPECT_DOUBLE_EQ(planner.detour_margin(), 6);
}

TEST(BlockRoutes, LanesAndHeadsInTheWay) {
  RoutePlanner planner({}, 12, true);
  planner.add_head(7, {100, 50}, {100, 0}, 7);
  planner.add_lane({{0, 0}, {0, 30}, {200, 30}, {200, 60}});
  // Along the drawn lane's middle piece, and under the head of edge 7.
  EXPECT_EQ(planner.in_the_way({{50, 0}, {50, 30}, {150, 30}, {150, 60}}, 1), 1);
  EXPECT_EQ(planner.in_the_way({{0, 100}, {0, 46}, {200, 46}, {200, 100}}, 1), 1);
  EXPECT_EQ(planner.in_the_way({{0, 100}, {0, 46}, {200, 46}, {200, 100}}, 7), 0);  // its own head
  EXPECT_EQ(planner.in_the_way({{0, 100}, {0, 80}, {200, 80}, {200, 100}}, 1), 0);
}

// Under the row, an edge back from block 2 to block 0 runs along the lane
// of the edge there: it is moved aside, its ends staying on their blocks and
// its pieces keeping their way, and shares nothing then.
TEST(BlockRoutes, RoutesAlongADrawnLaneAreSetApart) {
  RoutePlanner planner(row_of_three(), 12, true);
  planner.add_lane({{20, 40}, {20, 46}, {124, 46}, {124, 40}});
  Route back{{118, 40}, {118, 46}, {26, 46}, {26, 40}};
  EXPECT_EQ(planner.shared_pieces(back), 1);
  planner.keep_apart(back, {124, 20, 40, 40}, {20, 20, 40, 40}, 2, 0, 1, 3);
  // Three pixels aside still read as one line.
  EXPECT_EQ(planner.shared_pieces(back), 1);
  planner.keep_apart(back, {124, 20, 40, 40}, {20, 20, 40, 40}, 2, 0, 1, 9);
  EXPECT_EQ(planner.shared_pieces(back), 0);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_DOUBLE_EQ(back[1].y, 55);
  EXPECT_DOUBLE_EQ(back[0].y, 40);
  EXPECT_DOUBLE_EQ(back[3].y, 40);
}

TEST(BlockLabels, LabelsTakeTheFirstClearSpotOnTheirRoute) {
  // A block over the middle of a long straight route.
  LabelPlacer placer({{40, -20, 60, 20}});
  const Route route{{0, 0}, {100, 0}};
  const Pt first = placer.place(route, 20, 10);
  EXPECT_TRUE(first.x + 10 + 2 <= 40 || first.x - 10 - 2 >= 60) << first.x;
  EXPECT_DOUBLE_EQ(first.y, 0);
  // A second label of the same size keeps off the first.
  const Pt second = placer.place(route, 20, 10);
  EXPECT_GE(std::fabs(second.x - first.x), 24) << first.x << " " << second.x;
  EXPECT_TRUE(placer.all_clear());
  // An elbow: the middle piece first, then the others.
  LabelPlacer free({});
  const Pt mid = free.place({{0, 0}, {0, 50}, {80, 50}}, 10, 10);
  EXPECT_DOUBLE_EQ(mid.y, 50);
  EXPECT_DOUBLE_EQ(mid.x, 40);
}

TEST(BlockLabels, NoRoomTakesTheLeastCoveredSpotAndSaysSo) {
  // The route runs wholly over a block: nowhere is clear.
  LabelPlacer placer({{-10, -10, 110, 10}, {30, -30, 70, -5}});
  const Pt at = placer.place({{0, 0}, {100, 0}}, 20, 10);
  EXPECT_FALSE(placer.all_clear());
  EXPECT_GT(placer.covered(), 0);
  // The second block dips over the middle: of the spots tried (a fifth of
  // the way in covers it least) the first least covered is taken.
  EXPECT_DOUBLE_EQ(at.x, 20);
}

// Many obstacles: past the work bound, labels take their middle spot
// unchecked instead of testing every box again.
TEST(BlockLabels, WorkIsBounded) {
  std::vector<layout::ClearBox> far_away(2000000, layout::ClearBox{1000, 1000, 1010, 1010});
  far_away.push_back({40, -20, 60, 20});
  LabelPlacer placer(std::move(far_away));
  const Route route{{0, 0}, {100, 0}};
  EXPECT_FALSE(placer.out_of_work());
  EXPECT_NE(placer.place(route, 20, 10).x, 50);
  EXPECT_TRUE(placer.out_of_work());
  EXPECT_DOUBLE_EQ(placer.place(route, 20, 10).x, 50);
}

}  // namespace
}  // namespace orvane::diagrams::block
