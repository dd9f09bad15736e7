/*
 * Decides whether the texts of two neighbouring runs are written with a space between them, from
 * the characters at the seam and the gap on the page. Pairs with a script offset get their answer
 * from script_join_decision, which reports NotScript when neither run has one; joins_without_space
 * judges a seam by plain spacing. Both test characters before distances and return at the first
 * case that settles the matter, so the order of the tests is part of the result. Distances are
 * measured against the font size, and nothing is kept between calls.
 */
#include "extractor/text_join.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.h"
#include "lib/shared_text.h"

namespace pagesift {
namespace {

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    // A zero length would leave pos where it is and loop without end, so decoding stops and the
    // rest of the text is dropped. trimmed_ends stops at the same place, which keeps its counts
    // equal to those of trimmed_chars.
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
  return out;
}

bool is_white(char32_t c) {
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// The characters of a text with white space trimmed at both ends.
std::vector<char32_t> trimmed_chars(std::string_view text) {
  std::vector<char32_t> c = chars_of(text);
  std::size_t b = 0, e = c.size();
  while (b < e && is_white(c[b])) ++b;
  while (e > b && is_white(c[e - 1])) --e;
  return {c.begin() + static_cast<std::ptrdiff_t>(b), c.begin() + static_cast<std::ptrdiff_t>(e)};
}

// What trimmed_chars holds, counted without building it: its length and its
// first and last characters.
struct TrimmedEnds {
  std::size_t size = 0;
  char32_t front = 0;
  char32_t back = 0;
};

TrimmedEnds trimmed_ends(std::string_view text) {
  TrimmedEnds t;
  std::size_t pos = 0;
  std::size_t i = 0;
  std::size_t first = 0;
  bool any = false;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (!is_white(c)) {
      if (!any) {
        any = true;
        first = i;
        t.front = c;
      }
      // The size grows only at a character that is not white, so inner white space is counted and
      // trailing white space is not. For " a b " first is 1 and b has index 3, giving size 3. A
      // blank text keeps size 0 and both ends 0.
      t.size = i - first + 1;
      t.back = c;
    }
    ++i;
    pos += len;
  }
  return t;
}

bool has_prop(char32_t c, UProperty p) { return u_hasBinaryProperty(static_cast<UChar32>(c), p) != 0; }

// The lower bounds in these tests skip the ICU lookup for characters below the first non-ASCII one
// that can have the property.
bool is_upper(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && has_prop(c, UCHAR_UPPERCASE)); }
bool is_lower(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xAA && has_prop(c, UCHAR_LOWERCASE)); }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_letter(char32_t c) { return is_ascii_letter(c) || (c >= 0xAA && has_prop(c, UCHAR_ALPHABETIC)); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_numeric_char(char32_t c) {
  if (is_digit(c)) return true;
  if (c < 0xB2) return false;
  const auto cat = u_charType(static_cast<UChar32>(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

bool all_numeric(std::string_view text) {
  const std::vector<char32_t> c = trimmed_chars(text);
  // The empty check is needed because all_of is true for an empty range, and a blank run is no
  // number.
  return !c.empty() && std::all_of(c.begin(), c.end(), is_numeric_char);
}

bool near_horizontal(float rotation) {
  const float a = reduced_angle(rotation);
  return a <= 45.0f || a >= 315.0f;
}

float larger_font(const TextItem& a, const TextItem& b) {
  // std::max would return a NaN held in its first argument; a NaN in b gives way to the size of a.
  return std::isnan(b.font_size) ? a.font_size : std::max(a.font_size, b.font_size);
}

bool one_of(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

}  // namespace

float item_baseline(const TextItem& item) {
  const float a = reduced_angle(item.rotation);
  // An item turned about half round has its baseline at the far edge of its box, so the height is
  // added. Taking the offset off brings a superscript at y 104 with offset 4 back to 100, level
  // with its base.
  const float base = (a >= 135.0f && a <= 225.0f) ? item.y + item.height : item.y;
  return base - item.script_offset;
}

bool turned_apart(const TextItem& a, const TextItem& b) {
  const float d = std::fabs(reduced_angle(a.rotation) - reduced_angle(b.rotation));
  // The shorter way round the circle counts: 358 and 1 degrees differ by 357, which becomes 3, so
  // they are not apart.
  return std::min(d, 360.0f - d) > 5.0f;
}

void push_text_with_script_markup(std::string& out, std::string_view text, float script_offset) {
  if (script_offset > 0) {
    out += "<sup>";
    out += text;
    out += "</sup>";
  } else if (script_offset < 0) {
    out += "<sub>";
    out += text;
    out += "</sub>";
  } else {
    out += text;
  }
}

StackedDigits stacked_script_digits(const TextItem& a, const TextItem& b) {
  if (!(a.script_offset > 0 && b.script_offset < 0)) return {};
  // Written as a negated comparison so that a NaN position or size also ends here as not stacked.
  if (!(std::fabs(item_baseline(a) - item_baseline(b)) <= 0.5f * larger_font(a, b))) return {};
  if (!all_numeric(a.text) || !all_numeric(b.text)) return {};
  const float right = b.x + b.width;
  // The extents must truly overlap; touching ends do not count. With a from 50 to 60 and b from 52
  // to 58 the pair is stacked and the right edge is 58.
  return {b.x < a.x + a.width && a.x < right, right};
}

JoinResult script_join_decision(const TextItem& a, const TextItem& b, std::string_view built,
                                std::string_view next) {
  // The value returned with a decision changes its meaning: the right edge for stacked digits,
  // half the font size where baselines or characters decide, and the gap at the end.
  if (a.script_offset == 0 && b.script_offset == 0) return {JoinDecision::NotScript, 0};
  if (const StackedDigits s = stacked_script_digits(a, b); s.stacked)
    return {JoinDecision::Join, s.right_edge};
  const float m = larger_font(a, b);
  const float half = 0.5f * m;
  if (std::fabs(item_baseline(a) - item_baseline(b)) > half) return {JoinDecision::Separate, half};
  const JoinResult join{JoinDecision::Join, half};
  if (!built.empty() && std::string_view("[{- (").find(built.back()) != std::string_view::npos) return join;
  if (!a.text.empty() && a.text.back() == ' ') return join;
  {
    // The item's own text is looked at as well, since a closing script tag at the end of built
    // would hide the bracket or hyphen before it.
    const TrimmedEnds c = trimmed_ends(a.text);
    if (c.size != 0 && one_of(c.back, U"[{(-")) return join;
  }
  if (next.starts_with(' ')) return join;
  {
    const TrimmedEnds c = trimmed_ends(next);
    // Leading white space is what matters here; trailing trimming is harmless.
    if (c.size != 0 && (c.front == '-' || one_of(c.front, U"!),.:;?]}"))) return join;
  }
  // Ordering by x makes the gap independent of which item comes first. At size 10 the limit is
  // 1.2: a gap of 1 joins, 1.5 separates, and an overlap is negative and joins.
  const bool a_first = a.x <= b.x;
  const TextItem& left = a_first ? a : b;
  const TextItem& right = a_first ? b : a;
  const float gap = right.x - (left.x + left.width);
  return {gap >= 0.12f * m ? JoinDecision::Separate : JoinDecision::Join, gap};
}

static bool joining_letter(char32_t c) {
  const bool arabic = (c >= 0x0620 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
                      (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
                      (c >= 0xFE70 && c <= 0xFEFF);
  // The alphabetic test leaves out the digits and punctuation of these blocks, which do not
  // connect to their neighbours.
  return arabic && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool joins_without_space(const TextItem& prev, const TextItem& next, float space_ratio) {
  if (prev.text.ends_with(' ') || next.text.starts_with(' ')) return false;
  const float fs = prev.font_size;
  const TrimmedEnds pt = trimmed_ends(prev.text);
  const TrimmedEnds nt = trimmed_ends(next.text);
  const bool has_l = pt.size != 0;
  const bool has_f = nt.size != 0;
  const char32_t l = has_l ? pt.back : 0;
  const char32_t f = has_f ? nt.front : 0;
  bool missing = !has_l || !has_f;
  // Closing punctuation joins whatever the distance, as no geometry has been looked at yet.
  if (has_f && one_of(f, U"!'),.;?]}")) return true;
  if (has_l && l == ':' && has_f) {
    if (is_digit(f) || is_ascii_letter(f) || (f >= 0xAA && has_prop(f, UCHAR_ALPHABETIC)) ||
        (f >= 0xB2 && u_getIntPropertyValue(static_cast<UChar32>(f), UCHAR_NUMERIC_TYPE) != U_NT_NONE)) {
      return false;
    }
    missing = false;
  }
  const bool l_cjk = has_l && is_cjk_char(l);
  const bool f_cjk = has_f && is_cjk_char(f);
  // Only a width from glyph advances on near-horizontal runs can be subtracted directly; other
  // pairs are judged by turned extents or an estimated width.
  const bool measured = prev.width > 0 && prev.advance_known && near_horizontal(prev.rotation) &&
                        near_horizontal(next.rotation);
  // Turned text a quarter or half round: the items' extents along and
  // across their own baseline decide. Side by side across it they are two
  // lines (a right-aligned legend turned up the margin), never one word.
  if (!measured && !turned_apart(prev, next) && !near_horizontal(prev.rotation)) {
    const float a = reduced_angle(prev.rotation);
    const auto quarter = [&](float q) { return std::fabs(a - q) <= 5.0f; };
    if (quarter(90) || quarter(180) || quarter(270)) {
      struct Span {
        float start, end, across;
      };
      // Signs are chosen so that start to end follows the reading direction. At 270 degrees a run
      // from y 100 to 130 becomes -130 to -100; a following one from 68 to 99 starts at -99, a gap
      // of 1.
      const auto span = [&](const TextItem& it) -> Span {
        if (quarter(90)) return {it.y, it.y + it.height, it.x + 0.5f * it.width};
        if (quarter(270)) return {-(it.y + it.height), -it.y, it.x + 0.5f * it.width};
        return {-(it.x + it.width), -it.x, it.y + 0.5f * it.height};
      };
      const Span p = span(prev), n = span(next);
      if (std::fabs(p.across - n.across) > 0.5f * fs) return false;
      const float gap = n.start - p.end;
      return gap >= -fs && gap < 0.15f * fs;
    }
  }
  if (!measured) {
    // Each character is taken as 0.45 em wide. At size 10, "abcd" at x 100 is thought to end at
    // 118; a lower-case run at 121 leaves a gap of 3, under 4.5 * 0.8 = 3.6, and joins.
    const float w = 0.45f * fs;
    const auto n = static_cast<float>(chars_of(prev.text).size());
    const float gap = next.x - (prev.x + n * w);
    if (gap > 6.0f * w) return false;
    float factor = 0.3f;
    if (l_cjk || f_cjk) {
      factor = 0.8f;
    } else if (missing || !is_letter(l) || !is_letter(f)) {
      factor = 0.5f;
    } else if ((is_upper(l) && is_upper(f)) || (is_lower(l) && is_lower(f))) {
      factor = 0.8f;
    } else if (is_lower(l) && is_upper(f)) {
      // A capital after a lower-case letter is taken as a new word here, however small the
      // estimated gap.
      return false;
    }
    return gap < w * factor;
  }
  // When next lies to the left, the gap runs from its right end to the left end of prev.
  const float gap = next.x >= prev.x ? next.x - (prev.x + prev.width) : prev.x - (next.x + next.width);
  if (gap > 3.0f * fs || gap < -fs) return false;
  const auto cp = pt.size;
  const auto cn = nt.size;
  if (gap >= 0 && !l_cjk && !f_cjk && gap < 0.01f * fs && has_c2_prefix(prev.font)) {
    std::size_t words = 0;
    bool in_word = false;
    for (char32_t c : chars_of(prev.text)) {
      const bool white = is_white(c);
      if (!white && !in_word) ++words;
      in_word = !white;
    }
    // For these fonts a near-zero gap does not prove a join by itself: "the sum of" joins, while a
    // run of one or two words gets a space.
    return words >= 3;
  }
  if (!missing) {
    const bool l_num = is_digit(l) || l == ',' || l == '.';
    if ((l_num && (is_digit(f) || f == '%')) || ((l == '+' || l == '-') && is_digit(f)) ||
        (l_num && f == '.')) {
      // Parts of a number get a wider limit than words: "1," and "250" at size 10 join up to a gap
      // of 3, where the fixed limit below would be 1.5.
      return gap < 0.3f * fs;
    }
  }
  // Letters of a joining script touch inside a word, whatever the runs'
  // lengths: a gap of an eighth of an em between two of them is a word gap
  // (Persian "کشته و زخمی" set word by word).
  if (!missing && joining_letter(l) && joining_letter(f) && gap >= 0.13f * fs) return false;
  float t = 0;
  if (space_ratio > 0.2f) {
    if (cp == 1) {
      t = prev.width * 1.25f;
    } else if (cn == 1) {
      // The mean character width of prev serves as the scale: "word" 20 wide before a single
      // letter gives 20 / 4 * 1.25 = 6.25.
      t = prev.width / static_cast<float>(cp) * 1.25f;
    } else {
      t = space_ratio * fs;
    }
  } else if ((cp == 1) != (cn == 1)) {
    t = 0.2f * fs;
  } else if (cp == 1) {
    if (!missing && (is_digit(l) || one_of(l, U"%+,-.")) && (is_digit(f) || one_of(f, U"%,."))) {
      t = 0.25f * fs;
    } else {
      t = space_ratio * fs;
    }
  } else if (cp == 0 || cn == 0) {
    // Reached when one run is blank and the other is not a single character; that latter case has
    // already taken the 0.2 em branch.
    t = 0.15f * fs;
  } else {
    t = is_lower(pt.back) && is_lower(nt.front) ? 0.18f * fs : 0.15f * fs;
  }
  return gap < t;
}

}  // namespace pagesift
