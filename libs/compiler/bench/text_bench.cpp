// Label layout, text blocks and URL cleaning: the text work that every
// renderer repeats per node.
#include <benchmark/benchmark.h>

#include <string>

#include "svg/output.h"
#include "text/label.h"
#include "text/url_policy.h"

namespace {

using namespace orvane;

// Times text work on fixed inputs: a short label with mixed markup laid out and written as SVG, a
// very long plain label that is only laid out, and one URL. Inputs that need building are built
// before the loop, and DoNotOptimize keeps the otherwise unused results from being optimised away.
void BM_LabelLayout(benchmark::State& state) {
  const std::string label =
      "**Order service** handles <i>checkout</i> &amp; payment<br/>retries up to #quot;three#quot; times and "
      "reports failures to the audit log";
  for (auto _ : state) {
    auto m = text::layout_label_lines(label, true, 0, nullptr, 16, 200);
    benchmark::DoNotOptimize(svg::write_text_block(m, " class=\"l\"", nullptr, 100, 50));
  }
}
BENCHMARK(BM_LabelLayout);

void BM_LongPlainLabel(benchmark::State& state) {
  // Five bytes at a time reach exactly 50000, which makes 10000 words with a space after each.
  std::string label;
  while (label.size() < 50000) label += "word ";
  for (auto _ : state) benchmark::DoNotOptimize(text::layout_label_lines(label, false, 0, nullptr, 16, 200));
}
BENCHMARK(BM_LongPlainLabel)->Unit(benchmark::kMicrosecond);

void BM_SanitizeUrl(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(text::sanitize_url("HTTPS://Example.COM/a/./b/../c?q=1 2#frag"));
}
BENCHMARK(BM_SanitizeUrl);

}  // namespace
