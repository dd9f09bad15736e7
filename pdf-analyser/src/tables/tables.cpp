/*
 * Converts rectangles and line segments to the detectors' own types, runs the detectors, and cuts
 * their tables down to page, row count, column count and contents flag. Text items pass through
 * unchanged. The wrappers share names with the detectors they call, so the argument list picks the
 * overload. Nothing is kept between calls.
 */
#include "tables/tables.h"

#include <cmath>

#include "tables/chart_regions.h"
#include "tables/tick_grids.h"

namespace pagesift::tables {

std::vector<SegmentLine> to_segment_lines(const std::vector<LineSegment>& lines) {
  std::vector<SegmentLine> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back({l.x0, l.y0, l.x1, l.y1, l.page});
  return out;
}

std::vector<CellRect> to_cell_rects(const std::vector<Rect>& rects) {
  std::vector<CellRect> out;
  out.reserve(rects.size());
  for (const auto& r : rects) {
    // A NaN has no order and would spread into the sizes, so the rectangle is dropped; positions
    // in the result may then differ from the input's.
    if (std::isnan(r.x0) || std::isnan(r.y0) || std::isnan(r.x1) || std::isnan(r.y1)) continue;
    // Corners may come in either order: x0 = 30 and x1 = 10 give a left edge of 10 and a width of
    // 20.
    out.push_back(
        {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::fabs(r.x1 - r.x0), std::fabs(r.y1 - r.y0), r.page});
  }
  return out;
}

std::vector<pagesift::Table> summarise(const std::vector<Table>& tables, std::uint32_t page) {
  std::vector<pagesift::Table> out;
  for (const auto& t : tables) {
    // The first row alone gives the column count.
    out.push_back({page, t.cells.size(), t.cells.empty() ? 0 : t.cells.front().size(), t.is_toc});
  }
  return out;
}

PageLineTables detect_page_line_tables(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                       const std::vector<LineSegment>& lines) {
  PageLineTables out;
  for (const auto& [page, boxes] :
       detect_line_table_regions(items, to_cell_rects(rects), to_segment_lines(lines))) {
    // Creates the page's entry even when it has no boxes.
    auto& regions = out[page];
    for (const auto& b : boxes) regions.push_back({b.x0, b.y0, b.x1, b.y1});
  }
  return out;
}

std::vector<pagesift::Table> detect_rect_tables(const std::vector<TextItem>& items,
                                                const std::vector<Rect>& rects, std::uint32_t page) {
  return summarise(detect_rect_tables(items, to_cell_rects(rects), page), page);
}

std::vector<pagesift::Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                                 const std::vector<LineSegment>& lines, std::uint32_t page,
                                                 bool use_text_anchor, bool use_alternatives) {
  return summarise(
      detect_ruled_tables(items, to_segment_lines(lines), page, use_text_anchor, use_alternatives), page);
}

std::vector<pagesift::Table> detect_heuristic_tables(const std::vector<TextItem>& items, float body_font_size,
                                                     float text_width) {
  // The first item's page stands for all items.
  const std::uint32_t page = items.empty() ? 0 : items.front().page;
  return summarise(detect_heuristic_tables(items, false, body_font_size, text_width), page);
}

}  // namespace pagesift::tables
