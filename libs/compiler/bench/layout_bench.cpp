// Graph layouts on generated graphs: a fixed seed, so every run lays out the
// same graphs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "layout/layered.h"

namespace {

using namespace orvane::layout::layered;

struct Graph {
  std::vector<LayoutNode> nodes;
  std::vector<LayoutEdge> edges;
};

// n nodes and 2n edges, every third edge labelled. Local graphs join each
// node to nodes up to 8 places later (one edge in 20 points back, making
// cycles), as diagrams do; otherwise a quarter of the edges join random
// nodes, which splits long edges up to the virtual-node cap.
Graph make_graph(std::size_t n, bool ports, bool local = true) {
  std::mt19937 rng(20261231);
  Graph g;
  for (std::size_t i = 0; i < n; ++i) {
    LayoutNode v;
    v.layer_extent = 40 + static_cast<double>(rng() % 20);
    v.order_extent = 60 + static_cast<double>(rng() % 80);
    if (ports) v.port_span = v.order_extent - 16;
    g.nodes.push_back(v);
  }
  for (std::size_t i = 0; i < 2 * n; ++i) {
    std::size_t a = rng() % n, b = rng() % n;
    if (a == b) b = (b + 1) % n;
    // Mostly short forward edges, as diagrams have.
    if (local) {
      b = std::min(n - 1, a + 1 + rng() % 8);
      if (rng() % 20 == 0) std::swap(a, b);
    } else if (rng() % 4 != 0 && a < n - 1) {
      b = std::min(n - 1, a + 1 + rng() % 8);
    }
    if (a == b) continue;
    LayoutEdge e;
    e.source = a;
    e.target = b;
    if (i % 3 == 0) {
      e.label_layer_extent = 24;
      e.label_order_extent = 50;
    }
    g.edges.push_back(e);
  }
  return g;
}

LayeredOptions flowchart_options(bool step) {
  LayeredOptions o;
  o.edge_separation = 16;
  o.label_shift = 7;
  o.node_separation = 50;
  o.anchor_gap = 20;
  o.layer_gap = 50;
  o.channels = step ? 1 : 0;
  return o;
}

void run(benchmark::State& state, bool ports, bool step, bool local = true) {
  const Graph base = make_graph(static_cast<std::size_t>(state.range(0)), ports, local);
  const LayeredOptions o = flowchart_options(step);
  for (auto _ : state) {
    Graph g = base;
    benchmark::DoNotOptimize(layered_layout(g.nodes, g.edges, o));
  }
  state.SetComplexityN(state.range(0));
}

void BM_LayeredPolylines(benchmark::State& state) { run(state, false, false); }
void BM_LayeredPortsChannels(benchmark::State& state) { run(state, true, false); }
void BM_LayeredCompactChannels(benchmark::State& state) { run(state, false, true); }
void BM_LayeredLongEdges(benchmark::State& state) { run(state, true, false, false); }

BENCHMARK(BM_LayeredPolylines)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LayeredPortsChannels)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LayeredCompactChannels)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayeredLongEdges)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
