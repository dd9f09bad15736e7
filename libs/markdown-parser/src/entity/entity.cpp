/*
 * Resolves HTML entity names by binary search in a built-in table, which must therefore stay
 * sorted by name in byte order; names are matched case-sensitively.
 */
#include "entity/entity.h"

#include <algorithm>
#include <iterator>

namespace mdp::detail {

namespace {

struct EntityEntry {
  std::string_view name;
  std::string_view text;
};

constexpr EntityEntry kEntities[] = {
#include "entity/entity_table.inc"
};

}  // namespace

std::optional<std::string_view> lookup_entity(std::string_view name) {
  auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                             [](const EntityEntry& entry, std::string_view key) { return entry.name < key; });
  // lower_bound gives the first name not below the key, which may be a different one.
  if (it == std::end(kEntities) || it->name != name) return std::nullopt;
  return it->text;
}

}  // namespace mdp::detail
