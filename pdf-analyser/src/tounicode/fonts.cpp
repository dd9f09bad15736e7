/*
 * Hands back a new default-constructed table and does not read the document.
 */
#include "tounicode/fonts.h"

namespace pagesift::tounicode {

std::unique_ptr<FontTable> build_font_table(const object::Document&) { return std::make_unique<FontTable>(); }

}  // namespace pagesift::tounicode
