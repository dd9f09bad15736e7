// Lines and blocks of right-to-left items in reading order.
#include <gtest/gtest.h>

#include "bidi/reading_order.h"

namespace pagesift::bidi {
namespace {

TextItem item(const char* text, float x, float y = 500, float width = 20) {
  TextItem t;
  t.text = text;
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = 10;
  t.font_size = 10;
  return t;
}

// Hebrew words as PDFs store them: last letter first.
constexpr const char* kWorldVisual = "\u05DD\u05DC\u05D5\u05E2";
constexpr const char* kPeaceVisual = "\u05DD\u05D5\u05DC\u05E9";

// Only the order of items changes here: each text stays as stored, so the Hebrew words are
// compared in their visual form.
TEST(ReadingOrder, LatinLinesAreSortedAndHebrewLinesReadFromTheRight) {
  std::vector<TextItem> latin = {item("b", 50), item("a", 10)};
  apply_rtl_reading_order(latin, false);
  EXPECT_EQ(latin[0].text, "a");

  std::vector<TextItem> upside = {item("a", 10), item("b", 50)};
  for (auto& i : upside) i.rotation = 180;
  apply_rtl_reading_order(upside, false);
  // Turned by 180 degrees, a line reads towards smaller x, so the item at 50 comes before the one
  // at 10.
  EXPECT_EQ(upside[0].text, "b");

  std::vector<TextItem> hebrew = {item(kWorldVisual, 100), item(kPeaceVisual, 130)};
  apply_rtl_reading_order(hebrew, false);
  EXPECT_EQ(hebrew[0].text, kPeaceVisual);
  EXPECT_EQ(hebrew[1].text, kWorldVisual);

  std::vector<TextItem> with_empty = {item("", 90), item(kWorldVisual, 100), item(kPeaceVisual, 130)};
  apply_rtl_reading_order(with_empty, false);
  // Sorted from the left, the empty item at 90 would come first; its place at the end shows that
  // it doesn't stop the line from being read from the right.
  EXPECT_EQ(with_empty.back().text, "");
}

TEST(ReadingOrder, LineItemsGetTheirLogicalTexts) {
  // Items whose texts extraction already put into reading order.
  const TextItem world = item("\u05E2\u05D5\u05DC\u05DD", 100);
  const TextItem peace = item("\u05E9\u05DC\u05D5\u05DD", 130);
  // Three units wide, the number fits between the words, which end at 120 and begin at 130.
  const TextItem number = item("42", 125, 500, 3);
  const auto out = order_rtl_line_items({&world, &number, &peace});
  ASSERT_EQ(out.size(), 3u);
  // Each pair holds the item's index in the input and its text. From the right, x runs 130, 125,
  // 100, hence indices 2, 1, 0.
  EXPECT_EQ(out[0], (std::pair<std::size_t, std::string>{2, "\u05E9\u05DC\u05D5\u05DD"}));
  EXPECT_EQ(out[1].first, 1u);
  EXPECT_EQ(out[1].second, "42");
  EXPECT_EQ(out[2], (std::pair<std::size_t, std::string>{0, "\u05E2\u05D5\u05DC\u05DD"}));
}

// The block is reordered in place and each index travels with its item. Larger y is higher on the
// page, so the items at 501 and 500 precede the one at 480, the right-hand one first.
TEST(ReadingOrder, BlocksReadLineByLineFromTheTop) {
  const TextItem low = item(kWorldVisual, 100, 480);
  const TextItem high_left = item(kWorldVisual, 100, 500);
  const TextItem high_right = item(kPeaceVisual, 130, 501);
  std::vector<std::pair<std::size_t, const TextItem*>> block = {{0, &low}, {1, &high_left}, {2, &high_right}};
  order_rtl_items(block);
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0].first, 2u);
  EXPECT_EQ(block[1].first, 1u);
  EXPECT_EQ(block[2].first, 0u);
}

}  // namespace
}  // namespace pagesift::bidi
