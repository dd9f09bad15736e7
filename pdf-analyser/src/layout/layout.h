#pragma once
#include "lib/services.h"

namespace pagesift::layout {

// Stand-ins until layout analysis is built: every item is kept in its order
// with mark 0, and a page is one region.
LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t page_count);
std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t page,
                                         bool has_table);

}  // namespace pagesift::layout
