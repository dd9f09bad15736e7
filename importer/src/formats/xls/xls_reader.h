// Legacy Excel workbooks (BIFF8, and BIFF5 where it agrees) in a compound file.
#pragma once

#include <cstdint>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::xls {

ImportResult<model::Document> read_xls(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::xls
