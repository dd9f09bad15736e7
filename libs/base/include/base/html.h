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
  // tab, line feed and carriage return, and U+007F) dropped.
  Xml,
};

void append_html_escaped(std::string& out, std::string_view text, EscapeMode mode = EscapeMode::Html);

}  // namespace ostrel::base
