/*
 * Builds the per-font tables from PDF font dictionaries and uses them to turn shown bytes into
 * text and advances. load_font fills one ExtractFont from the dictionary: widths, ToUnicode,
 * /Differences, writing mode, mark ink and style. load_fonts shares the results through a cache
 * keyed by object id, and load_font_set then lays the font stage's widths, size factors and styles
 * over private copies, so a cached font stays as it was loaded. Text decoding tries the font
 * stage's decoder first and falls back to the tables read here. Code lookups go by integer value,
 * with multi-byte codes read high byte first.
 */
#include "extractor/page_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "base/utf8.h"
#include "extractor/content_decode.h"
#include "extractor/text_string.h"
#include "extractor/text_utils.h"
#include "fonts/code_map_repairs.h"

namespace pagesift::extractor {
namespace {

// Limit passed to decode when a /ToUnicode stream is unpacked: 4 MiB.
constexpr std::size_t kCMapBytes = 4'194'304;
// Largest number of codes that one ToUnicode range or one /W entry may fill; a damaged range could
// otherwise ask for billions of map entries.
constexpr std::uint32_t kMaxRange = 65'536;

// Reads up to four bytes high byte first, so the bytes 01 02 give 0x0102 = 258, and empty input
// gives 0. The length is not kept: <41> and <0041> share the key 0x41, which is what lets widened
// one-byte codes find their entries.
std::uint32_t code_of(std::string_view b) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < b.size() && i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// UTF-16BE bytes of a CMap destination as UTF-8.
std::string utf16_text(std::string_view b) {
  std::string out;
  // Works on whole two-byte units, so an odd byte at the end is dropped and a destination of one
  // byte gives empty text.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char32_t u = (static_cast<unsigned char>(b[i]) << 8) | static_cast<unsigned char>(b[i + 1]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      const char32_t lo = (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. The extra step of two skips the low half that was just used.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    // A surrogate without its partner is no character and has no valid UTF-8 form, so it becomes
    // the replacement character.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    ostrel::base::append_utf8(out, u);
  }
  return out;
}

// Runs the CMap through the content stream parser, since both are written as operands followed by
// an operator. The entries of a block therefore arrive as the operands of its closing endbfchar or
// endbfrange, while the count before the opening operator belongs to that operator. A stream that
// fails to decode or parse leaves to_unicode empty, which later steps treat as having no map.
void read_to_unicode(const object::Object& stream, ExtractFont& font) {
  if (!stream.is_stream()) return;
  const auto d = stream.decode(kCMapBytes);
  if (!d.data) return;
  ContentOps ops;
  std::string error;
  if (!parse_content(*d.data, ops, error)) return;
  std::vector<std::uint32_t> top;
  std::vector<std::uint32_t> elems;
  for (const auto& op : ops.operations) {
    ops.top_level(op, top);
    if (op.op == "endbfchar") {
      // Operands come in pairs of source code and destination. A later entry for the same code
      // replaces the earlier one, and an incomplete pair at the end is ignored.
      for (std::size_t i = 0; i + 1 < top.size(); i += 2) {
        const Operand& src = ops.operands[top[i]];
        const Operand& dst = ops.operands[top[i + 1]];
        if (src.is_string() && dst.is_string()) font.to_unicode[code_of(src.text)] = utf16_text(dst.text);
      }
    } else if (op.op == "endbfrange") {
      for (std::size_t i = 0; i + 2 < top.size(); i += 3) {
        const Operand& lo = ops.operands[top[i]];
        const Operand& hi = ops.operands[top[i + 1]];
        const Operand& dst = ops.operands[top[i + 2]];
        if (!lo.is_string() || !hi.is_string()) continue;
        const std::uint32_t a = code_of(lo.text);
        const std::uint32_t b = code_of(hi.text);
        // The order test must come first: the values are unsigned, so b - a would wrap to a huge
        // number for a reversed range.
        if (b < a || b - a >= kMaxRange) continue;
        if (dst.is_string() && !dst.text.empty()) {
          std::string base = dst.text;
          // One destination serves the whole range: <10> <12> <0041> maps 0x10 to A, 0x11 to B and
          // 0x12 to C. The text is stored before the count goes up, so the first code gets the
          // destination as written.
          for (std::uint32_t c = a; c <= b; ++c) {
            font.to_unicode[c] = utf16_text(base);
            // The last UTF-16 unit counts up through the range.
            auto& last = base[base.size() - 1];
            // Carries into the high byte before the low one wraps, so 00FF is followed by 0100 and
            // not by 0000.
            if (static_cast<unsigned char>(last) == 0xFF && base.size() >= 2) {
              base[base.size() - 2] = static_cast<char>(base[base.size() - 2] + 1);
            }
            last = static_cast<char>(last + 1);
          }
        } else if (dst.kind == OperandKind::Array) {
          ops.elements(top[i + 2], elems);
          // The array form gives each code its own destination. The shorter of range and array
          // ends the loop, and an element that is not a string leaves its code unmapped.
          for (std::uint32_t c = a; c <= b && c - a < elems.size(); ++c) {
            const Operand& e = ops.operands[elems[c - a]];
            if (e.is_string()) font.to_unicode[c] = utf16_text(e.text);
          }
        }
      }
    }
  }
}

// Glyph names that simple fonts commonly use in their differences.
std::optional<std::string> glyph_name_text(std::string_view n) {
  // A single ASCII letter names itself. Other names go through the table and then the "uni" form;
  // a name that fits none of these gives no value, and the caller then records no difference for
  // that code.
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z'))) return std::string(n);
  static const std::map<std::string_view, std::string_view> kNames = {{"space", " "},
                                                                      {"zero", "0"},
                                                                      {"one", "1"},
                                                                      {"two", "2"},
                                                                      {"three", "3"},
                                                                      {"four", "4"},
                                                                      {"five", "5"},
                                                                      {"six", "6"},
                                                                      {"seven", "7"},
                                                                      {"eight", "8"},
                                                                      {"nine", "9"},
                                                                      {"period", "."},
                                                                      {"comma", ","},
                                                                      {"hyphen", "-"},
                                                                      {"colon", ":"},
                                                                      {"semicolon", ";"},
                                                                      {"fi", "fi"},
                                                                      {"fl", "fl"},
                                                                      {"quoteright", "\u2019"},
                                                                      {"quoteleft", "\u2018"},
                                                                      {"parenleft", "("},
                                                                      {"parenright", ")"},
                                                                      {"endash", "\u2013"},
                                                                      {"emdash", "\u2014"},
                                                                      {"bullet", "\u2022"},
                                                                      {"exclam", "!"},
                                                                      {"question", "?"},
                                                                      {"slash", "/"}};
  const auto it = kNames.find(n);
  if (it != kNames.end()) return std::string(it->second);
  // "uni" and four upper-case hex digits spell the code point: "uni20AC" gives 0x20AC, the euro
  // sign. Lower-case digits are refused.
  if (n.size() == 7 && n.substr(0, 3) == "uni") {
    std::uint32_t v = 0;
    for (char c : n.substr(3)) {
      const int h = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    // Surrogate values are not characters and cannot stand alone in UTF-8.
    if (v >= 0xD800 && v <= 0xDFFF) return std::nullopt;
    std::string out;
    ostrel::base::append_utf8(out, v);
    return out;
  }
  return std::nullopt;
}

// The Windows code page's letters between 0x80 and 0x9F.
char32_t win_ansi(unsigned char c) {
  // A zero marks a position without a character, which decode_shown_string leaves out of the text.
  // Codes outside this block are returned unchanged, as they equal their Unicode values.
  static constexpr char32_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (c >= 0x80 && c <= 0x9F) return k80[c - 0x80];
  return c;
}

// Fills the width table by one of two layouts. Composite fonts keep /DW and /W in their descendant
// font; simple fonts have /Widths counted from /FirstChar. Values are clamped to 0..65535 before
// the cast because converting a double outside the target range is undefined in C++.
void read_widths(const object::Object& fd, ExtractFont& font, bool cid) {
  if (cid) {
    const object::Object desc = fd.get("/DescendantFonts").array_item(0);
    if (const auto dw = desc.get("/DW").number_value()) {
      font.default_width = static_cast<std::uint16_t>(std::clamp(*dw, 0.0, 65535.0));
    } else {
      // The PDF default for a composite font that has no /DW.
      font.default_width = 1000;
    }
    const object::Object w = desc.get("/W");
    const std::size_t n = std::min<std::size_t>(w.array_size(), 200'000);
    std::size_t i = 0;
    // /W mixes two kinds of entry: a first code with an array of widths, or a first code, a last
    // code and one width. [10 [500 600] 20 22 700] gives 500 to code 10, 600 to 11 and 700 to 20,
    // 21 and 22.
    while (i + 1 < n) {
      const auto first = w.array_item(i).number_value();
      const object::Object next = w.array_item(i + 1);
      // Without a number here the start of the next entry is unknown, so reading stops and the
      // widths found so far stay.
      if (!first) break;
      if (next.is_array()) {
        const std::size_t m = std::min<std::size_t>(next.array_size(), kMaxRange);
        for (std::size_t k = 0; k < m; ++k) {
          const auto v = next.array_item(k).number_value();
          const double code = *first + static_cast<double>(k);
          if (v && code >= 0 && code <= 65535) {
            font.widths[static_cast<std::uint16_t>(code)] =
                static_cast<std::uint16_t>(std::clamp(*v, 0.0, 65535.0));
          }
        }
        i += 2;
      } else if (i + 2 < n) {
        const auto last = next.number_value();
        const auto v = w.array_item(i + 2).number_value();
        // A reversed, oversized or non-numeric range is passed over, but its three elements are
        // still consumed so that the next entry lines up.
        if (last && v && *last >= *first && *last - *first < kMaxRange) {
          for (double c = *first; c <= *last; c += 1) {
            if (c >= 0 && c <= 65535) {
              font.widths[static_cast<std::uint16_t>(c)] =
                  static_cast<std::uint16_t>(std::clamp(*v, 0.0, 65535.0));
            }
          }
        }
        i += 3;
      } else {
        break;
      }
    }
    // Set even without a /W array, since the default width then covers every code.
    font.has_widths = true;
    return;
  }
  const object::Object widths = fd.get("/Widths");
  const auto first = fd.get("/FirstChar").number_value();
  // has_widths stays false here, which also keeps load_font from judging the pitch by widths.
  if (!widths.is_array() || !first) return;
  const std::size_t n = std::min<std::size_t>(widths.array_size(), 65536);
  for (std::size_t k = 0; k < n; ++k) {
    const auto v = widths.array_item(k).number_value();
    const double code = *first + static_cast<double>(k);
    if (v && code >= 0 && code <= 65535) {
      font.widths[static_cast<std::uint16_t>(code)] =
          static_cast<std::uint16_t>(std::clamp(*v, 0.0, 65535.0));
    }
  }
  const object::Object matrix = fd.get("/FontMatrix");
  if (matrix.is_array()) {
    // Widths of a font with its own matrix are in that matrix's glyph space, so its first element
    // replaces the usual 0.001. The sign is dropped because a mirrored font still needs a positive
    // scale: -0.01 gives 0.01.
    if (const auto a = matrix.array_item(0).number_value())
      font.width_scale = static_cast<float>(std::fabs(*a));
    const auto d = matrix.array_item(3).number_value();
    font.glyphs_flipped = d && *d < 0;
    // A font matrix that turns y over draws its glyphs below the baseline
    // only when their box lies above it in glyph space: Chromium's Type 3
    // fonts draw y-down outlines (the box below zero) that stand upright.
    const object::Object box = fd.get("/FontBBox");
    const auto y0 = box.array_item(1).number_value(), y1 = box.array_item(3).number_value();
    if (font.glyphs_flipped && box.is_array() && box.array_size() == 4 && y0 && y1 && std::isfinite(*y0) &&
        std::isfinite(*y1)) {
      // Compares how far the box reaches above and below zero. A box from -800 to 200 has up = 200
      // and down = 800, so the flip is cleared; one from 0 to 800 keeps it.
      const double up = std::max(*y0, *y1), down = -std::min(*y0, *y1);
      if (down > up) font.glyphs_flipped = false;
    }
  }
  font.has_widths = true;
}

// The ink of the zero-width right-to-left marks of an embedded TrueType or
// OpenType program (composite fonts through their CIDToGIDMap, simple ones
// through the program's own code table).
void read_mark_ink(const object::Object& fd, ExtractFont& font, bool cid) {
  // Works in two passes: first collects the codes that map to nothing but right-to-left marks and
  // have zero width, then measures their glyphs. Needs to_unicode and widths to be filled already.
  // Fonts without such marks return before any font program is read.
  std::vector<std::uint32_t> marks;
  for (const auto& [code, text] : font.to_unicode) {
    if (text.empty() || text.size() > 16 || code > (cid ? 0xFFFFu : 0xFFu)) continue;
    // One mark, or marks drawn as one glyph (a shadda with its vowel).
    bool marks_only = true;
    for (std::size_t pos = 0; marks_only && pos < text.size();) {
      std::size_t len = 0;
      const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
      const auto gc = u_charType(static_cast<UChar32>(c));
      marks_only = len > 0 && is_rtl_char(c) && (gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK);
      // Moves on by at least one byte, so the loop ends even if decoding reports a length of zero.
      pos += std::max<std::size_t>(len, 1);
    }
    if (!marks_only) continue;
    const auto w = font.widths.find(static_cast<std::uint16_t>(code));
    // A code missing from the table takes the default width in a composite font. In a simple font
    // it counts as 1, so a mark there needs an explicit zero width to qualify.
    if ((w != font.widths.end() ? w->second : (cid ? font.default_width : 1)) != 0) continue;
    marks.push_back(code);
  }
  if (marks.empty()) return;
  const object::Object desc = cid ? fd.get("/DescendantFonts").array_item(0) : fd;
  std::vector<std::uint16_t> gids;
  if (cid) {
    const object::Object map = desc.get("/CIDToGIDMap");
    if (map.is_stream()) {
      // 1 << 17 bytes is room for 65,536 glyph ids of two bytes, one for each possible two-byte
      // code.
      const auto d = map.decode(1u << 17);
      if (!d.data) return;
      gids.resize(d.data->size() / 2);
      for (std::size_t i = 0; i < gids.size(); ++i) {
        gids[i] = static_cast<std::uint16_t>((static_cast<unsigned char>((*d.data)[2 * i]) << 8) |
                                             static_cast<unsigned char>((*d.data)[2 * i + 1]));
      }
    } else if (!map.is_null() && map.name() != "/Identity") {
      // A map that is neither a stream, absent nor /Identity leaves the glyph of each code
      // unknown, so nothing is measured. For /Identity or no map, gids stays empty and the code
      // itself serves as glyph id.
      return;
    }
  }
  const object::Object descriptor = desc.get("/FontDescriptor");
  object::Object stream = descriptor.get("/FontFile2");
  if (!stream.is_stream()) stream = descriptor.get("/FontFile3");
  if (!stream.is_stream()) {
    // No program says where the marks fall. A string drawn in visual order
    // holds each mark before the letter it follows in reading order (a
    // plain reversal): taken as drawn onto the letter after it.
    if (!descriptor.get("/FontFile").is_stream()) {
      // The default entry has left and right at 0, which places the ink at the pen and not behind
      // it. A font with a /FontFile program gets no entries at all.
      for (std::uint32_t code : marks) font.mark_ink[code] = ExtractFont::MarkInk{};
    }
    return;
  }
  const auto bytes = fonts::read_font_program_bytes(stream, true);
  if (!bytes) return;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  FT_Face face = nullptr;
  // FreeType reads straight from this buffer without copying it, so bytes has to outlive the face.
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes->data()),
                         static_cast<FT_Long>(bytes->size()), 0, &face) == 0) {
    // Turns font units into thousandths of the em: with 2048 units per em, a bearing of -512
    // becomes -250. A face without an em size gives 0, and the loop below then skips its glyphs.
    const float per_unit = face->units_per_EM > 0 ? 1000.0f / static_cast<float>(face->units_per_EM) : 0;
    // A simple font's code finds its glyph through the symbol table (codes
    // at 0xF000 on) or the Macintosh one, as viewers look it up.
    const auto simple_glyph = [&](std::uint32_t code) -> FT_UInt {
      for (FT_Int k = 0; k < face->num_charmaps; ++k) {
        const FT_CharMap m = face->charmaps[k];
        const bool symbol = m->platform_id == 3 && m->encoding_id == 0;
        if (!symbol && !(m->platform_id == 1 && m->encoding_id == 0)) continue;
        if (FT_Set_Charmap(face, m) != 0) continue;
        // Symbol tables hold code 0x41 at 0xF041. Index 0 means the glyph is missing, so the
        // search goes on to the next suitable table.
        if (const FT_UInt g = FT_Get_Char_Index(face, symbol ? 0xF000 + code : code); g != 0) return g;
      }
      return 0;
    };
    for (std::uint32_t code : marks) {
      // A code past the end of the CIDToGIDMap gets glyph 0 and is skipped below.
      const std::uint32_t gid =
          !cid ? simple_glyph(code) : (gids.empty() ? code : (code < gids.size() ? gids[code] : 0));
      // FT_LOAD_NO_SCALE keeps the metrics in font units, which per_unit expects, and needs no
      // pixel size set beforehand. Empty glyphs and bitmaps have no outline to measure.
      if (gid == 0 || per_unit == 0 || FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
          face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
        continue;
      const float left = static_cast<float>(face->glyph->metrics.horiBearingX) * per_unit;
      const float right = left + static_cast<float>(face->glyph->metrics.width) * per_unit;
      if (right > left) font.mark_ink[code] = ExtractFont::MarkInk{left, right};
    }
    // The face goes before the library that owns it; FT_Done_FreeType also destroys faces still
    // open, so the reverse order would release this one twice.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

// Takes the name by value because it is lowered in place. The words must be in lower case, and a
// match anywhere counts: "ABCDEF+Arial-BoldMT" has "bold".
bool name_has(std::string lower, std::initializer_list<std::string_view> words) {
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// The one-byte codespace ranges of an embedded CMap that also has two-byte
// ones. Only the first ranges of the CMap are read.
void read_one_byte_codes(const object::Object& enc, ExtractFont& font) {
  constexpr std::size_t kCMapLimit = 1 << 20;
  if (!enc.is_stream()) return;
  const object::Decoded d = enc.decode(kCMapLimit);
  if (!d.data) return;
  const std::string_view text = *d.data;
  const std::size_t begin = text.find("begincodespacerange");
  if (begin == std::string_view::npos) return;
  const std::size_t end = text.find("endcodespacerange", begin);
  if (end == std::string_view::npos) return;
  std::vector<std::string> codes;
  // Stops after 200 codes, that is 100 ranges. Each range is two bracketed codes, low then high,
  // so the codes are gathered flat here and paired afterwards.
  for (std::size_t i = begin; i < end && codes.size() < 200;) {
    const std::size_t open = text.find('<', i);
    if (open == std::string_view::npos || open >= end) break;
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos || close >= end) break;
    std::string hex;
    // Keeps hex digits alone, since white space is allowed inside a hex string: <81 40> counts as
    // four digits.
    for (std::size_t k = open + 1; k < close; ++k)
      if (std::isxdigit(static_cast<unsigned char>(text[k]))) hex += text[k];
    codes.push_back(std::move(hex));
    i = close + 1;
  }
  bool two = false;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> one;
  for (std::size_t k = 0; k + 1 < codes.size(); k += 2) {
    const std::string& lo = codes[k];
    const std::string& hi = codes[k + 1];
    // The digit count tells the code length. <00> <80> <8140> <9FFC> gives the one-byte range 0x00
    // to 0x80 and sets two.
    if (lo.size() == 2 && hi.size() == 2) {
      one.emplace_back(static_cast<std::uint8_t>(std::stoul(lo, nullptr, 16)),
                       static_cast<std::uint8_t>(std::stoul(hi, nullptr, 16)));
    } else if (lo.size() == 4 && hi.size() == 4) {
      two = true;
    }
  }
  // A CMap with one-byte codes alone leaves the list empty, and widen_one_byte_codes then reports
  // that there is nothing to widen.
  if (two) font.one_byte_codes = std::move(one);
}

// A composite font writes vertically when its CMap says so: a predefined
// CMap of the vertical form ("Identity-V", "UniJIS-UCS2-V") or an embedded
// one with writing mode 1.
void read_writing_mode(const object::Object& fd, const object::Object& enc, ExtractFont& font) {
  const std::string name = enc.name();
  if (enc.is_name()) {
    font.vertical = name.size() > 2 && name.ends_with("-V");
  } else if (enc.is_stream()) {
    const object::Object mode = enc.get("/WMode");
    font.vertical = mode.is_integer() && mode.integer_value() == 1;
  }
  if (!font.vertical) return;
  const object::Object dw2 = fd.get("/DescendantFonts").array_item(0).get("/DW2");
  const auto origin = dw2.array_item(0).number_value(), advance = dw2.array_item(1).number_value();
  // Both numbers are taken together or not at all; otherwise the defaults of 880 and -1000 from
  // ExtractFont stay in force.
  if (dw2.array_size() == 2 && origin && advance && std::isfinite(*origin) && std::isfinite(*advance) &&
      std::fabs(*origin) <= 4000 && std::fabs(*advance) <= 4000) {
    font.vertical_origin = static_cast<float>(*origin);
    font.vertical_advance = static_cast<float>(*advance);
  }
}

// The order of the steps matters: read_mark_ink needs the widths, the ToUnicode map and the
// writing mode, and the test for glyph ids needs the finished map. The result is shared as const,
// so later changes are made on copies.
std::shared_ptr<const ExtractFont> load_font(const object::Object& fd) {
  auto font = std::make_shared<ExtractFont>();
  std::string base = fd.get("/BaseFont").name();
  // Names arrive with their leading slash, which is not part of the display name.
  if (!base.empty()) base.erase(0, 1);
  font->display_name = lossy_utf8(base);
  const std::string subtype = fd.get("/Subtype").name();
  font->outline =
      subtype == "/TrueType" || subtype == "/MMType1" || subtype == "/Type0" || subtype == "/Type1";
  const bool cid = subtype == "/Type0";
  font->two_byte = cid;
  read_widths(fd, *font, cid);
  read_to_unicode(fd.get("/ToUnicode"), *font);
  const object::Object enc = fd.get("/Encoding");
  if (!cid && enc.is_dictionary()) {
    const object::Object diff = enc.get("/Differences");
    std::int64_t code = 0;
    const std::size_t n = std::min<std::size_t>(diff.array_size(), 4096);
    for (std::size_t i = 0; i < n; ++i) {
      const object::Object e = diff.array_item(i);
      if (e.is_integer()) {
        // A number sets the code and each name after it takes the next one: [65 /A /B 48 /zero]
        // maps 65 to A, 66 to B and 48 to 0.
        code = e.integer_value();
      } else if (e.is_name()) {
        if (code >= 0 && code <= 255) {
          if (auto t = glyph_name_text(e.name().substr(1)))
            font->differences[static_cast<std::uint8_t>(code)] = *t;
        }
        // Counts on for unknown names and for codes out of range too, or the names after them
        // would land on the wrong code.
        ++code;
      }
    }
  }
  if (cid) read_writing_mode(fd, enc, *font);
  if (cid) read_one_byte_codes(enc, *font);
  if (!font->vertical && subtype != "/Type3") read_mark_ink(fd, *font, cid);
  // Under an Identity encoding the codes only identify glyphs, so without a ToUnicode map they say
  // nothing about the text. decode_in_set relies on this flag to refuse a guess.
  if (cid && font->to_unicode.empty()) {
    const std::string e = enc.name();
    if (e == "/Identity-H" || e == "/Identity-V") font->gid_encoded = true;
  }
  object::Object desc = fd.get("/FontDescriptor");
  if (cid) desc = fd.get("/DescendantFonts").array_item(0).get("/FontDescriptor");
  if (desc.is_dictionary()) {
    if (const auto w = desc.get("/FontWeight").number_value(); w && *w >= 1) {
      font->style.weight = static_cast<std::uint16_t>(std::clamp(std::round(*w), 100.0, 900.0));
    }
    const std::int64_t flags = desc.get("/Flags").is_integer() ? desc.get("/Flags").integer_value() : 0;
    // Descriptor flag bits as PDF defines them: bit 1 is fixed pitch, bit 7 italic and bit 19
    // force bold, counted from 1.
    if (flags & 1) font->style.monospace = 1;
    if (flags & (1 << 6)) font->style.italic = true;
    if (flags & (1 << 18)) font->style.bold = true;
  }
  if (name_has(font->display_name, {"bold", "black", "heavy", "semibold", "demibold"})) {
    font->style.bold = true;
    // Records that the name itself says bold, as opposed to the descriptor flag, which leaves
    // bold_source unset.
    font->style.bold_source = 0;
  }
  if (name_has(font->display_name, {"italic", "oblique"})) font->style.italic = true;
  // The value 2 means undecided. The widths are consulted when the descriptor did not already
  // declare a fixed pitch.
  if (font->style.monospace == 2 && font->has_widths) {
    std::size_t n = 0;
    std::uint16_t lo = 65535;
    std::uint16_t hi = 0;
    for (const auto& [code, w] : font->widths) {
      // Zero widths, such as those of combining marks, would make any fixed-pitch font look
      // proportional.
      if (w == 0) continue;
      ++n;
      lo = std::min(lo, w);
      hi = std::max(hi, w);
    }
    if (n >= 1) {
      // Allows 0.2 percent of the widest glyph, but at least one unit, for rounding: at 600 the
      // limit is 1.2, so 599 and 600 still count as equal.
      if (hi - lo <= std::max(0.002f * hi, 1.0f)) {
        // Fewer than 12 equal widths prove little, for instance in a subset holding just digits,
        // so the answer stays undecided. A single clear difference is enough to rule fixed pitch
        // out.
        if (n >= 12) font->style.monospace = 1;
      } else {
        font->style.monospace = 0;
      }
    }
  }
  return font;
}

}  // namespace

std::optional<std::string> widen_one_byte_codes(const ExtractFont& font, std::string_view bytes) {
  if (font.one_byte_codes.empty()) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const bool one = std::any_of(font.one_byte_codes.begin(), font.one_byte_codes.end(),
                                 [&](const auto& r) { return b >= r.first && b <= r.second; });
    // A one-byte range wins over reading a pair. With the range 0x20 to 0x20, the bytes 20 01 02
    // become 00 20 01 02. A last byte without a partner is padded as well, so the output length is
    // always even.
    if (one || i + 1 == bytes.size()) {
      out += '\0';
      out += bytes[i];
      ++i;
    } else {
      out.append(bytes, i, 2);
      i += 2;
    }
  }
  return out;
}

FontMap load_fonts(const object::Object& resources, FontCache& cache) {
  FontMap out;
  if (!resources.is_dictionary()) return out;
  for (const auto& key : resources.keys()) {
    const object::Object fd = resources.get(key);
    if (!fd.is_dictionary()) continue;
    const auto id = fd.reference();
    std::shared_ptr<const ExtractFont> font;
    // Only a font with an object id can be shared between pages; a dictionary written in place is
    // loaded anew at each call.
    if (id) {
      const auto it = cache.find(*id);
      if (it != cache.end()) font = it->second;
    }
    if (!font) {
      font = load_font(fd);
      if (id) cache.emplace(*id, font);
    }
    out.emplace(lossy_utf8(key.substr(1)), std::move(font));
  }
  return out;
}

FontSet load_font_set(const object::Document* document, const object::Object& resources, FontCache& cache,
                      const fonts::DocumentFonts* document_fonts) {
  FontSet set;
  set.fonts = load_fonts(resources, cache);
  // Without the document's tables the set keeps the fonts as load_font made them, and
  // decode_in_set sees the empty tables and uses the built-in readings.
  if (document == nullptr || document_fonts == nullptr || !resources.is_dictionary()) return set;
  fonts::FontResources dicts;
  for (const auto& key : resources.keys()) {
    const object::Object fd = resources.get(key);
    if (fd.is_dictionary()) dicts.emplace(key.substr(1), fd);
  }
  set.tables = fonts::build_page_font_tables(*document, dicts, *document_fonts);
  const auto factors = fonts::read_font_bbox(*document, dicts);
  for (auto& [key, font] : set.fonts) {
    // An Identity font without ToUnicode still decodes when the document's
    // maps hold one for it (its program's cmap, its character collection).
    bool decodes = false;
    if (font->gid_encoded && set.tables->document_code_maps != nullptr) {
      if (const auto k = set.tables->document_map_keys.find(key); k != set.tables->document_map_keys.end())
        decodes = set.tables->document_code_maps->contains(k->second);
    }
    if (decodes) {
      // The font may also sit in the cache for other pages, so the flag is cleared on a copy. The
      // maps that make it decodable belong to this set's tables.
      auto copy = std::make_shared<ExtractFont>(*font);
      copy->gid_encoded = false;
      font = std::move(copy);
    }
    const auto w = set.tables->widths.find(key);
    const auto f = factors.find(key);
    const fonts::FontStyle style = fonts::load_font_info(*document, dicts[key], document_fonts->caches);
    // A bold name counts whatever the descriptor says: pdfTeX writes plain
    // flags for "CMBX10", and pdfpages copies the base name by reference.
    const bool stage_style = style != fonts::FontStyle{} || font_name_is_bold(font->display_name);
    // Nothing to overlay, so the set goes on sharing the present font without another copy.
    if (w == set.tables->widths.end() && f == factors.end() && !stage_style) continue;
    auto copy = std::make_shared<ExtractFont>(*font);
    if (w != set.tables->widths.end()) {
      // The stage's widths replace the earlier ones as a whole. Scale, default width and code
      // length must come along, since string_advance combines all four.
      copy->widths = w->second->widths;
      copy->width_scale = w->second->scale;
      copy->default_width = w->second->default_width;
      copy->two_byte = w->second->two_byte_codes;
      copy->has_widths = true;
    }
    if (f != factors.end()) copy->size_factor = f->second;
    if (stage_style) {
      copy->style.weight = style.weight;
      copy->style.italic = style.italic || font_name_is_italic(copy->display_name);
      copy->style.bold = style.bold || font_name_is_bold(copy->display_name);
      // When the stage has no opinion on the pitch, the value found by load_font stays.
      if (style.monospace) copy->style.monospace = *style.monospace ? 1 : 0;
      if (font_name_is_bold(copy->display_name)) copy->style.bold_source = 0;
    }
    font = std::move(copy);
  }
  return set;
}

std::optional<std::string> decode_in_set(const FontSet& set, std::string_view key, const ExtractFont* font,
                                         std::string_view bytes) {
  // An empty decoder pointer tells the overload below that the font stage has nothing to offer for
  // this set.
  if (!set.tables) return decode_in_set(nullptr, font, bytes);
  const fonts::FontDecoder decoder = fonts::font_decoder(key, *set.tables);
  return decode_in_set(&decoder, font, bytes);
}

std::optional<std::string> decode_in_set(const fonts::FontDecoder* decoder, const ExtractFont* font,
                                         std::string_view bytes) {
  std::optional<std::string> text;
  if (decoder != nullptr) {
    if (auto d = fonts::decode_text(bytes, *decoder)) text = std::move(d->text);
  }
  // Glyph ids without any map: what the fallbacks guess from the codes is
  // not the font's text, so its glyphs are lost rather than misread.
  if (font != nullptr && font->gid_encoded && !(decoder != nullptr && decoder->page_code_maps != nullptr)) {
    // This comes before the decoded text is returned, because the decoder may have produced a
    // guess for such a font. With page code maps present the text has a real source and is kept.
    return std::nullopt;
  }
  if (text) return text;
  return decode_shown_string(bytes, font);
}

// A two-byte font can be read through ToUnicode alone; codes missing from the map are dropped and
// an odd last byte is ignored. Other fonts try ToUnicode, then /Differences, then the Windows code
// page for each byte. A null font goes straight to the code page.
std::optional<std::string> decode_shown_string(std::string_view bytes, const ExtractFont* font) {
  std::string out;
  if (font != nullptr && font->two_byte) {
    // No value means that the font cannot be decoded, while an empty string means that decoding
    // worked but found no text.
    if (font->to_unicode.empty()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto it = font->to_unicode.find(code_of(bytes.substr(i, 2)));
      if (it != font->to_unicode.end()) out += it->second;
    }
    return out;
  }
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (font != nullptr) {
      if (const auto it = font->to_unicode.find(c); it != font->to_unicode.end()) {
        out += it->second;
        continue;
      }
      if (const auto it = font->differences.find(c); it != font->differences.end()) {
        out += it->second;
        continue;
      }
    }
    const char32_t u = win_ansi(c);
    // Zero stands for a hole in the code page or a NUL byte; neither adds anything to the text.
    if (u != 0) ostrel::base::append_utf8(out, u);
  }
  return out;
}

// Adds up width times scale times size plus character spacing for each code. A width of 500 at
// scale 0.001 and size 12 with tc = 0.1 advances by 6.1. An incomplete code at the end adds
// nothing.
float string_advance(std::string_view bytes, const ExtractFont& font, float size, float tc, float tw) {
  float total = 0;
  const std::size_t step = font.two_byte ? 2 : 1;
  for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
    const auto code = static_cast<std::uint16_t>(code_of(bytes.substr(i, step)));
    const auto it = font.widths.find(code);
    const float w = it != font.widths.end() ? it->second : font.default_width;
    total += w * font.width_scale * size + tc;
    // PDF applies word spacing to the single-byte code 32 and not to a two-byte code of the same
    // value.
    if (step == 1 && bytes[i] == ' ') total += tw;
  }
  return total;
}

std::string prefer_c_prefixed_name(std::string_view key, const std::string& display) {
  // The key "C2_0" is returned in place of the display name, while "F1" leaves the display name as
  // it is.
  if (key.size() >= 3 && (key.substr(0, 3) == "C2_" || key.substr(0, 3) == "C0_")) return std::string(key);
  return display;
}

}  // namespace pagesift::extractor
