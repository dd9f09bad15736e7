#pragma once
// A line of a page as the layout and the Markdown writer pass it along.
#include <cstdint>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift {

// Two baselines this close, in points, are one line: items join a page's
// lines by it, and a page number's neighbours its line.
inline constexpr float kSameLine = 3.0f;

// One line of a page in reading order, with the join reference value that
// the join test reads.
struct TextLine {
  std::vector<TextItem> items;
  float join_reference = 0;  // the page's line value, carried unchanged
  float y = 0;               // baseline key of the first item
  std::uint32_t page = 0;    // page of the first item
};

// A line holding a form field's value is a form's row: never a heading, and
// its sizes are the widget's, not the document's.
inline bool holds_field(const TextLine& line) {
  for (const TextItem& it : line.items)
    if (it.field_content) return true;
  return false;
}

}  // namespace pagesift
