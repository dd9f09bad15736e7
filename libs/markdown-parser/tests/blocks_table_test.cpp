// GFM tables: delimiter rows, header rows out of paragraphs, body rows, cell
// splitting and the empty-cell budget.
#include <gtest/gtest.h>

#include "blocks_dump.h"
#include "markdown_parser/markdown_parser.h"
#include "parser/table/table.h"

namespace mdp {
namespace {

ParserOptions table_options() {
  ParserOptions o;
  o.table = true;
  return o;
}

std::string dump(std::string_view input, bool spans = false) {
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, input, table_options());
  return test::dump_tree(arena, root, spans);
}

TEST(Tables, TreeShapes) {
  struct Case {
    const char* input;
    const char* tree;
  };
  const Case cases[] = {
      // Extra cells are dropped, missing ones are added empty.
      {"| a | b |\n|---|:-:|\n| 1 | 2 | 3 |\n| 4 |\n",
       "Document\n  Table\n    TableRow\n      TableCell\n        Text \"a\"\n      TableCell\n        Text "
       "\"b\"\n"
       "    TableRow\n      TableCell\n        Text \"1\"\n      TableCell\n        Text \"2\"\n"
       "    TableRow\n      TableCell\n        Text \"4\"\n      TableCell\n"},
      // An escaped pipe stays in its cell as a plain "|".
      {"a \\| b | c\n-|-\n",
       "Document\n  Table\n    TableRow\n      TableCell\n        Text \"a | b\"\n"
       "      TableCell\n        Text \"c\"\n"},
      // Two paragraph lines: the first stays a paragraph, the second is the header.
      {"intro\nh1 | h2\n--|--\n",
       "Document\n  Paragraph\n    Text \"intro\"\n  Table\n    TableRow\n"
       "      TableCell\n        Text \"h1\"\n      TableCell\n        Text \"h2\"\n"},
      // Header and delimiter cell counts differ: no table, and the paragraph
      // is not examined again by a later delimiter row.
      {"a | b\n--|--|--\n|-|-|\n",
       "Document\n  Paragraph\n    Text \"a | b\"\n    SoftBreak\n    Text \"--|--|--\"\n    SoftBreak\n    "
       "Text \"|-|-|\"\n"},
      // A blank line or another block start ends the table.
      {"a|b\n-|-\nc|d\n\ne|f\n",
       "Document\n  Table\n    TableRow\n      TableCell\n        Text \"a\"\n      TableCell\n"
       "        Text \"b\"\n    TableRow\n      TableCell\n        Text \"c\"\n      TableCell\n"
       "        Text \"d\"\n  Paragraph\n    Text \"e|f\"\n"},
      {"a\n-|\n> q\n",
       "Document\n  Table\n    TableRow\n      TableCell\n        Text \"a\"\n  BlockQuote\n"
       "    Paragraph\n      Text \"q\"\n"},
      // Definitions in the lines above the header are still definitions.
      {"[r]: /u\n| a |\n|---|\n", "Document\n  Table\n    TableRow\n      TableCell\n        Text \"a\"\n"},
      {"    a|b\n    -|-\n", "Document\n  CodeBlock \"a|b\n-|-\n\"\n"},
      // Cell text runs point into the cell's own bytes; the pieces that an
      // entity or an escape breaks up are joined again, emphasis cuts them.
      {"| x &amp; y \\* z | a*b*c |\n|-|-|\n| last |   |\n",
       "Document\n  Table\n    TableRow\n      TableCell\n        Text \"x & y * z\"\n      TableCell\n"
       "        Text \"a\"\n        Emphasis\n          Text \"b\"\n        Text \"c\"\n    TableRow\n"
       "      TableCell\n        Text \"last\"\n      TableCell\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.input), c.tree) << c.input;
}

TEST(Tables, PositionsAndPayload) {
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, "p\n| a | b |\n|:-|-:|\n| x |\n", table_options());
  EXPECT_EQ(test::dump_tree(arena, root, true),
            "Document (1:1-4:5)\n  Paragraph (1:1-1:1)\n    Text (1:1-1:1) \"p\"\n  Table (2:1-4:5)\n"
            "    TableRow (2:1-2:9)\n      TableCell (2:2-2:4)\n        Text (2:3-2:3) \"a\"\n"
            "      TableCell (2:6-2:8)\n        Text (2:7-2:7) \"b\"\n    TableRow (4:1-4:5)\n"
            "      TableCell (4:2-4:4)\n        Text (4:3-4:3) \"x\"\n      TableCell (4:5-4:5)\n");
  const NodeId table = arena[arena[root].first_child].next_sibling;
  const TableData& t = arena[table].table();
  EXPECT_EQ(t.num_columns, 2u);
  EXPECT_EQ(t.num_rows, 2u);
  EXPECT_EQ(t.num_nonempty_cells, 3u);
  EXPECT_EQ(t.alignments, (std::vector<TableAlignment>{TableAlignment::Left, TableAlignment::Right}));
  EXPECT_TRUE(arena[arena[table].first_child].table_row().header);
  EXPECT_FALSE(arena[arena[table].last_child].table_row().header);
}

TEST(Tables, ShortRowsStopAtTheEmptyCellBudget) {
  std::string input;
  for (int i = 0; i < 1000; ++i) input += "|h";
  input += "|\n";
  for (int i = 0; i < 1000; ++i) input += "|-";
  input += "|\n";
  for (int i = 0; i < 600; ++i) input += "x\n";
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, input, table_options());
  const NodeId table = arena[root].first_child;
  ASSERT_EQ(arena[table].kind, NodeKind::Table);
  EXPECT_EQ(arena[table].table().num_rows, 502u);
  EXPECT_EQ(arena[arena[table].next_sibling].kind, NodeKind::Paragraph);
}

TEST(Tables, RowSplitting) {
  using detail::row_cells;
  struct Case {
    const char* text;
    bool spoiler;
    std::vector<std::string> cells;  // empty: no row
    size_t row_start;
  };
  const Case cases[] = {
      {"| a | b |\n", false, {"a", "b"}, 0},
      {"a|b", false, {"a", "b"}, 0},
      {"|a||c|", false, {"a", "", "c"}, 0},
      {"a \\| b|c\n", false, {"a | b", "c"}, 0},
      {"first line\nx | y\n", false, {"x", "y"}, 11},
      {"| a ||b|| |", true, {"a ||b||"}, 0},
      {"", false, {}, 0},
  };
  for (const Case& c : cases) {
    const auto row = row_cells(c.text, c.spoiler);
    if (c.cells.empty()) {
      EXPECT_FALSE(row.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(row.has_value()) << c.text;
    std::vector<std::string> texts;
    for (const auto& cell : row->cells) texts.push_back(cell.text);
    EXPECT_EQ(texts, c.cells) << c.text;
    EXPECT_EQ(row->row_start, c.row_start) << c.text;
  }
  EXPECT_EQ(detail::rewrite_row_text("no pipes"), "no pipes");
  EXPECT_EQ(detail::rewrite_row_text("a\\|b\\\\c"), "a|b\\\\c");
}

// Cell text waits for the inline pass: references defined after the table
// resolve, columns count from the source line, and no cell keeps a payload.
TEST(Tables, CellsParsedAfterTheWholeDocument) {
  NodeArena arena;
  const NodeId root =
      parse_markdown_document(arena, "| [x] | *e* |\n|---|---|\n|   `c` | |\n\n[x]: /u\n", table_options());
  EXPECT_EQ(test::dump_tree(arena, root, true),
            "Document (1:1-5:7)\n  Table (1:1-3:11)\n    TableRow (1:1-1:13)\n      TableCell (1:2-1:6)\n"
            "        Link (1:3-1:5)\n          Text (1:4-1:4) \"x\"\n      TableCell (1:8-1:12)\n"
            "        Emphasis (1:9-1:11)\n          Text (1:10-1:10) \"e\"\n    TableRow (3:1-3:11)\n"
            "      TableCell (3:2-3:8)\n        CodeSpan (3:5-3:7)\n      TableCell (3:10-3:10)\n");
  for (NodeId id = 0; id < arena.size(); ++id)
    if (arena[id].kind == NodeKind::TableCell) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(arena[id].value)) << id;
    }
}

}  // namespace
}  // namespace mdp
