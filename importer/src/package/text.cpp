#include "package/text.h"

#include <cstring>

namespace folivex::package {
namespace {

// Length of the valid UTF-8 sequence at `p` (1 to 4), or 0 with `valid_prefix`
// set to how many of its bytes formed a valid start.
std::size_t sequence_length(const unsigned char* p, std::size_t n, std::size_t& valid_prefix) {
  const unsigned char c = p[0];
  valid_prefix = 0;
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  valid_prefix = 1;
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= n) return 0;
    const unsigned char d = p[k];
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) return 0;
    ++valid_prefix;
  }
  return len;
}

bool ascii_block(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

}  // namespace

void append_lossy_utf8(std::string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0, run = 0;  // [run, i) is valid and not yet copied
  while (i < n) {
    if (i + 8 <= n && ascii_block(p + i)) {
      i += 8;
      continue;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t prefix;
    const std::size_t len = sequence_length(p + i, n - i, prefix);
    if (len != 0) {
      i += len;
      continue;
    }
    out.append(bytes.data() + run, i - run);
    out += "\xEF\xBF\xBD";
    i += prefix == 0 ? 1 : prefix;
    run = i;
  }
  out.append(bytes.data() + run, n - run);
}

}  // namespace folivex::package
