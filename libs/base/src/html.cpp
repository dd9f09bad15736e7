#include "base/html.h"

#include <array>
#include <cstdint>

namespace ostrel::base {

void append_html_escaped(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* rep = nullptr;
    switch (text[i]) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '"':
        rep = "&quot;";
        break;
      default:
        continue;
    }
    out.append(text.substr(run, i - run));
    out.append(rep);
    run = i + 1;
  }
  out.append(text.substr(run));
}

namespace {

constexpr std::array<bool, 256> make_href_safe(bool brackets) {
  std::array<bool, 256> safe{};
  for (int c = '0'; c <= '9'; ++c) safe[static_cast<size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) safe[static_cast<size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) safe[static_cast<size_t>(c)] = true;
  for (char c : std::string_view("-_.~!*();:@=+$,/?#%")) safe[static_cast<uint8_t>(c)] = true;
  safe['['] = safe[']'] = brackets;
  return safe;
}
constexpr std::array<bool, 256> kHrefSafe = make_href_safe(false);
constexpr std::array<bool, 256> kHrefSafeBrackets = make_href_safe(true);

}  // namespace

void append_href_escaped(std::string& out, std::string_view url, HrefBrackets brackets) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto& safe = brackets == HrefBrackets::keep ? kHrefSafeBrackets : kHrefSafe;
  for (char c : url) {
    const auto byte = static_cast<uint8_t>(c);
    if (safe[byte]) {
      out += c;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\'') {
      out += "&#x27;";
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

}  // namespace ostrel::base
