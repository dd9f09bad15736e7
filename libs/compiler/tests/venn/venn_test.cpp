#include <gtest/gtest.h>

#include <string>

#include "../chart_test_util.h"
#include "diagrams/venn/venn.h"

namespace orvane::diagrams::venn {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// These sources are grammatically valid, so the errors come from checking the set names
// afterwards.
TEST(VennModel, Messages) {
  struct Case {
    const char* src;
    const char* message;
    std::uint8_t code;
  };
  // The message lists just the unknown names, in source order and with repeats, as in "B, C, B".
  // Sets must be declared before the union that uses them: in the last case A and B are declared
  // too late and both are reported.
  const Case cases[] = {
      {"venn-beta\nset A\nunion A, B\n", "unknown set identifier: B", 1},
      {"venn-beta\nunion B, C, B\n", "unknown set identifier: B, C, B", 1},
      {"venn-beta\nset A\nunion A\n", "union requires multiple identifiers", 1},
      {"venn-beta\nunion A, B\nset A\nset B\n", "unknown set identifier: A, B", 1},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().line, 0u);
  }
  // Leading blank lines are skipped, so the parser meets the set keyword where the header belongs.
  auto header = parse_venn("\n\nset A\n", std::nullopt);
  ASSERT_FALSE(header);
  EXPECT_NE(header.error().message.find("Expecting 'VENN', got 'SET'"), std::string::npos);
  auto m = parse_venn("venn-beta\nset A\nset B\nunion \"A\", A\nunion B, A\nunion A, B, C\n", std::nullopt);
  EXPECT_FALSE(m);  // C undeclared
  auto ok = parse_venn("venn-beta\nset a\nset Z\nset A\nunion a, Z, A\nunion A, A\n", std::nullopt);
  ASSERT_TRUE(ok) << ok.error().message;
  // The names of a union are sorted, with capitals before small letters: a, Z, A becomes A, Z, a.
  EXPECT_EQ(ok->subsets[3].sets, (std::vector<std::string>{"A", "Z", "a"}));
  // Without a size, a union of n names gets 10 / n²: three names give 10/9, two give 2.5. The
  // repeated name in "union A, A" counts twice, which is why it is accepted and gets 2.5.
  EXPECT_DOUBLE_EQ(ok->subsets[3].size, 10.0 / 9);
  EXPECT_EQ(ok->subsets[4].size, 2.5);
  // The order is that of UTF-16 units, not of UTF-8 bytes. A four-byte character starts with a
  // surrogate in UTF-16, which sorts below characters whose UTF-8 form begins with EF, so the
  // four-byte one comes first here. A plain std::string comparison would swap them.
  EXPECT_EQ(normalized_venn_set_list({"\xEF\xBC\xA1", "\xF0\x9F\x98\x80"}),
            (std::vector<std::string>{"\xF0\x9F\x98\x80", "\xEF\xBC\xA1"}));
}

TEST(VennGrammar, ParseErrorsNameTokenKinds) {
  // Each needle is the part of the message that names what was found. In "set a%% gone" the name
  // goes away together with the comment because no space parts them, so the parser meets the line
  // break. A title with nothing behind it is read as an ordinary identifier.
  const std::pair<const char*, const char*> cases[] = {
      {"venn-beta\nvenn-beta\n", "'INDENT_TEXT', 'STYLE', got 'VENN'"},
      {"venn-beta\nset 5\n", "Expecting 'IDENTIFIER', 'STRING', got 'NUMERIC'"},
      {"venn-beta\nset a%% gone\n", "Expecting 'IDENTIFIER', 'STRING', got 'NEWLINE'"},
      {"venn-beta\nset A: x\n", "Expecting 'NUMERIC', got 'IDENTIFIER'"},
      {"venn-beta\ntext A 5 [x]\n", "got 'BRACKET_LABEL'"},
      {"venn-beta\nstyle A : red\n", "Expecting 'IDENTIFIER', got 'COLON'"},
      {"venn-beta\nstyle A fill red\n", "Expecting 'COLON', got 'IDENTIFIER'"},
      {"venn-beta\nstyle A fill: ,\n", "'HEXCOLOR', 'RGBCOLOR', 'RGBACOLOR', got 'COMMA'"},
      {"venn-beta\ntitle \n", "'INDENT_TEXT', 'STYLE', got 'IDENTIFIER'"},
      {"venn-beta\nset A #12\n", "Lexical error on line 2. Unrecognized text."},
      {"venn-beta\nset \"A\n", "Lexical error on line 2"},
      {"venn-beta\nset A []\n", "Lexical error"},
      {"venn-beta\nset A\nstyle A fill: rgb(1,2)\n", "Lexical error"},
      {"venn-beta\ntitle a; b\n", "Lexical error"},
  };
  for (const auto& [src, needle] : cases) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_NE(r.error().message.find(needle), std::string::npos) << src << " -> " << r.error().message;
    EXPECT_EQ(r.error().code, 2) << src;
  }
}

// Keywords match in any letter case, two set statements may share a line, and labels are trimmed
// even inside quotes.
TEST(VennGrammar, Statements) {
  auto m = parse_venn(
      "VENN-BETA\nSET A[\"  spaced  \"]:5 Set B [ plain ]\nunion A,B\n  text x[\"X\"]\n  %% kept\n  TEXT y\n"
      "title\nnext line\nstyle A fill: #12345678, stroke-width: 12px, color: rgba( 1 , 2 ,3, .5 )\n"
      "style A fill: \"red\"\n",
      std::string("front"));
  ASSERT_TRUE(m) << m.error().message;
  ASSERT_EQ(m->subsets.size(), 3u);
  EXPECT_EQ(m->subsets[0].label, "spaced");
  EXPECT_EQ(m->subsets[0].size, 5);
  EXPECT_EQ(m->subsets[1].label, "plain");
  ASSERT_EQ(m->texts.size(), 2u);
  // An indented text line names no sets of its own and takes those of the union above it; the
  // comment line in between doesn't break that link.
  EXPECT_EQ(m->texts[1].sets, (std::vector<std::string>{"A", "B"}));
  // The title statement wins over the title passed in, and its text may stand on the following
  // line.
  EXPECT_EQ(m->title, "next line");
  ASSERT_EQ(m->styles.size(), 2u);
  // A style value is rebuilt from its tokens with spaces between them, so 12px comes out as "12
  // px". An rgba colour is a single token and keeps its inner spacing; a quoted value loses its
  // quotes.
  EXPECT_EQ(m->styles[0].declarations[1].value, "12 px");
  EXPECT_EQ(m->styles[0].declarations[2].value, "rgba( 1 , 2 ,3, .5 )");
  EXPECT_EQ(m->styles[1].declarations[0].value, "red");
  // An indented text after another statement is a plain text statement.
  EXPECT_FALSE(parse_venn("venn-beta\nset A\nstyle A fill: red\n  text x\n", std::nullopt));
}

TEST(VennLayout, PairsAndShapes) {
  auto empty = compile("venn-beta\n");
  ASSERT_TRUE(empty);
  // An empty diagram still writes the group for the sets, but no group for labels.
  EXPECT_NE(empty->svg.find("<g class=\"orvane-venn-sets\"></g>"), std::string::npos);
  EXPECT_EQ(empty->svg.find("orvane-venn-labels"), std::string::npos);
  auto one = compile("venn-beta\nset A\n");
  EXPECT_NE(one->svg.find("r=\"100\""), std::string::npos);
  // Touching circles for a union of size 0: centres 200 apart at radius 100.
  auto touch = compile("venn-beta\nset A\nset B\nunion A, B: 0\n");
  // The first centre is at 108, its radius of 100 plus 8 of space at the left; the second is 200
  // further on, at 308.
  EXPECT_NE(touch->svg.find("cx=\"108\""), std::string::npos);
  EXPECT_NE(touch->svg.find("cx=\"308\""), std::string::npos);
  // The union is as large as B, so B lies wholly within A. The overlap must still be drawn as an
  // element of its own, with the sorted names joined by a bar as its id.
  auto inside = compile("venn-beta\nset A: 40\nset B: 10\nunion A, B: 10\nstyle A, B stroke: red\n");
  ASSERT_TRUE(inside);
  EXPECT_NE(inside->svg.find("orvane-venn-overlap\" data-id=\"A|B\""), std::string::npos);
  // Seventy sets with just one union between them: most circles have no relation that would place
  // them.
  std::string many = "venn-beta\n";
  for (int i = 0; i < 70; ++i) many += "set s" + std::to_string(i) + "\n";
  many += "union s1, s2\n";
  auto grid = compile(many);
  ASSERT_TRUE(grid) << grid.error().message;
  EXPECT_TRUE(well_formed(grid->svg));
}

// A single union over 4000 sets must end in an error of its own and not in a very long
// computation. The conditional leaves out the comma before the first name, giving "union s0,s1,s2"
// and so on.
TEST(VennLayout, HostileUnionEndsWithTheWorkLimit) {
  std::string src = "venn-beta\n";
  std::string u = "union ";
  for (int i = 0; i < 4000; ++i) {
    src += "set s" + std::to_string(i) + "\n";
    u += (i ? ",s" : "s") + std::to_string(i);
  }
  src += u + "\n";
  auto r = compile(src, "{\"limit\": 100000000}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 0);
  EXPECT_EQ(r.error().message, "The venn diagram takes too much work to lay out.");
  EXPECT_EQ(r.error().kind, "venn");
}

TEST(VennRender, LanguagesFixture) {
  auto r = compile(orvane::testing::chart_data_file("venn", "languages.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"Programming languages", "Static typing", "Rust", "OCaml", "Go", "Java", "C++"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  // The text must hold the title without a quotation mark in front of it.
  EXPECT_EQ(text.find("\"Programming"), std::string::npos);
  // The closing quote in the pattern matters: without it the enclosing group, whose class is
  // orvane-venn-sets, would match too.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-venn-set\""), 3u);
  EXPECT_NE(r->svg.find("data-id=\"compiled|gc|static\" d=\"M"), std::string::npos);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-venn-overlap\""), 1u);
  EXPECT_NE(r->svg.find("font-size=\"13\" fill=\"color-contrast(var(--_bg) vs #FFFFFF, #000000)\""),
            std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::venn

namespace orvane::diagrams::venn {
namespace {

// Sizes may start with a point or a plus sign, but "5." with nothing after the point is a lexical
// error. The space before %% keeps the name C apart from the comment, so the set survives.
TEST(VennGrammar, NumbersColoursAndComments) {
  auto m = parse_venn(
      "venn-beta\n%%{ skipped }\nset A: .5 set B: +2\nset C %% note\nstyle A fill: #123456789, stroke: "
      "RGB(1, 2, 3)\n",
      std::nullopt);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->subsets[0].size, 0.5);
  EXPECT_EQ(m->subsets[1].size, 2);
  EXPECT_EQ(m->subsets[2].sets[0], "C");
  // A ninth hexadecimal digit starts the next token.
  EXPECT_EQ(m->styles[0].declarations[0].value, "#12345678 9");
  EXPECT_EQ(m->styles[0].declarations[1].value, "RGB(1, 2, 3)");
  auto bad = compile("venn-beta\nset A: 5.\n");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("Lexical error"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::venn
