#pragma once
// Trimming of Unicode White_Space at both ends of a UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::markdown {

inline bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of a White_Space character at the start of `text`, or 0.
inline std::size_t white_space_prefix(std::string_view text) {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return is_unicode_white_space(b0) ? 1 : 0;
  auto cont = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) & 0x3F; };
  auto is_cont = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  if ((b0 & 0xE0) == 0xC0 && text.size() >= 2 && is_cont(1)) {
    return is_unicode_white_space(((b0 & 0x1F) << 6) | cont(1)) ? 2 : 0;
  }
  if ((b0 & 0xF0) == 0xE0 && text.size() >= 3 && is_cont(1) && is_cont(2)) {
    return is_unicode_white_space(((b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2)) ? 3 : 0;
  }
  return 0;  // no White_Space character needs four bytes
}

// Length of a White_Space character at the end of `text`, or 0.
inline std::size_t white_space_suffix(std::string_view text) {
  for (std::size_t len = 1; len <= 3 && len <= text.size(); ++len) {
    const auto b = static_cast<unsigned char>(text[text.size() - len]);
    if ((b & 0xC0) != 0x80) {
      return white_space_prefix(text.substr(text.size() - len)) == len ? len : 0;
    }
  }
  return 0;
}

inline std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
  while (std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
  return text;
}

}  // namespace ostrel::markdown
