// A 200-link Sankey (aim: 20 ms or less), an XY chart with 5 series of 200
// points (aim: 10 ms or less) and a quadrant chart at the placed-label
// limit of 300 points, from source to SVG.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Four layers of 12 to 20 nodes, each link one layer down.
std::string sankey_source() {
  std::string s = "sankey-beta\n";
  const int layer[5] = {12, 16, 20, 16, 12};
  unsigned x = 2024;
  for (int i = 0; i < 200; ++i) {
    x = x * 1103515245u + 12345u;
    const int from = static_cast<int>((x >> 8) % 4);
    const int a = static_cast<int>((x >> 12) % static_cast<unsigned>(layer[from]));
    const int b = static_cast<int>((x >> 20) % static_cast<unsigned>(layer[from + 1]));
    s += "\"Stage " + std::to_string(from) + ", node " + std::to_string(a) + "\",Stage " +
         std::to_string(from + 1) + " node " + std::to_string(b) + "," + std::to_string(1 + (x >> 4) % 97) +
         "." + std::to_string((x >> 9) % 10) + "\n";
  }
  return s;
}

std::string xy_source() {
  std::string s = "xychart-beta\ntitle \"Five series\"\ny-axis \"Value\"\n";
  for (int k = 0; k < 5; ++k) {
    s += (k < 2 ? "bar \"s" : "line \"s") + std::to_string(k) + "\" [";
    for (int i = 0; i < 200; ++i) s += (i ? ", " : "") + std::to_string((i * 37 + k * 11) % 150 - 20);
    s += "]\n";
  }
  return s;
}

std::string quadrant_source() {
  std::string s = "quadrantChart\ntitle Campaigns\nx-axis Low --> High\ny-axis Low --> High\n";
  for (int i = 0; i < 300; ++i)
    s += "Point " + std::to_string(i) + ": [0." + std::to_string(100 + (i * 37) % 800) + ", 0." +
         std::to_string(100 + (i * 53) % 800) + "]\n";
  return s;
}

void run(benchmark::State& state, const std::string& src) {
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_Sankey200Links(benchmark::State& state) { run(state, sankey_source()); }
void BM_XyChart5x200(benchmark::State& state) { run(state, xy_source()); }
void BM_Quadrant300Points(benchmark::State& state) { run(state, quadrant_source()); }

}  // namespace

BENCHMARK(BM_Sankey200Links)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XyChart5x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quadrant300Points)->Unit(benchmark::kMillisecond);
