#pragma once
// Which characters need a glyph, the faces of a font file, and which of the
// asked-for characters a face draws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::headless::fonts {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
using CoverageSet = std::vector<char32_t>;  // sorted, distinct

struct FaceEntry {
  uint32_t index = 0;
  std::optional<std::string> postscript_name;
  std::optional<std::string> family;
};

struct FontFileFaces {
  Bytes bytes;
  std::vector<FaceEntry> faces;
};

enum class GlyphProbeKind { NoSuchFace, Unparsable, Parsed };
struct GlyphProbe {
  GlyphProbeKind kind = GlyphProbeKind::NoSuchFace;
  bool has_glyph = false;
};

// Whether a character is drawn without a glyph (white space, controls,
// invisible format characters).
bool needs_no_glyph(char32_t c);

// The characters of valid UTF-8 text that need a glyph, in order of first
// appearance, each once.
std::vector<char32_t> distinct_code_points(std::string_view text);

std::optional<FontFileFaces> parse_font_file(Bytes bytes);
std::optional<CoverageSet> build_face_coverage(const FontFileFaces& faces, uint32_t index,
                                               const std::vector<char32_t>& code_points);
bool face_covers(const CoverageSet& coverage, char32_t c);
GlyphProbe face_has_glyph(const FontFileFaces& faces, uint32_t index, char32_t c);

}  // namespace ostrel::headless::fonts
