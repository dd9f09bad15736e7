#include "formats/ppt/ppt_reader.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "importer/limits.h"
#include "model/lists.h"
#include "package/compound_file.h"
#include "text/code_page.h"
#include "text/unicode.h"

namespace folivex::formats::ppt {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint16_t u16(Bytes b, std::uint64_t off) {
  if (off + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
std::uint32_t u32(Bytes b, std::uint64_t off) {
  if (off + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

struct Record {
  std::uint16_t ver_instance = 0;
  std::uint16_t type = 0;
  std::uint64_t body = 0;  // offset of the body
  std::uint64_t len = 0;
};

std::optional<Record> record_at(Bytes s, std::uint64_t off) {
  if (off + 8 > s.size()) return std::nullopt;
  Record r{u16(s, off), u16(s, off + 2), off + 8, u32(s, off + 4)};
  if (r.len > s.size() - r.body) return std::nullopt;
  return r;
}

bool is_container(const Record& r) { return (r.ver_instance & 0xF) == 0xF; }

struct TextBlock {
  std::uint32_t type = 4;  // TextHeaderAtom text type; 4 "other" when none
  std::string text;
};

// Text atoms below a record, in order; the walk is iterative and bounded in depth and count.
std::vector<TextBlock> collect_text(Bytes s, const Record& root) {
  std::vector<TextBlock> blocks;
  std::uint32_t pending_type = 4;
  struct Frame {
    std::uint64_t pos;
    std::uint64_t end;
  };
  std::vector<Frame> stack{{root.body, root.body + root.len}};
  std::uint64_t records = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.pos + 8 > f.end) {
      stack.pop_back();
      continue;
    }
    auto r = record_at(s, f.pos);
    if (!r || r->body + r->len > f.end || ++records > kImportLimits.max_records) {
      stack.pop_back();
      continue;
    }
    f.pos = r->body + r->len;
    if (r->type == 0x0F9F && r->len >= 4) {
      pending_type = u32(s, r->body);
    } else if (r->type == 0x0FA0 || r->type == 0x0FA8) {
      TextBlock b;
      b.type = pending_type;
      if (r->type == 0x0FA0) {
        for (std::uint64_t k = 0; k + 1 < r->len; k += 2) {
          const char32_t u = u16(s, r->body + k);
          text::append_utf8(b.text, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : u);
        }
      } else {
        text::append_code_page_text(b.text, {reinterpret_cast<const char*>(s.data() + r->body), r->len},
                                    1252);
      }
      blocks.push_back(std::move(b));
      pending_type = 4;
    } else if (is_container(*r) && stack.size() < kImportLimits.max_record_depth) {
      // Notes pages are reached through their own persist road, not inside slides.
      if (r->type != 0x0FF0 || stack.size() > 1) stack.push_back({r->body, r->body + r->len});
    }
  }
  return blocks;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\x0B') {
      lines.push_back(std::exchange(cur, {}));
    } else {
      cur.push_back(c);
    }
  }
  lines.push_back(std::move(cur));
  return lines;
}

}  // namespace

ReadResult read_ppt(Bytes bytes) {
  auto cf = package::cfb::CompoundFile::open(bytes);
  if (!cf)
    return std::unexpected(ImportError::malformed(fmt::format("not an OLE2 compound file: {}", cf.error())));
  auto doc_stream = package::cfb::read_cfb_stream(*cf, "PowerPoint Document");
  if (!doc_stream) return std::unexpected(doc_stream.error());
  auto user_stream = package::cfb::read_cfb_stream(*cf, "Current User");
  if (!user_stream) return std::unexpected(user_stream.error());
  const Bytes s(*doc_stream);
  const Bytes user(*user_stream);
  const std::uint32_t token = u32(user, 12);
  if (token == 0xF3D1C4DF) return std::unexpected(ImportError::encrypted());
  if (user.size() < 20)
    return std::unexpected(ImportError::malformed("Current User", "truncated current user atom"));
  // Persist directory: newest edit first; an id keeps its newest offset.
  std::unordered_map<std::uint32_t, std::uint32_t> persist;
  std::optional<std::uint32_t> doc_ref;
  std::unordered_set<std::uint32_t> visited;
  std::uint32_t edit = u32(user, 16);
  while (visited.insert(edit).second) {
    auto r = record_at(s, edit);
    if (!r || r->type != 0x0FF5 || r->len < 20) break;
    if (!doc_ref) doc_ref = u32(s, r->body + 16);
    const std::uint32_t dir_off = u32(s, r->body + 12);
    if (auto d = record_at(s, dir_off); d && d->type == 0x1772) {
      std::uint64_t p = d->body;
      const std::uint64_t end = d->body + d->len;
      while (p + 4 <= end) {
        const std::uint32_t head = u32(s, p);
        const std::uint32_t first = head & 0xFFFFF;
        const std::uint32_t count = head >> 20;
        p += 4;
        for (std::uint32_t k = 0; k < count && p + 4 <= end; ++k, p += 4)
          persist.try_emplace(first + k, u32(s, p));
      }
    }
    const std::uint32_t last = u32(s, r->body + 8);
    if (last == 0) break;
    edit = last;
  }
  if (!doc_ref || !persist.contains(*doc_ref)) {
    return std::unexpected(ImportError::malformed("PowerPoint Document", "no document persist object"));
  }
  auto document = record_at(s, persist[*doc_ref]);
  if (!document || document->type != 0x03E8) {
    return std::unexpected(ImportError::malformed("PowerPoint Document", "no document container"));
  }
  // Slides in presentation order: the SlidePersistAtoms of the slide list (instance 0).
  std::vector<std::uint32_t> slide_refs;
  for (std::uint64_t p = document->body; p + 8 <= document->body + document->len;) {
    auto r = record_at(s, p);
    if (!r) break;
    p = r->body + r->len;
    if (r->type != 0x0FF0 || (r->ver_instance >> 4) != 0) continue;
    for (std::uint64_t q = r->body; q + 8 <= r->body + r->len;) {
      auto a = record_at(s, q);
      if (!a) break;
      q = a->body + a->len;
      if (a->type == 0x03F3 && a->len >= 4) slide_refs.push_back(u32(s, a->body));
    }
  }
  model::Document out;
  for (std::uint32_t ref : slide_refs) {
    auto it = persist.find(ref);
    if (it == persist.end()) continue;
    auto slide = record_at(s, it->second);
    if (!slide || slide->type != 0x03EE) continue;
    std::vector<model::PendingListItem> items;
    auto flush_items = [&] {
      if (items.empty()) return;
      model::Blocks lists = model::build_list_blocks(std::exchange(items, {}));
      std::move(lists.begin(), lists.end(), std::back_inserter(out.blocks));
    };
    for (const TextBlock& b : collect_text(s, *slide)) {
      const bool title = b.type == 0 || b.type == 6;
      for (const std::string& line : split_lines(b.text)) {
        std::string t = model::sanitize_text(line);
        if (text::trim(t).empty()) continue;
        if (title) {
          flush_items();
          out.blocks.push_back(model::Heading{{model::plain(std::move(t))}, std::nullopt, 2});
        } else if (b.type == 1 || b.type == 5 || b.type == 7) {
          model::PendingListItem item;
          item.blocks.push_back(model::paragraph({model::plain(std::move(t))}));
          items.push_back(std::move(item));
        } else {
          flush_items();
          out.blocks.push_back(model::paragraph({model::plain(std::move(t))}));
        }
      }
    }
    flush_items();
  }
  return out;
}

}  // namespace folivex::formats::ppt
