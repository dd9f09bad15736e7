// PowerPoint 97-2003 presentations to the document model.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/asset_store.h"
#include "formats/readers.h"
#include "package/compound_file.h"

namespace folivex::formats::ppt {

ReadResult read_ppt(std::span<const std::uint8_t> bytes);

// Every JPEG, PNG, EMF and WMF picture of the "Pictures" stream, as assets.
std::expected<std::vector<assets::Asset>, ImportError> read_pictures_stream(
    const package::cfb::CompoundFile& file);

}  // namespace folivex::formats::ppt
