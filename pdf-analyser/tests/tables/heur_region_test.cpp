// One candidate region: a contents list, or a grid of aligned text that
// must pass its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "tables/heur_items.h"
#include "tables/region_tables.h"

namespace pagesift::tables {
namespace {

using testing_heur::item;
using testing_heur::kTarget;
using testing_heur::Records;
using testing_heur::refs;

// Contents lines: a label, a dot leader and a page number ending at x 500.
std::vector<TextItem> contents(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::vector<TextItem> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float y = 700.f - 16.f * static_cast<float>(i);
    out.push_back(item(lines[i].first, 72, y));
    out.push_back(item("..........", 200, y, 250));
    const float w = 5.f * static_cast<float>(lines[i].second.size());
    out.push_back(item(lines[i].second, 500 - w, y, w));
  }
  return out;
}

TEST(HeurContentsList, EntriesWithLeadersBecomeTwoColumns) {
  const auto items =
      contents({{"1. Scope", "1"}, {"2. Terms", "5"}, {"3. Methods", "9"}, {"4. Results", "14"}});
  const auto t = detect_contents_list(refs(items));
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->is_toc);
  EXPECT_EQ(t->cells,
            (CellRows{{"1. Scope", "1"}, {"2. Terms", "5"}, {"3. Methods", "9"}, {"4. Results", "14"}}));
  EXPECT_FLOAT_EQ(t->columns[0], 72);
  EXPECT_FLOAT_EQ(t->columns[1], 495);  // median page x
  EXPECT_EQ(t->item_indices.size(), 12u);
}

TEST(HeurContentsList, ListsThatAreNoContents) {
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    const char* record;
  };
  auto small_page =
      contents({{"1. Scope", "1"}, {"2. Terms", "5"}, {"3. Methods", "9"}, {"4. Results", "14"}});
  small_page.back().font_size = 7;  // under three quarters of the label's 10
  auto gaps = contents({{"1. Scope", "1"}, {"2. Terms", "5"}, {"3. Methods", "9"}, {"4. Results", "14"}});
  gaps.push_back(item("extra", 140, 700, 20));  // three label items, two gaps over 20
  // A name, a description and a right-aligned count: a table's rows.
  std::vector<TextItem> register_rows;
  for (int r = 0; r < 5; ++r) {
    const float y = 700.f - 16.f * static_cast<float>(r);
    register_rows.push_back(item("field_" + std::to_string(r), 72, y, 40));
    register_rows.push_back(item("Time of the last scan", 200, y, 100));
    register_rows.push_back(item(std::to_string(10 * r + 7), 480, y, 20));
  }
  const std::vector<Case> cases{
      {"name, text and number", register_rows, ""},
      {"three lines", contents({{"1. Scope", "1"}, {"2. Terms", "5"}, {"3. Methods", "9"}}), ""},
      {"small page number", small_page, "contents list rejected: 3 numbered rows of 3"},
      {"label in three pieces", gaps, "contents list rejected: 3 numbered rows of 3"},
      {"chronology",
       contents({{"1914 Outbreak of war", "3"},
                 {"1916 Battle of the river", "8"},
                 {"1917 Winter campaign", "12"},
                 {"1918 Armistice", "20"}}),
       "contents list rejected: 4 of 4 entries start with a year"},
      {"pages running backwards",
       contents({{"1. Scope", "12"}, {"2. Terms", "11"}, {"3. Methods", "10"}, {"4. Results", "9"}}),
       "do not run through a document"},
  };
  for (const auto& c : cases) {
    Records log(kTarget);
    EXPECT_FALSE(detect_contents_list(refs(c.items))) << c.name;
    if (*c.record) {
      EXPECT_TRUE(log.has(c.record)) << c.name;
    }
  }
}

// Rows of a parts list in columns at the given x positions, 14 apart.
std::vector<TextItem> parts(const std::vector<float>& xs, std::size_t rows = 5) {
  const char* names[] = {"Bolt", "Nut", "Washer", "Screw", "Pin", "Rivet", "Clip"};
  std::vector<TextItem> out;
  for (std::size_t r = 0; r < rows; ++r) {
    const float y = 700.f - 14.f * static_cast<float>(r);
    for (std::size_t c = 0; c < xs.size(); ++c) {
      const std::string text = c == 0 ? names[r % 7] : std::to_string(10 * (r + 1) + c) + ".50";
      out.push_back(item(text, xs[c], y));
    }
  }
  return out;
}

const auto kNone = [](std::size_t) { return false; };

// A total's line: a label ending in a colon and a figure, nothing else.
TEST(HeurRegionTable, TotalLines) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"", "Vahesumma:", "", "2 390.90"}, true},
      {{"", "Soodustus (10%):", "", "-239.09"}, true},
      {{"Subtotal:", "", "1,204.00"}, true},
      {{"", "Total", "", "12.00"}, false},            // no colon: a wrapped label's line
      {{"", "Delivery to:", "", "the site"}, false},  // no figure
      {{"Note:", "2", "4.50"}, false},                // three cells
      {{"", "Total:", "", "12 3"}, false},            // not thousands
      {{"", "12:", "", "4"}, false},                  // no letter
      {{"'no-shadow':", "0,"}, false},                // a listing's key and value
  };
  for (const auto& [row, total] : cases) EXPECT_EQ(heur::is_total_line(row), total) << row[1];
}

TEST(HeurRegionTable, AlignedPartsListIsATable) {
  const auto items = parts({100, 300, 500});
  const auto t = detect_table_in_region(refs(items), true, kNone);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 5u);
  EXPECT_EQ(t->cells[1], (std::vector<std::string>{"Nut", "21.50", "22.50"}));
  EXPECT_EQ(t->item_indices.size(), 15u);
  EXPECT_FALSE(t->is_toc);
}

TEST(HeurRegionTable, SetAsideItemsAndContentsComeFirst) {
  const auto toc =
      contents({{"1. Scope", "1"}, {"2. Terms", "5"}, {"3. Methods", "9"}, {"4. Results", "14"}});
  Records log(kTarget);
  EXPECT_FALSE(detect_table_in_region(refs(toc), false, [](std::size_t) { return true; }));
  EXPECT_FALSE(log.has("contents list"));
  const auto t = detect_table_in_region(refs(toc), true, kNone);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->is_toc);
  EXPECT_TRUE(log.has("contents list detected: 4 rows, 4 numbered"));
}

TEST(HeurRegionTable, ColumnCountLimits) {
  Records log(kTarget);
  const auto one = parts({100});
  EXPECT_FALSE(detect_table_in_region(refs(one), false, kNone));
  EXPECT_TRUE(log.has("rejected 1 cols (need 2..25)"));
  // Strict: a column filling more than 60 % of the occupied cells (rows
  // times columns) makes no columns; more pieces in its own cells do not.
  auto pieces = parts({100, 300});
  for (int r = 0; r < 5; ++r) pieces.push_back(item("more", 100, 700.f - 14.f * static_cast<float>(r) - 5));
  EXPECT_TRUE(detect_table_in_region(refs(pieces), true, kNone));
  auto heavy = parts({100, 300});
  for (int r = 0; r < 5; ++r) heavy.push_back(item("more text", 100, 630.f - 14.f * static_cast<float>(r)));
  EXPECT_FALSE(detect_table_in_region(refs(heavy), true, kNone));
  EXPECT_TRUE(log.has("rejected 0 cols (need 2..25)"));
}

TEST(HeurRegionTable, ItemsBeyondTheAdmissibleDistanceStayOut) {
  struct Case {
    std::vector<float> xs;
    float probe;
    bool placed;
    float width = 0;
  };
  // Set aside, the probe takes no part in the clustering but is offered to the grid.
  // A probe starting far from every centre is placed only when its text spans
  // exactly one of them (a wide header over a right-aligned column).
  for (const auto& c : std::vector<Case>{{{100, 300, 500}, 545, true},
                                         {{100, 160, 220}, 265, false},
                                         {{100, 300, 500}, 150, true, 200},
                                         {{100, 300, 500}, 150, false, 400},
                                         {{100, 300, 500}, 150, false, 100}}) {
    auto items = parts(c.xs);
    items.push_back(item("9", c.probe, 672, c.width));
    const std::size_t probe = items.size() - 1;
    const auto t = detect_table_in_region(refs(items), false, [&](std::size_t i) { return i == probe; });
    ASSERT_TRUE(t) << c.probe;
    const bool in = std::find(t->item_indices.begin(), t->item_indices.end(), probe) != t->item_indices.end();
    EXPECT_EQ(in, c.placed) << c.probe << " " << c.width;
    if (in && c.width > 0) {
      EXPECT_EQ(t->cells[2][1], "9 31.50");  // ordered by x
    }
  }
}

// A header at the left of a right-aligned column heads that column when it
// stands clear of the column before it; one close to that column stays out.
TEST(HeurRegionTable, HeaderLeftOfARightAlignedColumn) {
  for (const auto& [x, placed] : std::vector<std::pair<float, bool>>{{420, true}, {340, false}}) {
    auto items = parts({100, 300, 500});
    items.insert(items.begin(), {item("Part", 100, 714), item("Count", 300, 714), item("Price", x, 714, 30)});
    const auto t = detect_table_in_region(refs(items), true, kNone);
    ASSERT_TRUE(t) << x;
    EXPECT_EQ(t->cells[0][2] == "Price", placed) << x;
  }
}

// A header line set narrower than its columns and centred over them heads
// the columns in order; one that starts over the first column keeps the
// placement by its own starts (see the test above).
TEST(HeurRegionTable, CompactHeaderLineHeadsTheColumnsInOrder) {
  auto items = parts({100, 200, 300});
  items.insert(items.begin(), {item("Part", 150, 714), item("Count", 185, 714), item("Price", 225, 714)});
  const auto t = detect_table_in_region(refs(items), true, kNone);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->columns.size(), 3u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"Part", "Count", "Price"}));
  EXPECT_EQ(t->cells[1][0], "Bolt");
  EXPECT_EQ(t->item_indices.size(), items.size());
}

// Neighbouring columns of figures that no row fills both of are one column,
// unless the header names both (a ledger's debit and credit).
TEST(HeurRegionTable, ColumnsNoRowFillsBoth) {
  for (const bool named : {true, false}) {
    std::vector<TextItem> items;
    if (named) {
      for (const auto& [text, x] : std::vector<std::pair<std::string, float>>{
               {"Entry", 100}, {"Ref", 200}, {"Debit", 300}, {"Credit", 400}})
        items.push_back(item(text, x, 714));
    }
    for (int r = 0; r < 5; ++r) {
      const float y = 700.f - 14.f * static_cast<float>(r);
      items.push_back(item("Entry " + std::to_string(r), 100, y));
      items.push_back(item("R" + std::to_string(r), 200, y));
      items.push_back(item(std::to_string(10 + r) + ".00", r % 2 ? 300.f : 400.f, y));
    }
    const auto t = detect_table_in_region(refs(items), false, kNone);
    ASSERT_TRUE(t) << named;
    EXPECT_EQ(t->columns.size(), named ? 4u : 3u) << named;
  }
}

// Lines filling the measure with equal gaps are a table where their pieces
// line up from line to line, and justified prose where they do not.
TEST(HeurRegionTable, EvenlySpacedLinesAreATableOnlyWhereTheyLineUp) {
  for (const bool stretched : {false, true}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 5; ++r) {
      const float y = 700.f - 14.f * static_cast<float>(r);
      const float d = stretched ? 6.f * static_cast<float>(r % 3) : 0.f;
      const std::vector<float> widths{40 + d, 40, 40, 40 - d};
      const float gap = (300.f - 160.f) / 3.f;
      float x = 100;
      for (std::size_t c = 0; c < widths.size(); ++c) {
        items.push_back(item("w" + std::to_string(r) + std::to_string(c), x, y, widths[c]));
        x += widths[c] + gap;
      }
    }
    const auto t = detect_table_in_region(refs(items), true, kNone);
    EXPECT_EQ(t.has_value(), !stretched) << stretched;
  }
}

TEST(HeurRegionTable, TitleLineAboveTheGridIsCutOff) {
  auto items = parts({100, 200, 300, 400});
  items.push_back(item("Parts list", 100, 720));
  const auto t = detect_table_in_region(refs(items), false, kNone);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells.size(), 5u);
  EXPECT_EQ(t->cells[0][0], "Bolt");
  EXPECT_EQ(t->rows.front(), 700);
  EXPECT_EQ(std::count(t->item_indices.begin(), t->item_indices.end(), items.size() - 1), 0);
  // A title 13 above the first row: the first row keeps its items with its text.
  items.back().y = 713;
  const auto close = detect_table_in_region(refs(items), false, kNone);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->cells[0][0], "Bolt");
  EXPECT_EQ(close->item_indices.size(), 20u);
  EXPECT_EQ(std::count(close->item_indices.begin(), close->item_indices.end(), items.size() - 1), 0);
}

TEST(HeurRegionTable, NearestCentreByBisectionMatchesAScan) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(3);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<float> values(1 + rng() % 8);
    for (auto& v : values) v = static_cast<float>(rng() % 20) * 5;  // duplicates and exact ties
    if (trial % 7 == 0) values.back() = nan;
    const bool descending = trial % 2 == 1;
    std::stable_sort(values.begin(), values.end(), [&](float a, float b) {
      return descending ? heur::total_less(b, a) : heur::total_less(a, b);
    });
    for (float v :
         {static_cast<float>(rng() % 110) - 5, 2.5f * static_cast<float>(rng() % 40), inf, -inf, nan}) {
      std::size_t scan = 0;
      float dist = inf;
      for (std::size_t k = 0; k < values.size(); ++k) {
        if (std::fabs(v - values[k]) < dist) {
          dist = std::fabs(v - values[k]);
          scan = k;
        }
      }
      ASSERT_EQ(heur::nearest_index(values, v, descending), scan) << trial << " " << v;
    }
  }
}

}  // namespace
}  // namespace pagesift::tables
