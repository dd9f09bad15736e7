#include "tables/page_foot_rows.h"

#include <algorithm>
#include <cmath>

#include "layout/layout.h"
#include "tables/region_tables.h"

namespace pagesift::tables {

std::optional<Table> detect_foot_header_rows(const std::vector<heur::ItemRef>& items,
                                             const std::vector<float>& columns,
                                             const std::vector<std::string>& header) {
  if (columns.size() < 2 || header.size() != columns.size()) return std::nullopt;
  std::vector<heur::ItemRef> all;
  for (const auto& ref : items) {
    if (!trim(ref.second->text).empty() && !std::isnan(ref.second->y)) all.push_back(ref);
  }
  if (all.size() < 4) return std::nullopt;
  // A page number left alone on its line is no row.
  const auto lines = find_row_centres(all);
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
  const auto rows = find_row_centres(text);
  if (rows.size() < 2) return std::nullopt;
  const float head_y = rows[rows.size() - 2], last_y = rows.back();
  // Columns are read from their starts: a right-aligned entry starts at or
  // right of its column's start.
  CellRows cells(2, std::vector<std::string>(columns.size()));
  std::vector<std::vector<const TextItem*>> parts(2 * columns.size());
  std::vector<std::size_t> used;
  float size = 0;
  for (const auto& [i, it] : text) {
    const std::size_t r = heur::nearest_index(rows, heur::baseline(*it), true);
    if (r + 2 < rows.size()) continue;
    const auto next = std::upper_bound(columns.begin(), columns.end(), it->x + 10, heur::total_less);
    if (next == columns.begin()) return std::nullopt;
    const auto c = static_cast<std::size_t>(next - columns.begin()) - 1;
    parts[(r + 2 - rows.size()) * columns.size() + c].push_back(it);
    used.push_back(i);
    size = std::max(size, it->font_size);
  }
  if (!(head_y - last_y <= 4 * size)) return std::nullopt;
  std::size_t filled = 0;
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      auto& p = parts[r * columns.size() + c];
      std::stable_sort(p.begin(), p.end(),
                       [](const TextItem* a, const TextItem* b) { return heur::total_less(a->x, b->x); });
      cells[r][c] = join_cell_text(p);
      if (r == 1 && !trim(cells[r][c]).empty()) ++filled;
      if (r == 0 && trim(cells[r][c]) != trim(header[c])) return std::nullopt;
    }
  }
  if (filled < 2) return std::nullopt;
  heur::debug(heur::kTarget, "page-foot header and row: {} columns, {} items", columns.size(), used.size());
  return make_table(columns, {head_y, last_y}, std::move(cells), std::move(used));
}

}  // namespace pagesift::tables
