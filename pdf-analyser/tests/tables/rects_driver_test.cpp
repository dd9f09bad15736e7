// The page driver of the rectangle strategies, and the hint regions it reports.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tables/hint_regions.h"
#include "tables/rects_support.h"

namespace pagesift::tables {
namespace {

using rects_test::cell_grid;
using rects_test::cell_texts;
using rects_test::item;
using rects_test::RecordSink;

std::vector<std::string> labels(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back("v" + std::to_string(i));
  return out;
}

TEST(RectDriver, Prefilters) {
  {
    auto thin = cell_grid(100, 700, 3, 3, 80, 4.9f);
    RecordSink sink;
    EXPECT_TRUE(detect_rect_tables(cell_texts(thin, labels(9)), thin, 1).empty());
    EXPECT_TRUE(sink.has("page 1: 0 rects after size filter (from 9 raw)"));
  }
  {
    // Negative sizes are normalised, not dropped.
    auto flipped = cell_grid(100, 700, 3, 3, 80, 20);
    const auto texts = cell_texts(flipped, labels(9));
    for (auto& r : flipped) {
      r.x += r.width;
      r.width = -r.width;
    }
    EXPECT_EQ(detect_rect_tables(texts, flipped, 1).size(), 1u);
  }
  {
    std::vector<CellRect> rects;
    for (int i = 0; i < 9; ++i) rects.push_back({100.0f + 30 * static_cast<float>(i), 100, 20, 20, 1});
    rects.push_back({100, 300, 600, 20, 1});
    RecordSink sink;
    detect_rect_tables({}, rects, 1);
    EXPECT_TRUE(sink.has("removed 1 oversized rects (median_w=20, threshold=200)"));
  }
  {
    // A cell inside a row band under 4 times its height goes; inside a tall frame it stays.
    auto cells = cell_grid(100, 700, 3, 3, 80, 20);
    cells.push_back({100, 600, 240, 30, 1});   // band around the cell below
    cells.push_back({120, 605, 40, 20, 1});    // inside the band
    cells.push_back({400, 300, 200, 250, 1});  // frame
    cells.push_back({420, 400, 40, 20, 1});    // inside the frame
    RecordSink sink;
    detect_rect_tables({}, cells, 1);
    EXPECT_TRUE(sink.has("removed 1 contained sub-rects"));
  }
}

// Word's banded tables: tall shaded rows painted twice lift the median
// height, yet the page-sized rectangle from the corner is still the page's
// background, and the headings above the table stay out of it.
TEST(RectDriver, PageBackgroundUnderTallShadedRows) {
  std::vector<CellRect> rects;
  for (float y : {400.f, 330.f}) {
    for (int twice = 0; twice < 2; ++twice) {
      for (int c = 0; c < 3; ++c) rects.push_back({84.6f + 144 * static_cast<float>(c), y, 144, 47, 1});
    }
  }
  rects.push_back({0, 0, 612, 792, 1});
  std::vector<TextItem> items = {item("Overview", 90, 700), item("Two weeks before", 90, 600)};
  for (float y : {430.f, 360.f}) {
    for (const char* t : {"Boxes", "Paper Co", "35.50"}) items.push_back(item(t, 90, y));
  }
  for (std::size_t i = 2; i < items.size(); ++i) items[i].x += 144 * static_cast<float>((i - 2) % 3);
  RecordSink sink;
  const auto tables = detect_rect_tables(items, rects, 1);
  EXPECT_TRUE(sink.has("page 1: 1 origin-anchored page-bg rects excluded from clustering"));
  for (const auto& t : tables) {
    for (auto i : t.item_indices) EXPECT_GE(i, 2u);
  }
}

TEST(RectDriver, FirstStrategyThatReadsTheClusterWins) {
  // Wide cells: a grid, and stripes by their widths too; the grid is read first.
  const auto cells = cell_grid(50, 700, 2, 4, 250, 20);
  std::vector<TextItem> items = {item("picture", 0, 0)};
  items.back().kind = ItemKind::Image;
  for (const auto& t : cell_texts(cells, labels(8))) items.push_back(t);
  RecordSink sink;
  const auto found = detect_rect_tables_with_hints(items, cells, 1);
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_FALSE(sink.has("trying row-stripe detection"));
  EXPECT_EQ(found.tables[0].cells[3], (std::vector<std::string>{"v6", "v7"}));
  // Indices count the items without the image.
  EXPECT_EQ(found.tables[0].item_indices.front(), 0u);
  EXPECT_EQ(found.tables[0].item_indices.back(), 7u);
  EXPECT_TRUE(found.hint_regions.empty());
  EXPECT_TRUE(detect_rect_tables(items, cells, 2).empty());
}

TEST(RectDriver, ChartClustersAreSkipped) {
  std::vector<CellRect> bars;
  for (int i = 0; i < 8; ++i)
    bars.push_back({100 + 18.0f * static_cast<float>(i), 500, 12, 30.0f + 20 * static_cast<float>(i), 1});
  RecordSink sink;
  const auto found = detect_rect_tables_with_hints({item("Rain", 100, 700)}, bars, 1);
  EXPECT_TRUE(found.tables.empty());
  EXPECT_TRUE(found.hint_regions.empty());
  EXPECT_TRUE(sink.has("page 1: skipping chart-bar cluster (8 rects)"));
}

TEST(RectDriver, ClustersThatFallApartAreReadTogether) {
  // Four columns of cell backgrounds 10 points apart: four clusters, none a table alone.
  std::vector<CellRect> rects;
  std::vector<TextItem> items;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 13; ++r) {
      const float x = 100 + 100 * static_cast<float>(c), y = 680 - 20 * static_cast<float>(r);
      rects.push_back({x, y, 90, 20, 1});
      items.push_back(item("r" + std::to_string(r) + "c" + std::to_string(c), x + 5, y + 6));
    }
  }
  RecordSink sink;
  const auto tables = detect_rect_tables(items, rects, 1);
  EXPECT_TRUE(sink.has("page 1: trying merged-cluster fallback (4 clusters, 52 rects)"));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells.size(), 13u);
  EXPECT_EQ(tables[0].cells[12], (std::vector<std::string>{"r12c0", "r12c1", "r12c2", "r12c3"}));
}

TEST(RectDriver, MergedTableReplacesNarrowOnesUnlessOneIsWide) {
  // Two grids of narrow tables side by side and a bare column of boxes: 24 + 24 + 12 rectangles.
  for (const int left_cols : {3, 4}) {
    std::vector<CellRect> rects;
    std::vector<TextItem> items;
    const auto add_grid = [&](float x0, int cols, const char* tag) {
      for (const auto& c : cell_grid(x0, 700, cols, 8, 60, 20)) {
        rects.push_back(c);
        items.push_back(item(tag + std::to_string(rects.size()), c.x + 5, c.y + 6));
      }
    };
    add_grid(50, left_cols, "a");
    add_grid(50 + 60.0f * static_cast<float>(left_cols) + 20, 3, "b");
    for (const auto& c : cell_grid(520, 700, 1, 12, 60, 20)) rects.push_back(c);
    RecordSink sink;
    const auto tables = detect_rect_tables(items, rects, 1);
    if (left_cols == 3) {
      EXPECT_TRUE(sink.has("trying merged-cluster fallback (3 clusters, 60 rects, replacing narrow tables)"));
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].columns.size(), 6u);
      EXPECT_EQ(tables[0].cells.size(), 12u);
    } else {
      EXPECT_FALSE(sink.has("merged-cluster fallback"));
      ASSERT_EQ(tables.size(), 2u);
      EXPECT_EQ(tables[0].columns.size(), 4u);
    }
  }
}

TEST(RectDriver, PageWideStripesAndSmallPages) {
  // Fifteen stripes standing apart form no cluster: the page-wide stripe pass reads them.
  std::vector<CellRect> stripes;
  std::vector<TextItem> items;
  for (int r = 0; r < 15; ++r) {
    const float y = 700 - 30 * static_cast<float>(r);
    stripes.push_back({72, y, 400, 20, 1});
    items.push_back(item("name" + std::to_string(r), 80, y + 6));
    items.push_back(item(std::to_string(r * 7), 300, y + 6));
  }
  RecordSink sink;
  const auto tables = detect_rect_tables(items, stripes, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_TRUE(sink.has("page 1: row-stripe fallback succeeded (15 rects, 29 rows)"));
  EXPECT_EQ(tables[0].cells[2], (std::vector<std::string>{"name1", "7"}));

  // Five boxes: no cluster, no strategy, a small hint region.
  std::vector<CellRect> five;
  for (int i = 0; i < 5; ++i) five.push_back({100, 600 + 10.0f * static_cast<float>(i), 120, 10, 1});
  RecordSink small;
  const auto found = detect_rect_tables_with_hints({}, five, 1);
  EXPECT_TRUE(found.tables.empty());
  EXPECT_TRUE(small.has("page 1: cell-rect fallback: 0 failed clusters"));
  ASSERT_EQ(found.hint_regions.size(), 1u);
  EXPECT_TRUE(found.hint_regions[0].rects.empty());
}

// Random pages of boxes and words: every table is a full grid owning valid, distinct items.
TEST(RectDriver, RandomPagesGiveConsistentTables) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(0, 600), extent(-40, 220);
  std::uniform_int_distribution<int> count(0, 120), pick(0, 3);
  std::size_t tables = 0;
  for (int round = 0; round < 150; ++round) {
    std::vector<CellRect> rects;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      // Mostly aligned cells so that strategies get far, some free boxes.
      if (pick(rng) > 0) {
        rects.push_back({50.0f * static_cast<float>(i % 6), 700.0f - 20.0f * static_cast<float>(i / 6), 50,
                         20, static_cast<std::uint32_t>(1 + (i % 7 == 0))});
      } else {
        rects.push_back({coord(rng), coord(rng), extent(rng), extent(rng), 1});
      }
    }
    std::vector<TextItem> items;
    for (int i = 0; i < count(rng); ++i) {
      const auto text = pick(rng) == 0 ? "the words of a line" : std::to_string(i);
      if (pick(rng) > 0 && n > 0) {
        const int k = static_cast<int>(coord(rng)) % n;  // into one of the aligned cells
        items.push_back(
            item(text, 50.0f * static_cast<float>(k % 6) + 5, 686.0f - 20.0f * static_cast<float>(k / 6)));
      } else {
        items.push_back(item(text, coord(rng), coord(rng) + 200));
      }
      if (pick(rng) == 0) items.back().kind = ItemKind::Image;
    }
    std::size_t kept = 0;
    for (const auto& it : items) kept += it.kind == ItemKind::Image ? 0 : 1;
    const auto found = detect_rect_tables_with_hints(items, rects, 1);
    for (const auto& t : found.tables) {
      std::set<std::size_t> owned;
      EXPECT_EQ(t.rows.size(), t.cells.size()) << round;
      for (const auto& row : t.cells) EXPECT_EQ(row.size(), t.columns.size()) << round;
      for (auto i : t.item_indices) {
        EXPECT_LT(i, kept) << round;
        EXPECT_TRUE(owned.insert(i).second) << round;
      }
    }
    EXPECT_TRUE(found.tables.empty() || found.hint_regions.empty());
    tables += found.tables.size();
  }
  EXPECT_GT(tables, 10u);
}

HintRegion region(float min_x, float min_y, float max_x, float max_y) {
  return {{}, max_y, min_y, min_x, max_x};
}

void expect_bounds(const HintRegion& h, const HintRegion& want) {
  EXPECT_FLOAT_EQ(h.min_x, want.min_x);
  EXPECT_FLOAT_EQ(h.min_y, want.min_y);
  EXPECT_FLOAT_EQ(h.max_x, want.max_x);
  EXPECT_FLOAT_EQ(h.max_y, want.max_y);
}

TEST(HintRegions, DenseBlocksNeedCompany) {
  const auto block = cell_grid(100, 700, 8, 5, 37.5f, 40);
  EXPECT_TRUE(collect_hint_regions(block, {}, {}, 1).empty());
  auto two = block;
  const auto right = cell_grid(500, 700, 8, 5, 37.5f, 40);  // 100 to the right: too far to merge
  two.insert(two.end(), right.begin(), right.end());
  const auto regions = collect_hint_regions(two, {}, {}, 1);
  ASSERT_EQ(regions.size(), 2u);
  expect_bounds(regions[0], region(100, 500, 400, 700));
  EXPECT_EQ(regions[0].rects.size(), 40u);
  expect_bounds(regions[1], region(500, 500, 800, 700));
  // 40 to the right they merge into one block, and one block alone is no hint.
  auto near = block;
  const auto close = cell_grid(440, 700, 2, 5, 30, 40);
  for (int i = 0; i < 3; ++i) near.insert(near.end(), close.begin(), close.end());
  EXPECT_TRUE(collect_hint_regions(near, {}, {}, 1).empty());
}

TEST(HintRegions, FailedClustersWithText) {
  const auto cluster = cell_grid(100, 650, 5, 3, 50, 50);  // 250 x 150
  std::vector<TextItem> items;
  for (int i = 0; i < 8; ++i)
    items.push_back(item("t", 90.0f + 35 * static_cast<float>(i), 520));  // up to 15 outside
  const auto regions = collect_hint_regions({}, {cluster}, items, 1);
  ASSERT_EQ(regions.size(), 1u);
  expect_bounds(regions[0], region(100, 500, 350, 650));
  items.pop_back();
  items.pop_back();
  items.pop_back();
  EXPECT_TRUE(collect_hint_regions({}, {cluster}, items, 1).empty());

  // 700 wide and 120 high: allowed with 30 rectangles or more, not with 29.
  std::vector<TextItem> many(6, item("t", 200, 600));
  for (const auto& [n, found] : {std::pair{31, true}, {29, false}}) {
    std::vector<CellRect> wide;
    for (int i = 0; i < n; ++i)
      wide.push_back(
          {100 + (700.0f - 20) * static_cast<float>(i) / static_cast<float>(n - 1), 500, 20, 120, 1});
    EXPECT_EQ(collect_hint_regions({}, {wide}, many, 1).size(), found ? 1u : 0u) << n;
  }
}

TEST(HintRegions, SmallClusters) {
  for (const auto& [box_height, found] : {std::pair{10.0f, true}, {80.0f, false}}) {
    std::vector<CellRect> five;
    for (int i = 0; i < 5; ++i)
      five.push_back({100, 600 + box_height * static_cast<float>(i), 120, box_height, 1});
    const auto regions = collect_hint_regions(five, {}, {}, 1);
    ASSERT_EQ(regions.size(), found ? 1u : 0u) << box_height;
    if (found) {
      expect_bounds(regions[0], region(100, 600, 220, 650));
    }
  }
}

}  // namespace
}  // namespace pagesift::tables
