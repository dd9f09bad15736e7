// Tables declared in the structure tree, matched to the page's text.
#include <gtest/gtest.h>

#include "tables/heur_items.h"
#include "tables/struct_tables.h"

namespace pagesift::tables {
namespace {

using structure_tree::StructCell;
using structure_tree::StructRow;
using structure_tree::StructTable;
using testing_heur::item;
using testing_heur::Records;

TEST(HeurStructTables, AlignPositions) {
  const std::vector<float> cols{0, 100, 200, 310};
  EXPECT_EQ(align_positions({10, 300}, cols), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(align_positions({150}, cols), (std::vector<std::size_t>{2}));  // a tie goes right
  EXPECT_EQ(align_positions({500, 0, 7}, {1, 2, 3}), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(align_positions({}, cols).empty());
}

// A page of tagged cells: cell (r, c) is drawn by mcid 10 r + c at x 100 + 100 c.
struct Page {
  std::vector<TextItem> items;
  StructTable table;
};
Page tagged(std::size_t rows, std::size_t cols, std::uint32_t page = 1) {
  Page p;
  for (std::size_t r = 0; r < rows; ++r) {
    StructRow row;
    for (std::size_t c = 0; c < cols; ++c) {
      const auto mcid = static_cast<std::int64_t>(10 * r + c);
      auto it = item("r" + std::to_string(r) + "c" + std::to_string(c), 100.f + 100.f * static_cast<float>(c),
                     700.f - 20.f * static_cast<float>(r));
      it.mcid = mcid;
      it.page = page;
      p.items.push_back(it);
      row.push_back(StructCell{{{mcid, page}}, false});
    }
    p.table.rows.push_back(row);
  }
  return p;
}

TEST(HeurStructTables, CellsComeFromTheTree) {
  auto p = tagged(3, 2);
  const auto t = detect_struct_tables(p.items, {p.table}, 1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cells, (CellRows{{"r0c0", "r0c1"}, {"r1c0", "r1c1"}, {"r2c0", "r2c1"}}));
  EXPECT_EQ(t[0].columns, (std::vector<float>{100, 200}));
  EXPECT_EQ(t[0].rows, (std::vector<float>{700, 680, 660}));
  EXPECT_EQ(t[0].item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(detect_struct_tables(p.items, {}, 1).empty());
}

// A tree that lists the last cell of some rows second: the cells' places
// on the page decide their columns.
TEST(HeurStructTables, CellsOutOfTheirPlacesGoByPosition) {
  auto p = tagged(4, 3);
  for (std::size_t r : {1u, 3u}) std::swap(p.table.rows[r][1], p.table.rows[r][2]);
  const auto t = detect_struct_tables(p.items, {p.table}, 1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cells, (CellRows{{"r0c0", "r0c1", "r0c2"},
                                  {"r1c0", "r1c1", "r1c2"},
                                  {"r2c0", "r2c1", "r2c2"},
                                  {"r3c0", "r3c1", "r3c2"}}));
}

TEST(HeurStructTables, TablesThatDoNotFitThePage) {
  struct Case {
    const char* name;
    Page page;
    std::size_t tables;
  };
  auto one_row = tagged(1, 3);
  auto one_col = tagged(3, 1);
  // Two rows whose cells reference the given mcids; items carry mcids 1, 2 and 3.
  const auto ratio_page = [](std::vector<std::int64_t> first, std::vector<std::int64_t> second) {
    Page p;
    for (const auto& ids : {first, second}) {
      StructRow row;
      for (auto id : ids) row.push_back(StructCell{{{id, 1}}, false});
      p.table.rows.push_back(row);
    }
    for (std::int64_t id = 1; id <= 3; ++id) {
      auto it = item("t" + std::to_string(id), 100.f * static_cast<float>(id), id == 3 ? 680.f : 700.f);
      it.mcid = id;
      p.items.push_back(it);
    }
    return p;
  };
  const auto few = ratio_page({1, 2}, {9, 9, 9, 9, 9});              // 2 of 7 cells match (29 %)
  const auto enough = ratio_page({1, 2}, {3, 9, 9, 9, 9, 9, 9, 9});  // 3 of 10 (30 %)
  const std::vector<Case> cases{{"single row", one_row, 0},
                                {"single column", one_col, 0},
                                {"2 of 7 matched", few, 0},
                                {"3 of 10 matched", enough, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(detect_struct_tables(c.page.items, {c.page.table}, 1).size(), c.tables) << c.name;
  }
}

// Two tables of one tree holding the same rows: a later table leaves out
// only the rows an earlier one wrote, and goes when fewer than two remain.
TEST(HeurStructTables, RowsAnEarlierTableWroteAreLeftOut) {
  const auto p = tagged(4, 2);
  const auto of = [&](std::vector<std::size_t> rows) {
    StructTable t;
    for (auto r : rows) t.rows.push_back(p.table.rows[r]);
    return t;
  };
  struct Case {
    const char* name;
    std::vector<StructTable> tables;
    std::vector<CellRows> cells;
  };
  const CellRows top{{"r0c0", "r0c1"}, {"r1c0", "r1c1"}};
  const CellRows bottom{{"r2c0", "r2c1"}, {"r3c0", "r3c1"}};
  const std::vector<Case> cases{
      {"overlapping row", {of({0, 1}), of({1, 2, 3})}, {top, bottom}},
      {"same rows", {of({0, 1}), of({0, 1})}, {top}},
      {"one row left", {of({0, 1, 2}), of({1, 2, 3})}, {{top[0], top[1], bottom[0]}}},
      {"no shared row", {of({0, 1}), of({2, 3})}, {top, bottom}},
  };
  for (const auto& c : cases) {
    const auto t = detect_struct_tables(p.items, c.tables, 1);
    ASSERT_EQ(t.size(), c.cells.size()) << c.name;
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_EQ(t[k].cells, c.cells[k]) << c.name;
  }
}

// A header row drawn again at the top of the next column is tagged as the
// same header cells: written once, where it first stands, its copy taken
// with the table. The same text again under it, or in a data cell, is the
// cell's own.
TEST(HeurStructTables, HeaderDrawnAgainWhereTheTableGoesOn) {
  const auto with_copy = [](bool header, float dx, float y) {
    auto p = tagged(3, 2);
    for (std::size_t c = 0; c < 2; ++c) {
      auto copy = p.items[c];
      copy.mcid = 50 + static_cast<std::int64_t>(c);
      copy.x += dx;
      copy.y = y;
      p.items.push_back(copy);
      p.table.rows[0][c].mcids.push_back({50 + static_cast<std::int64_t>(c), 1});
      p.table.rows[0][c].header = header;
    }
    return p;
  };
  const CellRows once{{"r0c0", "r0c1"}, {"r1c0", "r1c1"}, {"r2c0", "r2c1"}};
  const CellRows twice{{"r0c0 r0c0", "r0c1 r0c1"}, {"r1c0", "r1c1"}, {"r2c0", "r2c1"}};
  struct Case {
    const char* name;
    Page page;
    CellRows cells;
  };
  const Case cases[] = {
      {"header copy at the top of the next column", with_copy(true, 300, 760), once},
      {"header text again under it", with_copy(true, 0, 688), twice},
      {"header text again lower in the next column", with_copy(true, 300, 640), twice},
      {"data cells drawing a text twice", with_copy(false, 300, 760), twice},
  };
  for (const auto& c : cases) {
    const auto t = detect_struct_tables(c.page.items, {c.page.table}, 1);
    ASSERT_EQ(t.size(), 1u) << c.name;
    EXPECT_EQ(t[0].cells, c.cells) << c.name;
    // The copy is the table's either way: it is no text of its own.
    EXPECT_EQ(t[0].item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7})) << c.name;
  }
  EXPECT_EQ(detect_struct_tables(cases[0].page.items, {cases[0].page.table}, 1)[0].rows.front(), 700);
}

TEST(HeurStructTables, RowsOfOtherPagesStayOut) {
  auto p = tagged(2, 2, 1);
  auto q = tagged(2, 2, 2);
  for (auto& row : q.table.rows) {
    for (auto& cell : row) cell.mcids[0].first += 100;
  }
  for (auto& it : q.items) *it.mcid += 100;
  StructTable both = p.table;
  both.rows.insert(both.rows.end(), q.table.rows.begin(), q.table.rows.end());
  auto items = p.items;
  items.insert(items.end(), q.items.begin(), q.items.end());
  Records log("pagesift::tables::detect_struct");
  const auto t = detect_struct_tables(items, {both}, 2);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cells, (CellRows{{"r0c0", "r0c1"}, {"r1c0", "r1c1"}}));
  EXPECT_EQ(t[0].item_indices, (std::vector<std::size_t>{4, 5, 6, 7}));
  EXPECT_TRUE(log.has("page 2: struct table has 2 rows on this page (from 4 total)"));
}

TEST(HeurStructTables, CellItemsReadByBaselineThenX) {
  auto p = tagged(2, 2);
  // Cell (0, 0) gets a second item left of the first, a fraction of a point higher.
  auto extra = item("first", 60, 700.3f);
  extra.mcid = 0;
  p.items.push_back(extra);
  auto blank = item("   ", 50, 700);
  blank.mcid = 1;
  p.items.push_back(blank);
  const auto t = detect_struct_tables(p.items, {p.table}, 1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cells[0][0], "first r0c0");
  EXPECT_EQ(t[0].cells[0][1], "r0c1");  // white space adds nothing
}

TEST(HeurStructTables, RaggedRowsAndAnUntaggedHeader) {
  // Four columns; the second row lacks its last cell.
  auto p = tagged(3, 4);
  p.table.rows[1].pop_back();
  auto direct = detect_struct_tables(p.items, {p.table}, 1);
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(direct[0].cells[1], (std::vector<std::string>{"r1c0", "r1c1", "r1c2", ""}));
  struct Case {
    const char* name;
    std::vector<float> xs;
    float above;
    bool header;
  };
  const std::vector<Case> cases{
      {"over all four columns", {100, 200, 300, 400}, 30, true},
      {"over three", {100, 200, 300}, 30, false},
      {"40 above", {100, 200, 300, 400}, 40, false},
  };
  for (const auto& c : cases) {
    auto page = p;
    for (std::size_t k = 0; k < c.xs.size(); ++k)
      page.items.push_back(item("H" + std::to_string(k), c.xs[k], 700 + c.above));
    const auto t = detect_struct_tables(page.items, {page.table}, 1);
    ASSERT_EQ(t.size(), 1u) << c.name;
    EXPECT_EQ(t[0].cells.size() == 4, c.header) << c.name;
    if (c.header) {
      EXPECT_EQ(t[0].cells[0], (std::vector<std::string>{"H0", "H1", "H2", "H3"}));
      EXPECT_FLOAT_EQ(t[0].rows[0], 730);
      EXPECT_EQ(t[0].item_indices.size(), 15u);
    }
  }
  // A first row of header cells never looks for one.
  auto headed = p;
  for (auto& cell : headed.table.rows[0]) cell.header = true;
  for (float x : {100.f, 200.f, 300.f, 400.f}) headed.items.push_back(item("H", x, 730));
  EXPECT_EQ(detect_struct_tables(headed.items, {headed.table}, 1)[0].cells.size(), 3u);
}

}  // namespace
}  // namespace pagesift::tables
