#pragma once
// One character of UTF-8 text at `pos`, as ostrel::base::decode_utf8 reads it;
// ASCII takes the short way, without the call.
#include <cstddef>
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

}  // namespace pagesift
