#pragma once
// Tables whose columns are formed by white space alone.
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

// Tables bottom of the page first; item indices into `items`.
std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, bool small_font_only,
                                           float body_font_size, float text_width);

}  // namespace pagesift::tables
