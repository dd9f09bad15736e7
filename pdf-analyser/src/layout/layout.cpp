/*
 * Gathers which pages a list of items touches and gives any non-empty list one default region.
 */
#include "layout/layout.h"

namespace pagesift::layout {

LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t) {
  LayoutInfo info;
  for (const auto& item : items) info.pages.insert(item.page);
  // Sized before the move below takes the items.
  info.marks.assign(items.size(), 0);
  info.items = std::move(items);
  return info;
}

std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t, bool) {
  if (items.empty()) return {};
  return {LayoutRegion{}};
}

}  // namespace pagesift::layout
