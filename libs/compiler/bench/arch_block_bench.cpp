// An architecture diagram of 60 services in 8 groups (aim: 30 ms or less),
// a block diagram of 200 blocks (aim: 20 ms or less) and an event-modeling
// board of 100 frames, from source to SVG; and an architecture star of 1400
// services whose placement search stays near-linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "compiler/compiler.h"

namespace {

std::string architecture_source() {
  std::string s = "architecture-beta\n";
  for (int g = 0; g < 8; ++g)
    s += "group g" + std::to_string(g) + "(cloud)[Group " + std::to_string(g) + "]\n";
  for (int i = 0; i < 60; ++i)
    s += "service s" + std::to_string(i) + "(server)[Service " + std::to_string(i) + "] in g" +
         std::to_string(i % 8) + "\n";
  // A chain inside each group and links between neighbouring groups.
  for (int i = 8; i < 60; ++i) s += "s" + std::to_string(i - 8) + ":B --> T:s" + std::to_string(i) + "\n";
  for (int g = 0; g + 1 < 8; ++g)
    s += "s" + std::to_string(g) + "{group}:R -[calls]- L:s" + std::to_string(g + 1) + "{group}\n";
  return s;
}

// One hub with 1400 neighbours on one side: every placement searches past
// the ones before it.
std::string architecture_star_source() {
  std::string s = "architecture-beta\n";
  for (int i = 0; i < 1400; ++i) s += "service s" + std::to_string(i) + "\n";
  for (int i = 1; i < 1400; ++i) s += "s0:R -- L:s" + std::to_string(i) + "\n";
  return s;
}

std::string block_source() {
  std::string s = "block-beta\ncolumns 10\n";
  for (int c = 0; c < 4; ++c) {
    s += "block:c" + std::to_string(c) + ":2\ncolumns 5\n";
    for (int i = 0; i < 25; ++i) s += "c" + std::to_string(c) + "n" + std::to_string(i) + "[\"Inner\"] ";
    s += "\nend\n";
  }
  for (int i = 0; i < 100; ++i) s += "b" + std::to_string(i) + "[\"Block " + std::to_string(i) + "\"] ";
  s += "\n";
  for (int i = 0; i + 1 < 100; i += 2) s += "b" + std::to_string(i) + " --> b" + std::to_string(i + 1) + "\n";
  return s;
}

// A 10 × 10 grid with a labelled edge from each block to the one below:
// the labels find no room in the usual gaps, so the grid is drawn again
// with wider ones.
std::string block_labelled_source() {
  std::string s = "block-beta\ncolumns 10\n";
  for (int i = 0; i < 100; ++i) s += "b" + std::to_string(i) + "[\"Block " + std::to_string(i) + "\"] ";
  s += "\n";
  for (int i = 0; i + 10 < 100; ++i)
    s += "b" + std::to_string(i) + " -- \"step " + std::to_string(i) + "\" --> b" + std::to_string(i + 10) +
         "\n";
  return s;
}

std::string eventmodeling_source() {
  std::string s = "eventmodeling\n";
  const char* kinds[] = {"ui", "cmd", "evt", "rmo", "pcr"};
  for (int i = 0; i < 100; ++i) {
    char id[4];
    std::snprintf(id, sizeof id, "%03d", i);
    s += std::string("tf ") + id + " " + kinds[i % 5] + " Ctx" + std::to_string(i % 3) + ".Frame" +
         std::to_string(i) + " `json` { \"n\": " + std::to_string(i) + " }\n";
  }
  return s;
}

void run(benchmark::State& state, const std::string& src) {
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_Architecture60Services8Groups(benchmark::State& state) { run(state, architecture_source()); }
void BM_ArchitectureStar1400(benchmark::State& state) { run(state, architecture_star_source()); }
void BM_Block200(benchmark::State& state) { run(state, block_source()); }
void BM_BlockLabelledGrid(benchmark::State& state) { run(state, block_labelled_source()); }
void BM_EventModeling100Frames(benchmark::State& state) { run(state, eventmodeling_source()); }

}  // namespace

BENCHMARK(BM_Architecture60Services8Groups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchitectureStar1400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Block200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockLabelledGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventModeling100Frames)->Unit(benchmark::kMillisecond);
