// Legacy workbooks protected with Excel's default password.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace folivex::formats::xls {

// Decrypts, in place, the records after the FilePass record that ends at
// `data_start`, whose payload is `filepass`. False when the scheme is not
// known or the default password does not open it (the stream is unchanged).
bool decrypt_default_password(std::vector<std::uint8_t>& stream, std::span<const std::uint8_t> filepass,
                              std::size_t data_start);

}  // namespace folivex::formats::xls
