// Inputs whose work could grow faster than the page, through the whole road
// to Markdown: widgets in rows laid over one another, letters each turned by
// a matrix of its own, and content that inflates far past the file's size.
#include <benchmark/benchmark.h>

#include <string>

#include "support/form_pages.h"
#include "support/heavy_pages.h"
#include "whole_road.h"

namespace {

void BM_WidgetRowsToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::widget_rows(static_cast<int>(state.range(0)));
  pagesift::bench::pdf_to_markdown(state, pdf, "");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WidgetRowsToMarkdown)->Arg(12'500)->Arg(50'000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RotatedLettersToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::rotated_letters(static_cast<int>(state.range(0)));
  pagesift::bench::pdf_to_markdown(state, pdf, "");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RotatedLettersToMarkdown)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Four columns of numbers on one page, and a grid of 300 columns.
void BM_NumberColumnsToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::number_columns(static_cast<int>(state.range(0)), 4);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NumberColumnsToMarkdown)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The same as 1-point numbers in rows 0.03 points apart: every column is an
// axis of even steps to the page-number test.
void BM_DenseNumberColumnsToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::dense_number_columns(static_cast<int>(state.range(0)));
  pagesift::bench::pdf_to_markdown(state, pdf, "");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DenseNumberColumnsToMarkdown)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_NumberGridToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::number_columns(100'000, 300);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_NumberGridToMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten pages of 100,000 turned letters.
void BM_RotatedLetterPagesToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::rotated_letters(100'000, 10);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_RotatedLetterPagesToMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1);

// 50 pages drawing one stream that inflates to 63 MiB.
void BM_SharedStreamPagesToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::inflating_pages(50, 63, true);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_SharedStreamPagesToMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1);

// Pages whose content arrays start with one shared stream of 63 MiB of
// blanks, each drawing a line of its own after it.
void BM_SharedBlanksBesideOwnStreamsToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::shared_blank_pages(static_cast<int>(state.range(0)), 63);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_SharedBlanksBesideOwnStreamsToMarkdown)
    ->Arg(50)
    ->Arg(1'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same with a shared stream of 63 MiB of comments (0), or of numbers
// that no operator takes (1).
void BM_SharedLinesBesideOwnStreamsToMarkdown(benchmark::State& state) {
  const char* const line = state.range(0) == 0
                               ? "% a comment line of the shared stream, nothing to draw here\n"
                               : "1 2.5 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";
  const std::string pdf = pagesift::testing::shared_stream_pages(static_cast<int>(state.range(1)),
                                                                 pagesift::testing::repeated_lines(line, 63));
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_SharedLinesBesideOwnStreamsToMarkdown)
    ->ArgsProduct({{0, 1}, {50, 1'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 2N pages each drawing two of N streams of 6,000 text objects (1), or
// copies of them of their own (0); run alone under /usr/bin/time -v for the
// peak memory.
void BM_StreamPairPagesToMarkdown(benchmark::State& state) {
  const std::string pdf =
      pagesift::testing::stream_pairs(static_cast<int>(state.range(1)), state.range(0) != 0);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_StreamPairPagesToMarkdown)
    ->ArgsProduct({{0, 1}, {25, 125}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A CID font with a million widths listed one by one in W (0) or W2 (1),
// each after its CID (0) or all after the first (1);
// run alone under /usr/bin/time -v for the peak memory.
void BM_MillionListedWidthsToMarkdown(benchmark::State& state) {
  const std::string pdf =
      pagesift::testing::listed_widths(1'000'000, state.range(0) != 0, state.range(1) != 0);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_MillionListedWidthsToMarkdown)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 50 pages drawing one form of twelve lines and 63 MiB of blanks.
void BM_SharedFormPagesToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::shared_form_pages(50, 63);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_SharedFormPagesToMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1);

// 50 pages, each with a stream of its own that inflates to 63 MiB.
void BM_LargeExpansionPagesToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::inflating_pages(50, 63, false);
  pagesift::bench::pdf_to_markdown(state, pdf, "");
}
BENCHMARK(BM_LargeExpansionPagesToMarkdown)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
