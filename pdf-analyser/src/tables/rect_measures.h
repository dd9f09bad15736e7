#pragma once
// Measures shared by the rectangle-table detectors: text columns, page
// backgrounds and the counters that judge a candidate grid of cell texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/detect_rects.h"
#include "tables/table.h"

namespace pagesift::tables {

using ItemRef = std::pair<std::size_t, const TextItem*>;

// Column x positions found in the text runs themselves, ascending.
std::vector<float> cluster_text_columns(const std::vector<ItemRef>& items);
// Column edges for the `columns` of `region`: midway between neighbours, and
// 5 points beyond the text at either side.
std::vector<float> text_column_edges(const std::vector<ItemRef>& region, const std::vector<float>& columns);
// Without the rectangles that cover the whole drawn area from the origin.
std::vector<CellRect> drop_page_background_rects(const std::vector<CellRect>& rects, bool require_majority);

bool has_dominant_prose_cell(const CellRows& cells);
std::size_t nonempty_cell_count(const CellRows& cells);
std::size_t nonempty_row_count(const CellRows& cells);
// Rows are passed with at least one cell each.
std::size_t count_prose_rows(const CellRows& rows);
std::size_t count_numbered_rows(const CellRows& rows);
std::size_t count_sentence_continuations(const CellRows& rows);

std::vector<float> edge_midpoints(const std::vector<float>& edges);
std::vector<float> rect_center_ys(const std::vector<CellRect>& rects);

// The box around `rects`; infinities the wrong way round when there are none.
struct RectBounds {
  float min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
};
RectBounds rect_bounds(const std::vector<CellRect>& rects);

// Helpers of the rectangle detectors.
bool float_total_less(float a, float b);
float median_of(std::vector<float> values);  // element at n / 2 after a total-order sort; 0 when empty
std::size_t char_count(std::string_view s);  // Unicode scalar values
std::size_t longest_cell_bytes(const CellRows& cells);
// Items of `page` in item order, with y and x inside the given window (right edge by width >= 0).
std::vector<ItemRef> window_items(const std::vector<TextItem>& items, std::uint32_t page, float y_lo,
                                  float y_hi, float x_lo, float right_hi);

}  // namespace pagesift::tables
