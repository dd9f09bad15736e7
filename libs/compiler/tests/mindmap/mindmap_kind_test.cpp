/*
 * Exercises the mindmap path from source text to SVG, one stage at a time. lex_tree_source is
 * checked first through a flat text form of its tokens, then parse_mindmap through the node list
 * it builds, then compile through error texts, sizes and fragments of the drawing. Nodes refer to
 * their children by index into that list, which follows source order. The rendering tests compare
 * the default layout with the one chosen under a narrow maxWidth.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/indent_tree/indent_tree.h"
#include "diagrams/mindmap/mindmap.h"

namespace orvane::diagrams::mindmap {
namespace {

using indent_tree::lex_tree_source;
using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Flattens each token to "kind:text", so one vector comparison checks kinds, texts, order and the
// total number of tokens.
std::vector<std::string> token_texts(const std::string& src, bool kanban = false) {
  std::vector<std::string> out;
  for (const auto& t : lex_tree_source(src, kanban)) out.push_back(std::to_string(t.kind) + ":" + t.text);
  return out;
}

TEST(IndentTree, Tokens) {
  using V = std::vector<std::string>;
  EXPECT_EQ(token_texts("root((Hello))"), (V{"10:root", "9:((", "11:Hello", "12:))", "4:", "0:"}));
  // The closing delimiter need not pair with the opening one: "[" is ended by ")", and the hyphen
  // before it stays in the text.
  EXPECT_EQ(token_texts("a[x-)"), (V{"10:a", "9:[", "11:x-", "12:)", "4:", "0:"}));
  EXPECT_EQ(token_texts("::icon(fa fa-book)\n:::urgent large"),
            (V{"7:fa fa-book", "3:\n", "8:urgent large", "4:", "0:"}));
  // After an id has begun, "%%" is part of that id; at the start of a line, as in the next check,
  // it makes a token of kind 2.
  EXPECT_EQ(token_texts("root %% note"), (V{"10:root %% note", "4:", "0:"}));
  EXPECT_EQ(token_texts("  %% note\nx"), (V{"2:  %% note", "3:\n", "10:x", "4:", "0:"}));
  EXPECT_EQ(token_texts("a\n\n  b"), (V{"10:a", "2:\n\n", "6:  ", "10:b", "4:", "0:"}));
  // Outside kanban mode "{" ends the list at once with a kind 1 token, without the "4:" and "0:"
  // that close a complete source.
  EXPECT_EQ(token_texts("a@{x}"), (V{"10:a@", "1:{"}));
  EXPECT_EQ(token_texts("{"), (V{"1:{"}));
  EXPECT_EQ(token_texts("a[\"unclosed"), (V{"10:a", "9:[", "11:unclosed", "0:"}));
  // Kanban shape data: quoted line breaks become <br/>.
  std::string joined;
  // Shape data may arrive in several tokens, so their texts are joined before comparing. The
  // blanks that follow the quoted line break vanish with it.
  for (const auto& t : lex_tree_source("a@{ label: \"a\n   b\" }", true))
    if (t.kind == indent_tree::kShapeData) joined += t.text;
  EXPECT_EQ(joined, " label: \"a<br/>b\" ");
}

TEST(IndentTree, ParseErrors) {
  struct Case {
    const char* src;
    const char* tail;
  };
  const Case cases[] = {
      {"mindmap", "Expecting 'SPACELINE', 'SPACELIST', 'ICON', 'CLASS', 'NODE_DSTART', 'NODE_ID', got 'EOF'"},
      {"mindmap\n\n  a\n", "Expecting 'SPACELINE', 'NL', 'EOF', got 'SPACELIST'"},
      {"mindmap\na[\"\"]\n", "Expecting 'NODE_DESCR', got 'NODE_DEND'"},
      {"mindmap\nroot\n  MindMap\n", "'ICON', 'CLASS', 'NODE_DSTART', 'NODE_ID', got 'MINDMAP'"},
  };
  // Compares just the end of each message, which names the expected and the found tokens.
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().code, kErrorParse);
    EXPECT_TRUE(r.error().message.ends_with(c.tail)) << r.error().message;
  }
  auto lexical = compile("mindmap\na@{x}\n");
  ASSERT_FALSE(lexical);
  EXPECT_TRUE(lexical.error().message.starts_with("Lexical error on line 2.")) << lexical.error().message;
  // A header followed by blank lines is a valid, empty mindmap of 16 by 16, while the bare header
  // without a line break is a parse error in the table above.
  auto empty = compile("mindmap\n\n");
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->width, 16);
  EXPECT_EQ(empty->height, 16);
}

TEST(MindmapModel, TreeAndErrors) {
  auto m = parse_mindmap("mindmap\nroot   \n  a\n    b\n   c\n  (r)\n  (cl]\n", std::nullopt);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->nodes[0].text, "root   ");  // a bare id keeps its blanks
  // Indexes follow source order: root 0, a 1, b 2, c 3, (r) 4, (cl] 5. A node's parent is the
  // nearest earlier node with less indentation, so both bracketed nodes return to root.
  EXPECT_EQ(m->nodes[0].children, (std::vector<std::size_t>{1, 4, 5}));
  EXPECT_EQ(m->nodes[1].children, (std::vector<std::size_t>{2, 3}));  // c is shallower than b, deeper than a
  EXPECT_EQ(m->nodes[4].type, 1);
  EXPECT_EQ(m->nodes[5].type, 4);

  // B has the same indentation as A, so no earlier node can be its parent. This is a content
  // error, not a parse error.
  auto two = compile("mindmap\nA\nB\n");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().message, "There can be only one root. No parent could be found for (\"B\")");
  EXPECT_EQ(two.error().code, kErrorContent);

  std::string many = "mindmap\nroot\n";
  // Branch i lands at node 1 + 2 * i and its leaf right after it, so the last branch, i = 11, is
  // node 23 and its leaf is node 24.
  for (int i = 0; i < 12; ++i) many += "  c" + std::to_string(i) + "\n    leaf\n";
  auto sections = parse_mindmap(many, std::nullopt);
  ASSERT_TRUE(sections);
  EXPECT_EQ(sections->nodes[23].section, 0u);  // the 12th branch wraps to section 0
  EXPECT_EQ(sections->nodes[24].section, 0u);
}

TEST(MindmapRender, StrategyMapBothArrangements) {
  const std::string src = chart_data_file("mindmap", "strategy.txt");
  for (const char* opts : {"{}", R"({"maxWidth":360})"}) {
    auto r = compile(src, opts);
    ASSERT_TRUE(r) << r.error().message;
    std::string text;
    ASSERT_TRUE(well_formed(r->svg, &text)) << r->svg;
    for (const char* t : {"Product strategy", "Customers", "Small teams", "Pricing", "Q2 mobile \u2665",
                          "Team", "Onboarding", "Budget"})
      EXPECT_NE(text.find(t), std::string::npos) << t << " " << opts;
    EXPECT_EQ(count_of(r->svg, "class=\"orvane-edge\""), 18u);
    EXPECT_EQ(count_of(r->svg, "orvane-branch orvane-section-"), 5u);
    EXPECT_NE(r->svg.find("orvane-shape-text hot topic"), std::string::npos);
    EXPECT_NE(r->svg.find("orvane-shape-bang"), std::string::npos);
  }
  // The narrow arrangement also changes the root's shape: the circle of the wide drawing becomes a
  // stadium. A root written without delimiters is a stadium even at full width.
  auto wide = compile(src);
  auto narrow = compile(src, R"({"maxWidth":360})");
  EXPECT_LT(narrow->width, wide->width);
  EXPECT_NE(wide->svg.find("orvane-shape-circle orvane-root"), std::string::npos);
  EXPECT_NE(narrow->svg.find("orvane-shape-stadium orvane-root"), std::string::npos);
  EXPECT_NE(compile("mindmap\nbare\n")->svg.find("orvane-node orvane-shape-stadium orvane-root"),
            std::string::npos);
}

TEST(MindmapRender, BranchesSplitAcrossTheRoot) {
  // Nodes left of the root have a negative x, so counting "translate(-" counts the left-hand
  // branches.
  auto r = compile("mindmap\nroot\n  a\n  b\n  c\n");
  ASSERT_TRUE(r);
  // Equal branches: the tie goes to one on the right, two on the left.
  EXPECT_EQ(count_of(r->svg, "transform=\"translate(-"), 2u);

  // Deep outlines keep every level without recursion.
  std::string deep = "mindmap\nroot\n";
  // Node i is indented by i blanks, which makes a single chain 1999 levels below the root. The
  // blanks alone come to 1999 * 2000 / 2, about two million characters, and the limit is raised to
  // ten million to let them through.
  for (int i = 1; i < 2000; ++i) deep += std::string(static_cast<std::size_t>(i), ' ') + "n\n";
  auto d = compile(deep, R"({"limit":10000000})");
  ASSERT_TRUE(d) << d.error().message;
}

}  // namespace
}  // namespace orvane::diagrams::mindmap
