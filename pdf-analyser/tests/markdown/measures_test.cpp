#include <gtest/gtest.h>

#include "markdown/writer.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

using testing::item;

TEST(PageMeasures, DominantFontSize) {
  EXPECT_EQ(dominant_font_size({}), 12.0f);
  // Text mostly under nine points is a page in a smaller scale, measured in
  // its own; a minority that small is notes, and code counts for neither.
  EXPECT_EQ(dominant_font_size({item("a", 0, 0, 1, 8), item("b", 0, 0, 1, 8.5f)}), 8.0f);
  EXPECT_FLOAT_EQ(
      dominant_font_size({item("a", 0, 0, 1, 8.99f), item("b", 0, 0, 1, 8.99f), item("c", 0, 0, 1, 9.8f)}),
      8.9f);
  EXPECT_EQ(dominant_font_size({item("a", 0, 0, 1, 8), item("b", 0, 0, 1, 8), item("c", 0, 0, 1, 10)}), 8.0f);
  EXPECT_EQ(dominant_font_size({item("a", 0, 0, 1, 7), item("b", 0, 0, 1, 10), item("c", 0, 0, 1, 10)}),
            10.0f);
  auto code = item("x = 1", 0, 0, 1, 8);
  code.font = "Courier";
  EXPECT_EQ(dominant_font_size({code, code, code, item("a", 0, 0, 1, 10)}), 10.0f);
  EXPECT_EQ(dominant_font_size({item("a", 0, 0, 1, 11), item("b", 0, 0, 1, 10)}), 10.0f);
  EXPECT_FLOAT_EQ(dominant_font_size({item("a", 0, 0, 1, 10.96f)}), 10.9f);
}

TEST(PageMeasures, RectanglesOfASpan) {
  const Rect narrow{100, 0, 150, 10, 1}, flipped{150, 0, 100, 10, 1}, wide{0, 0, 400, 10, 1},
      touching{200, 0, 250, 10, 1};
  EXPECT_EQ(rects_overlapping_span({narrow, flipped, wide, touching}, 1, 50, 200).size(), 2u);
  EXPECT_TRUE(rects_overlapping_span({narrow}, 2, 50, 200).empty());
  EXPECT_EQ(rects_overlapping_span({wide}, 1, 0, 300).size(), 1u);  // 75 % of it lies inside
}

TEST(PageMeasures, ItemInRegion) {
  const std::vector<Region> region = {{100, 100, 300, 200}};
  EXPECT_FALSE(item_in_region(item("x", 150, 150), {}));
  EXPECT_TRUE(item_in_region(item("x", 80 - 2.5f, 150, 1, 10, 5), region));      // centre 20 left of x0
  EXPECT_FALSE(item_in_region(item("x", 79.5f - 2.5f, 150, 1, 10, 5), region));  // 20.5 left
  EXPECT_TRUE(item_in_region(item("\u2022", 150, 150), region));                 // inside: bullets belong
  EXPECT_TRUE(item_in_region(item("Table 3: Results", 150, 85, 1, 10, 80), region));
  EXPECT_FALSE(item_in_region(item("Table 3: Results", 150, 75, 1, 10, 80), region));
  EXPECT_TRUE(item_in_region(item("label", 150, 218, 1, 10, 30), region));  // narrow label 18 above
  EXPECT_FALSE(item_in_region(item("- item", 150, 210), region));           // a list marker near it is text
}

TEST(PageMeasures, ItemBandGutter) {
  std::vector<TextItem> items;
  for (int r = 0; r < 20; ++r) {
    items.push_back(item("left words", 72, 700.0f - 14 * r, 1, 10, 100));
    items.push_back(item("right words", 320, 700.0f - 14 * r, 1, 10, 150));
  }
  const auto bands = scan_item_band(items);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_FLOAT_EQ(bands[0].first, 72.0f);
  EXPECT_FLOAT_EQ(bands[1].second, 320.0f);  // the largest left edge
  items.pop_back();
  EXPECT_TRUE(scan_item_band(items).empty());  // 39 items
  // Labels on the left, numbers beside them on the same rows: no split.
  std::vector<TextItem> labels;
  for (int r = 0; r < 20; ++r) {
    labels.push_back(item("Label text", 72, 700.0f - 14 * r, 1, 10, 100));
    labels.push_back(item("1,234.50", 320, 700.0f - 14 * r, 1, 10, 40));
  }
  EXPECT_TRUE(scan_item_band(labels).empty());
}

}  // namespace
}  // namespace pagesift::markdown
