#include "detector/text_quality.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "lib/next_char.h"
#include "lib/text_stats.h"
#include "markdown/internal.h"

namespace pagesift {
namespace {

constexpr const char* kGarbledFlag = "suspected_garbled_text";

// Calls `f` with each character in turn; the text is never copied, as one
// item may hold a whole page of one shown string.
template <class F>
void each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

// Marks of one symbol in a row that make a rule line rather than debris.
constexpr std::size_t kRuleMarks = 10;

bool is_alphanumeric(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// A symbol, mark or punctuation beyond Latin-1 that a font's encoding or
// ToUnicode map decoded to an assigned character: arrows, math, box
// drawing, accents. That is text even without letters; mis-decoded text
// shows up as ASCII or Latin-1 debris, controls, private-use codes or
// replacement characters instead.
bool is_decoded_symbol(char32_t c) {
  if (c < 0x100 || (c >= 0xFFF0 && c <= 0xFFFF) || is_private_use(c)) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UNASSIGNED:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
      return false;
    default:
      return true;
  }
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
  return out;
}

std::string_view trim(std::string_view text) {
  // Trim by byte positions of the first and last non-space characters.
  std::size_t start = 0;
  std::size_t pos = 0;
  std::size_t end = 0;
  bool seen = false;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (!is_unicode_space(c)) {
      if (!seen) start = pos;
      seen = true;
      end = pos + len;
    }
    pos += len;
  }
  if (!seen) return {};
  return text.substr(start, end - start);
}

struct ReplacementCount {
  std::uint64_t count = 0;
  std::uint64_t longest_run = 0;
};

struct ReplacementTally {
  ReplacementCount r;
  std::uint64_t run = 0;
  void add(char32_t c) {
    if (c == 0xFFFD) {
      ++r.count;
      r.longest_run = std::max(r.longest_run, ++run);
    } else {
      run = 0;
    }
  }
};

struct PageTextTally {
  std::uint64_t chars = 0;
  std::uint64_t replacement_chars = 0;
  std::uint64_t replacement_items = 0;
  std::uint64_t longest_replacement_run = 0;
  std::uint64_t garbled_chars = 0;
  TextStats stats;
  TextStats clean_stats;                  // of the runs that are not garbled
  std::vector<std::size_t> garbled_runs;  // their indices
};

// The text with its code words blanked out: runs without spaces that mix
// ASCII digits and letters (a key's base64 lines, hex dumps, part numbers
// such as "20CrMoH"). A letter substitution maps letters to letters, so
// garbled words hold no digits; code words' letters follow no language and
// their case changes are no sign of one.
std::string without_code_words(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n') ++j;
    bool digit = false, letter = false;
    for (std::size_t k = i; k < j; ++k) {
      const char c = text[k];
      digit = digit || (c >= '0' && c <= '9');
      letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    if (!(digit && letter)) out.append(text, i, j - i);
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n')) out += text[j++];
    i = j;
  }
  return out;
}

}  // namespace

bool text_looks_garbled(std::string_view text) {
  const auto chars = decode(text);
  std::uint64_t good = 0;
  std::uint64_t bad = 0;
  std::size_t i = 0;
  while (i < chars.size()) {
    std::size_t j = i;
    while (j < chars.size() && chars[j] == chars[i]) ++j;
    const char32_t c = chars[i];
    const std::size_t run = j - i;
    if (c == '.' || c == '_' || c == 0xB7) {
      // Leaders, also the spaced kind (". . . ."): three or more marks with
      // only white space between them.
      std::size_t marks = run, end = j, k = j;
      while (k < chars.size()) {
        while (k < chars.size() && is_unicode_space(chars[k])) ++k;
        std::size_t m = k;
        while (m < chars.size() && chars[m] == c) ++m;
        if (m == k) break;
        marks += m - k;
        end = k = m;
      }
      if (marks >= 3) {
        i = end;
        continue;
      }
    }
    if (c < 0x80 && std::ispunct(static_cast<int>(c))) {
      // A rule: one symbol repeated ("=====", "~~~~~" under a title), also
      // with the Markdown escapes between the marks ("\_\_\_").
      std::size_t marks = 0, k = i;
      while (k < chars.size()) {
        if (chars[k] == c) {
          ++marks;
          ++k;
        } else if (chars[k] == '\\' && k + 1 < chars.size() && chars[k + 1] == c) {
          ++k;
        } else {
          break;
        }
      }
      if (marks >= kRuleMarks) {
        i = k;
        continue;
      }
    }
    if (c < 0x80 && std::ispunct(static_cast<int>(c)) && i > 0 && is_alphanumeric(chars[i - 1])) {
      // One or two marks repeated right after a word ("EVERYTHING!?!?!?")
      // are one emphatic mark, not decoding debris.
      std::size_t k = i;
      char32_t a = c, b = 0;
      while (k < chars.size() && chars[k] < 0x80 && std::ispunct(static_cast<int>(chars[k])) &&
             (chars[k] == a || chars[k] == b || b == 0)) {
        if (chars[k] != a) b = chars[k];
        ++k;
      }
      if (k - i >= 4 &&
          (k == chars.size() || !(chars[k] < 0x80 && std::ispunct(static_cast<int>(chars[k]))))) {
        ++bad;
        i = k;
        continue;
      }
    }
    if (!is_unicode_space(c) && c != '#' && c != '*' && c != '-' && c != '|') {
      if (is_alphanumeric(c) || is_decoded_symbol(c)) {
        good += run;
      } else {
        bad += run;
      }
    }
    i = j;
  }
  const std::uint64_t total = good + bad;
  return total >= 50 && 2 * good < total;
}

bool looks_like_dollar_garbage(std::string_view text) {
  const std::size_t dollars = static_cast<std::size_t>(std::count(text.begin(), text.end(), '$'));
  if (dollars < 11) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t seams = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '$' && letter(text[i - 1]) && letter(text[i + 1])) ++seams;
  }
  return 2 * seams > dollars || seams > 20;
}

namespace {

// A character chart (a font's type sample showing each Unicode block, a code
// table) lists characters in code point order: "¡¢£¤¥" is real text there,
// not Latin-1 debris, which never climbs the code points step by step.
bool in_code_point_order(std::string_view text) {
  std::uint64_t chars = 0, pairs = 0, climbing = 0;
  char32_t prev = 0;
  each_char(text, [&](char32_t c) {
    if (is_unicode_space(c)) return;
    if (chars++ > 0) {
      ++pairs;
      climbing += c > prev && c - prev <= 4;
    }
    prev = c;
  });
  return chars >= 16 && 4 * climbing >= 3 * pairs;
}

// TeX source set as text (a formula left unrendered): its braces, carets
// and backslashes are markup, not decoding debris. Known by its commands,
// most of them common ones.
bool is_tex_markup(std::string_view text) {
  static constexpr std::string_view kCommands[] = {
      "alpha",  "beta",    "gamma",  "delta",      "epsilon",    "theta",        "lambda", "mu",
      "sigma",  "phi",     "psi",    "omega",      "kappa",      "pi",           "rho",    "tau",
      "eta",    "xi",      "frac",   "sum",        "prod",       "int",          "sqrt",   "left",
      "right",  "mathrm",  "mathbf", "mathbb",     "mathcal",    "boldsymbol",   "hat",    "bar",
      "tilde",  "vec",     "cdot",   "times",      "in",         "leq",          "geq",    "neq",
      "approx", "partial", "nabla",  "infty",      "begin",      "end",          "text",   "log",
      "exp",    "max",     "min",    "lim",        "quad",       "operatorname", "mathop", "ldots",
      "cdots",  "top",     "over",   "underset",   "overline",   "arg",          "sin",    "cos",
      "det",    "forall",  "exists", "rightarrow", "Rightarrow", "leftarrow",    "mid",    "sim"};
  std::size_t commands = 0, known = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    std::size_t j = i + 1;
    while (j < text.size() && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z'))) ++j;
    if (j - i - 1 < 2) continue;
    ++commands;
    const std::string_view name = text.substr(i + 1, j - i - 1);
    for (const std::string_view c : kCommands) {
      if (name == c) {
        ++known;
        break;
      }
    }
    i = j - 1;
  }
  return known >= 2 && 2 * known >= commands;
}

}  // namespace

ItemTextVerdict classify_item_text(std::string_view text, bool code) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return ItemTextVerdict::Clean;
  if (in_code_point_order(trimmed)) return ItemTextVerdict::Clean;
  if (looks_like_dollar_garbage(trimmed)) return ItemTextVerdict::Garbled;
  std::uint64_t n = 0;
  std::uint64_t p = 0;
  std::uint64_t run = 0;
  std::uint64_t longest = 0;
  each_char(trimmed, [&](char32_t c) {
    if (is_unicode_space(c)) {
      run = 0;
      return;
    }
    ++n;
    if (is_private_use(c)) {
      ++p;
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  });
  if (p > 0 && (longest >= 3 || (2 * p >= n && p != 1 && n >= 5))) return ItemTextVerdict::Garbled;
  if (code || is_tex_markup(trimmed) ? has_latin1_debris(trimmed) : string_is_garbled(trimmed))
    return ItemTextVerdict::Garbled;
  std::uint64_t w = 0;
  std::uint64_t c1 = 0;
  const auto end_word = [&] {
    const bool garbled = w >= 5 && c1 >= 2 && 20 * c1 >= w;
    w = 0;
    c1 = 0;
    return garbled;
  };
  bool garbled_word = false;
  ReplacementTally replacements;
  each_char(trimmed, [&](char32_t c) {
    replacements.add(c);
    if (garbled_word) return;
    if (is_unicode_space(c)) {
      garbled_word = end_word();
      return;
    }
    ++w;
    if (c >= 0x80 && c <= 0x9F) ++c1;
  });
  if (garbled_word || end_word()) return ItemTextVerdict::Garbled;
  const ReplacementCount& r = replacements.r;
  if (r.count >= 3 || r.longest_run >= 2) return ItemTextVerdict::ReplacementChars;
  return ItemTextVerdict::Clean;
}

namespace {

// The characters of a garbled item that are garbage: only its private-use
// codes when the rest of it reads as text (small capitals that a font maps
// into the private-use area, inside a line of prose), else all of them.
std::uint64_t garbled_share(std::string_view text, bool code, std::uint64_t visible) {
  std::string rest;
  std::uint64_t private_use = 0;
  each_char(text, [&](char32_t c) {
    if (is_private_use(c)) {
      ++private_use;
      return;
    }
    ostrel::base::append_utf8(rest, c);
  });
  if (private_use == 0 || classify_item_text(rest, code) == ItemTextVerdict::Garbled) return visible;
  return private_use;
}

}  // namespace

const char* garbled_reason_name(GarbledReason reason) {
  switch (reason) {
    case GarbledReason::GarbledRuns:
      return "garbled runs";
    case GarbledReason::ReplacementCharacters:
      return "replacement characters";
    case GarbledReason::LetterFrequencies:
      return "letter frequencies";
    case GarbledReason::CaseChanges:
      return "case changes";
  }
  return "garbled text";
}

bool flagged_by_letter_statistics(const GarbledPages& garbled) {
  return std::any_of(garbled.reasons.begin(), garbled.reasons.end(), [](const auto& entry) {
    return entry.second == GarbledReason::LetterFrequencies || entry.second == GarbledReason::CaseChanges;
  });
}

GarbledPages detect_garbled_pages(std::span<const TextItem> items,
                                  const std::set<std::string>& corroborated) {
  GarbledPages out;
  std::map<std::uint32_t, PageTextTally> tallies;
  PageFlags flags;
  std::map<std::uint32_t, GarbledReason> reasons;
  for (const TextItem& item : items) {
    if (item.kind != ItemKind::Content) continue;
    PageTextTally& tally = tallies[item.page];
    ReplacementTally replacements;
    std::uint64_t visible = 0;
    each_char(item.text, [&](char32_t c) {
      visible += is_unicode_space(c) ? 0 : 1;
      replacements.add(c);
    });
    tally.chars += visible;
    const bool letters_borne_out = corroborated.contains(item.font);
    const std::string words = letters_borne_out ? std::string() : without_code_words(item.text);
    if (!letters_borne_out) tally.stats.add_text(words);
    const bool code = item.monospace == 1 || markdown::is_monospace_font(item.font);
    const ItemTextVerdict verdict = classify_item_text(item.text, code);
    if (verdict != ItemTextVerdict::Garbled && !letters_borne_out) tally.clean_stats.add_text(words);
    switch (verdict) {
      case ItemTextVerdict::Garbled:
        tally.garbled_chars += garbled_share(item.text, code, visible);
        tally.garbled_runs.push_back(static_cast<std::size_t>(&item - items.data()));
        break;
      case ItemTextVerdict::ReplacementChars: {
        const ReplacementCount& r = replacements.r;
        tally.replacement_chars += r.count;
        tally.replacement_items += 1;
        tally.longest_replacement_run = std::max(tally.longest_replacement_run, r.longest_run);
        break;
      }
      case ItemTextVerdict::Clean:
        break;
    }
  }
  for (const auto& [page, t] : tallies) {
    // A few garbled runs (a line of private-use figures) among a page of
    // text that decodes leave the page readable; OCR is for pages whose
    // text is garbage.
    if (t.garbled_chars > 0 && 20 * t.garbled_chars >= t.chars) {
      // Garbled runs beside more text that decodes and reads as text: the
      // runs are left out, the page is kept.
      if (2 * t.garbled_chars < t.chars && t.clean_stats.garbled_sign() == LetterSign::None) {
        out.left_out.insert(out.left_out.end(), t.garbled_runs.begin(), t.garbled_runs.end());
        out.partly_garbled.push_back(page);
        continue;
      }
      add_page_flag(flags, page, kGarbledFlag);
      reasons[page] = GarbledReason::GarbledRuns;
      continue;
    }
    bool flagged = false;
    if (t.replacement_chars > 0 && t.chars > 0) {
      if (t.chars <= 80 && t.longest_replacement_run >= 2) {
        flagged = true;
      } else {
        // Saturates instead of wrapping on absurd counts.
        const std::uint64_t ratio =
            t.replacement_chars > UINT64_MAX / 10000 ? UINT64_MAX : t.replacement_chars * 10000 / t.chars;
        if (t.replacement_items >= 3) {
          flagged = ratio >= 250;
        } else {
          flagged =
              (t.replacement_chars >= 12 && ratio >= 500) || (t.longest_replacement_run >= 8 && ratio >= 250);
        }
      }
    }
    std::optional<GarbledReason> reason;
    if (flagged) {
      reason = GarbledReason::ReplacementCharacters;
    } else if (const LetterSign sign = t.stats.garbled_sign(); sign == LetterSign::LetterFrequencies) {
      reason = GarbledReason::LetterFrequencies;
    } else if (sign == LetterSign::CaseChanges) {
      reason = GarbledReason::CaseChanges;
    }
    if (reason) {
      add_page_flag(flags, page, kGarbledFlag);
      reasons[page] = *reason;
    }
  }
  out.reasons = std::move(reasons);
  for (const auto& [page, list] : flags) out.pages.push_back(page);
  out.any = !out.pages.empty();
  out.flags = std::move(flags);
  return out;
}

}  // namespace pagesift
