// Legacy Excel workbooks (BIFF8, and BIFF5 where it agrees) in a compound file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::xls {

ImportResult<model::Document> read_xls(std::span<const std::uint8_t> bytes);

// The refusal of an Excel 2, 3 or 4 record stream (a file of its own, not a
// compound file), recognised by its first BOF record; none for other bytes.
std::optional<ImportError> older_excel_error(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::xls
