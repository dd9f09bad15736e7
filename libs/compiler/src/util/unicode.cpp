/*
 * Classifies characters and walks, trims, compares and converts UTF-8 text addressed by byte
 * offsets. Forward walks decode one character and advance by its length, and decode_utf8_before
 * gives js_trim_end the same step backwards. Letters are looked up in a table of ranges, while ICU
 * decides about combining marks and non-ASCII lower case. As the ICU call works on UTF-16,
 * unicode_lower converts there and back unless the text is plain ASCII.
 */
#include "util/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

namespace orvane::util {
namespace {

// Both bounds are inclusive, and 16 bits limit the table to code points up to 0xFFFF.
struct Range {
  std::uint16_t lo, hi;
};
constexpr Range kLetters[] = {
#include "util/letter_table.inc"
};
// The search in is_unicode_letter has its start points and steps fixed for this size, so a table
// of another length needs new ones.
static_assert(std::size(kLetters) == 368);

}  // namespace

bool is_js_whitespace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0xA0) return false;
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Differs from is_js_whitespace in two characters: U+0085 counts here, U+FEFF does not.
bool is_unicode_whitespace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_tab_or_space(char32_t c) { return c == 0x09 || c == 0x20; }

bool is_unicode_letter(char32_t c) {
  // Below 0xAA the answer is false even for ASCII letters, so callers have to test those
  // themselves.
  if (c < 0xAA || c > 0xFFDC) return false;
  // Fixed-step binary search: the half is picked first, then steps of
  // 92, 46, 23, 11, 6, 3, 1, 1 ranges.
  std::size_t i = c < 0x1312 ? 0 : 184;
  // The steps add up to 183, so the search reaches range 183 from 0 and range 367, the last, from
  // 184.
  for (std::size_t step : {92, 46, 23, 11, 6, 3, 1, 1}) {
    const std::size_t j = i + step;
    if (j < std::size(kLetters) && kLetters[j].lo <= c) i = j;
  }
  return kLetters[i].lo <= c && c <= kLetters[i].hi;
}

// Needs pos of at least 1, since pos - 1 would wrap at 0.
Decoded decode_utf8_before(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  std::size_t back = 0;
  while (start > 0 && back < 3 && is_continuation(static_cast<unsigned char>(s[start]))) --start, ++back;
  Decoded d = decode_utf8(s, start);
  // The character found does not end exactly at pos, so the bytes are malformed; a length of 1
  // lets a backward walk go on byte by byte.
  if (start + d.len != pos) return {0xFFFD, 1};
  return d;
}

bool is_combining_mark(char32_t c) {
  if (c < 0x300) return false;
  const auto cp = static_cast<UChar32>(c);
  const std::int8_t type = u_charType(cp);
  // Spacing marks count only if their combining class is not zero.
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || u_getCombiningClass(cp) != 0;
}

bool is_char_boundary(std::string_view s, std::size_t pos) {
  return pos >= s.size() || !is_continuation(static_cast<unsigned char>(s[pos]));
}

std::uint64_t utf16_length(std::string_view s) {
  std::uint64_t n = 0;
  for (unsigned char c : s) {
    if (!is_continuation(c)) ++n;
    // A four-byte character becomes a surrogate pair, so its lead byte counts twice: U+1F600 adds
    // 2.
    if (c >= 0xF0) ++n;
  }
  return n;
}

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode_utf8(s, i);
    i += d.len;
    if (d.cp >= 0x10000) {
      // For U+1F600 v is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten, 0x200, give
      // 0xDE00.
      const char32_t v = d.cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.cp));
    }
  }
  return out;
}

std::string from_utf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form and is replaced.
      u = 0xFFFD;
    }
    append_utf8(out, u);
  }
  return out;
}

bool is_js_whitespace_at(std::string_view s, std::size_t pos) {
  return pos < s.size() && is_js_whitespace(decode_utf8(s, pos).cp);
}

std::size_t skip_js_whitespace(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    Decoded d = decode_utf8(s, pos);
    if (!is_js_whitespace(d.cp)) break;
    pos += d.len;
  }
  return pos;
}

// Works for keywords of exactly 8 bytes; other lengths never match. On success the offset lies
// behind the `then` character and the white space after it.
KeywordMatch match_keyword_then(std::string_view s, std::size_t pos, std::string_view keyword, char then) {
  if (keyword.size() != 8 || pos > s.size() || s.size() - pos < 8) return {};
  if (!is_char_boundary(s, pos) || !is_char_boundary(s, pos + 8)) return {};
  if (!equals_ignore_ascii_case(s.substr(pos, 8), keyword)) return {};
  const std::size_t q = skip_js_whitespace(s, pos + 8);
  if (q >= s.size() || s[q] != then) return {};
  return {true, skip_js_whitespace(s, q + 1)};
}

std::string_view js_trim_start(std::string_view s) { return s.substr(skip_js_whitespace(s, 0)); }

std::string_view js_trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    Decoded d = decode_utf8_before(s, end);
    // Malformed bytes decode to U+FFFD, which is not white space, so trimming stops at them.
    if (!is_js_whitespace(d.cp)) break;
    end -= d.len;
  }
  return s.substr(0, end);
}

std::string_view js_trim(std::string_view s) { return js_trim_end(js_trim_start(s)); }

// Counts characters, not bytes: U+3000 followed by a space gives 2, though they take 4 bytes.
std::uint64_t count_leading_js_whitespace(std::string_view s) {
  std::uint64_t n = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    Decoded d = decode_utf8(s, pos);
    if (!is_js_whitespace(d.cp)) break;
    pos += d.len;
    ++n;
  }
  return n;
}

std::u16string unicode_lower16(std::u16string_view s) {
  if (s.empty()) return {};
  // Lower-casing can lengthen a text, so a little room is added. If that is too small, ICU reports
  // the length it needs and the call is repeated with it.
  std::u16string out(s.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n =
      u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                   reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), u'\0');
    // ICU functions return at once when the error code already holds a failure, so it must be
    // cleared before the second call.
    err = U_ZERO_ERROR;
    n = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                     reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &err);
  }
  // On failure the input comes back unchanged, so callers cannot tell it from text without upper
  // case.
  if (U_FAILURE(err)) return std::u16string(s);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string unicode_lower(std::string_view s) {
  bool ascii = true;
  for (unsigned char c : s) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  return from_utf16(unicode_lower16(to_utf16(s)));
}

bool starts_with_ignore_ascii_case(std::string_view text, std::string_view keyword) {
  if (keyword.size() > text.size()) return false;
  // Lengths are in bytes, so this rejects a prefix that would end inside a character of the text.
  if (!is_char_boundary(text, keyword.size())) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (ascii_lower(text[i]) != ascii_lower(keyword[i])) return false;
  return true;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_ignore_ascii_case(a, b);
}

char32_t char_at_byte(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return kNoChar;
  const auto b = static_cast<unsigned char>(s[pos]);
  // Past offset 0 a continuation byte is returned as its raw value and not joined to its
  // character.
  if (b < 0x80 || (b < 0xC0 && pos != 0)) return b;
  const std::size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC. A sequence cut
  // off by the end of the text yields the bits read so far.
  for (std::size_t k = 1; k < len && pos + k < s.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
  return cp;
}

}  // namespace orvane::util
