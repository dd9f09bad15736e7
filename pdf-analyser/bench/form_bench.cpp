// Forms of many fields: a page of 10,000 widgets whose resources already use
// the names their appearances might take, and 100,000 fields that carry only
// their values. Both stay linear in the number of fields.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "extractor/extractor.h"
#include "fonts/fonts.h"
#include "object/document.h"
#include "support/form_pages.h"

namespace {

void extract(benchmark::State& state, const std::string& pdf) {
  const auto bytes = std::make_shared<const std::string>(pdf);
  auto loaded = pagesift::object::Document::load(bytes, std::nullopt, true);
  std::size_t items = 0;
  for (auto _ : state) {
    const auto table = pagesift::fonts::build_font_table(*loaded.document);
    auto r = pagesift::extractor::extract_pages(
        *loaded.document, std::nullopt, pagesift::extractor::InterpretOptions{600}, nullptr, false,
        dynamic_cast<const pagesift::fonts::DocumentFonts*>(table.get()));
    items = r ? r->extraction.items.size() : 0;
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_ExtractPageOf10000Widgets(benchmark::State& state) {
  extract(state, pagesift::testing::widget_page(10'000, true));
}
BENCHMARK(BM_ExtractPageOf10000Widgets)->Unit(benchmark::kMillisecond);

void BM_Extract100000FlatFields(benchmark::State& state) {
  extract(state, pagesift::testing::field_pages(100, 1'000));
}
BENCHMARK(BM_Extract100000FlatFields)->Unit(benchmark::kMillisecond);

}  // namespace
