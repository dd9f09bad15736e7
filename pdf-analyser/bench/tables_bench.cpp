// Table detection over a long report, and a page dense with rule segments.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "tables/detect_heuristic.h"
#include "tables/detect_lines.h"
#include "tables/detect_rects.h"
#include "tables/format.h"

namespace {

using pagesift::TextItem;
using namespace pagesift::tables;

TextItem word(std::string text, float x, float y, std::uint32_t page) {
  TextItem it;
  it.width = 5.5f * static_cast<float>(text.size());
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.height = 10;
  it.font_size = 10;
  it.page = page;
  return it;
}

struct Report {
  std::vector<std::vector<TextItem>> items;  // per page
  std::vector<SegmentLine> lines;
  std::vector<CellRect> rects;
};

// 100 pages of prose; every other page carries a table, alternately ruled and striped.
Report make_report() {
  Report r;
  for (std::uint32_t p = 1; p <= 100; ++p) {
    auto& items = r.items.emplace_back();
    // Pages with a table carry less prose, as a report's table pages do.
    const int prose_lines = p % 2 == 0 ? 12 : 40;
    for (int l = 0; l < prose_lines; ++l) {
      // Runs of a few words each, closely spaced as running text is.
      float x = 72;
      for (int w = 0; w < 6; ++w) {
        auto run = word(fmt::format("some words {}", (l * 6 + w) % 17), x, 750.f - 12.f * l, p);
        x += run.width + 3;
        items.push_back(std::move(run));
      }
    }
    if (p % 2 != 0) continue;
    const float top = 360;
    for (int row = 0; row < 8; ++row) {
      // A taller header row: evenly spaced rules alone read as lined paper.
      const float y = row == 0 ? top : top - 6 - 18.f * row;
      for (int c = 0; c < 4; ++c) {
        items.push_back(word(row == 0 ? fmt::format("Head{}", c) : fmt::format("{}.{}", row * 7 + c, c),
                             80.f + 110.f * c, y - 13, p));
      }
      if (p % 4 == 0) {
        r.lines.push_back({72, y, 512, y, p});
      } else if (row % 2 == 0) {
        r.rects.push_back({72, y - 18, 440, 18, p});
      }
    }
    if (p % 4 == 0) {
      r.lines.push_back({72, top - 150, 512, top - 150, p});
      for (int c = 0; c <= 4; ++c) r.lines.push_back({72.f + 110.f * c, top, 72.f + 110.f * c, top - 150, p});
    }
  }
  return r;
}

void BM_ReportTables(benchmark::State& state) {
  const auto report = make_report();
  std::size_t found_ruled = 0, found_rects = 0, found_text = 0;
  for (auto _ : state) {
    found_ruled = found_rects = found_text = 0;
    for (std::uint32_t p = 1; p <= 100; ++p) {
      const auto& items = report.items[p - 1];
      auto ruled = detect_ruled_tables(items, report.lines, p);
      auto rects = detect_rect_tables(items, report.rects, p);
      auto heuristic = detect_heuristic_tables(items, false, 10, 440);
      for (const auto* list : {&ruled, &rects}) {
        for (const auto& t : *list) benchmark::DoNotOptimize(format_table_markdown(t));
      }
      found_ruled += ruled.size();
      found_rects += rects.size();
      found_text += heuristic.size();
    }
  }
  state.counters["ruled"] = static_cast<double>(found_ruled);
  state.counters["striped"] = static_cast<double>(found_rects);
  state.counters["text"] = static_cast<double>(found_text);
}
BENCHMARK(BM_ReportTables)->Unit(benchmark::kMillisecond);

// One page of n short rule segments (a hatched drawing) over a small table.
void BM_ManyRuleSegments(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<SegmentLine> lines;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = 20.f + static_cast<float>((i * 37) % 500);
    const float y = 20.f + static_cast<float>((i * 53) % 760) + static_cast<float>(i % 7) * 0.1f;
    lines.push_back(i % 3 == 0 ? SegmentLine{x, y, x, y + 25, 1} : SegmentLine{x, y, x + 25, y, 1});
  }
  std::vector<TextItem> items;
  for (int i = 0; i < 200; ++i)
    items.push_back(word("cell", 30.f + 40.f * (i % 12), 700.f - 15.f * (i / 12), 1));
  for (auto _ : state) benchmark::DoNotOptimize(detect_ruled_tables(items, lines, 1));
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_ManyRuleSegments)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
