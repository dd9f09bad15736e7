// EPUB books: the container, the package document's manifest and spine, and
// each chapter in spine order through the XHTML converter.
#pragma once

#include <cstdint>
#include <span>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::epub {

ImportResult<model::Document> read_epub(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::epub
