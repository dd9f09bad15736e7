#pragma once
// The strategies the rectangle-table driver tries on a cluster of rectangles.
// Rectangles here have non-negative width and height.
#include <cstdint>
#include <optional>
#include <vector>

#include "tables/detect_rects.h"
#include "tables/table.h"

namespace pagesift::tables {

// Cell rectangles whose edges line up into a grid.
std::optional<Table> detect_rect_grid_table(const std::vector<TextItem>& items,
                                            const std::vector<CellRect>& rects, std::uint32_t page);
// One wide rectangle per row; columns from the text.
std::optional<Table> detect_row_stripe_table(const std::vector<TextItem>& items,
                                             const std::vector<CellRect>& rects, std::uint32_t page);
// A column of equal boxes, one short label each: a one-column table.
std::optional<Table> detect_stacked_box_table(const std::vector<TextItem>& items,
                                              const std::vector<CellRect>& rects, std::uint32_t page);
// Rows from the rectangles of several clusters taken together, columns from the text.
std::optional<Table> build_merged_cluster_table(const std::vector<TextItem>& items,
                                                const std::vector<CellRect>& rects, std::uint32_t page);
// The forgiving last try on a cluster that no other strategy read.
std::optional<Table> cell_rect_fallback_table(const std::vector<TextItem>& items,
                                              const std::vector<CellRect>& rects, std::uint32_t page);
// Bar charts drawn with rectangles: the veto before any table strategy.
bool is_chart_cluster(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                      std::uint32_t page);

// Shape tests and helpers, exposed for their tests.
bool is_outline_continuation_shape(const CellRows& cells);
bool has_prose_behind_stripes(const CellRows& cells);
std::size_t count_wordy_cells_in_column(const CellRows& cells, std::size_t column);
std::size_t count_spread_columns(const CellRows& cells, std::size_t start, std::size_t end);

struct CollapsedRows {
  CellRows cells;
  std::vector<float> row_edges;
  std::size_t collapsed = 0;
};
// Folds wrapped lines of a wide description column back into their rows.
CollapsedRows collapse_wrapped_rows(CellRows cells, std::vector<float> row_edges,
                                    const std::vector<float>& col_edges);

}  // namespace pagesift::tables
