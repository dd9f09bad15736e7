// Font dictionaries written in the test: loading, widths, simple-font maps,
// decoding fallbacks and form fields.
#include <gtest/gtest.h>

#include "fonts/font_support.h"
#include "fonts/internal.h"
#include "tounicode/predefined.h"

namespace pagesift::fonts {
namespace {

using pagesift::testing::build_pdf;
using pagesift::testing::stream_body;

using testing::Doc;
using testing::make_doc;

// Weight, slant and pitch can come from the descriptor or from the font name, and the fonts here
// separate the two sources.
TEST(FontInfo, DescriptorAndNameFacts) {
  const auto d = make_doc({
      "<< /Type /Font /Subtype /Type3 /FontDescriptor 5 0 R >>",
      "<< /Type /FontDescriptor /FontWeight 700 /ItalicAngle -12 /Flags 0 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor 8 0 R >>",
      "<< /Type /FontDescriptor /FontWeight 650.5 /ItalicAngle 3.5 /Flags 262145 >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Sans-Light /FontDescriptor 10 0 R >>",
      "<< /Type /FontDescriptor /FontWeight 0.5 /ItalicAngle -4 >>",
  });
  ASSERT_TRUE(d.document);
  FontProgramCaches caches;
  const auto type3 = load_font_info(*d.document, d.at(4), caches);
  // The Type 3 font reports no weight although its descriptor says 700, while the negative
  // ItalicAngle still counts.
  EXPECT_FALSE(type3.weight);
  EXPECT_TRUE(type3.italic);
  const auto helv = load_font_info(*d.document, d.at(6), caches);
  // This font has no descriptor, so its name is the only source for 700. That weight does not set
  // bold, which the next font gets from its flags.
  EXPECT_EQ(helv.weight, 700);
  EXPECT_FALSE(helv.bold);
  EXPECT_FALSE(helv.monospace);
  const auto forced = load_font_info(*d.document, d.at(7), caches);
  // 650.5 rounds up. Flags 262145 is 262144 + 1, the ForceBold and FixedPitch bits, which give
  // bold and monospace below. The positive ItalicAngle of 3.5 does not make the font italic.
  EXPECT_EQ(forced.weight, 651);
  EXPECT_FALSE(forced.italic);
  EXPECT_TRUE(forced.bold);
  EXPECT_EQ(forced.bold_source, BoldSource::FontData);
  EXPECT_EQ(forced.monospace, true);
  const auto light = load_font_info(*d.document, d.at(9), caches);
  EXPECT_EQ(light.weight, 300);  // FontWeight below 1 is ignored
  EXPECT_TRUE(light.italic);
}

// Covers the places widths come from: built-in metrics for Helvetica, /Widths for simple fonts, /W
// and /DW for CID fonts, and a Type 3 font with its own matrix.
TEST(FontWidths, SimpleCidAndStandardFonts) {
  const auto d = make_doc({
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 32 /LastChar 34 /Widths [250 -1 600.7 99] "
      ">>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /DW 900 /W [0 [500 500] 100 200 600 5 /x 7] >>",
      "<< /Type /Font /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [0.5] /FontMatrix [0.01 0 0 -0.01 0 "
      "0] "
      "/FontBBox [0 0 1000 1000] >>",
  });
  ASSERT_TRUE(d.document);
  FontProgramCaches caches;
  const FontResources fonts = {{"H", d.at(4)}, {"T", d.at(5)}, {"C", d.at(6)}, {"Q", d.at(8)}};
  const auto w = load_font_widths(*d.document, fonts, caches);
  for (const char* k : {"H", "T", "C", "Q"}) ASSERT_TRUE(w.contains(k)) << k;
  ASSERT_TRUE(w.at("H").widths.contains('A'));
  ASSERT_TRUE(w.at("H").widths.contains(0x80));
  EXPECT_EQ(w.at("H").widths.at('A'), 667);
  EXPECT_EQ(w.at("H").widths.at(0x80), 556);  // the euro sign through WinAnsiEncoding
  EXPECT_EQ(w.at("H").space_width, 278);
  EXPECT_EQ(w.at("T").widths.at(33), 65535);
  // Code 34 is FirstChar 32 plus index 2, and the fraction of 600.7 is cut off, not rounded.
  EXPECT_EQ(w.at("T").widths.at(34), 600);
  // The array has a fourth entry, 99, but code 35 lies past LastChar 34.
  EXPECT_FALSE(w.at("T").widths.contains(35));
  const auto& cid = w.at("C");
  EXPECT_TRUE(cid.two_byte_codes);
  EXPECT_EQ(cid.default_width, 900);
  // In /W, "0 [500 500]" lists CIDs 0 and 1 one by one, while "100 200 600" gives a whole range
  // one width, so CID 150 gets 600. The malformed tail "5 /x 7" must not disturb these entries.
  EXPECT_EQ(cid.widths.at(1), 500);
  EXPECT_EQ(cid.widths.at(150), 600);
  EXPECT_EQ(cid.space_width, 225);  // neither CID 32 nor CID 3 listed: DW / 4
  // 500 + 900 (unlisted, DW) glyph units at size 10, Tc 1 per code, Tw 2 per space code.
  EXPECT_FLOAT_EQ(string_advance(std::string("\x00\x01\x00\x20", 4), cid, 10, 1, 2), 18.0F);
  // The scale follows the font's own matrix, here 0.01 instead of the usual 0.001.
  EXPECT_FLOAT_EQ(w.at("Q").scale, 0.01F);
  EXPECT_TRUE(font_resource_helper(*d.document, fonts).contains("Q"));
  // 1000 box units at 0.01 give 10; the negative vertical entry of the matrix does not make the
  // result negative.
  EXPECT_FLOAT_EQ(read_font_bbox(*d.document, fonts).at("Q"), 10.0F);
  // The value tells whether the font is composite: true for the Type0 font, false for the simple
  // one.
  EXPECT_EQ(font_lookup_helper(fonts).at("C"), true);
  EXPECT_EQ(font_lookup_helper(fonts).at("H"), false);
}

TEST(FontWidths, ZeroWidthStrings) {
  GlyphWidths one;
  one.widths = {{'a', 0}, {'b', 0}, {'c', 5}};
  GlyphWidths two = one;
  two.two_byte_codes = true;
  two.widths = {{0x0061, 0}};
  struct Case {
    std::string bytes;
    const GlyphWidths* widths;
    bool zero;
  };
  // A string counts as zero-width only if it has one or two codes, each listed with width 0. "aba"
  // fails on length alone, "ac" on the 5, and "ad" because d is unlisted. With two-byte codes,
  // "\0a" is the single code 0x0061, and an odd trailing byte makes the answer false.
  const Case cases[] = {{"a", &one, true},
                        {"ab", &one, true},
                        {"aba", &one, false},
                        {"ac", &one, false},
                        {"ad", &one, false},
                        {"a", nullptr, false},
                        {std::string("\0a", 2), &two, true},
                        {std::string("\0a\0", 3), &two, false}};
  for (const auto& c : cases) EXPECT_EQ(is_zero_width_string(c.bytes, c.widths), c.zero) << c.bytes;
  EXPECT_EQ(prefer_c_prefixed_name("C2_0", "F1"), "C2_0");
  EXPECT_EQ(prefer_c_prefixed_name("C2", "F1"), "F1");
}

TEST(ShownStrings, DifferencesAndFallbacks) {
  const auto d = make_doc({
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding 5 0 R >>",
      "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /A.sc /g12 /f_i 300 /bullet 97 "
      "/odd] >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Wingdings >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMSY10 >>",
  });
  ASSERT_TRUE(d.document);
  DocumentFonts df;
  // df is empty, so the results come from the font dictionaries alone. F1 numbers its Differences
  // from 65: A.sc is A, g12 is B and f_i is C.
  const auto t = build_page_font_tables(*d.document, {{"F1", d.at(4)}, {"W", d.at(6)}, {"S", d.at(7)}}, df);
  struct Case {
    std::string_view font;
    std::string bytes;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"F1", "A", "A"},                 // A.sc
      {"F1", "B", ""},                  // a glyph-index name gives no text
      {"F1", "C", "fi"},                // a ligature name
      {"F1", ",", "\xE2\x80\xA2"},      // 300 wraps to 44
      {"F1", "a", ""},                  // an unknown name
      {"F1", "\x80", "\xE2\x82\xAC"},   // WinAnsiEncoding underneath
      {"W", "l\xA7", "l\xE2\x80\xA2"},  // the symbol private-use repair
      {"S", "\x93", "\xC2\x93"},        // not a text font: no Windows-1252 reading
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_shown_string(c.bytes, c.font, t), c.text) << c.font << " " << c.bytes;
  // decode_text also reports that the symbol repair took place, which the plain string result
  // above cannot show.
  const auto wing = decode_text("l\xA7", "W", "Wingdings", t);
  ASSERT_TRUE(wing);
  EXPECT_TRUE(wing->symbol_remapped);
  // Nothing is known about font X in these tables, so the shape of the bytes alone decides how
  // they are read.
  PageFontTables bare;
  // A leading FE FF marks big-endian UTF-16 and is not part of the text. The next case has no mark
  // and is read the same way because its byte pairs form plain letters.
  EXPECT_EQ(decode_shown_string(std::string("\xFE\xFF\x00H\x00i", 6), "X", bare), "Hi");
  EXPECT_EQ(decode_shown_string(std::string("\0H\0i\0 \0a", 8), "X", bare), "Hi a");
  // Pairs that would give only control characters are not taken as UTF-16; the bytes come back
  // unchanged, zeros included.
  EXPECT_EQ(decode_shown_string(std::string("\0\x01\0\x02", 4), "X", bare), std::string("\0\x01\0\x02", 4));
  // 0x93 and 0x94 are the curly quotes of Windows-1252, a reading the CMSY10 font above does not
  // get.
  EXPECT_EQ(decode_shown_string("\x93ok\x94", "X", bare), "\xE2\x80\x9Cok\xE2\x80\x9D");
  GlyphWidths two_byte;
  two_byte.two_byte_codes = true;
  bare.widths["X"] = std::make_shared<const GlyphWidths>(two_byte);
  // Once the widths mark X as two-byte, these bytes no longer get a Windows-1252 reading; all
  // three collapse into one U+FFFD.
  EXPECT_EQ(decode_shown_string("\x81\x40\x81", "X", bare), "\xEF\xBF\xBD");
}

TEST(ShownStrings, RightToLeftGlyphsStayClustered) {
  std::string out;
  append_decoded_glyph_text(out, "\xD9\x84\xD8\xA7");  // lam alef
  // U+FFFE is placed between the two letters because they come from a single glyph. The Latin pair
  // below gets no such mark.
  EXPECT_EQ(out, "\xD9\x84\xEF\xBF\xBE\xD8\xA7");
  out.clear();
  append_decoded_glyph_text(out, "fi");
  EXPECT_EQ(out, "fi");
  EXPECT_EQ(english_text_score(std::string("H") + "i a"), 15);
}

TEST(DocumentMaps, IdentityFontsWithoutToUnicodeAreKeyedTheSameWay) {
  // Ten entries: a sparser map would give way to the collection's map.
  const std::string cmap =
      "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 10 beginbfchar <0001> <0048> <0002> "
      "<0069> "
      "<0003> <0061> <0004> <0062> <0005> <0063> <0006> <0064> <0007> <0065> <0008> <0066> <0009> <0067> "
      "<000A> <0068> endbfchar endcmap";
  const auto d = make_doc(
      {
          "<< /Type /Font /Subtype /Type0 /BaseFont /A /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
          "/Supplement 6 >> >>",
          "<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H /DescendantFonts [5 0 R] "
          "/ToUnicode 7 0 R >>",
          stream_body("", cmap),
      },
      "/Resources << /Font << /A 4 0 R /B 6 0 R >> >>");
  ASSERT_TRUE(d.document);
  const auto table = build_font_table(*d.document);
  ASSERT_NE(as_document_fonts(*table), nullptr);
  const auto& df = *as_document_fonts(*table);
  // Maps are keyed by object number: B's by its ToUnicode stream, 7, and A's, which has no such
  // stream, by its descendant font, 5.
  EXPECT_TRUE(df.code_maps.contains(7));
  EXPECT_TRUE(df.code_maps.contains(5));
  auto t = build_page_font_tables(*d.document, {{"A", d.at(4)}, {"B", d.at(6)}}, df);
  t.page_code_maps.clear();  // the document maps alone
  // The predefined data may be absent, in which case only this check is left out.
  if (tounicode::load_predefined_ucs2_cmap("Japan1")) {
    // Code 0x22 is CID 34. In the Japan1 collection CID 1 is the space, so A, 33 places after it,
    // is CID 34.
    EXPECT_EQ(decode_shown_string(std::string("\x00\x22", 2), "A", t), "A");
  }
  EXPECT_EQ(decode_shown_string(std::string("\x00\x01\x00\x02", 4), "B", t), "Hi");
}

TEST(DocumentMaps, WArrayMedianDecidesUnicodePassthrough) {
  const auto d = make_doc({
      "<< /W [0 [500 500] 100 200 600] >>",
      "<< /W [3 [250 333 500]] >>",
      "<< /W [70 60 500 5] >>",
      "<< /W 8 0 R >>",
      "[100 200 600]",
  });
  ASSERT_TRUE(d.document);
  // That makes 103 CIDs, and the 52nd in order is 149: two from the list, then the 50th of the
  // range.
  EXPECT_TRUE(w_array_cids_look_like_unicode(d.at(4)));  // median of 0, 1, 100..200 is 149
  // CIDs 3, 4 and 5 have the median 4, too low to pass for character codes.
  EXPECT_FALSE(w_array_cids_look_like_unicode(d.at(5)));
  EXPECT_FALSE(w_array_cids_look_like_unicode(d.at(6)));  // a falling range adds nothing; the lone 5 counts
  EXPECT_FALSE(w_array_cids_look_like_unicode(d.at(7)));  // an indirect W is not followed
}

TEST(DocumentMaps, CidToGidIdentityTest) {
  const auto d = make_doc({
      "<< /CIDToGIDMap /Identity >>",
      "<< >>",
      "<< /CIDToGIDMap /Other >>",
      "<< /CIDToGIDMap 8 0 R >>",
      "/Identity",
      "<< /CIDToGIDMap 10 0 R >>",
      stream_body("", std::string("\0\0\0\1", 4)),
  });
  ASSERT_TRUE(d.document);
  EXPECT_TRUE(cid_to_gid_map_is_identity(d.at(4)));
  // A missing entry counts as identity, which is the default in the PDF format.
  EXPECT_TRUE(cid_to_gid_map_is_identity(d.at(5)));
  EXPECT_FALSE(cid_to_gid_map_is_identity(d.at(6)));
  EXPECT_TRUE(cid_to_gid_map_is_identity(d.at(7)));   // a reference to the name
  // The stream maps 0 to 0 and 1 to 1, yet the answer is still false: its contents do not make it
  // count as identity.
  EXPECT_FALSE(cid_to_gid_map_is_identity(d.at(9)));  // a stream
}

TEST(FormFields, ValuesBecomeItemsOnTheirPages) {
  // Object 4 is a text field, 5 a button parent with the kids 6 and 7, 8 a signature, and 9 a
  // field that lists itself as its own kid. The kids carry neither /FT nor /P, so type and page
  // must come from elsewhere.
  const auto d = make_doc(
      {
          "<< /FT /Tx /T (name) /V <FEFF004B00F6006C006E> /P 3 0 R /Rect [10 20 110 40] >>",
          "<< /T (parent) /FT /Btn /Kids [6 0 R 7 0 R] >>",
          "<< /T (on) /V /Yes /Rect [0 0 5 5] /Parent 5 0 R >>",
          "<< /T (off) /V /Off /Rect [0 0 5 5] /Parent 5 0 R >>",
          "<< /FT /Sig /V (sig) /P 3 0 R /Rect [0 0 1 1] >>",
          "<< /FT /Tx /V (loop) /Kids [9 0 R] /Rect [0 0 1 1] >>",
      },
      "/Annots [6 0 R 7 0 R]");
  ASSERT_TRUE(d.document);
  // Maps object 3, generation 0, to page 1.
  const PageNumbers pages = {{{3, 0}, 1}};
  const auto annots = collect_annotations(*d.document, pages);
  EXPECT_EQ(annots.size(), 2U);
  std::vector<TextItem> items;
  // One walk is shared by all the calls below, so its state carries over from one top-level field
  // to the next.
  FormWalk walk;
  // Only top-level fields are started here; 6 and 7 are reached through the /Kids of 5.
  for (std::uint32_t n : {4U, 5U, 8U, 9U}) {
    collect_form_fields(*d.document, {n, 0}, std::nullopt, 0, pages, annots, items, walk);
  }
  // Only the text field and the switched-on button give items. The /Off button, the signature and
  // the self-referring field add none, and the last must not keep the walk from ending.
  ASSERT_EQ(items.size(), 2U);
  // FEFF marks the value as UTF-16, and its 00F6 becomes the two UTF-8 bytes C3 B6.
  EXPECT_EQ(items[0].text, "K\xC3\xB6ln");
  EXPECT_EQ(items[0].kind, ItemKind::FormField);
  // The width is that of the /Rect, 110 - 10.
  EXPECT_FLOAT_EQ(items[0].width, 100);
  EXPECT_EQ(items[1].text, "Yes");
  // Neither this button nor its parent has a /P; the page is known from the /Annots entry
  // collected above.
  EXPECT_EQ(items[1].page, 1U);
}

}  // namespace
}  // namespace pagesift::fonts
