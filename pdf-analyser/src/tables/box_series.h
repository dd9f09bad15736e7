#pragma once
// Whether a page's rectangles hold a series of equal-width (or equal-height)
// boxes that stand apart and hold no words: a chart's bars, not table cells.
#include <cstdint>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::tables {

struct PageRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

enum class BoxOrientation : std::uint8_t { Widths, Heights };

// Boxes holding no item of the page, or only mostly numeric text.
std::size_t count_quiet_boxes(const std::vector<PageRect>& boxes, const std::vector<TextItem>& page_items);

bool uniform_box_series_test(const std::vector<PageRect>& rects, BoxOrientation orientation,
                             const std::vector<TextItem>& page_items);

}  // namespace pagesift::tables
