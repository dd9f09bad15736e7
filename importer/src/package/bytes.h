#pragma once
// Little-endian fields of the binary formats (compound files, BIFF, XLSB
// records, Word and PowerPoint streams).
#include <cstdint>
#include <cstring>
#include <span>

namespace folivex::package::bytes {

// Unchecked forms: the caller has checked the bounds.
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

// Bounds-checked forms: a field that runs past the end reads as 0.
inline std::uint16_t u16_at(std::span<const std::uint8_t> b, std::uint64_t off) {
  return off + 2 <= b.size() ? u16(b.data() + off) : 0;
}

inline std::uint32_t u32_at(std::span<const std::uint8_t> b, std::uint64_t off) {
  return off + 4 <= b.size() ? u32(b.data() + off) : 0;
}

}  // namespace folivex::package::bytes
