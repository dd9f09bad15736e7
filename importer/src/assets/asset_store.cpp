/*
 * Keeps the pictures of one conversion in a list, with a name index beside it, and charges their
 * bytes to a shared budget. The position in the list is the asset's identity: the name index, the
 * returned reference and the asset itself all carry it, so entries must not be reordered or
 * removed while references are in use. A separate lookup derives a MIME type from a name.
 */
#include "assets/asset_store.h"

#include "importer/limits.h"

namespace folivex::assets {

std::expected<AssetRef, ImportError> AssetStore::register_asset(std::string mime, std::string name,
                                                                std::span<const std::uint8_t> bytes) {
  if (auto it = by_name_.find(name); it != by_name_.end()) {
    return AssetRef{it->second, std::move(name)};
  }
  const std::uint64_t add = bytes.size();
  // Saturates rather than wraps, so a huge sum can't slip under the cap. The sum is stored before
  // the check, so after one refusal every later new name is refused too, while known names still
  // resolve above.
  total_bytes_ = (total_bytes_ > UINT64_MAX - add) ? UINT64_MAX : total_bytes_ + add;
  if (total_bytes_ > kImportLimits.max_asset_total_bytes) {
    return std::unexpected(ImportError::resource_limit("max_asset_total_bytes",
                                                       "embedded assets exceed the retained-bytes cap"));
  }
  const std::size_t index = assets_.size();
  // The index and the reference copy the name here, before it is moved into the asset.
  by_name_.emplace(name, index);
  AssetRef ref{index, name};
  assets_.push_back(
      Asset{std::move(mime), std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), index});
  return ref;
}

std::string_view mime_from_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // Covers both a name without a dot and one that ends in a dot, such as "image.".
  if (dot == std::string_view::npos || dot + 1 == name.size()) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  struct Entry {
    std::string_view ext;
    std::string_view mime;
  };
  static constexpr Entry kTable[] = {
      {"png", "image/png"},     {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"bmp", "image/bmp"},     {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"webp", "image/webp"},
      {"svg", "image/svg+xml"}, {"emf", "image/emf"},  {"wmf", "image/wmf"},
  };
  for (const Entry& e : kTable) {
    if (e.ext == ext) return e.mime;
  }
  return "application/octet-stream";
}

}  // namespace folivex::assets
