#pragma once
// A table that starts at the foot of a page with its header and one row,
// and goes on at the top of the next page under the header repeated.
#include <optional>
#include <string>
#include <vector>

#include "tables/heuristic_util.h"
#include "tables/table.h"

namespace pagesift::tables {

// The two lowest lines of a page's free items as a table with the next
// page's table's columns, when the upper one repeats that table's header
// row cell for cell and the lower one fills two cells or more. The header
// line's own cells give the columns' extents on the page. Item indices are
// the given pairs' first members.
std::optional<Table> detect_foot_header_rows(const std::vector<heur::ItemRef>& items,
                                             const std::vector<float>& columns,
                                             const std::vector<std::string>& header);
// The same at the top of a page: its two highest lines, the header repeated
// over a table's last row that went on to this page.
std::optional<Table> detect_head_header_rows(const std::vector<heur::ItemRef>& items,
                                             const std::vector<float>& columns,
                                             const std::vector<std::string>& header);

}  // namespace pagesift::tables
