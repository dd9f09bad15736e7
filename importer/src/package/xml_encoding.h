#pragma once

#include <string>
#include <string_view>

namespace folivex::package::xml {

// The part's text as UTF-8: a byte-order mark or the declared encoding
// decides; otherwise the bytes themselves (checked later, piece by piece).
// The result views either `bytes` or `storage`.
std::string_view decode_part_bytes(std::string_view bytes, std::string& storage);

}  // namespace folivex::package::xml
