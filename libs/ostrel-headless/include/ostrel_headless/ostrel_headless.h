#pragma once
// The diagram and math image renderer, as the preview export calls it. This
// build renders no images yet: every diagram and formula shows its fallback.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel_markdown/ostrel_markdown.h"
#include "ostrel_theme/theme.h"

namespace ostrel::headless {

struct FontSetup {
  std::vector<std::string> families;  // the requested families the system has
  std::string sans_serif;
  std::string serif;
  std::string monospace;
};

struct FontChoice {
  std::string sans_serif;
  std::string serif;
  std::string monospace;
};

struct RenderedImage {
  std::string key;
  std::vector<uint8_t> png;
  uint32_t pixel_width = 0;
  uint32_t pixel_height = 0;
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
