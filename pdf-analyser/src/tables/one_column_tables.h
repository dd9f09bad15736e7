#pragma once
// Tables of one column drawn as a word processor's plain table style: a
// single rule under the header cell, from the table's left edge (the cells'
// padding left of their text) to its right edge, short of the page's text.
// A rule under a paragraph or a heading spans the text's own width.
#include <cstdint>
#include <vector>

#include "tables/detect_lines.h"
#include "tables/table.h"

namespace pagesift::tables {

struct OneColumnTables {
  std::vector<Table> tables;
  std::vector<std::size_t> used_lines;  // per table, its rule's index in the lines passed
};

// `text_right`: where the document's running text ends, for a page that
// holds no other lines (NaN when unknown).
OneColumnTables detect_one_column_tables(const std::vector<TextItem>& items,
                                         const std::vector<SegmentLine>& lines, std::uint32_t page,
                                         float text_right);

}  // namespace pagesift::tables
