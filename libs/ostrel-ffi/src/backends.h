#pragma once
// The two heavy roads of the core: the image renderer (fonts, rasteriser,
// diagram compiler) and the document converter. The shared library loads each
// from its own plugin on first use, so a preview without images never maps the
// font and raster stacks; the static builds call them directly.
#include <cstdint>
#include <span>
#include <string_view>

#include "ostrel.h"
#include "ostrel_markdown/ostrel_markdown.h"
#include "ostrel_theme/theme.h"

namespace ostrel::ffi {

struct ImageMaps {
  markdown::DataUriMap data_uris;
  markdown::ImageMetricsMap sizes;
};

// The images of the document's diagrams and formulas.
using RenderImagesFn = ImageMaps (*)(std::string_view markdown, const theme::Palette& palette);
// The whole conversion answer, success or failure document.
using ConvertFn = ResultBuffer (*)(std::span<const std::uint8_t> bytes, std::string_view extension);

// Null when the road is not available (its plugin did not load).
RenderImagesFn image_renderer();
ConvertFn document_converter();

// The roads themselves, for the direct builds and the plugins.
ImageMaps render_images_direct(std::string_view markdown, const theme::Palette& palette);
ResultBuffer convert_direct(std::span<const std::uint8_t> bytes, std::string_view extension);

}  // namespace ostrel::ffi
