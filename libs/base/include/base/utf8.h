#pragma once
// UTF-8 helpers every module shares.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::base {

// Appends the UTF-8 form of a code point; a surrogate or a value beyond
// U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// The character at bytes[pos] and its length in *length (may be null): an ill-formed or
// cut-short sequence reads as U+FFFD of length 1; at or past the end, 0 of
// length 0.
char32_t decode_utf8(std::string_view bytes, size_t pos, size_t* length);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Appends `bytes` with each maximal ill-formed subpart (at least one byte)
// replaced by one U+FFFD; returns how many replacements were made.
size_t append_utf8_lossy(std::string& out, std::string_view bytes);

// Length (1 to 4) of the well-formed sequence at bytes[pos], or 0. When given,
// `valid_prefix` gets how many leading bytes of an ill-formed sequence were a
// valid start (its maximal subpart; 0 for a byte that starts nothing).
size_t utf8_sequence_length(std::string_view bytes, size_t pos, size_t* valid_prefix = nullptr);

}  // namespace ostrel::base
