// Legacy form-control checkboxes of a worksheet, read from its VML drawings.
#pragma once

#include <string_view>

#include "formats/sheets/sheet_grid.h"
#include "importer/error.h"
#include "package/archive.h"

namespace folivex::formats::sheets {

ImportResult<CheckboxMap> read_checkboxes(package::archive::Package& package, std::string_view sheet_path);

// Unsigned 32-bit decimal: digits with at most one leading "+", nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view s);
std::optional<std::uint64_t> parse_u64(std::string_view s);

}  // namespace folivex::formats::sheets
