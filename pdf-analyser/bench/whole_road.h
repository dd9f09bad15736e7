#pragma once
// What the benchmarks of whole documents share: where their inputs are made
// from, and the loop that takes a PDF all the way to Markdown.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "pagesift/analyser.h"

namespace pagesift::bench {

inline std::filesystem::path source_root() {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  return root != nullptr ? root : OSTREL_SOURCE_DIR_FALLBACK;
}

// Converts `pdf` once per iteration; an empty `pdf` skips with `missing`.
inline void pdf_to_markdown(benchmark::State& state, const std::string& pdf, const char* missing) {
  if (pdf.empty()) {
    state.SkipWithError(missing);
    return;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
  std::size_t size = 0;
  for (auto _ : state) {
    auto r = process_pdf(bytes);
    if (r && r->markdown) size = r->markdown->size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["markdown_bytes"] = static_cast<double>(size);
}

}  // namespace pagesift::bench
