/*
 * Walks UTF-8 text by code point to trim, split, classify and lower it, and derives sizes and
 * baselines from text items. The walking loops advance by the length the decoder reports and stop
 * when it is zero, so they can't spin in place. Trimmed texts and words are views into the
 * caller's bytes and must not outlive them. The median font size of a set of items feeds the type
 * scale, which shrinks widths for small print.
 */
#include "layout/text_util.h"

#include <cctype>

#include <unicode/uchar.h>

#include <algorithm>

#include "base/utf8.h"
#include "lib/next_char.h"
#include "lib/text_stats.h"

namespace pagesift::text {

char32_t char_at(std::string_view text, std::size_t pos, std::size_t* len) {
  if (pos >= text.size()) {
    *len = 0;
    return 0;
  }
  return next_char(text, pos, len);
}

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  // The byte count is an upper bound on the code points, so one allocation is enough for
  // multi-byte text too.
  out.reserve(text.size());
  append_code_points(text, out);
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx): C3 A9 is two bytes but one
  // character. Nothing is decoded or validated.
  for (unsigned char b : text) n += (b & 0xC0) != 0x80;
  return n;
}

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 9 && c <= 13);
  return is_unicode_space(c);
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0 || !is_space(c)) break;
    pos += len;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) {
      if (!is_space(b)) break;
      --end;
      continue;
    }
    // UTF-8 can't be read backwards, so step back over continuation bytes to a possible lead byte,
    // at most three steps because a sequence has at most four bytes. For E3 80 80, start moves
    // from end - 1 to end - 3.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, start, &len);
    // The decoded character must finish exactly at the end; otherwise the tail is malformed and
    // stays as it is.
    if (start + len != end || !is_space(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    if (is_space(c)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += len;
  }
  // A word that runs to the end of the text has no space after it to close it in the loop.
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::size_t word_count(std::string_view text) {
  std::size_t n = 0, pos = 0;
  bool in_word = false;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    const bool space = is_space(c);
    if (!space && !in_word) ++n;
    in_word = !space;
    pos += len;
  }
  return n;
}

bool is_alpha(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // U+00AA is the first alphabetic character past ASCII, so anything lower skips the ICU lookup.
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool is_lower(char32_t c) {
  if (c >= 'a' && c <= 'z') return true;
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}
bool is_upper(char32_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool is_pictograph(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  // ASCII digits, '#' and '*' are emoji components in Unicode; the lower bound keeps them from
  // counting as pictographs.
  return c >= 0x80 && (u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) ||
                       u_hasBinaryProperty(u, UCHAR_EMOJI_COMPONENT));
}
bool is_numeric(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  if (c < 0x80) return false;
  const auto cat = u_charType(static_cast<UChar32>(c));
  // Wider than decimal digits: Roman numeral characters and fractions such as U+00BD count as
  // well.
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}
bool is_alnum(char32_t c) { return is_alpha(c) || (c >= '0' && c <= '9') || (c >= 0xB2 && is_numeric(c)); }

bool has_alpha(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    if (is_alpha(c)) return true;
    pos += len;
  }
  return false;
}

char32_t first_char(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, 0, &len);
}

std::string to_lower(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return ascii_lower(text);
  std::string out;
  out.reserve(text.size());
  for (char32_t c : code_points(text)) {
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else {
      // Maps one code point to one code point, but the byte length can change: the Kelvin sign
      // U+212A takes three bytes and becomes a one-byte 'k'. Offsets into the input may not fit
      // the result.
      ostrel::base::append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool all_ascii_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_text_item(const TextItem& item) {
  return item.kind == ItemKind::Content || item.kind == ItemKind::FormField;
}

float effective_width(const TextItem& item) {
  if (item.width > 0) return item.width;
  // With no usable width, assume half the font size per character: four characters at 10 points
  // give 20.
  return static_cast<float>(char_count(item.text)) * item.font_size * 0.5f;
}

float baseline_key(const TextItem& item) {
  // fmod keeps the sign, so -180 stays negative until 360 is added and it lands in the upside-down
  // range below.
  float a = std::fmod(item_rotation(item), 360.0f);
  if (a < 0) a += 360.0f;
  // Within 45 degrees of upside down, the key is taken from the opposite edge of the box, y plus
  // height.
  const float base = (a >= 135.0f && a <= 225.0f) ? item.y + item.height : item.y;
  return base - item.script_offset;
}

float line_size(const TextItem& item) { return item_rotation(item) == 0.0f ? item.height : item.font_size; }

// Takes a copy because nth_element reorders it. An even count gives the upper middle value, not an
// average: 8, 9, 10, 11 yields 10.
float median(std::vector<float> values) {
  if (values.empty()) return 0.0f;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end(), total_lt);
  return *mid;
}

float median_font_size(const std::vector<const TextItem*>& items) {
  std::vector<float> sizes;
  for (const auto* it : items) {
    // Zero, negative, infinite and NaN sizes are left out; if none remain the median is 0, which
    // type_scale_of turns into 1.
    if (it->font_size > 0 && std::isfinite(it->font_size)) sizes.push_back(it->font_size);
  }
  return median(std::move(sizes));
}

float type_scale_of(float m) {
  // Body text of seven points and more, or of no known size, keeps the
  // full widths.
  if (!(m > 0 && m < 7.0f)) return 1.0f;
  // Six points give 0.6, and two points are held at 0.3. The scale jumps at seven: just below it
  // is about 0.7, from there on 1.
  return std::clamp(m / 10.0f, 0.3f, 1.0f);
}

float type_scale(const std::vector<const TextItem*>& items) { return type_scale_of(median_font_size(items)); }

void append_inline_escaped(std::string& out, std::string_view s, std::size_t i) {
  // The index must be below s.size(). Bytes of multi-byte characters fall to the default case
  // unchanged, so a caller can go byte by byte.
  const char c = s[i];
  switch (c) {
    case '\\':
    case '*':
    case '_':
    case '`':
    case '[':
    case ']':
      out += '\\';
      out += c;
      break;
    case '<':
      out += "&lt;";
      break;
    case '&':
      // An ampersand is escaped only where it could begin an entity, before a letter, digit or
      // '#': the one in "R&D" is, the one in "a & b" is not.
      out += (i + 1 < s.size() && (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '#'))
                 ? "&amp;"
                 : "&";
      break;
    default:
      out += c;
  }
}

}  // namespace pagesift::text
