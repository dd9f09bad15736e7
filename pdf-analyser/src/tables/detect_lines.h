#pragma once
// Tables drawn with ruling lines: full grids, and horizontal rules with text columns.
#include <cstdint>
#include <vector>

#include "tables/table.h"

namespace pagesift::tables {

struct RuleSegment {
  float pos = 0;    // position across the rule
  float start = 0;  // extent along it
  float end = 0;
};

struct SegmentLine {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t page = 0;
};

std::vector<RuleSegment> merge_collinear_rules(std::vector<RuleSegment> segments);
bool is_evenly_spaced(const std::vector<RuleSegment>& rules);
std::uint64_t table_score(const Table& table);
std::vector<Table> resolve_table_overlaps(std::vector<Table> candidates);

std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                       const std::vector<SegmentLine>& lines, std::uint32_t page,
                                       bool use_text_anchor = true, bool use_alternatives = true);

}  // namespace pagesift::tables
