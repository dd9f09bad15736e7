// Font decoding over a real 100-page LibreOffice PDF in ten embedded faces:
// the document maps built once, then each page's font tables and strings.
// The PDF (about 600 KB) is made on first use by bench/data/
// make_libreoffice_hundred.py when LibreOffice is installed; without it the
// benchmark is skipped.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "fonts/font_support.h"

extern char** environ;

namespace {

std::filesystem::path source_root() {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  return root != nullptr ? root : OSTREL_SOURCE_DIR_FALLBACK;
}

// Runs the generator without a shell: the paths are passed as arguments.
bool make_pdf(const std::filesystem::path& target) {
  const std::string script = (source_root() / "pdf-analyser/bench/data/make_libreoffice_hundred.py").string();
  const std::string out = target.string();
  std::string python = "/usr/bin/python3";
  char* argv[] = {python.data(), const_cast<char*>(script.c_str()), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(target);
}

bool soffice_installed() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path dir(std::string(rest.substr(0, colon)));
    if (!dir.empty() && std::filesystem::exists(dir / "soffice")) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

std::string hundred_pages() {
  const auto target = std::filesystem::temp_directory_path() / "pagesift-bench-libreoffice-hundred.pdf";
  if (!std::filesystem::exists(target) && !(soffice_installed() && make_pdf(target))) return {};
  std::ifstream in(target, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The loaded document, or none (the state is then marked skipped).
std::optional<pagesift::fonts::testing::LoadedPdf> load_hundred(benchmark::State& state) {
  const std::string bytes = hundred_pages();
  if (bytes.empty()) {
    state.SkipWithError("LibreOffice is not installed: no 100-page PDF");
    return std::nullopt;
  }
  pagesift::fonts::testing::LoadedPdf pdf;
  pdf.document = std::move(
      pagesift::object::Document::load(std::make_shared<const std::string>(bytes), std::nullopt, true)
          .document);
  if (!pdf.document || pdf.document->pages().size() != 100) {
    state.SkipWithError("the generated PDF does not have 100 pages");
    return std::nullopt;
  }
  return pdf;
}

// The fonts alone: the document maps, then every page's font tables.
void BM_LibreOfficeHundredPageFonts(benchmark::State& state) {
  using namespace pagesift::fonts::testing;
  auto pdf = load_hundred(state);
  if (!pdf) return;
  std::size_t fonts = 0;
  for (auto _ : state) {
    pdf->table = pagesift::fonts::build_font_table(*pdf->document);
    for (std::uint32_t p = 1; p <= 100; ++p) {
      const auto page_fonts_of = page_fonts(pdf->document->page(p));
      fonts = std::max(fonts, page_fonts_of.size());
      auto tables = pagesift::fonts::build_page_font_tables(*pdf->document, page_fonts_of, pdf->fonts());
      benchmark::DoNotOptimize(tables);
    }
  }
  state.counters["fonts_per_page"] = static_cast<double>(fonts);
}
BENCHMARK(BM_LibreOfficeHundredPageFonts)->Unit(benchmark::kMillisecond);

// The same with every shown string decoded (each TJ element on its own).
void BM_LibreOfficeHundredPageStrings(benchmark::State& state) {
  using namespace pagesift::fonts::testing;
  auto pdf = load_hundred(state);
  if (!pdf) return;
  std::vector<std::vector<Shown>> pages;
  std::size_t strings = 0;
  for (std::uint32_t p = 1; p <= 100; ++p) {
    pages.push_back(shown_strings(page_content(pdf->document->page(p))));
    strings += pages.back().size();
  }
  std::size_t chars = 0;
  for (auto _ : state) {
    pdf->table = pagesift::fonts::build_font_table(*pdf->document);
    for (std::uint32_t p = 1; p <= 100; ++p) {
      const auto tables = pagesift::fonts::build_page_font_tables(
          *pdf->document, page_fonts(pdf->document->page(p)), pdf->fonts());
      for (const auto& s : pages[p - 1]) {
        if (auto t = pagesift::fonts::decode_shown_string(s.bytes, s.font, tables)) chars += t->size();
      }
    }
  }
  benchmark::DoNotOptimize(chars);
  state.counters["strings"] = static_cast<double>(strings);
}
BENCHMARK(BM_LibreOfficeHundredPageStrings)->Unit(benchmark::kMillisecond);

}  // namespace
