#pragma once
#include "lib/services.h"

namespace pagesift::extractor {

// Stand-in until content extraction is built: pages give no text items,
// rectangles or lines.
Extraction extract_text_items(const object::Document& document, const FontTable& fonts,
                              const PageFilter& filter, ExtractSwitches switches,
                              const std::set<std::uint32_t>* pages);

}  // namespace pagesift::extractor
