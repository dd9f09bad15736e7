/*
 * Exercises the image cache through insert, lookup and poison, using images whose byte count is
 * all that matters, to pin down its eviction order, replacement and sharing of bytes.
 */
#include <gtest/gtest.h>

#include "cache/image_cache.h"
#include "raster/rasterize.h"

namespace ostrel::headless::cache {
namespace {

constexpr size_t kMiB = 1 << 20;

// Keys differ in their last byte alone.
CacheKey key(uint8_t n) {
  CacheKey k{};
  k[31] = n;
  return k;
}

raster::RasterImage image(size_t bytes) {
  return {std::make_shared<const std::vector<uint8_t>>(bytes, uint8_t{1}), 1, 1, 1};
}

TEST(ImageCache, KeepsTheMostRecentlyUsedWithinItsByteLimit) {
  ImageCache<raster::RasterImage> cache;
  // Six images make 30 MiB, which fits; a seventh would make 35 MiB.
  for (uint8_t i = 0; i < 6; ++i) cache.insert(key(i), image(5 * kMiB));
  EXPECT_EQ(cache.size(), 6u);
  ASSERT_TRUE(cache.lookup(key(0)));  // now the most recent
  cache.insert(key(6), image(5 * kMiB));
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_TRUE(cache.lookup(key(0)));
  // The lookup of key 0 left key 1 as the least recently used, so it alone is evicted.
  EXPECT_FALSE(cache.lookup(key(1)));
  EXPECT_TRUE(cache.lookup(key(6)));
}

TEST(ImageCache, InsertReplacesAnEqualKeyAndSharesTheBytes) {
  ImageCache<raster::RasterImage> cache;
  cache.insert(key(1), image(10));
  const auto replacement = image(20);
  cache.insert(key(1), replacement);
  EXPECT_EQ(cache.size(), 1u);
  auto hit = cache.lookup(key(1));
  ASSERT_TRUE(hit);
  // Equal pointers show that the cache hands back the same buffer and not a copy.
  EXPECT_EQ(hit->png.get(), replacement.png.get());
  cache.insert(key(2), image(33 * kMiB));  // beyond the limit: not kept
  EXPECT_FALSE(cache.lookup(key(2)));
}

TEST(ImageCache, PoisonedCacheIsBypassed) {
  ImageCache<raster::RasterImage> cache;
  cache.insert(key(1), image(10));
  cache.poison();
  EXPECT_FALSE(cache.lookup(key(1)));
  cache.insert(key(2), image(10));
  EXPECT_FALSE(cache.lookup(key(2)));
}

}  // namespace
}  // namespace ostrel::headless::cache
