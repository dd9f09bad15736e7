#pragma once
// Tables built from filled or stroked rectangles: cell grids and row stripes.
#include <cstdint>
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

struct CellRect {
  float x = 0, y = 0, width = 0, height = 0;
  std::uint32_t page = 0;
};

std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                      std::uint32_t page);

}  // namespace pagesift::tables
