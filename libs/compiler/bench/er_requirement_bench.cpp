// An ER model of 60 entities and 100 relationships (aim: 30 ms or less) and
// a requirement diagram of 60 boxes and 100 relationships, from source to
// SVG with every rendering the compile makes.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Generates two diagram sources with plain index arithmetic and times their whole compile. Each
// source is built once before the loop, so string building stays out of the measurement. The
// multipliers spread the relationships over the boxes without randomness, which keeps the text
// identical from run to run.
std::string er_source() {
  std::string s = "erDiagram\n";
  for (int i = 0; i < 60; ++i) {
    s += "  E" + std::to_string(i) +
         " {\n    int id PK\n    string name\n    int parent_id FK \"owner\"\n  }\n";
  }
  static const char* const cards[] = {"||--o{", "|o--|{", "}|..|{", "||--||", "}o--o|"};
  for (int r = 0; r < 100; ++r) {
    // No entity relates to itself: a == b would need 6r + 3 to be a multiple of 60, and it is odd.
    // From r = 60 on the pairs and cardinalities repeat under new labels: r = 0 and r = 60 both
    // write "E0 ||--o{ E3", as rel0 and rel60.
    const int a = r % 60, b = (r * 7 + 3) % 60;
    s += "  E" + std::to_string(a) + " " + cards[r % 5] + " E" + std::to_string(b) + " : rel" +
         std::to_string(r) + "\n";
  }
  return s;
}

std::string requirement_source() {
  std::string s = "requirementDiagram\n";
  for (int i = 0; i < 40; ++i)
    s += "requirement r" + std::to_string(i) + " {\nid: " + std::to_string(i) + "\ntext: must hold " +
         std::to_string(i) + "\nrisk: low\nverifymethod: test\n}\n";
  for (int i = 0; i < 20; ++i) s += "element e" + std::to_string(i) + " {\ntype: part\n}\n";
  static const char* const kinds[] = {"contains", "copies",  "derives", "satisfies",
                                      "verifies", "refines", "traces"};
  for (int r = 0; r < 100; ++r) {
    const int a = r % 40, b = (r * 7 + 3) % 40;
    // Every third relationship starts at an element, the others at a requirement, and all end at
    // one: r = 1 gives "r1 - copies -> r10", r = 3 gives "e3 - satisfies -> r24".
    s += (r % 3 == 0 ? "e" + std::to_string(r % 20) : "r" + std::to_string(a)) + " - " + kinds[r % 7] +
         " -> r" + std::to_string(b) + "\n";
  }
  return s;
}

void BM_ErSixtyEntities(benchmark::State& state) {
  const std::string src = er_source();
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError("compile failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ErSixtyEntities)->Unit(benchmark::kMillisecond);

void BM_RequirementSixtyBoxes(benchmark::State& state) {
  const std::string src = requirement_source();
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{}", 0);
    if (!r) state.SkipWithError("compile failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RequirementSixtyBoxes)->Unit(benchmark::kMillisecond);

}  // namespace
