// The shared small computations.
#include <gtest/gtest.h>

#include "lib/shared_fonts.h"
#include "lib/shared_markdown.h"
#include "lib/shared_tables.h"
#include "lib/shared_text.h"

namespace pagesift {
namespace {

// Small helpers shared by the text, font and table code are checked on literal inputs, most of
// them at the edge where the answer changes. The groups are independent and share no state: text
// and bytes, seams of wrapped lines, table cells, item extents, glyph names, and character maps.
// The map cases fill char_map and call finish before asking anything of it.
TEST(SharedComputations, TextAndBytes) {
  EXPECT_TRUE(has_c2_prefix("C2_0"));
  // Both C2_ and C0_ are accepted, but the underscore is required.
  EXPECT_TRUE(has_c2_prefix("C0_"));
  EXPECT_FALSE(has_c2_prefix("C2"));
  EXPECT_TRUE(is_cjk_char(0x4E2D));
  EXPECT_FALSE(is_cjk_char('A'));
  EXPECT_EQ(bytes_to_hex_upper("\x0A\x1B"), "0A1B");
  EXPECT_EQ(font_name_collect("Caf\xE9"), "Caf\xC3\xA9");
  // The limit counts characters, so two of them take three bytes here.
  EXPECT_EQ(first_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(first_chars("ab", 5), "ab");
  // Equal neighbours are not a descent; only a smaller value after a larger one is.
  EXPECT_FALSE(has_descent({1, 1, 2}));
  EXPECT_TRUE(has_descent({1, 3, 2}));
}

// Wrapped text joins without a space only between Han or kana (or the
// East-Asian punctuation beside them); Korean, Latin and the brackets that
// Latin text borrows keep the space, and two emphasis spans stay apart.
TEST(SharedComputations, WrappedTextSeams) {
  const struct {
    const char* before;
    const char* after;
    bool unspaced;
    const char* joined;
  } cases[] = {
      {"非经常性损", "益的净利润", true, "非经常性损益的净利润"},
      {"段階におい", "ては", true, "段階においては"},
      {"教育を受ける権利を有する。", "教育", true, "教育を受ける権利を有する。教育"},
      {"**初", "级**", true, "**初级**"},
      {"교육을 받을", "권리를", false, "교육을 받을 권리를"},
      {"使用", "PDF", false, "使用 PDF"},
      {"〈sep〉", "〈sep〉", false, "〈sep〉 〈sep〉"},
      {"*〈type〉*", "*〈text〉*", false, "*〈type〉* *〈text〉*"},
      {"", "人人", false, "人人"},
  };
  // Each pair goes through both functions, so the yes-or-no answer and the actual joining cannot
  // drift apart. The last row has an empty start: the seam is not unspaced, yet no leading space
  // is added.
  for (const auto& c : cases) {
    EXPECT_EQ(unspaced_seam(c.before, c.after), c.unspaced) << c.before << "|" << c.after;
    std::string text = c.before;
    append_wrapped(text, c.after);
    EXPECT_EQ(text, c.joined);
  }
}

TEST(SharedComputations, TableCells) {
  const auto stats = cell_char_stats({"12", "net sales", "Q3 2024"});
  EXPECT_EQ(stats.cells, 2u);
  // The cell 12 is not counted. In the others net, sales and Q3 count as words but 2024 does not,
  // which gives 3.
  EXPECT_EQ(stats.words, 3u);
  const CellGrid grid = {{"", "x", "", "", ""}, {"", " ", "", "", ""}};
  // Column 1 holds the only text, so the range from 0 finds it and the range from 2 finds nothing.
  EXPECT_EQ(grid_row_scan_back(grid, {0, 5}), 1u);
  EXPECT_EQ(grid_row_scan_forward(grid, {2, 5}), std::nullopt);
  // The blank in the first row is passed over, and c in the second row answers for column 1.
  EXPECT_TRUE(cell_text_find({{"a", " "}, {"b", "c"}}, 1));
  EXPECT_FALSE(cell_text_find({{"a", " "}}, 1));
  EXPECT_EQ(count_filled_cells({{"a", ""}, {"b", "c"}}), (std::pair<std::size_t, std::size_t>{3, 2}));
  // 2 for ab plus 1 for the two-byte character; zzz adds nothing.
  EXPECT_EQ(sum_text_chars({{"ab", "zzz"}, {"\xC3\xA9"}}), 3u);
  EXPECT_TRUE(all_cells_short_numbers({"1", "42"}));
  EXPECT_FALSE(all_cells_short_numbers({"123"}));
  // With no cells there is nothing to break the rule, so the answer is true.
  EXPECT_TRUE(all_cells_short_numbers({}));
  EXPECT_TRUE(all_strings_short({std::string(240, 'a')}));
  EXPECT_FALSE(all_strings_short({std::string(241, 'a')}));
  EXPECT_EQ(widest_row({{{"a"}, {"a", "b", "c"}}, {{"a", "b"}}}), 3u);
}

TEST(SharedComputations, ItemExtentsSkipNaN) {
  TextItem a;
  a.x = 5;
  a.width = 10;
  TextItem b;
  b.x = std::numeric_limits<float>::quiet_NaN();
  TextItem c;
  c.x = 2;
  c.width = 1;
  // The item at NaN is ignored. The others span 5 to 15 and 2 to 3, giving 2 on the left and 15 on
  // the right.
  EXPECT_EQ(min_item_left({{0, a}, {0, b}, {0, c}}), 2.0f);
  EXPECT_EQ(max_item_right({{0, a}, {0, b}, {0, c}}), 15.0f);
  EXPECT_FALSE(min_item_left({}));
  TextItem narrow;
  narrow.x = 0;
  narrow.y = 10;
  narrow.text = "abcd";
  narrow.font_size = 10;  // width unknown: 4 × 10 × 0.5 = 20
  // The estimated right edge of 20 passes the limit of 10, so no item counts and infinity is
  // returned. A limit of exactly 20 lets it in.
  EXPECT_EQ(min_y_clear_of_x({narrow}, 100, 10), std::numeric_limits<float>::infinity());
  EXPECT_EQ(min_y_clear_of_x({narrow}, 100, 20), 10.0f);
  // The same rule qualifies until it appears in the list of those already taken.
  EXPECT_TRUE(untaken_rule_within({{5, 0, 10}}, 0, 10, 0, 10, {}));
  EXPECT_FALSE(untaken_rule_within({{5, 0, 10}}, 0, 10, 0, 10, {{5, 0, 10}}));
}

}  // namespace
}  // namespace pagesift

#include "fonts/glyph_names.h"
#include "tounicode/cmap.h"

namespace pagesift {
namespace {

TEST(GlyphNames, HexadecimalNamesSpellCodePoints) {
  EXPECT_EQ(fonts::uni_hex_to_text("0041", 4), "A");
  EXPECT_EQ(fonts::uni_hex_to_text("F041", 4), "A");
  // Half of a surrogate pair is not a character, so the whole name fails.
  EXPECT_EQ(fonts::uni_hex_to_text("D800", 4), std::nullopt);
  EXPECT_EQ(fonts::uni_hex_to_text("00410042", 4), "AB");
  // A last group shorter than four digits is still read as a number.
  EXPECT_EQ(fonts::uni_hex_to_text("004", 4), "\x04");
  // An empty name gives empty text, which is different from the failure below.
  EXPECT_EQ(fonts::uni_hex_to_text("", 4), "");
  EXPECT_EQ(fonts::uni_hex_to_text("00G1", 4), std::nullopt);
  EXPECT_EQ(fonts::uni_hex_to_text("1F600", 6), "\xF0\x9F\x98\x80");
}

TEST(GlyphNames, UsableCodesHaveRealText) {
  tounicode::ToUnicodeCMap cmap;
  cmap.char_map[1] = "\t";
  cmap.char_map[2] = "\x01";
  cmap.char_map[3] = "a";
  cmap.char_map[4] = "";
  cmap.char_map[5] = "\xEF\xBF\xBD";
  cmap.finish();
  // Code 1 shows that a tab is usable, while codes 2, 4 and 5 are mapped but dropped.
  EXPECT_EQ(tounicode::usable_simple_font_codes(cmap, 0, 10), (std::vector<std::uint8_t>{1, 3}));
  EXPECT_TRUE(tounicode::usable_simple_font_codes(cmap, 5, 1).empty());
}

}  // namespace
}  // namespace pagesift

namespace pagesift {
namespace {

TEST(SharedComputations, ShortestSortedSpanListAndUsableTexts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto best = segment_list_collect({{{3, 4}, {1, 2}, {nan, 0}}, {{5, 6}, {0, 1}}, {{7, 8}, {9, 9}}});
  ASSERT_TRUE(best);
  // The second and third lists both have two spans; the earlier one wins and is returned sorted by
  // start.
  EXPECT_EQ(*best, (SpanList{{0, 1}, {5, 6}}));
  EXPECT_FALSE(segment_list_collect({}));
  tounicode::ToUnicodeCMap cmap;
  cmap.char_map[65] = "A";
  cmap.char_map[66] = "A";
  cmap.char_map[67] = "\x01";
  cmap.finish();
  // Codes 65 and 66 give the same text, so the set holds it once; 67 and the unmapped 68 add
  // nothing.
  EXPECT_EQ(usable_code_texts(cmap, {65, 66, 67, 68}), (std::set<std::string>{"A"}));
}

}  // namespace
}  // namespace pagesift
