#pragma once
// Right-to-left text from visual to logical order. Levels come from ICU's
// bidirectional algorithm; the reversal, the clustering of combining marks
// and glue markers, and the mirroring are our own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagesift::bidi {

inline constexpr char32_t kGlue = 0xFFFE;
inline constexpr char32_t kNoMirror = 0xFFFFFFFF;

struct BidiChar {
  std::optional<std::size_t> source;
  char32_t ch = 0;
  friend bool operator==(const BidiChar&, const BidiChar&) = default;
};

char32_t bidi_mirror_char(char32_t c);

// One level per source index (`out_len` of them); records without a source
// only influence their neighbours.
std::vector<std::uint8_t> resolve_bidi_levels(const std::vector<BidiChar>& chars, bool rtl,
                                              std::size_t out_len);

// Whether a run has right-to-left letters and no more left-to-right ones: an English
// sentence with an Arabic phrase in it keeps a left-to-right paragraph.
bool mostly_rtl(std::string_view text);

// Brackets of a visual-order text that already hold the characters a reader
// sees: a closing bracket left of its opening one around right-to-left
// letters. One flag per code point.
std::vector<bool> turned_brackets(std::u32string_view chars);

// `kept`, one flag per code point (or empty): characters that keep their
// own form, as turned brackets do (one whose partner is in another run).
std::u32string reorder_rtl_chars(std::u32string_view chars, bool rtl, const std::vector<bool>& kept = {});
std::string reorder_rtl_string(std::string_view text, bool rtl, const std::vector<bool>& kept = {});

// A line without right-to-left letters laid out in a right-to-left
// paragraph, as a code line of such a page is: its visual order in, its
// logical order out, or nothing when no logical text lays out to exactly
// `visual`. `mirrored`: the visual text holds the glyphs a reader sees (a
// bracket at an odd level turned), not the characters they stand for.
std::optional<std::u32string> ltr_line_of_rtl_paragraph(std::u32string_view visual, bool mirrored);

// Visual order in, logical order out; each record keeps its source and its
// character, mirrored where its level is odd.
std::vector<BidiChar> reorder_rtl_items(const std::vector<BidiChar>& chars, bool rtl);

}  // namespace pagesift::bidi
