// Layout and the Markdown writer over the items of a 100-page text document:
// page numbers, reading order, furniture removal and conversion.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "layout/layout.h"
#include "markdown/writer.h"

namespace {

std::vector<pagesift::TextItem> hundred_pages() {
  std::vector<pagesift::TextItem> items;
  auto add = [&](std::string text, float x, float y, std::uint32_t page, float size) {
    pagesift::TextItem it;
    it.x = x;
    it.y = y;
    it.page = page;
    it.font_size = size;
    it.height = size;
    it.width = static_cast<float>(text.size()) * size * 0.5f;
    it.text = std::move(text);
    it.font = "Helvetica";
    items.push_back(std::move(it));
  };
  for (std::uint32_t p = 1; p <= 100; ++p) {
    add("Ostrel Benchmark Document, running head", 72, 770, p, 9);
    add("Section " + std::to_string(p), 72, 730, p, 16);
    for (int k = 0; k < 45; ++k) {
      const float y = 700.0f - 13.5f * static_cast<float>(k);
      add("Line " + std::to_string(k) + " of the body text on this page goes on with more words", 72, y, p,
          10);
    }
    add(std::to_string(p), 300, 40, p, 9);
  }
  return items;
}

void BM_StripPageNumbers(benchmark::State& state) {
  const auto items = hundred_pages();
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::layout::strip_page_numbers(items, 100));
}
BENCHMARK(BM_StripPageNumbers)->Unit(benchmark::kMillisecond);

// One page of 26,000 lone numbers in a grid that reaches into both margins:
// every number in the head and foot bands is a candidate to weigh against
// the others in its row and column.
void BM_StripPageNumbersFigureGrid(benchmark::State& state) {
  std::vector<pagesift::TextItem> items;
  std::uint32_t seed = 1;
  for (int r = 0; r < 260; ++r) {
    for (int c = 0; c < 100; ++c) {
      seed = seed * 1103515245u + 12345u;
      pagesift::TextItem it;
      it.text = std::to_string(1 + (seed >> 16) % 999);
      it.x = 8.0f + 6.0f * static_cast<float>(c);
      it.y = 785.0f - 3.0f * static_cast<float>(r);
      it.page = 1;
      it.font_size = 3;
      it.height = 3;
      it.width = static_cast<float>(it.text.size()) * 1.5f;
      it.font = "Helvetica";
      items.push_back(std::move(it));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::layout::strip_page_numbers(items, 1));
}
BENCHMARK(BM_StripPageNumbersFigureGrid)->Unit(benchmark::kMillisecond);

void BM_ReadingOrder(benchmark::State& state) {
  const auto items = pagesift::layout::strip_page_numbers(hundred_pages(), 100).kept;
  for (auto _ : state)
    benchmark::DoNotOptimize(pagesift::layout::reading_order(items, {}, {}, {}, {}, false));
}
BENCHMARK(BM_ReadingOrder)->Unit(benchmark::kMillisecond);

void BM_ConvertToMarkdown(benchmark::State& state) {
  const auto items = hundred_pages();
  pagesift::MarkdownContext context;
  context.page_count = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pagesift::markdown::convert_to_markdown(items, {}, {}, {}, context));
  }
}
BENCHMARK(BM_ConvertToMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace
