#pragma once
// Ruled tables found in groups of horizontal rules of one extent: grids with
// inner column rules, tables whose columns hang on the header's text, and
// separate grids of short segments on pages without vertical rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tables/detect_lines.h"

namespace pagesift::tables {

struct RuleTextRow {
  float y = 0;                     // the first item's baseline
  std::vector<std::size_t> items;  // left to right
};

// Rules whose start and end lie within 8 points of a group's first rule, each group top rule first.
std::vector<std::vector<RuleSegment>> group_rules_by_extent(const std::vector<RuleSegment>& segments);
// Text lines on and between the rules (2 points above and below, 6 to the sides).
std::vector<RuleTextRow> text_rows_between_rules(const std::vector<TextItem>& items,
                                                 const std::vector<RuleSegment>& rules, std::uint32_t page);
// Runs of a group (top first) cut where a table caption or a tall empty gap separates two tables.
std::vector<std::vector<RuleSegment>> split_rule_group(const std::vector<RuleSegment>& rules,
                                                       const std::vector<TextItem>& items,
                                                       std::uint32_t page);
// A page's captions and text by height, built once for all its groups.
struct RuleTextIndex {
  std::vector<float> caption_ys;  // ascending
  std::vector<std::size_t> by_y;  // items that take part, by baseline
  std::vector<float> ys;
};
RuleTextIndex index_rule_text(const std::vector<TextItem>& items, std::uint32_t page);
std::vector<std::vector<RuleSegment>> split_rule_group(const std::vector<RuleSegment>& rules,
                                                       const std::vector<TextItem>& items,
                                                       const RuleTextIndex& index);
bool is_table_caption(std::string_view text);

struct RuleBox {
  float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};
struct AnchoredTable {
  Table table;
  RuleBox box;
};
// Tables ruled only horizontally, one column on each item of the top text row; top first.
std::vector<AnchoredTable> detect_text_anchor_rule_tables(const std::vector<TextItem>& items,
                                                          const std::vector<RuleSegment>& hrules,
                                                          const std::vector<RuleSegment>& vrules,
                                                          const std::vector<SegmentLine>& lines,
                                                          std::uint32_t page);

// A run of rules crossed by full-height inner column rules, with its header line above it.
std::optional<Table> ruled_grid_table(const std::vector<RuleSegment>& run, const std::vector<TextItem>& items,
                                      const std::vector<RuleSegment>& merged,
                                      const std::vector<RuleSegment>& vrules, std::uint32_t page);
// Every run's grid table, groups and runs in order.
std::vector<Table> ruled_grid_tables(const std::vector<TextItem>& items,
                                     const std::vector<RuleSegment>& hrules,
                                     const std::vector<RuleSegment>& vrules, std::uint32_t page);

// Two or more separate grids of horizontal segments; empty when fewer survive.
std::vector<Table> independent_grids(const std::vector<TextItem>& items,
                                     const std::vector<RuleSegment>& hrules, std::uint32_t page);
// One row per text line when the found rows each hold several lines of dense text.
Table refine_to_text_rows(Table table, const std::vector<RuleSegment>& rules,
                          const std::vector<TextItem>& items, std::uint32_t page);

// `first` and the tables of `second` that claim none of its items, top first.
std::vector<Table> merge_disjoint_tables(std::vector<Table> first, std::vector<Table> second);
bool overlaps_several_tables(const Table& table, const std::vector<Table>& others);
bool shares_item(const Table& a, const Table& b);

}  // namespace pagesift::tables
