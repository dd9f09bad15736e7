#pragma once
// SHA-256 over pieces, through OpenSSL's libcrypto: the asset keys here and
// the image renderer's cache keys and font digests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct evp_md_ctx_st;

namespace ostrel::markdown {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, size_t size);
  void update(std::string_view text) { update(text.data(), text.size()); }
  void update_u32_le(uint32_t v);
  std::array<uint8_t, 32> finish();

 private:
  evp_md_ctx_st* ctx_;
};

}  // namespace ostrel::markdown
