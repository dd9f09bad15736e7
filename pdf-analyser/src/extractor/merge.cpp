#include "extractor/merge.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "base/numeric.h"
#include "base/utf8.h"
#include "bidi/bidi.h"
#include "extractor/text_join.h"
#include "extractor/text_utils.h"
#include "lib/next_char.h"
#include "lib/script_ranges.h"

namespace pagesift::extractor {
namespace {

std::u32string chars_of(std::string_view t) {
  std::u32string out;
  out.reserve(t.size());  // no more characters than bytes
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(t, pos, &len);
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
  return out;
}

// Walks the characters chars_of would give, without building them; stops
// where `f` returns false.
template <typename F>
void walk_chars(std::string_view t, F f) {
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(t, pos, &len);
    if (len == 0 || !f(c)) break;
    pos += len;
  }
}

bool one_char(std::string_view t) {
  std::size_t n = 0;
  walk_chars(t, [&](char32_t) { return ++n < 2; });
  return n == 1;
}

bool white(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::u32string trimmed(std::string_view t) {
  std::u32string c = chars_of(t);
  std::size_t a = 0, b = c.size();
  while (a < b && white(c[a])) ++a;
  while (b > a && white(c[b - 1])) --b;
  return c.substr(a, b - a);
}

// Whether trimmed(t) is empty, without building it.
bool blank(std::string_view t) {
  bool all_white = true;
  walk_chars(t, [&](char32_t c) { return all_white = white(c); });
  return all_white;
}

// The number of characters chars_of(t) holds.
std::size_t char_total(std::string_view t) {
  std::size_t n = 0;
  walk_chars(t, [&](char32_t) { return ++n, true; });
  return n;
}

// The trimmed text when it has at most `limit` characters, else nothing; it
// reads no further than it must and never holds more than `limit + 1`
// characters, as one item may hold a whole page of one shown string.
std::optional<std::u32string> trimmed_upto(std::string_view t, std::size_t limit) {
  std::u32string out;
  std::size_t kept = 0;  // out[0, kept) ends with a non-white character
  bool full = false;
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(t, pos, &len);
    if (len == 0) break;
    pos += len;
    if (white(c)) {
      if (kept == 0 || full) continue;
      out.push_back(c);
      full = out.size() > limit;
      continue;
    }
    if (full) return std::nullopt;
    out.push_back(c);
    kept = out.size();
    if (kept > limit) return std::nullopt;
  }
  out.resize(kept);
  return out;
}

bool combining(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  return (U_GET_GC_MASK(u) & U_GC_M_MASK) != 0 || u_getCombiningClass(u) != 0;
}

bool upright(float r) {
  const float a = reduced_angle(r);
  return a <= 45 || a >= 315;
}

float row_size(const TextItem& it) {
  if (it.kind == ItemKind::Image) return 8.333333f;
  float d = it.rotation == 0 ? it.height : it.font_size;
  if (!(d > 0)) d = it.font_size;
  if (!(d > 0)) d = 8.333333f;
  return d;
}

float effective_width(const TextItem& it) {
  if (!it.advance_known || !(it.width > 0) || !(it.font_size > 0) || it.text.find(' ') == std::string::npos) {
    return it.width;
  }
  const std::u32string c = chars_of(it.text);
  if (std::any_of(c.begin(), c.end(), is_east_asian)) return it.width;
  const auto n = static_cast<float>(c.size());
  if (it.width / n > 0.85f * it.font_size) return std::min(0.6f * it.font_size * n, it.width);
  return it.width;
}

// Word-gap threshold of a run of single characters from its gaps (in font
// sizes): the midpoint of the widest ratio between neighbouring gaps.
float ratio_threshold(std::vector<float> gaps, float fs, bool cjk) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::sort(gaps.begin(), gaps.end());
  const float median = gaps[gaps.size() / 2];
  // Where the rule does not run, the run has no threshold of its own (-1)
  // and the seam rule decides.
  if (cjk) return kInf;
  if (gaps.size() >= 4) {
    if (!(median > 0.075f)) return -1;
  } else if (!(gaps.back() > 1.4f * std::max(gaps.front(), 0.01f)) || median < 0.09f) {
    return -1;
  }
  float best = 0, mid = kInf;
  for (std::size_t i = 1; i < gaps.size(); ++i) {
    const float a = std::max(gaps[i - 1], 0.01f);
    const float b = std::max(gaps[i], 0.01f);
    const float r = b / a;
    if (r > best) {
      best = r;
      mid = (a + b) / 2;
    }
  }
  return best < 1.4f ? kInf : mid * fs;
}

// Calls `f` with each character in turn, without a decoded copy of the text.
template <class F>
void each_char(std::string_view t, F&& f) {
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(t, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

// The pieces of large brackets, braces and integrals that the glyph list
// puts in the private-use area (U+F8E5 to U+F8FE), as their Unicode
// pieces; the radical's extension bar has none and is dropped.
char32_t bracket_piece(char32_t c) {
  static constexpr char32_t kPieces[] = {
      0,      0x23D0, 0x23AF, 0xAE,   0xA9,   0x2122, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7,
      0x23A8, 0x23A9, 0x23AA, 0x23AE, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};
  return kPieces[c - 0xF8E5];
}

bool is_bracket_piece(char32_t ch) { return ch >= 0xF8E5 && ch <= 0xF8FE; }

std::string map_bracket_pieces(std::string text) {
  bool any = false;
  each_char(text, [&](char32_t ch) { any = any || is_bracket_piece(ch); });
  if (!any) return text;
  std::string out;
  out.reserve(text.size());
  each_char(text, [&](char32_t ch) {
    if (is_bracket_piece(ch)) ch = bracket_piece(ch);
    if (ch != 0) ostrel::base::append_utf8(out, ch);
  });
  return out;
}

bool is_presentation_form(char32_t ch) {
  return (ch >= 0xFB1D && ch <= 0xFDFF) || (ch >= 0xFE70 && ch <= 0xFEFE);
}

// The joining a letter shows on each side, from its presentation form; a
// plain letter shows none (a font's own letter is its isolated form).
struct ShownJoining {
  bool letter = false;       // a letter that joins on at least one side
  bool transparent = false;  // a mark: joining runs across it
  bool form = false;         // a presentation form
  bool joins_before = false;
  bool joins_after = false;
  bool could_join_after = false;  // its last letter joins on both sides
};

ShownJoining shown_joining(char32_t ch, const icu::UnicodeString& letters, bool form) {
  ShownJoining j;
  j.form = form;
  if (letters.isEmpty()) return j;
  const auto type_of = [](UChar32 c) {
    return static_cast<UJoiningType>(u_getIntPropertyValue(c, UCHAR_JOINING_TYPE));
  };
  UChar32 first = letters.char32At(0);
  // Spacing forms of marks decompose to a space and the mark.
  if (first == ' ' && letters.countChar32() > 1) first = letters.char32At(letters.moveIndex32(0, 1));
  const UJoiningType head = type_of(first);
  if (head == U_JT_TRANSPARENT) {
    j.transparent = true;
    return j;
  }
  if (head != U_JT_DUAL_JOINING && head != U_JT_RIGHT_JOINING) return j;
  j.letter = true;
  const auto shape =
      form ? u_getIntPropertyValue(static_cast<UChar32>(ch), UCHAR_DECOMPOSITION_TYPE) : U_DT_NONE;
  j.joins_before = shape == U_DT_FINAL || shape == U_DT_MEDIAL;
  j.joins_after = shape == U_DT_INITIAL || shape == U_DT_MEDIAL;
  j.could_join_after = type_of(letters.char32At(letters.length() - 1)) == U_JT_DUAL_JOINING;
  return j;
}

// Presentation forms to the letters they show. Shaping drops a zero-width
// non-joiner from the glyphs but leaves its trace in their forms: a letter
// that joins on both sides, shown not joining the next letter, which is
// shown not joining it back ("نمی‌شود": final yeh, initial sheen). There the
// non-joiner is put back where either letter shows that the run was shaped
// (a final or initial form), so text set all in isolated forms gains none.
// Plain letters among the forms count as isolated ones unless a neighbour's
// form joins them.
std::string normalise_presentation_forms(std::string text) {
  bool any = false;
  each_char(text, [&](char32_t ch) { any = any || is_presentation_form(ch); });
  if (!any) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  struct Shown {
    char32_t ch;
    icu::UnicodeString letters;  // empty: kept as it is
    ShownJoining joining;
  };
  std::vector<Shown> shown;
  each_char(text, [&](char32_t ch) {
    Shown s{ch, {}, {}};
    if (U_SUCCESS(status) && is_presentation_form(ch)) {
      UErrorCode st = U_ZERO_ERROR;
      s.letters = nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(ch)), st);
      if (U_FAILURE(st)) s.letters.remove();
    }
    const bool form = !s.letters.isEmpty();
    s.joining = shown_joining(ch, form ? s.letters : icu::UnicodeString(static_cast<UChar32>(ch)), form);
    shown.push_back(std::move(s));
  });
  // Pairs of letters next to each other, across marks.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const ShownJoining& j = shown[i].joining;
    if (j.transparent) continue;
    if (j.letter && last) pairs.emplace_back(*last, i);
    last = j.letter ? std::optional<std::size_t>(i) : std::nullopt;
  }
  const bool plain_isolated = std::none_of(pairs.begin(), pairs.end(), [&](const auto& p) {
    const ShownJoining &a = shown[p.first].joining, &b = shown[p.second].joining;
    return (a.joins_after && !b.form) || (b.joins_before && !a.form);
  });
  std::vector<bool> joiner_before(shown.size(), false);
  for (const auto& [x, y] : pairs) {
    const ShownJoining &a = shown[x].joining, &b = shown[y].joining;
    if (!plain_isolated && !(a.form && b.form)) continue;
    joiner_before[y] =
        a.could_join_after && !a.joins_after && !b.joins_before && (a.joins_before || b.joins_after);
  }
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (joiner_before[i]) ostrel::base::append_utf8(out, 0x200C);
    if (shown[i].letters.isEmpty()) {
      ostrel::base::append_utf8(out, shown[i].ch);
    } else {
      shown[i].letters.toUTF8String(out);
    }
  }
  return out;
}

char32_t combining_of_accent(char32_t c) {
  switch (c) {
    case 0x60:
      return 0x300;
    case 0xA8:
      return 0x308;
    case 0xAF:
      return 0x304;
    case 0xB4:
      return 0x301;
    case 0xB8:
      return 0x327;
    case 0x2C6:
      return 0x302;
    case 0x2C7:
      return 0x30C;
    case 0x2D8:
      return 0x306;
    case 0x2D9:
      return 0x307;
    case 0x2DA:
      return 0x30A;
    case 0x2DB:
      return 0x328;
    case 0x2DC:
      return 0x303;
    case 0x2DD:
      return 0x30B;
    default:
      return 0;
  }
}

bool single_accent(const TextItem& it) {
  const std::u32string c = chars_of(it.text);
  return c.size() == 1 && combining_of_accent(c[0]) != 0;
}

bool plain_ltr(const TextItem& it) {
  if (it.kind != ItemKind::Text || it.rotation != 0 || !it.advance_known || !(it.width > 0)) return false;
  const std::u32string c = chars_of(it.text);
  return std::none_of(c.begin(), c.end(), is_rtl_char);
}

struct Attempt {
  bool ok = false;
  float overlap = 0;
  std::size_t byte_start = 0, byte_end = 0;
  char32_t composite = 0;
};

// The accent item `a` composed into the letter of `c` at its last (or first) letter.
Attempt try_accent(const TextItem& a, const TextItem& c, bool last_side, char32_t mark) {
  Attempt r;
  if (single_accent(c) || c.page != a.page || !plain_ltr(c) || !plain_ltr(a)) return r;
  const float fs = c.font_size;
  if (!(fs > 0) || !(std::fabs(a.y - c.y) <= 0.3f * fs)) return r;
  // The edge letter and the white space skipped to reach it.
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // byte ranges of characters
  std::u32string chars;
  std::size_t pos = 0;
  while (pos < c.text.size()) {
    std::size_t len = 0;
    const char32_t ch = ostrel::base::decode_utf8(c.text, pos, &len);
    if (len == 0) break;
    chars.push_back(ch);
    spans.emplace_back(pos, pos + len);
    pos += len;
  }
  std::size_t skipped = 0;
  std::optional<std::size_t> at;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const std::size_t i = last_side ? chars.size() - 1 - k : k;
    if (white(chars[i])) {
      ++skipped;
      continue;
    }
    at = i;
    break;
  }
  if (!at) return r;
  const auto n = static_cast<float>(chars.size());
  const auto s = static_cast<float>(std::count_if(chars.begin(), chars.end(), white));
  const float sw = c.monospace == 1 ? c.width / n : 0.28f * fs;
  const float rest = c.width - s * sw;
  if (!(rest > 0)) return r;
  const float per = rest / (n - s);
  const float gw = std::isnan(per) ? per : std::max(per, 0.6f * fs);
  float left = 0, right_edge = 0;
  if (last_side) {
    right_edge = c.x + c.width - static_cast<float>(skipped) * sw;
    left = right_edge - gw;
  } else {
    left = c.x + static_cast<float>(skipped) * sw;
    right_edge = left + gw;
  }
  const float centre = a.x + 0.5f * a.width;
  if (left - 0.25f * a.width > centre || centre > right_edge + 0.25f * a.width) return r;
  char32_t base = chars[*at];
  if (base == 0x131) base = 'i';
  if (base == 0x237) base = 'j';
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return r;
  const UChar32 comp = nfc->composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
  if (comp < 0) return r;
  r.ok = true;
  r.overlap = std::max(0.0f, std::min(right_edge, a.x + a.width) - std::max(a.x, left));
  r.byte_start = spans[*at].first;
  r.byte_end = spans[*at].second;
  r.composite = static_cast<char32_t>(comp);
  return r;
}

// Drops the items marked removed, with their clips.
void drop_removed(std::vector<TextItem>& items, std::vector<ItemClip>& clips,
                  const std::vector<bool>& removed) {
  std::vector<TextItem> kept;
  std::vector<ItemClip> kept_clips;
  kept.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (removed[i]) continue;
    kept.push_back(std::move(items[i]));
    if (i < clips.size()) kept_clips.push_back(clips[i]);
  }
  items = std::move(kept);
  clips = std::move(kept_clips);
}

// Spacing accents drawn as runs of their own, composed into the letter they sit on.
void compose_accents(std::vector<TextItem>& items, std::vector<ItemClip>& clips,
                     const std::vector<bool>& protected_items) {
  const auto is_protected = [&](std::size_t i) { return i < protected_items.size() && protected_items[i]; };
  std::vector<bool> removed(items.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (is_protected(i) || !single_accent(items[i])) continue;
    const char32_t mark = combining_of_accent(chars_of(items[i].text)[0]);
    Attempt prev, next;
    if (i > 0 && !is_protected(i - 1)) prev = try_accent(items[i], items[i - 1], true, mark);
    if (i + 1 < items.size() && !is_protected(i + 1)) next = try_accent(items[i], items[i + 1], false, mark);
    const bool use_next = next.ok && (!prev.ok || next.overlap > prev.overlap);
    if (!use_next && !prev.ok) continue;
    TextItem& target = use_next ? items[i + 1] : items[i - 1];
    const Attempt& a = use_next ? next : prev;
    std::string composite;
    ostrel::base::append_utf8(composite, a.composite);
    target.text.replace(a.byte_start, a.byte_end - a.byte_start, composite);
    removed[i] = true;
    any = true;
  }
  if (!any) return;
  drop_removed(items, clips, removed);
}

// Stops and spaces shown by themselves between right-to-left words stand
// in visual order (" ." after a numbered item's figure, ".)" after a
// bracketed phrase); in a row read from the right they read the other way
// round.
void turn_rtl_punctuation(std::vector<TextItem>& items, const std::vector<std::size_t>& row) {
  static constexpr std::u32string_view kTurned = U" .,;:!?()\u060C\u061B\u061F";
  for (std::size_t i : row) {
    TextItem& it = items[i];
    if (it.kind != ItemKind::Text) continue;
    std::u32string chars = chars_of(it.text);
    if (chars.size() < 2 || std::any_of(chars.begin(), chars.end(), [](char32_t c) {
          return kTurned.find(c) == std::u32string_view::npos;
        }))
      continue;
    std::reverse(chars.begin(), chars.end());
    it.text.clear();
    for (char32_t c : chars) ostrel::base::append_utf8(it.text, c);
  }
}

// A mark drawn by itself over a letter of a right-to-left word (Word
// through PScript5 sets a hamza so) goes into the word after the letter it
// stands on: the letters right of the mark's origin come before it.
void place_rtl_marks(std::vector<TextItem>& items, std::vector<std::size_t>& row) {
  std::vector<std::size_t> kept;
  kept.reserve(row.size());
  for (std::size_t k = 0; k < row.size(); ++k) {
    const std::size_t i = row[k];
    const TextItem& m = items[i];
    const auto marks = trimmed_upto(m.text, 2);
    if (!marks || marks->empty() || !std::all_of(marks->begin(), marks->end(), combining) ||
        !(std::fabs(m.width) <= 0.01f * std::fabs(m.font_size))) {
      kept.push_back(i);
      continue;
    }
    bool placed = false;
    // The row reads from the right: a word round the mark's origin ends
    // right of it and stands a few places before it.
    for (std::size_t back = 1; back <= std::min<std::size_t>(k, 8) && !placed; ++back) {
      const std::size_t j = row[k - back];
      TextItem& w = items[j];
      if (j == i || w.kind != ItemKind::Text || !(w.width > 0) || !(m.x > w.x && m.x < w.x + w.width))
        continue;
      if (!(std::fabs(w.y - m.y) <= 0.5f * std::max(w.font_size, 1.0f))) continue;
      std::u32string chars = chars_of(w.text);
      if (chars.size() < 2 || std::none_of(chars.begin(), chars.end(), is_rtl_char) ||
          std::any_of(chars.begin(), chars.end(), combining))
        continue;
      // A mark at its pen stands on a letter boundary; one at its ink
      // stands inside the letter it belongs to.
      const float per = w.width / static_cast<float>(chars.size());
      const float letters = (w.x + w.width - m.x) / per;
      const auto right =
          static_cast<std::size_t>(m.mark_at_ink ? std::ceil(letters) : std::floor(letters + 0.5f));
      const std::size_t at = std::clamp<std::size_t>(right, 1, chars.size());
      UErrorCode status = U_ZERO_ERROR;
      const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
      const UChar32 comp =
          marks->size() == 1 && U_SUCCESS(status)
              ? nfc->composePair(static_cast<UChar32>(chars[at - 1]), static_cast<UChar32>((*marks)[0]))
              : -1;
      if (comp >= 0) {
        chars[at - 1] = static_cast<char32_t>(comp);  // alef and hamza above: the alef with hamza
      } else {
        chars.insert(at, *marks);
      }
      w.text.clear();
      for (char32_t c : chars) ostrel::base::append_utf8(w.text, c);
      placed = true;
    }
    if (!placed) kept.push_back(i);
  }
  row = std::move(kept);
}

// Letters of a label turned a quarter round, drawn one at a time with a
// matrix each (KOMPAS-3D's margin labels), join along their baseline in the
// order of their positions: rows of the page would take each letter apart.
void join_turned_letters(std::vector<TextItem>& items, std::vector<ItemClip>& clips) {
  // 1 when the text runs up the page, -1 when it runs down, else 0.
  const auto sense = [](const TextItem& it) {
    if (it.kind != ItemKind::Text || !(it.font_size > 0) || !std::isfinite(it.x) || !std::isfinite(it.y))
      return 0;
    const float a = reduced_angle(it.rotation);
    if (std::fabs(a - 90) <= 1) return 1;
    if (std::fabs(a - 270) <= 1) return -1;
    return 0;
  };
  std::vector<std::size_t> turned;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (sense(items[i]) != 0 && !blank(items[i].text)) turned.push_back(i);
  }
  if (turned.size() < 2) return;
  const auto centre = [&](std::size_t i) { return items[i].x + 0.5f * items[i].width; };
  // Position along the run: where an item starts and ends.
  const auto start = [&](std::size_t i) {
    const TextItem& t = items[i];
    return sense(t) > 0 ? t.y : -(t.y + t.height);
  };
  const auto end = [&](std::size_t i) {
    const TextItem& t = items[i];
    return sense(t) > 0 ? t.y + t.height : -t.y;
  };
  std::stable_sort(turned.begin(), turned.end(), [&](std::size_t a, std::size_t b) {
    if (items[a].page != items[b].page) return items[a].page < items[b].page;
    if (sense(items[a]) != sense(items[b])) return sense(items[a]) < sense(items[b]);
    return ostrel::base::total_less(centre(a), centre(b));
  });
  std::vector<bool> removed(items.size(), false);
  bool any = false;
  for (std::size_t from = 0; from < turned.size();) {
    // One column: the same page, sense and baseline.
    std::size_t to = from + 1;
    const TextItem& head = items[turned[from]];
    while (to < turned.size() && items[turned[to]].page == head.page &&
           sense(items[turned[to]]) == sense(head) &&
           std::fabs(centre(turned[to]) - centre(turned[to - 1])) <= 0.2f * head.font_size) {
      ++to;
    }
    std::vector<std::size_t> column(turned.begin() + static_cast<std::ptrdiff_t>(from),
                                    turned.begin() + static_cast<std::ptrdiff_t>(to));
    from = to;
    if (column.size() < 2) continue;
    std::stable_sort(column.begin(), column.end(), [&](std::size_t a, std::size_t b) {
      return ostrel::base::total_less(start(a), start(b));
    });
    std::size_t open = column[0];
    float reach = end(open);
    for (std::size_t k = 1; k < column.size(); ++k) {
      const std::size_t i = column[k];
      TextItem& o = items[open];
      const TextItem& n = items[i];
      const float fs = o.font_size;
      const float gap = start(i) - reach;
      // One baseline: the piece lies on the run it would continue, not on a
      // neighbour the column's chain of centres drifted to. A change of
      // face (the italic t of "sin(t)") stays within the run, and a word
      // space of a typewriter face (0.525 em) is no break.
      if (std::fabs(n.font_size - fs) <= 0.2f * fs && n.mcid == o.mcid &&
          std::fabs(centre(i) - centre(open)) <= 0.2f * fs && gap <= 0.6f * fs && gap >= -0.5f * fs) {
        if (gap > 0.13f * fs && !o.text.empty() && !white(last_char(o.text)) && !n.text.empty() &&
            !white(first_char(n.text)))
          o.text.push_back(' ');
        o.text += n.text;
        const float x0 = std::min(o.x, n.x), x1 = std::max(o.x + o.width, n.x + n.width);
        const float y0 = std::min(o.y, n.y), y1 = std::max(o.y + o.height, n.y + n.height);
        o.x = x0;
        o.width = x1 - x0;
        o.y = y0;
        o.height = y1 - y0;
        // A face the whole run does not share is not spread over it.
        o.bold = o.bold && n.bold;
        o.italic = o.italic && n.italic;
        reach = std::max(reach, end(i));
        removed[i] = true;
        any = true;
      } else {
        open = i;
        reach = end(i);
      }
    }
  }
  if (!any) return;
  drop_removed(items, clips, removed);
}

bool is_bullet(const std::u32string& t);

bool is_upper_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c > 0x7F && u_isUUppercase(static_cast<UChar32>(c)));
}

bool is_lower_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c > 0x7F && u_isULowercase(static_cast<UChar32>(c)));
}

bool is_digit_char(char32_t c) {
  return (c >= '0' && c <= '9') ||
         (c >= 0xB2 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE);
}

bool is_letter_char(char32_t c);

// Small capitals and ordinal suffixes ("1ST") are set smaller than the text
// they continue; they still join it.
bool small_caps_continuation(const TextItem& open, const TextItem& next, float gap) {
  const float fs = open.font_size;
  if (!(fs > 0) || !(next.font_size > 0) || !(next.font_size >= 0.55f * fs)) return false;
  // A capital may be kerned back under the arm of the letter before it
  // (TeX's logo sets its small A so under the L).
  if (!(gap >= -0.4f * fs && gap <= 0.15f * fs)) return false;
  const std::u32string n = chars_of(next.text);
  bool upper = false;
  for (char32_t c : n) {
    if (is_lower_letter(c) || is_digit_char(c)) return false;
    upper = upper || is_upper_letter(c);
  }
  if (!upper) return false;
  const std::u32string o = chars_of(open.text);
  char32_t last_letter = 0;
  for (auto it = o.rbegin(); it != o.rend(); ++it) {
    if (is_letter_char(*it)) {
      last_letter = *it;
      break;
    }
  }
  if (last_letter != 0 && is_upper_letter(last_letter)) return true;
  if (o.empty() || !is_digit_char(o.back())) return false;
  const auto t = trimmed_upto(next.text, 2);
  return t && (*t == U"ST" || *t == U"ND" || *t == U"RD" || *t == U"TH");
}

// Runs inside two different clips that lie side by side (table cells) stay
// apart, when each run lies inside its own clip.
// Text in a clip: a spreadsheet clips a cell's text to its cell, and the
// advance box of text that fills the cell sticks out of it by the side
// bearings or by the part cut off, so three quarters of the run and its
// middle inside are enough.
bool in_clip(const TextItem& it, const ItemClip& c) {
  if (!(it.width > 0) || !upright(it.rotation) || !it.advance_known) return false;
  const float e = 0.01f;
  const float inside = std::min(it.x + it.width, c.x1 + e) - std::max(it.x, c.x0 - e);
  const float centre = it.x + 0.5f * it.width;
  return inside >= 0.75f * it.width && centre >= c.x0 && centre <= c.x1 && it.y >= c.y0 - e &&
         it.y <= c.y1 + e;
}

bool separate_clips(const TextItem& open, const ItemClip* oc, const TextItem& next, const ItemClip* nc) {
  if (oc == nullptr || nc == nullptr) return false;
  const bool disjoint = nc->x0 > oc->x1 + 0.01f || oc->x0 > nc->x1 + 0.01f;
  return disjoint && in_clip(open, *oc) && in_clip(next, *nc);
}

bool turned_letter(const TextItem& t) {
  const float a = reduced_angle(t.rotation);
  const std::u32string c = chars_of(t.text);
  return t.kind == ItemKind::Text && a >= 175 && a <= 185 && c.size() == 1 && is_letter_char(c[0]);
}

// A run of one to three digits or note signs.
bool short_mark(std::string_view t) {
  const std::u32string c = trimmed(t);
  if (c.empty() || c.size() > 3) return false;
  return std::all_of(c.begin(), c.end(), [](char32_t ch) {
    return (ch >= '0' && ch <= '9') || ch == '*' || ch == 0x2020 || ch == 0x2021 || ch == 0xA7;
  });
}

bool can_join(const TextItem& open, const TextItem& next, float gap, bool overlap, bool turned_ok) {
  const float fs = open.font_size;
  if (next.kind != ItemKind::Text || open.kind != ItemKind::Text) return false;
  if (!(std::fabs(next.font_size - fs) <= 0.2f * fs) && !small_caps_continuation(open, next, gap))
    return false;
  if (open.italic != next.italic || open.underline != next.underline ||
      open.strikethrough != next.strikethrough) {
    return false;
  }
  // A logo's letter turned round inside a line of upright text (XeTeX's
  // reversed E) joins the letters beside it.
  const bool turned = turned_ok && ((turned_letter(open) && upright(next.rotation)) ||
                                    (upright(open.rotation) && turned_letter(next)));
  if (!turned && (!upright(open.rotation) || !upright(next.rotation) || turned_apart(open, next)))
    return false;
  if (open.advance_known != next.advance_known) return false;
  // A code run and the prose after it stay apart: the joined item would
  // carry the first run's font for both.
  if ((open.monospace == 1 && next.monospace == 0) || (open.monospace == 0 && next.monospace == 1))
    return false;
  // Items of different marked content keep their own identifiers.
  if (open.mcid != next.mcid) return false;
  const float factor = overlap && is_bullet(trimmed(open.text)) ? 1.2f : 0.5f;
  if (!(gap <= factor * fs)) return false;
  if (gap < -0.5f * fs && !overlap && !is_mark_like_item(next)) return false;
  return true;
}

bool is_bullet(const std::u32string& t) {
  return t.size() == 1 && (t[0] == 0x2022 || t[0] == 0x25CB || t[0] == 0x25CF || t[0] == 0x25E6);
}

bool is_letter_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
}

bool starts_lowercase(const std::u32string& t) {
  return !t.empty() && ((t[0] >= 'a' && t[0] <= 'z') ||
                        (t[0] >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(t[0]), UCHAR_LOWERCASE)));
}

}  // namespace

bool has_break_near_start(std::string_view text) {
  const std::u32string c = chars_of(text);
  std::size_t i = 0;
  while (i < c.size() && white(c[i])) ++i;
  for (std::size_t n = 0; n < 24 && i < c.size(); ++n, ++i) {
    if (white(c[i]) || c[i] == '-') return true;
  }
  return false;
}

namespace {

// A row whose producer drew a later piece back over an earlier one: a short
// fragment of a word, or a bullet, that the next run starts over. Such rows
// keep their x order and may join items that lie back over the open one.
bool is_overlap_row(const std::vector<TextItem>& items, std::vector<std::size_t> row) {
  if (row.size() < 3) return false;
  std::size_t non_blank = 0;
  float first_size = 0;
  for (std::size_t i : row) {
    if (blank(items[i].text)) continue;
    if (non_blank++ == 0) first_size = items[i].font_size;
  }
  if (non_blank < 2) return false;
  std::size_t chars = 0, symbols = 0;
  for (std::size_t i : row) {
    if (!(std::fabs(items[i].font_size - first_size) <= 0.25f * first_size)) return false;
    walk_chars(items[i].text, [&](char32_t c) {
      if (white(c)) return true;
      ++chars;
      if (std::u32string_view(U"*+<=>[]^_{|}\u02C6").find(c) != std::u32string_view::npos) ++symbols;
      return true;
    });
  }
  if (chars < 4 * symbols) return false;
  std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
    return ostrel::base::total_less(items[a].x, items[b].x);
  });
  float big = 0;
  for (std::size_t i : row) big = std::max(big, items[i].font_size);
  float reach = items[row[0]].x + effective_width(items[row[0]]);
  const float left = items[row[0]].x;
  for (std::size_t k = 1; k < row.size(); ++k) {
    const TextItem& it = items[row[k]];
    if (it.x - reach > 2.5f * big) return false;
    reach = std::max(reach, it.x + effective_width(it));
  }
  if (reach - left > 36.0f * big) return false;
  // The search runs in drawing order: b starts well left of the item drawn
  // before it and reaches past that item's start.
  std::vector<std::size_t> drawn = row;
  std::sort(drawn.begin(), drawn.end());
  for (std::size_t k = 1; k < drawn.size(); ++k) {
    const TextItem& a = items[drawn[k - 1]];
    const TextItem& b = items[drawn[k]];
    const float m = std::max(a.font_size, b.font_size);
    if (!(b.x < a.x - 0.25f * m && b.x + effective_width(b) > a.x + 0.25f * m)) continue;
    const std::u32string bt = trimmed(b.text);
    const bool continues_word = starts_lowercase(bt) || !has_break_near_start(b.text);
    for (std::size_t j = k >= 4 ? k - 4 : 0; j < k; ++j) {
      const TextItem& p = items[drawn[j]];
      const std::u32string pt = trimmed(p.text);
      if (pt.empty()) continue;
      if (pt.size() <= 4 && std::all_of(pt.begin(), pt.end(), is_letter_char) && p.x >= b.x - 0.5f * m &&
          p.x <= b.x + 4.0f * m && continues_word) {
        return true;
      }
      if (is_bullet(pt) && p.x >= b.x - 3.0f * m && p.x <= b.x) {
        // A bullet counts unless the text before it ends a short fragment
        // that itself breaks early (a label, not a list mark).
        const TextItem* before = nullptr;
        for (std::size_t q = j; q-- > 0;) {
          if (!trimmed(items[drawn[q]].text).empty()) {
            before = &items[drawn[q]];
            break;
          }
        }
        if (before == nullptr || chars_of(before->text).size() > 8 || !has_break_near_start(before->text)) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

char32_t compose_spacing_accent(char32_t accent, char32_t base) {
  const char32_t mark = combining_of_accent(accent);
  if (mark == 0) return 0;
  if (base == 0x131) base = 'i';
  if (base == 0x237) base = 'j';
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return 0;
  const UChar32 comp = nfc->composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
  return comp < 0 ? 0 : static_cast<char32_t>(comp);
}

bool is_mark_like_item(const TextItem& it) {
  const auto t = trimmed_upto(it.text, 2);
  if (!t || t->empty() || it.kind != ItemKind::Text) return false;
  if (it.advance_known && std::fabs(it.width) <= 0.01f * std::fabs(it.font_size)) return true;
  return std::all_of(t->begin(), t->end(), combining);
}

namespace {

// Two items on baselines more than 0.45 of their size apart, one mostly
// above the other, are two lines set close, not one raised glyph: a row
// that holds one does not take the other, so their glyphs are never sorted
// together. Only a row's latest members are looked at.
bool stacked_in(const std::vector<TextItem>& items, const std::vector<std::size_t>& members, float row_max,
                const TextItem& it) {
  // Smaller type stacked in a line is a fraction's or a formula's parts.
  if (!(it.width > 0) || it.kind != ItemKind::Text || row_size(it) < 0.85f * row_max) return false;
  const std::size_t from = members.size() > 256 ? members.size() - 256 : 0;
  for (std::size_t k = from; k < members.size(); ++k) {
    const TextItem& o = items[members[k]];
    if (o.kind != ItemKind::Text || !(o.width > 0) || row_size(o) < 0.85f * row_max) continue;
    const float size = std::max(row_size(it), row_size(o));
    if (!(std::fabs(o.y - it.y) > 0.45f * size)) continue;
    const float overlap = std::min(o.x + o.width, it.x + it.width) - std::max(o.x, it.x);
    if (overlap > 0.5f * std::min(o.width, it.width)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::vector<std::size_t>> group_items_into_rows(const std::vector<TextItem>& items) {
  struct Row {
    std::uint32_t page;
    float y0;
    std::vector<std::pair<float, float>> pairs;
    std::vector<std::size_t> members;
  };
  std::vector<Row> rows;
  // Rows by page and 5-unit band of their first baseline: a row can only take
  // items less than 5 from that baseline, so two neighbouring bands hold
  // every candidate. Bands saturate in 32 bits, so far-off baselines share
  // the end bands (the distance test still decides) and b ± 1 cannot wrap.
  std::map<std::pair<std::uint32_t, std::int64_t>, std::vector<std::size_t>> bands;
  const auto band = [](float y) -> std::int64_t {
    return ostrel::base::saturating_cast<std::int32_t>(std::floor(y / 5.0f));
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    const float d = row_size(it);
    std::size_t chosen = rows.size();
    // An image is a row of its own: a logo beside a two-line header would
    // reach both lines and interleave their letters.
    if (it.kind == ItemKind::Image) {
      rows.push_back(Row{it.page, it.y, {{it.y, d}}, {i}});
      continue;
    }
    if (std::isfinite(it.y)) {
      const std::int64_t b = band(it.y);
      // The earliest row in reach, unless another holds the item's own
      // baseline and it does not (two lines set closer than their size).
      std::size_t exact = rows.size();
      bool chosen_exact = false;
      // Large type reaches a little further: TeX lowers the E of its logo
      // by a fifth of the size.
      const float far = std::max(5.0f, 0.35f * d);
      for (std::int64_t k = b - 2; k <= b + 2; ++k) {
        const auto f = bands.find({it.page, k});
        if (f == bands.end()) continue;
        for (std::size_t r : f->second) {
          if (r >= chosen && r >= exact) break;
          const Row& row = rows[r];
          if (!(std::fabs(it.y - row.y0) < far)) continue;
          bool reach = false, same = false;
          for (const auto& [yp, sp] : row.pairs) {
            const float cap = std::max(5.0f, 0.35f * std::min(d, sp));
            if (std::fabs(it.y - yp) < std::min({d, sp, 0.6f * std::max(d, sp), cap})) reach = true;
            if (std::fabs(it.y - yp) < 0.05f) same = true;
          }
          float row_max = 0;
          for (const auto& pair : row.pairs) row_max = std::max(row_max, pair.second);
          if (!reach || stacked_in(items, row.members, row_max, it)) continue;
          if (r < chosen) {
            chosen = r;
            chosen_exact = same;
          }
          if (same && r < exact) exact = r;
        }
      }
      if (exact < rows.size() && !chosen_exact) chosen = exact;
    }
    if (chosen == rows.size()) {
      rows.push_back(Row{it.page, it.y, {{it.y, d}}, {i}});
      if (std::isfinite(it.y)) bands[{it.page, band(it.y)}].push_back(chosen);
      continue;
    }
    Row& row = rows[chosen];
    bool near = false;
    for (auto& [yp, sp] : row.pairs) {
      if (std::fabs(yp - it.y) < 0.05f) {
        sp = std::max(sp, d);
        near = true;
        break;
      }
    }
    if (!near && row.pairs.size() <= 199) row.pairs.emplace_back(it.y, d);
    row.members.push_back(i);
  }
  std::vector<std::vector<std::size_t>> out;
  out.reserve(rows.size());
  for (auto& r : rows) out.push_back(std::move(r.members));
  return out;
}

namespace {
bool has_ltr_letter(const std::string& t) {
  for (char32_t c : chars_of(t))
    if (u_charDirection(static_cast<UChar32>(c)) == U_LEFT_TO_RIGHT) return true;
  return false;
}

// A left-to-right piece of a row read from the right keeps its letters in
// their order, but the spaces drawn at its ends stand in visual order: the
// one at its right end (Word's "R " after an Arabic word) comes before it
// in reading order, the one at its left end after it.
void turn_ltr_piece_spaces(std::vector<TextItem>& items, const std::vector<std::size_t>& row) {
  for (std::size_t i : row) {
    TextItem& it = items[i];
    if (it.kind != ItemKind::Text || !has_ltr_letter(it.text)) continue;
    std::u32string chars = chars_of(it.text);
    if (std::any_of(chars.begin(), chars.end(), is_rtl_char)) continue;
    std::size_t a = 0, b = chars.size();
    while (a < b && chars[a] == U' ') ++a;
    while (b > a && chars[b - 1] == U' ') --b;
    if (a == b || (a == 0 && b == chars.size())) continue;
    std::u32string turned(chars.begin() + static_cast<std::ptrdiff_t>(b), chars.end());
    turned.append(chars.begin() + static_cast<std::ptrdiff_t>(a),
                  chars.begin() + static_cast<std::ptrdiff_t>(b));
    turned.append(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(a));
    it.text.clear();
    for (char32_t c : turned) ostrel::base::append_utf8(it.text, c);
  }
}

// Runs of right-to-left items in a left-to-right row, in visual order, are
// read from their right end.
void reverse_rtl_runs(const std::vector<TextItem>& items, std::vector<std::size_t>& row) {
  const auto is_rtl = [&](std::size_t i) {
    const auto c = chars_of(items[i].text);
    return std::any_of(c.begin(), c.end(), is_rtl_char) && !has_ltr_letter(items[i].text);
  };
  std::size_t k = 0;
  while (k < row.size()) {
    if (!is_rtl(row[k])) {
      ++k;
      continue;
    }
    std::size_t end = k + 1, last = k;
    // Neutral items (spaces, punctuation) between two right-to-left items
    // belong to the run.
    for (; end < row.size(); ++end) {
      if (is_rtl(row[end])) {
        last = end;
      } else if (has_ltr_letter(items[row[end]].text)) {
        break;
      }
    }
    std::reverse(row.begin() + static_cast<std::ptrdiff_t>(k),
                 row.begin() + static_cast<std::ptrdiff_t>(last + 1));
    k = last + 1;
  }
}

// Numbers and Latin words drawn one glyph at a time inside a right-to-left
// row stand in visual order, so reading the row from the right turns them
// round ("0202-10-92", "xuniL"). The row, taken from the left, gets its
// embedding levels and runs are reversed level by level. A glyph shown by
// itself stands for its own character; a longer run stands as one letter of
// its direction (its text is in reading order already), a right-to-left one
// for right-to-left runs and for runs without letters (formulas keep the
// order they had). Glue between items keeps a hyphen of its own between
// digits a neutral, as the producer's layout saw it.
void order_number_pieces(const std::vector<TextItem>& items, std::vector<std::size_t>& row) {
  const auto stand_in = [&](std::size_t i) -> std::optional<char32_t> {
    const auto c = chars_of(items[i].text);
    if (std::any_of(c.begin(), c.end(), is_rtl_char)) return U'\u05D0';
    if (c.size() == 1) return std::nullopt;
    return has_ltr_letter(items[i].text) ? std::optional<char32_t>(U'a') : std::optional<char32_t>(U'\u05D0');
  };
  // Only rows with two neighbours outside the right-to-left runs change.
  const auto turned = [&](std::size_t i) {
    const auto s = stand_in(i);
    return !s || *s == U'a';
  };
  std::size_t pieces = 0;
  for (std::size_t k = 0; k + 1 < row.size(); ++k) pieces += turned(row[k]) && turned(row[k + 1]);
  if (pieces == 0) return;
  char32_t letter = U'\u0627';
  for (std::size_t i : row) {
    const auto c = chars_of(items[i].text);
    const auto strong = std::find_if(c.begin(), c.end(), is_rtl_char);
    if (strong == c.end()) continue;
    if (*strong >= 0x0590 && *strong <= 0x05FF) letter = U'\u05D0';
    break;
  }
  std::vector<std::size_t> visual(row.rbegin(), row.rend());
  std::vector<bidi::BidiChar> seq;
  float edge = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t k = 0; k < visual.size(); ++k) {
    const TextItem& it = items[visual[k]];
    const float x0 = std::min(it.x, it.x + it.width);
    if (k > 0) {
      const bool gap = !std::isnan(edge) && x0 - edge > 0.1f * std::max(it.font_size, 1.0f);
      seq.push_back({std::nullopt, gap ? U' ' : bidi::kGlue});
    }
    if (!std::isnan(x0)) edge = std::max(it.x, it.x + it.width);
    if (const auto s = stand_in(visual[k])) {
      seq.push_back({k, *s == U'a' ? U'a' : letter});
    } else {
      for (char32_t ch : chars_of(it.text)) seq.push_back({k, ch});
    }
  }
  auto levels = bidi::resolve_bidi_levels(seq, true, visual.size());
  const std::uint8_t top = *std::max_element(levels.begin(), levels.end());
  for (std::uint8_t level = top; level >= 1; --level) {
    std::size_t k = 0;
    while (k < visual.size()) {
      if (levels[k] < level) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end < visual.size() && levels[end] >= level) ++end;
      // Levels travel with the items they belong to.
      std::reverse(visual.begin() + static_cast<std::ptrdiff_t>(k),
                   visual.begin() + static_cast<std::ptrdiff_t>(end));
      std::reverse(levels.begin() + static_cast<std::ptrdiff_t>(k),
                   levels.begin() + static_cast<std::ptrdiff_t>(end));
      k = end;
    }
  }
  row = std::move(visual);
}
}  // namespace

bool is_enumerator(std::string_view text) {
  // The trimmed text holds at least as many characters as are not white
  // space: most runs are told apart without building it.
  std::size_t solid = 0;
  walk_chars(text, [&](char32_t ch) { return (solid += !white(ch)) <= 4; });
  if (solid < 2 || solid > 4) return false;
  const std::u32string c = trimmed(text);
  if (c.size() < 2 || c.size() > 4 || (c.back() != '.' && c.back() != ')')) return false;
  return std::all_of(c.begin(), c.end() - 1,
                     [](char32_t ch) { return is_letter_char(ch) || is_digit_char(ch); });
}

namespace {

// Up to three distinct rows: a column needs no more to show.
class ThreeRows {
 public:
  void add(std::size_t row) {
    const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(n_);
    if (n_ < 3 && std::find(rows_.begin(), end, row) == end) rows_[n_++] = row;
  }
  bool full() const { return n_ == 3; }

 private:
  std::array<std::size_t, 3> rows_{};
  std::size_t n_ = 0;
};

}  // namespace

// A right-aligned figure column beside a left-aligned text column leaves
// only a word space between its cells; the runs' edges lining up down the
// rows, the earlier ones of different widths, tell the two columns apart.
std::set<std::pair<std::size_t, std::size_t>> column_breaks(
    const std::vector<TextItem>& items, const std::vector<std::vector<std::size_t>>& rows) {
  struct Pair {
    float start, end;  // the next run's left edge, the run's right edge
    std::size_t row, a, b;
  };
  std::vector<Pair> pairs, apart;  // apart: `end` holds the run's left edge
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool plain = std::all_of(rows[r].begin(), rows[r].end(), [&](std::size_t i) {
      const TextItem& it = items[i];
      if (it.kind != ItemKind::Text || !upright(it.rotation) || !(it.width > 0) || !(it.font_size > 0))
        return false;
      bool rtl = false;
      walk_chars(it.text, [&](char32_t c) { return !(rtl = is_rtl_char(c)); });
      return !rtl;
    });
    if (!plain || rows[r].size() < 2) continue;
    std::vector<std::size_t> row = rows[r];
    std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
      return ostrel::base::total_less(items[a].x, items[b].x);
    });
    for (std::size_t k = 1; k < row.size(); ++k) {
      const TextItem& a = items[row[k - 1]];
      const TextItem& b = items[row[k]];
      const float fs = a.font_size, end = a.x + a.width, gap = b.x - end;
      // Letters set one by one on a grid, words of a code listing and a
      // list's numbers line up down the rows as well.
      const bool near = gap > 0.1f * fs && gap <= 0.5f * fs && std::fabs(b.font_size - fs) <= 0.2f * fs;
      const bool wide = !near && gap > 0.5f * fs && std::fabs(b.font_size - fs) <= 0.2f * fs;
      if (!near && !wide) continue;  // the text tests below cost more than this one
      if (one_char(a.text) && one_char(b.text)) continue;
      if (a.monospace == 1 || b.monospace == 1 || is_enumerator(a.text)) continue;
      if (near)
        pairs.push_back({b.x, end, r, row[k - 1], row[k]});
      else
        apart.push_back({b.x, a.x, r, row[k - 1], row[k]});
    }
  }
  std::set<std::pair<std::size_t, std::size_t>> out;
  // A contents line's number before its title, or its title before the
  // leader dots (a cell starting with punctuation), sets no cell apart.
  // Read in place: this runs for every pair of runs a gap apart.
  const auto label_and_cell = [&](const Pair& p) {
    if (blank(items[p.a].text)) return false;
    std::optional<char32_t> front;
    walk_chars(items[p.b].text, [&](char32_t ch) {
      if (white(ch)) return true;
      front = ch;
      return false;
    });
    if (!front) return false;
    const char32_t c = *front;
    if (is_letter_char(c)) {
      bool letter = false;  // white space is no letter: the untrimmed text answers
      walk_chars(items[p.a].text, [&](char32_t ch) { return !(letter = is_letter_char(ch)); });
      if (!letter) return false;
    }
    return c != '.' && c != ',' && c != ';' && c != ':' && c != U'\u2026' && c != U'\u00b7';
  };
  std::erase_if(apart, [&](const Pair& p) { return !label_and_cell(p); });
  // A column of labels set flush left beside a column that starts at one
  // x: where a label runs long, its gap to the next cell is a word space,
  // yet the rows beside show the cell's start.
  std::stable_sort(apart.begin(), apart.end(),
                   [](const Pair& p, const Pair& q) { return ostrel::base::total_less(p.start, q.start); });
  for (const auto& p : pairs) {
    if (!label_and_cell(p)) continue;
    ThreeRows rows_hit;
    rows_hit.add(p.row);
    auto q = std::lower_bound(apart.begin(), apart.end(), p.start - 0.5f,
                              [](const Pair& x, float v) { return ostrel::base::total_less(x.start, v); });
    for (; q != apart.end() && q->start <= p.start + 0.5f && !rows_hit.full(); ++q) {
      if (std::fabs(q->end - items[p.a].x) <= 0.5f) rows_hit.add(q->row);
    }
    if (rows_hit.full()) out.emplace(p.a, p.b);
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& p, const Pair& q) { return ostrel::base::total_less(p.start, q.start); });
  constexpr float kLinedUp = 0.5f;
  // A header right over the rows, its cells a wide gap apart, the next
  // starting where the runs after the gap start on every row, and the first
  // no later than theirs: a sheet's column of dates or codes, set flush
  // right, beside a column of text.
  // A header's cells are words: letters, no figures.
  const auto words = [&](std::size_t i) {
    bool letter = false;
    for (char32_t c : trimmed(items[i].text)) {
      if (c >= '0' && c <= '9') return false;
      letter = letter || is_letter_char(c);
    }
    return letter;
  };
  // Runs that end in leader dots are a contents list's, read as such.
  const auto headed = [&](const std::vector<Pair>& group, std::size_t u, std::size_t v, float lo) {
    float top = -std::numeric_limits<float>::infinity();
    for (std::size_t w = u; w < v; ++w) {
      const std::u32string a = trimmed(items[group[w].a].text);
      if (a.ends_with(U"..") || a.ends_with(U"\u2026")) return false;
      top = std::max(top, items[group[w].a].y);
    }
    const float fs = items[group[u].a].font_size, start = group[u].start;
    auto q = std::lower_bound(apart.begin(), apart.end(), start - kLinedUp, [](const Pair& x, float val) {
      return ostrel::base::total_less(x.start, val);
    });
    for (; q != apart.end() && q->start <= start + kLinedUp; ++q) {
      const float above = items[q->a].y - top;
      if (above > 0.5f * fs && above <= 2.5f * fs && q->end <= lo + kLinedUp && words(q->a) && words(q->b))
        return true;
    }
    return false;
  };
  for (std::size_t g = 0; g < pairs.size();) {
    std::size_t h = g + 1;
    while (h < pairs.size() && pairs[h].start - pairs[g].start <= kLinedUp) ++h;
    std::vector<Pair> group(pairs.begin() + static_cast<std::ptrdiff_t>(g),
                            pairs.begin() + static_cast<std::ptrdiff_t>(h));
    g = h;
    if (group.size() < 3) continue;
    std::stable_sort(group.begin(), group.end(),
                     [](const Pair& p, const Pair& q) { return ostrel::base::total_less(p.end, q.end); });
    for (std::size_t u = 0; u < group.size();) {
      std::size_t v = u + 1;
      while (v < group.size() && group[v].end - group[u].end <= kLinedUp) ++v;
      ThreeRows rows_hit;
      float lo = std::numeric_limits<float>::infinity(), hi = -lo;
      for (std::size_t w = u; w < v; ++w) {
        rows_hit.add(group[w].row);
        lo = std::min(lo, items[group[w].a].x);
        hi = std::max(hi, items[group[w].a].x);
      }
      // Runs of one width on every row (codes of a fixed length) may be
      // words of one cell: only figures set flush right show a column.
      if (rows_hit.full() && (hi - lo >= 0.3f * items[group[u].a].font_size || headed(group, u, v, lo))) {
        for (std::size_t w = u; w < v; ++w) out.emplace(group[w].a, group[w].b);
      }
      u = v;
    }
  }
  return out;
}

namespace {

bool is_ascii_alnum(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A zero-width non-joiner matters only between two letters of a script
// whose letters join (Arabic, Syriac, the Indic scripts); elsewhere it is
// a producer's ligature break and no text.
// `before` and `after` are the letters next to the run in its row (0 for
// none): a word can be split into runs that do not join at its non-joiner.
bool between_joining_letters(const std::u32string& chars, std::size_t k, char32_t before, char32_t after) {
  const auto joining = [](char32_t c) {
    return c >= 0x0600 && c <= 0x0DFF && u_isalpha(static_cast<UChar32>(c)) != 0;
  };
  std::size_t a = k, b = k + 1;
  while (a > 0 && (chars[a - 1] == 0xFFFE || combining(chars[a - 1]))) --a;
  while (b < chars.size() && (chars[b] == 0xFFFE || combining(chars[b]))) ++b;
  return joining(a > 0 ? chars[a - 1] : before) && joining(b < chars.size() ? chars[b] : after);
}

// Whether the runs of a row, in the order they were painted, step from the
// right to the left, each ending where the one before starts: a print laid
// the pieces out from the right in reading order, as WeasyPrint does the
// coloured pieces of a Latin line inside a right-to-left block. A run
// painted apart (a bullet drawn after its line) is no step; one painted
// against the right end of the one before is a step the other way.
bool painted_from_right(const std::vector<TextItem>& items, const std::vector<std::size_t>& row) {
  std::vector<std::size_t> painted(row);
  std::sort(painted.begin(), painted.end());
  std::size_t leftwards = 0;
  for (std::size_t k = 1; k < painted.size(); ++k) {
    const TextItem& a = items[painted[k - 1]];
    const TextItem& b = items[painted[k]];
    if (a.kind != ItemKind::Text || b.kind != ItemKind::Text || !upright(a.rotation) || !upright(b.rotation))
      return false;
    const float em = std::max({a.font_size, b.font_size, 1.0f});
    const auto abut = [&](float gap) { return gap >= -0.15f * em && gap <= 0.5f * em; };
    if (abut(b.x - (a.x + std::max(a.width, 0.0f)))) return false;
    leftwards += abut(a.x - (b.x + std::max(b.width, 0.0f)));
  }
  return leftwards > 0;
}

// Whether a rule runs between the starts of two runs of a line, across the
// text: the border of a cell that the first run's text overflows, or that
// stands a word space from the next cell's text.
bool rule_between(const std::vector<VerticalRule>& rules, const TextItem& a, const TextItem& b) {
  const float fs = std::max(a.font_size, 1.0f);
  const float lo = std::min(a.x, a.x + a.width), hi = std::min(b.x, b.x + b.width) + 0.05f * fs;
  auto it = std::upper_bound(rules.begin(), rules.end(), lo,
                             [](float x, const VerticalRule& r) { return ostrel::base::total_less(x, r.x); });
  // A page of hatching has many rules; a few near the gap decide.
  for (int n = 0; it != rules.end() && !(it->x > hi) && n < 64; ++it, ++n) {
    if (it->y0 <= a.y + 0.2f * fs && it->y1 >= a.y + 0.6f * fs) return true;
  }
  return false;
}

}  // namespace

std::vector<TextItem> merge_page_items(std::vector<TextItem> items, std::vector<ItemClip> clips,
                                       const std::vector<bool>& protected_items,
                                       std::vector<VerticalRule> rules) {
  if (items.empty()) return items;
  std::erase_if(rules, [](const VerticalRule& r) { return !std::isfinite(r.x); });
  std::sort(rules.begin(), rules.end(),
            [](const VerticalRule& p, const VerticalRule& q) { return ostrel::base::total_less(p.x, q.x); });
  compose_accents(items, clips, protected_items);
  join_turned_letters(items, clips);
  const auto clip_of = [&](std::size_t i) -> const ItemClip* {
    return i < clips.size() && clips[i].has_clip ? &clips[i] : nullptr;
  };
  const auto rows = group_items_into_rows(items);
  const auto breaks = column_breaks(items, rows);
  // Short runs that may be a script (a note's mark, an exponent), by x: one
  // set raised or lowered in the gap between two runs of a row keeps them
  // apart, so that it is read after the word it follows and not after the
  // row's end.
  std::vector<std::size_t> scripts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (it.kind == ItemKind::Text && upright(it.rotation) && std::isfinite(it.x) && std::isfinite(it.y) &&
        it.font_size > 0 && short_mark(it.text))
      scripts.push_back(i);
  }
  std::sort(scripts.begin(), scripts.end(),
            [&](std::size_t a, std::size_t b) { return ostrel::base::total_less(items[a].x, items[b].x); });
  const auto script_between = [&](float from, const TextItem& next) {
    const float fs = next.font_size;
    if (scripts.empty() || !(fs > 0) || !(next.x > from)) return false;
    auto it =
        std::lower_bound(scripts.begin(), scripts.end(), from - 0.05f * fs,
                         [&](std::size_t i, float v) { return ostrel::base::total_less(items[i].x, v); });
    // A few looked at: stacked runs in one gap stay linear.
    for (int seen = 0; it != scripts.end() && seen < 8 && items[*it].x < next.x; ++it, ++seen) {
      const TextItem& m = items[*it];
      const float ratio = m.font_size / fs, dy = m.y - next.y;
      if (ratio >= 0.4f && ratio <= 0.85f && std::fabs(dy) >= 0.15f * fs && dy <= 0.6f * fs &&
          dy >= -0.45f * fs && m.x + effective_width(m) <= next.x + 0.05f * fs)
        return true;
    }
    return false;
  };
  std::vector<TextItem> out;
  out.reserve(items.size());
  // Whether most of the page's letters are right-to-left.
  std::size_t page_rtl = 0, page_ltr = 0;
  for (const TextItem& it : items) {
    for (char32_t c : chars_of(it.text)) {
      page_rtl += is_rtl_char(c);
      page_ltr += u_charDirection(static_cast<UChar32>(c)) == U_LEFT_TO_RIGHT;
    }
  }
  for (auto row : rows) {
    // The row reads from the right when most of its letters are
    // right-to-left; an English line with an Arabic phrase reads from the
    // left and turns only the phrase round.
    std::size_t rtl_letters = 0, ltr_letters = 0;
    for (std::size_t i : row) {
      walk_chars(items[i].text, [&](char32_t c) {
        rtl_letters += is_rtl_char(c);
        // Of ASCII only the Latin letters run left to right.
        ltr_letters += c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                                : u_charDirection(static_cast<UChar32>(c)) == U_LEFT_TO_RIGHT;
        return true;
      });
    }
    // On a page of mostly right-to-left letters, a row whose right end is a
    // right-to-left run starts there: a Hebrew sentence with more Latin
    // names than Hebrew words still reads from the right.
    bool starts_right = false;
    if (page_rtl > page_ltr && rtl_letters > 0 && ltr_letters > rtl_letters) {
      const auto letters = [](const std::string& text, bool& rtl, bool& ltr) {
        for (char32_t c : chars_of(text)) {
          if (!u_isalpha(static_cast<UChar32>(c))) continue;
          (is_rtl_char(c) ? rtl : ltr) = true;
        }
      };
      const TextItem* end = nullptr;
      for (std::size_t i : row) {
        const TextItem& it = items[i];
        bool r = false, l = false;
        letters(it.text, r, l);
        if (it.kind != ItemKind::Text || (!r && !l)) continue;
        if (end == nullptr || !ostrel::base::total_less(it.x + it.width, end->x + end->width)) end = &it;
      }
      bool r = false, l = false;
      if (end != nullptr) letters(end->text, r, l);
      starts_right = r && !l;
    }
    const bool mixed = rtl_letters > 0 && ltr_letters > rtl_letters && !starts_right;
    const bool rtl = rtl_letters > 0 && !mixed;
    const bool overlap = !rtl && is_overlap_row(items, row);
    // A page of code under a few right-to-left lines still sets its Latin
    // rows in a right-to-left block.
    const bool painted_leftwards = !rtl && !overlap && rtl_letters == 0 && ltr_letters > 0 &&
                                   8 * page_rtl > page_ltr && painted_from_right(items, row);
    if (overlap) {
      std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
        return ostrel::base::total_less(items[a].x, items[b].x);
      });
    } else if (rtl) {
      // Item texts are in reading order already: the row reads from the right.
      // A glyph without advance draws its ink right of its origin: it comes
      // before a run that ends there (the alef of a lam-alef drawn in two
      // glyphs, after the letter left of it).
      const auto right_of = [&](std::size_t i) {
        const TextItem& it = items[i];
        if (std::fabs(it.width) <= 0.01f * std::fabs(it.font_size))
          return it.x + 0.05f * std::fabs(it.font_size);
        return it.x + it.width;
      };
      std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
        return ostrel::base::total_less(right_of(b), right_of(a));
      });
      order_number_pieces(items, row);
      place_rtl_marks(items, row);
      turn_rtl_punctuation(items, row);
      turn_ltr_piece_spaces(items, row);
    } else {
      std::vector<float> key(row.size());
      std::size_t anchor = 0;
      for (std::size_t k = 0; k < row.size(); ++k) {
        const TextItem& it = items[row[k]];
        const TextItem& a = items[row[anchor]];
        if (k > 0 && is_mark_like_item(it) && it.x >= std::min(a.x, a.x + a.width) &&
            it.x < std::max(a.x, a.x + a.width)) {
          key[k] = key[anchor];
        } else {
          key[k] = it.x;
          anchor = k;
        }
      }
      std::vector<std::size_t> order(row.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return ostrel::base::total_less(key[a], key[b]);
      });
      std::vector<std::size_t> sorted;
      for (std::size_t k : order) sorted.push_back(row[k]);
      row = std::move(sorted);
      if (mixed) reverse_rtl_runs(items, row);
      // A row set upside down reads from the right.
      const bool upside_down = std::all_of(row.begin(), row.end(), [&](std::size_t i) {
        const float a = reduced_angle(items[i].rotation);
        return items[i].kind == ItemKind::Text && std::fabs(a - 180.0f) <= 5.0f;
      });
      if (upside_down || painted_leftwards) std::reverse(row.begin(), row.end());
    }
    // Word-gap thresholds of runs drawn one character at a time.
    std::vector<float> threshold(row.size(), -1);
    std::vector<bool> unspaced_run(row.size(), false);  // Han or kana set without word gaps
    std::vector<float> run_spacing(row.size(), 0);      // such a run's usual gap, in points
    if (!rtl && !overlap && !painted_leftwards) {
      // Each item belongs to at most one scanned run, so rows stay linear.
      std::size_t next_start = 0;
      for (std::size_t k = 0; k < row.size(); ++k) {
        const TextItem& s = items[row[k]];
        if (k < next_start || !(s.font_size > 0)) continue;
        const auto first = trimmed_upto(s.text, 1);
        if (!first || first->size() != 1) continue;
        const float fs = s.font_size;
        float edge = s.x + effective_width(s);
        std::vector<float> gaps;
        std::size_t end = k + 1;
        // Han and kana set no space between words; Hangul does, so a Korean
        // run keeps its word gaps, Hanja among its words or not.
        bool cjk = is_east_asian((*first)[0]);
        bool korean = is_hangul((*first)[0]);
        for (; end < row.size(); ++end) {
          const TextItem& n = items[row[end]];
          if (!(std::fabs(n.font_size - fs) <= 0.2f * fs) || n.bold != s.bold || n.italic != s.italic ||
              n.underline != s.underline || n.strikethrough != s.strikethrough) {
            break;
          }
          if (is_mark_like_item(n)) {
            edge = std::max(edge, n.x + effective_width(n));
            continue;
          }
          const auto t = trimmed_upto(n.text, 1);
          const float g = n.x - edge;
          if (!t || t->size() != 1 || g < -0.5f * fs || g > 0.5f * fs) break;
          cjk = cjk || is_east_asian((*t)[0]);
          korean = korean || is_hangul((*t)[0]);
          gaps.push_back(g / fs);
          edge = n.x + effective_width(n);
        }
        next_start = end;
        if (gaps.size() >= 2) {
          const float t = ratio_threshold(gaps, fs, cjk && !korean);
          if (t >= 0) {
            std::vector<float> sorted = gaps;
            std::sort(sorted.begin(), sorted.end());
            const float spacing = std::max(sorted[sorted.size() / 2], 0.0f) * fs;
            for (std::size_t m = k; m < end; ++m) {
              threshold[m] = t;
              unspaced_run[m] = cjk && !korean;
              run_spacing[m] = spacing;
            }
          }
        }
      }
    }
    // Turned letters join only a row of upright text that holds a few of
    // them: a page strewn with letters at every angle is a drawing.
    std::size_t turned = 0, tilted = 0, letters = 0;
    for (std::size_t i : row) {
      letters += char_total(items[i].text);
      if (items[i].kind != ItemKind::Text || upright(items[i].rotation)) continue;
      ++(turned_letter(items[i]) ? turned : tilted);
    }
    const bool turned_ok = turned > 0 && tilted == 0 && 10 * turned <= letters;
    bool open = false;
    TextItem current;
    float left = 0, right_edge = 0;
    // The last letter of the run finished before, where it abuts this one.
    char32_t abutting = 0;
    // `following`: the text of the row's next run where it abuts this one
    // but does not join it.
    const auto finish = [&](std::string_view following = {}) {
      if (!open) return;
      current.x = left;
      current.width = right_edge - left;
      std::string cleaned;
      cleaned.reserve(current.text.size());
      const std::u32string chars = chars_of(current.text);
      const char32_t before = abutting;
      const char32_t after = following.empty() ? 0 : first_char(following);
      bool only_joiners = true;
      for (std::size_t k = 0; k < chars.size(); ++k) {
        const char32_t c = chars[k];
        if (c == 0xFFFE || (c == 0x200C && !between_joining_letters(chars, k, before, after))) continue;
        only_joiners = only_joiners && c == 0x200C;
        ostrel::base::append_utf8(cleaned, c);
      }
      open = false;
      // A non-joiner drawn by itself (in another font, between two runs of
      // its word) ends the run before it rather than standing alone.
      if (only_joiners && !cleaned.empty() && before != 0) {
        out.back().text += cleaned;
      } else {
        current.text = map_bracket_pieces(normalise_presentation_forms(std::move(cleaned)));
        current.laid_from_right = painted_leftwards;
        out.push_back(std::move(current));
      }
      abutting = following.empty() || out.back().text.empty() ? 0 : last_char(out.back().text);
    };
    std::size_t prev_k = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
      TextItem& next = items[row[k]];
      if (open) {
        const TextItem& prev = items[row[prev_k]];
        // A left-to-right piece of a right-to-left row continues to the right.
        // So does a right-to-left word of a left-to-right row, read leftwards
        // from its right end.
        const bool leftwards = mixed && has_rtl_letter(next.text) && !current.text.empty() &&
                               is_rtl_char(last_char(current.text)) &&
                               next.x + next.width <= left + 0.1f * std::max(next.font_size, 1.0f);
        const float gap = rtl || painted_leftwards
                              ? std::max(left - std::max(next.x, next.x + next.width),
                                         std::min(next.x, next.x + next.width) - right_edge)
                          : leftwards ? left - (next.x + next.width)
                                      : next.x - right_edge;
        if (can_join(current, next, gap, overlap, turned_ok) &&
            !separate_clips(prev, clip_of(row[prev_k]), next, clip_of(row[k])) &&
            !breaks.contains({row[prev_k], row[k]}) && (rtl || !rule_between(rules, prev, next)) &&
            (rtl || overlap || !script_between(right_edge, next))) {
          // A change of weight is no reason for a wider gap: a word space
          // shrunk by justification is still a word space there.
          // Latin words inside Japanese or Chinese keep their word gaps.
          const bool latin_pair = unspaced_run[k] && !current.text.empty() && !next.text.empty() &&
                                  is_ascii_alnum(last_char(current.text)) &&
                                  is_ascii_alnum(first_char(next.text));
          // Their gap is measured beyond the run's own spacing: a page that
          // places every glyph in a cell of its own spaces letters and Han
          // alike.
          float t = threshold[k] >= 0 && threshold[prev_k] >= 0 && !latin_pair
                        ? threshold[k]
                        : std::max(std::min(prev.font_size, next.font_size), 1.0f) * 0.13f +
                              (latin_pair ? run_spacing[k] : 0.0f);
          // A non-joiner stands inside its word: no word gap beside it.
          const bool spaced = !current.text.empty() && !white(last_char(current.text)) &&
                              !next.text.empty() && !white(first_char(next.text)) &&
                              last_char(current.text) != 0x200C && first_char(next.text) != 0x200C;
          // A bullet drawn by itself against its item's text (LibreOffice's
          // right-to-left lists) still stands apart from it.
          const bool bullet =
              (current.text == "\u2022" || current.text == "\u25E6" || current.text == "\u25AA") &&
              !next.text.empty() && !white(first_char(next.text));
          if ((gap > t && spaced) || bullet) current.text.push_back(' ');
          // A joined item carries one bold flag: a bold option and the plain
          // words after it ("-c nor --sort is specified") stay two items, the
          // word space between them ending the first.
          if (current.bold == next.bold) {
            current.text += next.text;
            left = std::min(left, std::min(next.x, next.x + next.width));
            right_edge = std::max(right_edge, std::max(next.x, next.x + next.width));
            current.underline = current.underline || next.underline;
            prev_k = k;
            continue;
          }
        }
        const bool abuts = gap <= 0.2f * std::max(std::min(prev.font_size, next.font_size), 1.0f);
        finish(abuts ? std::string_view(next.text) : std::string_view{});
      }
      current = std::move(next);
      current.script_offset = 0;
      left = std::min(current.x, current.x + current.width);
      right_edge = std::max(current.x, current.x + current.width);
      open = true;
      prev_k = k;
    }
    finish();
  }
  return out;
}

}  // namespace pagesift::extractor
