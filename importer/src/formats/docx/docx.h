// Word documents (.docx, .docm) to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::docx {

ImportResult<model::Document> read_docx(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::docx
