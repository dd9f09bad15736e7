// A 200-rule EBNF grammar (aim: 30 ms or less) and a 1,000-commit git graph
// over 20 branches with merges (aim: 30 ms or less), from source to SVG.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Each rule mixes a choice, an option, a repetition and references to
// later rules, as a real grammar does.
std::string grammar_source() {
  std::string s = "railroad-ebnf-beta\ntitle Two hundred rules\n";
  for (int i = 0; i < 200; ++i) {
    const std::string a = "rule" + std::to_string((i + 1) % 200),
                      b = "rule" + std::to_string((i * 7 + 3) % 200);
    s += "rule" + std::to_string(i) + " = \"kw" + std::to_string(i) + "\", [ " + a + " ], { \",\", " + b +
         " } | \"(\", " + a + " - \"x\", \")\" | ? token " + std::to_string(i) + " ? ;\n";
  }
  return s;
}

// Branches are created from main in turn; commits go round the branches and
// every tenth commit merges a branch back into main.
std::string git_source() {
  std::string s = "gitGraph\ncommit id: \"root\"\n";
  for (int b = 0; b < 20; ++b) s += "branch b" + std::to_string(b) + "\ncheckout main\n";
  int made = 1;
  for (int i = 0; made < 1000; ++i) {
    const std::string branch = "b" + std::to_string(i % 20);
    s += "checkout " + branch + "\ncommit";
    if (i % 7 == 0) s += " tag: \"t" + std::to_string(i) + "\"";
    s += "\n";
    ++made;
    if (i % 10 == 9 && made < 1000) {
      s += "checkout main\nmerge " + branch + "\n";
      ++made;
    }
  }
  return s;
}

void run(benchmark::State& state, const std::string& src) {
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, R"({"limit": 1000000})", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_Railroad200Rules(benchmark::State& state) { run(state, grammar_source()); }
void BM_GitGraph1000Commits20Branches(benchmark::State& state) { run(state, git_source()); }

}  // namespace

BENCHMARK(BM_Railroad200Rules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitGraph1000Commits20Branches)->Unit(benchmark::kMillisecond);
