// Table detection over a long report, and a page dense with rule segments.
#include <benchmark/benchmark.h>

#include "report_pages.h"
#include "tables/detect_heuristic.h"
#include "tables/detect_lines.h"
#include "tables/detect_rects.h"
#include "tables/format.h"

namespace {

using pagesift::TextItem;
using namespace pagesift::tables;

using pagesift::bench::word;

struct Report {
  // Page p is at index p - 1, whereas lines and rects hold all pages in one list and carry the
  // page number in each entry.
  std::vector<std::vector<TextItem>> items;  // per page
  std::vector<SegmentLine> lines;
  std::vector<CellRect> rects;
};

Report make_report() {
  Report r;
  std::uint32_t p = 0;
  for (auto& page : pagesift::bench::report_pages()) {
    ++p;
    r.items.push_back(std::move(page.items));
    for (const auto& b : page.rules) r.lines.push_back({b.x0, b.y0, b.x1, b.y1, p});
    // Corners become origin and size: a stripe from (72, 342) to (512, 360) is stored as x 72, y
    // 342, width 440, height 18.
    for (const auto& b : page.stripes) r.rects.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0, p});
  }
  return r;
}

void BM_ReportTables(benchmark::State& state) {
  const auto report = make_report();
  std::size_t found_ruled = 0, found_rects = 0, found_text = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counters give the totals of one pass over the 100 pages.
    found_ruled = found_rects = found_text = 0;
    for (std::uint32_t p = 1; p <= 100; ++p) {
      const auto& items = report.items[p - 1];
      // The ruled and rectangle detectors get the whole report's list each time, with p to name
      // the page; the heuristic one sees only this page's items.
      auto ruled = detect_ruled_tables(items, report.lines, p);
      auto rects = detect_rect_tables(items, report.rects, p);
      auto heuristic = detect_heuristic_tables(items, false, 10, 440);
      // Formatting is timed for ruled and striped tables; heuristic ones are only counted.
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
    // The multipliers scatter the segments without randomness, so runs are comparable. For i =
    // 100, x = 220 and y = 760.2, and as 100 % 3 is 1 it runs across to x = 245. The whole-number
    // positions repeat only after 19,000 steps, where the i % 7 term differs, so no two segments
    // start on the same point.
    const float x = 20.f + static_cast<float>((i * 37) % 500);
    const float y = 20.f + static_cast<float>((i * 53) % 760) + static_cast<float>(i % 7) * 0.1f;
    lines.push_back(i % 3 == 0 ? SegmentLine{x, y, x, y + 25, 1} : SegmentLine{x, y, x + 25, y, 1});
  }
  std::vector<TextItem> items;
  // Twelve words a row give 17 rows, the last holding only 8.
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
