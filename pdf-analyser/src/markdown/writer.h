#pragma once
#include "lib/services.h"

namespace pagesift::markdown {

// Stand-in until the Markdown writer is built: the items' texts, one line per
// item, pages apart by a blank line (no text gives an empty document).
std::string convert_to_markdown(const std::vector<TextItem>& items, const MarkdownOptions& options,
                                const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
                                const MarkdownContext& context);

// The most frequent font size (rounded to tenths), 0 for no items.
float dominant_font_size(const std::vector<TextItem>& items);
std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items);
std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& rects, std::uint32_t page, float x0,
                                         float x1);
bool item_in_region(const TextItem& item, const std::vector<Region>& regions);

}  // namespace pagesift::markdown
