#pragma once
// The system font source (fontconfig standing in for Core Text): installed
// families, the best match for a family name, the list of all fonts and the
// glyph test. Nothing is kept between calls except what the records hold.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform::fonts {

// One installed font: a face of a file.
struct SystemFont {
  std::string file;
  uint32_t index = 0;
  std::optional<std::string> postscript_name;
  std::optional<std::string> family;
  std::shared_ptr<const void> charset;  // the font's coverage, for has_glyph
};

// All installed family names, in a stable order; nothing when the font
// source cannot be read.
std::optional<std::vector<std::string>> family_names();

// All installed fonts, in a stable order (file, then face index).
std::optional<std::vector<SystemFont>> all_fonts();

// The best match for a family name (or a generic name: "sans-serif",
// "serif", "monospace") with normal style, weight 400 and normal stretch.
// Nothing when the system lacks the family.
std::optional<SystemFont> best_match(std::string_view family);

// Whether the font reports a glyph for the code point.
bool has_glyph(const SystemFont& font, char32_t code_point);

}  // namespace ostrel::platform::fonts
