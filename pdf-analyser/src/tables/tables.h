#pragma once
#include "lib/services.h"

namespace pagesift::tables {

// Stand-ins until table detection is built: no tables are found.
PageLineTables detect_page_line_tables(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                       const std::vector<LineSegment>& lines);
std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                      std::uint32_t page);
std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                       const std::vector<LineSegment>& lines, std::uint32_t page);
std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, float body_font_size,
                                           float text_width);

}  // namespace pagesift::tables
