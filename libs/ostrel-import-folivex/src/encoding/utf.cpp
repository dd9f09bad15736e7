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

// One step of a UTF-8 reader at `pos`: how many bytes were consumed and
// whether they formed a character. An ill-formed step consumes its maximal
// subpart (at least one byte), so the caller writes one U+FFFD for it.
struct Step {
  std::size_t length;
  bool valid;
  char32_t cp;
};

Step read_utf8(std::span<const std::uint8_t> bytes, std::size_t pos) {
  const std::uint8_t lead = bytes[pos];
  if (lead < 0x80) return {1, true, lead};
  std::size_t need = 0;
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {1, false, 0};
  }
  std::size_t length = 1;
  for (std::size_t i = 0; i < need; ++i) {
    if (pos + length >= bytes.size()) return {length, false, 0};
    const std::uint8_t b = bytes[pos + length];
    if (b < lo || b > hi) return {length, false, 0};
    cp = (cp << 6) | (b & 0x3F);
    ++length;
    lo = 0x80;
    hi = 0xBF;
  }
  return {length, true, cp};
}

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
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Step step = read_utf8(bytes, pos);
    if (step.valid) {
      out.text.append(reinterpret_cast<const char*>(bytes.data() + pos), step.length);
    } else {
      append_utf8(out.text, kReplacement);
      ++out.replacements;
    }
    pos += step.length;
  }
  return out;
}

DecodedText decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
  DecodedText out;
  out.text.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char32_t {
    const std::uint8_t a = bytes[2 * i];
    const std::uint8_t b = bytes[2 * i + 1];
    return big_endian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out.text, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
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
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace ostrel::import_folivex::encoding
