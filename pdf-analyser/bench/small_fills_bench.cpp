// A page of 400 lines of text among small fills (a dot plot, a halftone of
// tiny squares), 40,000 and 50,000 of them, generated here: its type
// detection and its whole conversion.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detector/detector.h"
#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace {

std::string small_fills_page(int fills) {
  std::string c;
  for (int line = 0; line < 400; ++line) {
    // Baselines step down by 1.9 from 785, and the last of the 400 lines lands at 26.9, still on
    // the page.
    c += "BT /F1 2 Tf 10 " + std::to_string(785 - line * 1.9) + " Td (Line " + std::to_string(line) +
         " of the sampling log, station and depth) Tj ET\n";
  }
  c += "0.2 0.3 0.6 rg\n";
  for (int i = 0; i < fills; ++i) {
    // Squares of 0.6 stand 1 apart across and 3 apart upwards, so none touch. 50,000 fills make
    // 200 rows, the top one at y = 617.
    const int x = 300 + (i % 250), y = 20 + (i / 250) * 3;
    c += std::to_string(x) + " " + std::to_string(y) + " 0.6 0.6 re f\n";
  }
  // References such as "4 0 R" count the objects in list order from 1, so moving an entry means
  // renumbering them.
  return pagesift::testing::build_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
       "/Contents 4 0 R >>",
       pagesift::testing::stream_body("", c),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

const std::string& pdf(int fills) {
  // Each size is built once and shared by both benchmarks. Inserting into a std::map does not move
  // its other elements, so references handed out earlier stay valid.
  static std::map<int, std::string> made;
  auto it = made.find(fills);
  if (it == made.end()) it = made.emplace(fills, small_fills_page(fills)).first;
  return it->second;
}

void BM_SmallFillsDetect(benchmark::State& state) {
  // Loading happens once, outside the timed loop, so this measures detection alone; the conversion
  // below starts from the raw bytes in each iteration.
  auto doc = pagesift::xref_repair::load_once(
      std::make_shared<const std::string>(pdf(static_cast<int>(state.range(0)))), std::nullopt);
  if (!doc) {
    state.SkipWithError("document did not load");
    return;
  }
  for (auto _ : state) {
    auto r = pagesift::detector::detect_pdf_type(*doc, 1, {});
    benchmark::DoNotOptimize(r);
  }
}

void BM_SmallFillsConvert(benchmark::State& state) {
  const auto bytes = pagesift::testing::as_bytes(pdf(static_cast<int>(state.range(0))));
  bool text = true;
  for (auto _ : state) {
    auto r = pagesift::process_pdf(bytes);
    // One iteration without Markdown, or with a page left for OCR, turns this false for good, so
    // the counter is 1 only if all of them read the text.
    text = text && r && r->markdown && r->pages_needing_ocr.empty();
    benchmark::DoNotOptimize(r);
  }
  state.counters["text_read"] = text ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_SmallFillsDetect)->Arg(40'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFillsConvert)->Arg(40'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
