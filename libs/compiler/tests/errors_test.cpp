// Compile error positions, excerpts and the shared message forms.
#include "error/errors.h"

#include <gtest/gtest.h>

namespace orvane::error {
namespace {

TEST(LineColumn, PositionsAndExcerpts) {
  struct Case {
    std::string_view source;
    std::size_t offset;
    std::uint32_t line, column;
    std::string_view excerpt;
  };
  const Case cases[] = {
      {"ab\ncd", 4, 2, 2, "cd\n-^"},
      {"ab\ncd", 0, 1, 1, "ab\n^"},
      {"ab\ncd", 99, 2, 3, "cd\n--^"},
      {"a\xC3\xA9z", 2, 1, 2, "a\xC3\xA9z\n-^"},                 // inside é: moved back
      {"\xF0\x9F\x98\x80x", 4, 1, 3, "\xF0\x9F\x98\x80x\n--^"},  // astral adds 2
      {"a\r\nb", 3, 2, 1, "b\n^"},                               // only LF ends lines
      // The end of the text after its last line break is on that last line,
      // not on the one the break would begin.
      {"ab\ncd\n", 6, 2, 3, "cd\n--^"},
      {"ab\ncd\n\n\r\n", 99, 2, 3, "cd\n--^"},
      {"ab\n\n", 3, 2, 1, "\n^"},  // a blank line before the end is still a line
      {"\n\n", 2, 1, 1, "\n^"},
  };
  for (const auto& c : cases) {
    LineColumn lc = line_column_at(c.source, c.offset);
    EXPECT_EQ(lc.line, c.line) << c.source;
    EXPECT_EQ(lc.column, c.column) << c.source;
    EXPECT_EQ(lc.excerpt, c.excerpt) << c.source;
  }
}

TEST(ParseErrors, ParseAndLexicalForms) {
  CompileError p = parse_error_at_line("pie", "pie\nx y", 6, "Expecting x", false);
  EXPECT_EQ(p.message, "Parse error on line 2:\nx y\n--^\nExpecting x");
  EXPECT_EQ(p.code, 2);
  EXPECT_EQ(*p.kind, "pie");
  EXPECT_EQ(p.line, 2u);
  EXPECT_EQ(p.column, 3u);
  CompileError l = parse_error_at_line("pie", "?x", 0, "ignored", true);
  EXPECT_EQ(l.message, "Lexical error on line 1. Unrecognized text.\n?x\n^");
}

TEST(JsonMessages, PositionSuffixAndContext) {
  EXPECT_EQ(json_syntax_error("{\r\n\"a\"", 3, "Expected ':' after property name"),
            "Expected ':' after property name in JSON at position 3 (line 2 column 1)");
  EXPECT_EQ(json_syntax_error("", 0, "X"), "X in JSON at position 0 (line 1 column 1)");
  EXPECT_EQ(json_unexpected_token_error("[1,", 3), "Unexpected end of JSON input");
  EXPECT_EQ(json_unexpected_token_error("[\"a\" \"b\"]", 5),
            "Unexpected string in JSON at position 5 (line 1 column 6)");
  EXPECT_EQ(json_unexpected_token_error("[x]", 1), "Unexpected token 'x', \"[x]\" is not valid JSON");
  const std::string long_text = "{\"aaaaaaaaaaaaaaaaaaaa\": x, \"bbbbbbbbbbbbbbbbbbbbbbbb\": 1}";
  EXPECT_EQ(json_unexpected_token_error(long_text, long_text.find('x')),
            "Unexpected token 'x', ...\"aaaaaaa\": x, \"bbbbbb\"... is not valid JSON");
  EXPECT_EQ(json_unexpected_token_error("{\"k\": 1, \"more\": 2, x}", 2),
            "Unexpected token 'k', \"{\"k\": 1, \"mo\"... is not valid JSON");
  EXPECT_EQ(json_unexpected_token_error("{\"k\": 1, \"more\": 22, x}", 21),
            "Unexpected token 'x', ...\"ore\": 22, x}\" is not valid JSON");
}

TEST(JsonMessages, ContextNeverSplitsASurrogatePair) {
  // The context window starts in the middle of the emoji's two units.
  const std::string text =
      "[\"\xF0\x9F\x98\x80"
      "abcdef\", x, 1, 2, 3, 4, 5]";
  const std::string m = json_unexpected_token_error(text, text.find('x'));
  EXPECT_NE(m.find("\xEF\xBF\xBD"), std::string::npos) << m;  // U+FFFD in place of the half
}

TEST(UsecaseMessages, CountsCarriageReturnLineFeedOnce) {
  const std::string src = "a\r\nbb cc";
  std::vector<UsecaseToken> tokens{{0, 1, 1}, {6, 8, 2}};
  UsecaseParserState st{src, &tokens, 1};
  CompileError e = expecting_token_of_type_error(st, "ACTOR");
  EXPECT_EQ(e.message,
            "Error parsing usecase diagram: Expecting token of type --> ACTOR <-- but found --> 'cc' <-- at "
            "line 2, "
            "column 4 [6,8)");
  EXPECT_EQ(e.line, 2u);
  EXPECT_EQ(e.column, 4u);
  EXPECT_EQ(*e.kind, "usecase");
  EXPECT_TRUE(e.excerpt.empty());
  CompileError s = usecase_token_sequences_error(st, {"ACTOR", "USECASE"});
  EXPECT_EQ(
      s.message.substr(0, s.message.find(" at line")),
      "Error parsing usecase diagram: Expecting: one of these possible Token sequences:\n  1. [ACTOR]\n  2. "
      "[USECASE]\nbut found: 'cc'");
  st.cursor = 5;  // past the end: the end position
  EXPECT_NE(expecting_token_of_type_error(st, "EOF").message.find("[8,8)"), std::string::npos);
}

}  // namespace
}  // namespace orvane::error
