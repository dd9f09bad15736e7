// Characters of the symbol fonts that Word's "Insert Symbol" writes by code.
#pragma once

#include <string_view>

namespace folivex::text {

// The Unicode character of `code` (0x20-0xFF, or the same written as
// U+F020-U+F0FF) in the font named `font`: the Symbol font's by its published
// encoding; any other font's, and a Symbol code without a character, as the
// private-use character U+F0xx that the font draws.
char32_t symbol_font_char(std::string_view font, char32_t code);

// Whether `font` is one of the symbol fonts whose codes 0x20-0xFF are written
// as U+F020-U+F0FF (Symbol, the Wingdings, Webdings, Zapf Dingbats ...).
bool is_symbol_font(std::string_view font);

// Whether `text` draws nothing in `font`: white space, or in a symbol font
// its space written as U+F020.
bool draws_blank(std::string_view text, std::string_view font);

}  // namespace folivex::text
