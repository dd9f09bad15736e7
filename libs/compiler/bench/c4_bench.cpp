// C4 diagrams from source to SVG: a container diagram of 40 shapes in four
// boundaries with 80 relations, with and without width fitting (aim: 50 ms
// or less with every fit render), and 200 shapes with 780 relations, just
// inside the size up to which routes and labels are searched, and with 800,
// just beyond it, where every relation is drawn straight; and 780 relations
// that all cross shapes, fitted to a narrow width (five renders).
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

// 100 shapes in rows of ten; every relation runs between the top-left and
// the bottom-right quarter, so its straight line crosses shapes and its
// orthogonal candidates compete for the same lanes.
std::string crossing_c4(int relations) {
  std::string s = "C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"10\")\n";
  for (int i = 0; i < 100; ++i) s += "System(s" + std::to_string(i) + ", \"S" + std::to_string(i) + "\")\n";
  int n = 0;
  for (int k = 0; n < relations && k < 625; ++k) {
    const int a = (k % 25 / 5) * 10 + k % 5, b = (5 + k / 125) * 10 + 5 + k / 25 % 5;
    s += "Rel(s" + std::to_string(a) + ", s" + std::to_string(b) + ", \"r\")\n";
    if (++n < relations) s += "Rel(s" + std::to_string(b) + ", s" + std::to_string(a) + ", \"r\")\n";
    ++n;
  }
  return s;
}

void run_source(benchmark::State& state, const std::string& src, const char* options) {
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, options, 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void run(benchmark::State& state, int shapes, int relations, const char* options = "{}") {
  run_source(state, big_c4(shapes, relations), options);
}

void BM_C4Container40x80(benchmark::State& state) { run(state, 40, 80); }
// Narrower than the plain drawing, so the fit renders run with their gaps.
void BM_C4Container40x80Fitted(benchmark::State& state) { run(state, 40, 80, R"({"maxWidth": 900})"); }
void BM_C4Relations780(benchmark::State& state) { run(state, 200, 780); }
void BM_C4Relations800(benchmark::State& state) { run(state, 200, 800); }
void BM_C4Crossing780Fitted(benchmark::State& state) {
  run_source(state, crossing_c4(780), R"({"maxWidth": 600})");
}

}  // namespace

BENCHMARK(BM_C4Container40x80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Container40x80Fitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Relations780)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Relations800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4Crossing780Fitted)->Unit(benchmark::kMillisecond);
