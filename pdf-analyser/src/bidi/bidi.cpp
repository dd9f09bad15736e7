/*
 * Recovers logical order by running the bidirectional algorithm over visual text as if that text
 * were logical. Characters become BidiChar records, resolve_bidi_levels asks ICU for their
 * embedding levels, visual_order turns the levels into a permutation of indices, and characters at
 * odd levels are swapped for their mirror images. Levels and permutations are indexed by input
 * position throughout, so a character, its level and its source stay matched while the order
 * changes. The item version first guesses a logical order to take the levels from. No state
 * outlives a call.
 */
#include "bidi/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

#include "base/utf8.h"

namespace pagesift::bidi {
namespace {

UCharDirection cls(char32_t c) { return u_charDirection(static_cast<UChar32>(c)); }

// True when `c` must stay right after `before`: glue binds on both its sides, while a mark binds
// only to what precedes it.
bool attached(char32_t c, char32_t before) {
  if (c == kGlue || before == kGlue) return true;
  const auto u = static_cast<UChar32>(c);
  const auto m = U_GET_GC_MASK(u);
  return (m & U_GC_M_MASK) != 0 || u_getCombiningClass(u) != 0;
}

bool numeric_class(char32_t c) {
  const auto k = cls(c);
  return k == U_EUROPEAN_NUMBER || k == U_ARABIC_NUMBER;
}

// Reverses the run `order[from, to)` cluster by cluster.
void reverse_clusters(std::vector<std::size_t>& order, std::size_t from, std::size_t to,
                      const std::u32string& chars) {
  std::vector<std::pair<std::size_t, std::size_t>> clusters;  // [start, end) in `order`
  for (std::size_t i = from; i < to; ++i) {
    // Neighbours are compared in the current order, not in the original text, since earlier passes
    // may have moved them. Base, accent, letter becomes letter, base, accent; a plain reversal
    // would put the accent before its base.
    if (i > from && attached(chars[order[i]], chars[order[i - 1]])) {
      clusters.back().second = i + 1;
    } else {
      clusters.emplace_back(i, i + 1);
    }
  }
  std::vector<std::size_t> out;
  out.reserve(to - from);
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) {
    for (std::size_t i = it->first; i < it->second; ++i) out.push_back(order[i]);
  }
  std::copy(out.begin(), out.end(), order.begin() + static_cast<std::ptrdiff_t>(from));
}

// Rule L2 from the highest level down, keeping clusters whole.
std::vector<std::size_t> visual_order(const std::vector<std::uint8_t>& levels, const std::u32string& chars) {
  // Levels 2 2 1 1 start as 0 1 2 3. Level 2 reverses the first pair to 1 0 2 3, then level 1
  // reverses everything to 3 2 0 1, so the pair at level 2 ends in its own order again, as a
  // number in right-to-left text must.
  std::vector<std::size_t> order(levels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::uint8_t top = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  for (int v = top; v >= 1; --v) {
    std::size_t i = 0;
    while (i < order.size()) {
      if (levels[order[i]] < v) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && levels[order[j]] >= v) ++j;
      reverse_clusters(order, i, j, chars);
      i = j;
    }
  }
  return order;
}

char32_t mirrored(char32_t c, std::uint8_t level) {
  // Even levels run left to right and keep their form; at an odd level a character without a
  // mirror image also stays as it is.
  if ((level & 1) == 0) return c;
  const char32_t m = bidi_mirror_char(c);
  return m == kNoMirror ? c : m;
}

}  // namespace

char32_t bidi_mirror_char(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  // Two cases give kNoMirror: the character has no mirrored property, or it has the property but
  // Unicode offers no counterpart, in which case ICU returns the character itself.
  if (!u_isMirrored(u)) return kNoMirror;
  const UChar32 m = u_charMirror(u);
  return m == u ? kNoMirror : static_cast<char32_t>(m);
}

// Brackets of the visual text that already hold the characters a reader
// sees: a closing bracket left of its opening one around right-to-left
// letters (LibreOffice maps the mirrored glyph back to the character it
// stands for). They take the place of their cluster and are not mirrored.
std::vector<bool> turned_brackets(std::u32string_view chars) {
  const std::size_t n = chars.size();
  std::vector<bool> paired(n, false), turned(n, false);
  const auto type_of = [&](std::size_t i) {
    return static_cast<UBidiPairedBracketType>(
        u_getIntPropertyValue(static_cast<UChar32>(chars[i]), UCHAR_BIDI_PAIRED_BRACKET_TYPE));
  };
  const auto partner = [&](std::size_t i) {
    char32_t p = static_cast<char32_t>(u_getBidiPairedBracket(static_cast<UChar32>(chars[i])));
    // U+2329 and U+3008 are canonically equivalent opening brackets, so both are compared as
    // U+3008. Otherwise U+2329 closed by U+3009 would not pair.
    return p == 0x2329 ? 0x3008 : p;
  };
  const auto own = [&](std::size_t i) { return chars[i] == 0x2329 ? 0x3008 : chars[i]; };
  // The usual pairs first, then the turned ones among the brackets left.
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass swaps the roles: a closing bracket opens the pair and an opening one ends
    // it. Pairs found in the first pass are skipped there, so a properly nested bracket can't be
    // taken for a turned one.
    const auto opener = pass == 0 ? U_BPT_OPEN : U_BPT_CLOSE;
    const auto closer = pass == 0 ? U_BPT_CLOSE : U_BPT_OPEN;
    std::vector<std::pair<char32_t, std::size_t>> open;
    for (std::size_t i = 0; i < n; ++i) {
      if (paired[i]) continue;
      const auto type = type_of(i);
      if (type == opener) {
        open.emplace_back(own(i), i);
      } else if (type == closer) {
        for (std::size_t k = open.size(); k-- > 0;) {
          if (open[k].first != partner(i)) continue;
          const std::size_t a = open[k].second;
          // Drops the matched opener together with the unmatched ones inside it, so that pairs
          // never cross.
          open.resize(k);
          if (pass == 0) {
            // A turned pair needs a right-to-left letter strictly between its brackets: ")",
            // Hebrew letter, "(" is flagged, but ")1(" is not.
            paired[a] = paired[i] = true;
          } else if (std::any_of(chars.begin() + static_cast<std::ptrdiff_t>(a + 1),
                                 chars.begin() + static_cast<std::ptrdiff_t>(i), [](char32_t c) {
                                   const auto k = cls(c);
                                   return k == U_RIGHT_TO_LEFT || k == U_RIGHT_TO_LEFT_ARABIC;
                                 })) {
            turned[a] = turned[i] = true;
          }
          break;
        }
      }
    }
  }
  return turned;
}

std::vector<std::uint8_t> resolve_bidi_levels(const std::vector<BidiChar>& chars, bool rtl,
                                              std::size_t out_len) {
  // Starts at the paragraph level, which is also the answer for source indices without a record
  // and for every index when ICU fails.
  std::vector<std::uint8_t> out(out_len, rtl ? 1 : 0);
  if (chars.empty()) return out;
  // The level text in UTF-16, with the index of each record's first unit.
  std::u16string text;
  std::vector<std::size_t> unit;
  unit.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i].ch;
    const auto k = cls(c);
    if (c == kGlue) {
      // A zero width space is a boundary neutral, so the glue marker does not influence the levels
      // around it.
      c = 0x200B;
    } else if (k == U_BLOCK_SEPARATOR || k == U_SEGMENT_SEPARATOR) {
      // A paragraph separator would split the text into several paragraphs, and a tab would fall
      // back to the paragraph level. As a space both are ordinary neutrals.
      c = ' ';
    } else if (i > 0 && i + 1 < chars.size() &&
               (k == U_EUROPEAN_NUMBER_SEPARATOR || (c >= 0x2010 && c <= 0x2015) || c == 0x2212) &&
               chars[i - 1].ch != kGlue && chars[i + 1].ch != kGlue && numeric_class(chars[i - 1].ch) &&
               numeric_class(chars[i + 1].ch)) {
      // A comma joins two numbers of the same type, Arabic digits included, while a hyphen joins
      // only European ones and an en dash none. So 2010–2020 stays one number, and its halves do
      // not swap in a right-to-left paragraph.
      c = ',';
    }
    // Lone surrogates and values beyond Unicode can't be written as valid UTF-16.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // ICU gives one level per UTF-16 unit, not per character. U+1F600 becomes D83D DE00, so the
    // record after it starts two units later.
    unit.push_back(text.size());
    if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
  if (!bidi) return out;
  // The paragraph level is set outright, not detected from the text. ICU keeps a pointer to
  // `text`, which must therefore stay unchanged while the levels are in use.
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                rtl ? 1 : 0, nullptr, &status);
  if (U_FAILURE(status)) return out;
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status) || levels == nullptr) return out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Records without a source have done their work by influencing ICU; indices beyond `out_len`
    // are skipped. If two records share a source, the later one wins.
    if (chars[i].source && *chars[i].source < out_len) out[*chars[i].source] = levels[unit[i]];
  }
  return out;
}

std::u32string reorder_rtl_chars(std::u32string_view in, bool rtl, const std::vector<bool>& kept) {
  if (in.empty()) return {};
  std::vector<BidiChar> records;
  records.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) records.push_back({i, in[i]});
  // With capitals for Hebrew letters, visual "12 CBA" in a right-to-left paragraph gets levels 2 2
  // 1 1 1 1. Reversing level 2 gives "21 CBA", and reversing level 1 gives the logical "ABC 12".
  const auto levels = resolve_bidi_levels(records, rtl, in.size());
  const std::u32string chars(in);
  const auto order = visual_order(levels, chars);
  const auto turned = turned_brackets(chars);
  std::u32string out;
  out.reserve(in.size());
  for (std::size_t i : order) {
    // `kept` may be shorter than the text; positions past its end count as not kept.
    const bool keep = turned[i] || (i < kept.size() && kept[i]);
    out.push_back(keep ? chars[i] : mirrored(chars[i], levels[i]));
  }
  return out;
}

namespace {

// `chars` laid out as a right-to-left paragraph, with no clustering (the
// line holds no right-to-left letters) and no digit rule of our own.
std::u32string lay_out_rtl(std::u32string_view chars, bool mirror) {
  std::vector<BidiChar> records;
  records.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) records.push_back({i, chars[i]});
  const auto levels = resolve_bidi_levels(records, true, chars.size());
  const std::u32string text(chars);
  std::u32string out;
  out.reserve(chars.size());
  for (std::size_t i : visual_order(levels, text))
    out.push_back(mirror ? mirrored(text[i], levels[i]) : text[i]);
  return out;
}

}  // namespace

std::optional<std::u32string> ltr_line_of_rtl_paragraph(std::u32string_view visual, bool mirrored) {
  for (char32_t c : visual) {
    const auto k = cls(c);
    // Any right-to-left letter or Arabic digit rules the line out; European digits are allowed.
    if (k == U_RIGHT_TO_LEFT || k == U_RIGHT_TO_LEFT_ARABIC || k == U_ARABIC_NUMBER) return std::nullopt;
  }
  // Such a line's reordering undoes itself in the usual cases (the ends'
  // neutrals swap sides): the guess is checked by laying it out again.
  std::u32string guess = lay_out_rtl(visual, mirrored);
  // For example, visual ";foo" gives the guess "foo;", which lays out to ";foo" again and is
  // accepted.
  if (lay_out_rtl(guess, mirrored) != visual) return std::nullopt;
  return guess;
}

// Digits, spaces and punctuation count for neither side, so a text of digits alone is not
// right-to-left. A tie goes to right-to-left.
bool mostly_rtl(std::string_view text) {
  std::size_t left = 0, right = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    pos += len;
    const auto k = cls(c);
    left += k == U_LEFT_TO_RIGHT;
    right += k == U_RIGHT_TO_LEFT || k == U_RIGHT_TO_LEFT_ARABIC;
  }
  return right > 0 && right >= left;
}

std::string reorder_rtl_string(std::string_view text, bool rtl, const std::vector<bool>& kept) {
  std::u32string chars;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    // Stops when nothing is consumed, or the loop would never end.
    if (len == 0) break;
    chars.push_back(c);
    pos += len;
  }
  std::string out;
  for (char32_t c : reorder_rtl_chars(chars, rtl, kept)) ostrel::base::append_utf8(out, c);
  return out;
}

std::vector<BidiChar> reorder_rtl_items(const std::vector<BidiChar>& in, bool rtl) {
  if (in.empty()) return {};
  const std::size_t n = in.size();
  std::u32string chars;
  chars.reserve(n);
  for (const auto& r : in) chars.push_back(r.ch);
  // The guess of the logical order: the visual order, reversed for a
  // right-to-left paragraph.
  std::vector<std::size_t> perm(n);
  for (std::size_t i = 0; i < n; ++i) perm[i] = i;
  // Clusters stay whole here too, so ICU sees marks after their bases.
  if (rtl) reverse_clusters(perm, 0, n, chars);
  // Brackets that pair stand mirrored in the level text of a right-to-left
  // paragraph; unpaired ones take no part.
  std::vector<char32_t> level_char(chars.begin(), chars.end());
  {
    std::vector<std::pair<char32_t, std::size_t>> open;
    std::vector<bool> paired(n, false);
    for (std::size_t i = 0; i < n; ++i) {
      const auto u = static_cast<UChar32>(chars[i]);
      const auto type =
          static_cast<UBidiPairedBracketType>(u_getIntPropertyValue(u, UCHAR_BIDI_PAIRED_BRACKET_TYPE));
      if (type == U_BPT_OPEN) {
        open.emplace_back(chars[i] == 0x2329 ? 0x3008 : chars[i], i);
      } else if (type == U_BPT_CLOSE) {
        char32_t want = static_cast<char32_t>(u_getBidiPairedBracket(u));
        if (want == 0x2329) want = 0x3008;
        for (std::size_t k = open.size(); k-- > 0;) {
          if (open[k].first == want) {
            paired[open[k].second] = paired[i] = true;
            open.resize(k);
            break;
          }
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      const auto u = static_cast<UChar32>(chars[i]);
      if (u_getIntPropertyValue(u, UCHAR_BIDI_PAIRED_BRACKET_TYPE) == U_BPT_NONE) continue;
      if (!paired[i]) {
        // A broken bar is a neutral that is no bracket: it holds the place but can't pair with
        // another bracket in ICU.
        level_char[i] = 0xA6;
      } else if (rtl) {
        // The reversal turns visual "(BA)" into ")AB(", which ICU would not see as a pair;
        // mirrored, it reads "(AB)".
        const char32_t m = bidi_mirror_char(chars[i]);
        if (m != kNoMirror) level_char[i] = m;
      }
    }
  }
  std::vector<BidiChar> candidate;
  candidate.reserve(n);
  // The source here is the position in `in`, not the caller's source, so the levels come back in
  // visual order although the text was handed over in the guessed one.
  for (std::size_t p = 0; p < n; ++p) candidate.push_back({perm[p], level_char[perm[p]]});
  const auto levels = resolve_bidi_levels(candidate, rtl, n);
  // The reordering starts from the visual characters again; the guessed order and the replaced
  // brackets served only to find the levels.
  const auto order = visual_order(levels, chars);
  const auto turned = turned_brackets(chars);
  std::vector<BidiChar> out;
  out.reserve(n);
  for (std::size_t i : order)
    out.push_back({in[i].source, turned[i] ? chars[i] : mirrored(chars[i], levels[i])});
  return out;
}

}  // namespace pagesift::bidi
