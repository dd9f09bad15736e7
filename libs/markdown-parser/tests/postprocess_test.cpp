// Post-processing: footnote numbering and placement, unresolved footnote
// references, task items, text merging, e-mail autolinks and list ends.
#include <gtest/gtest.h>

#include "blocks_dump.h"
#include "markdown_parser/markdown_parser.h"
#include "parser/blocks.h"
#include "parser/parser.h"

namespace mdp {
namespace {

// Follows the sibling links from first_child, so it returns direct children in tree order and an
// empty vector for a leaf. Tests index into the result, so they assert its size first where a
// short list would mean reading past the end.
std::vector<NodeId> children(const NodeArena& a, NodeId n) {
  std::vector<NodeId> out;
  for (NodeId c = a[n].first_child; c != kNoNode; c = a[c].next_sibling) out.push_back(c);
  return out;
}

// Walks the subtree of `n`, with `n` itself included, and copies the text of the first Text node
// it meets. A subtree without text gives an empty string, which makes a comparison with expected
// text fail instead of stopping the test.
std::string first_text(const NodeArena& a, NodeId n) {
  Traversal walk(a, n);
  // The edge kind is ignored because a node is entered before it is left, so the first hit is the
  // earliest Text in document order.
  while (auto step = walk.next())
    if (a[step->first].kind == NodeKind::Text) return std::string(a[step->first].text());
  return "";
}

TEST(Footnotes, NumberedByFirstReferenceAndMovedToTheEnd) {
  ParserOptions o;
  o.footnotes = true;
  NodeArena arena;
  // The keys `b` and `B` match each other, and the later definition wins. Of the four definitions,
  // "third" and "first" move behind "end" in the order of their first references, "second" stays
  // in place and the unreferenced "unused" is dropped, which leaves five top-level nodes.
  const NodeId root = parse_markdown_document(
      arena, "A[^b] B[^a] C[^b]\n\n[^a]: first\n[^b]: second\n[^B]: third\n[^c]: unused\n\nend\n", o);
  const auto top = children(arena, root);
  ASSERT_EQ(top.size(), 5u);
  // The earlier of two definitions with one key stays where it was written.
  EXPECT_EQ(first_text(arena, top[1]), "second");
  EXPECT_EQ(first_text(arena, top[2]), "end");
  EXPECT_EQ(first_text(arena, top[3]), "third");
  // Both `[^b]` references count towards the definition written as `[^B]`, since that is the one
  // they resolve to.
  EXPECT_EQ(arena[top[3]].footnote_definition().total_references, 2u);
  EXPECT_EQ(first_text(arena, top[4]), "first");
  EXPECT_EQ(arena[top[4]].footnote_definition().total_references, 1u);

  // Each tuple holds the name, the footnote number and the ordinal among the references to that
  // same footnote. Collecting them in sibling order also checks their order in the paragraph.
  std::vector<std::tuple<std::string, uint32_t, uint32_t>> refs;
  for (NodeId c : children(arena, top[0]))
    if (arena[c].kind == NodeKind::FootnoteReference) {
      const auto& r = arena[c].footnote_reference();
      refs.emplace_back(r.name, r.footnote_number, r.ordinal);
    }
  // The name takes the spelling of the definition, so `[^b]` reports "B". The third reference is
  // the second one to footnote 1 and therefore gets {"B", 1, 2}.
  const std::vector<std::tuple<std::string, uint32_t, uint32_t>> want = {
      {"B", 1, 1}, {"a", 2, 1}, {"B", 1, 2}};
  EXPECT_EQ(refs, want);

  // In place: nothing moves and unreferenced definitions stay.
  o.footnotes_in_place = true;
  NodeArena kept;
  const NodeId kept_root = parse_markdown_document(kept, "x[^n]\n\n[^u]: u\n\n[^n]: n\n\ny\n", o);
  // Joining the first text of each top-level node shows the order in one string: x from the
  // paragraph, u and n from the definitions where they were written, y from the last paragraph.
  std::string order;
  for (NodeId c : children(kept, kept_root)) order += first_text(kept, c);
  EXPECT_EQ(order, "xuny");
}

// A definition inside another one is not a definition; one inside a quote
// is, and references count wherever they are, inside definitions too.
TEST(Footnotes, NestedDefinitionsAndReferences) {
  ParserOptions o;
  o.footnotes = true;
  NodeArena arena;
  const NodeId root = parse_markdown_document(
      arena, "a[^outer] b[^inner] c[^q]\n\n[^outer]: o\n\n    [^inner]: i\n\n> [^q]: q[^outer]\n", o);
  // `[^inner]` finds no definition, so it falls back to text and merges with its neighbours into "
  // b[^inner] c". The definition of q leaves its quote empty but keeps its own source span, so the
  // spans of top-level nodes need not ascend after the move: 7:1 is followed by 3:1 and then 7:3.
  EXPECT_EQ(test::dump_tree(arena, root),
            "Document (1:1-7:17)\n  Paragraph (1:1-1:25)\n    Text (1:1-1:1) \"a\"\n"
            "    FootnoteReference (1:2-1:9)\n    Text (1:10-1:21) \" b[^inner] c\"\n"
            "    FootnoteReference (1:22-1:25)\n  BlockQuote (7:1-7:17)\n  FootnoteDefinition (3:1-5:15)\n"
            "    Paragraph (3:11-3:11)\n      Text (3:11-3:11) \"o\"\n    FootnoteDefinition (5:5-5:15)\n"
            "      Paragraph (5:15-5:15)\n        Text (5:15-5:15) \"i\"\n  FootnoteDefinition (7:3-7:17)\n"
            "    Paragraph (7:9-7:17)\n      Text (7:9-7:9) \"q\"\n      FootnoteReference (7:10-7:17)\n");
  const auto top = children(arena, root);
  ASSERT_EQ(top.size(), 4u);
  // One reference to `outer` stands in the paragraph and the other inside the definition of q,
  // which makes two.
  EXPECT_EQ(arena[top[2]].footnote_definition().total_references, 2u);
  EXPECT_EQ(arena[top[3]].footnote_definition().total_references, 1u);
}

// The tree is built by hand and process_footnotes is called directly, which lets the test choose
// the pieces of the reference and their widths freely. Each entry of footnote_texts pairs a piece
// of the written text with the number of columns it covers.
TEST(Footnotes, UnresolvedReferenceBecomesItsWrittenText) {
  NodeArena arena;
  ParserOptions o;
  o.footnotes = true;
  detail::Parser p(arena, o, nullptr);
  p.root = arena.alloc(NodeKind::Document, std::monostate{}, SourceSpan{{1, 1}, {1, 9}});
  const NodeId para = arena.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{{1, 1}, {1, 9}});
  arena.append(p.root, para);
  arena.append(para, arena.alloc(NodeKind::Text, std::string("x"), SourceSpan{{1, 1}, {1, 1}}));
  const NodeId ref = arena.alloc(NodeKind::FootnoteReference, default_value(NodeKind::FootnoteReference),
                                 SourceSpan{{1, 2}, {1, 9}});
  arena[ref].footnote_reference().name = "miss";
  arena[ref].footnote_reference().footnote_texts = {{"^", 1}, {"mi&amp;", 7}};
  arena.append(para, ref);
  ASSERT_TRUE(detail::process_footnotes(p));
  // The pieces cover as many columns as they have bytes, so they merge with the brackets into one
  // Text. Its end follows from the widths, not from the reference's span: 1 + 1 + 7 + 1 = 10
  // columns from column 2 end at column 11.
  EXPECT_EQ(test::dump_tree(arena, para),
            "Paragraph (1:1-1:9)\n  Text (1:1-1:1) \"x\"\n  Text (1:2-1:11) \"[^mi&amp;]\"\n");
  // A piece whose columns differ from its bytes keeps the pieces apart.
  const NodeId para2 = arena.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{{2, 1}, {2, 9}});
  arena.append(p.root, para2);
  const NodeId ref2 = arena.alloc(NodeKind::FootnoteReference, default_value(NodeKind::FootnoteReference),
                                  SourceSpan{{2, 1}, {2, 6}});
  arena[ref2].footnote_reference().name = "m*";
  // The piece "*" has one byte but covers two columns. In a merged text the byte offsets would no
  // longer give the columns, so four nodes are expected: "[" at 1, "^m" at 2-3, "*" at 4-5 and "]"
  // at 6.
  arena[ref2].footnote_reference().footnote_texts = {{"^m", 2}, {"*", 2}};
  arena.append(para2, ref2);
  // This second call runs over the same tree, where the first paragraph already holds plain text
  // and `ref2` is the one reference left to resolve.
  ASSERT_TRUE(detail::process_footnotes(p));
  EXPECT_EQ(test::dump_tree(arena, para2),
            "Paragraph (2:1-2:9)\n  Text (2:1-2:1) \"[\"\n  Text (2:2-2:3) \"^m\"\n  Text (2:4-2:5) \"*\"\n"
            "  Text (2:6-2:6) \"]\"\n");
}

TEST(TaskItems, MarksAtTheStartOfItems) {
  // `relaxed` is passed on as relaxed_task_marks, and `tree` is the whole expected dump, so a row
  // checks the node kind, the removal of the mark and the spans together.
  struct Case {
    const char* input;
    bool relaxed;
    const char* tree;
  };
  // In "- [ ] open" the mark fills columns 3 to 5 and the space column 6, so the remaining text
  // starts at column 7. An item that holds nothing but the mark loses its paragraph and becomes an
  // empty TaskItem. Without whitespace after the bracket, as in "[x]no", or with another symbol in
  // strict mode, the item stays an Item and keeps its text.
  const Case cases[] = {
      {"- [ ] open\n", false,
       "Document (1:1-1:10)\n  List (1:1-1:10)\n    TaskItem (1:1-1:10)\n      Paragraph (1:7-1:10)\n"
       "        Text (1:7-1:10) \"open\"\n"},
      {"- [X] done\n- [x]\n", false,
       "Document (1:1-2:5)\n  List (1:1-2:5)\n    TaskItem (1:1-1:10)\n      Paragraph (1:7-1:10)\n"
       "        Text (1:7-1:10) \"done\"\n    TaskItem (2:1-2:5)\n"},
      {"- [y] no\n", false,
       "Document (1:1-1:8)\n  List (1:1-1:8)\n    Item (1:1-1:8)\n      Paragraph (1:3-1:8)\n        Text "
       "(1:3-1:8) \"[y] no\"\n"},
      {"- [y] yes\n", true,
       "Document (1:1-1:9)\n  List (1:1-1:9)\n    TaskItem (1:1-1:9)\n      Paragraph (1:7-1:9)\n        "
       "Text (1:7-1:9) \"yes\"\n"},
      {"- [x]no\n", false,
       "Document (1:1-1:7)\n  List (1:1-1:7)\n    Item (1:1-1:7)\n      Paragraph (1:3-1:7)\n        Text "
       "(1:3-1:7) \"[x]no\"\n"},
      // Only the first paragraph's leading text counts.
      {"- a\n\n  [x] b\n", false,
       "Document (1:1-3:7)\n  List (1:1-3:7)\n    Item (1:1-3:7)\n      Paragraph (1:3-1:3)\n        Text "
       "(1:3-1:3) \"a\"\n"
       "      Paragraph (3:3-3:7)\n        Text (3:3-3:7) \"[x] b\"\n"},
      {"- *a* [x] b\n", false,
       "Document (1:1-1:11)\n  List (1:1-1:11)\n    Item (1:1-1:11)\n      Paragraph (1:3-1:11)\n        "
       "Emphasis (1:3-1:5)\n"
       "          Text (1:4-1:4) \"a\"\n        Text (1:6-1:11) \" [x] b\"\n"},
  };
  for (const Case& c : cases) {
    ParserOptions o;
    o.tasklist = true;
    o.relaxed_task_marks = c.relaxed;
    NodeArena arena;
    const NodeId root = parse_markdown_document(arena, c.input, o);
    EXPECT_EQ(test::dump_tree(arena, root), c.tree) << c.input;
  }

  // The dumps above don't show the task fields, so a second parse reads them from the nodes: an
  // empty box has no symbol, and a checked one stores the character.
  ParserOptions o;
  o.tasklist = true;
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, "- [ ] a\n- [x] b\n", o);
  const NodeId list = arena[root].first_child;
  EXPECT_TRUE(arena[list].list().is_task_list);
  const auto items = children(arena, list);
  EXPECT_EQ(arena[items[0]].task_item().symbol, std::nullopt);
  EXPECT_EQ(arena[items[1]].task_item().symbol, std::optional<char32_t>(U'x'));
  // The span covers both brackets as well as the symbol, and its end column is inclusive: 3 to 5
  // for "[x]" after "- ".
  EXPECT_EQ(arena[items[1]].task_item().symbol_span, (SourceSpan{{2, 3}, {2, 5}}));
}

TEST(TaskItems, TableCellsWholeTextMark) {
  ParserOptions o;
  o.tasklist = o.table = o.table_task_items = true;
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, "| a | b |\n|---|---|\n| [x] | [ ] no |\n", o);
  // The table is the document's first child, and its last child is the single body row.
  const NodeId row = arena[arena[root].first_child].last_child;
  const auto cells = children(arena, row);
  ASSERT_EQ(cells.size(), 2u);
  const auto first = children(arena, cells[0]);
  // A cell whose whole text is a mark gains a TaskItem as its second child. In the other cell "no"
  // follows the mark, so the cell keeps one Text child.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(arena[first[1]].kind, NodeKind::TaskItem);
  EXPECT_EQ(arena[first[1]].task_item().symbol, std::optional<char32_t>(U'x'));
  const auto second = children(arena, cells[1]);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(arena[second[0]].kind, NodeKind::Text);
}

TEST(TextPass, MergesTextAndLinksAddressesOutsideLinks) {
  ParserOptions o;
  o.autolink = true;
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, "a!b mail me@example.com now [x@y.org](u)\n", o);
  // The text before the address must come out as one node although it contains "!". It fills
  // columns 1 to 9, so the 14 characters of the address take 10 to 23. The address inside the
  // written link stays plain text, since a link may not contain another link.
  EXPECT_EQ(
      test::dump_tree(arena, root),
      "Document (1:1-1:40)\n  Paragraph (1:1-1:40)\n    Text (1:1-1:9) \"a!b mail \"\n"
      "    Link (1:10-1:23)\n      Text (1:10-1:23) \"me@example.com\"\n    Text (1:24-1:28) \" now \"\n"
      "    Link (1:29-1:40)\n      Text (1:30-1:36) \"x@y.org\"\n");
  // Goes from the document to its paragraph, then to the first Text and on to the sibling after
  // it, which is the autolink.
  const NodeId link = arena[arena[arena[root].first_child].first_child].next_sibling;
  EXPECT_EQ(arena[link].link().url, "mailto:me@example.com");
}

TEST(ListEnds, ListClosedBeforeItsItemsEndsAtItsLastContent) {
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, "- a\n  - b\n    c\n# h\n", ParserOptions{});
  const NodeId list = arena[root].first_child;
  EXPECT_EQ(arena[list].span, (SourceSpan{{1, 1}, {3, 5}}));
  EXPECT_EQ(arena[arena[list].first_child].span.end, (SourcePoint{3, 5}));
}

// The text stage runs per block as the inlines are made, except where a later
// stage still changes them: an unresolved reference turns into text that is
// merged and searched for addresses, and the texts of a list whose end is
// repaired keep their task marks. Many paragraphs put the blocks in several
// batches.
TEST(TextPass, BlocksWaitForTheFootnoteStageAndListRepair) {
  ParserOptions o;
  o.autolink = true;
  o.footnotes = true;
  o.tasklist = true;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "p" + std::to_string(i) + " me@example.com\n\n";
  text += "a [^nope] b@c.org\n\n- [ ] a\n  - [x] b\n    c\n# h\n\nx[^n] d@e.org\n\n[^n]: n\n";
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, text, o);
  std::vector<NodeId> blocks = children(arena, root);
  // 40 paragraphs, the one with `[^nope]`, the list, the heading, the one with `[^n]` and the
  // definition make 45. The indexes 39, 40, 41 and 43 used below depend on this count.
  ASSERT_EQ(blocks.size(), 45u);
  EXPECT_EQ(test::dump_tree(arena, blocks[39]),
            "Paragraph (79:1-79:18)\n  Text (79:1-79:4) \"p39 \"\n  Link (79:5-79:18)\n"
            "    Text (79:5-79:18) \"me@example.com\"\n");
  // The unresolved reference has to be text before the merge, so that "a [^nope] " is one node of
  // ten columns and the address starts at column 11.
  EXPECT_EQ(test::dump_tree(arena, blocks[40]),
            "Paragraph (81:1-81:17)\n  Text (81:1-81:10) \"a [^nope] \"\n  Link (81:11-81:17)\n"
            "    Text (81:11-81:17) \"b@c.org\"\n");
  // Repairing the list ends must not lose the task marks: both items are TaskItems with their
  // marks cut from the text, and both lists end at 85:5, the "c" on the last line.
  EXPECT_EQ(
      test::dump_tree(arena, blocks[41]),
      "List (83:1-85:5)\n  TaskItem (83:1-85:5)\n    Paragraph (83:7-83:7)\n      Text (83:7-83:7) \"a\"\n"
      "    List (84:3-85:5)\n      TaskItem (84:3-85:5)\n        Paragraph (84:9-85:5)\n"
      "          Text (84:9-84:9) \"b\"\n          SoftBreak (84:10-84:10)\n          Text (85:5-85:5) "
      "\"c\"\n");
  // A resolved reference stays a node of its own, so the texts on either side remain apart and the
  // address after it is still linked.
  EXPECT_EQ(test::dump_tree(arena, blocks[43]),
            "Paragraph (88:1-88:13)\n  Text (88:1-88:1) \"x\"\n  FootnoteReference (88:2-88:5)\n"
            "  Text (88:6-88:6) \" \"\n  Link (88:7-88:13)\n    Text (88:7-88:13) \"d@e.org\"\n");
}

}  // namespace
}  // namespace mdp
