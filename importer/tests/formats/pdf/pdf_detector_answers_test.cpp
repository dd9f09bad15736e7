// What the user is told about documents the type detector sends to OCR, and
// what is read of documents only some of whose pages need it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "formats/pdf/pdf.h"
#include "importer/importer.h"

namespace folivex::formats::pdf {
namespace {

std::vector<std::uint8_t> analyser_fixture(const std::string& name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/../pdf-analyser/tests/data/" + name,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Converted {
  std::expected<std::string, ImportError> markdown;
  std::vector<std::string> warnings;
};

Converted convert(const std::string& name) {
  const auto bytes = analyser_fixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  Converted out{std::string{}, {}};
  out.markdown = convert_pdf(bytes, out.warnings);
  return out;
}

TEST(PdfDetectorAnswers, ScansAndUndecodableDocumentsStillNeedOcr) {
  const std::pair<const char*, const char*> cases[] = {
      {"detector/scanned.pdf", "all 3 pages need OCR"},
      {"detector/vector_text.pdf", "page 1 of 1 needs OCR"},
      {"detector/garbled_tounicode.pdf", "all 2 pages need OCR"},
      {"detector/identity_h_no_tounicode.pdf", "all 2 pages need OCR"},
  };
  for (const auto& [file, text] : cases) {
    SCOPED_TRACE(file);
    const Converted r = convert(file);
    ASSERT_FALSE(r.markdown);
    EXPECT_EQ(describe_error(r.markdown.error()), text);
    EXPECT_TRUE(r.warnings.empty());
  }
}

// The pages with text are the document; the others are named in a warning.
TEST(PdfDetectorAnswers, ReadablePagesConvertWithAWarningForTheOthers) {
  struct Case {
    const char* file;
    std::vector<const char*> words;
    const char* absent;
    const char* warning;
  };
  const Case cases[] = {
      {"ocr/text_and_scan.pdf",
       {"# Field notes", "counted the birds that nest among the rocks",
        "the stepping stones were under water"},
       "scanned again",
       "page 2 of 2 needs OCR"},
      {"detector/mixed.pdf",
       {"The quick brown fox jumps over the lazy dog"},
       nullptr,
       "page 2 of 4 needs OCR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Converted r = convert(c.file);
    ASSERT_TRUE(r.markdown) << describe_error(r.markdown.error());
    for (const char* w : c.words) EXPECT_NE(r.markdown->find(w), std::string::npos) << w;
    if (c.absent) {
      EXPECT_EQ(r.markdown->find(c.absent), std::string::npos);
    }
    EXPECT_EQ(r.warnings, std::vector<std::string>{c.warning});
  }
}

// Pages whose text is partly drawn: the words that decode are kept, once
// and in order, and the page is named for OCR; a recogniser's layer in a
// form under a live stamp is read; a font whose codes read as nothing is
// refused, not printed as junk.
TEST(PdfDetectorAnswers, OutlinesLayersAndUnmappedFontsAreNotLostSilently) {
  struct Case {
    const char* file;
    std::vector<const char*> lines;
    std::vector<std::string> warnings;
  };
  const std::string outlined = "text that cannot be read left out of page 1 of 1 (it needs OCR)";
  const Case cases[] = {
      {"ocr/outlines/outlined_body_live_footer.reportlab.pdf",
       {"www.harbour-survey.example/reports", "Page 3 of 12 Harbour Survey Office"},
       {outlined}},
      // The common page beside it: an outlined logo word over a chart.
      {"ocr/outlines/outlined_logo_beside_chart.reportlab.pdf",
       {"# Sediment depth at the southern station", "Figure 4. Depth against time over the whole survey."},
       {}},
      {"ocr/outlines/ocr_layer_in_form_under_stamp.pdf",
       {"The survey boat left the harbour at dawn", "approaches to the inner basin.",
        "Station 12 lay 15 metres below chart datum at low water.",
        "This content downloaded from 192.0.2.7 on Mon, 2 Jan 2027"},
       {}},
      {"ocr/readable/tounicode_identity_name.solidconverter.pdf",
       {"Arial: Toto je pokusn\u00fd text", "Verdana: Toto je pokusn\u00fd text s \u010de\u0161tinou",
        "Sans serif: Toto je pokusn\u00fd text s \u010de\u0161tinou"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Converted r = convert(c.file);
    ASSERT_TRUE(r.markdown) << describe_error(r.markdown.error());
    std::size_t at = 0;
    for (const char* line : c.lines) {
      const std::size_t found = r.markdown->find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << *r.markdown;
      EXPECT_EQ(r.markdown->find(line, found + 1), std::string::npos) << line;
      at = found;
    }
    EXPECT_EQ(r.warnings, c.warnings);
  }
  const Converted junk = convert("ocr/outlines/chinese_unmapped_font_p1.pdf");
  ASSERT_FALSE(junk.markdown);
  EXPECT_EQ(describe_error(junk.markdown.error()), "page 1 of 1 needs OCR");
}

// Ordinary text pages that were once taken for garbage or for scans: title
// rules of one repeated mark, a text layer over a scan (tesseract, and
// reportlab's invisible text over a page image), box-drawing characters that
// MuPDF drew as glyph 0.
TEST(PdfDetectorAnswers, OrdinaryTextPagesAndTextLayersGiveTheirWords) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"ocr/rule_tilde_fop.pdf", {"Release notes", "~~~~~~~~~~", "mends the installer"}},
      {"ocr/rule_equals_groff.pdf", {"==========", "Unpack the archive and run the setup script."}},
      {"ocr/rule_underscore_ps2pdf.pdf", {"\\_\\_\\_\\_\\_", "Unpack the archive and run the setup script."}},
      {"ocr/box_drawing_mupdf.pdf", {"gateway", "service", "store", "Each layer keeps its own log"}},
      {"ocr/searchable_tesseract.pdf",
       {"page was printed and scanned again", "second paragraph of the scanned page"}},
      {"detector/ocr_layer.pdf", {"The quick brown fox jumps over the lazy dog while quick brown fox"}},
      {"ocr/text_and_searchable_scan.pdf",
       {"counted the birds that nest among the rocks", "page was printed and scanned again"}},
  };
  for (const auto& [file, words] : cases) {
    SCOPED_TRACE(file);
    const Converted r = convert(file);
    ASSERT_TRUE(r.markdown) << describe_error(r.markdown.error());
    for (const char* w : words) EXPECT_NE(r.markdown->find(w), std::string::npos) << w;
    EXPECT_EQ(r.markdown->find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_TRUE(r.warnings.empty());
  }
  // The layer replaces the scanned page's text only: the typeset page is read once.
  const Converted both = convert("ocr/text_and_searchable_scan.pdf");
  ASSERT_TRUE(both.markdown);
  const std::string sentence = "counted the birds";
  const std::size_t first = both.markdown->find(sentence);
  EXPECT_EQ(both.markdown->find(sentence, first + 1), std::string::npos);
}

// A text layer's sizes and line pitch come from the recogniser: they leave
// the typeset pages of the document as they read alone, and a blank line
// between the layer's paragraphs parts them as on a typeset page.
TEST(PdfDetectorAnswers, TextLayersKeepTheirParagraphsAndLeaveTypesetPagesAlone) {
  const Converted alone = convert("ocr/text_and_scan.pdf");
  const Converted both = convert("ocr/text_and_searchable_scan.pdf");
  ASSERT_TRUE(alone.markdown && both.markdown);
  std::string typeset = *alone.markdown;
  while (!typeset.empty() && typeset.back() == '\n') typeset.pop_back();
  EXPECT_TRUE(both.markdown->starts_with("# Field notes\n\n"));
  EXPECT_TRUE(both.markdown->starts_with(typeset + "\n\n")) << *both.markdown;

  for (const char* file : {"ocr/paragraphs_tesseract_300dpi.pdf", "ocr/paragraphs_tesseract_100dpi.pdf"}) {
    SCOPED_TRACE(file);
    const Converted r = convert(file);
    ASSERT_TRUE(r.markdown) << describe_error(r.markdown.error());
    std::vector<std::string> paragraphs;
    for (std::size_t at = 0; at < r.markdown->size();) {
      std::size_t end = r.markdown->find("\n\n", at);
      if (end == std::string::npos) end = r.markdown->size();
      if (end > at) paragraphs.push_back(r.markdown->substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(paragraphs.size(), 3u) << *r.markdown;
    EXPECT_NE(paragraphs[0].find("lighthouse keeper wrote the weather"), std::string::npos);
    EXPECT_NE(paragraphs[1].find("In winter the lamp burned"), std::string::npos);
    EXPECT_NE(paragraphs[2].find("last entry in the log"), std::string::npos);
  }
}

TEST(PdfDetectorAnswers, DrawingsOnlyHaveNoTextRatherThanNeedingOcr) {
  const Converted r = convert("ocr/drawings_libreoffice.pdf");
  ASSERT_FALSE(r.markdown);
  EXPECT_EQ(r.markdown.error().kind(), ImportErrorKind::Unsupported);
  EXPECT_EQ(describe_error(r.markdown.error()),
            "unsupported input: PDF has no extractable text (Scanned, 1 pages)");
}

// Text on pictures and gradients, a part that cannot be read beside text
// that can, and pages that hold only their page numbers.
TEST(PdfDetectorAnswers, WhatAPageShowsIsWhatItAnswers) {
  const Converted deck = convert("paint/white_text_deck.impress.pdf");
  ASSERT_TRUE(deck.markdown) << describe_error(deck.markdown.error());
  std::size_t at = 0;
  for (const char* line : {"Strategy Review Deck", "Three priorities for the coming fiscal year",
                           "Field Photography Notes", "Captions written over a dark photograph",
                           "Closing Remarks Slide", "Thanks to every volunteer team"}) {
    const std::size_t found = deck.markdown->find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << *deck.markdown;
    EXPECT_EQ(deck.markdown->find(line, found + 1), std::string::npos) << line;
    at = found;
  }
  EXPECT_TRUE(deck.warnings.empty());

  const Converted mixed = convert("ocr/mixed_font_subset.pdf");
  ASSERT_TRUE(mixed.markdown) << describe_error(mixed.markdown.error());
  EXPECT_NE(mixed.markdown->find("Visitors sign the book at the gate"), std::string::npos);
  EXPECT_EQ(mixed.warnings,
            std::vector<std::string>{"text that cannot be read left out of page 1 of 1 (it needs OCR)"});

  const Converted numbers = convert("samples/page_numbers_only_pdfmaker.pdf");
  ASSERT_FALSE(numbers.markdown);
  EXPECT_EQ(numbers.markdown.error().kind(), ImportErrorKind::Unsupported);
  EXPECT_EQ(describe_error(numbers.markdown.error()),
            "unsupported input: PDF has no extractable text (TextBased, 17 pages)");
  EXPECT_TRUE(numbers.warnings.empty());
}

}  // namespace
}  // namespace folivex::formats::pdf
