/*
 * Gathers page areas that may hold a table from two sources: dense clusters of the page's
 * rectangles and clusters that were passed in as failed. Both kinds become bounding regions, pass
 * their own size limits and are then merged when they lie side by side. Only when that leaves
 * nothing does a page of four to six rectangles get a looser look, whose regions carry bounds but
 * no rectangles. The order matters, since the first non-empty result is returned.
 */
#include "tables/hint_regions.h"

#include <algorithm>
#include <cmath>

#include "tables/rect_clusters.h"
#include "tables/rect_log.h"
#include "tables/rect_measures.h"

namespace pagesift::tables {
namespace {

// The bounds are taken before the rectangles are moved into the region, so the two statements
// cannot be swapped.
HintRegion bounds_of(std::vector<CellRect> rects) {
  const auto b = rect_bounds(rects);
  return HintRegion{std::move(rects), b.max_y, b.min_y, b.min_x, b.max_x};
}

std::vector<CellRect> pick(const std::vector<CellRect>& rects, const std::vector<std::size_t>& indices) {
  std::vector<CellRect> out;
  out.reserve(indices.size());
  for (auto i : indices) out.push_back(rects[i]);
  return out;
}

// Side by side candidates that overlap vertically join, until nothing changes.
std::vector<HintRegion> merge_candidates(std::vector<HintRegion> regions) {
  // Each pass that merges shrinks the list, so there are fewer passes than regions.
  for (bool merged = regions.size() >= 2; merged;) {
    // Each pass starts from the groups of the last one, because a group that has grown may now
    // reach a neighbour it missed before.
    merged = false;
    std::stable_sort(regions.begin(), regions.end(), [](const HintRegion& a, const HintRegion& b) {
      return float_total_less(a.min_x, b.min_x);
    });
    std::vector<HintRegion> groups;
    for (auto& c : regions) {
      // A region joins the first group that fits. Example: x 50..200, y 100..300 and x 230..380, y
      // 150..320 overlap by 150 of the smaller height 170, the gap is 30 and the joined width 330,
      // so they become x 50..380, y 100..320. A negative gap means they overlap sideways too. A
      // region already wider than 400 stays alone, since the joined width is never less than its
      // own.
      auto it = std::find_if(groups.begin(), groups.end(), [&](const HintRegion& g) {
        const float overlap = std::min(g.max_y, c.max_y) - std::max(g.min_y, c.min_y);
        const float smaller = std::min(g.max_y - g.min_y, c.max_y - c.min_y);
        const float gap = std::max(g.min_x, c.min_x) - std::min(g.max_x, c.max_x);
        const float width = std::max(g.max_x, c.max_x) - std::min(g.min_x, c.min_x);
        return overlap > 0.5f * smaller && gap < 50 && width <= 400;
      });
      if (it == groups.end()) {
        groups.push_back(std::move(c));
        continue;
      }
      it->max_y = std::max(it->max_y, c.max_y);
      it->min_y = std::min(it->min_y, c.min_y);
      it->min_x = std::min(it->min_x, c.min_x);
      it->max_x = std::max(it->max_x, c.max_x);
      it->rects.insert(it->rects.end(), c.rects.begin(), c.rects.end());
      merged = true;
    }
    regions = std::move(groups);
  }
  return regions;
}

}  // namespace

std::vector<HintRegion> collect_hint_regions(const std::vector<CellRect>& rects,
                                             const std::vector<std::vector<CellRect>>& failed,
                                             const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<HintRegion> candidates;
  if (rects.size() >= 6) {
    for (const auto& cluster : build_rect_grid(rects, 6)) {
      // Without a failed cluster to back it, a cluster needs many rectangles to count as a sign of
      // a table.
      if (cluster.size() < 30) continue;
      auto h = bounds_of(pick(rects, cluster));
      const float w = h.max_x - h.min_x, ht = h.max_y - h.min_y;
      if (w >= 30 && w <= 400 && ht >= 10 && ht <= 400) {
        rect_log("page {}: hint candidate from {} rects: x={:.1f}..{:.1f} y={:.1f}..{:.1f} ({:.0f}×{:.0f})",
                 page, cluster.size(), h.min_x, h.max_x, h.min_y, h.max_y, w, ht);
        candidates.push_back(std::move(h));
      }
    }
  }
  bool from_failed = false;
  for (const auto& cluster : failed) {
    if (cluster.size() < 6) continue;
    auto h = bounds_of(cluster);
    std::size_t n = 0;
    for (const auto& it : items) {
      // An item counts by its own x and y, not its full box, with 15 units of slack around the
      // cluster.
      n += it.x >= h.min_x - 15 && it.x <= h.max_x + 15 && it.y >= h.min_y - 15 && it.y <= h.max_y + 15 ? 1
                                                                                                        : 0;
    }
    const float w = h.max_x - h.min_x, ht = h.max_y - h.min_y;
    // A cluster of 30 rectangles or more may be up to 800 wide, a smaller one 500.
    const float max_w = cluster.size() >= 30 ? 800.0f : 500.0f;
    if (ht >= 100 && ht <= 600 && w <= max_w && n >= 6) {
      rect_log(
          "page {}: failed-cluster hint from {} rects ({} items): x={:.1f}..{:.1f} y={:.1f}..{:.1f} "
          "({:.0f}×{:.0f})",
          page, cluster.size(), n, h.min_x, h.max_x, h.min_y, h.max_y, w, ht);
      candidates.push_back(std::move(h));
      from_failed = true;
    }
  }
  auto regions = merge_candidates(std::move(candidates));
  // One region found from rectangles alone is too weak a sign and is dropped; a single region
  // stands if any candidate came from a failed cluster.
  if (regions.size() < 2 && !from_failed) regions.clear();
  if (!regions.empty()) {
    rect_log("page {}: {} XY hint regions from failed clusters", page, regions.size());
    return regions;
  }
  if (rects.size() < 4 || rects.size() > 6) return {};
  for (const auto& cluster : build_rect_grid(rects, 4)) {
    if (cluster.size() > 8) continue;
    std::vector<float> heights;
    for (auto i : cluster) heights.push_back(rects[i].height);
    const float median = median_of(heights);
    std::vector<CellRect> kept;
    for (auto i : cluster) {
      // One tall frame around low cells would stretch the region. With heights 12, 12, 12, 12 and
      // 200 the median is 12, the limit 48, and the 200 is left out.
      if (rects[i].height <= 4 * median) kept.push_back(rects[i]);
    }
    if (kept.size() <= 1) continue;
    auto h = bounds_of(std::move(kept));
    const float ht = h.max_y - h.min_y;
    if (ht >= 10 && ht <= 300) {
      // The rectangles go only after the bounds were taken from them; this kind of region tells
      // where to look and nothing more.
      h.rects.clear();
      rect_log("page {}: hint region y={:.1f}..{:.1f} x={:.1f}..{:.1f}", page, h.min_y, h.max_y, h.min_x,
               h.max_x);
      regions.push_back(std::move(h));
    }
  }
  return regions;
}

}  // namespace pagesift::tables
