#pragma once
// MathML layout with an OpenType MATH font, written as SVG outlines.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform::math {

struct MathmlLimits {
  size_t max_mathml_bytes = 4 * 1024 * 1024;
  size_t max_nodes = 200000;
  // Element nesting; layout recurses once per level.
  size_t max_depth = 200;
  // Glyphs one stretched assembly may hold.
  size_t max_assembly_glyphs = 256;
};
inline constexpr MathmlLimits mathml_limits{};

enum class MathError {
  FontUnreadable,
  NoMathTable,
  MalformedXml,
  NotMath,
  TooLarge,
  TooDeep,
  TooManyNodes,
};
std::string_view math_error_message(MathError error);

// A font file's face read as a math font. Shareable across threads.
class MathFont {
 public:
  static std::expected<MathFont, MathError> load(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                 uint32_t face_index);
  // A face without a MATH table, for text in characters the math font lacks.
  static std::expected<MathFont, MathError> load_text_font(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                           uint32_t face_index);
  // The glyph for a code point, 0 when the font has none.
  uint32_t glyph_for(char32_t c) const;
  uint32_t units_per_em() const;
  struct Impl;
  std::shared_ptr<Impl> impl;
};

struct MathWarning {
  std::string element;
  std::string message;
};

// The parsed formula: elements in an arena, children by index.
struct MathNode {
  std::string tag;  // element name; empty for text
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // collected text of token elements
  std::vector<uint32_t> children;
  const std::string* attribute(std::string_view name) const;
};

struct MathFormula {
  std::vector<MathNode> nodes;  // nodes[0] is the math element
  std::vector<MathWarning> warnings;
  bool has_arabic = false;
};

std::expected<MathFormula, MathError> parse_mathml(std::string_view mathml);

struct PlacedGlyph {
  uint32_t glyph;
  float x, y;   // pen position of the baseline, y downwards from the baseline
  float scale;  // pixels per font unit
  // 0: the math font; k: the layout's text font k - 1.
  uint32_t font = 0;
};
struct PlacedRule {
  float x, y, width, height;  // top-left corner, y downwards from the baseline
};
// The strokes of menclose that are not upright rectangles: a line between
// two points, or an ellipse inside the box of its two corners; y downwards
// from the baseline.
struct PlacedStroke {
  enum Kind : uint8_t { Line, Ellipse };
  Kind kind = Line;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float thickness = 0;
};

struct MathLayout {
  float width = 0, ascent = 0, descent = 0;
  std::vector<PlacedGlyph> glyphs;
  std::vector<PlacedRule> rules;
  std::vector<PlacedStroke> strokes;
  std::vector<MathFont> text_fonts;  // the fonts the glyphs name beside the math font
};

// Token text in characters that the math font lacks takes the first of the
// text fonts that has them.
MathLayout layout_formula(const MathFont& font, const MathFormula& formula, float font_size,
                          std::span<const MathFont> text_fonts = {});

// How far ink reaches past the layout's left edge (x = 0) and right edge
// (x = width): an italic letter's overhang, a slanted stroke's end.
struct InkOverhang {
  float left = 0, right = 0;
};
InkOverhang ink_overhang(const MathFont& font, const MathLayout& layout);

// SVG of the layout: glyph outlines and strokes as `path`s and rules as
// `rect`s in one group with fill="black", with a margin of 2 above and below
// and, at the sides, only the ink's overhang: a formula in a line of text
// sits as close to its neighbours as a word would.
std::string write_svg(const MathFont& font, const MathLayout& layout);

// A math font installed on the system: "STIX Two Math", then the preferred
// families below, then every other installed face sorted by family, file and
// index, so the choice does not depend on fontconfig's order.
inline constexpr const char* math_font_preference[] = {"STIX Two Math", "STIX Math", "Latin Modern Math",
                                                       "DejaVu Math TeX Gyre", "TeX Gyre Termes Math"};
struct MathFontFile {
  std::string path;
  uint32_t face_index = 0;
  std::string family;
};
std::optional<MathFontFile> find_math_font();

}  // namespace ostrel::platform::math
