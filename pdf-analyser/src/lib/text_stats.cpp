#include "lib/text_stats.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/utf8.h"
#include "detector/text_quality.h"
#include "lib/next_char.h"

namespace pagesift {
namespace {

constexpr std::array<double, 26> kEnglish = {8.2,  1.5, 2.8, 4.3, 12.7, 2.2,  2.0, 6.1, 7.0,
                                             0.15, 0.8, 4.0, 2.4, 6.7,  7.5,  1.9, 0.1, 6.0,
                                             6.3,  9.1, 2.8, 1.0, 2.4,  0.15, 2.0, 0.07};
constexpr double kEnglishNorm = 25.621668563932367;

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

template <class F>
void for_each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

double cosine(const std::array<double, 26>& a, const std::array<double, 26>& b, double b_norm) {
  double dot = 0;
  double a_norm = 0;
  for (std::size_t i = 0; i < 26; ++i) {
    dot += a[i] * b[i];
    a_norm += a[i] * a[i];
  }
  a_norm = std::sqrt(a_norm);
  if (a_norm == 0 || b_norm == 0) return 0;
  return dot / (a_norm * b_norm);
}

}  // namespace

bool is_unicode_space(char32_t c) {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view text) {
  bool blank = true;
  for_each_char(text, [&](char32_t c) { blank = blank && is_unicode_space(c); });
  return blank;
}

namespace {

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Length in bytes of a hexadecimal number written "x4A" or "0x4A" at byte
// `i`, or 0. Its "xA" reads as a lower-case letter before a capital, the sign
// of camel-cased garbage, so tables of character codes would look garbled.
std::size_t hex_number_at(std::string_view t, std::size_t i) {
  if (i > 0 && is_ascii_alnum(t[i - 1])) return 0;
  std::size_t k = i;
  if (k < t.size() && t[k] == '0') ++k;
  if (k >= t.size() || t[k] != 'x') return 0;
  std::size_t end = ++k;
  while (end < t.size() && is_hex_digit(t[end])) ++end;
  if (end == k || (end < t.size() && is_ascii_alnum(t[end]))) return 0;
  return end - i;
}

// A capital after a small letter that begins a hump of two or more small
// letters with a vowel ("pBuf", "CrcByte", "TrackLangRegionMap") is how
// identifiers, macro names and brand names are written; a scrambled font map
// sets capitals before runs of consonants or lone letters ("rEw", "xRtk").
bool starts_camel_hump(std::string_view t, std::size_t capital) {
  const auto vowel = [](char c) {
    c = static_cast<char>(c | 0x20);
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
  };
  bool has_vowel = vowel(t[capital]);
  std::size_t k = capital + 1;
  for (; k < t.size() && t[k] >= 'a' && t[k] <= 'z'; ++k) {
    if (vowel(t[k])) has_vowel = true;
  }
  return k > capital + 2 && has_vowel;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void TextStats::add_text(std::string_view text) {
  int previous = -1;  // previous ASCII letter, or none
  // A letter standing alone (a variable, an initial, a label) says nothing
  // of a language's letters: letters count only within words. The first
  // letter of a word waits until the next character shows it is one.
  int waiting = -1;
  bool after_letter = false;  // the previous character is alphabetic
  const auto count = [&](int index) {
    ++letter_counts[static_cast<std::size_t>(index)];
    ++letters;
    if (index == 0 || index == 4 || index == 8 || index == 14 || index == 20) ++vowels;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A command name of formula source ("\boldsymbol", "\frac", or
    // "mathrm{" where a line broke after its backslash) is markup, not a word
    // of the language: its letters follow no language's frequencies.
    if (!after_letter && (text[pos] == '\\' || is_ascii_letter(text[pos]))) {
      const std::size_t from = text[pos] == '\\' ? pos + 1 : pos;
      std::size_t end = from;
      while (end < text.size() && is_ascii_letter(text[end])) ++end;
      if (end > from && (from > pos || (end < text.size() && text[end] == '{'))) {
        pos = end;
        previous = -1;
        waiting = -1;
        after_letter = false;
        continue;
      }
    }
    if (text[pos] == '0' || text[pos] == 'x') {
      if (const std::size_t n = hex_number_at(text, pos)) {
        pos += n;
        previous = -1;
        waiting = -1;
        after_letter = false;
        continue;
      }
    }
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    pos += len;
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (upper || lower) {
      const int index = static_cast<int>(upper ? c - 'A' : c - 'a');
      if (after_letter) {
        if (waiting >= 0) count(waiting);
        waiting = -1;
        count(index);
      } else {
        waiting = index;
      }
      after_letter = true;
      if (previous >= 0) {
        ++pairs;
        if (previous >= 'a' && previous <= 'z' && upper && !starts_camel_hump(text, pos - len))
          ++case_changes;
      }
      previous = static_cast<int>(c);
      continue;
    }
    if (c > 0xA9 && is_alphabetic(c)) {
      if ((c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF)) {
        ++accented;
      } else {
        ++other_letters;
      }
      if (waiting >= 0) count(waiting);
      waiting = -1;
      after_letter = true;
    } else {
      waiting = -1;
      after_letter = false;
    }
    previous = -1;
  }
}

double TextStats::english_similarity() const {
  if (letters == 0) return 1;
  std::array<double, 26> observed{};
  for (std::size_t i = 0; i < 26; ++i)
    observed[i] = static_cast<double>(letter_counts[i]) / static_cast<double>(letters);
  return cosine(observed, kEnglish, kEnglishNorm);
}

double TextStats::sorted_similarity() const {
  if (letters == 0) return 1;
  std::array<double, 26> observed{};
  for (std::size_t i = 0; i < 26; ++i)
    observed[i] = static_cast<double>(letter_counts[i]) / static_cast<double>(letters);
  std::array<double, 26> english = kEnglish;
  std::sort(observed.begin(), observed.end(), std::greater<>());
  std::sort(english.begin(), english.end(), std::greater<>());
  return cosine(observed, english, kEnglishNorm);
}

const char* letter_sign_name(LetterSign sign) {
  switch (sign) {
    case LetterSign::LetterFrequencies:
      return "letter frequencies";
    case LetterSign::CaseChanges:
      return "case changes";
    case LetterSign::None:
      break;
  }
  return nullptr;
}

LetterSign TextStats::garbled_sign() const {
  if (letters < 200) return LetterSign::None;
  if (other_letters > letters + accented) return LetterSign::None;
  if (static_cast<double>(vowels) / static_cast<double>(letters) > 0.3) return LetterSign::None;
  // English letter frequencies say nothing of a text in which a quarter of
  // the Latin letters carry diacritics (Polish, Czech, Vietnamese).
  const bool diacritics = 4 * accented >= letters + accented;
  const bool substituted = !diacritics && english_similarity() < 0.6 && sorted_similarity() >= 0.9;
  const LetterSign frequencies = substituted ? LetterSign::LetterFrequencies : LetterSign::None;
  if (pairs < 100) return frequencies;
  if (static_cast<double>(case_changes) >= 0.1 * static_cast<double>(pairs)) return LetterSign::CaseChanges;
  return frequencies;
}

bool string_is_garbled(std::string_view text) { return text_looks_garbled(text) || has_latin1_debris(text); }

namespace {

// A letter of the Latin extensions, other than the eight that Windows-1252
// puts among its single bytes.
bool is_decoded_latin_letter(char32_t c) {
  switch (c) {
    case 0x152:
    case 0x153:
    case 0x160:
    case 0x161:
    case 0x178:
    case 0x17D:
    case 0x17E:
    case 0x192:
      return false;
    default:
      return (c >= 0x100 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF);
  }
}

}  // namespace

bool has_latin1_debris(std::string_view text) {
  if (text.empty()) return false;
  std::uint64_t counted = 0;
  std::uint64_t c1 = 0;
  std::uint64_t latin1 = 0;
  std::uint64_t ascii_letters = 0;
  std::uint64_t extended = 0;
  for_each_char(text, [&](char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++ascii_letters;
    if (is_unicode_space(c)) return;
    ++counted;
    if (c >= 0x80 && c <= 0x9F) ++c1;
    if (c >= 0xA0 && c <= 0xFF && c != 0xB7) ++latin1;
    if (is_decoded_latin_letter(c)) ++extended;
  });
  if (counted <= 4) return false;
  if (c1 >= 2 && counted <= 20 * c1) return true;
  if (counted < 20) return false;
  // Letters that bytes read as Latin-1 (or Windows-1252) never give: the
  // text was decoded, and its accented letters are its own (a type sample).
  if (extended >= 2) return false;
  return 2 * counted <= 5 * latin1 && 3 * ascii_letters < counted;
}

}  // namespace pagesift
