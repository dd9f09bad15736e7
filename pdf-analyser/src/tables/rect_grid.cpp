// Cell-rectangle grids and row-stripe tables.
#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "lib/shared_text.h"
#include "tables/grid.h"
#include "tables/rect_log.h"
#include "tables/rect_measures.h"
#include "tables/rect_strategies.h"

namespace pagesift::tables {
namespace {

std::uint32_t saturating_u32(std::size_t v) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<float> sorted_desc(std::vector<float> v) {
  // The swapped arguments give descending order.
  std::stable_sort(v.begin(), v.end(), [](float a, float b) { return float_total_less(b, a); });
  return v;
}

// Pools the bottom and top of each rectangle, so edges shared by stacked rows fall together. The
// result is in the ascending order of the clustering, and callers that need rows from the top down
// must reverse it.
std::vector<float> y_edges(const std::vector<CellRect>& rects) {
  std::vector<float> ys;
  for (const auto& r : rects) {
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
  }
  return cluster_positions(std::move(ys), 6.0f);
}

// Tells the caller that another attempt without page backgrounds may help. Final rules that out.
struct Retryable {};
struct Final {};
using GridFillOutcome = std::variant<Table, Final, Retryable>;

bool column_has_text(const CellRows& cells, std::size_t c) {
  // Rows may be shorter than the grid; a missing cell counts as empty.
  return std::any_of(cells.begin(), cells.end(),
                     [&](const auto& row) { return c < row.size() && !trim(row[c]).empty(); });
}

// The first index in [0, n) where `pred` fails, for a `pred` that holds on a
// prefix: found by bisection.
template <class Pred>
std::size_t prefix_end(std::size_t n, Pred pred) {
  // Throughout the loop pred holds for each index below lo and fails from hi on. The result is n
  // when pred never fails, and 0 for an empty range.
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Columns [first, end) that a rectangle spans within the 6-point tolerance; the
// tests are monotone along the ascending edges, so bisection finds the same cells
// as testing every column.
std::pair<std::size_t, std::size_t> spanned_columns(const CellRect& r, const std::vector<float>& ce) {
  // Needs at least one edge, or the subtraction wraps. With edges 0, 100, 200 and 300, a rectangle
  // from 98 to 202 gives first = 1 and end = 2, so it spans only the middle column.
  const std::size_t cols = ce.size() - 1;
  const std::size_t first = prefix_end(cols, [&](std::size_t c) { return !(r.x <= ce[c] + 6); });
  const std::size_t end = prefix_end(cols, [&](std::size_t c) { return r.x + r.width >= ce[c + 1] - 6; });
  // When no column is spanned, end can fall below first; raising it gives an empty range, so loops
  // and differences over it stay valid.
  return {first, std::max(first, end)};
}

// Rows [first, end) along the descending edges for which `below(r)` is false
// for a prefix and `above(r)` true for a prefix.
template <class Above, class Below>
std::pair<std::size_t, std::size_t> row_range(std::size_t rows, Above above, Below below) {
  // The edges descend, so row 0 is the topmost. The first search skips rows above the rectangle,
  // and the second finds where the rows below it begin.
  const std::size_t first = prefix_end(rows, [&](std::size_t r) { return !below(r); });
  const std::size_t end = prefix_end(rows, above);
  return {first, std::max(first, end)};
}

// The first and the last row that a rectangle overlaps by more than 6.
std::pair<std::optional<std::size_t>, std::optional<std::size_t>> overlapped_rows(
    const CellRect& r, const std::vector<float>& re) {
  // Only rows that reach into the rectangle can overlap it by more than 6.
  const auto [lo, hi] = row_range(
      re.size() - 1, [&](std::size_t row) { return re[row] > r.y; },
      [&](std::size_t row) { return re[row + 1] < r.y + r.height; });
  std::optional<std::size_t> first, last;
  for (std::size_t row = lo; row < hi; ++row) {
    // Row r lies between re[r + 1] and re[r]. With edges 300, 200 and 100, a rectangle from 150 to
    // 300 overlaps the rows by 100 and 50, so both count. Starting at 195 it reaches only 5 into
    // the second row, which is then left out.
    const float overlap = std::max(0.0f, std::min(r.y + r.height, re[row]) - std::max(r.y, re[row + 1]));
    if (overlap > 6) {
      if (!first) first = row;
      last = row;
    }
  }
  return {first, last};
}

// Returns whether a rectangle spanned rows.
bool merge_spanned_cells(CellRows& cells, const std::vector<float>& ce, const std::vector<float>& re,
                         const std::vector<CellRect>& rects, const std::vector<bool>& excluded) {
  bool spanned = false;
  // Column ranges do not depend on the column being merged, so they are worked out once per
  // rectangle, before the loops.
  std::vector<std::pair<std::size_t, std::size_t>> spans(rects.size());
  for (std::size_t k = 0; k < rects.size(); ++k) spans[k] = spanned_columns(rects[k], ce);
  // Merging works down one column at a time: a rectangle over two columns and three rows yields
  // two joined cells, side by side. A later rectangle in the list sees the cells as earlier ones
  // left them.
  for (std::size_t c = 0; c + 1 < ce.size(); ++c) {
    for (std::size_t k = 0; k < rects.size(); ++k) {
      const auto& r = rects[k];
      if (excluded[k] || c < spans[k].first || c >= spans[k].second) continue;
      const auto [first, last] = overlapped_rows(r, re);
      // Text is joined only if the rectangle overlaps two or more rows; a cell of a single row
      // stays as it is.
      if (!first || !(*first < *last)) continue;
      std::string joined;
      for (std::size_t row = *first; row <= *last; ++row) {
        const auto t = trim(cells[row][c]);
        if (!t.empty()) {
          append_wrapped(joined, t);
        }
        // Clearing comes after the append, as it would lose the text. The first row is not cleared
        // because the joined text replaces it below.
        if (row != *first) cells[row][c].clear();
      }
      cells[*first][c] = std::move(joined);
      spanned = true;
    }
  }
  return spanned;
}

// A wide grid drawn cell by cell: a header drawn over several grid cells (a
// span of rows or columns) holds one text, set in its top-left cell. Only
// a rectangle that alone covers each of its cells and does not run the whole
// width (a row stripe) is such a cell. Returns whether one merged.
bool merge_drawn_spans(CellRows& cells, const std::vector<float>& ce, const std::vector<float>& re,
                       const std::vector<CellRect>& rects, const std::vector<bool>& excluded) {
  const std::size_t rows = re.size() - 1, cols = ce.size() - 1;
  struct Block {
    std::size_t c0, c1, r0, r1;  // [c0, c1) x [r0, r1)
  };
  std::vector<std::optional<Block>> blocks(rects.size());
  // Counts the rectangles over each cell, row by row: with 12 columns, row 2 and column 3 is entry
  // 27. The counts must be complete before any block is judged, hence the two passes.
  std::vector<std::uint32_t> cover(rows * cols, 0);
  for (std::size_t k = 0; k < rects.size(); ++k) {
    if (excluded[k]) continue;
    const auto& r = rects[k];
    const auto [c0, c1] = spanned_columns(r, ce);
    const auto [first, last] = overlapped_rows(r, re);
    if (c0 >= c1 || !first) continue;
    blocks[k] = Block{c0, c1, *first, *last + 1};
    for (std::size_t row = *first; row <= *last; ++row) {
      for (std::size_t c = c0; c < c1; ++c) ++cover[row * cols + c];
    }
  }
  bool merged = false;
  for (const auto& b : blocks) {
    // Skips a block of a single cell, which has nothing to join, and one that runs the full width.
    if (!b || (b->c1 - b->c0) * (b->r1 - b->r0) < 2 || b->c1 - b->c0 == cols) continue;
    // One other rectangle over any cell of the block is enough to prevent the merge. Blocks that
    // pass therefore share no cells, and the order in which they are merged does not matter.
    bool alone = true;
    for (std::size_t row = b->r0; row < b->r1 && alone; ++row) {
      for (std::size_t c = b->c0; c < b->c1 && alone; ++c) alone = cover[row * cols + c] == 1;
    }
    if (!alone) continue;
    std::string joined;
    for (std::size_t row = b->r0; row < b->r1; ++row) {
      for (std::size_t c = b->c0; c < b->c1; ++c) {
        const auto t = trim(cells[row][c]);
        if (!t.empty()) {
          append_wrapped(joined, t);
        }
        cells[row][c].clear();
      }
    }
    cells[b->r0][b->c0] = std::move(joined);
    // Only a block of two or more rows is reported. A header over several columns of one row is
    // joined too, but does not change the result.
    merged = merged || b->r1 - b->r0 >= 2;
  }
  return merged;
}

// Cells that some rectangle spans across and reaches into vertically (6 points of
// tolerance), counted with a summed-area table over each rectangle's cell range.
std::size_t count_filled_cells(const std::vector<CellRect>& rects, const std::vector<float>& ce,
                               const std::vector<float>& re) {
  const std::size_t cols = ce.size() - 1, rows = re.size() - 1;
  // The extra row and column hold the closing marks of rectangles that reach the last row or
  // column, so no write leaves the array.
  std::vector<std::int32_t> diff((rows + 1) * (cols + 1), 0);
  for (const auto& r : rects) {
    const auto [c0, c1] = spanned_columns(r, ce);
    const auto [r0, r1] = row_range(
        rows, [&](std::size_t row) { return r.y <= re[row] + 6; },
        [&](std::size_t row) { return r.y + r.height >= re[row + 1] - 6; });
    if (c0 >= c1 || r0 >= r1) continue;
    // Marks the four corners, so that the running sums below add 1 inside the range and 0 outside
    // it. Rows 0 to 1 and columns 1 to 2 give +1 at (0, 1), -1 at (0, 3), -1 at (2, 1) and +1 at
    // (2, 3).
    diff[r0 * (cols + 1) + c0] += 1;
    diff[r0 * (cols + 1) + c1] -= 1;
    diff[r1 * (cols + 1) + c0] -= 1;
    diff[r1 * (cols + 1) + c1] += 1;
  }
  std::size_t filled = 0;
  std::vector<std::int32_t> above(cols + 1, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    std::int32_t run = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      // above[c] sums the marks of column c down to this row, and run adds those sums from the
      // left. Run is then the number of rectangles over the cell, and a cell under several still
      // counts once.
      above[c] += diff[row * (cols + 1) + c];
      run += above[c];
      filled += run > 0 ? 1 : 0;
    }
  }
  return filled;
}

// Builds a table from the rectangle edges or says why it cannot. Entries of excluded match rects
// by index. A retry asks for more: half the rows with text instead of two, a higher share of
// filled cells, and no cell over 200 bytes.
GridFillOutcome grid_fill_table(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                std::uint32_t page, const std::vector<bool>& excluded, bool retry) {
  std::vector<float> xs, ys;
  for (std::size_t k = 0; k < rects.size(); ++k) {
    const auto& r = rects[k];
    // An excluded rectangle gives no x-edges and merges no cells, but its y-edges and the cells it
    // fills still count.
    if (!excluded[k]) {
      xs.push_back(r.x);
      xs.push_back(r.x + r.width);
    }
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
  }
  auto ce = cluster_positions(std::move(xs), 6.0f);
  auto re = sorted_desc(cluster_positions(std::move(ys), 6.0f));
  rect_log("  edges: {} x, {} y — grid {}x{}", ce.size(), re.size(), re.empty() ? 0 : re.size() - 1,
           ce.empty() ? 0 : ce.size() - 1);
  // Asks for two columns and three rows. It must come before the subtractions below, which would
  // wrap on an empty edge list.
  if (ce.size() < 3 || re.size() < 4) {
    rect_log("  rejected: {} x-edges, {} y-edges (need >=3, >=4)", ce.size(), re.size());
    return Final{};
  }
  const std::size_t cols = ce.size() - 1, rows = re.size() - 1;
  if (cols > 25) {
    rect_log("  rejected: {} columns > 25", cols);
    return Final{};
  }
  const std::size_t filled = count_filled_cells(rects, ce, re);
  const std::size_t total = rows * cols;
  // The share of cells under some rectangle, whether or not they hold text: 5 of 20 gives 0.25,
  // which is rejected. The share with text is measured separately, after merging.
  const float ratio = static_cast<float>(filled) / static_cast<float>(total);
  rect_log("  grid: {}x{} = {} cells, {} filled, ratio={:.2f}", rows, cols, saturating_u32(total), filled,
           ratio);
  if (ratio < 0.3f) {
    rect_log("  rejected: fill ratio {:.2f} < 0.30", ratio);
    return Final{};
  }
  auto g = fill_grid_cells(items, ce, re, page);
  // Under 11 columns, each rectangle over several rows joins its cells column by column. From 11
  // on, only blocks that cover their cells alone are joined. This runs before the counts below, so
  // cells emptied by a merge count as empty.
  const bool spans_rows = cols < 11 ? merge_spanned_cells(g.cells, ce, re, rects, excluded)
                                    : merge_drawn_spans(g.cells, ce, re, rects, excluded);
  if (g.item_indices.empty()) {
    rect_log("  rejected: no text items assigned to grid");
    return Final{};
  }
  const std::size_t nonempty_rows = nonempty_row_count(g.cells);
  const std::size_t need_rows = retry ? rows / 2 : 2;
  if (nonempty_rows < need_rows) {
    rect_log("  rejected: only {} non-empty rows (need {})", nonempty_rows, need_rows);
    // The only outcome that lets the caller try again; each other rejection is final.
    return Retryable{};
  }
  const std::size_t nonempty = nonempty_cell_count(g.cells);
  const float content = static_cast<float>(nonempty) / static_cast<float>(total);
  const float min_content = retry ? 0.4f : 0.25f;
  if (content < min_content) {
    rect_log("  rejected: content ratio {:.2f} < {:.2f} ({} non-empty / {} total)", content, min_content,
             nonempty, saturating_u32(total));
    return Final{};
  }
  if (retry) {
    const std::size_t longest = longest_cell_bytes(g.cells);
    if (longest > 200) {
      rect_log("  rejected: max cell length {} > 200 (likely paragraph text)", longest);
      return Final{};
    }
  }
  std::optional<std::size_t> first, last;
  for (std::size_t c = 0; c < cols; ++c) {
    if (column_has_text(g.cells, c)) {
      if (!first) first = c;
      last = c;
    }
  }
  // Text in a single column is no table, so the first and last filled columns must differ.
  if (!first || !(*first < *last)) {
    rect_log("  rejected: no content columns");
    return Final{};
  }
  // Empty columns at the sides are trimmed further down, but one between filled columns rejects
  // the grid.
  for (std::size_t c = *first; c <= *last; ++c) {
    if (!column_has_text(g.cells, c)) {
      rect_log("  rejected: interior column {} is completely empty", c);
      return Final{};
    }
  }
  auto columns = edge_midpoints(ce);
  // The column positions and each row are cut to the same range, so they still match by index.
  // With 6 columns, first = 1 and last = 4, four remain and two are logged as trimmed.
  if (*first != 0 || *last != cols - 1) {
    columns = std::vector<float>(columns.begin() + static_cast<std::ptrdiff_t>(*first),
                                 columns.begin() + static_cast<std::ptrdiff_t>(*last + 1));
    for (auto& row : g.cells) {
      row = std::vector<std::string>(row.begin() + static_cast<std::ptrdiff_t>(*first),
                                     row.begin() + static_cast<std::ptrdiff_t>(*last + 1));
    }
    rect_log("  trimmed {} empty outer columns ({}..={})", cols - (*last - *first + 1), *first, *last);
  }
  auto table =
      make_table(std::move(columns), edge_midpoints(re), std::move(g.cells), std::move(g.item_indices));
  // Every cell drawn on its own draws each row, too: a row of a lone label
  // is a row, not a wrapped line of the one above.
  table.given_rows = spans_rows || ratio >= 0.9f || g.spanning_rows;
  return table;
}

// Stripes of a table lie one under another; a fill around another one (a
// page's or a column's background behind a shaded code block) is no stripe.
std::vector<CellRect> without_backgrounds(const std::vector<CellRect>& rects) {
  // Compares each rectangle with all others, so the work grows with the square of their number.
  // The order of those kept does not change, and rectangles that merely overlap both stay.
  std::vector<CellRect> kept;
  for (const auto& o : rects) {
    const bool around = std::any_of(rects.begin(), rects.end(), [&](const CellRect& r) {
      // The area factor keeps a rectangle from counting as its own background, and two nearly
      // equal ones from removing each other. Around a stripe of 200 by 20, a fill needs an area
      // above 4800.
      return o.x <= r.x + 2 && o.y <= r.y + 2 && o.x + o.width >= r.x + r.width - 2 &&
             o.y + o.height >= r.y + r.height - 2 && o.width * o.height > 1.2f * r.width * r.height;
    });
    if (!around) kept.push_back(o);
  }
  return kept;
}

}  // namespace

std::optional<Table> detect_rect_grid_table(const std::vector<TextItem>& items,
                                            const std::vector<CellRect>& rects, std::uint32_t page) {
  // The first attempt uses every rectangle. Flags are used instead of erasing entries, so the
  // second attempt can still take y-edges from the excluded ones.
  std::vector<bool> excluded(rects.size(), false);
  auto first = grid_fill_table(items, rects, page, excluded, false);
  if (auto* t = std::get_if<Table>(&first)) return std::move(*t);
  if (std::holds_alternative<Final>(first)) return std::nullopt;
  const auto [min_x, max_r, min_y, max_t] = rect_bounds(rects);
  bool any = false;
  for (std::size_t k = 0; k < rects.size(); ++k) {
    const auto& r = rects[k];
    // A background starts near the origin and covers nearly the whole extent of the cluster: for
    // one of 600 by 800, at least 570 wide and 720 high.
    excluded[k] =
        r.x < 5 && r.y < 5 && r.width >= (max_r - min_x) * 0.95f && r.height >= (max_t - min_y) * 0.9f;
    any = any || excluded[k];
  }
  // The retry needs a rectangle to leave out and at least 12 distinct y-edges, that is 11 rows.
  if (!any || y_edges(rects).size() < 12) return std::nullopt;
  rect_log("  retrying without page-background rects");
  auto second = grid_fill_table(items, rects, page, excluded, true);
  if (auto* t = std::get_if<Table>(&second)) return std::move(*t);
  return std::nullopt;
}

std::size_t count_wordy_cells_in_column(const CellRows& cells, std::size_t column) {
  std::size_t n = 0;
  // A row too short to have the column adds nothing, and its missing cell is not read.
  for (const auto& row : cells) n += column < row.size() && words(row[column]).size() >= 6 ? 1 : 0;
  return n;
}

// Recognises a two-column grid in which one column is mostly empty and the other holds long text,
// as when outline numbers stand beside paragraphs. The row count is tested first because front()
// needs a row.
bool is_outline_continuation_shape(const CellRows& cells) {
  if (cells.size() < 4 || cells.front().size() != 2) return false;
  const auto cell_empty = [](const std::vector<std::string>& row, std::size_t c) {
    return c >= row.size() || trim(row[c]).empty();
  };
  const std::size_t filled = nonempty_row_count(cells);
  if (filled < 4) return false;
  std::size_t n0 = 0, n1 = 0;
  for (const auto& row : cells) {
    n0 += cell_empty(row, 0) ? 0 : 1;
    n1 += cell_empty(row, 1) ? 0 : 1;
  }
  // The column with fewer filled cells is the sparse one; on a tie it is column 0.
  const std::size_t sparse = n0 <= n1 ? 0 : 1, dense = 1 - sparse;
  const std::size_t sparse_n = sparse == 0 ? n0 : n1, dense_n = dense == 0 ? n0 : n1;
  // Shares are compared by multiplying, which avoids division. With 10 filled rows, 3 sparse and 9
  // dense cells pass, as 6 < 10 and 27 >= 20. At least five rows must then have only the dense
  // cell, and five dense cells must have six words or more.
  if (2 * sparse_n >= filled || 3 * dense_n < 2 * filled) return false;
  std::size_t only_dense = 0;
  for (const auto& row : cells) only_dense += cell_empty(row, sparse) && !cell_empty(row, dense) ? 1 : 0;
  if (2 * only_dense < filled) return false;
  return 2 * count_wordy_cells_in_column(cells, dense) >= dense_n;
}

bool has_prose_behind_stripes(const CellRows& cells) {
  std::size_t nonempty = 0, chars = 0, fragments = 0;
  std::vector<bool> marked;
  for (const auto& row : cells) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      const auto t = trim(row[c]);
      if (t.empty()) continue;
      ++nonempty;
      chars += char_count(t);
      // Ten words with a comma or full stop read as part of a sentence rather than as a table
      // entry.
      if (words(t).size() >= 10 && t.find_first_of(",.") != std::string_view::npos) {
        ++fragments;
        // The list grows only as far as the last column with a fragment, as rows may differ in
        // length.
        if (marked.size() <= c) marked.resize(c + 1, false);
        marked[c] = true;
      }
    }
  }
  const auto columns = std::count(marked.begin(), marked.end(), true);
  // The count is tested first, so the division never sees zero. The average is rounded down: 10
  // cells need 910 characters, and 909 give 90 and fail. Fragments in a single column are not
  // enough, so a table with one column of long descriptions is spared.
  return nonempty > 0 && chars / nonempty >= 91 && 2 * fragments >= nonempty && columns > 1;
}

// Takes the rows from the stripes and the columns from the text, since a stripe runs across the
// whole table and shows no column edges. Cheap tests on the rectangles come first, and the tests
// on the shape of the text last, when the cells are final.
std::optional<Table> detect_row_stripe_table(const std::vector<TextItem>& items,
                                             const std::vector<CellRect>& all_rects, std::uint32_t page) {
  const std::vector<CellRect> rects = without_backgrounds(all_rects);
  if (rects.size() < 3) return std::nullopt;
  std::vector<float> widths;
  for (const auto& r : rects) widths.push_back(r.width);
  const float median = median_of(widths);
  if (!(median > 200)) return std::nullopt;
  // Stripes have nearly the same width: with a median of 500, those from 450 to 550 count. The
  // share must exceed three quarters, so three out of four are not enough.
  const auto similar = std::count_if(rects.begin(), rects.end(), [&](const CellRect& r) {
    return std::fabs(r.width - median) <= 0.1f * median;
  });
  if (!(static_cast<float>(similar) / static_cast<float>(rects.size()) > 0.75f)) return std::nullopt;
  rect_log("  trying row-stripe detection ({} rects)", rects.size());
  auto re = y_edges(rects);
  if (re.size() < 4) {
    rect_log("  row-stripe rejected: only {} y-edges", re.size());
    return std::nullopt;
  }
  // Descending order puts the top row first. From here on, back() is the lowest edge and front()
  // the highest, as the text window below expects.
  re = sorted_desc(std::move(re));
  float left = INFINITY, right = -INFINITY;
  for (const auto& r : rects) {
    left = std::fmin(left, r.x);
    right = std::fmax(right, r.x + r.width);
  }
  // Only text within the stripes, with a small margin, shapes the columns; other text on the page
  // would blur them.
  const auto region = window_items(items, page, re.back() - 2, re.front() + 2, left - 5, right + 5);
  if (region.empty()) return std::nullopt;
  const auto columns = cluster_text_columns(region);
  if (columns.size() < 2) {
    rect_log("  row-stripe rejected: only {} columns from text clustering", columns.size());
    return std::nullopt;
  }
  auto ce = text_column_edges(region, columns);
  rect_log("  row-stripe grid: {}x{} ({} col edges, {} row edges)", re.size() - 1, columns.size(), ce.size(),
           re.size());
  auto g = fill_grid_cells(items, ce, re, page);
  if (g.item_indices.empty()) {
    rect_log("  row-stripe rejected: no items assigned");
    return std::nullopt;
  }
  const std::size_t rows_n = nonempty_row_count(g.cells);
  if (rows_n < 2) {
    rect_log("  row-stripe rejected: only {} non-empty rows", rows_n);
    return std::nullopt;
  }
  const std::size_t cols = ce.size() - 1;
  const float content =
      static_cast<float>(nonempty_cell_count(g.cells)) / static_cast<float>(g.cells.size() * cols);
  if (content < 0.4f) {
    rect_log("  row-stripe rejected: content ratio {:.2f} < 0.40", content);
    return std::nullopt;
  }
  const std::size_t longest = longest_cell_bytes(g.cells);
  const std::size_t limit = cols > 2 ? 2000 : 500;
  // A very long cell rejects the table only when fewer than four rows hold text. With more rows,
  // the prose checks further down decide.
  if (longest > limit && rows_n < 4) {
    rect_log("  row-stripe rejected: max cell length {} > {} (layout background, {} rows)", longest, limit,
             rows_n);
    return std::nullopt;
  }
  std::optional<std::size_t> first, last;
  for (std::size_t c = 0; c < cols; ++c) {
    if (column_has_text(g.cells, c)) {
      if (!first) first = c;
      last = c;
    }
  }
  if (!first || !(*first < *last)) return std::nullopt;
  for (std::size_t c = *first; c <= *last; ++c) {
    if (!column_has_text(g.cells, c)) {
      rect_log("  row-stripe rejected: interior column {} is empty", c);
      return std::nullopt;
    }
  }
  // Here the edges are cut, not the midpoints, so one more entry than columns is kept. With 5
  // columns, first = 1 and last = 3, edges 1 to 4 remain for three columns.
  if (*first != 0 || *last != cols - 1) {
    ce = std::vector<float>(ce.begin() + static_cast<std::ptrdiff_t>(*first),
                            ce.begin() + static_cast<std::ptrdiff_t>(*last + 2));
    for (auto& row : g.cells) {
      row = std::vector<std::string>(row.begin() + static_cast<std::ptrdiff_t>(*first),
                                     row.begin() + static_cast<std::ptrdiff_t>(*last + 1));
    }
  }
  // The outline check applies only to exactly two columns, so it must follow the trimming: a
  // third, empty column at the side would hide the shape.
  if (is_outline_continuation_shape(g.cells)) {
    rect_log("  row-stripe rejected: sparse outline/prose continuation shape");
    return std::nullopt;
  }
  if (has_dominant_prose_cell(g.cells)) {
    rect_log("  row-stripe rejected: dominant prose cell (chart/figure region over body text)");
    return std::nullopt;
  }
  if (has_prose_behind_stripes(g.cells)) {
    rect_log("  row-stripe rejected: prose fragments behind stripes");
    return std::nullopt;
  }
  // The density was measured before the outer columns were cut, so it describes the untrimmed
  // grid, while the column count is the final one.
  rect_log("  row-stripe table accepted: {}x{}, {:.0f}% density", re.size() - 1, ce.size() - 1,
           content * 100);
  return make_table(edge_midpoints(ce), edge_midpoints(re), std::move(g.cells), std::move(g.item_indices));
}

}  // namespace pagesift::tables
