#pragma once
// HTML and XML text escaping shared by every writer of markup.
#include <string>
#include <string_view>

namespace ostrel::base {

enum class EscapeMode {
  // "&", "<", ">" and the quotation mark as "&amp;", "&lt;", "&gt;" and
  // "&quot;" (safe in text and in quoted attributes).
  Html,
  // Html, and the apostrophe as "&#39;".
  HtmlApostrophe,
  // Html, and the control characters XML 1.0 forbids (all below U+0020 but
  // tab, line feed and carriage return, and U+007F) dropped; the
  // noncharacters U+FFFE and U+FFFF, which it forbids too, become U+FFFD.
  Xml,
};

void append_html_escaped(std::string& out, std::string_view text, EscapeMode mode = EscapeMode::Html);

// Which bytes of a URL stay as they are besides letters, digits and
// "-_.~!*();:@=+$,/?#%": the conformance renderer encodes brackets as the
// reference output does; the preview's writer keeps them.
enum class HrefBrackets { encode, keep };

// Appends a URL for an href/src attribute: unsafe bytes percent-encoded,
// "&" and the apostrophe written as entities.
void append_href_escaped(std::string& out, std::string_view url, HrefBrackets brackets);

}  // namespace ostrel::base
