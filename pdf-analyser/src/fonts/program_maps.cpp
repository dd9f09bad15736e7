// Text from embedded TrueType/OpenType programs, read with FreeType: the
// glyph of each code and the Unicode value or glyph name of each glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <unordered_map>

#include "base/log.h"
#include "base/utf8.h"
#include "fonts/glyph_names.h"
#include "fonts/internal.h"
#include "fonts/program_maps.h"

namespace pagesift::fonts {
namespace {

bool is_scalar(FT_ULong v) { return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// FreeType opens bare CFF and Type 1 programs too; only sfnt programs are read here.
bool sfnt_tag(std::string_view b) {
  return b.size() >= 12 && (b.substr(0, 4) == std::string_view("\0\1\0\0", 4) || b.substr(0, 4) == "true" ||
                            b.substr(0, 4) == "OTTO" || b.substr(0, 4) == "ttcf");
}

struct Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit Face(std::string_view bytes, bool bare_cff = false) {
    const bool cff = bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 1;
    if (!(sfnt_tag(bytes) || (bare_cff && cff)) || bytes.size() > kFontStreamLimit ||
        FT_Init_FreeType(&lib) != 0) {
      return;
    }
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
      face = nullptr;
    }
  }
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
};

std::unordered_map<FT_UInt, FT_ULong> reverse_cmap(FT_Face face) {
  std::unordered_map<FT_UInt, FT_ULong> out;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    const auto format = FT_Get_CMap_Format(cm);
    const bool keep = cm->platform_id == 0 ||
                      (cm->platform_id == 3 && (cm->encoding_id == 1 || cm->encoding_id == 0)) ||
                      (cm->platform_id == 3 && cm->encoding_id == 10 && (format == 12 || format == 13));
    if (!keep || FT_Set_Charmap(face, cm) != 0) continue;
    FT_UInt glyph = 0;
    // The walk visits each mapped code once: bounded by the subtable's size.
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
      if (is_scalar(c)) out.emplace(glyph, c);
    }
  }
  return out;
}

std::optional<std::string> glyph_text(FT_Face face, const std::unordered_map<FT_UInt, FT_ULong>& rev,
                                      FT_UInt g) {
  const auto it = rev.find(g);
  const bool pua = it != rev.end() && it->second >= 0xE000 && it->second <= 0xF8FF;
  if (it != rev.end() && !pua) return char_to_text(static_cast<char32_t>(it->second));
  if (FT_HAS_GLYPH_NAMES(face)) {
    char name[128] = {};
    if (FT_Get_Glyph_Name(face, g, name, sizeof name) == 0 && name[0] != '\0') {
      if (auto t = glyph_name_to_unicode(name)) return t;
    }
  }
  if (pua) return char_to_text(static_cast<char32_t>(it->second));
  return std::nullopt;
}

std::map<FT_UInt, std::string> glyph_text_map(FT_Face face) {
  const auto rev = reverse_cmap(face);
  std::map<FT_UInt, std::string> out;
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    if (auto t = glyph_text(face, rev, static_cast<FT_UInt>(g))) out[static_cast<FT_UInt>(g)] = std::move(*t);
  }
  for (const auto& [g, c] : rev) {
    if (!out.contains(g)) {
      if (auto t = glyph_text(face, rev, g)) out[g] = std::move(*t);
    }
  }
  return out;
}

std::string unshift_private_use(std::string text) {
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(text, 0, &len);
  if (len == text.size() && c >= 0xF000 && c <= 0xF0FF) return char_to_text(c - 0xF000);
  return text;
}

std::optional<object::ObjectId> program_ref(const object::Document& document, const object::Object& font) {
  const auto d = resolve_dictionary(document, font.get("/FontDescriptor"));
  if (!d) return std::nullopt;
  for (const char* k : {"/FontFile2", "/FontFile3"}) {
    if (const auto r = d->get(k).reference()) return r;
  }
  return std::nullopt;
}

bool has_outline(FT_Face face, FT_UInt g) {
  if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
  return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
}

// Outline presence and advance of one glyph, in font units.
struct GlyphFacts {
  bool outline = false;
  std::optional<std::uint16_t> advance;
};

GlyphFacts glyph_facts(FT_Face face, FT_UInt g) {
  GlyphFacts f;
  if (static_cast<FT_Long>(g) >= face->num_glyphs) return f;
  if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return f;
  f.outline = face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
  f.advance = static_cast<std::uint16_t>(std::clamp<FT_Pos>(face->glyph->metrics.horiAdvance, 0, 65535));
  return f;
}

std::optional<std::uint32_t> mean_glyph_advance(FT_Face face, FT_UInt first, FT_UInt last) {
  if (first > last) return std::nullopt;
  std::uint32_t sum = 0, n = 0;
  for (FT_UInt g = first; g <= last; ++g) {
    const auto f = glyph_facts(face, g);
    if (f.outline && f.advance) {
      sum += *f.advance;
      ++n;
    }
  }
  if (n < 3) return std::nullopt;
  return sum / n;
}

std::vector<std::uint16_t> glyph_advances(FT_Face face, std::initializer_list<FT_UInt> ids) {
  std::vector<std::uint16_t> out;
  for (FT_UInt g : ids) {
    const auto f = glyph_facts(face, g);
    if (f.outline && f.advance) out.push_back(*f.advance);
  }
  return out;
}

std::pair<std::uint32_t, std::uint32_t> score_glyph_order(FT_Face face,
                                                          const std::array<std::string_view, 258>& names) {
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(face->num_glyphs), names.size());
  std::uint32_t matches = 0, mismatches = 0;
  if (end < 173) return {0, 0};
  static constexpr std::string_view kMarks[] = {"ring",  "grave",   "acute",    "tilde",     "caron",
                                                "breve", "cedilla", "dieresis", "dotaccent", "circumflex"};
  for (std::size_t g = 172; g < end; ++g) {
    const std::string_view n = names[g];
    std::optional<FT_UInt> base;
    if (n == "nonbreakingspace") {
      base = 3;
    } else if (n.size() > 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z'))) {
      for (auto m : kMarks) {
        if (n.substr(1) == m) base = static_cast<FT_UInt>(n[0] - 29);
      }
    }
    if (!base) continue;
    const auto a = glyph_facts(face, static_cast<FT_UInt>(g)).advance;
    const auto b = glyph_facts(face, *base).advance;
    if (!a || !b || *a == 0 || *b == 0) continue;
    if (*a == *b) {
      ++matches;
    } else {
      ++mismatches;
    }
  }
  return {matches, mismatches};
}

const std::array<std::string_view, 258>& select_mac_glyph_order(FT_Face face) {
  const auto standard = score_glyph_order(face, mac_glyph_names());
  const auto variant = score_glyph_order(face, mac_glyph_variant_names());
  if (variant.first > standard.first && variant.second < standard.second) return mac_glyph_variant_names();
  return mac_glyph_names();
}

}  // namespace

std::optional<tounicode::ToUnicodeCMap> map_from_mac_glyph_order(std::string_view bytes) {
  Face f(bytes);
  if (f.face == nullptr) return std::nullopt;
  FT_Face face = f.face;
  FT_ULong len = 0;
  const auto has_table = [&](FT_ULong tag) {
    len = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &len) == 0;
  };
  if (!has_table(FT_MAKE_TAG('g', 'l', 'y', 'f')) || !has_table(FT_MAKE_TAG('l', 'o', 'c', 'a')) ||
      has_table(FT_MAKE_TAG('c', 'm', 'a', 'p'))) {
    return std::nullopt;
  }
  if (FT_HAS_GLYPH_NAMES(face)) {
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
      char buf[64] = {};
      if (FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), buf, sizeof buf) == 0 && buf[0] != '\0')
        return std::nullopt;
    }
  }
  const auto digits = glyph_advances(face, {19, 20, 21, 22, 23, 24, 25, 26, 27, 28});
  if (digits.size() < 3) return std::nullopt;
  const auto [lo, hi] = std::minmax_element(digits.begin(), digits.end());
  if (*lo == 0 || (std::uint32_t{*hi} - *lo) * 100 > 2U * *hi) return std::nullopt;
  if (face->num_glyphs > 3) {
    const auto space = glyph_facts(face, 3);
    if (space.outline || !space.advance || *space.advance == 0) return std::nullopt;
  }
  const auto narrow = glyph_advances(face, {76, 79});
  const auto wide = glyph_advances(face, {80, 90});
  bool width_test = false;
  if (!narrow.empty() && !wide.empty()) {
    if (!(*std::max_element(narrow.begin(), narrow.end()) < *std::min_element(wide.begin(), wide.end()))) {
      return std::nullopt;
    }
    width_test = true;
  }
  const auto caps = mean_glyph_advance(face, 36, 61);
  const auto small = mean_glyph_advance(face, 68, 93);
  if (caps && small) {
    if (!(*caps > *small)) return std::nullopt;
  } else if (!width_test) {
    return std::nullopt;
  }
  const auto& names = select_mac_glyph_order(face);
  tounicode::ToUnicodeCMap map;
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(face->num_glyphs), names.size());
  for (std::size_t g = 0; g < end; ++g) {
    const auto facts = glyph_facts(face, static_cast<FT_UInt>(g));
    if (!facts.outline && !(facts.advance && *facts.advance != 0)) continue;
    const std::uint32_t cp = agl_lookup(names[g]);
    if (cp == kNoChar) continue;
    map.char_map[static_cast<std::uint16_t>(g)] = char_to_text(cp);
  }
  // Glyphs past the standard order that advance without drawing, but whose
  // glyph data is not empty, are spaces.
  if (face->num_glyphs > static_cast<FT_Long>(names.size())) {
    const auto table = [&](FT_ULong tag) {
      FT_ULong size = 0;
      std::string out;
      if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &size) != 0 || size > kFontStreamLimit) return out;
      out.resize(size);
      if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(out.data()), &size) != 0) out.clear();
      return out;
    };
    const std::string loca = table(FT_MAKE_TAG('l', 'o', 'c', 'a'));
    const std::string glyf = table(FT_MAKE_TAG('g', 'l', 'y', 'f'));
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const bool long_format = head != nullptr && head->Index_To_Loc_Format != 0;
    const auto offset = [&](std::size_t i) -> std::optional<std::uint64_t> {
      const std::size_t w = long_format ? 4 : 2;
      if ((i + 1) * w > loca.size()) return std::nullopt;
      std::uint64_t v = 0;
      for (std::size_t k = 0; k < w; ++k) v = (v << 8) | static_cast<unsigned char>(loca[i * w + k]);
      return long_format ? v : v * 2;
    };
    for (FT_Long g = static_cast<FT_Long>(names.size()); g < face->num_glyphs && g <= 0xFFFF; ++g) {
      const auto a = offset(static_cast<std::size_t>(g));
      const auto b = offset(static_cast<std::size_t>(g) + 1);
      if (!a || !b || *b <= *a || *b > glyf.size() || *b - *a < 10) continue;
      const auto facts = glyph_facts(face, static_cast<FT_UInt>(g));
      if (!facts.outline && facts.advance && *facts.advance != 0) {
        map.char_map[static_cast<std::uint16_t>(g)] = std::string(1, ' ');
      }
    }
  }
  if (map.char_map.empty()) return std::nullopt;
  map.code_byte_length = 2;
  map.finish();
  return map;
}

namespace {

// Whether a glyph procedure holds a painting operator (outside strings and
// inline image data): fills, strokes, shadings, images, shown text.
bool glyph_procedure_paints(std::string_view ops) {
  static constexpr std::string_view kPainting[] = {"f", "F",  "f*", "B",  "B*", "b",  "b*", "S",
                                                   "s", "sh", "Do", "BI", "Tj", "TJ", "'",  "\""};
  std::size_t i = 0;
  while (i < ops.size()) {
    const char c = ops[i];
    if (c == '(' || c == '<' || c == '[' || c == ']' || c == '>' || c == '/' || c == '{' || c == '}') {
      if (c == '(') {
        int depth = 0;
        for (; i < ops.size(); ++i) {
          if (ops[i] == '\\') {
            ++i;
          } else if (ops[i] == '(') {
            ++depth;
          } else if (ops[i] == ')' && --depth == 0) {
            break;
          }
        }
      } else if (c == '/') {
        ++i;
        while (i < ops.size() && !std::isspace(static_cast<unsigned char>(ops[i])) &&
               std::string_view("()<>[]{}/%").find(ops[i]) == std::string_view::npos)
          ++i;
        continue;
      }
      ++i;
      continue;
    }
    if (c == '%') {
      while (i < ops.size() && ops[i] != '\n' && ops[i] != '\r') ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < ops.size() && !std::isspace(static_cast<unsigned char>(ops[i])) &&
           std::string_view("()<>[]{}/%").find(ops[i]) == std::string_view::npos)
      ++i;
    const std::string_view token = ops.substr(start, i - start);
    for (const std::string_view p : kPainting)
      if (token == p) return true;
  }
  return false;
}

}  // namespace

std::set<std::uint8_t> blank_type3_codes(const object::Document& document, const object::Object& font,
                                         FontProgramCaches& caches) {
  constexpr std::size_t kGlyphProcedureLimit = 65'536;
  if (direct_name(font.get("/Subtype")) != "Type3") return {};
  const auto ref = font.reference();
  if (ref) {
    if (const auto it = caches.blank_codes.find(*ref); it != caches.blank_codes.end()) return it->second;
  }
  std::set<std::uint8_t> out;
  const auto enc = resolve_dictionary(document, font.get("/Encoding"));
  const auto procs = resolve_dictionary(document, font.get("/CharProcs"));
  if (enc && procs) {
    const auto diffs = enc->get("/Differences");
    const std::size_t n = diffs.is_array() ? std::min<std::size_t>(diffs.array_size(), 4096) : 0;
    std::map<std::string, bool> blank_by_name;
    std::int64_t code = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto item = diffs.array_item(i);
      if (item.is_integer()) {
        code = item.integer_value();
        continue;
      }
      if (!item.is_name()) continue;
      if (code >= 0 && code < 256) {
        const std::string name = item.name();
        auto it = blank_by_name.find(name);
        if (it == blank_by_name.end()) {
          const auto proc = procs->get(name);
          const auto bytes = proc.is_stream() ? stream_bytes(proc, kGlyphProcedureLimit) : std::nullopt;
          it = blank_by_name.emplace(name, bytes && !glyph_procedure_paints(*bytes)).first;
        }
        if (it->second) out.insert(static_cast<std::uint8_t>(code));
      }
      ++code;
    }
  }
  if (ref) caches.blank_codes[*ref] = out;
  return out;
}

std::set<std::uint8_t> blank_glyph_codes(const object::Document& document, const object::Object& font,
                                         FontProgramCaches& caches) {
  if (direct_name(font.get("/Subtype")) != "TrueType" || font.has("/Encoding")) return {};
  const auto d = resolve_dictionary(document, font.get("/FontDescriptor"));
  if (!d) return {};
  const auto flags = d->get("/Flags");
  if (!is_direct(flags) || !flags.is_integer() || (flags.integer_value() & 0x4) == 0) return {};
  const auto ref = d->get("/FontFile2").reference();
  if (!ref) return {};
  if (const auto it = caches.blank_codes.find(*ref); it != caches.blank_codes.end()) return it->second;
  std::set<std::uint8_t> out;
  const auto bytes = program_stream_bytes(document, *ref, &caches);
  if (bytes) {
    Face f(*bytes);
    if (f.face != nullptr && f.face->num_charmaps > 0) {
      std::uint32_t mapped = 0, outlined = 0;
      for (FT_ULong c = 0x20; c <= 0xFF; ++c) {
        FT_UInt g = 0;
        for (FT_Int i = 0; i < f.face->num_charmaps && g == 0; ++i) {
          const FT_CharMap cm = f.face->charmaps[i];
          const bool symbol = cm->platform_id == 3 && cm->encoding_id == 0;
          const bool mac = cm->platform_id == 1 && cm->encoding_id == 0;
          if ((!symbol && !mac) || FT_Set_Charmap(f.face, cm) != 0) continue;
          if (symbol) {
            for (FT_ULong k : {0xF000 + c, 0xF100 + c, 0xF200 + c, c}) {
              if ((g = FT_Get_Char_Index(f.face, k)) != 0) break;
            }
          } else {
            g = FT_Get_Char_Index(f.face, c);
          }
        }
        if (g == 0) continue;
        ++mapped;
        if (has_outline(f.face, g)) {
          ++outlined;
        } else if (FT_Load_Glyph(f.face, g, FT_LOAD_NO_SCALE) == 0 &&
                   f.face->glyph->metrics.horiAdvance != 0) {
          out.insert(static_cast<std::uint8_t>(c));
        }
      }
      if (!out.empty() && outlined == 0 && mapped >= 3) out.clear();
    }
  }
  caches.blank_codes[*ref] = out;
  return out;
}

std::map<std::uint8_t, std::string> resolve_program_glyph_names(
    const object::Document& document, const object::Object& font,
    const std::vector<std::pair<std::uint8_t, std::string>>& pairs, FontProgramCaches& caches) {
  if (pairs.empty()) return {};
  const auto ref = program_ref(document, font);
  if (!ref) return {};
  auto& known = caches.program_glyph_names[*ref];
  std::vector<std::string> missing;
  for (const auto& [code, name] : pairs) {
    if (!known.contains(name)) missing.push_back(name);
  }
  if (!missing.empty()) {
    const auto bytes = program_stream_bytes(document, *ref, &caches);
    std::optional<Face> face;
    if (bytes) face.emplace(*bytes, true);
    if (!face || face->face == nullptr) {
      for (const auto& n : missing) known[n] = std::nullopt;
    } else {
      FT_Face ff = face->face;
      const bool sfnt = FT_IS_SFNT(ff);
      const auto rev = sfnt ? reverse_cmap(ff) : std::unordered_map<FT_UInt, FT_ULong>{};
      const auto text_of = [&](FT_UInt g) -> std::optional<std::string> {
        if (static_cast<FT_Long>(g) >= ff->num_glyphs) return std::nullopt;
        if (sfnt) return glyph_text(ff, rev, g);
        char buf[128] = {};
        if (FT_HAS_GLYPH_NAMES(ff) && FT_Get_Glyph_Name(ff, g, buf, sizeof buf) == 0 && buf[0] != '\0') {
          return glyph_name_to_unicode(buf);
        }
        return std::nullopt;
      };
      for (const auto& n : missing) {
        std::optional<std::string> text;
        FT_UInt g = FT_HAS_GLYPH_NAMES(ff) ? FT_Get_Name_Index(ff, n.c_str()) : 0;
        if (g != 0) {
          text = text_of(g);
        } else if (const auto idx = parse_glyph_index_name(n)) {
          text = text_of(idx->number);
        }
        known[n] = std::move(text);
      }
    }
  }
  std::map<std::uint8_t, std::string> out;
  for (const auto& [code, name] : pairs) {
    if (const auto it = known.find(name); it != known.end() && it->second) out[code] = *it->second;
  }
  return out;
}

std::optional<tounicode::ToUnicodeCMap> map_from_truetype_program(std::string_view bytes) {
  Face f(bytes);
  if (f.face == nullptr) return std::nullopt;
  const auto texts = glyph_text_map(f.face);
  if (texts.empty()) return std::nullopt;
  tounicode::ToUnicodeCMap map;
  for (const auto& [g, t] : texts) {
    if (g <= 0xFFFF) map.char_map[static_cast<std::uint16_t>(g)] = t;
  }
  map.code_byte_length = 2;
  map.finish();
  return map;
}

namespace {

// Whether a Macintosh (1,0) table sends Mac Roman codes to their glyphs in
// the Macintosh standard glyph order (shifted by a constant where a font
// lacks a leading glyph), in a subset that kept the font's own glyph ids
// (unused ids between the mapped ones): then its codes are Mac Roman codes.
// A table that repeats another encoding's codes (a rewritten subset) sends
// the codes above 0x7F elsewhere, and a subsetter that numbers its glyphs
// one after another in code order says nothing about the encoding.
bool mac_roman_glyph_order(FT_Face face, FT_CharMap mac) {
  static const std::unordered_map<char32_t, int> order = [] {
    std::unordered_map<char32_t, int> m;
    const auto& names = mac_glyph_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto text = glyph_name_to_unicode(names[i]);
      std::size_t len = 0;
      if (text && !text->empty()) m.emplace(ostrel::base::decode_utf8(*text, 0, &len), static_cast<int>(i));
    }
    return m;
  }();
  if (FT_Set_Charmap(face, mac) != 0) return false;
  // Shift of each mapped code's glyph from its Macintosh order position,
  // counted apart for ASCII and for the codes above 0x7F, where Mac Roman
  // and the other encodings part.
  std::map<long, std::pair<std::size_t, std::size_t>> shifts;
  std::size_t high = 0, mapped = 0;
  FT_UInt last_glyph = 0;
  for (FT_ULong c = 0x21; c <= 0xFF; ++c) {
    const FT_UInt g = FT_Get_Char_Index(face, c);
    const std::uint32_t u = base_encoding_char(2, static_cast<std::uint8_t>(c));
    const auto it = order.find(static_cast<char32_t>(u));
    if (g == 0 || it == order.end()) continue;
    ++mapped;
    last_glyph = std::max(last_glyph, g);
    auto& [all, above] = shifts[static_cast<long>(g) - it->second];
    ++all;
    if (c >= 0x80) {
      ++high;
      ++above;
    }
  }
  if (last_glyph < mapped + 8) return false;
  for (const auto& [shift, counts] : shifts) {
    if (shift < -3 || shift > 3) continue;
    if (high > 0 && 10 * counts.first >= 9 * mapped && 10 * counts.second >= 9 * high) return true;
  }
  return false;
}

}  // namespace

std::optional<tounicode::ToUnicodeCMap> simple_font_program_map(std::string_view bytes) {
  Face f(bytes);
  if (f.face == nullptr) return std::nullopt;
  const auto texts = glyph_text_map(f.face);
  const bool has_mac =
      std::any_of(f.face->charmaps, f.face->charmaps + f.face->num_charmaps,
                  [](FT_CharMap cm) { return cm->platform_id == 1 && cm->encoding_id == 0; });
  if (texts.empty() && !has_mac) return std::nullopt;
  tounicode::ToUnicodeCMap map;
  FT_CharMap chosen = nullptr;
  FT_ULong shift = 0;
  const std::pair<int, int> rules[] = {{1, 0}, {3, 0}, {3, 1}};
  for (const auto& [pid, eid] : rules) {
    for (FT_Int i = 0; i < f.face->num_charmaps && chosen == nullptr; ++i) {
      const FT_CharMap cm = f.face->charmaps[i];
      if (cm->platform_id == pid && cm->encoding_id == eid) {
        chosen = cm;
        shift = pid == 3 && eid == 0 ? 0xF000 : 0;
      }
    }
    if (chosen != nullptr) break;
  }
  const bool mac_roman =
      chosen != nullptr && chosen->platform_id == 1 && mac_roman_glyph_order(f.face, chosen);
  // A Macintosh table alone, without glyph names, whose codes reach the
  // glyphs out of their order: the subsetter numbered the codes as the
  // text first used the glyphs, so a code says nothing of its character.
  // Its glyphs have no reading: mapped to a control character, which the
  // decoder takes for a code without text (lost, not read as Latin letters).
  if (chosen != nullptr && chosen->platform_id == 1 && !mac_roman && texts.empty() &&
      FT_Set_Charmap(f.face, chosen) == 0) {
    FT_UInt last = 0;
    bool ordered = true;
    for (FT_ULong c = 0; c <= 0xFF && ordered; ++c) {
      const FT_UInt g = FT_Get_Char_Index(f.face, c);
      if (g == 0) continue;
      ordered = g > last;
      last = g;
    }
    if (!ordered) {
      for (FT_ULong c = 0x20; c <= 0xFF; ++c) {
        if (FT_Get_Char_Index(f.face, c) != 0) map.char_map.emplace(static_cast<std::uint16_t>(c), "\x01");
      }
      if (map.char_map.empty()) return std::nullopt;
      map.code_byte_length = 1;
      map.finish();
      return map;
    }
  }
  if (chosen != nullptr && FT_Set_Charmap(f.face, chosen) == 0) {
    for (FT_ULong c = 0x20; c <= 0xFF; ++c) {
      const FT_UInt g = FT_Get_Char_Index(f.face, shift + c);
      if (g == 0) continue;
      const auto it = texts.find(g);
      std::string text = it != texts.end() ? unshift_private_use(it->second) : std::string();
      // A glyph known only by the same code in a symbol table (or not at
      // all) reads by Mac Roman.
      if (mac_roman && (text.empty() || text == char_to_text(static_cast<char32_t>(c)))) {
        const std::uint32_t u = base_encoding_char(2, static_cast<std::uint8_t>(c));
        if (u != 0xFFFFFFFF) text = char_to_text(static_cast<char32_t>(u));
      }
      if (text.empty()) continue;
      map.char_map.emplace(static_cast<std::uint16_t>(c), std::move(text));
    }
  } else {
    for (const auto& [g, t] : texts) {
      if (g < 256) map.char_map[static_cast<std::uint16_t>(g)] = t;
    }
  }
  if (map.char_map.empty()) return std::nullopt;
  if (ostrel::base::log_enabled()) {
    ostrel::base::log(ostrel::base::LogLevel::Debug, "pagesift::tounicode",
                      fmt::format("TrueType simple cmap: {} code\u2192Unicode entries", map.char_map.size()));
  }
  map.code_byte_length = 1;
  map.finish();
  return map;
}

std::optional<Type1Encoding> parse_cff_encoding(std::string_view bytes) {
  const Face f(bytes, true);
  if (f.face == nullptr || !FT_HAS_GLYPH_NAMES(f.face)) return std::nullopt;
  for (FT_Int i = 0; i < f.face->num_charmaps; ++i) {
    FT_CharMap cm = f.face->charmaps[i];
    if (cm->encoding == FT_ENCODING_ADOBE_STANDARD) return Type1Encoding{{}, true};
    if (cm->encoding != FT_ENCODING_ADOBE_CUSTOM && cm->encoding != FT_ENCODING_ADOBE_EXPERT) continue;
    if (FT_Set_Charmap(f.face, cm) != 0) return std::nullopt;
    Type1Encoding enc;
    for (FT_ULong code = 0; code < 256; ++code) {
      const FT_UInt g = FT_Get_Char_Index(f.face, code);
      char name[128] = {};
      if (g == 0 || FT_Get_Glyph_Name(f.face, g, name, sizeof name) != 0 || name[0] == '\0') continue;
      if (std::string_view(name) != ".notdef") enc.names[static_cast<std::uint8_t>(code)] = name;
    }
    return enc;
  }
  return std::nullopt;
}

}  // namespace pagesift::fonts
