#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "highlight/code_block.h"
#include "highlight/languages.h"
#include "ostrel_markdown/ostrel_markdown.h"
#include "platform_highlight/highlight.h"

extern "C" const TSLanguage* tree_sitter_javascript(void);

namespace {

// About 100 KB of real JavaScript: the grammar definitions of three packages.
std::string javascript_source() {
  std::string out;
  for (const char* file :
       {"tree-sitter-javascript/grammar.js", "tree-sitter-rust/grammar.js", "tree-sitter-bash/grammar.js"}) {
    std::ifstream in(std::string(OSTREL_NODE_MODULES) + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out += text.str();
  }
  return out;
}

void BM_HighlightJavascript(benchmark::State& state) {
  const std::string source = javascript_source();
  if (source.empty()) {
    state.SkipWithError("grammar sources not found");
    return;
  }
  benchmark::DoNotOptimize(ostrel::markdown::highlight_code_block("js", "1"));  // build the configuration
  for (auto _ : state) {
    std::string html = ostrel::markdown::highlight_code_block("js", source);
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
  state.counters["source_bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_HighlightJavascript)->Unit(benchmark::kMillisecond);

// The same source with an empty query: the grammar's parse and the checks on
// the tree, without any capture work, so the two can be told apart.
void BM_ParseJavascriptOnly(benchmark::State& state) {
  const std::string source = javascript_source();
  auto config =
      ostrel::platform::highlight::HighlightConfiguration::create(tree_sitter_javascript(), "js", "", "");
  if (source.empty() || !config) {
    state.SkipWithError("grammar sources not found");
    return;
  }
  ostrel::platform::highlight::Highlighter highlighter;
  for (auto _ : state) {
    auto events = highlighter.highlight(*config, source);
    while (events && events->next()) {
    }
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ParseJavascriptOnly)->Unit(benchmark::kMillisecond);

// Documents hold many short blocks: what a block costs beyond its bytes.
void BM_HighlightShortBlock(benchmark::State& state) {
  const std::string block = "const total = items.reduce((sum, item) => sum + item.price, 0);\n";
  benchmark::DoNotOptimize(ostrel::markdown::highlight_code_block("js", "1"));
  for (auto _ : state) {
    std::string html = ostrel::markdown::highlight_code_block("js", block);
    benchmark::DoNotOptimize(html);
  }
}
BENCHMARK(BM_HighlightShortBlock)->Unit(benchmark::kMicrosecond);

// Hostile blocks: 100,000 unclosed openers, or as many unbalanced quotes. Each
// must end in time proportional to its size, highlighted or written plain.
struct Flood {
  const char* language;
  const char* unit;
};
constexpr Flood kFloods[] = {{"python", "("}, {"json", "["}, {"yaml", "{"}, {"js", "("}, {"js", "\""},
                             {"ts", "("},     {"rust", "("}, {"toml", "{"}, {"sh", "\""}};

void BM_HighlightFlood(benchmark::State& state) {
  const Flood& flood = kFloods[state.range(0)];
  std::string code;
  for (int i = 0; i < 100000; ++i) code += flood.unit;
  benchmark::DoNotOptimize(ostrel::markdown::highlight_code_block(flood.language, "1"));
  for (auto _ : state) {
    std::string html = ostrel::markdown::highlight_code_block(flood.language, code);
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(code.size()));
  state.SetLabel(std::string(flood.language) + " " + flood.unit);
}
BENCHMARK(BM_HighlightFlood)->DenseRange(0, std::size(kFloods) - 1)->Unit(benchmark::kMillisecond);

// One long expression: a tree as deep as the expression is long, over which
// the highlight query's work grew with the square of the length.
struct Chain {
  const char* language;
  const char* head;
  const char* unit;
  const char* tail;
};
constexpr Chain kChains[] = {{"js", "", "a+", "a"},
                             {"python", "", "a+", "a"},
                             {"sh", "", "a&&", "a"},
                             {"js", "", "\"s\"+", "1"},
                             {"js", "x", ".f()", ""},
                             {"ts", "", "a+", "a"},
                             {"rust", "fn f() { ", "a+", "a }"}};

void BM_HighlightLongExpression(benchmark::State& state) {
  const Chain& chain = kChains[state.range(0)];
  std::string code = chain.head;
  for (int64_t i = 0; i < state.range(1); ++i) code += chain.unit;
  code += chain.tail;
  benchmark::DoNotOptimize(ostrel::markdown::highlight_code_block(chain.language, "1"));
  for (auto _ : state) {
    std::string html = ostrel::markdown::highlight_code_block(chain.language, code);
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(code.size()));
  state.SetLabel(std::string(chain.language) + " " + chain.unit);
}
BENCHMARK(BM_HighlightLongExpression)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kChains) - 1, 1), {10000, 70000}})
    ->Unit(benchmark::kMillisecond);

// Front matter that is no clean mapping is shown as highlighted YAML: the
// same flood there, through the whole body.
void BM_FrontMatterFlood(benchmark::State& state) {
  const std::string markdown = "---\n" + std::string(100000, '{') + "\n---\n\nafter\n";
  for (auto _ : state) {
    std::string html = ostrel::markdown::render_body(markdown, {}, {});
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(markdown.size()));
}
BENCHMARK(BM_FrontMatterFlood)->Unit(benchmark::kMillisecond);

// Whole pages whose code is hostile: the page's highlighting budget bounds
// the preview whatever the number and size of its blocks, and an ordinary
// README is the control. Wall time, and the CPU time of every thread.
std::string fenced(std::string_view language, std::string_view code, int copies) {
  std::string out;
  for (int i = 0; i < copies; ++i) {
    out += "```";
    out += language;
    out += "\n";
    out += code;
    out += "\n```\n\n";
  }
  return out;
}

std::string hostile_page(int64_t which) {
  switch (which) {
    case 0: {  // one 3.2 MB block of CSS that is no CSS
      std::string css;
      for (int i = 0; css.size() < 3'200'000; ++i)
        css += "!@ #" + std::to_string(i) + " ]]{{ ;; <> ~~ ,, %%\n";
      return fenced("css", css, 1);
    }
    case 1:
    case 2: {  // 50 or 250 blocks of 20 KB of regular-expression openers
      std::string js = "/";
      for (int i = 0; i < 10000; ++i) js += "[/";
      return fenced("js", js, which == 1 ? 50 : 250);
    }
    case 3: {  // 100 blocks of 48 KB of TOML that does not close
      std::string toml;
      for (int i = 0; toml.size() < 48'000; ++i) toml += "key" + std::to_string(i) + " = [ { a = [ \"x\", \n";
      return fenced("toml", toml, 100);
    }
    default: {  // a real README
      std::ifstream in(std::string(OSTREL_NODE_MODULES) + "/node-addon-api/README.md", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
  }
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_HostilePage(benchmark::State& state) {
  static constexpr const char* kNames[] = {"css 3.2 MB", "js 50 x 20 KB", "js 250 x 20 KB",
                                           "toml 100 x 48 KB", "README"};
  const std::string markdown = hostile_page(state.range(0));
  if (markdown.empty()) {
    state.SkipWithError("README not found");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const double before = process_cpu_seconds();
    std::string html = ostrel::markdown::render_body(markdown, {}, {});
    cpu += process_cpu_seconds() - before;
    benchmark::DoNotOptimize(html);
  }
  state.counters["cpu_s_all_threads"] = cpu / static_cast<double>(state.iterations());
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_HostilePage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PlainCodeBlock(benchmark::State& state) {
  const std::string source = javascript_source();
  for (auto _ : state) {
    std::string html = ostrel::markdown::highlight_code_block("text", source);
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_PlainCodeBlock)->Unit(benchmark::kMicrosecond);

// What a process pays once per language it highlights.
void BM_CompileConfiguration(benchmark::State& state) {
  const auto language = static_cast<ostrel::markdown::HighlightLanguage>(state.range(0));
  for (auto _ : state) {
    auto config = ostrel::markdown::build_highlight_config(language);
    benchmark::DoNotOptimize(config);
  }
  state.SetLabel(std::string(ostrel::markdown::configuration_name(language)));
}
BENCHMARK(BM_CompileConfiguration)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
