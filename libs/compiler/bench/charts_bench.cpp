// Pie, packet, radar, treemap and Venn charts with 100 data points each,
// from source to SVG (aim: 5 ms or less each), and a hostile Venn source
// that the layout's work limit ends (aim: 100 ms or less).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Values cycle through 1 to 7, so many slices are equal in size.
std::string pie_source() {
  std::string s = "pie showData\ntitle One hundred slices\n";
  for (int i = 0; i < 100; ++i)
    s += "\"Slice " + std::to_string(i) + "\": " + std::to_string(1 + i % 7) + "\n";
  return s;
}

// Field widths cycle through 1 to 12 and add up to 634.
std::string packet_source() {
  std::string s = "packet\ntitle One hundred fields\n";
  for (int i = 0; i < 100; ++i)
    s += "+" + std::to_string(1 + i % 12) + ": \"Field " + std::to_string(i) + "\"\n";
  return s;
}

// Five curves over 20 axes make the 100 points.
std::string radar_source() {
  std::string s = "radar-beta\naxis ";
  for (int i = 0; i < 20; ++i) s += (i ? ", a" : "a") + std::to_string(i);
  s += "\n";
  for (int c = 0; c < 5; ++c) {
    s += "curve c" + std::to_string(c) + "{";
    // Values stay within 1 to 10; curve 1 has (14 + 3) % 10 + 1 = 8 on axis 2.
    for (int i = 0; i < 20; ++i) s += (i ? ", " : "") + std::to_string((i * 7 + c * 3) % 10 + 1);
    s += "}\n";
  }
  return s;
}

// Ten groups of ten items. The values run from 100 to 550, as the sum before the modulo is at most
// 450.
std::string treemap_source() {
  std::string s = "treemap\n";
  for (int g = 0; g < 10; ++g) {
    s += "\"Group " + std::to_string(g) + "\"\n";
    for (int i = 0; i < 10; ++i)
      s += "    \"Item " + std::to_string(g * 10 + i) +
           "\": " + std::to_string(100 + (g * 37 + i * 13) % 900) + "\n";
  }
  return s;
}

// The 20 sets and 80 unions make up the 100 data points.
std::string venn_source() {
  std::string s = "venn-beta\n";
  for (int i = 0; i < 20; ++i) s += "set s" + std::to_string(i) + "[\"Set " + std::to_string(i) + "\"]\n";
  // The two indices differ by 6i + 1, which is odd and so never a multiple of 20: no set is joined
  // with itself. The pairs repeat every 20 lines.
  for (int i = 0; i < 80; ++i)
    s += "union s" + std::to_string(i % 20) + ", s" + std::to_string((i * 7 + 1) % 20) + "\n";
  return s;
}

// Declares 5000 sets and names them all in a single union, built in the same pass.
std::string hostile_venn() {
  std::string s = "venn-beta\n", u = "union ";
  for (int i = 0; i < 5000; ++i) {
    s += "set s" + std::to_string(i) + "\n";
    u += (i ? ",s" : "s") + std::to_string(i);
  }
  return s + u + "\n";
}

// Every set in one styled union: just inside the work limit.
std::string styled_union(int n) {
  std::string s = "venn-beta\n", list;
  for (int i = 0; i < n; ++i) {
    s += "set s" + std::to_string(i) + "\n";
    list += (i ? ",s" : "s") + std::to_string(i);
  }
  // The style line repeats the union's list exactly, so its length grows with n as well.
  return s + "union " + list + "\nstyle " + list + " stroke: red\n";
}

// Hundreds of sets pulled together by thousands of pair unions.
std::string pair_unions() {
  std::string s = "venn-beta\n";
  for (int i = 0; i < 300; ++i) s += "set s" + std::to_string(i) + "\n";
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same pairs on every
  // run and platform with a 32-bit unsigned.
  unsigned x = 12345;
  for (int k = 0; k < 4000; ++k) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the modulo.
    const unsigned a = (x >> 8) % 300;
    x = x * 1103515245u + 12345u;
    const unsigned b = (x >> 8) % 300;
    // Self-pairs are skipped, so there can be fewer than 4000 unions.
    if (a != b) s += "union s" + std::to_string(a) + ",s" + std::to_string(b) + "\n";
  }
  return s;
}

// Without unions, the cost comes from the number of sets alone.
std::string many_venn_sets() {
  std::string s = "venn-beta\n";
  for (int i = 0; i < 7000; ++i) s += "set s" + std::to_string(i) + "\n";
  return s;
}

// The source is built before the call, so the timed loop covers compilation and not the string
// building.
void run(benchmark::State& state, const std::string& src, bool expect_ok) {
  const std::string opts = "{\"limit\": 100000000}";
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, opts, 0);
    // Reports a mismatch in either direction: a source that should fail but compiles is an error
    // too. The error message is read only when the result holds one.
    if (static_cast<bool>(r) != expect_ok) state.SkipWithError(r ? "compiled" : r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_Pie100(benchmark::State& s) { run(s, pie_source(), true); }
void BM_Packet100(benchmark::State& s) { run(s, packet_source(), true); }
void BM_Radar100(benchmark::State& s) { run(s, radar_source(), true); }
void BM_Treemap100(benchmark::State& s) { run(s, treemap_source(), true); }
void BM_Venn100(benchmark::State& s) { run(s, venn_source(), true); }
// Here the measured time is that of reaching the failure, which is the expected outcome.
void BM_VennHostileUnion(benchmark::State& s) { run(s, hostile_venn(), false); }
void BM_VennStyledUnion60(benchmark::State& s) { run(s, styled_union(60), true); }
// Unlike the 60-set case, 140 sets in one styled union are expected to be refused.
void BM_VennStyledUnion140(benchmark::State& s) { run(s, styled_union(140), false); }
// Goes without run() because the outcome is not checked: success and failure are both timed.
void BM_VennPairUnions(benchmark::State& s) {
  const std::string src = pair_unions();
  const std::string opts = "{\"limit\": 100000000}";
  for (auto _ : s) benchmark::DoNotOptimize(orvane::compile_diagram(src, opts, 0));
}
// As with the pair unions, a failed compilation would count as an ordinary iteration, so the time
// alone does not show that a drawing was made.
void BM_VennManySets(benchmark::State& s) {
  const std::string src = many_venn_sets();
  const std::string opts = "{\"limit\": 100000000}";
  for (auto _ : s) benchmark::DoNotOptimize(orvane::compile_diagram(src, opts, 0));
}
BENCHMARK(BM_Pie100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Packet100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Radar100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Treemap100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Venn100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VennHostileUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VennStyledUnion60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VennStyledUnion140)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VennPairUnions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VennManySets)->Unit(benchmark::kMillisecond);

}  // namespace
