#include <benchmark/benchmark.h>

#include <string>

#include "frontmatter/frontmatter.h"
#include "ostrel_markdown/ostrel_markdown.h"

namespace {

// A YAML front matter of `keys` lines of about 110 bytes each.
std::string yaml_body(int keys) {
  std::string body;
  for (int i = 0; i < keys; ++i) {
    body += "key_number_" + std::to_string(i) + ": value of the key number " + std::to_string(i) +
            " with some words to make the line about as long as a real one is\n";
  }
  return body;
}

// The reader alone: a table, or nothing once the block is over its budget.
void BM_ReadYamlFrontMatter(benchmark::State& state) {
  const std::string body = yaml_body(static_cast<int>(state.range(0)));
  const std::string document = "---\n" + body + "---\n";
  const ostrel::markdown::SourceRange range{0, document.size()};
  size_t rows = 0;
  for (auto _ : state) {
    const auto table =
        ostrel::markdown::read_front_matter(ostrel::markdown::FrontMatterFence::Yaml, body, range, document);
    rows = table ? table->rows.size() : 0;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadYamlFrontMatter)->Arg(1000)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The costliest kinds of body for a parse, at the budget: comment lines and
// list items of one or two bytes each.
void BM_ReadHostileFrontMatterAtItsBudget(benchmark::State& state) {
  const std::size_t marks = ostrel::markdown::kFrontMatterLimits.max_marks;
  std::string body = state.range(0) == 0 ? "a: 1\n" : "a: [";
  const std::string unit = state.range(0) == 0 ? "#\n" : "1,";
  for (std::size_t i = 0; i < (state.range(0) == 0 ? (marks - 2) / 2 : marks - 4); ++i) body += unit;
  if (state.range(0) == 1) body += "1]\n";
  const std::string document = "---\n" + body + "---\n";
  const ostrel::markdown::SourceRange range{0, document.size()};
  size_t rows = 0;
  for (auto _ : state) {
    const auto table =
        ostrel::markdown::read_front_matter(ostrel::markdown::FrontMatterFence::Yaml, body, range, document);
    rows = table ? table->rows.size() : 0;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetLabel(state.range(0) == 0 ? "comment lines" : "list items");
}
BENCHMARK(BM_ReadHostileFrontMatterAtItsBudget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole preview of a document that is mostly front matter.
void BM_PreviewFrontMatterDocument(benchmark::State& state) {
  const std::string document = "---\n" + yaml_body(static_cast<int>(state.range(0))) + "---\n\n# Title\n";
  for (auto _ : state) {
    auto page = ostrel::markdown::render_body(document, {}, {});
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_PreviewFrontMatterDocument)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
