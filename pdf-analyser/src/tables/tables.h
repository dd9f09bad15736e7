#pragma once
// The table detectors as the analyser's services see them: page shapes in,
// table summaries out. The full records are in the detectors' own headers.
#include "lib/services.h"
#include "tables/detect_heuristic.h"
#include "tables/detect_lines.h"
#include "tables/detect_rects.h"
#include "tables/format.h"
#include "tables/table.h"

namespace pagesift::tables {

std::vector<SegmentLine> to_segment_lines(const std::vector<LineSegment>& lines);
// Rectangles with a NaN corner are dropped here, before any detector sees them.
std::vector<CellRect> to_cell_rects(const std::vector<Rect>& rects);
std::vector<pagesift::Table> summarise(const std::vector<Table>& tables, std::uint32_t page);

PageLineTables detect_page_line_tables(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                       const std::vector<LineSegment>& lines);
std::vector<pagesift::Table> detect_rect_tables(const std::vector<TextItem>& items,
                                                const std::vector<Rect>& rects, std::uint32_t page);
std::vector<pagesift::Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                                 const std::vector<LineSegment>& lines, std::uint32_t page,
                                                 bool use_text_anchor, bool use_alternatives);
std::vector<pagesift::Table> detect_heuristic_tables(const std::vector<TextItem>& items, float body_font_size,
                                                     float text_width);

}  // namespace pagesift::tables
