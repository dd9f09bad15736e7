/*
 * Checks how sequence diagram source is cut into tokens. The helper flattens the token list into
 * one string, so a table row can compare kinds, texts and order at once. The rows show that the
 * same characters can become different tokens depending on what stands before or after them. Two
 * further tests look at the token list directly: one for where a lexical failure stops, one for a
 * very long line with many comment starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagrams/sequence/lexer.h"

namespace orvane::diagrams::sequence {
namespace {

// Tokens as "NAME=text" joined with "|".
std::string lex(std::string_view src) {
  std::string out;
  // Token text is copied in unescaped, so a line feed token shows up as a real line feed after
  // "NEWLINE=", and a token without text ends at the "=".
  for (const SequenceToken& t : tokenize_sequence(src)) {
    if (!out.empty()) out += '|';
    out += sequence_token_name(t.kind);
    out += '=';
    out += t.text;
  }
  return out;
}

TEST(SequenceLexer, TokenStreams) {
  struct Case {
    std::string_view src, tokens;
  };
  // A finished stream closes with an empty NEWLINE and then $end, even when the source already
  // ended in a line feed. INVALID comes in two forms: with text, as for "A<b", lexing goes on to
  // $end; with empty text it is the last token and no $end follows.
  const Case cases[] = {
      {"Alice->>Bob: Hi\n", "ACTOR=Alice|SOLID_ARROW=->>|ACTOR=Bob|TXT=: Hi|NEWLINE=\n|NEWLINE=|$end="},
      {"my-actor->>B: x\n", "ACTOR=my-actor|SOLID_ARROW=->>|ACTOR=B|TXT=: x|NEWLINE=\n|NEWLINE=|$end="},
      {"A-xB\n", "ACTOR=A|SOLID_CROSS=-x|ACTOR=B|NEWLINE=\n|NEWLINE=|$end="},
      {"A --x B\n", "ACTOR=A|DOTTED_CROSS=--x|ACTOR=B|NEWLINE=\n|NEWLINE=|$end="},
      {"A<<-->>B\n", "ACTOR=A|BIDIRECTIONAL_DOTTED_ARROW=<<-->>|ACTOR=B|NEWLINE=\n|NEWLINE=|$end="},
      {"A-|\\B\n", "ACTOR=A|SOLID_ARROW_TOP=-|\\|ACTOR=B|NEWLINE=\n|NEWLINE=|$end="},
      {"A//--B\n", "ACTOR=A|STICK_ARROW_TOP_REVERSE_DOTTED=//--|ACTOR=B|NEWLINE=\n|NEWLINE=|$end="},
      {"A ()-) B\n", "ACTOR=A|()=()|SOLID_POINT=-)|ACTOR=B|NEWLINE=\n|NEWLINE=|$end="},
      // Spaces and the line feed after "end" are skipped together.
      {"end   \n", "end=end|NEWLINE=|$end="},
      {"autonumber 10 5\n", "autonumber=autonumber|NUM=10|NUM=5|NEWLINE=\n|NEWLINE=|$end="},
      {"1.234 \n", "ACTOR=1.234|NEWLINE=\n|NEWLINE=|$end="},
      {"title: My title\n", "legacy_title=title: My title|NEWLINE=\n|NEWLINE=|$end="},
      {"title:My title\n", "ACTOR=title|TXT=:My title|NEWLINE=\n|NEWLINE=|$end="},
      {"participant A # comment\n", "participant=participant|ACTOR=A # comment|NEWLINE=\n|NEWLINE=|$end="},
      {"participant A # c: d\n", "participant=participant|ACTOR=A|NEWLINE=\n|NEWLINE=|$end="},
      {"participant A as B\n",
       "participant=participant|ACTOR=A|AS=as|restOfLine=B|NEWLINE=\n|NEWLINE=|$end="},
      {"participant A@{ type: database }\n",
       "participant=participant|ACTOR=A|CONFIG_START=@{|CONFIG_CONTENT= type: database "
       "|CONFIG_END=}|NEWLINE=\n|"
       "NEWLINE=|$end="},
      {"participant A@{ alias: X } as Y\n",
       "participant=participant|ACTOR=A|CONFIG_START=@{|CONFIG_CONTENT= alias: X |CONFIG_END=}|AS=as|"
       "restOfLine=Y|NEWLINE=\n|NEWLINE=|$end="},
      {"links ->>B: x\n", "ACTOR=links|SOLID_ARROW=->>|ACTOR=B|TXT=: x|NEWLINE=\n|NEWLINE=|$end="},
      {"link A: x\n", "link=link|ACTOR=A|TXT=: x|NEWLINE=\n|NEWLINE=|$end="},
      {"note left of A: x;y\n",
       "note=note|left_of=left of|ACTOR=A|TXT=: x|NEWLINE=;|ACTOR=y|NEWLINE=\n|NEWLINE=|$end="},
      {"loop Every 5 min # c\n", "loop=loop|restOfLine=Every 5 min |NEWLINE=\n|NEWLINE=|$end="},
      {"accTitle: The title\n", "acc_title=accTitle: |acc_title_value=The title|NEWLINE=\n|NEWLINE=|$end="},
      {"accDescr {\n a\n b }\n", "acc_descr_multiline_value=a\n b |NEWLINE=\n|NEWLINE=|$end="},
      // One character before "%%" starts a comment; a longer word keeps it.
      {"A%% trailing\n", "NEWLINE=\n|NEWLINE=|$end="},
      {"AB%%x\n", "ACTOR=AB%%x|NEWLINE=\n|NEWLINE=|$end="},
      {"%% only a comment\n", "NEWLINE=\n|NEWLINE=|$end="},
      // A line feed where a name is expected is the lexical failure.
      {"participant\n", "participant=participant|INVALID="},
      {"participant A<b\n", "participant=participant|INVALID=A<b|NEWLINE=\n|NEWLINE=|$end="},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.src), c.tokens) << c.src;
}

TEST(SequenceLexer, LexicalFailureTokenIsLast) {
  // The header and its line feed fill offsets 0 to 15 and "actor" 16 to 20, so 21 is the line feed
  // found where a name was expected. The valid message after it yields no tokens.
  const auto tokens = tokenize_sequence("sequenceDiagram\nactor\nA->>B: x\n");
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.back().kind, tok::lex_failure);
  EXPECT_EQ(tokens.back().pos, 21u);
}

TEST(SequenceLexer, LongCommentLinesStayLinear) {
  // Many comment starts on one line: the remembered line end keeps this
  // from rescanning the line for every "#".
  std::string src = "sequenceDiagram\n";
  // This gives one line of 80,000 characters. No time is measured, so a return to rescanning would
  // show only as a slow test, not as a failed check.
  for (int i = 0; i < 20000; ++i) src += "A # ";
  src += "\n";
  const auto tokens = tokenize_sequence(src);
  EXPECT_EQ(tokens.back().kind, tok::end);
}

}  // namespace
}  // namespace orvane::diagrams::sequence
