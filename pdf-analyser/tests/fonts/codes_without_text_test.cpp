// Codes that a font's maps read only in the right units, glyphs that draw
// nothing, and field appearances: what decodes is read, and only text that is
// really missing is named as left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::string hex2(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[(v >> 4) & 15], digits[v & 15]};
}

// A page of `content` with font F1 (object 5 on) and further objects.
std::string one_page(const std::string& content, const std::vector<std::string>& font_objects,
                     const std::string& page_extra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R " +
          page_extra + " >>",
      testing::stream_body("", content)};
  objects.insert(objects.end(), font_objects.begin(), font_objects.end());
  return testing::build_pdf(objects);
}

// A composite font whose embedded CMap reads the space as one byte beside
// two-byte letters (PDF Clown writes its fonts so, for word spacing): the
// letters after each space are read in step, and the spaces stand.
TEST(CodesWithoutText, OneByteSpacesAmongTwoByteCodesKeepTheWordsInStep) {
  const std::string letters = "Thisamplendocut";
  const auto code = [&](char c) { return static_cast<unsigned>(letters.find(c) + 1); };
  const auto shown = [&](const std::string& text, bool one_byte_space) {
    std::string hex;
    for (const char c : text) hex += c == ' ' && one_byte_space ? "20" : "00" + hex2(code(c));
    return "<" + hex + ">";
  };
  std::string cidchars, bfchars;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    cidchars += "<00" + hex2(static_cast<unsigned>(i + 1)) + "> " + std::to_string(i + 1) + "\n";
    bfchars += "<00" + hex2(static_cast<unsigned>(i + 1)) + "> <00" +
               hex2(static_cast<unsigned char>(letters[i])) + ">\n";
  }
  const auto cmap = [](const std::string& ranges, const std::string& body) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + ranges + body +
           "endcmap CMapName currentdict /CMap defineresource pop end end";
  };
  const std::string mixed = "2 begincodespacerange\n<20> <20>\n<0000> <19FF>\nendcodespacerange\n";
  const std::string wide = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  const auto pdf = [&](const std::string& ranges, const std::string& encoded) {
    return one_page(
        "BT /F1 14 Tf 72 700 Td " + encoded + " Tj ET",
        {"<< /Type /Font /Subtype /Type0 /BaseFont /LazyDog /Encoding 6 0 R /ToUnicode 7 0 R "
         "/DescendantFonts [8 0 R] >>",
         testing::stream_body("/Type /CMap /CMapName /Custom", cmap(ranges, "17 begincidchar\n" + cidchars +
                                                                                "<20> 16\n<2041> 17\n"
                                                                                "endcidchar\n")),
         testing::stream_body(
             "", cmap(ranges, "17 beginbfchar\n" + bfchars + "<20> <0020>\n<2041> <005A>\nendbfchar\n")),
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /LazyDog /CIDSystemInfo << /Registry "
         "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>"});
  };
  // Shown whole and in a positioned array.
  for (const std::string& op :
       {shown("This is a sample document", true) + " Tj",
        "[" + shown("This is a", true) + " -20 " + shown(" sample document", true) + "] TJ"}) {
    SCOPED_TRACE(op);
    const auto r = process_pdf(testing::as_bytes(pdf(mixed, op)));
    ASSERT_TRUE(r && r->markdown) << (r ? "" : display(r.error()));
    EXPECT_NE(r->markdown->find("This is a sample document"), std::string::npos) << *r->markdown;
    EXPECT_TRUE(r->pages_with_unreadable_text.empty());
    EXPECT_TRUE(r->pages_needing_ocr.empty());
  }

  // Where every code is two bytes, a code whose first byte is 0x20 is one
  // letter of the font like any other.
  const auto w = process_pdf(testing::as_bytes(pdf(wide,
                                                   "<0001000200030004"
                                                   "2041"
                                                   "00030004>")));
  ASSERT_TRUE(w && w->markdown);
  EXPECT_NE(w->markdown->find("ThisZis"), std::string::npos) << *w->markdown;
}

// A Type 3 font's glyph procedures: a spacer that paints nothing (the first
// half of a ligature) and a ligature that does, both mapped to U+0000. The
// spacers leave nothing out; the ligatures are text that cannot be read.
TEST(CodesWithoutText, GlyphsThatPaintNothingAreNoTextLeftOut) {
  std::string procs, diffs, bfchars;
  for (char c = 'a'; c <= 'z'; ++c) {
    diffs += " /" + std::string(1, c);
    bfchars +=
        "<" + hex2(static_cast<unsigned char>(c)) + "> <00" + hex2(static_cast<unsigned char>(c)) + ">\n";
  }
  const std::string tounicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n<00> <FF>\n"
      "endcodespacerange\n29 beginbfchar\n" +
      bfchars +
      "<01> <0000>\n<02> <0000>\n<20> <0020>\nendbfchar\nendcmap CMapName currentdict /CMap defineresource "
      "pop end end";
  std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/FirstChar 1 /LastChar 122 /Widths [600 600 " +
          [] {
            std::string w;
            for (int i = 3; i <= 122; ++i) w += i >= 97 ? "600 " : i == 32 ? "300 " : "0 ";
            return w;
          }() +
          "] /Encoding << /Type /Encoding /Differences [1 /spacer /ligature 32 /space 97" + diffs +
          "] >> /CharProcs 6 0 R /ToUnicode 7 0 R /Resources << >> >>",
      "<< /spacer 8 0 R /space 8 0 R /ligature 9 0 R " +
          [] {
            std::string d;
            for (char c = 'a'; c <= 'z'; ++c) d += "/" + std::string(1, c) + " 10 0 R ";
            return d;
          }() +
          ">>",
      testing::stream_body("", tounicode),
      testing::stream_body("", "600 0 0 0 0 0 d1"),
      testing::stream_body("", "600 0 0 0 600 700 d1 0 0 m 600 700 l 50 0 l h f"),
      testing::stream_body("", "600 0 0 0 500 500 d1 50 0 400 500 re f"),
  };
  const std::string line =
      "(see the) Tj 0 -20 Td (road ahead) Tj 0 -20 Td (and the) Tj 0 -20 Td (harbour) Tj";
  const auto run = [&](const std::string& marks) {
    std::string content = "BT /F1 12 Tf 72 700 Td " + line;
    for (int i = 0; i < 6; ++i) content += " 0 -20 Td (" + marks + "go) Tj";
    return process_pdf(testing::as_bytes(one_page(content + " ET", objects)));
  };
  const auto spacers = run("\\001");
  ASSERT_TRUE(spacers && spacers->markdown);
  EXPECT_NE(spacers->markdown->find("road ahead"), std::string::npos) << *spacers->markdown;
  EXPECT_TRUE(spacers->pages_with_unreadable_text.empty());
  const auto ligatures = run("\\002");
  ASSERT_TRUE(ligatures && ligatures->markdown);
  EXPECT_NE(ligatures->markdown->find("road ahead"), std::string::npos) << *ligatures->markdown;
  EXPECT_EQ(ligatures->pages_with_unreadable_text, std::vector<std::uint32_t>{1});
}

// A text field whose appearance draws its value in codes the font's map
// leaves out: the value is read from the field, and the page's own text
// neither goes to OCR nor is said to be left out.
TEST(CodesWithoutText, AFieldsUnreadAppearanceLeavesThePageItsText) {
  const std::string tounicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n<0000> <FFFF>\n"
      "endcodespacerange\n4 beginbfchar\n<0001> <004E>\n<0002> <0061>\n<0003> <006D>\n<0004> <0065>\n"
      "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
  std::string content = "BT /F1 12 Tf 72 700 Td";
  for (int i = 0; i < 3; ++i) content += " <0001000200030004> Tj 0 -20 Td";
  content += " ET";
  const std::string pdf = testing::build_pdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R /Annots [9 0 R] >>",
      testing::stream_body("", content),
      "<< /Type /Font /Subtype /Type0 /BaseFont /Serif /Encoding /Identity-H /ToUnicode 6 0 R "
      "/DescendantFonts [7 0 R] >>",
      testing::stream_body("", tounicode),
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Serif /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /DW 500 >>",
      testing::stream_body(
          "/Type /XObject /Subtype /Form /BBox [0 0 120 16] /Resources << /Font << /F0 5 0 R "
          ">> >>",
          "/Tx BMC BT /F0 12 Tf 2 3 Td <20202020202020202020> Tj ET EMC"),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (when) /V (01.01.2000) /Rect [200 600 320 616] "
      "/P 3 0 R /AP << /N 8 0 R >> >>",
  });
  const auto r = process_pdf(testing::as_bytes(pdf));
  ASSERT_TRUE(r && r->markdown) << (r ? "" : display(r.error()));
  EXPECT_TRUE(r->pages_needing_ocr.empty());
  EXPECT_TRUE(r->pages_with_unreadable_text.empty());
  EXPECT_NE(r->markdown->find("Name"), std::string::npos) << *r->markdown;
  EXPECT_NE(r->markdown->find("01.01.2000"), std::string::npos) << *r->markdown;
}

}  // namespace
}  // namespace pagesift
