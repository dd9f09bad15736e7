#include "formats/doc/doc_drawing.h"

#include <algorithm>

#include "formats/officeart.h"
#include "package/bytes.h"

namespace folivex::formats::doc {

namespace {

using package::bytes::u16_at;
using package::bytes::u32_at;

constexpr std::uint16_t kPib = 0x0104;
// The drawing of a document has a few records per shape; these bound a damaged one.
constexpr std::uint64_t kMaxRecords = 100000;
constexpr std::size_t kMaxDepth = 16;

struct Record {
  std::uint16_t ver_inst = 0;
  std::uint16_t type = 0;
  std::uint64_t body = 0;  // offset of the body
  std::uint64_t end = 0;   // offset just after the record
};

std::optional<Record> record_at(Bytes data, std::uint64_t at, std::uint64_t end) {
  if (at > end || end - at < 8) return std::nullopt;
  const std::uint64_t len = u32_at(data, at + 4);
  if (len > end - at - 8) return std::nullopt;
  return Record{u16_at(data, at), u16_at(data, at + 2), at + 8, at + 8 + len};
}

bool is_blip(std::uint16_t type) { return type >= officeart::kFirstBlip && type <= officeart::kLastBlip; }

// The blip store: one entry per child, in order.
void read_store(Bytes table, const Record& store, DrawingPictures& out) {
  std::uint64_t records = 0;
  for (std::uint64_t at = store.body; ++records <= kMaxRecords;) {
    const auto r = record_at(table, at, store.end);
    if (!r) break;
    at = r->end;
    std::optional<DrawingPictures::Blip> blip;
    if (is_blip(r->type)) {
      blip = DrawingPictures::Blip{true, r->body - 8};
    } else if (r->type == officeart::kFbse && r->end - r->body >= 36) {
      // The entry holds its blip after its name, or names where the
      // WordDocument stream holds it.
      const std::uint64_t embedded = r->body + 36 + table[r->body + 33];
      if (embedded < r->end && r->end - embedded >= 8) {
        blip = DrawingPictures::Blip{true, embedded};
      } else {
        blip = DrawingPictures::Blip{false, u32_at(table, r->body + 28)};
      }
    }
    out.store.push_back(blip);
  }
}

// The shape id and picture of one shape container.
std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> read_shape(Bytes table,
                                                                                 const Record& sp) {
  std::optional<std::uint32_t> spid;
  std::optional<std::uint32_t> pib;
  for (std::uint64_t at = sp.body;;) {
    const auto r = record_at(table, at, sp.end);
    if (!r) break;
    at = r->end;
    if (r->type == officeart::kFsp && r->end - r->body >= 4) spid = u32_at(table, r->body);
    if (r->type != officeart::kFopt) continue;
    // Properties of 6 bytes each, as many as the instance says; complex data follows them.
    const std::uint64_t count = r->ver_inst >> 4;
    for (std::uint64_t k = 0; k < count && r->end - r->body >= 6 * (k + 1); ++k) {
      const std::uint16_t id = u16_at(table, r->body + 6 * k);
      if ((id & 0x3FFF) == kPib && (id & 0x4000) != 0) pib = u32_at(table, r->body + 6 * k + 2);
    }
  }
  return {spid, pib};
}

struct Shapes {
  // Shape id to picture; a group takes the first picture of its members.
  std::unordered_map<std::uint32_t, std::uint32_t> pictures;
  // Shape id of a group member to the id of its outermost group.
  std::unordered_map<std::uint32_t, std::uint32_t> group_of;
};

Shapes read_shapes(Bytes table, const Record& drawing) {
  Shapes shapes;
  auto& out = shapes.pictures;
  struct Frame {
    std::uint64_t at, end;
    bool group = false;
    std::optional<std::uint32_t> spid;  // of the group, from its first shape
    bool first = true;
  };
  std::vector<Frame> stack{{drawing.body, drawing.end, false, std::nullopt, true}};
  std::uint64_t records = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const auto r = record_at(table, f.at, f.end);
    if (!r || ++records > kMaxRecords) {
      stack.pop_back();
      continue;
    }
    f.at = r->end;
    if (r->type == officeart::kSpgrContainer) {
      if (stack.size() < kMaxDepth) stack.push_back({r->body, r->end, true, std::nullopt, true});
      continue;
    }
    if (r->type != officeart::kSpContainer) {
      if ((r->ver_inst & 0xF) == 0xF && stack.size() < kMaxDepth)
        stack.push_back({r->body, r->end, false, std::nullopt, true});
      continue;
    }
    const bool group_shape = f.group && f.first;
    f.first = false;
    const auto [spid, pib] = read_shape(table, *r);
    if (group_shape) f.spid = spid;
    if (spid && !group_shape) {
      for (const Frame& open : stack) {
        if (open.group && open.spid) {
          shapes.group_of.try_emplace(*spid, *open.spid);
          break;
        }
      }
    }
    if (!pib) continue;
    if (spid) out.try_emplace(*spid, *pib);
    for (const Frame& open : stack) {
      if (open.group && open.spid) out.try_emplace(*open.spid, *pib);
    }
  }
  return shapes;
}

// The text boxes of the main text: the story's character ranges, each led
// by a record of 22 bytes whose fifth field is the id of its shape. The last
// range only closes the story.
std::unordered_map<std::uint32_t, DrawingPictures::Box> read_box_ranges(Bytes word, Bytes table) {
  std::unordered_map<std::uint32_t, DrawingPictures::Box> out;
  const std::uint64_t fc = u32_at(word, 602);
  const std::uint64_t lcb = u32_at(word, 606);
  if (lcb < 30 || fc > table.size() || table.size() - fc < lcb) return out;
  const std::uint64_t n = (lcb - 4) / 26;
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    const std::uint32_t first = u32_at(table, fc + 4 * i);
    const std::uint32_t limit = u32_at(table, fc + 4 * (i + 1));
    const std::uint32_t spid = u32_at(table, fc + 4 * (n + 1) + 22 * i + 14);
    if (limit > first) out.try_emplace(spid, DrawingPictures::Box{first, limit});
  }
  return out;
}

}  // namespace

DrawingPictures read_drawing_pictures(Bytes word, Bytes table) {
  DrawingPictures out;
  if (word.size() < 562) return out;
  const std::uint64_t fc = u32_at(word, 554);
  const std::uint64_t lcb = u32_at(word, 558);
  if (lcb == 0 || fc > table.size() || table.size() - fc < lcb) return out;
  const std::uint64_t end = fc + lcb;
  const auto dgg = record_at(table, fc, end);
  if (!dgg || dgg->type != officeart::kDggContainer) return out;
  for (std::uint64_t at = dgg->body;;) {
    const auto r = record_at(table, at, dgg->end);
    if (!r) break;
    at = r->end;
    if (r->type == officeart::kBStoreContainer) {
      read_store(table, *r, out);
      break;
    }
  }
  // The drawings follow, each after a byte that says whose it is: 0 the main text's.
  Shapes shapes;
  for (std::uint64_t at = dgg->end; at < end;) {
    const std::uint8_t owner = table[at];
    const auto r = record_at(table, at + 1, end);
    if (!r) break;
    at = r->end;
    if (owner == 0 && r->type == officeart::kDgContainer) {
      shapes = read_shapes(table, *r);
      break;
    }
  }
  auto box_ranges = read_box_ranges(word, table);
  if (shapes.pictures.empty() && box_ranges.empty()) return out;
  // The anchors: n + 1 character positions, then n shape records of 26 bytes led by the shape id.
  const std::uint64_t spa_fc = u32_at(word, 474);
  const std::uint64_t spa_lcb = u32_at(word, 478);
  if (spa_lcb < 34 || spa_fc > table.size() || table.size() - spa_fc < spa_lcb) return out;
  const std::uint64_t n = (spa_lcb - 4) / 30;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint32_t cp = u32_at(table, spa_fc + 4 * i);
    const std::uint32_t spid = u32_at(table, spa_fc + 4 * (n + 1) + 26 * i);
    if (auto it = shapes.pictures.find(spid); it != shapes.pictures.end())
      out.anchors.try_emplace(cp, it->second);
  }
  if (box_ranges.empty()) return out;
  std::unordered_map<std::uint32_t, std::uint32_t> anchor_of;
  for (std::uint64_t i = 0; i < n; ++i)
    anchor_of.try_emplace(u32_at(table, spa_fc + 4 * (n + 1) + 26 * i), u32_at(table, spa_fc + 4 * i));
  // Boxes in story order, so that a group shows its members' text in order.
  std::vector<std::pair<std::uint32_t, DrawingPictures::Box>> ordered;
  for (const auto& [spid, box] : box_ranges) {
    auto anchor = anchor_of.find(spid);
    if (anchor == anchor_of.end()) {
      if (auto group = shapes.group_of.find(spid); group != shapes.group_of.end())
        anchor = anchor_of.find(group->second);
    }
    if (anchor != anchor_of.end()) ordered.emplace_back(anchor->second, box);
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
  for (const auto& [cp, box] : ordered) out.boxes[cp].push_back(box);
  return out;
}

std::optional<assets::BlipPicture> drawing_picture(const DrawingPictures& drawing, Bytes word, Bytes table,
                                                   std::uint32_t index) {
  if (index == 0 || index > drawing.store.size() || !drawing.store[index - 1]) return std::nullopt;
  const DrawingPictures::Blip& blip = *drawing.store[index - 1];
  const Bytes data = blip.in_table ? table : word;
  const auto r = record_at(data, blip.offset, data.size());
  if (!r) return std::nullopt;
  return assets::blip_image(r->ver_inst, r->type, data.subspan(r->body, r->end - r->body));
}

}  // namespace folivex::formats::doc
