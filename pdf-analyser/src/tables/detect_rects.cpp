#include "tables/detect_rects.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "tables/chart_regions.h"
#include "tables/hint_regions.h"
#include "tables/rect_clusters.h"
#include "tables/rect_log.h"
#include "tables/rect_measures.h"
#include "tables/rect_strategies.h"

namespace pagesift::tables {
namespace {

std::vector<CellRect> pick(const std::vector<CellRect>& rects, const std::vector<std::size_t>& indices) {
  std::vector<CellRect> out;
  out.reserve(indices.size());
  for (auto i : indices) out.push_back(rects[i]);
  return out;
}

std::vector<CellRect> page_rects(const std::vector<CellRect>& rects, std::uint32_t page, std::size_t& raw) {
  std::vector<CellRect> out;
  raw = 0;
  for (auto r : rects) {
    if (r.page != page) continue;
    // Extraction drops rectangles with NaN corners; a NaN one here would touch everything.
    assert(!std::isnan(r.x) && !std::isnan(r.y) && !std::isnan(r.width) && !std::isnan(r.height));
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
      continue;
    ++raw;
    if (r.width < 0) {
      r.x += r.width;
      r.width = -r.width;
    }
    if (r.height < 0) {
      r.y += r.height;
      r.height = -r.height;
    }
    if (r.width < 5 || r.height < 5) continue;
    out.push_back(r);
  }
  return out;
}

void drop_oversized(std::vector<CellRect>& rects, std::uint32_t page) {
  std::vector<float> widths;
  for (const auto& r : rects) widths.push_back(r.width);
  const float median = median_of(widths);
  const float threshold = 10 * median;
  const auto before = rects.size();
  std::erase_if(rects, [&](const CellRect& r) { return r.width > threshold; });
  if (rects.size() < before) {
    rect_log("page {}: removed {} oversized rects (median_w={:.0f}, threshold={:.0f})", page,
             before - rects.size(), median, threshold);
  }
}

bool encloses(const CellRect& o, const CellRect& r) {
  return o.x <= r.x + 2 && o.y <= r.y + 2 && o.x + o.width >= r.x + r.width - 2 &&
         o.y + o.height >= r.y + r.height - 2;
}

// A rectangle around three or more others frames a table of cells (a
// stroked table border drawn with its cells): the cells, tall ones that span
// rows among them, are the table, not the frame.
std::vector<bool> table_frames(const std::vector<CellRect>& rects) {
  std::vector<bool> frame(rects.size(), false);
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const auto& o = rects[j];
    if (o.x < 5 && o.y < 5) continue;  // a page background, dealt with on its own
    std::size_t inside = 0;
    for (std::size_t i = 0; i < rects.size() && inside < 3; ++i) {
      if (i != j && encloses(o, rects[i]) && o.width * o.height > 1.2f * rects[i].width * rects[i].height)
        ++inside;
    }
    frame[j] = inside >= 3;
  }
  return frame;
}

// A cell's fill over a fill of its whole row: as tall as the row, flush with
// one of its ends and stopping well short of the other, it draws a column
// edge the row's fill does not. A box of several lines (a listing's number
// strip in its frame) is no row.
bool splits_row(const CellRect& o, const CellRect& r) {
  if (o.height > 30) return false;
  const bool full_height = std::fabs(o.y - r.y) <= 2 && std::fabs(o.y + o.height - r.y - r.height) <= 2;
  const bool at_left = std::fabs(o.x - r.x) <= 2, at_right = std::fabs(o.x + o.width - r.x - r.width) <= 2;
  return full_height && at_left != at_right && r.width >= 20 && r.width + 10 < o.width;
}

void drop_contained(std::vector<CellRect>& rects, std::uint32_t page) {
  if (rects.size() >= 2000) return;
  const auto frame = table_frames(rects);
  std::vector<bool> gone = frame;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const auto& r = rects[i];
    for (std::size_t j = 0; j < rects.size() && !gone[i]; ++j) {
      const auto& o = rects[j];
      if (i == j || frame[j] || (o.x < 5 && o.y < 5)) continue;
      gone[i] = o.x <= r.x + 2 && o.y <= r.y + 2 && o.x + o.width >= r.x + r.width - 2 &&
                o.y + o.height >= r.y + r.height - 2 && o.width * o.height > 1.2f * r.width * r.height &&
                o.height < 4 * r.height && !splits_row(o, r);
    }
  }
  std::vector<CellRect> kept;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!gone[i]) kept.push_back(rects[i]);
  }
  if (kept.size() < rects.size())
    rect_log("page {}: removed {} contained sub-rects", page, rects.size() - kept.size());
  rects = std::move(kept);
}

// Splits a cluster at its widest empty band of x positions.
std::optional<std::pair<std::vector<CellRect>, std::vector<CellRect>>> split_at_gap(
    const std::vector<CellRect>& cluster) {
  if (cluster.size() < 12) return std::nullopt;
  std::vector<std::pair<float, float>> extents;
  for (const auto& r : cluster) extents.emplace_back(r.x, r.x + r.width);
  std::stable_sort(extents.begin(), extents.end(),
                   [](const auto& a, const auto& b) { return float_total_less(a.first, b.first); });
  std::vector<std::pair<float, float>> runs{extents.front()};
  for (std::size_t i = 1; i < extents.size(); ++i) {
    if (extents[i].first > runs.back().second + 1) {
      runs.push_back(extents[i]);
    } else {
      runs.back().second = std::max(runs.back().second, extents[i].second);
    }
  }
  if (runs.size() < 2) return std::nullopt;
  std::size_t widest = 1;
  for (std::size_t i = 2; i < runs.size(); ++i) {
    if (runs[i].first - runs[i - 1].second > runs[widest].first - runs[widest - 1].second) widest = i;
  }
  const float gap = runs[widest].first - runs[widest - 1].second;
  if (!(gap >= 15)) return std::nullopt;
  const float at = (runs[widest].first + runs[widest - 1].second) / 2;
  std::pair<std::vector<CellRect>, std::vector<CellRect>> parts;
  for (const auto& r : cluster) (r.x + r.width / 2 < at ? parts.first : parts.second).push_back(r);
  if (parts.first.size() < 6 || parts.second.size() < 6) return std::nullopt;
  return parts;
}

std::size_t cell_count(const Table& t) { return t.columns.size() * t.rows.size(); }

// The page's items by height on the page, so a strategy over a few rectangles sees only
// the items of their horizontal band. A strategy places or weighs an item only when it
// lies within a few points (or one item height, for rows taken from the text) of the
// rectangles' vertical extent, so the band changes no result, only the work.
class ItemBands {
 public:
  explicit ItemBands(const std::vector<TextItem>& items) : items_(items) {
    float tallest = 0, script = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      if (std::isnan(it.y)) continue;  // such an item is never placed
      order_.push_back(i);
      if (std::isfinite(it.height)) tallest = std::max(tallest, std::fabs(it.height));
      if (std::isfinite(it.script_offset)) script = std::max(script, std::fabs(it.script_offset));
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].y < items[b].y; });
    for (auto i : order_) ys_.push_back(items[i].y);
    margin_ = 40 + 2 * tallest + script;
  }

  // Runs `strategy` on the items of the rectangles' band; the table's indices are the page's.
  std::optional<Table> run(const std::vector<CellRect>& rects, std::uint32_t page,
                           std::optional<Table> (*strategy)(const std::vector<TextItem>&,
                                                            const std::vector<CellRect>&,
                                                            std::uint32_t)) const {
    float lo = INFINITY, hi = -INFINITY;
    for (const auto& r : rects) {
      lo = std::fmin(lo, r.y);
      hi = std::fmax(hi, r.y + r.height);
    }
    std::vector<std::size_t> picked;
    const auto from = std::lower_bound(ys_.begin(), ys_.end(), lo - margin_);
    const auto to = std::upper_bound(ys_.begin(), ys_.end(), hi + margin_);
    for (auto k = from; k != to; ++k) picked.push_back(order_[static_cast<std::size_t>(k - ys_.begin())]);
    std::sort(picked.begin(), picked.end());
    std::vector<TextItem> band;
    band.reserve(picked.size());
    for (auto i : picked) band.push_back(items_[i]);
    auto t = strategy(band, rects, page);
    if (t) {
      for (auto& i : t->item_indices) i = picked[i];
    }
    return t;
  }

 private:
  const std::vector<TextItem>& items_;
  std::vector<std::size_t> order_;
  std::vector<float> ys_;
  float margin_ = 0;
};

std::optional<Table> try_sub_cluster(const ItemBands& bands, const std::vector<TextItem>& items,
                                     const std::vector<CellRect>& rects, std::uint32_t page) {
  if (is_chart_cluster(items, rects, page)) return std::nullopt;
  auto t = bands.run(rects, page, detect_rect_grid_table);
  if (!t) t = bands.run(rects, page, cell_rect_fallback_table);
  if (t && t->rows.size() < 8) return std::nullopt;
  return t;
}

}  // namespace

// Rectangles of one page that touch each other (or lie within `gap` points), as groups.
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

// Column rules drawn as thin filled rectangles (a sheet's cell borders, one
// a column edge) that run inside a cluster of cell fills over half its
// height at least: the fills may draw one cell over several columns (a
// row's fill), the rules part them.
std::vector<CellRect> column_rules_inside(const std::vector<CellRect>& rules,
                                          const std::vector<CellRect>& cluster) {
  const auto [x0, x1, y0, y1] = rect_bounds(cluster);
  std::vector<CellRect> inside;
  for (auto r : rules) {
    const float lo = std::fmax(r.y, y0), hi = std::fmin(r.y + r.height, y1);
    // Past the fills by a row at most: a header row the fills leave bare.
    const bool reach = r.y >= y0 - 30 && r.y + r.height <= y1 + 30;
    if (r.x <= x0 + 6 || r.x + r.width >= x1 - 6 || hi - lo < 0.5f * (y1 - y0) || !reach) continue;
    inside.push_back(r);
  }
  return inside;
}

// A grid read from the cell fills, or, where column rules part cells that
// the fills join, from the fills and the rules: the rules' grid is taken
// when it keeps the rows and holds more columns.
std::optional<Table> ruled_grid_table(const ItemBands& bands, const std::vector<CellRect>& cluster,
                                      const std::vector<CellRect>& rules, std::uint32_t page) {
  auto t = bands.run(cluster, page, detect_rect_grid_table);
  if (!t) return t;
  const auto inside = column_rules_inside(rules, cluster);
  if (inside.size() < 2) return t;
  auto with_rules = cluster;
  with_rules.insert(with_rules.end(), inside.begin(), inside.end());
  auto ruled = bands.run(with_rules, page, detect_rect_grid_table);
  if (!ruled || ruled->columns.size() <= t->columns.size() || ruled->rows.size() < t->rows.size() ||
      ruled->rows.size() > t->rows.size() + 1 || ruled->cells.size() != ruled->rows.size() ||
      t->cells.size() != t->rows.size())
    return t;
  // Every row of the fills' grid is one of the rules' (which may add a header row).
  std::vector<std::size_t> same(t->rows.size());
  for (std::size_t r = 0, q = 0; r < t->rows.size(); ++r) {
    while (q < ruled->rows.size() && !(std::fabs(ruled->rows[q] - t->rows[r]) <= 0.5f)) ++q;
    if (q == ruled->rows.size()) return t;
    same[r] = q++;
  }
  rect_log("page {}: column rules part the grid into {} columns (from {})", page, ruled->columns.size(),
           t->columns.size());
  // A column the rules leave whole keeps its cells as the fills read them
  // (a cell over two rows, its lines joined).
  for (std::size_t j = 0; j < ruled->columns.size(); ++j) {
    for (std::size_t k = 0; k < t->columns.size(); ++k) {
      if (!(std::fabs(ruled->columns[j] - t->columns[k]) <= 0.5f)) continue;
      for (std::size_t r = 0; r < t->cells.size(); ++r) {
        auto& row = ruled->cells[same[r]];
        if (j < row.size() && k < t->cells[r].size()) row[j] = t->cells[r][k];
      }
    }
  }
  return ruled;
}

std::optional<Table> try_cluster_table(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                       std::uint32_t page) {
  if (is_chart_cluster(items, rects, page)) return std::nullopt;
  auto t = detect_rect_grid_table(items, rects, page);
  if (!t) t = cell_rect_fallback_table(items, rects, page);
  if (t && t->rows.size() < 8) return std::nullopt;
  return t;
}

RectTables detect_rect_tables_with_hints(const std::vector<TextItem>& all_items,
                                         const std::vector<CellRect>& rects, std::uint32_t page) {
  std::size_t raw = 0;
  auto filtered = page_rects(rects, page, raw);
  {
    auto kept = drop_page_background_rects(filtered, true);
    if (kept.size() < filtered.size())
      rect_log("page {}: removed {} overwhelming page-background rects", page, filtered.size() - kept.size());
    filtered = std::move(kept);
  }
  if (filtered.size() >= 6) {
    drop_oversized(filtered, page);
    drop_contained(filtered, page);
  }
  rect_log("page {}: {} rects after size filter (from {} raw)", page, filtered.size(), raw);
  // Without rectangles nothing below reads the items: most pages are not copied.
  RectTables out;
  if (filtered.empty()) return out;
  // Image items are left out; a page without any is read in place.
  const auto is_image = [](const TextItem& it) { return it.kind == ItemKind::Image; };
  std::vector<TextItem> text_items;
  const bool has_images = std::any_of(all_items.begin(), all_items.end(), is_image);
  if (has_images) {
    text_items.reserve(all_items.size());
    for (const auto& it : all_items) {
      if (!is_image(it)) text_items.push_back(it);
    }
  }
  const std::vector<TextItem>& items = has_images ? text_items : all_items;
  const ItemBands bands(items);

  std::vector<std::vector<std::size_t>> clusters;
  if (filtered.size() >= 6) {
    std::vector<float> heights;
    for (const auto& r : filtered) heights.push_back(r.height);
    const float median = median_of(heights);
    // A rectangle from the page's corner that holds every other one is the
    // page's background even when tall shaded rows lift the median height.
    const auto holds_all = [&](std::size_t k) {
      const auto& b = filtered[k];
      for (std::size_t j = 0; j < filtered.size(); ++j) {
        const auto& r = filtered[j];
        if (j == k) continue;
        if (!(r.x >= b.x - 1 && r.y >= b.y - 1 && r.x + r.width <= b.x + b.width + 1 &&
              r.y + r.height <= b.y + b.height + 1 && r.height < 0.5f * b.height))
          return false;
      }
      return true;
    };
    std::vector<std::size_t> members;
    std::vector<CellRect> clustered;
    for (std::size_t i = 0; i < filtered.size(); ++i) {
      const auto& r = filtered[i];
      if (r.x < 5 && r.y < 5 && (r.height > 20 * median || holds_all(i))) continue;
      members.push_back(i);
      clustered.push_back(r);
    }
    if (members.size() < filtered.size()) {
      rect_log("page {}: {} origin-anchored page-bg rects excluded from clustering", page,
               filtered.size() - members.size());
    }
    for (auto& cluster : build_rect_grid(clustered, 6)) {
      for (auto& i : cluster) i = members[i];
      clusters.push_back(std::move(cluster));
    }
    rect_log("page {}: {} clusters with >= 6 rects", page, clusters.size());
  }

  // Thin upright rectangles, rules rather than cells.
  std::vector<CellRect> column_rules;
  for (auto r : rects) {
    if (r.page != page || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
      continue;
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    if (r.width > 0 && r.width < 3 && r.height >= 20) column_rules.push_back(r);
  }
  if (column_rules.size() > 500) column_rules.clear();
  auto& tables = out.tables;
  std::vector<bool> chart(clusters.size(), false);
  std::vector<std::vector<CellRect>> failed;
  for (std::size_t ci = 0; ci < clusters.size(); ++ci) {
    const auto cluster = pick(filtered, clusters[ci]);
    if (is_chart_cluster(items, cluster, page)) {
      chart[ci] = true;
      const auto rest = drop_page_background_rects(cluster, false);
      std::optional<Table> best;
      if (rest.size() < cluster.size()) {
        for (const auto& sub : build_rect_grid(rest, 6)) {
          auto t = try_sub_cluster(bands, items, pick(rest, sub), page);
          if (t && (!best || cell_count(*t) >= cell_count(*best))) best = std::move(t);
        }
      }
      if (best) {
        rect_log(
            "page {}: chart-like cluster normalized from {} to {} rects; accepted {}x{} table hypothesis",
            page, cluster.size(), rest.size(), best->rows.size(), best->columns.size());
        best->source = TableSource::ChartCluster;
        tables.push_back(std::move(*best));
      } else {
        rect_log("page {}: skipping chart-bar cluster ({} rects)", page, cluster.size());
      }
      continue;
    }
    if (auto t = ruled_grid_table(bands, cluster, column_rules, page)) {
      t->source = TableSource::RectGrid;
      tables.push_back(std::move(*t));
    } else if (auto s = bands.run(cluster, page, detect_row_stripe_table)) {
      s->source = TableSource::RowStripes;
      tables.push_back(std::move(*s));
    } else if (auto b = bands.run(cluster, page, detect_stacked_box_table)) {
      b->source = TableSource::StackedBoxes;
      tables.push_back(std::move(*b));
    } else if (auto parts = split_at_gap(cluster)) {
      rect_log("page {}: splitting cluster of {} rects into {} + {} at x-gap", page, cluster.size(),
               parts->first.size(), parts->second.size());
      bool any = false;
      for (const auto* part : {&parts->first, &parts->second}) {
        auto t = bands.run(*part, page, detect_rect_grid_table);
        if (t) {
          t->source = TableSource::RectGrid;
        } else if ((t = bands.run(*part, page, detect_row_stripe_table))) {
          t->source = TableSource::RowStripes;
        }
        if (t) {
          tables.push_back(std::move(*t));
          any = true;
        }
      }
      if (!any) failed.push_back(cluster);
    } else {
      failed.push_back(cluster);
    }
  }

  // Cell backgrounds that do not quite touch fall apart into clusters: read them together.
  const bool wide_found =
      std::any_of(tables.begin(), tables.end(), [](const Table& t) { return t.columns.size() >= 4; });
  if (!wide_found) {
    std::vector<CellRect> merged;
    std::size_t n_clusters = 0;
    for (std::size_t ci = 0; ci < clusters.size(); ++ci) {
      if (chart[ci]) continue;
      ++n_clusters;
      for (auto i : clusters[ci]) merged.push_back(filtered[i]);
    }
    if (n_clusters > 2 && merged.size() >= 50) {
      rect_log("page {}: trying merged-cluster fallback ({} clusters, {} rects{})", page, n_clusters,
               merged.size(), tables.empty() ? "" : ", replacing narrow tables");
      if (auto t = bands.run(merged, page, build_merged_cluster_table)) {
        t->source = TableSource::MergedClusters;
        tables.clear();
        tables.push_back(std::move(*t));
      }
    }
  }
  if (tables.empty()) {
    rect_log("page {}: cell-rect fallback: {} failed clusters", page, failed.size());
    for (const auto& cluster : failed) {
      if (cluster.size() < 6) continue;
      if (auto t = bands.run(cluster, page, cell_rect_fallback_table)) {
        t->source = TableSource::CellRects;
        tables.push_back(std::move(*t));
      }
    }
  }
  const auto stripes = drop_page_background_rects(filtered, false);
  if (tables.empty() && clusters.empty() && stripes.size() >= 15) {
    if (auto t = bands.run(stripes, page, detect_row_stripe_table)) {
      if (t->rows.size() < 10) {
        rect_log("page {}: row-stripe fallback rejected: only {} rows", page, t->rows.size());
      } else {
        rect_log("page {}: row-stripe fallback succeeded ({} rects, {} rows)", page, stripes.size(),
                 t->rows.size());
        t->source = TableSource::RowStripes;
        tables.push_back(std::move(*t));
      }
    }
  }
  if (tables.empty()) out.hint_regions = collect_hint_regions(filtered, failed, items, page);
  return out;
}

std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                      std::uint32_t page) {
  return detect_rect_tables_with_hints(items, rects, page).tables;
}

}  // namespace pagesift::tables
