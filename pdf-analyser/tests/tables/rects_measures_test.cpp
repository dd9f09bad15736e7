// Measures and clustering that every rectangle strategy builds on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tables/rect_clusters.h"
#include "tables/rect_measures.h"
#include "tables/rects_support.h"

namespace pagesift::tables {
namespace {

using rects_test::item;

std::vector<ItemRef> refs(const std::vector<TextItem>& items) {
  std::vector<ItemRef> out;
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
  return out;
}

TEST(RectMeasures, TextColumnsNeedSupport) {
  std::vector<TextItem> items;
  for (int i = 0; i < 40; ++i)
    items.push_back(
        item("v", 100.0f * static_cast<float>(i % 3), 700.0f - 12.0f * static_cast<float>(i / 3), 20));
  EXPECT_EQ(cluster_text_columns(refs(items)), (std::vector<float>{0, 100, 200}));
  // A lone item has only its own support.
  EXPECT_TRUE(cluster_text_columns(refs({item("x", 50, 50)})).empty());
  EXPECT_TRUE(cluster_text_columns({}).empty());
  // Runs that continue one another on a line give one start; a stray start lacks support.
  std::vector<TextItem> runs;
  for (int i = 0; i < 10; ++i) {
    runs.push_back(item("ab", 72, 700.0f - 12.0f * static_cast<float>(i), 10));
    runs.push_back(item("cd", 82.5f, 700.0f - 12.0f * static_cast<float>(i), 10));
  }
  runs.push_back(item("z", 400, 500, 10));
  EXPECT_EQ(cluster_text_columns(refs(runs)), (std::vector<float>{72}));
}

TEST(RectMeasures, PageBackgroundsGoOnlyFromEightOn) {
  for (const auto& [backgrounds, majority, expected] :
       {std::tuple{7u, false, 107u}, {8u, false, 100u}, {8u, true, 108u}, {0u, false, 100u}}) {
    std::vector<CellRect> rects;
    for (unsigned i = 0; i < backgrounds; ++i) rects.push_back({0, 0, 600, 800, 1});
    for (int i = 0; i < 100; ++i) rects.push_back({100.0f + static_cast<float>(i), 100, 10, 10, 1});
    EXPECT_EQ(drop_page_background_rects(rects, majority).size(), expected) << backgrounds << majority;
  }
  std::vector<CellRect> all(10, CellRect{0, 0, 600, 800, 1});
  EXPECT_TRUE(drop_page_background_rects(all, true).empty());
}

TEST(RectMeasures, GridCounters) {
  std::string words59;
  for (int i = 0; i < 59; ++i) words59 += "word ";
  EXPECT_FALSE(has_dominant_prose_cell({{words59, ""}}));
  EXPECT_TRUE(has_dominant_prose_cell({{words59 + "more", ""}}));
  EXPECT_FALSE(has_dominant_prose_cell({}));

  const CellRows grid = {{" ", "a"}, {"", "\u00a0"}, {"b", "c"}};
  EXPECT_EQ(nonempty_cell_count(grid), 3u);
  EXPECT_EQ(nonempty_row_count(grid), 2u);
  EXPECT_EQ(nonempty_cell_count({}), 0u);
  EXPECT_EQ(count_prose_rows({}), 0u);
  EXPECT_EQ(count_sentence_continuations({}), 0u);

  // Function words are found in the first cell only, case-blind, split at any non-letter.
  EXPECT_EQ(count_prose_rows({{"Out-of-THE-box"}, {"Gearbox", "the"}, {"it's"}, {"Its/size"}}), 2u);

  const struct {
    const char* first;
    bool numbered;
  } numbered[] = {{"(12) Scope", true}, {"a. Item", true},    {"  iii) Rule", true}, {"abcd. Long", false},
                  {"12", false},        {"12 apples", false}, {"(.) dot", false}};
  for (const auto& c : numbered) EXPECT_EQ(count_numbered_rows({{c.first}}), c.numbered ? 1u : 0u) << c.first;

  const struct {
    const char* first;
    const char* second;
    bool continues;
  } pairs[] = {{"the cat sat", "on the mat", true},
               {"ends with,", "Capital", true},
               {"done.", "next", false},
               {"rose 50%", "more", false},
               {"word", "Upper", false},
               {"", "lower", true},
               {"word", "", false},
               {"word", "\u00e9t\u00e9", true},
               {"word", "\u00c9t\u00e9", false}};
  for (const auto& c : pairs) {
    EXPECT_EQ(count_sentence_continuations({{c.first}, {c.second}}), c.continues ? 1u : 0u)
        << c.first << " / " << c.second;
  }
  EXPECT_EQ(edge_midpoints({10, 20, 40}), (std::vector<float>{15, 30}));
  EXPECT_EQ(rect_center_ys({{0, 10, 5, 20, 1}}), (std::vector<float>{20}));
}

std::vector<std::size_t> iota(std::size_t from, std::size_t to) {
  std::vector<std::size_t> v;
  for (auto i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST(RectClusters, TouchWithinSixPoints) {
  const struct {
    float second_x;
    std::size_t clusters;
  } gaps[] = {{10, 1}, {16, 1}, {16.5f, 0}, {60, 0}};
  for (const auto& g : gaps) {
    const std::vector<CellRect> two = {{0, 0, 10, 10, 1}, {g.second_x, 0, 10, 10, 1}};
    EXPECT_EQ(build_rect_grid(two, 2).size(), g.clusters) << g.second_x;
  }
  // Across a bucket border: 60..63 lies in bucket 0, 66..70 in bucket 1.
  EXPECT_EQ(build_rect_grid({{60, 0, 3, 3, 1}, {66, 0, 4, 3, 1}}, 2).size(), 1u);
  EXPECT_TRUE(build_rect_grid({}, 1).empty());

  auto six = rects_test::cell_grid(100, 700, 3, 2, 50, 20);
  EXPECT_EQ(build_rect_grid(six, 6), (std::vector<std::vector<std::size_t>>{iota(0, 6)}));
  six.pop_back();
  EXPECT_TRUE(build_rect_grid(six, 6).empty());

  auto two_grids = rects_test::cell_grid(100, 700, 3, 2, 50, 20);
  const auto second = rects_test::cell_grid(100, 400, 3, 2, 50, 20);
  two_grids.insert(two_grids.end(), second.begin(), second.end());
  EXPECT_EQ(build_rect_grid(two_grids, 6), (std::vector<std::vector<std::size_t>>{iota(0, 6), iota(6, 12)}));
}

TEST(RectClusters, LargeRectanglesAndBackgrounds) {
  // A page background is an ordinary rectangle: it joins boxes that stand far apart.
  std::vector<CellRect> page = {{0, 0, 600, 800, 1}};
  for (int i = 0; i < 10; ++i)
    page.push_back({50.0f * static_cast<float>(i) + 20, 70.0f * static_cast<float>(i) + 20, 10, 10, 1});
  ASSERT_EQ(build_rect_grid(page, 6).size(), 1u);
  EXPECT_EQ(build_rect_grid(page, 6)[0].size(), 11u);

  // Beyond 64 buckets a rectangle is large: wide against ordinary, wide against tall, huge against both.
  const std::vector<CellRect> large = {
      {0, 100, 9000, 10, 1},             // wide
      {5000, 104, 10, 10, 1},            // ordinary, on the wide bar
      {7000, -5000, 10, 20000, 1},       // tall, crossing the wide bar
      {-20000, 30000, 50000, 50000, 1},  // huge, far above
      {-10000, 15000, 60000, 16000, 1},  // huge, reaching the tall bar and the other huge one
  };
  const auto clusters = build_rect_grid(large, 2);
  ASSERT_EQ(clusters.size(), 1u);
  EXPECT_EQ(clusters[0], iota(0, 5));
}

TEST(RectClusters, ClusterGrowthIsCapped) {
  const auto cells = rects_test::cell_grid(0, 2000, 50, 50, 10, 10);
  const auto clusters = build_rect_grid(cells, 1);
  std::size_t largest = 0, total = 0;
  for (const auto& c : clusters) {
    largest = std::max(largest, c.size());
    total += c.size();
    EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
  }
  EXPECT_EQ(total, cells.size());
  EXPECT_GE(largest, kMaxClusterSize);
  EXPECT_LT(largest, cells.size());
}

TEST(RectClusters, NotANumberTouchesWhatItMeets) {
  // Extraction drops such rectangles; here one shares a bucket with a box and so joins it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(build_rect_grid({{nan, 10, 5, 5, 1}, {40, 12, 5, 5, 1}, {3000, 12, 5, 5, 1}}, 2).size(), 1u);
}

}  // namespace
}  // namespace pagesift::tables
