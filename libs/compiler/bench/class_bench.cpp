// Class diagrams from source to SVG: 100 classes with members, 150
// relations of every kind, 5 namespaces (aim: 30 ms or less, the
// left-to-right redraw on a narrow page included).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

std::string big_class_diagram(int classes, int relations, int namespaces, bool left_to_right) {
  std::string s = "classDiagram\n";
  if (left_to_right) s += "direction LR\n";
  const int per = classes / (namespaces + 1);
  auto body = [&](int i) {
    std::string b = "class C" + std::to_string(i) + " {\n";
    b += "  +String name" + std::to_string(i) + "\n  -List~int~ items\n";
    b += "  +compute(int a, int b) int\n";
    if (i % 3 == 0) b += "  +create()$ C" + std::to_string(i) + "\n";
    b += "}\n";
    return b;
  };
  for (int n = 0; n < namespaces; ++n) {
    s += "namespace Pkg" + std::to_string(n) + " {\n";
    for (int i = n * per; i < (n + 1) * per; ++i) s += body(i);
    s += "}\n";
  }
  for (int i = namespaces * per; i < classes; ++i) s += body(i);
  static const char* kLinks[] = {" <|-- ", " *-- ", " o-- ", " --> ", " ..> ", " ..|> ", " -- "};
  for (int e = 0; e < relations; ++e) {
    const int a = (e * 7) % classes;
    int b = (a + 1 + (e * 13) % 11) % classes;
    if (b == a) b = (a + 1) % classes;
    s += "C" + std::to_string(a) + (e % 4 == 0 ? " \"1\"" : "") + kLinks[e % 7] +
         (e % 4 == 0 ? "\"*\" " : "") + "C" + std::to_string(b) +
         (e % 3 == 0 ? " : link" + std::to_string(e) : "") + "\n";
  }
  s += "classDef hot fill:#fdd,stroke:#c00\nclass C1:::hot\nnote for C2 \"a note\"\n";
  return s;
}

void run(benchmark::State& state, const std::string& src, const char* options) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, options, 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}

void BM_Class100x150(benchmark::State& state) { run(state, big_class_diagram(100, 150, 5, false), "{}"); }
BENCHMARK(BM_Class100x150)->Unit(benchmark::kMillisecond);

// Every retry taken: wider than maxWidth (compact-cluster pass), left to
// right on a narrow page (top-to-bottom redraw, again with its compact pass).
void BM_Class100x150AllRetries(benchmark::State& state) {
  run(state, big_class_diagram(100, 150, 5, true), "{\"maxWidth\": 300}");
}
BENCHMARK(BM_Class100x150AllRetries)->Unit(benchmark::kMillisecond);

}  // namespace
