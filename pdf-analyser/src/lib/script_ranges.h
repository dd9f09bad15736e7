#pragma once
// The one table of East-Asian script ranges that painting, merging, joining
// and reading order all test against.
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

}  // namespace pagesift
