#pragma once
// Where the binary data of an inline image ends, from its dictionary (length,
// or size and colour space), and the colour-space arithmetic that needs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "object/document.h"

namespace pagesift::detector {

// A colour-space name's component count, as the resources define it.
using ColourSpaceResolver = std::function<std::optional<std::uint32_t>(std::string_view name)>;

std::optional<std::uint32_t> colour_space_name_components(std::string_view name);
// The value stored under `name` (without slash) in the resources' ColorSpace.
std::optional<object::Object> resolve_colour_space(const object::Object& resources, std::string_view name);
std::optional<std::uint32_t> colour_space_components(const object::Object& space, int depth = 0);

// The data length an inline image dictionary (the bytes between BI and ID)
// states or implies; none when it cannot be known (compressed data without L).
std::optional<std::uint64_t> inline_image_data_length(std::string_view dictionary,
                                                      const ColourSpaceResolver& resolver);
// Just past the EI that ends inline image data searched from `start`.
std::optional<std::size_t> find_inline_image_end(std::string_view content, std::size_t start);
// Just past the inline image whose ID keyword's "I" is at `id_at`.
std::size_t inline_image_end(std::string_view content, std::size_t id_at, std::string_view dictionary,
                             const ColourSpaceResolver& resolver);

}  // namespace pagesift::detector
