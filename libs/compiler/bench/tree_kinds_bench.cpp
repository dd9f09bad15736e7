// The indentation and listing kinds at their sizes of interest: a 500-node
// mindmap and a 1,000-line tree view (aim: 20 ms or less each), with the
// storyline kinds alongside.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Builds one source per kind, with nesting given by leading spaces, and hands it to a shared loop
// that times the compile and reports throughput in source bytes. The width of each indent is
// therefore part of the structure, not decoration.
std::string big_mindmap() {
  std::string s = "mindmap\n  root((Strategy))\n";
  int n = 1;
  // n counts the root too. A full branch adds 1 + 7 * 7 = 50 nodes, so ten would make 501; the n <
  // 500 tests drop the very last idea and leave exactly 500.
  for (int a = 0; n < 500 && a < 10; ++a) {
    s += "    Branch " + std::to_string(a) + "\n";
    ++n;
    for (int b = 0; n < 500 && b < 7; ++b) {
      s += "      Topic " + std::to_string(a) + "." + std::to_string(b) + "\n";
      ++n;
      for (int c = 0; n < 500 && c < 6; ++c, ++n) s += "        Idea " + std::to_string(n) + "\n";
    }
  }
  return s;
}

std::string big_tree_view() {
  std::string s = "treeView-beta\nproject/\n";
  for (int i = 0; i < 1000; ++i) {
    // Lines come in fours, a folder, a folder inside it and two files inside that: i = 4 to 7
    // gives folder4/, folder5/, file6.txt and file7.txt, indented by 2, 4, 6 and 6 spaces.
    const int depth = 1 + (i % 4 == 0 ? 0 : i % 4 == 1 ? 1 : 2);
    s += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    s += depth < 3 ? "folder" + std::to_string(i) + "/" : "file" + std::to_string(i) + ".txt ## generated";
    s += "\n";
  }
  return s;
}

void run(benchmark::State& state, const std::string& src) {
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{\"limit\": 1000000}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_Mindmap500Nodes(benchmark::State& state) { run(state, big_mindmap()); }
void BM_TreeView1000Lines(benchmark::State& state) { run(state, big_tree_view()); }

void BM_Timeline100Periods(benchmark::State& state) {
  std::string s = "timeline\n  title Releases\n";
  for (int i = 0; i < 100; ++i) {
    if (i % 10 == 0) s += "  section Year " + std::to_string(2000 + i / 10) + "\n";
    // The quarter runs on across sections, which change every ten periods: i = 10 opens Year 2001
    // with "Q3 : Release 10 : Fixes".
    s += "    Q" + std::to_string(i % 4 + 1) + " : Release " + std::to_string(i) + " : Fixes\n";
  }
  run(state, s);
}

void BM_Journey60Tasks(benchmark::State& state) {
  std::string s = "journey\n  title Day\n";
  for (int i = 0; i < 60; ++i) {
    if (i % 6 == 0) s += "  section Part " + std::to_string(i / 6) + "\n";
    // Scores cycle through 1 to 5 and the second actor through seven names: i = 7 gives "Task 7:
    // 3: Me, Actor0".
    s += "    Task " + std::to_string(i) + ": " + std::to_string(1 + i % 5) + ": Me, Actor" +
         std::to_string(i % 7) + "\n";
  }
  run(state, s);
}

}  // namespace

BENCHMARK(BM_Mindmap500Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeView1000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Timeline100Periods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Journey60Tasks)->Unit(benchmark::kMillisecond);
