#pragma once
// Generic type markers (List~int~ as List<int>) and the accessibility
// description token of the token tables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

std::string expand_generic_markers(std::string_view text);
// `unterminated` belongs to the lexer run; one failed brace search sets it.
std::optional<std::size_t> match_acc_descr_token(std::string_view source, std::size_t pos,
                                                 std::uint64_t& unterminated);

}  // namespace orvane::text
