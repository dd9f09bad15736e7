#pragma once
// The built-in colour themes and the palette that the preview page and the
// diagram and math images are coloured from.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::theme {

// 0x00RRGGBB: red in bits 16-23, green in 8-15, blue in 0-7.
using Colour = std::uint32_t;

struct Theme {
  std::string_view slug;
  std::string_view name;
  Colour background;
  Colour foreground;
  Colour accent;
  Colour muted;
  Colour selection;
  Colour red;
  Colour green;
  Colour yellow;
  Colour blue;
  Colour magenta;
  Colour cyan;
  Colour bright;
  bool is_light;
};

struct Palette {
  Colour heading;
  Colour emphasis;
  Colour strong;
  Colour link;
  Colour muted_text;
  Colour marker;
  Colour quote_border;
  Colour inline_code;
  Colour code_background;
  Colour page_background;
  Colour surface;
  Colour surface_alt;
  Colour image_background;
  Colour text;
  Colour image_muted;
  Colour border;
  Colour image_accent;
  Colour selection;
  Colour syntax_comment;
  Colour syntax_keyword;
  Colour syntax_string;
  Colour syntax_tag;
  Colour syntax_function;
  Colour syntax_constant;
  Colour syntax_type;
  // Data series of charts, in series order: distinct hues, each readable on
  // the background (see derive_series).
  std::array<Colour, 8> series;

  friend bool operator==(const Palette&, const Palette&) = default;
};

// The whole table, sorted by slug in byte order.
std::span<const Theme> all_themes();

// Exact, case-sensitive lookup; nullptr when no row has this slug.
const Theme* find_theme(std::string_view slug);

// "flexoki-light" for light, else "tokyo-night"; the first row if missing.
const Theme& fallback_theme(bool light);

// WCAG 2 contrast ratio, from 1 to 21.
double contrast_ratio(Colour a, Colour b);

// The colour itself when it reaches 4.5:1 on both backgrounds, else the
// smallest blend toward `toward` that does (found by bisection).
Colour ensure_contrast(Colour colour, Colour background_a, Colour background_b, Colour toward);

// The colour with its hue and colourfulness kept and its lightness moved
// away from the backgrounds (toward black or white, as `lighter` says) until
// it reaches `minimum` on each of them; the end of the range when none does.
Colour keep_hue_readable(Colour colour, std::initializer_list<Colour> backgrounds, bool lighter,
                         double minimum = 4.5);

// CIEDE2000 colour difference, and the part of it left when the lightness
// term is taken out (how far two colours differ in hue and colourfulness).
double colour_difference(Colour a, Colour b);
double chromatic_difference(Colour a, Colour b);

Palette derive_palette(const Theme& theme);

// "#RRGGBB", upper-case hexadecimal.
std::string format_css_colour(Colour colour);

}  // namespace ostrel::theme
