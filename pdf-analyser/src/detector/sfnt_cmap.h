#pragma once
// A small walker over an sfnt program's cmap table: does any usable subtable
// map at least one code point?
#include <string_view>

namespace pagesift::detector {

// Platform 0; platform 3 encodings 0 and 1; platform 3 encoding 10 in formats
// 12 and 13. Formats 0, 2, 4, 6, 10, 12 and 13 count; 8 and 14 never do.
bool sfnt_cmap_maps_unicode(std::string_view program);
// The program parses and has a cmap subtable of any kind.
bool sfnt_has_cmap(std::string_view program);

}  // namespace pagesift::detector
