#pragma once
// SVG text to PNG with the document's monospace faces, within the size limits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/system_fonts.h"
#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless::raster {

struct RasterLimits {
  uint64_t max_svg_bytes = 4'000'000;
  uint64_t max_svg_area = 16'000'000;
  uint64_t max_pixels = 16'000'000;
  uint64_t max_png_bytes = 20'971'520;
};
inline constexpr RasterLimits kRasterLimits{};

struct RasterImage {
  SharedBytes png;
  uint32_t pixel_width = 0;
  uint32_t pixel_height = 0;
  uint32_t display_width = 0;
};

// The text inside `text` elements, or nothing when too long or not XML.
std::optional<std::string> collect_svg_text(std::string_view svg);

std::optional<RasterImage> rasterize_svg(std::string_view svg, const fonts::FaceLists& faces, float scale);

}  // namespace ostrel::headless::raster
