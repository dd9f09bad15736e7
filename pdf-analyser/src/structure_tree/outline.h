#pragma once
// The document outline (bookmarks): each entry's title and the place on its
// page it opens at.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "object/document.h"

namespace pagesift::structure_tree {

inline constexpr std::size_t kOutlineBudget = 20'000;
inline constexpr std::size_t kOutlineTitleBytes = 512;  // longer titles name no printed line

struct OutlineEntry {
  std::string title;
  float top = 0;       // the height the entry opens at, in page space
  unsigned depth = 1;  // 1 for the outline's top entries
};
using PageOutline = std::map<std::uint32_t, std::vector<OutlineEntry>>;

// Entries whose destination names a page of the document and a height on
// it, by page number; named destinations are looked up in the catalog's
// /Dests. At most kOutlineBudget entries are read, each once; titles over
// kOutlineTitleBytes are left out.
PageOutline load_outline(const object::Document& document);

}  // namespace pagesift::structure_tree
