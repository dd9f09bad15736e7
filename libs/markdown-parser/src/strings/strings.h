#pragma once
// Text routines shared by the block parser, the inline parser and the
// post-processing stages. All work on UTF-8 bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace mdp::detail {

enum class CharClass : uint8_t { Other = 0, Space = 1, Punctuation = 2, Digit = 3, Letter = 4 };

// Space: "\t", "\n", "\r", " "; punctuation: the 32 ASCII punctuation bytes.
extern const std::array<CharClass, 256> kCharClass;
inline CharClass char_class(uint8_t c) { return kCharClass[c]; }
inline bool is_space_class(uint8_t c) { return kCharClass[c] == CharClass::Space; }
inline bool is_ascii_punctuation(uint8_t c) { return kCharClass[c] == CharClass::Punctuation; }

std::string_view trim_spaces(std::string_view text);
void trim_in_place(std::string& text);
void remove_from_start(std::string& text, size_t n);
// Every backslash before ASCII punctuation is removed; "\\\\" keeps one.
void unescape_backslashes(std::string& text);
// Code spans and inline math: line ends become spaces, and one space is
// stripped at each end when both ends hold one and not everything is blank.
std::string normalise_code_text(std::string_view text);
// (number of line ends, bytes after the last line end or the whole length).
std::pair<size_t, size_t> count_line_ends(std::string_view text);
std::vector<uint32_t> line_start_offsets(std::string_view text);
void cut_trailing_blank_lines(std::string& text);
std::string unescape_html(std::string_view text);

struct DecodedEntity {
  std::string text;
  size_t consumed = 0;  // bytes after "&", including ";"
};
// `text` starts right after "&".
std::optional<DecodedEntity> decode_entity(std::string_view text);

std::string unescape_link_destination(std::string_view text);
std::string unescape_link_title(std::string_view text);
std::string normalise_reference_label(std::string_view text, bool fold);

// UTF-8 helpers. Invalid sequences decode as U+FFFD of length 1.
inline char32_t decode_utf8(std::string_view text, size_t pos, size_t* length) {
  return ostrel::base::decode_utf8(text, pos, length);
}
// The character that ends just before `pos` (its start in *start).
char32_t decode_utf8_before(std::string_view text, size_t pos, size_t* start);
inline void append_utf8(std::string& out, char32_t c) { ostrel::base::append_utf8(out, c); }

// Unicode classes.
bool is_unicode_whitespace(char32_t c);     // White_Space property
bool is_punctuation_or_symbol(char32_t c);  // general category P* or S*
bool is_wide_char(char32_t c);              // East Asian Width Wide or Fullwidth
std::string to_lower_unicode(std::string_view text);

}  // namespace mdp::detail
