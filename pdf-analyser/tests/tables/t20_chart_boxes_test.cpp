// Chart boxes of a page: bars that also sit in a regular cell grid without a
// page background are a table, not a chart.
#include <gtest/gtest.h>

#include "tables/chart_regions.h"
#include "tables/rects_support.h"

namespace pagesift::tables {
namespace {

TEST(ChartBoxes, BarsBesideARealGridAreNoChart) {
  // Four bars 10 wide, 10 apart, of growing height.
  std::vector<CellRect> bars;
  for (int i = 0; i < 4; ++i) bars.push_back({300.0f + 20.0f * i, 620, 10, 30.0f + 10.0f * i, 1});
  auto page = bars;
  page.push_back({250, 560, 10, 12, 1});
  page.push_back({270, 560, 10, 40, 1});
  const auto alone = chart_cluster_boxes({}, page, 1);
  ASSERT_EQ(alone.size(), 1u);
  // Beside them a grid of 4 rows of 3 abutting cells joins their cluster.
  for (const auto& c : rects_test::cell_grid(100, 700, 3, 4, 60, 20)) page.push_back(c);
  EXPECT_TRUE(chart_cluster_boxes({}, page, 1).empty());
}

}  // namespace
}  // namespace pagesift::tables
