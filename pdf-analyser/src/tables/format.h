#pragma once
// A detected table as Markdown: a pipe table, or entry lines for a table of contents.
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

std::string format_table_markdown(const Table& table);

// A cell's text as a pipe table writes it (Markdown and HTML characters
// escaped, line breaks as breaks, script tags kept).
std::string escape_cell_text(std::string_view text);

// A run [begin, end) of a cell's text written as a link to `target`.
struct LinkSpan {
  std::size_t begin = 0, end = 0;
  std::string target;
};
// The same with the runs of `spans` (ascending, not overlapping) written as links.
std::string escape_cell_text(std::string_view text, const std::vector<LinkSpan>& spans);

}  // namespace pagesift::tables
