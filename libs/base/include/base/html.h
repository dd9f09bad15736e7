#pragma once
// HTML text escaping shared by every writer of HTML.
#include <string>
#include <string_view>

namespace ostrel::base {

// Appends `text` with "&", "<", ">" and the quotation mark replaced by
// "&amp;", "&lt;", "&gt;" and "&quot;" (safe in text and in quoted attributes).
void append_html_escaped(std::string& out, std::string_view text);

// Which bytes of a URL stay as they are besides letters, digits and
// "-_.~!*();:@=+$,/?#%": the conformance renderer encodes brackets as the
// reference output does; the preview's writer keeps them.
enum class HrefBrackets { encode, keep };

// Appends a URL for an href/src attribute: unsafe bytes percent-encoded,
// "&" and the apostrophe written as entities.
void append_href_escaped(std::string& out, std::string_view url, HrefBrackets brackets);

}  // namespace ostrel::base
