/*
 * Declares the font helpers that work on raw bytes, a resource object or a character map; the map
 * class is only forward-declared, so a caller needing its members must include its definition.
 */
#pragma once
// Font helpers that several stages share.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "object/document.h"

namespace pagesift::tounicode {
class ToUnicodeCMap;
}

namespace pagesift {

std::string font_name_collect(std::string_view bytes);
std::string bytes_to_hex_upper(std::string_view bytes);
std::set<std::string> outline_font_names(const object::Object& font_resources);
std::set<std::string> usable_code_texts(const tounicode::ToUnicodeCMap& cmap,
                                        const std::vector<std::uint8_t>& codes);

}  // namespace pagesift
