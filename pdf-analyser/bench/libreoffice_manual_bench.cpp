// A 108-page API manual from LibreOffice (headings, nested bullets, code
// blocks, tables ruled under their header) through the whole road to
// Markdown. The PDF is made on first use by bench/data/
// make_libreoffice_manual.py when LibreOffice is installed; without it the
// benchmark is skipped.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "whole_road.h"

extern char** environ;

namespace pagesift {
namespace {

bool on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path dir(std::string(rest.substr(0, colon)));
    if (!dir.empty() && std::filesystem::exists(dir / name)) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

// Runs the generator without a shell: the paths are passed as arguments.
bool make_pdf(const std::filesystem::path& target) {
  const std::string script =
      (bench::source_root() / "pdf-analyser/bench/data/make_libreoffice_manual.py").string();
  const std::string out = target.string();
  std::string python = "/usr/bin/python3";
  char* argv[] = {python.data(), const_cast<char*>(script.c_str()), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(target);
}

const std::string& manual() {
  static const std::string bytes = [] {
    const auto target = std::filesystem::temp_directory_path() / "pagesift-bench-libreoffice-manual.pdf";
    if (!std::filesystem::exists(target) && !(on_path("soffice") && make_pdf(target))) return std::string();
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_LibreOfficeManualToMarkdown(benchmark::State& state) {
  bench::pdf_to_markdown(state, manual(), "LibreOffice is not installed: no manual PDF");
}
BENCHMARK(BM_LibreOfficeManualToMarkdown)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pagesift
