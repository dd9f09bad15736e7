#pragma once
// Character classes and UTF-8 / UTF-16 helpers of the diagram compiler.
// Positions are byte offsets into UTF-8 text; "utf16" in a name means the
// function counts or works in UTF-16 code units, as ECMAScript strings do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace orvane::util {

// ECMAScript white space and line terminators (not U+0085).
bool is_js_whitespace(char32_t c);
bool is_tab_or_space(char32_t c);
// Unicode 6.3 letters of the BMP outside ASCII.
bool is_unicode_letter(char32_t c);
// The Unicode White_Space set (includes U+0085, excludes U+FEFF).
bool is_unicode_whitespace(char32_t c);

inline bool is_ascii_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alnum(unsigned char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline bool is_word_byte(unsigned char c) { return is_ascii_alnum(c) || c == '_'; }
inline bool is_hex_digit(unsigned char c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline int hex_value(unsigned char c) {
  if (is_ascii_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

struct Decoded {
  char32_t cp;
  std::size_t len;  // bytes consumed, at least 1
};
// Decodes the character at pos (pos < s.size()); malformed bytes decode as
// U+FFFD of length 1.
inline Decoded decode_utf8(std::string_view s, std::size_t pos) {
  // ASCII inline: label measuring decodes every character.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  const char32_t cp = ostrel::base::decode_utf8(s, pos, &len);
  return {cp, len};
}
// Decodes the character that ends at pos (pos > 0).
Decoded decode_utf8_before(std::string_view s, std::size_t pos);
inline void append_utf8(std::string& out, char32_t cp) { ostrel::base::append_utf8(out, cp); }

bool is_char_boundary(std::string_view s, std::size_t pos);

inline constexpr char32_t kNoChar = 0xFFFFFFFF;
// The character that starts at a byte offset, kNoChar at or past the end.
// A continuation byte away from offset 0 comes back as its own value; other
// bytes lead a sequence whose length the lead byte gives (cut at the end).
char32_t char_at_byte(std::string_view s, std::size_t pos);

// UTF-16 length by the byte rule: every non-continuation byte counts 1, a
// lead byte 0xF0 or above 1 more.
std::uint64_t utf16_length(std::string_view s);

std::u16string to_utf16(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string from_utf16(std::u16string_view s);

// Leading / trailing ECMAScript white space.
std::string_view js_trim(std::string_view s);
std::string_view js_trim_start(std::string_view s);
std::string_view js_trim_end(std::string_view s);
// Number of leading ECMAScript white-space characters (characters, not bytes).
std::uint64_t count_leading_js_whitespace(std::string_view s);
// Bytes of leading ECMAScript white space.
std::size_t skip_js_whitespace(std::string_view s, std::size_t pos);
// Whether the character at a byte offset is ECMAScript white space.
bool is_js_whitespace_at(std::string_view s, std::size_t pos);
// An 8-byte keyword (ASCII case ignored), optional white space, then the
// byte `then`; the end lies past the white space after that byte.
struct KeywordMatch {
  bool matched = false;
  std::size_t end = 0;
};
KeywordMatch match_keyword_then(std::string_view s, std::size_t pos, std::string_view keyword, char then);

// "«" + text + "»": stereotype lines of requirement and use-case boxes.
inline std::string wrap_in_guillemets(std::string_view text) {
  std::string out = "\u00AB";
  out += text;
  out += "\u00BB";
  return out;
}

// General category Mn or Me, or a non-zero canonical combining class.
bool is_combining_mark(char32_t c);

// Marks stacked on one character beyond any script's need only pile up past
// the drawing, and text shaping takes time quadratic in such a run: text that
// is measured or drawn keeps the first marks of a run. Fed every character of
// a text in order, `keeps` is false for the marks past the limit.
inline constexpr std::size_t kMaxDrawnCombiningMarks = 64;
class DrawnMarkRun {
 public:
  bool keeps(char32_t c) {
    if (c < 0x300 || !is_combining_mark(c)) {  // no mark comes before U+0300
      marks_ = 0;
      return true;
    }
    return ++marks_ <= kMaxDrawnCombiningMarks;
  }
  void restart() { marks_ = 0; }

 private:
  std::size_t marks_ = 0;
};

// Full Unicode lower-casing (a character may become several).
std::string unicode_lower(std::string_view s);
std::u16string unicode_lower16(std::u16string_view s);

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view keyword);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace orvane::util
