#include <gtest/gtest.h>

#include "markdown/internal.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

using testing::item;

TextLine line(std::vector<TextItem> items, float y, std::uint32_t page) {
  TextLine l;
  l.items = std::move(items);
  l.y = y;
  l.page = page;
  return l;
}

TEST(DropCaps, LetterJoinsItsWordWithTheFirstStyleFlag) {
  TextItem cap = item("T", 72, 700, 2, 30);
  cap.script_mark = true;
  // The letter stands lower than the first line of its paragraph.
  const std::vector<TextLine> lines{line({item("Heading", 72, 750, 2)}, 750, 2),
                                    line({item("he story begins", 100, 700, 2)}, 700, 2),
                                    line({cap}, 680, 2)};
  const auto out = merge_drop_caps(lines, 10);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].items.front().text, "The story begins");
  EXPECT_TRUE(out[1].items.front().script_mark);

  // Without the flag on the letter the target keeps its own.
  auto plain = lines;
  plain[2].items.front().script_mark = false;
  EXPECT_FALSE(merge_drop_caps(plain, 10)[1].items.front().script_mark);

  // At 2.4 times the body size the letter stays a line of its own.
  auto small = lines;
  small[2].items.front().font_size = 24;
  EXPECT_EQ(merge_drop_caps(small, 10).size(), 3u);

  // No lower-case line on the letter's page: the letter is dropped.
  const auto lost = merge_drop_caps({line({item("He said", 72, 700, 2)}, 700, 2), lines[2]}, 10);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].items.front().text, "He said");
}

// A letter set on the baseline of its paragraph's third line, beside the
// indented lines above it, goes to the first of them.
TEST(DropCaps, ALetterOnALaterLineBeginsTheParagraphsFirstLine) {
  const TextItem cap = item("M", 43.5f, 644.4f, 1, 41.1f, 37.7f);
  const std::vector<TextLine> lines{
      line({item("artin Reed, Professor Trevor", 81.8f, 666, 1, 9, 105)}, 666, 1),
      line({item("Benson, Professor Peter Kendall", 81.8f, 655.2f, 1, 9, 117)}, 655.2f, 1),
      line({cap, item("and Dr Philip Sewell of the", 81.8f, 644.4f, 1, 9, 99)}, 644.4f, 1),
      line({item("Department of Electrical", 35, 633.6f, 1, 9, 145)}, 633.6f, 1)};
  auto out = merge_drop_caps(lines, 9);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].items.front().text, "Martin Reed, Professor Trevor");
  ASSERT_EQ(out[2].items.size(), 1u);
  EXPECT_EQ(out[2].items.front().text, "and Dr Philip Sewell of the");

  // A letter set apart from the line beside it is a word of its own.
  auto word = lines;
  word[0].items.front().text = "new start";
  word[0].items.front().x = word[1].items.front().x = word[2].items[1].x = 90;
  EXPECT_EQ(merge_drop_caps(word, 9)[0].items.front().text, "M new start");

  // A large letter with no indented line above it stays where it is.
  auto alone = lines;
  alone[0].items.front().x = alone[1].items.front().x = 35;
  out = merge_drop_caps(alone, 9);
  EXPECT_EQ(out[2].items.size(), 2u);
  EXPECT_EQ(out[0].items.front().text, "artin Reed, Professor Trevor");
}

}  // namespace
}  // namespace pagesift::markdown
