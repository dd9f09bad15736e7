// PowerPoint presentations (.pptx, .pptm, .ppsx, .ppsm) to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "importer/error.h"
#include "model/model.h"
#include "package/archive.h"

namespace folivex::formats::pptx {

ImportResult<model::Document> read_pptx(std::span<const std::uint8_t> bytes);
// The same, from the package already opened from the document's bytes.
ImportResult<model::Document> read_pptx(package::archive::Package opened);

}  // namespace folivex::formats::pptx
