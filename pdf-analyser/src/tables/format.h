#pragma once
// A detected table as Markdown: a pipe table, or entry lines for a table of contents.
#include <string>

#include "tables/table.h"

namespace pagesift::tables {

std::string format_table_markdown(const Table& table);

}  // namespace pagesift::tables
