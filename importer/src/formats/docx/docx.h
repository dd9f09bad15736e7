// Word documents (.docx, .docm) to the document model.
#pragma once

#include <cstdint>
#include <span>

#include "importer/error.h"
#include "model/model.h"
#include "package/archive.h"

namespace folivex::formats::docx {

ImportResult<model::Document> read_docx(std::span<const std::uint8_t> bytes);
// The same, from the package already opened from the document's bytes.
ImportResult<model::Document> read_docx(package::archive::Package opened);

}  // namespace folivex::formats::docx
