/*
 * Runs SHA-256 over pieces given in sequence and returns the 32-byte digest. The pieces join into
 * one stream with no separators, so "ab" then "c" hashes the same as "abc", and their order
 * matters.
 */
#pragma once
// SHA-256 over pieces, through OpenSSL's EVP interface.
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace ostrel::headless {

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, size_t size) { EVP_DigestUpdate(ctx_, data, size); }
  void update(std::string_view text) { update(text.data(), text.size()); }
  // Fixes the byte order so the digest doesn't depend on the host: 1 is hashed as 01 00 00 00.
  void update_u32_le(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    update(b, 4);
  }
  // Call once, after the last update: finalising ends the context.
  std::array<uint8_t, 32> finish() {
    std::array<uint8_t, 32> out{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, out.data(), &n);
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace ostrel::headless
