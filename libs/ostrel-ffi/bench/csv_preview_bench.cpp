// The preview of a large CSV through the exports, as the extension does it: the
// file converted to a Markdown table, then that table previewed. Reports the
// peak heap of each step; one run each, a run takes seconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "ostrel.h"

#include "heap_counter.h"

namespace {

// Rows of an id, a short name and an amount, as an export of a ledger.
std::string make_csv(size_t rows) {
  std::mt19937 rng(1);
  std::string out = "id,name,amount\n";
  out.reserve(rows * 24);
  for (size_t i = 0; i < rows; ++i) {
    out += std::to_string(i);
    out += ',';
    for (int k = 3 + static_cast<int>(rng() % 8); k > 0; --k) out += static_cast<char>('a' + rng() % 10);
    out += ',';
    out += std::to_string(rng() % 100000);
    out += '.';
    out += std::to_string(10 + rng() % 90);
    out += '\n';
  }
  return out;
}

using heap_counter::peak_heap_MB;

void BM_PreviewMillionRowCsv(benchmark::State& state) {
  const std::string csv = make_csv(static_cast<size_t>(state.range(0)));
  const std::string extension = "csv";
  const std::string slug = "tokyo-night";
  double convert_peak = 0;
  double preview_peak = 0;
  size_t markdown_bytes = 0;
  for (auto _ : state) {
    std::string markdown;
    convert_peak = peak_heap_MB([&] {
      ResultBuffer b = ostrel_convert_to_markdown(
          reinterpret_cast<const uint8_t*>(csv.data()), static_cast<intptr_t>(csv.size()),
          reinterpret_cast<const uint8_t*>(extension.data()), static_cast<intptr_t>(extension.size()));
      const auto doc = nlohmann::json::parse(b.data, b.data + b.len, nullptr, false);
      ostrel_buffer_free(b.data, b.len);
      if (doc.is_object() && doc.value("ok", false)) markdown = doc["markdown"].get<std::string>();
    });
    if (markdown.empty()) {
      state.SkipWithError("conversion failed");
      return;
    }
    markdown_bytes = markdown.size();
    preview_peak = peak_heap_MB([&] {
      ResultBuffer b = ostrel_render_markdown_preview(
          reinterpret_cast<const uint8_t*>(markdown.data()), static_cast<intptr_t>(markdown.size()),
          reinterpret_cast<const uint8_t*>(slug.data()), static_cast<intptr_t>(slug.size()));
      benchmark::DoNotOptimize(b.data);
      ostrel_buffer_free(b.data, b.len);
    });
  }
  state.counters["csv_MB"] = static_cast<double>(csv.size()) / 1e6;
  state.counters["markdown_MB"] = static_cast<double>(markdown_bytes) / 1e6;
  state.counters["convert_peak_heap_MB"] = convert_peak;
  state.counters["preview_peak_heap_MB"] = preview_peak;
}
BENCHMARK(BM_PreviewMillionRowCsv)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
