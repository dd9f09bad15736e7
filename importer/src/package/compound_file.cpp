#include "package/compound_file.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "importer/limits.h"
#include "package/bytes.h"
#include "text/unicode.h"

namespace folivex::package::cfb {

namespace {

constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

using bytes::u16;
using bytes::u32;

std::string upper_units(std::string_view utf8) {
  std::string out;
  for (char c : utf8) out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  return out;
}

}  // namespace

std::expected<std::vector<std::uint32_t>, std::string> CompoundFile::chain(
    std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t limit) const {
  std::vector<std::uint32_t> out;
  std::vector<bool> seen(table.size(), false);
  std::uint32_t s = start;
  while (s != kEndOfChain) {
    if (s > kMaxRegular || s >= table.size())
      return std::unexpected(fmt::format("sector {} out of range", s));
    if (seen[s]) return std::unexpected(fmt::format("sector chain loops at {}", s));
    if (out.size() >= limit) break;
    seen[s] = true;
    out.push_back(s);
    s = table[s];
  }
  return out;
}

const std::uint8_t* CompoundFile::sector_data(std::uint32_t n) const {
  if (n > kMaxRegular) return nullptr;
  const std::uint64_t off = (static_cast<std::uint64_t>(n) + 1) << shift_;
  if (off + (std::uint64_t{1} << shift_) <= bytes_.size()) return bytes_.data() + off;
  if (!tail_.empty() && off == tail_offset_) return tail_.data();
  return nullptr;
}

std::expected<CompoundFile, std::string> CompoundFile::open(std::span<const std::uint8_t> b) {
  return open_impl(b, false);
}

std::expected<CompoundFile, std::string> CompoundFile::open_directory(std::span<const std::uint8_t> b) {
  return open_impl(b, true);
}

std::expected<CompoundFile, std::string> CompoundFile::open_impl(std::span<const std::uint8_t> b,
                                                                 bool directory_only) {
  if (b.size() < 512 || std::memcmp(b.data(), kSignature, 8) != 0) {
    return std::unexpected(std::string("missing compound-file signature"));
  }
  const std::uint8_t* h = b.data();
  const std::uint16_t major = u16(h + 0x1A);
  if (u16(h + 0x1C) != 0xFFFE) return std::unexpected(std::string("bad byte-order mark"));
  CompoundFile cf;
  cf.bytes_ = b;
  cf.shift_ = u16(h + 0x1E);
  if (!((major == 3 && cf.shift_ == 9) || (major == 4 && cf.shift_ == 12))) {
    return std::unexpected(fmt::format("unsupported version {} with sector shift {}", major, cf.shift_));
  }
  cf.mini_shift_ = directory_only ? 6 : u16(h + 0x20);
  if (cf.mini_shift_ != 6) return std::unexpected(std::string("unsupported mini sector size"));
  cf.cutoff_ = u32(h + 0x38);
  const std::size_t sector_size = std::size_t{1} << cf.shift_;
  // Sector numbers that can lie in the file (the header fills sector -1).
  cf.sector_count_ = b.size() / sector_size + 1;
  // Excel writes files whose last sector stops short; as the applications
  // do, the missing rest reads as zeros.
  if (const std::size_t rest = b.size() % sector_size; rest != 0) {
    cf.tail_offset_ = b.size() - rest;
    cf.tail_.assign(b.begin() + static_cast<std::ptrdiff_t>(cf.tail_offset_), b.end());
    cf.tail_.resize(sector_size, 0);
  }
  auto sector = [&cf](std::uint32_t n) { return cf.sector_data(n); };

  // FAT sectors: 109 in the header, the rest along the DIFAT chain.
  const std::uint32_t fat_count = u32(h + 0x2C);
  if (fat_count > cf.sector_count_ + 1) return std::unexpected(std::string("FAT larger than the file"));
  std::vector<std::uint32_t> fat_sectors;
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
    fat_sectors.push_back(u32(h + 0x4C + i * 4));
  std::uint32_t difat = u32(h + 0x44);
  std::vector<bool> difat_seen(cf.sector_count_ + 1, false);
  const std::size_t per = sector_size / 4 - 1;
  while (difat != kEndOfChain && difat != kFree && fat_sectors.size() < fat_count) {
    if (difat >= difat_seen.size() || difat_seen[difat])
      return std::unexpected(std::string("broken DIFAT chain"));
    difat_seen[difat] = true;
    const std::uint8_t* s = sector(difat);
    if (s == nullptr) return std::unexpected(std::string("DIFAT sector out of range"));
    for (std::size_t i = 0; i < per && fat_sectors.size() < fat_count; ++i)
      fat_sectors.push_back(u32(s + i * 4));
    difat = u32(s + per * 4);
  }
  cf.fat_.reserve(fat_sectors.size() * (sector_size / 4));
  for (std::uint32_t fs : fat_sectors) {
    const std::uint8_t* s = sector(fs);
    if (s == nullptr) return std::unexpected(std::string("FAT sector out of range"));
    for (std::size_t i = 0; i < sector_size / 4; ++i) cf.fat_.push_back(u32(s + i * 4));
  }
  if (cf.fat_.size() > cf.sector_count_) cf.fat_.resize(cf.sector_count_);

  // Directory.
  auto dir_chain = cf.chain(u32(h + 0x30), cf.fat_, cf.sector_count_);
  if (!dir_chain) return std::unexpected("directory: " + dir_chain.error());
  for (std::uint32_t ds : *dir_chain) {
    const std::uint8_t* s = sector(ds);
    if (s == nullptr) return std::unexpected(std::string("directory sector out of range"));
    for (std::size_t off = 0; off + 128 <= sector_size; off += 128) {
      const std::uint8_t* e = s + off;
      DirectoryEntry d;
      const std::uint16_t name_len = std::min<std::uint16_t>(u16(e + 0x40), 64);
      std::u16string units;
      for (std::size_t i = 0; i + 1 < name_len; i += 2) {
        const char16_t c = static_cast<char16_t>(u16(e + i));
        if (c == 0) break;
        units.push_back(c);
      }
      d.name_units = units.size();
      for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
          ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          c = 0xFFFD;
        }
        text::append_utf8(d.name, c);
      }
      d.kind = static_cast<EntryKind>(e[0x42]);
      d.left = u32(e + 0x44);
      d.right = u32(e + 0x48);
      d.child = u32(e + 0x4C);
      d.start = u32(e + 0x74);
      d.size = u32(e + 0x78);
      if (major == 4) d.size |= static_cast<std::uint64_t>(u32(e + 0x7C)) << 32;
      cf.entries_.push_back(std::move(d));
    }
  }
  if (cf.entries_.empty() || cf.entries_[0].kind != EntryKind::Root) {
    return std::unexpected(std::string("no root directory entry"));
  }

  // Root children: the tree below the root's child, each entry visited once.
  {
    std::vector<bool> seen(cf.entries_.size(), false);
    std::vector<std::uint32_t> stack;
    if (cf.entries_[0].child != kNoStream) stack.push_back(cf.entries_[0].child);
    while (!stack.empty()) {
      const std::uint32_t i = stack.back();
      stack.pop_back();
      if (i >= cf.entries_.size() || seen[i] || i == 0) continue;
      seen[i] = true;
      const DirectoryEntry& d = cf.entries_[i];
      if (d.kind == EntryKind::Stream || d.kind == EntryKind::Storage) cf.root_children_.push_back(i);
      if (d.left != kNoStream) stack.push_back(d.left);
      if (d.right != kNoStream) stack.push_back(d.right);
    }
    std::stable_sort(cf.root_children_.begin(), cf.root_children_.end(),
                     [&](std::uint32_t a, std::uint32_t c) {
                       const DirectoryEntry& x = cf.entries_[a];
                       const DirectoryEntry& y = cf.entries_[c];
                       if (x.name_units != y.name_units) return x.name_units < y.name_units;
                       return upper_units(x.name) < upper_units(y.name);
                     });
  }

  // Mini FAT and mini stream, read only when some stream needs them.
  const std::uint32_t mini_fat_start = u32(h + 0x3C);
  if (!directory_only && mini_fat_start != kEndOfChain && mini_fat_start != kFree) {
    auto mc = cf.chain(mini_fat_start, cf.fat_, cf.sector_count_);
    if (!mc) return std::unexpected("mini FAT: " + mc.error());
    for (std::uint32_t ms : *mc) {
      const std::uint8_t* s = sector(ms);
      if (s == nullptr) return std::unexpected(std::string("mini FAT sector out of range"));
      for (std::size_t i = 0; i < sector_size / 4; ++i) cf.mini_fat_.push_back(u32(s + i * 4));
    }
    const DirectoryEntry& root = cf.entries_[0];
    if (root.size > kImportLimits.max_entry_bytes)
      return std::unexpected(std::string("mini stream too large"));
    const std::size_t need = static_cast<std::size_t>((root.size + sector_size - 1) / sector_size);
    auto rc = cf.chain(root.start, cf.fat_, need);
    if (!rc) return std::unexpected("mini stream: " + rc.error());
    cf.mini_stream_.reserve(rc->size() * sector_size);
    for (std::uint32_t rs : *rc) {
      const std::uint8_t* s = sector(rs);
      if (s == nullptr) return std::unexpected(std::string("mini stream sector out of range"));
      cf.mini_stream_.insert(cf.mini_stream_.end(), s, s + sector_size);
    }
    if (cf.mini_stream_.size() > root.size) cf.mini_stream_.resize(static_cast<std::size_t>(root.size));
    // A mini stream that ends inside its last mini sector still holds it.
    const std::size_t mini_unit = std::size_t{1} << cf.mini_shift_;
    const std::size_t mini_count = (cf.mini_stream_.size() + mini_unit - 1) >> cf.mini_shift_;
    if (cf.mini_fat_.size() > mini_count) cf.mini_fat_.resize(mini_count);
  }
  return cf;
}

std::optional<std::uint32_t> CompoundFile::find_root_child(std::string_view name) const {
  for (std::uint32_t i : root_children_) {
    if (text::ascii_iequals(entries_[i].name, name)) return i;
  }
  return std::nullopt;
}

std::expected<std::vector<std::uint8_t>, std::string> CompoundFile::read_stream(std::uint32_t index) const {
  if (index >= entries_.size()) return std::unexpected(std::string("no such entry"));
  const DirectoryEntry& d = entries_[index];
  std::vector<std::uint8_t> out;
  if (d.size == 0) return out;
  const bool mini = d.size < cutoff_;
  const std::size_t unit = std::size_t{1} << (mini ? mini_shift_ : shift_);
  const std::size_t need = static_cast<std::size_t>((d.size + unit - 1) / unit);
  auto c = chain(d.start, mini ? mini_fat_ : fat_, need);
  if (!c) return std::unexpected(c.error());
  if (c->size() < need) return std::unexpected(std::string("sector chain shorter than the stream"));
  out.reserve(static_cast<std::size_t>(d.size));
  for (std::uint32_t s : *c) {
    const std::uint8_t* p = nullptr;
    const std::size_t take = std::min<std::size_t>(unit, static_cast<std::size_t>(d.size) - out.size());
    if (mini) {
      // Only the bytes the stream takes must lie in the mini stream: its
      // last mini sector may end with the mini stream, short of a full one.
      const std::size_t off = static_cast<std::size_t>(s) << mini_shift_;
      if (off + take > mini_stream_.size()) return std::unexpected(std::string("mini sector out of range"));
      p = mini_stream_.data() + off;
    } else {
      p = sector_data(s);
      if (p == nullptr) return std::unexpected(std::string("sector out of range"));
    }
    out.insert(out.end(), p, p + take);
  }
  return out;
}

ImportResult<std::vector<std::uint8_t>> read_cfb_entry(const CompoundFile& file, std::uint32_t entry) {
  const DirectoryEntry& d = file.entries()[entry];
  if (d.size > kImportLimits.max_entry_bytes) {
    return std::unexpected(ImportError::resource_limit(
        "max_entry_bytes", fmt::format("{} stream exceeds the read cap", d.name)));
  }
  auto r = file.read_stream(entry);
  if (!r) return std::unexpected(ImportError::malformed(fmt::format("unreadable stream: {}", r.error())));
  return std::move(*r);
}

bool has_cfb_signature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::optional<std::vector<std::string>> cfb_root_entry_names(std::span<const std::uint8_t> bytes) {
  auto cf = CompoundFile::open_directory(bytes);
  if (!cf) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(cf->root_children().size());
  for (std::uint32_t i : cf->root_children()) names.push_back(cf->entries()[i].name);
  return names;
}

ImportResult<std::vector<std::uint8_t>> read_cfb_stream(const CompoundFile& file, std::string_view name) {
  auto i = file.find_root_child(name);
  if (!i || file.entries()[*i].kind != EntryKind::Stream) {
    return std::unexpected(ImportError::missing_part(std::string(name)));
  }
  return read_cfb_entry(file, *i);
}

}  // namespace folivex::package::cfb
