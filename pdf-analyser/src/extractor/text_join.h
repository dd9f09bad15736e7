#pragma once
// How two neighbouring text items of a line join. Until content extraction
// brings its own rules these are the plain ones: closing punctuation and
// touching items join without a space, scripts join tightly.
#include <string>

#include "extractor/text_item.h"

namespace pagesift {

void push_text_with_script_markup(std::string& out, const TextItem& item);
bool stacked_script_digits(const TextItem& previous, const TextItem& next);
// 2 when neither item is a script; else 1 for a space, 0 for none.
int script_join_decision(const TextItem& previous, const TextItem& next);
bool joins_without_space(const TextItem& previous, const TextItem& next, float join_reference);

}  // namespace pagesift
