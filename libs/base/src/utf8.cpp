/*
 * Encodes, decodes, validates and repairs UTF-8. The rules for a well-formed sequence live in
 * utf8_sequence_length, and the decoder, the validator and the lossy appender all rely on it. The
 * validator and the appender reach it through a scan that skips ASCII and stops at the first
 * ill-formed position.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace ostrel::base {
namespace {

// The caller must guarantee eight readable bytes. The memcpy allows an unaligned address, and the
// mask is the same in every byte, so byte order does not matter.
bool ascii_block(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// Position of the first ill-formed sequence at or after `pos`, or the size.
size_t first_ill_formed(std::string_view bytes, size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  while (pos < n) {
    // Eight ASCII bytes at a time: most text is ASCII.
    if (pos + 8 <= n && ascii_block(p + pos)) {
      pos += 8;
      continue;
    }
    if (p[pos] < 0x80) {
      ++pos;
      continue;
    }
    const size_t len = utf8_sequence_length(bytes, pos);
    if (len == 0) return pos;
    pos += len;
  }
  return n;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD takes their place and the
  // output stays valid.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC gives 0xE0|2, 0x80|2 and 0x80|0x2C, which is E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t decode_utf8(std::string_view bytes, size_t pos, size_t* length) {
  size_t unused;
  if (!length) length = &unused;
  if (pos >= bytes.size()) {
    *length = 0;
    return 0;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  if (p[0] < 0x80) {
    *length = 1;
    return p[0];
  }
  const size_t len = utf8_sequence_length(bytes, pos);
  // Length 1 lets a caller's loop move on, and tells this result from a real U+FFFD, which has
  // length 3.
  if (len == 0) {
    *length = 1;
    return 0xFFFD;
  }
  *length = len;
  switch (len) {
    case 1:
      return p[0];
    case 2:
      return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
      return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
      return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
  }
}

// Needs pos < bytes.size(), since the first byte is read unchecked.
size_t utf8_sequence_length(std::string_view bytes, size_t pos, size_t* valid_prefix) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  const size_t n = bytes.size() - pos;
  size_t prefix = 0;
  size_t len = 0;
  const unsigned char c = p[0];
  // These bounds apply to the second byte alone: they shut out overlong forms (E0, F0), surrogates
  // (ED) and values past U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (c < 0x80) {
    prefix = len = 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  if (len > 1) {
    prefix = 1;
    for (size_t k = 1; k < len; ++k) {
      // The length test comes first so that a cut-short sequence is not read past its end.
      if (k >= n || p[k] < (k == 1 ? lo : 0x80) || p[k] > (k == 1 ? hi : 0xBF)) {
        len = 0;
        break;
      }
      ++prefix;
    }
  }
  if (valid_prefix) *valid_prefix = len == 0 ? prefix : len;
  return len;
}

size_t append_utf8_lossy(std::string& out, std::string_view bytes) {
  size_t replaced = 0;
  for (size_t i = 0;;) {
    const size_t bad = first_ill_formed(bytes, i);
    out.append(bytes.substr(i, bad - i));
    if (bad == bytes.size()) return replaced;
    out += "\xEF\xBF\xBD";
    ++replaced;
    size_t prefix;
    utf8_sequence_length(bytes, bad, &prefix);
    // A byte that cannot start a sequence has prefix 0 and must still be stepped over, or the loop
    // would never end.
    i = bad + (prefix == 0 ? 1 : prefix);
  }
}

bool is_valid_utf8(std::string_view bytes) { return first_ill_formed(bytes, 0) == bytes.size(); }

}  // namespace ostrel::base
