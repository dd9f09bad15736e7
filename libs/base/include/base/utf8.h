#pragma once
// UTF-8 helpers every module shares.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::base {

// Appends the UTF-8 form of a code point; a surrogate or a value beyond
// U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Length (1 to 4) of the well-formed sequence at bytes[pos], or 0. When given,
// `valid_prefix` gets how many leading bytes of an ill-formed sequence were a
// valid start (its maximal subpart; 0 for a byte that starts nothing).
size_t utf8_sequence_length(std::string_view bytes, size_t pos, size_t* valid_prefix = nullptr);

}  // namespace ostrel::base
