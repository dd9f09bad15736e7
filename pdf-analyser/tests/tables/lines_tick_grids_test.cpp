// Tick grids: regular vertical ticks crossed by horizontal rules, framed or
// widened, and reported only where two prose columns flank them.
#include <gtest/gtest.h>

#include <limits>

#include "tables/tick_grids.h"

namespace pagesift::tables {
namespace {

TextItem prose(float x, float y) {
  TextItem it;
  it.text = "The quick brown fox jumps over";
  it.x = x;
  it.y = y;
  it.width = 150;
  it.height = 10;
  it.font_size = 10;
  it.page = 1;
  return it;
}

// Ticks at the given x from y 500 to 570, crossed at 500, 535 and 570 (`crossings` of them).
std::vector<SegmentLine> ticks(const std::vector<float>& xs, int crossings = 3) {
  std::vector<SegmentLine> out;
  for (float x : xs) out.push_back({x, 500, x, 570, 1});
  const float right = xs.empty() ? 0 : xs.back() + 5;
  const float ys[] = {500, 535, 570};
  for (int i = 0; i < crossings; ++i) out.push_back({95, ys[i], right, ys[i], 1});
  return out;
}

std::vector<float> spaced(std::size_t n, float from = 100, float step = 10) {
  std::vector<float> xs;
  for (std::size_t i = 0; i < n; ++i) xs.push_back(from + step * static_cast<float>(i));
  return xs;
}

std::vector<TextItem> two_columns() {
  std::vector<TextItem> items;
  for (float y = 760; y >= 640; y -= 20) {
    items.push_back(prose(72, y));
    items.push_back(prose(320, y));
  }
  return items;
}

bool same(const Box& a, const Box& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

TEST(TickGrids, ThirtyTicksBetweenTwoProseColumnsAreOneWidenedRegion) {
  const auto found = detect_line_table_regions(two_columns(), {}, ticks(spaced(30)));
  ASSERT_EQ(found.count(1), 1u);
  ASSERT_EQ(found.at(1).size(), 1u);
  EXPECT_TRUE(same(found.at(1)[0], {80, 480, 410, 590}));
  // On a one-column page the same grid is not reported.
  auto single = two_columns();
  std::erase_if(single, [](const TextItem& it) { return it.x > 300; });
  EXPECT_TRUE(detect_line_table_regions(single, {}, ticks(spaced(30))).empty());
}

TEST(TickGrids, TooFewTicksOrCrossingsGiveNoGrid) {
  EXPECT_EQ(tick_grid_boxes({}, ticks(spaced(27)), 1).size(), 1u);
  EXPECT_TRUE(tick_grid_boxes({}, ticks(spaced(26)), 1).empty());
  EXPECT_TRUE(tick_grid_boxes({}, ticks(spaced(30), 2), 1).empty());
  EXPECT_TRUE(tick_grid_boxes({}, ticks(spaced(30)), 2).empty());  // lines of another page
}

TEST(TickGrids, AWideGapCutsTheTicksIntoRuns) {
  // 30 ticks, a 35-point gap, 10 ticks: only the long run counts.
  auto xs = spaced(30);
  const auto tail = spaced(10, 100 + 290 + 35);
  xs.insert(xs.end(), tail.begin(), tail.end());
  const auto runs = tick_grid_boxes({}, ticks(xs), 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(same(runs[0], {80, 480, 410, 590}));
  // 20 and 20: neither run is long enough, so the whole line is taken.
  auto halves = spaced(20);
  const auto second = spaced(20, 100 + 190 + 35);
  halves.insert(halves.end(), second.begin(), second.end());
  const auto whole = tick_grid_boxes({}, ticks(halves), 1);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_TRUE(same(whole[0], {80, 480, second.back() + 20, 590}));
}

TEST(TickGrids, AFrameRectangleReplacesTheWidening) {
  const CellRect frame{90, 490, 310, 90, 1};  // 90..400 x 490..580
  const auto framed = tick_grid_boxes({frame}, ticks(spaced(30)), 1);
  ASSERT_EQ(framed.size(), 1u);
  EXPECT_TRUE(same(framed[0], {90, 490, 400, 580}));
  // A frame anchored near the origin is never used; a rectangle far taller than the grid frames nothing.
  const CellRect page{2, 3, 500, 600, 1};
  const Box corner{8, 8, 300, 100};
  EXPECT_FALSE(enclosing_frame_rect({2, 3, 302, 105}, corner, {corner}));
  EXPECT_TRUE(enclosing_frame_rect({6, 3, 302, 105}, corner, {corner}));
  const auto widened = tick_grid_boxes({page}, ticks(spaced(30)), 1);
  ASSERT_EQ(widened.size(), 1u);
  EXPECT_TRUE(same(widened[0], {80, 480, 410, 590}));
}

TEST(TickGrids, ProseGutter) {
  const auto items = two_columns();
  ASSERT_TRUE(table_region_bounds(items));
  EXPECT_EQ(*table_region_bounds(items), 196);
  const std::vector<TextItem> eleven(items.begin(), items.begin() + 11);
  EXPECT_FALSE(table_region_bounds(eleven));
  auto three = items;
  for (float y = 760; y >= 640; y -= 20) three.push_back(prose(560, y));
  EXPECT_FALSE(table_region_bounds(three));
  EXPECT_EQ(split_items_by_regions(items, {}).size(), items.size());
  EXPECT_EQ(split_items_by_regions(items, {{60, 720, 240, 780}}).size(), items.size() - 4);
}

}  // namespace
}  // namespace pagesift::tables

namespace pagesift::tables {
namespace {

TEST(TickGrids, NonFiniteAndHugeLinesFindNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto lines = ticks(spaced(30));
  for (auto& l : lines) {
    if (l.x0 == l.x1) l.y1 = 3e38f;  // ticks of a huge extent
  }
  lines.push_back({nan, nan, nan, nan, 1});
  EXPECT_TRUE(tick_grid_boxes({}, lines, 1).empty());
}

}  // namespace
}  // namespace pagesift::tables
