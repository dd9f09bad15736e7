/*
 * Converts PDF text strings, names and raw bytes to UTF-8, putting U+FFFD where something cannot
 * be mapped instead of failing. decode_name_text resolves escapes first and hands the bytes to
 * decode_text_string when they are not valid UTF-8.
 */
#include "extractor/text_string.h"

#include <array>

#include "base/utf8.h"

namespace pagesift {
namespace {

// PDFDocEncoding where it differs from Latin-1; 0 marks an undefined code.
constexpr std::array<char32_t, 8> kLow = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by code minus 0x80, up to 0xA0; the 0 sits at 0x9F.
constexpr std::array<char32_t, 33> kHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(bytes, pos, &len);
    // A zero length would leave pos where it is and loop forever.
    if (len == 0) break;
    ostrel::base::append_utf8(out, c);
    pos += len;
  }
  return out;
}

std::string decode_text_string(std::string_view bytes) {
  std::string out;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::size_t i = 2;
    while (i + 1 < bytes.size()) {
      const char32_t u =
          (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
      i += 2;
      // A high surrogate joins with a low one: D83D DE00 becomes U+1F600. If the next unit is no
      // low surrogate, it is not consumed and gets decoded on its own in the next pass.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
        const char32_t lo =
            (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          i += 2;
          ostrel::base::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          continue;
        }
      }
      ostrel::base::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
    }
    // An odd byte left at the end is reported as one U+FFFD.
    if (i < bytes.size()) ostrel::base::append_utf8(out, 0xFFFD);
    return out;
  }
  for (unsigned char b : bytes) {
    char32_t c = b;
    if (b >= 0x18 && b <= 0x1F) c = kLow[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) c = kHigh[b - 0x80];
    // The zero test also catches a NUL byte in the input.
    if (b == 0xAD || c == 0) c = 0xFFFD;
    ostrel::base::append_utf8(out, c);
  }
  return out;
}

std::string decode_name_text(std::string_view name) {
  if (name.starts_with('/')) name.remove_prefix(1);
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Both digits must be present: "A#20B" becomes "A B", while "A#2" stays as written.
    if (name[i] == '#' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2])));
      i += 2;
    } else {
      bytes.push_back(name[i]);
    }
  }
  // Checked after unescaping, because several escapes may form one character, as "#C3#A9" does.
  if (!ostrel::base::is_valid_utf8(bytes)) return decode_text_string(bytes);
  return bytes;
}

}  // namespace pagesift
