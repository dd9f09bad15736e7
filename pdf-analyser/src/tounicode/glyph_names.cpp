/*
 * Judges whether mapped text is worth keeping and turns hexadecimal digits into UTF-8 text. The
 * range scan puts its codes one by one to the single-code test, while the digit conversion stands
 * apart from both. No state is kept between calls.
 */
#include "tounicode/glyph_names.h"

#include "base/utf8.h"

namespace pagesift {

bool code_has_usable_text(const ToUnicodeCMap& cmap, std::uint32_t code) {
  const auto text = cmap.lookup(code);
  if (!text || text->empty()) return false;
  if (text->find("\xEF\xBF\xBD") != std::string::npos) return false;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(*text, pos, &len);
    if (len == 0) break;
    // Tab, line feed and carriage return do not count as controls here, so a code mapped to a lone
    // tab passes.
    const bool control = c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
    if (!control) return true;
    pos += len;
  }
  return false;
}

std::vector<std::uint8_t> usable_simple_font_codes(const ToUnicodeCMap& cmap, std::uint8_t first,
                                                   std::uint8_t last) {
  std::vector<std::uint8_t> out;
  // The counter is wider than a byte, so a last code of 255 still ends the loop.
  for (unsigned code = first; code <= last && first <= last; ++code) {
    if (code_has_usable_text(cmap, code)) out.push_back(static_cast<std::uint8_t>(code));
  }
  return out;
}

std::optional<std::string> uni_hex_to_text(std::string_view digits, std::size_t chunk_width) {
  if (chunk_width == 0) return std::nullopt;
  std::string out;
  // With width 4, "00410042" gives "AB"; a shorter last chunk is read as it is, and empty digits
  // give empty text.
  for (std::size_t at = 0; at < digits.size(); at += chunk_width) {
    std::string_view chunk = digits.substr(at, chunk_width);
    if (!ostrel::base::is_valid_utf8(chunk) || chunk == "+" || chunk == "-") return std::nullopt;
    if (chunk.starts_with('+')) chunk.remove_prefix(1);
    if (chunk.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : chunk) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(d);
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // Values F000 to F0FF drop to 0000 to 00FF: F041 becomes 0041, the letter A.
    if (value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    ostrel::base::append_utf8(out, static_cast<char32_t>(value));
  }
  return out;
}

}  // namespace pagesift
