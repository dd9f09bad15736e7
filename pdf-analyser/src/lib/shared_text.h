#pragma once
// Character tests that text painting and joining share.
#include <string_view>

namespace pagesift {

bool has_c2_prefix(std::string_view name);
bool is_cjk_char(char32_t c);

}  // namespace pagesift
