#pragma once
// Vertical writing (Japanese and Chinese set in columns read top to bottom,
// the columns right to left): each column of glyphs becomes one line, and
// the lines are laid out across, in reading order, inside the area the
// columns fill, so the rest of the analyser reads them as ordinary lines.
#include <vector>

#include "extractor/merge.h"
#include "extractor/text_item.h"

namespace pagesift::extractor {

struct VerticalRegion {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Finds the page's columns of single glyphs set one under another, closer
// to each other than to any glyph beside them, and mostly of scripts set
// vertically. Their items are replaced by the lines; `clips` and
// `protected_items` run parallel to `items` and are kept so. Returns the
// area of each page's columns (empty when the page has none), where the
// rules between columns are no cell borders.
std::vector<VerticalRegion> read_vertical_text(std::vector<TextItem>& items, std::vector<ItemClip>& clips,
                                               std::vector<bool>& protected_items);

}  // namespace pagesift::extractor
