#pragma once
// TeX math source to MathML text.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace ostrel::platform::math {

enum class DisplayStyle { Block, Inline };

struct TexLimits {
  size_t max_source_bytes = 16384;
  // Groups, arguments and environments nested inside one another.
  size_t max_depth = 48;
};
inline constexpr TexLimits tex_limits{};

enum class TexError { SourceTooLong, TooDeep };

// "TeX source exceeds max_source_bytes" and the like.
std::string_view tex_error_message(TexError error);

// MathML for the formula: a `math` element with display="block" or
// display="inline". Unknown commands and malformed input give a `math`
// element holding an `merror` whose text starts with "[PARSE ERROR:".
std::expected<std::string, TexError> tex_to_mathml(std::string_view tex, DisplayStyle style);

}  // namespace ostrel::platform::math
