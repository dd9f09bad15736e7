// PowerPoint 97-2003 presentations to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "formats/readers.h"

namespace folivex::formats::ppt {

ReadResult read_ppt(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::ppt
