/*
 * Implements the UTF-8 helpers, with next_char as the one decoding step on which iteration,
 * trimming and counting rest. Malformed bytes therefore look the same to all of them: one U+FFFD
 * for each step. ICU supplies the properties and case mappings beyond ASCII, while ASCII is
 * answered directly. The trim functions return views into their argument, which must outlive them.
 */
#include "text/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace folivex::text {

char32_t next_char(std::string_view s, std::size_t& pos) {
  std::size_t length;
  const char32_t c = ostrel::base::decode_utf8(s, pos, &length);
  pos += length;
  return c;
}

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(next_char(s, pos));
  return out;
}

std::string encode(const std::vector<char32_t>& chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) append_utf8(out, c);
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid text is copied unchanged. Otherwise each bad byte grows to the three bytes of U+FFFD, so
  // "a", 0xFF, "b" becomes five bytes.
  if (valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t pos = 0;
  while (pos < bytes.size()) append_utf8(out, next_char(bytes, pos));
  return out;
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return is_ascii_alpha(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return is_ascii_digit(c);
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// One character may map to several: U+0130 gives i and U+0307. Each is mapped without its
// neighbours, so Σ gives σ even at the end of a word.
std::u32string to_lower_chars(char32_t c) {
  if (c < 0x80) {
    return std::u32string(1, (c >= 'A' && c <= 'Z') ? c + 32 : c);
  }
  UChar src[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, static_cast<UChar32>(c));
  UChar dst[16];
  UErrorCode status = U_ZERO_ERROR;
  // Root locale: the mapping never depends on the process locale.
  const int32_t len = u_strToLower(dst, 16, src, n, "", &status);
  std::u32string out;
  // If ICU fails or the result does not fit, the character is kept as it is.
  if (U_FAILURE(status) || len > 16) {
    out.push_back(c);
    return out;
  }
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    U16_NEXT(dst, i, len, cp);
    out.push_back(static_cast<char32_t>(cp));
  }
  return out;
}

void append_lower(std::string& out, char32_t c) {
  for (char32_t l : to_lower_chars(c)) append_utf8(out, l);
}

namespace {
// Length in bytes of the last character of s (s non-empty).
std::size_t last_char_start(std::string_view s) {
  std::size_t i = s.size() - 1;
  std::size_t steps = 0;
  // Steps back over continuation bytes (10xxxxxx), three at most because a UTF-8 character has up
  // to four bytes, and returns the index where it stops.
  while (i > 0 && steps < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
    --i;
    ++steps;
  }
  return i;
}
}  // namespace

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_char(s, next))) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty()) {
    const std::size_t start = last_char_start(s);
    std::size_t p = start;
    const char32_t c = next_char(s, p);
    // The decoded character must reach the end of s. For a space followed by a stray 0x80,
    // decoding yields the space but stops one byte short; without this check the stray byte would
    // be cut off with it.
    if (p != s.size() || !is_white_space(c)) break;
    s = s.substr(0, start);
  }
  return s;
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

bool is_blank(std::string_view s) { return trim_start(s).empty(); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
  return out;
}

// Folds A to Z only; bytes of other characters must match exactly, so É and é differ.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Counts decoded characters, not bytes: é is one, and an invalid byte also counts as one.
std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    next_char(s, pos);
    ++n;
  }
  return n;
}

}  // namespace folivex::text
