// What holds the text of a document whose body converts to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace folivex::entry {

// For a package whose page headers and footers, text boxes or comments hold
// text (parts no reader converts): a sentence that says so, for the empty
// document's refusal. None otherwise.
std::optional<std::string> unconverted_text(std::span<const std::uint8_t> bytes);

}  // namespace folivex::entry
