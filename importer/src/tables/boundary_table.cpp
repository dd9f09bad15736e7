/*
 * Builds a table block from rows whose cells are described only by their right edges. Edges are
 * first made increasing within each row, then those of the whole table are pooled into one column
 * grid, and cells are placed on it with horizontal merges folded in. Vertical merges are resolved
 * before anything is passed to TableBuilder, because a head cell is pushed with its final rowspan.
 */
#include <algorithm>
#include <limits>
#include <map>

#include "tables/table_builder.h"

namespace folivex::tables {

namespace {

// Edge positions come straight from the file; all arithmetic on them
// saturates at the ends of the signed range instead of overflowing.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A sum can only overflow in the direction of b, so the sign of b picks the end.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}

// a - b > 10 without overflow.
bool more_than_10_above(std::int64_t a, std::int64_t b) {
  return static_cast<__int128>(a) - static_cast<__int128>(b) > 10;
}

// A cell on the column grid, covering the half-open slot range [start, end).
struct Placed {
  model::Blocks blocks;
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint32_t rowspan = 1;
  bool v_first = false;
  bool v_cont = false;
};

}  // namespace

std::expected<std::optional<model::Block>, ImportError> assemble_row_table(std::vector<BoundaryRow> rows) {
  std::size_t declared = 0;
  while (declared < rows.size() && rows[declared].header) ++declared;

  // An edge that does not advance is moved just past its predecessor: 100, 80 becomes 100, 101. At
  // kMax it stays put.
  for (BoundaryRow& row : rows) {
    std::int64_t prev = kMin;
    bool first = true;
    for (BoundaryCell& cell : row.cells) {
      // The first edge is always greater than the smallest value, except the
      // smallest value itself, which then becomes prev + 1 below.
      if (!(cell.right_edge > prev) || (first && cell.right_edge == kMin)) {
        cell.right_edge = first ? sat_add(kMin, 1) : sat_add(prev, 1);
      }
      prev = cell.right_edge;
      first = false;
    }
  }

  std::vector<std::int64_t> all;
  for (const BoundaryRow& row : rows) {
    for (const BoundaryCell& cell : row.cells) all.push_back(cell.right_edge);
  }
  std::sort(all.begin(), all.end());
  std::vector<std::int64_t> grid;
  for (std::int64_t e : all) {
    if (grid.empty() || more_than_10_above(e, grid.back())) grid.push_back(e);
  }

  std::vector<std::vector<Placed>> placed(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto& cells = rows[r].cells;
    std::size_t end = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      BoundaryCell& cell = cells[i];
      model::Blocks blocks = std::move(cell.blocks);
      std::int64_t edge = cell.right_edge;
      // The merged cell keeps the first cell's vertical flags but ends at the last continuation's
      // edge.
      if (cell.h_merge_first) {
        while (i + 1 < cells.size() && cells[i + 1].h_merge_cont) {
          ++i;
          for (model::Block& b : cells[i].blocks) blocks.push_back(std::move(b));
          cells[i].blocks.clear();
          edge = cells[i].right_edge;
        }
      }
      std::size_t g = 1;
      if (!grid.empty()) {
        const std::int64_t limit = sat_add(edge, -10);
        g = 1 + static_cast<std::size_t>(std::lower_bound(grid.begin(), grid.end(), limit) - grid.begin());
      }
      const std::size_t start = end;
      // Edges sharing a grid line still get one slot each, so a row may run past the grid.
      end = std::max(start + 1, g);
      placed[r].push_back(Placed{std::move(blocks), start, end, 1, cell.v_merge_first, cell.v_merge_cont});
    }
  }

  using Range = std::pair<std::size_t, std::size_t>;
  using Head = std::pair<std::size_t, std::size_t>;
  // Maps the slot ranges of the row above to the cell heading their merge. Only an identical range
  // continues it.
  std::map<Range, Head> previous;
  std::vector<std::vector<bool>> matched(rows.size());
  for (std::size_t r = 0; r < placed.size(); ++r) {
    std::map<Range, Head> current;
    matched[r].assign(placed[r].size(), false);
    for (std::size_t s = 0; s < placed[r].size(); ++s) {
      Placed& p = placed[r][s];
      const Range range{p.start, p.end};
      if (p.v_cont) {
        if (auto it = previous.find(range); it != previous.end()) {
          Placed& head = placed[it->second.first][it->second.second];
          if (head.rowspan < UINT32_MAX) ++head.rowspan;
          // Passing on the original head lets a merge over three rows reach rowspan 3 on its top
          // cell.
          current[range] = it->second;
          matched[r][s] = true;
          continue;
        }
        // With no head above, the cell is output as an ordinary one.
        p.v_cont = false;
      }
      if (p.v_first) current[range] = Head{r, s};
    }
    previous = std::move(current);
  }

  TableBuilder builder(false);
  for (std::size_t r = 0; r < placed.size(); ++r) {
    builder.start_row();
    for (std::size_t s = 0; s < placed[r].size(); ++s) {
      Placed& p = placed[r][s];
      if (matched[r][s]) {
        // Slots under a rowspan are still filled, one per grid column.
        for (std::size_t c = p.start; c < p.end; ++c) builder.push_empty_slot();
        continue;
      }
      const std::size_t span = p.end - p.start;
      const auto colspan = static_cast<std::uint32_t>(std::min<std::size_t>(span, UINT32_MAX));
      if (auto res = builder.push_table_cell(std::move(p.blocks), colspan, p.rowspan); !res) {
        return std::unexpected(res.error());
      }
    }
  }
  model::Table table = std::move(builder).finish();
  if (table.rows.empty()) return std::optional<model::Block>{};
  table.header_rows = header_row_count(table.rows, declared);
  return std::optional<model::Block>{model::Block{std::move(table)}};
}

}  // namespace folivex::tables
