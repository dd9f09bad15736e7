// Ruled tables from groups of rules: grids with inner column rules, tables
// anchored on the header's text, separate segment grids, and the choice
// among candidates.
#include <gtest/gtest.h>

#include <limits>

#include "tables/detect_lines.h"
#include "tables/rects_support.h"
#include "tables/rule_groups.h"

namespace pagesift::tables {
namespace {

using rects_test::item;

// The fields are position, start, end. For a horizontal rule that is y, x0, x1; the column rules
// further down use the same type as x, y0, y1, so {250, 660, 700} stands at x 250.
RuleSegment rule(float y, float x0 = 72, float x1 = 540) { return {y, x0, x1}; }
std::vector<SegmentLine> as_lines(const std::vector<RuleSegment>& h) {
  std::vector<SegmentLine> out;
  for (const auto& r : h) out.push_back({r.start, r.pos, r.end, r.pos, 1});
  return out;
}

TEST(RuleGroups, GroupsByExtentAndTextRowsBetweenRules) {
  const auto groups = group_rules_by_extent({rule(600, 50, 550), rule(700, 55, 545), rule(650, 50, 300)});
  // The extents 50..550 and 55..545 differ by 5 at each end and share a group. 50..300 has the
  // same start but ends 250 short, so it stands alone.
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].pos, 700);  // top rule first
  EXPECT_EQ(groups[1].size(), 1u);
  // Exactly 8 apart still matches, across the index's cells; the closer group wins.
  const auto edges = group_rules_by_extent({rule(500, 0, 100), rule(490, 15, 115), rule(480, 8, 100),
                                            rule(470, 13, 113), rule(460, 16.5f, 116.5f)});
  // The rule 8..100 starts 8 from the first group and only 7 from the second, but its end is 15
  // short of 115, so it goes to the first: both ends count.
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].size(), 2u);  // 0 and 8
  EXPECT_EQ(edges[1].size(), 3u);  // 15, 13 and 16.5

  // Rows open 2.5 from the row's first baseline; the box's edges are inside.
  std::vector<TextItem> items{item("a", 100, 700), item("b", 150, 698), item("c", 100, 697),
                              item("edge", 100, 598), item("neg", 60, 650, 0)};
  items.back().width = -5;  // a zero-width span at 60, outside x 66..
  items.push_back(item("left", 66, 640, 0));
  items.back().width = -5;
  const auto rows = text_rows_between_rules(items, {rule(700, 72, 300), rule(600, 72, 300)}, 1);
  ASSERT_EQ(rows.size(), 4u);
  // The row opened at 700 takes 698, which is 2 away. 697 is only 1 below that item but 3 below
  // the row's first baseline, so it opens the next row; measuring from the last item would let
  // rows drift together.
  EXPECT_EQ(rows[0].items, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(rows[1].items, (std::vector<std::size_t>{2}));
  // Index 4, at x 60, is missing from every row, while index 5, exactly on the edge at 66 (6 left
  // of the rules), is kept. The item at 598, 2 below the lowest rule, is kept too.
  EXPECT_EQ(rows[2].items, (std::vector<std::size_t>{5}));
  EXPECT_EQ(rows[3].items, (std::vector<std::size_t>{3}));
}

TEST(RuleGroups, CaptionsAndTallEmptyGapsSplitAGroup) {
  const std::pair<const char*, bool> captions[] = {
      {"Table 3", true},    {"table 12: Costs", true},    {"TABLE A1", true},
      {"Table 3.1", false}, {"table of contents", false}, {"Tables 3", false},
  };
  for (const auto& [t, want] : captions) EXPECT_EQ(is_table_caption(t), want) << t;

  const std::vector<RuleSegment> rules{rule(700), rule(680), rule(660), rule(640)};
  EXPECT_EQ(split_rule_group(rules, {}, 1).size(), 1u);
  // The caption at 670 lies between the rules at 680 and 660, so the group is cut there into two
  // pairs. A full stop after the number is fine when a space follows, unlike the one in "Table
  // 3.1".
  EXPECT_EQ(split_rule_group(rules, {item("Table 2. Results", 72, 670)}, 1).size(), 2u);
  // A gap of 140 with no text between two inner rules splits; with text every
  // 20 points it does not.
  const std::vector<RuleSegment> far{rule(700), rule(680), rule(540), rule(520)};
  EXPECT_EQ(split_rule_group(far, {}, 1).size(), 2u);
  std::vector<TextItem> filled;
  // Gives baselines 670, 650 and so on down to 550, so no stretch of the gap between 680 and 540
  // is empty for more than 20.
  for (float y = 670; y > 540; y -= 20) filled.push_back(item("text", 80, y));
  EXPECT_EQ(split_rule_group(far, filled, 1).size(), 1u);
}

// Rules from x 72 to 540; a header of `header` at y 690 and body rows 20 apart below it.
struct AnchorPage {
  std::vector<TextItem> items;
  std::vector<RuleSegment> rules;
};
AnchorPage anchor_page(std::vector<float> rule_ys, std::vector<std::string> header, std::size_t body_rows,
                       std::size_t body_cells) {
  AnchorPage p;
  for (float y : rule_ys) p.rules.push_back(rule(y));
  // Header cells start at x 80, 200, 320 and 440. Body cells use the same steps at y 665, 645,
  // 625, 605 and 585, so five rows end above a bottom rule at 560. With fewer body cells than
  // header cells, the right-hand columns stay empty.
  for (std::size_t c = 0; c < header.size(); ++c) p.items.push_back(item(header[c], 80.0f + 120.0f * c, 690));
  for (std::size_t r = 0; r < body_rows; ++r) {
    for (std::size_t c = 0; c < body_cells; ++c)
      p.items.push_back(
          item("v" + std::to_string(r) + std::to_string(c), 80.0f + 120.0f * c, 665.0f - 20.0f * r));
  }
  return p;
}

std::vector<AnchoredTable> anchors(const AnchorPage& p, const std::vector<RuleSegment>& v = {}) {
  // The column rules go in only as the separate vertical list; the segment lines hold just the
  // horizontal ones.
  return detect_text_anchor_rule_tables(p.items, p.rules, v, as_lines(p.rules), 1);
}

TEST(TextAnchorTables, HeaderAnchoredColumnsUnderFewRules) {
  const std::vector<std::string> head{"Name", "Town", "Age", "Team"};
  const auto three = anchors(anchor_page({700, 680, 560}, head, 5, 4));
  ASSERT_EQ(three.size(), 1u);
  // One header row and five body rows, so cells[5][3] is body row 4, column 3, and the item count
  // is 4 + 5 * 4 = 24.
  EXPECT_EQ(three[0].table.cells.size(), 6u);
  EXPECT_EQ(three[0].table.cells[0], head);
  EXPECT_EQ(three[0].table.cells[5][3], "v43");
  EXPECT_EQ(three[0].box.y_min, 560);
  EXPECT_EQ(three[0].table.item_indices.size(), 24u);

  struct Case {
    const char* what;
    AnchorPage page;
    std::vector<RuleSegment> vrules;
    std::size_t tables;
  };
  auto labels = anchor_page({700, 560}, {"Key", "Value", "Note"}, 5, 1);
  auto labels_two = labels;
  // y 625 is the third label's row (665 - 2 * 20) and x 200 is under "Value". This one extra item
  // is enough to turn the accepted page into a rejected one.
  labels_two.items.push_back(item("extra", 200, 625));
  const Case cases[] = {
      {"four rules and four anchors", anchor_page({700, 680, 620, 560}, head, 5, 4), {}, 0},
      {"two rules, body rows as full as the header", anchor_page({700, 560}, {"Key", "Value"}, 5, 2), {}, 0},
      {"two rules over a column of labels", labels, {}, 1},
      {"a second item in a label row", labels_two, {}, 0},
      {"numeric header", anchor_page({700, 680, 560}, {"2021", "2022", "2023"}, 5, 3), {}, 0},
      {"evenly spaced rules", anchor_page({700, 682, 664, 646, 628, 610}, {"Key", "Value"}, 4, 2), {}, 0},
      {"border rules only", anchor_page({700, 680, 560}, head, 5, 4), {{72, 560, 700}, {540, 560, 700}}, 1},
      {"inner column rule",
       anchor_page({700, 680, 560}, head, 5, 4),
       {{72, 560, 700}, {300, 560, 700}, {540, 560, 700}},
       0},
  };
  // The limits depend on each other: four anchors pass with three rules but not with four, and two
  // rules pass only over a body sparser than the header. Column rules at the outer edges, 72 and
  // 540, do no harm, while one at 300 rules the table out.
  for (const auto& c : cases) EXPECT_EQ(anchors(c.page, c.vrules).size(), c.tables) << c.what;
}

TEST(TextAnchorTables, KeyValueListWithARuleUnderEveryRow) {
  // Seven rules, not evenly spaced, two anchors.
  AnchorPage p = anchor_page({}, {"Key", "Value"}, 5, 2);
  // The gaps are 20, 21, 19, 21, 19 and 21, against a constant 18 in the rejected case above. Each
  // of the six text rows, header included, falls in its own band: 690 between 700 and 680, 665
  // between 680 and 659, and so on.
  for (float y : {700.0f, 680.0f, 659.0f, 640.0f, 619.0f, 600.0f, 579.0f}) p.rules.push_back(rule(y));
  const auto found = anchors(p);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].table.cells.size(), 6u);
  // Row 0 is the header, so row 3 is body row 2.
  EXPECT_EQ(found[0].table.cells[3], (std::vector<std::string>{"v20", "v21"}));
}

TEST(TextAnchorTables, ProseCellsAreRejected) {
  auto p = anchor_page({700, 680, 560}, {"Name", "Town", "Age"}, 5, 3);
  // Items 0 to 2 are the header, so item 4 is the middle cell of the first body row. Its width is
  // pinned at 40 to leave the text's length as the only thing that changes: 240 characters pass,
  // 241 do not.
  p.items[4].text = std::string(240, 'a');
  p.items[4].width = 40;
  EXPECT_EQ(anchors(p).size(), 1u);
  p.items[4].text = std::string(241, 'a');
  EXPECT_TRUE(anchors(p).empty());
}

// Three rules from 100 to 400 at 700, 680, 660 with an inner column rule at 250.
struct GridPage {
  std::vector<TextItem> items;
  std::vector<RuleSegment> h, v;
};
GridPage grid_page() {
  GridPage g;
  g.h = {rule(700, 100, 400), rule(680, 100, 400), rule(660, 100, 400)};
  g.v = {{250, 660, 700}};
  // The header line stands at 705, above the top rule at 700, not inside a band. The two bands
  // hold the baselines 685 and 665.
  g.items = {item("Left", 110, 705), item("Right", 260, 705), item("a", 110, 685),
             item("b", 260, 685),    item("c", 110, 665),     item("d", 260, 665)};
  return g;
}

std::optional<Table> grid_of(const GridPage& g) {
  const auto merged = merge_collinear_rules(g.h);
  // The merged rules are passed twice: first as the run that makes the grid, then as all the rules
  // that might cross it. The last case of the test below passes different lists for the two.
  return ruled_grid_table(merged, g.items, merged, g.v, 1);
}

TEST(RuledGridTables, RunsCrossedByInnerColumnRules) {
  const auto t = grid_of(grid_page());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells, (CellRows{{"Left", "Right"}, {"a", "b"}, {"c", "d"}}));
  // Columns are edges, one more than there are columns of cells. Rows hold one value per row of
  // cells: the header's baseline 705, then the top rule of each band; the bottom rule at 660 is
  // not listed.
  EXPECT_EQ(t->columns, (std::vector<float>{100, 250, 400}));
  EXPECT_EQ(t->rows, (std::vector<float>{705, 700, 680}));
  EXPECT_EQ(t->item_indices.size(), 6u);

  // A run over the grid across its column rule is a line of the text above
  // it: the grid is read alone.
  auto across = grid_page();
  across.items[0].width = 200;  // 110 to 310, over the column rule at 250
  const auto alone = grid_of(across);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->cells, (CellRows{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(alone->rows, (std::vector<float>{700, 680}));

  struct Case {
    const char* what;
    GridPage page;
  };
  std::vector<Case> cases;
  auto no_header = grid_page();
  // With nothing at all above the top rule there is no table, whereas a line that runs across the
  // column rule only costs the header and leaves the two body rows.
  no_header.items.erase(no_header.items.begin(), no_header.items.begin() + 2);
  cases.push_back({"no header line", no_header});
  auto outside = grid_page();
  outside.items[0].x = 80;  // centre at 90, left of x 100
  cases.push_back({"header item left of the grid", outside});
  auto short_rule = grid_page();
  // The rule ends at 697 while the run's top is at 700, so it does not cross the whole run and
  // divides nothing.
  short_rule.v = {{250, 660, 697}};
  cases.push_back({"column rule 3 short of the top", short_rule});
  auto at_edge = grid_page();
  // 106 is within the tolerance of the left edge at 100, so the rule counts as a border and no
  // inner column rule is left.
  at_edge.v = {{106, 660, 700}};
  cases.push_back({"column rule at the grid's edge plus 6", at_edge});
  auto empty_column = grid_page();
  // Items 3 and 5 are the right column's two body cells. "Right" still stands over them, so a
  // header alone does not make a column filled.
  empty_column.items[3].text = " ";
  empty_column.items[5].text = " ";
  cases.push_back({"empty column", empty_column});
  auto two_rules = grid_page();
  two_rules.h.pop_back();
  cases.push_back({"two rules", two_rules});
  auto many = grid_page();
  many.v.clear();
  // The rules run from 110 to 374, all more than 6 inside the edges at 100 and 400, so none passes
  // for a border and together they would make 26 columns.
  for (int i = 0; i < 25; ++i) many.v.push_back({110.0f + 11.0f * i, 660, 700});
  cases.push_back({"25 inner column rules", many});
  for (const auto& c : cases) EXPECT_FALSE(grid_of(c.page)) << c.what;

  // A first header cell with text is kept unless another rule crosses the table's band.
  auto foreign = grid_page();
  // At y 690 this rule lies between the rules at 700 and 680, and its x range overlaps the grid's
  // from 390 to 400. It has to stay out of the run, so only the rules starting at 100 are
  // collected below.
  foreign.h.push_back(rule(690, 390, 480));
  const auto merged = merge_collinear_rules(foreign.h);
  std::vector<RuleSegment> own;
  for (const auto& r : merged) {
    if (r.start == 100) own.push_back(r);
  }
  EXPECT_FALSE(ruled_grid_table(own, foreign.items, merged, foreign.v, 1));
  // With the first header cell blank the same crossing rule no longer matters.
  foreign.items[0].text = " ";
  EXPECT_TRUE(ruled_grid_table(own, foreign.items, merged, foreign.v, 1));
}

// Two tables, each ruled by four horizontal rules broken at x 170 and 270.
std::vector<SegmentLine> broken_rules(float top) {
  std::vector<SegmentLine> out;
  // The bound is 61, not 60, so that the strict comparison still lets in the fourth rule at top -
  // 60. Each rule is three segments with gaps of 4 around x 170 and 270, and no vertical line
  // marks the columns.
  for (float y = top; y > top - 61; y -= 20) {
    out.push_back({72, y, 168, y, 1});
    out.push_back({172, y, 268, y, 1});
    out.push_back({272, y, 372, y, 1});
  }
  return out;
}

TEST(IndependentGrids, StackedSegmentGridsKeepTheirOwnText) {
  std::vector<SegmentLine> lines = broken_rules(700);
  const auto lower = broken_rules(500);
  lines.insert(lines.end(), lower.begin(), lower.end());
  std::vector<TextItem> items;
  for (float top : {700.0f, 500.0f}) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        const std::string t = (top > 600 ? "A" : "B") + std::to_string(r) + std::to_string(c);
        // Baselines fall 15 below each rule, at 685, 665 and 645 for the upper grid, so each band
        // holds one row of three items.
        items.push_back(item(t, 80.0f + 100.0f * c, top - 15.0f - 20.0f * r));
      }
    }
  }
  const auto found = detect_ruled_tables(items, lines, 1);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].cells, (CellRows{{"A00", "A01", "A02"}, {"A10", "A11", "A12"}, {"A20", "A21", "A22"}}));
  EXPECT_EQ(found[1].cells, (CellRows{{"B00", "B01", "B02"}, {"B10", "B11", "B12"}, {"B20", "B21", "B22"}}));

  // One sub-grid alone is not an independent grid.
  std::vector<RuleSegment> h;
  for (const auto& l : broken_rules(700)) h.push_back({l.y0, l.x0, l.x1});
  // The text of both grids is passed but only the upper one's rules, so the count of ruled grids
  // decides, not the text.
  EXPECT_TRUE(independent_grids(items, h, 1).empty());
}

TEST(IndependentGrids, RowsHoldingSeveralLinesAreSplitIntoTextLines) {
  // Three columns, four rules 48 apart, twelve text lines 12 apart.
  const std::vector<RuleSegment> rules{rule(700, 72, 372), rule(652, 72, 372), rule(604, 72, 372),
                                       rule(556, 72, 372)};
  const auto page = [](std::size_t dense) {
    std::vector<TextItem> items;
    for (std::size_t l = 0; l < 12; ++l) {
      const float y = 690.0f - 12.0f * static_cast<float>(l);
      items.push_back(item("k" + std::to_string(l), 80, y));
      // Every line has a first-column item; only the first `dense` lines have a second one.
      if (l < dense) items.push_back(item("v" + std::to_string(l), 180, y));
    }
    return items;
  };
  // The cells start out empty, so text seen after the split must come from the items. Each 48-high
  // band holds four lines, the first at 690, 678, 666 and 654.
  const Table found =
      make_table({72, 172, 272, 372}, {700, 652, 604}, CellRows(3, std::vector<std::string>(3)), {});
  const auto split = refine_to_text_rows(found, rules, page(6), 1);
  // Six of the twelve lines fill two columns, and that half is just enough to split. The rows then
  // carry text baselines instead of rule positions, so rows[1] is 690 - 12 = 678. With five such
  // lines the three ruled rows stay.
  ASSERT_EQ(split.cells.size(), 12u);
  EXPECT_EQ(split.cells[5], (std::vector<std::string>{"k5", "v5", ""}));
  EXPECT_EQ(split.rows[1], 678);
  EXPECT_EQ(refine_to_text_rows(found, rules, page(5), 1).cells.size(), 3u);
}

TEST(RuledCandidates, MergingDisjointTablesAndPageWideGrids) {
  const auto t = [](std::vector<float> rows, std::vector<std::size_t> items) {
    return make_table({0, 10}, std::move(rows), {{"x"}}, std::move(items));
  };
  // The first list stays whole, overlapping or not; the second adds what is free.
  const auto merged =
      merge_disjoint_tables({t({100}, {1, 2}), t({300}, {2, 3})}, {t({500}, {3}), t({}, {9}), t({200}, {4})});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].rows, (std::vector<float>{300}));
  EXPECT_EQ(merged[1].rows, (std::vector<float>{200}));
  EXPECT_EQ(merged[2].rows, (std::vector<float>{100}));
  EXPECT_TRUE(merged[3].rows.empty());  // no rows sorts as top 0

  const Table wide = t({700}, {1, 2, 3, 4});
  EXPECT_FALSE(overlaps_several_tables(wide, {t({700}, {1}), t({600}, {7})}));
  EXPECT_TRUE(overlaps_several_tables(wide, {t({700}, {1}), t({600}, {4})}));
  // Overlap is judged by shared items, not position: a table without items overlaps nothing, even
  // with its row at the same 700.
  EXPECT_FALSE(overlaps_several_tables(t({700}, {}), {t({700}, {1}), t({600}, {4})}));
}

}  // namespace
}  // namespace pagesift::tables

namespace pagesift::tables {
namespace {

TEST(RuledDetectorInput, NonFiniteAndHugeRulesFindNothingAndNeverFail) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<TextItem> items{item("a", 100, 690), item("b", 200, 690), item("c", 100, 670)};
  // One item has no usable position either, so sorting and grouping the text meet NaN as well as
  // the rules do.
  items.push_back(item("d", nan, nan));
  const std::vector<std::vector<SegmentLine>> cases{
      {{nan, 700, 500, 700, 1}, {100, nan, 500, nan, 1}, {100, 680, nan, 680, 1}},
      {{-inf, 700, inf, 700, 1}, {-inf, 680, inf, 680, 1}, {-inf, 660, inf, 660, 1}},
      {{-3e38f, 700, 3e38f, 700, 1}, {-3e38f, 680, 3e38f, 680, 1}, {0, -3e38f, 0, 3e38f, 1}},
  };
  // The third case is finite, but its length overflows: 3e38 - (-3e38) is 6e38, beyond a float's
  // largest value of about 3.4e38, so it becomes infinite.
  for (const auto& lines : cases) EXPECT_TRUE(detect_ruled_tables(items, lines, 1).empty());
  // NaN compares false with everything, so neither rule matches the other's extent; each keeps a
  // group of its own and none is lost.
  EXPECT_TRUE(group_rules_by_extent({{nan, nan, nan}, {1, nan, 5}}).size() == 2);
}

}  // namespace
}  // namespace pagesift::tables
