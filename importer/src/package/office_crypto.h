// Office's password protection, opened with the one password a user never
// types: the default that Excel uses for workbooks saved write-protected or
// "read-only recommended". Any other password stays a refusal.
#pragma once

#include <openssl/evp.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "importer/error.h"

namespace folivex::package::crypto {

// Documented by the file formats; not a secret.
inline constexpr std::string_view kDefaultPassword = "VelvetSweatshop";

// The digest of `data`, none when the library fails.
std::optional<std::string> digest(const EVP_MD* md, std::string_view data);
// The default password as the key derivations take it (UTF-16LE).
std::string default_password_utf16();
std::string le32(std::uint32_t v);

// The package inside an encrypted OOXML container (its EncryptionInfo and
// EncryptedPackage streams), decrypted with the default password. Encrypted
// when that password does not open it or the scheme is not known.
ImportResult<std::string> decrypt_package_default_password(std::span<const std::uint8_t> container);

}  // namespace folivex::package::crypto
