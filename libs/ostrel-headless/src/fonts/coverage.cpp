/*
 * Opens font files from memory with FreeType, reads the names of their faces and finds which code
 * points a face has glyphs for. Text is first reduced to its distinct code points that need a
 * glyph, a file is parsed into its faces, and a face is then checked against those code points to
 * give a sorted set that lookups search. A single code point can also be probed directly. No
 * FreeType object outlives the call that made it.
 */
#include "fonts/coverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <unordered_set>

namespace ostrel::headless::fonts {
namespace {

// One FreeType library per call: FreeType libraries are not thread-safe.
class Library {
 public:
  Library() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  ~Library() {
    if (lib_) FT_Done_FreeType(lib_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return lib_; }

 private:
  FT_Library lib_ = nullptr;
};

// Owns one open face, or null when it can't be used, so callers test get() before anything else.
// FreeType reads from the given bytes without copying them, so they must outlive this object.
class Face {
 public:
  Face(FT_Library lib, const std::vector<uint8_t>& bytes, long index) {
    if (lib == nullptr ||
        FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face_) != 0)
      face_ = nullptr;
    // FreeType also opens Type 1, bitmap and other non-OpenType formats,
    // which the SVG renderer cannot draw with: those count as unparsable.
    if (face_ && !FT_IS_SFNT(face_)) {
      FT_Done_Face(face_);
      face_ = nullptr;
    }
    // Only Unicode maps answer: FreeType selects one when the font has it.
    if (face_ && (face_->charmap == nullptr || face_->charmap->encoding != FT_ENCODING_UNICODE)) {
      // With no Unicode map to select, character codes would mean something else, so the face
      // stays open for its names but has_glyph answers false for every code point.
      if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) unicode_ = false;
    }
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face get() const { return face_; }
  // Glyph index 0 is FreeType's answer for a character that the map lacks.
  bool has_glyph(char32_t c) const { return unicode_ && FT_Get_Char_Index(face_, c) != 0; }

 private:
  FT_Face face_ = nullptr;
  bool unicode_ = true;
};

// Picks the sequence length by range: 0xE9 is below 0x800 and becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A name-table string: UTF-16BE for Unicode and Windows entries, Mac Roman
// English read as ASCII.
std::optional<std::string> decode_name(const FT_SfntName& name) {
  std::string out;
  if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
    // UTF-16 units take two bytes each, so an odd length can't be a whole string.
    if (name.string_len % 2 != 0) return std::nullopt;
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
      char32_t unit = static_cast<char32_t>(name.string[i] << 8 | name.string[i + 1]);
      // A high surrogate needs a full unit after it; one at the very end falls to the next branch
      // and is rejected, as is a lone low surrogate.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < name.string_len) {
        const char32_t low = static_cast<char32_t>(name.string[i + 2] << 8 | name.string[i + 3]);
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2 then skips
        // the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else if (unit >= 0xD800 && unit <= 0xDFFF) {
        return std::nullopt;
      }
      append_utf8(out, unit);
    }
    return out;
  }
  if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
    for (FT_UInt i = 0; i < name.string_len; ++i) {
      // Mac Roman differs from Unicode above ASCII, so one such byte rejects the name instead of
      // yielding wrong letters.
      if (name.string[i] >= 0x80) return std::nullopt;
      out += static_cast<char>(name.string[i]);
    }
    return out;
  }
  return std::nullopt;
}

// The English (or first decodable) entry with this name id.
std::optional<std::string> read_name(FT_Face face, FT_UShort id) {
  std::optional<std::string> any;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
    auto text = decode_name(name);
    // An undecodable or empty entry is passed over, so a later one with the same id can still
    // answer.
    if (!text || text->empty()) continue;
    const bool english = (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == 0x0409) ||
                         (name.platform_id == TT_PLATFORM_MACINTOSH && name.language_id == 0);
    if (english) return text;
    // Kept only as the fallback; the loop goes on, since an English entry may follow.
    if (!any) any = std::move(text);
  }
  return any;
}

}  // namespace

// True for spaces, controls and invisible formatting characters. distinct_code_points drops these,
// so a font isn't counted as lacking them.
bool needs_no_glyph(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;  // controls, space, NEL, NBSP
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
      c == 0x205F || c == 0x3000)
    return true;
  if (c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
      (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x202A && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
      c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
      (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0001) || (c >= 0xE0020 && c <= 0xE007F) ||
      (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  return false;
}

// Keeps the order of first appearance. Expects valid UTF-8: the lead byte alone decides the
// length, and continuation bytes aren't checked.
std::vector<char32_t> distinct_code_points(std::string_view text) {
  std::vector<char32_t> out;
  std::unordered_set<char32_t> seen;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t n;
    if (b < 0x80) {
      c = b, n = 1;
    } else if (b >= 0xF0) {
      c = b & 0x07, n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F, n = 3;
    } else {
      c = b & 0x1F, n = 2;
    }
    // A sequence cut off by the end of the text stops the scan and keeps what was found before it.
    if (i + n > text.size()) break;
    // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    if (needs_no_glyph(c)) continue;
    if (seen.insert(c).second) out.push_back(c);
  }
  return out;
}

std::optional<FontFileFaces> parse_font_file(Bytes bytes) {
  if (!bytes) return std::nullopt;
  const Library lib;
  uint32_t count = 1;
  // Only a font collection, tagged "ttcf", holds several faces; face 0 is opened first just to
  // learn how many. The size test comes first so the four tag bytes can be read.
  if (bytes->size() >= 12 && std::equal(bytes->begin(), bytes->begin() + 4, "ttcf")) {
    const Face probe(lib.get(), *bytes, 0);
    if (!probe.get()) return std::nullopt;
    count = static_cast<uint32_t>(probe.get()->num_faces);
  }
  FontFileFaces result{bytes, {}};
  for (uint32_t index = 0; index < count; ++index) {
    const Face face(lib.get(), *bytes, index);
    // One face that won't open rejects the whole file.
    if (!face.get()) return std::nullopt;
    FaceEntry entry;
    entry.index = index;
    entry.family = read_name(face.get(), TT_NAME_ID_TYPOGRAPHIC_FAMILY);
    // The typographic family is preferred because the older family name may carry the style as
    // well.
    if (!entry.family) entry.family = read_name(face.get(), TT_NAME_ID_FONT_FAMILY);
    entry.postscript_name = read_name(face.get(), TT_NAME_ID_PS_NAME);
    result.faces.push_back(std::move(entry));
  }
  return result;
}

// An empty set means the face opened but has none of the code points; nullopt means it couldn't be
// opened.
std::optional<CoverageSet> build_face_coverage(const FontFileFaces& faces, uint32_t index,
                                               const std::vector<char32_t>& code_points) {
  const Library lib;
  // Declared after the library so that it is destroyed first: closing the library would free its
  // faces too.
  const Face face(lib.get(), *faces.bytes, index);
  if (!face.get()) return std::nullopt;
  CoverageSet kept;
  for (char32_t c : code_points)
    if (face.has_glyph(c)) kept.push_back(c);
  // face_covers does a binary search, so the set must be sorted; duplicates in the input are
  // dropped here.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

bool face_covers(const CoverageSet& coverage, char32_t c) {
  return std::binary_search(coverage.begin(), coverage.end(), c);
}

// Checks the index against the parsed faces before opening anything, so an unknown index is told
// apart from a face that fails to open. The flag means something only when the kind is Parsed.
GlyphProbe face_has_glyph(const FontFileFaces& faces, uint32_t index, char32_t c) {
  const bool known = std::any_of(faces.faces.begin(), faces.faces.end(),
                                 [&](const FaceEntry& e) { return e.index == index; });
  if (!known) return {GlyphProbeKind::NoSuchFace, false};
  const Library lib;
  const Face face(lib.get(), *faces.bytes, index);
  if (!face.get()) return {GlyphProbeKind::Unparsable, false};
  return {GlyphProbeKind::Parsed, face.has_glyph(c)};
}

}  // namespace ostrel::headless::fonts
