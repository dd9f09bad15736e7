// `ostrel preview` as a user runs it: a whole process per document, wall
// time, the median of 20 runs. A one-line document shows what start-up costs;
// a README-like page with 40 JavaScript, TypeScript and shell blocks adds the
// first use of three highlighting languages. The same page through the C
// interface in a warm process is what the extension pays once it has served
// a preview.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ostrel.h"

extern char** environ;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Prose from the start of the CommonMark spec text, then 40 code blocks cut
// from real JavaScript, TypeScript and shell sources, 26 lines each.
std::string readme_document() {
  const std::string source = OSTREL_SOURCE_DIR;
  const std::string spec = read_file(source + "/node_modules/commonmark-spec/spec.txt");
  const std::vector<std::string> sources[] = {
      lines_of(read_file(source + "/node_modules/tree-sitter-javascript/grammar.js")),
      lines_of(read_file(source + "/node_modules/tree-sitter/tree-sitter.d.ts")),
      lines_of(read_file(source + "/scripts/bootstrap") + read_file(source + "/scripts/test")),
  };
  const char* fences[] = {"js", "ts", "sh"};
  for (const auto& lines : sources) {
    if (lines.size() < 26) return {};
  }
  std::string out = spec.substr(0, 12000);
  out += "\n\n";
  for (int block = 0; block < 40; ++block) {
    const auto& lines = sources[block % 3];
    out += "Step " + std::to_string(block + 1) + " of the set-up:\n\n```" + fences[block % 3] + "\n";
    const std::size_t first = (static_cast<std::size_t>(block / 3) * 26) % (lines.size() - 25);
    for (std::size_t i = first; i < first + 26; ++i) out += lines[i] + "\n";
    out += "```\n\n";
  }
  return out;
}

struct Files {
  std::string dir;
  std::string one_line;
  std::string readme;
  Files() = default;
  Files(Files&& o) noexcept
      : dir(std::exchange(o.dir, {})), one_line(std::move(o.one_line)), readme(std::move(o.readme)) {}
  ~Files() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

const Files& files() {
  static const Files f = [] {
    Files made;
    char pattern[] = "/tmp/ostrel-process-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return made;
    made.dir = pattern;
    made.one_line = made.dir + "/one-line.md";
    made.readme = made.dir + "/readme.md";
    std::ofstream(made.one_line) << "Hello *world*.\n";
    std::ofstream(made.readme) << readme_document();
    return made;
  }();
  return f;
}

bool run_preview(const std::string& input, const std::string& output) {
  std::vector<std::string> args = {OSTREL_COMMAND, "preview", input, "-o", output};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void preview_process(benchmark::State& state, const std::string& input) {
  if (files().dir.empty() || read_file(input).size() < 2) {
    state.SkipWithError("could not make the input documents");
    return;
  }
  const std::string output = files().dir + "/out.html";
  for (auto _ : state) {
    if (!run_preview(input, output)) {
      state.SkipWithError("ostrel preview failed");
      return;
    }
  }
  state.counters["input_KB"] = static_cast<double>(read_file(input).size()) / 1e3;
}

void BM_PreviewProcessOneLine(benchmark::State& state) { preview_process(state, files().one_line); }
BENCHMARK(BM_PreviewProcessOneLine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

void BM_PreviewProcessReadme(benchmark::State& state) { preview_process(state, files().readme); }
BENCHMARK(BM_PreviewProcessReadme)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

void BM_PreviewInProcessReadme(benchmark::State& state) {
  const std::string markdown = readme_document();
  const std::string slug = "tokyo-night";
  auto once = [&] {
    ResultBuffer b = ostrel_render_markdown_preview(
        reinterpret_cast<const uint8_t*>(markdown.data()), static_cast<intptr_t>(markdown.size()),
        reinterpret_cast<const uint8_t*>(slug.data()), static_cast<intptr_t>(slug.size()));
    benchmark::DoNotOptimize(b.data);
    ostrel_buffer_free(b.data, b.len);
  };
  once();  // the highlighting languages are ready, as in a serving process
  for (auto _ : state) once();
  state.counters["input_KB"] = static_cast<double>(markdown.size()) / 1e3;
}
BENCHMARK(BM_PreviewInProcessReadme)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
