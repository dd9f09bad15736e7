// RTF text to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "formats/readers.h"

namespace folivex::formats::rtf {

// Groups nested deeper than this are read as part of the group that holds
// them, so the state stack stays bounded whatever the input nests.
inline constexpr std::size_t kMaxGroupDepth = 1024;

ReadResult read_rtf(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::rtf
