// Font text maps, string decoding and the vector-text check's decoding step.
#include <gtest/gtest.h>

#include <memory>

#include "detector/detector.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::detector {
namespace {

// Builds one-page PDFs in memory around fonts with known ToUnicode maps, then checks how a font is
// classified, how bytes decode through its map, and when decoded text outweighs drawn outlines in
// check_vector_text. The CMap text made here becomes a stream body, with_objects places that body
// after its four fixed objects, and the tests reach it by object number. The order of the extra
// bodies is therefore part of each test: moving one breaks references such as 6 0 R or 11 0 R.
std::string cmap(const std::string& codespace, const std::string& body) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange " + codespace +
         " endcodespacerange\n" + body + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

object::Document with_objects(const std::vector<std::string>& extra, const std::string& content = "",
                              const std::string& resources = "") {
  // These four bodies take object numbers 1 to 4, so the extra ones start at 5. A further fixed
  // body here would shift the references written in the tests.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " +
                                         resources + " >> /Contents 4 0 R >>",
                                     testing::stream_body("", content)};
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  auto doc =
      xref_repair::load_once(std::make_shared<const std::string>(testing::build_pdf(bodies)), std::nullopt);
  EXPECT_TRUE(doc);
  return std::move(*doc);
}

TEST(DetectorFonts, FontTextMapKinds) {
  const std::string two_byte =
      testing::stream_body("", cmap("<0000> <FFFF>", "1 beginbfchar <0041> <0061> endbfchar"));
  const auto doc = with_objects({
      "<< /Subtype /TrueType >>",                     // 5
      "<< /Subtype /Type0 >>",                        // 6
      "<< /Subtype /Type3 /ToUnicode 10 0 R >>",      // 7
      "<< /Subtype /Type1 /ToUnicode 11 0 R >>",      // 8
      "<< /Subtype /Type0 /ToUnicode 11 0 R >>",      // 9
      testing::stream_body("", "not a cmap at all"),  // 10
      two_byte,                                       // 11
  });
  const auto kind = [&](std::uint32_t n) { return font_text_map(doc.object({n, 0}))->kind; };
  EXPECT_EQ(kind(5), FontTextMap::StandardSimple);
  EXPECT_EQ(kind(6), FontTextMap::Unusable);
  EXPECT_EQ(kind(7), FontTextMap::Unusable);
  // Fonts 8 and 9 share the map in object 11, whose codespace is two bytes wide, so the one-byte
  // reading of font 8 comes from its subtype and not from the map.
  const auto simple = font_text_map(doc.object({8, 0}));
  ASSERT_EQ(simple->kind, FontTextMap::Mapped);
  EXPECT_EQ(simple->map.code_byte_length, 1);  // a simple font reads one byte per code
  EXPECT_FALSE(simple->type0);
  const auto composite = font_text_map(doc.object({9, 0}));
  ASSERT_EQ(composite->kind, FontTextMap::Mapped);
  EXPECT_TRUE(composite->type0);
  // The explicit length keeps the zero bytes, which would otherwise end the literal. 00 41 maps to
  // 0061, "a".
  EXPECT_EQ(decode_string(composite->map, std::string("\0A\0", 3)), "a");  // the odd final byte is dropped
}

TEST(DetectorFonts, DecodeStringFallsBackOrGivesUp) {
  auto map =
      tounicode::parse_tounicode_cmap(cmap("<00> <FF>", "2 beginbfchar <41> <0058> <01> <0001> endbfchar"));
  ASSERT_TRUE(map);
  // Set by hand because no font is involved here to supply the code length.
  map->code_byte_length = 1;
  map->finish();
  // Too many gaps give up the whole string: the result is empty, not the partial "XBC".
  EXPECT_EQ(decode_string(*map, "ABC"), "");                 // two of three codes unmapped
  EXPECT_EQ(decode_string(*map, "AB"), "XB");                // one unmapped: its Latin-1 character
  EXPECT_EQ(decode_string(*map, "A\x01"), "X\xEF\xBF\xBD");  // a control mapping
}

TEST(DetectorFonts, VectorTextCheckDecodesCompositeText) {
  // Codes 1 to 26 give A to Z, 27 to 52 give a to z, and 53 to 60 give eight Greek letters from
  // alpha on.
  const std::string tounicode = testing::stream_body(
      "", cmap("<0000> <FFFF>",
               "3 beginbfrange <0001> <001A> <0041> <001B> <0034> <0061> <0035> <003C> <03B1> endbfrange"));
  std::string codes;
  for (int i = 0; i < 2000; ++i) {
    // Cycles through 1 to 60, so no code falls outside the three ranges.
    const int c = 1 + i % 60;
    codes += std::string{char(0), char(c)};
  }
  // A hex string avoids escaping: codes 40 and 41 are the parentheses that delimit a literal
  // string.
  std::string hex;
  for (const char ch : codes) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[(static_cast<unsigned char>(ch) >> 4) & 15];
    hex += digits[static_cast<unsigned char>(ch) & 15];
  }
  const auto doc = with_objects({"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 6 0 R >>", tounicode},
                                "BT /F1 10 Tf <" + hex + "> Tj ET", "/Font << /F1 5 0 R >>");
  const object::Object page = doc.page(1);
  // Text that decodes wins over outlines, however many.
  EXPECT_FALSE(check_vector_text(doc, page, 100000, 1, 0));
  EXPECT_FALSE(check_vector_text(doc, page, 300000, 1, 0));
  // A short word, or letters between figures (labels), do not.
  for (const std::string& shown :
       {std::string("<0001000200030004> Tj"), std::string("<00010002003D0003> Tj <003D00040005>")}) {
    // Code 003D lies just past the last mapped code, 003C, so the second case yields only the
    // short runs AB, C and DE.
    const auto few = with_objects({"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 6 0 R >>", tounicode},
                                  "BT /F1 10 Tf " + shown + " Tj ET", "/Font << /F1 5 0 R >>");
    EXPECT_TRUE(check_vector_text(few, few.page(1), 300000, 1, 0)) << shown;
  }
  // The floor: seven letters in words are next to none, eight are words.
  for (const auto& [shown, vector] : {std::pair{std::string("<0001000200030004000500060007>"), true},
                                      std::pair{std::string("<00010002000300040005000600070008>"), false}}) {
    // Here page is a whole document and hides the page object declared above.
    const auto page =
        with_objects({"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 6 0 R >>", tounicode},
                     "BT /F1 10 Tf " + shown + " Tj ET", "/Font << /F1 5 0 R >>");
    EXPECT_EQ(check_vector_text(page, page.page(1), 300000, 1, 0), vector) << shown;
  }
  // Words beside outlines set in rows of letters: the page is read, and the
  // outlines are named when they outnumber the letters twice over (40 at
  // the least).
  const auto footer =
      with_objects({"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 6 0 R >>", tounicode},
                   "BT /F1 10 Tf <000100020003000400050006000700080009000A> Tj ET", "/Font << /F1 5 0 R >>");
  // Ten letters are shown, A to J. Twice that is 20, yet 21 and 39 still give false because the
  // floor of 40 applies.
  const struct {
    std::uint32_t glyphs;
    bool outlined;
  } rows[] = {{0, false}, {20, false}, {21, false}, {39, false}, {40, true}, {1500, true}};
  for (const auto& r : rows) {
    // Reset for each row, so that a true left by an earlier row cannot satisfy a later one.
    bool outlined = false;
    EXPECT_FALSE(check_vector_text(footer, footer.page(1), 300000, 1, 0, r.glyphs, &outlined));
    EXPECT_EQ(outlined, r.outlined) << r.glyphs;
  }
  // Ten letters shown: 20 glyphs in rows are not more than twice as many.
  const auto few_letters = with_objects(
      {"<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 6 0 R >>", tounicode},
      "BT /F1 10 Tf "
      "<000100020003000400050006000700080009000A000B000C000D000E000F0010001100120013001400150016> "
      "Tj ET",
      "/Font << /F1 5 0 R >>");
  // Codes 0001 to 0016 are hexadecimal, which makes 22 letters. 44 glyphs are exactly twice as
  // many and not enough, 45 are; both lie above the floor of 40, so only the ratio decides.
  for (const auto& [glyphs, outlined_expected] : {std::pair{44u, false}, std::pair{45u, true}}) {
    bool outlined = false;
    EXPECT_FALSE(check_vector_text(few_letters, few_letters.page(1), 300000, 1, 0, glyphs, &outlined));
    EXPECT_EQ(outlined, outlined_expected) << glyphs;
  }
}

}  // namespace
}  // namespace pagesift::detector
