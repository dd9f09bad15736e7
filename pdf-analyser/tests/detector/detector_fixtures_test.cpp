// Verdicts on documents made by real producers (see the fixtures' script).
#include <gtest/gtest.h>

#include <memory>

#include "detector/detector.h"
#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::detector {
namespace {

object::Document open(const std::string& name) {
  auto doc = xref_repair::load_once(std::make_shared<const std::string>(testing::fixture("detector/" + name)),
                                    std::nullopt);
  EXPECT_TRUE(doc) << name;
  return std::move(*doc);
}

DetectionResult detect(const std::string& name, DetectorOptions options = {}) {
  const object::Document doc = open(name);
  return detect_pdf_type(doc, static_cast<std::uint32_t>(doc.pages().size()), options);
}

using Flags = std::vector<std::string>;

struct Case {
  const char* file;
  PdfType type;
  float confidence;
  std::vector<std::uint32_t> ocr_pages;
  PageFlags flags;
  bool ocr_recommended;
};

TEST(DetectorFixtures, VerdictConfidenceAndFlags) {
  const Case cases[] = {
      {"text_9_pages.pdf", PdfType::TextBased, 1.0f, {}, {}, false},
      {"scanned.pdf",
       PdfType::Scanned,
       0.95f,
       {1, 2, 3},
       {{1, {"scanned"}}, {2, {"scanned"}}, {3, {"scanned"}}},
       true},
      // The hidden text layer counts as text operations: image-based, not scanned.
      {"ocr_layer.pdf",
       PdfType::ImageBased,
       0.8f,
       {1, 2},
       {{1, {"invisible_text_layer"}}, {2, {"invisible_text_layer"}}},
       true},
      {"vector_text.pdf", PdfType::ImageBased, 0.8f, {1}, {{1, {"vector_text"}}}, true},
      {"mixed.pdf", PdfType::Mixed, 0.5f + 0.3f * (1 - 1 / 4.f), {2}, {{2, {"scanned"}}}, true},
      {"identity_h_no_tounicode.pdf",
       PdfType::TextBased,
       1.0f,
       {1, 2},
       {{1, {"suspected_garbled_text"}}, {2, {"suspected_garbled_text"}}},
       false},
      {"zero_pages.pdf", PdfType::Scanned, 0.9f, {}, {}, true},
      // Three lines under a large picture that covers less than half the page
      // are text; the same few lines stamped on a scan are not.
      {"picture_with_caption.pdf", PdfType::TextBased, 1.0f, {}, {}, false},
      {"stamped_scan.pdf", PdfType::ImageBased, 0.8f, {1}, {{1, {"scanned"}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const DetectionResult r = detect(c.file);
    EXPECT_EQ(r.pdf_type, c.type);
    EXPECT_FLOAT_EQ(r.confidence, c.confidence);
    EXPECT_EQ(r.pages_needing_ocr, c.ocr_pages);
    EXPECT_EQ(r.page_flags, c.flags);
    EXPECT_EQ(r.ocr_recommended, c.ocr_recommended);
  }
}

TEST(DetectorFixtures, EvidenceOfAnInvisibleTextLayer) {
  const object::Document doc = open("ocr_layer.pdf");
  const PageEvidence e = scan_page_resources(doc, doc.pages()[0]);
  EXPECT_EQ(e.text_ops, 30u);
  EXPECT_EQ(e.executed_text_ops, 30u);
  EXPECT_EQ(e.hidden_text_ops, 30u);
  EXPECT_TRUE(e.covering_image);
  EXPECT_TRUE(e.text_under_image);
  EXPECT_TRUE(e.images);
  EXPECT_TRUE(e.template_page);  // 850 x 1100 pixels
  EXPECT_EQ(e.image_area, 850u * 1100u);
  EXPECT_TRUE(e.decodable_fonts);
}

TEST(DetectorFixtures, ScanUntilScannedStopsAtTheFirstScannedPage) {
  DetectorOptions options;
  options.scan.value = DetectionScan::Full{};
  EXPECT_EQ(detect("mixed.pdf", options).pages_scanned, 2u);
  options.scan.value = DetectionScan::Exhaustive{};
  EXPECT_EQ(detect("mixed.pdf", options).pages_scanned, 4u);
}

TEST(DetectorFixtures, InformationStrings) {
  const DetectionResult r = detect("text_9_pages.pdf");
  EXPECT_EQ(r.page_count, 9u);
  EXPECT_EQ(r.producer, "ReportLab PDF Library - www.reportlab.com");
  EXPECT_FALSE(detect("zero_pages.pdf").title.has_value());
}

}  // namespace
}  // namespace pagesift::detector

namespace pagesift::detector {
namespace {

// A map that swaps letters gives Latin text with the wrong letter statistics:
// the detector's font tests pass (the map parses), the text-quality tests on
// the extracted text flag both pages.
TEST(DetectorFixtures, ScrambledToUnicodeIsSuspectedGarbled) {
  const DetectionResult d = detect("garbled_tounicode.pdf");
  EXPECT_EQ(d.pdf_type, PdfType::TextBased);
  EXPECT_TRUE(d.page_flags.empty());

  const std::string bytes = testing::fixture("detector/garbled_tounicode.pdf");
  const auto r = process_pdf(testing::as_bytes(bytes));
  ASSERT_TRUE(r) << display(r.error());
  ASSERT_TRUE(r->markdown);
  EXPECT_NE(r->markdown->find("Tpx jmsrf wckov"), std::string::npos);  // "The quick brown", scrambled
  EXPECT_TRUE(r->broken_font_encodings);
  const std::vector<PageDiagnosis> expected = {{1, {"suspected_garbled_text"}},
                                               {2, {"suspected_garbled_text"}}};
  EXPECT_EQ(r->page_diagnoses, expected);
  EXPECT_EQ(r->pages_needing_ocr, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace pagesift::detector
