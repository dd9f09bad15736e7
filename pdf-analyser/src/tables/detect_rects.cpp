#include "tables/detect_rects.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>

#include "tables/box_series.h"
#include "tables/chart_regions.h"
#include "tables/grid.h"

namespace pagesift::tables {
namespace {

bool acceptable(const GridCells& g) {
  if (g.item_indices.empty() || count_nonempty_rows(g.cells) < 2 || count_nonempty_columns(g.cells) < 2)
    return false;
  const std::size_t total = g.cells.size() * g.cells[0].size();
  return static_cast<float>(count_nonempty_cells(g.cells)) / static_cast<float>(total) >= 0.4f;
}

std::vector<float> mids(const std::vector<float>& edges) {
  std::vector<float> out;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) out.push_back((edges[i] + edges[i + 1]) / 2);
  return out;
}

// Rectangles of equal width stacked as rows; columns come from the text.
std::optional<Table> row_stripe_table(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                      std::uint32_t page) {
  if (rects.size() < 3) return std::nullopt;
  std::vector<float> widths;
  for (const auto& r : rects) widths.push_back(r.width);
  std::sort(widths.begin(), widths.end());
  const float median = widths[widths.size() / 2];
  if (!(median > 200)) return std::nullopt;
  const auto similar = std::count_if(rects.begin(), rects.end(), [&](const CellRect& r) {
    return std::fabs(r.width - median) <= 0.1f * median;
  });
  if (static_cast<float>(similar) <= 0.75f * static_cast<float>(rects.size())) return std::nullopt;
  std::vector<float> ys;
  float left = INFINITY, right = -INFINITY;
  for (const auto& r : rects) {
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.width);
  }
  auto re = cluster_positions(ys, 6.0f);
  if (re.size() < 4) return std::nullopt;
  std::reverse(re.begin(), re.end());
  std::vector<std::size_t> region;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || trim(it.text).empty()) continue;
    if (it.y >= re.back() - 2 && it.y <= re.front() + 2 && it.x >= left - 5 &&
        it.x + std::max(it.width, 0.0f) <= right + 5) {
      region.push_back(i);
    }
  }
  if (region.empty()) return std::nullopt;
  const auto starts = text_column_starts(items, region);
  if (starts.size() < 2) return std::nullopt;
  float lo = INFINITY, hi = -INFINITY;
  for (auto i : region) {
    lo = std::min(lo, items[i].x);
    hi = std::max(hi, items[i].x + std::max(items[i].width, 0.0f));
  }
  std::vector<float> ce{lo - 5};
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) ce.push_back(starts[i + 1] - 1);
  ce.push_back(hi + 5);
  auto g = fill_grid_cells(items, ce, re, page);
  if (!acceptable(g)) return std::nullopt;
  // Text behind the stripes that reads as prose is a page background, not a table.
  if (count_prose_cells(g.cells) * 2 > count_nonempty_cells(g.cells)) return std::nullopt;
  return make_table(mids(ce), mids(re), std::move(g.cells), std::move(g.item_indices));
}

// Cell rectangles whose edges line up into a grid.
std::optional<Table> rect_grid_table(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                     std::uint32_t page) {
  std::vector<float> xs, ys;
  for (const auto& r : rects) {
    xs.push_back(r.x);
    xs.push_back(r.x + r.width);
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
  }
  auto ce = cluster_positions(xs, 6.0f);
  auto re = cluster_positions(ys, 6.0f);
  if (ce.size() < 3 || re.size() < 3 || ce.size() > 41 || re.size() > 201) return std::nullopt;
  std::reverse(re.begin(), re.end());
  auto g = fill_grid_cells(items, ce, re, page);
  if (!acceptable(g)) return std::nullopt;
  return make_table(ce, std::vector<float>(re.begin(), re.end() - 1), std::move(g.cells),
                    std::move(g.item_indices));
}

}  // namespace

// Rectangles of one page that touch each other (or lie within 3 points), as groups.
std::vector<std::vector<CellRect>> touching_groups(const std::vector<CellRect>& rects, float gap) {
  const std::size_t n = rects.size();
  std::vector<std::size_t> parent(n);
  for (std::size_t i = 0; i < n; ++i) parent[i] = i;
  auto find = [&](std::size_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  // Sweep by left edge so only rectangles that overlap in x are compared.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return rects[a].x < rects[b].x; });
  std::vector<std::size_t> active;
  for (auto i : order) {
    const auto& r = rects[i];
    std::erase_if(active, [&](std::size_t k) { return rects[k].x + rects[k].width + gap < r.x; });
    for (auto k : active) {
      const auto& o = rects[k];
      if (o.y <= r.y + r.height + gap && r.y <= o.y + o.height + gap) parent[find(i)] = find(k);
    }
    active.push_back(i);
  }
  std::vector<std::vector<CellRect>> groups;
  std::vector<std::size_t> slot(n, SIZE_MAX);
  for (std::size_t i = 0; i < n; ++i) {
    const auto root = find(i);
    if (slot[root] == SIZE_MAX) {
      slot[root] = groups.size();
      groups.emplace_back();
    }
    groups[slot[root]].push_back(rects[i]);
  }
  return groups;
}

std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                      std::uint32_t page) {
  std::vector<CellRect> on_page;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    // Extraction drops rectangles with NaN corners; a NaN one here would touch everything.
    assert(!std::isnan(r.x) && !std::isnan(r.y) && !std::isnan(r.width) && !std::isnan(r.height));
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
      continue;
    if (r.width < 2 || r.height < 2) continue;  // hairlines are rules, not cells
    on_page.push_back(r);
  }
  // The clustering compares neighbours; a page of more rectangles than this is a drawing.
  if (on_page.size() > kMaxClusteredRects) return {};
  std::vector<PageRect> page_boxes;
  std::vector<TextItem> page_items;
  std::vector<Table> out;
  for (const auto& group : touching_groups(on_page)) {
    if (group.size() < 3) continue;
    page_boxes.clear();
    for (const auto& r : group) page_boxes.push_back({r.x, r.y, r.width, r.height});
    if (page_items.empty()) {
      for (const auto& it : items) {
        if (it.page == page) page_items.push_back(it);
      }
    }
    // Bars of a chart: equal-width boxes holding no words.
    if (find_bar_run(group, BarAxis::Vertical, items) || find_bar_run(group, BarAxis::Horizontal, items) ||
        uniform_box_series_test(page_boxes, BoxOrientation::Widths, page_items) ||
        uniform_box_series_test(page_boxes, BoxOrientation::Heights, page_items)) {
      continue;
    }
    if (auto t = rect_grid_table(items, group, page)) {
      out.push_back(std::move(*t));
    } else if (auto s = row_stripe_table(items, group, page)) {
      out.push_back(std::move(*s));
    }
  }
  // Row stripes stand apart, so they never touch: try the page's wide rectangles together too.
  if (out.empty()) {
    if (auto s = row_stripe_table(items, on_page, page)) out.push_back(std::move(*s));
  }
  std::stable_sort(out.begin(), out.end(), [](const Table& a, const Table& b) {
    return (a.rows.empty() ? 0 : a.rows.front()) > (b.rows.empty() ? 0 : b.rows.front());
  });
  return out;
}

}  // namespace pagesift::tables
