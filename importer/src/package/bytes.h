#pragma once
// Little-endian fields of the binary formats (compound files, BIFF, XLSB
// records); the caller has checked the bounds.
#include <cstdint>
#include <cstring>

namespace folivex::package::bytes {

inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline double f64(const std::uint8_t* p) {
  double v = 0;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace folivex::package::bytes
