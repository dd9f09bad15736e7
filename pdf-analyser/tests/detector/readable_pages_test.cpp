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

namespace pagesift {
namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Pages whose text decodes (tests/data/ocr/readable/make_fixtures.sh): lists
// of names, contract numbers and dates whose letters a frequency test took
// for a substitution, formulas, fonts whose ToUnicode is a name and not a
// map, a sparse map beside a program cmap that reads nothing, a chart's
// heading among 1,500 markers. Each converts whole: its words there, in
// order, once.
TEST(ReadablePages, TextThatDecodesIsNeverSentToOcr) {
  const struct {
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {"ocr/readable/excel365_client_list.pdf",
       {"|Forster, Mark|11 111111111|55.55.5555|01.01.2025|",
        "|Ingh. Steinb\u00fcro|19 111111111|55.55.5571|", "|Santa, Klaus|25 111111111|55.55.5583|"}},
      {"ocr/readable/client_list_30.chromium.pdf",
       {"|Name|Vers.-Nummer|RG Nr.|F\u00e4llig von|", "|Horn, Ein|12 111111111|55.55.5557|01.01.2025|",
        "|Forster, Mark|36 222222222|55.55.5584|01.01.2025|"}},
      {"ocr/readable/client_list_300_p2.chromium.pdf",
       {"|SUS GmbH|33 222222222|55.55.5618|", "|Jochen Mann GmbH|39 222222222|55.55.5630|"}},
      {"ocr/readable/client_list_tounicode_name.chromium.pdf",
       {"|Forster, Mark|11 111111111|55.55.5555|01.01.2025|", "|Justus und S\u00f6hne|",
        "|Forster, Mark|36 222222222|55.55.5584|01.01.2025|"}},
      {"ocr/readable/invoice_tounicode_name_p1.itext.pdf",
       {"Wirtualna Polska Media Sp\u00f3\u0142ka Akcyjna", "91-504 \u0141\u00f3d\u017a",
        "S\u0142ownie sto czterdzie\u015bci osiem z\u0142otych 83/100"}},
      {"ocr/readable/font_sizes_p1.word-quartz.pdf", {"# OSX Styles", "16 13 12 *12* 12 12 *12*", "28 11"}},
      {"ocr/readable/maths_de.reportlab.pdf",
       {"Satz 4.2. Sei f: X \u2192 Y stetig und K \u2282 X kompakt.",
        "Sei (V\u1d62) eine offene \u00dcberdeckung von f(K).", "grad w = (yz, xz, xy)",
        "Also gen\u00fcgen endlich viele V\u1d62, und f(K) ist kompakt."}},
      // A small subset's complete ToUnicode map decides over its program's
      // cmap, set vertically and alternating with a horizontal font.
      {"fonts/vertical/vertical_tounicode.pdf",
       {"\u3084\u307e\u306e\u3046\u3048\u306b", "\u306b\u3048\u3046\u306e\u307e\u3084"}},
      // A key's base64 lines beside prose: codes, not a substituted font.
      {"ocr/readable/print-pgp_block.libreoffice.pdf",
       {"If you have any suggestions to improve this policy", "-----BEGIN PGP PUBLIC KEY BLOCK-----",
        "mQINBFXI1h0BEADZdm05GDFWvjmQKutUVb0cJKS+VR+6XU3g/YQZGC8tnIL6i7te",
        "-----END PGP PUBLIC KEY BLOCK-----"}},
      {"ocr/readable/scatter_markers.reportlab.pdf",
       {"# Sediment depth at the northern station", "Figure 3. Depth against time over the whole survey."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string pdf = testing::fixture(c.file);
    ASSERT_FALSE(pdf.empty());
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r) << display(r.error());
    EXPECT_TRUE(r->pages_needing_ocr.empty());
    EXPECT_TRUE(r->page_diagnoses.empty());
    ASSERT_TRUE(r->markdown);
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(occurrences(*r->markdown, line), 1u) << line << "\n" << *r->markdown;
      const auto found = r->markdown->find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " out of order\n" << *r->markdown;
      at = found + line.size();
    }
  }
}

// A composite font of a default width alone: its ToUnicode map (one range
// over 80 codes) reads the kana in either writing mode and glyph by glyph
// between them, though the program's cmap reads more glyphs (as Latin); a map
// of five codes (page 4) still yields to the program.
TEST(ReadablePages, AToUnicodeRangeDecidesOverTheProgramInBothWritingModes) {
  const std::string pdf = testing::fixture("fonts/vertical/vertical_program_cmap.pdf");
  ASSERT_FALSE(pdf.empty());
  const auto r = process_pdf(testing::as_bytes(pdf));
  ASSERT_TRUE(r) << display(r.error());
  EXPECT_TRUE(r->pages_needing_ocr.empty());
  ASSERT_TRUE(r->markdown);
  EXPECT_EQ(*r->markdown,
            "\u3042\u3043\u3044\u3045\u3046\u3047\u3048\u3049\u304a\u304b\u304c\u304d\u304e\u304f\u3050\u3051"
            "\u3052\u3053\u3054\u3055\n\n"
            "\u3042\u3043\u3044\u3045\u3046\u3047\u3048\u3049\u304a\u304b\n\n"
            "\u304c\u304d\u304e\u304f\u3050\u3051\u3052\u3053\u3054\u3055\n\n"
            "\u3042\u3043\u3044\u3045\u3046\u3047\u3048\u3049\u304a\u304b\n\n"
            "!\"#$%&'()\n");
}

}  // namespace
}  // namespace pagesift
