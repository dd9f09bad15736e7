/*
 * Cleans extracted text, answers questions about its characters and direction, and reads weight
 * and slant out of font names. For a weight, font_name_tokens cuts the name into groups and words,
 * and font_weight_from_name tries its tables on each word, the later match replacing the earlier.
 * font_name_is_bold asks for that weight first and falls back on TeX names and plain substrings
 * when it is missing or below 600. The functions share no mutable state, so they can be called in
 * any order.
 */
#include "extractor/text_utils.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace pagesift {
namespace {

// Calls f for each decoded character. The stop at length zero keeps a decoder that makes no
// progress from looping forever.
template <class F>
void each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

// ASCII is settled without ICU; U+00AA is the first letter beyond it.
bool is_letter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_mark(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

// Stops as soon as enough letters are found, so the yes-or-no callers need not scan a long text.
// Marks are excluded because Unicode counts many vowel signs as alphabetic, and a lone sign is no
// letter.
std::size_t rtl_letters(std::string_view text, std::size_t enough) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < text.size() && n < enough) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (is_rtl_char(c) && is_letter(c) && !is_mark(c)) ++n;
    pos += len;
  }
  return n;
}

}  // namespace

// Works on one character at a time, so each is dropped, replaced or copied regardless of its
// neighbours; runs of spaces are not collapsed.
std::string push_without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  each_char(text, [&](char32_t c) {
    // Tab, line feed and carriage return survive. The mask in the noncharacter test below matches
    // the last two code points of every plane, such as U+FFFE and U+1FFFF.
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return;
    // Noncharacters are no text and must not reach the Markdown.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return;
    // The zero-width non-joiner is spelling in Persian ("می‌کند"): item
    // merging keeps it between letters that join.
    if (c == 0xAD || c == 0x200B || c == 0x200D || c == 0x2060 || c == 0xFEFF) return;
    // Typographic spaces from en quad to hair space become plain spaces, so that words stay apart.
    if (c >= 0x2000 && c <= 0x200A) {
      out.push_back(' ');
      return;
    }
    // The table must stay in code order: U+FB03 is index 3, "ffi". The last two entries are equal
    // because long s with t is also spelled "st".
    if (c >= 0xFB00 && c <= 0xFB06) {
      static constexpr std::string_view kLig[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
      out += kLig[c - 0xFB00];
      return;
    }
    ostrel::base::append_utf8(out, c);
  });
  return out;
}

bool has_rtl_letter(std::string_view text) { return rtl_letters(text, 1) >= 1; }
bool has_two_rtl_letters(std::string_view text) { return rtl_letters(text, 2) >= 2; }

bool is_ltr_word_char(char32_t c) {
  bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  if (!alnum && c >= 0xAA) alnum = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
  // Digits and number forms beyond ASCII are not alphabetic, so they need this second look;
  // U+00B2, superscript two, is the first of them.
  if (!alnum && c >= 0xB2) {
    const auto t = u_charType(static_cast<UChar32>(c));
    alnum = t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
  }
  if (!alnum) return false;
  // Letters of right-to-left scripts pass the alphabetic test above and are turned away here.
  return !is_rtl_char(c);
}

// Guesses a width of half the font size per code. Five one-byte codes with one space, size 10, tc
// 1 and tw 2 give 25 + 5 + 2 = 32.
float estimate_string_advance(std::string_view bytes, bool two_byte, float size, float tc, float tw) {
  const std::size_t len = two_byte ? 2 : 1;
  // Rounds up, so a dangling byte in a two-byte string still counts as a code.
  const auto codes = static_cast<float>((bytes.size() + len - 1) / len);
  float spaces = 0;
  // PDF applies word spacing to the single-byte code 32, hence no spaces are counted in two-byte
  // strings.
  if (!two_byte) {
    for (char b : bytes) spaces += b == ' ' ? 1.0f : 0.0f;
  }
  return size * 0.5f * codes + tc * codes + tw * spaces;
}

// Empty text gives 0, which cannot be told from a real U+0000.
char32_t first_char(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, 0, &len);
}

char32_t last_char(std::string_view text) {
  if (text.empty()) return 0;
  // Backs up over continuation bytes (10xxxxxx) to the lead byte: for "é", C3 A9, it moves one
  // step from A9 to C3.
  std::size_t pos = text.size() - 1;
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, pos, &len);
}

}  // namespace pagesift

namespace pagesift {
namespace {

bool name_upper(char32_t c) {
  return (c >= 'A' && c <= 'Z') ||
         (c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE));
}
bool name_lower(char32_t c) {
  return (c >= 'a' && c <= 'z') ||
         (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE));
}

// Bytes outside A to Z are untouched, so UTF-8 sequences stay intact and the length does not
// change.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string full_lower(std::string_view s) {
  std::string out;
  each_char(s, [&](char32_t c) {
    ostrel::base::append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  });
  return out;
}

bool has_both_cases(std::string_view word) {
  bool lower = false, upper = false;
  each_char(word, [&](char32_t c) {
    lower = lower || name_lower(c);
    upper = upper || name_upper(c);
  });
  return lower && upper;
}

// True for an empty word too; font_name_tokens does not produce empty words.
bool upper_or_digits(std::string_view word) {
  bool ok = true;
  each_char(word, [&](char32_t c) { ok = ok && (name_upper(c) || (c >= '0' && c <= '9')); });
  return ok;
}

template <std::size_t N>
bool in(std::string_view s, const std::string_view (&set)[N]) {
  for (std::string_view x : set) {
    if (s == x) return true;
  }
  return false;
}

// group is the part between separators and pos the word within it. Group 0, position 0 is the
// start of the family name, where a weight is not believed.
struct NameWord {
  std::string text;
  std::size_t group = 0;
  std::size_t pos = 0;
};

// Needed because "SemiBold" is split at its capital: "Semi" and "Bold" together give 600, whereas
// "Bold" alone would give 700.
std::optional<std::uint16_t> pair_weight(std::string_view l, std::string_view m) {
  static constexpr std::string_view kStrong[] = {"x", "ult", "extra", "ultra"};
  static constexpr std::string_view kHalf[] = {"sm", "dm", "semi", "demi"};
  static constexpr std::string_view kLight[] = {"lt", "light"};
  static constexpr std::string_view kBold[] = {"bd", "bold"};
  static constexpr std::string_view kBlack[] = {"blk", "black"};
  if (in(l, kStrong)) {
    if (in(m, kLight)) return 200;
    if (in(m, kBold)) return 800;
    if (in(m, kBlack)) return 900;
  }
  if (in(l, kHalf) && in(m, kBold)) return 600;
  return std::nullopt;
}

// Matches whole lower-case words, so "boldface" is not found here.
std::optional<std::uint16_t> word_weight(std::string_view l) {
  static constexpr std::pair<std::string_view, std::uint16_t> kWords[] = {
      {"thin", 100},      {"hairline", 100}, {"extralight", 200}, {"ultralight", 200}, {"light", 300},
      {"book", 400},      {"roman", 400},    {"normal", 400},     {"regular", 400},    {"medium", 500},
      {"demi", 600},      {"semibold", 600}, {"demibold", 600},   {"bold", 700},       {"extrabold", 800},
      {"ultrabold", 800}, {"black", 900},    {"heavy", 900},      {"ultra", 900},      {"extrablack", 900}};
  for (const auto& [w, v] : kWords) {
    if (l == w) return v;
  }
  return std::nullopt;
}

// Kept apart from the full words because such short forms easily occur by chance; the caller
// accepts them under stricter conditions.
std::optional<std::uint16_t> abbreviation_weight(std::string_view l) {
  static constexpr std::pair<std::string_view, std::uint16_t> kWords[] = {
      {"th", 100},   {"xlt", 200}, {"ultlt", 200}, {"lt", 300}, {"rg", 400},  {"bk", 400},  {"reg", 400},
      {"md", 500},   {"med", 500}, {"medi", 500},  {"sb", 600}, {"dm", 600},  {"sbd", 600}, {"smbd", 600},
      {"dmbd", 600}, {"bd", 700},  {"xbd", 800},   {"hv", 900}, {"ult", 900}, {"blk", 900}, {"xblk", 900}};
  for (const auto& [w, v] : kWords) {
    if (l == w) return v;
  }
  return std::nullopt;
}

// "W3" style weights: 1 to 9 hundreds.
std::optional<std::uint16_t> number_weight(std::string_view x) {
  if (x.size() < 2 || (x[0] != 'W' && x[0] != 'w')) return std::nullopt;
  std::string_view rest = x.substr(1);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Ends long digit runs before the value can wrap round to something that passes the 1 to 9
    // test.
    if (value > 65535) return std::nullopt;
  }
  if (value < 1 || value > 9) return std::nullopt;
  return static_cast<std::uint16_t>(value * 100);
}

// Drops a trailing "psmt", "mt" or "ps" first, so "arialboldmt" is read as "arialbold" and gives
// 700.
std::optional<std::uint16_t> suffix_weight(std::string l) {
  if (l.ends_with("psmt")) {
    l.resize(l.size() - 4);
  } else if (l.ends_with("mt") || l.ends_with("ps")) {
    l.resize(l.size() - 2);
  }
  // Order matters: "semibold" also ends in "bold", so the compounds have to come first.
  static constexpr std::pair<std::string_view, std::uint16_t> kSuffixes[] = {
      {"extralight", 200}, {"ultralight", 200}, {"extrabold", 800}, {"ultrabold", 800}, {"semibold", 600},
      {"demibold", 600},   {"black", 900},      {"heavy", 900},     {"ultra", 900},     {"bold", 700},
      {"demi", 600},       {"medium", 500},     {"light", 300},     {"regular", 400},   {"roman", 400},
      {"book", 400},       {"normal", 400},     {"thin", 100},      {"hairline", 100}};
  for (const auto& [w, v] : kSuffixes) {
    if (l.ends_with(w)) return v;
  }
  return std::nullopt;
}

// Looks anywhere in the word. Compounds are tried first, since "extrabold" contains "bold"; among
// the simple words the one that starts furthest right wins, so "boldlight" gives 300.
std::optional<std::uint16_t> contained_weight(std::string_view l) {
  static constexpr std::pair<std::string_view, std::uint16_t> kCompound[] = {
      {"extralight", 200}, {"ultralight", 200}, {"extrabold", 800},
      {"ultrabold", 800},  {"semibold", 600},   {"demibold", 600}};
  for (const auto& [w, v] : kCompound) {
    if (l.find(w) != std::string_view::npos) return v;
  }
  static constexpr std::pair<std::string_view, std::uint16_t> kSimple[] = {
      {"black", 900},  {"heavy", 900}, {"ultra", 900},   {"bold", 700},  {"demi", 600},
      {"medium", 500}, {"light", 300}, {"regular", 400}, {"roman", 400}, {"book", 400},
      {"normal", 400}, {"thin", 100},  {"hairline", 100}};
  std::optional<std::uint16_t> best;
  std::size_t best_pos = 0;
  for (const auto& [w, v] : kSimple) {
    const std::size_t p = l.rfind(w);
    if (p == std::string_view::npos) continue;
    if (!best || p >= best_pos) {
      best = v;
      best_pos = p;
    }
  }
  return best;
}

// Words that may follow a weight without showing that it belongs to the family name.
bool style_word(std::string_view l) {
  static constexpr std::string_view kStyle[] = {
      "it",   "cn",     "cd",     "obl",     "ext",      "std",      "pro",       "ital",
      "cond", "italic", "narrow", "oblique", "extended", "expanded", "condensed", "compressed"};
  return in(l, kStyle);
}

bool contains(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

}  // namespace

// Splits at separators, then before a capital that follows a lower-case letter:
// "Foo-SemiBoldItalic" gives {Foo} and {Semi, Bold, Italic}. Runs of capitals stay whole, so
// "ABCMedium" is one word. Empty parts are dropped and do not count as groups.
std::vector<std::vector<std::string>> font_name_tokens(std::string_view name) {
  std::vector<std::vector<std::string>> groups;
  std::size_t start = 0;
  const auto split_group = [&](std::string_view g) {
    if (g.empty()) return;
    std::vector<std::string> words;
    std::string word;
    bool prev_lower = false;
    std::size_t pos = 0;
    while (pos < g.size()) {
      std::size_t len = 0;
      const char32_t c = ostrel::base::decode_utf8(g, pos, &len);
      if (len == 0) break;
      // A moved-from string has no specified content, so it is cleared before reuse.
      if (name_upper(c) && prev_lower && !word.empty()) words.push_back(std::move(word)), word.clear();
      word.append(g.substr(pos, len));
      prev_lower = name_lower(c);
      pos += len;
    }
    if (!word.empty()) words.push_back(std::move(word));
    groups.push_back(std::move(words));
  };
  // Runs one step past the end so that the last group is flushed as well.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || std::string_view("-_, .").find(name[i]) != std::string_view::npos) {
      split_group(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return groups;
}

// Drops a subset prefix such as "ABCDEF+", flattens the groups into one word list and walks it
// once. Each accepted weight overwrites the one before.
std::optional<std::uint16_t> font_weight_from_name(std::string_view name) {
  if (const std::size_t plus = name.find('+'); plus != std::string_view::npos) name = name.substr(plus + 1);
  std::vector<NameWord> words;
  const auto groups = font_name_tokens(name);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t w = 0; w < groups[g].size(); ++w) words.push_back({groups[g][w], g, w});
  }
  std::optional<std::uint16_t> result;
  std::size_t i = 0;
  while (i < words.size()) {
    const NameWord& x = words[i];
    const std::string l = ascii_lower(x.text);
    std::optional<std::uint16_t> v;
    std::size_t k = 1;
    // The pair is tried before the single word and consumes both; otherwise "Bold" would be read
    // again and overwrite 600 with 700.
    if (i + 1 < words.size()) {
      v = pair_weight(l, ascii_lower(words[i + 1].text));
      if (v) k = 2;
    }
    if (!v) v = word_weight(l);
    // The very first word is left out because a family name may start like a number weight or an
    // abbreviation. Abbreviations also need mixed case, so "Lt" counts but "LT" does not.
    if (!v && (x.group != 0 || x.pos != 0)) {
      v = number_weight(x.text);
      if (!v && has_both_cases(x.text)) v = abbreviation_weight(l);
    }
    if (v) {
      // After a separator a weight is taken at once. Inside the family group it counts if nothing
      // but styles, capitals or digits follow: "ArialBoldMT" gives 700, while "FooLightHouse"
      // gives nothing.
      if (x.group > 0) {
        result = v;
      } else if (x.pos != 0) {
        // A pair can straddle a separator, as in "FooSemi-Bold", so the tail is judged in the
        // group of its last word.
        const NameWord& last = words[i + k - 1];
        bool plain_tail = true;
        for (std::size_t j = i + k; j < words.size() && words[j].group == last.group; ++j) {
          plain_tail =
              plain_tail && (upper_or_digits(words[j].text) || style_word(ascii_lower(words[j].text)));
        }
        if (plain_tail) result = v;
      }
      i += k;
      continue;
    }
    // Words in a single case could not be split at capitals, so they are searched inside. In the
    // family group just the ending counts, which keeps a weight in the middle of a family name
    // from matching.
    if (!has_both_cases(x.text)) {
      const auto e = x.group == 0 ? suffix_weight(l) : contained_weight(l);
      if (e) result = e;
    }
    ++i;
  }
  return result;
}

// TeX's Computer Modern and EC names carry the series right after the
// family letters and end in the design size: "cmbx10", "cmb10",
// "cmssbx10", "sfbx1200", "cmmib10"; "cmbr10" (Bright) is no bold.
bool tex_bold_name(std::string_view l) {
  // Expects lower-case input, since the comparisons below are exact.
  if (const std::size_t plus = l.find('+'); plus != std::string_view::npos) l.remove_prefix(plus + 1);
  std::size_t digits = 0;
  while (digits < l.size() && l[l.size() - 1 - digits] >= '0' && l[l.size() - 1 - digits] <= '9') ++digits;
  // A design size must be present, with something in front of it.
  if (digits == 0 || digits == l.size()) return false;
  const std::string_view family = l.substr(0, 2);
  if (family != "cm" && family != "ec" && family != "sf" && family != "tc") return false;
  // The two family letters are not digits, so the length cannot drop below zero.
  std::string_view series = l.substr(2, l.size() - 2 - digits);
  if (series == "mib" || series == "bsy") return true;
  // Sans and typewriter markers come before the series: "cmssbx10" leaves "ssbx", then "bx".
  if (series.starts_with("ss") || series.starts_with("tt")) series.remove_prefix(2);
  // Compared whole, so that the "br" of "cmbr10" does not pass as bold.
  if (series == "b") return true;
  // A prefix is enough here, which lets "cmbxti10" match through "bx".
  for (std::string_view s : {"bx", "sx", "bl", "bi", "rb"}) {
    if (series.starts_with(s)) return true;
  }
  return false;
}

// A weight below 600 does not settle the answer, as the later checks still run.
bool font_name_is_bold(std::string_view name) {
  if (const auto w = font_weight_from_name(name); w && *w >= 600) return true;
  const std::string l = full_lower(name);
  if (tex_bold_name(l)) return true;
  for (std::string_view w : {"bold", "-bd", "_bd", "black", "heavy", "demibold", "semibold", "demi-bold",
                             "semi-bold", "extrabold", "ultrabold"}) {
    if (contains(l, w)) return true;
  }
  // "Foo-Medium" has weight 500 yet counts as bold here, while "Foo-MediumItalic" does not. The
  // last test adds the short "-Medi", including "-MediItal".
  if (contains(l, "medium") && !contains(l, "mediumitalic")) return true;
  return contains(l, "-medi") && !contains(l, "mediumital");
}

// The short form needs a separator in front, because a bare "it" turns up inside names such as
// "Titan".
bool font_name_is_italic(std::string_view name) {
  const std::string l = full_lower(name);
  for (std::string_view w : {"italic", "oblique", "-it", "_it", "slant", "inclined", "kursiv"}) {
    if (contains(l, w)) return true;
  }
  return false;
}

}  // namespace pagesift
