#pragma once
// Tick grids: bands of many short, regular vertical rules crossed by
// horizontal ones (chart axes and scales), kept apart from the text like
// bar charts are.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tables/chart_regions.h"
#include "tables/detect_lines.h"

namespace pagesift::tables {

// The tick-grid regions of one page, framed or widened, before the gutter test.
std::vector<Box> tick_grid_boxes(const std::vector<CellRect>& rects, const std::vector<SegmentLine>& lines,
                                 std::uint32_t page);
// A page rectangle that frames `region` (and the kept regions beside it): its box and area.
std::optional<std::pair<Box, float>> enclosing_frame_rect(const Box& rect, const Box& region,
                                                          const std::vector<Box>& kept);
// Copies of the items that lie neither in nor beside a region.
std::vector<TextItem> split_items_by_regions(const std::vector<TextItem>& items,
                                             const std::vector<Box>& regions);
// The gutter x between two side-by-side prose columns, or none.
std::optional<float> table_region_bounds(const std::vector<TextItem>& items);

// Chart boxes and tick grids of every page with text, touching boxes merged.
std::map<std::uint32_t, std::vector<Box>> detect_line_table_regions(const std::vector<TextItem>& items,
                                                                    const std::vector<CellRect>& rects,
                                                                    const std::vector<SegmentLine>& lines);

}  // namespace pagesift::tables
