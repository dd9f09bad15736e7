// Agent-flow diagrams from source to SVG: 150 nodes in 10 flow blocks with
// 250 edges (aim: 30 ms or less).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// The source is a pure function of its arguments, so each run measures the same diagram.
std::string big_agentflow(int nodes, int blocks, int edges) {
  static const char* kKinds[] = {"task", "tool", "decision", "input", "refdoc", "action"};
  std::string s = "agentflow-beta TB\n";
  // The blocks should divide the nodes evenly, here 15 each: a remainder would be left undeclared,
  // yet edges could still name it.
  const int per = nodes / blocks;
  for (int b = 0; b < blocks; ++b) {
    s += "flow B" + std::to_string(b) + "[Stage " + std::to_string(b) + "]\n";
    for (int i = b * per; i < (b + 1) * per; ++i)
      s += "  N" + std::to_string(i) + "[Agent step " + std::to_string(i) + "]@{ shape: " + kKinds[i % 6] +
           " }\n";
    s += "end\n";
  }
  for (int e = 0; e < edges; ++e) {
    const int a = (e * 7) % nodes;
    // The target lies 1 to 9 nodes ahead, wrapping round: edge 1 runs from N7 to N12. It can meet
    // its own source only with nine nodes or fewer, which the next line handles.
    int b = (a + 1 + (e * 13) % 9) % nodes;
    if (b == a) b = (a + 1) % nodes;
    s += "N" + std::to_string(a) + (e % 3 == 0 ? " -->|call " + std::to_string(e) + "| " : " --> ") + "N" +
         std::to_string(b) + "\n";
  }
  s += "classDef hot fill:#fdd,stroke:#c00\nclass N1,N2,N3 hot\n";
  return s;
}

void BM_AgentFlow150x250(benchmark::State& state) {
  const std::string src = big_agentflow(150, 10, 250);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    // The body runs on after SkipWithError, so a failed result must not be dereferenced.
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AgentFlow150x250)->Unit(benchmark::kMillisecond);

}  // namespace
