// Windows code pages of legacy binary documents, decoded with ICU. Every
// undecodable byte becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folivex::text {

// The ICU converter name for a Windows code page number; windows-1252 for
// numbers outside the table (874, 1250 to 1258, 932, 936, 949, 950, 437,
// 10000, 10007).
std::string_view code_page_converter(std::uint16_t code_page);

// Appends the UTF-8 text of `bytes` in that code page.
void append_code_page_text(std::string& out, std::string_view bytes, std::uint16_t code_page);

inline std::string decode_code_page(std::string_view bytes, std::uint16_t code_page) {
  std::string out;
  append_code_page_text(out, bytes, code_page);
  return out;
}

}  // namespace folivex::text
