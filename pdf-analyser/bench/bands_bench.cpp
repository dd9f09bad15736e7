// The band phase over 100 two-column pages, each with a grid of 64 cells
// across its gutter (the veto and rectangle-cluster tests run on every page).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "markdown/page_bands.h"

namespace {

struct Document {
  std::vector<pagesift::TextItem> items;
  std::vector<pagesift::Rect> rects;
};

Document hundred_pages() {
  Document d;
  for (std::uint32_t p = 1; p <= 100; ++p) {
    for (int k = 0; k < 50; ++k) {
      for (float x : {72.0f, 320.0f}) {
        pagesift::TextItem it;
        it.text = "Line " + std::to_string(k) + " of a column of prose";
        it.x = x;
        it.y = 720.0f - 13.0f * static_cast<float>(k);
        it.width = 200;
        it.font_size = it.height = 10;
        it.page = p;
        d.items.push_back(std::move(it));
      }
    }
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 4; ++c) {
        const float x = 60.0f + 120.0f * static_cast<float>(c), y = 300.0f + 13.0f * static_cast<float>(r);
        d.rects.push_back({x, y, x + 120, y + 13, p});
      }
    }
  }
  return d;
}

void BM_SplitPages100(benchmark::State& state) {
  const Document d = hundred_pages();
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::markdown::split_pages(d.items, {}, d.rects, {}));
}
BENCHMARK(BM_SplitPages100)->Unit(benchmark::kMillisecond);

// One page of 20 000 overlapping rectangles: the clustering stays bounded.
void BM_RectGridOverlapping(benchmark::State& state) {
  std::vector<pagesift::markdown::NormRect> rects;
  for (int i = 0; i < 20'000; ++i) rects.push_back({100.0f + 0.01f * static_cast<float>(i), 100, 300, 300});
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::markdown::build_rect_grid(rects, 6));
}
BENCHMARK(BM_RectGridOverlapping)->Unit(benchmark::kMillisecond);

}  // namespace
