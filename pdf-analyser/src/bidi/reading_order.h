#pragma once
// Lines and blocks of right-to-left items in reading order.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::bidi {

// The items of one visual line (left to right) in logical reading order:
// (visual position, text) pairs, every item once, the reordered characters
// dealt out to the items in their new order.
std::vector<std::pair<std::size_t, std::string>> order_rtl_line_items(
    const std::vector<const TextItem*>& line);

// A block of right-to-left items (a table cell) into reading order: lines by
// baseline from the top, each line into logical order.
void order_rtl_items(std::vector<std::pair<std::size_t, const TextItem*>>& block);

// The items of one line rearranged into reading order; texts unchanged.
void apply_rtl_reading_order(std::vector<TextItem>& items, bool edge_rule);

}  // namespace pagesift::bidi
