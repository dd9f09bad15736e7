#pragma once
// Cleaning of one-line texts taken from block markers (fence info, alert titles).
#include <string>
#include <string_view>

#include "strings/strings.h"

namespace mdp::detail {

// Backslash escapes and character references resolved in one pass (so an
// escaped "&" never starts a reference), then trimmed.
inline std::string resolve_escapes_and_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(static_cast<uint8_t>(text[i + 1]))) {
      out.push_back(text[++i]);
    } else if (c == '&') {
      if (auto e = decode_entity(text.substr(i + 1))) {
        out += e->text;
        i += e->consumed;
      } else {
        out.push_back(c);
      }
    } else {
      out.push_back(c);
    }
  }
  trim_in_place(out);
  return out;
}

}  // namespace mdp::detail
