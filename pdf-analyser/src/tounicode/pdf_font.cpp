/*
 * Checks a short byte string against one font's code table; a null font, an empty table or a wrong
 * length gives false.
 */
#include "tounicode/pdf_font.h"

namespace pagesift {

bool cmap_lookup_code(std::string_view bytes, const PdfFont* font) {
  if (font == nullptr || font->code_table.empty()) return false;
  const std::size_t w = font->code_width == 2 ? 2 : 1;
  if (bytes.size() != w && bytes.size() != 2 * w) return false;
  for (std::size_t i = 0; i < bytes.size(); i += w) {
    std::uint16_t code = static_cast<unsigned char>(bytes[i]);
    // Two-byte codes are big-endian: bytes 01 02 form 0x0102.
    if (w == 2) code = static_cast<std::uint16_t>((code << 8) | static_cast<unsigned char>(bytes[i + 1]));
    const auto it = font->code_table.find(code);
    if (it == font->code_table.end() || it->second != 0) return false;
  }
  return true;
}

}  // namespace pagesift
