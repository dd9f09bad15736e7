// Document driver: front matter, line splitting, byte-order marks,
// cancellation and the per-parse byte tables.
#include <gtest/gtest.h>

#include "blocks_dump.h"
#include "markdown_parser/markdown_parser.h"
#include "parser/parser.h"

namespace mdp {
namespace {

// Runs whole documents through the public parse functions and compares tree dumps, node fields or
// callback counts with fixed expectations. This helper covers the cases where the dump is enough:
// its arena dies on return, so only the string survives. Tests that look at nodes afterwards keep
// their own arena alive and index it with the returned ids. The last test skips parsing and
// inspects the byte tables built from the options.
std::string parse_dump(std::string_view text, const ParserOptions& options) {
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, text, options);
  return test::dump_tree(arena, root);
}

TEST(DocumentDriver, FrontMatter) {
  struct Case {
    const char* name;
    std::string input;
    std::string tree;
    std::string front_matter;  // the FrontMatter text, when one is made
  };
  const Case cases[] = {
      {"closed fence and one empty line", "---\nkey: v\n---\n\nbody\n",
       "Document (1:1-5:4)\n  FrontMatter (1:1-3:3)\n  Paragraph (5:1-5:4)\n    Text (5:1-5:4) \"body\"\n",
       "---\nkey: v\n---\n\n"},
      {"byte-order mark goes with it", "\xEF\xBB\xBF---\nk\n---\nb",
       "Document (1:1-4:1)\n  FrontMatter (1:1-3:3)\n  Paragraph (4:1-4:1)\n    Text (4:1-4:1) \"b\"\n",
       "---\nk\n---\n"},
      {"CR LF endings", "---\r\nk\r\n---\r\nb\r\n",
       "Document (1:1-4:1)\n  FrontMatter (1:1-3:3)\n  Paragraph (4:1-4:1)\n    Text (4:1-4:1) \"b\"\n",
       "---\r\nk\r\n---\r\n"},
      {"closing fence with trailing spaces", "---\nk\n--- \n",
       "Document (1:1-3:4)\n  ThematicBreak (1:1-1:3)\n  Heading (2:1-3:4)\n    Text (2:1-2:1) \"k\"\n", ""},
      {"no closing fence", "---\nk\n",
       "Document (1:1-2:1)\n  ThematicBreak (1:1-1:3)\n  Paragraph (2:1-2:1)\n    Text (2:1-2:1) \"k\"\n",
       ""},
      {"fence alone", "---", "Document (1:1-1:3)\n  ThematicBreak (1:1-1:3)\n", ""},
  };
  ParserOptions options;
  // Front matter is recognised only when a fence is set; the default options used at the end of
  // this test leave it off.
  options.front_matter_fence = "---";
  for (const Case& c : cases) {
    NodeArena arena;
    const NodeId root = parse_markdown_document(arena, c.input, options);
    EXPECT_EQ(test::dump_tree(arena, root), c.tree) << c.name;
    const NodeId first = arena[root].first_child;
    // Keeps text() from being called on another kind of node. A missing FrontMatter node has
    // already failed the tree comparison above.
    if (!c.front_matter.empty() && first != kNoNode && arena[first].kind == NodeKind::FrontMatter) {
      EXPECT_EQ(arena[first].text(), c.front_matter) << c.name;
    }
  }
  // Without the switch the fences are ordinary Markdown.
  EXPECT_EQ(parse_dump("---\nk\n---\n", ParserOptions{}),
            "Document (1:1-3:3)\n  ThematicBreak (1:1-1:3)\n  Heading (2:1-3:3)\n    Text (2:1-2:1) \"k\"\n");
}

TEST(DocumentDriver, LinesEndAtCrLfCrOrLf) {
  EXPECT_EQ(parse_dump("a\r\nb\rc\nd", ParserOptions{}),
            "Document (1:1-4:1)\n  Paragraph (1:1-4:1)\n"
            "    Text (1:1-1:1) \"a\"\n    SoftBreak (1:2-1:2)\n    Text (2:1-2:1) \"b\"\n"
            "    SoftBreak (2:2-2:2)\n    Text (3:1-3:1) \"c\"\n    SoftBreak (3:2-3:2)\n    Text (4:1-4:1) "
            "\"d\"\n");
  // Children are indented by two spaces, so a dump without a double space is a lone Document node.
  EXPECT_EQ(parse_dump("", ParserOptions{}).find("  "), std::string::npos);
}

TEST(DocumentDriver, ByteOrderMarkIsSkippedOnlyOnTheFirstLine) {
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, "\xEF\xBB\xBF# h\n\xEF\xBB\xBF# t\n", ParserOptions{});
  const NodeId heading = arena[root].first_child;
  // Must be fatal, because kNoNode cannot be used as an arena index.
  ASSERT_NE(heading, kNoNode);
  EXPECT_EQ(arena[heading].kind, NodeKind::Heading);
  // Columns count bytes and include the skipped mark: three bytes, then "#" at column 4.
  EXPECT_EQ(arena[heading].span.start.column, 4u);
  const NodeId second = arena[heading].next_sibling;
  ASSERT_NE(second, kNoNode);
  EXPECT_EQ(arena[second].kind, NodeKind::Paragraph);
}

TEST(DocumentDriver, CancellationAsksAtTheFirstPollAndThenEvery256th) {
  // Empty lines make the poll count depend on the number of lines alone.
  const std::string text(2000, '\n');
  {
    NodeArena arena;
    int asked = 0;
    auto result = parse_with_cancel(arena, "# a\n\ntext\n", ParserOptions{}, [&] {
      ++asked;
      return true;
    });
    EXPECT_FALSE(result.has_value());
    // Exactly one call shows both that the very first poll asks and that nothing asks again after
    // a stop.
    EXPECT_EQ(asked, 1);
  }
  {
    NodeArena arena;
    int asked = 0;
    auto result = parse_with_cancel(arena, text, ParserOptions{}, [&] {
      ++asked;
      return false;
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(arena[*result].kind, NodeKind::Document);
    // A few polls per line, but only every 256th asks the callback.
    EXPECT_GE(asked, 2000 / 256);
    // Integer division gives 7 as the lower bound and 8000 / 256 + 1 = 32 as the upper one. One
    // poll per line would ask at polls 1, 257 and so on up to 1793, which is 8 times.
    EXPECT_LE(asked, 4 * 2000 / 256 + 1);
  }
  {
    // A stop asked for later ends the parse too.
    NodeArena arena;
    int asked = 0;
    // True only on the third call, which comes at poll 513. A parser that overlooked that answer
    // would get false from then on and return a result.
    auto result = parse_with_cancel(arena, text, ParserOptions{}, [&] { return ++asked == 3; });
    EXPECT_FALSE(result.has_value());
  }
}

TEST(DocumentDriver, ByteTablesFollowTheSwitches) {
  // The cast matters because char may be signed, and a negative value would index outside the
  // table.
  auto has = [](const std::array<bool, 256>& t, char c) { return t[static_cast<uint8_t>(c)]; };
  const detail::SpecialByteTables plain = detail::build_special_byte_tables(ParserOptions{});
  for (char c : std::string_view("\n\r\"!&*<[\\]_`")) EXPECT_TRUE(has(plain.special, c)) << c;
  for (char c : std::string_view("$%'-.>+:w=^|~")) EXPECT_FALSE(has(plain.special, c)) << c;
  EXPECT_TRUE(has(plain.delimiter, '*') && has(plain.delimiter, '_'));
  EXPECT_FALSE(has(plain.doubled_delimiter, '~'));

  ParserOptions o;
  o.subscript = true;
  o.caret_footnotes = true;
  o.highlight = true;
  o.autolink = true;
  const detail::SpecialByteTables t = detail::build_special_byte_tables(o);
  // Subscript works with a single "~", yet the byte must be marked in all three tables, unlike
  // with the default options above.
  EXPECT_TRUE(has(t.special, '~') && has(t.doubled_delimiter, '~') && has(t.delimiter, '~'));
  // Caret footnotes stop the text scan at "^" but do not make it a delimiter.
  EXPECT_TRUE(has(t.special, '^'));
  EXPECT_FALSE(has(t.delimiter, '^'));
  EXPECT_TRUE(has(t.special, '=') && has(t.doubled_delimiter, '=') && has(t.delimiter, '='));
  // These two stop bytes are where address matching begins, ":" after a scheme and "w" for "www".
  EXPECT_TRUE(has(t.special, ':') && has(t.special, 'w') && t.autolink);
}

}  // namespace
}  // namespace mdp
