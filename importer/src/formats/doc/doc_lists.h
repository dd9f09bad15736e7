// List definitions, list overrides and the numbering counters of Word 97 documents.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "formats/doc/doc_props.h"
#include "model/lists.h"
#include "model/model.h"

namespace folivex::formats::doc {

inline constexpr std::uint8_t kNoNumber = model::kNoListNumber;

struct LevelPlaceholder {
  std::uint8_t level = 0;  // 0-8
  friend bool operator==(const LevelPlaceholder&, const LevelPlaceholder&) = default;
};
using NumberTextPiece = std::variant<std::string, LevelPlaceholder>;

struct ListLevelDef {
  std::vector<NumberTextPiece> pieces;
  bool legal = false;
  bool no_restart = false;
  std::uint8_t restart_limit = 0;
  std::uint32_t start = 1;
  std::uint8_t style = model::kBullet;  // a ListNumberStyle, or kNoNumber
  // A bullet of white space alone, or no number and no text: the level
  // shows no marker (writers indent an item's further paragraphs with it).
  bool blank = false;
  std::optional<std::int32_t> indent;  // twips, the level's left indent
  friend bool operator==(const ListLevelDef&, const ListLevelDef&) = default;
};

using ListLevels = std::array<std::shared_ptr<const ListLevelDef>, 9>;

// Instances share the level definitions of their list, so that many
// overrides of one long definition cost no copies of it; the starts are
// their own.
struct ListInstance {
  std::array<std::optional<std::uint32_t>, 9> start_overrides{};
  ListLevels levels{};  // never null
  std::array<std::uint32_t, 9> starts{};
  std::uint32_t list_id = 0;

  const ListLevelDef& level(std::size_t i) const { return *levels[i]; }
  // Nine empty levels: bullets starting at 1.
  static ListInstance empty(std::uint32_t list_id);
};

using ListInstances = std::unordered_map<std::uint16_t, ListInstance>;

struct ListCounters {
  std::set<std::pair<std::uint16_t, std::uint8_t>> numbered;
  std::unordered_map<std::uint32_t, std::array<std::optional<std::uint64_t>, 9>> values;
  // Items numbered per list and level.
  std::unordered_map<std::uint32_t, std::array<std::uint64_t, 9>> counts;
  // Lists numbered as the continuation of another one.
  std::unordered_map<std::uint32_t, std::uint32_t> joined;

  // The list whose counters a list id uses.
  std::uint32_t counting_list(std::uint32_t list_id) const;
};

// One LVL at `offset`; the level and the offset just after it.
std::optional<std::pair<ListLevelDef, std::uint64_t>> parse_list_level(Bytes data, std::uint64_t offset);

// The list overrides of the document, keyed by their 1-based number (at most
// 0x7FFE: paragraphs name them with 15 bits, higher values are markers).
ListInstances read_list_instances(Bytes word, Bytes table);

struct ListNumber {
  std::uint64_t number = 0;
  std::optional<std::string> marker;  // none when the model's own marker reads the same
};

// A writer that restarts a list at one paragraph gives that paragraph a
// one-item copy of the list, made after all the others, and leaves the items
// after it in the original list, which has not been used yet and so counts
// from its start again. The list of `current` (instance number
// `current_number`), not used before, follows `previous` at the same level
// with only deeper items between: when `previous` is such a copy (a later
// instance whose list has numbered one item at that level, with the same
// level definition), the current list continues its numbering. True when
// it does.
bool join_restart_copy(ListCounters& counters, std::uint16_t previous_number, const ListInstance& previous,
                       std::uint16_t current_number, const ListInstance& current, std::uint64_t level);

ListNumber next_list_number(ListCounters& counters, std::uint16_t instance_number,
                            const ListInstance& instance, std::uint64_t level);

}  // namespace folivex::formats::doc
