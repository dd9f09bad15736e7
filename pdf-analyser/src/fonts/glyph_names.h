#pragma once
// Glyph names to Unicode, the base encodings of simple fonts, the Macintosh
// glyph orders and the widths of the standard fonts. Every table is built
// once per process on first use and only read afterwards.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pagesift::fonts {

inline constexpr std::uint32_t kNoChar = 0xFFFFFFFF;

// The text of a glyph name (ligature parts, "uni"/"u" forms, the table).
std::optional<std::string> glyph_name_to_unicode(std::string_view name);
// One code point for a glyph name, or kNoChar.
std::uint32_t agl_lookup(std::string_view name);
// Groups of `group` hex digits, one character each; none when a value is no scalar.
std::optional<std::string> collect_uni_groups(std::string_view digits, std::size_t group);
std::string char_to_text(char32_t c);
// The code points spelled by a "uni"/"u" glyph name's hexadecimal digits,
// `chunk_width` digits each (at least 1); U+F0xx read as xx.
std::optional<std::string> uni_hex_to_text(std::string_view digits, std::size_t chunk_width);

// Code to scalar value in base encoding 0-5, or kNoChar.
std::uint32_t base_encoding_char(std::uint8_t encoding, std::uint8_t code);

struct WidthEntry {
  std::uint32_t code_point;
  std::uint32_t width;
};
// The built-in widths of the standard font a base-font name stands for.
std::optional<std::span<const WidthEntry>> standard_font_metrics(std::string_view base_font);
std::optional<std::uint32_t> standard_width(std::span<const WidthEntry> metrics, std::uint32_t code_point);

// The standard Macintosh glyph order and its variant (258 names each).
const std::array<std::string_view, 258>& mac_glyph_names();
const std::array<std::string_view, 258>& mac_glyph_variant_names();

}  // namespace pagesift::fonts
