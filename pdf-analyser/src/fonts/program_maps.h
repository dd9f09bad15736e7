#pragma once
// Code maps read from embedded TrueType/OpenType programs.
#include <optional>
#include <string_view>

#include "tounicode/cmap.h"

namespace pagesift::fonts {

// Glyph id to text, for composite fonts whose CIDs are glyph ids.
std::optional<tounicode::ToUnicodeCMap> map_from_truetype_program(std::string_view bytes);
// One-byte code to text of a simple TrueType font, through its cmap subtables.
std::optional<tounicode::ToUnicodeCMap> simple_font_program_map(std::string_view bytes);

}  // namespace pagesift::fonts
