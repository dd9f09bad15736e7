#pragma once
// Placing a page's items into a grid of row and column edges.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

struct GridCells {
  CellRows cells;
  std::vector<std::size_t> item_indices;
  // Whether some row was set as one cell across the table: between its
  // rules it is a row of its own, not a wrapped line of the row above.
  bool spanning_rows = false;
};

// Sorted copy keeping each value farther than `tol` from the last kept one.
std::vector<float> cluster_positions(std::vector<float> values, float tol);

float item_baseline(const TextItem& item);

// col_edges ascending, row_edges descending (top first).
GridCells fill_grid_cells(const std::vector<TextItem>& items, const std::vector<float>& col_edges,
                          const std::vector<float>& row_edges, std::uint32_t page);

// Left edges of gap-separated text groups (a gap of more than 6 points opens one).
std::vector<float> span_group_starts(const std::vector<TextItem>& items, const std::vector<std::size_t>& row);
// Items grouped into text lines by baseline (2.5 points), top first, each left to right.
std::vector<std::vector<std::size_t>> text_lines(const std::vector<TextItem>& items,
                                                 std::vector<std::size_t> indices);
// Column starts of a block of items: those of its line with the most groups.
std::vector<float> text_column_starts(const std::vector<TextItem>& items,
                                      const std::vector<std::size_t>& indices);

std::size_t count_nonempty_rows(const CellRows& cells);
std::size_t count_nonempty_columns(const CellRows& cells);
std::size_t count_nonempty_cells(const CellRows& cells);
std::size_t count_prose_cells(const CellRows& cells);

}  // namespace pagesift::tables
