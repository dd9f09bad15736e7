// PowerPoint presentations (.pptx, .pptm, .ppsx, .ppsm) to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::pptx {

ImportResult<model::Document> read_pptx(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::pptx
