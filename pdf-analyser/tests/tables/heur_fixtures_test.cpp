// Whitespace tables of pages that reportlab wrote, extracted end to end.
#include <gtest/gtest.h>

#include <algorithm>

#include "markdown/writer.h"
#include "support/fixture_extract.h"
#include "tables/detect_heuristic.h"
#include "tables/format.h"
#include "tables/pipe_table.h"
#include "tables/struct_tables.h"

namespace pagesift::tables {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::vector<TextItem> first_page(const std::string& name) {
  std::vector<TextItem> out;
  // The range binds to a member of the temporary extraction, which therefore lives until the loop
  // ends, and its items can be moved out.
  for (auto& it : testing::extract_fixture("tables/" + name).items) {
    if (it.page == 1) out.push_back(std::move(it));
  }
  return out;
}

// The page's tables as the callers ask for them: the dominant size and the text's extent.
std::vector<Table> tables_of(const std::vector<TextItem>& items, bool small_font_only = false) {
  // With no items these stay inverted and the width passed on is 1, never negative.
  float x0 = 1e9f, x1 = -1e9f;
  for (const auto& it : items) {
    x0 = std::min(x0, it.x);
    x1 = std::max(x1, it.x + it.width);
  }
  return detect_heuristic_tables(items, small_font_only, markdown::dominant_font_size(items),
                                 std::max(x1 - x0, 1.0f));
}

TEST(HeurFixtures, SmallTypeStatementTakesItsBodySizeHeadings) {
  const auto items = first_page("rl_financial.pdf");
  ASSERT_FALSE(items.empty());
  // Both modes must give the same table, including the year headings, which are set in the body
  // size and not in the small type.
  for (const bool small_only : {false, true}) {
    const auto tables = tables_of(items, small_only);
    ASSERT_EQ(tables.size(), 1u) << small_only;
    EXPECT_EQ(parse_pipe_table(format_table_markdown(tables[0])),
              (Rows{{"", "2024", "2023"},
                    {"Revenue", "12,400", "11,050"},
                    {"Cost of sales", "(7,150)", "(6,480)"},
                    {"Gross profit", "5,250", "4,570"},
                    {"Operating expenses", "(2,310)", "(2,120)"},
                    {"Operating profit", "2,940", "2,450"},
                    {"Finance costs", "(310)", "(295)"},
                    {"Profit before tax", "2,630", "2,155"}}));
    // The table's items: its 21 cells and 2 headings, no prose.
    EXPECT_EQ(tables[0].item_indices.size(), 23u);
    // The longest label, "Operating expenses", has 18 characters, so the limit of 20 admits every
    // cell and catches a line of prose. The indices refer to the list that was passed in.
    for (auto i : tables[0].item_indices) EXPECT_LT(items[i].text.size(), 20u) << items[i].text;
  }
}

TEST(HeurFixtures, WideHeadersOfRightAlignedColumnsStayInTheirCells) {
  // pdfTeX sets "Boiling point" and "Monthly" far left of the numbers under them.
  const auto items = first_page("tex_tabular.pdf");
  ASSERT_FALSE(items.empty());
  const auto tables = tables_of(items);
  ASSERT_EQ(tables.size(), 2u);
  std::vector<Rows> heads;
  // Only the first row of each table is kept, since the test is about headers and not about the
  // numbers below them.
  for (const auto& t : tables) {
    const auto rows = parse_pipe_table(format_table_markdown(t));
    ASSERT_FALSE(rows.empty());
    heads.push_back({rows.front()});
    // The header items are the table's own, so the writer does not print them again.
    bool taken = false;
    // Compares the whole text, so the second heading must be among the claimed items as one piece:
    // "Boiling point" in one table, "Monthly" in the other.
    for (auto i : t.item_indices) taken = taken || items[i].text == rows.front()[1];
    EXPECT_TRUE(taken) << rows.front()[1];
  }
  // Sorting makes the comparison independent of the order in which the detector returns the two
  // tables.
  std::sort(heads.begin(), heads.end());
  EXPECT_EQ(heads,
            (std::vector<Rows>{{{"Liquid", "Boiling point", "Density"}}, {{"Plan", "Monthly", "Yearly"}}}));
}

TEST(HeurFixtures, BorderlessTimetableInTheBodySize) {
  const auto items = first_page("rl_schedule.pdf");
  ASSERT_FALSE(items.empty());
  const auto tables = tables_of(items);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(parse_pipe_table(format_table_markdown(tables[0])),
            (Rows{{"Departure", "Harbour", "Arrival", "Days"},
                  {"07:15", "North pier", "07:55", "Mon-Fri"},
                  {"09:30", "North pier", "10:10", "Daily"},
                  {"12:45", "Old quay", "13:25", "Daily"},
                  {"16:00", "North pier", "16:40", "Mon-Sat"},
                  {"18:20", "Old quay", "19:00", "Sun"}}));
  // Six rows of four cells, each cell a single item, so nothing outside the table was claimed.
  EXPECT_EQ(tables[0].item_indices.size(), 24u);
  // In the body size it is no table of the small-font pass.
  EXPECT_TRUE(tables_of(items, true).empty());
}

TEST(HeurFixtures, TaggedTableReadFromTheStructureTree) {
  // The tagged cells come from the structure tree of this document, the text and its positions
  // from a separate extraction of the same file. The detector brings the two together.
  const auto bytes = std::make_shared<const std::string>(testing::fixture("tables/lo_tagged.pdf"));
  auto loaded = object::Document::load(bytes, std::nullopt, true);
  // Stops here if loading failed, because the document is dereferenced in the next step.
  ASSERT_TRUE(loaded.document.has_value());
  const auto elements = structure_tree::load_structure_tree(*loaded.document);
  ASSERT_TRUE(elements.has_value());
  const auto tagged = structure_tree::collect_tagged_tables(*elements, loaded.document->pages());
  ASSERT_EQ(tagged.size(), 1u);
  const auto items = first_page("lo_tagged.pdf");
  const auto tables = detect_struct_tables(items, tagged, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(
      tables[0].cells,
      (CellRows{{"Day", "Opens", "Closes"}, {"Monday", "08:00", "17:00"}, {"Saturday", "10:00", "14:00"}}));
  // Three rows of three cells, one item each.
  EXPECT_EQ(tables[0].item_indices.size(), 9u);
  // Asking for page 2 with the same input must give nothing, since the only tagged table is on
  // page 1.
  EXPECT_TRUE(detect_struct_tables(items, tagged, 2).empty());
}

}  // namespace
}  // namespace pagesift::tables
