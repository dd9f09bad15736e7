// Workbooks that Excel protects with its built-in default password (saved
// write-protected or "read-only recommended") open without asking; so do
// they here. Any other password stays a refusal.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace folivex::formats::xls {

// The password Excel uses when the user gave none; documented by the file formats.
inline constexpr char kDefaultPassword[] = "VelvetSweatshop";

// Decrypts, in place, the records after the FilePass record that ends at
// `data_start`, whose payload is `filepass`. False when the scheme is not
// known or the default password does not open it (the stream is unchanged).
bool decrypt_default_password(std::vector<std::uint8_t>& stream, std::span<const std::uint8_t> filepass,
                              std::size_t data_start);

}  // namespace folivex::formats::xls
