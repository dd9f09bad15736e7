#pragma once
// SHA-256 for the asset keys, so the preview road needs no crypto library.
#include <array>
#include <cstdint>
#include <string_view>

namespace ostrel::markdown {

class Sha256 {
 public:
  Sha256();
  void update(std::string_view data);
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

}  // namespace ostrel::markdown
