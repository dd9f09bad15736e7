/*
 * Builds a table from the text columns that the layout analysis finds on a page, with no need for
 * drawn lines. The columns may first be split with the help of a header line; items are then
 * assigned to columns to find the row baselines, and text that runs vertically across rows is
 * taken out before a second assignment. What remains fills a grid, lone footnote signs are folded
 * into a neighbouring row, and a set of limits turns away running prose. Rows are kept from top to
 * bottom throughout, and the grid and its list of baselines must stay the same length.
 */
#include "tables/column_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "layout/layout.h"
#include "tables/heuristic_util.h"

namespace pagesift::tables {
namespace {

using heur::total_less;
using Columns = std::vector<std::pair<float, float>>;

constexpr std::string_view kTablesTarget = "pagesift::tables";
constexpr float kLineTol = 3.0f, kRowTol = 5.0f, kVerticalInset = 2.0f, kMarkerTol = 10.0f;

// Positive is the shared width, negative the gap between them. For a column from 100 to 200, an
// item at 190 with width 30 gives 10, and one starting at 210 gives -10.
float overlap(const std::pair<float, float>& col, const TextItem& it) {
  return std::min(col.second, it.x + it.width) - std::max(col.first, it.x);
}

// The one column the item overlaps positively, or none (no overlap, or several).
std::optional<std::size_t> single_column(const Columns& cols, const TextItem& it) {
  std::optional<std::size_t> found;
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (overlap(cols[c], it) > 0) {
      if (found) return std::nullopt;
      found = c;
    }
  }
  return found;
}

struct Assignment {
  std::vector<std::vector<TextLine>> lines;  // per column
  std::vector<float> rows;                   // descending
};

// `excluded` holds indexes into the whole item list, not into the page's items.
Assignment assign_column_lines(const Columns& cols, const std::vector<TextItem>& items, std::uint32_t page,
                               float row_tol, const std::set<std::size_t>& excluded) {
  std::vector<std::vector<TextItem>> per(cols.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || excluded.contains(i)) continue;
    std::size_t positive = 0, best = 0;
    float best_overlap = 0;
    for (std::size_t c = 0; c < cols.size(); ++c) {
      const float o = overlap(cols[c], it);
      if (o > 0) {
        ++positive;
        if (o > best_overlap) {
          best_overlap = o;
          best = c;
        }
      }
    }
    // An item over two or more columns, such as a title, is left out so that it adds no row.
    if (positive >= 2) continue;
    per[best].push_back(it);
  }
  Assignment a;
  for (auto& column_items : per) {
    a.lines.push_back(layout::order_region_items(std::move(column_items), {}, {}));
    for (const auto& line : a.lines.back()) {
      // The first line seen fixes a row's baseline, and later lines within the tolerance join it
      // without moving it. Columns are taken in order, so the earlier column decides.
      if (std::none_of(a.rows.begin(), a.rows.end(),
                       [&](float y) { return std::fabs(y - line.y) <= row_tol; })) {
        a.rows.push_back(line.y);
      }
    }
  }
  std::stable_sort(a.rows.begin(), a.rows.end(), [](float x, float y) { return total_less(y, x); });
  return a;
}

// Rows lie more than 5 apart, yet a baseline may be near two of them. The upper one wins: 104 goes
// to 108 rather than 100.
std::optional<std::size_t> matching_row(const std::vector<float>& rows, float baseline) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (std::fabs(baseline - rows[r]) <= kRowTol) return r;
  }
  return std::nullopt;
}

// One or two characters, all of them footnote signs, so "**" passes. The test works on code points
// because the daggers and the ordinal and degree signs take several bytes in UTF-8.
bool is_marker_text(std::string_view t) {
  const auto cps = code_points(t);
  if (cps.empty() || cps.size() > 2) return false;
  return std::all_of(cps.begin(), cps.end(), [](char32_t c) {
    return c == '#' || c == '*' || c == 'O' || c == 'o' || c == 0x2020 || c == 0x2021 || c == 0xBA ||
           c == 0xB0;
  });
}

}  // namespace

// Returns no table for fewer than four layout columns, counted before any header split.
std::optional<Table> detect_column_tables(const std::vector<TextItem>& items, std::uint32_t page) {
  Columns cols;
  for (const auto& r : layout::analyze_layout(items, page, false)) cols.emplace_back(r.box.x0, r.box.x1);
  if (cols.size() < 4) return std::nullopt;

  // A first line that fills every column may split one holding two of its words.
  std::vector<float> ys;
  for (const auto& it : items) {
    if (it.page == page) ys.push_back(it.y);
  }
  std::stable_sort(ys.begin(), ys.end(), [](float a, float b) { return total_less(b, a); });
  std::vector<float> distinct;
  for (float y : ys) {
    if (distinct.empty() || !(std::fabs(y - distinct.back()) <= kLineTol)) distinct.push_back(y);
  }
  // Only the top five lines may serve as the header.
  for (std::size_t k = 0; k < distinct.size() && k < 5; ++k) {
    const float y = distinct[k];
    std::vector<const TextItem*> band;
    for (const auto& it : items) {
      if (it.page == page && std::fabs(it.y - y) < kLineTol) band.push_back(&it);
    }
    // A line with fewer items than columns cannot fill them all.
    if (band.size() < cols.size()) continue;
    Columns next;
    bool split = false;
    for (const auto& [left, right] : cols) {
      std::vector<const TextItem*> in;
      for (const TextItem* it : band) {
        if (it->x >= left && it->x < right) in.push_back(it);
      }
      if (in.size() < 2) {
        next.emplace_back(left, right);
        continue;
      }
      std::vector<float> xs;
      for (const TextItem* it : in) xs.push_back(it->x);
      std::stable_sort(xs.begin(), xs.end(), total_less);
      const TextItem* first =
          *std::find_if(in.begin(), in.end(), [&](const TextItem* it) { return it->x == xs[0]; });
      // Cuts midway between the end of the first word and the start of the second. In a column
      // from 100 to 300, words at 110 (width 40) and 210 give (110 + 40 + 210) / 2 = 180, so the
      // parts are 100 to 180 and 180 to 300. Further words stay in the right part.
      const float at = (xs[0] + first->width + xs[1]) / 2;
      next.emplace_back(left, at);
      next.emplace_back(at, right);
      split = true;
    }
    if (split) {
      heur::debug(kTablesTarget, "column refinement: {} -> {} columns from header row at y={:.1f}",
                  cols.size(), next.size(), y);
      cols = std::move(next);
      // One header line settles the columns; later lines must not split them again.
      break;
    }
  }

  std::set<std::size_t> excluded;
  // This first pass supplies the row baselines that the search for vertical text needs.
  auto a = assign_column_lines(cols, items, page, kRowTol, excluded);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || !heur::is_vertical(it)) continue;
    // The inset of 2 points at both ends keeps an item from crossing a row that it barely reaches.
    const float lo = it.y + kVerticalInset, hi = it.y + it.height - kVerticalInset;
    const auto own = matching_row(a.rows, heur::baseline(it));
    std::size_t crossed = 0;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      if (own && r == *own) continue;
      if (a.rows[r] > lo && a.rows[r] < hi) ++crossed;
    }
    if (crossed >= 2) excluded.insert(i);
  }
  // The vertical items may have added rows of their own, so the rows are worked out anew without
  // them.
  if (!excluded.empty()) a = assign_column_lines(cols, items, page, kRowTol, excluded);
  if (layout::row_spacing_stats(a.lines, cols) || a.rows.size() < 3 || a.rows.size() > 40)
    return std::nullopt;

  std::vector<float> rows = a.rows;
  CellRows grid(rows.size(), std::vector<std::string>(cols.size()));
  std::vector<std::vector<const TextItem*>> previous(rows.size(), std::vector<const TextItem*>(cols.size()));
  std::vector<std::size_t> consumed;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || excluded.contains(i)) continue;
    const auto c = single_column(cols, it);
    const auto r = matching_row(rows, heur::baseline(it));
    // Text that has no single column or no row stays out of the grid and out of `consumed`, which
    // lists only the items the table has taken.
    if (!c || !r) continue;
    heur::join_items_text(grid[*r][*c], previous[*r][*c], it, it.text);
    consumed.push_back(i);
  }

  // Marker rows (a lone footnote sign) fold into the nearest row within 10.
  for (std::size_t r = 0; r < grid.size();) {
    std::size_t filled = 0, col = 0;
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      if (!trim(grid[r][c]).empty()) {
        ++filled;
        col = c;
      }
    }
    if (filled != 1 || !is_marker_text(trim(grid[r][col]))) {
      ++r;
      continue;
    }
    const float up = r > 0 ? std::fabs(rows[r - 1] - rows[r]) : INFINITY;
    const float down = r + 1 < rows.size() ? std::fabs(rows[r + 1] - rows[r]) : INFINITY;
    std::optional<std::size_t> into;
    // When both neighbours are equally near, the upper row gets the marker.
    if (up <= kMarkerTol && !(down < up)) {
      into = r - 1;
    } else if (down <= kMarkerTol) {
      into = r + 1;
    }
    if (!into) {
      ++r;
      continue;
    }
    const std::string marker(trim(grid[r][col]));
    // The marker must be written before the erase, which would shift the target when it is the row
    // below.
    auto& cell = grid[*into][col];
    if (trim(cell).empty()) {
      cell = marker;
    } else {
      cell += marker;
    }
    grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(r));
    // `rows` shrinks together with `grid`. The index is not advanced, as the next row has moved
    // into this place.
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
  }

  const std::size_t ncols = cols.size(), nrows = grid.size();
  std::size_t nonempty = 0, multi = 0, longer = 0, sentences = 0, bytes = 0;
  std::vector<std::size_t> per_column(ncols, 0);
  for (const auto& row : grid) {
    std::size_t in_row = 0;
    for (std::size_t c = 0; c < ncols; ++c) {
      const auto t = trim(row[c]);
      if (t.empty()) continue;
      ++nonempty;
      ++in_row;
      ++per_column[c];
      bytes += t.size();
      if (t.size() > 80) ++longer;
      // Lengths here are in bytes. Only text over 20 bytes counts as a sentence, so a short label
      // such as "Total:" does not.
      if (t.size() > 20 && std::string_view(".!?:").find(t.back()) != std::string_view::npos) ++sentences;
    }
    if (in_row >= 2) ++multi;
  }
  if (nonempty == 0 || nrows == 0) return std::nullopt;
  const auto fn = static_cast<float>(nonempty);
  const float fill = fn / static_cast<float>(ncols * nrows);
  // At least 15% of the cells must be filled, and half the rows need two filled cells: 5 of 10.
  if (fill < 0.15f || nrows > 2 * multi) return std::nullopt;
  if (static_cast<float>(bytes) / fn > 40.0f || static_cast<float>(longer) / fn > 0.1f) return std::nullopt;
  if (static_cast<float>(sentences) / fn > 0.15f) return std::nullopt;
  // No column may hold more than 60% of the filled cells, so 19 of 30 is too many; one such column
  // is mostly a list or a text block.
  if (static_cast<float>(*std::max_element(per_column.begin(), per_column.end())) / fn > 0.6f)
    return std::nullopt;

  heur::debug(kTablesTarget, "column-based table: {} cols x {} rows, fill={:.0f}%, multi_col_rows={}", ncols,
              nrows, fill * 100, multi);
  std::vector<float> lefts;
  for (const auto& c : cols) lefts.push_back(c.first);
  return make_table(std::move(lefts), std::move(rows), std::move(grid), std::move(consumed));
}

}  // namespace pagesift::tables
