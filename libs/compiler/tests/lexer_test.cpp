// The token-rule lexer, the token stream and the statement value readers.
#include "util/lexer.h"

#include <gtest/gtest.h>

#include "util/token_stream.h"

namespace orvane::util {
namespace {

// The alternatives are row numbers in the finished rule table, not texts, so they have to follow
// the table's order.
TokenRule literal(std::string_view text, std::string_view name, std::vector<std::uint16_t> alts = {}) {
  TokenRule r;
  r.kind = TokenRule::Kind::literal;
  r.text = text;
  r.name = name;
  r.longer_alternatives = std::move(alts);
  return r;
}

TokenRule keyword(std::string_view text, std::string_view name) {
  TokenRule r = literal(text, name);
  r.kind = TokenRule::Kind::keyword;
  return r;
}

// Returns the offset just past the word, or nothing when no character fits, so an empty match is
// not reported as a token.
std::optional<std::size_t> match_word(std::string_view s, std::size_t p, MatchState*) {
  std::size_t e = p;
  while (e < s.size() && ((s[e] >= 'a' && s[e] <= 'z') || s[e] == '-')) ++e;
  if (e == p) return std::nullopt;
  return e;
}

// A small pie-like table: keyword "pie", literal ":" with a longer ":::"
// alternative, words, then the shared rows.
std::vector<TokenRule> table() {
  // The row numbers matter: the colon's alternative {2} and the expect_token calls with 0 and 12
  // refer to them, so inserting a row means adjusting these. WORD would match "pie" too, yet the
  // keyword row wins for exactly that text, while "pies" becomes a word.
  std::vector<TokenRule> t;
  t.push_back(keyword("pie", "PIE"));       // 0
  t.push_back(literal(":", "COLON", {2}));  // 1
  t.push_back(literal(":::", "TRIPLE"));    // 2
  t.push_back(acc_descr_rule());            // 3
  t.push_back(acc_title_rule());            // 4
  t.push_back(title_rule());                // 5
  t.push_back(string_rule());               // 6
  t.push_back(newline_rule());              // 7
  t.push_back(whitespace_rule());           // 8
  t.push_back(yaml_rule());                 // 9
  t.push_back(directive_rule());            // 10
  t.push_back(comment_rule());              // 11
  TokenRule word;
  word.kind = TokenRule::Kind::matcher;
  word.matcher = match_word;
  word.name = "WORD";
  // The hyphen is left out although match_word accepts it inside a word. A token starting with
  // "---" is therefore not tried as a WORD, which the front matter test depends on to get its
  // lexical error.
  word.first_bytes = "abcdefghijklmnopqrstuvwxyz";
  t.push_back(word);  // 12
  return t;
}

// Flattens the result to one string, such as "PIE(pie) END", or "ERR " and the message, so that a
// table row can compare tokens and failures alike.
std::string lex(std::string_view src) {
  const auto rules = table();
  auto r = tokenize_with_rules(src, rules, "pie");
  if (!r) return "ERR " + r.error().message;
  std::string s;
  for (const Token& t : *r) {
    // Comes ahead of the rules[t.rule] lookup, so the end marker is not used as an index into the
    // table.
    if (t.rule == kEndRule) {
      s += "END";
      break;
    }
    s += std::string(rules[t.rule].name) + "(" + std::string(src.substr(t.start, t.end - t.start)) + ") ";
  }
  return s;
}

TEST(Lexer, TokenizesWithTheTable) {
  struct Case {
    std::string_view src, expected;
  };
  // Spaces, comments, directives and front matter leave no token. The latter two also swallow the
  // line break after them, whereas a plain comment leaves its NEWLINE. A title stops before "%%"
  // but keeps the space in front of it. In the errors, the dashes count the characters before the
  // fault.
  const Case cases[] = {
      {"", "END"},
      {"pie", "PIE(pie) END"},
      {"pie\n", "PIE(pie) NEWLINE(\n) END"},
      {"pie%%x", "PIE(pie) END"},
      {"pies", "WORD(pies) END"},
      {": :::", "COLON(:) TRIPLE(:::) END"},
      {"%% note\npie", "NEWLINE(\n) PIE(pie) END"},
      {"title My chart %% c\n", "TITLE(title My chart ) NEWLINE(\n) END"},
      {"---\na: 1\n---\npie", "PIE(pie) END"},
      {"%%{init: {}}%%\npie", "PIE(pie) END"},
      {"%%{init: {}}%% pie", "PIE(pie) END"},
      {"\"a\\\"b\" 'c'", "STRING(\"a\\\"b\") STRING('c') END"},
      {"accDescr {\n x\n}", "ACC_DESCR(accDescr {\n x\n}) END"},
      {"accTitle : t\n", "ACC_TITLE(accTitle : t) NEWLINE(\n) END"},
      {"pie\n?", "ERR Lexical error on line 2. Unrecognized text.\n?\n^"},
      {"\"a\\\nb\"", "ERR Lexical error on line 1. Unrecognized text.\n\"a\\\n^"},
      {"\"open", "ERR Lexical error on line 1. Unrecognized text.\n\"open\n^"},
      {"pie \xC3\xA9", "ERR Lexical error on line 1. Unrecognized text.\npie \xC3\xA9\n----^"},
  };
  for (const auto& c : cases) EXPECT_EQ(lex(c.src), c.expected) << c.src;
}

TEST(Lexer, UnclosedFrontMatterDisablesItsRow) {
  // The opening line fails to find its close once; the row is then off, and
  // the later "---" line is a lexical error rather than a rescan.
  EXPECT_EQ(lex("---\npie\n---x"), "ERR Lexical error on line 1. Unrecognized text.\n---\n^");
  const std::string big = "---\n" + std::string(100000, 'a');
  // Comparing 13 characters is enough to tell a lexical error from a token list without spelling
  // out the long input.
  EXPECT_EQ(lex(big).substr(0, 13), "ERR Lexical e");
}

TEST(TokenStream, ExpectAndValues) {
  const auto rules = table();
  const std::string src = "pie title";
  auto tokens = tokenize_with_rules(src, rules, "pie");
  ASSERT_TRUE(tokens);
  TokenStream st{*tokens, src, "pie", &rules, 0};
  EXPECT_EQ(*expect_token(st, 0), "pie");
  // The first token is consumed, so the stream stands at offset 3, the end of "pie". The quoted
  // text starts there and not at the next token, which is why it shows a leading space.
  auto bad = expect_token(st, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "Parse error on line 1:\npie title\n---^\nExpecting token of type 'PIE' but found ` title`.");
  // The cursor counts tokens, and 5 lies beyond the two words and the end marker. This must read
  // as end of input, with the caret after the ninth character.
  st.cursor = 5;
  EXPECT_EQ(expect_token(st, 12).error().message,
            "Parse error on line 1:\npie title\n---------^\nExpecting token of type 'WORD' but found end of "
            "input.");

  // Outer blanks are trimmed and runs of them shrink to one space, but a single tab between words
  // stays a tab. The keyword alone gives an empty title.
  EXPECT_EQ(parse_title_statement("title   My   chart  "), "My chart");
  EXPECT_EQ(parse_title_statement("title"), "");
  EXPECT_EQ(parse_title_statement("title\tword"), "word");
  EXPECT_EQ(parse_title_statement("title a\tb  c"), "a\tb c");
  EXPECT_EQ(parse_acc_title("accTitle : word"), "word");
  EXPECT_EQ(parse_acc_descr("accDescr: the rest  "), "the rest");
  // In the brace form, lines are trimmed one by one and blank ones dropped. Without a closing
  // brace the result is empty, not the partial text.
  EXPECT_EQ(parse_acc_descr("accDescr {  first phrase  \n\n    second phrase\n}"),
            "first phrase\nsecond phrase");
  EXPECT_EQ(parse_acc_descr("accDescr { open"), "");
  // Escapes are resolved while the quotes are removed: backslash and n become a line break, and an
  // escaped quote becomes a plain one.
  EXPECT_EQ(unquote_string_literal("\"a\\nb\\\"c\""), "a\nb\"c");
  // A lone quote is the first and the last character at once, so removing two characters would go
  // past the text; the result has to be empty.
  EXPECT_EQ(unquote_string_literal("\""), "");
}

}  // namespace
}  // namespace orvane::util
