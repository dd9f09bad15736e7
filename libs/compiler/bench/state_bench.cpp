// State diagrams from source to SVG: 150 states, 10 composites and 250
// transitions (aim: 30 ms or less).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Writes composites that each hold a chain of states, fills up with top-level transitions to the
// requested number, and times the compile of the result. State names are global numbers, so a
// later transition can reach into any composite.
std::string big_state_diagram(int states, int composites, int transitions) {
  std::string s = "stateDiagram-v2\n[*] --> S0\n";
  // Dividing by one more than the composites leaves states outside them: 150 / 11 = 13, so S0 to
  // S129 sit in composites and the rest appear only where a transition names them.
  const int per = states / (composites + 1);
  auto name = [](int i) { return "S" + std::to_string(i); };
  for (int c = 0; c < composites; ++c) {
    s += "state C" + std::to_string(c) + " {\n";
    s += "  [*] --> " + name(c * per) + "\n";
    for (int i = c * per; i + 1 < (c + 1) * per; ++i)
      s += "  " + name(i) + " --> " + name(i + 1) + (i % 3 == 0 ? " : step" + std::to_string(i) : "") + "\n";
    s += "}\n";
  }
  // Counts the chain transitions already written, 10 * 12 = 120, so the loop adds 130. The [*]
  // entries and the links between composites come on top of the 250.
  int made = composites * (per - 1);
  for (int e = 0; made < transitions; ++e, ++made) {
    const int a = (e * 7) % states;
    // The target is 1 to 11 places on and may lie in another composite: e = 5 joins S35 in C2 to
    // S46 in C3.
    int b = (a + 1 + (e * 13) % 11) % states;
    if (b == a) b = (a + 1) % states;
    s += name(a) + " --> " + name(b) + (e % 4 == 0 ? " : go" + std::to_string(e) : "") + "\n";
  }
  for (int c = 0; c + 1 < composites; ++c)
    s += "C" + std::to_string(c) + " --> C" + std::to_string(c + 1) + "\n";
  s += "classDef hot fill:#fdd,stroke:#c00\nclass S1 hot\nnote right of S2 : a note\n";
  return s;
}

void BM_State150x250(benchmark::State& state) {
  const std::string src = big_state_diagram(150, 10, 250);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_State150x250)->Unit(benchmark::kMillisecond);

}  // namespace
