// Text from embedded TrueType/OpenType programs, read with FreeType: the
// glyph of each code and the Unicode value or glyph name of each glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fmt/format.h>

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

}  // namespace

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
  const auto bytes = stream_bytes(document.object(*ref));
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
    const auto bytes = stream_bytes(document.object(*ref));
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

std::optional<tounicode::ToUnicodeCMap> simple_font_program_map(std::string_view bytes) {
  Face f(bytes);
  if (f.face == nullptr) return std::nullopt;
  const auto texts = glyph_text_map(f.face);
  if (texts.empty()) return std::nullopt;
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
  if (chosen != nullptr && FT_Set_Charmap(f.face, chosen) == 0) {
    for (FT_ULong c = 0x20; c <= 0xFF; ++c) {
      const FT_UInt g = FT_Get_Char_Index(f.face, shift + c);
      if (g == 0) continue;
      const auto it = texts.find(g);
      if (it == texts.end()) continue;
      map.char_map.emplace(static_cast<std::uint16_t>(c), unshift_private_use(it->second));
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

}  // namespace pagesift::fonts
