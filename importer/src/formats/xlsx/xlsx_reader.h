// SpreadsheetML workbooks (xlsx, xlsm) to the document model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "importer/error.h"
#include "model/model.h"
#include "package/archive.h"
#include "package/relationships.h"

namespace folivex::formats::xlsx {

ImportResult<model::Document> read_xlsx(package::archive::Package& package, std::string_view workbook_path);

// (row, column), both 0-based, of a reference such as "B5"; none for "$B$5",
// "5B", "B" or "A1B2".
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_reference(std::string_view ref);

// The target of the relationship of that type, else the default file name
// beside the base part.
std::string related_part_path(const package::relationships::RelationshipMap& rels, std::string_view base,
                              std::string_view type_uri, std::string_view default_name);

}  // namespace folivex::formats::xlsx
