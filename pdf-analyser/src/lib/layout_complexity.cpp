/*
 * Finds the pages that hold a table or more than one layout region, and calls the document complex
 * when there is at least one. A first pass over the pages runs the table detectors on each
 * horizontal band; a second asks for the layout regions and tells that step whether the page has a
 * table. The second pass thus depends on the finished list of the first. Both leave out items that
 * lie in regions already found as line tables.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/page_index.h"
#include "lib/services.h"

namespace pagesift {
namespace {

// A list holding nothing but tables rejected by their cells counts as no table.
bool counts(const std::vector<Table>& tables) {
  return std::any_of(tables.begin(), tables.end(), [](const Table& t) { return !t.rejected_by_cells; });
}

}  // namespace

// The pages walked are those of `table_items`; a page that occurs in `column_items` alone is not
// examined.
LayoutComplexity detect_layout_complexity(Services& s, const std::vector<TextItem>& table_items,
                                          const std::vector<TextItem>& column_items,
                                          const std::vector<Rect>& rects,
                                          const std::vector<LineSegment>& lines,
                                          const PageLineTables& line_tables) {
  LayoutComplexity out;
  const auto item_index = index_by_page(table_items);
  if (item_index.empty()) return out;
  const auto rect_index = index_by_page(rects);
  const auto line_index = index_by_page(lines);
  const float body = s.dominant_font_size(table_items);
  static const std::vector<Region> kNoRegions;

  // The map yields pages in ascending order, which keeps table_pages sorted for the binary search
  // below.
  for (const auto& [p, unused] : item_index) {
    const std::vector<TextItem> page_items = page_entries(table_items, item_index, p);
    const std::vector<Rect> page_rects = page_entries(rects, rect_index, p);
    const std::vector<LineSegment> page_lines = page_entries(lines, line_index, p);
    // NaN coordinates are passed over by fmin/fmax.
    float lo = std::numeric_limits<float>::quiet_NaN();
    float hi = std::numeric_limits<float>::quiet_NaN();
    for (const auto& item : page_items) {
      lo = std::fmin(lo, item.x);
      hi = std::fmax(hi, item.x + item.width);
    }
    float width = hi - lo;
    // Written as a negation so that NaN, left when no item has a usable coordinate, also becomes
    // 1.
    if (!(width >= 1.0f)) width = 1.0f;
    auto spans = s.scan_item_band(page_items);
    // Without bands the whole page is one endless span, and items, rectangles and lines go
    // unfiltered by position.
    const bool unbounded = spans.empty();
    if (unbounded)
      spans.emplace_back(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    const auto regions_it = line_tables.find(p);
    const std::vector<Region>& regions = regions_it == line_tables.end() ? kNoRegions : regions_it->second;
    bool table_page = false;
    for (const auto& [x0, x1] : spans) {
      const auto taken = [&](const TextItem& item) {
        // Two units of slack on both sides: a band from 50 to 300 takes items starting from 48 up
        // to just below 302, so neighbouring bands can share an item.
        return (unbounded || (item.x >= x0 - 2 && item.x < x1 + 2)) && !s.item_in_region(item, regions);
      };
      // Most pages take all their items: those are not copied again.
      std::vector<TextItem> span_copy;
      const bool all = std::all_of(page_items.begin(), page_items.end(), taken);
      if (!all) {
        for (const auto& item : page_items) {
          if (taken(item)) span_copy.push_back(item);
        }
      }
      const std::vector<TextItem>& span_items = all ? page_items : span_copy;
      std::vector<Rect> rects_copy;
      std::vector<LineSegment> lines_copy;
      if (!unbounded) {
        rects_copy = s.rects_overlapping_span(page_rects, p, x0, x1);
        for (const auto& l : page_lines) {
          // The overlap must be real: a line from 300 to 400 merely touches a band ending at 300
          // and is left out.
          if (std::max(l.x0, l.x1) > x0 && std::min(l.x0, l.x1) < x1) lines_copy.push_back(l);
        }
      }
      const std::vector<Rect>& span_rects = unbounded ? page_rects : rects_copy;
      const std::vector<LineSegment>& span_lines = unbounded ? page_lines : lines_copy;
      // Each detector runs only if those before it found nothing that counts. The last gets the
      // width of the page's items, not of the band.
      table_page = counts(s.detect_rect_tables(span_items, span_rects, p)) ||
                   counts(s.detect_ruled_tables(span_items, span_lines, p, true, true)) ||
                   counts(s.detect_heuristic_tables(span_items, nullptr, body, width));
      if (table_page) break;
    }
    if (table_page) out.table_pages.push_back(p);
  }

  const auto column_index = index_by_page(column_items);
  for (const auto& [p, unused] : item_index) {
    const auto regions_it = line_tables.find(p);
    const std::vector<Region>& regions = regions_it == line_tables.end() ? kNoRegions : regions_it->second;
    std::vector<TextItem> items;
    // A page with no column items still goes to analyze_layout, with an empty list.
    if (const auto c = column_index.find(p); c != column_index.end()) {
      for (std::size_t i : c->second) {
        if (!s.item_in_region(column_items[i], regions)) items.push_back(column_items[i]);
      }
    }
    const bool has_table = std::binary_search(out.table_pages.begin(), out.table_pages.end(), p);
    if (s.analyze_layout(items, p, has_table).size() > 1) out.multi_column_pages.push_back(p);
  }
  out.is_complex = !out.table_pages.empty() || !out.multi_column_pages.empty();
  return out;
}

}  // namespace pagesift
