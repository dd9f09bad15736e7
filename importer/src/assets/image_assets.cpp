/*
 * Turns pictures and embedded objects of office files into entries of the asset store or into
 * plain image data. The first two functions follow a package relationship to its part and register
 * the bytes under the part's path, so a part used several times is stored and charged once. The
 * last one decodes a binary picture record without touching a store, inflating metafiles through a
 * bounded helper.
 */
#include "assets/image_assets.h"

#include <zlib.h>

#include <algorithm>

namespace folivex::assets {

// An unknown id, an external link without a target and an absent part all give a default
// RelatedImage, so a broken link doesn't stop the conversion. Errors from reading the part or from
// the store's budget are passed on.
std::expected<RelatedImage, ImportError> load_related_image(
    package::archive::Package& package, const package::relationships::RelationshipMap& relationships,
    std::string_view part_path, AssetStore& store, std::string_view relationship_id) {
  const auto it = relationships.find(std::string(relationship_id));
  if (it == relationships.end()) return RelatedImage{};
  // Decided before any part is read: an external target is handed on as an address and never
  // reaches the store.
  if (it->second.external) {
    if (it->second.target.empty()) return RelatedImage{};
    RelatedImage external;
    external.kind = RelatedImage::Kind::External;
    external.address = it->second.target;
    return external;
  }
  auto part = package::relationships::read_related_part(package, relationships, part_path, relationship_id);
  if (!part) return std::unexpected(part.error());
  if (!*part) return RelatedImage{};
  const std::string& bytes = *(*part)->bytes;
  auto ref = store.register_asset(std::string(mime_from_extension((*part)->path)), (*part)->path,
                                  {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!ref) return std::unexpected(ref.error());
  RelatedImage registered;
  registered.kind = RelatedImage::Kind::Asset;
  registered.asset = std::move(*ref);
  return registered;
}

// Without an id or a part the label still survives, as an image with no target; read and budget
// errors are returned.
std::expected<model::Image, ImportError> load_embedded_object(
    package::archive::Package& package, const package::relationships::RelationshipMap& relationships,
    std::string_view part_path, AssetStore& store, std::optional<std::string_view> relationship_id,
    std::string label) {
  if (!relationship_id) return model::Image::without_target(std::move(label));
  auto part = package::relationships::read_related_part(package, relationships, part_path, *relationship_id);
  if (!part) return std::unexpected(part.error());
  if (!*part) return model::Image::without_target(std::move(label));
  const std::string& bytes = *(*part)->bytes;
  auto ref = store.register_asset("application/vnd.ms-ole-object", (*part)->path,
                                  {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!ref) return std::unexpected(ref.error());
  return model::Image::from_asset(std::move(label), *ref);
}

namespace {

constexpr std::size_t kMaxMetafileBytes = 134217728;

// Inflates a zlib stream (or, failing its header, raw deflate data) into at
// most `limit` bytes; more output is cut off. None when the data is corrupt.
std::optional<std::vector<std::uint8_t>> inflate_limited(std::span<const std::uint8_t> in,
                                                         std::size_t limit) {
  // A declared size of zero gives an empty result, not a failure.
  if (limit == 0) return std::vector<std::uint8_t>{};
  // 15 expects a zlib header and -15 raw deflate. The second pass starts again from the first
  // input byte with a fresh buffer, after any failure of the first.
  for (int window_bits : {15, -15}) {
    z_stream zs{};
    if (inflateInit2(&zs, window_bits) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    // Starts at four times the input, at least 4096 bytes and never above the limit: 1000 input
    // bytes give 4096, 2000 give 8000.
    out.resize(std::min<std::size_t>(limit, std::max<std::size_t>(in.size() * 4, 4096)));
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
    std::size_t produced = 0;
    int rc = Z_OK;
    while (produced < limit) {
      // Doubles a full buffer up to the limit; the loop condition keeps produced below the limit,
      // so each resize adds room.
      if (produced == out.size()) out.resize(std::min(limit, out.size() * 2));
      zs.next_out = out.data() + produced;
      zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT32_MAX));
      const uInt before = zs.avail_out;
      rc = inflate(&zs, Z_NO_FLUSH);
      // zlib lowers avail_out by what it wrote, so the difference is this round's output.
      produced += before - zs.avail_out;
      if (rc != Z_OK) break;
      // Ends the loop when the input is used up and nothing more came out, even though zlib still
      // reports Z_OK.
      if (before == zs.avail_out && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    // Z_OK and Z_BUF_ERROR also count, so output cut at the limit or input that ends early keeps
    // what was decoded. Without a proper stream end, at least one byte must have come out.
    const bool ok = rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR;
    if (ok && (produced > 0 || rc == Z_STREAM_END)) {
      out.resize(produced);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<BlipPicture> blip_image(std::uint16_t ver_instance, std::uint16_t record_type,
                                      std::span<const std::uint8_t> payload) {
  // Drops the low four bits: 0x46B0 becomes 0x46B, which selects the longer prefix of 33 bytes
  // below.
  const std::uint16_t instance = ver_instance >> 4;
  switch (record_type) {
    case 0xF01D:
    case 0xF01E: {
      const bool two_ids = instance == 0x46B || instance == 0x6E1 || instance == 0x6E3;
      const std::size_t skip = two_ids ? 33 : 17;
      if (payload.size() < skip) return std::nullopt;
      const auto rest = payload.subspan(skip);
      if (record_type == 0xF01D) return BlipPicture{{rest.begin(), rest.end()}, "image/jpeg", "jpg"};
      return BlipPicture{{rest.begin(), rest.end()}, "image/png", "png"};
    }
    case 0xF01A:
    case 0xF01B: {
      const bool two_ids = instance == 0x3D5 || instance == 0x217;
      const std::size_t skip = two_ids ? 32 : 16;
      // The first test must come first, since the unsigned subtraction would wrap on a payload
      // shorter than the prefix. The second makes sure the 34 header bytes read below exist.
      if (payload.size() < skip || payload.size() - skip < 34) return std::nullopt;
      const auto header = payload.subspan(skip, 34);
      // Little-endian: bytes 00 10 00 00 give 4096.
      const std::uint32_t size =
          static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
          (static_cast<std::uint32_t>(header[2]) << 16) | (static_cast<std::uint32_t>(header[3]) << 24);
      const std::uint8_t compression = header[32];
      const auto data = payload.subspan(skip + 34);
      const std::string_view mime = record_type == 0xF01A ? "image/emf" : "image/wmf";
      const std::string_view ext = record_type == 0xF01A ? "emf" : "wmf";
      // Any non-zero value means the data is taken as it stands, and the declared size is not
      // used.
      if (compression != 0) return BlipPicture{{data.begin(), data.end()}, mime, ext};
      // The declared size comes from the file, so the fixed cap bounds it before it limits the
      // output.
      auto inflated = inflate_limited(data, std::min<std::size_t>(size, kMaxMetafileBytes));
      if (!inflated) return std::nullopt;
      return BlipPicture{std::move(*inflated), mime, ext};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace folivex::assets
