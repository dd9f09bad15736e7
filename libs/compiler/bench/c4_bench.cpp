// C4 diagrams from source to SVG: a container diagram of 40 shapes in four
// boundaries with 80 relations, with and without width fitting (aim: 50 ms
// or less with every fit render), and 200 shapes with 780 relations, just
// inside the size up to which routes and labels are searched, and with 800,
// just beyond it, where every relation is drawn straight.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

std::string big_c4(int shapes, int relations) {
  std::string s = "C4Container\ntitle Containers\n";
  const int per = shapes / 4;
  for (int b = 0; b < 4; ++b) {
    s += "Container_Boundary(b" + std::to_string(b) + ", \"Part " + std::to_string(b) + "\") {\n";
    for (int i = b * per; i < (b + 1) * per; ++i)
      s += std::string(i % 5 == 0 ? "  ContainerDb(" : "  Container(") + "c" + std::to_string(i) +
           ", \"Container " + std::to_string(i) + "\", \"C++\", \"Does part of the work\")\n";
    s += "}\n";
  }
  for (int e = 0; e < relations; ++e) {
    const int a = (e * 7) % shapes;
    int b = (a + 1 + (e * 13) % 9) % shapes;
    if (b == a) b = (a + 1) % shapes;
    s += "Rel(c" + std::to_string(a) + ", c" + std::to_string(b) + ", \"Calls " + std::to_string(e) +
         "\", \"JSON\")\n";
  }
  return s;
}

void run(benchmark::State& state, int shapes, int relations, const char* options = "{}") {
  const std::string src = big_c4(shapes, relations);
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, options, 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_C4Container40x80(benchmark::State& state) { run(state, 40, 80); }
// Narrower than the plain drawing, so the fit renders run with their gaps.
void BM_C4Container40x80Fitted(benchmark::State& state) { run(state, 40, 80, R"({"maxWidth": 900})"); }
void BM_C4Relations780(benchmark::State& state) { run(state, 200, 780); }
void BM_C4Relations800(benchmark::State& state) { run(state, 200, 800); }

}  // namespace

BENCHMARK(BM_C4Container40x80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Container40x80Fitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Relations780)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Relations800)->Unit(benchmark::kMillisecond);
