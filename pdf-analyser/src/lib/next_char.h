#pragma once
// One character of UTF-8 text at `pos`, as ostrel::base::decode_utf8 reads it;
// ASCII takes the short way, without the call.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace pagesift {

inline char32_t next_char(std::string_view text, std::size_t pos, std::size_t* len) {
  if (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) {
    *len = 1;
    return static_cast<unsigned char>(text[pos]);
  }
  return ostrel::base::decode_utf8(text, pos, len);
}

// Appends the code points of UTF-8 text, as next_char reads them one at a
// time, to a string or vector of char32_t.
template <typename Chars>
void append_code_points(std::string_view text, Chars& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
}

inline std::u32string code_points(std::string_view text) {
  std::u32string out;
  append_code_points(text, out);
  return out;
}

}  // namespace pagesift
