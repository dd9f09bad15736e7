/*
 * Both functions read the sizes of the gaps between the strings of a "TJ" array to tell which
 * glyphs belong to one word. The first judges the array as a whole, reducing it to glyphs and
 * summed gaps and returning a typical in-word gap; the second keeps the array's own indices and
 * flags the single numbers that space letters. Numbers in such an array move the pen back, so both
 * negate them to get a gap. Neither keeps state between calls, and text is decoded only once the
 * shape of the array fits.
 */
#include "extractor/word_gaps.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "fonts/fonts.h"
#include "lib/script_ranges.h"
#include "lib/text_stats.h"

namespace pagesift::extractor {
namespace {

// `bytes` points into the caller's array and is null for a number; `marked` is set for a string
// that is_zero_width_string accepts.
struct Entry {
  bool is_number = false;
  float number = 0;
  const std::string* bytes = nullptr;
  bool marked = false;
};

bool alnum_class(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  const auto u = static_cast<UChar32>(c);
  // No character between ASCII and U+00AA is alphabetic, nor any below U+00B2 a non-ASCII number,
  // so the property lookups are skipped there.
  if (c >= 0xAA && u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  if (c >= 0xB2) {
    const auto t = u_charType(u);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
  }
  return false;
}

// Lower-case letters fail, so "É" passes and "é" does not.
bool spaced_capital_class(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if ((c >= 'A' && c <= 'Z') || u_isupper(u)) return true;
  if ((c >= '0' && c <= '9')) return true;
  const auto t = u_charType(u);
  if (t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER) return true;
  if (is_unspaced_east_asian(c)) return true;
  if (is_unicode_space(c)) return true;
  static constexpr std::u32string_view kMarks =
      U"!\"&',-./:;?\u2010\u2013\u2014\u2019\u201C\u201D\u2022\u2026\u00B7";
  return kMarks.find(c) != std::u32string_view::npos;
}

template <class F>
void for_each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

}  // namespace

WordGapVerdict word_gap_split(const std::vector<TjElement>& array, const fonts::GlyphWidths* font,
                              const GlyphDecoder& decode, float r) {
  const WordGapVerdict no;
  std::vector<Entry> entries;
  entries.reserve(array.size());
  for (const auto& e : array) {
    if (e.kind == TjElement::Kind::Number) {
      entries.push_back(Entry{true, e.number, nullptr, false});
    } else if (e.kind == TjElement::Kind::String && !e.bytes.empty()) {
      entries.push_back(Entry{false, 0, &e.bytes, fonts::is_zero_width_string(e.bytes, font)});
    }
  }
  const auto number_at = [&](std::size_t i) { return i < entries.size() && entries[i].is_number; };
  const auto unmarked_string_at = [&](std::size_t i) {
    return i < entries.size() && !entries[i].is_number && !entries[i].marked;
  };
  std::vector<Entry> list;
  list.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A zero-width string between two numbers would split one gap in two and fail the one-number
    // test below. Its numbers are joined instead: A, -50, mark, -60, B becomes A, -110, B.
    const Entry& e = entries[i];
    if (!e.is_number && e.marked && i >= 1 && number_at(i - 1) && number_at(i + 1) &&
        (i < 2 || unmarked_string_at(i - 2)) && (i + 2 >= entries.size() || unmarked_string_at(i + 2)) &&
        !list.empty() && list.back().is_number) {
      list.back().number += entries[i + 1].number;
      ++i;
      continue;
    }
    list.push_back(e);
  }

  const std::size_t width = font != nullptr && font->two_byte_codes ? 2 : 1;
  std::vector<float> gaps;
  std::vector<const std::string*> glyphs;
  gaps.reserve(list.size());
  glyphs.reserve(list.size());
  float acc = 0;
  int numbers = 0;
  for (const auto& e : list) {
    if (e.is_number) {
      acc -= e.number;
      ++numbers;
      continue;
    }
    // A string of several codes means the array does not place each glyph on its own.
    if (e.bytes->size() != width) return no;
    // Numbers before the first glyph are dropped here, and those after the last never become a
    // gap; two strings side by side give a gap of 0.
    if (!glyphs.empty()) {
      if (numbers > 1) return no;
      gaps.push_back(acc);
    }
    glyphs.push_back(e.bytes);
    acc = 0;
    numbers = 0;
  }
  // Non-finite positioning numbers cannot describe a glyph-positioned line.
  if (gaps.size() < 2) return no;
  for (float g : gaps) {
    if (!std::isfinite(g) || g < 0) return no;
  }
  if (gaps.size() <= 20) {
    for (std::size_t i = 1; i < gaps.size(); ++i) {
      for (std::size_t j = i; j > 0 && gaps[j] < gaps[j - 1]; --j) std::swap(gaps[j], gaps[j - 1]);
    }
  } else {
    std::stable_sort(gaps.begin(), gaps.end());
  }
  // The lower median, taken twice: word spaces, more than r above the first median, are left out
  // of the second. With r = 100, gaps 100, 110, 120, 400, 420 give m = 120, keep those up to 220,
  // and yield w = 110. For r of zero or more m itself is kept, so `kept` is not empty.
  const float m = gaps[(gaps.size() - 1) / 2];
  std::vector<float> kept;
  for (float g : gaps) {
    if (g <= m + r) kept.push_back(g);
  }
  const float w = kept[(kept.size() - 1) / 2];
  if (w < 0.5f * r || w > std::min(3 * r, 450.0f)) return no;

  std::vector<std::string> texts;
  std::size_t alnum = 0;
  std::size_t other = 0;
  for (const std::string* g : glyphs) {
    auto text = decode ? decode(*g) : std::nullopt;
    if (!text) return no;
    for_each_char(*text, [&](char32_t c) {
      if (is_unicode_space(c)) return;
      (alnum_class(c) ? alnum : other) += 1;
    });
    texts.push_back(std::move(*text));
  }
  if (alnum < other) return no;
  // Gaps this wide could as well part words, so they count as letter spacing only if all the text
  // is of the kind set spaced out: capitals, digits, marks or East Asian characters.
  if (w >= std::min(1.25f * r, 140.0f)) {
    for (const auto& t : texts) {
      bool ok = true;
      for_each_char(t, [&](char32_t c) { ok = ok && spaced_capital_class(c); });
      if (!ok) return no;
    }
  }
  return WordGapVerdict{true, w};
}

LetterSpacing find_letter_spacing(const std::vector<TjElement>& array, std::size_t code_length,
                                  const GlyphDecoder& decode) {
  // Gaps in thousandths of an em: letter spacing stays below a word space
  // shrunk to justify a line (kMost; a pair of letters within cells of a
  // pitch, below kPairMost); spacing under kLeast is kerning, which cells
  // of a pitch do not show.
  constexpr float kMost = 200.0f, kPairMost = 250.0f, kLeast = 50.0f;
  LetterSpacing out;
  out.in_word.assign(array.size(), false);
  const auto glyph = [&](std::size_t i) {
    return i < array.size() && array[i].kind == TjElement::Kind::String &&
           array[i].bytes.size() == code_length;
  };
  // Decoded only where a run is found.
  std::vector<std::int8_t> alnum(array.size(), -1);
  // Caches the decoding per element: -1 not yet asked, 0 no, 1 yes. It does not check the index or
  // kind, so glyph(i) must hold first.
  const auto letter = [&](std::size_t i) {
    if (alnum[i] < 0) {
      const auto t = decode(array[i].bytes);
      bool ok = t && !t->empty();
      if (ok) for_each_char(*t, [&](char32_t c) { ok = ok && alnum_class(c); });
      alnum[i] = ok ? 1 : 0;
    }
    return alnum[i] == 1;
  };
  const auto number = [&](std::size_t i) {
    return i < array.size() && array[i].kind == TjElement::Kind::Number;
  };
  // Equal within 2 units or 3% of `a`, whichever is more: 100 matches 103 but not 104.
  const auto same = [](float a, float b) { return std::fabs(a - b) <= std::max(2.0f, 0.03f * std::fabs(a)); };
  // What lies at n, beside a glyph, on the side of step (-1 or +1) keeps
  // the glyph apart from its neighbour: nothing, a number wider than gap, or
  // a glyph that is no letter (a mark, a token of its own).
  const auto apart = [&](std::size_t n, int step, float gap) {
    if (n >= array.size()) return true;
    if (number(n)) {
      // Stepping back from 0 wraps to a huge index, which the bounds tests in glyph() and at the
      // top turn into "nothing there".
      const std::size_t beyond = n + step;
      return -array[n].number >= 1.5f * gap || (glyph(beyond) && !letter(beyond));
    }
    if (array[n].kind != TjElement::Kind::String) return true;
    return glyph(n) && !letter(n);
  };
  std::vector<bool> in_run(array.size(), false);
  std::vector<float> spacings;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!glyph(i) || !letter(i)) continue;
    std::size_t end = i;  // the last glyph of the run
    // Each number is compared with the run's first, not the one before it, so small differences
    // cannot add up along the run.
    while (number(end + 1) && glyph(end + 2) && same(array[i + 1].number, array[end + 1].number) &&
           letter(end + 2)) {
      end += 2;
    }
    // Glyphs and numbers alternate, so end = i + 4 is three glyphs. In A -100 B -100 C -300 D the
    // run is A to C, as 300 is at least 1.5 times 100, and both -100 entries are flagged.
    const float gap = end > i ? -array[i + 1].number : 0;
    // The letters of a word stand closer than the word to its neighbours.
    if (end < i + 4 || !std::isfinite(gap) || gap > kMost || !apart(i - 1, -1, gap) ||
        !apart(end + 1, 1, gap)) {
      // The run's last glyph may start the next one: the walk stays linear.
      if (end > i) i = end - 1;
      continue;
    }
    for (std::size_t k = i; k <= end; ++k) in_run[k] = true;
    for (std::size_t k = i + 1; k < end; k += 2) out.in_word[k] = true;
    out.visible = out.visible || gap >= kLeast;
    // Two unlike spacings are enough to settle fixed_pitch, so no more are stored.
    if (gap >= kLeast && spacings.size() < 2 &&
        std::none_of(spacings.begin(), spacings.end(), [&](float s) { return same(s, gap); })) {
      spacings.push_back(gap);
    }
    i = end;
  }
  out.fixed_pitch = spacings.size() >= 2;
  if (!out.fixed_pitch) return out;
  // Two letters: their gap well below both gaps around them.
  for (std::size_t i = 0; i + 2 < array.size(); ++i) {
    // Glyphs already in a run are passed over, so a pair cannot extend a word found above.
    if (!glyph(i) || !number(i + 1) || !glyph(i + 2) || in_run[i] || in_run[i + 2]) continue;
    const float gap = -array[i + 1].number;
    // Written as a negation so that a NaN gap is rejected too.
    if (!(gap > 0 && gap <= kPairMost)) continue;
    if (!letter(i) || !letter(i + 2) || !apart(i - 1, -1, gap) || !apart(i + 3, 1, gap)) continue;
    out.in_word[i + 1] = true;
  }
  return out;
}

}  // namespace pagesift::extractor
