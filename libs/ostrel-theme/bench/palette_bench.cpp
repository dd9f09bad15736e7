#include <benchmark/benchmark.h>

#include "ostrel_theme/theme.h"

namespace {

// Each preview derives the palette twice; the bisection dominates.
void BM_DerivePaletteAllThemes(benchmark::State& state) {
  for (auto _ : state) {
    for (const ostrel::theme::Theme& t : ostrel::theme::all_themes()) {
      benchmark::DoNotOptimize(ostrel::theme::derive_palette(t));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ostrel::theme::all_themes().size()));
}
BENCHMARK(BM_DerivePaletteAllThemes);

}  // namespace

BENCHMARK_MAIN();
