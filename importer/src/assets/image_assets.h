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
#include "model/model.h"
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

// An embedded object (OLE) of an OOXML part as an image inline labelled
// `label`: its part registered as an asset when the relationship names one
// in the package, else the label alone.
std::expected<model::Image, ImportError> load_embedded_object(
    package::archive::Package& package, const package::relationships::RelationshipMap& relationships,
    std::string_view part_path, AssetStore& store, std::optional<std::string_view> relationship_id,
    std::string label);

struct BlipPicture {
  std::vector<std::uint8_t> bytes;
  std::string_view mime;
  std::string_view extension;
};

// An OfficeArt BLIP record's picture; none for other records or damage.
std::optional<BlipPicture> blip_image(std::uint16_t ver_instance, std::uint16_t record_type,
                                      std::span<const std::uint8_t> payload);

}  // namespace folivex::assets
