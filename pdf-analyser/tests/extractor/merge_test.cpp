// Glyph runs joined into words and lines, row by row.
#include <gtest/gtest.h>

#include "extractor/letter_spacing.h"
#include "extractor/merge.h"

namespace pagesift::extractor {
namespace {

TextItem glyphs(const char* text, float x, float y, float width, float size = 10) {
  TextItem t;
  t.text = text;
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = size;
  t.font_size = size;
  return t;
}

std::vector<std::string> texts(const std::vector<TextItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(Merge, RowsShareABaselineWithinTheSmallerSize) {
  const auto rows = group_items_into_rows(
      {glyphs("a", 0, 100, 5), glyphs("b", 10, 103, 5), glyphs("c", 20, 106, 5), glyphs("d", 30, 100.5f, 5)});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(rows[1], (std::vector<std::size_t>{2}));
  EXPECT_TRUE(merge_page_items({}).empty());
}

// Two lines of one size set closer than that size are two rows, each glyph
// going to the row of its own baseline; a fraction's smaller parts stacked
// in a line stay in it, and large type keeps its lowered letter.
TEST(Merge, StackedLinesAreTwoRowsButAFractionStaysInItsLine) {
  const auto stacked = group_items_into_rows({glyphs("C", 0, 100, 6, 8), glyphs("E", 0, 95.6f, 6, 8),
                                              glyphs("o", 6, 100, 5, 8), glyphs("x", 6, 95.6f, 5, 8),
                                              glyphs("y", 40, 95.6f, 5, 8)});
  ASSERT_EQ(stacked.size(), 2u);
  EXPECT_EQ(stacked[0], (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(stacked[1], (std::vector<std::size_t>{1, 3, 4}));
  const auto fraction = group_items_into_rows(
      {glyphs("wide", 0, 100, 20), glyphs("1", 22, 103.5f, 4, 7), glyphs("65536", 20, 97, 8, 7)});
  EXPECT_EQ(fraction.size(), 1u);
  EXPECT_EQ(group_items_into_rows({glyphs("LAT", 0, 100, 30, 17), glyphs("E", 30, 94.8f, 10, 17)}).size(),
            1u);
}

// A text matrix far off the page (a fuzzer's -1e20) must neither overflow the
// row bands nor join rows that are far apart.
TEST(Merge, FarOffBaselinesKeepTheirOwnRows) {
  const auto rows =
      group_items_into_rows({glyphs("a", 0, -1e20f, 5), glyphs("b", 10, 100, 5), glyphs("c", 20, -1e20f, 5),
                             glyphs("d", 0, 1e20f, 5), glyphs("e", 0, -1e12f, 5)});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(rows[1], (std::vector<std::size_t>{1}));
  EXPECT_EQ(rows[2], (std::vector<std::size_t>{3}));
  EXPECT_EQ(rows[3], (std::vector<std::size_t>{4}));
}

TEST(Merge, GlyphByGlyphWordsAndLines) {
  // Five letters with gaps of 0.05 of the size: one word, no spaces.
  std::vector<TextItem> word;
  for (int i = 0; i < 5; ++i)
    word.push_back(glyphs(std::string(1, "hello"[i]).c_str(), 100 + 5.5f * i, 500, 5));
  auto out = merge_page_items(word);
  ASSERT_EQ(texts(out), Texts{"hello"});
  EXPECT_FLOAT_EQ(out[0].x, 100);
  EXPECT_FLOAT_EQ(out[0].width, 27);

  // Letters with small gaps and one word gap.
  std::vector<TextItem> two;
  float x = 100;
  for (char c : std::string("abcxyz")) {
    two.push_back(glyphs(std::string(1, c).c_str(), x, 500, 5));
    x += c == 'c' ? 8 : 5.5f;
  }
  EXPECT_EQ(texts(merge_page_items(two)), Texts{"abc xyz"});

  // Runs of words: a word gap becomes one space; a wide gap keeps items apart.
  out = merge_page_items(
      {glyphs("Hello", 100, 500, 25), glyphs("world", 128, 500, 25), glyphs("far", 300, 500, 15)});
  EXPECT_EQ(texts(out), (Texts{"Hello world", "far"}));
}

// Cells a word space apart: a cell border drawn between the runs, or the
// runs' edges lining up down three rows (figures set flush right before a
// column of names), keep them apart; a border off the line, or two rows
// only, do not.
TEST(Merge, RunsAtACellBreakStayApart) {
  const auto line = [](float y) {
    return std::vector<TextItem>{glyphs("Notes on", 100, y, 32), glyphs("north", 134, y, 18)};
  };
  EXPECT_EQ(texts(merge_page_items(line(500))), Texts{"Notes on north"});
  EXPECT_EQ(texts(merge_page_items(line(500), {}, {}, {{133, 490, 510}})), (Texts{"Notes on", "north"}));
  EXPECT_EQ(texts(merge_page_items(line(500), {}, {}, {{133, 520, 540}})), Texts{"Notes on north"});

  std::vector<TextItem> sheet;
  const char* figures[] = {"40", "114", "7"};
  const float widths[] = {10, 15, 5};
  for (int r = 0; r < 3; ++r) {
    const float y = 500 - 15.0f * static_cast<float>(r);
    sheet.push_back(glyphs(figures[r], 130 - widths[r], y, widths[r]));
    sheet.push_back(glyphs("Ben", 133, y, 15));
  }
  EXPECT_EQ(merge_page_items(sheet).size(), 6u);
  sheet.resize(4);
  EXPECT_EQ(texts(merge_page_items(sheet)), (Texts{"40 Ben", "114 Ben"}));

  // Labels flush left whose cells start at one x: a long label a word
  // space from its cell stays apart where two more rows show the start.
  std::vector<TextItem> labels;
  const char* names[] = {"Widget A", "Gear", "Hose"};
  const float ends[] = {118, 100, 100};
  for (int r = 0; r < 3; ++r) {
    const float y = 500 - 15.0f * static_cast<float>(r);
    labels.push_back(glyphs(names[r], 70, y, ends[r] - 70));
    labels.push_back(glyphs("2", 121, y, 5));
  }
  EXPECT_EQ(texts(merge_page_items(labels)), (Texts{"Widget A", "2", "Gear", "2", "Hose", "2"}));
  labels.resize(4);
  EXPECT_EQ(texts(merge_page_items(labels)), (Texts{"Widget A 2", "Gear", "2"}));

  // Dates of one width, flush right, a word space before notes that start
  // at one x: words of one cell, unless a header right above sets its
  // cells apart at that x (a sheet's print).
  const auto dated = [](float header_y) {
    std::vector<TextItem> rows;
    if (header_y > 0) rows = {glyphs("Date", 60, header_y, 20), glyphs("Notes", 103, header_y, 25)};
    for (int r = 0; r < 3; ++r) {
      const float y = 500 - 13.0f * static_cast<float>(r);
      rows.push_back(glyphs("01/17/24", 62, y, 39));
      rows.push_back(glyphs("Added", 103, y, 30));
    }
    return texts(merge_page_items(rows));
  };
  EXPECT_EQ(dated(0), (Texts{"01/17/24 Added", "01/17/24 Added", "01/17/24 Added"}));
  EXPECT_EQ(dated(513),
            (Texts{"Date", "Notes", "01/17/24", "Added", "01/17/24", "Added", "01/17/24", "Added"}));
  EXPECT_EQ(dated(560), (Texts{"Date", "Notes", "01/17/24 Added", "01/17/24 Added", "01/17/24 Added"}));
}

TEST(Merge, EnumeratorsAreTwoToFourCharactersEndingInAStopOrParenthesis) {
  const std::pair<const char*, bool> cases[] = {
      {"1.", true},      {" a) ", true}, {"12a.", true},   {"\u00A0iv.\u00A0", true},
      {"\u00E9)", true}, {"Fig.", true}, {"1234.", false}, {"word.", false},
      {".", false},      {"1 .", false}, {"a b.", false},  {"", false},
      {"  ", false},     {"12", false},  {"(a)", false},   {"1.\u00A0\u00A0", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_enumerator(text), want) << text;
}

TEST(Merge, ItemsThatDifferStayApart) {
  TextItem italic = glyphs("b", 105, 500, 5);
  italic.italic = true;
  TextItem big = glyphs("c", 105, 500, 5, 14);
  TextItem marked = glyphs("d", 105, 500, 5);
  marked.mcid = 7;
  for (const TextItem& other : {italic, big, marked}) {
    EXPECT_EQ(merge_page_items({glyphs("a", 100, 500, 5), other}).size(), 2u) << other.text;
  }
}

TEST(Merge, CombiningMarksAndPresentationForms) {
  // A mark drawn inside its letter stays after it.
  auto out = merge_page_items(
      {glyphs("e", 100, 500, 5), glyphs("x", 105.5f, 500, 5), glyphs("\u0301", 101, 500, 0)});
  EXPECT_EQ(texts(out), Texts{"e\u0301x"});
  EXPECT_EQ(texts(merge_page_items({glyphs("\uFEFB", 100, 500, 5)})), Texts{"\u0644\u0627"});
  EXPECT_EQ(texts(merge_page_items({glyphs("\uFB01", 100, 500, 5)})), Texts{"\uFB01"});
}

// Shaping leaves a non-joiner out of the glyphs; the forms show where it
// stood. Plain letters among shaped ones are their isolated forms, unless a
// form joins them; text all in isolated forms shows no shaping.
TEST(Merge, ShapedFormsGiveBackTheNonJoinerTheyShow) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // Initial noon, medial meem, final yeh | initial sheen, final waw, dal.
      {"\uFEE7\uFEE4\uFBFD\uFEB7\uFEEE\u062F", "\u0646\u0645\u06CC\u200C\u0634\u0648\u062F"},
      // The same word joined throughout: no non-joiner.
      {"\uFEE7\uFEE4\uFBFF\uFEB8\uFEEE\u062F", "\u0646\u0645\u06CC\u0634\u0648\u062F"},
      // A plain (isolated) beh, then initial heh, final alef.
      {"\uFE8E\u0628\uFEEB\uFE8E", "\u0627\u0628\u200C\u0647\u0627"},
      // An alef never joins the next letter.
      {"\uFE91\uFE8E\uFE91\uFEEA", "\u0628\u0627\u0628\u0647"},
      // All isolated: not shaped at all.
      {"\uFEE5\uFEE1\uFBFC", "\u0646\u0645\u06CC"},
      // A plain heh that an initial beh joins: plain letters tell nothing.
      {"\uFE91\u0647 \u0628\uFEEB\uFE8E", "\u0628\u0647 \u0628\u0647\u0627"},
      // A mark between the letters changes nothing.
      {"\uFEE7\uFEE4\uFBFD\u064E\uFEB7\uFEEE\u062F", "\u0646\u0645\u06CC\u064E\u200C\u0634\u0648\u062F"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(merge_page_items({glyphs(c.in, 100, 500, 30)})), Texts{c.out}) << c.in;
}

TEST(Merge, SpacingAccentsComposeIntoTheLetterUnderThem) {
  const auto letter = [](const char* t, float x, float w) {
    TextItem i = glyphs(t, x, 500, w);
    i.advance_known = true;
    return i;
  };
  const struct {
    std::vector<TextItem> in;
    Texts out;
  } cases[] = {
      {{letter("caf", 100, 15), letter("e", 115, 5), letter("\u00B4", 115.5f, 4)}, {"caf\u00E9"}},
      {{letter("\u00B4", 100.5f, 4), letter("e", 100, 5)}, {"\u00E9"}},
      {{letter("\u0131", 100, 3), letter("\u00A8", 99.5f, 4)}, {"\u00EF"}},
      {{letter("q", 100, 5), letter("\u02C7", 100.5f, 4)}, {"q\u02C7"}},
      {{letter("e", 100, 5), letter("\u00B4", 130, 4)}, {"e", "\u00B4"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(merge_page_items(c.in)), c.out) << c.out[0];
}

// A non-joiner drawn by itself in another face (Chromium's fallback for a
// Persian word in italic) stays between the two runs of its word; next to
// anything but two letters of a joining script it is no text.
TEST(Merge, ANonJoinerBetweenRunsStaysOnlyInsideAJoiningWord) {
  const auto zwnj = [](float x) {
    TextItem i = glyphs("\u200C", x, 500, 2.6f);
    i.italic = true;
    return i;
  };
  const struct {
    std::vector<TextItem> in;
    Texts out;
  } cases[] = {
      {{glyphs("\u0646\u0645\u06CC", 297.1f, 500, 17), zwnj(297.1f),
        glyphs("\u0634\u0648\u062F", 279, 500, 18.1f)},
       {"\u0646\u0645\u06CC\u200C", "\u0634\u0648\u062F"}},
      {{glyphs("\u0646\u0645\u06CC", 297.1f, 500, 17), zwnj(297.1f), glyphs("CSS", 270, 500, 18)},
       {"\u0646\u0645\u06CC", "CSS"}},
      {{glyphs("\u0646\u0645\u06CC", 297.1f, 500, 17), zwnj(297.1f)}, {"\u0646\u0645\u06CC"}},
      {{glyphs("f", 100, 500, 3), zwnj(103), glyphs("i", 105.6f, 500, 3)}, {"f", "i"}},
      // A run that ends in one, a word space before the next word.
      {{glyphs("\u0646\u0645\u06CC\u200C", 297.1f, 500, 17), glyphs("\u0634\u0648\u062F", 270, 500, 18.1f)},
       {"\u0646\u0645\u06CC", "\u0634\u0648\u062F"}},
  };
  for (const auto& c : cases) {
    Texts shown = texts(merge_page_items(c.in));
    std::erase(shown, std::string{});
    EXPECT_EQ(shown, c.out) << c.out[0];
  }
}

TEST(Merge, RightToLeftRowsReadFromTheRight) {
  const auto out = merge_page_items(
      {glyphs("\u05E2\u05D5\u05DC\u05DD", 100, 500, 20), glyphs("\u05E9\u05DC\u05D5\u05DD", 123, 500, 20)});
  EXPECT_EQ(texts(out), Texts{"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"});
}

TEST(LetterSpacing, SpacedRunsLoseTheirSpacesOnLetterSpacedPages) {
  std::vector<TextItem> items = {glyphs("H e l l o", 0, 700, 50), glyphs("a b c", 0, 680, 30),
                                 glyphs("x y z", 0, 660, 30), glyphs("words", 0, 640, 30)};
  repair_letter_spaced_items(items);
  EXPECT_EQ(texts(items), (Texts{"Hello", "abc", "xyz", "words"}));
  std::vector<TextItem> double_spaced = {glyphs("a  b", 0, 700, 5), glyphs("ab c", 0, 680, 5),
                                         glyphs("word", 0, 660, 5), glyphs("more", 0, 640, 5)};
  repair_letter_spaced_items(double_spaced);
  EXPECT_EQ(double_spaced[0].text, "a  b");
  EXPECT_EQ(double_spaced[1].text, "ab c");
}

TEST(LetterSpacing, GapFactorOfPagesOfSingleCharacters) {
  const auto page = [](int n, float gap) {
    std::vector<TextItem> items;
    for (int i = 0; i < n; ++i) items.push_back(glyphs("a", i * (5 + gap * 10), 700, 5));
    return items;
  };
  auto nine = page(9, 0.5f);
  EXPECT_FLOAT_EQ(repair_letter_spaced_items(nine), 0.1f);
  auto ten = page(10, 0.5f);
  EXPECT_FLOAT_EQ(repair_letter_spaced_items(ten), 0.775f);
  auto tight = page(10, 0.3f);
  EXPECT_FLOAT_EQ(repair_letter_spaced_items(tight), 0.1f);
}

}  // namespace
}  // namespace pagesift::extractor

namespace pagesift::extractor {
namespace {

TEST(Merge, OverlapRowsJoinABulletAndPiecesDrawnBackOverOthers) {
  // Drawn: the bullet, the end of the first line's word, then its start
  // back over it.
  const std::vector<TextItem> row = {glyphs("\u2022", 72, 100, 4), glyphs("wo", 96, 100, 10),
                                     glyphs("Item", 86, 100, 20)};
  EXPECT_EQ(texts(merge_page_items(row)), (Texts{"\u2022 Itemwo"}));
  // Without the piece drawn back the row is ordinary: the bullet one font
  // size away from its text stays apart.
  EXPECT_EQ(texts(merge_page_items(
                {glyphs("\u2022", 72, 100, 4), glyphs("Item", 86, 100, 20), glyphs("two", 108, 100, 15)})),
            (Texts{"\u2022", "Item two"}));
  // A row spread over more than 36 font sizes is never an overlap row.
  std::vector<TextItem> wide = row;
  wide.push_back(glyphs("far", 500, 100, 15));
  const Texts wide_texts = texts(merge_page_items(wide));
  EXPECT_EQ(wide_texts.front(), "\u2022");
}

TEST(Merge, BreakNearStart) {
  EXPECT_TRUE(has_break_near_start("  ab cd"));
  EXPECT_TRUE(has_break_near_start("co-op"));
  EXPECT_FALSE(has_break_near_start("abcdefghijklmnopqrstuvwxyz and"));
  EXPECT_FALSE(has_break_near_start("word"));
}

}  // namespace
}  // namespace pagesift::extractor

namespace pagesift::extractor {
namespace {

TEST(Merge, SmallCapitalsAndOrdinalSuffixesJoinDespiteTheirSize) {
  const struct {
    TextItem open, next;
    Texts out;
  } cases[] = {
      {glyphs("1", 100, 500, 5), glyphs("ST", 105, 500, 6, 7), {"1ST"}},
      {glyphs("2", 100, 500, 5), glyphs("ND", 105.5f, 500, 6, 7), {"2ND"}},
      {glyphs("1", 100, 500, 5), glyphs("st", 105, 500, 6, 7), {"1", "st"}},
      {glyphs("1", 100, 500, 5), glyphs("XY", 105, 500, 6, 7), {"1", "XY"}},
      {glyphs("H", 100, 500, 7), glyphs("ELLO", 107, 500, 20, 7), {"HELLO"}},
      {glyphs("a", 100, 500, 5), glyphs("BC", 105, 500, 6, 7), {"a", "BC"}},
      {glyphs("H", 100, 500, 7), glyphs("E2", 107, 500, 6, 7), {"H", "E2"}},
      // Too small (below 0.55 of the size), or too far away.
      {glyphs("H", 100, 500, 7), glyphs("ELLO", 107, 500, 20, 5), {"H", "ELLO"}},
      {glyphs("H", 100, 500, 7), glyphs("ELLO", 109, 500, 20, 7), {"H", "ELLO"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(merge_page_items({c.open, c.next})), c.out) << c.next.text;
}

TEST(Merge, RunsInSideBySideClipsStayApart) {
  TextItem left = glyphs("12", 100, 500, 10);
  TextItem right = glyphs("34", 110.5f, 500, 10);
  left.advance_known = right.advance_known = true;
  const std::vector<ItemClip> cells = {{true, 95, 495, 110.2f, 515}, {true, 110.4f, 495, 130, 515}};
  EXPECT_EQ(texts(merge_page_items({left, right}, cells)), (Texts{"12", "34"}));
  // Overlapping clips, one item without a clip, or an item outside its own
  // clip: the usual joining applies.
  EXPECT_EQ(texts(merge_page_items({left, right}, {{true, 95, 495, 120, 515}, {true, 110, 495, 130, 515}})),
            Texts{"1234"});
  EXPECT_EQ(texts(merge_page_items({left, right}, {cells[0]})), Texts{"1234"});
  EXPECT_EQ(texts(merge_page_items({left, right}, {cells[0], {true, 200, 495, 230, 515}})), Texts{"1234"});
  // A spreadsheet's full cells: each run sticks out of its clip by a side
  // bearing or by the part cut off, and still belongs to it.
  TextItem name = glyphs("Garage", 100, 500, 20);
  TextItem date = glyphs("2026", 121, 500, 20);
  name.advance_known = date.advance_known = true;
  EXPECT_EQ(texts(merge_page_items({name, date}, {{true, 101, 495, 117, 515}, {true, 123, 495, 140, 515}})),
            (Texts{"Garage", "2026"}));
  // Less than three quarters inside, or its middle outside: not its clip.
  EXPECT_EQ(texts(merge_page_items({name, date}, {{true, 101, 495, 113, 515}, {true, 123, 495, 140, 515}})),
            Texts{"Garage2026"});
  EXPECT_EQ(texts(merge_page_items({name, date}, {{true, 101, 495, 117, 515}, {true, 132, 495, 160, 515}})),
            Texts{"Garage2026"});
}

TEST(Merge, ReplacementTextIsNeverABaseForAnAccent) {
  TextItem e = glyphs("e", 100, 500, 5);
  TextItem accent = glyphs("\u00B4", 100.5f, 500, 4);
  e.advance_known = accent.advance_known = true;
  EXPECT_EQ(texts(merge_page_items({e, accent})), Texts{"\u00E9"});
  EXPECT_EQ(texts(merge_page_items({e, accent}, {}, {true})), Texts{"e\u00B4"});
  EXPECT_EQ(texts(merge_page_items({e, accent}, {}, {false, true})), Texts{"e\u00B4"});
  // A clip list is filtered with the items: the accent's removal keeps the
  // clips of the items after it in step.
  TextItem next = glyphs("34", 140.5f, 500, 10);
  TextItem before = glyphs("12", 130, 500, 10);
  before.advance_known = next.advance_known = true;
  const std::vector<ItemClip> clips = {{}, {}, {true, 125, 495, 140.2f, 515}, {true, 140.4f, 495, 160, 515}};
  EXPECT_EQ(texts(merge_page_items({e, accent, before, next}, clips)), (Texts{"\u00E9", "12", "34"}));
}

// A mark is at most two combining characters once the white space around it
// is trimmed, however long that white space or the text after it runs.
TEST(Merge, MarkLikeRunsAreTwoCombiningCharactersAtMost) {
  const std::string spaces(100'000, ' ');
  const struct {
    std::string text;
    bool mark;
  } cases[] = {
      {"\u0301", true},
      {" \t\u0301\u0308 ", true},
      {"\u0301" + spaces, true},
      {spaces + "\u0301" + spaces, true},
      {"\u0301 \u0301", false},
      {"\u0301\u0301\u0301", false},
      {"\u0301" + spaces + "\u0301", false},
      {"a", false},
      {spaces, false},
      {"", false},
  };
  for (const auto& c : cases) {
    TextItem t = glyphs("", 0, 100, 5);
    t.text = c.text;
    EXPECT_EQ(is_mark_like_item(t), c.mark) << c.text.size() << " bytes";
  }
}

}  // namespace
}  // namespace pagesift::extractor
