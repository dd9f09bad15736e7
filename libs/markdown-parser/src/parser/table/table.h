#pragma once
// GFM tables: the table start, further rows and the row splitter.
#include <optional>
#include <string_view>
#include <vector>

#include "parser/parser.h"

namespace mdp::detail {

struct RowCell {
  std::string text;          // trimmed cell text, escaped pipes rewritten
  size_t start = 0;          // offset of the cell in the scanned text
  size_t end = 0;            // offset just past the cell's last byte
  size_t content_start = 0;  // offset of the first byte of the trimmed text
};

struct RowCells {
  std::vector<RowCell> cells;
  size_t row_start = 0;  // where the row begins within the scanned text
};

std::optional<RowCells> row_cells(std::string_view text, bool spoiler);
// The text with every escaped "|" made plain; unchanged when none occurs.
std::string rewrite_row_text(std::string_view text);

// Whether the line (from its first content byte) continues an open table.
bool table_row_matches(Parser& p, std::string_view line);
// Tries a table start (under a Paragraph) or one more row (under a Table).
// Answers whether it opened something; `stop` is set when the block starts
// end for this line.
bool try_table_start(Parser& p, NodeId& container, std::string_view line, bool& stop);

}  // namespace mdp::detail
