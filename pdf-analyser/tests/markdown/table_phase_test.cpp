// The writer's table phase: candidates accepted per page, grid tables from
// hints, the prose and running-text vetoes, and tables joined over pages.
#include "markdown/table_phase.h"
#include "markdown/writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <utility>

#include "pagesift/analyser.h"

#include "support/layout_items.h"
#include "support/pdf_builder.h"
#include "tables/pipe_table.h"

namespace pagesift::markdown {
namespace {

using testing::item;
using Rows = std::vector<std::vector<std::string>>;

// Every table of a Markdown text, read back with our own parser.
std::vector<Rows> tables_of(const std::string& markdown) {
  mdp::NodeArena arena;
  mdp::ParserOptions options;
  options.table = true;
  const mdp::NodeId doc = mdp::parse_markdown_document(arena, markdown, options);
  std::vector<Rows> out;
  std::vector<mdp::NodeId> stack{doc};
  while (!stack.empty()) {
    const mdp::NodeId n = stack.back();
    stack.pop_back();
    if (arena[n].kind == mdp::NodeKind::Table) {
      Rows rows;
      for (auto r = arena[n].first_child; r != mdp::kNoNode; r = arena[r].next_sibling) {
        // Header and body rows may sit under section nodes.
        std::vector<mdp::NodeId> row_nodes;
        if (arena[r].kind == mdp::NodeKind::TableRow) {
          row_nodes.push_back(r);
        } else {
          for (auto s = arena[r].first_child; s != mdp::kNoNode; s = arena[s].next_sibling)
            row_nodes.push_back(s);
        }
        for (auto row : row_nodes) {
          std::vector<std::string> cells;
          for (auto c = arena[row].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
            cells.push_back(testing::inline_text(arena, c));
          rows.push_back(std::move(cells));
        }
      }
      out.push_back(std::move(rows));
      continue;
    }
    std::vector<mdp::NodeId> kids;
    for (auto c = arena[n].first_child; c != mdp::kNoNode; c = arena[c].next_sibling) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

std::string convert_fixture(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/" + name)));
  EXPECT_TRUE(r) << name;
  return r && r->markdown ? *r->markdown : std::string{};
}

TEST(TablePhaseDocuments, RuledTablesAreWrittenAsPipeTablesInPlaceOfTheirText) {
  const auto grid = convert_fixture("lo_grid.pdf");
  ASSERT_EQ(tables_of(grid), (std::vector<Rows>{{{"Fruit", "Colour", "Price"},
                                                 {"Apple", "Red", "1.20"},
                                                 {"Banana", "Yellow", "0.50"},
                                                 {"Plum", "Purple", "2.10"}}}))
      << grid;
  // The cells' text is written once, inside the table.
  EXPECT_EQ(grid.find("Banana"), grid.rfind("Banana"));
  const auto merged = convert_fixture("lo_merged.pdf");
  EXPECT_EQ(tables_of(merged), (std::vector<Rows>{{{"Region", "", "Sales"},
                                                   {"North", "Oslo", "120"},
                                                   {"South", "Rome", "340"},
                                                   {"East", "Riga", "75"}}}))
      << merged;
}

TEST(TablePhaseDocuments, TableOverSeveralPagesBecomesOneTableWithItsHeaderOnce) {
  const auto md = convert_fixture("lo_two_pages.pdf");
  const auto found = tables_of(md);
  ASSERT_EQ(found.size(), 1u) << md;
  const Rows& rows = found[0];
  ASSERT_EQ(rows.size(), 71u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Code", "Part", "Stock"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    char code[24];
    std::snprintf(code, sizeof code, "P%03zu", i);
    ASSERT_EQ(rows[i], (std::vector<std::string>{code, "Part number " + std::to_string(i),
                                                 std::to_string(i * 7 % 97)}))
        << i;
  }
}

TEST(TablePhaseDocuments, TablesRuledOnlyAcrossKeepTheTextAroundThem) {
  const auto md = convert_fixture("rl_booktabs.pdf");
  const auto found = tables_of(md);
  ASSERT_EQ(found.size(), 1u) << md;
  EXPECT_EQ(found[0].size(), 6u);
  EXPECT_EQ(found[0][5], (std::vector<std::string>{"Withdrawn", "6", "58.0", "Unknown"}));
  EXPECT_LT(md.find("recorded their age"), md.find("|Group|"));
  EXPECT_LT(md.find("|Group|"), md.find("did not differ"));
  const auto grids = convert_fixture("rl_stacked_grids.pdf");
  const auto two = tables_of(grids);
  ASSERT_EQ(two.size(), 2u) << grids;
  EXPECT_EQ(two[0][1], (std::vector<std::string>{"Bergen", "230", "1200"}));
  EXPECT_EQ(two[1][2], (std::vector<std::string>{"Hamburg", "110", "120"}));
  EXPECT_LT(grids.find("|Oslo|"), grids.find("yearbook"));
  EXPECT_LT(grids.find("yearbook"), grids.find("|Port|"));
}

TEST(TablePhaseDocuments, StripesAndAlignedColumnsBecomeTables) {
  for (const char* name : {"rl_striped.pdf", "rl_invoice.pdf", "lo_no_lines.pdf"}) {
    const auto found = tables_of(convert_fixture(name));
    ASSERT_EQ(found.size(), 1u) << name;
    ASSERT_GE(found[0].size(), 4u) << name;
    EXPECT_EQ(found[0][0].size(), 3u) << name;
  }
}

// Code names on shaded rows, each set a little lower than its value: the
// names and the values stand in columns of their own, a table's.
TEST(TablePhaseDocuments, StripedCodeNamesBesideTheirValuesStayATable) {
  const auto md = convert_fixture("pymupdf_keys_p7.pdf");
  const auto found = tables_of(md);
  ASSERT_EQ(found.size(), 2u) << md;
  ASSERT_EQ(found[1].size(), 6u) << md;
  EXPECT_EQ(found[1][1], (std::vector<std::string>{"producer", "Producer (producing software)"})) << md;
  EXPECT_EQ(found[1][5], (std::vector<std::string>{"modDate", "Date of last modification"})) << md;
}

TEST(TablePhaseDocuments, ContentsChartAndTwoColumnProseStayText) {
  for (const char* name : {"rl_contents.pdf", "rl_chart.pdf", "rl_two_columns.pdf"}) {
    const auto md = convert_fixture(name);
    EXPECT_FALSE(md.empty()) << name;
    EXPECT_TRUE(tables_of(md).empty()) << name << "\n" << md;
  }
}

// A ruled grid of 3 columns and 4 rows drawn with thin rectangles; `verticals`
// of the column rules x = 100, 200, 300, 400, 500 are drawn.
struct DrawnGrid {
  std::vector<TextItem> items;
  std::vector<Rect> rects;
};
DrawnGrid drawn_grid(std::size_t verticals, float thickness = 1.0f) {
  DrawnGrid g;
  const float xs[] = {100, 200, 300, 400, 500};
  for (float y = 700; y >= 620; y -= 20) g.rects.push_back({100, y, 500, y + thickness, 1});
  for (std::size_t i = 0; i < verticals; ++i) g.rects.push_back({xs[i], 620, xs[i] + thickness, 700, 1});
  // Five items: too few for text-aligned detection, so only the rules make the table.
  const char* words[3][2] = {{"Name", "Town"}, {"Ada", "Oslo"}, {"Bo", nullptr}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c) {
      if (words[r][c]) g.items.push_back(item(words[r][c], 105.0f + 100.0f * c, 685.0f - 20.0f * r));
    }
  }
  return g;
}

TableCollection detect(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                       const std::vector<LineSegment>& lines = {}, const PageLineTables* regions = nullptr) {
  return detect_document_tables(items, rects, lines, regions, 10.0f);
}

// The page passes alone: the band sees no shapes, the page its rectangles.
TableCollection page_pass(const DrawnGrid& g) {
  PageTableInput in;
  in.page = 1;
  in.texts = &g.items;
  in.rects = &g.rects;
  TableBand band;
  for (std::size_t i = 0; i < g.items.size(); ++i) {
    in.group.push_back(i);
    band.positions.push_back(i);
  }
  in.bands.push_back(band);
  TableCollection out;
  detect_page_tables(in, out);
  return out;
}

TEST(TablePhasePage, ThinRectanglesReadAsRulesFromTenSegmentsOn) {
  // Ten segments (five rules each way) start the drawn-rule pass; nine do not.
  // The grid's two empty columns on the right are no columns of the table.
  const auto ten = drawn_grid(5);
  const auto found = page_pass(ten);
  ASSERT_EQ(found.tables.count(1), 1u);
  ASSERT_EQ(found.tables.at(1).size(), 1u);
  EXPECT_EQ(tables::parse_pipe_table(found.tables.at(1)[0].markdown).front(),
            (std::vector<std::string>{"Name", "Town"}));
  EXPECT_EQ(found.consumed.size(), ten.items.size());
  const auto nine = drawn_grid(4);
  EXPECT_TRUE(page_pass(nine).tables.empty());
  // Two units thick is neither a horizontal nor a vertical rule.
  const auto thick = drawn_grid(5, 2.0f);
  EXPECT_TRUE(page_pass(thick).tables.empty());
}

TEST(TablePhasePage, ASplitPageWithoutTablesRetriesOverAllItsItems) {
  const char* rows[5][3] = {{"Item", "Quantity", "Price"},
                            {"Paper", "2", "4.50"},
                            {"Ink", "1", "22.00"},
                            {"Stapler", "1", "9.90"},
                            {"Folders", "10", "0.80"}};
  std::vector<TextItem> items;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c)
      items.push_back(item(rows[r][c], 72.0f + 160.0f * c, 700.0f - 18.0f * r, 1, 11));
  }
  PageTableInput in;
  in.page = 1;
  in.texts = &items;
  in.body_size = 11;
  in.content_width = 400;
  for (std::size_t i = 0; i < items.size(); ++i) in.group.push_back(i);
  // Bands of five items each: too few for text-aligned detection on their own.
  for (std::size_t b = 0; b < 3; ++b) {
    TableBand band;
    for (std::size_t i = 5 * b; i < 5 * b + 5; ++i) band.positions.push_back(i);
    in.bands.push_back(band);
  }
  TableCollection split;
  detect_page_tables(in, split);
  ASSERT_EQ(split.tables.count(1), 1u);
  EXPECT_EQ(tables::parse_pipe_table(split.tables.at(1)[0].markdown).size(), 5u);
  EXPECT_EQ(split.consumed.size(), items.size());
  // One band of five items: no retry, no table.
  in.bands.resize(1);
  TableCollection one;
  detect_page_tables(in, one);
  EXPECT_TRUE(one.tables.empty());
}

TEST(TablePhasePage, ItemsOfLineTableRegionsStayOutOfTables) {
  const auto g = drawn_grid(5);
  std::vector<LineSegment> lines;
  for (const auto& r : g.rects) lines.push_back(r);
  EXPECT_EQ(detect(g.items, {}, lines).tables.size(), 1u);
  // A region over the whole grid masks every item: no ruled table, and the
  // fallback leaves the region's items out too.
  const PageLineTables regions{{1, {{90, 600, 510, 720}}}};
  const auto masked = detect(g.items, g.rects, lines, &regions);
  EXPECT_TRUE(masked.tables.empty());
  EXPECT_TRUE(masked.consumed.empty());
}

TEST(TablePhasePage, TheWriterPlacesATableBetweenTheTextAroundIt) {
  std::vector<TextItem> items{item("Results before the table.", 72, 760)};
  std::vector<LineSegment> lines;
  for (float y = 700; y >= 620; y -= 20) lines.push_back({100, y, 500, y, 1});
  for (float x = 100; x <= 500; x += 100) lines.push_back({x, 620, x, 700, 1});
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c)
      items.push_back(item("r" + std::to_string(r) + "c" + std::to_string(c), 105.0f + 100.0f * c,
                           685.0f - 20.0f * static_cast<float>(r)));
  }
  items.push_back(item("Text after the table.", 72, 560));
  const std::string md = convert_to_markdown(items, MarkdownOptions{}, {}, lines, MarkdownContext{});
  const auto before = md.find("Results before"), table = md.find("|r0c0|"), after = md.find("Text after");
  ASSERT_NE(table, std::string::npos) << md;
  EXPECT_LT(before, table) << md;
  EXPECT_LT(table, after) << md;
  EXPECT_EQ(tables_of(md).size(), 1u);
  EXPECT_EQ(md.find("r3c3"), md.rfind("r3c3")) << md;
}

// A row cut by the page break goes on under the header repeated at the next
// page's top, when the table ran to the page's foot; under a table with lines
// of text below it the same lines are no row's rest.
TEST(TablePhasePage, ARowsRestGoesOnOnlyFromATableAtThePagesFoot) {
  for (const bool text_below : {false, true}) {
    std::vector<TextItem> items{item("The gates and their settings.", 72, 760)};
    std::vector<LineSegment> lines;
    const auto header = [&](float y, std::uint32_t page) {
      items.push_back(item("Setting", 72, y, page));
      items.push_back(item("Kind", 200, y, page));
      items.push_back(item("Description", 300, y, page));
      lines.push_back({70, y - 5, 520, y - 5, page});
    };
    header(700, 1);
    const char* rows[3][3] = {{"alpha", "flag", "Turns the gate on."},
                              {"beta", "count", "How many gates stand."},
                              {"gamma", "text", "The name the gate"}};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        items.push_back(item(rows[r][c], c == 0 ? 72.0f : c == 1 ? 200.0f : 300.0f, 680.0f - 20.0f * r));
    }
    if (text_below) {
      for (int l = 0; l < 3; ++l)
        items.push_back(
            item("Lines of a paragraph under the table, set across the page.", 72, 600.0f - 14.0f * l));
    }
    header(760, 2);
    items.push_back(item("shows on its sign.", 300, 740, 2));
    items.push_back(item("The gates open at dawn and close at dusk every day.", 72, 700, 2));
    const std::string md = convert_to_markdown(items, MarkdownOptions{}, {}, lines, MarkdownContext{});
    const bool joined = md.find("|The name the gate shows on its sign.|") != std::string::npos;
    EXPECT_EQ(joined, !text_below) << md;
    // Not a table of its own either: the page's text.
    EXPECT_EQ(tables_of(md).size(), 1u) << md;
    EXPECT_NE(md.find("shows on its sign."), std::string::npos) << md;
  }
}

TEST(TablePhasePage, ConsumedItemsLeaveTheTextWithTheirFlags) {
  std::vector<TextItem> texts{item("a", 0, 0), item("b", 0, 0), item("c", 0, 0), item("d", 0, 0)};
  std::vector<std::uint8_t> flags{0, 1, 0, 1};
  drop_consumed_items(texts, flags, {0, 3});
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "b");
  EXPECT_EQ(texts[1].text, "c");
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{1, 0}));
}

// ---------------------------------------------------------------------------

TEST(TablePhaseMerge, ColumnCountOfAPipeTable) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"|a|b|c|\n|---|---|---|\n|1|2|3|\n", 3},
      {"|a|b|\r\n|---|---|\r\n", 2},
      {"|a|b|\n|:-|-:|\n", 0},  // no "---" in the second line
      {"|a|b|", 0},
      {"", 0},
  };
  for (const auto& [md, n] : cases) EXPECT_EQ(table_column_count(md), n) << md;
}

std::string pipe(const std::vector<std::string>& rows) {
  std::string s = rows.empty() ? "" : rows[0] + "\n|---|---|---|\n";
  for (std::size_t i = 1; i < rows.size(); ++i) s += rows[i] + "\n";
  return s;
}

// A row the page break cut goes on under the repeated header, its first
// cell empty: it joins the row above when each of its cells goes on from
// one there that ends without a stop.
TEST(TablePhaseMerge, ARowCutByThePageBreakJoinsTheRowAbove) {
  const std::string head = "|A|B|C|";
  struct Case {
    const char* what;
    const char* last;   // page 4's last row
    const char* first;  // page 5's first row
    const char* want;
  };
  const Case cases[] = {
      {"cells going on", "|size|Card.types,|A long text|", "||size.LARGE|goes on.|",
       "|size|Card.types, size.LARGE|A long text goes on.|\n"},
      {"one cell going on", "|size|Card.types,|Done.|", "||size.LARGE||",
       "|size|Card.types, size.LARGE|Done.|\n"},
      {"a dotted name cut after its dot", "|size|Card.types.|Done.|", "||LARGE||",
       "|size|Card.types. LARGE|Done.|\n"},
      {"a cell above ending a sentence", "|size|Card.types,|Done.|", "||more|and more|",
       "|size|Card.types,|Done.|\n||more|and more|\n"},
      {"a cell above ending in a full stop", "|x|\u6240\u6709\u3002|y|", "||\u66f4\u591a||",
       "|x|\u6240\u6709\u3002|y|\n||\u66f4\u591a||\n"},
      {"a filled first cell", "|size|Card.types,|A long text|", "|next|size.LARGE|goes on.|",
       "|size|Card.types,|A long text|\n|next|size.LARGE|goes on.|\n"},
      {"an empty cell above", "|size||A long text|", "||size.LARGE||",
       "|size||A long text|\n||size.LARGE||\n"},
  };
  for (const auto& c : cases) {
    PageBlocks t;
    t[4].push_back({pipe({head, "|1|2|3|", c.last}), 700, 72});
    t[5].push_back({pipe({head, c.first, "|7|8|9|"}), 700, 72});
    merge_continued_tables(t, {});
    ASSERT_EQ(table_pages(t), (std::set<std::uint32_t>{4})) << c.what;
    EXPECT_EQ(t[4][0].markdown, "|A|B|C|\n|---|---|---|\n|1|2|3|\n" + std::string(c.want) + "|7|8|9|\n")
        << c.what;
  }
}

TEST(TablePhaseMerge, TablesOfConsecutiveTableOnlyPagesJoin) {
  const std::string head = "|A|B|C|";
  PageBlocks t;
  t[4].push_back({pipe({head, "|1|2|3|"}), 700, 72});
  t[5].push_back({pipe({head, "|4|5|6|"}), 700, 72});
  t[6].push_back({pipe({head, "|7|8|9|"}), 700, 72});
  merge_continued_tables(t, {});
  ASSERT_EQ(table_pages(t), (std::set<std::uint32_t>{4}));
  EXPECT_EQ(t[4][0].markdown, "|A|B|C|\n|---|---|---|\n|1|2|3|\n|4|5|6|\n|7|8|9|\n");

  // Not consecutive, other columns, text between the parts: nothing joins.
  PageBlocks gap;
  gap[4].push_back({pipe({head, "|1|2|3|"}), 700, 72});
  gap[6].push_back({pipe({head, "|7|8|9|"}), 700, 72});
  merge_continued_tables(gap, {});
  EXPECT_EQ(gap.size(), 2u);

  PageBlocks text = t;
  text[5].push_back({pipe({head, "|4|5|6|"}), 700, 72});
  text[6].push_back({pipe({head, "|7|8|9|"}), 700, 72});
  text[4][0].markdown = pipe({head, "|1|2|3|"});
  // Text under the continuation on page 5 ends the run there.
  merge_continued_tables(text, {item("Some text", 72, 400, 5)});
  EXPECT_EQ(table_pages(text), (std::set<std::uint32_t>{4, 6}));
  EXPECT_EQ(text[4][0].markdown, "|A|B|C|\n|---|---|---|\n|1|2|3|\n|4|5|6|\n");

  // A table at the foot of a page of prose goes on at the head of the next
  // page, before its prose; a page number under it does not stop it.
  PageBlocks prose;
  prose[4].push_back({pipe({head, "|1|2|3|"}), 300, 72, std::nullopt, 280.0f});
  prose[5].push_back({pipe({head, "|4|5|6|"}), 760, 72, std::nullopt, 700.0f});
  merge_continued_tables(prose,
                         {item("Above", 72, 500, 4), item("12", 300, 40, 4), item("Below", 72, 600, 5)});
  EXPECT_EQ(table_pages(prose), (std::set<std::uint32_t>{4}));
  // The header row repeated as text above the continuation goes with it.
  PageBlocks repeated;
  repeated[4].push_back({pipe({head, "|1|2|3|"}), 300, 72, std::nullopt, 280.0f});
  repeated[5].push_back({pipe({"|4|5|6|", "|7|8|9|"}), 740, 72, std::nullopt, 700.0f});
  const std::vector<TextItem> header_text = {item("A", 72, 760, 5), item("B", 200, 760, 5),
                                             item("C", 300, 760, 5)};
  EXPECT_EQ(merge_continued_tables(repeated, header_text), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(repeated[4][0].markdown, "|A|B|C|\n|---|---|---|\n|1|2|3|\n|4|5|6|\n|7|8|9|\n");
  PageBlocks under = prose;
  under[4][0].markdown = pipe({head, "|1|2|3|"});
  under[5].push_back({pipe({head, "|4|5|6|"}), 760, 72, std::nullopt, 700.0f});
  merge_continued_tables(under, {item("Under the table", 72, 200, 4)});
  EXPECT_EQ(table_pages(under), (std::set<std::uint32_t>{4, 5}));
  PageBlocks over = under;
  over[4][0].markdown = pipe({head, "|1|2|3|"});
  merge_continued_tables(over, {item("Over the table", 72, 780, 5)});
  EXPECT_EQ(table_pages(over), (std::set<std::uint32_t>{4, 5}));

  PageBlocks two;
  two[4].push_back({pipe({head, "|1|2|3|"}), 700, 72});
  two[5].push_back({pipe({head, "|4|5|6|"}), 700, 72});
  two[5].push_back({pipe({head, "|x|y|z|"}), 300, 72});
  merge_continued_tables(two, {});
  EXPECT_EQ(two.size(), 2u);

  PageBlocks cols;
  cols[4].push_back({pipe({head, "|1|2|3|"}), 700, 72});
  cols[5].push_back({"|A|B|\n|---|---|\n|4|5|\n", 700, 72});
  merge_continued_tables(cols, {});
  EXPECT_EQ(cols.size(), 2u);
}

// A running head over each page and a "Page N of M" foot under it stand
// between a table's pieces without parting them; a caption numbered on, a
// line the document does not repeat, or columns set elsewhere do part them.
TEST(TablePhaseMerge, PageFurnitureBetweenPiecesDoesNotPartThem) {
  const std::string head = "|A|B|C|";
  const auto pieces = [&](std::vector<float> next_columns, const std::string& next_head) {
    PageBlocks t;
    t[1].push_back({pipe({head, "|1|2|3|"}), 300, 72, std::nullopt, 100.0f, {72, 200, 300}});
    t[2].push_back({pipe({next_head, "|4|5|6|"}), 740, 72, std::nullopt, 500.0f, std::move(next_columns)});
    return t;
  };
  const auto furniture = [](std::uint32_t pages) {
    std::vector<TextItem> out;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      out.push_back(item("Harbour works report", 400, 790, p, 9));
      out.push_back(item("Page " + std::to_string(p) + " of " + std::to_string(pages), 280, 40, p, 9));
    }
    return out;
  };
  struct Case {
    const char* what;
    std::vector<TextItem> texts;
    std::vector<float> next_columns;
    std::size_t tables;
    std::string next_head = "|A|B|C|";
  };
  auto caption = furniture(2);
  caption.push_back(item("Table 1", 72, 760, 1));
  caption.push_back(item("Table 2", 72, 760, 2));
  auto once = furniture(3);
  once.push_back(item("Dredging", 72, 760, 2));
  auto two_lines = furniture(2);  // a foot line each page, at one height
  two_lines.push_back(item("Draft 1", 72, 60, 1));
  two_lines.push_back(item("Draft 2", 72, 60, 2));
  auto repeated_caption = furniture(10);  // over three pages of ten
  for (std::uint32_t p = 1; p <= 3; ++p) repeated_caption.push_back(item("Table 5 (continued)", 72, 760, p));
  const Case cases[] = {
      {"three pages", furniture(3), {72, 200, 300}, 1},
      {"two pages", furniture(2), {72, 200, 300}, 1},
      {"two pages, a foot line numbered on", two_lines, {72, 200, 300}, 1},
      {"columns a few points off", furniture(3), {74, 204, 297}, 1},
      {"a caption numbered on", caption, {72, 200, 300}, 2},
      {"a heading over the next page's table", once, {72, 200, 300}, 2},
      {"a caption repeated over the table's pages alone", repeated_caption, {72, 200, 300}, 2},
      {"one column's start moved, as figures set right", furniture(3), {72, 200, 330}, 1},
      {"columns set elsewhere", furniture(3), {72, 150, 250}, 2},
      {"another number of column starts", furniture(3), {72, 200}, 2},
      {"a first row that repeats no header", furniture(3), {72, 200, 300}, 2, "|X|Y|Z|"},
  };
  for (const auto& c : cases) {
    auto t = pieces(c.next_columns, c.next_head);
    merge_continued_tables(t, c.texts);
    std::size_t n = 0;
    for (const auto& [p, list] : t) n += list.size();
    EXPECT_EQ(n, c.tables) << c.what;
    if (c.tables == 1) {
      EXPECT_EQ(t[1][0].markdown, "|A|B|C|\n|---|---|---|\n|1|2|3|\n|4|5|6|\n") << c.what;
    }
  }
}

// Chromium prints with a running head and a "Page N of M" foot, in three
// faces: a table over three pages is one table under one header; a table
// ending a page and one opening the next stay two when their columns differ
// in number or in width, or a heading opens the next page; two tables with
// the same columns parted by a paragraph stay two.
TEST(TablePhaseDocuments, TableRunningOnUnderPageFurnitureIsOneTable) {
  for (const char* face : {"noto_serif", "dejavu_sans", "noto_sans"}) {
    const std::string f = face;
    const auto runs_on = tables_of(convert_fixture("continued/runs_on_" + f + ".pdf"));
    ASSERT_EQ(runs_on.size(), 1u) << face;
    ASSERT_EQ(runs_on[0].size(), 91u) << face;
    EXPECT_EQ(runs_on[0][0], (std::vector<std::string>{"Work", "Crew", "Signed off"})) << face;
    for (std::size_t r = 1; r < runs_on[0].size(); ++r)
      EXPECT_EQ(runs_on[0][r][0], "Quay " + std::to_string(r)) << face;
    for (const char* apart : {"other_columns", "other_widths", "heading_between", "paragraph_between"}) {
      const auto md = convert_fixture("continued/" + std::string(apart) + "_" + f + ".pdf");
      const auto found = tables_of(md);
      ASSERT_EQ(found.size(), 2u) << apart << " " << face << "\n" << md;
      EXPECT_EQ(found[0].size(), 6u) << apart << " " << face;
      EXPECT_EQ(found[1].size(), 6u) << apart << " " << face;
    }
  }
}

// Two columns: a table closing page 1's right column goes on atop page 2's
// left one under its repeated header, the left column's prose beside it
// and the right column's over its continuation read before and after it.
TEST(TablePhaseDocuments, TableRunningOnIntoTheNextPagesFirstColumnIsOneTable) {
  for (const char* face : {"noto_serif", "dejavu_sans", "noto_sans"}) {
    const std::string f = face;
    const auto md = convert_fixture("continued/next_column_runs_on_" + f + ".pdf");
    const auto runs_on = tables_of(md);
    ASSERT_EQ(runs_on.size(), 1u) << face << "\n" << md;
    ASSERT_EQ(runs_on[0].size(), 61u) << face;
    for (std::size_t r = 1; r < runs_on[0].size(); ++r)
      EXPECT_EQ(runs_on[0][r][0], "Quay " + std::to_string(r)) << face;
    for (const char* apart : {"next_column_other_table", "next_column_other_widths"}) {
      const auto other = convert_fixture("continued/" + std::string(apart) + "_" + f + ".pdf");
      const auto found = tables_of(other);
      ASSERT_EQ(found.size(), 2u) << apart << " " << face << "\n" << other;
      EXPECT_EQ(found[0].size(), 6u) << apart << " " << face;
      EXPECT_EQ(found[1].size(), 6u) << apart << " " << face;
    }
  }
}

// A Writer table of short names beside their meanings over three pages:
// the gap between its columns parts a page whose rows it holds alone into
// two halves, yet the header repeated over its rule at the page's top
// reads its rows as the table's, and the rows the breaks cut join the rows
// they go on from. Another header over the same columns after the break
// reads no row into the table before. A last row cut in one column goes on
// under the header repeated, alone, and joins its row too.
TEST(TablePhaseDocuments, AWriterTableGoesOnOverAPageSetInHalves) {
  const std::pair<const char*, const char*> faces[] = {
      {"", "noto_serif"}, {"_dejavu_serif", "dejavu_sans"}, {"_noto_sans", "noto_sans"}};
  for (const auto& [face, other_face] : faces) {
    const auto md = convert_fixture("continued/lo_continued" + std::string(face) + ".pdf");
    const auto found = tables_of(md);
    ASSERT_GE(found.size(), 1u) << face << "\n" << md;
    const auto& rows = found[0];
    // Three pages' rows at least; the last page holds the rest.
    ASSERT_GE(rows.size(), 45u) << face << "\n" << md;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Setting", "Meaning"})) << face;
    std::set<std::string> names;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      EXPECT_FALSE(rows[r][0].empty()) << face << " row " << r << ": " << rows[r][1];
      names.insert(rows[r][0]);
    }
    for (const char* name : {"buoyColour", "lockCycle", "fogHorn", "mooringPost", "fenderGap", "rampLoad"})
      EXPECT_TRUE(names.contains(name)) << face << " " << name << "\n" << md;
    EXPECT_EQ(md.find("\nbuoyLight"), std::string::npos) << face;

    const auto other = convert_fixture("continued/split_other_head_" + std::string(other_face) + ".pdf");
    const auto apart = tables_of(other);
    ASSERT_GE(apart.size(), 1u) << face << "\n" << other;
    for (const auto& row : apart[0]) {
      EXPECT_NE(row[0], "Option") << face << "\n" << other;
      EXPECT_NE(row[0], "lights") << face << "\n" << other;
      EXPECT_NE(row[1], "Each option below is read once") << face << "\n" << other;
    }
    EXPECT_NE(other.find("Option"), std::string::npos) << face;

    // A last row cut in one column only: its rest under the repeated
    // header, then a heading and the next tables.
    const auto rest_md = convert_fixture("continued/lo_row_rest" + std::string(face) + ".pdf");
    const auto rest = tables_of(rest_md);
    ASSERT_EQ(rest.size(), 3u) << face << "\n" << rest_md;
    ASSERT_EQ(rest[0].size(), 4u) << face << "\n" << rest_md;
    EXPECT_EQ(rest[0][3][0], "mode") << face;
    EXPECT_TRUE(rest[0][3][1].ends_with("TORM ]")) << face << " " << rest[0][3][1];
    EXPECT_NE(rest_md.find("\n## Gate\n"), std::string::npos) << face;
  }
}

// A piece read from its text keeps its column starts, one read from its
// rules the right edge too; a header cell wrapped over two lines reads with
// or without the space at the wrap. Neither hides a repeated header, nor
// makes another table under another header a continuation.
// WeasyPrint, three faces: a table whose first row the page break cuts,
// its third header cell wrapped over two lines, goes on under the header
// repeated atop the next page; a table ending a page and another under
// another header opening the next stay two.
TEST(TablePhaseDocuments, TableCutInItsFirstRowUnderAWrappedHeaderIsOneTable) {
  for (const char* face : {"noto_serif", "dejavu_sans", "noto_sans"}) {
    const std::string f = face;
    const auto md = convert_fixture("continued/wrapped_head_" + f + ".pdf");
    const auto runs_on = tables_of(md);
    ASSERT_EQ(runs_on.size(), 1u) << face << "\n" << md;
    ASSERT_GE(runs_on[0].size(), 10u) << face;
    EXPECT_EQ(runs_on[0][0].size(), 4u) << face;
    EXPECT_EQ(runs_on[0][1][0], "children*") << face;
    const auto last = runs_on[0].size() - 1;
    for (std::size_t r = 1; r <= 8; ++r)
      EXPECT_EQ(runs_on[0][last - 8 + r][0], "lever" + std::to_string(r)) << face;
    const auto other = convert_fixture("continued/wrapped_head_other_" + f + ".pdf");
    const auto found = tables_of(other);
    ASSERT_EQ(found.size(), 2u) << face << "\n" << other;
    EXPECT_EQ(found[0].size(), 2u) << face;
    EXPECT_EQ(found[1].size(), 6u) << face;
  }
}

TEST(TablePhaseMerge, AContinuationReadFromItsRulesRepeatsAWrappedHeader) {
  const std::vector<float> text_starts{61.2f, 200.2f, 324.5f, 373.3f};
  const std::string sep = "\n|---|---|---|---|\n";
  const auto pieces = [&](const std::string& next_head, std::vector<float> next_edges) {
    PageBlocks t;
    t[2].push_back({"|name|type|defaultvalue|description|" + sep + "|steps|list|-|The steps|\n", 120, 61,
                    std::nullopt, 60.0f, text_starts, 538.0f});
    t[3].push_back({next_head + sep + "|count|number|-|How many|\n", 780, 57, std::nullopt, 600.0f,
                    std::move(next_edges), 538.0f});
    return t;
  };
  struct Case {
    const char* what;
    std::string next_head;
    std::vector<float> next_edges;
    std::size_t tables;
  };
  const Case cases[] = {
      {"the header repeated, its edges",
       "|name|type|default value|description|",
       {56.7f, 195.7f, 320.0f, 368.8f, 537.8f},
       1},
      {"the header repeated, its starts",
       "|name|type|default value|description|",
       {61.2f, 200.2f, 324.5f, 373.3f},
       1},
      {"another header over the same edges",
       "|road|lamp|colour|notes|",
       {56.7f, 195.7f, 320.0f, 368.8f, 537.8f},
       1},
      {"another header over edges elsewhere",
       "|road|lamp|colour|notes|",
       {56.7f, 110.0f, 260.0f, 410.0f, 537.8f},
       2},
      {"the header with a space at another wrap",
       "|name|type|default value|descrip tion|",
       {56.7f, 110.0f, 260.0f, 410.0f, 537.8f},
       1},
      {"another header, other words",
       "|name|type|default|value description|",
       {56.7f, 110.0f, 260.0f, 410.0f, 537.8f},
       2},
  };
  for (const auto& c : cases) {
    auto t = pieces(c.next_head, c.next_edges);
    merge_continued_tables(t, {});
    std::size_t n = 0;
    for (const auto& [p, list] : t) n += list.size();
    EXPECT_EQ(n, c.tables) << c.what;
  }
  auto t = pieces("|name|type|default value|description|", {56.7f, 195.7f, 320.0f, 368.8f, 537.8f});
  merge_continued_tables(t, {});
  EXPECT_EQ(t[2][0].markdown, "|name|type|defaultvalue|description|" + sep +
                                  "|steps|list|-|The steps|\n|count|number|-|How many|\n");
  t = pieces("|road|lamp|colour|notes|", {56.7f, 195.7f, 320.0f, 368.8f, 537.8f});
  merge_continued_tables(t, {});
  EXPECT_EQ(t[2][0].markdown,
            "|name|type|defaultvalue|description|" + sep +
                "|steps|list|-|The steps|\n|road|lamp|colour|notes|\n|count|number|-|How many|\n");
}

TEST(TablePhaseMerge, AContinuationWithoutARepeatedHeaderKeepsItsFirstRow) {
  PageBlocks t;
  t[1].push_back({pipe({"|A|B|C|", "|1|2|3|"}), 700, 72});
  t[2].push_back({pipe({"|4|5|6|", "|7|8|9|"}), 700, 72});
  merge_continued_tables(t, {});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[1][0].markdown, "|A|B|C|\n|---|---|---|\n|1|2|3|\n|4|5|6|\n|7|8|9|\n");
}

// ---------------------------------------------------------------------------

TableHint hint_at(std::vector<float> lefts, float bottom = 600, float top = 700) {
  TableHint h;
  for (float x : lefts) h.rects.push_back({x, bottom, x + 10, top});
  h.bottom = bottom;
  h.top = top;
  h.left = lefts.empty() ? 0 : lefts.front();
  h.right = lefts.empty() ? 0 : lefts.back() + 50;
  return h;
}

// One row of five cells at the given boundaries, so a table results.
std::vector<TextItem> five_cells(const std::vector<float>& xs, float y = 680) {
  std::vector<TextItem> items;
  for (std::size_t i = 0; i < xs.size(); ++i) items.push_back(item("c" + std::to_string(i), xs[i] + 1, y));
  return items;
}

TEST(TablePhaseHintGrid, ColumnLinesAreDedupedAndMissingOnesFilledIn) {
  struct Case {
    std::vector<float> lefts, bounds;
  };
  const Case cases[] = {
      {{100, 101.5f, 160, 220, 280, 340}, {100, 160, 220, 280, 340}},
      {{100, 160, 220, 400, 460}, {100, 160, 220, 280, 340, 400, 460}},
      // 1.6 x the median rounds to two gaps, one midpoint; 1.4 x is below the threshold.
      {{100, 160, 220, 280, 376}, {100, 160, 220, 280, 328, 376}},
      {{100, 160, 220, 280, 364}, {100, 160, 220, 280, 364}},
  };
  for (const auto& c : cases) {
    const auto g = build_hint_grid_table(five_cells(c.bounds), hint_at(c.lefts));
    ASSERT_TRUE(g) << c.lefts.size();
    EXPECT_EQ(g->table.columns, c.bounds);
  }
  // Fewer than five distinct lines, or a row without five filled cells, give none.
  EXPECT_FALSE(build_hint_grid_table(five_cells({100, 160, 220, 280}), hint_at({100, 160, 220, 280})));
  EXPECT_FALSE(build_hint_grid_table(five_cells({100, 160, 220, 280}), hint_at({100, 160, 220, 280, 340})));
  // A far outlier would fill in thousands of columns: capped.
  EXPECT_FALSE(build_hint_grid_table(five_cells({100, 103, 106, 109, 112}),
                                     hint_at({100, 103, 106, 109, 112, 90000})));
}

TEST(TablePhaseHintGrid, NumbersAreSplitIntoColumnsAndPiecesPlacedByRowAndColumn) {
  const std::vector<float> b{100, 160, 220, 280, 340};
  std::vector<TextItem> items = five_cells(b);
  // Numbers leading an item go one to a column from the item's own column on.
  items.push_back(item("12 345 Total amount", 160, 650, 1, 10, 110));
  items.push_back(item("Total 12", 100, 620));
  // A superscript lifted by its offset lands on its line's row.
  TextItem sup = item("9", 281, 683);
  sup.script_offset = 3;
  items.push_back(sup);
  // Rows: 680 and 676 share one (4.0 apart), 674.9 does not.
  items.push_back(item("near", 100, 676));
  items.push_back(item("far", 100, 674.9f));
  // 3.9 left of a boundary belongs to it, 4.1 to the column before.
  items.push_back(item("in", 216.1f, 620));
  items.push_back(item("before", 335.9f, 620));
  items.push_back(item("12.50 ~~~ note", 340, 620));
  const auto g = build_hint_grid_table(items, hint_at(b));
  ASSERT_TRUE(g);
  const auto& cells = g->table.cells;
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"c0 near", "c1", "c2", "c3<sup>9</sup>", "c4"}));
  EXPECT_EQ(cells[1][0], "far");
  EXPECT_EQ(cells[2], (std::vector<std::string>{"", "12", "345 Total amount", "", ""}));
  EXPECT_EQ(cells[3], (std::vector<std::string>{"Total 12", "", "in", "before", "12.50"}));
  EXPECT_EQ(g->table.item_indices.size(), items.size());
}

// ---------------------------------------------------------------------------

tables::Table prose_table(std::size_t columns, tables::CellRows cells) {
  std::vector<float> cols(columns);
  for (std::size_t i = 0; i < columns; ++i) cols[i] = 72.0f + 100.0f * static_cast<float>(i);
  std::vector<float> rows(cells.size(), 0.0f);
  return tables::make_table(std::move(cols), std::move(rows), std::move(cells), {});
}

const std::string kSentence = "the river rose quickly over the old stone banks";

TEST(TablePhaseProse, NumberedAndProseGridsAreRejected) {
  tables::CellRows numbered;
  for (int i = 1; i <= 5; ++i) numbered.push_back({std::to_string(i) + ".", "The " + kSentence + "."});
  EXPECT_TRUE(is_parallel_prose_table(prose_table(2, numbered)));

  const auto ordered = [](std::vector<int> order) {
    tables::CellRows rows;
    for (int n : order) rows.push_back({std::to_string(n) + ". Step", "Do it"});
    rows.insert(rows.begin(), {"Step", "What"});
    return rows;
  };
  // With a short header row the ordered-numbering test decides.
  EXPECT_TRUE(is_parallel_prose_table(prose_table(2, ordered({1, 2, 3, 4}))));
  EXPECT_FALSE(is_parallel_prose_table(prose_table(2, ordered({3, 1, 2, 4}))));

  // Long prose in both columns with one empty cell and broken sentences.
  tables::CellRows prose{{"Early " + kSentence, "Later " + kSentence},
                         {"and then " + kSentence, "while " + kSentence},
                         {"so that " + kSentence + ".", "until " + kSentence + "."},
                         {"Early " + kSentence, "Later " + kSentence},
                         {"and then " + kSentence + ".", ""}};
  EXPECT_TRUE(is_parallel_prose_table(prose_table(2, prose)));
  prose[4][1] = "and " + kSentence + ".";
  EXPECT_FALSE(is_parallel_prose_table(prose_table(2, prose)));  // a full grid
}

// Lower-case values under a header read like sentence pieces; a column that
// repeats its values holds data, so a register of states and tiers stays.
TEST(TablePhaseProse, ValueColumnsGiveNoFragments) {
  const tables::CellRows tasks{{"Task", "Status", "Owner", "Tier"},
                               {"Backup", "open", "alice", "gold"},
                               {"Restore", "closed", "bob", "silver"},
                               {"Audit", "open", "carol", "gold"},
                               {"Upgrade", "closed", "dave", "silver"}};
  EXPECT_FALSE(is_parallel_prose_table(prose_table(4, tasks)));
}

TEST(TablePhaseProse, OutOfRangeShapesAndRealTablesStay) {
  tables::CellRows numbered;
  for (int i = 1; i <= 5; ++i) numbered.push_back({std::to_string(i) + ".", "The " + kSentence + "."});
  EXPECT_FALSE(is_parallel_prose_table(prose_table(1, numbered)));
  EXPECT_FALSE(is_parallel_prose_table(prose_table(7, numbered)));
  auto short_rows = prose_table(2, numbered);
  short_rows.rows.resize(2);
  EXPECT_FALSE(is_parallel_prose_table(short_rows));
  auto flagged = prose_table(2, numbered);
  flagged.is_toc = true;
  EXPECT_FALSE(is_parallel_prose_table(flagged));
  const tables::CellRows real{
      {"Item", "Quantity", "Price"}, {"Paper", "2", "4.50"}, {"Ink", "1", "22.00"}, {"Stapler", "1", "9.90"}};
  EXPECT_FALSE(is_parallel_prose_table(prose_table(3, real)));
}

TEST(TablePhaseProse, MarkersAndSectionNumbers) {
  for (const char* t : {"1.", "12)", " 123. "}) EXPECT_TRUE(is_ordinal_marker(t)) << t;
  for (const char* t : {".", "1234.", "a.", "1", "1.2."}) EXPECT_FALSE(is_ordinal_marker(t)) << t;
  EXPECT_TRUE(row_has_section_number({"", "2.1.3. Results of the trial"}));
  EXPECT_FALSE(row_has_section_number({"2.1.3. results of the trial"}));
  EXPECT_FALSE(row_has_section_number({"2.1 Results only"}));
  EXPECT_FALSE(row_has_section_number({"1234 Results of the trial"}));
}

// ---------------------------------------------------------------------------

TEST(TablePhaseRunningText, KeysOfTextRecurringOnThreePages) {
  const auto footer_on = [](std::vector<std::uint32_t> pages) {
    std::vector<TextItem> items;
    for (auto p : pages) {
      items.push_back(item("Annual report", 72.1f, 40, p));
      items.push_back(item("Body", 72, 400, p));
      items.push_back(item("Top", 72, 760, p));
    }
    return running_text_keys(items);
  };
  EXPECT_FALSE(footer_on({1, 2}).contains({"Annual report", 144, 80}));
  EXPECT_TRUE(footer_on({1, 2, 5}).contains({"Annual report", 144, 80}));
  // Half-point precision, rounded half away from zero.
  EXPECT_EQ(running_text_key(item("x", 72.2f, 0)).x2, 144);
  EXPECT_NE(running_text_key(item("x", 72.24f, 0)).x2, running_text_key(item("x", 72.26f, 0)).x2);
  EXPECT_EQ(running_text_key(item("x", -72.25f, 0)).x2, -145);
}

TEST(TablePhaseRunningText, TablesMadeOfRunningTextAreFurniture) {
  RunningTextKeys keys;
  std::vector<TextItem> items;
  std::vector<std::size_t> indices;
  for (int i = 0; i < 10; ++i) {
    items.push_back(item("t" + std::to_string(i), 72, 10.0f * static_cast<float>(i)));
    indices.push_back(items.size() - 1);
    if (i < 8) keys.insert(running_text_key(items.back()));
  }
  EXPECT_TRUE(is_repeated_furniture_table(items, indices, keys));
  keys.erase(running_text_key(items[7]));
  EXPECT_FALSE(is_repeated_furniture_table(items, indices, keys));
  // Blank items are not counted: 7 of 8 non-blank items.
  items[8].text = " ";
  items[9].text = "";
  EXPECT_TRUE(is_repeated_furniture_table(items, indices, keys));
  EXPECT_FALSE(is_repeated_furniture_table(items, indices, {}));
}

}  // namespace
}  // namespace pagesift::markdown
