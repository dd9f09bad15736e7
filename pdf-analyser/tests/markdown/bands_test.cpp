#include <gtest/gtest.h>

#include <limits>

#include "markdown/page_bands.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

using testing::item;

// Twenty lines in each of two columns, left edges at 72 and 320 (gutter 196).
std::vector<TextItem> two_column_page() {
  std::vector<TextItem> items;
  for (int i = 0; i < 20; ++i) {
    items.push_back(item("left words", 72, 700.0f - 20.0f * i, 1, 10, 100));
    items.push_back(item("right words", 320, 700.0f - 20.0f * i, 1, 10, 100));
  }
  return items;
}

Rect rect(float x, float y, float w, float h) { return {x, y, x + w, y + h, 1}; }

// Panels of 6 x 5 touching 10-unit cells with their lower left corners given.
std::vector<Rect> panels(const std::vector<std::pair<float, float>>& corners) {
  std::vector<Rect> out;
  for (const auto& [x, y] : corners) {
    for (int c = 0; c < 6; ++c) {
      for (int r = 0; r < 5; ++r) out.push_back(rect(x + 10.0f * c, y + 10.0f * r, 10, 10));
    }
  }
  return out;
}

TEST(PageBands, TextGutterSplitsIntoTwoBandsWithAMergedCopy) {
  const auto items = two_column_page();
  const auto r = page_bands(1, items, {}, {}, {{100, 50, 500, 50, 1}});
  ASSERT_EQ(r.bands.size(), 2u);
  EXPECT_TRUE(r.was_split);
  EXPECT_FALSE(r.side_by_side);
  EXPECT_FALSE(r.column_ranges);  // a text gutter is for table detection only
  EXPECT_EQ(r.bands[0].items.size(), 20u);
  EXPECT_EQ(r.bands[1].items.size(), 20u);
  EXPECT_EQ(r.bands[1].indices.front(), 1u);
  EXPECT_EQ(r.bands[0].lines.size(), 1u);  // the line runs across both bands
  ASSERT_TRUE(r.merged);
  EXPECT_EQ(r.merged->items.size(), 40u);

  const auto one = page_bands(1, std::vector<TextItem>(items.begin(), items.begin() + 39), {}, {}, {});
  EXPECT_EQ(one.bands.size(), 1u);
  EXPECT_FALSE(one.was_split);
  EXPECT_FALSE(one.merged);
}

// Rows of a tagged table on the two-column page: line r's left item holds
// marked content 2r, its right one 2r + 1.
TEST(PageBands, TaggedRowAcrossTheGutterVetoesTheSplit) {
  auto items = two_column_page();
  for (std::size_t i = 0; i < items.size(); ++i) items[i].mcid = static_cast<std::int64_t>(i);
  const auto row = [](std::int64_t r, bool left, bool right) {
    TaggedRow out;
    if (left) out.cells.push_back({2 * r});
    if (right) out.cells.push_back({2 * r + 1});
    return out;
  };
  std::vector<TaggedRow> all, one, repeated, beside, stacked;
  for (int r = 0; r < 20; ++r) all.push_back(row(r, true, true));
  one.push_back(row(3, true, true));
  // A header drawn again atop the next column: each cell on both sides.
  repeated.push_back({0, {{0, 1}, {2, 3}}});
  // Rows whose cells cross the gutter only at the top and the foot, the
  // lines between right of the gutter not the table's.
  for (int r = 0; r < 10; ++r) beside.push_back(row(r, true, r == 0 || r == 9));
  // A table broken over the columns: each row whole on one side.
  for (int r = 0; r < 20; ++r) stacked.push_back({0, {{2 * r}}});
  for (int r = 0; r < 20; ++r) stacked.push_back({0, {{2 * r + 1}}});
  const std::vector<std::pair<const char*, std::vector<TaggedRow>*>> cases = {
      {"rows across the gutter", &all},
      {"one row across the gutter", &one},
      {"a repeated header row", &repeated},
      {"rows beside lines of text", &beside},
      {"rows whole on each side", &stacked}};
  const std::vector<std::size_t> bands = {1, 1, 2, 2, 2};
  for (std::size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(page_bands(1, items, {}, {}, {}, *cases[k].second).bands.size(), bands[k]) << cases[k].first;
}

TEST(PageBands, CellGridAcrossTheGutterVetoesTheSplit) {
  std::vector<Rect> grid;
  for (int i = 0; i < 20; ++i) {
    const float y = 695.0f - 20.0f * i;
    grid.push_back(rect(60, y, 140, 20));
    grid.push_back(rect(200, y, 240, 20));
  }
  const auto r = page_bands(1, two_column_page(), {}, grid, {});
  EXPECT_EQ(r.bands.size(), 1u);
  // A grid that stays left of the gutter leaves the split alone.
  std::vector<Rect> left_grid;
  for (int i = 0; i < 20; ++i) left_grid.push_back(rect(60, 695.0f - 20.0f * i, 40, 20));
  EXPECT_EQ(page_bands(1, two_column_page(), {}, left_grid, {}).bands.size(), 2u);
}

TEST(PageBands, SideBySideRecordBesideOneRegion) {
  // Two groups of items whose left edges lie 120 apart; the region is far above them.
  auto page = [](float left_x) {
    std::vector<TextItem> items;
    for (int i = 0; i < 6; ++i) {
      items.push_back(item("label", left_x, 100.0f + 20.0f * i, 1, 10, 50));
      items.push_back(item("value", left_x + 120, 100.0f + 20.0f * i, 1, 10, 50));
    }
    return items;
  };
  const std::vector<Region> one{{100, 700, 500, 750}};
  const auto r = page_bands(1, page(400), one, {}, {});
  ASSERT_TRUE(r.side_by_side);
  EXPECT_EQ(r.side_by_side->split, 460.0f);  // 40 from the region's right edge
  EXPECT_EQ(r.side_by_side->right, 500.0f);
  EXPECT_FALSE(page_bands(1, page(401), one, {}, {}).side_by_side);
  const std::vector<Region> two{{100, 700, 500, 750}, {100, 600, 500, 650}};
  EXPECT_FALSE(page_bands(1, page(400), two, {}, {}).side_by_side);
  const auto items = page(400);
  EXPECT_EQ(table_region_bounds(items), 460.0f);
  EXPECT_FALSE(table_region_bounds({items.begin(), items.begin() + 2}));  // groups too low
}

TEST(PageBands, RectangleClusterSplit) {
  // Six chart panels in three rows of two about the page centre (400).
  const std::vector<std::pair<float, float>> six{{250, 100}, {450, 100}, {250, 300},
                                                 {450, 300}, {250, 500}, {450, 500}};
  auto r = page_bands(1, {}, {}, panels(six), {});
  ASSERT_TRUE(r.column_ranges);
  EXPECT_EQ((*r.column_ranges)[0], (ColumnRange{0, 380}));
  EXPECT_EQ((*r.column_ranges)[1], (ColumnRange{380, 800}));
  ASSERT_EQ(r.bands.size(), 2u);

  // An item within 2 of the split is in both bands.
  r = page_bands(1,
                 {item("a", 0, 50, 1, 10, 10), item("b", 379, 50, 1, 10, 10), item("c", 790, 50, 1, 10, 10)},
                 {}, panels(six), {});
  ASSERT_EQ(r.bands.size(), 2u);
  EXPECT_EQ(r.bands[0].indices, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(r.bands[1].indices, (std::vector<std::size_t>{1, 2}));

  // Four panels give only two side-by-side pairs.
  EXPECT_FALSE(page_bands(1, {}, {}, panels({six.begin(), six.begin() + 4}), {}).column_ranges);
}

TEST(PageBands, RectGridClustersTouchingRectangles) {
  std::vector<NormRect> rects;
  for (const auto& r : panels({{0, 0}, {200, 0}})) rects.push_back(normalise(r));
  rects.push_back(normalise(rect(500, 500, -10, -10)));  // drawn backwards, alone
  const auto clusters = build_rect_grid(rects, 6);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0].size(), 30u);
  EXPECT_EQ(clusters[1].front(), 30u);
  EXPECT_EQ(rects.back().left, 490.0f);
  EXPECT_EQ(rects.back().width, 10.0f);
}

TEST(PageBands, DegenerateShapesGiveFewerBands) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Rect> shapes = panels({{250, 100}, {450, 100}, {250, 300}, {450, 300}, {250, 500}, {450, 500}});
  for (auto& r : shapes) r.x1 = nan;  // every cell unusable
  shapes.push_back({-inf, 0, inf, 10, 1});
  EXPECT_EQ(page_bands(1, {}, {}, shapes, {}).bands.size(), 1u);
  EXPECT_EQ(page_bands(1, two_column_page(), {{nan, nan, nan, nan}}, shapes, {}).bands.size(), 2u);
  EXPECT_TRUE(build_rect_grid({{nan, 0, 1, 1}, {0, 0, inf, 1}}, 1).empty());
}

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    for (const auto& it : l.items) out.push_back(it.text);
  }
  return out;
}

TEST(PageAssembly, SplitAndColumnPages) {
  const std::map<std::uint32_t, float> values;
  PageSplits splits;
  splits.side_by_side[1] = SideBySide{0, 0, 0, 0, 300};
  splits.column_ranges[3] = {ColumnRange{0, 300}, ColumnRange{300, 600}};
  EXPECT_EQ(splits.layout_pages(), (std::set<std::uint32_t>{1, 3}));
  std::vector<TextItem> items{item("P2", 72, 700, 2),  item("L1", 72, 700, 1),   item("R1", 300, 710, 1),
                              item("L2", 72, 680, 1),  item("C-L1", 72, 700, 3), item("C-R1", 320, 710, 3),
                              item("C-L2", 72, 680, 3)};
  const auto lines = order_assembled_pages(items, splits, values, {}, {}, {}, {});
  // Split page: the left half first, an item at the split on the right; then
  // page 2; then the column page interleaved by height.
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"L1", "L2", "R1", "P2", "C-R1", "C-L1", "C-L2"}));

  // Closely set lines of one column stay together when the other column's
  // line stands between them.
  splits.side_by_side.clear();
  items = {item("A1", 72, 700, 3), item("A2", 72, 688, 3), item("B1", 320, 694, 3), item("A3", 72, 600, 3)};
  EXPECT_EQ(texts(order_assembled_pages(items, splits, values, {}, {}, {}, {})),
            (std::vector<std::string>{"A1", "A2", "B1", "A3"}));
  // At the gutter (within 2 of both bands) an item is written once; past
  // the last band it joins that band.
  items = {item("G", 301, 500, 3), item("far", 610, 500, 3), item("edge", -2, 400, 3)};
  EXPECT_EQ(texts(order_assembled_pages(items, splits, values, {}, {}, {}, {})),
            (std::vector<std::string>{"G", "far", "edge"}));
}

TEST(PageAssembly, SplitPageReadAroundItsRegion) {
  const std::map<std::uint32_t, float> values;
  PageSplits splits;
  splits.side_by_side[1] = SideBySide{350, 400, 550, 500, 300};
  const PageLineTables regions{{1, {{350, 400, 550, 500}}}};
  const layout::PageBoxes charts{{1, {{350, 400, 550, 500}}}};
  std::vector<TextItem> items{item("below-right", 320, 320), item("above-right", 320, 620),
                              item("above-left", 72, 600), item("strip", 72, 450),
                              item("below-left", 72, 300)};
  const auto t = texts(order_assembled_pages(items, splits, values, {}, regions, charts, {}));
  EXPECT_EQ(t, (std::vector<std::string>{"above-left", "above-right", "strip", "below-left", "below-right"}));
}

}  // namespace
}  // namespace pagesift::markdown
