// PowerPoint 97-2003 presentations to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "formats/readers.h"

namespace folivex::formats::ppt {

ReadResult read_ppt(std::span<const std::uint8_t> bytes);
// With another record limit than the importer's, so that tests reach it
// with small files.
ReadResult read_ppt(std::span<const std::uint8_t> bytes, std::uint64_t max_records);

}  // namespace folivex::formats::ppt
