// Content drawn again and again, through the whole road to Markdown:
// - pages that all draw one shared stream of 300 short lines, or each a copy
//   of its own: both are charged alike, so both stop at the document's
//   content budget (past about 4,800 pages) with the same memory;
// - one page whose folio and imprint are drawn N times on the same two
//   spots: the work grows with N, not with its square.
// Peak memory is best read off the command line on a generated file
// (/usr/bin/time -v ostrel convert ...); the counters give the pages kept.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/pdf_builder.h"
#include "whole_road.h"

namespace {

using pagesift::testing::build_pdf;
using pagesift::testing::stream_body;

std::string shared_lines() {
  std::string body;
  for (int j = 0; j < 300; ++j) {
    body += "BT /F1 6 Tf " + std::to_string(30 + (j % 4) * 140) + " " + std::to_string(30 + (j / 4) * 9) +
            " Td (shared word " + std::to_string(j) + ") Tj ET\n";
  }
  return body;
}

// `pages` pages each drawing the 300 lines (one stream for all, or a copy
// each) and a line of their own.
std::string line_pages(int pages, bool shared) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const std::string body = stream_body("", shared_lines());
  if (shared) objects.push_back(body);
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    std::string drawn = "4 0 R";
    if (!shared) {
      objects.push_back(body);
      drawn = std::to_string(objects.size()) + " 0 R";
    }
    objects.push_back(stream_body("", "BT /F1 9 Tf 72 770 Td (own page " + std::to_string(i) + ") Tj ET\n"));
    const std::string own = std::to_string(objects.size()) + " 0 R";
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents [" +
        drawn + " " + own + "] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return build_pdf(objects);
}

// Converts `pdf` once per iteration, counting the pages left out.
void pages_kept(benchmark::State& state, const std::string& pdf) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
  std::size_t left_out = 0;
  for (auto _ : state) {
    auto r = pagesift::process_pdf(bytes);
    if (r) left_out = r->pages_over_limit.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["pages_left_out"] = static_cast<double>(left_out);
}

void BM_PagesDrawingOneSharedStream(benchmark::State& state) {
  pages_kept(state, line_pages(static_cast<int>(state.range(0)), true));
}
void BM_PagesDrawingTheirOwnCopies(benchmark::State& state) {
  pages_kept(state, line_pages(static_cast<int>(state.range(0)), false));
}
BENCHMARK(BM_PagesDrawingOneSharedStream)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PagesDrawingTheirOwnCopies)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One page: 30 body lines, then `pairs` times a folio "(k)" at (300, 40)
// and "Footnote imprint k" at (72, 30).
std::string stacked_pairs(int pairs) {
  std::string text;
  for (int k = 0; k < 30; ++k) {
    text += "0 g BT /F1 10 Tf 72 " + std::to_string(740 - 14 * k) + " Td (Body line " + std::to_string(k) +
            ": the quick brown fox jumps over the lazy dog.) Tj ET\n";
  }
  for (int k = 0; k < pairs; ++k) {
    text += "BT /F1 9 Tf 300 40 Td (" + std::to_string(k) +
            ") Tj ET BT /F1 7 Tf 72 30 Td (Footnote imprint " + std::to_string(k) + ") Tj ET\n";
  }
  return build_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", stream_body("", text),
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
       ">> /Contents 4 0 R >>"});
}

void BM_StackedTextPairs(benchmark::State& state) {
  pagesift::bench::pdf_to_markdown(state, stacked_pairs(static_cast<int>(state.range(0))), "");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StackedTextPairs)
    ->Arg(3'125)
    ->Arg(12'500)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
