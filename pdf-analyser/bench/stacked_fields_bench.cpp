// A page of form fields whose values all stand on one spot, through the
// whole road to Markdown: the work grows with the number of fields, not
// with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "support/form_pages.h"
#include "whole_road.h"

namespace {

void BM_StackedFieldsToMarkdown(benchmark::State& state) {
  const std::string pdf = pagesift::testing::stacked_fields(static_cast<int>(state.range(0)));
  pagesift::bench::pdf_to_markdown(state, pdf, "");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StackedFieldsToMarkdown)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
