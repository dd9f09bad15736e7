#pragma once
// HTML character references and the compile entry's character-code
// placeholders in label text.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

// Nothing when the text has nothing to decode (the caller keeps its input).
std::optional<std::string> decode_html_entities(std::string_view text);
// Decoded text, copying only when needed.
std::string decoded(std::string_view text);
std::optional<char32_t> lookup_entity_name(std::string_view name);

// open + name + close, or open + digits marker + decimal code + close.
inline constexpr std::string_view kPlaceholderOpen = "\xEF\xAC\x82\xC2\xB0";  // U+FB02 U+00B0
inline constexpr std::string_view kPlaceholderDigits = "\xC2\xB0";            // U+00B0
inline constexpr std::string_view kPlaceholderClose = "\xC2\xB6\xC3\x9F";     // U+00B6 U+00DF

}  // namespace orvane::text
