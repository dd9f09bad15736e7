#pragma once
// One line of a page as text: spaces between items, script tags, and
// optionally emphasis and decoration spans.
#include <string>

#include "lib/text_line.h"

namespace pagesift::markdown {

bool space_between_items(const TextItem& previous, const TextItem& next, const std::string& written,
                         float join_reference);
std::string line_text(const TextLine& line, bool with_bold, bool with_italic, bool with_decorations);

}  // namespace pagesift::markdown
