#pragma once
// Small raised or lowered runs next to a base item: footnote markers,
// exponents, chemical indices. Short digit runs fold into their base as
// superscript or subscript digits; other runs get a script offset.
#include <string>
#include <string_view>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::extractor {

std::vector<TextItem> mark_scripts(std::vector<TextItem> items);

std::string script_digits(std::string_view text, bool superscript);

}  // namespace pagesift::extractor
