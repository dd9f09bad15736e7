#pragma once
// Glyph runs joined into words and lines, row by row.
#include <cstddef>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::extractor {

// Rows of items: same page and baseline. Rows in creation order, indices
// ascending within a row.
std::vector<std::vector<std::size_t>> group_items_into_rows(const std::vector<TextItem>& items);

bool is_mark_like_item(const TextItem& item);

// A list's number or letter: "1.", "10)", "iv.".
bool is_enumerator(std::string_view text);

// Pairs (item, next item to its right) of neighbouring runs on a row that
// stand at a column break: in three rows or more a run ends on one right
// edge and, a visible gap on, the next starts on one left edge, the earlier
// runs starting at different places.
std::set<std::pair<std::size_t, std::size_t>> column_breaks(
    const std::vector<TextItem>& items, const std::vector<std::vector<std::size_t>>& rows);

// The precomposed letter of a spacing accent (´ ¨ ¸ ...) over `base`
// (dotless i and j count as i and j), or 0 when there is none.
char32_t compose_spacing_accent(char32_t accent, char32_t base);

// Whitespace or "-" within the first 24 characters after leading whitespace.
bool has_break_near_start(std::string_view text);

// The rectangular clip in force when an item was shown (one per item).
struct ItemClip {
  bool has_clip = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A stroked vertical line of the page (a cell border), from y0 up to y1.
struct VerticalRule {
  float x = 0, y0 = 0, y1 = 0;
};

// The joined items, row after row. `clips` runs parallel to the items (an
// item beyond its end has no clip); `protected_items` marks the items made
// from replacement text, which accents never merge into; runs on either side
// of one of the `rules` stay apart.
std::vector<TextItem> merge_page_items(std::vector<TextItem> items, std::vector<ItemClip> clips = {},
                                       const std::vector<bool>& protected_items = {},
                                       std::vector<VerticalRule> rules = {});

}  // namespace pagesift::extractor
