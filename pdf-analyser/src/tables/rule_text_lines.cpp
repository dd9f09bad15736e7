/*
 * Filters a page's items down to usable upright text, sorts them by baseline from the top and
 * sweeps once, opening a new line wherever the baseline jumps; each line's members are then put
 * left to right.
 */
#include "tables/rule_text_lines.h"

#include "layout/text_util.h"

#include <algorithm>
#include <cmath>

namespace pagesift::tables {
namespace {

float right_of(const TextItem& it) { return it.x + std::max(it.width, 0.0f); }

}  // namespace

bool usable_rule_text(const TextItem& it, std::uint32_t page) {
  if (it.page != page || it.kind != ItemKind::Text || text::trim(it.text).empty()) return false;
  // The negated comparison also turns away a NaN font size.
  if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width) || !(it.font_size > 0))
    return false;
  // The second fmod brings negative angles into range: -0.5 becomes 359.5 and passes.
  const float r = std::fmod(std::fmod(it.rotation, 360.0f) + 360.0f, 360.0f);
  return r < 1.0f || r > 359.0f;
}

std::vector<RuleTextLine> rule_text_lines(const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (usable_rule_text(items[i], page)) order.push_back(i);
  }
  const auto base = [&](std::size_t i) { return items[i].y - items[i].script_offset; };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return base(a) > base(b); });
  std::vector<RuleTextLine> lines;
  for (std::size_t i : order) {
    const TextItem& it = items[i];
    // A cell in a smaller face sits on its row's line (code beside text).
    if (lines.empty() ||
        std::fabs(lines.back().y - base(i)) > 0.35f * std::max({lines.back().size, it.font_size, 1.0f})) {
      // The line keeps this first baseline, so the tolerance does not drift as members join: at
      // size 10 it is 3.5 points.
      lines.push_back({base(i), it.font_size, it.x, right_of(it), {}});
    }
    RuleTextLine& l = lines.back();
    l.members.push_back(i);
    // Raised or lowered runs do not enlarge the line's size.
    if (it.script_offset == 0) l.size = std::max(l.size, it.font_size);
    l.x0 = std::min(l.x0, it.x);
    l.x1 = std::max(l.x1, right_of(it));
  }
  for (auto& l : lines) {
    std::stable_sort(l.members.begin(), l.members.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
  }
  return lines;
}

}  // namespace pagesift::tables
