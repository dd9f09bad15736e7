// The importer's PDF road: the analyser's answers become Markdown or errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "formats/pdf/pdf.h"
#include "importer/importer.h"

namespace folivex::formats::pdf {
namespace {

using pagesift::PagesResult;
using pagesift::PdfError;
using pagesift::PdfResult;
using Indices = std::vector<std::uint32_t>;

struct SecondPass {
  std::expected<PagesResult, PdfError> answer = PagesResult{};
  std::optional<Indices> asked;
  auto fn() {
    return [this](Indices indices) {
      asked = indices;
      return answer;
    };
  }
};

PdfResult first_pass(std::optional<std::string> markdown, Indices ocr = {}, std::uint32_t pages = 3) {
  PdfResult r;
  r.markdown = std::move(markdown);
  r.pages_needing_ocr = std::move(ocr);
  r.page_count = pages;
  return r;
}

TEST(PdfHandOff, PagesThatStillNeedOcrAreReported) {
  SecondPass second;
  PagesResult still;
  still.pages_needing_ocr = {1, 2, 3};
  second.answer = still;
  const auto r = finish_conversion(first_pass("text", {1, 2, 3}), second.fn());
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "all 3 pages need OCR");
  EXPECT_EQ(second.asked, (Indices{0, 1, 2}));
}

TEST(PdfHandOff, PagesClearedByTheSecondPassKeepTheFirstMarkdown) {
  SecondPass second;
  const auto r = finish_conversion(first_pass("# Title\n\nBody", {2, 5}, 5), second.fn());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "# Title\n\nBody\n");
  EXPECT_EQ(second.asked, (Indices{1, 4}));
}

TEST(PdfHandOff, NoTextIsUnsupportedWithTheVerdict) {
  SecondPass second;
  PdfResult scanned = first_pass(" \n\t\n");
  scanned.pdf_type = pagesift::PdfType::Scanned;
  const auto r = finish_conversion(scanned, second.fn());
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "unsupported input: PDF has no extractable text (Scanned, 3 pages)");
  EXPECT_FALSE(second.asked);
  const auto none = finish_conversion(first_pass(std::nullopt), second.fn());
  EXPECT_EQ(describe_error(none.error()),
            "unsupported input: PDF has no extractable text (TextBased, 3 pages)");
}

TEST(PdfHandOff, OneFinalNewlineIsEnsured) {
  SecondPass second;
  EXPECT_EQ(*finish_conversion(first_pass("# Heading"), second.fn()), "# Heading\n");
  EXPECT_EQ(*finish_conversion(first_pass("# Heading\n"), second.fn()), "# Heading\n");
  EXPECT_EQ(*finish_conversion(first_pass("  text\n\n"), second.fn()), "  text\n\n");
}

TEST(PdfHandOff, AnalyserErrorsMapToImportErrors) {
  SecondPass second;
  struct Case {
    PdfError in;
    ImportErrorKind kind;
    const char* text;
  };
  const Case cases[] = {
      {PdfError::not_pdf("file appears to be HTML"), ImportErrorKind::Malformed,
       "malformed document: not a PDF: file appears to be HTML"},
      {PdfError::encrypted(), ImportErrorKind::Encrypted, "document is encrypted"},
      {PdfError::invalid_structure(), ImportErrorKind::Malformed,
       "malformed document: invalid PDF structure"},
      {PdfError::parse("document has no readable pages"), ImportErrorKind::Malformed,
       "malformed document: document has no readable pages"},
      {PdfError::io("read failed"), ImportErrorKind::Io, ""},
  };
  for (const auto& c : cases) {
    const auto r = finish_conversion(std::unexpected(c.in), second.fn());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind);
    if (*c.text) {
      EXPECT_EQ(describe_error(r.error()), c.text);
    }
  }
  second.answer = std::unexpected(PdfError::encrypted());
  const auto r = finish_conversion(first_pass("x", {1}), second.fn());
  EXPECT_EQ(r.error().kind(), ImportErrorKind::Encrypted);
}

std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/../pdf-analyser/tests/data/" + name,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PdfHandOff, ImporterEntryRunsTheAnalyser) {
  const auto bytes = fixture("letter.pdf");
  ASSERT_FALSE(bytes.empty());
  const auto r = to_markdown_bytes(bytes, static_cast<std::uint8_t>(InputFormat::Pdf));
  ASSERT_TRUE(r);
  EXPECT_NE(r->find("Page 1 of a short letter."), std::string::npos);
  const std::string html = "<!doctype html><p>hi</p>";
  const auto misnamed = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()},
                                          static_cast<std::uint8_t>(InputFormat::Pdf));
  EXPECT_EQ(describe_error(misnamed.error()), "malformed document: not a PDF: file appears to be HTML");
  const auto locked =
      to_markdown_bytes(fixture("letter_user_password.pdf"), static_cast<std::uint8_t>(InputFormat::Pdf));
  EXPECT_EQ(locked.error().kind(), ImportErrorKind::Encrypted);
}

}  // namespace
}  // namespace folivex::formats::pdf
