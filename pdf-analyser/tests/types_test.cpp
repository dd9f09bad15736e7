// Options, page flags, error texts and the mapping of reader errors.
#include <gtest/gtest.h>

#include "lib/reader_error.h"
#include "pagesift/analyser.h"

namespace pagesift {
namespace {

using Pages = std::vector<std::uint32_t>;

TEST(DetectionScanPages, FollowTheSampleRule) {
  const auto sample = [](std::uint32_t n) { return DetectionScan{DetectionScan::Sample{n}}; };
  EXPECT_EQ(scanned_pages(sample(8), 5), (Pages{1, 2, 3, 4, 5}));
  // The first and last pages lead, so a short sample still sees both ends. The other six follow in
  // ascending order: for 20 pages they step by 2 from page 3 and stop at 13, which leaves 14 to 19
  // unread. For 10 pages the step falls to 1. The comparison is on vectors, so the order counts as
  // much as the set.
  EXPECT_EQ(scanned_pages(sample(8), 20), (Pages{1, 20, 3, 5, 7, 9, 11, 13}));
  EXPECT_EQ(scanned_pages(sample(8), 10), (Pages{1, 10, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(scanned_pages(sample(8), 1), (Pages{1}));
  EXPECT_EQ(scanned_pages(sample(0), 10), Pages{});
  EXPECT_EQ(scanned_pages(sample(2), 10), (Pages{1, 10}));
  // Page numbers count from 1. In an explicit list, 0 and 99 lie outside a 10-page document and
  // are dropped without an error.
  EXPECT_EQ(scanned_pages(DetectionScan{DetectionScan::Pages{{0, 3, 99}}}, 10), (Pages{3}));
  EXPECT_EQ(scanned_pages(DetectionScan{DetectionScan::Full{}}, 3), (Pages{1, 2, 3}));
}

TEST(DetectionScanPages, OnePageSampleOfALongDocumentIsTheFirstPage) {
  // The spread rule divides by the sample size less one.
  EXPECT_EQ(scanned_pages(DetectionScan{DetectionScan::Sample{1}}, 2), (Pages{1}));
  // A sample of one takes page 1 and leaves out the last page, unlike a sample of two, which takes
  // both ends.
  EXPECT_EQ(scanned_pages(DetectionScan{DetectionScan::Sample{1}}, 1000), (Pages{1}));
}

TEST(PageFlagLists, KeepOrderWithoutDuplicates) {
  PageFlags flags;
  add_page_flag(flags, 2, "scanned");
  add_page_flag(flags, 2, "vector_text");
  add_page_flag(flags, 2, "scanned");
  // Page 1 is added after page 2 yet expected first: pages come out in number order, while the
  // flags of one page keep the order in which they were first added.
  add_page_flag(flags, 1, "scanned");
  PageFlags other;
  add_page_flag(other, 2, "invisible_text_layer");
  add_page_flag(other, 3, "scanned");
  // Page 2 is in both sets, so the merge has to append to its list and not replace it; page 3
  // exists only in the second set and has to be carried over.
  merge_page_flags(flags, std::move(other));
  const std::vector<PageDiagnosis> expected = {
      {1, {"scanned"}}, {2, {"scanned", "vector_text", "invisible_text_layer"}}, {3, {"scanned"}}};
  EXPECT_EQ(diagnoses_from(flags), expected);
}

TEST(PdfErrorTexts, DisplayAsTheAnalyserWrites) {
  EXPECT_EQ(display(PdfError::io("disk gone")), "IO error: disk gone");
  EXPECT_EQ(display(PdfError::parse("bad")), "PDF parsing error: bad");
  EXPECT_EQ(display(PdfError::encrypted()), "PDF is encrypted");
  EXPECT_EQ(display(PdfError::invalid_structure()), "Invalid PDF structure");
  EXPECT_EQ(display(PdfError::not_pdf("file is empty")), "Not a PDF: file is empty");
}

TEST(ReaderErrorMapping, FollowsTheKindsInOrder) {
  using K = object::ReaderErrorKind;
  struct Case {
    object::ReaderError in;
    PdfErrorKind kind;
    const char* text;
  };
  // Two kinds depend on the message as well. An Unimplemented error counts as encryption when its
  // text speaks of encryption, and stays a parse error for the LZW text. A Syntax error about the
  // file header becomes NotPdf with a fixed text, so "near 0" is lost, while other syntax messages
  // pass through unchanged.
  const Case cases[] = {
      {{K::Unimplemented, "file is encrypted with R7"}, PdfErrorKind::Encrypted, "PDF is encrypted"},
      {{K::Unimplemented, "LZW early change"}, PdfErrorKind::Parse, "PDF parsing error: LZW early change"},
      {{K::WrongPassword, "invalid password"}, PdfErrorKind::Encrypted, "PDF is encrypted"},
      {{K::Decryption, "x"}, PdfErrorKind::Encrypted, "PDF is encrypted"},
      {{K::UnsupportedSecurity, "x"}, PdfErrorKind::Encrypted, "PDF is encrypted"},
      {{K::AlreadyEncrypted, "x"}, PdfErrorKind::Encrypted, "PDF is encrypted"},
      {{K::Syntax, "invalid file header near 0"}, PdfErrorKind::NotPdf, "Not a PDF: invalid PDF file header"},
      {{K::Syntax, "unexpected )"}, PdfErrorKind::Parse, "PDF parsing error: unexpected )"},
      {{K::Structure, "xref not found"}, PdfErrorKind::InvalidStructure, "Invalid PDF structure"},
      {{K::Io, "read failed"}, PdfErrorKind::Io, "IO error: read failed"},
      {{K::Other, "odd"}, PdfErrorKind::Parse, "PDF parsing error: odd"},
  };
  for (const auto& c : cases) {
    const PdfError e = pdf_error_from_reader(c.in);
    // The reader's message is printed on failure because the loop would otherwise not tell which
    // row broke.
    EXPECT_EQ(e.kind, c.kind) << c.in.message;
    EXPECT_EQ(display(e), c.text);
  }
}

TEST(PdfOptionsDefaults, MatchTheWholeDocumentEntry) {
  const PdfOptions o;
  EXPECT_FALSE(o.password);
  // This has to be an ASSERT: std::get on the next line would throw if the variant held another
  // alternative.
  ASSERT_TRUE(std::holds_alternative<DetectionScan::Sample>(o.detection_scan.value));
  EXPECT_EQ(std::get<DetectionScan::Sample>(o.detection_scan.value).count, 8u);
  EXPECT_EQ(o.min_text_ops, 3u);
  EXPECT_FLOAT_EQ(o.text_page_ratio, 0.6f);
  EXPECT_EQ(o.mode, ProcessMode::Complete);
  EXPECT_FALSE(o.page_filter);
  // The switches are compared by position, so reordering them fails here just as changing a
  // default does.
  const std::array<bool, 14> switches = {false, true, true, true,  true, true,  true,
                                         true,  true, true, false, true, false, true};
  EXPECT_EQ(o.markdown.switches, switches);
  EXPECT_EQ(pdf_type_name(PdfType::ImageBased), "ImageBased");
}

}  // namespace
}  // namespace pagesift
