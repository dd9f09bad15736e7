/*
 * Finds the areas of a page that rectangles cover as bar charts and returns them as boxes per
 * page. detect_chart_regions sorts text and rectangles by page, chart_cluster_boxes groups a
 * page's rectangles and keeps the groups that read as charts, and merge_box_into joins boxes that
 * touch. find_bar_run is the geometric test on one group: it looks for bars of equal thickness
 * that stand apart, differ in length and carry little text other than numbers. No state is kept
 * between calls.
 */
#include "tables/chart_regions.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "tables/rect_strategies.h"

namespace pagesift::tables {
namespace {

struct BarView {
  float across, along, position, base;
};

// Turns a rectangle so that one set of tests serves both axes. A vertical bar has its width
// across, its height along, its x as position and its y as base; for a horizontal bar each pair is
// swapped.
BarView bar_view(const CellRect& r, BarAxis axis) {
  if (axis == BarAxis::Vertical) return {r.width, r.height, r.x, r.y};
  return {r.height, r.width, r.y, r.x};
}

// Blank text counts as numeric, and so does text with at least half its characters numeric:
// "$1,250" has 5 of 6, while "12 kg" has 2 of 5, the space included, and fails.
bool numeric_item(std::string_view text) {
  const auto t = trim(text);
  if (t.empty()) return true;
  const auto cps = code_points(t);
  std::size_t numeric = 0;
  for (char32_t c : cps) {
    numeric += (c >= '0' && c <= '9') || c == ',' || c == '.' || c == '%' || c == '-' ? 1 : 0;
  }
  return 2 * numeric >= cps.size();
}

// A rectangle counts unless some item with its centre and baseline inside is not numeric. An empty
// rectangle therefore counts.
std::size_t count_numeric_cells(const std::vector<const CellRect*>& cells, const std::vector<TextItem>& items,
                                std::uint32_t page) {
  std::size_t n = 0;
  for (const auto* c : cells) {
    bool all = true;
    for (const auto& it : items) {
      if (it.page != page) continue;
      const float cx = it.x + std::max(it.width, 0.0f) * 0.5f;
      if (cx >= c->x && cx <= c->x + c->width && it.y >= c->y && it.y <= c->y + c->height &&
          !numeric_item(it.text)) {
        all = false;
        break;
      }
    }
    n += all ? 1 : 0;
  }
  return n;
}

}  // namespace

bool find_bar_run(const std::vector<CellRect>& cluster, BarAxis axis, const std::vector<TextItem>& items) {
  // The family and every later test depend on the model bar's thickness alone, so a
  // thickness already tried gives the same answer again.
  std::unordered_set<float> tried;
  for (const auto& r : cluster) {
    const auto rv = bar_view(r, axis);
    const float t = rv.across;
    if (!(t > 0) || !tried.insert(t).second) continue;
    // A tenth of the thickness, but never under 2 points: 3 for a bar of 30, 2 for a bar of 10.
    const float tol = std::max(0.1f * t, 2.0f);
    std::vector<const CellRect*> family;
    for (const auto& s : cluster) {
      const auto sv = bar_view(s, axis);
      if (std::fabs(sv.across - t) <= tol && sv.along > 0 && sv.along < 20 * t) family.push_back(&s);
    }
    if (family.size() < 4) continue;
    std::vector<float> positions;
    for (const auto* s : family) {
      const float p = bar_view(*s, axis).position;
      // Segments stacked in one bar share a position, so they count as one place here though each
      // stays in the family.
      if (std::none_of(positions.begin(), positions.end(),
                       [&](float q) { return std::fabs(q - p) <= 2.0f; })) {
        positions.push_back(p);
      }
    }
    if (positions.size() < 2) continue;
    // NaN sorts last, which keeps the ordering valid for std::sort.
    std::sort(positions.begin(), positions.end(),
              [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    // Bars stand apart by half a bar at least; a NaN gap never passes.
    bool apart = true;
    for (std::size_t i = 1; i < positions.size(); ++i)
      apart &= positions[i] - positions[i - 1] - t >= 0.5f * t;
    if (!apart) continue;
    float lo = INFINITY, hi = -INFINITY;
    for (const auto* s : family) {
      const float a = bar_view(*s, axis).along;
      if (std::isnan(a)) continue;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    // The longest bar must be at least 1.3 times the shortest, because rectangles of nearly one
    // length look like table cells.
    if (!(hi >= 1.3f * lo)) continue;
    std::size_t partners = 0;
    // A partner is a rectangle at another position with the same base and length within 3 points,
    // as cells in a table row have. From three fifths of the family up, such as 6 of 10, this
    // thickness is given up.
    for (const auto* s : family) {
      const auto sv = bar_view(*s, axis);
      partners += std::any_of(family.begin(), family.end(),
                              [&](const CellRect* u) {
                                const auto uv = bar_view(*u, axis);
                                return std::fabs(uv.position - sv.position) > 2 &&
                                       std::fabs(uv.base - sv.base) <= 3 &&
                                       std::fabs(uv.along - sv.along) <= 3;
                              })
                      ? 1
                      : 0;
    }
    if (5 * partners >= 3 * family.size()) continue;
    // Two thirds of the family must be empty or numeric: 4 of 6, or 7 of 10.
    if (2 * family.size() <= 3 * count_numeric_cells(family, items, r.page)) return true;
  }
  return false;
}

std::vector<Box> chart_cluster_boxes(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                     std::uint32_t page) {
  std::vector<CellRect> kept;
  for (const auto& r : rects) {
    // The negated comparisons also drop rectangles whose size is NaN.
    if (r.page != page || !(r.width >= 5) || !(r.height >= 5)) continue;
    if (!(r.x >= 5) && !(r.y >= 5)) continue;  // a page background anchored at the origin
    kept.push_back(r);
  }
  // The upper bound limits the work of grouping; a page beyond it yields no chart boxes.
  if (kept.size() < 6 || kept.size() > kMaxClusteredRects) return {};
  std::vector<Box> out;
  // Bars stand apart by at least half their thickness, more than the 3 points
  // of growth that join table cells, so a chart's cluster reaches across the
  // gaps between them.
  for (const auto& cluster : touching_groups(kept, 40.0f)) {
    if (cluster.size() < 4 || !is_chart_cluster(items, cluster, page)) continue;
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& r : cluster) {
      b.x0 = std::min(b.x0, r.x);
      b.y0 = std::min(b.y0, r.y);
      b.x1 = std::max(b.x1, r.x + r.width);
      b.y1 = std::max(b.y1, r.y + r.height);
    }
    out.push_back(b);
  }
  return out;
}

void merge_box_into(std::vector<Box>& list, Box b) {
  for (std::size_t i = 0; i < list.size();) {
    const auto& l = list[i];
    if (l.x0 <= b.x1 + 3 && b.x0 <= l.x1 + 3 && l.y0 <= b.y1 + 3 && b.y0 <= l.y1 + 3) {
      b = {std::min(b.x0, l.x0), std::min(b.y0, l.y0), std::max(b.x1, l.x1), std::max(b.y1, l.y1)};
      // Order does not matter in the list, so the last box fills the gap. The index stays put
      // because that box has not been tested yet.
      list[i] = list.back();
      list.pop_back();
    } else {
      ++i;
    }
  }
  list.push_back(b);
}

// Pages without text, without rectangles or without a chart get no entry, so a caller must look a
// page up rather than expect it.
std::map<std::uint32_t, std::vector<Box>> detect_chart_regions(const std::vector<TextItem>& items,
                                                               const std::vector<CellRect>& rects) {
  std::map<std::uint32_t, std::vector<TextItem>> by_page;
  for (const auto& it : items) {
    if (it.kind == ItemKind::Text || it.kind == ItemKind::Other) by_page[it.page].push_back(it);
  }
  std::map<std::uint32_t, std::vector<CellRect>> rects_by_page;
  for (const auto& r : rects) rects_by_page[r.page].push_back(r);
  std::map<std::uint32_t, std::vector<Box>> out;
  for (const auto& [page, page_items] : by_page) {
    const auto found = rects_by_page.find(page);
    if (found == rects_by_page.end()) continue;
    std::vector<Box> list;
    for (const auto& b : chart_cluster_boxes(page_items, found->second, page)) merge_box_into(list, b);
    if (!list.empty()) out[page] = std::move(list);
  }
  return out;
}

}  // namespace pagesift::tables
