#pragma once
// Cursor over a token list and the shared statement values (title,
// accessibility title and description, quoted strings).
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "util/lexer.h"

namespace orvane::util {

struct TokenStream {
  std::vector<Token> tokens;
  std::string_view source;
  std::string_view kind;
  const std::vector<TokenRule>* rules;
  std::size_t cursor = 0;

  const Token* current() const { return cursor < tokens.size() ? &tokens[cursor] : nullptr; }
  std::string_view text(const Token& t) const { return source.substr(t.start, t.end - t.start); }
};

CompileError expected_but_found_error(const TokenStream& stream, std::string_view phrase);
std::expected<std::string_view, CompileError> expect_token(TokenStream& stream, std::uint16_t row);
// Reads a WARDLEY_NUMBER token (or else an INT token) as a decimal number;
// unreadable text gives NaN.
std::expected<double, CompileError> expect_wardley_number(TokenStream& stream, std::uint16_t number_row);
std::expected<double, CompileError> expect_wardley_number_or_int(TokenStream& stream,
                                                                 std::uint16_t number_row,
                                                                 std::uint16_t int_row);

std::string parse_title_statement(std::string_view token);
std::string parse_acc_title(std::string_view token);
std::string parse_acc_descr(std::string_view token);
std::string collapse_runs(std::string_view text, bool (*test)(char32_t), char32_t replacement);
std::string unquote_string_literal(std::string_view token);

}  // namespace orvane::util
