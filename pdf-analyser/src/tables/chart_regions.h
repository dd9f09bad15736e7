#pragma once
// Bar charts drawn with rectangles, found so their labels stay out of tables and text.
#include <map>
#include <vector>

#include "tables/detect_rects.h"

namespace pagesift::tables {

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum class BarAxis : std::uint8_t { Vertical, Horizontal };

// Four or more bars of one thickness standing apart, of varying lengths, with numeric or no text.
bool find_bar_run(const std::vector<CellRect>& cluster, BarAxis axis, const std::vector<TextItem>& items);

// The boxes of a page's rectangle clusters that read as bar charts.
std::vector<Box> chart_cluster_boxes(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                     std::uint32_t page);

// Adds `b` to `list`, merged with every box it touches (within 3 points).
void merge_box_into(std::vector<Box>& list, Box b);

// Chart regions of every page that has text, touching boxes merged.
std::map<std::uint32_t, std::vector<Box>> detect_chart_regions(const std::vector<TextItem>& items,
                                                               const std::vector<CellRect>& rects);

// Rectangles of one page that lie within `gap` of each other, in groups.
std::vector<std::vector<CellRect>> touching_groups(const std::vector<CellRect>& rects, float gap = 3.0f);
constexpr std::size_t kMaxClusteredRects = 4000;

}  // namespace pagesift::tables
