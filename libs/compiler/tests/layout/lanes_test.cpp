// Lane layout golden cases, worked out by hand from the lane bands,
// layer stacking and right-angle route rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "layout/lanes.h"

namespace {

using namespace orvane::layout;

// The parent is an index into the vector the node will be placed in, or -1 for a node outside any
// lane or cluster.
GraphNode box(double w, double h, std::int32_t parent) {
  GraphNode n;
  n.width = w;
  n.height = h;
  n.parent = parent;
  return n;
}
// A cluster without a parent is what the layout treats as a lane.
GraphNode lane_node() {
  GraphNode n;
  n.is_cluster = 1;
  n.parent = -1;
  return n;
}
GraphEdge edge(std::size_t s, std::size_t t) {
  GraphEdge e;
  e.source = s;
  e.target = t;
  return e;
}
// The coordinates expected below are computed from these gaps, so changing one means working out
// the cases again.
layered::LayeredOptions options() {
  layered::LayeredOptions o;
  o.edge_separation = 16;
  o.node_separation = 50;
  o.layer_gap = 50;
  return o;
}

TEST(LaneLayout, RefusesEmptyInputAndBadEndpoints) {
  std::vector<GraphNode> none;
  std::vector<GraphEdge> no_edges;
  auto r = lanes::lanes_layout(none, no_edges, kTopToBottom, options(), 24);
  EXPECT_EQ(r.height, 0);
  std::vector<GraphNode> nodes{box(10, 10, -1)};
  // The 5 is a marker: the edge names node 1, which does not exist, and the layout must return a
  // zero size before it moves anything.
  nodes[0].x = 5;
  std::vector<GraphEdge> edges{edge(0, 1)};
  r = lanes::lanes_layout(nodes, edges, kTopToBottom, options(), 24);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(nodes[0].x, 5);
}

// Across, the lane margin of 24 puts the first centre at 24 + 50 = 74 and the second at 24 + 100 +
// 50 + 30 = 204. Down, the node centres lie at 34 + 24 + 20 = 78. The minimum width of 100 has no
// effect because the content already needs 258.
TEST(LaneLayout, OneLayerIsCentredInItsBand) {
  std::vector<GraphNode> nodes{lane_node(), box(100, 40, 0), box(60, 40, 0)};
  nodes[0].min_width = 100;
  nodes[0].pad_top = 20;
  std::vector<GraphEdge> edges;
  auto r = lanes::lanes_layout(nodes, edges, kTopToBottom, options(), 24);
  EXPECT_DOUBLE_EQ(r.width, 258);   // 2 x 24 + 100 + 50 + 60
  EXPECT_DOUBLE_EQ(r.height, 122);  // header 34, margin 24, node 40, margin 24
  EXPECT_DOUBLE_EQ(nodes[1].x, 74);
  EXPECT_DOUBLE_EQ(nodes[2].x, 204);
  EXPECT_DOUBLE_EQ(nodes[1].y, 78);
  EXPECT_DOUBLE_EQ(nodes[0].x, 129);
  EXPECT_DOUBLE_EQ(nodes[0].y, 61);
  EXPECT_DOUBLE_EQ(nodes[0].width, 258);
  EXPECT_DOUBLE_EQ(nodes[0].height, 122);
  EXPECT_DOUBLE_EQ(nodes[0].pad_top, 34);
}

// Node 5 becomes lane 0 and node 2 lane 1, so node 3 (parent 5) stands left of node 4 (parent 2).
TEST(LaneLayout, LanesAreNumberedFromTheHighestIndex) {
  std::vector<GraphNode> nodes{box(40, 20, -1), box(40, 20, -1), lane_node(),
                               box(40, 20, 5),  box(40, 20, 2),  lane_node()};
  std::vector<GraphEdge> edges;
  lanes::lanes_layout(nodes, edges, kTopToBottom, options(), 24);
  EXPECT_LT(nodes[5].x, nodes[2].x);
  EXPECT_LT(nodes[3].x, nodes[4].x);
  EXPECT_LT(nodes[0].x, nodes[2].x - nodes[2].width / 2);  // no lane: lane 0
}

TEST(LaneLayout, CrossLaneEdgeTakesARightAngleRouteAndLayersCloseUp) {
  // A in lane 0 (node 3), B in lane 1 (node 2). The first pass routes A -> B
  // out of A's side along A's layer and into B from above; the second pass
  // treats it as one segment and the gap shrinks to 50 / 3.
  std::vector<GraphNode> nodes{box(80, 40, 3), box(80, 40, 2), lane_node(), lane_node()};
  std::vector<GraphEdge> edges{edge(0, 1)};
  auto r = lanes::lanes_layout(nodes, edges, kTopToBottom, options(), 24);
  EXPECT_DOUBLE_EQ(r.width, 256);
  EXPECT_NEAR(r.height, 58 + 40 + 50.0 / 3 + 40 + 24, 1e-9);
  EXPECT_DOUBLE_EQ(nodes[0].x, 64);
  EXPECT_DOUBLE_EQ(nodes[1].x, 192);
  const double top_b = 98 + 50.0 / 3;
  EXPECT_NEAR(nodes[1].y, top_b + 20, 1e-9);
  const std::vector<double> want{104, 78, 1, 172, 78, 1, 192, 78, 1, 192, 98, 0, 192, top_b, 0};
  ASSERT_EQ(edges[0].points.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(edges[0].points[i], want[i], 1e-9) << i;
}

// From the leaf outwards: 40 x 20 plus 5 per side makes 50 x 30, and 10 more per side makes 70 x
// 50. The leaf's centre lies at 34 + 24 + 10 + 5 + 10 = 83, which is also the outer box's centre
// because the padding is symmetric.
TEST(LaneLayout, NestedClusterBoxesGrowOutwards) {
  std::vector<GraphNode> nodes{lane_node(), box(0, 0, 0), box(0, 0, 1), box(40, 20, 2)};
  nodes[1].is_cluster = nodes[2].is_cluster = 1;
  nodes[1].pad_top = nodes[1].pad_bottom = nodes[1].pad_side = 10;
  nodes[2].pad_top = nodes[2].pad_bottom = nodes[2].pad_side = 5;
  // A NaN minimum must count as no minimum, which leaves the box at 70.
  nodes[1].min_width = std::numeric_limits<double>::quiet_NaN();
  std::vector<GraphEdge> edges;
  auto r = lanes::lanes_layout(nodes, edges, kTopToBottom, options(), 24);
  EXPECT_DOUBLE_EQ(r.width, 118);  // padding 24 + 5 + 10 on both sides of 40
  EXPECT_DOUBLE_EQ(nodes[3].x, 59);
  EXPECT_DOUBLE_EQ(nodes[3].y, 83);
  EXPECT_DOUBLE_EQ(nodes[2].width, 50);
  EXPECT_DOUBLE_EQ(nodes[2].height, 30);
  EXPECT_DOUBLE_EQ(nodes[1].width, 70);
  EXPECT_DOUBLE_EQ(nodes[1].height, 50);
  EXPECT_DOUBLE_EQ(nodes[1].y, 83);
}

// The self-loop gets no route at all, while the edge that ends at the lane itself still gets two
// points of three numbers each.
TEST(LaneLayout, SelfLoopsAndEdgesToClustersStayOutOfTheLayers) {
  std::vector<GraphNode> nodes{lane_node(), box(40, 20, 0), box(40, 20, -1)};
  std::vector<GraphEdge> edges{edge(1, 1), edge(2, 0)};
  lanes::lanes_layout(nodes, edges, kTopToBottom, options(), 24);
  EXPECT_TRUE(edges[0].points.empty());
  ASSERT_EQ(edges[1].points.size(), 6u);
  for (double v : edges[1].points) EXPECT_TRUE(std::isfinite(v));
}

TEST(LaneLayout, HugeMinimumLengthsStayBounded) {
  std::vector<GraphNode> nodes{box(40, 20, -1), box(40, 20, -1)};
  std::vector<GraphEdge> edges{edge(0, 1)};
  // Fits an unsigned 32-bit value but not a signed one, so layer numbers need a wider type. The
  // width above 1e10 shows that the length is not cut down to a small one.
  edges[0].min_length = 4000000000u;
  auto r = lanes::lanes_layout(nodes, edges, kLeftToRight, options(), 24);
  EXPECT_TRUE(std::isfinite(r.width));
  EXPECT_GT(r.width, 1e10);
}

}  // namespace
