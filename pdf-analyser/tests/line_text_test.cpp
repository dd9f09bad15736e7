// Lines of items written as text with spaces, scripts and emphasis.
#include <gtest/gtest.h>

#include <vector>

#include "markdown/line_text.h"

namespace pagesift::markdown {
namespace {

TextItem at(float x, float width, std::string text) {
  TextItem t;
  t.x = x;
  t.width = width;
  t.y = 100;
  t.font_size = 10;
  t.text = std::move(text);
  return t;
}

TEST(LineText, BoldSpanClosesBeforeTheSpace) {
  TextItem bold = at(40, 20, "bold");
  bold.bold = true;
  const TextLine line{{at(0, 30, "Hello"), bold, at(70, 30, "world")}, 0};
  EXPECT_EQ(line_text(line, true, true, true), "Hello **bold** world");
  EXPECT_EQ(line_text(line, false, false, false), "Hello bold world");
}

// A link area drawn over an item's marker leaves the marker out of the link;
// a bullet inside the link's text or after the line's start stays in it.
TEST(LineText, ListMarkerUnderALinkStaysOutOfIt) {
  const auto linked = [](TextItem t) {
    t.link_target = "https://example.org/a";
    return t;
  };
  const struct {
    std::vector<TextItem> items;
    std::string want;
  } cases[] = {
      {{linked(at(0, 5, "\u2022")), linked(at(18, 40, "Chapter"))},
       "\u2022 [Chapter](https://example.org/a)"},
      {{linked(at(0, 50, "\u2022 Chapter"))}, "\u2022 [Chapter](https://example.org/a)"},
      {{linked(at(0, 50, "\u2022Chapter"))}, "[\u2022Chapter](https://example.org/a)"},
      {{linked(at(0, 60, "a \u2022 b"))}, "[a \u2022 b](https://example.org/a)"},
      {{at(0, 20, "See"), linked(at(25, 40, "\u2022 here"))}, "See [\u2022 here](https://example.org/a)"},
  };
  for (const auto& c : cases) {
    const TextLine line{c.items, 0};
    EXPECT_EQ(line_text(line, false, false, false), c.want);
    EXPECT_EQ(line_text(line, true, true, true), c.want);
  }
}

TEST(LineText, DecorationsWinOverEmphasis) {
  TextItem u = at(0, 20, "under");
  u.underline = true;
  u.bold = true;
  EXPECT_EQ(line_text(TextLine{{u}, 0}, true, true, true), "<u>under</u>");
  TextItem s = u;
  s.strikethrough = true;
  EXPECT_EQ(line_text(TextLine{{s}, 0}, true, true, true), "<s>under</s>");
}

TEST(LineText, BoldSuperscriptStaysInsideTheSpan) {
  TextItem x = at(0, 5, "x");
  x.bold = true;
  TextItem two = at(5, 3, "2");
  two.bold = true;
  two.script_offset = 3;
  EXPECT_EQ(line_text(TextLine{{x, two}, 0}, true, true, true), "**x<sup>2</sup>**");
}

TEST(LineText, BlankItemsVanishOnlyInMarkupMode) {
  const TextLine line{{at(0, 10, "a"), at(20, 10, "   "), at(40, 10, "b")}, 0};
  EXPECT_EQ(line_text(line, true, false, false), "a b");
  EXPECT_EQ(line_text(line, false, false, false), "a   b");
}

TEST(LineText, SizeAndHyphenJoins) {
  TextItem small = at(20, 5, "x");
  small.font_size = 6;
  small.y = 103;
  TextItem big = at(0, 10, "E");
  EXPECT_FALSE(space_between_items(big, small, "E", 0));
  EXPECT_FALSE(space_between_items(at(0, 30, "well-"), at(30.5, 30, "known"), "well-", 0));
  EXPECT_FALSE(space_between_items(at(0, 30, "well"), at(30, 30, "-known"), "well", 0));
  // A hyphen or dash a word gap away from its neighbours stands between words.
  EXPECT_TRUE(space_between_items(at(0, 20, "pre-"), at(23, 15, "and"), "pre-", 0));
  EXPECT_TRUE(space_between_items(at(0, 35, "Example"), at(37.5, 3.3, "-"), "Example", 0));
  EXPECT_TRUE(space_between_items(at(37.5, 3.3, "-"), at(43.3, 25, "Basic"), "Example -", 0));
  EXPECT_TRUE(space_between_items(at(0, 15, "The"), at(17.5, 8, "-c"), "The", 0));
  EXPECT_FALSE(space_between_items(at(0, 30, "word"), at(31, 5, ","), "word", 0));
  EXPECT_TRUE(space_between_items(at(0, 30, "two"), at(40, 30, "words"), "two", 0));
  // A drawn bullet stands apart from its item's text however close the
  // print sets it (a code span opening with a quote).
  TextItem drawn = at(0, 4, "\u2022");
  drawn.drawn_mark = true;
  EXPECT_TRUE(space_between_items(drawn, at(4.5, 30, "'all'"), "\u2022", 0));
  EXPECT_FALSE(space_between_items(drawn, at(4.5, 30, " 'all'"), "\u2022", 0));
  // Runs of two sizes an em or more apart are two words: a label and the
  // larger value beside it, a little off its baseline.
  TextItem label = at(0, 85, "Customer name");
  label.font_size = 12;
  TextItem value = at(141, 160, "Port Authority");
  value.font_size = 17;
  value.y = 98.9;
  EXPECT_TRUE(space_between_items(label, value, "Customer name", 0));
  EXPECT_TRUE(space_between_items(value, at(320, 20, "of"), "Port Authority", 0));
}

// A bullet glyph in the text's own face, set a gap before its item's text,
// stands apart from text opening with a quote or a full stop; closed up
// against it, or any other word before the quote, it joins as before.
TEST(LineText, BulletGlyphAGapBeforeItsText) {
  struct Case {
    TextItem previous, next;
    bool space;
  };
  const std::vector<Case> cases = {
      {at(0, 4.3f, "\u2022"), at(24, 40, "'@tag'"), true},
      {at(0, 4.3f, "\u25E6"), at(24, 40, ".children"), true},
      {at(0, 4.3f, "\u2022"), at(4.5f, 40, "'@tag'"), false},  // closer than a quarter em
      {at(0, 30, "parser"), at(30, 8, "'s"), false},
      {at(0, 30, "word"), at(40, 8, "."), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(space_between_items(c.previous, c.next, c.previous.text, 0), c.space)
        << c.previous.text << " | " << c.next.text;
}

}  // namespace
}  // namespace pagesift::markdown
