// A 100-page text PDF to Markdown: the whole road, then each stage alone
// (loading, fonts, extraction, layout, writing) over the same file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "layout/layout.h"
#include "lib/services.h"
#include "markdown/writer.h"
#include "pagesift/analyser.h"
#include "xref_repair/repair.h"

namespace {

// Parentheses delimit a PDF literal string and a backslash starts an escape in it, so each gets a
// backslash in front: "a(b" becomes "a\(b". Other bytes pass through unchanged.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Every page: a running head, a section heading, 45 lines of body text and
// a page number, set in the standard Helvetica fonts.
const std::string& hundred_page_pdf() {
  // Built on the first call and kept until the program ends, so every benchmark reads the same
  // bytes and the returned reference stays valid.
  static const std::string pdf = [] {
    const int pages = 100;
    std::vector<std::string> bodies;
    bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // An object's number is its index in bodies plus one. Catalog, page tree and two fonts take 1
    // to 4, so page i is object 5 + 2i and its contents 6 + 2i: 5 and 6 for the first page, 203
    // and 204 for the last. Adding a body before the pages means shifting these numbers and the
    // references below.
    for (int i = 0; i < pages; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    bodies.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < pages; ++i) {
      bodies.push_back(
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
          "/F2 4 0 R >> >> /Contents " +
          std::to_string(6 + 2 * i) + " 0 R >>");
      // BT resets the text position, so the Td in each block counts from the page origin and the
      // blocks don't depend on one another.
      std::string c = "BT /F1 9 Tf 72 770 Td (Ostrel benchmark document, running head) Tj ET\n";
      c += "BT /F2 16 Tf 72 730 Td (" + std::to_string(i + 1) + ". Section of page " + std::to_string(i + 1) +
           ") Tj ET\n";
      // T* moves down by the leading of 13.5, so the 45th line sits at 700 - 44 * 13.5 = 106, well
      // above the page number at 40.
      c += "BT /F1 10 Tf 13.5 TL 72 700 Td\n";
      for (int k = 0; k < 45; ++k) {
        c += "(" +
             escape("Line " + std::to_string(k) + " of the body text on this page goes on with more words") +
             ") Tj T*\n";
      }
      c += "ET\nBT /F1 9 Tf 303 40 Td (" + std::to_string(i + 1) + ") Tj ET\n";
      // Length counts the content alone; the line end before endstream is not part of it.
      bodies.push_back("<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream");
    }
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      // Taken before the object is appended, so it points at the first digit of the object's
      // number; the first one is 9, the length of the header line.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
      const std::string n = std::to_string(off);
      // Zero padding to ten digits and the space before the line end make every entry exactly 20
      // bytes, as the table format requires. Offset 9 becomes "0000000009 00000 n".
      out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }();
  return pdf;
}

// The span owns nothing; it may be returned because it views the static string.
std::span<const std::uint8_t> bytes() {
  const std::string& s = hundred_page_pdf();
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void BM_Pdf100PagesEndToEnd(benchmark::State& state) {
  for (auto _ : state) {
    auto r = pagesift::process_pdf(bytes());
    if (!r || !r->markdown || r->markdown->empty()) state.SkipWithError("no Markdown");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Pdf100PagesEndToEnd)->Unit(benchmark::kMillisecond);

void BM_Pdf100PagesLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pagesift::load_document(hundred_page_pdf(), std::nullopt));
}
BENCHMARK(BM_Pdf100PagesLoad)->Unit(benchmark::kMillisecond);

void BM_Pdf100PagesFonts(benchmark::State& state) {
  // Loaded ahead of the loop, so only building the font table is timed.
  auto loaded = pagesift::load_document(hundred_page_pdf(), std::nullopt);
  for (auto _ : state)
    benchmark::DoNotOptimize(pagesift::default_services().build_font_table(loaded->document));
}
BENCHMARK(BM_Pdf100PagesFonts)->Unit(benchmark::kMillisecond);

// Gives the layout and writer benchmarks their input, with the same switches as the extraction
// benchmark. A failed extraction becomes an empty result, which the layout benchmark reports as an
// error.
pagesift::Extraction extracted(const pagesift::object::Document& doc) {
  auto& s = pagesift::default_services();
  auto fonts = s.build_font_table(doc);
  auto ex =
      s.extract_text_items(doc, *fonts, std::nullopt, pagesift::ExtractSwitches{600, false, true}, nullptr);
  return ex ? std::move(*ex) : pagesift::Extraction{};
}

void BM_Pdf100PagesExtraction(benchmark::State& state) {
  auto loaded = pagesift::load_document(hundred_page_pdf(), std::nullopt);
  auto& s = pagesift::default_services();
  auto fonts = s.build_font_table(loaded->document);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.extract_text_items(loaded->document, *fonts, std::nullopt,
                                                  pagesift::ExtractSwitches{600, false, true}, nullptr));
  }
}
BENCHMARK(BM_Pdf100PagesExtraction)->Unit(benchmark::kMillisecond);

void BM_Pdf100PagesLayout(benchmark::State& state) {
  auto loaded = pagesift::load_document(hundred_page_pdf(), std::nullopt);
  const auto ex = extracted(loaded->document);
  if (ex.items.empty()) state.SkipWithError("no items");
  for (auto _ : state) {
    // Collected anew on each pass because the next call moves the items out; the extraction itself
    // stays untouched for the following pass.
    auto info = pagesift::layout::collect_page_layout_info(ex.items, 100);
    benchmark::DoNotOptimize(pagesift::layout::reading_order(std::move(info.items), {}, {}, {}, {}, false));
  }
}
BENCHMARK(BM_Pdf100PagesLayout)->Unit(benchmark::kMillisecond);

// The writer as the pipeline calls it: reading order, furniture and the
// line converter over the kept items.
void BM_Pdf100PagesWriter(benchmark::State& state) {
  auto loaded = pagesift::load_document(hundred_page_pdf(), std::nullopt);
  const auto ex = extracted(loaded->document);
  const auto info = pagesift::layout::collect_page_layout_info(ex.items, 100);
  pagesift::MarkdownContext context;
  // The context holds only a pointer to the marks, so info has to live as long as the context is
  // in use. The marks and the items passed below come from the same collection.
  context.layout_marks = &info.marks;
  context.page_count = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pagesift::markdown::convert_to_markdown(info.items, {}, {}, {}, context));
  }
}
BENCHMARK(BM_Pdf100PagesWriter)->Unit(benchmark::kMillisecond);

}  // namespace
