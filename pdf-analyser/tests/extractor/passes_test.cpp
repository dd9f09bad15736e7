// The item passes after the operator loop: right-to-left order, underlines
// and strike-throughs, sub- and superscripts.
#include <gtest/gtest.h>

#include <limits>

#include "bidi/bidi.h"
#include "extractor/scripts.h"
#include "extractor/underline.h"

namespace pagesift::extractor {
namespace {

TEST(Bidi, VisualRightToLeftTextComesBackInReadingOrder) {
  const struct {
    const char* visual;
    bool rtl;
    const char* logical;
  } cases[] = {
      {"plain text", false, "plain text"},
      {"\u05DD\u05D5\u05DC\u05E9", true, "\u05E9\u05DC\u05D5\u05DD"},  // shalom stored last letter first
      {"\u05D1\u05B8\u05D0", true, "\u05D0\u05D1\u05B8"},              // the mark stays after its letter
      {"2024 \u05D0\u05D1", true, "\u05D1\u05D0 2024"},                // digits keep their order
      {"12-34 \u05D0", true, "\u05D0 12-34"},                          // a range is one number
      {"(\u05D0\u05D1)", true, "(\u05D1\u05D0)"},  // reversed, then mirrored at the odd level
      // Brackets stored as the characters a reader sees (a closing one at
      // the left) are not mirrored again.
      {")\u05D0\u05D1( Qt", true, "Qt (\u05D1\u05D0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(bidi::reorder_rtl_string(c.visual, c.rtl), c.logical) << c.visual;
}

TEST(Bidi, MirrorsAndItemRecords) {
  EXPECT_EQ(bidi::bidi_mirror_char(U'('), U')');
  EXPECT_EQ(bidi::bidi_mirror_char(0xAB), 0xBBu);
  EXPECT_EQ(bidi::bidi_mirror_char(U'A'), bidi::kNoMirror);
  const std::vector<bidi::BidiChar> in = {{0, 0x05D1}, {std::nullopt, U' '}, {1, 0x05D0}};
  const auto out = bidi::reorder_rtl_items(in, true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (bidi::BidiChar{1, 0x05D0}));
  EXPECT_FALSE(out[1].source);
  EXPECT_EQ(out[2], (bidi::BidiChar{0, 0x05D1}));
}

TextItem word(float x, float y, float w, float size = 10) {
  TextItem t;
  t.text = "word";
  t.x = x;
  t.y = y;
  t.width = w;
  t.height = size;
  t.font_size = size;
  t.advance_known = true;
  return t;
}

StrokedSegment rule(float x0, float x1, float y, float width = 0.5f) { return {x0, y, x1, y, width, 1}; }

TEST(Decorations, UnderlinesStrikesAndRulesThatAreNeither) {
  // A rule 2 below the baseline of a 10-unit word, spanning it.
  std::vector<TextItem> items = {word(100, 500, 40)};
  mark_decorations(items, 1, {rule(100, 140, 498)}, {});
  EXPECT_TRUE(items[0].underline);
  EXPECT_FALSE(items[0].crossed_by_rule);

  // Through the middle: struck, not underlined.
  items = {word(100, 500, 40)};
  mark_decorations(items, 1, {rule(100, 140, 503)}, {});
  EXPECT_TRUE(items[0].crossed_by_rule);
  EXPECT_TRUE(items[0].strikethrough);
  EXPECT_FALSE(items[0].underline);

  // A thin filled rectangle works as a rule.
  items = {word(100, 500, 40)};
  mark_decorations(items, 1, {}, {PageRect{100, 497.5f, 40, 0.7f, 1}});
  EXPECT_TRUE(items[0].underline);

  // Under three words with wide gaps: a table-row rule.
  items = {word(100, 500, 40), word(200, 500, 40), word(300, 500, 40)};
  mark_decorations(items, 1, {rule(100, 340, 498)}, {});
  for (const auto& it : items) EXPECT_FALSE(it.underline);

  // Turned text is never marked.
  items = {word(100, 500, 40)};
  items[0].rotation = 90;
  mark_decorations(items, 1, {rule(100, 140, 498)}, {});
  EXPECT_FALSE(items[0].underline);

  // A strike that ends on a vertical rule of a grid is no strike-through.
  items = {word(100, 500, 40)};
  mark_decorations(items, 1, {rule(100, 140, 503), StrokedSegment{120, 480, 120, 520, 0.5f, 1}}, {});
  EXPECT_FALSE(items[0].crossed_by_rule);
}

TEST(Decorations, EachRuleFindsTheItemsAtItsHeightOnABusyPage) {
  // Forty lines of words, every fifth word underlined by its own rule; a
  // huge heading and a word with an unusable size stand among them.
  std::vector<TextItem> items;
  std::vector<StrokedSegment> rules;
  for (int line = 0; line < 40; ++line) {
    const float y = 800 - 18.0f * static_cast<float>(line);
    for (int w = 0; w < 5; ++w) {
      items.push_back(word(72 + 60.0f * static_cast<float>(w), y, 40));
      if ((line * 5 + w) % 5 == 0)
        rules.push_back(rule(72 + 60.0f * static_cast<float>(w), 112 + 60.0f * static_cast<float>(w), y - 2));
    }
  }
  items.push_back(word(400, 820, 200, 120));
  items.push_back(word(400, 150, 40, std::numeric_limits<float>::quiet_NaN()));
  mark_decorations(items, 1, rules, {});
  for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(items[i].underline, i % 5 == 0) << i;
  EXPECT_FALSE(items[200].underline);
  EXPECT_FALSE(items[201].underline);
  for (const auto& it : items) EXPECT_FALSE(it.crossed_by_rule);
}

TEST(Decorations, BrokenRowsAndBoxedStacksAreNoUnderlines) {
  const auto crossed_by_rule = [](const std::vector<TextItem>& items) {
    std::size_t n = 0;
    for (const auto& it : items) n += it.underline;
    return n;
  };
  // Three rules at one height, each under its own word: two wide gaps make
  // a broken row (a form's fill-in lines), one wide gap does not.
  std::vector<TextItem> row = {word(100, 500, 40), word(160, 500, 40), word(220, 500, 40)};
  auto items = row;
  mark_decorations(items, 1, {rule(100, 140, 498), rule(160, 200, 498), rule(220, 260, 498)}, {});
  EXPECT_EQ(crossed_by_rule(items), 0u);
  row[1].x = 145;
  items = row;
  mark_decorations(items, 1, {rule(100, 140, 498), rule(145, 185, 498), rule(220, 260, 498)}, {});
  EXPECT_EQ(crossed_by_rule(items), 3u);

  // Three similar rules stacked under three lines of words: underlines,
  // unless a tall box encloses them.
  const std::vector<TextItem> stack = {word(100, 500, 40), word(100, 520, 40), word(100, 540, 40)};
  const std::vector<StrokedSegment> rules = {rule(100, 140, 498), rule(100, 140, 518), rule(100, 140, 538)};
  items = stack;
  mark_decorations(items, 1, rules, {});
  EXPECT_EQ(crossed_by_rule(items), 3u);
  items = stack;
  mark_decorations(items, 1, rules, {PageRect{95, 490, 60, 60, 1}});
  EXPECT_EQ(crossed_by_rule(items), 0u);
  // Rules on another page play no part.
  items = stack;
  mark_decorations(items, 1, rules, {PageRect{95, 490, 60, 60, 2}});
  EXPECT_EQ(crossed_by_rule(items), 3u);
}

TEST(Decorations, ATableTopRuleUnderALongerSentenceIsNoUnderline) {
  const auto crossed_by_rule = [](const std::vector<TextItem>& items) {
    std::size_t n = 0;
    for (const auto& it : items) n += it.underline;
    return n;
  };
  // A sentence 180 wide; three table rules 140 wide, the top one 3 below its
  // baseline (within the band, covering 78 % of it) and two lower ones.
  const std::vector<StrokedSegment> rules = {rule(100, 240, 597), rule(100, 240, 580), rule(100, 240, 540)};
  std::vector<TextItem> items = {word(100, 600, 180)};
  mark_decorations(items, 1, rules, {});
  EXPECT_EQ(crossed_by_rule(items), 0u);
  // The same rules, each as long as the sentence standing on it: underlines.
  items = {word(100, 600, 140), word(100, 583, 140), word(100, 543, 140)};
  mark_decorations(items, 1, rules, {});
  EXPECT_EQ(crossed_by_rule(items), 3u);
}

TEST(Decorations, ARuleReachingFarPastTheTextIsABorder) {
  // A 26-unit title 197 wide; rules 12 below its baseline.
  const struct {
    float x0, x1;
    bool underline;
  } cases[] = {
      {90, 287, true},   // as long as the title
      {86, 300, true},   // a little past it
      {90, 522, false},  // across the column: the title style's border
      {20, 360, false},  // far past both ends of a centred title
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items = {word(90, 692, 197, 26)};
    mark_decorations(items, 1, {rule(c.x0, c.x1, 680), rule(c.x0, c.x1, 680)}, {});
    EXPECT_EQ(items[0].underline, c.underline) << c.x0 << " " << c.x1;
  }
  // An underlined word within a longer line keeps its underline: the rule
  // stays within the line's text.
  std::vector<TextItem> items = {word(100, 500, 40), word(142, 500, 200)};
  mark_decorations(items, 1, {rule(100, 140, 498)}, {});
  EXPECT_TRUE(items[0].underline);
  EXPECT_FALSE(items[1].underline);
}

TEST(Decorations, AShortBarOverADigitIsAFractionBar) {
  TextItem numerator = word(100, 505, 6);
  numerator.text = "1";
  TextItem denominator = word(100, 490, 6);
  denominator.text = "2";
  std::vector<TextItem> items = {numerator, denominator};
  mark_decorations(items, 1, {rule(99, 107, 503)}, {});
  EXPECT_FALSE(items[0].underline);
}

TextItem run(const char* text, float x, float y, float w, float size) {
  TextItem t = word(x, y, w, size);
  t.text = text;
  return t;
}

TEST(Decorations, AFootnoteDigitTouchingAStruckWordIsStruckToo) {
  const struct {
    TextItem base, digit;
    bool struck;
  } cases[] = {
      {word(100, 500, 40), run("1", 140.5f, 504, 3, 6), true},
      {word(100, 500, 40), run("12", 139, 504, 5, 6), true},
      {word(100, 500, 40), run("1", 140.5f, 504, 3, 9), false},      // not smaller
      {word(100, 500, 40), run("1", 143, 504, 3, 6), false},         // too far right
      {word(100, 500, 40), run("a", 140.5f, 504, 3, 6), false},      // not a digit
      {word(100, 500, 40), run("12345", 140.5f, 504, 3, 6), false},  // too long
      {run("word2", 100, 500, 40, 10), run("1", 140.5f, 504, 3, 6), false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items = {c.base, c.digit};
    mark_decorations(items, 1, {rule(100, 143.5f, 503)}, {});
    EXPECT_TRUE(items[0].crossed_by_rule) << c.digit.text;
    EXPECT_EQ(items[1].crossed_by_rule, c.struck) << c.base.text << " " << c.digit.text;
    EXPECT_EQ(items[1].strikethrough, c.struck) << c.digit.text;
  }
}

TEST(Scripts, DigitsFoldAndOtherRunsGetAnOffset) {
  const struct {
    const char* base;
    const char* script;
    float dy;
    const char* folded;  // nullptr: not folded
  } cases[] = {
      {"x", "2", 4, "x\u00B2"},
      {"x", "2", -2, "x\u2082"},
      {"x", "12345", 4, nullptr},
      {"x", "a", 4, nullptr},
  };
  for (const auto& c : cases) {
    auto out = mark_scripts({run(c.base, 100, 500, 6, 10), run(c.script, 106, 500 + c.dy, 3, 6)});
    if (c.folded != nullptr) {
      ASSERT_EQ(out.size(), 1u) << c.script;
      EXPECT_EQ(out[0].text, c.folded);
    } else {
      ASSERT_EQ(out.size(), 2u) << c.script;
      EXPECT_GT(out[1].script_offset * c.dy, 0) << c.script;
    }
  }
  // Too large, or raised too little, to be a script; at five sixths of the
  // size (a browser's sup) only when raised by a fifth of it.
  EXPECT_EQ(mark_scripts({run("x", 100, 500, 6, 10), run("2", 106, 504, 3, 9)}).size(), 2u);
  EXPECT_EQ(mark_scripts({run("x", 100, 500, 6, 10), run("2", 106, 501.5f, 3, 8)}).size(), 2u);
  EXPECT_EQ(mark_scripts({run("x", 100, 500, 6, 10), run("2", 106, 504, 3, 8)}).size(), 1u);
  EXPECT_EQ(mark_scripts({run("x", 100, 500, 6, 10), run("2", 106, 500.5f, 3, 6)}).size(), 2u);
  auto h2o =
      mark_scripts({run("H", 100, 500, 7, 10), run("2", 107.5f, 498, 3, 6), run("O", 111, 500, 7, 10)});
  ASSERT_EQ(h2o.size(), 2u);
  EXPECT_EQ(h2o[0].text, "H\u2082");
  EXPECT_EQ(h2o[1].text, "O");
  // Baselines far off the page still fold, without overflowing the bands.
  for (float y : {-1e20f, 1e20f}) {
    auto far = mark_scripts({run("x", 100, y, 6, 10), run("2", 106, y, 3, 6), run("y", 200, 500, 6, 10)});
    EXPECT_EQ(far.size(), 3u) << y;
  }
}

// A raised run too high to share its base's row (an exponent of a slide's
// 18-point line, 6 points up) is read after its base, before the words
// that follow on the base's line, and after a full stop it stands behind.
TEST(Scripts, ARaisedRunOnARowOfItsOwnFollowsItsBase) {
  const auto texts = [](const std::vector<TextItem>& items) {
    std::vector<std::string> out;
    for (const TextItem& t : items) out.push_back(t.text);
    return out;
  };
  const struct {
    std::vector<TextItem> items;
    std::vector<std::string> read;
  } cases[] = {
      {{run("average 10", 96, 196, 511, 18), run(" beam", 619, 196, 55, 18), run("-2", 607, 202, 11, 11)},
       {"average 10", "-2", " beam"}},
      {{run("preukazu", 21, 323, 236, 10), run(".", 265, 323, 3, 10), run("*)", 260, 328, 5, 6.5f)},
       {"preukazu", "*)", "."}},
      {{run("preukazu", 21, 323, 236, 10), run(".", 257, 323, 3, 10), run("*)", 260, 328, 5, 6.5f)},
       {"preukazu", ".", "*)"}},
  };
  for (const auto& c : cases) {
    const auto out = mark_scripts(c.items);
    EXPECT_EQ(texts(out), c.read) << c.read.front();
    for (const TextItem& t : out) {
      if (t.text == "-2" || t.text == "*)") {
        EXPECT_GT(t.script_offset, 0) << t.text;
      }
    }
  }
}

}  // namespace
}  // namespace pagesift::extractor

#include "extractor/extractor.h"

namespace pagesift::extractor {
namespace {

TEST(Decorations, TablesOfShortCellsLoseTheirUnderlines) {
  // A ruled grid of two rows and two columns.
  std::vector<Segment> grid;
  for (float y : {500.0f, 520.0f, 540.0f}) grid.push_back({100, y, 300, y, 1});
  for (float x : {100.0f, 200.0f, 300.0f}) grid.push_back({x, 500, x, 540, 1});
  const auto cells = [](const std::string& text) {
    std::vector<TextItem> items;
    for (float y : {505.0f, 525.0f}) {
      for (float x : {110.0f, 210.0f}) {
        TextItem t = run(text.c_str(), x, y, 60, 8);
        t.underline = t.strikethrough = true;
        items.push_back(t);
      }
    }
    TextItem outside = run("below", 110, 300, 30, 8);
    outside.underline = true;
    items.push_back(outside);
    return items;
  };
  std::vector<TextItem> items = cells("cell");
  clear_decorations_in_tables(items, {}, grid, 1);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(items[i].underline) << i;
    EXPECT_FALSE(items[i].strikethrough) << i;
  }
  EXPECT_TRUE(items[4].underline);
  // Cells of long texts: no table that clears anything.
  items = cells(std::string(101, 'x'));
  clear_decorations_in_tables(items, {}, grid, 1);
  for (const TextItem& it : items) EXPECT_TRUE(it.underline);
}

}  // namespace
}  // namespace pagesift::extractor
