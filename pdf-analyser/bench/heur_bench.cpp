// Whitespace-table detection over a long report and on one dense page.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "tables/detect_heuristic.h"

namespace {

using pagesift::TextItem;
using namespace pagesift::tables;

TextItem run(std::string text, float x, float y, float size) {
  TextItem it;
  // The width is taken from the text's length before the text is moved away, because a moved-from
  // string no longer has a dependable size. "Item 0" at size 10 comes out 0.55 * 10 * 6 = 33 wide.
  it.width = 0.55f * size * static_cast<float>(text.size());
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.height = size;
  it.font_size = size;
  return it;
}

// 100 pages of prose; every other page also holds a whitespace table, set
// alternately in the body size and in smaller type.
std::vector<std::vector<TextItem>> make_report() {
  std::vector<std::vector<TextItem>> pages;
  for (int p = 1; p <= 100; ++p) {
    auto& items = pages.emplace_back();
    // Twenty lines end at y = 760 - 13 * 19 = 513, which leaves the table its own space from 460
    // down; 45 lines run on to 188.
    const int prose = p % 2 == 0 ? 20 : 45;
    for (int l = 0; l < prose; ++l) {
      float x = 72;
      for (int w = 0; w < 6; ++w) {
        // Numbers 10 to 12 add a digit, 5.5 units at size 10, so run starts shift from line to
        // line instead of forming columns as the table cells do.
        auto r = run(fmt::format("running text {}", (l * 6 + w) % 13), x,
                     760.f - 13.f * static_cast<float>(l), 10);
        x += r.width + 3;
        items.push_back(std::move(r));
      }
    }
    if (p % 2 != 0) continue;
    // Pages 4, 8, 12 and so on get the body size, pages 2, 6, 10 the smaller one; the row pitch
    // follows, 15 or 12 units.
    const float size = p % 4 == 0 ? 10 : 8;
    for (int row = 0; row < 12; ++row) {
      const float y = 460 - 1.5f * size * static_cast<float>(row);
      items.push_back(run(fmt::format("Item {}", row), 72, y, size));
      for (int c = 1; c < 4; ++c)
        items.push_back(run(fmt::format("{}.{}", row * 7 + c, c), 150.f + 100.f * c, y, size));
    }
  }
  return pages;
}

void BM_HeuristicReport(benchmark::State& state) {
  const auto pages = make_report();
  std::size_t found = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter gives the tables of one report whatever the iteration
    // count.
    found = 0;
    for (const auto& items : pages) found += detect_heuristic_tables(items, false, 10, 440).size();
  }
  state.counters["tables"] = static_cast<double>(found);
}
BENCHMARK(BM_HeuristicReport)->Unit(benchmark::kMillisecond);

// One page of a long listing: rows of four aligned cells, the given number of rows.
void BM_HeuristicDensePage(benchmark::State& state) {
  std::vector<TextItem> items;
  const auto rows = static_cast<int>(state.range(0));
  for (int r = 0; r < rows; ++r) {
    const float y = 10000 - 12.f * static_cast<float>(r);
    items.push_back(run(fmt::format("Part {}", r), 72, y, 10));
    for (int c = 1; c < 4; ++c)
      items.push_back(run(fmt::format("{}.{}", r + c, c), 150.f + 100.f * c, y, 10));
  }
  std::size_t found = 0;
  for (auto _ : state) found = detect_heuristic_tables(items, false, 10, 440).size();
  state.counters["tables"] = static_cast<double>(found);
  state.SetComplexityN(state.range(0));
}
// The range yields 250, 256, 1024 and 4000 rows, and the complexity fit uses the row count set in
// the body.
BENCHMARK(BM_HeuristicDensePage)
    ->RangeMultiplier(4)
    ->Range(250, 4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
