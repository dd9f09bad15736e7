// Compound layout golden cases: cluster trees, border crossings and the
// assembled routes, worked out by hand from the level-by-level layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "layout/compound.h"

namespace {

using namespace orvane::layout;

GraphNode box(double w, double h, std::int32_t parent = -1) {
  GraphNode n;
  n.width = w;
  n.height = h;
  n.parent = parent;
  return n;
}
GraphNode cluster(std::int32_t parent = -1) {
  GraphNode n;
  n.is_cluster = 1;
  n.parent = parent;
  return n;
}
GraphEdge edge(std::size_t s, std::size_t t) {
  GraphEdge e;
  e.source = s;
  e.target = t;
  return e;
}
layered::LayeredOptions options() {
  layered::LayeredOptions o;
  o.edge_separation = 16;
  o.label_shift = 7;
  o.node_separation = 50;
  o.anchor_gap = 20;
  o.layer_gap = 50;
  return o;
}
void expect_route(const GraphEdge& e, std::vector<double> want) {
  ASSERT_EQ(e.points.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(e.points[i], want[i], 1e-9) << i;
}

TEST(CompoundLayout, WithoutClustersItIsOneLayeredLayout) {
  std::vector<GraphNode> nodes{box(100, 40), box(100, 40)};
  std::vector<GraphEdge> edges{edge(0, 1)};
  auto r = compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_DOUBLE_EQ(r.height, 130);
  EXPECT_DOUBLE_EQ(r.width, 100);
  EXPECT_DOUBLE_EQ(nodes[1].y, 110);
  expect_route(edges[0], {50, 40, 0, 50, 90, 0});
  // Left to right: the layer axis becomes x.
  auto lr = compound::compound_layout(nodes, edges, kLeftToRight, options());
  EXPECT_DOUBLE_EQ(lr.width, 250);
  EXPECT_DOUBLE_EQ(lr.height, 40);
  expect_route(edges[0], {100, 20, 1, 150, 20, 1});
  // Bottom to top mirrors the layer axis.
  compound::compound_layout(nodes, edges, kBottomToTop, options());
  EXPECT_DOUBLE_EQ(nodes[0].y, 110);
  EXPECT_DOUBLE_EQ(nodes[1].y, 20);
}

TEST(CompoundLayout, BadEndpointLeavesEverything) {
  std::vector<GraphNode> nodes{box(10, 10)};
  nodes[0].x = 3;
  std::vector<GraphEdge> edges{edge(0, 1)};
  auto r = compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_EQ(r.height, 0);
  EXPECT_EQ(nodes[0].x, 3);
}

TEST(CompoundLayout, InvalidParentsAndParentCycles) {
  std::vector<GraphNode> nodes{box(10, 10, 0), box(10, 10, 0), box(10, 10, 9), cluster(4), cluster(3)};
  std::vector<GraphEdge> edges;
  compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_EQ(nodes[0].parent, -1);  // itself
  EXPECT_EQ(nodes[1].parent, -1);  // an ordinary node
  EXPECT_EQ(nodes[2].parent, -1);  // out of range
  EXPECT_EQ(nodes[3].parent, -1);  // the lower index of the cycle
  EXPECT_EQ(nodes[4].parent, 3);
}

TEST(CompoundLayout, EmptyClusterKeepsItsPaddingAndMinimumWidth) {
  std::vector<GraphNode> nodes{cluster()};
  nodes[0].min_width = 80;
  nodes[0].pad_side = 10;
  nodes[0].pad_top = 30;
  nodes[0].pad_bottom = 10;
  std::vector<GraphEdge> edges;
  compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_DOUBLE_EQ(nodes[0].width, 80);
  EXPECT_DOUBLE_EQ(nodes[0].height, 40);
}

TEST(CompoundLayout, EdgeIntoAClusterEntersThroughTheTopBorder) {
  std::vector<GraphNode> nodes{box(40, 20), cluster(), box(40, 20, 1)};
  nodes[1].pad_side = 10;
  nodes[1].pad_top = 30;
  nodes[1].pad_bottom = 10;
  std::vector<GraphEdge> edges{edge(0, 2)};
  auto r = compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_DOUBLE_EQ(r.height, 150);
  EXPECT_DOUBLE_EQ(r.width, 60);
  EXPECT_DOUBLE_EQ(nodes[1].width, 60);
  EXPECT_DOUBLE_EQ(nodes[1].height, 80);
  EXPECT_DOUBLE_EQ(nodes[1].y, 110);
  EXPECT_DOUBLE_EQ(nodes[2].x, 30);
  EXPECT_DOUBLE_EQ(nodes[2].y, 130);
  // Bottom of a, the cluster's top border (once), the inner port, top of b.
  expect_route(edges[0], {30, 20, 0, 30, 70, 0, 30, 100, 0, 30, 120, 0});
}

TEST(CompoundLayout, ReversedEdgeEntersThroughTheBottom) {
  // The cluster sorts first, so the ranking walk starts there and reverses
  // a -> C(b), the edge into the cluster: it enters through the bottom.
  std::vector<GraphNode> nodes{box(40, 20), cluster(), box(40, 20, 1)};
  nodes[0].order_key = 1;
  std::vector<GraphEdge> edges{edge(2, 0), edge(0, 2)};
  compound::compound_layout(nodes, edges, kTopToBottom, options());
  ASSERT_FALSE(edges[1].points.empty());
  const double border_bottom = nodes[1].y + nodes[1].height / 2;
  bool crosses_bottom = false;
  for (std::size_t i = 0; i + 2 < edges[1].points.size(); i += 3)
    crosses_bottom = crosses_bottom || std::fabs(edges[1].points[i + 1] - border_bottom) < 1e-9;
  EXPECT_TRUE(crosses_bottom);
}

TEST(CompoundLayout, SelfLoopsAndContainerEdges) {
  std::vector<GraphNode> nodes{cluster(), box(40, 20, 0)};
  std::vector<GraphEdge> edges{edge(1, 1), edge(1, 0)};
  edges[0].label_width = 30;
  compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_TRUE(edges[0].points.empty());
  EXPECT_DOUBLE_EQ(edges[0].label_x, nodes[1].x + 20 + 28 + 15);
  EXPECT_DOUBLE_EQ(edges[0].label_y, nodes[1].y);
  expect_route(edges[1], {nodes[1].x, nodes[1].y, 0, nodes[0].x, nodes[0].y, 0});
}

TEST(CompoundLayout, ClusterWithItsOwnDirection) {
  // A left-to-right cluster in a top-to-bottom diagram: an edge from above
  // crosses its top border, which runs along the cluster's flow, so no port
  // node is made; the route ends at the crossing and the member's top.
  std::vector<GraphNode> nodes{box(40, 20), cluster(), box(40, 20, 1), box(40, 20, 1)};
  nodes[1].direction = kLeftToRight;
  nodes[1].pad_top = 20;
  std::vector<GraphEdge> edges{edge(0, 2), edge(2, 3)};
  compound::compound_layout(nodes, edges, kTopToBottom, options());
  EXPECT_DOUBLE_EQ(nodes[2].y, nodes[3].y);  // laid out left to right
  const auto& p = edges[0].points;
  ASSERT_GE(p.size(), 6u);
  const double top = nodes[1].y - nodes[1].height / 2;
  EXPECT_DOUBLE_EQ(p[p.size() - 6], nodes[2].x);
  EXPECT_DOUBLE_EQ(p[p.size() - 5], top);
  EXPECT_DOUBLE_EQ(p[p.size() - 3], nodes[2].x);
  EXPECT_DOUBLE_EQ(p[p.size() - 2], nodes[2].y - 10);
}

TEST(ClusterPortOffset, ReadsTheCrossingOfTheMembersOwnLayout) {
  std::vector<GraphNode> nodes{box(10, 10), cluster(), box(10, 10, 1)};
  nodes[1].width = 100;
  nodes[1].height = 60;
  std::vector<GraphEdge> edges{edge(0, 2), edge(0, 1)};
  compound::CompoundState st;
  st.nodes = nodes;
  st.edges = edges;
  st.scope_of = {std::nullopt, 1, std::nullopt};
  st.scopes.resize(2);
  st.scopes[1].crossings.push_back({});
  st.scopes[1].crossings[0].x = 50;
  st.scopes[1].crossings[0].y = 0;
  st.scopes[1].crossing_index[1] = 0;                        // target end of edge 0
  EXPECT_EQ(compound::cluster_port_offset(st, 1, 0, 0), 0);  // switch off
  st.final_mode = true;
  EXPECT_EQ(compound::cluster_port_offset(st, 1, 0, 0), 0);  // half the width
  st.scopes[1].crossings[0].x = 0;
  EXPECT_EQ(compound::cluster_port_offset(st, 1, 0, 0), -50);
  EXPECT_EQ(compound::cluster_port_offset(st, 1, 0, 1), 0);  // source key missing
  EXPECT_EQ(compound::cluster_port_offset(st, 1, 1, 0), 0);  // ends at the cluster itself
  EXPECT_EQ(compound::cluster_port_offset(st, 2, 0, 0), 0);  // plain node
  st.vertical = false;
  st.scopes[1].crossings[0].y = 10;
  EXPECT_EQ(compound::cluster_port_offset(st, 1, 0, 0), -20);
}

}  // namespace
