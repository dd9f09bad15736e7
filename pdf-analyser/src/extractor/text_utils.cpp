#include "extractor/text_utils.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace pagesift {
namespace {

template <class F>
void each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

bool is_letter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_mark(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

std::size_t rtl_letters(std::string_view text, std::size_t enough) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < text.size() && n < enough) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (is_rtl_char(c) && is_letter(c) && !is_mark(c)) ++n;
    pos += len;
  }
  return n;
}

}  // namespace

std::string push_without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  each_char(text, [&](char32_t c) {
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return;
    if (c == 0xAD || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF) return;
    if (c >= 0x2000 && c <= 0x200A) {
      out.push_back(' ');
      return;
    }
    if (c >= 0xFB00 && c <= 0xFB06) {
      static constexpr std::string_view kLig[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
      out += kLig[c - 0xFB00];
      return;
    }
    ostrel::base::append_utf8(out, c);
  });
  return out;
}

bool is_rtl_char(char32_t c) {
  return (c >= 0x0590 && c <= 0x085F) || (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

bool has_rtl_letter(std::string_view text) { return rtl_letters(text, 1) >= 1; }
bool has_two_rtl_letters(std::string_view text) { return rtl_letters(text, 2) >= 2; }

bool is_ltr_word_char(char32_t c) {
  bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  if (!alnum && c >= 0xAA) alnum = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
  if (!alnum && c >= 0xB2) {
    const auto t = u_charType(static_cast<UChar32>(c));
    alnum = t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
  }
  if (!alnum) return false;
  return !((c >= 0x0590 && c <= 0x083F) || (c >= 0x0840 && c <= 0x085F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF));
}

float estimate_string_advance(std::string_view bytes, bool two_byte, float size, float tc, float tw) {
  const std::size_t len = two_byte ? 2 : 1;
  const auto codes = static_cast<float>((bytes.size() + len - 1) / len);
  float spaces = 0;
  if (!two_byte) {
    for (char b : bytes) spaces += b == ' ' ? 1.0f : 0.0f;
  }
  return size * 0.5f * codes + tc * codes + tw * spaces;
}

char32_t first_char(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, 0, &len);
}

char32_t last_char(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t pos = text.size() - 1;
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  std::size_t len = 0;
  return ostrel::base::decode_utf8(text, pos, &len);
}

}  // namespace pagesift
