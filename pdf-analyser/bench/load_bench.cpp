// Loading and the whole-document road over generated files of many pages.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "xref_repair/repair.h"

namespace {

// A file of `pages` pages, each with a small content stream; optionally with
// one-byte line ends in its table, so that the rebuilt-table repair runs.
std::string generated(int pages, bool short_entries) {
  std::vector<std::string> bodies;
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                     std::to_string(4 + 2 * i) + " 0 R >>");
    const std::string content = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream");
  }
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  const char* end = short_entries ? "\n" : " \n";
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f" + end;
  for (std::size_t off : offsets) {
    const std::string n = std::to_string(off);
    out += std::string(10 - n.size(), '0') + n + " 00000 n" + end;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void BM_LoadDocument(benchmark::State& state) {
  const std::string pdf = generated(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::load_document(pdf, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_LoadDocument)->Arg(10)->Arg(1000);

void BM_ProcessPdf(benchmark::State& state) {
  const std::string pdf = generated(static_cast<int>(state.range(0)), false);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::process_pdf(bytes));
}
BENCHMARK(BM_ProcessPdf)->Arg(10)->Arg(1000);

void BM_RebuildXrefTables(benchmark::State& state) {
  const std::string pdf = generated(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::xref_repair::rebuild_xref_tables(pdf));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_RebuildXrefTables)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
