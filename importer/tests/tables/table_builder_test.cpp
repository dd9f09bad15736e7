/*
 * Tests how tables are put on a grid and how their header rows are found. The TableBuilder tests
 * push cells row by row and inspect the slots that finish() returns. The BoundaryTables tests give
 * rows whose cells know only their right edges and let assemble_row_table derive the columns. The
 * HeaderRows tests check the header count inferred from cell texts, and the classification of
 * single values.
 */
#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "tables/table_builder.h"

namespace folivex::testing {
namespace {

using tables::TableBuilder;

// r and c name the origin cell that the slot must point back to. A slot that holds a cell gives
// false, as get_if then returns null.
bool is_covered(const TableSlot& s, std::size_t r, std::size_t c) {
  const auto* cov = std::get_if<CoveredSlot>(&s);
  return cov != nullptr && cov->row == r && cov->col == c;
}

TEST(TableBuilder, PlacesSpansAndCoveredSlots) {
  TableBuilder b;
  b.start_row();
  // A width of two puts this cell in column 0 and a covered slot in column 1, which makes four
  // slots from three cells.
  ASSERT_TRUE(b.push_table_cell(blocks(para("a")), 2, 1));
  ASSERT_TRUE(b.push_table_cell(blocks(para("b")), 1, 1));
  ASSERT_TRUE(b.push_table_cell(blocks(para("c")), 1, 1));
  b.start_row();
  for (const char* s : {"d", "e", "f"}) ASSERT_TRUE(b.push_table_cell(blocks(para(s)), 1, 1));
  // finish() is called on an rvalue and uses the builder up, so each further table below has its
  // own builder.
  Table t = std::move(b).finish();
  ASSERT_EQ(t.rows.size(), 2u);
  ASSERT_EQ(t.rows[0].size(), 4u);
  EXPECT_TRUE(is_covered(t.rows[0][1], 0, 0));  // before the first row's second cell
  // The shorter row is not padded to the four columns of the first.
  EXPECT_EQ(t.rows[1].size(), 3u);
  EXPECT_NE(std::get_if<CellSlot>(&t.rows[1][0]), nullptr);
}

TEST(TableBuilder, ClampsSpansAndCutsIntoClaims) {
  TableBuilder b;
  b.start_row();
  // Asks for three rows where only two will exist, so finish() has to cut the span to two.
  ASSERT_TRUE(b.push_table_cell(blocks(para("tall")), 1, 3));
  ASSERT_TRUE(b.push_table_cell(blocks(para("x")), 1, 1));
  b.start_row();
  // Column 0 is claimed from above, so this cell lands in column 1.
  ASSERT_TRUE(b.push_table_cell(blocks(para("wide")), 1, 1));
  Table t = std::move(b).finish();
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(std::get<CellSlot>(t.rows[0][0]).rowspan, 2u);  // claims in row 2 dropped
  EXPECT_TRUE(is_covered(t.rows[1][0], 0, 0));

  TableBuilder c;
  c.start_row();
  ASSERT_TRUE(c.push_table_cell(blocks(para("a")), 1, 1));
  ASSERT_TRUE(c.push_table_cell(blocks(para("b")), 1, 2));
  c.start_row();
  // "b" already claims column 1 of this row from above. The cell starts in column 0 and asks for
  // three columns, so it is cut to one before the claim.
  ASSERT_TRUE(c.push_table_cell(blocks(para("c")), 3, 1));
  Table u = std::move(c).finish();
  EXPECT_EQ(std::get<CellSlot>(u.rows[1][0]).colspan, 1u);
  EXPECT_TRUE(is_covered(u.rows[1][1], 0, 1));
}

// A cell is charged its area less one, the number of extra slots it covers. 2000 x 2000 costs
// 3999999, and the following 2 x 1 cell costs 1, which meets the limit exactly. The next charge of
// 1 is refused.
TEST(TableBuilder, ExpansionBudget) {
  TableBuilder b;
  b.start_row();
  ASSERT_TRUE(b.push_table_cell({}, 2000, 2000));  // 4000000 - 1
  ASSERT_TRUE(b.push_table_cell({}, 2, 1));        // exactly 4000000
  auto over = b.push_table_cell({}, 2, 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(describe_error(over.error()),
            "resource limit exceeded (max_expansion): table span expansion exceeds the content budget");
  // A huge declared span is stopped by the charge before any claim is made.
  TableBuilder h;
  EXPECT_FALSE(h.push_table_cell({}, UINT32_MAX, UINT32_MAX));
}

TEST(TableBuilder, EmptySlotsAndTrailingRows) {
  TableBuilder b;
  b.start_row();
  ASSERT_TRUE(b.push_table_cell(blocks(para("a")), 1, 2));
  b.start_row();
  // The return value tells whether the slot was claimed from above: column 0 is, through the
  // two-row cell "a", while column 1 is not.
  EXPECT_TRUE(b.push_empty_slot());   // claimed: covered slot
  EXPECT_FALSE(b.push_empty_slot());  // filler
  b.start_row();
  // A space and a line break count as blank content, so this row does not protect the rows before
  // it from trimming.
  ASSERT_TRUE(b.push_table_cell(blocks(para(run(txt(" "), br()))), 1, 1));
  Table t = std::move(b).finish();
  ASSERT_EQ(t.rows.size(), 1u);  // covered-only and blank rows trimmed

  // With true passed in, a last row that holds nothing but claimed slots is kept.
  TableBuilder keep(true);
  keep.start_row();
  ASSERT_TRUE(keep.push_table_cell(blocks(para("a")), 1, 2));
  keep.start_row();
  Table k = std::move(keep).finish();
  EXPECT_EQ(k.rows.size(), 2u);  // the merged area's row stays

  TableBuilder all_empty;
  all_empty.start_row();
  ASSERT_TRUE(all_empty.push_table_cell(blocks(para("")), 1, 1));
  EXPECT_TRUE(std::move(all_empty).finish().rows.empty());
}

TEST(BoundaryTables, DerivesOneGrid) {
  // Builds a row with one non-blank cell per right edge, so the cases differ only in their edges.
  auto row = [](std::vector<std::int64_t> edges, bool header = false) {
    tables::BoundaryRow r;
    r.header = header;
    for (auto e : edges) {
      tables::BoundaryCell c;
      c.blocks = blocks(para("x"));
      c.right_edge = e;
      r.cells.push_back(std::move(c));
    }
    return r;
  };
  struct Case {
    const char* name;
    std::vector<tables::BoundaryRow> rows;
    std::vector<std::size_t> widths;  // slots per row
  };
  std::vector<Case> cases;
  cases.push_back({"close edges merge", {}, {2, 2}});
  cases.back().rows.push_back(row({1000, 2000}));
  cases.back().rows.push_back(row({1005, 2000}));
  cases.push_back({"one cell spans two columns", {}, {2, 1}});
  cases.back().rows.push_back(row({1000, 2000}));
  cases.back().rows.push_back(row({2000}));
  cases.push_back({"decreasing edges are made increasing", {}, {2}});
  cases.back().rows.push_back(row({3000, 2000}));
  cases.push_back({"extreme edges do not overflow", {}, {3, 1}});
  // Differences between these edges do not fit in 64 bits, so plain subtraction would overflow.
  cases.back().rows.push_back(row({INT64_MIN, INT64_MAX, INT64_MAX}));
  cases.back().rows.push_back(row({INT64_MIN}));
  for (Case& c : cases) {
    auto res = tables::assemble_row_table(std::move(c.rows));
    // The result has two layers: the outer one reports failure, the inner one is empty when there
    // is no table to show.
    ASSERT_TRUE(res && res->has_value()) << c.name;
    const Table& t = *res->value().get_if<Table>();
    ASSERT_EQ(t.rows.size(), c.widths.size()) << c.name;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      std::size_t cells = 0;
      // Only slots that hold a cell are counted. In the second case the cell ending at 2000 spans
      // both columns, so its row counts 1, not 2.
      for (const auto& s : t.rows[i]) cells += std::holds_alternative<CellSlot>(s);
      EXPECT_EQ(cells, c.widths[i]) << c.name << " row " << i;
    }
  }
}

TEST(BoundaryTables, VerticalMergesAndHeaders) {
  std::vector<tables::BoundaryRow> rows;
  for (int i = 0; i < 3; ++i) {
    tables::BoundaryRow r;
    r.header = i == 0;
    tables::BoundaryCell a;
    a.blocks = blocks(para("m"));
    a.right_edge = 1000;
    // Row 0 opens the merge and rows 1 and 2 continue it, so column 0 becomes one cell with a
    // rowspan of 3. Column 1 sets no merge flags.
    a.v_merge_first = i == 0;
    a.v_merge_cont = i > 0;
    tables::BoundaryCell b;
    b.blocks = blocks(para("v"));
    b.right_edge = 2000;
    r.cells.push_back(std::move(a));
    r.cells.push_back(std::move(b));
    rows.push_back(std::move(r));
  }
  auto res = tables::assemble_row_table(std::move(rows));
  ASSERT_TRUE(res && res->has_value());
  const Table& t = *res->value().get_if<Table>();
  EXPECT_EQ(std::get<CellSlot>(t.rows[0][0]).rowspan, 3u);
  EXPECT_TRUE(is_covered(t.rows[1][0], 0, 0));
  EXPECT_TRUE(is_covered(t.rows[2][0], 0, 0));
  EXPECT_EQ(t.header_rows, 1u);

  // A table with only blank text is not an error: the call succeeds with an empty optional.
  std::vector<tables::BoundaryRow> blank(1);
  tables::BoundaryCell c;
  c.blocks = blocks(para(" "));
  c.right_edge = 10;
  blank[0].cells.push_back(std::move(c));
  auto none = tables::assemble_row_table(std::move(blank));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

// Makes one single-paragraph cell per string, each spanning one slot. Rows may differ in length,
// which the width case below relies on.
std::vector<TableRow> grid(std::vector<std::vector<std::string>> rows) {
  std::vector<TableRow> out;
  for (auto& r : rows) {
    TableRow row;
    for (auto& s : r) row.push_back(cell(std::move(s)));
    out.push_back(std::move(row));
  }
  return out;
}

// A declared count of 0 leaves the header to be inferred. A declared 3 for two rows is clipped to
// 2. In "repeat" the later "A" matches the header "a" despite its case, and so rules the header
// out, as "Total" beside "total" does.
TEST(HeaderRows, InfersHeaderFromCellTexts) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    std::size_t declared;
    std::size_t expected;
  };
  const std::string long_text(65, 'h');
  const std::vector<Case> cases = {
      {"declared clipped", {{"a"}, {"b"}}, 3, 2},
      {"one row", {{"a", "b"}}, 0, 0},
      {"typed numbers under text",
       {{"Name", "Price"}, {"Apple", "1.20"}, {"Pear", "0,95"}, {"Fig", "12%"}},
       0,
       1},
      {"dates and numbers under a date",
       {{"2024-01-05", "3"}, {"2024-01-06", "4"}, {"2024-01-07", "5"}},
       0,
       0},
      {"words", {{"a", "b"}, {"x", "y"}, {"z", "w"}}, 0, 1},
      {"repeat", {{"a", "b"}, {"x", "y"}, {"A", "w"}}, 0, 0},
      {"long header", {{long_text, "b"}, {"x", "y"}}, 0, 0},
      {"empty first header cell", {{"", "Q1", "Q2"}, {"r", "1", "2"}}, 0, 1},
      {"empty second header cell", {{"a", "", "c"}, {"r", "x", "y"}}, 0, 0},
      {"duplicate headers", {{"Total", "total"}, {"1", "2"}}, 0, 0},
      {"body wider than header", {{"a", "b"}, {"x", "y", "z"}, {"x", "y", "z"}}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tables::header_row_count(grid(c.rows), c.declared), c.expected) << c.name;
  }
  std::vector<TableRow> spanned = grid({{"a"}, {"b", "c"}});
  // Widened to lie over both "b" and "c", the first row is still not inferred as a header.
  std::get<CellSlot>(spanned[0][0]).colspan = 2;
  EXPECT_EQ(tables::header_row_count(spanned, 0), 0u);
}

TEST(HeaderRows, ClassifiesCellValues) {
  using K = tables::CellValueKind;
  struct Case {
    const char* text;
    K kind;
  };
  const Case cases[] = {
      {"1,234.5", K::Number},
      {"50%", K::Number},
      {"-3e2", K::Number},
      {" ", K::Blank},
      {"TRUE", K::Boolean},
      {"2024/1/5", K::Date},
      {"2024-01-05T10:30:00.000Z", K::Date},
      {"10:30", K::Date},
      {"1.2.3.4", K::Text},
      {"ver1.2", K::Text},
      {"inf", K::Text},
  };
  for (const Case& c : cases) EXPECT_EQ(tables::classify_cell_value(c.text), c.kind) << c.text;
}

}  // namespace
}  // namespace folivex::testing
