#pragma once
#include <string>
#include <string_view>

namespace pagesift {

// A PDF text string as UTF-8: UTF-16BE after the bytes FE FF (lossy), else
// PDFDocEncoding. Never fails.
std::string decode_text_string(std::string_view bytes);

// Bytes read as UTF-8 with ill-formed sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace pagesift
