#include <openssl/evp.h>

#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless {

FontSetup setup_fonts(const std::vector<std::string>&) {
  return FontSetup{{}, "sans-serif", "serif", "monospace"};
}

FontChoice choose_font_families(const FontSetup& setup, const std::optional<std::string>&,
                                const std::optional<std::string>&, const std::optional<std::string>&) {
  return FontChoice{setup.sans_serif, setup.serif, setup.monospace};
}

RenderedAssets render_embedded_assets(std::string_view, const theme::Palette&, const FontChoice&) {
  // No rasteriser in this build: the page shows each block's fallback form.
  return {};
}

markdown::DataUriMap build_data_uri_map(const RenderedAssets& assets) {
  markdown::DataUriMap map;
  for (const auto& image : assets.images) {
    std::string b64(4 * ((image.png.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), image.png.data(),
                                  static_cast<int>(image.png.size()));
    b64.resize(static_cast<size_t>(n));
    map[image.key] = "data:image/png;base64," + b64;
  }
  return map;
}

markdown::ImageMetricsMap build_image_metrics_map(const RenderedAssets& assets) {
  markdown::ImageMetricsMap map;
  for (const auto& image : assets.images) map[image.key] = image.metrics;
  return map;
}

}  // namespace ostrel::headless
