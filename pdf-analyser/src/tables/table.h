#pragma once
// The table record every detector produces, its contents-list test, and the
// text helpers the detectors share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::tables {

using CellRows = std::vector<std::vector<std::string>>;

// An emphasis asterisk inside a cell's text (a noncharacter, U+FDD0, which
// no document text holds): the formatter writes it as markup, where a "*"
// of the text is escaped.
inline constexpr std::string_view kCellEmphasisMark = "\xEF\xB7\x90";

// A link over a run of one cell's text: `text` in cell (row, col) links to
// `target`. The cells keep their plain text, which the table checks read;
// only the writer puts the link markup in.
struct CellLink {
  std::size_t row = 0, col = 0;
  std::string text, target;
};

// The detector that proposed a table. The table phase's arbiter weighs a
// candidate by it: a grid the file draws or tags is evidence of its own, a
// table read from the alignment of text, or from shading that draws no cell
// edges, has to show it in its rows.
enum class TableSource : std::uint8_t {
  Unknown,
  Tagged,          // the structure tree's table elements
  RectGrid,        // cell rectangles whose edges make a grid
  RowStripes,      // one shaded band a row, columns from the text
  StackedBoxes,    // a column of equal boxes
  MergedClusters,  // cell backgrounds of several clusters read together
  CellRects,       // the forgiving last try on rectangles no other strategy read
  ChartCluster,    // a grid inside a chart-like cluster
  RuledLines,      // drawn rules around and between cells
  HeaderRule,      // a rule under the header row alone
  HintGrid,        // columns from rectangles' left edges
  TextAlignment,   // words aligned in columns, nothing drawn
  Columns,         // column blocks side by side
  RepeatedHeader,  // a neighbouring page's table header repeated
};

struct Table {
  std::vector<float> columns;  // x positions, ascending
  std::vector<float> rows;     // y positions, top first
  CellRows cells;
  std::vector<std::size_t> item_indices;
  bool is_toc = false;
  // The file gives the rows (tagged rows, or drawn cells that span rows): a
  // row with empty cells is a row of its own, not a wrapped line of the one above.
  bool given_rows = false;
  std::vector<CellLink> links;
  TableSource source = TableSource::Unknown;
};

// A short name of the detector, for the debug log.
std::string_view table_source_name(TableSource source);

Table make_table(std::vector<float> columns, std::vector<float> rows, CellRows cells,
                 std::vector<std::size_t> item_indices);

// Whether the cells read as a table of contents or an index.
bool assess_table_cells(const CellRows& cells);
bool is_inline_leader_index(const CellRows& cells);
std::optional<std::uint32_t> parse_page_ref(std::string_view text);
std::optional<std::uint32_t> roman_value(std::string_view text);

// Text vocabulary: Unicode white space trimming, letters, words.
std::string_view trim(std::string_view s);
std::vector<char32_t> code_points(std::string_view s);
bool is_letter(char32_t c);
bool has_letter(std::string_view s);
std::vector<std::string_view> words(std::string_view s);

// Cell text of items in reading order (script runs wrapped in sup/sub markup).
std::string join_cell_text(const std::vector<const TextItem*>& items);

}  // namespace pagesift::tables
