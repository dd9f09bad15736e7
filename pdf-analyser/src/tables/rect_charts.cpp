// Whether a cluster of rectangles reads as a bar chart rather than a table.
#include <algorithm>
#include <cmath>

#include "tables/chart_regions.h"
#include "tables/grid.h"
#include "tables/rect_measures.h"
#include "tables/rect_strategies.h"

namespace pagesift::tables {
namespace {

struct Band {
  float y, top;
  std::vector<std::pair<float, float>> spans;
};

std::vector<Band> bands_of(const std::vector<CellRect>& rects) {
  std::vector<Band> bands;
  for (const auto& r : rects) {
    // The negated tests also drop a NaN size, which would pass a plain "less than 5" check.
    if (!(r.width >= 5) || !(r.height >= 5)) continue;
    const float top = r.y + r.height;
    // A rectangle is compared with the edges of the first rectangle of each band, not with an
    // average, so a band cannot drift as it grows. A band of 100 to 120 takes 102 to 118 but not
    // 104 to 120. The first band that fits wins.
    auto it = std::find_if(bands.begin(), bands.end(), [&](const Band& b) {
      return std::fabs(b.y - r.y) <= 3 && std::fabs(b.top - top) <= 3;
    });
    if (it == bands.end()) {
      bands.push_back({r.y, top, {}});
      // The push may have reallocated the vector, so the iterator is taken anew.
      it = bands.end() - 1;
    }
    it->spans.emplace_back(r.x, r.x + r.width);
  }
  return bands;
}

void sort_spans(std::vector<std::pair<float, float>>& spans) {
  std::stable_sort(spans.begin(), spans.end(),
                   [](const auto& a, const auto& b) { return float_total_less(a.first, b.first); });
}

bool stacked_bar_chart(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                       std::uint32_t page) {
  std::vector<Band> kept;
  for (auto& b : bands_of(rects)) {
    // Bars of one or two segments are ignored here; they neither support nor rule out a stacked
    // chart.
    if (b.spans.size() < 3) continue;
    sort_spans(b.spans);
    bool abut = true;
    // The absolute difference rejects an overlap of more than 3 as well as a gap. The spans must
    // already be sorted, since each is compared only with its left neighbour.
    for (std::size_t i = 1; i < b.spans.size(); ++i)
      abut = abut && std::fabs(b.spans[i].first - b.spans[i - 1].second) <= 3;
    if (abut) kept.push_back(std::move(b));
  }
  if (kept.size() < 4) return false;
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Band& a, const Band& b) { return float_total_less(a.y, b.y); });
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const auto& lo = kept[i - 1];
    const auto& up = kept[i];
    // Bars stand apart, while table rows usually abut. The gap must reach a quarter of the thinner
    // bar and at least 2: bars 20 and 30 thick need 5, bars 6 thick need 2. Overlapping bars give
    // a negative gap and fail too.
    const float smaller = std::min(lo.top - lo.y, up.top - up.y);
    if (!(up.y - lo.top >= std::max(0.25f * smaller, 2.0f))) return false;
  }
  // The right end of the last segment is left out, so bars that differ only in total length do not
  // count as shifted.
  const auto bounds = [](const Band& b) {
    std::vector<float> out;
    for (std::size_t i = 0; i + 1 < b.spans.size(); ++i) out.push_back(b.spans[i].second);
    return out;
  };
  const auto first = bounds(kept.front());
  std::size_t shifted = 0;
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const auto other = bounds(kept[i]);
    // A bar with another number of segments has no matching boundaries to compare, so it is passed
    // over without counting as shifted.
    if (other.size() != first.size()) continue;
    bool moved = false;
    for (std::size_t k = 0; k < other.size(); ++k) moved = moved || std::fabs(other[k] - first[k]) > 3;
    shifted += moved ? 1 : 0;
  }
  // Table columns keep their x positions from row to row. At least two bars must have an inner
  // boundary more than 3 away from the one in the lowest bar.
  if (shifted < 2) return false;
  float left = INFINITY, right = -INFINITY;
  for (const auto& b : kept) {
    for (const auto& s : b.spans) {
      left = std::fmin(left, s.first);
      right = std::fmax(right, s.second);
    }
  }
  std::size_t labelled = 0;
  for (const auto& b : kept) {
    const bool any = std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
      if (it.page != page || trim(it.text).empty()) return false;
      const float xmin = std::fmin(it.x, it.x + it.width), xmax = std::fmax(it.x, it.x + it.width);
      const float xc = (xmin + xmax) / 2, yc = it.y + it.height * 0.5f;
      const bool left_of = xmin < left && left - 20 <= xc && xc <= left + 3;
      const bool right_of = xmax > right && right - 3 <= xc && xc <= right + 20;
      // As the test was tuned: a label left of the bars counts by its position alone.
      return left_of || (b.y - 3 <= yc && yc <= b.top + 3 && right_of);
    });
    labelled += any ? 1 : 0;
  }
  // At least two bars, and half of them, need a label: with five bars kept, two labels are too few
  // (4 < 5) and three are enough.
  return labelled >= 2 && 2 * labelled >= kept.size();
}

// A regular grid of abutting cells: a table unless it sits on a page background.
bool regular_grid(const std::vector<CellRect>& rects) {
  std::vector<std::vector<float>> rows;
  for (auto& b : bands_of(rects)) {
    if (b.spans.size() <= 2) continue;
    std::vector<float> widths;
    for (const auto& s : b.spans) widths.push_back(s.second - s.first);
    const float median = median_of(widths);
    std::vector<std::pair<float, float>> spans;
    for (const auto& s : b.spans) {
      // A span far wider than its neighbours, such as a fill behind the row, would hide the cells.
      // With widths 40, 40, 40 and 300 the limit is 100, so the last is dropped.
      if (!(s.second - s.first > 2.5f * median)) spans.push_back(s);
    }
    sort_spans(spans);
    std::vector<std::pair<float, float>> distinct;
    for (const auto& s : spans) {
      if (!distinct.empty() && std::fabs(s.first - distinct.back().first) <= 3 &&
          std::fabs(s.second - distinct.back().second) <= 3)
        continue;
      distinct.push_back(s);
    }
    if (distinct.size() < 3) continue;
    bool contiguous = true;
    // Only gaps are tested here, so cells may overlap, unlike the segments of a stacked bar.
    for (std::size_t i = 1; i < distinct.size(); ++i)
      contiguous = contiguous && distinct[i].first <= distinct[i - 1].second + 3;
    if (!contiguous) continue;
    std::vector<float> ends;
    for (const auto& s : distinct) {
      ends.push_back(s.first);
      ends.push_back(s.second);
    }
    auto boundaries = cluster_positions(std::move(ends), 3.0f);
    if (boundaries.size() >= 4) rows.push_back(std::move(boundaries));
  }
  if (rows.size() < 4) return false;
  std::size_t ref = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The row with the most boundaries becomes the reference; on a tie the later one is taken.
    if (rows[i].size() >= rows[ref].size()) ref = i;
  }
  std::size_t agree = 0;
  for (const auto& row : rows) {
    std::size_t matched = 0;
    for (float b : row) {
      matched +=
          std::any_of(rows[ref].begin(), rows[ref].end(), [&](float r) { return std::fabs(r - b) <= 3; }) ? 1
                                                                                                          : 0;
    }
    // A row agrees when more than three boundaries match and they make up three quarters of the
    // shorter list. Five boundaries against seven need four matches. The reference row agrees with
    // itself and is counted.
    agree += matched > 3 && 4 * matched >= 3 * std::min(row.size(), rows[ref].size()) ? 1 : 0;
  }
  return agree > 3;
}

}  // namespace

bool is_chart_cluster(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                      std::uint32_t page) {
  std::vector<CellRect> on_page = rects;
  for (auto& r : on_page) r.page = page;
  // A run of bars along either axis is required. The tests below only decide whether such a run is
  // a table after all.
  if (!find_bar_run(on_page, BarAxis::Vertical, items) && !find_bar_run(on_page, BarAxis::Horizontal, items))
    return false;
  // This goes before the grid test because abutting segments in several bars can look like rows of
  // cells.
  if (stacked_bar_chart(items, rects, page)) return true;
  if (rects.size() >= 12 && regular_grid(rects)) {
    return drop_page_background_rects(rects, false).size() < rects.size();
  }
  return true;
}

}  // namespace pagesift::tables
