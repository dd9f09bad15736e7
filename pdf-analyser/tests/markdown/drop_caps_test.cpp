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

}  // namespace
}  // namespace pagesift::markdown
