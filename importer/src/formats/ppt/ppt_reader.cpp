#include "formats/ppt/ppt_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assets/image_assets.h"
#include "base/log.h"
#include "formats/officeart.h"
#include "formats/part_budget.h"
#include "formats/ppt/ppt_table.h"
#include "formats/ppt/ppt_text.h"
#include "importer/limits.h"
#include "package/bytes.h"
#include "package/compound_file.h"
#include "text/unicode.h"

namespace folivex::formats::ppt {

namespace {

constexpr std::string_view kTarget = "folivex::formats::ppt";
constexpr std::size_t kMaxEdits = 100;
constexpr std::uint64_t kMaxPictureRecords = 100000;
// Slides and notes pages left out one by one for a record limit; past these
// the limit ends the reading, so that a deck of many tiny slides over the
// spent budget cannot add a warning per slide.
constexpr std::uint64_t kMaxUnitsLeftOut = 1000;

constexpr std::uint16_t kDocumentContainer = 0x03E8;
constexpr std::uint16_t kSlideContainer = 0x03EE;
constexpr std::uint16_t kSlideAtom = 0x03EF;
constexpr std::uint16_t kNotesContainer = 0x03F0;
constexpr std::uint16_t kNotesAtom = 0x03F1;
constexpr std::uint16_t kSlidePersistAtom = 0x03F3;
constexpr std::uint16_t kMainMaster = 0x03F8;
constexpr std::uint16_t kHandout = 0x0FC9;
constexpr std::uint16_t kSlideList = 0x0FF0;
constexpr std::uint16_t kUserEditAtom = 0x0FF5;
constexpr std::uint16_t kCurrentUserAtom = 0x0FF6;
constexpr std::uint16_t kPersistDirectory = 0x1772;
constexpr std::uint16_t kCryptSession = 0x2F14;
constexpr std::uint16_t kDocInfoList = 0x07D0;
constexpr std::uint16_t kProgTags = 0x1388;

using package::bytes::u16_at;
using package::bytes::u32_at;

using PersistMap = std::unordered_map<std::uint32_t, std::uint64_t>;

ImportError too_many_records(const PptReaderState& state) {
  return ImportError::resource_limit("max_records",
                                     fmt::format("record stream exceeds {} records", state.max_records));
}
ImportError too_deep() {
  return ImportError::resource_limit(
      "max_record_depth", fmt::format("record nesting exceeds {}", kImportLimits.max_record_depth));
}

std::expected<void, ImportError> count_record(PptReaderState& state) {
  if (++state.records > state.max_records) return std::unexpected(too_many_records(state));
  return {};
}

// What the reading held when a slide or notes page began, so that one over
// a limit can be left out.
struct UnitStart {
  std::uint64_t records = 0;
  std::size_t groups = 0;
  std::size_t current = 0;
  std::size_t items = 0;
  std::optional<PendingText> pending;
  bool in_notes = false;
};

UnitStart unit_start(const PptReaderState& state) {
  return {state.records,      state.groups.size(), state.current.size(),
          state.items.size(), state.pending,       state.in_notes};
}

template <typename T>
void truncate(std::vector<T>& v, std::size_t n) {
  if (v.size() > n) v.erase(v.begin() + static_cast<std::ptrdiff_t>(n), v.end());
}

// Drops what the unit begun at `start` added. It is left out with a warning
// for a resource limit, and what it used of the record budget is given back
// so that the units after it convert; false when the error is not the unit's
// to answer for (another error, or the budget spent for good), and the
// caller ends the reading.
bool leave_out_unit(PptReaderState& state, const UnitStart& start, std::string_view unit,
                    const ImportError& error) {
  truncate(state.groups, start.groups);
  truncate(state.current, start.current);
  truncate(state.items, start.items);
  state.pending = start.pending;
  state.in_notes = start.in_notes;
  state.shape_numbers.clear();
  state.outline_slide.reset();
  if (!state.parts || error.kind() != ImportErrorKind::ResourceLimit) return false;
  if (state.parts->units_over_limits() >= kMaxUnitsLeftOut) return false;
  if (!state.refund->give_back(state.records - start.records)) return false;
  state.records = start.records;
  return state.parts->leave_out(unit, error);
}

std::expected<void, ImportError> read_table_group(PptReaderState& state, Bytes group, std::size_t depth);

// Depth-first over the records of `data`, which lie `depth` containers deep.
// Notes pages met in raw order are frames of the same stack, so their
// nesting counts against the depth limit.
std::expected<void, ImportError> walk_record_container(PptReaderState& state, Bytes data,
                                                       std::size_t depth = 0) {
  struct Frame {
    Bytes data;
    std::uint64_t pos = 0;
    bool notes = false;
  };
  std::vector<Frame> stack{{data, 0, false}};
  std::size_t notes_open = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    auto r = record_at(f.data, f.pos);
    if (!r) {
      if (f.notes) {
        end_slide_group(state, std::nullopt);
        --notes_open;
        state.in_notes = notes_open > 0;
      }
      stack.pop_back();
      continue;
    }
    f.pos = r->end;
    if (auto c = count_record(state); !c) return c;
    if (!r->container()) {
      handle_text_atom(state, r->type, r->body);
      continue;
    }
    switch (r->type) {
      case kNotesContainer: {
        if (!state.raw_order) continue;
        if (auto atom = find_child(r->body, kNotesAtom);
            atom && atom->body.size() >= 4 && static_cast<std::int32_t>(u32_at(atom->body, 0)) < 0)
          continue;
        if (stack.size() + depth >= kImportLimits.max_record_depth) return std::unexpected(too_deep());
        end_slide_group(state, std::nullopt);
        ++notes_open;
        state.in_notes = true;
        stack.push_back({r->body, 0, true});
        continue;
      }
      case kMainMaster:
      case kHandout:
        continue;
      case kSlideList:
        if (r->instance() != 0) continue;
        break;
      case kSlideContainer: {
        if (!state.raw_order) break;
        ++state.slides;
        if (stack.size() + depth >= kImportLimits.max_record_depth) return std::unexpected(too_deep());
        const UnitStart start = unit_start(state);
        if (auto walked = walk_record_container(state, r->body, stack.size() + depth); !walked) {
          if (!leave_out_unit(state, start, fmt::format("slide {}", state.slides), walked.error()))
            return walked;
        }
        continue;
      }
      case kCryptSession:
        state.encrypted_seen = true;
        continue;
      case officeart::kSpContainer:
        state.shape_numbers.clear();
        break;
      case officeart::kSpgrContainer: {
        // Cells of a table are not tables themselves.
        if (state.in_table) break;
        const auto first = record_at(r->body, 0);
        if (!first || first->type != officeart::kSpContainer || !is_table_group(first->body)) break;
        if (stack.size() + depth >= kImportLimits.max_record_depth) return std::unexpected(too_deep());
        if (auto t = read_table_group(state, r->body, stack.size() + depth); !t) return t;
        continue;
      }
      default:
        break;
    }
    if (stack.size() + depth >= kImportLimits.max_record_depth) return std::unexpected(too_deep());
    stack.push_back({r->body, 0, false});
  }
  return {};
}

// A table's group: each shape after the group's own is a cell, placed by its
// anchor; what does not make a grid stays as the cells' blocks in order.
std::expected<void, ImportError> read_table_group(PptReaderState& state, Bytes group, std::size_t depth) {
  flush_text_block(state);
  flush_items(state);
  model::Blocks before = std::exchange(state.current, {});
  state.in_table = true;
  // A table over a limit leaves the blocks before it as they were.
  auto fail = [&](std::expected<void, ImportError> error) {
    state.in_table = false;
    state.current = std::move(before);
    return error;
  };
  std::vector<TableCellShape> cells;
  model::Blocks loose;
  bool group_shape = true;
  for (std::uint64_t p = 0;;) {
    auto r = record_at(group, p);
    if (!r) break;
    p = r->end;
    if (auto c = count_record(state); !c) return fail(c);
    if (std::exchange(group_shape, false)) continue;
    if (!r->container()) continue;
    state.shape_numbers.clear();
    if (auto walked = walk_record_container(state, r->body, depth + 1); !walked) return fail(walked);
    flush_text_block(state);
    flush_items(state);
    model::Blocks blocks = std::exchange(state.current, {});
    std::optional<TableCellShape> cell;
    if (r->type == officeart::kSpContainer) cell = cell_anchor(r->body);
    if (cell) {
      cell->blocks = std::move(blocks);
      cells.push_back(std::move(*cell));
    } else {
      for (model::Block& b : blocks) loose.push_back(std::move(b));
    }
  }
  state.in_table = false;
  state.current = std::move(before);
  auto table = arrange_table(cells);
  if (!table) return std::unexpected(table.error());
  if (*table) {
    state.current.push_back(std::move(**table));
  } else {
    for (TableCellShape& c : cells) {
      for (model::Block& b : c.blocks) state.current.push_back(std::move(b));
    }
  }
  for (model::Block& b : loose) state.current.push_back(std::move(b));
  return {};
}

struct CurrentSlide {
  std::uint32_t persist_ref = 0;
  std::uint32_t slide_id = 0;
};

struct ListWalk {
  const PersistMap& persist;
  Bytes stream;
  bool notes = false;
  std::uint16_t expected = 0;
  // Each persist offset is walked once per list, however often it is named.
  std::unordered_set<std::uint64_t> walked;
  std::uint64_t position = 0;  // 1-based number of the current entry
};

std::size_t master_for(const PptReaderState& state, const ListWalk& w, std::uint32_t persist_ref) {
  auto it = w.persist.find(persist_ref);
  if (it == w.persist.end()) return 0;
  auto slide = record_at(w.stream, it->second);
  if (!slide || slide->type != kSlideContainer) return 0;
  auto atom = find_child(slide->body, kSlideAtom);
  if (!atom || atom->body.size() < 16) return 0;
  const std::uint32_t master_id = u32_at(atom->body, 12);
  for (std::size_t i = 0; i < state.masters.size(); ++i) {
    if (state.masters[i].id == master_id) return i;
  }
  return 0;
}

struct SlideWalk {
  std::optional<std::uint32_t> key;
  // False for a slide named again or one left out over a limit.
  bool shown = true;
  bool left_out = false;  // over a limit
};

std::string unit_name(const ListWalk& w) {
  if (w.position == 0)
    return w.notes ? "the notes list's text before its first page"
                   : "the slide list's text before its first slide";
  return fmt::format("{} {}", w.notes ? "notes page" : "slide", w.position);
}

std::expected<SlideWalk, ImportError> walk_persist_slide(PptReaderState& state, ListWalk& w,
                                                         const std::optional<CurrentSlide>& cur,
                                                         const UnitStart& start) {
  if (!cur) return SlideWalk{};
  const std::optional<std::uint32_t> slide_key =
      !w.notes && cur->slide_id != 0 ? std::optional<std::uint32_t>(cur->slide_id) : std::nullopt;
  auto it = w.persist.find(cur->persist_ref);
  if (it == w.persist.end()) return SlideWalk{slide_key};
  auto r = record_at(w.stream, it->second);
  if (!r || r->type != w.expected) return SlideWalk{slide_key};
  std::optional<std::uint32_t> key = slide_key;
  if (w.notes) {
    key.reset();
    if (auto atom = find_child(r->body, kNotesAtom);
        atom && atom->body.size() >= 4 && u32_at(atom->body, 0) != 0)
      key = u32_at(atom->body, 0);
  }
  // Each slide is converted once, however often the list names it.
  if (!w.walked.insert(it->second).second) {
    ++state.repeated_references;
    return SlideWalk{key, false};
  }
  if (auto walked = walk_record_container(state, r->body); !walked) {
    // A slide over a record limit is one slide lost, not the presentation.
    if (!leave_out_unit(state, start, unit_name(w), walked.error())) return std::unexpected(walked.error());
    return SlideWalk{key, false, true};
  }
  return SlideWalk{key};
}

std::expected<void, ImportError> walk_record_stream(PptReaderState& state, Bytes list, ListWalk& w) {
  std::optional<CurrentSlide> cur;
  // The entry being read: where it began, and whether a limit left it out.
  UnitStart start = unit_start(state);
  bool left_out = false;
  auto close = [&]() -> std::expected<void, ImportError> {
    SlideWalk walked{std::nullopt, false, true};
    if (cur && !w.notes && cur->slide_id != 0) walked.key = cur->slide_id;
    if (!left_out) {
      auto r = walk_persist_slide(state, w, cur, start);
      if (!r) return std::unexpected(r.error());
      walked = *r;
    }
    end_slide_group(state, walked.key, cur && !w.notes && walked.shown);
    if (cur && !w.notes && !walked.shown) --state.slides;
    // Its notes pages still follow where it stood.
    if (cur && !w.notes && walked.left_out) state.groups.push_back({{}, walked.key, false, false, true});
    return {};
  };
  for (std::uint64_t p = 0;;) {
    auto r = record_at(list, p);
    if (!r) break;
    p = r->end;
    if (r->type == kSlidePersistAtom) {
      if (auto closed = close(); !closed) return closed;
      ++w.position;
      if (!w.notes) ++state.slides;
      state.in_notes = w.notes;
      start = unit_start(state);
      left_out = false;
      if (r->body.size() >= 4) {
        cur = CurrentSlide{u32_at(r->body, 0), r->body.size() >= 16 ? u32_at(r->body, 12) : 0};
        if (!w.notes) state.master_index = master_for(state, w, cur->persist_ref);
      } else {
        cur.reset();
        if (!w.notes) state.master_index = 0;
      }
      continue;
    }
    // The rest of an entry left out is left out with it.
    if (left_out) continue;
    std::expected<void, ImportError> read = count_record(state);
    if (read && !r->container()) {
      if (cur && !w.notes) state.outline_slide = cur->slide_id;
      handle_text_atom(state, r->type, r->body);
      state.outline_slide.reset();
      continue;
    }
    if (read) {
      if (r->type == kNotesContainer || r->type == kMainMaster || r->type == kHandout) continue;
      if (r->type == kSlideList && r->instance() != 0) continue;
      if (r->type == kCryptSession) {
        state.encrypted_seen = true;
        continue;
      }
      read = walk_record_container(state, r->body);
    }
    if (!read) {
      if (!leave_out_unit(state, start, unit_name(w), read.error())) return read;
      left_out = true;
    }
  }
  return close();
}

struct PersistDirectory {
  PersistMap persist;
  std::uint32_t doc_ref = 0;
  // The newest edit's encryptSessionPersistIdRef: a user edit carries it only
  // when the records it leads to are encrypted.
  std::optional<std::uint32_t> crypt_ref;
};

// Reads the persist directories along the user edits, newest first. None
// when the road is blocked and the stream must be read in storage order.
std::optional<PersistDirectory> read_persist_directory(Bytes stream, Bytes user) {
  if (user.size() < 20) return std::nullopt;
  PersistMap persist;
  std::optional<std::uint32_t> doc_ref;
  std::optional<std::uint32_t> crypt_ref;
  bool newest = true;
  std::unordered_set<std::uint64_t> directories;
  // Directories of a well-formed file never overlap, so together they hold at most
  // one entry per four bytes of the stream; overlapping ones cannot repeat work.
  std::uint64_t entry_budget = stream.size() / 4;
  std::uint64_t offset = u32_at(user, 16);
  for (std::size_t edits = 0;;) {
    if (offset == 0) break;
    auto edit = record_at(stream, offset);
    if (!edit || edit->type != kUserEditAtom) return std::nullopt;
    const Bytes body = edit->body;
    if (newest && body.size() >= 32) crypt_ref = u32_at(body, 28);
    newest = false;
    if (!doc_ref && body.size() >= 20) {
      doc_ref = u32_at(body, 16);
    } else if (body.size() < 16) {
      return std::nullopt;
    }
    const std::uint64_t dir_at = u32_at(body, 12);
    if (auto dir = record_at(stream, dir_at);
        dir && dir->body.size() >= 4 && dir->type == kPersistDirectory && directories.insert(dir_at).second) {
      const Bytes d = dir->body;
      std::uint64_t q = 0;
      while (d.size() - q >= 4) {
        const std::uint32_t head = u32_at(d, q);
        q += 4;
        const std::uint32_t first = head & 0xFFFFF;
        const std::uint32_t count = head >> 20;
        for (std::uint32_t k = 0; k < count; ++k) {
          if (d.size() - q < 4 || entry_budget == 0) return std::nullopt;
          --entry_budget;
          persist.try_emplace(first + k, u32_at(d, q));
          q += 4;
        }
      }
    }
    const std::uint64_t previous = u32_at(body, 8);
    if (previous == offset) break;
    if (++edits >= kMaxEdits) break;
    offset = previous;
  }
  if (!doc_ref || persist.empty()) return std::nullopt;
  return PersistDirectory{std::move(persist), *doc_ref, crypt_ref};
}

std::optional<Record> find_list(Bytes document, std::uint16_t instance) {
  for (std::uint64_t p = 0;;) {
    auto r = record_at(document, p);
    if (!r) return std::nullopt;
    if (r->type == kSlideList && r->instance() == instance) return r;
    p = r->end;
  }
}

std::vector<PptMaster> read_masters(Bytes stream, const PersistMap& persist,
                                    const std::optional<Record>& list) {
  std::vector<PptMaster> masters;
  if (list && list->body.size() >= 8) {
    for (std::uint64_t p = 0;;) {
      auto r = record_at(list->body, p);
      if (!r) break;
      p = r->end;
      if (r->type != kSlidePersistAtom || r->body.size() < 16) continue;
      auto it = persist.find(u32_at(r->body, 0));
      if (it == persist.end()) continue;
      if (auto m = record_at(stream, it->second); m && m->type == kMainMaster)
        masters.push_back({u32_at(r->body, 12), parse_master_text_styles(m->body)});
    }
  }
  if (!masters.empty()) return masters;
  std::vector<std::uint64_t> offsets;
  offsets.reserve(persist.size());
  for (const auto& [id, off] : persist) offsets.push_back(off);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  for (std::uint64_t off : offsets) {
    if (auto m = record_at(stream, off); m && m->type == kMainMaster)
      masters.push_back({0, parse_master_text_styles(m->body)});
  }
  return masters;
}

// A record limit that ends the reading keeps what was read before it.
bool leave_out_rest(PptReaderState& state, const ImportError& error) {
  if (!state.parts || !state.parts->leave_out("the rest of the presentation", error)) return false;
  state.pending.reset();
  return true;
}

// The persist road; false when it is blocked before any slide was read.
std::expected<bool, ImportError> read_persist_road(PptReaderState& state, Bytes stream, Bytes user) {
  auto dir = read_persist_directory(stream, user);
  if (!dir) return false;
  const PersistMap& persist = dir->persist;
  // The document records of an encrypted file are unreadable; its session
  // record stays in clear text and is the evidence.
  if (dir->crypt_ref) {
    if (auto at = persist.find(*dir->crypt_ref); at != persist.end()) {
      if (auto crypt = record_at(stream, at->second); crypt && crypt->type == kCryptSession)
        return std::unexpected(ImportError::encrypted());
    }
  }
  auto doc_at = persist.find(dir->doc_ref);
  if (doc_at == persist.end()) return false;
  auto document = record_at(stream, doc_at->second);
  if (!document || document->type != kDocumentContainer) return false;
  auto slides = find_list(document->body, 0);
  if (!slides) return false;
  auto notes = find_list(document->body, 2);
  if (auto info = find_child(document->body, kDocInfoList)) {
    if (auto tags = find_child(info->body, kProgTags)) {
      if (auto data = ppt9_tag_data(tags->body)) state.outline_numbers = read_outline_numbers(*data);
    }
  }
  state.masters = read_masters(stream, persist, find_list(document->body, 1));
  ListWalk slide_walk{persist, stream, false, kSlideContainer, {}};
  if (auto r = walk_record_stream(state, slides->body, slide_walk); !r) {
    if (!leave_out_rest(state, r.error())) return std::unexpected(r.error());
    return true;
  }
  if (notes) {
    ListWalk notes_walk{persist, stream, true, kNotesContainer, {}};
    if (auto r = walk_record_stream(state, notes->body, notes_walk); !r && !leave_out_rest(state, r.error()))
      return std::unexpected(r.error());
  }
  return true;
}

// Every JPEG, PNG, EMF and WMF picture of a "Pictures" stream, as assets.
std::expected<std::vector<assets::Asset>, ImportError> pictures_of(const Bytes s) {
  assets::AssetStore store;
  std::uint64_t number = 0;
  for (std::uint64_t p = 0;;) {
    auto r = record_at(s, p);
    if (!r) break;
    if (++number > kMaxPictureRecords) break;
    p = r->end;
    std::optional<Record> blip = r;
    if (r->type == officeart::kFbse) {
      blip.reset();
      if (r->body.size() >= 34) {
        const std::uint64_t at = 36 + std::uint64_t{r->body[33]};
        if (r->body.size() >= at + 8) blip = record_at(r->body, at);
      }
    }
    std::optional<assets::BlipPicture> img;
    if (blip) img = assets::blip_image(blip->ver_instance, blip->type, blip->body);
    if (!img) {
      ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                        fmt::format("skipping unsupported Pictures record 0x{:04X}", r->type));
      continue;
    }
    auto ref = store.register_asset(std::string(img->mime),
                                    fmt::format("pictures/{}.{}", number, img->extension), img->bytes);
    if (!ref) return std::unexpected(ref.error());
  }
  return store.take_assets();
}

// The stream or storage named `name` (any case) among the children of `storage`.
std::optional<std::uint32_t> child_entry(const package::cfb::CompoundFile& cf, std::uint32_t storage,
                                         std::string_view name) {
  const auto& entries = cf.entries();
  if (storage >= entries.size()) return std::nullopt;
  std::vector<std::uint32_t> stack{entries[storage].child};
  std::size_t visited = 0;
  while (!stack.empty() && visited++ <= entries.size()) {
    const std::uint32_t i = stack.back();
    stack.pop_back();
    if (i >= entries.size()) continue;
    if (text::ascii_iequals(entries[i].name, name)) return i;
    stack.push_back(entries[i].left);
    stack.push_back(entries[i].right);
  }
  return std::nullopt;
}

// A stream of the storage the presentation is read from: the root, or the
// PowerPoint 97 copy that a PowerPoint 95 dual save keeps beside its own.
ImportResult<std::vector<std::uint8_t>> stream_of(const package::cfb::CompoundFile& cf,
                                                  std::optional<std::uint32_t> storage,
                                                  std::string_view name) {
  if (!storage) return package::cfb::read_cfb_stream(cf, name);
  const auto entry = child_entry(cf, *storage, name);
  if (!entry || cf.entries()[*entry].kind != package::cfb::EntryKind::Stream)
    return std::unexpected(ImportError::missing_part(std::string(name)));
  return package::cfb::read_cfb_entry(cf, *entry);
}

}  // namespace

ReadResult read_ppt(Bytes bytes) { return read_ppt(bytes, kImportLimits.max_records); }

ReadResult read_ppt(Bytes bytes, std::uint64_t max_records) {
  auto cf = package::cfb::CompoundFile::open(bytes);
  if (!cf)
    return std::unexpected(ImportError::malformed(fmt::format("not an OLE2 compound file: {}", cf.error())));
  std::optional<std::uint32_t> storage;
  if (auto dual = cf->find_root_child("PP97_DUALSTORAGE");
      dual && cf->entries()[*dual].kind == package::cfb::EntryKind::Storage) {
    storage = *dual;
  } else if (cf->find_root_child("PP40")) {
    return std::unexpected(ImportError::unsupported("PowerPoint 4 presentations are not supported"));
  }
  auto doc_stream = stream_of(*cf, storage, "PowerPoint Document");
  if (!doc_stream) return std::unexpected(doc_stream.error());
  auto user_stream = stream_of(*cf, storage, "Current User");
  const std::vector<std::uint8_t> user_bytes =
      user_stream ? std::move(*user_stream) : std::vector<std::uint8_t>{};
  const Bytes stream(*doc_stream);
  const Bytes user(user_bytes);
  if (user.size() >= 16 && u32_at(user, 12) == 0xF3D1C4DF) return std::unexpected(ImportError::encrypted());
  // PowerPoint 95 writes its own "Current User" (no CurrentUserAtom) and the
  // "Header" and "PersistentStorage Directory" streams that 97 never writes.
  if (!storage && (user.size() < 4 || u16_at(user, 2) != kCurrentUserAtom) &&
      (cf->find_root_child("Header") || cf->find_root_child("PersistentStorage Directory"))) {
    return std::unexpected(ImportError::unsupported("PowerPoint 95 presentations are not supported"));
  }

  std::vector<std::string> left_out;
  PartBudget parts(left_out);
  SharedBudgetRefund refund(max_records);
  PptReaderState state;
  auto ready = [&] {
    state.max_records = max_records;
    state.parts = &parts;
    state.refund = &refund;
  };
  ready();
  auto road = read_persist_road(state, stream, user);
  if (!road) return std::unexpected(road.error());
  if (!*road) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget,
                      "ppt persist directory unusable; recovering text in raw stream order");
    // Without a first record there is nothing the raw walk could read: the
    // stream is damaged (a size field of a version-3 file beyond 32 bits
    // reads as an empty stream), not an empty presentation.
    if (!record_at(stream, 0)) {
      return std::unexpected(ImportError::malformed("PowerPoint Document", "no readable record"));
    }
    // The road left nothing out before it was found blocked.
    state = PptReaderState{};
    ready();
    state.raw_order = true;
    if (auto r = walk_record_container(state, stream); !r && !leave_out_rest(state, r.error()))
      return std::unexpected(r.error());
    end_slide_group(state, std::nullopt);
  }
  if (state.encrypted_seen) return std::unexpected(ImportError::encrypted());
  auto picture_stream = stream_of(*cf, storage, "Pictures");
  auto pictures = picture_stream ? pictures_of(Bytes(*picture_stream))
                                 : std::expected<std::vector<assets::Asset>, ImportError>{};
  if (!pictures) return std::unexpected(pictures.error());
  model::Document doc;
  const std::uint64_t slides = state.slides;
  const std::uint64_t repeated = state.repeated_references;
  doc.blocks = assemble_slides(std::move(state));
  // Nothing but what was left out: the limit is the answer.
  if (doc.blocks.empty() && parts.first_limit()) return std::unexpected(std::move(*parts.first_limit()));
  if (slides == 0) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, "the presentation has no slides");
    doc.warnings.push_back("the presentation has no slides");
  }
  if (repeated > 0) {
    doc.warnings.push_back(
        fmt::format("{} repeated slide references were left out: each slide is converted once", repeated));
  }
  for (std::string& w : left_out) doc.warnings.push_back(std::move(w));
  doc.assets = std::move(*pictures);
  return doc;
}

}  // namespace folivex::formats::ppt
