#include "package/text.h"

#include <cstring>

namespace folivex::package {
namespace {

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
    const std::size_t len = ostrel::base::utf8_sequence_length(bytes, i, &prefix);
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
