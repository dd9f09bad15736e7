#pragma once
// What the analyser knows of one font, as far as the front end reads it.
#include <cstdint>
#include <map>
#include <string_view>

namespace pagesift {

struct PdfFont {
  std::uint8_t code_width = 1;                        // bytes per character code
  std::map<std::uint16_t, std::uint16_t> code_table;  // character code to value
};

// True when the string holds one or two codes of the font's width, each in the
// font's code table with the value 0.
bool cmap_lookup_code(std::string_view bytes, const PdfFont* font);

}  // namespace pagesift
