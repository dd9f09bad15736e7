/*
 * Checks that build_sheet_table turns sparse sheet content (cells, merges, hidden rows and
 * columns, checkboxes) into a dense table. The result has two layers: the outer one fails on an
 * error such as the size limit, the inner one is empty when there is nothing visible to show. The
 * count argument is read and increased by each call, so one variable carries the total across
 * sheets. Two small decoders for stored numbers and error codes are checked at the end.
 */
#include <gtest/gtest.h>

#include "formats/sheets/sheet_grid.h"

namespace folivex::formats::sheets {
namespace {

using model::CellSlot;
using model::CoveredSlot;

// The marker keeps a slot hidden under a merge distinct from a real but empty cell, which gives
// "". Blocks other than paragraphs add nothing.
std::string text_of(const model::TableSlot& s) {
  const auto* c = std::get_if<CellSlot>(&s);
  if (c == nullptr) return "<covered>";
  std::string out;
  for (const model::Block& b : c->blocks) {
    if (const auto* p = b.get_if<model::Paragraph>()) model::inlines_plain_text(p->inlines, out);
  }
  return out;
}

std::vector<std::vector<std::string>> grid(const model::Table& t) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : t.rows) {
    out.emplace_back();
    for (const auto& s : row) out.back().push_back(text_of(s));
  }
  return out;
}

// Each entry is row, column and text, with both indexes starting at zero.
SheetContent with_cells(std::initializer_list<std::tuple<std::uint32_t, std::uint32_t, const char*>> cells) {
  SheetContent s;
  for (const auto& [r, c, t] : cells) s.set(r, c, t);
  return s;
}

TEST(SheetGrid, RectangleHiddenAndMerges) {
  std::uint64_t count = 0;
  auto t = build_sheet_table(with_cells({{0, 0, "a"}, {2, 2, "c"}}), count);
  ASSERT_TRUE(t && *t);
  EXPECT_EQ(grid(**t), (std::vector<std::vector<std::string>>{{"a", "", ""}, {"", "", ""}, {"", "", "c"}}));
  // The extent is 3 by 3, and empty slots count as much as filled ones.
  EXPECT_EQ(count, 9u);

  SheetContent offset = with_cells({{4, 3, "d5"}});
  t = build_sheet_table(std::move(offset), count);
  ASSERT_TRUE(t && *t);
  // Empty rows and columns before the first content are cut off, so a lone cell at row 4, column 3
  // gives a 1 by 1 table.
  EXPECT_EQ(grid(**t), (std::vector<std::vector<std::string>>{{"d5"}}));

  // A1:A3 merge with row 1 hidden moves the text to A2 and spans two rows.
  SheetContent m = with_cells({{0, 0, "top"}, {0, 1, "x"}, {2, 1, "y"}});
  m.hidden_rows = {0};
  m.merges.push_back({0, 0, 2, 0});
  t = build_sheet_table(std::move(m), count);
  ASSERT_TRUE(t && *t);
  const auto& rows = (*t)->rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(text_of(rows[0][0]), "top");
  EXPECT_EQ(std::get<CellSlot>(rows[0][0]).rowspan, 2u);
  EXPECT_TRUE(std::holds_alternative<CoveredSlot>(rows[1][0]));

  // Content only in hidden places, or only merges: no table.
  SheetContent hidden = with_cells({{1, 1, "h"}});
  hidden.hidden_columns = {{1, 1}};
  // The call itself succeeds here; only the inner table is absent.
  EXPECT_FALSE(*build_sheet_table(std::move(hidden), count));
  SheetContent merges_only;
  merges_only.merges.push_back({0, 0, 1, 1});
  EXPECT_FALSE(*build_sheet_table(std::move(merges_only), count));
}

// Runs of more than kLongestEmptyRun empty rows or columns between content
// are closed up, also under a merge (which then spans fewer rows); hidden
// rows do not count.
TEST(SheetGrid, LongEmptyRunsAreClosedUp) {
  struct Case {
    const char* name;
    SheetContent sheet;
    std::size_t rows, cols;
    std::uint64_t rows_closed, cols_closed;
  };
  // This is the shortest run that gets closed. Content in rows 0 and far + 1 leaves exactly far
  // empty rows between them.
  const std::uint32_t far = kLongestEmptyRun + 1;
  SheetContent merged = with_cells({{0, 0, "a"}, {far + 1, 1, "b"}});
  merged.merges.push_back({0, 0, far + 1, 0});
  SheetContent hidden = with_cells({{0, 0, "a"}, {far + 1, 0, "b"}});
  // Hiding one row inside the run brings it down to the limit, so nothing is closed and far + 1
  // visible rows remain.
  hidden.hidden_rows = {5};
  Case cases[] = {
      {"a run at the limit stays", with_cells({{0, 0, "a"}, {kLongestEmptyRun + 1, 0, "b"}}),
       kLongestEmptyRun + 2, 1, 0, 0},
      {"one longer is closed", with_cells({{0, 0, "a"}, {far + 1, 0, "b"}}), 2, 1, far, 0},
      {"columns too", with_cells({{0, 0, "a"}, {0, 16383, "z"}, {1048575, 0, "end"}}), 2, 2, 1048574, 16382},
      {"a merge spans the closed run", std::move(merged), 2, 2, far, 0},
      {"hidden rows are not counted", std::move(hidden), far + 1, 1, 0, 0},
  };
  // The loop variable is not const because each sheet is moved into the builder.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t count = 0;
    SheetNotes notes;
    auto t = build_sheet_table(std::move(c.sheet), count, &notes);
    ASSERT_TRUE(t && *t);
    EXPECT_EQ((*t)->rows.size(), c.rows);
    EXPECT_EQ((*t)->rows[0].size(), c.cols);
    // The total grows by the size after closing, not by the original extent, so a far-off cell
    // does not use up the workbook's allowance.
    EXPECT_EQ(count, c.rows * c.cols);
    EXPECT_EQ(notes.rows_closed, c.rows_closed);
    EXPECT_EQ(notes.columns_closed, c.cols_closed);
    // The case is picked by its name, so renaming the table row also means changing this string.
    if (std::string_view(c.name) == "a merge spans the closed run") {
      EXPECT_EQ(grid(**t), (std::vector<std::vector<std::string>>{{"a", ""}, {"<covered>", "b"}}));
    }
  }
}

TEST(SheetGrid, CheckboxesJoinTheCellText) {
  SheetContent s = with_cells({{0, 0, "Done"}});
  s.checkboxes[cell_key(0, 0)] = {{"yes", true}, {"", false}};
  // Row kMaxRows is one past the last valid index; the entry is dropped and must not stretch the
  // table.
  s.checkboxes[cell_key(kMaxRows, 0)] = {{"dropped", true}};
  std::uint64_t count = 0;
  auto t = build_sheet_table(std::move(s), count);
  ASSERT_TRUE(t && *t);
  ASSERT_EQ((*t)->rows.size(), 1u);
  const auto& inl = std::get<model::Paragraph>(std::get<CellSlot>((*t)->rows[0][0]).blocks[0].value).inlines;
  // The six parts are the text, a space, the first box, " yes", a space and the second box. An
  // empty label adds no text of its own.
  ASSERT_EQ(inl.size(), 6u);
  EXPECT_EQ(inl[0].get_if<model::Text>()->text, "Done");
  EXPECT_EQ(inl[1].get_if<model::Text>()->text, " ");
  EXPECT_TRUE(inl[2].get_if<model::Checkbox>()->checked);
  EXPECT_EQ(inl[3].get_if<model::Text>()->text, " yes");
  EXPECT_EQ(inl[4].get_if<model::Text>()->text, " ");
  EXPECT_FALSE(inl[5].get_if<model::Checkbox>()->checked);
}

TEST(SheetGrid, WorkbookGridLimitCountsEverySheet) {
  // Two more slots reach exactly 4000000, which is still allowed; the next single cell makes
  // 4000001 and fails.
  std::uint64_t count = 3999998;
  EXPECT_TRUE(build_sheet_table(with_cells({{0, 0, "a"}, {0, 1, "b"}}), count));
  EXPECT_EQ(count, 4000000u);
  auto r = build_sheet_table(with_cells({{0, 0, "one"}}), count);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()),
            "resource limit exceeded (max_grid_slots): workbook extent covers 4000001 grid positions");
}

TEST(SheetGrid, RkNumbersAndErrorCodes) {
  // In an RK value bit 1 marks an integer and bit 0 a division by 100, with the payload in the
  // upper 30 bits. 0x4B3 has both bits set and payload 300, giving 3.0. 0xFFFFFFFE needs a signed
  // shift to give -1. With both bits clear, the payload is the top of a double, as in 0x3FF00000.
  EXPECT_EQ(decode_rk(0x00000002), 0.0);
  EXPECT_EQ(decode_rk(0x3FF00000), 1.0);
  EXPECT_EQ(decode_rk(0x000004B3), 3.0);
  EXPECT_EQ(decode_rk(0xFFFFFFFE), -1.0);
  EXPECT_EQ(cell_error_text(0x2B), "#GETTING_DATA");
  EXPECT_EQ(cell_error_text(0x07), "#DIV/0!");
  EXPECT_FALSE(cell_error_text(0x03));
}

}  // namespace
}  // namespace folivex::formats::sheets
