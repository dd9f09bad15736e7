// Node.js's fs documentation through LibreOffice Writer, 108 pages
// (bench/data/libreoffice-manual-108p.pdf, committed): the whole road to
// Markdown, to compare with pdftotext -layout on the same file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "whole_road.h"

namespace {

const std::string& manual() {
  static const std::string bytes = [] {
    std::ifstream in(pagesift::bench::source_root() / "pdf-analyser/bench/data/libreoffice-manual-108p.pdf",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_LibreOfficeManual108pToMarkdown(benchmark::State& state) {
  pagesift::bench::pdf_to_markdown(state, manual(), "bench/data/libreoffice-manual-108p.pdf is missing");
}
BENCHMARK(BM_LibreOfficeManual108pToMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace
