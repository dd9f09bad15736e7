/*
 * Recovers a two-line table, a repeated header and one row, from the items at the foot or head of
 * a page. Both entry points share one routine and differ only in which pair of text lines they
 * take. The header line must spell out the given header cells in order; the extents of its items
 * then decide which column each entry of the row falls in. Whatever does not fit ends the attempt
 * with no table.
 */
#include "tables/page_foot_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout.h"
#include "tables/region_tables.h"

namespace pagesift::tables {

namespace {

// Works in stages: drop blank items and lone page numbers, find the text lines, match the header
// line against `header`, then place the other line's items under it. `header` must have one entry
// per column, and at least two columns are needed.
std::optional<Table> detect_header_rows(const std::vector<heur::ItemRef>& items,
                                        const std::vector<float>& columns,
                                        const std::vector<std::string>& header, bool at_top) {
  if (columns.size() < 2 || header.size() != columns.size()) return std::nullopt;
  std::vector<heur::ItemRef> all;
  for (const auto& ref : items) {
    if (!trim(ref.second->text).empty() && !std::isnan(ref.second->y)) all.push_back(ref);
  }
  // Two header cells and two filled row cells take at least four items, so fewer cannot succeed.
  if (all.size() < 4) return std::nullopt;
  // A page number left alone on its line is no row.
  const auto lines = find_row_centres(all);
  // A line starts as number-only and loses that mark at its first item that is not a page number
  // token, so a figure beside other text stays.
  std::vector<bool> number_only(lines.size(), true);
  std::vector<std::size_t> line_of;
  for (const auto& [i, it] : all) {
    line_of.push_back(heur::nearest_index(lines, heur::baseline(*it), true));
    if (!layout::is_page_number_token(trim(it->text))) number_only[line_of.back()] = false;
  }
  std::vector<heur::ItemRef> text;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (!number_only[line_of[k]]) text.push_back(all[k]);
  }
  if (text.size() < 4) return std::nullopt;
  // Line centres are found again without the page numbers, so that a dropped line is not taken for
  // the last row.
  const auto rows = find_row_centres(text);
  if (rows.size() < 2) return std::nullopt;
  // Rows run from the top down: the header is the first of the two lines.
  const std::size_t first = at_top ? 0 : rows.size() - 2;
  const float head_y = rows[first], last_y = rows[first + 1];
  std::vector<heur::ItemRef> head, last;
  float size = 0;
  for (const auto& ref : text) {
    const std::size_t r = heur::nearest_index(rows, heur::baseline(*ref.second), true);
    if (r != first && r != first + 1) continue;
    (r == first ? head : last).push_back(ref);
    size = std::max(size, ref.second->font_size);
  }
  // The lines may stand at most four times their largest font size apart: 40 units for size 10.
  // Written as a negation, the test also rejects a NaN distance.
  if (!(head_y - last_y <= 4 * size)) return std::nullopt;
  const auto by_x = [](const heur::ItemRef& a, const heur::ItemRef& b) {
    return heur::total_less(a.second->x, b.second->x);
  };
  std::stable_sort(head.begin(), head.end(), by_x);
  std::stable_sort(last.begin(), last.end(), by_x);
  // The header line is cut into the header's cells in order: its own items
  // give the columns' extents on this page, whatever the next page's
  // columns record (starts, centres or edges).
  CellRows cells(2, std::vector<std::string>(columns.size()));
  std::vector<std::pair<float, float>> spans;  // left, right of each header cell
  std::vector<std::size_t> used;
  std::size_t k = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto want = trim(header[c]);
    std::vector<const TextItem*> parts;
    float left = std::numeric_limits<float>::infinity(), right = -left;
    // Takes items from left to right until their joined text equals the cell. For the cells "Unit
    // price" and "Qty", the items "Unit", "price" and "Qty" give two items to the first and one to
    // the second. If the text never matches, the loop uses up the line and the check below rejects
    // it.
    while (k < head.size() && trim(join_cell_text(parts)) != want) {
      const TextItem* it = head[k].second;
      parts.push_back(it);
      left = std::min(left, it->x);
      right = std::max(right, heur::right_edge(*it));
      used.push_back(head[k].first);
      ++k;
    }
    // An empty header cell has no item to give its column an extent, so such a header never
    // matches.
    if (want.empty() || trim(join_cell_text(parts)) != want) return std::nullopt;
    cells[0][c] = join_cell_text(parts);
    spans.emplace_back(left, right);
  }
  // Items left over mean that the line says more than the header, so it is not a repeat of it.
  if (k != head.size()) return std::nullopt;
  // A row entry belongs to the header cell it overlaps most; one that
  // overlaps none, to the last cell starting at or left of it.
  std::vector<std::vector<const TextItem*>> parts(columns.size());
  for (const auto& [i, it] : last) {
    std::optional<std::size_t> best;
    float most = 0;
    for (std::size_t c = 0; c < spans.size(); ++c) {
      const float overlap =
          std::min(spans[c].second, heur::right_edge(*it)) - std::max(spans[c].first, it->x);
      // Starting from 0, this asks for a real overlap; merely touching a header cell is not
      // enough, and a tie keeps the left one.
      if (overlap > most) {
        most = overlap;
        best = c;
      }
    }
    if (!best) {
      for (std::size_t c = 0; c < spans.size(); ++c) {
        // Later matches overwrite earlier ones, which yields the last header cell starting no more
        // than 10 units right of the entry. With headers at 50..90 and 200..240, an entry at
        // 120..150 goes to the first. An entry further left than the first header allows ends the
        // attempt.
        if (spans[c].first <= it->x + 10) best = c;
      }
    }
    if (!best) return std::nullopt;
    parts[*best].push_back(it);
    used.push_back(i);
  }
  std::size_t filled = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    cells[1][c] = join_cell_text(parts[c]);
    if (!trim(cells[1][c]).empty()) ++filled;
  }
  // A single filled cell under the header could be any line of text.
  if (filled < 2) return std::nullopt;
  heur::debug(heur::kTarget, "page-{} header and row: {} columns, {} items", at_top ? "head" : "foot",
              columns.size(), used.size());
  // The table carries the columns it was given, not the extents measured here, which serve only to
  // place the entries.
  return make_table(columns, {head_y, last_y}, std::move(cells), std::move(used));
}

}  // namespace

std::optional<Table> detect_foot_header_rows(const std::vector<heur::ItemRef>& items,
                                             const std::vector<float>& columns,
                                             const std::vector<std::string>& header) {
  return detect_header_rows(items, columns, header, false);
}

std::optional<Table> detect_head_header_rows(const std::vector<heur::ItemRef>& items,
                                             const std::vector<float>& columns,
                                             const std::vector<std::string>& header) {
  return detect_header_rows(items, columns, header, true);
}

}  // namespace pagesift::tables
