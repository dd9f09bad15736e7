// The names directly inside the root storage of an OLE compound file, in
// directory order; enough to recognise what kind of document it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace folivex::package::cfb_directory {

inline constexpr std::uint8_t kCfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool has_cfb_signature(std::span<const std::uint8_t> bytes);

// None when the bytes cannot be read as a compound file.
std::optional<std::vector<std::string>> cfb_root_entry_names(std::span<const std::uint8_t> bytes);

}  // namespace folivex::package::cfb_directory
