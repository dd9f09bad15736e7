#pragma once
// One line of a page as text: spaces between items, script tags, and
// optionally emphasis and decoration spans.
#include <string>

#include "lib/text_line.h"

namespace pagesift::markdown {

bool space_between_items(const TextItem& previous, const TextItem& next, const std::string& written,
                         float join_reference);
// `mark_hyphens`: a hyphen that a space follows inside the line (in a run,
// or between two runs on one baseline) is marked as no line-end break
// ("huur- of lease"), so the hyphenation repair leaves it. The mark is a
// noncharacter, dropped when the Markdown is finished.
std::string line_text(const TextLine& line, bool with_bold, bool with_italic, bool with_decorations,
                      bool mark_hyphens = false);
// The marking of `line_text` over a text that stands on one line; and the
// same for a hyphen (closed emphasis after it) that ends `written` where a
// space is to follow.
void keep_inline_hyphens(std::string& text);
void mark_hyphen_before_space(std::string& written);

}  // namespace pagesift::markdown
