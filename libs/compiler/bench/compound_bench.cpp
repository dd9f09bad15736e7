// Compound layout of nested clusters: a chain of clusters, each inside the
// one before, each holding 25 nodes joined in a small mesh, with edges into
// the next cluster down.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "layout/compound.h"
#include "layout/lanes.h"

namespace {

using namespace orvane::layout;

// Times two layouts of one generated diagram. Nodes and edges refer to each other by index into
// the nodes vector, and each cluster is written just before its members, so a parent index points
// backwards or is -1. One benchmark keeps the chain of clusters, the other first cuts the clusters
// loose from each other. Both lay out a new copy of the base diagram per iteration, so no run
// starts from another's results; that copy is part of the measured time.
struct Diagram {
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;
};

Diagram nested(std::size_t clusters, std::size_t per_cluster) {
  // The seed and the order of draws together fix the diagram: one more draw anywhere shifts the
  // widths and edges that follow it, and timings no longer compare with earlier ones.
  std::mt19937 rng(7);
  Diagram d;
  std::vector<std::size_t> first_node;
  for (std::size_t c = 0; c < clusters; ++c) {
    GraphNode k;
    k.is_cluster = 1;
    // Stepping back over the previous cluster's members and one more gives that cluster's own
    // index: with 25 per cluster, c = 2 gives 52 - 25 - 1 = 26.
    k.parent = c == 0 ? -1 : static_cast<std::int32_t>(d.nodes.size() - per_cluster - 1);
    k.pad_side = 16;
    k.pad_top = 32;
    k.pad_bottom = 16;
    k.min_width = 80;
    k.order_key = static_cast<double>(d.nodes.size());
    if (c % 3 == 1) k.direction = kLeftToRight;
    const auto cluster_index = static_cast<std::int32_t>(d.nodes.size());
    d.nodes.push_back(k);
    first_node.push_back(d.nodes.size());
    for (std::size_t i = 0; i < per_cluster; ++i) {
      GraphNode v;
      v.width = 60 + static_cast<double>(rng() % 60);
      v.height = 40;
      v.port_width = v.width - 16;
      v.parent = cluster_index;
      v.order_key = static_cast<double>(d.nodes.size());
      d.nodes.push_back(v);
    }
  }
  for (std::size_t c = 0; c < clusters; ++c) {
    const std::size_t base = first_node[c];
    for (std::size_t i = 0; i + 1 < per_cluster; ++i) {
      GraphEdge e;
      e.source = base + i;
      // The target lies 1 to 3 places on, capped at the last member, so these edges run forward
      // and form no cycle: of 25 members, i = 22 reaches only 23 or 24.
      e.target = base + std::min(per_cluster - 1, i + 1 + rng() % 3);
      if (i % 4 == 0) {
        e.label_width = 48;
        e.label_height = 24;
      }
      d.edges.push_back(e);
    }
    if (c + 1 < clusters)
      for (int k = 0; k < 2; ++k) {
        GraphEdge e;
        e.source = base + rng() % per_cluster;
        e.target = first_node[c + 1] + rng() % per_cluster;
        d.edges.push_back(e);
      }
  }
  return d;
}

layered::LayeredOptions flowchart_options() {
  layered::LayeredOptions o;
  o.edge_separation = 16;
  o.label_shift = 7;
  o.node_separation = 50;
  o.anchor_gap = 20;
  o.layer_gap = 50;
  return o;
}

void BM_CompoundNested(benchmark::State& state) {
  const Diagram base = nested(static_cast<std::size_t>(state.range(0)), 25);
  const auto o = flowchart_options();
  for (auto _ : state) {
    Diagram d = base;
    benchmark::DoNotOptimize(compound::compound_layout(d.nodes, d.edges, kTopToBottom, o));
  }
  // N counts member nodes without the clusters: 4 clusters give 100, though the layout receives
  // 104 nodes.
  state.SetComplexityN(state.range(0) * 25);
}
BENCHMARK(BM_CompoundNested)->Arg(4)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Complexity();

// Swimlanes: the clusters become lanes side by side.
void BM_Lanes(benchmark::State& state) {
  Diagram base = nested(static_cast<std::size_t>(state.range(0)), 25);
  // Only the clusters lose their parent; members keep the index of their cluster, which stays
  // valid because no node moves.
  for (auto& n : base.nodes)
    if (n.is_cluster) n.parent = -1;
  const auto o = flowchart_options();
  for (auto _ : state) {
    Diagram d = base;
    benchmark::DoNotOptimize(lanes::lanes_layout(d.nodes, d.edges, kTopToBottom, o, 24));
  }
}
BENCHMARK(BM_Lanes)->Arg(4)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
