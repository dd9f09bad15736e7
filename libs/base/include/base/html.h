#pragma once
// HTML text escaping shared by every writer of HTML.
#include <string>
#include <string_view>

namespace ostrel::base {

// Appends `text` with "&", "<", ">" and the quotation mark replaced by
// "&amp;", "&lt;", "&gt;" and "&quot;" (safe in text and in quoted attributes).
void append_html_escaped(std::string& out, std::string_view text);

}  // namespace ostrel::base
