/*
 * Escapes text and URLs for markup by looking up each byte in tables computed at compile time. For
 * text, the mode picks a table of actions, and stretches that need no change are copied in one
 * piece between replacements. For URLs, a table of permitted bytes decides whether a byte is
 * copied, and the others become an entity or a percent escape. Output is appended, so what the
 * string already holds stays.
 */
#include "base/html.h"

#include <array>
#include <cstdint>

namespace ostrel::base {
namespace {

// Per byte: 0 keeps it, 1 drops it, 7 opens a three-byte sequence that may be
// a noncharacter, otherwise the index of its replacement.
constexpr std::string_view kReplacements[] = {{}, {}, "&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
// One past the last index of kReplacements, so it has to change if a replacement is added there.
constexpr std::uint8_t kMaybeNoncharacter = 7;
using ByteActions = std::array<std::uint8_t, 256>;

constexpr ByteActions actions_for(EscapeMode mode) {
  ByteActions a{};
  if (mode == EscapeMode::Xml) {
    for (unsigned c = 0; c < 0x20; ++c)
      if (c != '\t' && c != '\n' && c != '\r') a[c] = 1;
    a[0x7F] = 1;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8, so this lead byte is where the closer
    // check starts.
    a[0xEF] = kMaybeNoncharacter;
  }
  a['&'] = 2;
  a['<'] = 3;
  a['>'] = 4;
  a['"'] = 5;
  if (mode == EscapeMode::HtmlApostrophe) a['\''] = 6;
  return a;
}

// Indexed by the numeric value of the mode, so the order must match the enumerators of EscapeMode.
constexpr ByteActions kActions[] = {actions_for(EscapeMode::Html), actions_for(EscapeMode::HtmlApostrophe),
                                    actions_for(EscapeMode::Xml)};

}  // namespace

void append_html_escaped(std::string& out, std::string_view text, EscapeMode mode) {
  const ByteActions& actions = kActions[static_cast<std::size_t>(mode)];
  // Start of the bytes not yet copied; a kept byte leaves it alone.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t action = actions[static_cast<unsigned char>(text[i])];
    if (action == 0) continue;
    if (action == kMaybeNoncharacter) {
      // U+FFFE and U+FFFF are no XML characters: a parser refuses the whole
      // document over one, so they are shown as U+FFFD.
      if (i + 2 >= text.size() || text[i + 1] != '\xBF' || (text[i + 2] != '\xBE' && text[i + 2] != '\xBF'))
        continue;
      out.append(text.substr(run, i - run));
      out.append("\xEF\xBF\xBD");
      // Skips the two trailing bytes: a sequence at 5 sets i to 7 and run to 8, where the loop
      // goes on.
      i += 2;
      run = i + 1;
      continue;
    }
    out.append(text.substr(run, i - run));
    // A dropped byte takes this path too, since entry 1 is empty.
    out.append(kReplacements[action]);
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
    // The percent sign is in the table, so an existing %20 is not encoded a second time.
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
