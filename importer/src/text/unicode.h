// Small Unicode helpers over UTF-8 text shared by the importer's modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace folivex::text {

// Decodes one scalar value at `pos` and advances it; invalid or truncated
// sequences give U+FFFD and advance by one byte.
char32_t next_char(std::string_view s, std::size_t& pos);
std::vector<char32_t> decode(std::string_view s);
inline void append_utf8(std::string& out, char32_t c) { ostrel::base::append_utf8(out, c); }
std::string encode(const std::vector<char32_t>& chars);
inline bool valid_utf8(std::string_view s) { return ostrel::base::is_valid_utf8(s); }
// Invalid sequences become U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Unicode White_Space.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}
constexpr bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_punct(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// Letters of the right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, N'Ko
// and their presentation forms): the text that complex-script properties
// of office formats style.
constexpr bool is_right_to_left_letter(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool is_alphabetic(char32_t c);  // Unicode Alphabetic
bool is_numeric(char32_t c);     // general categories Nd, Nl, No
inline bool is_alphanumeric(char32_t c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || is_alphabetic(c) || is_numeric(c);
}
// Full lower-case mapping of one character, appended as UTF-8.
void append_lower(std::string& out, char32_t c);
std::u32string to_lower_chars(char32_t c);

// Trims Unicode White_Space.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
bool is_blank(std::string_view s);

std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);
std::size_t count_chars(std::string_view s);

}  // namespace folivex::text
