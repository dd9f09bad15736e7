#pragma once
// The two passes of the whitespace-table search: tables in a smaller type
// than the body (completed with their heading line and label column), then
// tables in the body font inside strict regions.
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tables/heuristic_prep.h"
#include "tables/region_tables.h"

namespace pagesift::tables {

// Small text hanging on a larger neighbour: a marker, a unit, a footnote sign.
class SizeIndex {
 public:
  explicit SizeIndex(const std::vector<TextItem>& items);
  bool is_attached_small_text(const TextItem& item, float min_size) const;

 private:
  std::vector<std::pair<float, const TextItem*>> pairs_;
  float window_ = 0;
};

using UsedItems = std::unordered_set<std::size_t>;

void recover_header_row(Table& table, const std::vector<TextItem>& prepared, float body_font_size);
void recover_label_column(Table& table, const std::vector<ItemRef>& candidates, Span y_range,
                          const UsedItems& used_items);

struct PassInput {
  const std::vector<TextItem>& items;  // prepared
  const std::vector<std::uint8_t>& eligible;
  const std::vector<std::uint8_t>& attached;  // the pass's own attached-text flags
  float body_font_size;
};

void small_font_pass(const PassInput& in, UsedItems& used_items, std::vector<Table>& out);

struct YBand {
  float y0 = 0, y1 = 0;
};
struct StrictRegion {
  float y0 = 0, y1 = 0;
  // Its well aligned stretch, read where the whole makes no table.
  std::optional<YBand> fallback;
};
// Bands where lines break into separate clusters of text that line up.
std::vector<StrictRegion> find_table_regions_strict(const std::vector<ItemRef>& column_items);
// Mean pair score of the cluster starts of a run of line groups (each list
// ascending, its values more than 20 apart).
double strict_alignment_score(const std::vector<std::vector<float>>& starts);

void body_font_pass(const PassInput& in, const UsedItems& used_items, std::vector<Table>& out);

}  // namespace pagesift::tables
