/*
 * Tests how images from documents are stored, extracted and resolved. The first two tests cover
 * the asset store's naming and size limit and the choice of a MIME type; the next feeds hand-built
 * picture records to blip_image, with metafile_blip laying out the compressed kind. The last
 * builds a small package in memory and follows relationship ids through it into a store.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "../support/zip_builder.h"
#include "assets/image_assets.h"

namespace folivex::assets {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(AssetStore, FirstNameWinsAndBudgetHolds) {
  AssetStore store;
  auto a = store.register_asset("image/png", "media/a.png", bytes_of("abc"));
  auto again = store.register_asset("image/gif", "media/a.png", bytes_of("zzzzzz"));
  auto empty = store.register_asset("image/png", "media/e.png", {});
  ASSERT_TRUE(a && again && empty);
  EXPECT_EQ(again->index, a->index);
  EXPECT_EQ(empty->index, 1u);
  // The total stays at the three bytes of "abc": the six bytes offered under the repeated name are
  // not added, and the empty asset takes an index but no space.
  EXPECT_EQ(store.total_bytes(), 3u);
  EXPECT_EQ(store.assets()[0].mime, "image/png");

  AssetStore big;
  // Two blocks of 67108863 bytes make 134217726; two more bytes reach 134217728 exactly, which
  // must still be accepted, and the next single byte must fail.
  std::vector<std::uint8_t> half(67108864 - 1, 0);
  ASSERT_TRUE(big.register_asset("x", "a", half));
  ASSERT_TRUE(big.register_asset("x", "b", half));
  ASSERT_TRUE(big.register_asset("x", "c", std::vector<std::uint8_t>(2, 0)));  // exactly 128 MiB
  auto over = big.register_asset("x", "d", std::vector<std::uint8_t>(1, 0));
  ASSERT_FALSE(over);
  EXPECT_EQ(describe_error(over.error()),
            "resource limit exceeded (max_asset_total_bytes): embedded assets exceed the retained-bytes cap");
}

TEST(AssetStore, MimeFromExtension) {
  struct Case {
    const char* name;
    const char* mime;
  };
  // Covers an upper-case extension, a name without a dot, a name ending in a dot, and a double
  // extension, of which only the last part, gz, counts.
  const Case cases[] = {{"media/image1.PNG", "image/png"},
                        {"a.jpeg", "image/jpeg"},
                        {"x.svg", "image/svg+xml"},
                        {"noext", "application/octet-stream"},
                        {"archive.tar.gz", "application/octet-stream"},
                        {"dot.", "application/octet-stream"},
                        {"p.wmf", "image/wmf"}};
  for (const Case& c : cases) EXPECT_EQ(mime_from_extension(c.name), c.mime) << c.name;
}

std::vector<std::uint8_t> metafile_blip(std::uint32_t declared, std::uint8_t compression,
                                        std::vector<std::uint8_t> data) {
  // Layout: 16 filler bytes, then a 34-byte header with the declared size in bytes 0 to 3, lowest
  // first, and the compression code in byte 32; the data starts at offset 50. A size of 1000 is
  // stored as E8 03 00 00.
  std::vector<std::uint8_t> p(16, 0xAA);
  std::vector<std::uint8_t> header(34, 0);
  for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(declared >> (8 * i));
  header[32] = compression;
  p.insert(p.end(), header.begin(), header.end());
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

TEST(BlipImages, SkipsHeadersAndInflatesMetafiles) {
  std::vector<std::uint8_t> jpeg(40, 1);
  // The marks sit where the picture should begin after 17 or 33 skipped bytes, so 40 bytes leave
  // 23 or 7. The two calls differ only in the instance value, which alone must select the longer
  // header.
  jpeg[17] = 0xFF;
  jpeg[33] = 0xD8;
  auto one_id = blip_image(0x46A << 4, 0xF01D, jpeg);
  auto two_ids = blip_image(0x46B << 4, 0xF01D, jpeg);
  ASSERT_TRUE(one_id && two_ids);
  EXPECT_EQ(one_id->bytes.size(), 23u);
  EXPECT_EQ(one_id->bytes[0], 0xFF);
  EXPECT_EQ(two_ids->bytes.size(), 7u);
  EXPECT_EQ(two_ids->bytes[0], 0xD8);
  EXPECT_EQ(one_id->mime, "image/jpeg");
  EXPECT_FALSE(blip_image(0, 0xF01E, std::vector<std::uint8_t>(10, 0)).has_value());
  EXPECT_FALSE(blip_image(0, 0xF000, jpeg).has_value());

  std::vector<std::uint8_t> raw(5000, 'e');
  uLongf zlen = compressBound(raw.size());
  std::vector<std::uint8_t> z(zlen);
  ASSERT_EQ(compress(z.data(), &zlen, raw.data(), raw.size()), Z_OK);
  // compress has set zlen to the real length; the rest of the worst-case buffer must go so that
  // the record holds just the stream.
  z.resize(zlen);
  auto emf = blip_image(0x3D4 << 4, 0xF01A, metafile_blip(1000, 0, z));
  ASSERT_TRUE(emf);
  EXPECT_EQ(emf->bytes.size(), 1000u);  // the declared size bounds the output
  EXPECT_EQ(emf->mime, "image/emf");
  // With compression code 254 the data is not inflated and comes back byte for byte.
  auto stored = blip_image(0x216 << 4, 0xF01B, metafile_blip(3, 254, {1, 2, 3}));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  // With code 0 the data must be a zlib stream; four bytes of 9 are not, so there is no image.
  EXPECT_FALSE(blip_image(0x3D4 << 4, 0xF01A, metafile_blip(100, 0, {9, 9, 9, 9})).has_value());
  // 49 bytes is one short of the 50 that precede the data.
  EXPECT_FALSE(blip_image(0, 0xF01A, std::vector<std::uint8_t>(49, 0)).has_value());
}

TEST(RelatedImages, ExternalMissingAndEmbedded) {
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rExt\" Type=\"t\" Target=\"http://example.org/a.png\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rEmpty\" Type=\"t\" Target=\"\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rMissing\" Type=\"t\" Target=\"media/none.png\"/>"
      "<Relationship Id=\"rPic\" Type=\"t\" Target=\"media/pic.PNG\"/></Relationships>";
  const std::string zip =
      testing::build_zip({{"word/_rels/document.xml.rels", rels}, {"word/media/pic.PNG", "png!"}});
  auto pkg = package::archive::open_package(zip);
  ASSERT_TRUE(pkg);
  auto map = package::relationships::read_relationships(*pkg, "word/_rels/document.xml.rels");
  ASSERT_TRUE(map);
  AssetStore store;
  // Every id must resolve without an error, even a missing or unknown one, which yields kind None.
  // value_or lets the test go on after a failed expectation.
  auto load = [&](std::string_view id) {
    auto r = load_related_image(*pkg, *map, "word/document.xml", store, id);
    EXPECT_TRUE(r.has_value());
    return r.value_or(RelatedImage{});
  };
  const RelatedImage ext = load("rExt");
  EXPECT_EQ(ext.kind, RelatedImage::Kind::External);
  EXPECT_EQ(ext.address, "http://example.org/a.png");
  EXPECT_EQ(load("rEmpty").kind, RelatedImage::Kind::None);
  EXPECT_EQ(load("rMissing").kind, RelatedImage::Kind::None);
  EXPECT_EQ(load("unknown").kind, RelatedImage::Kind::None);
  const RelatedImage pic = load("rPic");
  ASSERT_EQ(pic.kind, RelatedImage::Kind::Asset);
  // The target media/pic.PNG is resolved against the folder of word/document.xml, hence the word/
  // prefix in the name.
  EXPECT_EQ(pic.asset.name, "word/media/pic.PNG");
  // One asset shows that the external, empty, missing and unknown ids stored nothing.
  ASSERT_EQ(store.assets().size(), 1u);
  EXPECT_EQ(store.assets()[0].mime, "image/png");
  EXPECT_EQ(store.assets()[0].bytes.size(), 4u);
}

}  // namespace
}  // namespace folivex::assets
