// Flowcharts from source to SVG: 100 labelled nodes, 150 labelled edges
// and 5 subgraphs (aim: 10 ms or less), and the growth up to the preview's
// limit of 500 edges.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Nodes spread over five subgraphs and a top level; edges mostly run
// forward, with a few back edges and labels on every third one.
std::string big_flowchart(int nodes, int edges) {
  std::string s = "flowchart TD\n";
  const int groups = 5;
  const int per = nodes / (groups + 1);
  for (int g = 0; g < groups; ++g) {
    s += "subgraph G" + std::to_string(g) + " [Group " + std::to_string(g) + "]\n";
    for (int i = g * per; i < (g + 1) * per; ++i)
      s += "  N" + std::to_string(i) + (i % 4 == 0 ? "{Check " : "[Step ") + std::to_string(i) +
           (i % 4 == 0 ? "}\n" : "]\n");
    s += "end\n";
  }
  for (int i = groups * per; i < nodes; ++i)
    s += "N" + std::to_string(i) + "(Task " + std::to_string(i) + ")\n";
  for (int e = 0; e < edges; ++e) {
    const int a = (e * 7) % nodes;
    int b = (a + 1 + (e * 13) % 9) % nodes;
    if (b == a) b = (a + 1) % nodes;
    s += "N" + std::to_string(a) + (e % 3 == 0 ? " -->|edge " + std::to_string(e) + "| " : " --> ") + "N" +
         std::to_string(b) + "\n";
  }
  s += "classDef hot fill:#fdd,stroke:#c00\nclass N1,N2,N3 hot\n";
  return s;
}

void BM_Flowchart100x150(benchmark::State& state) {
  const std::string src = big_flowchart(100, 150);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Flowchart100x150)->Unit(benchmark::kMillisecond);

// Growth: nodes at two thirds of the edges.
void BM_FlowchartEdges(benchmark::State& state) {
  const int edges = static_cast<int>(state.range(0));
  const std::string src = big_flowchart(std::max(12, edges * 2 / 3), edges);
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{\"maxEdges\": 500}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(edges);
}
BENCHMARK(BM_FlowchartEdges)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(300)
    ->Arg(400)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_SwimlaneEdges(benchmark::State& state) {
  const int edges = static_cast<int>(state.range(0));
  std::string src = big_flowchart(std::max(12, edges * 2 / 3), edges);
  src.replace(0, 12, "swimlane-beta TB");
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{\"maxEdges\": 500}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SwimlaneEdges)->Arg(150)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
