#pragma once
// Small computations that several of the analyser's stages share.
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extractor/text_item.h"
#include "object/document.h"

namespace pagesift::tounicode {
class ToUnicodeCMap;
}

namespace pagesift {

// One line of a page in reading order, with the join reference value that
// the join test reads.
struct TextLine {
  std::vector<TextItem> items;
  float join_reference = 0;  // the page's line value, carried unchanged
  float y = 0;               // baseline key of the first item
  std::uint32_t page = 0;    // page of the first item
};

using CellRows = std::vector<std::vector<std::string>>;  // rows of cell texts
using CellGrid = std::vector<std::vector<std::string>>;  // columns of cell texts, by row index
using RowRange = std::pair<std::size_t, std::size_t>;    // [first, end)

// Text paint and joining.
bool has_c2_prefix(std::string_view name);
bool is_cjk_char(char32_t c);

// Fonts.
std::string font_name_collect(std::string_view bytes);
std::string bytes_to_hex_upper(std::string_view bytes);
std::set<std::string> outline_font_names(const object::Object& font_resources);
std::set<std::string> usable_code_texts(const tounicode::ToUnicodeCMap& cmap,
                                        const std::vector<std::uint8_t>& codes);

// Layout.
float min_y_clear_of_x(const std::vector<TextItem>& items, float limit, float x);

// Markdown writer.
bool markdown_item_scan_a(const std::vector<std::size_t>& line_indices, const std::vector<TextLine>& lines,
                          float size);
bool markdown_item_scan_b(const std::vector<std::size_t>& line_indices, const std::vector<TextLine>& lines,
                          float size);
std::string first_chars(std::string_view text, std::size_t n);
bool has_descent(const std::vector<std::uint32_t>& values);

// Tables.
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
struct Triplet {
  float x = 0, y1 = 0, y2 = 0;
};
bool float_triplet_scan(const std::vector<Triplet>& candidates, float b0, float b1, float b2, float b3,
                        const std::vector<Triplet>& taken);
float heuristic_table_metric(const std::vector<std::vector<TextItem>>& rows, const std::vector<bool>& flagged,
                             RowRange range);
std::size_t rect_table_iter_helper(const std::vector<CellRows>& row_lists);
using SpanList = std::vector<std::pair<float, float>>;
// The spans of a segment's records, sorted (NaN-safe, by start then end).
SpanList collect_sorted_spans(const SpanList& records);
// The sorted span list of the segment with the fewest spans; the first wins a tie.
std::optional<SpanList> segment_list_collect(const std::vector<SpanList>& segments);
std::optional<float> min_item_left(const std::vector<std::pair<float, TextItem>>& run);
std::optional<float> max_item_right(const std::vector<std::pair<float, TextItem>>& run);

}  // namespace pagesift
