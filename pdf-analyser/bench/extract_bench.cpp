// Content extraction: a 100-page text document, forms of many fields, and
// single pages with many glyph runs to show that the interpreter stays
// linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "extractor/content_stream.h"
#include "extractor/extractor.h"
#include "extractor/underline.h"
#include "fonts/fonts.h"
#include "object/document.h"
#include "support/form_pages.h"

namespace {

std::string pdf_of(const std::vector<std::string>& bodies) {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    const std::string n = std::to_string(off);
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A page of running text as word processors write it: 50 lines of about 12
// words, each line a TJ array with kerning and word gaps.
std::string text_page(int page) {
  std::string c = "BT /F1 10 Tf 12 TL 72 750 Td\n";
  for (int line = 0; line < 50; ++line) {
    c += "[(Page) -250 (" + std::to_string(page) + ") -250 (line) -250 (" + std::to_string(line) +
         ") -250 (of) -250 (a) -250 (long) -250 (T) 80 (ext) -250 (about) -250 (nothing) -250 (much) -250 "
         "(at) -250 (all.)] TJ T*\n";
  }
  return c + "ET";
}

std::string text_document(int pages) {
  std::vector<std::string> bodies;
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                   " /Resources << /Font << /F1 3 0 R >> >> >>");
  std::string widths;
  for (int i = 32; i <= 126; ++i) widths += std::to_string(400 + (i * 37) % 300) + " ";
  bodies.push_back(
      "<< /Type /Font /Subtype /TrueType /BaseFont /Serif /FirstChar 32 /LastChar 126 /Widths [" + widths +
      "] >>");
  for (int i = 0; i < pages; ++i) {
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                     std::to_string(5 + 2 * i) + " 0 R >>");
    const std::string content = text_page(i + 1);
    bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                     "\nendstream");
  }
  return pdf_of(bodies);
}

// Extracts every page of `pdf` per iteration.
void extract_all(benchmark::State& state, const std::string& pdf) {
  const auto bytes = std::make_shared<const std::string>(pdf);
  auto loaded = pagesift::object::Document::load(bytes, std::nullopt, true);
  std::size_t items = 0;
  for (auto _ : state) {
    // The font table is built per call, as the analyser does.
    const auto table = pagesift::fonts::build_font_table(*loaded.document);
    auto r = pagesift::extractor::extract_pages(
        *loaded.document, std::nullopt, pagesift::extractor::InterpretOptions{600}, nullptr, false,
        dynamic_cast<const pagesift::fonts::DocumentFonts*>(table.get()));
    items = r ? r->extraction.items.size() : 0;
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
}

void BM_Extract100PageTextDocument(benchmark::State& state) { extract_all(state, text_document(100)); }
BENCHMARK(BM_Extract100PageTextDocument)->Unit(benchmark::kMillisecond);

// Forms of many fields: a page of 10,000 widgets whose resources already use
// the names their appearances might take, and 100,000 fields that carry
// only their values. Both stay linear in the number of fields.
void BM_ExtractPageOf10000Widgets(benchmark::State& state) {
  extract_all(state, pagesift::testing::widget_page(10'000, true));
}
BENCHMARK(BM_ExtractPageOf10000Widgets)->Unit(benchmark::kMillisecond);

void BM_Extract100000FlatFields(benchmark::State& state) {
  extract_all(state, pagesift::testing::field_pages(100, 1'000));
}
BENCHMARK(BM_Extract100000FlatFields)->Unit(benchmark::kMillisecond);

// One page of `n` glyph runs: lines of 40 runs, each run its own item.
void BM_GlyphRunsOnOnePage(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string c = "BT /F1 8 Tf 10 TL 10 780 Td\n";
  for (std::size_t i = 0; i < n; i += 40) {
    c += "[";
    for (std::size_t k = i; k < i + 40 && k < n; ++k) c += "(w" + std::to_string(k % 10) + ") -1000 ";
    c += "] TJ T*\n";
  }
  c += "ET";
  std::size_t items = 0;
  for (auto _ : state) {
    auto r = pagesift::extractor::interpret_content(c, 1, pagesift::extractor::InterpretOptions{600});
    items = r ? r->items.size() : 0;
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GlyphRunsOnOnePage)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// The underline pass on a page of `n` underlined words, one thin rule each,
// in lines of 8 words: the rules are tested against their neighbours only.
void BM_UnderlinesOnOnePage(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<pagesift::TextItem> words;
  std::vector<pagesift::extractor::StrokedSegment> rules;
  for (std::size_t i = 0; i < n; ++i) {
    pagesift::TextItem t;
    t.text = "word";
    t.x = 50 + 60.0f * static_cast<float>(i % 8);
    t.y = 780 - 12.0f * static_cast<float>(i / 8);
    t.width = 40;
    t.height = 10;
    t.font_size = 10;
    words.push_back(t);
    rules.push_back({t.x, t.y - 2, t.x + 40, t.y - 2, 0.5f, 1});
  }
  for (auto _ : state) {
    auto items = words;
    pagesift::extractor::mark_decorations(items, 1, rules, {});
    benchmark::DoNotOptimize(items.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnderlinesOnOnePage)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();
