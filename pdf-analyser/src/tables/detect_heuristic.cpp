/*
 * Runs two detection passes over one page's text and reports the tables in terms of the caller's
 * items. The items are first joined into line runs, and the flag vectors run parallel to the
 * prepared items. The small-font pass goes first, and both passes share `used` and `out`. The last
 * loop maps prepared indices back to source items.
 */
#include "tables/detect_heuristic.h"

#include <algorithm>
#include <optional>

#include "tables/heuristic_passes.h"

namespace pagesift::tables {

std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, bool small_font_only,
                                           float body_font_size, float text_width) {
  std::vector<Table> out;
  if (items.size() < 6) return out;
  // Where the two underline flags disagree, only the strict one counts.
  std::optional<std::vector<TextItem>> copy;
  // The copy is made only when some item needs changing, and it keeps the order, so indices stay
  // valid for `items`.
  if (std::any_of(items.begin(), items.end(),
                  [](const TextItem& t) { return heur::crossed_by_rule(t) != heur::struck_through(t); })) {
    copy = items;
    for (auto& t : *copy) heur::set_crossed_by_rule(t, heur::struck_through(t));
  }
  const auto& page = copy ? *copy : items;

  const auto eligibility = underline_eligibility(page, text_width);
  const auto prepared = prepare_line_runs(page, eligibility);
  const SizeIndex sizes(prepared.items);
  std::vector<std::uint8_t> attached_any, attached_large;
  for (const auto& it : prepared.items) {
    attached_any.push_back(sizes.is_attached_small_text(it, 0) ? 1 : 0);
    attached_large.push_back(sizes.is_attached_small_text(it, 1.15f * body_font_size) ? 1 : 0);
  }

  UsedItems used;
  small_font_pass({prepared.items, prepared.eligible, attached_any, body_font_size}, used, out);
  if (!small_font_only)
    body_font_pass({prepared.items, prepared.eligible, attached_large, body_font_size}, used, out);

  for (auto& t : out) {
    std::vector<std::size_t> pages;
    for (auto p : t.item_indices) {
      if (p >= prepared.run.size()) continue;
      const auto& sources = prepared.run_sources[prepared.run[p]];
      pages.insert(pages.end(), sources.begin(), sources.end());
    }
    // Prepared items of the same run bring in the same sources, and unique drops only neighbouring
    // duplicates, so the sort comes first.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    t.item_indices = std::move(pages);
    heur::debug(heur::kTarget, "  heuristic table: {}x{}, {} item indices", t.rows.size(), t.columns.size(),
                t.item_indices.size());
  }
  return out;
}

}  // namespace pagesift::tables
