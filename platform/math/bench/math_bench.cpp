// Typesetting speed: a page of 50 formulas from TeX to SVG with a freshly
// loaded font (cold: no outline cached), the same page with a warm font, and
// one typical inline formula; and the math font search.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform_math/mathml_layout.h"
#include "platform_math/tex_to_mathml.h"

using namespace ostrel::platform::math;

namespace {

// run_page picks entries with i % 10, so the number of formulas here has to stay at ten or that
// index must change with it.
const char* const page[] = {
    "x^2 + y^2 = z^2",
    "\\frac{a}{b}",
    "\\sqrt{x+1}",
    "\\sum_{i=1}^n i = \\frac{n(n+1)}{2}",
    "\\int_0^1 f(x)\\,dx",
    "e^{i\\pi} + 1 = 0",
    "\\alpha + \\beta = \\gamma",
    "\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1",
    "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
    "x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}",
};

// The search and the file read happen once per process, because both results are function-local
// statics. Later benchmarks therefore reuse the same bytes. Returns null, leaving file untouched,
// when no math font is found; the bytes are read only after that check.
std::shared_ptr<std::vector<uint8_t>> font_bytes(MathFontFile* file) {
  static auto found = find_math_font();
  if (!found) return nullptr;
  *file = *found;
  static std::shared_ptr<std::vector<uint8_t>> bytes = [] {
    std::ifstream in(found->path, std::ios::binary);
    return std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// Goes through all four stages, from TeX to MathML, parsed formula, layout and SVG. Returning the
// SVG's size gives callers a value to hand to DoNotOptimize.
size_t typeset(const MathFont& font, const char* tex, DisplayStyle style) {
  auto mathml = tex_to_mathml(tex, style);
  auto formula = parse_mathml(*mathml);
  MathLayout l = layout_formula(font, *formula, 16);
  return write_svg(font, l).size();
}

void run_page(benchmark::State& state, bool cold) {
  MathFontFile file;
  auto bytes = font_bytes(&file);
  if (!bytes) {
    state.SkipWithError("no math font");
    return;
  }
  // Loaded before the timed loop. Copies of a MathFont share one Impl, so outlines cached by the
  // first warm iteration serve all later ones, while a cold iteration loads a new Impl with an
  // empty cache.
  auto warm = MathFont::load(bytes, file.face_index);
  for (auto _ : state) {
    auto font = cold ? MathFont::load(bytes, file.face_index) : warm;
    size_t total = 0;
    // Each of the ten formulas is set five times. Multiples of three are Block, giving 17 block
    // and 33 inline formulas, and each formula occurs in both styles.
    for (int i = 0; i < 50; ++i)
      total += typeset(*font, page[i % 10], i % 3 ? DisplayStyle::Inline : DisplayStyle::Block);
    benchmark::DoNotOptimize(total);
  }
}

void BM_PageOf50FormulasCold(benchmark::State& state) { run_page(state, true); }
void BM_PageOf50FormulasWarmFont(benchmark::State& state) { run_page(state, false); }

void BM_OneInlineFormula(benchmark::State& state) {
  MathFontFile file;
  auto bytes = font_bytes(&file);
  if (!bytes) {
    state.SkipWithError("no math font");
    return;
  }
  auto font = MathFont::load(bytes, file.face_index);
  for (auto _ : state)
    benchmark::DoNotOptimize(typeset(*font, "\\alpha_i^2 + \\frac{1}{2}", DisplayStyle::Inline));
}

// The installed-font search with its check of the chosen font.
void BM_FindMathFont(benchmark::State& state) {
  // The fontconfig configuration survives between iterations, so after the first one this mostly
  // times listing, sorting and test-loading fonts.
  for (auto _ : state) benchmark::DoNotOptimize(find_math_font());
}

}  // namespace

BENCHMARK(BM_FindMathFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf50FormulasCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOf50FormulasWarmFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneInlineFormula)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
