// Loading and the whole-document road over generated files of many pages.
#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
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

// A file of `pages` identical pages of a few lines of Helvetica text.
std::string text_pages(int pages) {
  std::vector<std::string> bodies;
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string content = "BT /F1 11 Tf 72 720 Td 14 TL";
  for (int line = 0; line < 6; ++line) content += " (A line of plain text on a page of its own document.) '";
  content += " ET";
  for (int i = 0; i < pages; ++i) {
    bodies.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        ">> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream");
  }
  return pagesift::testing::build_pdf(bodies);
}

// The catalog, page tree, page, Helvetica and contents of a one-page file.
std::vector<std::string> one_page_of(const std::string& content) {
  return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
          "/Contents 5 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          pagesift::testing::stream_body("", content)};
}

// A one-page file followed by `count` small objects that nothing refers to.
std::string unused_objects(int count) {
  const std::string content = "BT /F1 12 Tf 72 720 Td (The one page of text.) Tj ET";
  std::vector<std::string> bodies = one_page_of(content);
  bodies.reserve(bodies.size() + static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bodies.push_back("<< /N " + std::to_string(i) + " >>");
  return pagesift::testing::build_pdf(bodies);
}

// A one-page file whose page shows a single string of `bytes` letters and spaces.
std::string huge_string(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  static constexpr std::string_view kWord = "lorem ipsum dolor sit amet ";
  while (text.size() < bytes) text += kWord;
  text.resize(bytes);
  return pagesift::testing::build_pdf(one_page_of("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET"));
}

void process_each(benchmark::State& state, const std::string& pdf) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::process_pdf(bytes));
}

void BM_LoadDocument(benchmark::State& state) {
  const std::string pdf = generated(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::load_document(pdf, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_LoadDocument)->Arg(10)->Arg(1000);

void BM_ProcessPdf(benchmark::State& state) {
  const std::string pdf = generated(static_cast<int>(state.range(0)), false);
  process_each(state, pdf);
}
BENCHMARK(BM_ProcessPdf)->Arg(10)->Arg(1000);

// The whole road over identical text pages: the fitted exponent shows whether
// the cost stays linear in the page count.
void BM_ProcessTextPages(benchmark::State& state) {
  const std::string pdf = text_pages(static_cast<int>(state.range(0)));
  process_each(state, pdf);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProcessTextPages)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

// One page of text among a million objects that nothing uses: the work should
// follow what the pages use, not the size of the object table.
void BM_ProcessUnusedObjects(benchmark::State& state) {
  const std::string pdf = unused_objects(static_cast<int>(state.range(0)));
  process_each(state, pdf);
}
BENCHMARK(BM_ProcessUnusedObjects)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One page that shows a single string of 5, 10 and 20 MB: the fitted exponent
// shows whether the cost stays linear in the length of one value.
void BM_ProcessHugeString(benchmark::State& state) {
  const std::string pdf = huge_string(static_cast<std::size_t>(state.range(0)) << 20);
  process_each(state, pdf);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProcessHugeString)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

void BM_RebuildXrefTables(benchmark::State& state) {
  const std::string pdf = generated(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::xref_repair::rebuild_xref_tables(pdf));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdf.size()));
}
BENCHMARK(BM_RebuildXrefTables)->Arg(1000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
