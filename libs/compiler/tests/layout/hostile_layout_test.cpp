// Layouts on random and deeply nested graphs: no crash, no hang, and only
// finite numbers in the outputs, on a thread with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "layout/compound.h"
#include "layout/lanes.h"
#include "layout/layered.h"

namespace {

using namespace orvane::layout;

// Joins the thread before returning, because the thread works through a pointer to the local f.
// Anything that recurses deeply inside f has only 512 KiB of stack to use.
void on_small_stack(std::function<void()> f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t t;
  // A lambda without captures converts to the plain function pointer that pthread_create takes, so
  // the callable itself has to travel through the void pointer.
  auto run = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, run, &f), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

// About one draw in three is NaN, infinity, -5 or 0; the others are whole numbers from 0 to 119.
// The default branch draws from the generator a second time, so the number of draws used varies
// from call to call.
double pick(std::mt19937& rng) {
  switch (rng() % 12) {
    case 0:
      return std::numeric_limits<double>::quiet_NaN();
    case 1:
      return std::numeric_limits<double>::infinity();
    case 2:
      return -5;
    case 3:
      return 0;
    default:
      return static_cast<double>(rng() % 120);
  }
}

TEST(HostileLayouts, RandomLayeredGraphsGiveFiniteOutput) {
  // The fixed seed gives the same graphs on each run, so the round number printed on failure is
  // enough to find the graph again. Adding or reordering draws changes the graphs that follow.
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + rng() % 30;
    std::vector<layered::LayoutNode> nodes(n);
    for (auto& v : nodes) {
      v.layer_extent = pick(rng);
      v.order_extent = pick(rng);
      v.port_span = rng() % 3 == 0 ? pick(rng) : 0;
      v.order_hint = rng() % 7 == 0 ? (rng() % 2 ? 1.0 : -1.0) : 0;
      // One node in ten becomes a top anchor and one in ten a bottom anchor on average, so some
      // graphs consist largely or wholly of anchors.
      const auto k = rng() % 10;
      v.kind = k == 0 ? layered::NodeKind::TopAnchor
                      : (k == 1 ? layered::NodeKind::BottomAnchor : layered::NodeKind::Ordinary);
    }
    std::vector<layered::LayoutEdge> edges;
    const std::size_t m = rng() % 60;
    for (std::size_t i = 0; i < m; ++i) {
      layered::LayoutEdge e;
      e.source = rng() % n;
      e.target = rng() % n;
      // Self-loops are dropped here, so fewer than m edges may remain; a graph of one node ends up
      // with none.
      if (e.source == e.target) continue;
      if (rng() % 3 == 0) {
        e.label_order_extent = pick(rng);
        e.label_layer_extent = pick(rng);
      }
      // Covers 0 to 3, so a minimum length of zero is part of the mix.
      e.min_length = rng() % 4;
      if (rng() % 5 == 0) e.source_port = pick(rng);
      e.source_external = rng() % 6 == 0;
      edges.push_back(e);
    }
    layered::LayeredOptions o;
    // The two channel switches are drawn independently, so some rounds set both at once and others
    // neither.
    o.channels = rng() % 3 == 0;
    o.no_channels = rng() % 3 == 0;
    o.zero_clearance = rng() % 4 == 0;
    const auto r = layered::layered_layout(nodes, edges, o);
    ASSERT_TRUE(std::isfinite(r.layer_size) && std::isfinite(r.order_size)) << round;
    for (const auto& v : nodes)
      ASSERT_TRUE(std::isfinite(v.order_pos) && std::isfinite(v.layer_pos)) << round;
    for (const auto& e : edges)
      for (double p : e.points) ASSERT_TRUE(std::isfinite(p)) << round;
  }
}

TEST(HostileLayouts, RandomClusterTreesInBothGraphLayouts) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = 1 + rng() % 25;
    std::vector<GraphNode> nodes(n);
    for (auto& v : nodes) {
      v.width = pick(rng);
      v.height = pick(rng);
      v.is_cluster = rng() % 4 == 0;
      // Gives -1 to n: for n = 10 the values run from -1 (no parent) to 10, one past the last
      // index. A node can also name itself, a node that is no cluster, or one of its own
      // descendants, so parent chains may loop.
      v.parent = static_cast<std::int32_t>(rng() % (n + 2)) - 1;
      v.pad_top = rng() % 9 == 0 ? pick(rng) : 20;
      v.pad_side = rng() % 9 == 0 ? pick(rng) : 8;
      v.min_width = rng() % 9 == 0 ? pick(rng) : 0;
      v.direction = static_cast<LayoutDirection>(rng() % 5 == 4 ? kInherit : rng() % 4);
      // Copies whatever width was drawn, NaN and infinity included.
      v.port_width = rng() % 2 ? v.width : 0;
    }
    std::vector<GraphEdge> edges(rng() % 30);
    for (auto& e : edges) {
      e.source = rng() % n;
      e.target = rng() % n;
      if (rng() % 3 == 0) {
        e.label_width = pick(rng);
        e.label_height = pick(rng);
      }
    }
    // Both layouts write positions and routes into the vectors they are given. The compound layout
    // works on copies so that the lane layout below starts from the same untouched input.
    auto a = nodes;
    auto ea = edges;
    const auto c = compound::compound_layout(a, ea, static_cast<LayoutDirection>(rng() % 4), {});
    ASSERT_TRUE(std::isfinite(c.height) && std::isfinite(c.width)) << round;
    for (const auto& e : ea)
      for (double p : e.points) ASSERT_TRUE(std::isfinite(p)) << round;
    for (const auto& v : a) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << round;
    const auto l = lanes::lanes_layout(nodes, edges, static_cast<LayoutDirection>(rng() % 4), {}, 24);
    ASSERT_TRUE(std::isfinite(l.height) && std::isfinite(l.width)) << round;
    for (const auto& e : edges)
      for (double p : e.points) ASSERT_TRUE(std::isfinite(p)) << round;
    for (const auto& v : nodes) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << round;
  }
}

TEST(HostileLayouts, DeepClusterNestingRunsOnASmallStack) {
  on_small_stack([] {
    // A single chain of 3000 clusters: cluster i sits in cluster i - 1, and cluster 0 gets parent
    // -1. Code that recursed once per level would have about 174 bytes of stack for each (524288 /
    // 3000).
    const std::size_t depth = 3000;
    std::vector<GraphNode> nodes;
    for (std::size_t i = 0; i < depth; ++i) {
      GraphNode c;
      c.is_cluster = 1;
      c.parent = static_cast<std::int32_t>(i) - 1;
      c.pad_top = 4;
      nodes.push_back(c);
    }
    // The leaf gets index 3000, inside the innermost cluster 2999, and the outside node gets 3001
    // at the top level. The edge indices depth and depth + 1 below rely on this order of
    // insertion.
    GraphNode leaf;
    leaf.width = 20;
    leaf.height = 10;
    leaf.parent = static_cast<std::int32_t>(depth - 1);
    nodes.push_back(leaf);
    GraphNode outside = leaf;
    outside.parent = -1;
    nodes.push_back(outside);
    // Thirty identical edges, each reaching from the top level down through the whole chain, so
    // that their combined nesting cost exceeds what the layout allows.
    std::vector<GraphEdge> edges(30);
    for (auto& e : edges) {
      e.source = depth + 1;
      e.target = depth;
    }
    // Endpoints are rewritten in the edges vector itself: the last edge, which aimed at the leaf,
    // must end at index 0, the outermost cluster.
    auto c = compound::compound_layout(nodes, edges, kTopToBottom, {});
    EXPECT_TRUE(std::isfinite(c.height));
    // The nesting budget lifts the later edges to the top level.
    EXPECT_EQ(edges.back().target, 0u);
    // Runs on the nodes and edges as the compound layout left them, so some edges now end at a
    // cluster instead of the leaf.
    auto l = lanes::lanes_layout(nodes, edges, kLeftToRight, {}, 24);
    EXPECT_TRUE(std::isfinite(l.width));
  });
}

}  // namespace
