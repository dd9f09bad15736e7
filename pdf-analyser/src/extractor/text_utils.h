#pragma once
// Small text routines that the interpreter and later steps share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/script_ranges.h"

namespace pagesift {

// Shown text made fit for an item: controls removed, invisible format
// characters dropped, typographic spaces made plain, Latin ligatures spelled out.
std::string push_without_controls(std::string_view text);

bool has_rtl_letter(std::string_view text);
bool has_two_rtl_letters(std::string_view text);

// Alphanumeric and not of a right-to-left script.
bool is_ltr_word_char(char32_t c);

// Width of a shown string from counts alone, in unscaled text space units.
float estimate_string_advance(std::string_view bytes, bool two_byte_codes, float font_size, float tc,
                              float tw);

// First and last character of a UTF-8 text (0 when empty).
char32_t first_char(std::string_view text);
char32_t last_char(std::string_view text);

// Weight and style words of font names ('ABCDEF+Sans-BoldMT', 'Gothic-W6').
// The words of each group of a name (split at "-", "_", ",", " ", "."), a
// new word starting where an uppercase letter follows a lowercase one.
std::vector<std::vector<std::string>> font_name_tokens(std::string_view name);
std::optional<std::uint16_t> font_weight_from_name(std::string_view name);
bool font_name_is_bold(std::string_view name);
bool font_name_is_italic(std::string_view name);

}  // namespace pagesift
