/*
 * Turns the list tables of a Word 97 document into list instances and works out the number and
 * marker of list items from them. read_list_instances joins definitions, looked up by lsid, with
 * per-instance overrides, and parse_list_level decodes the level records of both. next_list_number
 * advances a ListCounters that has to live across calls, so items must be numbered in document
 * order. join_restart_copy must run before the first item of the list it may join, because it
 * refuses a list that already has counts.
 */
#include "formats/doc/doc_lists.h"

#include <algorithm>

#include "formats/doc/doc_props.h"
#include "model/lists.h"
#include "package/bytes.h"
#include "text/unicode.h"

namespace folivex::formats::doc {

namespace {

using package::bytes::u16_at;
using package::bytes::u32_at;

// Reads the definitions of the PlfLst and the LVLs that follow it, keyed by lsid.
std::unordered_map<std::uint32_t, ListLevels> read_list_definitions(Bytes word, Bytes table) {
  std::unordered_map<std::uint32_t, ListLevels> out;
  const std::uint64_t fc = word.size() >= 742 ? u32_at(word, 738) : 0;
  const std::uint64_t lcb = word.size() >= 746 ? u32_at(word, 742) : 0;
  if (lcb == 0 || fc > table.size() || table.size() - fc < 2) return out;
  const std::uint64_t count = u16_at(table, fc);
  if (count == 0) return out;
  const std::uint64_t lstf = fc + 2;
  if (table.size() - lstf < 28 * count) return out;
  // Level records vary in length and have no index, so pos can only move on by parsing each one in
  // turn. With fc 100 and 2 lists, the 28-byte entries start at 102 and the first level at 158.
  std::uint64_t pos = lstf + 28 * count;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = lstf + 28 * i;
    const std::uint32_t lsid = u32_at(table, at);
    const bool simple = (table[at + 26] & 1) != 0;
    ListLevels levels{};
    const std::size_t n = simple ? 1 : 9;
    for (std::size_t k = 0; k < n; ++k) {
      auto lvl = parse_list_level(table, pos);
      if (!lvl) return out;  // this list and the later ones are lost
      levels[k] = std::make_shared<const ListLevelDef>(std::move(lvl->first));
      pos = lvl->second;
    }
    // A one-level list repeats its definition in the other eight slots, which keeps them non-null
    // for ListInstance::level, which dereferences without a test.
    if (simple) std::fill(levels.begin() + 1, levels.end(), levels[0]);
    out[lsid] = std::move(levels);
  }
  return out;
}

}  // namespace

ListInstance ListInstance::empty(std::uint32_t list_id) {
  static const auto kEmpty = std::make_shared<const ListLevelDef>();
  ListInstance inst;
  inst.levels.fill(kEmpty);
  inst.starts.fill(1);
  inst.list_id = list_id;
  return inst;
}

std::optional<std::pair<ListLevelDef, std::uint64_t>> parse_list_level(Bytes data, std::uint64_t o) {
  if (o > data.size() || data.size() - o < 28) return std::nullopt;
  ListLevelDef level;
  level.start = u32_at(data, o);
  const std::uint8_t nfc = data[o + 4];
  const std::uint8_t flags = data[o + 5];
  level.legal = (flags & 0x04) != 0;
  level.no_restart = (flags & 0x08) != 0;
  std::array<std::uint8_t, 9> positions{};
  std::size_t position_count = 0;
  // These are 1-based character positions of the placeholders in the level's text; a zero ends the
  // list early.
  for (std::size_t k = 0; k < 9 && data[o + 6 + k] != 0; ++k) positions[position_count++] = data[o + 6 + k];
  const std::uint64_t cb_chpx = data[o + 24];
  const std::uint64_t cb_papx = data[o + 25];
  level.restart_limit = data[o + 26];
  // After 28 fixed bytes and the two modifier blocks comes the text, led by its character count.
  // At o = 0 with blocks of 4 and 8 bytes, the count is at 40 and the characters start at 42.
  const std::uint64_t xst = o + 28 + cb_chpx + cb_papx;
  if (xst > data.size() || data.size() - xst < 2) return std::nullopt;
  const std::uint64_t cch = u16_at(data, xst);
  const std::uint64_t end = xst + 2 + 2 * cch;
  level.style = model::word_number_style(nfc);
  // The level's paragraph modifiers come first, then its character ones.
  if (cb_papx > 0 && data.size() - (o + 28) >= cb_papx) {
    ParaProps papx;
    apply_para_sprms(data.subspan(o + 28, cb_papx), {}, papx);
    level.indent = papx.left_indent;
  }
  // A bullet whose text runs past the data is still returned, only without its blank test. The
  // offset returned with it then lies beyond the data, where the next parse fails.
  if ((nfc == 23 || nfc == 255) && end <= data.size()) {
    // A symbol font's character U+F0xx is its character xx: U+F020 is its space.
    std::string shown;
    for (std::uint64_t k = 0; k < cch; ++k) {
      const std::uint16_t u = u16_at(data, xst + 2 + 2 * k);
      text::append_utf8(shown, u >= 0xF000 && u <= 0xF0FF ? u - 0xF000 : u);
    }
    level.blank = text::is_blank(shown);
  }
  if (nfc != 23 && nfc != 255) {
    if (end > data.size()) return std::nullopt;
    bool literal_open = false;
    for (std::uint64_t k = 0; k < cch; ++k) {
      const std::uint16_t u = u16_at(data, xst + 2 + 2 * k);
      // A placeholder is a character below 9 at a listed position, and its value is the level to
      // insert. With positions {1}, the characters U+0000 and "." give the pieces placeholder 0
      // and ".".
      const auto* hit = std::find(positions.begin(), positions.begin() + position_count, k + 1);
      if (u < 9 && hit != positions.begin() + position_count) {
        level.pieces.emplace_back(LevelPlaceholder{static_cast<std::uint8_t>(u)});
        literal_open = false;
        continue;
      }
      // Surrogates and control characters are dropped without closing the open literal, so the
      // text on both sides of them stays one piece.
      if ((u >= 0xD800 && u <= 0xDFFF) || u < 0x20 || (u >= 0x7F && u <= 0x9F)) continue;
      if (!literal_open) {
        level.pieces.emplace_back(std::string{});
        literal_open = true;
      }
      text::append_utf8(std::get<std::string>(level.pieces.back()), u);
    }
  }
  return std::pair{std::move(level), end};
}

ListInstances read_list_instances(Bytes word, Bytes table) {
  ListInstances out;
  const auto defs = read_list_definitions(word, table);
  const std::uint64_t fc = word.size() >= 750 ? u32_at(word, 746) : 0;
  const std::uint64_t lcb = word.size() >= 754 ? u32_at(word, 750) : 0;
  if (fc > table.size() || table.size() - fc < lcb || lcb < 4) return out;
  const Bytes lfo = table.subspan(fc, lcb);
  const std::uint64_t count = u32_at(lfo, 0);
  if (count == 0 || (lcb - 4) / 16 < count) return out;
  std::uint64_t pos = 4 + 16 * count;
  for (std::uint64_t k = 1; k <= count && k <= 0x7FFE; ++k) {
    const std::uint64_t at = 4 + 16 * (k - 1);
    const std::uint32_t lsid = u32_at(lfo, at);
    const std::uint64_t overrides = lfo[at + 12];
    // An instance whose lsid has no definition keeps this id, made from its own number (k = 1
    // gives 0xFFFFFFFE), so two such instances do not share counters.
    ListInstance inst = ListInstance::empty(~static_cast<std::uint32_t>(k));
    if (auto d = defs.find(lsid); d != defs.end()) {
      inst.levels = d->second;
      inst.list_id = lsid;
      for (std::size_t l = 0; l < 9; ++l) inst.starts[l] = inst.levels[l]->start;
    }
    // Each override block opens with a character position (0xFFFFFFFF) before its levels.
    if (pos <= lfo.size() && lfo.size() - pos >= 4) pos += 4;
    for (std::uint64_t j = 0; j < overrides; ++j) {
      if (pos > lfo.size() || lfo.size() - pos < 8) break;
      const std::uint32_t value = u32_at(lfo, pos);
      const std::uint8_t flags = lfo[pos + 4];
      const std::uint8_t level = flags & 0xF;
      const bool start_at = (flags & 0x10) != 0;
      // Without bit 0x20 the override is these 8 bytes alone and can change just the start. With
      // it a whole level record follows, and the start comes from that record instead of value.
      if ((flags & 0x20) == 0) {
        if (start_at && level < 9) {
          inst.starts[level] = value;
          inst.start_overrides[level] = value;
        }
        pos += 8;
        continue;
      }
      auto lvl = parse_list_level(lfo, pos + 8);
      if (!lvl) break;
      if (level < 9) {
        if (start_at) inst.start_overrides[level] = lvl->first.start;
        inst.starts[level] = lvl->first.start;
        inst.levels[level] = std::make_shared<const ListLevelDef>(std::move(lvl->first));
      }
      pos = lvl->second;
    }
    out[static_cast<std::uint16_t>(k)] = std::move(inst);
  }
  return out;
}

// One lookup is enough: join_restart_copy stores a target that has counts already, and a list with
// counts is not joined to another later.
std::uint32_t ListCounters::counting_list(std::uint32_t list_id) const {
  const auto it = joined.find(list_id);
  return it == joined.end() ? list_id : it->second;
}

bool join_restart_copy(ListCounters& counters, std::uint16_t previous_number, const ListInstance& previous,
                       std::uint16_t current_number, const ListInstance& current, std::uint64_t level) {
  const std::size_t l = std::min<std::uint64_t>(level, 8);
  if (previous_number <= current_number) return false;
  const std::uint32_t copy = counters.counting_list(previous.list_id);
  if (copy == counters.counting_list(current.list_id) || counters.joined.contains(current.list_id))
    return false;
  if (counters.counts.contains(current.list_id)) return false;
  const auto used = counters.counts.find(copy);
  // Exactly one item at this level marks a restart copy; a list that has numbered two is an
  // ordinary list.
  if (used == counters.counts.end() || used->second[l] != 1) return false;
  if (previous.level(l) != current.level(l) || previous.starts[l] != current.starts[l]) return false;
  // Only the mapping is stored. If list 7 has numbered its one item as 1, list 3 joined to it
  // reads the counters of 7 and goes on with 2, unless a start override applies.
  counters.joined.emplace(current.list_id, copy);
  return true;
}

ListNumber next_list_number(ListCounters& counters, std::uint16_t n, const ListInstance& inst,
                            std::uint64_t level) {
  const auto l = static_cast<std::uint8_t>(std::min<std::uint64_t>(level, 8));
  // Keyed by instance number, not by list, so each instance applies its start override once per
  // level even when several instances share one list's counters.
  const bool first = counters.numbered.insert({n, l}).second;
  const std::uint32_t list_id = counters.counting_list(inst.list_id);
  ++counters.counts[list_id][l];
  auto& values = counters.values[list_id];
  std::uint64_t number = 0;
  if (first && inst.start_overrides[l]) {
    number = *inst.start_overrides[l];
  } else if (values[l]) {
    number = *values[l] == UINT64_MAX ? UINT64_MAX : *values[l] + 1;
  } else {
    number = inst.starts[l];
  }
  values[l] = number;
  // A list that begins below its first level counts the item it skipped
  // there, as Word does: after "1.1" the next first-level item is 2.
  for (std::size_t d = 0; d < l; ++d) {
    if (!values[d]) values[d] = inst.starts[d];
  }
  // An item restarts the deeper levels unless they opt out. With no_restart and a restart_limit of
  // 1, an item at level 0 still resets the level, but one at level 1 leaves it counting.
  for (std::size_t d = l + 1; d < 9; ++d) {
    const ListLevelDef& def = inst.level(d);
    if (!(def.no_restart && l >= def.restart_limit)) values[d].reset();
  }
  ListNumber out{number, std::nullopt};
  const ListLevelDef& cur = inst.level(l);
  if (cur.style == kNoNumber || cur.pieces.empty()) return out;
  std::string marker;
  for (const NumberTextPiece& p : cur.pieces) {
    if (const auto* s = std::get_if<std::string>(&p)) {
      marker += *s;
      continue;
    }
    const std::size_t k = std::min<std::size_t>(std::get<LevelPlaceholder>(p).level, 8);
    // Levels above the current one were filled in before, so the fallback to the start serves
    // placeholders that name a deeper level with no value.
    const std::uint64_t v = values[k] ? *values[k] : inst.starts[k];
    // A legal level shows all its placeholders in decimal, whatever style their own levels have. A
    // referenced level without a number style is shown in decimal too.
    const std::uint8_t style =
        cur.legal || inst.level(k).style == kNoNumber ? model::kDecimal : inst.level(k).style;
    marker += model::format_list_number(style, v);
  }
  if (!model::is_plain_list_label(cur.style, number, marker)) out.marker = std::move(marker);
  return out;
}

}  // namespace folivex::formats::doc
