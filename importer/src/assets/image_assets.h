// Pictures referenced from package parts and the picture records of the
// legacy binary formats.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_store.h"
#include "importer/error.h"
#include "package/archive.h"
#include "package/relationships.h"

namespace folivex::assets {

// Nothing, an external address, or a registered asset.
struct RelatedImage {
  enum class Kind : std::uint8_t { None, External, Asset } kind = Kind::None;
  std::string address;  // External
  AssetRef asset;       // Asset
};

std::expected<RelatedImage, ImportError> load_related_image(
    package::archive::Package& package, const package::relationships::RelationshipMap& relationships,
    std::string_view part_path, AssetStore& store, std::string_view relationship_id);

struct BlipPicture {
  std::vector<std::uint8_t> bytes;
  std::string_view mime;
  std::string_view extension;
};

// An OfficeArt BLIP record's picture; none for other records or damage.
std::optional<BlipPicture> blip_image(std::uint16_t ver_instance, std::uint16_t record_type,
                                      std::span<const std::uint8_t> payload);

}  // namespace folivex::assets
