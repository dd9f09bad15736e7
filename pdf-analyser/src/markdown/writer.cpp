#include "markdown/writer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/numeric.h"

namespace pagesift::markdown {

std::string convert_to_markdown(const std::vector<TextItem>& items, const MarkdownOptions&,
                                const std::vector<Rect>&, const std::vector<LineSegment>&,
                                const MarkdownContext&) {
  std::string out;
  std::uint32_t page = 0;
  for (const auto& item : items) {
    if (!out.empty()) out += item.page != page ? "\n\n" : "\n";
    page = item.page;
    out += item.text;
  }
  return out;
}

float dominant_font_size(const std::vector<TextItem>& items) {
  std::map<std::int64_t, std::size_t> histogram;
  for (const auto& item : items) {
    if (!std::isfinite(item.font_size)) continue;
    ++histogram[ostrel::base::saturating_cast<std::int64_t>(std::round(item.font_size * 10.0f))];
  }
  std::int64_t best = 0;
  std::size_t count = 0;
  for (const auto& [size, n] : histogram) {
    if (n > count) {
      best = size;
      count = n;
    }
  }
  return static_cast<float>(best) / 10.0f;
}

std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>&) { return {}; }

std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& rects, std::uint32_t page, float x0,
                                         float x1) {
  std::vector<Rect> out;
  for (const auto& r : rects) {
    if (r.page == page && std::max(r.x0, r.x1) > x0 && std::min(r.x0, r.x1) < x1) out.push_back(r);
  }
  return out;
}

bool item_in_region(const TextItem& item, const std::vector<Region>& regions) {
  for (const auto& r : regions) {
    if (item.x >= r.x0 - 2 && item.x <= r.x1 + 2 && item.y >= r.y0 - 2 && item.y <= r.y1 + 2) return true;
  }
  return false;
}

}  // namespace pagesift::markdown
