// A small compound-file writer for tests: version 3 or 4, streams below the
// cutoff in the mini stream, FAT sectors beyond 109 listed in DIFAT sectors.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace folivex::testing {

// Turns a flat list of storages and streams into the bytes of a complete compound file. Streams
// under 4096 bytes are packed into one shared mini stream, larger ones get sector chains of their
// own, and the mini FAT and directory are then written as chains too. The FAT can be sized only
// after that, because it must also cover its own sectors and those of the DIFAT. The header stands
// first in the output but is filled in last, since it points at all the rest.
struct CfbEntrySpec {
  std::string name;  // ASCII
  std::string data;
  bool storage = false;
  int parent = -1;  // index of the storage entry it lies in; -1: the root
};

namespace cfb_detail {
// Both put helpers write little-endian and overwrite in place, so the string must already reach
// past the last byte written.
inline void put16(std::string& s, std::size_t off, std::uint16_t v) {
  s[off] = static_cast<char>(v & 0xFF);
  s[off + 1] = static_cast<char>(v >> 8);
}
inline void put32(std::string& s, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace cfb_detail

// Entries of one storage are linked as right siblings in the given order.
inline std::string build_cfb(const std::vector<CfbEntrySpec>& entries, int version = 3) {
  using namespace cfb_detail;
  const std::size_t ss = version == 4 ? 4096 : 512;
  const std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
  std::vector<std::string> sectors;  // data sectors in order
  std::vector<std::uint32_t> fat;
  // Appends data as consecutive sectors and returns the number of the first. `sectors` and `fat`
  // grow in step, so fat[n] describes sector n. With 512-byte sectors, 1000 bytes added at sector
  // 5 give fat[5] = 6 and fat[6] = kEnd. Empty data takes no sector and yields kEnd.
  auto add_chain = [&](const std::string& data) -> std::uint32_t {
    if (data.empty()) return kEnd;
    const std::uint32_t first = static_cast<std::uint32_t>(sectors.size());
    for (std::size_t off = 0; off < data.size(); off += ss) {
      std::string s = data.substr(off, ss);
      s.resize(ss, '\0');
      sectors.push_back(s);
      // The size after the push is the number of the next sector; the last link of the chain is
      // replaced by kEnd below.
      fat.push_back(static_cast<std::uint32_t>(sectors.size()));
    }
    fat.back() = kEnd;
    return first;
  };
  // Mini stream for small streams.
  std::string mini;
  std::vector<std::uint32_t> minifat;
  // Holds a mini sector number for small streams and a FAT sector number for large ones; storages
  // and empty streams keep kEnd.
  std::vector<std::uint32_t> starts(entries.size(), kEnd);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (e.storage || e.data.empty() || e.data.size() >= 4096) continue;
    // Mini sectors are 64 bytes, and every stream is padded to a whole number of them. A 100-byte
    // stream takes two, so if it starts at 0 the next one starts at 2.
    starts[i] = static_cast<std::uint32_t>(mini.size() / 64);
    for (std::size_t off = 0; off < e.data.size(); off += 64) {
      std::string s = e.data.substr(off, 64);
      s.resize(64, '\0');
      mini += s;
      minifat.push_back(static_cast<std::uint32_t>(mini.size() / 64));
    }
    minifat.back() = kEnd;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // The threshold must match the test in the loop above and the cutoff stored in the header, as
    // a reader picks the FAT or the mini FAT by stream size alone.
    if (!e.storage && e.data.size() >= 4096) starts[i] = add_chain(e.data);
  }
  const std::uint32_t mini_start = add_chain(mini);
  std::string mf;
  for (std::uint32_t v : minifat) {
    mf.append(4, '\0');
    put32(mf, mf.size() - 4, v);
  }
  const std::uint32_t minifat_start = add_chain(mf);
  std::string dir;
  auto dir_entry = [&](const std::string& name, std::uint8_t type, std::uint32_t right, std::uint32_t child,
                       std::uint32_t start, std::uint64_t size) {
    std::string d(128, '\0');
    for (std::size_t i = 0; i < name.size() && i < 31; ++i)
      put16(d, i * 2, static_cast<unsigned char>(name[i]));
    // The length is in bytes and counts the terminating null: "Root Entry" has 10 characters, so
    // (10 + 1) * 2 = 22.
    put16(d, 0x40, static_cast<std::uint16_t>((std::min<std::size_t>(name.size(), 31) + 1) * 2));
    d[0x42] = static_cast<char>(type);
    d[0x43] = 1;
    put32(d, 0x44, kFree);
    put32(d, 0x48, right);
    put32(d, 0x4C, child);
    put32(d, 0x74, start);
    put32(d, 0x78, static_cast<std::uint32_t>(size));
    dir += d;
  };
  // The first entry after `from` lying in `parent`, as a directory index.
  auto next_in = [&](int parent, std::size_t from) -> std::uint32_t {
    for (std::size_t j = from; j < entries.size(); ++j) {
      // Directory index 0 is the root entry, so entries[j] has index j + 1.
      if (entries[j].parent == parent) return static_cast<std::uint32_t>(j + 1);
    }
    return kFree;
  };
  // The root entry carries the start and size of the mini stream itself.
  dir_entry("Root Entry", 5, kFree, next_in(-1, 0), mini_start, mini.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t right = next_in(entries[i].parent, i + 1);
    const std::uint32_t child = entries[i].storage ? next_in(static_cast<int>(i), 0) : kFree;
    dir_entry(entries[i].name, entries[i].storage ? 1 : 2, right, child, starts[i],
              entries[i].storage ? 0 : entries[i].data.size());
  }
  const std::uint32_t dir_start = add_chain(dir);
  // FAT and DIFAT sectors go last.
  const std::size_t per = ss / 4;
  std::size_t nfat = 1, ndif = 0;
  // Adding FAT or DIFAT sectors raises the number of sectors to be covered, so the counts are
  // recomputed until they settle. With 128 entries per sector, 128 data sectors plus one FAT
  // sector make 129, which needs two FAT sectors; 130 still fits in two.
  while (true) {
    const std::size_t total = sectors.size() + nfat + ndif;
    const std::size_t need_fat = (total + per - 1) / per;
    // The header lists the first 109 FAT sectors. A DIFAT sector lists per - 1 more, its last slot
    // being the link to the next one.
    const std::size_t need_dif = need_fat > 109 ? (need_fat - 109 + per - 2) / (per - 1) : 0;
    if (need_fat == nfat && need_dif == ndif) break;
    nfat = need_fat;
    ndif = need_dif;
  }
  const std::uint32_t fat_first = static_cast<std::uint32_t>(sectors.size());
  for (std::size_t i = 0; i < nfat; ++i) fat.push_back(kFatSect);
  const std::uint32_t dif_first = static_cast<std::uint32_t>(fat_first + nfat);
  for (std::size_t i = 0; i < ndif; ++i) fat.push_back(kDifSect);
  // The settled nfat has room for every sector, so this only pads the last FAT sector with free
  // entries.
  fat.resize(nfat * per, kFree);
  for (std::size_t i = 0; i < nfat; ++i) {
    std::string s(ss, '\0');
    for (std::size_t j = 0; j < per; ++j) put32(s, j * 4, fat[i * per + j]);
    sectors.push_back(s);
  }
  for (std::size_t i = 0; i < ndif; ++i) {
    std::string s(ss, '\0');
    for (std::size_t j = 0; j + 1 < per; ++j) {
      const std::size_t k = 109 + i * (per - 1) + j;
      put32(s, j * 4, k < nfat ? static_cast<std::uint32_t>(fat_first + k) : kFree);
    }
    put32(s, (per - 1) * 4, i + 1 < ndif ? static_cast<std::uint32_t>(dif_first + i + 1) : kEnd);
    sectors.push_back(s);
  }
  std::string h(ss, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(h.data(), sig, 8);
  put16(h, 0x18, 0x3E);
  put16(h, 0x1A, static_cast<std::uint16_t>(version));
  put16(h, 0x1C, 0xFFFE);
  // Sector size as a power of two: 9 gives 512 and 12 gives 4096, in agreement with ss.
  put16(h, 0x1E, version == 4 ? 12 : 9);
  put16(h, 0x20, 6);
  put32(h, 0x2C, static_cast<std::uint32_t>(nfat));
  put32(h, 0x30, dir_start);
  put32(h, 0x38, 4096);
  put32(h, 0x3C, minifat_start);
  put32(h, 0x40, static_cast<std::uint32_t>(minifat.empty() ? 0 : (mf.size() + ss - 1) / ss));
  put32(h, 0x44, ndif ? dif_first : kEnd);
  put32(h, 0x48, static_cast<std::uint32_t>(ndif));
  for (std::size_t i = 0; i < 109; ++i)
    put32(h, 0x4C + i * 4, i < nfat ? static_cast<std::uint32_t>(fat_first + i) : kFree);
  // The header fills one whole sector, so sector n begins at byte (n + 1) * ss.
  std::string out = h;
  for (const std::string& s : sectors) out += s;
  return out;
}

}  // namespace folivex::testing
