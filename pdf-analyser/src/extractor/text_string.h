#pragma once
#include <string>
#include <string_view>

namespace pagesift {

// A PDF text string as UTF-8: UTF-16BE after the bytes FE FF (lossy), else
// PDFDocEncoding. Never fails.
std::string decode_text_string(std::string_view bytes);

// A name as shown to a reader: without its slash, each #xx escape as its
// byte, the bytes read as UTF-8 (or, where they are not UTF-8, as
// PDFDocEncoding).
std::string decode_name_text(std::string_view name);

// Bytes read as UTF-8 with ill-formed sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace pagesift
