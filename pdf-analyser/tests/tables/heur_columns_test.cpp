// Tables whose columns are the page's layout columns.
#include <gtest/gtest.h>

#include "layout/layout.h"
#include "tables/column_tables.h"
#include "tables/heur_items.h"

namespace pagesift::tables {
namespace {

using testing_heur::item;

// A grid of short cells in four well separated columns, rows 14 apart.
std::vector<TextItem> grid_page(std::size_t rows) {
  // Twelve words fill three rows of four and then repeat, so row 3 equals row 0 and row 5 reads
  // "Tromso", "Far", "4", "0.2".
  const char* words[] = {"Oslo", "North", "12",     "7.5", "Bergen", "West",
                         "9",    "3.1",   "Tromso", "Far", "4",      "0.2"};
  std::vector<TextItem> out;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      // Columns start 130 apart and cells are 30 wide, which leaves gaps of 100.
      out.push_back(item(words[(r * 4 + c) % 12], 72.f + 130.f * static_cast<float>(c),
                         700.f - 14.f * static_cast<float>(r), 30));
    }
  }
  return out;
}

TEST(HeurColumnTables, GridOfLayoutColumns) {
  const auto items = grid_page(6);
  // Checks the precondition: the layout pass must itself see the four columns that the detector
  // builds on.
  ASSERT_GE(layout::analyze_layout(items, 1, false).size(), 4u);
  const auto t = detect_column_tables(items, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 6u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Oslo", "North", "12", "7.5"}));
  EXPECT_EQ(t->item_indices.size(), 24u);
  EXPECT_FLOAT_EQ(t->rows.front(), 700);
}

TEST(HeurColumnTables, RowCountLimits) {
  // Two rows are too few and 41 too many, although the grid is otherwise the one accepted above.
  EXPECT_FALSE(detect_column_tables(grid_page(2), 1));
  EXPECT_FALSE(detect_column_tables(grid_page(41), 1));
}

TEST(HeurColumnTables, LoneMarkerFoldsIntoTheNearRow) {
  struct Case {
    float below;
    std::size_t rows;
  };
  // The marker hangs under the last row, in the second column. At 7, half the row pitch, it folds
  // into "Far" without a space; at 12 it becomes a seventh row.
  for (const auto& c : std::vector<Case>{{7, 6}, {12, 7}}) {
    auto items = grid_page(6);
    items.push_back(item("*", 202, 700 - 14 * 5 - c.below, 4));
    const auto t = detect_column_tables(items, 1);
    ASSERT_TRUE(t) << c.below;
    EXPECT_EQ(t->cells.size(), c.rows) << c.below;
    if (c.rows == 6) {
      EXPECT_EQ(t->cells[5][1], "Far*");
    }
  }
}

TEST(HeurColumnTables, MostlyOneCellPerRowIsNoTable) {
  auto items = grid_page(6);
  // Keep only the first column on four of the six rows.
  std::vector<TextItem> sparse;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items are stored row by row, so division gives the row and remainder the column. Of 24 cells
    // 13 stay: two full rows, the first column of the others, and the last cell of row 5.
    const std::size_t r = i / 4, c = i % 4;
    if (r < 2 || c == 0 || (r == 5 && c == 3)) sparse.push_back(items[i]);
  }
  EXPECT_FALSE(detect_column_tables(sparse, 1));
}

}  // namespace
}  // namespace pagesift::tables
