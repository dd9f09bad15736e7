// What holds the text of a document whose body converts to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "importer/error.h"

namespace folivex::entry {

// For a package or RTF file whose page headers and footers, text boxes or
// comments hold text (parts no reader converts): the empty document's
// refusal that says so. None otherwise.
std::optional<ImportError> unconverted_text(std::span<const std::uint8_t> bytes);

}  // namespace folivex::entry
