#include <gtest/gtest.h>

#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless {
namespace {

TEST(AssetMaps, DataUrisAreStandardBase64) {
  RenderedAssets assets;
  assets.images.push_back(
      {"ostrel-math:ab", {0x89, 'P', 'N', 'G', 0xFF}, 1, 1, {12.5f, 10.0f, std::nullopt}});
  const auto uris = build_data_uri_map(assets);
  EXPECT_EQ(uris.at("ostrel-math:ab"), "data:image/png;base64,iVBOR/8=");
  EXPECT_FLOAT_EQ(build_image_metrics_map(assets).at("ostrel-math:ab").display_width, 12.5f);
}

}  // namespace
}  // namespace ostrel::headless
