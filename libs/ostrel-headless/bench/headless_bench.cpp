// Diagram images: compile and rasterise, cache hits, and whole documents
// cold (empty caches) and warm.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "compiler/compiler.h"
#include "diagram/diagram_images.h"
#include "fonts/coverage.h"
#include "fonts/system_fonts.h"
#include "math/math_images.h"
#include "ostrel_headless/ostrel_headless.h"
#include "work/ordered_pool.h"

namespace {

using namespace ostrel;

// The theme lookup is dereferenced with no check, so the name must be one that find_theme knows.
// The palette is derived again on each call, so the loops below that call palette() time that as
// well.
theme::Palette palette() { return theme::derive_palette(*theme::find_theme("tokyo-night")); }

// Runs the font setup with no extra families and leaves the three choices unset. Nothing is kept
// between calls, so a timed loop that calls fonts() pays for the setup in each iteration.
headless::FontChoice fonts() { return headless::choose_font_families(headless::setup_fonts({}), {}, {}, {}); }

// Message i goes from participant (i + seed) to participant (i * 7 + 1 + seed), both modulo the
// participant count, which must not be zero. With 10 participants and seed 0, message 3 runs from
// P3 to P2, since 22 % 10 is 2. A different seed modulo the count gives a different source and so
// a different cache key.
std::string sequence(int participants, int messages, int seed) {
  std::string s = "sequenceDiagram\n";
  for (int i = 0; i < participants; ++i) s += "  participant P" + std::to_string(i) + "\n";
  for (int i = 0; i < messages; ++i)
    s += "  P" + std::to_string((i + seed) % participants) + "->>P" +
         std::to_string((i * 7 + 1 + seed) % participants) + ": step " + std::to_string(i) + "\n";
  return s;
}

// Builds a binary tree: node i hangs from node (i - 1) / 2, so 1 and 2 hang from 0, and 5 hangs
// from 2. There are nodes - 1 edges, and fewer than two nodes leave the header alone.
std::string flowchart(int nodes) {
  std::string s = "graph TD\n";
  for (int i = 1; i < nodes; ++i)
    s += "  N" + std::to_string((i - 1) / 2) + "[Node " + std::to_string((i - 1) / 2) + "] --> N" +
         std::to_string(i) + "[Node " + std::to_string(i) + "]\n";
  return s;
}

// The faces are chosen for the code points that occur in this source, so they have to be loaded
// for each source and not shared between benchmarks with different text.
headless::fonts::FaceLists faces_for(const std::string& source) {
  return *headless::fonts::load_document_faces(fonts(), {}, {},
                                               headless::fonts::distinct_code_points(source));
}

// Fonts, digest and a trial compile stay outside the loop. The trial makes a diagram kind that
// cannot compile show up as skipped, where the loop would otherwise report the short time of a
// failure.
void compile_and_rasterise(benchmark::State& state, const std::string& source) {
  const auto faces = faces_for(source);
  const auto digest = headless::fonts::font_setup_digest(faces.mono);
  if (!orvane::compile_diagram(source, headless::diagram::kCompileOptions, 0)) {
    state.SkipWithError("this diagram kind does not compile yet");
    return;
  }
  for (auto _ : state) {
    // Without this, render_diagram_image would return the stored image from the second iteration
    // on and the loop would time a lookup.
    headless::diagram::diagram_cache().clear();
    auto image = headless::diagram::render_diagram_image(source, palette(), faces, digest, 1.0f);
    benchmark::DoNotOptimize(image);
    // Overwritten in each iteration, so the report shows the size of the last image. The cast
    // comes before the multiplication, which is therefore done in double and cannot wrap.
    if (image) state.counters["pixels"] = static_cast<double>(image->pixel_width) * image->pixel_height;
  }
}

// Uses the same source as BM_Sequence10x40, so the gap between the two is roughly the cost of
// hashing, resolving the colours and rasterising.
void BM_Sequence10x40CompileOnly(benchmark::State& state) {
  const std::string source = sequence(10, 40, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(orvane::compile_diagram(source, headless::diagram::kCompileOptions, 0));
}
BENCHMARK(BM_Sequence10x40CompileOnly)->Unit(benchmark::kMillisecond);

void BM_Flowchart100Nodes(benchmark::State& state) { compile_and_rasterise(state, flowchart(100)); }
BENCHMARK(BM_Flowchart100Nodes)->Unit(benchmark::kMillisecond);

void BM_Sequence10x40(benchmark::State& state) { compile_and_rasterise(state, sequence(10, 40, 0)); }
BENCHMARK(BM_Sequence10x40)->Unit(benchmark::kMillisecond);

// A label holding one letter and a long run of combining acute accents.
std::string marks(int count) {
  std::string s = "a";
  // The two bytes are U+0301 in UTF-8, so the result is 2 * count + 1 bytes long: 2500 marks give
  // 5001 bytes.
  for (int i = 0; i < count; ++i) s += "\xCC\x81";
  return s;
}

void BM_SankeyNameOfCombiningMarks(benchmark::State& state) {
  compile_and_rasterise(state, "sankey-beta\n" + marks(static_cast<int>(state.range(0))) + ",B,10\n");
}
// Each argument is four times the one before, which makes the growth easy to read: linear work
// takes about four times as long per step, quadratic work about sixteen.
BENCHMARK(BM_SankeyNameOfCombiningMarks)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_FlowchartLabelOfCombiningMarks(benchmark::State& state) {
  compile_and_rasterise(state,
                        "flowchart LR\n  A[\"" + marks(static_cast<int>(state.range(0))) + "\"] --> B\n");
}
BENCHMARK(BM_FlowchartLabelOfCombiningMarks)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_CachedDiagram(benchmark::State& state) {
  const std::string source = sequence(10, 40, 0);
  const auto faces = faces_for(source);
  const auto digest = headless::fonts::font_setup_digest(faces.mono);
  headless::diagram::diagram_cache().clear();
  // Fills the cache before timing starts. The loop must pass the same source, palette, digest and
  // scale, because all of them go into the key.
  headless::diagram::render_diagram_image(source, palette(), faces, digest, 1.0f);
  for (auto _ : state)
    benchmark::DoNotOptimize(headless::diagram::render_diagram_image(source, palette(), faces, digest, 1.0f));
}
BENCHMARK(BM_CachedDiagram)->Unit(benchmark::kMicrosecond);

// The loop index is the seed, so the five blocks differ. Equal blocks would share one asset key
// and be drawn once, and the cold run would then measure one diagram.
std::string readme() {
  std::string doc = "# Project\n\nSome text about the project.\n\n";
  for (int i = 0; i < 5; ++i)
    doc += "## Part " + std::to_string(i) + "\n\n```mermaid\n" + sequence(5, 12, i) + "```\n\n";
  return doc;
}

void preview(const std::string& doc) {
  const auto assets = headless::render_embedded_assets(doc, palette(), fonts());
  benchmark::DoNotOptimize(markdown::render_preview_html(doc, palette(), headless::build_data_uri_map(assets),
                                                         headless::build_image_metrics_map(assets)));
}

void BM_ReadmeFiveDiagramsCold(benchmark::State& state) {
  const std::string doc = readme();
  for (auto _ : state) {
    headless::diagram::diagram_cache().clear();
    preview(doc);
  }
}
BENCHMARK(BM_ReadmeFiveDiagramsCold)->Unit(benchmark::kMillisecond);

void BM_ReadmeFiveDiagramsWarm(benchmark::State& state) {
  const std::string doc = readme();
  // An untimed first pass stores the five images, so the loop measures a preview whose diagrams
  // come from the cache.
  preview(doc);
  for (auto _ : state) preview(doc);
}
BENCHMARK(BM_ReadmeFiveDiagramsWarm)->Unit(benchmark::kMillisecond);

std::string math_page() {
  static const char* kFormulas[] = {"x^2 + y^2 = r^2",     "\\frac{a+b}{c}",
                                    "\\sqrt{1-x^2}",       "e^{i\\pi} + 1 = 0",
                                    "\\alpha_i \\beta_j",  "\\sum_{k=1}^{n} k",
                                    "\\int_0^1 f(x)\\,dx", "\\lim_{n \\to \\infty} a_n",
                                    "\\binom{n}{k}",       "\\left( \\frac{p}{q} \\right)"};
  std::string doc = "# Notes\n\n";
  for (int i = 0; i < 50; ++i) {
    // The suffix keeps all fifty formulas distinct though there are ten templates: 4 and 14 share
    // a template but end in "+ 4" and "+ 14". As 5 divides 10, the display formulas always come
    // from templates 4 and 9; the other forty are inline.
    const std::string tex = std::string(kFormulas[i % 10]) + " + " + std::to_string(i);
    doc += i % 5 == 4 ? "$$" + tex + "$$\n\n" : "Text with $" + tex + "$ inline.\n\n";
  }
  return doc;
}

std::vector<headless::math::MathImage> render_math_page(const std::string& doc) {
  // A function-local static: the search runs once per process, on the first call, and later calls
  // go straight to typesetting.
  static const auto font = headless::fonts::find_math_font(headless::math::is_math_font);
  return headless::math::render_math(doc, palette(), {}, font, 1.0f);
}

// The formula half as render_embedded_assets runs it: the font search, then
// every formula converted, laid out and rasterised.
void BM_MathPage50Cold(benchmark::State& state) {
  const std::string doc = math_page();
  for (auto _ : state) {
    headless::math::math_cache().clear();
    const auto assets = headless::render_embedded_assets(doc, palette(), fonts());
    // Every formula is distinct, so a full page gives exactly 50 images. Fewer means that some
    // work was left out and the time would look too good.
    if (assets.images.size() != 50) state.SkipWithError("a formula was not rendered");
  }
}
BENCHMARK(BM_MathPage50Cold)->Unit(benchmark::kMillisecond);

void BM_MathPage50Cached(benchmark::State& state) {
  const std::string doc = math_page();
  // Stores the formula images untimed. The loop still pays for palette(), fonts() and the walk
  // through the document, not just for the lookups.
  headless::render_embedded_assets(doc, palette(), fonts());
  for (auto _ : state) benchmark::DoNotOptimize(headless::render_embedded_assets(doc, palette(), fonts()));
}
BENCHMARK(BM_MathPage50Cached)->Unit(benchmark::kMillisecond);

// Lecture notes with CJK remarks in their formulas: the search for faces
// that draw what the math font lacks, then the typesetting.
void BM_MathPageWithCjkTextCold(benchmark::State& state) {
  // A hex escape swallows every hex digit after it, so in these strings each run of bytes is
  // followed by a brace. A digit or a letter from a to f in that place would need a break in the
  // string.
  static const char* kFormulas[] = {"a \\overset{\xE6\x97\xA0\xE7\xBA\xA6\xE6\x9D\x9F}{=} b",
                                    "\\textbf{\xE5\xAF\xB9\xE4\xBB\xBB\xE6\x84\x8F} x > 0",
                                    "\\text{\xEA\xB0\x80\xEC\xA0\x95} p \\Rightarrow q",
                                    "\\begin{aligned} f(x) &= (x-1)^2 \\\\ &\\ge 0 \\quad "
                                    "\\text{\xEF\xBC\x88\xE5\xB9\xB3\xE6\x96\xB9\xEF\xBC\x89} "
                                    "\\end{aligned}",
                                    "x_{n+1} = x_n - \\frac{f(x_n)}{f'(x_n)}"};
  std::string doc = "# Notes\n\n";
  for (int i = 0; i < 20; ++i)
    doc += "$$" + std::string(kFormulas[i % 5]) + " + " + std::to_string(i) + "$$\n\n";
  for (auto _ : state) {
    headless::math::math_cache().clear();
    const auto assets = headless::render_embedded_assets(doc, palette(), fonts());
    if (assets.images.size() != 20)
      state.SkipWithError("a formula was not rendered (no CJK font installed?)");
  }
}
BENCHMARK(BM_MathPageWithCjkTextCold)->Unit(benchmark::kMillisecond);

// Typesetting alone, without the font search.
void BM_MathPage50TypesetOnly(benchmark::State& state) {
  const std::string doc = math_page();
  for (auto _ : state) {
    headless::math::math_cache().clear();
    benchmark::DoNotOptimize(render_math_page(doc));
  }
}
BENCHMARK(BM_MathPage50TypesetOnly)->Unit(benchmark::kMillisecond);

// The per-preview math font search that every page with math runs.
void BM_FindMathFont(benchmark::State& state) {
  // Calls the search directly and not through render_math_page, whose static would hide it after
  // the first call.
  for (auto _ : state)
    benchmark::DoNotOptimize(headless::fonts::find_math_font(headless::math::is_math_font));
}
BENCHMARK(BM_FindMathFont)->Unit(benchmark::kMillisecond);

void BM_InlineFormula(benchmark::State& state) {
  const std::string doc = "Energy $\\frac{1}{2}mv^2$ here.\n";
  for (auto _ : state) {
    headless::math::math_cache().clear();
    benchmark::DoNotOptimize(render_math_page(doc));
  }
}
BENCHMARK(BM_InlineFormula)->Unit(benchmark::kMicrosecond);

// Fifty different diagrams of five kinds, as a long design document has.
std::string fifty_diagrams() {
  std::string doc = "# Fifty\n\n";
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    std::string source;
    switch (i % 5) {
      case 0:
        // The size alone repeats: i = 0 and i = 20 both give 6 nodes. The extra node carries the
        // number and keeps the sources apart.
        source = flowchart(6 + i % 4);
        source += "  X" + n + "[Extra " + n + "]\n";
        break;
      case 1:
        // With 4 participants, seeds 1 and 21 give the same messages, so the last line carries the
        // number to make the block unique.
        source = sequence(4, 8, i) + "  P0->>P1: part " + n + "\n";
        break;
      case 2:
        source = "pie title Share " + n + "\n";
        for (int j = 0; j < 5; ++j)
          source += "  \"S" + std::to_string(j) + "\" : " + std::to_string(j + 1 + i) + "\n";
        break;
      case 3:
        source = "classDiagram\n";
        for (int j = 0; j < 4; ++j)
          source += "  Class" + n + "_" + std::to_string(j) + " <|-- Class" + n + "_" +
                    std::to_string(j + 1) + "\n";
        break;
      default:
        source = "stateDiagram-v2\n";
        for (int j = 0; j < 5; ++j)
          source += "  S" + n + "_" + std::to_string(j) + " --> S" + n + "_" + std::to_string(j + 1) + "\n";
    }
    doc += "## Diagram " + n + "\n\n```mermaid\n" + source + "```\n\n";
  }
  return doc;
}

// Argument: the threads that draw (0: the machine's cores).
void BM_FiftyDiagramsCold(benchmark::State& state) {
  const std::string doc = fifty_diagrams();
  // This setting outlives the benchmark, which is why it is put back to 0 after the loop;
  // otherwise later benchmarks would run with the last argument.
  headless::work::set_worker_count(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    headless::diagram::diagram_cache().clear();
    const auto assets = headless::render_embedded_assets(doc, palette(), fonts());
    if (assets.images.size() != 50) state.SkipWithError("a diagram was not drawn");
  }
  headless::work::set_worker_count(0);
}
// Wall-clock time, because the drawing may happen on worker threads that the main thread's CPU
// time does not cover.
BENCHMARK(BM_FiftyDiagramsCold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDiagramCold(benchmark::State& state) {
  const std::string doc = "# One\n\n```mermaid\n" + flowchart(6) + "```\n";
  for (auto _ : state) {
    headless::diagram::diagram_cache().clear();
    benchmark::DoNotOptimize(headless::render_embedded_assets(doc, palette(), fonts()));
  }
}
BENCHMARK(BM_OneDiagramCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// Far more formulas than the document's 20 MiB of PNG can take: the work
// ends with the budget, not with the last formula.
void BM_FormulasPastTheBudget(benchmark::State& state) {
  std::string doc;
  // The exponents repeat after 97 lines, but the index is new on each line, so no formula is a
  // duplicate of an earlier one.
  for (int i = 0; i < state.range(0); ++i)
    doc += "Line $x_{" + std::to_string(i) + "} + y^{" + std::to_string(i % 97) + "}$ here.\n\n";
  for (auto _ : state) {
    headless::math::math_cache().clear();
    const auto assets = headless::render_embedded_assets(doc, palette(), fonts());
    state.counters["embedded"] = static_cast<double>(assets.images.size());
  }
}
// A fixed single pass per argument. Comparing the two sizes shows how much of the time still grows
// with the number of formulas once the budget is spent.
BENCHMARK(BM_FormulasPastTheBudget)
    ->Arg(25'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A process's first formula against its second: each iteration forks a child
// that has set up nothing (no font configuration, no math font, no digest
// library) and times its first two one-formula documents. Run it alone: the
// other benchmarks would set those up in the parent.
void BM_FirstFormulaOfAProcess(benchmark::State& state) {
  double first_total = 0, second_total = 0;
  for (auto _ : state) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      double times[2];
      // Two different formulas, so the second is not a cache hit: its time is that of a new
      // formula in a process that is already set up.
      const char* docs[2] = {"A formula $x$ here.\n", "A formula $y$ here.\n"};
      for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto assets = headless::render_embedded_assets(docs[i], palette(), fonts());
        times[i] =
            assets.images.size() == 1
                ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
                : -1;
      }
      // The 16 bytes are below the size that POSIX writes to a pipe in one piece, so the parent
      // can take them with a single read.
      const ssize_t written = write(pipe_fds[1], times, sizeof times);
      // _exit keeps the child from flushing stdio buffers copied from the parent, from running
      // exit handlers and from going on with the benchmark loop.
      _exit(written == sizeof times ? 0 : 1);
    }
    // The parent must drop its own write end before reading, or read would wait for ever when the
    // child dies without writing. A failed fork also comes this way: the pipe then has no writer,
    // read returns 0 and the run is skipped.
    close(pipe_fds[1]);
    double times[2] = {-1, -1};
    const ssize_t got = read(pipe_fds[0], times, sizeof times);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof times || times[0] < 0 || times[1] < 0) {
      state.SkipWithError("the child rendered no formula");
      return;
    }
    // The library expects seconds and the child measured milliseconds. Only the first formula
    // counts as the iteration's time; the mean of the second goes into the second_ms counter.
    state.SetIterationTime(times[0] / 1000);
    first_total += times[0];
    second_total += times[1];
  }
  state.counters["second_ms"] = second_total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstFormulaOfAProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
