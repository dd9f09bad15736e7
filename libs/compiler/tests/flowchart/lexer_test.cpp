/*
 * Runs the flowchart tokenizer on short sources and compares the tokens, written out as one line
 * of kind names and texts, with expected strings. Most of the behaviour is held in one table,
 * where a helper joins the tokens so that a case stays a plain pair of strings. Separate tests
 * check how quoted shape data is rewritten, that the kind names and the kind count agree, and that
 * very long runs of one character do not make the look-ahead quadratic.
 */
#include "diagrams/flowchart/lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::diagrams::flowchart {
namespace {

// Kind names and texts joined: "NODE_STRING:A LINK:--> ...".
std::string lex(std::string_view src) {
  const FlowTokens t = tokenize_flowchart(src);
  std::string out;
  for (const auto& tok : t.tokens) {
    if (!out.empty()) out.push_back(' ');
    out += token_name(tok.kind);
    // Tokens without text, such as EOF and $end, show their name alone.
    if (!tok.text.empty()) {
      out.push_back(':');
      out += tok.text;
    }
  }
  return out;
}

TEST(FlowLexer, TokenTable) {
  struct Case {
    std::string_view src, want;
  };
  // Several rows pin choices that are easy to break. In "A -- go-->B" the o goes to the arrow and
  // leaves the edge text "g", while in "go-->B" the node keeps its whole name. Keywords count as
  // whole words, so "ends" is a node string. After INVALID nothing follows, not even $end. In
  // "A->B" the B after ">" is read as shape text, so the source ends with $end and no EOF.
  const Case cases[] = {
      {"A-->B", "NODE_STRING:A LINK:--> NODE_STRING:B EOF $end"},
      {"A -- text --> B", "NODE_STRING:A START_LINK: --  EDGE_TEXT:text LINK: -->  NODE_STRING:B EOF $end"},
      {"x-->B", "LINK:x--> NODE_STRING:B EOF $end"},
      {"A -- go-->B", "NODE_STRING:A START_LINK: --  EDGE_TEXT:g LINK:o--> NODE_STRING:B EOF $end"},
      {"go-->B", "NODE_STRING:go LINK:--> NODE_STRING:B EOF $end"},
      {"A-. a.b .->B", "NODE_STRING:A START_LINK:-.  EDGE_TEXT:a INVALID"},
      {"a=b", "NODE_STRING:a INVALID"},
      {"graph TD\n", "GRAPH:graph DIR: TD NEWLINE:\n EOF $end"},
      {"graph\nA", "GRAPH:graph NODIR:\n NODE_STRING:A EOF $end"},
      {"graph A", "GRAPH:graph INVALID"},
      {"graph td", "GRAPH:graph INVALID"},
      {"graph TD\ngraph", "GRAPH:graph DIR: TD NEWLINE:\n GRAPH:graph EOF $end"},
      {"A-->B direction LR", "direction_lr:A-->B direction LR EOF $end"},
      {"style A fill:red,direction LR", "STYLE:style direction_lr: A fill:red,direction LR EOF $end"},
      {"e1@-->B", "LINK_ID:e1@ LINK:--> NODE_STRING:B EOF $end"},
      {"end\n\nA", "end:end\n\n NODE_STRING:A EOF $end"},
      {"café", "NODE_STRING:caf UNICODE_TEXT:é EOF $end"},
      {"→", "INVALID"},
      {"\"\"", "EOF $end"},
      {"click A call fn(1, 2)", "CLICK:A CALLBACKNAME:fn CALLBACKARGS:1, 2 EOF $end"},
      {"accDescr {\n two lines\n}", "acc_descr_multiline_value:two lines\n EOF $end"},
      {"A-x", "NODE_STRING:A-x EOF $end"},
      {"A->B", "NODE_STRING:A MINUS:- TAGEND:> TEXT:B $end"},
      {"o--o x--x <==> ~~~", "LINK:o--o  LINK:x--x  LINK:<==>  LINK:~~~ EOF $end"},
      {"classify ends graphs",
       "NODE_STRING:classify SPACE:  NODE_STRING:ends SPACE:  NODE_STRING:graphs EOF $end"},
      {"A[(db)] B([s]) C[[r]] D(((c)))",
       "NODE_STRING:A CYLINDERSTART:[( TEXT:db CYLINDEREND:)] SPACE:  NODE_STRING:B STADIUMSTART:([ TEXT:s "
       "STADIUMEND:]) SPACE:  NODE_STRING:C SUBROUTINESTART:[[ TEXT:r SUBROUTINEEND:]] SPACE:  NODE_STRING:D "
       "DOUBLECIRCLESTART:((( TEXT:c DOUBLECIRCLEEND:))) EOF $end"},
      {"A[/t\\] B[\\t/]",
       "NODE_STRING:A TRAPSTART:[/ TEXT:t TRAPEND:\\] SPACE:  NODE_STRING:B INVTRAPSTART:[\\ "
       "TEXT:t INVTRAPEND:/] EOF $end"},
      {"accTitle: Hi there\n", "acc_title:accTitle:  acc_title_value:Hi there NEWLINE:\n EOF $end"},
      {"A:::c", "NODE_STRING:A STYLE_SEPARATOR:::: NODE_STRING:c EOF $end"},
  };
  for (const auto& c : cases) EXPECT_EQ(lex(c.src), c.want) << c.src;
}

TEST(FlowLexer, QuotedShapeDataIsRewritten) {
  // A line break inside the quotes, together with the indentation after it, becomes "<br/>". The
  // quotes and the unquoted parts arrive as ShapeData tokens of their own, the first of them
  // empty.
  const FlowTokens t = tokenize_flowchart("@{ label: \"a\n   b\" }");
  std::vector<std::string> texts;
  for (const auto& tok : t.tokens)
    if (tok.kind == FlowTokenKind::ShapeData) texts.emplace_back(tok.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"", " label: ", "\"", "a<br/>b", "\"", " "}));
}

TEST(FlowLexer, TokenNamesCoverEveryKind) {
  EXPECT_EQ(token_name(FlowTokenKind::End), "$end");
  EXPECT_EQ(token_name(FlowTokenKind::EllipseEnd), "-)");
  EXPECT_EQ(token_name(FlowTokenKind::Eof), "EOF");
  // Ties the count to Eof being the last kind. A kind added after Eof without a change to
  // kFlowTokenKinds breaks this.
  EXPECT_EQ(static_cast<std::size_t>(FlowTokenKind::Eof) + 1, kFlowTokenKinds);
}

// Long runs the look-ahead rules revisit stay linear (no time-out under
// the test's default time).
TEST(FlowLexer, LongLinesStayLinear) {
  // Each input makes a rule look far ahead before it can decide. Rescanning the rest from each of
  // 200000 positions would take about 20,000,000,000 steps, so a quadratic rule shows up as a
  // time-out and not as a failed comparison.
  std::string line(200000, ' ');
  line += "direction";
  std::string word(200000, 'a');
  word += "@";
  for (const std::string& s :
       {line, word, std::string(200000, '-') + "x", "A -- " + std::string(200000, ' ')}) {
    const FlowTokens t = tokenize_flowchart(s);
    ASSERT_FALSE(t.tokens.empty());
  }
}

}  // namespace
}  // namespace orvane::diagrams::flowchart
