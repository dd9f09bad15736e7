// One worksheet as the workbook readers collect it, and the step they share
// that turns it into at most one table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::sheets {

inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

constexpr std::uint64_t cell_key(std::uint32_t row, std::uint32_t col) {
  return (static_cast<std::uint64_t>(row) << 32) | col;
}

struct CheckboxControl {
  std::string label;
  bool checked = false;
  friend bool operator==(const CheckboxControl&, const CheckboxControl&) = default;
};

struct MergeRange {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
};

using CheckboxMap = std::unordered_map<std::uint64_t, std::vector<CheckboxControl>>;

struct SheetContent {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hidden_columns;
  std::vector<MergeRange> merges;
  // Cell texts in the order they were read (key: cell_key(row, col)); a later
  // text for a position replaces an earlier one.
  std::vector<std::pair<std::uint64_t, std::string>> cells;
  void set(std::uint32_t row, std::uint32_t col, std::string text) {
    if (text.empty()) return;
    cells.emplace_back(cell_key(row, col), std::move(text));
    if (cells.size() >= compact_at) compact();
  }
  // Sorts by position and keeps the last text of each; a stream rewriting
  // the same cells cannot grow the list without bound.
  void compact();
  std::size_t compact_at = 1 << 20;
  CheckboxMap checkboxes;
  std::unordered_set<std::uint32_t> hidden_rows;
};

// The text of every cell a workbook places, charged against one budget so
// that formats which multiply a cell's text cannot grow memory without bound.
class CellTextBudget {
 public:
  ImportResult<void> charge(std::size_t bytes);
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t used_ = 0;
};

// Stores a non-empty text (replacing an earlier one), charged to the budget.
ImportResult<void> set_cell_text(SheetContent& sheet, CellTextBudget& budget, std::uint32_t row,
                                 std::uint32_t col, std::string text);

// What building a sheet's table left out, for the reader's warnings.
struct SheetNotes {
  bool content_hidden = false;       // there was content, all of it hidden
  bool content_rows_hidden = false;  // ... and all of it in hidden rows
  std::uint64_t rows_closed = 0;     // empty rows taken out of long runs
  std::uint64_t columns_closed = 0;
};

// Runs of more empty rows (or columns) than this between content are closed
// up, so that what is written follows what is filled, not the sheet's extent.
inline constexpr std::uint32_t kLongestEmptyRun = 100;

// None when the sheet has nothing to show; errors are the grid and merge limits.
ImportResult<std::optional<model::Table>> build_sheet_table(SheetContent sheet, std::uint64_t& grid_count,
                                                            SheetNotes* notes = nullptr);

// Builds one sheet's table and appends it (after its heading when
// `headings`). A sheet over the grid or merge limits is left out with a
// warning naming it and the limit; the first such error is kept in
// `over_limit` for a workbook that ends with nothing else to show.
void add_sheet(model::Document& doc, SheetContent sheet, std::uint64_t& grid_count, bool headings,
               const std::string& name, std::optional<ImportError>& over_limit);

// The error of a workbook whose only content was over a limit, if any.
std::optional<ImportError> nothing_left_error(const model::Document& doc,
                                              std::optional<ImportError>& over_limit);

// Cell contents by position while a table is built: a list sorted once,
// and beside it the few entries that merges moved to new places.
class CellContent {
 public:
  struct Entry {
    std::uint64_t key;
    model::Inlines inl;
    bool live;
  };
  void reserve(std::size_t n) { items_.reserve(n); }
  void add(std::uint64_t key, model::Inlines inl) { items_.push_back({key, std::move(inl), true}); }
  void sort();
  std::optional<model::Inlines> take(std::uint64_t key);
  void put(std::uint64_t key, model::Inlines inl);
  // The live entries in key order.
  std::vector<Entry> release();

 private:
  Entry* find(std::uint64_t key);
  std::vector<Entry> items_;
  std::map<std::uint64_t, model::Inlines> moved_;
};

bool relocate_merge_anchor(const std::vector<std::uint32_t>& hidden_rows,
                           const std::vector<std::uint32_t>& hidden_cols, CellContent& content,
                           const MergeRange& merge);

// The BIFF error codes shared by the binary readers.
std::optional<std::string_view> cell_error_text(std::uint8_t code);

// The 30-bit packed numbers of the binary formats.
double decode_rk(std::uint32_t r);

// Appends the level-2 heading (when `headings`) and the table of one sheet.
void append_sheet_blocks(model::Blocks& out, bool headings, const std::string& name, model::Table table);

// A cell's A1-style reference ("B3").
std::string cell_reference(std::uint32_t row, std::uint32_t col);

// Up to `cap` items joined with ", ", then the number of the rest.
std::string listed_items(const std::vector<std::string>& items, std::size_t cap = 10);

// When a workbook shows nothing and hidden sheets were left out, the
// document says so; an empty output must not look like an empty workbook.
void warn_hidden_sheets_left_out(model::Document& doc, const std::vector<std::string>& hidden,
                                 std::size_t visible_count);

}  // namespace folivex::formats::sheets
