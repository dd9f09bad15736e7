/*
 * Provides text helpers for trimming, line-end bookkeeping, character references, link unescaping,
 * label normalisation and Unicode classification. decode_entity is the core of the reference
 * handling: unescape_html calls it at the "&" signs it finds, and both link helpers go through
 * unescape_html. ASCII mostly takes a direct path, while ICU serves other characters, with case
 * changes passing through UTF-16. The one shared table is constant, so calls do not affect each
 * other.
 */
#include "strings/strings.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>

#include "entity/entity.h"

namespace mdp::detail {

namespace {

constexpr std::array<CharClass, 256> make_char_class() {
  std::array<CharClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    CharClass cls = CharClass::Other;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      cls = CharClass::Space;
    } else if ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
               (c >= '{' && c <= '~')) {
      cls = CharClass::Punctuation;
    } else if (c >= '0' && c <= '9') {
      cls = CharClass::Digit;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      cls = CharClass::Letter;
    }
    table[static_cast<size_t>(c)] = cls;
  }
  return table;
}

[[noreturn]] void text_fault(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

bool is_continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

}  // namespace

// The initialiser is a constant expression, so the table is ready before any dynamic
// initialisation runs and other static objects may use it.
const std::array<CharClass, 256> kCharClass = make_char_class();

std::string_view trim_spaces(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_space_class(static_cast<uint8_t>(text[begin]))) ++begin;
  while (end > begin && is_space_class(static_cast<uint8_t>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

void trim_in_place(std::string& text) {
  size_t end = text.size();
  while (end > 0 && is_space_class(static_cast<uint8_t>(text[end - 1]))) --end;
  text.resize(end);
  size_t begin = 0;
  while (begin < text.size() && is_space_class(static_cast<uint8_t>(text[begin]))) ++begin;
  if (begin > 0) text.erase(0, begin);
}

// An `n` equal to the size empties the text. A larger `n`, or a cut inside a character, aborts the
// process: with "é" (0xC3 0xA9), an `n` of 1 lands on 0xA9 and stops.
void remove_from_start(std::string& text, size_t n) {
  if (n > text.size()) text_fault("assertion failed: n <= buf.len()");
  if (n < text.size() && is_continuation(static_cast<uint8_t>(text[n]))) {
    text_fault("remove_from_start results in non UTF-8 string");
  }
  text.erase(0, n);
}

void unescape_backslashes(std::string& text) {
  if (text.find('\\') == std::string::npos) return;
  // Works in place: `out` never runs ahead of `i`, so unread bytes are not overwritten. The byte
  // after a backslash is not examined again, so two backslashes and "*" leave one backslash and
  // "*".
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && is_ascii_punctuation(static_cast<uint8_t>(text[i + 1]))) {
      text[out++] = text[i + 1];
      ++i;
      continue;
    }
    text[out++] = text[i];
  }
  text.resize(out);
}

std::string normalise_code_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool content = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(' ');
    } else if (c == '\n') {
      out.push_back(' ');
    } else {
      if (c != ' ') content = true;
      out.push_back(c);
    }
  }
  // One space comes off each end, and only when something other than spaces is present: "  a "
  // becomes " a", while a text of spaces alone keeps its length.
  if (content && out.size() >= 2 && out.front() == ' ' && out.back() == ' ') {
    out.pop_back();
    out.erase(0, 1);
  }
  return out;
}

// Gives the number of line endings and the bytes after the last one, with CR LF counted once.
// "a\r\nbc" gives 1 and 2; without line endings the second value is the whole size.
std::pair<size_t, size_t> count_line_ends(std::string_view text) {
  size_t count = 0;
  size_t last_end = std::string_view::npos;
  size_t i = 0;
  while (i < text.size()) {
    size_t hit = text.find_first_of("\r\n", i);
    if (hit == std::string_view::npos) break;
    if (text[hit] == '\r' && hit + 1 < text.size() && text[hit + 1] == '\n') ++hit;
    ++count;
    last_end = hit;
    i = hit + 1;
  }
  if (last_end == std::string_view::npos) return {0, text.size()};
  return {count, text.size() - last_end - 1};
}

std::vector<uint32_t> line_start_offsets(std::string_view text) {
  std::vector<uint32_t> starts{0};
  size_t i = 0;
  while (i < text.size()) {
    size_t hit = text.find_first_of("\r\n", i);
    if (hit == std::string_view::npos) break;
    if (text[hit] == '\r' && hit + 1 < text.size() && text[hit + 1] == '\n') ++hit;
    starts.push_back(static_cast<uint32_t>(hit + 1));
    i = hit + 1;
  }
  return starts;
}

void cut_trailing_blank_lines(std::string& text) {
  size_t last = text.find_last_not_of(" \t\r\n");
  if (last == std::string::npos) {
    text.clear();
    return;
  }
  // Only the line ending after the last visible byte and what follows it are cut, so "a  \n\n"
  // keeps its two trailing spaces.
  size_t line_end = text.find_first_of("\r\n", last + 1);
  if (line_end != std::string::npos) text.resize(line_end);
}

// `text` starts right after the "&", and `consumed` counts up to and including the ";", so a
// caller moves on by that much past the "&".
std::optional<DecodedEntity> decode_entity(std::string_view text) {
  if (!text.empty() && text[0] == '#') {
    size_t i = 1;
    bool hex = false;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
      hex = true;
      ++i;
    }
    size_t digits_start = i;
    uint32_t value = 0;
    const size_t max_digits = hex ? 6 : 7;
    // Reads one digit more than allowed, so that an overlong number shows as `digits > max_digits`
    // below and is refused rather than cut short.
    while (i < text.size() && i - digits_start < max_digits + 1) {
      char c = text[i];
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      value = value * (hex ? 16 : 10) + digit;
      // Once over the Unicode range the value stays over it whatever digits follow, and it ends up
      // as U+FFFD.
      if (value > 0x110000) value = 0x110000;
      ++i;
    }
    size_t digits = i - digits_start;
    if (digits == 0 || digits > max_digits || i >= text.size() || text[i] != ';') return std::nullopt;
    if (value == 0 || (value >= 0xD800 && value <= 0xE000) || value > 0x10FFFF) value = 0xFFFD;
    DecodedEntity result;
    append_utf8(result.text, static_cast<char32_t>(value));
    result.consumed = i + 1;
    return result;
  }
  // Named: the first ";" among indexes 2..31; a space before it ends the search.
  size_t limit = std::min<size_t>(text.size(), 32);
  for (size_t i = 0; i < limit; ++i) {
    char c = text[i];
    if (c == ';') {
      if (i < 2) return std::nullopt;
      auto decoded = lookup_entity(text.substr(0, i));
      if (!decoded) return std::nullopt;
      return DecodedEntity{std::string(*decoded), i + 1};
    }
    if (is_space_class(static_cast<uint8_t>(c)) || c == '&') return std::nullopt;
  }
  return std::nullopt;
}

std::string unescape_html(std::string_view text) {
  size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(i, amp - i));
    auto decoded = decode_entity(text.substr(amp + 1));
    if (decoded) {
      out.append(decoded->text);
      // Decoded text is appended and not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
      i = amp + 1 + decoded->consumed;
    } else {
      out.push_back('&');
      i = amp + 1;
    }
    amp = text.find('&', i);
  }
  out.append(text.substr(i));
  return out;
}

std::string unescape_link_destination(std::string_view text) {
  // Trimming comes before decoding, so a space written as "&#32;" at either end survives.
  std::string out = unescape_html(trim_spaces(text));
  unescape_backslashes(out);
  return out;
}

std::string unescape_link_title(std::string_view text) {
  if (text.size() >= 2) {
    char first = text.front();
    char last = text.back();
    if ((first == '"' && last == '"') || (first == '\'' && last == '\'') || (first == '(' && last == ')')) {
      text = text.substr(1, text.size() - 2);
    }
  }
  std::string out = unescape_html(text);
  unescape_backslashes(out);
  return out;
}

// Turns each inner run of whitespace into one space, then folds case when `fold` is set.
// `in_space` is shared by the ASCII and the decoded branch, so a space followed by U+00A0 still
// gives a single space.
std::string normalise_reference_label(std::string_view text, bool fold) {
  text = trim_spaces(text);
  std::string collapsed;
  collapsed.reserve(text.size());
  bool in_space = false;
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // ASCII, the common case: no decoding, one byte at a time.
      if (byte == ' ' || (byte >= 0x09 && byte <= 0x0D)) {
        if (!in_space) collapsed.push_back(' ');
        in_space = true;
      } else {
        collapsed.push_back(static_cast<char>(byte));
        in_space = false;
      }
      ++i;
      continue;
    }
    size_t length = 1;
    char32_t c = decode_utf8(text, i, &length);
    if (is_unicode_whitespace(c)) {
      if (!in_space) collapsed.push_back(' ');
      in_space = true;
    } else {
      collapsed.append(text.substr(i, length));
      in_space = false;
    }
    i += length;
  }
  if (!fold) return collapsed;

  // For pure ASCII, case folding is the same as lower-casing, so the trip through UTF-16 is
  // skipped.
  bool ascii = true;
  for (unsigned char c : collapsed) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    for (char& c : collapsed) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return collapsed;
  }
  // Full case folding (e.g. U+1E9E to "ss") works on UTF-16.
  std::u16string wide;
  wide.reserve(collapsed.size());
  for (size_t p = 0; p < collapsed.size();) {
    size_t length = 1;
    char32_t c = decode_utf8(collapsed, p, &length);
    if (c <= 0xFFFF) {
      wide.push_back(static_cast<char16_t>(c));
    } else {
      // Splits into a surrogate pair. 0xD7C0 is 0xD800 less (0x10000 >> 10), which removes the
      // 0x10000 offset in the same addition: U+1F600 gives 0xD83D and 0xDE00.
      wide.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
    p += length;
  }
  // Full folding can turn one UTF-16 unit into up to three, hence the factor. If ICU still reports
  // a failure, the label comes back collapsed but unfolded.
  std::u16string folded(wide.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), wide.data(),
                            static_cast<int32_t>(wide.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return collapsed;
  folded.resize(static_cast<size_t>(n));
  std::string out;
  out.reserve(collapsed.size() + 8);
  for (size_t p = 0; p < folded.size(); ++p) {
    char32_t c = folded[p];
    if (c >= 0xD800 && c <= 0xDBFF && p + 1 < folded.size() && folded[p + 1] >= 0xDC00 &&
        folded[p + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (folded[p + 1] - 0xDC00);
      ++p;
    }
    append_utf8(out, c);
  }
  return out;
}

// Finds the character that ends at `pos` by stepping back over at most three continuation bytes,
// as a UTF-8 character has up to four, and decoding forward from there. `start` may be null.
char32_t decode_utf8_before(std::string_view text, size_t pos, size_t* start) {
  if (pos == 0 || pos > text.size()) {
    if (start) *start = 0;
    return 0;
  }
  size_t back = pos - 1;
  size_t steps = 0;
  while (back > 0 && steps < 3 && is_continuation(static_cast<uint8_t>(text[back]))) {
    --back;
    ++steps;
  }
  size_t length = 0;
  char32_t c = decode_utf8(text, back, &length);
  // The decoded character must end exactly at `pos`. If not, as with "a" followed by a stray 0x80
  // and a `pos` of 2, only the last byte is taken and reported as U+FFFD.
  if (back + length == pos) {
    if (start) *start = back;
    return c;
  }
  if (start) *start = pos - 1;
  return static_cast<uint8_t>(text[pos - 1]) < 0x80 ? static_cast<char32_t>(text[pos - 1]) : 0xFFFD;
}

bool is_unicode_whitespace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

bool is_punctuation_or_symbol(char32_t c) {
  if (c < 0x80) return is_ascii_punctuation(static_cast<uint8_t>(c));
  int32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

bool is_wide_char(char32_t c) {
  // No character below U+1100 is wide, so common text skips the property lookup.
  if (c < 0x1100) return false;
  int width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// Each code point is lowered on its own, so neighbours have no effect: a capital sigma becomes
// U+03C3 even at the end of a word.
std::string to_lower_unicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    char32_t c = decode_utf8(text, i, &length);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else {
      // Full lower-casing (e.g. U+0130) needs the string API.
      UChar src[2];
      int32_t src_len = 0;
      UBool error = false;
      U16_APPEND(src, src_len, 2, static_cast<UChar32>(c), error);
      UChar dst[8];
      UErrorCode status = U_ZERO_ERROR;
      // The empty locale name selects the root locale, so results do not depend on the default
      // locale of the process.
      int32_t n = u_strToLower(dst, 8, src, src_len, "", &status);
      if (U_FAILURE(status) || error) {
        out.append(text.substr(i, length));
      } else {
        for (int32_t k = 0; k < n;) {
          UChar32 lc;
          U16_NEXT(dst, k, n, lc);
          append_utf8(out, static_cast<char32_t>(lc));
        }
      }
    }
    i += length;
  }
  return out;
}

}  // namespace mdp::detail
