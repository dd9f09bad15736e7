// Golden graphs of the layered layout; expected coordinates worked out by
// hand from the layering, ordering, alignment and stacking rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "layout/layered.h"

namespace {

using namespace orvane::layout::layered;

// The first extent runs along the direction in which layers stack, the second along the order
// within a layer: node(20, 80) takes 20 of its layer's depth and 80 of its breadth.
LayoutNode node(double layer_extent, double order_extent, NodeKind kind = NodeKind::Ordinary) {
  LayoutNode n;
  n.layer_extent = layer_extent;
  n.order_extent = order_extent;
  n.kind = kind;
  return n;
}

LayoutEdge edge(std::size_t s, std::size_t t) {
  LayoutEdge e;
  e.source = s;
  e.target = t;
  return e;
}

// The expected coordinates below are built from these values; some tests pass a smaller node
// separation to bring neighbours closer together.
LayeredOptions options(double node_sep = 50) {
  LayeredOptions o;
  o.edge_separation = 16;
  o.label_shift = 7;
  o.node_separation = node_sep;
  o.anchor_gap = 20;
  o.layer_gap = 50;
  return o;
}

// Routes are flat lists of pairs, the order position first and the layer position second. The size
// check returns from this helper on a mismatch, so the loop cannot index past the shorter list.
void expect_points(const LayoutEdge& e, std::vector<double> want) {
  ASSERT_EQ(e.points.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(e.points[i], want[i]) << "index " << i;
}

TEST(LayeredLayout, RefusesEmptyGraphsAndBadEndpointsUntouched) {
  std::vector<LayoutNode> none;
  std::vector<LayoutEdge> no_edges;
  auto r = layered_layout(none, no_edges, options());
  EXPECT_EQ(r.layer_size, 0);
  EXPECT_EQ(r.order_size, 0);

  std::vector<LayoutNode> nodes{node(10, 10), node(10, 10)};
  // A marker that must survive, because edge 0 -> 2 points past the two nodes and the layout has
  // to refuse the graph before writing to it.
  nodes[0].order_pos = 7;
  std::vector<LayoutEdge> edges{edge(0, 2)};
  r = layered_layout(nodes, edges, options());
  EXPECT_EQ(r.layer_size, 0);
  EXPECT_EQ(nodes[0].order_pos, 7);
  EXPECT_TRUE(edges[0].points.empty());
  // The separate steps get the same bad edge directly, so they have to check endpoints themselves
  // and not rely on layered_layout having done so.
  break_cycles(nodes, edges);
  assign_layers(nodes, edges, 1);
  EXPECT_EQ(edges[0].reversed, 0);
}

TEST(LayeredLayout, SingleNodeSitsAtHalfItsExtents) {
  std::vector<LayoutNode> nodes{node(30, 80)};
  std::vector<LayoutEdge> edges;
  auto r = layered_layout(nodes, edges, options());
  EXPECT_DOUBLE_EQ(r.layer_size, 30);
  EXPECT_DOUBLE_EQ(r.order_size, 80);
  EXPECT_DOUBLE_EQ(nodes[0].order_pos, 40);
  EXPECT_DOUBLE_EQ(nodes[0].layer_pos, 15);
}

// The deeper node sets the layer's depth to 30, and the shallower one is centred in it, which puts
// both at 15. The breadth ends at 160 + 30 = 190.
TEST(LayeredLayout, UnconnectedNodesStandSeparationApart) {
  std::vector<LayoutNode> nodes{node(20, 80), node(30, 60)};
  std::vector<LayoutEdge> edges;
  auto r = layered_layout(nodes, edges, options());
  EXPECT_DOUBLE_EQ(nodes[0].order_pos, 40);
  EXPECT_DOUBLE_EQ(nodes[1].order_pos, 160);  // 40 + 70 + 50
  EXPECT_DOUBLE_EQ(nodes[0].layer_pos, 15);
  EXPECT_DOUBLE_EQ(r.order_size, 190);
  EXPECT_DOUBLE_EQ(r.layer_size, 30);
}

// The layers take 40 + 50 + 40 = 130. The route starts where the first layer ends, at 40, and
// stops where the second begins, at 90.
TEST(LayeredLayout, AdjacentLayersGiveTwoPointRoutes) {
  std::vector<LayoutNode> nodes{node(40, 100), node(40, 100)};
  std::vector<LayoutEdge> edges{edge(0, 1)};
  auto r = layered_layout(nodes, edges, options());
  EXPECT_DOUBLE_EQ(r.layer_size, 130);
  EXPECT_DOUBLE_EQ(r.order_size, 100);
  expect_points(edges[0], {50, 40, 50, 90});
}

// With a separation of 10 the children stand at 20 and 20 + 40 + 10 = 70, and the parent goes to
// their mean, 45. The size of 90 in the order direction is 70 plus half a node.
TEST(LayeredLayout, ParentIsCentredOverTwoChildren) {
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 1), edge(0, 2)};
  auto r = layered_layout(nodes, edges, options(10));
  EXPECT_DOUBLE_EQ(nodes[0].order_pos, 45);
  EXPECT_DOUBLE_EQ(nodes[1].order_pos, 20);
  EXPECT_DOUBLE_EQ(nodes[2].order_pos, 70);
  EXPECT_DOUBLE_EQ(r.order_size, 90);
  EXPECT_DOUBLE_EQ(r.layer_size, 90);
  expect_points(edges[0], {45, 20, 20, 70});
}

TEST(LayeredLayout, TwoNodeCycleDoublesTheStepAndBundlesTheVirtualNodes) {
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 1), edge(1, 0)};
  auto r = layered_layout(nodes, edges, options());
  EXPECT_EQ(nodes[0].layer, 0);
  EXPECT_EQ(nodes[1].layer, 2);
  EXPECT_EQ(edges[0].reversed, 0);
  EXPECT_EQ(edges[1].reversed, 1);
  EXPECT_DOUBLE_EQ(r.layer_size, 90);
  EXPECT_DOUBLE_EQ(r.order_size, 40);
  expect_points(edges[0], {20, 20, 12, 45, 20, 70});
  // The reversed edge runs from its source, below its target.
  expect_points(edges[1], {20, 70, 28, 45, 20, 20});
}

// A label doubles the step to make room for its own layer: 20 + 25 + 10 + 25 + 20 = 100. That
// layer starts at 45 - 3.5 = 41.5 and ends at 51.5, with the label centred at 46.5. The target
// still starts at 80, so the gap after the label grows by what the first one lost.
TEST(LayeredLayout, LabelLayerMovesTowardsTheSource) {
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 1)};
  edges[0].label_layer_extent = 10;
  edges[0].label_order_extent = 30;
  auto r = layered_layout(nodes, edges, options());
  EXPECT_EQ(nodes[1].layer, 2);
  EXPECT_DOUBLE_EQ(r.layer_size, 100);
  // Gap 25 before the label layer shrinks by min(12.5, 3.5).
  expect_points(edges[0], {20, 20, 20, 41.5, 20, 51.5, 20, 80});
  EXPECT_DOUBLE_EQ(edges[0].label_order_pos, 20);
  EXPECT_DOUBLE_EQ(edges[0].label_layer_pos, 46.5);
}

TEST(LayeredLayout, SweepsRemoveACrossingAndKeepTheCallersOrder) {
  // a -> c, a -> d, b -> c: the depth-first order puts c before d and
  // crosses b -> c with a -> d; one downward sweep swaps c and d.
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40), node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 2), edge(0, 3), edge(1, 2)};
  layered_layout(nodes, edges, options());
  EXPECT_LT(nodes[0].order_pos, nodes[1].order_pos);
  EXPECT_LT(nodes[3].order_pos, nodes[2].order_pos);
}

// A negative hint pulls a node to the front and a positive one to the back, so the children come
// out as 3, 2, 1, the reverse of the order in which the edges list them.
TEST(LayeredLayout, HintedNodesGoFirstAndLast) {
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40), node(20, 40), node(20, 40)};
  nodes[1].order_hint = 1;
  nodes[3].order_hint = -1;
  std::vector<LayoutEdge> edges{edge(0, 1), edge(0, 2), edge(0, 3)};
  layered_layout(nodes, edges, options());
  EXPECT_LT(nodes[3].order_pos, nodes[2].order_pos);
  EXPECT_LT(nodes[2].order_pos, nodes[1].order_pos);
}

TEST(LayeredLayout, LoneEdgeThroughEmptyLayersIsOneStraightLine) {
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 1)};
  // Puts the target on layer 3 and leaves layers 1 and 2 without real nodes. The route must still
  // be just two points, with no bend where the edge passes those layers.
  edges[0].min_length = 3;
  auto r = layered_layout(nodes, edges, options());
  // Three gaps of 50 and two empty layers of height 0.
  EXPECT_DOUBLE_EQ(r.layer_size, 20 + 3 * 50 + 20);
  expect_points(edges[0], {20, 20, 20, 170});
}

// A length of zero would let both ends share a layer, so it is raised to one.
TEST(LayeredLayering, MinLengthZeroCountsAsOne) {
  std::vector<LayoutNode> nodes{node(1, 1), node(1, 1)};
  std::vector<LayoutEdge> edges{edge(0, 1)};
  edges[0].min_length = 0;
  break_cycles(nodes, edges);
  assign_layers(nodes, edges, 1);
  EXPECT_EQ(nodes[1].layer, 1);
}

// There is no ordinary layer to place the anchors around, yet the two kinds must still be kept
// apart, with the top anchor on layer 0 whatever its position in the vector.
TEST(LayeredLayering, AnchorsWithoutOrdinaryNodes) {
  std::vector<LayoutNode> nodes{node(1, 1, NodeKind::BottomAnchor), node(1, 1, NodeKind::TopAnchor)};
  std::vector<LayoutEdge> edges;
  assign_layers(nodes, edges, 2);
  EXPECT_EQ(nodes[0].layer, 4);
  EXPECT_EQ(nodes[1].layer, 0);
}

// The longest path 0 -> 1 -> 3 -> 4 fixes layers 0, 1, 2 and 3. Node 5 has no in-edge and would
// start on layer 0; moving it to layer 2 shortens 5 -> 4 to a single step. Node 6, with one
// in-edge and no out-edge, stays on layer 1 beside its source.
TEST(LayeredLayering, BalancingMovesUnevenNodes) {
  // Node 5 (a source with one out-edge) moves down to just above node 4;
  // nodes 1 and 2 (one in-, one out-edge) keep their longest-path layers.
  std::vector<LayoutNode> nodes(7, node(1, 1));
  std::vector<LayoutEdge> edges{edge(0, 1), edge(1, 3), edge(0, 2), edge(2, 3),
                                edge(3, 4), edge(5, 4), edge(0, 6)};
  break_cycles(nodes, edges);
  assign_layers(nodes, edges, 1);
  const std::int64_t want[] = {0, 1, 1, 2, 3, 2, 1};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(nodes[i].layer, want[i]) << i;
}

// Both ends of edge 0 share a layer, so there is no gap for the route to cross. It must still come
// out with a start and an end, both finite.
TEST(LayeredLayout, EdgeBetweenTwoTopAnchorsOnOneLayerIsDrawnStraight) {
  std::vector<LayoutNode> nodes{node(0, 0, NodeKind::TopAnchor), node(0, 0, NodeKind::TopAnchor),
                                node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 1), edge(0, 2), edge(1, 3), edge(2, 3)};
  auto r = layered_layout(nodes, edges, options());
  EXPECT_EQ(nodes[0].layer, nodes[1].layer);
  EXPECT_TRUE(std::isfinite(r.layer_size));
  ASSERT_EQ(edges[0].points.size(), 4u);
  for (double v : edges[0].points) EXPECT_TRUE(std::isfinite(v));
}

// Node 2 alone has usable sizes; the bad values enter through extents, a hint, a label, a port and
// two spacing options together, so one unchecked sum would spread NaN or infinity into the
// results.
TEST(LayeredLayout, NonFiniteSizesAndOptionsNeverReachTheOutput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<LayoutNode> nodes{node(nan, inf), node(inf, nan), node(20, 40)};
  nodes[2].order_hint = nan;
  std::vector<LayoutEdge> edges{edge(0, 1), edge(1, 2), edge(0, 2)};
  edges[0].label_order_extent = inf;
  edges[0].label_layer_extent = nan;
  edges[1].source_port = nan;
  LayeredOptions o = options();
  o.layer_gap = nan;
  o.node_separation = inf;
  auto r = layered_layout(nodes, edges, o);
  EXPECT_TRUE(std::isfinite(r.layer_size));
  EXPECT_TRUE(std::isfinite(r.order_size));
  for (const auto& n : nodes) {
    EXPECT_TRUE(std::isfinite(n.order_pos));
    EXPECT_TRUE(std::isfinite(n.layer_pos));
  }
  for (const auto& e : edges)
    for (double v : e.points) EXPECT_TRUE(std::isfinite(v));
}

TEST(LayeredLayout, HugeMinimumLengthsStayBounded) {
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40), node(20, 40)};
  std::vector<LayoutEdge> edges{edge(0, 1), edge(1, 2)};
  // The layers add up to 8000000000, beyond even an unsigned 32-bit value. A virtual node for each
  // layer crossed would be out of reach, so the edge stays unsplit and has just two points.
  edges[0].min_length = 4000000000u;
  edges[1].min_length = 4000000000u;
  auto r = layered_layout(nodes, edges, options());
  EXPECT_EQ(nodes[1].layer, 4000000000);
  EXPECT_EQ(nodes[2].layer, 8000000000);
  EXPECT_TRUE(std::isfinite(r.layer_size));
  EXPECT_EQ(edges[0].points.size(), 4u);
}

TEST(LayeredLayout, VirtualNodeCapLeavesTheLongestEdgeUnsplit) {
  // 19999 + 2 virtual nodes wanted: edge 0 (the longest) loses its split.
  std::vector<LayoutNode> nodes{node(1, 1), node(1, 1), node(1, 1), node(1, 1), node(1, 1)};
  std::vector<LayoutEdge> edges{edge(0, 1), edge(0, 2), edge(0, 3), edge(3, 4)};
  // This edge crosses 19999 inner layers and the next one, with length 3, crosses two. Giving up
  // the longest one removes nearly the whole load, and the short edge keeps its bends.
  edges[0].min_length = 20000;
  edges[1].min_length = 3;
  layered_layout(nodes, edges, options());
  EXPECT_EQ(nodes[2].layer, 3);
  EXPECT_EQ(edges[0].points.size(), 4u);
  // Layers 1 and 2 hold nodes 3 and 4, so each virtual node adds two points.
  EXPECT_EQ(edges[1].points.size(), 12u);
}

// The ends sit at -16, 0 and 16, which uses 32 of the 40 available. Spreading over the full span
// would put them 20 apart, so here the limit on spacing decides.
TEST(LayeredLayout, PortSpreadingCentresThreeEndsAtMostSixteenApart) {
  std::vector<LayoutNode> nodes{node(20, 100), node(20, 40), node(20, 40), node(20, 40)};
  nodes[0].port_span = 40;
  std::vector<LayoutEdge> edges{edge(0, 1), edge(0, 2), edge(0, 3)};
  layered_layout(nodes, edges, options());
  std::vector<std::pair<double, double>> by_child;
  for (const auto& e : edges) by_child.push_back({nodes[e.target].order_pos, e.source_port});
  // Sorting by child position compares ports from one side to the other: the first child must get
  // the first port, or the edges would cross right below the node.
  std::sort(by_child.begin(), by_child.end());
  EXPECT_DOUBLE_EQ(by_child[0].second, -16);
  EXPECT_DOUBLE_EQ(by_child[1].second, 0);
  EXPECT_DOUBLE_EQ(by_child[2].second, 16);
  for (const auto& e : edges) {
    ASSERT_GE(e.points.size(), 4u);
    EXPECT_DOUBLE_EQ(e.points[0], nodes[0].order_pos + e.source_port);
  }
}

TEST(LayeredLayout, CompactChannelsPutConflictingPiecesOnTracks) {
  // a, b, c -> d with ports 60, 50, 40: the port order reverses layer 0 to
  // c, b, a. In the gap, c's piece (50 -> 140) ends where b's (140 -> 150)
  // starts, so c must run below b: b and a take track 0, c track 1. Two
  // tracks in the 50 gap from 20 to 70: spacing min(14, 50 - 36) = 14 around
  // 45, i.e. 38 and 52.
  std::vector<LayoutNode> nodes{node(20, 40), node(20, 40), node(20, 40), node(20, 200)};
  std::vector<LayoutEdge> edges{edge(0, 3), edge(1, 3), edge(2, 3)};
  edges[0].target_port = 60;
  edges[1].target_port = 50;
  edges[2].target_port = 40;
  LayeredOptions o = options();
  // Turns on right-angle routing through tracks; without it, the routes in the other tests run
  // directly from point to point.
  o.channels = 1;
  auto r = layered_layout(nodes, edges, o);
  EXPECT_DOUBLE_EQ(r.layer_size, 90);
  EXPECT_DOUBLE_EQ(r.order_size, 250);
  // The sources stand 40 + 50 apart, at 50, 140 and 230, and d's centre is 100, so its ports 60,
  // 50 and 40 lie at 160, 150 and 140. Each route goes down to its track, across, and down again.
  // The layer size stays 20 + 50 + 20 because both tracks fit in the gap.
  expect_points(edges[0], {230, 20, 230, 38, 160, 38, 160, 70});
  expect_points(edges[1], {140, 20, 140, 38, 150, 38, 150, 70});
  expect_points(edges[2], {50, 20, 50, 52, 140, 52, 140, 70});
}

}  // namespace

// True when the segment (a, b) passes through the inside of the box.
bool segment_enters(double ax, double ay, double bx, double by, double x0, double y0, double x1, double y1) {
  // Tests 65 evenly spaced points, with both ends of the segment among them.
  for (int k = 0; k <= 64; ++k) {
    const double t = k / 64.0, x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
    // The box is shrunk by half a unit on each side, so a route that touches or runs along its
    // border does not count as entering it.
    if (x > x0 + 0.5 && x < x1 - 0.5 && y > y0 + 0.5 && y < y1 - 0.5) return true;
  }
  return false;
}

TEST(LayeredLayout, RoutesAtShortNodesKeepClearOfTallNeighbours) {
  // A short node beside a tall one, joined to a node that lies partly below
  // (above) the tall one: a route from (to) mid-layer would cut the tall box.
  struct Case {
    std::vector<LayoutNode> nodes;
    std::vector<LayoutEdge> edges;
  };
  // The first case has a short and a tall source above one target; the second mirrors it, with one
  // source above a short and a tall target. Node order fixes the indices used in the final checks.
  std::vector<Case> cases{
      {{node(20, 40), node(200, 300), node(20, 40)}, {edge(0, 2), edge(1, 2)}},
      {{node(20, 40), node(20, 40), node(200, 300)}, {edge(0, 1), edge(0, 2)}},
  };
  for (Case& c : cases) {
    layered_layout(c.nodes, c.edges, options(10));
    for (const LayoutEdge& e : c.edges) {
      ASSERT_GE(e.points.size(), 4u);
      for (std::size_t v = 0; v < c.nodes.size(); ++v) {
        // A route necessarily touches the two nodes it joins, so only the other nodes are
        // obstacles.
        if (v == e.source || v == e.target) continue;
        const LayoutNode& n = c.nodes[v];
        const double x0 = n.order_pos - n.order_extent / 2, x1 = n.order_pos + n.order_extent / 2;
        const double y0 = n.layer_pos - n.layer_extent / 2, y1 = n.layer_pos + n.layer_extent / 2;
        // Steps one point at a time and reads the next point as well. Writing the bound as i + 3 <
        // size keeps the unsigned arithmetic from wrapping below zero.
        for (std::size_t i = 0; i + 3 < e.points.size(); i += 2)
          EXPECT_FALSE(
              segment_enters(e.points[i], e.points[i + 1], e.points[i + 2], e.points[i + 3], x0, y0, x1, y1))
              << "edge " << e.source << "->" << e.target << " crosses node " << v;
      }
    }
  }
  // The route runs straight down from the short source to the end of its
  // layer, and straight down into the short target from the start of its own.
  EXPECT_DOUBLE_EQ(cases[0].edges[0].points[2], cases[0].edges[0].points[0]);
  // The tall neighbour makes the layer 200 deep, while the short node, centred at 100, ends at
  // 110. The route has to go straight on to 200 before it may slant.
  EXPECT_DOUBLE_EQ(cases[0].edges[0].points[3], 200);
  const std::vector<double>& in = cases[1].edges[0].points;
  EXPECT_DOUBLE_EQ(in[in.size() - 4], in[in.size() - 2]);
  // The target layer starts at 20 + 50 = 70. The last but one point must lie there, directly above
  // the last one, so that the slanted part is over before the tall box begins.
  EXPECT_DOUBLE_EQ(in[in.size() - 3], 70);
}
