// The passes of the whitespace-table search and the driver that runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "tables/detect_heuristic.h"
#include "tables/heur_items.h"
#include "tables/heuristic_passes.h"

namespace pagesift::tables {
namespace {

using testing_heur::item;
using testing_heur::kTarget;
using testing_heur::Records;
using testing_heur::refs;

// The figure spans 100 to 130 at size 12, and the "%" of size 8 starts 3 to its right. Raised by 3
// it counts as attached; on the same baseline it does not, although size and distance are
// unchanged.
TEST(HeurAttachedText, SmallTextHangingOnALargerFigure) {
  const auto figure = item("1,234", 100, 700, 30, 12);
  const std::vector<TextItem> raised{figure, item("%", 133, 703, 4, 8)};
  const std::vector<TextItem> level{figure, item("%", 133, 700, 4, 8)};
  EXPECT_TRUE(SizeIndex(raised).is_attached_small_text(raised[1], 0));
  EXPECT_FALSE(SizeIndex(level).is_attached_small_text(level[1], 0));
  // The neighbour must reach the minimum size (1.15 x a body size of 11 is 12.65).
  EXPECT_FALSE(SizeIndex(raised).is_attached_small_text(raised[1], 12.65f));
  // Not next to it: 10 to the right is beyond the tolerance of 4.8.
  const std::vector<TextItem> apart{figure, item("%", 140, 703, 4, 8)};
  EXPECT_FALSE(SizeIndex(apart).is_attached_small_text(apart[1], 0));
}

// Builds a table with equal cells and rows going down from 700 by the pitch. It starts without
// item indices, so whatever a test finds there later was put in by the recovery step. The cells
// are sized from columns before that vector is moved away.
Table grid(std::vector<float> columns, std::size_t rows, float pitch, const std::string& fill = "12.5") {
  std::vector<float> ys;
  for (std::size_t r = 0; r < rows; ++r) ys.push_back(700.f - pitch * static_cast<float>(r));
  CellRows cells(rows, std::vector<std::string>(columns.size(), fill));
  return make_table(std::move(columns), std::move(ys), std::move(cells), {});
}

TEST(HeurHeaderRow, HeadingLineWithinTwoRowPitches) {
  struct Case {
    const char* name;
    std::vector<TextItem> heading;
    bool taken;
  };
  // The table's top row is at 700, so 720 is inside the reach of 24 and 730 is not. "Part" and
  // "no" both lie nearest the column at 100 and so cover one column only. An x of 149 is 49 from
  // that column and is accepted; 151 is 51 away and is not.
  const std::vector<Case> cases{
      {"20 above", {item("Part", 100, 720), item("Cost", 300, 720)}, true},
      {"30 above", {item("Part", 100, 730), item("Cost", 300, 730)}, false},
      {"one item", {item("Part", 100, 720)}, false},
      {"one column", {item("Part", 100, 720), item("no", 130, 720)}, false},
      {"within 50 of a column", {item("Part", 149, 720), item("Cost", 300, 720)}, true},
      {"beyond 50", {item("Part", 151, 720), item("Cost", 300, 720)}, false},
      {"small type", {item("Part", 100, 720, 0, 8), item("Cost", 300, 720, 0, 8)}, false},
  };
  for (const auto& c : cases) {
    // The table is built anew for each case because the recovery changes it in place: a row
    // inserted by one case would shift the top row for the next.
    auto t = grid({100, 300}, 5, 12);  // pitch 2 x 48 / 4 = 24
    recover_header_row(t, c.heading, 10);
    // Five rows become six only when the heading was taken; the table is otherwise expected to
    // keep its row count.
    EXPECT_EQ(t.cells.size() == 6, c.taken) << c.name;
    if (c.taken) {
      EXPECT_FLOAT_EQ(t.rows.front(), 720) << c.name;
      EXPECT_EQ(t.cells.front(), (std::vector<std::string>{"Part", "Cost"})) << c.name;
      // The indices refer to positions in the heading items passed in, and the table had none
      // before, so exactly 0 and 1 are left.
      EXPECT_EQ(t.item_indices, (std::vector<std::size_t>{0, 1})) << c.name;
    }
  }
  // The heading nearest above the table wins over a higher one.
  auto t = grid({100, 300}, 5, 12);
  // Both lines are within the reach of 24, at 22 and 10 above the top row, so distance has to
  // choose between them. The lower line comes last in the input, so taking the first match would
  // give the wrong row.
  recover_header_row(
      t, {item("Up", 100, 722), item("Top", 300, 722), item("A", 100, 710), item("B", 300, 710)}, 10);
  EXPECT_EQ(t.cells.front(), (std::vector<std::string>{"A", "B"}));
}

// Each refused case misses one condition by a small step: 19 of 28 cells numeric (0.679) instead
// of 20 (0.714), labels on 3 of 10 rows instead of 4, or a label exactly 10 left of the first
// column at 200, where it must be further out.
TEST(HeurLabelColumn, LabelsLeftOfAMostlyNumericTable) {
  struct Case {
    const char* name;
    std::size_t numeric;   // of 28 non-empty cells
    std::size_t labelled;  // rows with a label
    float label_x;
    bool recovered;
  };
  const std::vector<Case> cases{
      {"0.714 numeric, 4 rows", 20, 4, 100, true},
      {"0.679 numeric", 19, 4, 100, false},
      {"3 labelled rows of 10", 20, 3, 100, false},
      {"exactly 10 left of the first column", 20, 4, 190, false},
  };
  for (const auto& c : cases) {
    // The grid starts with 30 empty cells. The loop below fills the first 28 row by row, numbers
    // before words, so the last two stay empty and do not enter the numeric share.
    auto t = grid({200, 300, 400}, 10, 12, "");
    std::size_t k = 0;
    for (auto& row : t.cells) {
      for (auto& cell : row) {
        if (k < 28) cell = k < c.numeric ? "12.5" : "abc";
        ++k;
      }
    }
    std::vector<TextItem> cands;
    // Labels go on every second row, which leaves row 1 without one and lets the test see that its
    // new cell is empty. The index 2 * r must stay below the 10 rows, so labelled can be at most
    // 5.
    for (std::size_t r = 0; r < c.labelled; ++r) cands.push_back(item("Row", c.label_x, t.rows[2 * r]));
    const auto in = refs(cands);
    recover_label_column(t, in, {600, 710}, {});
    // Recovery puts a fourth column in front of the three, so the label's x becomes the first
    // column and each row gains a leading cell.
    EXPECT_EQ(t.columns.size() == 4, c.recovered) << c.name;
    if (c.recovered) {
      EXPECT_FLOAT_EQ(t.columns.front(), c.label_x);
      EXPECT_EQ(t.cells[0][0], "Row");
      EXPECT_EQ(t.cells[1][0], "");
      // The table held no items before, so the count shows that each label was claimed once and
      // nothing else was.
      EXPECT_EQ(t.item_indices.size(), c.labelled);
    }
  }
}

// Each item is "cell" at size 10 and so 20 wide. Starts of 50 and 60 therefore overlap, while 50
// and 200 leave a clear gap.
std::vector<TextItem> lines_at(const std::vector<float>& ys, const std::vector<float>& xs) {
  std::vector<TextItem> out;
  for (float y : ys) {
    for (float x : xs) out.push_back(item("cell", x, y));
  }
  return out;
}

TEST(HeurStrictRegions, LinesOfSeveralAlignedClusters) {
  struct Case {
    const char* name;
    std::vector<float> ys, xs;
    std::size_t regions;
    const char* record;
  };
  // The first two cases share their lines, and only the start at 200 is added: 50 and 60 form one
  // cluster, so no line qualifies until a second cluster stands beside them. In the third, the
  // line at 300 is 172 away from the next one and must not stretch the region.
  const std::vector<Case> cases{
      {"pieces within 20 are one cluster", {100, 114, 128}, {50, 60}, 0, "3 row groups, 0 qualifying"},
      {"two cluster starts", {100, 114, 128}, {50, 60, 200}, 1, "3 row groups, 3 qualifying"},
      {"a far line is dropped", {100, 114, 128, 300}, {50, 200}, 1, "candidate region: 3 rows"},
  };
  for (const auto& c : cases) {
    Records log(kTarget);
    const auto items = lines_at(c.ys, c.xs);
    const auto regions = find_table_regions_strict(refs(items));
    // This has to stop the test on a mismatch, since regions[0] is read next. The region reaches 5
    // beyond its outer lines: 100 - 5 = 95 and 128 + 5 = 133, also when a far line was dropped.
    ASSERT_EQ(regions.size(), c.regions) << c.name;
    if (c.regions) {
      EXPECT_FLOAT_EQ(regions[0].y0, 95) << c.name;
      EXPECT_FLOAT_EQ(regions[0].y1, 133) << c.name;
    }
    EXPECT_TRUE(log.has(c.record)) << c.name;
  }
}

// Lines set closer than half the pitch are split from rows far off only
// when they stand above the gap (an address block over item rows); a
// listing under prose lines with one wide gap each stays with the prose,
// which is no table.
TEST(HeurStrictRegions, CompactLinesAcrossAWideGap) {
  // Address lines are 12 apart and item rows 30 apart, with 176 between the two groups. The
  // compact lines have the larger y, so they stand above the gap, which is what allows the split.
  auto address = lines_at({676, 688, 700}, {50, 350});
  const auto rows = lines_at({380, 410, 440, 470, 500}, {50, 250, 330, 430});
  address.insert(address.end(), rows.begin(), rows.end());
  const auto invoice = find_table_regions_strict(refs(address));
  // The check that follows wants a region reaching past 380 and 500, the outer item rows, but
  // ending below 600, so that the address lines from 676 up are not in it.
  ASSERT_FALSE(invoice.empty());
  // The item rows are a region of their own.
  EXPECT_TRUE(std::any_of(invoice.begin(), invoice.end(),
                          [](const StrictRegion& r) { return r.y0 < 380 && r.y1 > 500 && r.y1 < 600; }));

  // Here the compact lines, again 12 apart, have the smallest y and so lie below the gap of 66.
  // They are not split off, and no region comes out of the whole page.
  auto prose = lines_at({100, 112, 124}, {102, 144, 170});
  const auto indented = lines_at({190}, {102, 300});
  const auto flush = lines_at({220, 250, 280}, {72, 330});
  prose.insert(prose.end(), indented.begin(), indented.end());
  prose.insert(prose.end(), flush.begin(), flush.end());
  EXPECT_TRUE(find_table_regions_strict(refs(prose)).empty());
}

// A slow reference for the score. For each pair of groups it counts the starts on either side that
// have a partner less than 10 away and divides by twice the larger group's size; the result is the
// mean over the pairs. Groups must not both be empty, or the division is 0 / 0; fewer than two
// groups score 0.
double naive_score(const std::vector<std::vector<float>>& groups) {
  double sum = 0;
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      std::size_t count = 0;
      for (float a : groups[i]) {
        if (std::any_of(groups[j].begin(), groups[j].end(), [&](float b) { return std::fabs(a - b) < 10; }))
          ++count;
      }
      for (float b : groups[j]) {
        if (std::any_of(groups[i].begin(), groups[i].end(), [&](float a) { return std::fabs(a - b) < 10; }))
          ++count;
      }
      sum += static_cast<double>(count) /
             (2.0 * static_cast<double>(std::max(groups[i].size(), groups[j].size())));
      ++pairs;
    }
  }
  return pairs ? sum / static_cast<double>(pairs) : 0;
}

TEST(HeurStrictRegions, AlignmentScoreOfClusterStarts) {
  // 50 meets 52 and 200 meets 205, while 350 and 420 have no partner. That is two hits from each
  // side, so 4 / (2 x 3).
  EXPECT_NEAR(strict_alignment_score({{50, 200, 350}, {52, 205, 420}}), 4.0 / 6, 1e-9);
  // Each of the three pairs shares only the start at 0: 2 / (2 x 2) = 0.5, and so is their mean.
  EXPECT_DOUBLE_EQ(strict_alignment_score({{0, 100}, {0, 200}, {0, 300}}), 0.5);
  // The indexed score equals the pair-by-pair one.
  std::mt19937 rng(7);
  // The generator has a fixed seed, so the trial number printed on a failure leads back to the
  // same groups. Each trial has 2 to 13 groups, hence at least one pair, and 1 to 6 starts per
  // group, hence no division by zero.
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<std::vector<float>> groups(2 + rng() % 12);
    for (auto& g : groups) {
      float x = static_cast<float>(rng() % 40);
      const std::size_t n = 1 + rng() % 6;
      for (std::size_t k = 0; k < n; ++k) {
        g.push_back(x);
        // Steps of at least 20.5 keep a group's starts in ascending order and far enough apart
        // that no value can be within 10 of two of them.
        x += 20.5f + static_cast<float>(rng() % 60);
      }
    }
    ASSERT_NEAR(strict_alignment_score(groups), naive_score(groups), 1e-9) << trial;
  }
}

// A parts list in the given size: label, count and price columns.
std::vector<TextItem> parts_page(float size, float top = 700) {
  // Items are listed row by row, three per row, so row r holds indices 3r to 3r + 2. Tests below
  // rely on this order: index 6 is "Washer", and every third item is a label. Rows are 1.4 times
  // the size apart, so the pitch is 14 at size 10.
  const char* names[] = {"Bolt", "Nut", "Washer", "Screw", "Pin"};
  std::vector<TextItem> out;
  for (int r = 0; r < 5; ++r) {
    const float y = top - 1.4f * size * static_cast<float>(r);
    out.push_back(item(names[r], 100, y, 0, size));
    out.push_back(item(std::to_string(10 + r), 250, y, 0, size));
    out.push_back(item(std::to_string(r) + ".50", 400, y, 0, size));
  }
  return out;
}

TEST(HeurDriver, PassesBySize) {
  const auto body = parts_page(10), small = parts_page(8);
  // The body size is 10 in all these calls. Text of size 10 gives a table with the second argument
  // false and none with it true; text of size 8 is found with it true.
  EXPECT_EQ(detect_heuristic_tables(body, false, 10, 400).size(), 1u);
  EXPECT_TRUE(detect_heuristic_tables(body, true, 10, 400).empty());
  ASSERT_EQ(detect_heuristic_tables(small, true, 10, 400).size(), 1u);
  // Five items reach into the second row of a page that gives a table when whole; that is too
  // little to make one.
  const std::vector<TextItem> five(body.begin(), body.begin() + 5);
  EXPECT_TRUE(detect_heuristic_tables(five, false, 10, 400).empty());
  // A small-type table with its body-size heading above it.
  auto headed = small;
  headed.push_back(item("Part", 100, 715));
  headed.push_back(item("Count", 250, 715));
  headed.push_back(item("Price", 400, 715));
  // The heading is of size 10 over rows of size 8 and stands 15 above the top row. It must end up
  // as the first row, and its three items join the 15 of the body to make 18.
  const auto t = detect_heuristic_tables(headed, false, 10, 400);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cells.front(), (std::vector<std::string>{"Part", "Count", "Price"}));
  EXPECT_EQ(t[0].item_indices.size(), 18u);
}

// With crossed_by_rule alone the cells must equal those of the unflagged page. Adding
// strikethrough, on items otherwise unchanged, leaves no table.
TEST(HeurDriver, LooseUnderlineFlagsCountOnlyWhenStrict) {
  const auto plain = parts_page(10);
  auto flagged = plain;
  for (auto& it : flagged) it.crossed_by_rule = true;  // matched rules that failed the second test
  const auto a = detect_heuristic_tables(plain, false, 10, 400);
  const auto b = detect_heuristic_tables(flagged, false, 10, 400);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].cells, b[0].cells);
  for (auto& it : flagged) it.strikethrough = true;
  EXPECT_TRUE(detect_heuristic_tables(flagged, false, 10, 400).empty());
}

TEST(HeurDriver, MergedRunsReportTheirPageItems) {
  auto items = parts_page(10);
  // "Washer" set as two runs 0.5 apart, the second listed last on the page.
  items[6].text = "Wash";
  // The width has to shrink with the text: the first run now ends at 120, and the second starts at
  // 120.5, close enough to join without a space.
  items[6].width = 20;
  items.push_back(item("er", 120.5f, items[6].y, 10));
  Records log(kTarget);
  const auto t = detect_heuristic_tables(items, false, 10, 400);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cells[2][0], "Washer");
  // Although two runs became one cell, both page items are reported. The added run has index 15,
  // and the indices still come out as 0 to 15 in ascending order, not in the order of the cells.
  std::vector<std::size_t> all(16);
  for (std::size_t i = 0; i < 16; ++i) all[i] = i;
  EXPECT_EQ(t[0].item_indices, all);
  EXPECT_TRUE(log.has("  heuristic table: 5x3, 16 item indices"));
}

// Four bad values go in turn into five fields, and each page is searched with a good and a bad
// body size. No table count is expected, since a search that finds nothing is fine; whatever comes
// back must keep the rules checked in the inner loop.
TEST(HeurDriver, BadNumbersNeverCrashOrClaimOutsideThePage) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf, 0.0f}) {
    for (int field = 0; field < 5; ++field) {
      auto items = parts_page(8);
      const auto more = parts_page(10, 500);
      items.insert(items.end(), more.begin(), more.end());
      // Only every third item is spoiled, the label of each row, so the rest of the page can still
      // form tables and the passes get beyond their first checks.
      for (std::size_t i = 0; i < items.size(); i += 3) {
        float* f[] = {&items[i].x, &items[i].y, &items[i].width, &items[i].font_size, &items[i].rotation};
        *f[field] = bad;
      }
      // Items 4 and 5 are not multiples of 3, so their numbers stay good while their flags bring
      // rule-marked items into the search as well.
      items[4].crossed_by_rule = true;
      items[5].underline = true;
      for (const float body : {10.0f, bad}) {
        for (const auto& t : detect_heuristic_tables(items, false, body, bad)) {
          EXPECT_TRUE(std::is_sorted(t.item_indices.begin(), t.item_indices.end()));
          // Indices refer to the page passed in, so each must be below its 30 items, and every row
          // must have as many cells as there are columns, or callers reading by index would run
          // past the end.
          for (auto i : t.item_indices) EXPECT_LT(i, items.size());
          for (const auto& row : t.cells) EXPECT_EQ(row.size(), t.columns.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace pagesift::tables
