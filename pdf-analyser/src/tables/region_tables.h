#pragma once
// One candidate region of aligned text: its columns and rows, its contents
// list if it holds one, its cell grid and the tests the grid must pass.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "tables/heuristic_util.h"
#include "tables/table.h"

namespace pagesift::tables {

using heur::ItemRef;

struct ColumnBoundaries {
  std::vector<float> centres;  // ascending
  float threshold = 0;
  // Starts of words set a word space after one word repeated down the rows
  // ("default: 0"): no column, they go on with that word's cell.
  std::vector<float> continuations;
};

// Column centres of the items' x positions (at least one item). `drawn`,
// when given, runs parallel to the items: each as the page draws it, before
// a right-aligned column's items were moved to its left edge.
ColumnBoundaries find_column_boundaries(const std::vector<ItemRef>& items,
                                        const std::vector<ItemRef>* drawn = nullptr);
// Mean y of each row, top row first.
std::vector<float> find_row_centres(const std::vector<ItemRef>& items);

std::optional<Table> detect_contents_list(const std::vector<ItemRef>& items);

// Whether a grid of cell texts still reads as a table; `lines`, when given,
// holds the cells' lines before wrapped lines were folded into their rows.
bool validate_region_table(const CellRows& cells, std::size_t columns, bool strict,
                           const CellRows* lines = nullptr);
bool is_key_value_layout(const CellRows& cells);
bool has_consistent_columns(const CellRows& cells);
bool has_table_like_content(const CellRows& cells, bool strict);
bool is_paragraph_content(const CellRows& cells, const CellRows* lines = nullptr);

// `is_set_aside` keeps an item out of the column and row statistics.
std::optional<Table> detect_table_in_region(const std::vector<ItemRef>& items, bool strict,
                                            const std::function<bool(std::size_t)>& is_set_aside);

}  // namespace pagesift::tables
