// Chosen pages analysed one by one.
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "lib/pipeline.h"
#include "support/fake_services.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

using testing::FakeServices;
using testing::text_item;
using Pages = std::vector<std::uint32_t>;

// Chosen pages are run through the page-by-page entry point with fake stages, checking which need
// OCR, which reason is given and what text comes back. Each test fills a FakeServices with text
// items and per-page scan facts, then run builds a PDF of the wanted length and returns the
// result. Requested indices count from zero, while items, table pages and the OCR list count from
// one. The later part checks the resizing of invisible text on a plain list of items, with no
// document at all.
const std::string kClean = "A page of plain readable words.";

// No indices (nullopt) means every page, while an empty list means none. A failure is recorded by
// EXPECT_TRUE and an empty result is returned, so tests that index pages can check the size first.
PagesResult run(FakeServices& s, int pages, std::optional<std::vector<std::uint32_t>> indices) {
  const std::string pdf = testing::build_pdf(testing::minimal_objects(pages));
  auto r = process_pdf_pages_with_services(testing::as_bytes(pdf), std::move(indices), s);
  EXPECT_TRUE(r);
  return r ? std::move(*r) : PagesResult{};
}

// Page objects are 3, 4, … in the built files.
object::ObjectId page_object(std::uint32_t page) { return {page + 2, 0}; }

TEST(PageSelection, IndexPastTheLastPageNeedsOcr) {
  FakeServices s;
  const PagesResult r = run(s, 5, std::vector<std::uint32_t>{7});
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(r.pages[0].page_index, 7u);
  EXPECT_TRUE(r.pages[0].needs_ocr);
  EXPECT_FALSE(r.pages[0].reason);
  // Index 7 is reported as page 8 even though the document has five pages.
  EXPECT_EQ(r.pages_needing_ocr, (Pages{8}));
}

TEST(PageSelection, LargestIndexDoesNotWrapToPageZero) {
  FakeServices s;
  const PagesResult r = run(s, 2, std::vector<std::uint32_t>{UINT32_MAX});
  // Adding one to the largest index would give 0; the page number stays at the maximum instead.
  EXPECT_EQ(r.pages_needing_ocr, (Pages{UINT32_MAX}));
}

TEST(PageSelection, ScannedTemplatePagesByTheirTextOperators) {
  FakeServices s;
  s.visible.items = {text_item(1, kClean), text_item(2, kClean)};
  // The two scans differ only in their first number, 3 against 60. The low one makes the page
  // scanned and drops its readable text; the high one keeps the text.
  s.scans[page_object(1)] = PageScan{3, 0, 0, true, true, false, false, false};
  s.scans[page_object(2)] = PageScan{60, 0, 0, true, true, false, false, false};
  const PagesResult r = run(s, 2, std::vector<std::uint32_t>{0, 1});
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].reason, "scanned");
  EXPECT_TRUE(r.pages[0].needs_ocr);
  EXPECT_TRUE(r.pages[0].markdown.empty());
  EXPECT_FALSE(r.pages[1].needs_ocr);
  EXPECT_EQ(r.pages[1].markdown, kClean);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{1}));
  EXPECT_EQ(r.page_diagnoses, (std::vector<PageDiagnosis>{{1, {"scanned"}}}));
}

TEST(PageSelection, InvisibleLayerIsTheFirstReason) {
  FakeServices s;
  s.visible.items = {text_item(1, kClean)};
  s.scans[page_object(1)] = PageScan{3, 1, 0, true, false, true, true, false};
  const PagesResult r = run(s, 1, std::vector<std::uint32_t>{0});
  // The page carries only the first reason, while its diagnosis lists all three in order.
  EXPECT_EQ(r.pages[0].reason, "invisible_text_layer");
  EXPECT_EQ(r.page_diagnoses,
            (std::vector<PageDiagnosis>{{1, {"invisible_text_layer", "scanned", "vector_text"}}}));
}

TEST(PageSelection, BlankOrGlyphIdPagesNeedOcrWithoutAReason) {
  FakeServices s;
  s.visible.items = {text_item(1, "  \n "), text_item(2, kClean)};
  s.visible.gid_pages = {2};
  // Page 1 has only whitespace, page 2 is listed for glyph ids despite its readable text, and page
  // 3 has no items. All three share the same scan, so the scan does not explain any difference.
  for (std::uint32_t p = 1; p <= 3; ++p)
    s.scans[page_object(p)] = PageScan{20, 0, 60, false, true, false, false, false};
  const PagesResult r = run(s, 3, std::vector<std::uint32_t>{0, 1, 2});
  for (const auto& page : r.pages) {
    EXPECT_TRUE(page.needs_ocr) << page.page_index;
    EXPECT_FALSE(page.reason);
  }
  EXPECT_EQ(r.pages_needing_ocr, (Pages{1, 2, 3}));
  EXPECT_TRUE(r.page_diagnoses.empty());
}

// Neither a text operator nor an image: drawings only, nothing to recognise.
TEST(PageSelection, PagesWithoutTextOrImagesAreMarkedNoText) {
  FakeServices s;
  s.scans[page_object(2)] = PageScan{0, 1, 0, false, false, false, false, false};
  const PagesResult r = run(s, 2, std::vector<std::uint32_t>{0, 1});
  ASSERT_EQ(r.pages.size(), 2u);
  // Page 1 has no scan entry of its own and gets the reason; page 2's entry takes the reason away
  // but not the need for OCR.
  EXPECT_EQ(r.pages[0].reason, "no_text");
  EXPECT_FALSE(r.pages[1].reason);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{1, 2}));
}

// A scan with its recognised text drawn invisibly on top: the layer is the
// page's text.
TEST(PageSelection, AnInvisibleTextLayerOverTheScanIsThePagesText) {
  FakeServices s;
  // Visible extraction stays empty, so the text of page 1 can only come from the extraction that
  // includes invisible items. Page 2 has the same scan but no such text, and so still needs OCR.
  s.with_invisible.items = {text_item(1, kClean)};
  s.scans[page_object(1)] = PageScan{30, 1, 0, true, true, true, false, false};
  s.scans[page_object(2)] = PageScan{30, 1, 0, true, true, true, false, false};
  const PagesResult r = run(s, 2, std::vector<std::uint32_t>{0, 1});
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_FALSE(r.pages[0].needs_ocr);
  EXPECT_EQ(r.pages[0].markdown, kClean);
  EXPECT_TRUE(r.pages[1].needs_ocr);
  EXPECT_EQ(r.pages[1].reason, "invisible_text_layer");
  EXPECT_EQ(r.pages_needing_ocr, (Pages{2}));
}

TEST(PageSelection, GarbledPagesAreFlagged) {
  FakeServices s;
  std::string debris;
  for (int i = 0; i < 10; ++i) debris += "\xC3\x83\xC2\xA9";
  s.visible.items = {text_item(1, debris), text_item(2, "\xEE\x80\x81\xEE\x80\x82\xEE\x80\x83")};
  const PagesResult r = run(s, 2, std::nullopt);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].reason, "suspected_garbled_text");
  EXPECT_EQ(r.pages[1].reason, "suspected_garbled_text");
}

TEST(PageSelection, RepeatedIndicesAreAnalysedAgain) {
  FakeServices s;
  // A repeated index gives two page results and two entries in the OCR list, so neither is a set.
  const PagesResult r = run(s, 2, std::vector<std::uint32_t>{1, 1});
  EXPECT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages_needing_ocr, (Pages{2, 2}));
}

TEST(PageSelection, EmptyRequestStillMeasuresTheDocument) {
  FakeServices s;
  s.visible.items = {text_item(1, kClean), text_item(2, kClean)};
  s.tables = [](int detector, const std::vector<TextItem>&, std::uint32_t page) {
    // Only detector 2 on page 2 reports a table, so the result shows that later detectors and
    // pages are still consulted when no page was asked for.
    return detector == 2 && page == 2 ? std::vector<Table>{Table{page, 2, 2, false}} : std::vector<Table>{};
  };
  const PagesResult r = run(s, 2, std::vector<std::uint32_t>{});
  EXPECT_TRUE(r.pages.empty());
  EXPECT_EQ(r.table_pages, (Pages{2}));
  EXPECT_TRUE(r.is_complex);
}

TEST(PageSelection, RealFileWithExtractedTextNeedsNoOcr) {
  const auto r = process_pdf_pages(testing::as_bytes(testing::fixture("letter.pdf")), std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->pages_needing_ocr.empty());
}

}  // namespace
}  // namespace pagesift

namespace pagesift {
namespace {

// A recogniser's invisible glyphs sized above their line pitch are brought
// to typeset proportions; glyphs that already fit, visible text, other pages
// and a page of too few lines to measure keep their sizes.
TEST(TextLayerSizes, FitTheLinePitchKeepingTheirProportions) {
  // Height starts equal to the font size, so a resize that changes only one of them shows up. Mode
  // 3 is PDF's invisible text rendering mode.
  const auto item = [](std::uint32_t page, float y, float size, std::uint8_t mode) {
    TextItem it = testing::text_item(page, "words", 72);
    it.y = y;
    it.font_size = size;
    it.height = size;
    it.render_mode = mode;
    return it;
  };
  std::vector<TextItem> items;
  // Page 1: a heading and body lines 12 apart in 15-point invisible text.
  items.push_back(item(1, 760, 20, 3));
  for (int k = 0; k < 6; ++k) items.push_back(item(1, 730.0f - 12.0f * k, 15, 3));
  // Page 2: 9-point invisible text 12 apart already fits.
  for (int k = 0; k < 4; ++k) items.push_back(item(2, 700.0f - 12.0f * k, 9, 3));
  // Page 3: visible text; page 4: two lines only; page 5: not a layer page.
  for (int k = 0; k < 4; ++k) items.push_back(item(3, 700.0f - 12.0f * k, 15, 0));
  for (int k = 0; k < 2; ++k) items.push_back(item(4, 700.0f - 12.0f * k, 15, 3));
  for (int k = 0; k < 4; ++k) items.push_back(item(5, 700.0f - 12.0f * k, 15, 3));
  // Page 5 holds the same kind of text as page 1 but is left out of the list, so its size must
  // stay at 15.
  fit_text_layer_sizes(items, {1, 2, 3, 4});
  // Body text of 15 on a 12-point pitch becomes 10, a factor of 2/3. The heading shares that
  // factor and goes from 20 to about 13.33, keeping its ratio to the body.
  EXPECT_NEAR(items[0].font_size, 20.0f * 10.0f / 15.0f, 1e-3);
  for (const auto& it : items) {
    SCOPED_TRACE(it.page);
    // The limit of 750 leaves out the heading at 760, which has its own check above.
    if (it.page == 1 && it.y < 750) {
      EXPECT_NEAR(it.font_size, 10.0f, 1e-3);
      EXPECT_NEAR(it.height, 10.0f, 1e-3);
    } else if (it.page == 2) {
      // Sizes that must not change are compared exactly; the rescaled ones need a tolerance.
      EXPECT_EQ(it.font_size, 9.0f);
    } else if (it.page > 2) {
      EXPECT_EQ(it.font_size, 15.0f);
    }
  }
}

}  // namespace
}  // namespace pagesift
