#pragma once
// Cell, span and rule computations that the table detectors share.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift {

using CellRows = std::vector<std::vector<std::string>>;  // rows of cell texts
using CellGrid = std::vector<std::vector<std::string>>;  // columns of cell texts, by row index
using RowRange = std::pair<std::size_t, std::size_t>;    // [first, end)

bool cell_text_find(const CellRows& rows, std::size_t column);
std::optional<std::size_t> grid_row_scan_forward(const CellGrid& grid, RowRange rows);
std::optional<std::size_t> grid_row_scan_back(const CellGrid& grid, RowRange rows);
struct CellCharStats {
  std::size_t cells = 0;
  std::size_t words = 0;
};
CellCharStats cell_char_stats(const std::vector<std::string>& cells);
std::size_t sum_text_chars(const CellRows& rows);
std::pair<std::size_t, std::size_t> count_filled_cells(const CellRows& rows);
bool all_cells_short_numbers(const std::vector<std::string>& cells);
bool all_strings_short(const std::vector<std::string>& texts);
// A vertical rule at x from y1 to y2.
struct VerticalRule {
  float x = 0, y1 = 0, y2 = 0;
};
// Whether a candidate rule lies in the box (with a margin) and is not taken yet.
bool untaken_rule_within(const std::vector<VerticalRule>& candidates, float x_min, float x_max, float y_min,
                         float y_max, const std::vector<VerticalRule>& taken);
float heuristic_table_metric(const std::vector<std::vector<TextItem>>& rows, const std::vector<bool>& flagged,
                             RowRange range);
// The most cells in one row over all the row lists.
std::size_t widest_row(const std::vector<CellRows>& row_lists);
using SpanList = std::vector<std::pair<float, float>>;
// The spans of a segment's records, sorted (NaN-safe, by start then end).
SpanList collect_sorted_spans(const SpanList& records);
// The sorted span list of the segment with the fewest spans; the first wins a tie.
std::optional<SpanList> segment_list_collect(const std::vector<SpanList>& segments);
std::optional<float> min_item_left(const std::vector<std::pair<float, TextItem>>& run);
std::optional<float> max_item_right(const std::vector<std::pair<float, TextItem>>& run);

}  // namespace pagesift
