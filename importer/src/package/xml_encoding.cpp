/*
 * Brings the bytes of one XML part to UTF-8 before they are parsed. A byte order mark decides
 * first; without one, an `encoding` value near the start is looked up in a label table that names
 * the ICU converter to run. The result is a view either of the input itself, when nothing has to
 * be converted, or of the caller's `storage`, so both must outlive it. Malformed characters become
 * U+FFFD instead of failing the part, and an unknown label or a failing converter gives the input
 * back unchanged.
 */
#include "package/xml_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "package/text.h"

namespace folivex::package::xml {
namespace {

// Labels must be entered in lower case and with at most 32 characters, because `lookup_label`
// folds only its input and then compares exactly.
struct LabelEntry {
  std::string_view label;
  const char* converter;  // nullptr: UTF-8
};

// WHATWG Encoding Standard labels with the ICU converter that decodes them.
// UTF-16 labels read as UTF-8: a declaration that was readable as ASCII
// proves the bytes are not UTF-16. Labels of the "replacement" encoding are
// left out on purpose so such parts keep their text.
constexpr LabelEntry kLabels[] = {
    {"unicode-1-1-utf-8", nullptr},
    {"unicode11utf8", nullptr},
    {"unicode20utf8", nullptr},
    {"utf-8", nullptr},
    {"utf8", nullptr},
    {"x-unicode20utf8", nullptr},
    {"csunicode", nullptr},
    {"iso-10646-ucs-2", nullptr},
    {"ucs-2", nullptr},
    {"unicode", nullptr},
    {"unicodefeff", nullptr},
    {"utf-16", nullptr},
    {"utf-16le", nullptr},
    {"unicodefffe", nullptr},
    {"utf-16be", nullptr},
    {"866", "ibm-866"},
    {"cp866", "ibm-866"},
    {"csibm866", "ibm-866"},
    {"ibm866", "ibm-866"},
    {"csisolatin2", "iso-8859-2"},
    {"iso-8859-2", "iso-8859-2"},
    {"iso-ir-101", "iso-8859-2"},
    {"iso8859-2", "iso-8859-2"},
    {"iso88592", "iso-8859-2"},
    {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"},
    {"l2", "iso-8859-2"},
    {"latin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"},
    {"iso-8859-3", "iso-8859-3"},
    {"iso-ir-109", "iso-8859-3"},
    {"iso8859-3", "iso-8859-3"},
    {"iso88593", "iso-8859-3"},
    {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"},
    {"l3", "iso-8859-3"},
    {"latin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"},
    {"iso-8859-4", "iso-8859-4"},
    {"iso-ir-110", "iso-8859-4"},
    {"iso8859-4", "iso-8859-4"},
    {"iso88594", "iso-8859-4"},
    {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"},
    {"l4", "iso-8859-4"},
    {"latin4", "iso-8859-4"},
    {"csisolatincyrillic", "iso-8859-5"},
    {"cyrillic", "iso-8859-5"},
    {"iso-8859-5", "iso-8859-5"},
    {"iso-ir-144", "iso-8859-5"},
    {"iso8859-5", "iso-8859-5"},
    {"iso88595", "iso-8859-5"},
    {"iso_8859-5", "iso-8859-5"},
    {"iso_8859-5:1988", "iso-8859-5"},
    {"arabic", "iso-8859-6"},
    {"asmo-708", "iso-8859-6"},
    {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6"},
    {"csisolatinarabic", "iso-8859-6"},
    {"ecma-114", "iso-8859-6"},
    {"iso-8859-6", "iso-8859-6"},
    {"iso-8859-6-e", "iso-8859-6"},
    {"iso-8859-6-i", "iso-8859-6"},
    {"iso-ir-127", "iso-8859-6"},
    {"iso8859-6", "iso-8859-6"},
    {"iso88596", "iso-8859-6"},
    {"iso_8859-6", "iso-8859-6"},
    {"iso_8859-6:1987", "iso-8859-6"},
    {"csisolatingreek", "iso-8859-7"},
    {"ecma-118", "iso-8859-7"},
    {"elot_928", "iso-8859-7"},
    {"greek", "iso-8859-7"},
    {"greek8", "iso-8859-7"},
    {"iso-8859-7", "iso-8859-7"},
    {"iso-ir-126", "iso-8859-7"},
    {"iso8859-7", "iso-8859-7"},
    {"iso88597", "iso-8859-7"},
    {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"},
    {"sun_eu_greek", "iso-8859-7"},
    {"csiso88598e", "iso-8859-8"},
    {"csisolatinhebrew", "iso-8859-8"},
    {"hebrew", "iso-8859-8"},
    {"iso-8859-8", "iso-8859-8"},
    {"iso-8859-8-e", "iso-8859-8"},
    {"iso-ir-138", "iso-8859-8"},
    {"iso8859-8", "iso-8859-8"},
    {"iso88598", "iso-8859-8"},
    {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"},
    {"visual", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8"},
    {"iso-8859-8-i", "iso-8859-8"},
    {"logical", "iso-8859-8"},
    {"csisolatin6", "iso-8859-10"},
    {"iso-8859-10", "iso-8859-10"},
    {"iso-ir-157", "iso-8859-10"},
    {"iso8859-10", "iso-8859-10"},
    {"iso885910", "iso-8859-10"},
    {"l6", "iso-8859-10"},
    {"latin6", "iso-8859-10"},
    {"iso-8859-13", "iso-8859-13"},
    {"iso8859-13", "iso-8859-13"},
    {"iso885913", "iso-8859-13"},
    {"iso-8859-14", "iso-8859-14"},
    {"iso8859-14", "iso-8859-14"},
    {"iso885914", "iso-8859-14"},
    {"csisolatin9", "iso-8859-15"},
    {"iso-8859-15", "iso-8859-15"},
    {"iso8859-15", "iso-8859-15"},
    {"iso885915", "iso-8859-15"},
    {"iso_8859-15", "iso-8859-15"},
    {"l9", "iso-8859-15"},
    {"iso-8859-16", "iso-8859-16"},
    {"cskoi8r", "koi8-r"},
    {"koi", "koi8-r"},
    {"koi8", "koi8-r"},
    {"koi8-r", "koi8-r"},
    {"koi8_r", "koi8-r"},
    {"koi8-ru", "koi8-u"},
    {"koi8-u", "koi8-u"},
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "gb18030"},
    {"csgb2312", "gb18030"},
    {"csiso58gb231280", "gb18030"},
    {"gb2312", "gb18030"},
    {"gb_2312", "gb18030"},
    {"gb_2312-80", "gb18030"},
    {"gbk", "gb18030"},
    {"iso-ir-58", "gb18030"},
    {"x-gbk", "gb18030"},
    {"gb18030", "gb18030"},
    {"big5", "big5"},
    {"big5-hkscs", "big5"},
    {"cn-big5", "big5"},
    {"csbig5", "big5"},
    {"x-x-big5", "big5"},
    {"cseucpkdfmtjapanese", "euc-jp"},
    {"euc-jp", "euc-jp"},
    {"x-euc-jp", "euc-jp"},
    {"csiso2022jp", "iso-2022-jp"},
    {"iso-2022-jp", "iso-2022-jp"},
    {"csshiftjis", "windows-31j"},
    {"ms932", "windows-31j"},
    {"ms_kanji", "windows-31j"},
    {"shift-jis", "windows-31j"},
    {"shift_jis", "windows-31j"},
    {"sjis", "windows-31j"},
    {"windows-31j", "windows-31j"},
    {"x-sjis", "windows-31j"},
    {"cseuckr", "windows-949"},
    {"csksc56011987", "windows-949"},
    {"euc-kr", "windows-949"},
    {"iso-ir-149", "windows-949"},
    {"korean", "windows-949"},
    {"ks_c_5601-1987", "windows-949"},
    {"ks_c_5601-1989", "windows-949"},
    {"ksc5601", "windows-949"},
    {"ksc_5601", "windows-949"},
    {"windows-949", "windows-949"},
};

// A fixed ASCII set, independent of the locale; vertical tab does not count as space.
bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The ICU converter for a label, nullptr for UTF-8, or false when unknown.
bool lookup_label(std::string_view raw, const char*& converter) {
  while (!raw.empty() && ascii_space(raw.front())) raw.remove_prefix(1);
  while (!raw.empty() && ascii_space(raw.back())) raw.remove_suffix(1);
  // The upper bound protects the fixed buffer below: a label of exactly 32 characters still fits,
  // a longer one counts as unknown. The length is taken after trimming, so padding does not use it
  // up.
  if (raw.empty() || raw.size() > 32) return false;
  std::array<char, 32> buf{};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // Only ASCII capitals are folded, by the distance of 32 between the cases: 'K' (75) becomes
    // 'k' (107), so "KOI8-R" matches "koi8-r". Other bytes pass unchanged.
    buf[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  const std::string_view label(buf.data(), raw.size());
  // `converter` is written only on a match; after a false result it still holds what the caller
  // put there.
  for (const auto& e : kLabels) {
    if (e.label == label) {
      converter = e.converter;
      return true;
    }
  }
  return false;
}

// Appends to `out` without clearing it, so the caller has to pass an empty string to get just this
// text. The byte order mark must already be removed, otherwise it would be decoded as a character.
void decode_utf16(std::string_view bytes, bool big_endian, std::string& out) {
  // Each two-byte unit gives at most three UTF-8 bytes and a surrogate pair turns four bytes into
  // four, so one and a half times the input holds all complete units without growing.
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Reads bytes `i` and `i + 1`, so each call needs `i + 1 < n` checked first. The bytes 41 00
  // give 0x0041 in little-endian order and 0x4100 in big-endian order.
  auto unit = [&](std::size_t i) -> char32_t {
    return big_endian ? char32_t(p[i] << 8 | p[i + 1]) : char32_t(p[i + 1] << 8 | p[i]);
  };
  std::size_t i = 0;
  while (i + 1 < n) {
    const char32_t u = unit(i);
    // Stepping on before the surrogate tests makes `i` point at the possible partner. If that is
    // no trail surrogate it is not consumed and gets decoded by itself on the next pass: D800 0041
    // becomes U+FFFD followed by "A".
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < n) {
        const char32_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          i += 2;
          // Joins the ten low bits of each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          continue;
        }
      }
      // Reached when a lead surrogate is followed by another kind of unit or by the end of the
      // input.
      append_utf8(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  if (i < n) append_utf8(out, 0xFFFD);  // odd trailing byte
}

// Decodes through UTF-16 in two steps, ICU converter to `wide`, then `wide` to UTF-8 in `out`.
// Returns false when the converter cannot be opened or a step fails; `out` may then hold the
// beginning of the text and must not be used.
bool decode_with_icu(const char* converter, std::string_view bytes, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(converter, &status);
  if (U_FAILURE(status) || cnv == nullptr) return false;
  // Closes the converter on every return path, including the early failures inside the loop.
  std::unique_ptr<UConverter, decltype(&ucnv_close)> guard(cnv, &ucnv_close);
  out.clear();
  out.reserve(bytes.size() + bytes.size() / 2);
  // Converted in chunks so a large part never needs a UTF-16 copy; a lead
  // surrogate at a chunk's end waits for its partner.
  constexpr std::size_t kUnits = 16 * 1024;
  // The extra unit is room for a carried lead surrogate, so a pass that starts at index 1 can
  // still take 16384 new units.
  std::vector<UChar> wide(kUnits + 1);
  std::size_t carried = 0;
  const char* source = bytes.data();
  const char* const source_end = bytes.data() + bytes.size();
  bool done = false;
  while (!done) {
    UChar* target = wide.data() + carried;
    // An ICU call does nothing when it is handed a failure status, so it is reset on each pass.
    // The flush argument of the call can be true every time because `source_end` is always the
    // real end of the input.
    status = U_ZERO_ERROR;
    // Malformed input becomes U+FFFD (ICU's default substitution).
    ucnv_toUnicode(cnv, &target, wide.data() + wide.size(), &source, source_end, nullptr, true, &status);
    // Overflow only means that `wide` is full: ICU has moved `source` past what it consumed, and
    // the next pass resumes there.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      status = U_ZERO_ERROR;
    } else if (U_FAILURE(status)) {
      return false;
    } else {
      done = true;
    }
    std::size_t units = static_cast<std::size_t>(target - wide.data());
    carried = 0;
    // Converting a lead surrogate apart from its partner would give two replacement characters
    // instead of one character. On the last pass no partner can follow, so nothing is held back
    // then.
    if (!done && units > 0 && U16_IS_LEAD(wide[units - 1])) {
      carried = 1;
      --units;
    }
    if (units > 0) {
      int32_t needed = 0;
      UErrorCode size_status = U_ZERO_ERROR;
      // With no destination and capacity 0 this call only measures, leaving the UTF-8 length in
      // `needed`. ICU reports that as an overflow, which is why `size_status` is not examined.
      u_strToUTF8WithSub(nullptr, 0, &needed, wide.data(), static_cast<int32_t>(units), 0xFFFD, nullptr,
                         &size_status);
      const std::size_t old = out.size();
      out.resize(old + static_cast<std::size_t>(needed));
      UErrorCode convert_status = U_ZERO_ERROR;
      u_strToUTF8WithSub(out.data() + old, needed, &needed, wide.data(), static_cast<int32_t>(units), 0xFFFD,
                         nullptr, &convert_status);
      // The destination has exactly the measured size, with no room for ICU's terminating zero;
      // ICU signals this with a warning, which is not an error here.
      if (U_FAILURE(convert_status) && convert_status != U_STRING_NOT_TERMINATED_WARNING) return false;
    }
    // Has to come after the conversion, which still reads `wide[0]`. As `units` was lowered by
    // one, `wide[units]` is the lead surrogate held back.
    if (carried) wide[0] = wide[units];
  }
  return true;
}

}  // namespace

// `storage` should arrive empty, since the UTF-16 path appends to it. It must not be changed or
// destroyed while the returned view is in use.
std::string_view decode_part_bytes(std::string_view bytes, std::string& storage) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (bytes.starts_with("\xFF\xFE")) {
    decode_utf16(bytes.substr(2), false, storage);
    return storage;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    decode_utf16(bytes.substr(2), true, storage);
    return storage;
  }
  // Legacy text may start right after the declaration, so bytes that are
  // not UTF-8 within the head must not hide the declaration itself.
  const std::string head_text = lossy_utf8(bytes.substr(0, 200));
  // Positions found in `head` are used only within it, because the lossy copy need not line up
  // with `bytes` where it replaced something.
  const std::string_view head = head_text;
  const std::size_t at = head.find("encoding");
  if (at == std::string_view::npos) return bytes;
  // Skips the 8 letters of "encoding". From there, spaces around the equals sign and either kind
  // of quote are accepted, as in encoding = 'koi8-r'; any other shape leaves the bytes as they
  // are.
  std::size_t i = at + 8;
  while (i < head.size() && ascii_space(head[i])) ++i;
  if (i >= head.size() || head[i] != '=') return bytes;
  ++i;
  while (i < head.size() && ascii_space(head[i])) ++i;
  if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) return bytes;
  // The value ends at the same kind of quote that opened it. If that lies beyond the 200-byte
  // head, the declaration is ignored.
  const char quote = head[i++];
  const std::size_t end = head.find(quote, i);
  if (end == std::string_view::npos) return bytes;
  const char* converter = nullptr;
  // A null converter means the label stands for UTF-8, so the input is returned without a copy,
  // just as for an unknown label.
  if (!lookup_label(head.substr(i, end - i), converter) || converter == nullptr) return bytes;
  // On failure the original bytes are returned, not `storage`, which may be only partly filled.
  if (!decode_with_icu(converter, bytes, storage)) return bytes;
  // The whole part was converted, declaration included, so the text still names its old encoding
  // although it is now UTF-8. Whoever reads it must not decode it by that name again.
  return storage;
}

}  // namespace folivex::package::xml
