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

#include <filesystem>
#include <string>

#include "whole_road.h"

namespace pagesift {
namespace {

constexpr int kCopies = 17;

const std::string& manual() {
  static const std::string bytes = [] {
    const auto seed = bench::source_root() / "pdf-analyser/bench/data/xetex_manual_seed.pdf";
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
  bench::pdf_to_markdown(state, manual(), "no XeTeX manual seed");
}
BENCHMARK(BM_XeTeXManualToMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pagesift
