// Pictures extracted by one conversion, with the budget that bounds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "importer/error.h"

namespace folivex::assets {

struct Asset {
  std::string mime;
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::size_t index = 0;
};

// What an image inline keeps of a registered asset: its position in the store
// and the name that the Markdown writes as the image destination.
struct AssetRef {
  std::size_t index = 0;
  std::string name;
  friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

class AssetStore {
 public:
  // First registration of a name wins; later ones return its reference and
  // charge nothing. Over the byte budget: ResourceLimit max_asset_total_bytes.
  std::expected<AssetRef, ImportError> register_asset(std::string mime, std::string name,
                                                      std::span<const std::uint8_t> bytes);

  const std::vector<Asset>& assets() const { return assets_; }
  std::uint64_t total_bytes() const { return total_bytes_; }
  std::vector<Asset> take_assets() { return std::move(assets_); }

 private:
  std::vector<Asset> assets_;
  std::unordered_map<std::string, std::size_t> by_name_;
  std::uint64_t total_bytes_ = 0;
};

// MIME type of a picture from the extension of its file name or part path.
std::string_view mime_from_extension(std::string_view name);

}  // namespace folivex::assets
