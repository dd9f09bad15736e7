// OpenDocument packages (text, spreadsheet, presentation): one opener for all
// three, the body decides what is converted.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "importer/error.h"
#include "model/model.h"
#include "package/archive.h"
#include "package/xml.h"

namespace folivex::formats::odf {

// Reads the style parts and converts the office:body of an opened package.
ImportResult<model::Document> read_odf(package::archive::Package& package);

std::expected<model::Document, ImportError> open_odf(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::odf
