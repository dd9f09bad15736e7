#pragma once
// Positions and the shared message forms of compile errors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"

namespace orvane::error {

struct LineColumn {
  std::string excerpt;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// Only line feeds end lines; the column counts UTF-16 units.
LineColumn line_column_at(std::string_view source, std::size_t offset);

CompileError parse_error_at_line(std::string_view kind, std::string_view source, std::size_t offset,
                                 std::string_view message, bool lexical);

// Strict JSON reader messages with the " in JSON at position" suffix.
std::string json_syntax_error(std::string_view text, std::size_t position, std::string_view message);
std::string json_unexpected_token_error(std::string_view text, std::size_t position);

// Use-case parser messages. The state is the source, its tokens and a cursor.
struct UsecaseToken {
  std::size_t start;
  std::size_t end;
  std::uint16_t kind;
};
struct UsecaseParserState {
  std::string_view source;
  const std::vector<UsecaseToken>* tokens;
  std::size_t cursor;
};
using UsecaseTokenName = std::string_view (*)(std::uint16_t);

CompileError usecase_parse_error(const UsecaseParserState& state, std::string_view message);
CompileError usecase_token_sequences_error(const UsecaseParserState& state,
                                           const std::vector<std::string>& alternatives);
CompileError usecase_alternatives_error(const UsecaseParserState& state,
                                        const std::vector<std::string>& alternatives);
CompileError expected_one_of_error(const UsecaseParserState& state, const std::vector<std::uint16_t>& kinds,
                                   UsecaseTokenName token_name);
CompileError expecting_token_of_type_error(const UsecaseParserState& state, std::string_view expected);
// Line and column with CR, LF and CR LF each one break.
CompileError usecase_error_at(std::string_view source, std::size_t offset, std::uint8_t code,
                              std::string message);

}  // namespace orvane::error
