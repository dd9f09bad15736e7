#include "math/math_images.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "diagram/diagram_images.h"
#include "digest.h"

namespace ostrel::headless::math {
namespace {

// One formula to an image; nothing until a layout engine is linked.
std::optional<MathImage> typeset_formula(const markdown::MathSpan& span, const fonts::FontFace&,
                                         const fonts::FaceLists&, std::string_view, float) {
  if (span.tex.size() > kMaxTexBytes) return std::nullopt;
  return std::nullopt;
}

}  // namespace

bool math_engine_available() { return false; }

std::optional<fonts::FontFace> is_math_font(const fonts::FontFace&) { return std::nullopt; }

cache::ImageCache<MathImage>& math_cache() {
  static cache::ImageCache<MathImage> cache;
  return cache;
}

cache::CacheKey math_cache_key(std::string_view asset_key, const std::array<uint8_t, 32>& font_digest,
                               std::string_view fg, float scale) {
  Sha256 sha;
  sha.update(asset_key);
  sha.update(font_digest.data(), font_digest.size());
  sha.update(fg);
  uint32_t bits = 0;
  std::memcpy(&bits, &scale, 4);
  sha.update_u32_le(bits);
  return sha.finish();
}

std::vector<MathImage> render_math(std::string_view markdown, const theme::Palette& palette,
                                   const fonts::FaceLists& faces,
                                   const std::optional<fonts::FontFace>& math_font, float scale) {
  std::vector<MathImage> images;
  const auto spans = markdown::collect_math_spans(markdown);
  if (spans.empty()) return images;
  if (!(std::isfinite(scale) && scale > 0.0f) || !math_font || !is_math_font(*math_font)) return images;
  const auto digest = fonts::font_setup_digest({*math_font});
  const std::string fg = theme::format_css_colour(palette.text);
  std::unordered_set<std::string> seen;
  uint64_t pixels = 0, bytes = 0;
  for (const auto& span : spans) {
    std::string key = markdown::math_asset_key(span.tex, span.display);
    if (!seen.insert(key).second) continue;
    const cache::CacheKey cache_key = math_cache_key(key, digest, fg, scale);
    std::optional<MathImage> image = math_cache().lookup(cache_key);
    if (!image) {
      image = typeset_formula(span, *math_font, faces, fg, scale);
      if (!image) continue;
      image->key = key;
      math_cache().insert(cache_key, *image);
    }
    if (pixels + image->pixels > diagram::kDocumentBudget.max_pixels ||
        bytes + image->png->size() > diagram::kDocumentBudget.max_png_bytes)
      continue;
    pixels += image->pixels;
    bytes += image->png->size();
    images.push_back(std::move(*image));
  }
  return images;
}

}  // namespace ostrel::headless::math
