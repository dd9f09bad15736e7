#pragma once
// Tables drawn with a single rule under their header row and no other
// rules: a word processor's plain table style. The header above the rule
// gives the columns; the lines below belong to the table while none of
// them crosses a gap between the header's cells. An empty header row (the
// rule over the first row) and a bold header without a rule are read the
// same way, their columns shown by the rows alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/detect_lines.h"
#include "tables/table.h"

namespace pagesift::tables {

struct HeaderRuleTables {
  std::vector<Table> tables;
  // Per table: its columns stand on its text alone (no header over the rule,
  // or a bold header and no rule under it).
  std::vector<bool> text_columns;
  std::vector<std::size_t> used_lines;  // indices into the lines passed, ascending
  // Per table: read only as the rest of a row the page break cut, under the
  // header `continued` names (see below); no table of its own.
  std::vector<bool> row_rest;
};

// `continued`, when given, is the header of the table the page before ends
// with: repeated word for word at this page's top over its rule, it heads
// the rest of a row the break cut, however few cells that fills.
HeaderRuleTables detect_header_rule_tables(const std::vector<TextItem>& items,
                                           const std::vector<SegmentLine>& lines, std::uint32_t page,
                                           const std::vector<std::string>* continued = nullptr);

// Tables set without any rule under a bold header row, their columns
// starting where its cells do: for a page where no other reader found one.
HeaderRuleTables detect_bold_header_tables(const std::vector<TextItem>& items, std::uint32_t page);

}  // namespace pagesift::tables
