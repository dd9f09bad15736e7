#pragma once
// Tables drawn with a single rule under their header row and no other
// rules: a word processor's plain table style. The header above the rule
// gives the columns; the lines below belong to the table while none of
// them crosses a gap between the header's cells.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/detect_lines.h"
#include "tables/table.h"

namespace pagesift::tables {

struct HeaderRuleTables {
  std::vector<Table> tables;
  // Per table: no header over the rule, the columns read from the rows under it.
  std::vector<bool> headless;
  std::vector<std::size_t> used_lines;  // indices into the lines passed, ascending
};

HeaderRuleTables detect_header_rule_tables(const std::vector<TextItem>& items,
                                           const std::vector<SegmentLine>& lines, std::uint32_t page);

}  // namespace pagesift::tables
