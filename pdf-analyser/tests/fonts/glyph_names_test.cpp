/*
 * Checks the fixed look-ups that turn glyph names, encoding codes and font names into characters
 * and widths. The first three tests run rows of cases through one loop and stream the row's name
 * or code into the message, so a failing row can be told apart; the last compares two glyph orders
 * by index. A numeric look-up reports a miss as kNoChar, while the text and metrics look-ups
 * return an empty optional. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "fonts/glyph_names.h"

namespace pagesift::fonts {
namespace {

TEST(GlyphNames, BothLookUpsFollowTheirOwnRules) {
  struct Case {
    std::string_view name;
    std::optional<std::string> text;
    std::uint32_t code_point;
  };
  // The two functions part on purpose, so a row may hold two unlike answers. "f_i" is spelled out
  // as two letters in text but is the single ligature 0xFB01 as a code point; "uni0041004" has
  // seven digits, which the text look-up refuses, while agl_lookup reads the first four and gives
  // 0x41.
  const Case cases[] = {
      {".notdef", std::nullopt, kNoChar},
      {"A.sc", "A", 0x41},
      {"uni00E9.alt", "\xC3\xA9", 0xE9},
      {"f_i", "fi", 0xFB01},
      {"f_f_i", "ffi", 0xFB03},
      {"a__b", std::nullopt, kNoChar},
      {"_a", std::nullopt, kNoChar},
      {"uni00410042", "AB", 0x41},
      {"uni0041004", std::nullopt, 0x41},
      {"uniF041", "A", 0x41},
      {"uF041", "\xEF\x81\x81", 0xF041},
      {"uniD800", std::nullopt, kNoChar},
      {"uD800", std::nullopt, kNoChar},
      {"u1F600", "\xF0\x9F\x98\x80", 0x1F600},
      {"u1F600.alt", "\xF0\x9F\x98\x80", kNoChar},
      {"u0000041", std::nullopt, 0x41},
      {"u110000", std::nullopt, kNoChar},
      {"uni004a", "J", 0x4A},
      {"Uni0041", std::nullopt, kNoChar},
      {"ft", "ft", kNoChar},
      {"fi", "\xEF\xAC\x81", 0xFB01},
      {"C21", "\xE2\x89\xA5", 0x2265},
      {"C19", "~", 0x7E},
      {"controlSOT", "\xCB\x9C", 0x2DC},
      {"a12", "\xE2\x98\x9E", 0x261E},
      {"angbracketleft", "\xE3\x80\x88", 0x3008},
      {"angbracketleftbig", "\xE2\x8C\xA9", 0x2329},
      {"summationdisplay", "\xE2\x88\x91", 0x2211},
      {"dalethatafpatah", std::nullopt, kNoChar},  // several code points in the list
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyph_name_to_unicode(c.name), c.text) << c.name;
    EXPECT_EQ(agl_lookup(c.name), c.code_point) << c.name;
  }
  // Built with a count because a plain "\0" literal would convert to an empty string; the expected
  // text is one zero byte, which differs from both empty text and no result.
  EXPECT_EQ(glyph_name_to_unicode("controlNULL"), std::string(1, '\0'));
}

TEST(BaseEncodings, TellingEntries) {
  struct Case {
    std::uint8_t encoding, code;
    std::uint32_t code_point;
  };
  // The same code must change with the encoding: 0x27 gives 0x2019 under encoding 0 but stays 0x27
  // under encoding 1.
  const Case cases[] = {
      {1, 0x81, 0x2022},  {1, 0x1F, kNoChar}, {0, 0x27, 0x2019}, {1, 0x27, 0x27},   {2, 0xDB, 0xA4},
      {2, 0xCA, 0x20},    {3, 0x41, kNoChar}, {3, 0x21, 0xF721}, {3, 0x56, 0xFB00}, {4, 0x61, 0x3B1},
      {4, 0xF0, kNoChar}, {4, 0xE2, 0xF8E8},  {4, 0x6D, 0xB5},   {4, 0xA0, 0x20AC}, {5, 0x8D, 0x2775},
      {5, 0xA0, kNoChar}, {5, 0xD5, 0x2192},  {0, 0xE1, 0xC6},   {1, 0x80, 0x20AC}, {1, 0xAD, 0x2D},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base_encoding_char(c.encoding, c.code), c.code_point) << int(c.encoding) << " " << int(c.code);
  }
}

TEST(StandardFontMetrics, NamesPickTheirTables) {
  struct Case {
    std::string_view name;
    std::uint32_t code_point;
    std::optional<std::uint32_t> width;
    std::size_t entries;
  };
  // Nine of these rows expect 229 or 190 entries and so cannot be told apart by size alone; the
  // width shows which table was picked. For 0x22, Times-Roman gives 408 and Times-Oblique 420.
  const Case cases[] = {
      {"ABCDEF+Arial-BoldMT", 0x21, 333, 229},
      {"abcdef+Arial", 0x22, 355, 229},
      {"Helvetica", 0x20, 278, 229},
      {"Helvetica-Oblique", 0x22, 355, 229},
      {"TimesNewRomanPS-BoldItalicMT", 0x21, 389, 229},
      {"Times-Oblique", 0x22, 420, 229},
      {"Times-Roman", 0x22, 408, 229},
      {"Courier-BoldOblique", 0x20AC, 600, 229},
      {"SymbolMT", 0x20, 250, 190},
      {"ZapfDingbatsITC", 0x2192, 838, 202},
  };
  for (const auto& c : cases) {
    const auto m = standard_font_metrics(c.name);
    ASSERT_TRUE(m) << c.name;
    EXPECT_EQ(m->size(), c.entries) << c.name;
    EXPECT_EQ(standard_width(*m, c.code_point), c.width) << c.name;
  }
  EXPECT_FALSE(standard_font_metrics("Symbol,Bold"));
  EXPECT_FALSE(standard_font_metrics(""));
}

// In the standard order printable ASCII sits at its code minus 29, so 'A' (65) is at 36. The
// variant has no nonbreakingspace, which moves Agrave into 172; a second name drops out between
// 208 and 209, so dcroat ends up two places earlier, at 255 instead of 257.
TEST(MacGlyphOrder, VariantShiftsAfterNonBreakingSpace) {
  const auto& s = mac_glyph_names();
  const auto& v = mac_glyph_variant_names();
  EXPECT_EQ(s[3], "space");
  EXPECT_EQ(s[36], "A");
  EXPECT_EQ(s[68], "a");
  EXPECT_EQ(s[172], "nonbreakingspace");
  EXPECT_EQ(s[257], "dcroat");
  EXPECT_EQ(v[171], s[171]);
  EXPECT_EQ(v[172], "Agrave");
  EXPECT_EQ(v[188], "Euro");
  EXPECT_EQ(v[208], "Ocircumflex");
  EXPECT_EQ(v[209], "Ograve");
  EXPECT_EQ(v[255], "dcroat");
  EXPECT_EQ(v[257], "middot");
}

}  // namespace
}  // namespace pagesift::fonts
