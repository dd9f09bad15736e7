// Readable pages that a garbled-text test once sent to OCR (see
// tests/data/ocr/not_garbled/make_fixtures.sh): they convert, with their words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

TEST(ReadablePages, CodeAndIconsInProseAreNoGarbage) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      // Camel-cased C in a proportional font on a fixed grid: letter-spaced
      // pieces and names such as "CrcByte" short of vowels.
      {"ocr/not_garbled/listing_camel_case.pdf", {"CrcByte", "pBuf", "TstBuf", "CrcErr = 1;"}},
      // Runs of private-use icons inside the lines of a page of prose.
      {"ocr/not_garbled/xelatex_inline_icons.pdf",
       {"The toolbar above the editor holds the buttons", "each one opens a dialogue that names its shortcut",
        "the menu keeps them"}},
  };
  for (const auto& [file, words] : cases) {
    SCOPED_TRACE(file);
    const std::string pdf = testing::fixture(file);
    ASSERT_FALSE(pdf.empty());
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->pages_needing_ocr.empty());
    ASSERT_TRUE(r->markdown);
    for (const char* w : words)
      EXPECT_NE(r->markdown->find(w), std::string::npos) << w << "\n" << *r->markdown;
  }
}

// Pages of real text that the detector once took for drawn text or their
// fonts for garbage: a sheet's two lines over its ruled cells, a caption
// under a large picture in three text operations, a page of ten
// lines beside one in a font whose codes have no reading (left out, with the
// page named).
TEST(ReadablePages, DecodableTextIsKeptBesideWhatCannotBeRead) {
  const struct {
    const char* file;
    std::vector<const char*> words;
    std::vector<std::uint32_t> unreadable;
  } cases[] = {
      {"samples/sheet_aspose_cells.pdf",
       {"Evaluation Only. Created with Aspose.Cells for Java.", "1/10/2012"},
       {}},
      {"detector/picture_with_caption.pdf", {"The harbour at dawn", "come back by noon."}, {}},
      {"ocr/mixed_font_subset.pdf",
       {"The harbour office opens at seven", "Storm warnings are posted", "walking the pier."},
       {1}},
      {"ocr/mixed_font_subset_latin1.pdf",
       {"The harbour office opens at seven", "Storm warnings are posted", "walking the pier."},
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = process_pdf(testing::as_bytes(testing::fixture(c.file)));
    ASSERT_TRUE(r && r->markdown);
    EXPECT_TRUE(r->pages_needing_ocr.empty());
    EXPECT_EQ(r->pages_with_unreadable_text, c.unreadable);
    for (const char* w : c.words)
      EXPECT_NE(r->markdown->find(w), std::string::npos) << w << "\n" << *r->markdown;
    // Nothing of the unreadable line comes out as letters or signs.
    for (const char* debris : {"\xC3\x80", "!\"#"})
      EXPECT_EQ(r->markdown->find(debris), std::string::npos) << *r->markdown;
  }
}

// Pages that hold only their page numbers: nothing on them waits for OCR.
TEST(ReadablePages, PageNumbersAloneNeedNoOcr) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("samples/page_numbers_only_pdfmaker.pdf")));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->page_count, 17u);
  EXPECT_TRUE(r->pages_needing_ocr.empty());
}

}  // namespace
}  // namespace pagesift
