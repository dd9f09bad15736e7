/*
 * Tests the four railroad notations in the order the data takes: rule tables and tokens, grammar
 * and node tree, then the SVG. Token tests run the lexer on its own with the table of one
 * notation. Grammar tests parse into a node pool and write the tree of the first rule as a short
 * string, so an expected structure fits on one line of a table. Rendering tests use compile with
 * options or front matter and look for exact fragments of the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/railroad/railroad.h"

namespace orvane::diagrams::railroad {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Cuts a syntax error down to its last line that starts with Expecting, dropping whatever stands
// before it. The search includes the line break so that the word inside quoted source is not
// matched, and the + 1 then skips that break. A message without such a line, such as a lexical
// error, comes back whole.
std::string expectation(const std::string& message) {
  const std::size_t p = message.rfind("\nExpecting ");
  return p == std::string::npos ? message : message.substr(p + 1);
}

// The parser delivers its output in two places: rules and nodes go into the diagram passed by
// reference, while the title and any error come back in the result. Keeping both together lets a
// test look at either one.
struct Parsed {
  RailroadDiagram diagram;
  std::expected<ParsedGrammar, CompileError> result;
};

Parsed parse(RailroadNotation n, const std::string& src) {
  Parsed p;
  p.result = parse_railroad_grammar(src, n, p.diagram);
  return p;
}

// The rule's root written out: Kind(children) with leaf texts.
std::string shape(const RailroadDiagram& d, std::uint32_t root) {
  // Iterative walk: each entry is a node or a closing mark.
  std::string out;
  // The second number says what to do when the entry is popped: 0 writes a node, 1 a closing
  // bracket, 2 a comma. For the two marks the node index is an unused 0.
  std::vector<std::pair<std::uint32_t, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [n, state] = stack.back();
    stack.pop_back();
    if (state == 1) {
      out += ')';
      continue;
    }
    if (state == 2) {
      out += ',';
      continue;
    }
    const RailroadNode& node = d.nodes[n];
    // Indexed by the numeric value of NodeTag, so the order here must follow the enum. A tag added
    // in the middle of the enum would shift the names after it.
    static const char* names[] = {"Choice", "NT", "Opt", "Rep", "Seq", "Sp", "T"};
    out += names[static_cast<int>(node.tag)];
    // An open end is stored as infinity. Converting that to int is undefined behaviour, so the
    // value is tested before the cast.
    if (node.tag == NodeTag::Repeat) {
      out += '{';
      out += std::isfinite(node.min) ? std::to_string(static_cast<int>(node.min)) : "inf";
      out += ',';
      out += std::isfinite(node.max) ? std::to_string(static_cast<int>(node.max)) : "inf";
      out += '}';
    }
    // Only childless nodes print their text, for example NT:b. The text of a node that has
    // children does not appear in the shape.
    if (node.children.empty()) {
      out += ':' + node.text;
      continue;
    }
    out += '(';
    stack.emplace_back(0, 1);
    // The stack is last in, first out, so the closing bracket goes in first and the children
    // follow from last to first. Each comma is pushed after its child and so comes out before it.
    // For a sequence of a and b the pushes are bracket, b, comma, a, which reads back as
    // (NT:a,NT:b).
    for (std::size_t i = node.children.size(); i-- > 0;) {
      stack.emplace_back(node.children[i], 0);
      if (i > 0) stack.emplace_back(0, 2);
    }
  }
  return out;
}

// Failures are returned as text rather than asserted, so a table test that expected a shape prints
// the parser's message in the mismatch. Only the first rule is looked at, and the empty check
// keeps the access to it valid.
std::string root_shape(RailroadNotation n, const std::string& header, const std::string& rule) {
  Parsed p = parse(n, header + "\n" + rule + "\n");
  if (!p.result) return "error: " + expectation(p.result.error().message);
  if (p.diagram.rules.empty()) return "no rules";
  return shape(p.diagram, p.diagram.rules[0].root);
}

TEST(RailroadLexer, Tokens) {
  // The expected names are those in the rule table. Blanks and comments produce no token and so
  // don't appear.
  struct Case {
    RailroadNotation notation;
    const char* text;
    std::vector<std::string> names;
  };
  // Several cases sit on a boundary between two rules. The text railroad-betax is a plain name,
  // while titles splits into the title keyword and a name. In ABNF a semicolon right before the
  // line end is a token, but one followed by text starts a comment. An EBNF comment that is not
  // closed falls back to a bracket, a star and names. In the repeat case, 3 alone is an exact
  // count, while 3*, * and 2*4 are ranges.
  const Case cases[] = {
      {RailroadNotation::Railroad, "railroad-beta%%x\n", {"railroad-beta"}},
      {RailroadNotation::Railroad, "railroad-betax sequences", {"RR_ID", "RR_ID"}},
      {RailroadNotation::Railroad, "titles", {"TITLE", "RR_ID"}},
      {RailroadNotation::Abnf, "%x41-5A", {"ABNF_NUMVAL"}},
      {RailroadNotation::Abnf,
       "3* * 3 2*4",
       {"ABNF_REPEAT", "ABNF_REPEAT", "ABNF_EXACT_REPEAT", "ABNF_REPEAT"}},
      {RailroadNotation::Abnf, "a ;\nb ; note", {"ABNF_RULENAME", ";", "ABNF_RULENAME"}},
      {RailroadNotation::Ebnf, "? letters ? ? ?", {"EBNF_SPECIAL_SEQUENCE", "?", "?"}},
      {RailroadNotation::Ebnf, "(* never closed", {"(", "*", "EBNF_ID", "EBNF_ID"}},
      {RailroadNotation::Ebnf, "(* note *) a", {"EBNF_ID"}},
      {RailroadNotation::Peg, "a <- 'x' # note\n/ .", {"PEG_ID", "<-", "PEG_STRING", "/", "."}},
  };
  for (const Case& c : cases) {
    const auto& table = railroad_rules(c.notation);
    auto toks = util::tokenize_with_rules(c.text, table, "railroad");
    ASSERT_TRUE(toks) << c.text;
    std::vector<std::string> names;
    for (const auto& t : *toks)
      if (t.rule != util::kEndRule) names.emplace_back(table[t.rule].name);
    EXPECT_EQ(names, c.names) << c.text;
  }
  // Both texts fail inside the lexer: the first is a range without its upper end, and the second
  // holds a form feed, which is not accepted as blank space.
  for (auto [n, text] :
       {std::pair{RailroadNotation::Abnf, "%x41-"}, {RailroadNotation::Railroad, "a \f b"}}) {
    auto toks = util::tokenize_with_rules(text, railroad_rules(n), "railroad");
    ASSERT_FALSE(toks) << text;
    EXPECT_TRUE(toks.error().message.starts_with("Lexical error on line 1. Unrecognized text.")) << text;
  }
}

TEST(RailroadGrammar, RootsOfEachNotation) {
  using N = RailroadNotation;
  struct Case {
    N n;
    const char* header;
    const char* rule;
    const char* shape;
  };
  // Groups and choices with one member collapse into that member, so (b) is just NT:b. In ABNF,
  // *1b becomes an option, 1w stays a repeat of exactly one, and 5*2z keeps its reversed bounds as
  // written. ABNF strings keep a backslash as it is, whereas the function notation decodes the tab
  // escape. A PEG predicate becomes one special leaf; an operand that is more than a leaf, as in
  // &x+, is shortened to &(...). In EBNF the star in a - b* covers the whole exception, not just
  // b.
  const Case cases[] = {
      {N::Railroad, "railroad-beta", "r = choice(terminal('a'));", "T:a"},
      {N::Railroad, "railroad-beta", "r = sequence(nonterminal(\"x\"), zeroOrMore(special('s')));",
       "Seq(NT:x,Rep{0,inf}(Sp:s))"},
      {N::Railroad, "railroad-beta", "r = optional(oneOrMore(terminal('a\\tb')));",
       "Opt(Rep{1,inf}(T:a\tb))"},
      {N::Peg, "railroad-peg-beta", "a <- b;", "NT:b"},
      {N::Peg, "railroad-peg-beta", "a <- (b);", "NT:b"},
      {N::Peg, "railroad-peg-beta", "a <- !b &'x' !. &x+ / c? d*;",
       "Choice(Seq(Sp:!b,Sp:&\"x\",Sp:!.,Sp:&(...)),Seq(Opt(NT:c),Rep{0,inf}(NT:d)))"},
      {N::Abnf, "railroad-abnf-beta", "r = 3b\n;", "Rep{3,3}(NT:b)"},
      {N::Abnf, "railroad-abnf-beta", "r = *1b 1*x 2*3y 5*2z 1w\n;",
       "Seq(Opt(NT:b),Rep{1,inf}(NT:x),Rep{2,3}(NT:y),Rep{5,2}(NT:z),Rep{1,1}(NT:w))"},
      {N::Abnf, "railroad-abnf-beta", "r = \"a\\\" / [%x41-5A] / (c d)\n;",
       "Choice(T:a\\,Opt(T:%x41-5A),Seq(NT:c,NT:d))"},
      {N::Ebnf, "railroad-ebnf-beta", "r = a b;", "Seq(NT:a,NT:b)"},
      {N::Ebnf, "railroad-ebnf-beta", "r = a, b;", "Seq(NT:a,NT:b)"},
      {N::Ebnf, "railroad-ebnf-beta", "r ::= a - b*;", "Rep{0,inf}(Seq(NT:a,T:-,NT:b))"},
      {N::Ebnf, "railroad-ebnf-beta", "r = [a | b] {c} (d) ? spec ? e?*;",
       "Seq(Opt(Choice(NT:a,NT:b)),Rep{0,inf}(NT:c),NT:d,Sp:spec,Rep{0,inf}(Opt(NT:e)))"},
  };
  for (const Case& c : cases) EXPECT_EQ(root_shape(c.n, c.header, c.rule), c.shape) << c.rule;
}

TEST(RailroadGrammar, Errors) {
  using N = RailroadNotation;
  struct Case {
    N n;
    const char* src;
    const char* message;
  };
  // In the ABNF case with a note, the semicolon before the note opens a comment and does not end
  // the rule. The rule therefore runs on to the next line, takes s as another name and stops at
  // the equals sign. Word operators such as choice cannot name a rule, and a title is accepted
  // before the rules but not after them.
  const Case cases[] = {
      {N::Railroad, "railroad-beta\nr = ;", "Expecting an expression but found `;`."},
      {N::Railroad, "railroad-beta\nr = sequence();", "Expecting an expression but found `)`."},
      {N::Railroad, "railroad-beta\nr = choice(terminal('a'),);", "Expecting an expression but found `)`."},
      {N::Railroad, "railroad-beta\nchoice = terminal('x');",
       "Expecting token of type 'RR_ID' but found `choice`."},
      {N::Railroad, "railroad-beta\nr = terminal(x);", "Expecting token of type 'RR_STRING' but found `x`."},
      {N::Railroad, "railroad-beta\nr = optional(terminal('a'), terminal('b'));",
       "Expecting token of type ')' but found `,`."},
      {N::Railroad, "railroad-beta\nr = terminal('a');\ntitle Late",
       "Expecting token of type 'RR_ID' but found `title Late`."},
      {N::Peg, "railroad-peg-beta\na <- ;",
       "Expecting a literal, a name, a dot, or an opening parenthesis but found `;`."},
      {N::Peg, "railroad-peg-beta\na <- !!b;",
       "Expecting a literal, a name, a dot, or an opening parenthesis but found `!`."},
      {N::Peg, "railroad-peg-beta\na <- b*?;", "Expecting token of type ';' but found `?`."},
      {N::Peg, "railroad-peg-beta\na <- (b;", "Expecting token of type ')' but found `;`."},
      {N::Peg, "railroad-peg-beta\na <- b);", "Expecting token of type ';' but found `)`."},
      {N::Abnf, "railroad-abnf-beta\nr = \n;",
       "Expecting a string, a number, a name, or an opening bracket but found `;`."},
      {N::Abnf, "railroad-abnf-beta\nr = a ; note\ns = b\n;", "Expecting token of type ';' but found `=`."},
      {N::Abnf, "railroad-abnf-beta\nr = [a\n;", "Expecting token of type ']' but found `;`."},
      {N::Abnf, "railroad-abnf-beta\nr =/ a\n;",
       "Expecting a string, a number, a name, or an opening bracket but found `/`."},
      {N::Ebnf, "railroad-ebnf-beta\nr = ;",
       "Expecting a terminal, a name, or an opening bracket but found `;`."},
      {N::Ebnf, "railroad-ebnf-beta\nr x;", "Expecting token of type '::=' but found `x`."},
      {N::Ebnf, "railroad-ebnf-beta\nr = { a ;", "Expecting token of type '}' but found `;`."},
      {N::Ebnf, "railroad-ebnf-beta\nr = | a;",
       "Expecting a terminal, a name, or an opening bracket but found `|`."},
      {N::Ebnf, "railroad-ebnf-beta\nr = a.", "Lexical error on line 2. Unrecognized text."},
      {N::Ebnf, "RAILROAD-EBNF-BETA\nr = a;",
       "Expecting token of type 'railroad-ebnf-beta' but found `RAILROAD-EBNF-BETA`."},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.n, std::string(c.src) + "\n");
    ASSERT_FALSE(p.result) << c.src;
    // Compares the beginning only, since a lexical error carries more text after the part listed
    // in the table.
    EXPECT_TRUE(expectation(p.result.error().message).starts_with(c.message)) << p.result.error().message;
    EXPECT_EQ(p.result.error().code, 2);
    EXPECT_EQ(p.result.error().kind, "railroad");
  }
}

TEST(RailroadGrammar, LeadingStatementsAndHeaders) {
  Parsed p = parse(RailroadNotation::Abnf,
                   "railroad-abnf-beta\ntitle \"a\\b\"\naccTitle: Acc\naccDescr {\n  one\n\n   two\n}\n");
  ASSERT_TRUE(p.result);
  EXPECT_EQ(p.result->title, "a\\b");  // ABNF drops the quotes only
  EXPECT_TRUE(p.diagram.rules.empty());
  // Unlike ABNF, this notation decodes escapes in a quoted title, so the backslash and t turn into
  // a real tab.
  Parsed q = parse(RailroadNotation::Railroad, "railroad-beta\ntitle 'a\\tb'\n");
  ASSERT_TRUE(q.result);
  EXPECT_EQ(q.result->title, "a\tb");

  auto r = compile("railroad-ebnf-beta\naccDescr {\n    first\n\n      second\n}\nr = a;\n");
  ASSERT_TRUE(r) << r.error().message;
  // The description lines lose their different indents and the blank line between them is dropped,
  // leaving two lines joined by one break.
  EXPECT_NE(r->svg.find("first\nsecond"), std::string::npos);
  // Detection folds case; the header check accepts it, the lexer does not.
  auto caps = compile("RAILROAD-EBNF-BETA\nr = a;\n");
  ASSERT_FALSE(caps);
  EXPECT_NE(caps.error().message.find("'railroad-ebnf-beta'"), std::string::npos);
  // The glued word gets past detection, but the lexer reads it as a single name, so the error
  // comes from the parser and quotes the whole word.
  auto glued = compile("railroad-betax\n");
  ASSERT_FALSE(glued);
  EXPECT_NE(glued.error().message.find("found `railroad-betax`"), std::string::npos);
  EXPECT_TRUE(compile("\n\n   railroad-beta\nr = terminal('a');\n"));
}

TEST(RailroadGrammar, NoKeywordFound) {
  const util::ConfigValue config;
  const std::optional<std::string> none;
  CompileContext c2{config, "railroad-zzz\n", 0, none, 0};
  auto r = compile_railroad(c2, DiagramOptions{}, text::UrlPolicy{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No railroad diagram keyword found.");
  EXPECT_EQ(r.error().code, 2);
  EXPECT_EQ(r.error().kind, "railroad");
  EXPECT_EQ(r.error().line, 0u);
}

TEST(RailroadRender, RealGrammars) {
  struct Case {
    const char* file;
    std::vector<const char*> labels;
    std::size_t rules;
  };
  const Case cases[] = {
      {"json.ebnf.txt",
       {"JSON", "value", "object", "member", "true", "any code point except quote or backslash"},
       13},
      {"uri.abnf.txt", {"URI syntax", "hier-part", "%x41-5A", "dec-octet", "//"}, 10},
      {"arithmetic.peg.txt", {"Arithmetic", "Sum", "Product", "!.", "&\"-\"", "Digit"}, 8},
  };
  for (const Case& c : cases) {
    const std::string src = chart_data_file("railroad", c.file);
    ASSERT_FALSE(src.empty()) << c.file;
    auto r = compile(src);
    ASSERT_TRUE(r) << c.file << ": " << r.error().message;
    std::string text;
    ASSERT_TRUE(well_formed(r->svg, &text)) << c.file;
    for (const char* l : c.labels) EXPECT_NE(text.find(l), std::string::npos) << l << " in " << c.file;
    EXPECT_EQ(count_of(r->svg, "<g class=\"orvane-rule\""), c.rules) << c.file;
    // The narrow pass is kept only when it is narrower.
    auto narrow = compile(src, R"({"maxWidth": 300})");
    ASSERT_TRUE(narrow);
    EXPECT_TRUE(well_formed(narrow->svg));
    // Equality is allowed because the first drawing stays when wrapping does not make it narrower.
    EXPECT_LE(narrow->width, r->width) << c.file;
  }
}

TEST(RailroadRender, NarrowPassWrapsSequences) {
  std::string src = "railroad-beta\nr = sequence(";
  // Builds twelve terminals, word0 to word11, with a separator before each one but the first. In a
  // single row they are far wider than 300, so the second pass has something to wrap.
  for (int i = 0; i < 12; ++i)
    src += std::string(i ? ", " : "") + "terminal('word" + std::to_string(i) + "')";
  src += ");\n";
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->svg.find("l7,3.5l-7,3.5z"), std::string::npos);  // no row connector arrows
  auto narrow = compile(src, R"({"maxWidth": 300})");
  ASSERT_TRUE(narrow);
  EXPECT_LT(narrow->width, wide->width);
  EXPECT_NE(narrow->svg.find("l7,3.5l-7,3.5z"), std::string::npos);
  // Without maxWidth, or with 0, only the first drawing is made.
  EXPECT_EQ(compile(src, R"({"maxWidth": 0})")->svg, wide->svg);
}

TEST(RailroadRender, LeavesLoopsAndSettings) {
  // Each item aims at one drawing rule. A terminal made of blanks shows them as visible marks, and
  // 2*x, 3y, *5z and 2*4w get the labels ≥2, 3×, ≤5 and 2–4. The repeat 1v gets no label, which
  // makes four counts rather than five. Only "a  b" needs its spaces preserved, because the blank
  // terminal no longer contains real ones.
  auto r = compile("railroad-abnf-beta\nr = \"a\" \"   \" 2*x 3y *5z 2*4w 1v \"a  b\"\n;\n");
  ASSERT_TRUE(r) << r.error().message;
  // A terminal "a" at 14px: width 34, box height 30.
  EXPECT_NE(r->svg.find("width=\"34\" height=\"30\" rx=\"15\""), std::string::npos);
  EXPECT_NE(r->svg.find(">␣␣␣</text>"), std::string::npos);
  for (const char* label : {">≥2</text>", ">3×</text>", ">≤5</text>", ">2–4</text>"})
    EXPECT_NE(r->svg.find(label), std::string::npos) << label;
  EXPECT_EQ(count_of(r->svg, "orvane-count"), 4u);
  EXPECT_EQ(count_of(r->svg, "xml:space=\"preserve\""), 1u);

  auto plain = compile("railroad-beta\nr = terminal('a');\n");
  ASSERT_TRUE(plain);
  // The box is 34 wide and runs from x = 28 to 62. A straight line of 12 leads into it from 16 and
  // another leads out to 74, both at height 53.
  EXPECT_NE(plain->svg.find("d=\"M16,53H28M62,53H74\""), std::string::npos);
  EXPECT_EQ(plain->svg.find("<path class=\"orvane-marker\""), std::string::npos);

  // Settings come from front matter here. The negative marker radius must not make the compile
  // fail, and the ampersand in the name must be escaped inside the attribute.
  auto styled = compile(
      "---\nconfig:\n  railroad:\n    strokeWidth: 3\n    showMarkers: false\n    markerRadius: -1\n---\n"
      "railroad-beta\nr = sequence(terminal('a'), nonterminal('b&c'));\n");
  ASSERT_TRUE(styled);
  EXPECT_EQ(count_of(styled->svg, "stroke-width=\"3\""), 3u);
  EXPECT_EQ(styled->svg.find("orvane-start"), std::string::npos);
  EXPECT_NE(styled->svg.find("data-id=\"b&amp;c\""), std::string::npos);

  // A diagram without rules is still valid. Its rules group is left out, and the width comes from
  // the title alone: 12 * 9.6 = 115.2, plus 16, is 131.2, which rounds up to 132.
  auto titled = compile("---\ntitle: Only a title\n---\nrailroad-beta\n");
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->svg.find("orvane-rules"), std::string::npos);
  EXPECT_NE(titled->svg.find("Only a title"), std::string::npos);
  EXPECT_EQ(titled->width, 132);  // 12 characters of 9.6 plus twice the padding, rounded up
  EXPECT_EQ(titled->height, 40);
  // A title keyword with no text after it does not replace the title from the front matter.
  auto kept = compile("---\ntitle: Front\n---\nrailroad-beta\ntitle\n");
  ASSERT_TRUE(kept);
  EXPECT_NE(kept->svg.find("Front"), std::string::npos);
}

TEST(RailroadRender, DeepNestingDoesNotRecurse) {
  // Deep enough that one call per level could exhaust the call stack. The brackets strain the
  // parser alone, since a group of one collapses into its content. The 10,000 nested optional
  // calls produce real nodes, so layout and drawing have to cope with the depth as well.
  const int depth = 20000;
  std::string src = "railroad-ebnf-beta\nr = ";
  src += std::string(depth, '(');
  src += "a";
  src += std::string(depth, ')');
  src += ";\n";
  auto r = compile(src, R"({"limit": 100000})");
  ASSERT_TRUE(r) << r.error().message;
  std::string rr = "railroad-beta\nr = ";
  for (int i = 0; i < depth / 2; ++i) rr += "optional(";
  rr += "terminal('x')" + std::string(depth / 2, ')') + ";\n";
  auto deep = compile(rr, R"({"limit": 1000000, "outputLimit": 100000000})");
  ASSERT_TRUE(deep) << deep.error().message;
  EXPECT_TRUE(well_formed(deep->svg));
}

}  // namespace
}  // namespace orvane::diagrams::railroad
