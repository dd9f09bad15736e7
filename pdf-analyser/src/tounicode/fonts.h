#pragma once
#include <memory>

#include "lib/services.h"

namespace pagesift::tounicode {

// Stand-in until font decoding is built: a table without fonts.
std::unique_ptr<FontTable> build_font_table(const object::Document& document);

}  // namespace pagesift::tounicode
