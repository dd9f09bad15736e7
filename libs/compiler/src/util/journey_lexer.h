#pragma once
// Trivia skipping and accessibility statements shared by the journey and
// timeline lexers.
#include <cstdint>
#include <string_view>
#include <vector>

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
std::size_t lex_acc_statement(std::string_view source, std::size_t end, std::size_t pos, TokenList& tokens,
                              std::uint16_t base_kind);

}  // namespace orvane::util
