#pragma once
// Trivia skipping and accessibility statements shared by the journey and
// timeline lexers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"

namespace orvane::util {

struct TokenList {
  std::vector<std::size_t> starts;
  std::vector<std::string_view> texts;
  std::vector<std::uint16_t> kinds;
  void push(std::size_t start, std::string_view text, std::uint16_t kind) {
    starts.push_back(start);
    texts.push_back(text);
    kinds.push_back(kind);
  }
};

std::size_t skip_lexer_trivia(std::string_view source, std::size_t end, std::size_t pos);

// The keyword's letters at p, ASCII case folded.
bool keyword_at(std::string_view s, std::size_t p, std::string_view keyword);
// Bytes of one white-space character at p (line feeds count), or 0.
std::size_t whitespace_len(std::string_view s, std::size_t p);
// The first byte of `set` from `from` on, or the end of the text.
std::size_t find_any(std::string_view s, std::size_t from, std::string_view set);
// A keyword, one white-space character and at least one character outside
// `stop`: the end of the keyword's token (before the first `stop` byte), or 0.
std::size_t keyword_line(std::string_view s, std::size_t p, std::string_view keyword, std::string_view stop);
// The token text after its keyword and the one character that follows.
std::string after_keyword(std::string_view token, std::size_t keyword_len);
std::size_t lex_acc_statement(std::string_view source, std::size_t end, std::size_t pos, TokenList& tokens,
                              std::uint16_t base_kind);

// The kinds both lexers number alike.
inline constexpr std::uint16_t kListEnd = 0, kListEof = 1, kListNewline = 3;

// A run of line feeds at p becomes one NEWLINE token: its end, or p when
// none starts there.
std::size_t lex_newline_run(std::string_view s, std::size_t p, TokenList& tokens);
// Ends the list: EOF unless a token already starts at the end, then $end.
void finish_token_list(std::string_view s, TokenList& tokens);

// The whole list: trivia and line-feed runs are taken here, and
// `rule(tokens, p)` lexes the one token at p and returns the position after
// it.
template <class Rule>
TokenList lex_token_list(std::string_view s, Rule&& rule) {
  TokenList tokens;
  std::size_t p = 0;
  while (true) {
    p = skip_lexer_trivia(s, s.size(), p);
    if (p >= s.size()) break;
    if (const std::size_t q = lex_newline_run(s, p, tokens); q != p) {
      p = q;
      continue;
    }
    p = rule(tokens, p);
  }
  finish_token_list(s, tokens);
  return tokens;
}

// "Expecting …, got '…'" at token i (the end of the text past the list);
// $end prints as "1".
CompileError token_list_error(std::string_view kind, std::string_view source, const TokenList& tokens,
                              std::size_t i, std::string_view expected,
                              std::string_view (*name)(std::uint16_t));

}  // namespace orvane::util
