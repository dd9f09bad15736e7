/*
 * Defines the data shared by grammar tables, the lexer and the readers of its output. A table is a
 * vector of TokenRule, and a row's index is its identity: Token::rule, longer_alternatives and
 * both vectors of LexState use it, so moving a row changes the meaning of all of them. Tokens
 * carry offsets and no text, so the source must be kept for reading them.
 */
#pragma once
// The table-driven lexer of the hand-written grammars: ordered token rules,
// first match wins, optional longer alternatives, skipped rows.
#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"

namespace orvane::util {

// Stands for the end of input in Token::rule, so it must not be used as a row number.
inline constexpr std::uint16_t kEndRule = 0xFFFF;

// Byte range with end exclusive: two bytes at offset 3 give start 3 and end 5.
struct Token {
  std::uint32_t start;
  std::uint32_t end;
  std::uint16_t rule;
};

using MatchState = std::array<std::uint64_t, 4>;
// End of the match, or nothing.
using Matcher = std::optional<std::size_t> (*)(std::string_view source, std::size_t pos, MatchState* state);
using DisableTest = bool (*)(std::string_view source, std::size_t pos);

// The kind decides which fields count: keyword and literal rows compare text, the other two call
// matcher, which must then be set. The views do not own their characters, so these have to outlive
// the table.
struct TokenRule {
  enum class Kind : std::uint8_t { keyword = 0, literal = 1, matcher = 2, stateful = 3 };
  Kind kind = Kind::literal;
  std::string_view text;
  Matcher matcher = nullptr;
  // Tried in list order at the same start once this row has matched.
  std::vector<std::uint16_t> longer_alternatives;
  std::string_view name;
  // Unset means that the matcher is tried at every position.
  std::optional<std::string_view> first_bytes;
  // Consulted for the matcher kind only, after a failed match.
  DisableTest disable_when = nullptr;
  bool skip = false;
};

// Both vectors need one entry per row, as match_rule_at indexes them unchecked.
struct LexState {
  std::vector<bool> disabled;
  std::vector<MatchState> states;
};

std::expected<std::vector<Token>, CompileError> tokenize_with_rules(std::string_view source,
                                                                    const std::vector<TokenRule>& rules,
                                                                    std::string_view kind);
std::optional<std::size_t> match_rule_at(std::string_view source, std::size_t pos,
                                         const std::vector<TokenRule>& rules, std::size_t row,
                                         LexState& state);

// Shared matchers.
std::optional<std::size_t> match_whitespace(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_newline(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_single_line_comment(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_directive(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_yaml_block(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_title(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_acc_title(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_acc_descr(std::string_view s, std::size_t p, MatchState*);
std::optional<std::size_t> match_string(std::string_view s, std::size_t p, MatchState*);
bool starts_directive(std::string_view s, std::size_t p);
bool starts_yaml_delimiter_line(std::string_view s, std::size_t p);
std::optional<std::size_t> is_delimiter_line_end(std::string_view s, std::size_t p);
std::size_t line_end_before_comment(std::string_view s, std::size_t q);

struct AccDescrStart {
  bool block;       // block form: pos is just after "{"
  std::size_t pos;  // single-line form: the token end
};
std::optional<AccDescrStart> scan_acc_descr_start(std::string_view s, std::size_t p);

// The shared rows, in the order most tables put them.
TokenRule acc_descr_rule();
TokenRule acc_title_rule();
TokenRule title_rule();
TokenRule string_rule();
TokenRule newline_rule();
TokenRule whitespace_rule();
TokenRule yaml_rule();
TokenRule directive_rule();
TokenRule comment_rule();

}  // namespace orvane::util
