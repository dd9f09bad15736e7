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

// Letter spacing inside a "TJ" array: one-code strings of letters or digits
// set apart by the same number, three or more in a row and closer than to
// their neighbours, are the letters of one word. Runs spaced unlike each
// other in one array are words spread over cells of a fixed pitch (a code
// listing set in a proportional font); there two such strings whose gap is
// well below the gaps on either side are a word too.
struct LetterSpacing {
  std::vector<bool> in_word;  // per element: a number that spaces letters
  bool fixed_pitch = false;
  bool visible = false;  // some run is spaced wider than kerning
};

LetterSpacing find_letter_spacing(const std::vector<TjElement>& array, std::size_t code_length,
                                  const GlyphDecoder& decode);

}  // namespace pagesift::extractor
