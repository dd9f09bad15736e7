// The strategies that read one cluster of rectangles as a table, and the chart veto.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tables/grid.h"
#include "tables/rect_strategies.h"
#include "tables/rects_support.h"

namespace pagesift::tables {
namespace {

using rects_test::cell_grid;
using rects_test::cell_texts;
using rects_test::item;
using rects_test::RecordSink;

std::vector<std::string> numbers(std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(std::to_string(i + 1));
  return out;
}

TEST(RectGridTable, EdgesColumnsAndSpans) {
  // 2 x 2 cells give 3 y edges: too few rows.
  const auto small = cell_grid(100, 700, 2, 2, 60, 20);
  EXPECT_FALSE(detect_rect_grid_table(cell_texts(small, numbers(4)), small, 1));
  for (const auto& [cols, found] : {std::pair{25, true}, {26, false}}) {
    const auto cells = cell_grid(20, 700, cols, 3, 20, 20);
    const auto t = detect_rect_grid_table(cell_texts(cells, numbers(cells.size())), cells, 1);
    ASSERT_EQ(t.has_value(), found) << cols;
    if (t) {
      EXPECT_EQ(t->columns.size(), 25u);
    }
  }

  // A rectangle spanning three rows of the first column makes one cell.
  auto spanned = cell_grid(100, 700, 3, 3, 80, 20);
  std::vector<TextItem> items;
  for (int r = 0; r < 3; ++r) {
    items.push_back(
        item(std::string(1, static_cast<char>('a' + r)), 105, 684.0f - 20.0f * static_cast<float>(r)));
    items.push_back(item("v" + std::to_string(r), 185, 684.0f - 20.0f * static_cast<float>(r)));
  }
  std::vector<CellRect> rects = {{100, 640, 80, 60, 1}};
  for (const auto& c : spanned) {
    if (c.x > 100) rects.push_back(c);
  }
  const auto t = detect_rect_grid_table(items, rects, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells,
            (CellRows{{"a b c", "v0"}, {"", "v1"}, {"", "v2"}}));  // the empty third column is trimmed
}

TEST(RectGridTable, OuterEmptyColumnsAreTrimmed) {
  const auto cells = cell_grid(50, 700, 6, 3, 60, 20);
  std::vector<std::string> texts;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 6; ++c)
      texts.push_back(c >= 2 && c <= 4 ? "t" + std::to_string(r) + std::to_string(c) : "");
  }
  RecordSink sink;
  const auto t = detect_rect_grid_table(cell_texts(cells, texts), cells, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->columns, (std::vector<float>{200, 260, 320}));
  EXPECT_EQ(t->cells[2], (std::vector<std::string>{"t22", "t23", "t24"}));
  EXPECT_TRUE(sink.has("trimmed 3 empty outer columns (2..=4)"));
  // Too little of the grid drawn: four narrow boxes far apart fill their own cells and, by the 6-point
  // widening, the rows next to them: 10 of 49.
  std::vector<CellRect> sparse;
  for (int i = 0; i < 4; ++i) {
    sparse.push_back({100.0f + 100 * static_cast<float>(i), 700.0f - 100 * static_cast<float>(i), 10, 10, 1});
  }
  EXPECT_FALSE(detect_rect_grid_table(cell_texts(sparse, numbers(4)), sparse, 1));
  EXPECT_TRUE(sink.has("rejected: fill ratio 0.20 < 0.30"));
}

TEST(RectGridTable, RetryWithoutPageBackground) {
  // A page background in the cluster and one row of text: the second attempt drops the
  // background's column edges and needs half of the 14 rows to hold text.
  auto rects = cell_grid(100, 640, 3, 12, 100, 20);
  rects.push_back({0, 0, 600, 800, 1});
  const std::vector<TextItem> one_row = {item("a", 105, 624), item("b", 205, 624), item("c", 305, 624)};
  RecordSink sink;
  EXPECT_FALSE(detect_rect_grid_table(one_row, rects, 1));
  EXPECT_TRUE(sink.has("rejected: only 1 non-empty rows (need 2)"));
  EXPECT_TRUE(sink.has("retrying without page-background rects"));
  EXPECT_TRUE(sink.has("edges: 4 x, 15 y"));
  EXPECT_TRUE(sink.has("rejected: only 1 non-empty rows (need 7)"));
}

// The filled-cell count is indexed; it must match testing every cell against every rectangle.
TEST(RectGridTable, FilledCellsMatchTheCellByCellTest) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, 40), size(1, 12);
  int compared = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<CellRect> rects;
    for (int i = 0; i < 30; ++i) {
      rects.push_back({10.0f * static_cast<float>(pos(rng) % 12), 7.5f * static_cast<float>(pos(rng)),
                       9.0f * static_cast<float>(size(rng)), 6.5f * static_cast<float>(size(rng)), 1});
    }
    std::vector<float> xs, ys;
    for (const auto& r : rects) {
      xs.insert(xs.end(), {r.x, r.x + r.width});
      ys.insert(ys.end(), {r.y, r.y + r.height});
    }
    const auto ce = cluster_positions(xs, 6.0f);
    auto re = cluster_positions(ys, 6.0f);
    std::reverse(re.begin(), re.end());
    if (ce.size() < 3 || ce.size() > 26 || re.size() < 4) continue;
    std::size_t expected = 0;
    for (std::size_t row = 0; row + 1 < re.size(); ++row) {
      for (std::size_t c = 0; c + 1 < ce.size(); ++c) {
        expected += std::any_of(rects.begin(), rects.end(), [&](const CellRect& r) {
          return r.x <= ce[c] + 6 && r.y <= re[row] + 6 && r.x + r.width >= ce[c + 1] - 6 &&
                 r.y + r.height >= re[row + 1] - 6;
        });
      }
    }
    RecordSink sink;
    detect_rect_grid_table({}, rects, 1);
    std::size_t filled = 0;
    for (const auto& rec : sink.records()) {
      unsigned rows = 0, cols = 0, cells = 0, f = 0;
      if (std::sscanf(rec.c_str(), "  grid: %ux%u = %u cells, %u filled", &rows, &cols, &cells, &f) == 4)
        filled = f;
    }
    EXPECT_EQ(filled, expected) << round;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

TEST(RowStripeTable, WidthShapeColumnsAndProse) {
  // Ten wide stripes and one narrow one: the shape passes; three narrow of eleven do not.
  for (const auto& [narrow, tried] : {std::pair{1, true}, {3, false}}) {
    std::vector<CellRect> stripes;
    for (int i = 0; i < 11; ++i) {
      stripes.push_back({72, 700.0f - 20 * static_cast<float>(i), i < narrow ? 100.0f : 500.0f, 20, 1});
    }
    RecordSink sink;
    const std::vector<TextItem> one_column = {item("a", 80, 686), item("b", 80, 666), item("c", 80, 646)};
    EXPECT_FALSE(detect_row_stripe_table(one_column, stripes, 1));
    EXPECT_EQ(sink.has("trying row-stripe detection (11 rects)"), tried) << narrow;
    if (tried) {
      EXPECT_TRUE(sink.has("only 1 columns from text clustering"));
    }
  }
  std::vector<CellRect> exact(4, CellRect{72, 0, 200, 20, 1});
  for (int i = 0; i < 4; ++i) exact[static_cast<std::size_t>(i)].y = 700.0f - 20 * static_cast<float>(i);
  RecordSink sink;
  EXPECT_FALSE(detect_row_stripe_table({}, exact, 1));
  EXPECT_TRUE(sink.records().empty());

  const std::string sentence = "the river ran past the mill all day";
  const CellRows outline = {{"1.", sentence}, {"", sentence}, {"", sentence},
                            {"2.", sentence}, {"", sentence}, {"", sentence}};
  EXPECT_TRUE(is_outline_continuation_shape(outline));
  EXPECT_FALSE(
      is_outline_continuation_shape({{"Bolt", "40"}, {"Nut", "40"}, {"Washer", "80"}, {"Screw", "25"}}));
  EXPECT_EQ(count_wordy_cells_in_column(outline, 1), 6u);

  const std::string prose =
      "Behind the stripes the page carries running text, with commas, and it goes on for a long while here.";
  EXPECT_TRUE(has_prose_behind_stripes({{prose, prose}, {prose, prose}}));
  EXPECT_FALSE(has_prose_behind_stripes({{prose, "12"}, {prose, "14"}}));  // one column only
}

TEST(RowStripeTable, ReadsTheRowsOfABandedTable) {
  std::vector<CellRect> stripes;
  std::vector<TextItem> items;
  const char* rows[4][2] = {{"Name", "Score"}, {"Ada", "12"}, {"Brian", "9"}, {"Cleo", "15"}};
  for (int r = 0; r < 4; ++r) {
    stripes.push_back({72, 700.0f - 20 * static_cast<float>(r), 400, 20, 1});
    items.push_back(item(rows[r][0], 80, 706.0f - 20 * static_cast<float>(r)));
    items.push_back(item(rows[r][1], 300, 706.0f - 20 * static_cast<float>(r)));
  }
  const auto t = detect_row_stripe_table(items, stripes, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 4u);
  EXPECT_EQ(t->cells[2], (std::vector<std::string>{"Brian", "9"}));
  EXPECT_EQ(t->rows.front(), 710);
}

// Boxes 200 wide and 20 high, stacked downwards with 4 points between them.
std::vector<CellRect> stack(int n, float x = 100) {
  std::vector<CellRect> out;
  for (int i = 0; i < n; ++i) out.push_back({x, 700.0f - 24 * static_cast<float>(i), 200, 20, 1});
  return out;
}

std::vector<TextItem> labels(const std::vector<std::string>& texts, float x = 110) {
  std::vector<TextItem> out;
  for (std::size_t i = 0; i < texts.size(); ++i)
    out.push_back(item(texts[i], x, 706.0f - 24 * static_cast<float>(i)));
  return out;
}

TEST(StackedBoxTable, StackOfLabelledBoxes) {
  const auto three = labels({"Red", "Green", "Blue"});
  const auto t = detect_stacked_box_table(three, stack(3), 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells, (CellRows{{"Red"}, {"Green"}, {"Blue"}}));
  EXPECT_EQ(t->columns, (std::vector<float>{200}));
  EXPECT_EQ(t->rows, (std::vector<float>{710, 686, 662}));
  EXPECT_EQ(t->item_indices, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_FALSE(detect_stacked_box_table(three, stack(2), 1));
  EXPECT_FALSE(detect_stacked_box_table({}, stack(3), 1));

  // A box drawn twice counts once.
  auto doubled = stack(3);
  doubled.push_back({101, 701, 200, 21, 1});
  const auto d = detect_stacked_box_table(three, doubled, 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->cells.size(), 3u);

  // A box beside the stack flanks the box it overlaps: one of three is enough to give up.
  auto flanked = stack(3);
  flanked.push_back({340, 676, 200, 20, 1});
  RecordSink sink;
  EXPECT_FALSE(detect_stacked_box_table(three, flanked, 1));
  EXPECT_TRUE(sink.has("stacked-box rejected: 1/3 boxes flanked by rects or text"));
  // So does text beside a box.
  auto beside = three;
  beside.push_back(item("note", 400, 682, 30));
  EXPECT_FALSE(detect_stacked_box_table(beside, stack(3), 1));
}

TEST(StackedBoxTable, LabelChecks) {
  const struct {
    std::vector<std::string> texts;
    const char* record;
  } cases[] = {
      {{"1. Alpha", "2. Beta", "3. Gamma", "Delta"}, "3/4 rows are numbered list items"},
      {{"first part of a line", "that goes on here", "and on to the end", "Stop"},
       "row pairs continue a sentence"},
      {{std::string(121, 'x'), "b", "c"}, nullptr},
      {{"Ok", "", "c"}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (const auto& it : labels(c.texts)) {
      if (!it.text.empty()) items.push_back(it);
    }
    RecordSink sink;
    EXPECT_FALSE(detect_stacked_box_table(items, stack(static_cast<int>(c.texts.size())), 1)) << c.texts[0];
    if (c.record) {
      EXPECT_TRUE(sink.has(c.record)) << c.record;
    }
  }
  // Two labels apart on one line in two boxes of four: multiple runs.
  auto items = labels({"Yes", "Maybe", "Later", "Never"});
  items.push_back(item("No", 160, 706));
  items.push_back(item("No", 160, 682));
  RecordSink sink;
  EXPECT_FALSE(detect_stacked_box_table(items, stack(4), 1));
  EXPECT_TRUE(sink.has("2/4 boxes hold multiple text runs"));
}

TEST(MergedClusterTable, RowsFromRectanglesColumnsFromText) {
  // Four columns of cell backgrounds with narrow gaps between them: 5 rows, 8 texts, 3 columns of text.
  std::vector<CellRect> rects;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 5; ++r)
      rects.push_back({100.0f + 100 * static_cast<float>(c), 680.0f - 20 * static_cast<float>(r), 90, 20, 1});
  }
  std::vector<TextItem> items;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c)
      items.push_back(item("c" + std::to_string(r) + std::to_string(c), 105.0f + 100 * static_cast<float>(c),
                           686.0f - 20 * static_cast<float>(r)));
  }
  const auto t = build_merged_cluster_table(items, rects, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 5u);
  EXPECT_EQ(t->cells[4], (std::vector<std::string>{"c40", "c41", "c42"}));

  // Two rows only: three distinct y values.
  std::vector<CellRect> two_rows;
  for (const auto& r : rects) {
    if (r.y >= 660) two_rows.push_back(r);
  }
  RecordSink sink;
  EXPECT_FALSE(build_merged_cluster_table(items, two_rows, 1));
  EXPECT_TRUE(sink.has("merged-cluster rejected: only 3 y-edges"));
  // Text sticking out of the area by a point is no part of the region.
  std::vector<TextItem> outside = {item("a", 105, 686), item("b", 105, 666), item("c", 395, 686, 6),
                                   item("d", 395, 666, 6)};
  EXPECT_FALSE(build_merged_cluster_table(outside, rects, 1));
  EXPECT_TRUE(sink.has("only 1 columns from text clustering"));
}

TEST(CellRectFallback, RowsColumnsAndChecks) {
  const auto five = cell_grid(100, 700, 5, 1, 40, 20);
  RecordSink quiet;
  EXPECT_FALSE(cell_rect_fallback_table({}, five, 1));
  EXPECT_TRUE(quiet.records().empty());

  // 20 rows of 3 columns pass; 22 are disproportionate.
  for (const auto& [rows, found] : {std::pair{20, true}, {22, false}}) {
    const auto cells = cell_grid(100, 700, 3, rows, 60, 20);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < cells.size(); ++i) texts.push_back("x" + std::to_string(i));
    RecordSink sink;
    const auto t = cell_rect_fallback_table(cell_texts(cells, texts), cells, 1);
    EXPECT_EQ(t.has_value(), found) << rows;
    if (!found) {
      EXPECT_TRUE(sink.has("disproportionate grid 22x3"));
    }
    if (t) {
      EXPECT_EQ(t->cells.size(), 20u);
    }
  }

  // One row of boxes over several lines of text: the rows come from the text lines.
  std::vector<CellRect> band;
  for (int c = 0; c < 6; ++c) band.push_back({100.0f + 50 * static_cast<float>(c), 600, 50, 100, 1});
  std::vector<TextItem> lines;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c)
      lines.push_back(item("w" + std::to_string(r) + std::to_string(c), 110.0f + 100 * static_cast<float>(c),
                           680.0f - 20 * static_cast<float>(r)));
  }
  lines.push_back(item("w01", 310, 680.4f));  // 0.4 below its line: the same row band
  const auto t = cell_rect_fallback_table(lines, band, 1);
  ASSERT_TRUE(t);
  // Four line bands and the three gaps between them; the raised item joins the top band.
  EXPECT_EQ(t->cells.size(), 7u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"w00", "w01", "w01 w02"}));
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"", "", ""}));
  const std::vector<TextItem> three(lines.begin(), lines.begin() + 3);
  EXPECT_FALSE(cell_rect_fallback_table(three, band, 1));

  // The same lines over one box painted six times (a page's background
  // filled anew after each link): one area, no cells, so no table.
  const std::vector<CellRect> copies(6, CellRect{100, 600, 300, 100, 1});
  RecordSink sink;
  EXPECT_FALSE(cell_rect_fallback_table(lines, copies, 1));
  EXPECT_TRUE(sink.has("cell-rect rejected: 6 rects paint only 1 areas"));
}

TEST(CellRectFallback, WrappedDescriptionRowsFold) {
  const std::vector<float> cols = {0, 50, 100, 300};
  const auto folded = collapse_wrapped_rows(
      {{"A", "1", "first part"}, {"", "", "wrapped on"}, {"B", "2", "short"}}, {100, 80, 60, 40}, cols);
  EXPECT_EQ(folded.collapsed, 1u);
  EXPECT_EQ(folded.cells, (CellRows{{"A", "1", "first part wrapped on"}, {"B", "2", "short"}}));
  EXPECT_EQ(folded.row_edges, (std::vector<float>{100, 60, 40}));
  // A short label line folds too, but is no description row.
  const auto label =
      collapse_wrapped_rows({{"A", "1", "x"}, {"cont", "", ""}, {"B", "2", "y"}}, {100, 80, 60, 40}, cols);
  EXPECT_EQ(label.collapsed, 0u);
  EXPECT_EQ(label.cells.size(), 2u);
  EXPECT_EQ(label.cells[0][0], "A cont");
  // Without a wide description column nothing changes.
  const auto narrow = collapse_wrapped_rows({{"A", "1", "x"}, {"", "", "y"}, {"B", "2", "z"}},
                                            {100, 80, 60, 40}, {0, 100, 200, 300});
  EXPECT_EQ(narrow.cells.size(), 3u);
  EXPECT_EQ(count_spread_columns({{"a", "", "c"}, {"a", "b", ""}, {"", "", "c"}}, 0, 3), 2u);
}

TEST(CellRectFallback, ProseInFrames) {
  // Two columns from the text, sentences with function words: prose in a frame.
  std::vector<CellRect> frame;
  for (int r = 0; r < 6; ++r) frame.push_back({100, 700.0f - 20 * static_cast<float>(r + 1), 400, 20, 1});
  std::vector<TextItem> items;
  for (int r = 0; r < 6; ++r) {
    items.push_back(item("It was the day", 110, 686.0f - 20 * static_cast<float>(r)));
    items.push_back(item("Don't go there", 300, 686.0f - 20 * static_cast<float>(r)));
  }
  RecordSink sink;
  EXPECT_FALSE(cell_rect_fallback_table(items, frame, 1));
  EXPECT_TRUE(sink.has("prose-in-frame with text-derived 2-col scaffold"));
}

// Bars 20 wide standing on y = 100, `pitch` apart, heights 40, 60, ...
std::vector<CellRect> bars(float pitch, bool vary = true) {
  std::vector<CellRect> out;
  for (int i = 0; i < 8; ++i)
    out.push_back(
        {100 + pitch * static_cast<float>(i), 100, 20, vary ? 40.0f + 20 * static_cast<float>(i) : 60.0f, 1});
  return out;
}

TEST(ChartClusters, BarsAreChartsAndTablesAreNot) {
  std::vector<TextItem> values;
  for (int i = 0; i < 8; ++i)
    values.push_back(item(std::to_string(40 + 20 * i), 102 + 30.0f * static_cast<float>(i), 110, 10));
  EXPECT_TRUE(is_chart_cluster(values, bars(30), 1));
  EXPECT_TRUE(is_chart_cluster({}, bars(30), 1));
  EXPECT_FALSE(is_chart_cluster({}, bars(28), 1));  // 8 apart: less than half a bar
  EXPECT_FALSE(is_chart_cluster({}, bars(30, false), 1));
  std::vector<TextItem> words;
  for (int i = 0; i < 8; ++i) words.push_back(item("label", 102 + 30.0f * static_cast<float>(i), 110, 15));
  EXPECT_FALSE(is_chart_cluster(words, bars(30), 1));
  EXPECT_FALSE(is_chart_cluster({}, cell_grid(100, 700, 5, 4, 60, 20), 1));

  // Horizontal bars one above the other.
  std::vector<CellRect> across;
  for (int i = 0; i < 6; ++i)
    across.push_back({100, 100 + 30.0f * static_cast<float>(i), 50.0f + 30 * static_cast<float>(i), 20, 1});
  EXPECT_TRUE(is_chart_cluster({}, across, 1));
}

TEST(ChartClusters, StackedBarsWithLabels) {
  // Four bars of three segments whose boundaries move from bar to bar, labelled on the left.
  std::vector<CellRect> rects;
  std::vector<TextItem> items;
  for (int b = 0; b < 4; ++b) {
    const float y = 100 + 30.0f * static_cast<float>(b);
    const float s1 = 40.0f + 15 * static_cast<float>(b), s2 = 60.0f - 5 * static_cast<float>(b);
    rects.push_back({100, y, s1, 20, 1});
    rects.push_back({100 + s1, y, s2, 20, 1});
    rects.push_back({100 + s1 + s2, y, 50, 20, 1});
    items.push_back(item("Q" + std::to_string(b + 1), 85, y + 6, 10));
  }
  // The bar test needs bars of one thickness and varying length: add four plain bars above.
  for (int b = 0; b < 4; ++b)
    rects.push_back({100, 220 + 30.0f * static_cast<float>(b), 60.0f + 25 * static_cast<float>(b), 20, 1});
  EXPECT_TRUE(is_chart_cluster(items, rects, 1));
}

}  // namespace
}  // namespace pagesift::tables
