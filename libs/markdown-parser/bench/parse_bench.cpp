// Parse throughput on a realistic document of more than 2 MB, peak heap use
// during a parse, and the linearity runs over the hostile inputs (each at n
// and 10n: the time should grow about tenfold).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "markdown_parser/markdown_parser.h"
#include "support/hostile_inputs.h"
#include "support/option_sets.h"

// ---- heap accounting -------------------------------------------------------

// Counting is on only while the memory benchmark parses, so that the
// throughput runs pay nothing for it.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_live_bytes{0};
std::atomic<int64_t> g_peak_bytes{0};

void note_allocation(void* p) {
  if (!p || !g_counting.load(std::memory_order_relaxed)) return;
  auto size = static_cast<int64_t>(malloc_usable_size(p));
  int64_t live = g_live_bytes.fetch_add(size) + size;
  int64_t peak = g_peak_bytes.load();
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live)) {
  }
}
void note_free(void* p) {
  if (p && g_counting.load(std::memory_order_relaxed)) {
    g_live_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  }
}
void* counted_alloc(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  note_allocation(p);
  return p;
}
void* counted_aligned_alloc(size_t size, std::align_val_t alignment) {
  size_t align = static_cast<size_t>(alignment);
  void* p = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  note_allocation(p);
  return p;
}
void counted_free(void* p) {
  note_free(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t size) { return counted_alloc(size); }
void* operator new[](size_t size) { return counted_alloc(size); }
void* operator new(size_t size, std::align_val_t a) { return counted_aligned_alloc(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return counted_aligned_alloc(size, a); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { counted_free(p); }

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string load_spec() {
  std::vector<std::string> candidates;
  if (const char* root = std::getenv("OSTREL_SOURCE_DIR")) {
    candidates.push_back(std::string(root) + "/node_modules/commonmark-spec/spec.txt");
  }
  std::string here = __FILE__;  // .../libs/markdown-parser/bench/parse_bench.cpp
  candidates.push_back(here.substr(0, here.rfind('/')) + "/../../../node_modules/commonmark-spec/spec.txt");
  candidates.push_back("node_modules/commonmark-spec/spec.txt");
  candidates.push_back("../../node_modules/commonmark-spec/spec.txt");
  for (const std::string& path : candidates) {
    std::string text = read_file(path);
    if (!text.empty()) return text;
  }
  return {};
}

// The Markdown of every CommonMark example, one after another.
std::string spec_examples(const std::string& spec) {
  const std::string open = std::string(32, '`') + " example\n";
  std::string out;
  size_t at = 0;
  while ((at = spec.find(open, at)) != std::string::npos) {
    size_t start = at + open.size();
    size_t dot = spec.find("\n.\n", start - 1);
    if (dot == std::string::npos) break;
    out.append(spec, start, dot + 1 - start);
    out += "\n";
    at = dot;
  }
  return out;
}

constexpr std::string_view kReadme = R"(# Project name

[![Build status](https://ci.example.com/badge.svg)](https://ci.example.com/project)
[![License: MIT](https://img.shields.io/badge/License-MIT-yellow.svg)](LICENSE)

A small, fast tool that turns **plain text** into _documents_, with ~~no~~ few
dependencies. See the [documentation][docs] or visit https://example.com for more.

## Installation

```bash
$ git clone https://example.com/project.git
$ cd project && make install
```

> [!NOTE]
> The installer needs write access to `/usr/local`.

## Usage

1. Create a file `notes.md`.
2. Run `tool notes.md > notes.html`.
3. Open the result in a browser.

- [x] Tables
- [x] Footnotes[^1]
- [ ] Plugins

| Option      | Default | Meaning                          |
|:------------|:-------:|---------------------------------:|
| `--width`   | 80      | wrap column                      |
| `--theme`   | light   | colour theme, `light` or `dark`  |
| `--math`    | off     | render $e^{i\pi} + 1 = 0$ inline |

Some text with ==highlighted== words, an e-mail address (dev@example.com), an
<span class="x">inline tag</span>, and a hard break\
before a line with "quotes" and entities &amp; &copy; &#169;.

***

[docs]: https://example.com/docs "Documentation"
[^1]: Footnotes are numbered in order of reference.

)";

const std::string& realistic_document() {
  static const std::string document = [] {
    std::string spec = load_spec();
    std::string examples = spec_examples(spec);
    std::string out;
    while (out.size() < (2u << 20) + 1) {
      out += spec;
      out += "\n\n";
      out += examples;
      for (int i = 0; i < 20; ++i) out += kReadme;
    }
    return out;
  }();
  return document;
}

void BM_ParseRealisticDocument(benchmark::State& state) {
  const std::string& text = realistic_document();
  if (text.size() < (2u << 20)) {
    state.SkipWithError("commonmark-spec's spec.txt not found");
    return;
  }
  const mdp::ParserOptions options = state.range(0) ? mdp::preview_options() : mdp::ParserOptions{};
  for (auto _ : state) {
    mdp::NodeArena arena;
    benchmark::DoNotOptimize(mdp::parse_markdown_document(arena, text, options));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseRealisticDocument)->Arg(0)->Arg(1)->ArgName("preview")->Unit(benchmark::kMillisecond);

// Peak heap bytes held during one parse (the tree included), per input byte.
void BM_ParsePeakMemory(benchmark::State& state) {
  const std::string& text = realistic_document();
  if (text.size() < (2u << 20)) {
    state.SkipWithError("commonmark-spec's spec.txt not found");
    return;
  }
  const mdp::ParserOptions options = mdp::preview_options();
  int64_t peak = 0;
  for (auto _ : state) {
    g_live_bytes.store(0);
    g_peak_bytes.store(0);
    g_counting.store(true);
    {
      mdp::NodeArena arena;
      benchmark::DoNotOptimize(mdp::parse_markdown_document(arena, text, options));
      peak = std::max(peak, g_peak_bytes.load());
    }
    g_counting.store(false);
  }
  state.counters["input_bytes"] = static_cast<double>(text.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_heap_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}
BENCHMARK(BM_ParsePeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// Linearity: each hostile input at n = 100,000 and at 10n (smaller inputs fit
// in the caches and make the ratio look worse than it is).
void BM_HostileInput(benchmark::State& state, size_t index) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = mdp::test::hostile_input(index, n).text;
  const mdp::ParserOptions options = mdp::preview_options();
  for (auto _ : state) {
    mdp::NodeArena arena;
    benchmark::DoNotOptimize(mdp::parse_markdown_document(arena, text, options));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["input_bytes"] = static_cast<double>(text.size());
}

const bool kHostileRegistered = [] {
  for (size_t i = 0; i < mdp::test::hostile_input_count(); ++i) {
    std::string name = mdp::test::hostile_input(i, 1).name;
    for (char& c : name) c = c == ' ' ? '_' : c;
    benchmark::RegisterBenchmark(("BM_Linearity/" + name).c_str(), BM_HostileInput, i)
        ->Arg(100000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
