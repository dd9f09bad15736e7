// Builds table grids from cells pushed in reading order with their spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::tables {

struct GridPos {
  std::size_t row = 0;
  std::size_t col = 0;
  friend bool operator==(const GridPos&, const GridPos&) = default;
};

struct GridPosHash {
  std::size_t operator()(const GridPos& p) const noexcept {
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(p.row) << 32) ^
                                      static_cast<std::uint64_t>(p.col) ^
                                      (static_cast<std::uint64_t>(p.row) >> 32));
  }
};

class TableBuilder {
 public:
  explicit TableBuilder(bool keep_covered_rows = false) : keep_covered_rows_(keep_covered_rows) {}

  // Readers start each row themselves.
  void start_row() { rows_.emplace_back(); }
  std::vector<model::TableRow>& rows() { return rows_; }
  std::uint64_t expansion() const { return expansion_; }
  bool keep_covered_rows() const { return keep_covered_rows_; }

  // Charges colspan x rowspan - 1 against max_expansion (spans of 0 read as 1).
  std::expected<void, ImportError> push_table_cell(model::Blocks blocks, std::uint32_t colspan,
                                                   std::uint32_t rowspan);
  // Fills the next position: a covered slot when a span claims it (true),
  // else a filler cell without blocks and with spans 0 (false).
  bool push_empty_slot();

  // Places the remaining claims, trims trailing empty rows and clamps spans.
  model::Table finish() &&;

 private:
  std::vector<model::TableRow> rows_;
  std::unordered_map<GridPos, GridPos, GridPosHash> claimed_;
  std::uint64_t expansion_ = 0;
  bool keep_covered_rows_ = false;
};

inline std::expected<void, ImportError> push_table_cell(TableBuilder& b, model::Blocks blocks,
                                                        std::uint32_t colspan, std::uint32_t rowspan) {
  return b.push_table_cell(std::move(blocks), colspan, rowspan);
}
inline bool push_empty_slot(TableBuilder& b) { return b.push_empty_slot(); }
// Other readers' names for the same step.
inline bool push_covered_cell(TableBuilder& b) { return b.push_empty_slot(); }
inline bool push_covered_slot(TableBuilder& b) { return b.push_empty_slot(); }

// Consumes the builder; the grid with header-row count 0.
inline model::Table finish_table_grid(TableBuilder&& b) { return std::move(b).finish(); }
// As finish_table_grid; the table block carries `flag`.
model::Table place_table_grid(TableBuilder&& b, std::uint8_t flag);

// Rows of plain cells, each cell spanning one position.
model::Table table_from_rows(std::vector<std::vector<model::Blocks>> rows, std::size_t header_rows);
inline model::Table place_spanless_cells(std::vector<std::vector<model::Blocks>> rows,
                                         std::size_t header_rows) {
  return table_from_rows(std::move(rows), header_rows);
}

// ---------------------------------------------------------------- header rows

enum class CellValueKind : std::uint8_t { Blank, Number, Boolean, Date, Text };

CellValueKind classify_cell_value(std::string_view text);
std::size_t count_numeric_parts(std::string_view text, std::string_view separators);
std::vector<std::string> row_cell_texts(const model::TableRow& row);
// The number of header rows of a finished grid: the declared count clipped
// to the rows, else 0 or 1 inferred from the cell texts.
std::size_t header_row_count(const std::vector<model::TableRow>& rows, std::size_t declared);
// The inferred count (0 or 1) for rows of one-position cells given by their
// texts: the first row and the rows after it that the decision samples.
std::size_t header_row_count_of_texts(const std::vector<std::vector<std::string>>& rows);
inline std::size_t finish_table(const std::vector<model::TableRow>& rows, std::size_t declared) {
  return header_row_count(rows, declared);
}

// ---------------------------------------------------------------- cell boundaries

struct BoundaryCell {
  model::Blocks blocks;
  std::int64_t right_edge = 0;
  bool h_merge_first = false;
  bool h_merge_cont = false;
  bool v_merge_first = false;
  bool v_merge_cont = false;
};

struct BoundaryRow {
  std::vector<BoundaryCell> cells;
  bool header = false;
};

// Derives one column grid from the cells' right edges and builds the table;
// no block when no row is left.
std::expected<std::optional<model::Block>, ImportError> assemble_row_table(std::vector<BoundaryRow> rows);

}  // namespace folivex::tables
