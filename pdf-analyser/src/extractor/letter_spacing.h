#pragma once
// Pages whose runs are letter-spaced ("H e a d i n g") or one character each:
// spaced runs joined back into words, and the page's usual gap in font sizes.
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::extractor {

// The gap factor of the page, 0.1 when nothing was found.
float repair_letter_spaced_items(std::vector<TextItem>& items);
float estimate_gap_factor(const std::vector<TextItem>& items);

}  // namespace pagesift::extractor
