// Columns and rows of aligned text, and the tests a region grid must pass.
#include <gtest/gtest.h>

#include "tables/heur_items.h"
#include "tables/heuristic_util.h"
#include "tables/region_tables.h"

namespace pagesift::tables {
namespace {

using testing_heur::item;
using testing_heur::Records;
using testing_heur::refs;

// Every item sits on the baseline 700 at size 10, so only x tells them apart. The result must be
// kept in a named variable: refs() stores pointers to its elements, and the calls below read
// through them.
std::vector<TextItem> at_xs(const std::vector<float>& xs, const char* text = "x") {
  std::vector<TextItem> out;
  for (float x : xs) out.push_back(item(text, x, 700));
  return out;
}

// Runs that abut on one baseline at one size are pieces of one word (Word
// draws "C" and "ampo" in marked content of their own); a gap, a space at
// the seam, another line or size, a script or right-to-left letters keep
// the space a cell puts between its runs.
TEST(HeurCellText, AbuttingPiecesOfAWordJoin) {
  // Each run in the table goes through this, so none of the cases differ in advance_known; what
  // decides them is position, size, script and text.
  const auto measured = [](TextItem t) {
    t.advance_known = true;
    return t;
  };
  // This run ends at 239.9 + 7.3 = 247.2. A follower at 247.1 therefore overlaps it by 0.1, one at
  // 248.5 leaves 1.3 and one at 250.5 leaves 3.3, against a size of 10.1.
  const TextItem c = measured(item("C", 239.9f, 490.7f, 7.3f, 10.1f));
  const auto next = [&](const char* text, float x, float y = 490.7f, float size = 10.1f) {
    return measured(item(text, x, y, 20, size));
  };
  TextItem raised = next("ampo", 247.1f);
  raised.script_offset = 3;
  // The box is the same as that of the Latin "C", and its follower starts at 247.1 as in the
  // joining case, so only the letters can turn the answer to false.
  TextItem arabic = measured(item("\u0628", 239.9f, 490.7f, 7.3f, 10.1f));
  const struct {
    const char* what;
    TextItem previous, item;
    // The cell's text so far, which can be longer than the previous run. In "EX-10.17" the last
    // run is just "10.17", and the case for a space at the seam differs from the joining one in
    // this field alone.
    std::string written;
    bool joined;
  } cases[] = {
      {"abutting", c, next("ampo", 247.1f), "do C", true},
      {"touching within a kern", c, next("ampo", 248.5f), "do C", true},
      {"a word gap", c, next("ampo", 250.5f), "do C", false},
      {"a space written", c, next("ampo", 247.1f), "do C ", false},
      {"a space that starts the run", c, next(" ampo", 247.1f), "do C", false},
      {"another baseline", c, next("ampo", 247.1f, 478), "do C", false},
      {"another size", c, next("ampo", 247.1f, 490.7f, 8), "do C", false},
      {"a script", c, raised, "do C", false},
      {"a digit at the seam", c, next("12", 247.1f), "do C", false},
      {"a figure in pieces", measured(item("2,22", 226.6f, 490.7f, 20.5f, 10.1f)), next("0", 247.1f), "2,22",
       true},
      {"figures a word gap apart", measured(item("2,22", 226.6f, 490.7f, 20.5f, 10.1f)), next("0", 250.5f),
       "2,22", false},
      {"two whole figures abutting", measured(item("3,462", 221.6f, 490.7f, 25.5f, 10.1f)),
       next("4,704", 247.1f), "3,462", false},
      {"a decimal and a digit", measured(item("10.17", 221.6f, 490.7f, 25.5f, 10.1f)), next("3", 247.1f),
       "EX-10.17", false},
      {"right-to-left letters", arabic, measured(item("\u0627", 247.1f, 490.7f, 7.3f, 10.1f)), "\u0628",
       false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(heur::pieces_of_one_word(k.previous, k.item, k.written, k.item.text), k.joined) << k.what;
}

// With {0, 10, 20, 120} the gaps are 10, 10 and 100, and 120 / 3 gives the expected 40. The items
// at 0, 10 and 20 make the one column; the lone item at 120 adds none, just as the single item of
// the first case makes no column at all.
TEST(HeurColumnBoundaries, ThresholdFromTheGapsBetweenPositions) {
  struct Case {
    const char* name;
    std::vector<float> xs;
    float threshold;
    std::size_t columns;
  };
  const std::vector<Case> cases{
      {"single item: one cluster without support", {100}, 50, 0},
      {"differences of 0.1 are no gaps", {0, 0.05f, 0.1f}, 25, 1},
      {"three gaps take the spread", {0, 10, 20, 120}, 40, 1},
  };
  for (const auto& c : cases) {
    const auto items = at_xs(c.xs);
    const auto b = find_column_boundaries(refs(items));
    EXPECT_FLOAT_EQ(b.threshold, c.threshold) << c.name;
    EXPECT_EQ(b.centres.size(), c.columns) << c.name;
  }
}

TEST(HeurColumnBoundaries, DenseColumnsChainOnlyOnLargePages) {
  // Columns 10 apart, each of items 0.2 apart: gaps of 0.2 and 8.2, mid 4.2.
  for (const std::size_t columns : {60u, 50u}) {
    // Ten items per column give 600 items for 60 columns and 500 for 50. The spacing is the same
    // in both, so only the item count can change how the threshold is found.
    std::vector<float> xs;
    for (std::size_t c = 0; c < columns; ++c) {
      for (int j = 0; j < 10; ++j) xs.push_back(static_cast<float>(c) * 10 + 0.2f * static_cast<float>(j));
    }
    const auto items = at_xs(xs);
    const auto b = find_column_boundaries(refs(items));
    if (columns == 60) {
      // The midpoint of 4.2 is not what comes out: the threshold is 8, still below the 8.2 between
      // one column's last item and the next one's first, so all 60 columns stay apart.
      EXPECT_FLOAT_EQ(b.threshold, 8);
      EXPECT_EQ(b.centres.size(), 60u);
    } else {
      EXPECT_FLOAT_EQ(b.threshold, 25);  // 500 items: the mean mode with the base threshold
      // At 25 the gap of 8.2 no longer separates anything by itself, so neighbouring columns run
      // together and fewer than 50 remain.
      EXPECT_LT(b.centres.size(), 50u);
    }
  }
}

TEST(HeurColumnBoundaries, NarrowClusterBesideANumericColumnMerges) {
  // Gaps 20, 21, 22, 23 and eight of 8 put the threshold at 14: the cluster at
  // 120 stands apart from the column at 100 and lies within 1.5 x 14 of it.
  for (const int narrow : {3, 6}) {
    // The two rounds differ only in how many "note" items stand at 120: 3 or 6 beside 40 numeric
    // ones. The distance of 20 is within 1.5 x 14 = 21 both times, so the merge hangs on the size
    // of the narrow cluster.
    std::vector<TextItem> items;
    for (int i = 0; i < 40; ++i) items.push_back(item("12.5", 100, 700.f - 10.f * static_cast<float>(i)));
    for (int i = 0; i < narrow; ++i) items.push_back(item("note", 120, 700.f - 10.f * static_cast<float>(i)));
    // These positions exist only to shape the threshold. From 120 they add gaps of 21, 22 and 23
    // and then eight of 8; the midpoint between 8 and 20 is 14. Moving one of them can shift the
    // threshold and with it the meaning of both rounds.
    for (float x : {141.f, 163.f, 186.f, 194.f, 202.f, 210.f, 218.f, 226.f, 234.f, 242.f, 250.f}) {
      items.push_back(item("x", x, 300));
    }
    // The merge is logged under the grid's own target, not under the kTarget of the other tests.
    // The catcher has to exist before the call whose records are looked up afterwards.
    Records log("pagesift::tables::grid");
    const auto b = find_column_boundaries(refs(items));
    EXPECT_FLOAT_EQ(b.threshold, 14) << narrow;
    ASSERT_FALSE(b.centres.empty());
    if (narrow == 3) {
      // The merged centre is weighted by item count: (4000 + 360) / 43 is about 101.4, not the
      // plain midpoint 110.
      EXPECT_NEAR(b.centres[0], (40 * 100.f + 3 * 120.f) / 43, 1e-3) << narrow;
      EXPECT_TRUE(log.has("merging column clusters: center 100.0 (40 items, 100% numeric) + 120.0 (3 items"));
    } else {
      ASSERT_GE(b.centres.size(), 2u);
      EXPECT_FLOAT_EQ(b.centres[0], 100);
      EXPECT_FLOAT_EQ(b.centres[1], 120);
    }
  }
}

// Baselines 3 apart become one row at their mean, 698.5, while 8 apart stay two rows. Centres come
// back from the top of the page down, so in descending y, and no items give no rows.
TEST(HeurRowCentres, RowsCloserThanTheToleranceMerge) {
  const std::vector<TextItem> close{item("a", 0, 700), item("b", 50, 697)};
  EXPECT_EQ(find_row_centres(refs(close)), (std::vector<float>{698.5f}));
  const std::vector<TextItem> apart{item("a", 0, 700), item("b", 50, 692), item("c", 0, 600)};
  EXPECT_EQ(find_row_centres(refs(apart)), (std::vector<float>{700, 692, 600}));
  EXPECT_TRUE(find_row_centres({}).empty());
}

TEST(HeurValidation, GridsThatAreNoTables) {
  // One grid with the mode it is checked in. A non-empty record must turn up in the log; an empty
  // one demands that nothing was logged, which holds for accepted grids and also for the 201 rows,
  // refused without a word.
  struct Case {
    const char* name;
    CellRows cells;
    bool strict;
    bool accepted;
    const char* record;  // expected debug text, or empty
  };
  // Rows 0 and 4 get a label in the first column, so 2 of 8 rows start with one and the grid
  // passes. The copy with row 4 blanked has 1 of 8 and fails, which pins the limit between the
  // two.
  CellRows first_col(8, {"", "alpha", "12"});
  first_col[0][0] = first_col[4][0] = "Total";
  CellRows one_first = first_col;
  one_first[4][0] = "";
  CellRows many(201, {"Part", "Count", "7"});
  // Many entries come in pairs that differ in one thing, to hold a limit from both sides: the same
  // cells strict and lenient, a key-value block of 6 and of 7 columns, or times such as "08:15"
  // against near misses such as "08:1" and "123:40". Change both halves of a pair together.
  const std::vector<Case> cases{
      {"tiny numbers, lenient", {{"12", ""}, {"", "7"}}, false, false, "validation 0 fail"},
      {"tiny numbers, strict", {{"12", ""}, {"", "7"}}, true, false, "validation 2 fail"},
      {"a quarter of the rows start with a label", first_col, false, true, ""},
      {"fewer start with a label", one_first, false, false, "validation 1 fail: 1/8"},
      {"strict row of a single cell",
       {{"Bolt", "12"}, {"Nut", "40"}, {"Pin", ""}},
       true,
       false,
       "validation 2 fail: 2/3 rows multi-col (need 3)"},
      {"the same, lenient", {{"Bolt", "12"}, {"Nut", "40"}, {"Pin", ""}}, false, true, ""},
      {"201 rows", many, false, false, ""},
      {"key-value block",
       {{"Name:", "Ada", "", "", "", ""},
        {"Born:", "1815", "", "", "", ""},
        {"Field:", "Maths", "", "", "", ""}},
       false,
       false,
       "validation 5 fail"},
      {"key-value block of 7 columns",
       {{"Name:", "Ada", "", "", "", "", ""},
        {"Born:", "1815", "", "", "", "", ""},
        {"Field:", "Maths", "", "", "", "", ""}},
       false,
       true,
       ""},
      {"letter-spaced words",
       {{"T a b l e o f", "y"}, {"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}},
       false,
       false,
       "validation 9 fail: paragraph content"},
      {"times of day beside long events are data",
       {{"Time", "Event"},
        {"08:15", "The team met at the hangar and checked the weather report."},
        {"9:40", "Fuelling began after the safety officer had signed the list."},
        {"10:05:30", "A valve on the second stage showed a small leak."}},
       true,
       true,
       ""},
      {"the same without times of day",
       {{"Time", "Event"},
        {"08:1", "The team met at the hangar and checked the weather report."},
        {"123:40", "Fuelling began after the safety officer had signed the list."},
        {"10:05:3", "A valve on the second stage showed a small leak."}},
       true,
       false,
       "validation 7 fail"},
  };
  for (const auto& c : cases) {
    // A fresh catcher for each case keeps the records of an earlier grid from satisfying, or
    // spoiling, the check on this one.
    Records log(testing_heur::kTarget);
    // The column count is taken from the first row, so a case needs at least one row and rows of
    // equal width.
    EXPECT_EQ(validate_region_table(c.cells, c.cells.front().size(), c.strict), c.accepted) << c.name;
    if (*c.record) {
      EXPECT_TRUE(log.has(c.record)) << c.name;
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.name;
    }
  }
}

// The prose test reads the lengths of the lines a cell was set on: cells of
// wrapped lines folded into one are long without being prose.
TEST(RegionValidation, FoldedCellsAreMeasuredByTheirLines) {
  // The pieces are 49, 47 and 47 characters long; joined with two spaces they make a cell of 145,
  // three times the length of any line it was set on.
  const std::string a = "A bright room on the ground floor that opens onto",
                    b = "the garden, with a large table, a projector and",
                    c = "a whiteboard, and a kitchen for tea and coffee.";
  const std::string cell = a + " " + b + " " + c;
  const CellRows folded{{"Room", "Description", "Seats"},
                        {"Garden", cell, "24"},
                        {"Library", cell, "10"},
                        {"Workshop", cell, "16"}};
  // The same text before folding: a heading and three lines per room, ten rows against the four of
  // the folded grid. Continuation lines leave the first and last cells empty.
  CellRows lines{{"Room", "Description", "Seats"}};
  for (const char* room : {"Garden", "Library", "Workshop"}) {
    lines.push_back({room, a, "12"});
    lines.push_back({"", b, ""});
    lines.push_back({"", c, ""});
  }
  // Grid, column count and strictness are the same in both calls. Only the unfolded lines passed
  // to the second one turn the refusal into a pass.
  EXPECT_FALSE(validate_region_table(folded, 3, true));
  EXPECT_TRUE(validate_region_table(folded, 3, true, &lines));
}

TEST(HeurValidation, DataCellsOfMeasuresDatesAndCodes) {
  // One data cell of four makes a two-column grid table-like (0.25 > 0.2).
  for (const char* cell :
       {"1.5 kHz", "3.3V", "(2)", "2024-01-31", "-40\u00b0C to 85\u00b0C", "A12B", "12,5"}) {
    EXPECT_TRUE(has_table_like_content({{cell, "word"}, {"word", "word"}}, false)) << cell;
  }
  // Near misses that must not count as data: a unit without a number, brackets around a word, and
  // a date with words after it.
  for (const char* cell : {"kHz", "words (none)", "2024/01/31 and later"}) {
    EXPECT_FALSE(has_table_like_content({{cell, "word"}, {"word", "word"}}, false)) << cell;
  }
  // Strict two-column grids without figures pass only with short cells.
  EXPECT_TRUE(has_table_like_content({{"Name", "Role"}, {"Ada", "Maths"}, {"Bob", "Ink"}}, true));
  // The body cells here are 32 characters each, against at most 5 in the grid that passes, and
  // neither grid holds a figure.
  EXPECT_FALSE(has_table_like_content(
      {{"Name", "Role"}, {"a sentence that runs on for long", "and another one that runs on too"}}, true));
}

// A row's width here is its number of non-empty cells, not the length of its vector. Rows within 2
// of the most common width fit, and more than 0.4 of the rows must do so.
TEST(HeurValidation, ColumnConsistencyFollowsTheCommonRowWidth) {
  EXPECT_TRUE(has_consistent_columns({{"a", ""}, {"b", "c"}}));  // fewer than 3 rows
  // Five rows of eight cells, first with one filled cell each; the next loop fills rows 0 and 1
  // completely. Later steps edit the same grid, so their order matters.
  CellRows wide(5, std::vector<std::string>(8, ""));
  for (auto& r : wide) r[0] = "x";
  for (std::size_t c = 0; c < 8; ++c) wide[0][c] = wide[1][c] = "y";
  // Counts 8, 8, 1, 1, 1: mode 1, so only the three narrow rows fit (0.6 > 0.4).
  EXPECT_TRUE(has_consistent_columns(wide));
  wide[2].assign(8, "z");
  // Row 3 is filled and then loses four cells, which leaves it with 4. That is outside 8 +- 2, so
  // it does not fit although it is half full; row 4 still has its single "x".
  wide[3].assign(8, "z");
  wide[3][1] = wide[3][2] = wide[3][3] = wide[3][4] = "";
  // Counts 8, 8, 8, 4, 1: mode 8 fits 3 of 5.
  EXPECT_TRUE(has_consistent_columns(wide));
  // With every width occurring once, the tie goes to the largest. Two fitting rows of five are
  // exactly 0.4, which is not more than 0.4, so the grid fails right at the limit.
  CellRows ragged{{"a", "b", "c", "d", "e", "f"},
                  {"a", "", "", "", "", ""},
                  {"a", "b", "c", "", "", ""},
                  {"a", "b", "c", "d", "e", ""},
                  {"a", "b", "", "", "", ""}};
  // Counts 6, 1, 3, 5, 2, each once: the mode is 6, and only 6 and 5 fit 6 +- 2 (0.4).
  EXPECT_FALSE(has_consistent_columns(ragged));
}

}  // namespace
}  // namespace pagesift::tables
