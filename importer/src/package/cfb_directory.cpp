/*
 * Lists the names of the entries directly under the root of a compound file, reading the raw bytes
 * without a library. Each stage feeds the next: the header gives the sector size and the FAT's
 * sectors, the FAT links the directory's sectors, and the directory's sibling tree gives the
 * names. A header, sector or chain that does not fit the bytes yields no result at all, whereas a
 * bad link in the sibling tree only ends its branch.
 */
#include "package/cfb_directory.h"

#include <algorithm>
#include <cstring>

#include "text/unicode.h"

namespace folivex::package::cfb_directory {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Unchecked, like `u32` below: callers must know that the whole field lies inside `b`.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

}  // namespace

bool has_cfb_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kCfbSignature, 8) == 0;
}

std::optional<std::vector<std::string>> cfb_root_entry_names(std::span<const std::uint8_t> b) {
  // 512 bytes cover each header field read below; the last FAT number starts at 0x4C + 108 * 4 =
  // 508.
  if (b.size() < 512 || !has_cfb_signature(b)) return std::nullopt;
  if (u16(b, 0x1C) != 0xFFFE) return std::nullopt;
  const std::uint16_t shift = u16(b, 0x1E);
  // Sectors are 512 bytes (shift 9) or 4096 bytes (shift 12).
  if (shift != 9 && shift != 12) return std::nullopt;
  const std::size_t sector_size = std::size_t{1} << shift;
  const std::size_t sector_count = b.size() / sector_size;  // header occupies sector "-1"
  auto sector = [&](std::uint32_t n) -> std::optional<std::span<const std::uint8_t>> {
    // Sector 0 follows the header, hence the + 1: with shift 9, sector 2 starts at 3 << 9 = 1536.
    // Widening first keeps n = 0xFFFFFFFF from wrapping to offset 0.
    const std::uint64_t off = (static_cast<std::uint64_t>(n) + 1) << shift;
    if (n >= sector_count || off + sector_size > b.size()) return std::nullopt;
    return b.subspan(static_cast<std::size_t>(off), sector_size);
  };

  // FAT sector numbers: 109 in the header, the rest along the DIFAT chain.
  std::vector<std::uint32_t> fat_sectors;
  const std::uint32_t fat_count = u32(b, 0x2C);
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
    fat_sectors.push_back(u32(b, 0x4C + i * 4));
  }
  std::uint32_t difat = u32(b, 0x44);
  for (std::size_t guard = 0;
       difat != kEndOfChain && difat != kNoStream && fat_sectors.size() < fat_count && guard < sector_count;
       ++guard) {
    auto s = sector(difat);
    if (!s) return std::nullopt;
    // The last field of a DIFAT sector links to the next one, so 512 bytes hold 127 FAT sector
    // numbers and a link.
    const std::size_t per = sector_size / 4 - 1;
    for (std::size_t i = 0; i < per && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(u32(*s, i * 4));
    }
    difat = u32(*s, per * 4);
  }
  // A FAT cannot fill more sectors than the file has; checking here also bounds the reserve below.
  if (fat_sectors.size() > sector_count) return std::nullopt;
  std::vector<std::uint32_t> fat;
  fat.reserve(fat_sectors.size() * (sector_size / 4));
  for (std::uint32_t fs : fat_sectors) {
    auto s = sector(fs);
    if (!s) return std::nullopt;
    for (std::size_t i = 0; i < sector_size / 4; ++i) fat.push_back(u32(*s, i * 4));
  }

  // Directory stream along its chain; the guard stops cycles.
  std::vector<std::uint8_t> dir;
  std::uint32_t cur = u32(b, 0x30);
  for (std::size_t guard = 0; cur != kEndOfChain; ++guard) {
    if (guard > sector_count || cur >= fat.size()) return std::nullopt;
    auto s = sector(cur);
    if (!s) return std::nullopt;
    dir.insert(dir.end(), s->begin(), s->end());
    cur = fat[cur];
  }
  const std::size_t entries = dir.size() / 128;
  if (entries == 0) return std::nullopt;
  const std::span<const std::uint8_t> d(dir);
  // Entry 0 must be the root storage, object type 5, since the walk starts from its child link.
  if (d[0x42] != 5) return std::nullopt;

  auto name_of = [&](std::size_t e) {
    const std::size_t off = e * 128;
    // The stored length is in bytes, and the name field holds no more than 64, so a larger value
    // is cut to that.
    const std::size_t len = std::min<std::size_t>(u16(d, off + 0x40), 64);
    std::string out;
    for (std::size_t i = 0; i + 1 < len; i += 2) {
      const char32_t u = u16(d, off + i);
      if (u == 0) break;
      // Units are converted one by one, so a surrogate pair comes out as two replacement
      // characters.
      text::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
  };

  // In-order walk of the sibling tree under the root's child.
  std::vector<std::string> names;
  std::vector<bool> visited(entries, false);
  std::vector<std::uint32_t> stack;
  std::uint32_t node = u32(d, 0x4C);
  // Goes left while stacking entries, then takes one, lists it and turns right: entry 1 with left
  // 2 and right 3 gives 2, 1, 3. `visited` ends loops in the links, so no entry is listed twice,
  // and the explicit stack avoids deep recursion.
  while ((node != kNoStream && node < entries && !visited[node]) || !stack.empty()) {
    while (node != kNoStream && node < entries && !visited[node]) {
      visited[node] = true;
      stack.push_back(node);
      node = u32(d, node * 128 + 0x44);
    }
    if (stack.empty()) break;
    const std::uint32_t e = stack.back();
    stack.pop_back();
    names.push_back(name_of(e));
    node = u32(d, e * 128 + 0x48);
  }
  return names;
}

}  // namespace folivex::package::cfb_directory
