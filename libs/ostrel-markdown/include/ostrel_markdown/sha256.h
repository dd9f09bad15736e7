#pragma once
// SHA-256 over pieces: the asset keys here and the image renderer's cache
// keys and font digests. Written out, so the Markdown road needs no crypto
// library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::markdown {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t size);
  void update(std::string_view text) { update(text.data(), text.size()); }
  void update_u32_le(uint32_t v);
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

}  // namespace ostrel::markdown
