/*
 * Builds small image lists by hand and checks the two maps made from them, one from key to data
 * URI and one from key to metrics.
 */
#include <gtest/gtest.h>

#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless {
namespace {

RenderedImage image_of(std::string key, std::vector<uint8_t> png, markdown::ImageMetrics metrics) {
  return {std::move(key), std::make_shared<const std::vector<uint8_t>>(std::move(png)), 1, metrics};
}

TEST(AssetMaps, DataUrisAreStandardBase64WithPadding) {
  RenderedAssets assets;
  // Five bytes leave two over after the first group of three, hence one `=`; four leave one, hence
  // two; three need none. The 0xFF yields a `/`, which the URL-safe alphabet would write as `_`.
  assets.images.push_back(
      image_of("ostrel-math:ab", {0x89, 'P', 'N', 'G', 0xFF}, {12.5f, 10.0f, std::nullopt}));
  assets.images.push_back(
      image_of("ostrel-math:cd", {0x89, 'P', 'N', 'G'}, {3.0f, std::nullopt, std::nullopt}));
  assets.images.push_back(image_of("ostrel-math:ef", {1, 2, 3}, {4.0f, std::nullopt, std::nullopt}));
  const auto uris = build_data_uri_map(assets);
  EXPECT_EQ(uris.at("ostrel-math:ab"), "data:image/png;base64,iVBOR/8=");
  EXPECT_EQ(uris.at("ostrel-math:cd"), "data:image/png;base64,iVBORw==");
  EXPECT_EQ(uris.at("ostrel-math:ef"), "data:image/png;base64,AQID");
  EXPECT_FLOAT_EQ(build_image_metrics_map(assets).at("ostrel-math:ab").display_width, 12.5f);
}

TEST(AssetMaps, LaterEqualKeyReplacesTheEarlier) {
  RenderedAssets assets;
  assets.images.push_back(image_of("k", {1}, {1.0f, std::nullopt, std::nullopt}));
  assets.images.push_back(image_of("k", {2}, {2.0f, std::nullopt, std::nullopt}));
  // The byte 2 encodes as Ag==; the earlier image's byte 1 would have given AQ==.
  EXPECT_EQ(build_data_uri_map(assets).at("k"), "data:image/png;base64,Ag==");
  EXPECT_FLOAT_EQ(build_image_metrics_map(assets).at("k").display_width, 2.0f);
}

}  // namespace
}  // namespace ostrel::headless
