// Segment grids re-split into text rows keep right-to-left cells in reading
// order.
#include <gtest/gtest.h>

#include "tables/rule_groups.h"

namespace pagesift::tables {
namespace {

TextItem item(std::string text, float x, float y, float width = 20) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = width;
  it.height = 10;
  it.font_size = 10;
  it.page = 1;
  return it;
}

TEST(IndependentGrids, RightToLeftCellsReadFromTheRight) {
  // Words already in logical order; the later word stands further left.
  const std::string world = "\u05E2\u05D5\u05DC\u05DD", peace = "\u05E9\u05DC\u05D5\u05DD";
  const std::vector<RuleSegment> rules{{700, 72, 372}, {652, 72, 372}, {604, 72, 372}, {556, 72, 372}};
  std::vector<TextItem> items;
  for (int l = 0; l < 12; ++l) {
    const float y = 690.0f - 12.0f * static_cast<float>(l);
    items.push_back(item(peace, 110, y));  // right word: read first
    items.push_back(item(world, 80, y));
    items.push_back(item("ab", 190, y));
    items.push_back(item("cd", 220, y));
  }
  const Table found =
      make_table({72, 172, 272, 372}, {700, 652, 604}, CellRows(3, std::vector<std::string>(3)), {});
  const auto split = refine_to_text_rows(found, rules, items, 1);
  ASSERT_EQ(split.cells.size(), 12u);
  for (const auto& row : split.cells) {
    EXPECT_EQ(row[0], peace + " " + world);
    EXPECT_EQ(row[1], "ab cd");  // left-to-right cells still by x
  }
}

}  // namespace
}  // namespace pagesift::tables
