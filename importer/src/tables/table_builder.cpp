/*
 * Builds a table grid from cells that arrive in reading order. A cell with spans records the
 * further positions it covers in claimed_, and later pushes or finish turn those claims into
 * covered slots pointing back to the cell. Pushes go into the last row, so a row has to be started
 * before its cells; the first one is started on demand. finish settles open claims, drops trailing
 * empty rows and fits the spans to what is left.
 */
#include "tables/table_builder.h"

#include <algorithm>
#include <limits>
#include <map>

#include "base/log.h"
#include "importer/limits.h"

namespace folivex::tables {

using model::Blocks;
using model::CellSlot;
using model::CoveredSlot;
using model::Table;
using model::TableRow;
using model::TableSlot;

std::expected<void, ImportError> TableBuilder::push_table_cell(Blocks blocks, std::uint32_t colspan,
                                                               std::uint32_t rowspan) {
  std::uint64_t c = std::max<std::uint32_t>(colspan, 1);
  std::uint64_t r = std::max<std::uint32_t>(rowspan, 1);
  const std::uint64_t extra = c * r - 1;  // u32 x u32 fits in 64 bits
  // Stops at the maximum instead of wrapping. A failed push keeps its charge, so later pushes fail
  // as well, and the check comes before the claim loops so that a huge span cannot fill claimed_.
  expansion_ = (expansion_ > UINT64_MAX - extra) ? UINT64_MAX : expansion_ + extra;
  if (expansion_ > kImportLimits.max_expansion) {
    return std::unexpected(
        ImportError::resource_limit("max_expansion", "table span expansion exceeds the content budget"));
  }
  if (rows_.empty()) rows_.emplace_back();
  const std::size_t row = rows_.size() - 1;
  TableRow& cur = rows_.back();
  if (claimed_.empty() && c == 1 && r == 1) {
    cur.emplace_back(CellSlot{std::move(blocks), 1, 1});
    return {};
  }
  // Covered positions come first: under a cell with rowspan 2 in column 0, the next row's first
  // cell lands in column 1.
  for (auto it = claimed_.find({row, cur.size()}); it != claimed_.end();
       it = claimed_.find({row, cur.size()})) {
    const GridPos origin = it->second;
    claimed_.erase(it);
    cur.emplace_back(CoveredSlot{origin.row, origin.col});
  }
  const std::size_t col = cur.size();
  // Cuts the width at the first claimed column: with col + 2 claimed, a colspan of 3 becomes 2.
  // The height is then cut for this narrowed width, so no position gets two origins.
  for (std::uint64_t a = 1; a < c; ++a) {
    if (claimed_.contains({row, col + a})) {
      c = a;
      break;
    }
  }
  for (std::uint64_t d = 1; d < r; ++d) {
    bool hit = false;
    for (std::uint64_t i = 0; i < c && !hit; ++i) hit = claimed_.contains({row + d, col + i});
    if (hit) {
      r = d;
      break;
    }
  }
  cur.emplace_back(CellSlot{std::move(blocks), static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)});
  for (std::uint64_t i = 0; i < r; ++i) {
    for (std::uint64_t j = 0; j < c; ++j) {
      if (i == 0 && j == 0) continue;
      claimed_[{row + i, col + j}] = GridPos{row, col};
    }
  }
  return {};
}

bool TableBuilder::push_empty_slot() {
  if (rows_.empty()) rows_.emplace_back();
  const std::size_t row = rows_.size() - 1;
  TableRow& cur = rows_.back();
  if (auto it = claimed_.find({row, cur.size()}); it != claimed_.end()) {
    const GridPos origin = it->second;
    claimed_.erase(it);
    cur.emplace_back(CoveredSlot{origin.row, origin.col});
    return true;
  }
  // Spans of 0 tell a filler from a real cell, and the clamping in finish leaves them 0.
  cur.emplace_back(CellSlot{{}, 0, 0});
  return false;
}

namespace {

// Blank paragraphs count as empty, other blocks as content; a covered slot keeps its row only if
// keep_covered is set.
bool slot_empty(const TableSlot& s, bool keep_covered) {
  if (std::holds_alternative<CoveredSlot>(s)) return !keep_covered;
  for (const model::Block& b : std::get<CellSlot>(s).blocks) {
    const auto* p = b.get_if<model::Paragraph>();
    if (p == nullptr || !model::inlines_blank(p->inlines)) return false;
  }
  return true;
}

}  // namespace

Table TableBuilder::finish() && {
  // Claims left in existing rows, row by row and column by column.
  std::map<std::size_t, std::vector<std::pair<std::size_t, GridPos>>> by_row;
  for (const auto& [pos, origin] : claimed_) {
    // A claim in a row that was never started is dropped; the clamping below shortens the span to
    // match.
    if (pos.row < rows_.size()) by_row[pos.row].emplace_back(pos.col, origin);
  }
  claimed_.clear();
  for (auto& [row, claims] : by_row) {
    std::sort(claims.begin(), claims.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TableRow& r = rows_[row];
    for (const auto& [col, origin] : claims) {
      // Going left to right, gaps are filled first: a row of 1 slot with a claim at column 3 gets
      // fillers at 1 and 2.
      if (r.size() > col) continue;
      while (r.size() < col) r.emplace_back(CellSlot{{}, 0, 0});
      r.emplace_back(CoveredSlot{origin.row, origin.col});
    }
  }
  while (!rows_.empty()) {
    const TableRow& last = rows_.back();
    const bool empty = std::all_of(last.begin(), last.end(),
                                   [this](const TableSlot& s) { return slot_empty(s, keep_covered_rows_); });
    if (!empty) break;
    rows_.pop_back();
  }
  const std::size_t n = rows_.size();
  for (std::size_t i = 0; i < n; ++i) {
    TableRow& r = rows_[i];
    const std::size_t len = r.size();
    for (std::size_t j = 0; j < len; ++j) {
      if (auto* cell = std::get_if<CellSlot>(&r[j])) {
        // Runs after the trimming, so a rowspan that reached into a dropped row is shortened. A
        // colspan of 3 at column 2 of a 4-slot row becomes 2.
        cell->colspan = static_cast<std::uint32_t>(std::min<std::uint64_t>(cell->colspan, len - j));
        cell->rowspan = static_cast<std::uint32_t>(std::min<std::uint64_t>(cell->rowspan, n - i));
      }
    }
  }
  Table t;
  t.rows = std::move(rows_);
  t.flag = keep_covered_rows_ ? 1 : 0;
  return t;
}

Table place_table_grid(TableBuilder&& b, std::uint8_t flag) {
  Table t = std::move(b).finish();
  t.flag = flag;
  return t;
}

Table table_from_rows(std::vector<std::vector<Blocks>> rows, std::size_t header_rows) {
  TableBuilder b(false);
  b.rows().reserve(rows.size());
  for (auto& row : rows) {
    b.start_row();
    TableRow& cur = b.rows().back();
    cur.reserve(row.size());
    for (Blocks& cell : row) {
      // 1 x 1 cells cost nothing and claim nothing.
      if (!b.push_table_cell(std::move(cell), 1, 1)) {
        ostrel::base::log(ostrel::base::LogLevel::Error, "folivex::tables",
                          "span-less placement cannot exceed the expansion budget");
      }
    }
  }
  rows.clear();
  Table t = std::move(b).finish();
  t.header_rows = header_rows;
  return t;
}

}  // namespace folivex::tables
