// Diagram images: compile and rasterise, cache hits, and whole documents
// cold (empty caches) and warm.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"
#include "diagram/diagram_images.h"
#include "fonts/coverage.h"
#include "fonts/system_fonts.h"
#include "ostrel_headless/ostrel_headless.h"

namespace {

using namespace ostrel;

theme::Palette palette() { return theme::derive_palette(*theme::find_theme("tokyo-night")); }

headless::FontChoice fonts() { return headless::choose_font_families(headless::setup_fonts({}), {}, {}, {}); }

std::string sequence(int participants, int messages, int seed) {
  std::string s = "sequenceDiagram\n";
  for (int i = 0; i < participants; ++i) s += "  participant P" + std::to_string(i) + "\n";
  for (int i = 0; i < messages; ++i)
    s += "  P" + std::to_string((i + seed) % participants) + "->>P" +
         std::to_string((i * 7 + 1 + seed) % participants) + ": step " + std::to_string(i) + "\n";
  return s;
}

std::string flowchart(int nodes) {
  std::string s = "graph TD\n";
  for (int i = 1; i < nodes; ++i)
    s += "  N" + std::to_string((i - 1) / 2) + "[Node " + std::to_string((i - 1) / 2) + "] --> N" +
         std::to_string(i) + "[Node " + std::to_string(i) + "]\n";
  return s;
}

headless::fonts::FaceLists faces_for(const std::string& source) {
  return *headless::fonts::load_document_faces(fonts(), {}, {},
                                               headless::fonts::distinct_code_points(source));
}

void compile_and_rasterise(benchmark::State& state, const std::string& source) {
  const auto faces = faces_for(source);
  const auto digest = headless::fonts::font_setup_digest(faces.mono);
  if (!orvane::compile_diagram(source, headless::diagram::kCompileOptions, 0)) {
    state.SkipWithError("this diagram kind does not compile yet");
    return;
  }
  for (auto _ : state) {
    headless::diagram::diagram_cache().clear();
    auto image = headless::diagram::render_diagram_image(source, palette(), faces, digest, 1.0f);
    benchmark::DoNotOptimize(image);
    if (image) state.counters["pixels"] = static_cast<double>(image->pixel_width) * image->pixel_height;
  }
}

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

void BM_CachedDiagram(benchmark::State& state) {
  const std::string source = sequence(10, 40, 0);
  const auto faces = faces_for(source);
  const auto digest = headless::fonts::font_setup_digest(faces.mono);
  headless::diagram::diagram_cache().clear();
  headless::diagram::render_diagram_image(source, palette(), faces, digest, 1.0f);
  for (auto _ : state)
    benchmark::DoNotOptimize(headless::diagram::render_diagram_image(source, palette(), faces, digest, 1.0f));
}
BENCHMARK(BM_CachedDiagram)->Unit(benchmark::kMicrosecond);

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
  preview(doc);
  for (auto _ : state) preview(doc);
}
BENCHMARK(BM_ReadmeFiveDiagramsWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
