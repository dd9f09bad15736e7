#pragma once
// The page shell: a fixed head whose Content-Security-Policy forbids every
// outside load, one inline style sheet coloured from the palette, the body.
#include <string>
#include <string_view>

#include "ostrel_theme/theme.h"

namespace ostrel::markdown {

// The whole page around an already escaped body; the body is not touched.
std::string wrap_page(std::string_view body, const theme::Palette& palette);

// The page up to its body, with room reserved for a body of about
// `body_bytes`, and the text after the body: the page can be written in one
// buffer. wrap_page is the two around a body.
std::string page_head(const theme::Palette& palette, size_t body_bytes);
std::string_view page_tail();

// Colour rules of the page elements.
std::string theme_css(const theme::Palette& palette);

// Colour rules of the highlight classes (tok-*).
std::string highlight_css(const theme::Palette& palette);

}  // namespace ostrel::markdown
