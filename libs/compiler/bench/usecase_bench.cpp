// Use-case diagrams from source to SVG: 30 actors, 80 use cases in four
// system boundaries and 120 relationships (aim: 30 ms or less).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Declares the actors, then the use cases inside their boundaries, then relations that name both
// by number, and times the compile of that text. The relations repeat after a while, so some pairs
// are joined more than once.
std::string big_usecase(int actors, int use_cases, int relations) {
  std::string s = "usecase-beta\n";
  for (int a = 0; a < actors; ++a) s += "actor A" + std::to_string(a) + "\n";
  // A count that is not a multiple of 4 would leave the last use cases undeclared, though
  // relations could still name them.
  const int per = use_cases / 4;
  for (int b = 0; b < 4; ++b) {
    s += "systemBoundary S" + std::to_string(b) + "[Subsystem " + std::to_string(b) + "]\n";
    for (int u = b * per; u < (b + 1) * per; ++u)
      s += "  U" + std::to_string(u) + "(Use case number " + std::to_string(u) + ")\n";
    s += "end\n";
  }
  for (int r = 0; r < relations; ++r) {
    const int u = (r * 7) % use_cases;
    // Every fourth relation joins two use cases, the others an actor to one: r = 3 gives "U21 ..>
    // :include U22", r = 4 gives "A4 --> U28".
    if (r % 4 == 3)
      s += "U" + std::to_string(u) + " ..> :include U" + std::to_string((u + 1) % use_cases) + "\n";
    else
      s += "A" + std::to_string(r % actors) + (r % 3 == 0 ? " -- uses --> U" : " --> U") + std::to_string(u) +
           "\n";
  }
  return s;
}

void BM_UseCase30x80x120(benchmark::State& state) {
  const std::string src = big_usecase(30, 80, 120);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UseCase30x80x120)->Unit(benchmark::kMillisecond);

}  // namespace
