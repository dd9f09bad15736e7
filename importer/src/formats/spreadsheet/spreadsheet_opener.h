// Workbooks: the container decides the reader (compound file, XML or binary
// workbook part).
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::spreadsheet {

std::expected<model::Document, ImportError> open_spreadsheet(std::span<const std::uint8_t> bytes);

ImportError unreadable_workbook_error();

}  // namespace folivex::formats::spreadsheet
