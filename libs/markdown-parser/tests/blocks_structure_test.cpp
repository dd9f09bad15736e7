// Block structure: the block starts, container matching, text placement and
// finalisation, shown as tree dumps (kinds only, or kinds with positions).
#include <gtest/gtest.h>

#include "blocks_dump.h"
#include "markdown_parser/markdown_parser.h"

namespace mdp {
namespace {

ParserOptions options_from(std::string_view flags) {
  ParserOptions o;
  o.table = o.footnotes = o.alerts = true;
  auto on = [&](std::string_view f) { return flags.find(f) != std::string_view::npos; };
  o.fenced_quotes = on("fq");
  o.callouts = on("co");
  o.definition_lists = on("dl");
  o.colon_fences = on("cf");
  o.percent_comments = on("pc");
  o.dash_hash_lines = on("dh");
  o.quote_needs_space = on("qs");
  o.no_setext_headings = on("ns");
  return o;
}

struct Case {
  const char* flags;
  const char* input;
  const char* tree;
};

void check(const Case& c, bool spans) {
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, c.input, options_from(c.flags));
  EXPECT_EQ(test::dump_tree(arena, root, spans), c.tree) << "input: " << c.input;
}

TEST(BlockStarts, ExtensionBlocks) {
  const Case cases[] = {
      // Alerts: one ">" opens one; two open a quote holding one; three need fenced quotes.
      {"", "> [!NOTE]\n> body\n", "Document\n  Alert\n    Paragraph\n      Text \"body\"\n"},
      {"", ">> [!NOTE]\n", "Document\n  BlockQuote\n    Alert\n"},
      {"", ">>> [!tip] x\n",
       "Document\n  BlockQuote\n    BlockQuote\n      Alert\n        Paragraph\n          Text \"x\"\n"},
      // Text after a one-line marker is the first paragraph's text, never a block.
      {"", "> [!NOTE] *a* # b\n> c\n",
       "Document\n  Alert\n    Paragraph\n      Emphasis\n        Text \"a\"\n      Text \" # b\"\n      "
       "SoftBreak\n      Text \"c\"\n"},
      {"fq", ">>> [!tip] x\nin\n>>>\nout\n",
       "Document\n  Alert\n    Paragraph\n      Text \"in\"\n  Paragraph\n    Text \"out\"\n"},
      {"", ">[!NOTE]\n", "Document\n  BlockQuote\n    Paragraph\n      Text \"[!NOTE]\"\n"},
      {"", ">  [!NOTE]\n", "Document\n  BlockQuote\n    Paragraph\n      Text \"[!NOTE]\"\n"},
      {"", "> [!NOTES]\n", "Document\n  BlockQuote\n    Paragraph\n      Text \"[!NOTES]\"\n"},
      // Callouts: a title line, lazy text after the header goes inside.
      {"co", "> [!info]- Title\nlazy\n",
       "Document\n  Callout\n    CalloutTitle\n      Paragraph\n        Text \"Title\"\n    Paragraph\n      "
       "Text \"lazy\"\n"},
      {"co", "> [!info]x\n", "Document\n  BlockQuote\n    Paragraph\n      Text \"[!info]x\"\n"},
      // Fenced quotes and colon fences hold blocks until their closing line.
      {"fq", ">>>\n# h\n\ntext\n>>>>\nafter\n",
       "Document\n  FencedQuote\n    Heading\n      Text \"h\"\n    Paragraph\n      Text \"text\"\n  "
       "Paragraph\n    Text \"after\"\n"},
      {"cf", ":::\n- a\n:::\nb\n",
       "Document\n  ColonFence\n    List\n      Item\n        Paragraph\n          Text \"a\"\n  Paragraph\n "
       "   Text \"b\"\n"},
      {"cf", "::: a:b\n", "Document\n  Paragraph\n    Text \"::: a:b\"\n"},
      // Dash-hash lines never continue; comment blocks run to the closing "%%".
      {"dh", "-# small\nnext\n",
       "Document\n  DashHashLine\n    Text \"small\"\n  Paragraph\n    Text \"next\"\n"},
      {"pc", "%% note\nmore\nend %% # after\n", "Document\n  CommentBlock\n  Heading\n    Text \"after\"\n"},
      // Footnote definitions continue over empty lines, not over lines of spaces.
      {"", "x[^n]\n\n[^n]: a\n\n    b\n",
       "Document\n  Paragraph\n    Text \"x\"\n    FootnoteReference\n  FootnoteDefinition\n    Paragraph\n  "
       "    Text \"a\"\n"
       "    Paragraph\n      Text \"b\"\n"},
      {"", "x[^n]\n\n[^n]: a\n  \n    b\n",
       "Document\n  Paragraph\n    Text \"x\"\n    FootnoteReference\n  CodeBlock \"b\n\"\n  "
       "FootnoteDefinition\n    Paragraph\n      Text \"a\"\n"},
      // Definition lists: the term paragraph moves into the item.
      {"dl", "Term\n: one\n: two\n",
       "Document\n  DefinitionList\n    DefinitionItem\n      DefinitionTerm\n        Paragraph\n          "
       "Text \"Term\"\n"
       "      DefinitionBody\n        Paragraph\n          Text \"one\"\n    DefinitionItem\n      "
       "DefinitionBody\n"
       "        Paragraph\n          Text \"two\"\n"},
  };
  for (const Case& c : cases) check(c, false);
}

TEST(BlockStarts, CommonMarkBlocks) {
  const Case cases[] = {
      {"", "- a\n  - b\n",
       "Document\n  List\n    Item\n      Paragraph\n        Text \"a\"\n      List\n        Item\n"
       "          Paragraph\n            Text \"b\"\n"},
      // An ordered start other than 1, or an empty item, does not interrupt a paragraph.
      {"", "p\n2. x\n", "Document\n  Paragraph\n    Text \"p\"\n    SoftBreak\n    Text \"2. x\"\n"},
      {"", "p\n1. x\n",
       "Document\n  Paragraph\n    Text \"p\"\n  List\n    Item\n      Paragraph\n        Text \"x\"\n"},
      {"", "p\n-\n", "Document\n  Heading\n    Text \"p\"\n"},
      {"", "p\n* \nq\n",
       "Document\n  Paragraph\n    Text \"p\"\n    SoftBreak\n    Text \"*\"\n    SoftBreak\n    Text "
       "\"q\"\n"},
      // Four columns of indent after a paragraph line are a lazy continuation.
      {"", "a\n    b\n", "Document\n  Paragraph\n    Text \"a\"\n    SoftBreak\n    Text \"b\"\n"},
      {"", "> a\nb\n",
       "Document\n  BlockQuote\n    Paragraph\n      Text \"a\"\n      SoftBreak\n      Text \"b\"\n"},
      {"qs", "> a\nb\n",
       "Document\n  BlockQuote\n    Paragraph\n      Text \"a\"\n  Paragraph\n    Text \"b\"\n"},
      {"qs", ">a\n", "Document\n  Paragraph\n    Text \">a\"\n"},
      // A tab after ">" gives one column to the marker; two columns stay.
      {"", ">\t\tcode\n", "Document\n  BlockQuote\n    CodeBlock \"  code\n\"\n"},
      {"", "- \tx\n", "Document\n  List\n    Item\n      Paragraph\n        Text \"x\"\n"},
      {"", "-\t\tx\n", "Document\n  List\n    Item\n      CodeBlock \"  x\n\"\n"},
      // Closing sequences of ATX headings.
      {"", "# Title ##\n# Title#\n### ###\n",
       "Document\n  Heading\n    Text \"Title\"\n  Heading\n    Text \"Title#\"\n  Heading\n"},
      {"ns", "a\n===\n", "Document\n  Paragraph\n    Text \"a\"\n    SoftBreak\n    Text \"===\"\n"},
      // A setext underline under definitions only is text.
      {"", "[a]: /u\n===\n", "Document\n  Paragraph\n    Text \"===\"\n"},
      {"", "[a]: /u\n", "Document\n"},
      // Fences: the closing run must be as long as the opening one.
      {"", "````\nx\n```\n````\n", "Document\n  CodeBlock \"x\n```\n\"\n"},
      {"", "```js`\n", "Document\n  Paragraph\n    Text \"```js`\"\n"},
      {"", "    code\n\n\n", "Document\n  CodeBlock \"code\n\"\n"},
      {"", "***\n- - -\n_  _  _\n**\n--a\n",
       "Document\n  ThematicBreak\n  ThematicBreak\n  ThematicBreak\n  Paragraph\n    Text \"**\"\n    "
       "SoftBreak\n    Text \"--a\"\n"},
      {"", "- Foo\n- * * *\n",
       "Document\n  List\n    Item\n      Paragraph\n        Text \"Foo\"\n    Item\n      ThematicBreak\n"},
      // An HTML tag alone on a line does not interrupt a paragraph (type 7).
      {"", "a\n<span>\n", "Document\n  Paragraph\n    Text \"a\"\n    SoftBreak\n    HtmlInline\n"},
      {"", "a\n<div>\n", "Document\n  Paragraph\n    Text \"a\"\n  HtmlBlock\n"},
  };
  for (const Case& c : cases) check(c, false);
}

TEST(BlockStarts, ListMarkersStopAtTheHundredthPass) {
  std::string input;
  for (int i = 0; i < 150; ++i) input += "- ";
  input += "a\n";
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena, input, ParserOptions{});
  int lists = 0;
  NodeId deepest = root;
  Traversal walk(arena, root);
  while (auto step = walk.next()) {
    if (step->second != Edge::Enter) continue;
    if (arena[step->first].kind == NodeKind::List) ++lists;
    if (arena[step->first].kind == NodeKind::Text) deepest = step->first;
  }
  EXPECT_EQ(lists, 99);
  EXPECT_EQ(arena[deepest].text().substr(0, 4), "- - ");
}

TEST(BlockPositions, SpansOfBlocks) {
  const Case cases[] = {
      {"", "- a\n\n- b\n",
       "Document (1:1-3:3)\n  List (1:1-3:3)\n    Item (1:1-1:3)\n      Paragraph (1:3-1:3)\n        Text "
       "(1:3-1:3) \"a\"\n"
       "    Item (3:1-3:3)\n      Paragraph (3:3-3:3)\n        Text (3:3-3:3) \"b\"\n"},
      {"", "[a]: /url\ntext\n", "Document (1:1-2:4)\n  Paragraph (2:1-2:4)\n    Text (2:1-2:4) \"text\"\n"},
      // The end of an indented block is its last line with text.
      {"", "    a\n\n    b\n\n\nc\n",
       "Document (1:1-6:1)\n  CodeBlock (1:5-3:5) \"a\n\nb\n\"\n  Paragraph (6:1-6:1)\n    Text (6:1-6:1) "
       "\"c\"\n"},
      // A fence without its closing line ends with the document.
      {"", "```\nx\ny", "Document (1:1-3:1)\n  CodeBlock (1:1-3:1) \"x\ny\"\n"},
      {"", "<div>\nx\n\nafter\n",
       "Document (1:1-4:5)\n  HtmlBlock (1:1-2:1)\n  Paragraph (4:1-4:5)\n    Text (4:1-4:5) \"after\"\n"},
      {"", "> a\n> b\n",
       "Document (1:1-2:3)\n  BlockQuote (1:1-2:3)\n    Paragraph (1:3-2:3)\n"
       "      Text (1:3-1:3) \"a\"\n      SoftBreak (1:4-1:4)\n      Text (2:3-2:3) \"b\"\n"},
      {"", "a\n---\nb\n",
       "Document (1:1-3:1)\n  Heading (1:1-2:3)\n    Text (1:1-1:1) \"a\"\n  Paragraph (3:1-3:1)\n    Text "
       "(3:1-3:1) \"b\"\n"},
      {"co", "> [!a  B|meta]+ T\n",
       "Document (1:1-1:17)\n  Callout (1:1-1:17)\n    CalloutTitle (1:17-1:17)\n      Paragraph "
       "(1:17-1:17)\n"
       "        Text (1:17-1:17) \"T\"\n"},
      {"fq", ">>>\na\n>>>\n",
       "Document (1:1-3:3)\n  FencedQuote (1:1-3:3)\n    Paragraph (2:1-2:1)\n      Text (2:1-2:1) \"a\"\n"},
  };
  for (const Case& c : cases) check(c, true);
}

// Payloads set by the starts and by finalisation.
TEST(BlockPayloads, StartsAndFinalisationFillTheRecords) {
  ParserOptions o = options_from("co fq cf");
  NodeArena arena;
  const NodeId root = parse_markdown_document(arena,
                                              "``` sql &amp; \\*\nselect\n```\n"
                                              "> [!Two  Words|Meta Data]- title\n\n"
                                              ">>> [!WARNING] Be &lt;careful&gt; \\*now\\*\n>>>\n\n"
                                              "::: note &amp;\n:::\n\n"
                                              "3) a\n\n3) b\n\n"
                                              "- x\n- y\n",
                                              o);
  std::vector<NodeId> top;
  for (NodeId n = arena[root].first_child; n != kNoNode; n = arena[n].next_sibling) top.push_back(n);
  ASSERT_EQ(top.size(), 6u);
  const CodeBlockData& code = arena[top[0]].code_block();
  EXPECT_EQ(code.info, "sql & *");
  EXPECT_EQ(code.literal, "select\n");
  EXPECT_TRUE(code.fenced && code.closed);
  EXPECT_EQ(code.fence_char, '`');
  EXPECT_EQ(code.fence_length, 3u);

  const CalloutData& callout = arena[top[1]].callout();
  EXPECT_EQ(callout.label, "two-words");
  EXPECT_EQ(callout.title, std::optional<std::string>("Meta Data"));
  EXPECT_EQ(callout.fold, '-');

  const AlertData& alert = arena[top[2]].alert();
  EXPECT_EQ(alert.alert_type, AlertType::Warning);
  EXPECT_EQ(alert.title, std::optional<std::string>("Be <careful> *now*"));
  EXPECT_TRUE(alert.multiline);
  EXPECT_EQ(alert.fence_length, 3u);

  EXPECT_EQ(arena[top[3]].colon_fence().info, "note &");
  EXPECT_EQ(arena[top[3]].colon_fence().fence_length, 3u);

  const ListData& ordered = arena[top[4]].list();
  EXPECT_EQ(ordered.list_type, ListType::Ordered);
  EXPECT_EQ(ordered.delimiter, ListDelimiter::Paren);
  EXPECT_EQ(ordered.start, 3u);
  EXPECT_FALSE(ordered.tight);
  EXPECT_EQ(ordered.padding, 3u);

  const ListData& bullets = arena[top[5]].list();
  EXPECT_EQ(bullets.bullet_char, '-');
  EXPECT_TRUE(bullets.tight);
}

// Code text is copied from the input in ranges; container prefixes, partly
// used tabs and blank lines break a range.
TEST(BlockPayloads, CodeBlockText) {
  const std::pair<const char*, const char*> cases[] = {
      {"```\na\nb\n```\n", "a\nb\n"},
      {"> ```\n> a\n>  b\n\n", "a\n b\n"},
      {"- ```\n  a\n\tb\n  \tc\n  ```\n", "a\n  b\n\tc\n"},
      {"    a\n\n\n    b\n  \n", "a\n\n\nb\n"},
      {">\t\ta\n>\t\tb\n", "  a\n  b\n"},
      // Lines are joined by LF whatever their line endings.
      {"~~~ x\r\na\r\nb", "a\nb"},
      {"```\ra\rb\r```\r", "a\nb\n"},
      {"    a\r\n    b\r\n", "a\nb\n"},
      {"```\n", ""},
  };
  for (const auto& [input, literal] : cases) {
    NodeArena arena;
    const NodeId root = parse_markdown_document(arena, input, ParserOptions{});
    Traversal walk(arena, root);
    std::string found = "(no code block)";
    while (auto step = walk.next())
      if (arena[step->first].kind == NodeKind::CodeBlock) found = arena[step->first].code_block().literal;
    EXPECT_EQ(found, literal) << "input: " << input;
  }
}

TEST(BlockPayloads, ListTightness) {
  struct Tight {
    const char* input;
    bool tight;
  };
  const Tight cases[] = {
      {"- a\n- b\n", true},
      {"- a\n\n- b\n", false},
      {"- a\n- b\n\n", true},
      {"- a\n\n  b\n", false},
      {"- a\n  - b\n\n- c\n", false},
      {"- a\n  > b\n- c\n", true},
      {"- ```\n  x\n\n  ```\n- b\n", true},
  };
  for (const Tight& c : cases) {
    NodeArena arena;
    const NodeId root = parse_markdown_document(arena, c.input, ParserOptions{});
    const NodeId list = arena[root].first_child;
    ASSERT_EQ(arena[list].kind, NodeKind::List) << c.input;
    EXPECT_EQ(arena[list].list().tight, c.tight) << c.input;
  }
}

}  // namespace
}  // namespace mdp

namespace mdp {
namespace {

// Inputs that once broke an invariant: every node of the result is closed
// and sits under a parent that may hold it.
TEST(BlockInvariants, TreesAreClosedAndWellFormed) {
  const char* inputs[] = {
      "[f]:f\n:",  // a definitions-only paragraph before a details marker
      "a\n\n[f]:f\n: x\n",
      "* %%2) x\n    y %%%%a >>>\n",  // a comment closed mid-line, another opened after it
      "%%a\nb %% %% c\n",
      ">>>\n> - a\n>>>\n",  // a fence closing over open quotes and lists
      ":::\n- a\n  > b\n:::\n",
      "> [!x|y]- t\n> [!NOTE]\n",
      "| a |\n|---|\n> [!NOTE]\n| b |\n",
      "- a\n\t- b\n\n\t\tc\n",
      "\xEF\xBB\xBF- [ ] \n  [x] a\n",
  };
  ParserOptions o;
  o.table = o.footnotes = o.alerts = o.tasklist = o.autolink = o.strikethrough = true;
  o.fenced_quotes = o.callouts = o.definition_lists = o.colon_fences = o.percent_comments =
      o.dash_hash_lines = true;
  o.caret_footnotes = o.table_task_items = true;
  for (const char* input : inputs) {
    NodeArena arena;
    const NodeId root = parse_markdown_document(arena, input, o);
    Traversal walk(arena, root);
    while (auto step = walk.next()) {
      const Node& n = arena[step->first];
      EXPECT_FALSE(n.open) << node_kind_name(n.kind) << " in " << input;
      if (step->first != root) {
        EXPECT_TRUE(may_contain(arena, n.parent, n.kind))
            << node_kind_name(arena[n.parent].kind) << " > " << node_kind_name(n.kind) << " in " << input;
      }
    }
  }
}

}  // namespace
}  // namespace mdp
