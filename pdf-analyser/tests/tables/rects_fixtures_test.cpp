// Rectangle tables of documents drawn by a real producer (reportlab), end to end.
#include <gtest/gtest.h>

#include "support/fixture_extract.h"
#include "tables/pipe_table.h"
#include "tables/rect_strategies.h"
#include "tables/tables.h"

namespace pagesift::tables {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Extraction extract(const std::string& name) { return testing::extract_fixture("tables/" + name); }

RectTables rect_tables(const Extraction& e) {
  return detect_rect_tables_with_hints(e.items, to_cell_rects(e.rects), 1);
}

TEST(RectFixtures, ShadedRowsShadedCellsAndBoxedOptionsBecomeTables) {
  Rows zebra_rows{{"Code", "Part", "Stock"}};
  for (int i = 1; i < 12; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "Z%02d", i);
    zebra_rows.push_back({code, "Gear " + std::to_string(i), std::to_string(i * 13 % 50)});
  }
  const struct {
    const char* file;
    Rows rows;
  } cases[] = {
      {"rl_zebra.pdf", zebra_rows},
      {"rl_shaded_cells.pdf",
       {{"Planet", "Moons", "Rings"},
        {"Mars", "2", "No"},
        {"Jupiter", "95", "Yes"},
        {"Saturn", "146", "Yes"},
        {"Uranus", "28", "Yes"}}},
      {"rl_stacked_boxes.pdf",
       {{"Standard post"},
        {"Express courier"},
        {"Pick up in store"},
        {"Locker collection"},
        {"Weekend delivery"},
        {"Drone drop"}}},
  };
  for (const auto& c : cases) {
    const auto e = extract(c.file);
    const auto found = rect_tables(e);
    ASSERT_EQ(found.tables.size(), 1u) << c.file;
    EXPECT_TRUE(found.hint_regions.empty()) << c.file;
    const auto& t = found.tables[0];
    EXPECT_EQ(parse_pipe_table(format_table_markdown(t)), c.rows) << c.file;
    // Every cell's text came from items the table now owns, and rows run top first.
    EXPECT_FALSE(t.item_indices.empty());
    EXPECT_TRUE(std::is_sorted(t.rows.rbegin(), t.rows.rend())) << c.file;
  }
}

TEST(RectFixtures, BarChartIsNoTable) {
  const auto e = extract("rl_bars.pdf");
  const auto rects = to_cell_rects(e.rects);
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_TRUE(is_chart_cluster(e.items, rects, 1));
  const auto found = rect_tables(e);
  EXPECT_TRUE(found.tables.empty());
  // The chart's cluster is no failed table either, so it leaves no hint.
  EXPECT_TRUE(found.hint_regions.empty());
}

}  // namespace
}  // namespace pagesift::tables
