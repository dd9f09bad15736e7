// The writer's table phase over a long report, and ruled detection on pages
// whose rules all differ in extent (the worst case for grouping rules).
#include <benchmark/benchmark.h>

#include "markdown/table_phase.h"
#include "report_pages.h"
#include "tables/detect_lines.h"
#include "tables/tick_grids.h"

namespace {

using pagesift::LineSegment;
using pagesift::Rect;
using pagesift::TextItem;

using pagesift::bench::word;

// The report as the writer gets it: every page's runs, rules and stripes in one list.
struct Report {
  std::vector<TextItem> items;
  std::vector<Rect> rects;
  std::vector<LineSegment> lines;
};
Report make_report() {
  Report r;
  std::uint32_t p = 0;
  for (auto& page : pagesift::bench::report_pages()) {
    ++p;
    for (auto& it : page.items) r.items.push_back(std::move(it));
    for (const auto& b : page.rules) r.lines.push_back({b.x0, b.y0, b.x1, b.y1, p});
    for (const auto& b : page.stripes) r.rects.push_back({b.x0, b.y0, b.x1, b.y1, p});
  }
  return r;
}

void BM_ReportTablePhase(benchmark::State& state) {
  const auto report = make_report();
  std::size_t pages = 0;
  for (auto _ : state) {
    auto found =
        pagesift::markdown::detect_document_tables(report.items, report.rects, report.lines, nullptr, 10);
    pages = found.tables.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["pages_with_tables"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReportTablePhase)->Unit(benchmark::kMillisecond);

// n horizontal rules, each of its own extent, over a page of text.
void BM_RulesOfDistinctExtent(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<pagesift::tables::SegmentLine> lines;
  for (std::size_t i = 0; i < n; ++i) {
    const float x0 = 20.f + static_cast<float>(i % 40) * 9.f;
    const float y = 20.f + 760.f * static_cast<float>(i) / static_cast<float>(n);
    lines.push_back({x0, y, x0 + 30.f + static_cast<float>(i / 40 % 50) * 9.f, y, 1});
  }
  std::vector<TextItem> items;
  for (int i = 0; i < 400; ++i)
    items.push_back(word("cell", 30.f + 40.f * (i % 12), 780.f - 2.f * (i / 12), 1));
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::tables::detect_ruled_tables(items, lines, 1));
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_RulesOfDistinctExtent)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A page of n vertical ticks in rows of 40 (scales of many small charts), each row crossed by three rules.
void BM_TickGridRegions(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<pagesift::tables::SegmentLine> lines;
  for (std::size_t i = 0; i < n; ++i) {
    const auto row = static_cast<float>(i / 40);
    const float x = 100.f + 10.f * static_cast<float>(i % 40);
    lines.push_back({x, 100.f * row, x, 100.f * row + 70.f, 1});
    if (i % 40 == 0) {
      for (float y : {0.f, 35.f, 70.f}) lines.push_back({95, 100.f * row + y, 500, 100.f * row + y, 1});
    }
  }
  std::vector<TextItem> items{word("text", 72, 700, 1)};
  for (auto _ : state)
    benchmark::DoNotOptimize(pagesift::tables::detect_line_table_regions(items, {}, lines));
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_TickGridRegions)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
