// A 51-page XeTeX package manual (prose, option lists, a command table,
// macro code in several OpenType CID fonts) through the whole road to
// Markdown. The manual is built at run time from the three pages of
// bench/data/xetex_manual_seed.pdf, repeated, so that only the seed is kept
// in the tree.
// Only the new qpdf API (no PointerHolder).
#define POINTERHOLDER_TRANSITION 4
#include <benchmark/benchmark.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "pagesift/analyser.h"

namespace {

std::filesystem::path source_root() {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  return root != nullptr ? root : OSTREL_SOURCE_DIR_FALLBACK;
}

constexpr int kCopies = 17;

const std::string& manual() {
  static const std::string bytes = [] {
    const auto seed = source_root() / "pdf-analyser/bench/data/xetex_manual_seed.pdf";
    if (!std::filesystem::exists(seed)) return std::string();
    QPDF in;
    in.processFile(seed.string().c_str());
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper pages(out);
    // qpdf copies a page that is already in the document, so each copy is
    // a page of its own sharing the seed's fonts and content streams.
    for (int i = 0; i < kCopies; ++i) {
      for (auto& page : QPDFPageDocumentHelper(in).getAllPages()) pages.addPage(page, false);
    }
    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }();
  return bytes;
}

void BM_XeTeXManualToMarkdown(benchmark::State& state) {
  const std::string& pdf = manual();
  if (pdf.empty()) {
    state.SkipWithError("no XeTeX manual seed");
    return;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
  std::size_t size = 0;
  for (auto _ : state) {
    auto r = pagesift::process_pdf(bytes);
    if (r && r->markdown) size = r->markdown->size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["markdown_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_XeTeXManualToMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace
