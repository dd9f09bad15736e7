// Type detection on generated 100-page documents: text pages (the sample is
// examined) and scanned pages (every page is listed and flagged).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "detector/detector.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace {

// The ' operator moves down by the 14-unit leading before it shows its string, so the first line
// sits at 706 and the fortieth at 720 - 40 * 14 = 160, still on the page.
std::string text_content(int page) {
  std::string c = "BT /F1 11 Tf 72 720 Td 14 TL\n";
  for (int line = 0; line < 40; ++line)
    c += "(Page " + std::to_string(page) + " line " + std::to_string(line) +
         ": the committee reviews the annual budget report) '\n";
  return c + "ET\n";
}

// Pages are objects 3.. ; each page is followed by its content (and image).
std::string document(int pages, bool scanned) {
  std::vector<std::string> bodies;
  bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  const int per_page = scanned ? 3 : 2;
  // The font comes after all the pages, so its number is known before any page is written: 203 for
  // 100 text pages, 303 for 100 scanned ones. References rely on the order of bodies, so a new
  // object per page means changing per_page too.
  const int font = 3 + pages * per_page;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + per_page * i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    const int self = 3 + per_page * i;
    std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
    // Scanned pages name only their image, two objects after the page: the second page is object
    // 6, its content 7 and its image 8.
    if (scanned) resources = "/XObject << /Im0 " + std::to_string(self + 2) + " 0 R >>";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
                     " >> /Contents " + std::to_string(self + 1) + " 0 R >>");
    if (scanned) {
      bodies.push_back(pagesift::testing::stream_body("", "q 612 0 0 792 0 0 cm /Im0 Do Q"));
      bodies.push_back(pagesift::testing::stream_body(
          "/Type /XObject /Subtype /Image /Width 2550 /Height 3300 /ColorSpace /DeviceGray "
          "/BitsPerComponent 1 /Filter /CCITTFaxDecode",
          std::string(4000, '\x55')));
    } else {
      bodies.push_back(pagesift::testing::stream_body("", text_content(i + 1)));
    }
  }
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return pagesift::testing::build_pdf(bodies);
}

void run(benchmark::State& state, bool scanned) {
  // Building and loading happen once, ahead of the timed loop, so only detection is measured.
  auto doc = pagesift::xref_repair::load_once(std::make_shared<const std::string>(document(100, scanned)),
                                              std::nullopt);
  if (!doc) {
    state.SkipWithError("document did not load");
    // SkipWithError does not leave the function, so this return keeps the null document from being
    // dereferenced below.
    return;
  }
  for (auto _ : state) {
    // The 100 here must match the page count passed to document above.
    auto r = pagesift::detector::detect_pdf_type(*doc, 100, {});
    benchmark::DoNotOptimize(r);
  }
}

void BM_DetectText100Pages(benchmark::State& state) { run(state, false); }
void BM_DetectScanned100Pages(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_DetectText100Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectScanned100Pages)->Unit(benchmark::kMillisecond);
