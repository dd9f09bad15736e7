// The use-case lexer: keywords and words, arrows, stereotypes, strings,
// JSON literals and the two lexing errors.
#include <gtest/gtest.h>

#include "diagrams/usecase/usecase.h"

namespace orvane::diagrams::usecase {
namespace {

// Turns a source into a space-separated list of token names. A lexing error is returned as text,
// so in the table it shows up as an ordinary mismatch.
std::string kinds(std::string_view src) {
  auto t = tokenize_usecase(src);
  if (!t) return "error: " + t.error().message;
  std::string out;
  for (const auto& tok : *t) {
    // Kind 0 is end of input; stopping here keeps the closing tokens out of the expected strings.
    if (tok.kind == 0) break;
    if (!out.empty()) out += ' ';
    out += usecase_token_name(tok.kind);
  }
  return out;
}

TEST(UseCaseLexer, TokenSequences) {
  struct Case {
    std::string_view src, expected;
  };
  // "actor" is a keyword only in lower case, whereas include and extend match in any case.
  // "user-name" is one token but "actor-x" splits after the keyword. "--o" is a circle arrow, yet
  // "---o" is a plain line followed by a word. A bare %% at the end of a line is two PERCENT
  // tokens, not a comment. A brace inside a JSON string does not close the literal. accTitle is
  // special only at the start of a line, and CRLF makes one NEWLINE.
  const Case cases[] = {
      {"actor Actor actors", "ACTOR IDENTIFIER IDENTIFIER"},
      {"Include EXTEND includes", "INCLUDE EXTEND IDENTIFIER"},
      {"user-name actor-x a--b",
       "CSS_IDENTIFIER ACTOR DASH IDENTIFIER IDENTIFIER MARKERLESS_SOLID IDENTIFIER"},
      {"A-->B", "IDENTIFIER FORWARD_SOLID IDENTIFIER"},
      {"----> <-- <---- --o o-- --x x-- --|> ..> -- ---",
       "FORWARD_SOLID BACKWARD_SOLID BACKWARD_SOLID FORWARD_CIRCLE BACKWARD_CIRCLE FORWARD_CROSS "
       "BACKWARD_CROSS "
       "GENERALIZATION DEPENDENCY_ARROW MARKERLESS_SOLID MARKERLESS_SOLID"},
      {"---o", "MARKERLESS_SOLID IDENTIFIER"},
      {"<<include>>", "STEREOTYPE_START STEREOTYPE_TEXT STEREOTYPE_END"},
      {"<< >>", "STEREOTYPE_START UNCLOSED_STEREOTYPE_TEXT"},
      {"12.5px 12px .5em", "NUMBER IDENTIFIER NUMBER"},
      {"A %%\n%% note", "IDENTIFIER PERCENT PERCENT NEWLINE COMMENT"},
      {"usecase-betaX", "USECASE IDENTIFIER"},
      {"Caf\xC3\xA9", "IDENTIFIER LABEL_SYMBOL"},
      {"A ::: B : C @{ @ #fff # \\, \\",
       "IDENTIFIER CLASS_SEPARATOR IDENTIFIER COLON IDENTIFIER METADATA_START AT "
       "HASH_COLOR CSS_PUNCTUATION CSS_ESCAPED_COMMA LABEL_PUNCTUATION"},
      {"json cfg @ {\"a\": \"}\", \"b\": {}}", "JSON_DECLARATION_START JSON_OBJECT_LITERAL"},
      {"json cfg @ {\"a\": 1", "JSON_DECLARATION_START UNCLOSED_JSON_OBJECT_LITERAL"},
      {"accTitle: My diagram\nA accTitle: x",
       "ACC_TITLE_LINE NEWLINE IDENTIFIER IDENTIFIER COLON IDENTIFIER"},
      {"accDescr {\n two\n lines }", "ACC_DESCR_BLOCK"},
      {"\"`**md**`\" 'plain'", "MARKDOWN_STRING PLAIN_STRING"},
      {"a\r\nb", "IDENTIFIER NEWLINE IDENTIFIER"},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(c.src), c.expected) << c.src;
  auto t = tokenize_usecase("A");
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->size(), 4u);  // three EOF tokens at the end
  // End tokens sit at the source length, here 1, so an error at end of input still has a position.
  EXPECT_EQ((*t)[3].start, 1u);
}

TEST(UseCaseLexer, LexingErrors) {
  // The unclosed quote is at offset 6 counted from 0, which is column 7 counted from 1.
  auto quote = tokenize_usecase("actor \"Bob\nx");
  ASSERT_FALSE(quote.has_value());
  EXPECT_EQ(quote.error().message,
            "Error lexing usecase diagram: unexpected character: ->\"<- at offset: 6, skipped 1 characters. "
            "at line "
            "1, column 7 [6,7)");
  EXPECT_EQ(quote.error().line, 1u);
  EXPECT_EQ(quote.error().column, 7u);
  auto lf = tokenize_usecase("A <<\nB");
  ASSERT_FALSE(lf.has_value());
  EXPECT_NE(lf.error().message.find("skipped 1 characters"), std::string::npos);
  // A CRLF is skipped as one unit of two characters, where the bare LF above counts as one.
  auto crlf = tokenize_usecase("A <<\r\nB");
  ASSERT_FALSE(crlf.has_value());
  EXPECT_NE(crlf.error().message.find("skipped 2 characters"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::usecase
