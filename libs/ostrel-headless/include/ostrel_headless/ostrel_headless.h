#pragma once
// The diagram and math image renderer, as the preview export calls it:
// diagram blocks and math formulas become PNG images that the page embeds
// as data URIs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel_markdown/ostrel_markdown.h"
#include "ostrel_theme/theme.h"

namespace ostrel::headless {

struct FontSetup {
  std::vector<std::string> families;  // the extra families the system has
  std::string sans;
  std::string serif;
  std::string mono;
};

struct FontChoice {
  std::string sans;
  std::string serif;
  std::string mono;
  std::string sans_fallback;
  std::string serif_fallback;
  std::string mono_fallback;
  uint8_t cjk_preference = 0;
};

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct RenderedImage {
  std::string key;
  SharedBytes png;
  uint64_t pixels = 0;
  markdown::ImageMetrics metrics;
};

struct RenderedAssets {
  std::vector<RenderedImage> images;
};

FontSetup setup_fonts(const std::vector<std::string>& families);
FontChoice choose_font_families(const FontSetup& setup, const std::optional<std::string>& sans_serif,
                                const std::optional<std::string>& serif,
                                const std::optional<std::string>& monospace);
RenderedAssets render_embedded_assets(std::string_view markdown, const theme::Palette& palette,
                                      const FontChoice& fonts);
markdown::DataUriMap build_data_uri_map(const RenderedAssets& assets);
markdown::ImageMetricsMap build_image_metrics_map(const RenderedAssets& assets);

}  // namespace ostrel::headless
