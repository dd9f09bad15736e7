// Font decoding: a large ToUnicode CMap, and the fonts of a hundred pages of
// real producers' output (the committed font fixtures, about ten fonts).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "fonts/font_support.h"
#include "tounicode/cmap.h"

namespace {

// Just over 1 MB: one bfchar entry per two-byte code, in sections of 100.
std::string big_cmap() {
  std::string s = "begincmap\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (unsigned base = 0; base < 65'536; base += 100) {
    s += "100 beginbfchar\n";
    for (unsigned c = base; c < base + 100 && c < 65'536; ++c) {
      const unsigned u = 0x4E00 + (c % 0x5000);
      // Every third code maps to two characters, as ligatures and decomposed letters do.
      if (c % 3 == 0) {
        s += fmt::format("<{:04X}> <{:04X}0301>\n", c, u);
      } else {
        s += fmt::format("<{:04X}> <{:04X}>\n", c, u);
      }
    }
    s += "endbfchar\n";
  }
  s += "endcmap\n";
  return s;
}

void BM_ParseToUnicodeCMap(benchmark::State& state) {
  const std::string cmap = big_cmap();
  for (auto _ : state) {
    auto map = pagesift::tounicode::parse_tounicode_cmap(cmap);
    benchmark::DoNotOptimize(map);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cmap.size()));
  state.counters["cmap_bytes"] = static_cast<double>(cmap.size());
}
BENCHMARK(BM_ParseToUnicodeCMap)->Unit(benchmark::kMillisecond);

// A hundred pages: each page's font tables are built and its strings decoded,
// over the document font tables built once per document. The Latin fixtures
// (LibreOffice, reportlab, pdfTeX) hold ten fonts together; the CJK fixture
// adds the predefined CMaps, whose cost is per document.
void decode_pages(benchmark::State& state, const std::vector<const char*>& files) {
  using namespace pagesift::fonts::testing;
  std::vector<LoadedPdf> pdfs;
  for (const char* f : files) pdfs.push_back(load_fixture(f));
  std::vector<std::pair<std::size_t, std::vector<Shown>>> pages;
  for (int p = 0; p < 100; ++p) {
    const std::size_t i = static_cast<std::size_t>(p) % pdfs.size();
    pages.emplace_back(i, shown_strings(page_content(pdfs[i].document->page(1))));
  }
  std::size_t chars = 0;
  for (auto _ : state) {
    for (auto& pdf : pdfs) pdf.table = pagesift::fonts::build_font_table(*pdf.document);
    for (const auto& [i, strings] : pages) {
      const auto& pdf = pdfs[i];
      const auto page = pdf.document->page(1);
      const auto tables =
          pagesift::fonts::build_page_font_tables(*pdf.document, page_fonts(page), pdf.fonts());
      for (const auto& s : strings) {
        if (auto t = pagesift::fonts::decode_shown_string(s.bytes, s.font, tables)) chars += t->size();
      }
    }
  }
  benchmark::DoNotOptimize(chars);
}
void BM_DecodeHundredPages(benchmark::State& state) {
  decode_pages(
      state, {"fonts/libreoffice_fonts.pdf", "fonts/reportlab_helvetica.pdf", "fonts/reportlab_truetype.pdf",
              "fonts/pdftex_cm.pdf", "fonts/pdftex_cm_tounicode.pdf", "fonts/pdftex_type3.pdf"});
}
BENCHMARK(BM_DecodeHundredPages)->Unit(benchmark::kMillisecond);

void BM_DecodeHundredPagesWithCjk(benchmark::State& state) {
  decode_pages(state, {"fonts/libreoffice_fonts.pdf", "fonts/reportlab_cjk.pdf"});
}
BENCHMARK(BM_DecodeHundredPagesWithCjk)->Unit(benchmark::kMillisecond);

}  // namespace
