#include "detector/sfnt_cmap.h"

#include <cstdint>
#include <optional>

namespace pagesift::detector {
namespace {

std::optional<std::uint32_t> be(std::string_view s, std::size_t at, std::size_t n) {
  if (at > s.size() || n > s.size() - at) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The cmap table's bytes, or nothing when the table directory does not hold one.
std::optional<std::string_view> cmap_table(std::string_view p) {
  const auto tag = be(p, 0, 4);
  if (!tag || (*tag != 0x00010000u && *tag != 0x74727565u /* true */ && *tag != 0x4F54544Fu /* OTTO */))
    return std::nullopt;
  const auto count = be(p, 4, 2);
  if (!count) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t rec = 12 + static_cast<std::size_t>(i) * 16;
    const auto t = be(p, rec, 4), off = be(p, rec + 8, 4), len = be(p, rec + 12, 4);
    if (!t || !off || !len) return std::nullopt;
    if (*t != 0x636D6170u /* cmap */) continue;
    if (*off > p.size()) return std::nullopt;
    return p.substr(*off, std::min<std::size_t>(*len, p.size() - *off));
  }
  return std::nullopt;
}

bool subtable_maps(std::string_view t, std::uint32_t format) {
  switch (format) {
    case 0:
      for (std::size_t i = 6; i < 6 + 256 && i < t.size(); ++i)
        if (t[i] != 0) return true;
      return false;
    case 2: {
      // Any sub-header with a non-empty range.
      const auto len = be(t, 2, 2);
      if (!len) return false;
      for (std::size_t at = 6 + 512; at + 8 <= std::min<std::size_t>(*len, t.size()); at += 8) {
        if (be(t, at + 2, 2).value_or(0) != 0) return true;
      }
      return false;
    }
    case 4: {
      const auto seg2 = be(t, 6, 2);
      if (!seg2) return false;
      // A segment before the terminating 0xFFFF one maps something.
      if (*seg2 / 2 == 0) return false;
      const auto end = be(t, 14, 2);
      return end && *end != 0xFFFF;
    }
    case 6:
      return be(t, 8, 2).value_or(0) != 0;
    case 10:
      return be(t, 16, 4).value_or(0) != 0;
    case 12:
    case 13:
      return be(t, 12, 4).value_or(0) != 0;
    default:
      return false;
  }
}

}  // namespace

bool sfnt_cmap_maps_unicode(std::string_view program) {
  const auto cmap = cmap_table(program);
  if (!cmap) return false;
  const auto n = be(*cmap, 2, 2);
  if (!n) return false;
  for (std::uint32_t i = 0; i < *n; ++i) {
    const std::size_t rec = 4 + static_cast<std::size_t>(i) * 8;
    const auto platform = be(*cmap, rec, 2), encoding = be(*cmap, rec + 2, 2), off = be(*cmap, rec + 4, 4);
    if (!platform || !encoding || !off) return false;
    const auto format = be(*cmap, *off, 2);
    if (!format) continue;
    const bool used = *platform == 0 || (*platform == 3 && (*encoding == 0 || *encoding == 1)) ||
                      (*platform == 3 && *encoding == 10 && (*format == 12 || *format == 13));
    if (used && subtable_maps(cmap->substr(*off), *format)) return true;
  }
  return false;
}

bool sfnt_has_cmap(std::string_view program) {
  const auto cmap = cmap_table(program);
  return cmap && be(*cmap, 2, 2).value_or(0) > 0;
}

}  // namespace pagesift::detector
