// The preview export in process, warm: a one-line document, a 4.2 MB document
// of the shapes real ones have (prose, lists, tables, ~30% fenced code in all
// the highlighted languages), a README with much code in LF and CR LF line
// ends, a 10 MB single paragraph and a 100,000-row table; each reports the
// peak heap it held.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ostrel.h"

#include "heap_counter.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string source_dir() {
  if (const char* dir = std::getenv("OSTREL_SOURCE_DIR")) return dir;
  return OSTREL_SOURCE_DIR_DEFAULT;
}

constexpr std::string_view kReadme = R"(# Project

[![Build](https://ci.example.com/badge.svg)](https://ci.example.com/p) A small tool that turns **plain
text** into _documents_, with ~~no~~ few dependencies. See the [docs][docs] or https://example.com.

## Usage

1. Create a file `notes.md`.
2. Run `tool notes.md > notes.html`.

- [x] Tables
- [ ] Plugins

| Option    | Default | Meaning       |
|:----------|:-------:|--------------:|
| `--width` | 80      | wrap column   |
| `--theme` | light   | colour theme  |

> [!NOTE]
> The installer needs write access to `/usr/local`.

[docs]: https://example.com/docs "Documentation"

)";

// The CommonMark spec text, README-like prose and the code samples of every
// highlighted language, repeated to about 4.2 MB.
const std::string& large_document() {
  static const std::string doc = [] {
    const std::string spec = read_file(source_dir() + "/node_modules/commonmark-spec/spec.txt");
    const std::string code = read_file(source_dir() + "/libs/ostrel-ffi/tests/data/golden/code-samples.md");
    std::string out;
    if (spec.empty() || code.empty()) return out;
    while (out.size() < 4200000) {
      out += spec;
      for (int i = 0; i < 10; ++i) out += kReadme;
      for (int i = 0; i < 40; ++i) out += code;
    }
    return out;
  }();
  return doc;
}

std::string with_crlf(std::string_view lf) {
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char c : lf) c == '\n' ? out.append("\r\n") : out.append(1, c);
  return out;
}

void run_preview(benchmark::State& state, const std::string& markdown) {
  const std::string slug = "tokyo-night";
  auto once = [&] {
    ResultBuffer b = ostrel_render_markdown_preview(
        reinterpret_cast<const uint8_t*>(markdown.data()), static_cast<intptr_t>(markdown.size()),
        reinterpret_cast<const uint8_t*>(slug.data()), static_cast<intptr_t>(slug.size()));
    benchmark::DoNotOptimize(b.data);
    ostrel_buffer_free(b.data, b.len);
  };
  once();  // highlight configurations built, as in a serving process
  for (auto _ : state) once();
  const double peak = heap_counter::peak_heap_MB(once);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markdown.size()));
  state.counters["input_MB"] = static_cast<double>(markdown.size()) / 1e6;
  state.counters["peak_heap_MB"] = peak;
}

void BM_PreviewOneLine(benchmark::State& state) { run_preview(state, "Hello *world*.\n"); }
BENCHMARK(BM_PreviewOneLine)->Unit(benchmark::kMicrosecond);

void BM_PreviewLargeDocument(benchmark::State& state) {
  const std::string& doc = large_document();
  if (doc.empty()) {
    state.SkipWithError("spec.txt or the code samples not found");
    return;
  }
  run_preview(state, doc);
}
BENCHMARK(BM_PreviewLargeDocument)->Unit(benchmark::kMillisecond);

// A README with much code (the code samples ten times over, some 25 KB), with
// LF (0) or CR LF (1) line ends: both are highlighted ahead on several threads.
void BM_PreviewReadme(benchmark::State& state) {
  static const std::string lf = [] {
    const std::string code = read_file(source_dir() + "/libs/ostrel-ffi/tests/data/golden/code-samples.md");
    std::string out(kReadme);
    for (int i = 0; i < 10 && !code.empty(); ++i) out += code;
    return code.empty() ? std::string() : out + std::string(kReadme);
  }();
  static const std::string crlf = with_crlf(lf);
  if (lf.empty()) {
    state.SkipWithError("the code samples not found");
    return;
  }
  run_preview(state, state.range(0) == 0 ? lf : crlf);
}
BENCHMARK(BM_PreviewReadme)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreviewOneParagraph(benchmark::State& state) {
  static const std::string doc = [] {
    std::string out;
    while (out.size() < 10000000) out += "lorem ipsum *dolor* sit `amet` consectetur ";
    return out + "\n";
  }();
  run_preview(state, doc);
}
BENCHMARK(BM_PreviewOneParagraph)->Unit(benchmark::kMillisecond);

// 10 MB on one line of one short unit repeated: formulas, unmatched brackets,
// angle brackets, unfinished links and unmatched emphasis. Each shape once:
// what the tree, the delimiters and the texts hold per input byte.
void BM_PreviewOneLineOfMarks(benchmark::State& state) {
  static constexpr const char* kUnits[] = {"$a", "[", "<a", "[a](", "*a_"};
  const std::string unit = kUnits[state.range(0)];
  std::string doc;
  doc.reserve(10'000'000 + unit.size());
  while (doc.size() < 10'000'000) doc += unit;
  doc += '\n';
  run_preview(state, doc);
  state.SetLabel(unit + " x " + std::to_string(10'000'000 / unit.size()));
}
BENCHMARK(BM_PreviewOneLineOfMarks)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

// A table of 100,000 rows, as a converted CSV file makes: mostly cell tags.
void BM_PreviewLargeTable(benchmark::State& state) {
  static const std::string doc = [] {
    std::string out = "| id | name | amount |\n| --- | --- | --- |\n";
    for (int i = 0; i < 100000; ++i) {
      const std::string n = std::to_string(i);
      out += "| " + n + " | name" + n.substr(0, 3) + " | " + std::to_string(i * 37 % 100000) + ".25 |\n";
    }
    return out;
  }();
  run_preview(state, doc);
}
BENCHMARK(BM_PreviewLargeTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
