/*
 * Decodes bytes of a numbered code page to UTF-8 through ICU. Code pages 874 and 1250 to 1258, and
 * unknown numbers treated as 1252, go through cached 256-entry tables, so ICU is needed only to
 * build a table; the others open a converter for each call. Both ways share one decoding routine,
 * which turns ICU's UTF-16 into code points. If no converter opens, ASCII is kept and other bytes
 * become U+FFFD.
 */
#include "text/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "text/unicode.h"

namespace folivex::text {

namespace {

// ICU's default substitution gives U+001A for some single-byte tables.
void to_u_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* err) {
  // Reasons after UCNV_IRREGULAR are reset, close and clone notices, not bad input, and must not
  // write a character. ucnv_reset triggers one at the start of each decode.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// Gives an empty holder if ICU does not know the name, so callers must test it before use.
Converter open_converter(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(std::string(name).c_str(), &status);
  if (U_FAILURE(status)) c = nullptr;
  if (c != nullptr) {
    ucnv_setToUCallBack(c, to_u_replacement, nullptr, nullptr, nullptr, &status);
  }
  return Converter(c, &ucnv_close);
}

void decode_with(UConverter* c, std::string& out, std::string_view bytes) {
  ucnv_reset(c);
  // The whole input is converted in one call, so the buffer has to hold all the output: two UTF-16
  // units per byte, plus 16 so that it is not tiny for short input.
  std::vector<UChar> wide(bytes.size() * 2 + 16);
  UErrorCode status = U_ZERO_ERROR;
  UChar* target = wide.data();
  const char* source = bytes.data();
  // Passing true for flush marks the end of input, so a multi-byte character cut off there is
  // reported now instead of being held for a later call.
  ucnv_toUnicode(c, &target, wide.data() + wide.size(), &source, bytes.data() + bytes.size(), nullptr, true,
                 &status);
  const std::size_t n = static_cast<std::size_t>(target - wide.data());
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = wide[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
      // surrogate has no UTF-8 form and becomes U+FFFD below.
      u = 0x10000 + ((u - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    append_utf8(out, u);
  }
}

bool single_byte(std::uint16_t cp) { return cp == 874 || (cp >= 1250 && cp <= 1258); }

// Single-byte tables are built once per code page and process.
const std::array<char32_t, 256>* single_byte_table(std::uint16_t cp) {
  static std::mutex mu;
  static std::array<std::unique_ptr<std::array<char32_t, 256>>, 10> tables;
  // Slots 0 to 8 hold 1250 to 1258 and slot 9 holds 874; the caller must have checked single_byte,
  // or the index would leave the array.
  const std::size_t slot = cp == 874 ? 9 : static_cast<std::size_t>(cp - 1250);
  std::lock_guard<std::mutex> lock(mu);
  if (!tables[slot]) {
    Converter c = open_converter(code_page_converter(cp));
    if (!c) return nullptr;
    auto t = std::make_unique<std::array<char32_t, 256>>();
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      std::string s;
      decode_with(c.get(), s, std::string_view(&byte, 1));
      std::size_t pos = 0;
      (*t)[static_cast<std::size_t>(b)] = s.empty() ? U'\uFFFD' : next_char(s, pos);
    }
    tables[slot] = std::move(t);
  }
  // The pointer stays valid after the lock is released, because a filled slot is not replaced.
  return tables[slot].get();
}

}  // namespace

std::string_view code_page_converter(std::uint16_t cp) {
  switch (cp) {
    case 874:
      return "windows-874";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1252:
      return "windows-1252";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 1255:
      return "windows-1255";
    case 1256:
      return "windows-1256";
    case 1257:
      return "windows-1257";
    case 1258:
      return "windows-1258";
    case 932:
      return "windows-31j";  // Shift_JIS as Windows writes it
    case 936:
      return "GB18030";  // a superset of GBK
    case 949:
      return "windows-949";  // EUC-KR with the Unified Hangul Code
    case 950:
      return "Big5-HKSCS";  // Big5 with the Hong Kong extensions
    case 437:
      return "ibm-437";  // the DOS code page
    case 10000:
      return "macintosh";  // Mac OS Roman
    case 10007:
      return "x-mac-cyrillic";
    default:
      return "windows-1252";
  }
}

void append_code_page_text(std::string& out, std::string_view bytes, std::uint16_t cp) {
  // An unlisted number, say 1234, maps to windows-1252 by default; renumbering it lets it use the
  // cached table.
  if (!single_byte(cp) && code_page_converter(cp) == "windows-1252") cp = 1252;
  if (single_byte(cp)) {
    if (const auto* t = single_byte_table(cp)) {
      for (char b : bytes) append_utf8(out, (*t)[static_cast<unsigned char>(b)]);
      return;
    }
  }
  Converter c = open_converter(code_page_converter(cp));
  if (!c) {
    for (char b : bytes)
      append_utf8(out, static_cast<unsigned char>(b) < 0x80 ? static_cast<char32_t>(b) : U'\uFFFD');
    return;
  }
  decode_with(c.get(), out, bytes);
}

}  // namespace folivex::text
