// The compile entry alone: options, limits, preprocessing, detection and
// one kind that does no work, on a source at the default length limit.
#include <benchmark/benchmark.h>

#include <string>

#include "diagrams/kinds.h"

namespace {

using namespace orvane;

// Measures what a compile costs before a diagram kind starts its own work. The stub stands in for
// the flowchart compiler in a copy of the default dispatch table, and the benchmark passes that
// table to the compile entry with generated flowchart text. The stub's width comes from the length
// of the source it is handed, so its result depends on the stages before it.
diagrams::CompileResult no_op(const diagrams::CompileContext& ctx, const DiagramOptions&,
                              const text::UrlPolicy&) {
  DiagramOutput out;
  out.svg = "<svg/>";
  out.width = static_cast<double>(ctx.source.size());
  return out;
}

diagrams::DispatchTable table() {
  diagrams::DispatchTable t = diagrams::default_dispatch_table();
  for (auto& e : t)
    if (e.kind == "flowchart") e.compile = no_op;
  return t;
}

std::string source_of(std::size_t length, bool decorated) {
  std::string s = decorated ? "---\ntitle: Bench\nconfig:\n  flowchart:\n    useMaxWidth: false\n---\n"
                              "%%{init: {'theme': 'dark'}}%%\n"
                            : "";
  s += "graph TD\n";
  int i = 0;
  while (s.size() < length) {
    s += "  A" + std::to_string(i) + "[Label " + std::to_string(i) + " #quot;x#quot;] --> B" +
         std::to_string(i) + "\n";
    if (decorated && i % 10 == 0) s += "  %% comment line\n";
    if (decorated && i % 25 == 0) s += "  style A" + std::to_string(i) + " fill:#f9f;\n";
    ++i;
  }
  // The loop stops at or past the length, so this only cuts, often in the middle of a line. That
  // suits a stub that parses nothing; a real flowchart compiler would see the broken last line.
  s.resize(length);
  return s;
}

const char* kOptions =
    R"({"images":false,"links":false,"imageSchemes":[],"linkSchemes":[],"maxEdges":500,"limit":50000,"outputLimit":4000000,"responsive":false})";

void BM_FrontEnd(benchmark::State& state) {
  const auto t = table();
  // The argument picks the source: 0 is plain, 1 adds front matter, a directive, comments and
  // styles. Both are exactly 50000 bytes, the limit set in kOptions.
  const std::string src = source_of(50000, state.range(0) != 0);
  for (auto _ : state) {
    auto r = diagrams::compile_diagram_with(src, kOptions, 0, t);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_FrontEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it stands outside the namespace, and one executable can hold only one.
BENCHMARK_MAIN();
