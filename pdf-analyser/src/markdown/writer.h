#pragma once
#include "lib/services.h"

namespace pagesift::markdown {

// The document's Markdown from its extracted items: page numbers, columns
// and reading order, running heads and footers removed, then headings,
// lists, quotations, code and paragraphs. Never fails. When given,
// `removed_furniture` receives the items removed as page furniture: what a
// pass drops on purpose, for a check that no pass loses text.
std::string convert_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
                                const MarkdownContext& context,
                                std::vector<TextItem>* removed_furniture = nullptr);

// The most frequent font size of at least 9 (in tenths, truncated; the
// smaller size wins a tie), 12 when none.
float dominant_font_size(const std::vector<TextItem>& items);
// The two column bands of a page split by one clear gutter, or none.
std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items);
std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& rects, std::uint32_t page, float x0,
                                         float x1);
bool item_in_region(const TextItem& item, const std::vector<Region>& regions);

}  // namespace pagesift::markdown
