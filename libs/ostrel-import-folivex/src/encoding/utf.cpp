/*
 * Decodes UTF-8, UTF-16 and Windows-1252 bytes into UTF-8 strings, and counts characters in such
 * strings. UTF-8 checking and repair are left to the base library, while the other two encodings
 * are decoded here and written through append_utf8. Damaged input is not an error: it becomes
 * U+FFFD, and the count is returned with the text.
 */
#include <array>

#include "base/utf8.h"
#include "ostrel_import_folivex/encoding.h"

namespace ostrel::import_folivex::encoding {

using base::append_utf8;

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  return base::is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// WHATWG index for 0x80-0x9F; 0xA0-0xFF equal their code points.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

DecodedText decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  DecodedText out;
  out.text.reserve(bytes.size());
  out.replacements = base::append_utf8_lossy(
      out.text, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return out;
}

DecodedText decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
  DecodedText out;
  // A two-byte unit needs at most three bytes in UTF-8, and a four-byte surrogate pair needs four,
  // so half as much again holds all whole units.
  out.text.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char32_t {
    const std::uint8_t a = bytes[2 * i];
    const std::uint8_t b = bytes[2 * i + 1];
    return big_endian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    // The bound on i + 1 keeps a high surrogate in the last unit from reading past the end.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        append_utf8(out.text, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the one after it is decoded on its own in the next
    // round.
    if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out.text, kReplacement);
      ++out.replacements;
    } else {
      append_utf8(out.text, u);
    }
  }
  if (bytes.size() % 2 != 0) {
    append_utf8(out.text, kReplacement);
    ++out.replacements;
  }
  return out;
}

std::string decode_windows_1252(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      // Byte 0x93 reads entry 19, which is 0x201C, the left double quotation mark.
      append_utf8(out, kWindows1252High[b - 0x80]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

std::size_t count_characters(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so C3 A9 counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace ostrel::import_folivex::encoding
