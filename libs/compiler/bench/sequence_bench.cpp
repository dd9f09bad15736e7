// Sequence diagrams: a 50-participant, 500-message diagram with frames,
// notes and activations, from source to SVG (aim: 20 ms or less).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Writes a conversation whose participants, arrows, frames and notes all follow from the message
// number, then times its compile. Frames and activations are opened and closed by separate
// conditions in the same loop, which have to stay matched for the text to be well formed.
std::string big_sequence(int participants, int messages) {
  std::string s = "sequenceDiagram\nautonumber\n";
  for (int p = 0; p < participants; ++p)
    s += (p % 5 == 0 ? "actor P" : "participant P") + std::to_string(p) + " as Service number " +
         std::to_string(p) + "\n";
  for (int m = 0; m < messages; ++m) {
    const int a = (m * 7) % participants, b = (m * 13 + 1) % participants;
    // A loop opens at every 50th message and closes at the 49th after it, so the message count
    // must be a multiple of 50 or the last frame stays open.
    if (m % 50 == 0) s += "loop retry " + std::to_string(m) + "\n";
    s += "P" + std::to_string(a) + (m % 3 ? "->>+" : "-->>") + "P" + std::to_string(b) + ": message " +
         std::to_string(m) + " with some text\n";
    // Undoes the "+" written under the same test: m = 1 activates P14 and then deactivates it.
    if (m % 3) s += "deactivate P" + std::to_string(b) + "\n";
    if (m % 25 == 0) s += "note over P" + std::to_string(a) + ",P" + std::to_string(b) + ": a note\n";
    if (m % 50 == 49) s += "end\n";
  }
  return s;
}

void BM_Sequence50x500(benchmark::State& state) {
  const std::string src = big_sequence(50, 500);
  const std::string opts = "{\"limit\": 1000000}";
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, opts, 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    // SkipWithError does not leave the loop, so r may hold an error here and must be tested before
    // it is dereferenced.
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Sequence50x500)->Unit(benchmark::kMillisecond);

}  // namespace
