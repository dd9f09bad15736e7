// The whole-document pipeline over fake stages.
#include <gtest/gtest.h>

// GCC 12 reports copies of optional strings in these tests as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "support/fake_services.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

using testing::FakeServices;
using testing::text_item;
using Pages = std::vector<std::uint32_t>;

// The whole-document pipeline runs on small generated PDFs while its stages return prepared
// results, so each decision can be tested alone. A test sets the detection verdict and the text
// items, calls run, and then looks at both the result and what the fake recorded: extraction
// calls, detector inputs and markdown inputs. The cases follow the order of the work: detection,
// extraction with a possible second try, OCR decisions, then markdown. The last test uses the real
// stages on a fixture file.
std::string pdf_of(int pages) { return testing::build_pdf(testing::minimal_objects(pages)); }

// An unexpected error is printed and replaced by an empty result. Tests that expect an error call
// the pipeline directly, because here it would count as a failure.
PdfResult run(FakeServices& s, int pages, PdfOptions options = {}) {
  const std::string pdf = pdf_of(pages);
  auto r = process_pdf_with_services(testing::as_bytes(pdf), std::move(options), s);
  EXPECT_TRUE(r) << (r ? "" : display(r.error()));
  return r ? std::move(*r) : PdfResult{};
}

std::string words(std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += "plenty of ordinary words ";
  // The repeated phrase is cut to the exact byte count, so text lengths compared with thresholds
  // are precise. It is plain ASCII, so bytes and characters agree.
  out.resize(bytes);
  return out;
}

TEST(DocumentPipeline, DetectOnlyStopsAfterDetection) {
  FakeServices s;
  s.detection.title = "Title";
  s.detection.pages_needing_ocr = {2};
  s.visible.items = {text_item(1, words(1000))};
  PdfOptions o;
  o.mode = ProcessMode::DetectOnly;
  const PdfResult r = run(s, 2, o);
  // Text is available from the fake, so a count of zero proves that extraction was never asked
  // for, not that it found nothing.
  EXPECT_EQ(s.extract_calls, 0);
  EXPECT_EQ(r.pdf_type, PdfType::TextBased);
  EXPECT_FALSE(r.markdown);
  EXPECT_TRUE(r.layout.table_pages.empty());
  EXPECT_TRUE(r.font_stats.empty());
  EXPECT_FALSE(r.broken_font_encodings);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{2}));
  EXPECT_EQ(r.title, "Title");
  EXPECT_EQ(r.page_count, 2u);
}

TEST(DocumentPipeline, ScannedVerdictSkipsExtraction) {
  FakeServices s;
  s.detection.pdf_type = PdfType::Scanned;
  s.detection.pages_needing_ocr = {1, 2};
  // A flag set by detection must come out as a page diagnosis even though no text is ever
  // extracted.
  add_page_flag(s.detection.flags, 1, "scanned");
  const PdfResult r = run(s, 2);
  EXPECT_EQ(s.extract_calls, 0);
  EXPECT_EQ(r.pdf_type, PdfType::Scanned);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{1, 2}));
  EXPECT_EQ(r.page_diagnoses, (std::vector<PageDiagnosis>{{1, {"scanned"}}}));
}

TEST(DocumentPipeline, MixedWithOnlyLeadersUsesTheInvisibleLayer) {
  FakeServices s;
  s.detection.pdf_type = PdfType::Mixed;
  // Leader dots and fill-in lines in short runs: mostly not letters.
  for (int i = 0; i < 30; ++i) s.visible.items.push_back(text_item(1, i % 2 ? "._" : "_."));
  s.with_invisible.items = {text_item(1, words(800))};
  const PdfResult r = run(s, 1);
  // The first extraction gives only the leader runs and the second includes the invisible items;
  // both calls are counted.
  EXPECT_EQ(s.extract_calls, 2);
  ASSERT_TRUE(r.markdown);
  EXPECT_EQ(*r.markdown, words(800));
  EXPECT_EQ(r.pdf_type, PdfType::Mixed);
}

TEST(DocumentPipeline, MixedWhoseRetryFailsGoesOnWithoutText) {
  FakeServices s;
  s.detection.pdf_type = PdfType::Mixed;
  s.visible_error = PdfError::parse("x");
  s.invisible_error = PdfError::parse("y");
  const PdfResult r = run(s, 1);
  // The markdown is present but empty, unlike the modes and verdicts that leave it unset. The same
  // visible error in a text document, in the next test, ends the run.
  EXPECT_EQ(r.markdown, "");
}

TEST(DocumentPipeline, ExtractionErrorOfATextDocumentIsReturned) {
  FakeServices s;
  s.visible_error = PdfError::parse("broken content");
  const std::string pdf = pdf_of(1);
  auto r = process_pdf_with_services(testing::as_bytes(pdf), {}, s);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "PDF parsing error: broken content");
}

TEST(DocumentPipeline, SparseTextAsksForOcrOfThePagesWithoutText) {
  FakeServices sparse;
  sparse.visible.items = {text_item(1, words(300))};
  const PdfResult r = run(sparse, 10);
  // 300 bytes over ten pages is 30 a page and counts as sparse, while 600 bytes, 60 a page, does
  // not. Page 1 has the text, so it is left out of the list.
  EXPECT_EQ(r.pages_needing_ocr, (Pages{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(r.markdown);
  // Pages whose own text was read (a page number each) wait for no OCR.
  FakeServices numbered;
  // The ten page numbers add up to just 11 characters, far less than the sparse case, yet nothing
  // is listed because no page is without text.
  for (std::uint32_t p = 1; p <= 10; ++p) numbered.visible.items.push_back(text_item(p, std::to_string(p)));
  EXPECT_TRUE(run(numbered, 10).pages_needing_ocr.empty());
  FakeServices dense;
  dense.visible.items = {text_item(1, words(600))};
  EXPECT_TRUE(run(dense, 10).pages_needing_ocr.empty());
}

// Garbled runs beside a page's readable text are left out of it, and the
// page is named; the page itself needs no OCR.
TEST(DocumentPipeline, GarbledRunsBesideTextAreLeftOut) {
  FakeServices s;
  const std::string figures = "\xEF\x9C\xB3\xEF\x9C\xB0\xEF\x9C\xB5\xEF\x9C\xB1 \xEF\x9C\xB4\xEF\x9C\xB2";
  s.visible.items = {text_item(1, words(300)), text_item(1, figures + figures + figures),
                     text_item(2, words(600))};
  const PdfResult r = run(s, 2);
  ASSERT_TRUE(r.markdown);
  EXPECT_TRUE(r.pages_needing_ocr.empty());
  // This list is separate from the OCR list: page 1 lost some runs but kept 300 readable bytes.
  EXPECT_EQ(r.pages_with_unreadable_text, (Pages{1}));
  EXPECT_EQ(r.markdown->find("\xEF\x9C\xB0"), std::string::npos) << *r.markdown;
  EXPECT_NE(r.markdown->find(words(300).substr(0, 40)), std::string::npos) << *r.markdown;
}

TEST(DocumentPipeline, GarbageTextOfATextDocumentGoesToOcr) {
  FakeServices s;
  std::string junk;
  for (int i = 0; i < 40; ++i) junk += "@#%&!~^";
  s.visible.items = {text_item(1, junk), text_item(2, junk)};
  const PdfResult r = run(s, 2);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{1, 2}));
  EXPECT_FALSE(r.markdown);
  // The document keeps its TextBased type: the unusable text is blamed on the fonts, its pages go
  // to OCR and the markdown is withdrawn.
  EXPECT_TRUE(r.broken_font_encodings);
  EXPECT_EQ(r.pdf_type, PdfType::TextBased);
}

TEST(DocumentPipeline, GarbageTextOfAMixedDocumentBecomesScanned) {
  FakeServices s;
  s.detection.pdf_type = PdfType::Mixed;
  std::string junk;
  for (int i = 0; i < 40; ++i) junk += "@#%&!~^ ";
  s.visible.items = {text_item(1, words(50))};
  s.visible.items.push_back(text_item(1, junk));
  // Without this copy the retry would return different items and the verdict would no longer
  // depend on the junk alone.
  s.with_invisible = s.visible;  // the second extraction is no better
  const PdfResult r = run(s, 1);
  EXPECT_EQ(r.pdf_type, PdfType::Scanned);
  // The confidence is replaced together with the type when the verdict changes.
  EXPECT_FLOAT_EQ(r.confidence, 0.95f);
  EXPECT_FALSE(r.markdown);
}

TEST(DocumentPipeline, GlyphIdPagesAreListedAndAllOfThemWithdrawTheText) {
  FakeServices s;
  s.visible.items = {text_item(1, words(700))};
  // All three pages are marked, which withdraws the markdown even though page 1 has 700 readable
  // bytes. Below, one marked page of three is listed and the markdown stays.
  s.visible.gid_pages = {1, 2, 3};
  const PdfResult r = run(s, 3);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{1, 2, 3}));
  EXPECT_FALSE(r.markdown);
  FakeServices some;
  some.visible.items = {text_item(1, words(700))};
  some.visible.gid_pages = {2};
  const PdfResult r2 = run(some, 3);
  EXPECT_EQ(r2.pages_needing_ocr, (Pages{2}));
  EXPECT_TRUE(r2.markdown);
}

TEST(DocumentPipeline, PageFilterDecidesWhatReachesTablesAndMarkdown) {
  FakeServices s;
  s.visible.items = {text_item(1, "one " + words(600)), text_item(2, "two " + words(600)),
                     text_item(3, "three " + words(600))};
  PdfOptions o;
  // The filter counts pages from one, so 2 picks the second page.
  o.page_filter = std::set<std::uint32_t>{2};
  const PdfResult r = run(s, 3, o);
  ASSERT_EQ(s.markdown_inputs.size(), 1u);
  // Checking the size first keeps the indexing below within bounds if the filter lets nothing
  // through.
  ASSERT_EQ(s.markdown_inputs[0].size(), 1u);
  EXPECT_EQ(s.markdown_inputs[0][0].page, 2u);
  for (const auto& input : s.detector_inputs) {
    for (const auto& item : input) EXPECT_EQ(item.page, 2u);
  }
  FakeServices none;
  none.visible.items = s.visible.items;
  PdfOptions empty;
  // An empty set selects no page, unlike an unset filter, which selects them all; the markdown
  // then exists but is empty.
  empty.page_filter = std::set<std::uint32_t>{};
  const PdfResult r2 = run(none, 3, empty);
  EXPECT_EQ(r2.markdown, "");
}

TEST(DocumentPipeline, PagesFromDetectorAndGarbledTestAppearOnce) {
  FakeServices s;
  s.detection.pages_needing_ocr = {2};
  s.visible.items = {text_item(1, words(700)), text_item(2, "\xEE\x80\x81\xEE\x80\x82\xEE\x80\x83")};
  const PdfResult r = run(s, 2);
  // Page 2 is named by the detector and again by the garbled-text test, and the two lists are
  // merged without a duplicate.
  EXPECT_EQ(r.pages_needing_ocr, (Pages{2}));
  EXPECT_EQ(r.page_diagnoses, (std::vector<PageDiagnosis>{{2, {"suspected_garbled_text"}}}));
  EXPECT_TRUE(r.broken_font_encodings);
}

TEST(DocumentPipeline, GarbageOnDetectorPagesIsRemoved) {
  FakeServices s;
  s.detection.pages_needing_ocr = {2};
  std::string debris;
  for (int i = 0; i < 10; ++i) debris += "\xC3\x83\xC2\xA9";
  s.visible.items = {text_item(1, words(700)), text_item(2, debris)};
  const PdfResult r = run(s, 2);
  ASSERT_TRUE(r.markdown);
  // Page 1 still gives markdown, so the check proves that page 2's text was taken out of it, not
  // that the output was empty.
  EXPECT_EQ(r.markdown->find("\xC3\x83"), std::string::npos);
  EXPECT_EQ(r.page_diagnoses, (std::vector<PageDiagnosis>{{2, {"suspected_garbled_text"}}}));
}

TEST(DocumentPipeline, FontCountersListOnlyFontsWithProblems) {
  FakeServices s;
  s.visible.items = {text_item(1, words(700))};
  // Font A has only its first counter set and is not listed; a nonzero second or third counter is
  // enough to list B or C.
  s.visible.font_counters = {{"A", {5, 0, 0}}, {"B", {5, 1, 0}}, {"C", {0, 0, 2}}};
  const PdfResult r = run(s, 1);
  ASSERT_EQ(r.font_stats.size(), 2u);
  EXPECT_EQ(r.font_stats[0].font_name, "B");
  EXPECT_EQ(r.font_stats[1].font_name, "C");
  EXPECT_TRUE(r.broken_font_encodings);
}

TEST(DocumentPipeline, AnalyzeModeMakesNoMarkdown) {
  FakeServices s;
  s.visible.items = {text_item(1, words(700))};
  PdfOptions o;
  o.mode = ProcessMode::Analyze;
  const PdfResult r = run(s, 1, o);
  EXPECT_FALSE(r.markdown);
  // The markdown stage is not called at all, so the missing text is not a result thrown away
  // afterwards.
  EXPECT_TRUE(s.markdown_inputs.empty());
}

TEST(DocumentPipeline, DetectionErrorIsReturned) {
  FakeServices s;
  s.detection_error = PdfError::invalid_structure();
  const std::string pdf = pdf_of(1);
  // The error must reach the caller with its kind unchanged, so the check looks at the kind and
  // not at the message.
  auto r = process_pdf_with_services(testing::as_bytes(pdf), {}, s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PdfErrorKind::InvalidStructure);
}

TEST(AnalyserEntry, RealFilesRunThroughTheBuiltStages) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("letter.pdf")));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->page_count, 3u);
  EXPECT_EQ(r->title, "A letter in three pages");
  EXPECT_EQ(r->author, "Ostrel tests");
  // Input that is not a PDF is refused with a message naming what it looks like.
  const auto not_pdf = process_pdf(testing::as_bytes(std::string("<html></html>")));
  ASSERT_FALSE(not_pdf);
  EXPECT_EQ(display(not_pdf.error()), "Not a PDF: file appears to be HTML");
}

}  // namespace
}  // namespace pagesift
