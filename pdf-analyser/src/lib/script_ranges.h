#pragma once
// The one table of East-Asian and right-to-left script ranges that painting,
// merging, joining and reading order all test against.
#include <array>

namespace pagesift {

struct ScriptRange {
  char32_t first;
  char32_t last;
};

// Written without spaces between words: CJK punctuation, kana, Han and its
// compatibility ideographs, and full- and half-width forms.
inline constexpr std::array<ScriptRange, 4> kUnspacedEastAsianRanges{{
    {0x3000, 0x30FF},
    {0x4E00, 0x9FFF},
    {0xF900, 0xFAFF},
    {0xFF00, 0xFFEF},
}};

// The letters among them: kana, Han, and half-width katakana (not the
// punctuation and brackets that Latin text borrows too).
inline constexpr std::array<ScriptRange, 4> kHanKanaRanges{{
    {0x3040, 0x30FF},
    {0x4E00, 0x9FFF},
    {0xF900, 0xFAFF},
    {0xFF66, 0xFF9F},
}};

// Hangul jamo, compatibility jamo and syllables: East-Asian, but Korean keeps
// its word spaces.
inline constexpr std::array<ScriptRange, 3> kHangulRanges{{
    {0x1100, 0x11FF},
    {0x3130, 0x318F},
    {0xAC00, 0xD7AF},
}};

// The blocks whose letters are of a right-to-left bidi class (R or AL):
// Hebrew, Arabic, Syriac, Arabic Supplement, Thaana, NKo, Samaritan,
// Mandaic, Syriac Supplement, Arabic Extended-A and -B, the Hebrew and
// Arabic presentation forms, and the right-to-left scripts past the BMP.
// The noncharacters and the byte order mark inside them are left out.
inline constexpr std::array<ScriptRange, 6> kRightToLeftRanges{{
    {0x0590, 0x08FF},
    {0xFB1D, 0xFDCF},
    {0xFDF0, 0xFDFF},
    {0xFE70, 0xFEFE},
    {0x10800, 0x10FFF},
    {0x1E800, 0x1EFFF},
}};

template <std::size_t N>
constexpr bool in_script_ranges(char32_t c, const std::array<ScriptRange, N>& ranges) {
  for (const auto& r : ranges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

constexpr bool is_unspaced_east_asian(char32_t c) { return in_script_ranges(c, kUnspacedEastAsianRanges); }
constexpr bool is_han_or_kana(char32_t c) { return in_script_ranges(c, kHanKanaRanges); }
constexpr bool is_hangul(char32_t c) { return in_script_ranges(c, kHangulRanges); }
constexpr bool is_east_asian(char32_t c) { return is_unspaced_east_asian(c) || is_hangul(c); }
// Of a right-to-left script (its marks and digits too).
constexpr bool is_rtl_char(char32_t c) { return c >= 0x0590 && in_script_ranges(c, kRightToLeftRanges); }

}  // namespace pagesift
