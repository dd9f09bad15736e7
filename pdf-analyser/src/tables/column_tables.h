#pragma once
// Tables whose columns show only as the page's layout columns.
#include <cstdint>
#include <optional>
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

// At most one table per page; item indices into `items`.
std::optional<Table> detect_column_tables(const std::vector<TextItem>& items, std::uint32_t page);

}  // namespace pagesift::tables
