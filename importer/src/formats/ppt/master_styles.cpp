#include "formats/ppt/master_styles.h"

#include <utility>

namespace folivex::formats::ppt {

namespace {

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t off) {
  return static_cast<std::uint16_t>(d[off] | (d[off + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t off) {
  return static_cast<std::uint32_t>(d[off]) | (static_cast<std::uint32_t>(d[off + 1]) << 8) |
         (static_cast<std::uint32_t>(d[off + 2]) << 16) | (static_cast<std::uint32_t>(d[off + 3]) << 24);
}
bool bit(std::uint32_t mask, int n) { return (mask >> n) & 1u; }

constexpr std::uint16_t kTextMasterStyleAtom = 0x0FA3;
constexpr std::size_t kMaxLevels = 10;

void take_unspecified(MasterLevelStyle& level, const MasterLevelStyle& from) {
  for (const auto& [own, other] : {std::pair{&level.bullet, from.bullet}, std::pair{&level.bold, from.bold},
                                   std::pair{&level.italic, from.italic}}) {
    if (*own == model::kUnset) *own = other;
  }
}

// PowerPoint writes each level of a text style as what differs from the
// level above it, and the center, half and quarter body (and the center
// title) as what differs from the body (the title): a second-level bullet
// of the body has no bullet flag of its own.
void inherit_unspecified(MasterTextStyles& styles) {
  for (auto& [type, levels] : styles) {
    if (type >= 5) continue;
    for (std::size_t k = 1; k < levels.size(); ++k) take_unspecified(levels[k], levels[k - 1]);
  }
  for (const auto& [type, base] : {std::pair<std::uint16_t, std::uint16_t>{5, 1}, {6, 0}, {7, 1}, {8, 1}}) {
    const auto from = styles.find(base);
    if (from == styles.end()) continue;
    std::vector<MasterLevelStyle>& levels = styles[type];
    if (levels.size() < from->second.size()) levels.resize(from->second.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
      if (k < from->second.size()) take_unspecified(levels[k], from->second[k]);
      if (k > 0) take_unspecified(levels[k], levels[k - 1]);
    }
  }
}

}  // namespace

std::optional<PfException> parse_pf_exception(std::span<const std::uint8_t> d, std::size_t off) {
  if (off > d.size() || d.size() - off < 4) return std::nullopt;
  const std::uint32_t mask = u32(d, off);
  off += 4;
  PfException pf;
  if ((mask & 0xF) != 0) {
    if (d.size() - off < 2) return std::nullopt;
    const std::uint16_t flags = u16(d, off);
    off += 2;
    if (bit(mask, 0)) pf.bullet = (flags & 1) ? model::kOn : model::kOff;
  }
  // Fields in stream order, each present when its mask bit is set.
  static constexpr std::pair<int, std::size_t> kBefore[] = {
      {7, 2}, {4, 2}, {6, 2}, {5, 4}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {8, 2}, {10, 2}, {15, 2}};
  for (const auto& [b, size] : kBefore) {
    if (bit(mask, b)) off += size;
  }
  if (bit(mask, 20)) {
    if (off > d.size() || d.size() - off < 2) return std::nullopt;
    const std::size_t count = u16(d, off);
    off += 2 + count * 4;
  }
  if (bit(mask, 16)) off += 2;
  if (bit(mask, 17) || bit(mask, 18) || bit(mask, 19)) off += 2;
  if (bit(mask, 21)) off += 2;
  if (off > d.size()) return std::nullopt;
  pf.end = off;
  return pf;
}

std::optional<CfException> parse_cf_exception(std::span<const std::uint8_t> d, std::size_t off) {
  if (off > d.size() || d.size() - off < 4) return std::nullopt;
  const std::uint32_t mask = u32(d, off);
  off += 4;
  CfException cf;
  if ((mask & 0xFFFF) != 0) {
    if (d.size() - off < 2) return std::nullopt;
    const std::uint16_t style = u16(d, off);
    off += 2;
    if (bit(mask, 0)) cf.bold = (style & 1) ? model::kOn : model::kOff;
    if (bit(mask, 1)) cf.italic = (style & 2) ? model::kOn : model::kOff;
    if ((mask & 0x3C00) != 0) cf.extension = static_cast<std::uint8_t>((style >> 10) & 0xF);
  }
  // fontRef, fontSize, color, position, oldEAFontRef, ansiFontRef, symbolFontRef
  static constexpr std::pair<int, std::size_t> kOptional[] = {{16, 2}, {17, 2}, {18, 4}, {19, 2},
                                                              {21, 2}, {22, 2}, {23, 2}};
  for (const auto& [b, size] : kOptional) {
    if (bit(mask, b)) off += size;
  }
  if (off > d.size()) return std::nullopt;
  cf.end = off;
  return cf;
}

MasterTextStyles read_master_text_styles(std::span<const std::uint8_t> records) {
  MasterTextStyles out;
  std::size_t pos = 0;
  while (records.size() - pos >= 8) {
    const std::uint16_t ver_inst = u16(records, pos);
    const std::uint16_t type = u16(records, pos + 2);
    const std::uint32_t len = u32(records, pos + 4);
    if (len > records.size() - pos - 8) break;
    const std::span<const std::uint8_t> body = records.subspan(pos + 8, len);
    pos += 8 + len;
    if (type != kTextMasterStyleAtom) continue;
    const std::uint16_t text_type = ver_inst >> 4;
    if (out.contains(text_type)) continue;
    std::vector<MasterLevelStyle> levels;
    const std::size_t count = body.size() >= 2 ? std::min<std::size_t>(u16(body, 0), kMaxLevels) : 0;
    std::size_t off = 2;
    while (levels.size() < count) {
      if (text_type >= 5) off += 2;
      const auto pf = parse_pf_exception(body, off);
      if (!pf) break;
      off = pf->end;
      const auto cf = parse_cf_exception(body, off);
      if (!cf) break;
      off = cf->end;
      levels.push_back({pf->bullet, cf->bold, cf->italic});
    }
    out.emplace(text_type, std::move(levels));
  }
  inherit_unspecified(out);
  return out;
}

}  // namespace folivex::formats::ppt
