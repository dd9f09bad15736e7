#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/services.h"

namespace pagesift {
namespace {

bool counts(const std::vector<Table>& tables) {
  return std::any_of(tables.begin(), tables.end(), [](const Table& t) { return !t.rejected_by_cells; });
}

}  // namespace

LayoutComplexity detect_layout_complexity(Services& s, const std::vector<TextItem>& table_items,
                                          const std::vector<TextItem>& column_items,
                                          const std::vector<Rect>& rects,
                                          const std::vector<LineSegment>& lines,
                                          const PageLineTables& line_tables) {
  LayoutComplexity out;
  std::vector<std::uint32_t> pages;
  for (const auto& item : table_items) pages.push_back(item.page);
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  if (pages.empty()) return out;
  const float body = s.dominant_font_size(table_items);
  static const std::vector<Region> kNoRegions;

  for (std::uint32_t p : pages) {
    std::vector<TextItem> page_items;
    for (const auto& item : table_items) {
      if (item.page == p) page_items.push_back(item);
    }
    // NaN coordinates are passed over by fmin/fmax.
    float lo = std::numeric_limits<float>::quiet_NaN();
    float hi = std::numeric_limits<float>::quiet_NaN();
    for (const auto& item : page_items) {
      lo = std::fmin(lo, item.x);
      hi = std::fmax(hi, item.x + item.width);
    }
    float width = hi - lo;
    if (!(width >= 1.0f)) width = 1.0f;
    auto spans = s.scan_item_band(page_items);
    const bool unbounded = spans.empty();
    if (unbounded)
      spans.emplace_back(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    const auto regions_it = line_tables.find(p);
    const std::vector<Region>& regions = regions_it == line_tables.end() ? kNoRegions : regions_it->second;
    bool table_page = false;
    for (const auto& [x0, x1] : spans) {
      std::vector<TextItem> span_items;
      for (const auto& item : page_items) {
        if (!unbounded && !(item.x >= x0 - 2 && item.x < x1 + 2)) continue;
        if (s.item_in_region(item, regions)) continue;
        span_items.push_back(item);
      }
      std::vector<Rect> span_rects;
      std::vector<LineSegment> span_lines;
      if (unbounded) {
        for (const auto& r : rects) {
          if (r.page == p) span_rects.push_back(r);
        }
        for (const auto& l : lines) {
          if (l.page == p) span_lines.push_back(l);
        }
      } else {
        span_rects = s.rects_overlapping_span(rects, p, x0, x1);
        for (const auto& l : lines) {
          if (l.page == p && std::max(l.x0, l.x1) > x0 && std::min(l.x0, l.x1) < x1) span_lines.push_back(l);
        }
      }
      table_page = counts(s.detect_rect_tables(span_items, span_rects, p)) ||
                   counts(s.detect_ruled_tables(span_items, span_lines, p, true, true)) ||
                   counts(s.detect_heuristic_tables(span_items, nullptr, body, width));
      if (table_page) break;
    }
    if (table_page) out.table_pages.push_back(p);
  }

  for (std::uint32_t p : pages) {
    const auto regions_it = line_tables.find(p);
    const std::vector<Region>& regions = regions_it == line_tables.end() ? kNoRegions : regions_it->second;
    std::vector<TextItem> items;
    for (const auto& item : column_items) {
      if (item.page == p && !s.item_in_region(item, regions)) items.push_back(item);
    }
    const bool has_table = std::binary_search(out.table_pages.begin(), out.table_pages.end(), p);
    if (s.analyze_layout(items, p, has_table).size() > 1) out.multi_column_pages.push_back(p);
  }
  out.is_complex = !out.table_pages.empty() || !out.multi_column_pages.empty();
  return out;
}

}  // namespace pagesift
