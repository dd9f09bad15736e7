#pragma once
// Preparing a page's items for the whitespace-table search: which items may
// take part (table rows crossed by a rule), and the line runs the search works on.
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tables/heuristic_util.h"

namespace pagesift::tables {

using Span = std::pair<float, float>;

struct UnderlineBand {
  std::vector<Span> spans;  // ascending, widened
  float y0 = 0, y1 = 0;
  bool wide = false;
  std::vector<const TextItem*> members;  // not crossed by a rule, ascending x
  std::vector<Span> column_ranges;
};

struct ItemEligibility {
  std::vector<UnderlineBand> bands;
  std::vector<std::uint8_t> eligible;  // one per page item
  std::unordered_set<std::size_t> marked_items;
};

ItemEligibility underline_eligibility(const std::vector<TextItem>& items, float text_width);

struct PreparedItems {
  std::vector<TextItem> items;
  std::vector<std::size_t> run;                       // prepared item -> merged line run
  std::vector<std::vector<std::size_t>> run_sources;  // run -> page item indices
  std::vector<std::uint8_t> eligible;
};

// Neighbouring items of one line merged into runs; long runs of figures split
// back into one item per figure.
PreparedItems prepare_line_runs(const std::vector<TextItem>& items, const ItemEligibility& eligibility);

}  // namespace pagesift::tables
