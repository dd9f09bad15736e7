// Table detectors on synthetic pages, and their Markdown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tables/chart_regions.h"
#include "tables/detect_heuristic.h"
#include "tables/detect_lines.h"
#include "tables/detect_rects.h"
#include "tables/format.h"
#include "tables/grid.h"
#include "tables/pipe_table.h"
#include "tables/tables.h"

namespace pagesift::tables {
namespace {

// Builds a text item in which only the passed values are set. The last three parameters default so
// that grid tests can leave them out: page 1, size 10 and a width worked out from the text.
TextItem item(std::string text, float x, float y, float width = 0, float size = 10, std::uint32_t page = 1) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  // A width of zero or less means 5 points for each byte of the text, so "Apples" becomes 30 wide.
  // Tests that need an exact right edge or centre pass their own width.
  it.width = width > 0 ? width : 5.0f * static_cast<float>(it.text.size());
  it.height = size;
  it.font_size = size;
  it.page = page;
  return it;
}

// Both end points get the same y here, and the same x in the vertical helper. Tests below tell the
// two kinds apart by exact comparison (y0 == y1), so these values must stay equal.
SegmentLine hline(float y, float x0, float x1, std::uint32_t page = 1) { return {x0, y, x1, y, page}; }
SegmentLine vline(float x, float y0, float y1, std::uint32_t page = 1) { return {x, y0, x, y1, page}; }

// A 3x3 grid from x 100 to 400 and y 700 down to 640, rows 20 apart.
struct RuledPage {
  std::vector<TextItem> items;
  std::vector<SegmentLine> lines;
};
RuledPage ruled_grid() {
  RuledPage p;
  for (float y : {700.f, 680.f, 660.f, 640.f}) p.lines.push_back(hline(y, 100, 400));
  for (float x : {100.f, 200.f, 300.f, 400.f}) p.lines.push_back(vline(x, 640, 700));
  const char* texts[3][3] = {{"Item", "Qty", "Price"}, {"Apples", "3", "1.20"}, {"Pears", "12", "0.80"}};
  for (int r = 0; r < 3; ++r) {
    // Baselines lie at 685, 665 and 645, each 5 above the lower rule of its row, and text starts
    // 10 to the right of its column rule. No item touches a rule.
    for (int c = 0; c < 3; ++c) p.items.push_back(item(texts[r][c], 110.f + 100.f * c, 685.f - 20.f * r));
  }
  return p;
}

TEST(RuledTables, FullGridBecomesPipeTable) {
  const auto p = ruled_grid();
  const auto tables = detect_ruled_tables(p.items, p.lines, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].item_indices.size(), 9u);
  // Row edges are stored from the top down, so the first one is the top rule at 700.
  EXPECT_FLOAT_EQ(tables[0].rows.front(), 700);
  const auto md = format_table_markdown(tables[0]);
  EXPECT_EQ(md, "|Item|Qty|Price|\n|---|---|---|\n|Apples|3|1.20|\n|Pears|12|0.80|\n");
  // Index 2 is the third row of text: the parser does not return the dash line as a row.
  EXPECT_EQ(parse_pipe_table(md)[2], (std::vector<std::string>{"Pears", "12", "0.80"}));
}

// A title's rule above the grid and a rule under a note below it bound
// bands no column rule crosses: their text stays outside the table.
TEST(RuledTables, RulesOutsideTheColumnRulesAddNoRows) {
  // The column rules span y 640 to 700. The added rules at 780 and 560 form an upper band of 80
  // points and a lower one of the same height, and neither is crossed by a column rule.
  auto p = ruled_grid();
  p.lines.push_back(hline(780, 100, 400));
  p.lines.push_back(hline(560, 100, 400));
  // Two of the added texts have baselines between 780 and 700, the third between 640 and 560.
  // Taking in either band would change the first row edge or the Markdown checked below.
  p.items.push_back(item("Overview of the costs", 100, 760));
  p.items.push_back(item("A paragraph of prose that runs across the column", 100, 740, 300));
  p.items.push_back(item("Prices include tax", 100, 600));
  const auto tables = detect_ruled_tables(p.items, p.lines, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_FLOAT_EQ(tables[0].rows.front(), 700);
  EXPECT_EQ(format_table_markdown(tables[0]),
            "|Item|Qty|Price|\n|---|---|---|\n|Apples|3|1.20|\n|Pears|12|0.80|\n");
}

// A grid closed on every side with only its header filled in is a table to
// be filled in; text set on a rule, or a grid whose rules run on past it,
// is none.
TEST(RuledTables, HeaderOverBlankRows) {
  // Items are stored row by row, so keeping three leaves the header and empties the six cells
  // below it.
  auto p = ruled_grid();
  p.items.resize(3);
  const auto tables = detect_ruled_tables(p.items, p.lines, 1);
  ASSERT_EQ(tables.size(), 1u);
  // Blank rows are written out too, each as four pipes for three empty cells, so the form keeps
  // its shape.
  EXPECT_EQ(format_table_markdown(tables[0]), "|Item|Qty|Price|\n|---|---|---|\n||||\n||||\n");

  auto on_rule = ruled_grid();
  on_rule.items.resize(3);
  // 680 is the rule between the first two rows, so all three header baselines fall exactly on it
  // instead of 5 above.
  for (auto& it : on_rule.items) it.y = 680;
  EXPECT_TRUE(detect_ruled_tables(on_rule.items, on_rule.lines, 1).empty());

  auto longer = ruled_grid();
  longer.items.resize(3);
  // The top rule now ends at 480, 80 past the last column rule at 400. The other seven lines are
  // unchanged, so the overrun alone decides the result.
  longer.lines.front() = hline(700, 100, 480);
  EXPECT_TRUE(detect_ruled_tables(longer.items, longer.lines, 1).empty());
}

// Each case makes one change to a grid that is known to give a table, so an empty result can be
// put down to that change.
TEST(RuledTables, LinesThatMakeNoTable) {
  // The change edits the page in place, and the name is printed when the expectation fails, since
  // all cases share one assertion.
  struct Case {
    const char* name;
    std::function<void(RuledPage&)> change;
  };
  const std::vector<Case> cases = {
      {"lines of another page",
       [](RuledPage& p) {
         // The detector is asked for page 1, while the text stays there and all the rules move to
         // page 2.
         for (auto& l : p.lines) l.page = 2;
       }},
      {"one horizontal rule",
       [](RuledPage& p) {
         // Removes the horizontal rules at 680, 660 and 640. The one at 700 and the four vertical
         // rules remain, so no row has a lower edge.
         std::erase_if(p.lines, [](const SegmentLine& l) { return l.y0 == l.y1 && l.y0 != 700; });
       }},
      {"rules under 20 points",
       [](RuledPage& p) {
         // Each rule keeps its start and direction but shrinks to 19 points. The comparisons pick
         // the axis to extend: a horizontal rule grows in x alone, a vertical one in y alone.
         for (auto& l : p.lines)
           l = {l.x0, l.y0, l.x0 + (l.x1 != l.x0 ? 19.f : 0.f), l.y0 + (l.y1 != l.y0 ? 19.f : 0.f), 1};
       }},
      {"rules tilted 3 degrees",
       [](RuledPage& p) {
         for (auto& l : p.lines) {
           // tan(3°) is about 0.052, so over 300 points the right end rises by some 15.7, most of
           // a 20 point row.
           if (l.y0 == l.y1) l.y1 += std::tan(3.0f * 3.14159265f / 180) * (l.x1 - l.x0);
         }
       }},
      {"two vertical rules only",
       [](RuledPage& p) {
         // Taking out x 200 and 300 leaves the borders at 100 and 400, which enclose a single
         // column.
         std::erase_if(p.lines,
                       [](const SegmentLine& l) { return l.x0 == l.x1 && (l.x0 == 200 || l.x0 == 300); });
       }},
      {"empty cells", [](RuledPage& p) { p.items.resize(2); }},
      {"most of the page's text outside",
       [](RuledPage& p) {
         // Sixty items go below the grid, starting at y 500, against nine inside it. The grid
         // itself is untouched, so this case depends on the share of text outside.
         for (int i = 0; i < 60; ++i)
           p.items.push_back(item("prose", 100, 500.f - 12.f * static_cast<float>(i)));
       }},
  };
  for (const auto& c : cases) {
    // A fresh grid for each case keeps one change from leaking into the next.
    auto p = ruled_grid();
    c.change(p);
    EXPECT_TRUE(detect_ruled_tables(p.items, p.lines, 1).empty()) << c.name;
  }
}

TEST(RuledTables, SlightTiltStillRules) {
  auto p = ruled_grid();
  for (auto& l : p.lines) {
    if (l.y0 == l.y1) l.y1 += std::tan(1.9f * 3.14159265f / 180) * (l.x1 - l.x0) * 0.01f;
  }
  EXPECT_EQ(detect_ruled_tables(p.items, p.lines, 1).size(), 1u);
}

TEST(RuledTables, PageFrameAndLinedPaperAreNoTables) {
  // Three rules each way make a 2 by 2 grid with cells 260 wide and 380 high, spanning nearly a
  // whole page.
  RuledPage frame;
  for (float y : {20.f, 400.f, 780.f}) frame.lines.push_back(hline(y, 40, 560));
  for (float x : {40.f, 300.f, 560.f}) frame.lines.push_back(vline(x, 20, 780));
  // One word lands in each of the four cells: x is 60 or 320 and y is 600 or 300. The frame is
  // therefore not turned down for empty cells.
  for (int i = 0; i < 4; ++i)
    frame.items.push_back(item("word", 60.f + 260.f * (i % 2), 600.f - 300.f * (i / 2)));
  EXPECT_TRUE(detect_ruled_tables(frame.items, frame.lines, 1).empty());

  // Eight rules from 700 down to 560 give seven bands of equal height, the look of lined paper.
  RuledPage paper;
  for (int i = 0; i < 8; ++i) paper.lines.push_back(hline(700.f - 20.f * static_cast<float>(i), 100, 400));
  // Margin rules and one short stroke: no column rule crosses the lines.
  for (float x : {100.f, 400.f}) paper.lines.push_back(vline(x, 560, 700));
  // This stroke reaches from 700 to 660 and so crosses two of the seven bands. It must remain the
  // last line, because the second half of the test replaces it through back().
  paper.lines.push_back(vline(250, 660, 700));
  // Each band holds text on both sides of x 250, so the columns of text are there in both halves
  // of the test and the length of the middle rule makes the difference.
  for (int i = 0; i < 7; ++i) {
    paper.items.push_back(item("a", 110, 685.f - 20.f * static_cast<float>(i)));
    paper.items.push_back(item("b", 260, 685.f - 20.f * static_cast<float>(i)));
  }
  EXPECT_TRUE(detect_ruled_tables(paper.items, paper.lines, 1).empty());
  // The same rules crossed by a column rule make a grid of equal rows.
  paper.lines.back() = vline(250, 560, 700);
  EXPECT_EQ(detect_ruled_tables(paper.items, paper.lines, 1).size(), 1u);
}

TEST(RuledTables, HorizontalRulesWithSharedEndpointsGiveColumns) {
  // Rules broken at the column gaps: their ends line up at shared x positions.
  RuledPage p;
  // There are no vertical rules on this page. Each horizontal rule is three pieces with gaps of 10
  // and 5 points, and the piece ends repeat at the same x on all four levels.
  for (float y : {700.f, 680.f, 660.f, 640.f}) {
    p.lines.push_back(hline(y, 100, 195));
    p.lines.push_back(hline(y, 205, 300));
    p.lines.push_back(hline(y, 305, 400));
  }
  const char* texts[3][3] = {{"Name", "Kind", "Count"}, {"Alpha", "x", "1"}, {"Beta", "y", "2"}};
  for (int r = 0; r < 3; ++r) {
    // A width of 20 keeps each text within its own piece, for example 120 to 140 inside 100 to
    // 195.
    for (int c = 0; c < 3; ++c) p.items.push_back(item(texts[r][c], 120.f + 100.f * c, 685.f - 20.f * r, 20));
  }
  const auto tables = detect_ruled_tables(p.items, p.lines, 1);
  ASSERT_EQ(tables.size(), 1u);
  const auto rows = parse_pipe_table(format_table_markdown(tables[0]));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].front(), "Alpha");
  EXPECT_EQ(rows[2].back(), "2");
}

TEST(RuleGeometry, ClusteringMergingAndScore) {
  // The input need not be sorted. Distance is measured from the first value of a cluster, which
  // also stands for it: 12 joins 10, but 14 is 4 away from 10 and starts a new cluster that takes
  // 16. Chaining neighbours would have given one cluster.
  EXPECT_EQ(cluster_positions({16, 12, 10, 14}, 3), (std::vector<float>{10, 14}));
  EXPECT_TRUE(cluster_positions({}, 3).empty());
  // The two pieces are 1.5 apart in position and leave a gap of 5 along the line, so they join.
  // The merged position is the mean, (500 + 501.5) / 2 = 500.75.
  const auto merged = merge_collinear_rules({{500, 0, 100}, {501.5f, 105, 200}});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_FLOAT_EQ(merged[0].pos, 500.75f);
  EXPECT_FLOAT_EQ(merged[0].end, 200);
  // Same offset, but the gap grows from 5 to 7 and the pieces stay separate.
  EXPECT_EQ(merge_collinear_rules({{500, 0, 100}, {501.5f, 107, 200}}).size(), 2u);
  // The first two join, being 1 apart with a gap of 2. The third begins 10 beyond the end of the
  // second and remains on its own.
  EXPECT_EQ(merge_collinear_rules({{503, 0, 10}, {502, 12, 30}, {500, 40, 50}}).size(), 2u);
  // Five rules at steps of 20 count as even. Four at the same steps do not, and neither do five
  // when one step is 21.
  EXPECT_TRUE(is_evenly_spaced({{100, 0, 1}, {80, 0, 1}, {60, 0, 1}, {40, 0, 1}, {20, 0, 1}}));
  EXPECT_FALSE(is_evenly_spaced({{100, 0, 1}, {80, 0, 1}, {60, 0, 1}, {40, 0, 1}}));
  EXPECT_FALSE(is_evenly_spaced({{101, 0, 1}, {80, 0, 1}, {60, 0, 1}, {40, 0, 1}, {20, 0, 1}}));
  // The table has six filled cells out of nine and six item indices. The edges are left empty, so
  // the score here rests on cells and items alone.
  auto t = make_table({}, {}, {{"a", "b", ""}, {"c", "", "d"}, {"", "e", "f"}}, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(table_score(t), 978u);
}

TEST(GridCells, PlacementTolerancesAndText) {
  // Column edges ascend and row edges descend, which gives two columns and two rows. The items
  // that follow probe the edges of this grid.
  const std::vector<float> cols{100, 200, 300}, rows{700, 680, 660};
  std::vector<TextItem> items = {
      item("left", 96, 690, 4),    // centre 98: within 2 of the left edge
      item("inner", 199, 690, 4),  // centre 201: within 2 of an inner edge, goes left
      item("(", 210, 670, 3),
      item("12", 214, 670, 8),
      item(")", 223, 670, 3),
      item("low", 110, 670, 10),
      item("edge", 150, 701.5f, 10),  // 1.5 above the top edge
      item("other page", 110, 690, 10, 10, 2),
  };
  // The smaller 2 sits at y 674. Subtracting its script offset of 4 gives 670, the baseline of
  // "low".
  auto sup = item("2", 140, 674, 4, 6);
  sup.script_offset = 4;  // raised, but belongs to the lower row's baseline 670
  items.push_back(sup);
  const auto g = fill_grid_cells(items, cols, rows, 1);
  ASSERT_EQ(g.cells.size(), 2u);
  // Within a cell the higher line comes first and then the smaller x, so "edge" at 701.5 precedes
  // "left" although it was added later.
  EXPECT_EQ(g.cells[0][0], "edge left inner");
  // The pieces are 1 point apart ("12" ends at 222 and the bracket starts at 223), too little for
  // a space.
  EXPECT_EQ(g.cells[1][1], "(12)");
  // The raised item attaches without a space even though it starts 20 points after "low" ends.
  EXPECT_EQ(g.cells[1][0], "low<sup>2</sup>");
  // Indices refer to the input vector and come back in ascending order, not in reading order.
  // Index 7 is missing because that item is on page 2.
  EXPECT_EQ(g.item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 8}));
}

TEST(RectTables, CellGridAndChartBars) {
  std::vector<CellRect> rects;
  std::vector<TextItem> items;
  const char* texts[3][3] = {{"City", "Pop", "Area"}, {"Oslo", "709", "454"}, {"Bergen", "285", "465"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Cells are given by corner, width and height, unlike the corner pairs of Rect. Steps of 80
      // and 20 equal the cell size, so neighbours share their edges.
      rects.push_back({100.f + 80.f * c, 680.f - 20.f * r, 80, 20, 1});
      items.push_back(item(texts[r][c], 105.f + 80.f * c, 686.f - 20.f * r, 30));
    }
  }
  auto tables = detect_rect_tables(items, rects, 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[2], (std::vector<std::string>{"Bergen", "285", "465"}));
  // The same shapes and text are all on page 1, so asking for page 2 finds nothing.
  EXPECT_TRUE(detect_rect_tables(items, rects, 2).empty());

  // Bars of a chart: equal widths, apart, no words inside.
  std::vector<CellRect> bars;
  // Bars are 20 wide at steps of 30, which leaves gaps of 10, and heights grow from 40 to 115. The
  // one text, at y 300, is above the tallest top at 215.
  for (int i = 0; i < 6; ++i) bars.push_back({100.f + 30.f * i, 100, 20, 40.f + 15.f * i, 1});
  EXPECT_TRUE(detect_rect_tables({item("Sales", 100, 300)}, bars, 1).empty());

  // NaN corners never reach the detector.
  std::vector<Rect> shapes = {{100, 100, 200, 200, 1},
                              {std::numeric_limits<float>::quiet_NaN(), 0, 10, 10, 1}};
  EXPECT_EQ(to_cell_rects(shapes).size(), 1u);
}

TEST(ChartRegions, BarsBecomeARegionAndTableCellsDoNot) {
  std::vector<CellRect> bars;
  // The same bars as in the rectangle test: a common base line at 100, equal widths, even gaps and
  // six different heights. Each variant further down breaks one of these.
  for (int i = 0; i < 6; ++i) bars.push_back({100.f + 30.f * i, 100, 20, 40.f + 15.f * i, 1});
  // Both texts lie outside the bars: "Sales" is above them, and "40" has its baseline 10 below
  // their base line, as an axis label would.
  std::vector<TextItem> items = {item("Sales", 100, 300), item("40", 105, 90, 10)};
  EXPECT_TRUE(find_bar_run(bars, BarAxis::Vertical, items));
  EXPECT_FALSE(find_bar_run(bars, BarAxis::Horizontal, items));
  // Without shapes there is nothing to find, so the result below comes from the bars and not from
  // the text.
  const auto regions = detect_page_line_tables(items, {}, {});
  EXPECT_TRUE(regions.empty());
  std::vector<Rect> shapes;
  // The page-level function takes corner pairs, so width and height are added back to the lower
  // left corner.
  for (const auto& b : bars) shapes.push_back({b.x, b.y, b.x + b.width, b.y + b.height, 1});
  const auto found = detect_page_line_tables(items, shapes, {});
  ASSERT_EQ(found.size(), 1u);
  // Results are keyed by page number, hence at(1), and the six bars share one region.
  ASSERT_EQ(found.at(1).size(), 1u);
  EXPECT_FLOAT_EQ(found.at(1)[0].x0, 100);
  // The region's top is that of the tallest bar: 100 + 40 + 15 * 5 = 215. The title at 300 does
  // not stretch it.
  EXPECT_FLOAT_EQ(found.at(1)[0].y1, 215);

  // Equal lengths (cells of a row), bars that abut, or worded bars are no chart.
  auto equal = bars;
  for (auto& b : equal) b.height = 40;
  EXPECT_FALSE(find_bar_run(equal, BarAxis::Vertical, items));
  auto abutting = bars;
  // The step now equals the bar width of 20, which closes the gaps while the heights still differ.
  for (int i = 0; i < 6; ++i) abutting[static_cast<std::size_t>(i)].x = 100.f + 20.f * i;
  EXPECT_FALSE(find_bar_run(abutting, BarAxis::Vertical, items));
  std::vector<TextItem> worded;
  // Each label starts 2 right of and 5 above its bar's lower left corner, so all six bars contain
  // text.
  for (const auto& b : bars) worded.push_back(item("label", b.x + 2, b.y + 5, 10));
  EXPECT_FALSE(find_bar_run(bars, BarAxis::Vertical, worded));
  auto nan_bars = bars;
  // These bars go straight to the run finder without passing through to_cell_rects, so it meets
  // the NaN values itself. Three usable bars remain, at indices 0, 4 and 5.
  nan_bars[1].x = std::numeric_limits<float>::quiet_NaN();
  nan_bars[2].x = std::numeric_limits<float>::quiet_NaN();
  nan_bars[3].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(find_bar_run(nan_bars, BarAxis::Vertical, items));
}

TEST(RectTables, RowStripes) {
  std::vector<CellRect> stripes;
  std::vector<TextItem> items;
  const char* texts[5][3] = {{"Item", "Quantity", "Price"},
                             {"Bolt", "40", "0.10"},
                             {"Nut", "40", "0.05"},
                             {"Washer", "80", "0.02"},
                             {"Screw", "25", "0.12"}};
  // One band per row, abutting: a cluster of six stripes.
  for (int r = 0; r < 5; ++r) {
    // A stripe spans the full 400 points and has no inner edges, so the three columns can be found
    // only from where the text stands: x 80, 230 and 380.
    stripes.push_back({72, 680.f - 20.f * r, 400, 20, 1});
    for (int c = 0; c < 3; ++c) items.push_back(item(texts[r][c], 80.f + 150.f * c, 686.f - 20.f * r, 40));
  }
  // The sixth stripe continues the step of 20 below the one at 600. Its row has no middle text,
  // and the amount at 380 lines up with the Price column.
  stripes.push_back({72, 580, 400, 20, 1});
  items.push_back(item("Total", 80, 586, 40));
  items.push_back(item("0.17", 380, 586, 30));
  const auto tables = detect_rect_tables(items, stripes, 1);
  ASSERT_EQ(tables.size(), 1u);
  const auto rows = parse_pipe_table(format_table_markdown(tables[0]));
  // Six rows show that the incomplete last row is kept as part of the table.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Item", "Quantity", "Price"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Washer", "80", "0.02"}));
}

TEST(HeuristicTables, InvoiceColumnsAndProseVeto) {
  std::vector<TextItem> invoice;
  const char* texts[5][3] = {{"Item", "Quantity", "Price"},
                             {"Paper", "2", "4.50"},
                             {"Ink", "1", "22.00"},
                             {"Stapler", "1", "9.90"},
                             {"Folder", "10", "0.80"}};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c) invoice.push_back(item(texts[r][c], 72.f + 150.f * c, 700.f - 14.f * r));
  }
  const auto tables = detect_heuristic_tables(invoice, false, 10, 400);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].item_indices.size(), 15u);
  const auto rows = parse_pipe_table(format_table_markdown(tables[0]));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4], (std::vector<std::string>{"Folder", "10", "0.80"}));
  // The same items give no table once the second argument is true.
  EXPECT_TRUE(detect_heuristic_tables(invoice, true, 10, 400).empty());

  // A wrapped item name makes a line of one cell under its row: it goes into
  // that row's cell, and the body-font table keeps its three rows.
  std::vector<TextItem> wrapped;
  const char* rows3[4][3] = {{"Item", "Quantity", "Price"},
                             {"Stapler, heavy", "1", "9.90"},
                             {"duty", "", ""},
                             {"Folder", "10", "0.80"}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The test looks at the first character, so an empty string adds no item. The third line
      // thus holds "duty" alone, and the four lines add up to ten items.
      if (*rows3[r][c]) wrapped.push_back(item(rows3[r][c], 72.f + 150.f * c, 700.f - 12.f * r));
    }
  }
  // This line is at 640, 24 below the last row at 664, while rows are 12 apart. It has index 10
  // and must not be among the ten claimed indices.
  wrapped.push_back(item("Thank you", 72, 640));
  const auto folded = detect_heuristic_tables(wrapped, false, 10, 400);
  ASSERT_EQ(folded.size(), 1u);
  const auto folded_rows = parse_pipe_table(format_table_markdown(folded[0]));
  ASSERT_EQ(folded_rows.size(), 3u);
  // The folded text is joined with a space, and the other cells of the row stay as they were.
  EXPECT_EQ(folded_rows[1], (std::vector<std::string>{"Stapler, heavy duty", "1", "9.90"}));
  // A lone line under the last row at the first column's edge is text.
  EXPECT_EQ(folded[0].item_indices.size(), 10u);

  // Two blocks 200 wide with 38 between them line up on all eight lines, as neat as table cells.
  // Alignment alone must therefore not be enough to make a table.
  std::vector<TextItem> prose;
  for (int r = 0; r < 8; ++r) {
    prose.push_back(item("the quick brown fox jumps over", 72, 700.f - 12.f * r, 200));
    prose.push_back(item("a lazy dog while the cat sleeps", 310, 700.f - 12.f * r, 200));
  }
  EXPECT_TRUE(detect_heuristic_tables(prose, false, 10, 440).empty());
}

TEST(TableDetectors, BadNumbersNeverCrashOrClaim) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The base page is built once and copied for each bad value, so the damage does not add up
  // between rounds.
  auto p = ruled_grid();
  for (float bad : {nan, inf, -inf}) {
    auto items = p.items;
    // Items 0, 2, 4, 6 and 8 lose their x, while 1 and 3 get a bad y and a bad width. Finite x
    // positions remain at the odd indices.
    for (std::size_t i = 0; i < items.size(); i += 2) items[i].x = bad;
    items[1].y = bad;
    items[3].width = bad;
    const auto ruled = detect_ruled_tables(items, p.lines, 1);
    for (const auto& t : ruled) {
      // A table may or may not be found, but one that is found must not claim an item without a
      // usable x.
      for (auto i : t.item_indices) EXPECT_TRUE(std::isfinite(items[i].x)) << i;
    }
    auto lines = p.lines;
    lines[0].x1 = bad;
    lines[5].y0 = bad;
    // Either outcome is accepted, a table from the remaining rules or none. The call has to return
    // and must not report more than one.
    EXPECT_LE(detect_ruled_tables(items, lines, 1).size(), 1u);
    // NaN corners are dropped before the detector (it asserts so); infinities reach it.
    const std::vector<Rect> shapes = {{bad, 1, 2, 3, 1}, {10, bad, 5, 5, 1}, {10, 10, bad, 5, 1}};
    EXPECT_TRUE(detect_rect_tables(items, to_cell_rects(shapes), 1).empty());
    EXPECT_TRUE(detect_heuristic_tables(items, false, bad, 400).size() <= 1);
  }
}

TEST(ContentsTest, AssessTableCells) {
  // Many cases are near twins that differ in one feature, which shows the rule. Pages 3, 5, 9 pass
  // but 3, 9, 5 fail because they do not ascend; leaders with a number inside a cell are too few
  // in two rows of five and enough in four.
  const std::vector<std::pair<CellRows, bool>> cases = {
      {{}, false},
      {{{"", ""}, {"", ""}}, false},
      {{{"Intro", "........", "12"}, {"a", "b", "c"}, {"d", "e", "f"}}, true},
      {{{"Intro", "........", "xii"}, {"a", "b", "c"}, {"d", "e", "f"}}, false},
      {{{"........", "Intro", "12"}, {"a", "b", "c"}, {"d", "e", "f"}}, false},
      {{{"1. Scope", "3"}, {"2. Terms", "5"}, {"3. Rules", "9"}}, true},
      {{{"1. Scope", "3"}, {"2. Terms", "9"}, {"3. Rules", "5"}}, false},
      {{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}}, false},
      {{{"a x", "1"}, {"b y", "2"}, {"c z", "3"}, {"d w", "4"}, {"e v", "5"}, {"f u", "6"}}, true},
      {{{"Chapter 1 ..... 12", "x"}, {"Chapter 2 ..... 15", "y"}, {"c", "z"}, {"a", "b"}, {"e", "f"}}, false},
      {{{"Chapter 1 ..... 12", "x"},
        {"Chapter 2 ..... 15", "y"},
        {"Chapter 3 ..... 17", "z"},
        {"Chapter 4 ..... 20", "w"},
        {"e", "f"}},
       true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(assess_table_cells(cases[i].first), cases[i].second) << i;
  // Surrounding spaces are ignored and lower-case Roman numerals are read, xiv being 10 + 4.
  EXPECT_EQ(parse_page_ref(" 12 "), 12u);
  EXPECT_EQ(parse_page_ref("xiv"), 14u);
  // Four is written iv, so this is no well-formed numeral. The next value fails with its five
  // digits.
  EXPECT_FALSE(parse_page_ref("iiii"));
  EXPECT_FALSE(parse_page_ref("12345"));
}

TEST(PipeTables, Formatting) {
  // Two finer points of escaping are fixed here: < is replaced but > is kept, and an ampersand is
  // escaped before a letter, as in "A&B", but left alone when it is the whole cell.
  const std::vector<std::pair<CellRows, std::string>> cases = {
      {{}, ""},
      {{{}}, ""},
      {{{"Name", "Value"}, {"12", "34"}}, "|Name|Value|\n|---|---|\n|12|34|\n"},
      // A cell's pipe is escaped and its line break kept as a break.
      {{{"A|B", "C"}, {"x\ny", "z"}}, "|A\\|B|C|\n|---|---|\n|x<br>y|z|\n"},
      // Cell text is escaped as paragraph text is, so no renderer takes
      // "<Scale>" for a tag; the cell builder's script tags stay markup.
      {{{"<Drawn By>", "A&B", "m<sup>2</sup>"}, {"*", "x_y [1]", "&"}},
       "|&lt;Drawn By>|A&amp;B|m<sup>2</sup>|\n|---|---|---|\n|\\*|x\\_y \\[1\\]|&|\n"},
      // Every row gets the widest row's cell count.
      {{{"A", "B"}, {"1", "2", "3"}}, "|A|B||\n|---|---|---|\n|1|2|3|\n"},
      {{{"A", "B"}, {"1", "2"}, {"NOTE: source x", ""}}, "|A|B|\n|---|---|\n|1|2|\n\nNOTE: source x\n"},
      // Only note rows: their text stays, as lines.
      {{{"(1) first note", ""}, {"2) second", "note"}}, "(1) first note\n2) second note\n"},
      // A wrapped label is folded into the row above.
      {{{"Name", "Description", "Size"}, {"alpha", "first of the list", "10"}, {"", "continued here", ""}},
       "|Name|Description|Size|\n|---|---|---|\n|alpha|first of the list continued here|10|\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The edges and item indices are empty because the Markdown is made from the cells alone.
    EXPECT_EQ(format_table_markdown(make_table({}, {}, cases[i].first, {})), cases[i].second) << i;
  }
  auto toc = make_table(
      {}, {}, {{"Introduction", "........", "12"}, {"Methods", "....", "15"}, {"Results", "", "none"}}, {});
  // The flag is set by hand and switches the output from a pipe table to plain lines.
  toc.is_toc = true;
  // Leader dots are dropped and a tab separates title and page. The last row ends in "none", which
  // is no page number, so its texts are joined with a space.
  EXPECT_EQ(format_table_markdown(toc), "Introduction\t12\nMethods\t15\nResults none\n");
}

}  // namespace
}  // namespace pagesift::tables
