// Tables of documents from real producers, extracted and detected end to end.
#include <gtest/gtest.h>

#include <map>

#include "support/fixture_extract.h"
#include "tables/pipe_table.h"
#include "tables/tables.h"

namespace pagesift::tables {
namespace {

Extraction extract_fixture(const std::string& name) { return testing::extract_fixture("tables/" + name); }

std::vector<TextItem> page_items(const Extraction& e, std::uint32_t page) {
  std::vector<TextItem> out;
  for (const auto& it : e.items) {
    if (it.page == page) out.push_back(it);
  }
  return out;
}

// Every detector's tables of one page, as Markdown.
std::vector<std::string> page_tables(const Extraction& e, std::uint32_t page, const char* which) {
  const auto items = page_items(e, page);
  std::vector<Table> found;
  // Held as a string so that == compares the text and not the pointers. A name other than the
  // three below leaves the result empty.
  const std::string w = which;
  // Lines and rectangles go in for the whole document with the page number beside them, while the
  // items are already cut down to the page.
  if (w == "ruled") found = detect_ruled_tables(items, to_segment_lines(e.lines), page);
  if (w == "rects") found = detect_rect_tables(items, to_cell_rects(e.rects), page);
  if (w == "text") {
    // The page's dominant size and text extent, as the callers compute them.
    std::map<float, std::size_t> sizes;
    // Inverted start values let the first item set both ends. On a page without items the
    // difference stays negative and the width passed on becomes 1.
    float x0 = 1e9f, x1 = -1e9f;
    for (const auto& it : items) {
      ++sizes[it.font_size];
      x0 = std::min(x0, it.x);
      x1 = std::max(x1, it.x + it.width);
    }
    float body = 10;
    std::size_t best = 0;
    for (const auto& [size, n] : sizes) {
      // The map runs from small to large sizes and the comparison is strict, so a tie goes to the
      // smaller size: five items at 9 and five at 12 give 9. The default of 10 remains only when
      // the page has no items.
      if (n > best) {
        best = n;
        body = size;
      }
    }
    found = detect_heuristic_tables(items, false, body, std::max(x1 - x0, 1.0f));
  }
  std::vector<std::string> out;
  for (const auto& t : found) out.push_back(format_table_markdown(t));
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

// Cells are compared after parsing the Markdown back, so column padding and the separator row play
// no part in the result.
TEST(TableFixtures, LibreOfficeGridAndMergedCells) {
  const auto grid = page_tables(extract_fixture("lo_grid.pdf"), 1, "ruled");
  // Must stop the test here on a wrong count, because indexing an empty vector below would be
  // undefined.
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(parse_pipe_table(grid[0]), (Rows{{"Fruit", "Colour", "Price"},
                                             {"Apple", "Red", "1.20"},
                                             {"Banana", "Yellow", "0.50"},
                                             {"Plum", "Purple", "2.10"}}));
  // A header cell spanning two columns keeps its text in the first.
  const auto merged = page_tables(extract_fixture("lo_merged.pdf"), 1, "ruled");
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(parse_pipe_table(merged[0]), (Rows{{"Region", "", "Sales"},
                                               {"North", "Oslo", "120"},
                                               {"South", "Rome", "340"},
                                               {"East", "Riga", "75"}}));
}

TEST(TableFixtures, LibreOfficeTableWithoutLinesByAlignment) {
  const auto e = extract_fixture("lo_no_lines.pdf");
  // No ruled table may be found first, which shows that the rows below come from the alignment of
  // the text alone.
  EXPECT_TRUE(page_tables(e, 1, "ruled").empty());
  const auto tables = page_tables(e, 1, "text");
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(parse_pipe_table(tables[0]), (Rows{{"Station", "Rain", "Wind"},
                                               {"Bergen", "230", "14"},
                                               {"Tromso", "98", "21"},
                                               {"Oslo", "76", "9"}}));
}

TEST(TableFixtures, LibreOfficeTableOverSeveralPagesRepeatsItsHeader) {
  const auto e = extract_fixture("lo_two_pages.pdf");
  std::vector<std::string> codes;
  std::size_t pages = 0;
  // Pages are probed up to a fixed bound, and one without a table is skipped, so the test does not
  // depend on where the rows break.
  for (std::uint32_t p = 1; p <= 5; ++p) {
    const auto tables = page_tables(e, p, "ruled");
    if (tables.empty()) continue;
    ASSERT_EQ(tables.size(), 1u) << p;
    ++pages;
    const auto rows = parse_pipe_table(tables[0]);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Code", "Part", "Stock"})) << p;
    // Row 0 is the repeated header on each page with a table, so the data starts at row 1.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), 3u);
      codes.push_back(rows[r][0]);
      // The code is pushed before the comparison, so the size is the running row number over all
      // pages: the first data row expects "Part number 1", and the count carries on after a page
      // break.
      EXPECT_EQ(rows[r][1], "Part number " + std::to_string(codes.size()));
    }
  }
  // Without a second page holding a table, the repeated header would not have been tested at all.
  EXPECT_GE(pages, 2u);
  // The exact total catches rows lost or read twice at a page break, which the first and last
  // codes alone would not show.
  ASSERT_EQ(codes.size(), 70u);
  EXPECT_EQ(codes.front(), "P001");
  EXPECT_EQ(codes.back(), "P070");
}

TEST(TableFixtures, ReportlabStripesAndTextAlignedInvoice) {
  // Five row bands make no cluster of six rectangles and too few for the page-wide stripe
  // pass: the rectangle detector leaves this table to the text (rl_zebra has the long one).
  EXPECT_TRUE(page_tables(extract_fixture("rl_striped.pdf"), 1, "rects").empty());
  const auto e = extract_fixture("rl_invoice.pdf");
  const auto invoice = page_tables(e, 1, "text");
  ASSERT_EQ(invoice.size(), 1u);
  EXPECT_EQ(parse_pipe_table(invoice[0]), (Rows{{"Item", "Quantity", "Price"},
                                                {"Paper", "2", "4.50"},
                                                {"Ink", "1", "22.00"},
                                                {"Stapler", "1", "9.90"},
                                                {"Folders", "10", "0.80"}}));
  // The same page gives nothing to the ruled detector, so the invoice depends on the text pass.
  EXPECT_TRUE(page_tables(e, 1, "ruled").empty());
}

TEST(TableFixtures, ContentsChartAndTwoColumnProseAreNoTables) {
  const auto contents = page_tables(extract_fixture("rl_contents.pdf"), 1, "text");
  // The contents list does come back as one detected table, but it is formatted as lines of title,
  // tab and page number, without pipes.
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_EQ(contents[0], "Introduction\t1\nMethods\t4\nResults\t9\nDiscussion\t15\nReferences\t21\n");
  // Bars, axis ticks and value labels of a chart.
  const auto chart = extract_fixture("rl_chart.pdf");
  // Guards the checks below: a fixture that yielded no rectangles would pass them without testing
  // anything.
  ASSERT_FALSE(chart.rects.empty());
  for (const char* w : {"ruled", "rects", "text"}) EXPECT_TRUE(page_tables(chart, 1, w).empty()) << w;
  const auto regions = detect_page_line_tables(chart.items, chart.rects, chart.lines);
  ASSERT_EQ(regions.size(), 1u);
  // The regions are keyed by page, so this asks for exactly one on page 1, even though none of the
  // three detectors above sees a table there.
  EXPECT_EQ(regions.at(1).size(), 1u);
  const auto prose = extract_fixture("rl_two_columns.pdf");
  // An extraction without text would make the three empty results below meaningless.
  ASSERT_FALSE(prose.items.empty());
  for (const char* w : {"ruled", "rects", "text"}) EXPECT_TRUE(page_tables(prose, 1, w).empty()) << w;
}

}  // namespace
}  // namespace pagesift::tables
