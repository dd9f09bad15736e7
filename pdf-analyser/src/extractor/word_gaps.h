#pragma once
// Text arrays that place every glyph on its own: the words can only be told
// apart by the sizes of the gaps between the glyphs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagesift::fonts {
struct GlyphWidths;
}

namespace pagesift::extractor {

// One element of a "TJ" array.
struct TjElement {
  enum class Kind : std::uint8_t { Number, String, Other };
  Kind kind = Kind::Other;
  float number = 0;
  std::string bytes;
};

// Decodes one shown string with the current font (the caller's cache).
using GlyphDecoder = std::function<std::optional<std::string>(std::string_view bytes)>;

struct WordGapVerdict {
  bool glyph_positioned = false;
  float in_word_gap = 0;  // thousandths of a text-space unit
};

WordGapVerdict word_gap_split(const std::vector<TjElement>& array, const fonts::GlyphWidths* font,
                              const GlyphDecoder& decode, float reference_gap);

}  // namespace pagesift::extractor
