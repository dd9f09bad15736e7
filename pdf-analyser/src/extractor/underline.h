#pragma once
// Thin horizontal rules and rectangles that decorate text: underlines and
// strike-throughs, told apart from table rules, stacks and fraction bars.
#include <cstdint>
#include <vector>

#include "extractor/geometry.h"
#include "extractor/text_item.h"

namespace pagesift::extractor {

void mark_decorations(std::vector<TextItem>& items, std::uint32_t page,
                      const std::vector<StrokedSegment>& stroked, const std::vector<PageRect>& filled);

}  // namespace pagesift::extractor
