#pragma once
// A page's text grouped into lines for the readers of tables drawn with
// rules alone: each line's baseline, size, extent and items left to right.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::tables {

struct RuleTextLine {
  float y = 0, size = 0, x0 = 0, x1 = 0;
  std::vector<std::size_t> members;  // left to right
};

// Upright, finite text on the page, not blank.
bool usable_rule_text(const TextItem& it, std::uint32_t page);

// Lines from the top, a raised or lowered run on its line's baseline.
std::vector<RuleTextLine> rule_text_lines(const std::vector<TextItem>& items, std::uint32_t page);

}  // namespace pagesift::tables
