#include "tables/tables.h"

namespace pagesift::tables {

PageLineTables detect_page_line_tables(const std::vector<TextItem>&, const std::vector<Rect>&,
                                       const std::vector<LineSegment>&) {
  return {};
}
std::vector<Table> detect_rect_tables(const std::vector<TextItem>&, const std::vector<Rect>&, std::uint32_t) {
  return {};
}
std::vector<Table> detect_ruled_tables(const std::vector<TextItem>&, const std::vector<LineSegment>&,
                                       std::uint32_t) {
  return {};
}
std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>&, float, float) { return {}; }

}  // namespace pagesift::tables
