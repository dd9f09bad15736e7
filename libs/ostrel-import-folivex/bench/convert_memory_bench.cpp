// Peak heap of one CSV conversion through the adapter (transcoding and the
// importer), for the shapes that multiply what is held per field: one record
// of millions of fields, and a million ragged records as the control.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "ostrel_import_folivex/convert.h"

namespace {

// While `tracking` is set, the heap bytes held are counted and their peak
// kept (the benchmark is single-threaded).
bool tracking = false;
std::size_t current_bytes = 0;
std::size_t peak_bytes = 0;

}  // namespace

// GCC cannot see that the replaced operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (tracking) {
    current_bytes += malloc_usable_size(p);
    if (current_bytes > peak_bytes) peak_bytes = current_bytes;
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p && tracking) {
    const std::size_t n = malloc_usable_size(p);
    current_bytes = n > current_bytes ? 0 : current_bytes - n;
  }
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using ostrel::import_folivex::convert_document;

void convert(benchmark::State& state, const std::string& csv) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
  tracking = true;
  current_bytes = 0;
  peak_bytes = 0;
  const auto first = convert_document(bytes, "csv");
  tracking = false;
  state.counters["peak_heap_bytes"] = static_cast<double>(peak_bytes);
  state.counters["file_bytes"] = static_cast<double>(csv.size());
  using ostrel::import_folivex::ConversionErrorKind;
  state.SetLabel(first ? "converted"
                 : first.error().kind == ConversionErrorKind::ResourceLimit
                     ? "resource limit"
                     : "failed: " + first.error().detail);
  for (auto _ : state) benchmark::DoNotOptimize(convert_document(bytes, "csv"));
}

// 10 MB: one record of ten million empty fields.
void BM_CsvOneRowOfEmptyFields(benchmark::State& state) {
  static const std::string csv = std::string(10'000'000 - 1, ',') + "\n";
  convert(state, csv);
}
BENCHMARK(BM_CsvOneRowOfEmptyFields)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10 MB: one record of five million one-letter fields.
void BM_CsvOneRowOfLetters(benchmark::State& state) {
  static const std::string csv = [] {
    std::string s = "a";
    s.reserve(10'000'000);
    while (s.size() + 2 <= 10'000'000 - 1) s += ",a";
    return s + "\n";
  }();
  convert(state, csv);
}
BENCHMARK(BM_CsvOneRowOfLetters)->Unit(benchmark::kMillisecond)->Iterations(1);

// About 9 MB: a million records of one to eight fields.
void BM_CsvMillionRaggedRows(benchmark::State& state) {
  static const std::string csv = [] {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> width(1, 8);
    std::string s;
    for (int row = 0; row < 1'000'000; ++row) {
      for (int i = width(rng); i > 0; --i) s += i > 1 ? "x," : "x\n";
    }
    return s;
  }();
  convert(state, csv);
}
BENCHMARK(BM_CsvMillionRaggedRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
