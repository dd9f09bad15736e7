#pragma once
// Page areas where rectangles suggest a table that no rectangle strategy read:
// the Markdown writer may look there for a table in the text it holds.
#include <cstdint>
#include <vector>

#include "tables/detect_rects.h"

namespace pagesift::tables {

// `rects` are the page's filtered rectangles, `failed` the clusters no strategy read.
std::vector<HintRegion> collect_hint_regions(const std::vector<CellRect>& rects,
                                             const std::vector<std::vector<CellRect>>& failed,
                                             const std::vector<TextItem>& items, std::uint32_t page);

}  // namespace pagesift::tables
