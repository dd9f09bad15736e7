#pragma once
// A detected table as Markdown: a pipe table, or entry lines for a table of contents.
#include <string>
#include <string_view>

#include "tables/table.h"

namespace pagesift::tables {

std::string format_table_markdown(const Table& table);

// A cell's text as a pipe table writes it (Markdown and HTML characters
// escaped, line breaks as breaks, script tags kept).
std::string escape_cell_text(std::string_view text);

}  // namespace pagesift::tables
