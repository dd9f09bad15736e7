#pragma once
// Small UTF-8 helpers shared by the package layer.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace folivex::package {

inline bool is_valid_utf8(std::string_view bytes) { return ostrel::base::is_valid_utf8(bytes); }

// Appends `bytes`, replacing each maximal invalid UTF-8 subpart with U+FFFD.
inline void append_lossy_utf8(std::string& out, std::string_view bytes) {
  ostrel::base::append_utf8_lossy(out, bytes);
}

inline std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  append_lossy_utf8(out, bytes);
  return out;
}

inline void append_utf8(std::string& out, char32_t cp) { ostrel::base::append_utf8(out, cp); }

}  // namespace folivex::package
