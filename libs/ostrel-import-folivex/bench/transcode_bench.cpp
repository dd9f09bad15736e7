/*
 * Times CSV transcoding on about one megabyte of repeated sample rows, in three input encodings.
 * Each benchmark builds its input before the timed loop, so the loop measures transcode_csv alone,
 * and the byte count lets the library report throughput.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ostrel_import_folivex/encoding.h"

namespace {

using ostrel::import_folivex::encoding::transcode_csv;

// The question mark in the row is a slot for the high byte: 'e' keeps the sample ASCII, while 0xE9
// before a comma makes it invalid UTF-8. The last row is cut off so that the size is exact.
std::vector<std::uint8_t> sample(std::size_t size, std::uint8_t high) {
  std::vector<std::uint8_t> out;
  out.reserve(size);
  const char* row = "name,city,amount\nJos?,Zurich,12.50\n";
  while (out.size() < size) {
    for (const char* p = row; *p != 0 && out.size() < size; ++p) {
      out.push_back(*p == '?' ? high : static_cast<std::uint8_t>(*p));
    }
  }
  return out;
}

// Valid UTF-8 (ASCII here) is checked and copied once.
void BM_TranscodeUtf8Csv(benchmark::State& state) {
  const auto input = sample(static_cast<std::size_t>(state.range(0)), 'e');
  for (auto _ : state) benchmark::DoNotOptimize(transcode_csv(input));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TranscodeUtf8Csv)->Arg(1 << 20);

// One Latin-1 byte per row: the UTF-8 check fails late, then Windows-1252.
void BM_TranscodeWindows1252Csv(benchmark::State& state) {
  auto input = sample(static_cast<std::size_t>(state.range(0)), 0xE9);
  input[0] = 'n';
  for (auto _ : state) benchmark::DoNotOptimize(transcode_csv(input));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TranscodeWindows1252Csv)->Arg(1 << 20);

void BM_TranscodeUtf16Csv(benchmark::State& state) {
  // Each character becomes two bytes, so an argument of 1048576 gives 524288 characters and, with
  // the byte-order mark, 1048578 bytes.
  const auto ascii = sample(static_cast<std::size_t>(state.range(0)) / 2, 'e');
  std::vector<std::uint8_t> input{0xFF, 0xFE};
  for (std::uint8_t b : ascii) {
    input.push_back(b);
    input.push_back(0);
  }
  for (auto _ : state) benchmark::DoNotOptimize(transcode_csv(input));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_TranscodeUtf16Csv)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
