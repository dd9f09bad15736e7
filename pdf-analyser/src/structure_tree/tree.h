#pragma once
// The logical structure of a tagged PDF: roles of marked content by page and
// the tables that the tags describe.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "object/document.h"

namespace pagesift::structure_tree {

using object::ObjectId;

inline constexpr std::size_t kNodeBudget = 500'000;
inline constexpr std::size_t kTraversalBudget = 2'000'000;
inline constexpr int kMaxDepth = 64;

struct McidRef {
  std::int64_t mcid = 0;
  std::optional<ObjectId> page;
};

// A standard structure type, or another name (`other` set) for which no
// standard type was reached through the role map.
struct StructRole {
  std::string name;
  bool other = false;
  bool held = false;  // a heading's, taken by what the heading holds
  friend bool operator==(const StructRole&, const StructRole&) = default;
  bool is(std::string_view standard) const { return !other && name == standard; }
};

// Depth is bounded by kMaxDepth, so the owning tree stays shallow.
struct StructElement {
  StructRole role;
  std::vector<McidRef> mcids;
  std::vector<StructElement> children;
  std::optional<std::string> alt, actual_text, lang;
};

using RoleMap = std::map<std::string, std::string>;
using McidRoleMap = std::map<std::uint32_t, std::map<std::int64_t, StructRole>>;

struct StructCell {
  std::vector<std::pair<std::int64_t, std::uint32_t>> mcids;  // (MCID, page number)
  bool header = false;
};
using StructRow = std::vector<StructCell>;
struct StructTable {
  std::vector<StructRow> rows;
};

// The 49 standard structure types in their fixed order.
const std::vector<std::string_view>& standard_struct_types();
bool is_standard_struct_type(std::string_view name);

std::optional<std::vector<StructElement>> load_structure_tree(const object::Document& document);
StructRole resolve_struct_role(std::string_view name, const RoleMap& role_map);
McidRoleMap mcid_roles_by_page(const std::vector<StructElement>& elements,
                               const std::vector<ObjectId>& pages);
std::vector<StructTable> collect_tagged_tables(const std::vector<StructElement>& elements,
                                               const std::vector<ObjectId>& pages);
std::size_t count_mcids(const std::vector<StructElement>& elements);

}  // namespace pagesift::structure_tree
