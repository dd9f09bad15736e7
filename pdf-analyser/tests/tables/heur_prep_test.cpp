// Preparing a page for the whitespace-table search: underline bands decide
// which items take part, line runs rebuild the cells' text.
#include <gtest/gtest.h>

#include "tables/heur_items.h"
#include "tables/heuristic_prep.h"

namespace pagesift::tables {
namespace {

using testing_heur::item;

// Gives an item both flags that the bands are built from; underline stays off unless asked for,
// because it marks an item in a different way, as the column test below shows. The width is
// explicit, since it decides how much of the text width a band covers.
TextItem under(std::string text, float x, float y, float width, bool mark = false) {
  auto it = item(std::move(text), x, y, width);
  it.crossed_by_rule = it.strikethrough = true;  // the rule-matched flags
  it.underline = mark;
  return it;
}

TEST(HeurUnderlineBands, WithoutUnderlinesEveryItemTakesPart) {
  const std::vector<TextItem> items{item("a", 10, 700), item("b", 100, 700), item("c", 10, 600)};
  const auto e = underline_eligibility(items, 400);
  EXPECT_TRUE(e.bands.empty());
  EXPECT_EQ(e.eligible, (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_TRUE(e.marked_items.empty());
}

// The two rows are 70 apart, more than the 64 up to which rows belong to one run, and a single row
// makes no band.
TEST(HeurUnderlineBands, RowsFarApartMakeNoBand) {
  const std::vector<TextItem> items{under("a", 100, 700, 50), under("b", 100, 630, 50)};
  EXPECT_TRUE(underline_eligibility(items, 400).bands.empty());
}

TEST(HeurUnderlineBands, WideBandWithoutColumnsShutsOutItsItems) {
  // Underlined rows covering 160 of a 400 text width: 40 %, a wide band.
  std::vector<TextItem> items{under("Heading", 100, 700, 160), under("Other", 100, 680, 160)};
  items.push_back(item("inside", 120, 690, 30));  // overlaps the span
  items.push_back(item("aside", 400, 690, 30));   // inside the band, off its spans
  items.push_back(item("below", 120, 500, 30));   // outside every band
  const auto e = underline_eligibility(items, 400);
  // The band reaches 36 beyond its outer rows: 680 - 36 = 644 and 700 + 36 = 736. In a wide band
  // without columns, x does not help: "aside" starts at 400, off the spans of 100 to 260, and is
  // still shut out. Only "below", at 500, is outside the band.
  ASSERT_EQ(e.bands.size(), 1u);
  EXPECT_TRUE(e.bands[0].wide);
  EXPECT_TRUE(e.bands[0].column_ranges.empty());
  EXPECT_FLOAT_EQ(e.bands[0].y0, 644);
  EXPECT_FLOAT_EQ(e.bands[0].y1, 736);
  EXPECT_EQ(e.eligible, (std::vector<std::uint8_t>{0, 0, 0, 0, 1}));
}

TEST(HeurUnderlineBands, ColumnOfMarkedItemsKeepsItsColumn) {
  // A narrow band: rule-crossed rows with an aligned column of three rows.
  std::vector<TextItem> items{under("x", 100, 700, 20), under("y", 100, 690, 20)};
  // Starts of 102, 103 and 101 on three rows make the column. Its range is 5 to either side of
  // 102, so 97 to 107, and "off" at 112 misses it.
  auto m = item("1", 102, 700, 10);
  m.underline = true;
  items.push_back(m);
  items.push_back(item("2", 103, 690, 10));
  items.push_back(item("3", 101, 680, 10));
  items.push_back(item("off", 112, 695, 10));  // on the span, outside the column range
  const auto e = underline_eligibility(items, 400);
  ASSERT_EQ(e.bands.size(), 1u);
  EXPECT_FALSE(e.bands[0].wide);
  ASSERT_EQ(e.bands[0].column_ranges.size(), 1u);
  EXPECT_FLOAT_EQ(e.bands[0].column_ranges[0].first, 97);
  EXPECT_FLOAT_EQ(e.bands[0].column_ranges[0].second, 107);
  // The first two items start at 100, inside the column range, and are still not eligible: being
  // crossed by a rule outweighs the column. Only index 2 carries the underline flag, so it alone
  // is in marked_items.
  EXPECT_EQ(e.eligible, (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 0}));
  EXPECT_EQ(e.marked_items, (std::unordered_set<std::size_t>{2}));
}

TEST(HeurUnderlineBands, OverlappingBandsMeetAtTheMidpoint) {
  // Rows up to 64 apart make one run, so one band.
  const std::vector<TextItem> items{under("a", 100, 606, 20), under("b", 100, 642, 20),
                                    under("c", 100, 704, 20), under("d", 100, 712, 20)};
  // The steps are 36, 62 and 8, so none breaks the run. In the second page the step from 530 to
  // 596 is 66 and does.
  auto e = underline_eligibility(items, 400);
  ASSERT_EQ(e.bands.size(), 1u);
  // Runs 500..530 and 596..620 give bands 464..566 and 560..656.
  const std::vector<TextItem> split{under("a", 100, 500, 20), under("b", 100, 530, 20),
                                    under("c", 100, 596, 20), under("d", 100, 620, 20)};
  e = underline_eligibility(split, 400);
  ASSERT_EQ(e.bands.size(), 2u);
  // The two bands overlap from 560 to 566. Each gives way to 563, so that no height belongs to
  // both.
  EXPECT_FLOAT_EQ(e.bands[0].y1, 563);
  EXPECT_FLOAT_EQ(e.bands[1].y0, 563);
}

std::vector<TextItem> prepared_texts(const std::vector<TextItem>& items) {
  const auto e = underline_eligibility(items, 400);
  return prepare_line_runs(items, e).items;
}

TEST(HeurLineRuns, NeighboursOfOneLineMerge) {
  struct Case {
    const char* name;
    float gap, second_size, rotation;
    std::vector<std::string> texts;
  };
  // The first run ends at 125, so gap is the true distance to the second. At 1.0 a space is put
  // in, at 0.5 the texts are joined directly, and at 6 they stay apart. The size and rotation
  // cases use the gap of 1.0, which would merge otherwise.
  const std::vector<Case> cases{
      {"word gap", 1.0f, 10, 0, {"alpha beta"}},
      {"inside a word", 0.5f, 10, 0, {"alphabeta"}},
      {"different size", 1.0f, 12.5f, 0, {"alpha", "beta"}},
      {"turned text", 1.0f, 10, 90, {"alpha", "beta"}},
      {"wide gap", 6.0f, 10, 0, {"alpha", "beta"}},
  };
  for (const auto& c : cases) {
    auto a = item("alpha", 100, 700, 25);
    auto b = item("beta", 125 + c.gap, 700, 20, c.second_size);
    b.rotation = c.rotation;
    std::vector<std::string> got;
    for (const auto& it : prepared_texts({a, b})) got.push_back(it.text);
    EXPECT_EQ(got, c.texts) << c.name;
  }
}

TEST(HeurLineRuns, LinesComeTopFirstAndLeftToRight) {
  const std::vector<TextItem> items{item("low", 100, 600, 15), item("right", 300, 700, 25),
                                    item("left", 100, 702, 20)};
  const auto e = underline_eligibility(items, 400);
  const auto p = prepare_line_runs(items, e);
  ASSERT_EQ(p.items.size(), 3u);
  EXPECT_EQ(p.items[0].text, "left");
  EXPECT_EQ(p.items[1].text, "right");
  EXPECT_EQ(p.items[2].text, "low");
  // The way back to the page goes through two steps: run gives the run of a prepared item, and
  // run_sources the page indices of that run. "left" was third on the page, hence 2.
  EXPECT_EQ(p.run_sources[p.run[0]], (std::vector<std::size_t>{2}));
}

TEST(HeurLineRuns, LongRunsOfFiguresSplitIntoOneItemEach) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> tokens;
  };
  // A dollar sign belongs to the amount after it, and a dash counts as a figure of its own. One
  // token that is no figure, such as "kg" or a dollar sign with no amount, keeps the whole run
  // together, and so do only two figures.
  const std::vector<Case> cases{
      {"decimals and a percentage", "1.5 2.25 (3.0) 45%", {"1.5", "2.25", "(3.0)", "45%"}},
      {"dollar amounts and a dash", "$ 1,200 $ 900 -", {"$ 1,200", "$ 900", "-"}},
      {"a unit word", "12 14 kg", {"12 14 kg"}},
      {"two numbers", "12 14", {"12 14"}},
      {"a lone dollar", "12 14 $", {"12 14 $"}},
  };
  for (const auto& c : cases) {
    const auto p = prepared_texts({item(c.text, 100, 700, 300)});
    std::vector<std::string> got;
    for (const auto& it : p) got.push_back(it.text);
    EXPECT_EQ(got, c.tokens) << c.name;
  }
  const auto p = prepared_texts({item("1.5 2.25 (3.0) 45%", 100, 700, 300)});
  ASSERT_EQ(p.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // The run's width is shared out evenly, whatever the length of each token: 300 / 4 = 75 per
    // slot. x is the middle of the slot, 137.5 for the first, and the width is 0.9 of it, 67.5.
    EXPECT_FLOAT_EQ(p[i].x, 100 + 37.5f + 75.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(p[i].width, 67.5f);
  }
  // Not wider than 20 times the font size: kept whole.
  EXPECT_EQ(prepared_texts({item("1 2 3", 100, 700, 200)}).size(), 1u);
}

TEST(HeurLineRuns, ARunIsEligibleOnlyWhenAllItsSourcesAre) {
  // "u" ends at 120 and "w" starts at 121 on the same line. "w" carries no flags, so the merged
  // run can only lose its eligibility through "u".
  std::vector<TextItem> items{under("u", 100, 700, 20), under("v", 100, 690, 20), item("w", 121, 700, 20)};
  const auto e = underline_eligibility(items, 400);
  const auto p = prepare_line_runs(items, e);
  // "u" and "w" merge (gap 1); "u" is crossed by a rule, so the run is not eligible.
  ASSERT_EQ(p.items.size(), 2u);
  // The gap of 1 puts a space between the two texts. The second run is "v" alone, not eligible
  // because of its own flags.
  EXPECT_EQ(p.items[0].text, "u w");
  EXPECT_EQ(p.eligible, (std::vector<std::uint8_t>{0, 0}));
}

}  // namespace
}  // namespace pagesift::tables
