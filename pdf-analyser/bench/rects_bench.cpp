// Rectangle-table detection on pages heavy with rectangles.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "tables/detect_rects.h"
#include "tables/rect_clusters.h"

namespace {

using pagesift::TextItem;
using namespace pagesift::tables;

TextItem label(std::string text, float x, float y) {
  TextItem it;
  // The width is read before the move below, since a moved-from string has no dependable size. At
  // 5.5 a character, "96" is 11 wide.
  it.width = 5.5f * static_cast<float>(text.size());
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.height = 8;
  it.font_size = 8;
  it.page = 1;
  return it;
}

struct Page {
  std::vector<TextItem> items;
  std::vector<CellRect> rects;
};

// Small shaded-cell tables of 4 x 6 cells, side by side in bands, each cell labelled.
Page many_tables(std::size_t n) {
  // Tables are 160 by 120 on a pitch of 170 by 130, so a gap of 10 keeps neighbours from touching.
  // For i = 1000, table is 41 and cell is 16: second table of the second band, fifth row, at x =
  // 180, y = 220. When n is no multiple of 24 the last table stays partly filled.
  Page p;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t table = i / 24, cell = i % 24;
    const float x0 = 10.f + 170.f * static_cast<float>(table % 40);
    const float y0 = 10.f + 130.f * static_cast<float>(table / 40);
    const float x = x0 + 40.f * static_cast<float>(cell % 4), y = y0 + 20.f * static_cast<float>(cell / 4);
    p.rects.push_back({x, y, 40, 20, 1});
    p.items.push_back(label(fmt::format("{}", i % 97), x + 4, y + 6));
  }
  return p;
}

// One mesh of abutting cells: clusters grow to their cap.
Page mesh(std::size_t n) {
  Page p;
  for (std::size_t i = 0; i < n; ++i) {
    // The step equals the cell size, so neighbours share their edges. The width stays at 100
    // columns and n only adds rows.
    const float x = 10.f + 12.f * static_cast<float>(i % 100), y = 10.f + 12.f * static_cast<float>(i / 100);
    p.rects.push_back({x, y, 12, 12, 1});
    // 100 is a multiple of 5, so the labels fall in the same 20 columns of each row.
    if (i % 5 == 0) p.items.push_back(label("x", x + 2, y + 2));
  }
  return p;
}

void run(benchmark::State& state, const Page& page) {
  std::size_t found = 0;
  for (auto _ : state) {
    const auto r = detect_rect_tables_with_hints(page.items, page.rects, 1);
    // Overwritten, not summed, so the counter shows the tables of one pass however many iterations
    // run.
    found = r.tables.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["tables"] = static_cast<double>(found);
  state.SetComplexityN(static_cast<std::int64_t>(page.rects.size()));
}

void BM_RectManyTables(benchmark::State& state) {
  run(state, many_tables(static_cast<std::size_t>(state.range(0))));
}
// Range fills in powers of the multiplier between its two ends, so the sizes are 1000, 1024, 2048,
// 4096, 8192 and 16000.
BENCHMARK(BM_RectManyTables)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_RectMesh(benchmark::State& state) { run(state, mesh(static_cast<std::size_t>(state.range(0)))); }
BENCHMARK(BM_RectMesh)->RangeMultiplier(2)->Range(1000, 16000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_RectClustering(benchmark::State& state) {
  // Built ahead of the loop, so that only the clustering is timed.
  const auto page = mesh(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(build_rect_grid(page.rects, 6));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RectClustering)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
