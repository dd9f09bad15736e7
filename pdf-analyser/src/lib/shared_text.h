#pragma once
// Character tests that text painting and joining share.
#include <string>
#include <string_view>

namespace pagesift {

bool has_c2_prefix(std::string_view name);
bool is_cjk_char(char32_t c);
// Two pieces of wrapped text meet without a space: the characters at the
// seam (past emphasis marks) are both of scripts written without word gaps.
bool unspaced_seam(std::string_view before, std::string_view after);
// Appends the next line's piece of a wrapped text: after a space, or none at
// an unspaced seam.
void append_wrapped(std::string& text, std::string_view piece);

}  // namespace pagesift
