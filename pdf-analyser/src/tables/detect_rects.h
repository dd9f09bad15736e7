#pragma once
// Tables drawn with filled or stroked rectangles: cell grids, row stripes,
// stacked boxes and merged clusters, with bar charts kept out.
#include <cstdint>
#include <optional>
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

struct CellRect {
  float x = 0, y = 0, width = 0, height = 0;
  std::uint32_t page = 0;
};

// A page area where rectangles suggest a table that no strategy read.
struct HintRegion {
  std::vector<CellRect> rects;  // empty for regions from small clusters
  float max_y = 0;
  float min_y = 0;
  float min_x = 0;
  float max_x = 0;
};

struct RectTables {
  std::vector<Table> tables;
  std::vector<HintRegion> hint_regions;  // only when no table was found
};

// The page's rectangle tables and, when there are none, its hint regions. The
// tables' item indices count the items without images (ItemKind::Image), in
// order: a caller that passes images maps the indices back to its own list.
// `rects` may hold other pages' rectangles; width and height may be negative.
RectTables detect_rect_tables_with_hints(const std::vector<TextItem>& items,
                                         const std::vector<CellRect>& rects, std::uint32_t page);
// The tables alone.
std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                      std::uint32_t page);

// A sub-cluster of a chart-like cluster: a grid or a cell-rectangle table of 8 rows or more.
std::optional<Table> try_cluster_table(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                       std::uint32_t page);

}  // namespace pagesift::tables
