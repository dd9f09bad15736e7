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
  explicit Face(std::string_view bytes) {
    if (!sfnt_tag(bytes) || bytes.size() > kProgramByteLimit || FT_Init_FreeType(&lib) != 0) return;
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

}  // namespace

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
