// OpenDocument packages (text, spreadsheet, presentation): one opener for all
// three, the body decides what is converted.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::odf {

std::expected<model::Document, ImportError> open_odf(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::odf
