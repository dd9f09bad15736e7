// The image road, as the images plugin and the direct builds run it.
#include "backends.h"
#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::ffi {

ImageMaps render_images_direct(std::string_view markdown, const theme::Palette& palette) {
  // Inside a plugin the caller's parse is not visible; the collectors that the
  // image renderer runs share this one (in the direct builds the caller's
  // scope stays in force).
  const markdown::SharedParse shared_parse(markdown);
  headless::FontChoice fonts;
  {
    const headless::FontSetup setup = headless::setup_fonts({});
    fonts = headless::choose_font_families(setup, std::nullopt, std::nullopt, std::nullopt);
  }
  const headless::RenderedAssets assets = headless::render_embedded_assets(markdown, palette, fonts);
  return {headless::build_data_uri_map(assets), headless::build_image_metrics_map(assets)};
}

}  // namespace ostrel::ffi
