#pragma once
// UTF-8 helpers every module shares.
#include <string>
#include <string_view>

namespace ostrel::base {

// Appends the UTF-8 form of a code point; a surrogate or a value beyond
// U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace ostrel::base
