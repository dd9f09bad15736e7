// Workbooks: the container decides the reader (compound file, XML or binary
// workbook part).
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "importer/error.h"
#include "model/model.h"
#include "package/archive.h"

namespace folivex::formats::spreadsheet {

std::expected<model::Document, ImportError> open_spreadsheet(std::span<const std::uint8_t> bytes);
// The same for a package already opened from `bytes` (which are no compound file).
std::expected<model::Document, ImportError> open_spreadsheet(std::span<const std::uint8_t> bytes,
                                                             package::archive::Package opened);

ImportError unreadable_workbook_error();

}  // namespace folivex::formats::spreadsheet
