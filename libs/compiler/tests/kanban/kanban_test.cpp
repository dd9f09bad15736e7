/*
 * Checks the kanban board from source text to drawing. parse_kanban is called directly to look at
 * columns, cards and metadata, and the other tests use compile and search the SVG or the error.
 * One render test reads its board from a data file, so its counts and labels must change together
 * with that file. The remaining cases cover links and narrow pages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/kanban/kanban.h"

namespace orvane::diagrams::kanban {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

TEST(KanbanBoard, ColumnsCardsAndMetadata) {
  // Indentation decides what is a column: items deeper than the first one are cards, however deep.
  // A line starting with ::: adds its class to the item before it, here c.
  auto b = parse_kanban(
      "kanban\n  todo[To do]\n    a[First]\n      b[Deeper is still a card]\n    c@{ label: 0, assigned: x "
      "}\n"
      "    :::urgent\n  done\n    d[Shipped]@{ label: 'Renamed', priority: ' Very High ' }\n",
      std::nullopt);
  ASSERT_TRUE(b) << b.error().message;
  ASSERT_EQ(b->columns.size(), 2u);
  EXPECT_EQ(b->columns[0].header.label, "To do");
  ASSERT_EQ(b->columns[0].cards.size(), 3u);
  EXPECT_EQ(b->columns[0].cards[2].label, "c");  // 0 counts as no value
  EXPECT_EQ(b->columns[0].cards[2].assigned, "x");
  EXPECT_EQ(b->columns[0].cards[2].cls, "urgent");
  // A label in the metadata replaces the text in brackets.
  EXPECT_EQ(b->columns[1].cards[0].label, "Renamed");

  // Character codes become their characters in card and column texts.
  auto codes = compile("kanban\n  c[Love #9829;]\n    a[Card #quot;x#quot;]\n");
  ASSERT_TRUE(codes);
  std::string text;
  ASSERT_TRUE(well_formed(codes->svg, &text));
  EXPECT_NE(text.find("Love \u2665"), std::string::npos) << text;
  EXPECT_NE(text.find("Card \"x\""), std::string::npos) << text;

  auto one = compile("kanban\n  only\n");
  ASSERT_TRUE(one);
  // A column without cards still shows its card count, 0.
  EXPECT_NE(one->svg.find(">0</text>"), std::string::npos);
}

TEST(KanbanBoard, Errors) {
  struct Case {
    const char* src;
    const char* message;
    std::uint8_t code;
  };
  // Shape names with a capital or an underscore are refused. The last source fails because low is
  // indented less than the first column and another item follows it.
  const Case cases[] = {
      {"kanban\n  c\n    a@{ shape: Rounded }\n", "No such shape: Rounded. Shape names should be lowercase.",
       1},
      {"kanban\n  c\n    a@{ shape: lean_right }\n",
       "No such shape: lean_right. Shape names should be lowercase.", 1},
      {"kanban\n    c\n  low\n    next\n", "Items without section detected, found section (\"low\")", 1},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().code, c.code);
  }
  // An unknown shape name passes if it is in small letters without an underscore.
  EXPECT_TRUE(compile("kanban\n  c\n    a@{ shape: anything }\n"));
  EXPECT_TRUE(compile("kanban\n    c\n  low\n"));  // the last item is drawn as a card
  auto yaml = compile("kanban\n  c\n    a@{ label: [unclosed }\n");
  ASSERT_FALSE(yaml);
  // The message names the card whose metadata failed, and what follows the fixed beginning is left
  // open.
  EXPECT_TRUE(yaml.error().message.starts_with("Metadata of \"a\" is not valid YAML. "))
      << yaml.error().message;
  EXPECT_EQ(yaml.error().code, kErrorParse);
}

TEST(KanbanRender, SprintBoard) {
  const std::string src = chart_data_file("kanban", "sprint.txt");
  // Links are asked for explicitly, since the same board is compiled without them further down.
  auto r = compile(src, R"({"links":true})");
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text)) << r->svg;
  for (const char* t : {"To do", "In progress", "Review", "Done", "REL-12", "Ana", "Ben"})
    EXPECT_NE(text.find(t), std::string::npos) << t;
  EXPECT_EQ(count_of(r->svg, "orvane-card-node"), 5u);
  EXPECT_EQ(count_of(r->svg, "orvane-priority-very-high"), 1u);
  // The closing quote restricts this count to elements whose class is exactly orvane-priority, so
  // the class for a single level, counted above, is not included.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-priority\""), 4u);
  EXPECT_NE(r->svg.find(
                "<a href=\"https://tracker.example.com/browse/REL-12\" target=\"_blank\" rel=\"noopener\">"),
            std::string::npos);
  ASSERT_EQ(r->issues.size(), 3u);
  EXPECT_EQ(r->issues[0].first, "https://tracker.example.com/browse/REL-12");

  auto no_links = compile(src, R"({"links":false})");
  ASSERT_TRUE(no_links);
  EXPECT_EQ(no_links->svg.find("<a "), std::string::npos);
  // With links off the ticket remains as plain text in its own colour.
  EXPECT_NE(no_links->svg.find("class=\"orvane-ticket\" fill=\"var(--_m)\""), std::string::npos);
  auto bad_scheme = compile(
      "---\nconfig:\n  kanban:\n    ticketBaseUrl: 'javascript:alert(#TICKET#)'\n---\nkanban\n  c\n    a@{ "
      "ticket: 1 }\n");
  ASSERT_TRUE(bad_scheme);
  // A base address with the javascript scheme is no error: the board is drawn, but the ticket gets
  // no link.
  EXPECT_EQ(bad_scheme->svg.find("<a "), std::string::npos);
}

TEST(KanbanRender, RowsOnNarrowPages) {
  // Two columns of 236 take 472 of the 500 units, which leaves 28 for the margins and the gap, so
  // four columns need two rows.
  auto r = compile("kanban\n  a\n  b\n  c\n  d\n", R"({"maxWidth":500})");
  ASSERT_TRUE(r);
  // Two columns a row, each 236 wide.
  EXPECT_EQ(count_of(r->svg, "<rect width=\"236\""), 4u);
  EXPECT_EQ(r->width, 500);
  // Sixty letters without a blank offer no place to wrap, so the break must fall inside the word.
  std::string long_word = "kanban\n  c\n    " + std::string(60, 'x') + "\n";
  auto broken = compile(long_word);
  ASSERT_TRUE(broken);
  EXPECT_GE(count_of(broken->svg, "class=\"orvane-label\""), 2u);  // the word is broken over lines
}

}  // namespace
}  // namespace orvane::diagrams::kanban
