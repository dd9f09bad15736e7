#pragma once
// Formula images: TeX to MathML, laid out with the system's math font,
// written as SVG outlines in the theme's colour and rasterised; cached
// process-wide and kept within the document's budget.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/image_cache.h"
#include "diagram/diagram_images.h"
#include "fonts/system_fonts.h"
#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless::math {

struct MathImage {
  std::string key;
  SharedBytes png;
  uint64_t pixels = 0;
  float width = 0;
  float height = 0;
  float baseline = 0;
};

inline constexpr size_t kMaxTexBytes = 16'384;

// A FontFace when the layout engine reads the face as a math font.
std::optional<fonts::FontFace> is_math_font(const fonts::FontFace& face);

cache::ImageCache<MathImage>& math_cache();

cache::CacheKey math_cache_key(std::string_view asset_key, const std::array<uint8_t, 32>& font_digest,
                               std::string_view fg, float scale);

// The system faces that draw these characters, which the math font lacks.
using TextFaceSource = std::function<std::vector<fonts::FontFace>(const std::vector<char32_t>&)>;

// `spent` is what the document's diagrams took of the budget; the first
// formula that the rest cannot take ends the formulas: none after it is
// typeset. Characters of the formulas that the math font lacks are drawn
// with the faces that `text_faces` finds for them; without it, a formula
// holding one gets no image.
std::vector<MathImage> render_math(std::string_view markdown, const theme::Palette& palette,
                                   const fonts::FaceLists& faces,
                                   const std::optional<fonts::FontFace>& math_font, float scale,
                                   diagram::BudgetTotals spent = {}, const TextFaceSource& text_faces = {});

}  // namespace ostrel::headless::math
