// CSV to Markdown throughput on a generated 20 MB file.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "formats/csv/csv_reader.h"
#include "importer/importer.h"
#include "render/markdown/markdown.h"

namespace {

// Builds a table of six columns from a fixed seed, so repeated runs of one build measure the same
// bytes. Rows are always finished, so the result ends at or a little beyond target_bytes.
std::string make_csv(std::size_t target_bytes) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> len(1, 14);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string out = "id,name,amount,date,comment,flag\n";
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz ";
  std::size_t row = 0;
  while (out.size() < target_bytes) {
    out += std::to_string(row++);
    out += ',';
    // % 26 leaves out the space, which is the last of the 27 characters; the comment column below
    // uses % 27 and so contains several words.
    for (int i = len(rng); i > 0; --i) out += kLetters[static_cast<std::size_t>(rng()) % 26];
    out += ',';
    out += std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100);
    out += ",2024-05-";
    out += std::to_string(1 + rng() % 28);
    out += ',';
    // About one row in ten has a quoted field with a comma inside, and one in ten has characters
    // that mean something in Markdown. The rest are plain text of 2 to 28 characters.
    const int k = kind(rng);
    if (k == 0) {
      out += "\"quoted, with comma\"";
    } else if (k == 1) {
      out += "a|b *c* _d_";
    } else {
      for (int i = len(rng) * 2; i > 0; --i) out += kLetters[static_cast<std::size_t>(rng()) % 27];
    }
    out += ',';
    out += (rng() % 2) ? "yes" : "no";
    out += '\n';
  }
  return out;
}

void BM_CsvToMarkdown(benchmark::State& state) {
  const std::string csv = make_csv(static_cast<std::size_t>(state.range(0)));
  // A view into csv, which must stay alive and unchanged for the whole loop. Building it before
  // the loop keeps the generator out of the timing.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  for (auto _ : state) {
    auto md = folivex::to_markdown_bytes(bytes, static_cast<uint8_t>(folivex::InputFormat::Csv));
    if (!md) state.SkipWithError("conversion failed");
    // Keeps the compiler from dropping a conversion whose result is not used.
    benchmark::DoNotOptimize(md);
  }
  // Counts input bytes, so the reported rate is CSV read per second, whatever the size of the
  // Markdown.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(csv.size()));
}
// 20 << 20 is 20,971,520 bytes, and the run lasts at least two seconds to steady the figure.
BENCHMARK(BM_CsvToMarkdown)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same input through the document model, as every other reader goes.
void BM_CsvDocumentToMarkdown(benchmark::State& state) {
  // Same generator, seed and size as above, so the two rates can be compared directly.
  const std::string csv = make_csv(static_cast<std::size_t>(state.range(0)));
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  for (auto _ : state) {
    auto doc = folivex::formats::csv::read_csv(bytes);
    // Rendering happens only when reading succeeded; otherwise the reader's error is passed on,
    // and one check covers both steps.
    auto md = doc ? folivex::render::markdown::render_markdown(*doc) : std::unexpected(doc.error());
    if (!md) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(csv.size()));
}
BENCHMARK(BM_CsvDocumentToMarkdown)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One header row of distinct names over a few data rows, many columns wide:
// the header decision looks at every header cell.
std::string make_wide_csv(std::size_t columns) {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) out += ',';
      // Three columns give col0,col1,col2 and then 1,2,3, then 2,3,4, then 3,4,5: names above
      // numbers, with no header name repeated.
      out += row == 0 ? "col" + std::to_string(c) : std::to_string(c + static_cast<std::size_t>(row));
    }
    out += '\n';
  }
  return out;
}

void BM_CsvWideToMarkdown(benchmark::State& state) {
  // The argument is a number of columns here, not of bytes.
  const std::string csv = make_wide_csv(static_cast<std::size_t>(state.range(0)));
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  for (auto _ : state) {
    auto md = folivex::to_markdown_bytes(bytes, static_cast<uint8_t>(folivex::InputFormat::Csv));
    if (!md) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(csv.size()));
}
// Going from 20000 to 80000 columns should take about four times as long; much more would mean
// that the work per header cell grows with the width.
BENCHMARK(BM_CsvWideToMarkdown)->Arg(20000)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One quoted field of many megabytes: its text should be copied a bounded
// number of times (peak memory under /usr/bin/time -v shows it).
void BM_CsvOneHugeField(benchmark::State& state) {
  std::string csv = "name,notes\nalpha,\"";
  const auto bytes_wanted = static_cast<std::size_t>(state.range(0));
  // The loop overshoots by at most 4 bytes and the closing lines add 13, so the 64 spare bytes
  // avoid a reallocation.
  csv.reserve(bytes_wanted + 64);
  while (csv.size() < bytes_wanted) csv += "word ";
  csv += "\"\nbeta,short\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  for (auto _ : state) {
    auto md = folivex::to_markdown_bytes(bytes, static_cast<uint8_t>(folivex::InputFormat::Csv));
    if (!md) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(csv.size()));
}
// 200 << 20 is 209,715,200 bytes, converted once, so the peak memory is that of a single
// conversion.
BENCHMARK(BM_CsvOneHugeField)->Arg(200 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// main() comes from the module's other benchmark file (one bench program per module).
