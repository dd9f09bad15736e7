// The choice of a font's code maps and the repairs of ToUnicode maps keyed the
// wrong way (by glyph id, or by subset glyph order) or holding control text.
#include "fonts/code_map_repairs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_CID_H

#include <fmt/format.h>
#include <algorithm>

#include "base/log.h"
#include "base/utf8.h"
#include "fonts/glyph_names.h"
#include "fonts/internal.h"
#include "fonts/program_maps.h"
#include "tounicode/predefined.h"

namespace pagesift::fonts {
namespace {

using tounicode::FontCodeMaps;
using tounicode::ToUnicodeCMap;

constexpr std::string_view kTarget = "pagesift::tounicode";
// Serves as the entry count below which a map may be sparse, as the cap on CIDs checked in
// maps_every_listed_cid, and as the count reads_many_codes must reach. Changing it moves all three
// together.
constexpr std::size_t kSparseEntryLimit = 10;
// Caps the glyph tests for one map in program_consistency_score and, separately, the CIDToGIDMap
// entries that vote in repair_identity_map.
constexpr std::size_t kScoreBudget = 1024;
constexpr std::size_t kRangeExpansion = 65536;
constexpr std::size_t kWItemLimit = 1U << 20;

void debug(const std::string& message) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, message);
}

bool is_identity(const std::optional<std::string>& n) {
  return n && (*n == "Identity-H" || *n == "Identity-V");
}

// Usable text is present, not empty, not control text and free of U+FFFD, whose UTF-8 bytes are
// searched for here.
bool usable(const ToUnicodeCMap& map, std::uint16_t code) {
  const auto t = map.lookup(code);
  return t && !t->empty() && !tounicode::is_control_text(*t) && t->find("\xEF\xBF\xBD") == std::string::npos;
}

// Under the Identity encodings a two-byte code is the CID itself, which the repairs depend on when
// they use one number for both. A composite font with another encoding gives none here.
std::optional<object::Object> identity_descendant(const object::Document& document,
                                                  const object::Object& font) {
  if (!is_identity(name_text(font.get("/Encoding")))) return std::nullopt;
  return descendant_font(document, font);
}

// /FontFile2 is tried before /FontFile3. A value without a reference is passed over, but a
// reference that leads to something other than a stream ends the search at once.
std::optional<object::Object> embedded_program_stream(const object::Document& document,
                                                      const object::Object& font) {
  const auto d = resolve_dictionary(document, font.get("/FontDescriptor"));
  if (!d) return std::nullopt;
  for (const char* key : {"/FontFile2", "/FontFile3"}) {
    const auto f = d->get(key);
    if (!f.reference()) continue;
    if (!f.is_stream()) return std::nullopt;
    return f;
  }
  return std::nullopt;
}

// The loaded flag is set before the attempt, so a program that is missing or fails to decode is
// remembered as none and not tried again. For the same reason `bounded` matters only on the call
// that does the loading; later calls get the stored answer.
const std::optional<std::string>& cached_bytes(const object::Document& document, const object::Object& font,
                                               ProgramCache& cache, bool bounded) {
  if (!cache.bytes_loaded) {
    cache.bytes_loaded = true;
    const auto s = font_program_stream(document, font);
    const auto id = s ? s->reference() : std::nullopt;
    if (id && cache.shared != nullptr) {
      // The same answer as read_font_program_bytes: none when empty or over the bound.
      const auto held = program_stream_bytes(document, *id, cache.shared);
      if (held && !held->empty() && (!bounded || held->size() <= kProgramByteLimit)) cache.bytes = *held;
    } else if (s) {
      cache.bytes = read_font_program_bytes(*s, bounded);
    }
  }
  return cache.bytes;
}

// Works like cached_bytes: a font whose program yields no map is parsed once, and the empty result
// is kept. The returned reference points into the cache, so the cache must outlive its use.
const std::optional<ToUnicodeCMap>& cached_map(const object::Document& document, const object::Object& font,
                                               ProgramCache& cache) {
  if (!cache.map_loaded) {
    cache.map_loaded = true;
    cache.map = map_from_font_program(document, font, cached_bytes(document, font, cache, false));
  }
  return cache.map;
}

// Smallest code over direct entries and range starts.
std::optional<std::uint16_t> min_code(const ToUnicodeCMap& map) {
  std::optional<std::uint16_t> m;
  for (const auto& [c, t] : map.char_map) m = m ? std::min(*m, c) : c;
  for (const auto& r : map.ranges) m = m ? std::min(*m, r.first) : r.first;
  return m;
}

// Owns a FreeType library and one face opened over the caller's bytes. FreeType reads a memory
// face in place and does not copy it, so the string must live as long as this object. A null
// `face` is the sign of failure, whether the bytes were empty, too large or not a font.
struct ProgramFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit ProgramFace(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kFontStreamLimit || FT_Init_FreeType(&lib) != 0) return;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
      face = nullptr;
    }
  }
  ~ProgramFace() {
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, so the reverse
    // order would release the face twice.
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
  ProgramFace(const ProgramFace&) = delete;
  ProgramFace& operator=(const ProgramFace&) = delete;
};

// The first Unicode-capable cmap subtable's glyph for the character.
std::optional<FT_UInt> unicode_glyph(FT_Face face, char32_t c) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    const auto format = FT_Get_CMap_Format(cm);
    const bool ok = cm->platform_id == 0 || (cm->platform_id == 3 && cm->encoding_id == 1) ||
                    (cm->platform_id == 3 && cm->encoding_id == 10 && (format == 12 || format == 13));
    // Selecting a charmap changes the face's current one, and it is not restored afterwards.
    // Format 14 holds variation sequences and cannot be selected for plain lookups. A subtable
    // that gives glyph 0 has no such character, so the search goes on to the next.
    if (!ok || format == 8 || format == 14 || FT_Set_Charmap(face, cm) != 0) continue;
    if (const FT_UInt g = FT_Get_Char_Index(face, c); g != 0) return g;
  }
  return std::nullopt;
}

// The ligatures U+FB00-U+FB06 by their letters.
constexpr std::array<std::pair<char32_t, std::string_view>, 7> kLigatures = {{{0xFB00, "ff"},
                                                                              {0xFB01, "fi"},
                                                                              {0xFB02, "fl"},
                                                                              {0xFB03, "ffi"},
                                                                              {0xFB04, "ffl"},
                                                                              {0xFB05, "st"},
                                                                              {0xFB06, "st"}}};

// Takes the code as a glyph index and asks whether the program agrees with the map's text for it.
// The program's own cmap is tried first, by looking up the text and comparing the glyph; the
// glyph's name is the second witness. Code 12 mapped to "A" is confirmed if the cmap sends U+0041
// to glyph 12, or if glyph 12 has a name that converts to "A".
bool glyph_confirms_text(FT_Face face, const ToUnicodeCMap& map, std::uint16_t code) {
  const auto t = map.lookup(code);
  if (!t || t->empty() || tounicode::is_control_text(*t) || t->find("\xEF\xBF\xBD") != std::string::npos)
    return false;
  std::vector<char32_t> candidates;
  std::size_t len = 0;
  const char32_t first = ostrel::base::decode_utf8(*t, 0, &len);
  // When the first character spans the whole string, it is the only candidate. Longer text can be
  // looked up only as a ligature: "fi" tries U+FB01, and "st" tries both U+FB05 and U+FB06. Other
  // strings leave the list empty and depend on the glyph name.
  if (len == t->size()) {
    candidates.push_back(first);
  } else {
    for (const auto& [lig, letters] : kLigatures) {
      if (letters == *t) candidates.push_back(lig);
    }
  }
  for (char32_t c : candidates) {
    if (const auto g = unicode_glyph(face, c); g && *g == code) return true;
  }
  if (FT_HAS_GLYPH_NAMES(face)) {
    char name[128] = {};
    if (FT_Get_Glyph_Name(face, code, name, sizeof name) == 0 && name[0] != '\0') {
      if (const auto u = glyph_name_to_unicode(name)) return *u == *t;
    }
  }
  return false;
}

// Counts the codes that the program confirms, so that two maps can be compared. Codes are clipped
// to real glyphs and glyph 0 is left out: with 50 glyphs, an interval 0-200 tests 1 to 49. The
// budget is shared by all intervals, which bounds the work on a map with wide ranges; the score is
// then that of the codes tested so far.
std::size_t program_consistency_score(FT_Face face, const ToUnicodeCMap& map) {
  const auto n = static_cast<std::uint32_t>(std::max<FT_Long>(face->num_glyphs, 0));
  const std::uint32_t top = n == 0 ? 0 : n - 1;
  std::size_t budget = kScoreBudget, score = 0;
  for (const auto& [lo, hi] : map.covered_intervals()) {
    const std::uint32_t from = std::max<std::uint32_t>(lo, 1), to = std::min<std::uint32_t>(hi, top);
    for (std::uint32_t c = from; c <= to; ++c) {
      if (budget == 0) return score;
      --budget;
      if (glyph_confirms_text(face, map, static_cast<std::uint16_t>(c))) ++score;
    }
  }
  return score;
}
}  // namespace

// A composite font keeps its descriptor on the descendant, a simple font on itself. For Type0 the
// Identity encoding is required as well, so other composite fonts read as having no program.
std::optional<object::Object> font_program_stream(const object::Document& document,
                                                  const object::Object& font) {
  const auto sub = direct_name(font.get("/Subtype"));
  if (!sub) return std::nullopt;
  if (*sub == "Type0") {
    const auto desc = identity_descendant(document, font);
    if (!desc) return std::nullopt;
    return embedded_program_stream(document, *desc);
  }
  return embedded_program_stream(document, font);
}

std::optional<std::string> read_font_program_bytes(const object::Object& stream, bool bounded) {
  // The object layer gives no stored bytes, so a failed decode reads as none.
  auto d = stream.decode(bounded ? kProgramByteLimit : kFontStreamLimit);
  if (!d.data || d.data->empty()) return std::nullopt;
  return std::move(d.data);
}

// Reads big-endian 16-bit glyph ids indexed by CID: bytes 00 03 01 04 give glyph 3 for CID 0 and
// glyph 260 for CID 1. An odd last byte is dropped. A map given as a name is no stream and returns
// none, which callers take as having no table to apply.
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_stream(const object::Document&,
                                                                 const object::Object& descendant) {
  const auto s = descendant.get("/CIDToGIDMap");
  if (!s.is_stream()) return std::nullopt;
  const auto bytes = stream_bytes(s);
  if (!bytes || bytes->size() < 2) return std::nullopt;
  std::vector<std::uint16_t> out(bytes->size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint16_t>((static_cast<unsigned char>((*bytes)[2 * i]) << 8) |
                                        static_cast<unsigned char>((*bytes)[2 * i + 1]));
  }
  return out;
}

// Turns a map keyed by glyph into one keyed by CID, the index into `glyphs`. If entry 2 holds
// glyph 7 and glyph 7 reads "A", CID 2 reads "A". CIDs that share a glyph each get its text, and
// CIDs whose glyph has no text are left out. An empty result is returned as none so that the
// caller can fall back to something else.
std::optional<ToUnicodeCMap> rekey_by_cid_to_gid(const ToUnicodeCMap& by_glyph,
                                                 const std::vector<std::uint16_t>& glyphs) {
  ToUnicodeCMap out;
  const std::size_t n = std::min<std::size_t>(glyphs.size(), 65536);
  for (std::size_t i = 0; i < n; ++i) {
    if (auto t = by_glyph.lookup(glyphs[i])) out.char_map[static_cast<std::uint16_t>(i)] = std::move(*t);
  }
  if (out.char_map.empty()) return std::nullopt;
  out.code_byte_length = 2;
  out.finish();
  return out;
}

// Builds a map without using the font's ToUnicode entry. For a composite font the embedded
// TrueType program comes first and the predefined map of its character collection is used only if
// the program gives nothing. A simple font has the program as its one source. Here `bytes` may be
// none, which merely skips the program step.
std::optional<ToUnicodeCMap> map_from_font_program(const object::Document& document,
                                                   const object::Object& font,
                                                   const std::optional<std::string>& bytes) {
  const auto sub = name_text(font.get("/Subtype"));
  if (!sub) return std::nullopt;
  if (*sub == "Type0") {
    const auto desc = identity_descendant(document, font);
    if (!desc) return std::nullopt;
    if (bytes) {
      if (auto m = map_from_truetype_program(*bytes)) {
        // The program's map is keyed by glyph, so it needs the CIDToGIDMap to be read by CID. If
        // there is no table, or the rekeyed map comes out empty, the glyph-keyed map is returned
        // as it is.
        if (const auto g = read_cid_to_gid_stream(document, *desc)) {
          if (auto r = rekey_by_cid_to_gid(*m, *g)) {
            debug(fmt::format("Fallback TrueType CMap repaired with CIDToGIDMap: {} entries",
                              r->char_map.size()));
            return r;
          }
        }
        debug(fmt::format("Fallback TrueType CMap (Type0+ToUnicode) char_map={}", m->char_map.size()));
        return m;
      }
    }
    const auto info = resolve_dictionary(document, desc->get("/CIDSystemInfo"));
    if (!info) return std::nullopt;
    const auto o = info->get("/Ordering");
    if (!o.is_string() || !is_direct(o)) return std::nullopt;
    const auto ordering = lossy(o.string_bytes());
    // Just these four orderings have a predefined map to load; another one, such as "Identity",
    // ends with none.
    if (ordering != "GB1" && ordering != "CNS1" && ordering != "Japan1" && ordering != "Korea1")
      return std::nullopt;
    auto m = tounicode::load_predefined_ucs2_cmap(ordering);
    if (m)
      debug(fmt::format("Fallback CIDSystemInfo CMap (Type0+ToUnicode) char_map={}", m->char_map.size()));
    return m;
  }
  if (!bytes) return std::nullopt;
  auto m = simple_font_program_map(*bytes);
  if (m) debug(fmt::format("Fallback simple font cmap (ToUnicode present) char_map={}", m->char_map.size()));
  return m;
}

std::optional<ToUnicodeCMap> fallback_map_type0(const object::Document& document,
                                                const object::Object& font) {
  if (name_text(font.get("/Subtype")) != "Type0") return std::nullopt;
  std::optional<std::string> bytes;
  if (const auto s = font_program_stream(document, font)) bytes = read_font_program_bytes(*s, false);
  return map_from_font_program(document, font, bytes);
}

std::optional<ToUnicodeCMap> fallback_map_simple(const object::Document& document,
                                                 const object::Object& font) {
  const auto sub = name_text(font.get("/Subtype"));
  if (!sub || *sub == "Type0") return std::nullopt;
  std::optional<std::string> bytes;
  if (const auto s = font_program_stream(document, font)) bytes = read_font_program_bytes(*s, false);
  return map_from_font_program(document, font, bytes);
}

// Answers true if `a` agrees with the program on more codes than `b`, and false if on fewer. A tie
// or a program that cannot be opened gives none, so callers must treat "no verdict" apart from "b
// is better".
std::optional<bool> compare_maps_by_program(const ToUnicodeCMap& a, const ToUnicodeCMap& b,
                                            const std::string& bytes) {
  const ProgramFace f(bytes);
  if (f.face == nullptr) return std::nullopt;
  const auto sa = program_consistency_score(f.face, a), sb = program_consistency_score(f.face, b);
  if (sa == sb) return std::nullopt;
  return sa > sb;
}

std::optional<std::uint16_t> max_code(const ToUnicodeCMap& map) {
  std::optional<std::uint16_t> m;
  for (const auto& [c, t] : map.char_map) m = m ? std::max(*m, c) : c;
  for (const auto& r : map.ranges) m = m ? std::max(*m, r.last) : r.last;
  return m;
}

// Keeps the order of the codes and renumbers them from 1 without gaps: codes 5 and 9 reading "A"
// and "B" become 1 and 2. This suits a subset whose glyphs were numbered afresh in the same order.
// Numbering starts at 1 because glyph 0 is the missing-glyph slot.
ToUnicodeCMap remap_sequential(const ToUnicodeCMap& map) {
  std::map<std::uint16_t, std::string> expanded;
  std::size_t taken = 0;
  for (const auto& r : map.ranges) {
    if (r.last < r.first) continue;
    // The limit counts codes over all ranges together, so many overlapping ranges cannot multiply
    // the work. Surrogates and values past U+10FFFF are left out and take up no number in the new
    // sequence.
    for (std::uint32_t c = r.first; c <= r.last && taken < kRangeExpansion; ++c, ++taken) {
      const std::uint32_t v = r.start + (c - r.first);
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) continue;
      std::string t;
      ostrel::base::append_utf8(t, static_cast<char32_t>(v));
      expanded[static_cast<std::uint16_t>(c)] = std::move(t);
    }
  }
  // Direct entries are written after the ranges so that they win where both cover a code.
  for (const auto& [c, t] : map.char_map) expanded[c] = t;
  ToUnicodeCMap out;
  out.code_byte_length = map.code_byte_length;
  // The counter is wider than a code so that the test against 0xFFFF can stop the loop; a 16-bit
  // one would wrap to 0 and overwrite entries.
  std::uint32_t k = 1;
  for (auto& [c, t] : expanded) {
    if (k > 0xFFFF) break;
    out.char_map[static_cast<std::uint16_t>(k++)] = std::move(t);
  }
  out.finish();
  return out;
}

std::set<std::uint16_t> control_only_codes(const ToUnicodeCMap& map) {
  std::set<std::uint16_t> out;
  for (const auto& [c, t] : map.char_map) {
    if (tounicode::is_control_text(t)) out.insert(c);
  }
  for (const auto& r : map.ranges) {
    if (r.last < r.first) continue;
    // A range is examined only if its last value is still below 0x20, or if it is a lone 0x7F.
    // Five codes starting at 0x10 end at 0x14 and are examined; three starting at 0x1E end at
    // 0x20, and the whole range is passed over.
    const bool low = r.start + (r.last - r.first) < 0x20;
    const bool del = r.first == r.last && r.start == 0x7F;
    if (!low && !del) continue;
    for (std::uint32_t c = r.first; c <= r.last; ++c) {
      // The map is asked again because a code inside the range may read as other text than the
      // range alone would give.
      if (const auto t = map.lookup(static_cast<std::uint16_t>(c)); t && tounicode::is_control_text(*t))
        out.insert(static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

// Replaces text only where the source has something usable; other codes keep what they had. The
// new text goes in as direct entries and the ranges stay untouched, so the caller has to call
// finish() once its changes are done.
void overlay_usable_text(ToUnicodeCMap& target, const std::set<std::uint16_t>& codes,
                         const ToUnicodeCMap& source) {
  for (std::uint16_t c : codes) {
    if (usable(source, c)) target.char_map[c] = *source.lookup(c);
  }
}

bool w_lists_cid(const object::Document& document, const object::Object& descendant, std::uint16_t cid) {
  return w_width_for_cid(document, descendant, cid).kind != WWidth::Kind::NotListed;
}

// Walks the two forms that /W mixes: a first CID with an array of widths, and a first and last CID
// with one width. In [10 [500 600] 20 29 250], CID 11 gives 600 and CID 25 gives 250, while 15
// matches neither group. The first match wins. An item of the wrong type ends the walk, since the
// start of the next group can no longer be known.
WWidth w_width_for_cid(const object::Document&, const object::Object& descendant, std::uint16_t cid) {
  const auto w = descendant.get("/W");
  if (!w.is_array()) return {};
  const std::size_t n = std::min(w.array_size(), kWItemLimit);
  const std::int64_t c = cid;
  std::size_t i = 0;
  while (i < n) {
    const auto first = w.array_item(i);
    if (!first.is_integer() || i + 1 >= n) return {};
    const std::int64_t f = first.integer_value();
    const auto next = w.array_item(i + 1);
    if (next.is_array()) {
      const auto len = static_cast<std::int64_t>(next.array_size());
      if (f <= c && c <= f + len - 1) {
        if (const auto v = next.array_item(static_cast<std::size_t>(c - f)).number_value())
          return {WWidth::Kind::Listed, *v};
        // The CID is listed even though its width is unreadable. w_lists_cid still counts it, and
        // blank_glyph_spaces goes on to /DW for it.
        return {WWidth::Kind::ListedWithoutNumber, 0};
      }
      i += 2;
      continue;
    }
    if (!next.is_integer()) return {};
    const std::int64_t last = next.integer_value();
    if (f <= c && c <= last) {
      if (i + 2 < n) {
        if (const auto v = w.array_item(i + 2).number_value()) return {WWidth::Kind::Listed, *v};
      }
      return {WWidth::Kind::ListedWithoutNumber, 0};
    }
    i += 3;
  }
  return {};
}

// Offers a space for each CID whose glyph draws nothing yet moves the pen. Each CID is turned into
// a glyph, tested for ink and then checked for a positive width. `examined` counts the glyphs
// tested for ink, blank or not, so the caller can judge how much evidence there was. The walk
// stops as soon as `yield` returns false.
void blank_glyph_spaces(const std::vector<std::uint16_t>& cids, const GlyphSource& source, GlyphInk& face,
                        std::uint32_t& examined, const object::Object& descendant,
                        const object::Document& document,
                        const std::function<bool(std::uint16_t, std::string_view)>& yield) {
  for (const std::uint16_t cid : cids) {
    std::uint16_t glyph = cid;
    // The CFF program's own CIDs take precedence over a CIDToGIDMap; with neither, the CID is used
    // as the glyph index. CIDs that lead to no glyph, or to glyph 0 through the CIDToGIDMap, are
    // skipped and not counted as examined.
    if (source.cff_cids != nullptr) {
      const auto it = source.cff_cids->find(cid);
      if (it == source.cff_cids->end()) continue;
      glyph = it->second;
    } else if (source.cid_to_gid != nullptr) {
      if (cid >= source.cid_to_gid->size() || (*source.cid_to_gid)[cid] == 0) continue;
      glyph = (*source.cid_to_gid)[cid];
    }
    if (glyph >= face.glyph_count()) continue;
    ++examined;
    if (!face.is_blank(glyph)) continue;
    const auto w = w_width_for_cid(document, descendant, cid);
    if (w.kind == WWidth::Kind::Listed) {
      // A zero-width blank is no space between words. Where /W gives no number /DW decides, and a
      // missing /DW lets the CID through.
      if (!(w.width > 0)) continue;
    } else if (const auto dw = descendant.get("/DW").number_value(); dw && !(*dw > 0)) {
      continue;
    }
    if (!yield(cid, " ")) return;
  }
}

namespace {

// The embedded program read for its blank glyphs: an sfnt face, else a bare
// CFF program (FreeType would open Type 1 too, which is not wanted here).
class ProgramInk final : public GlyphInk {
 public:
  explicit ProgramInk(const std::string& bytes) {
    if (bytes.size() < 4 || bytes.size() > kFontStreamLimit) return;
    const std::string_view tag(bytes.data(), 4);
    const bool sfnt =
        tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "OTTO" || tag == "ttcf";
    cff_ = !sfnt && static_cast<unsigned char>(bytes[0]) == 1;
    if ((!sfnt && !cff_) || FT_Init_FreeType(&lib_) != 0) return;
    if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    if (sfnt && !has_table(FT_MAKE_TAG('g', 'l', 'y', 'f')) && !has_table(FT_MAKE_TAG('C', 'F', 'F', ' ')) &&
        !has_table(FT_MAKE_TAG('C', 'F', 'F', '2'))) {
      // No glyph data of any kind: nothing can be told blank.
      FT_Done_Face(face_);
      // Cleared so that ok() reports failure and the destructor does not release the face again.
      face_ = nullptr;
    }
  }
  ~ProgramInk() override {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (lib_ != nullptr) FT_Done_FreeType(lib_);
  }
  ProgramInk(const ProgramInk&) = delete;
  ProgramInk& operator=(const ProgramInk&) = delete;

  bool ok() const { return face_ != nullptr; }
  FT_Face face() const { return face_; }
  bool bare_cff() const { return cff_; }
  std::uint32_t glyph_count() const override {
    // The upper bound keeps each index below the count within 16 bits, which the loops over all
    // glyphs depend on when they cast.
    return face_ == nullptr ? 0
                            : static_cast<std::uint32_t>(std::clamp<FT_Long>(face_->num_glyphs, 0, 65536));
  }
  // Needs an open face, so callers check ok() first. Loading unscaled works without a size having
  // been set. In an sfnt face a glyph that fails to load counts as blank, whereas in a bare CFF
  // program it does not.
  bool is_blank(std::uint16_t glyph) override {
    const bool loaded = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0;
    const bool points =
        loaded && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face_->glyph->outline.n_points > 0;
    // A CFF glyph that fails to load for another reason is not known blank.
    if (cff_) return loaded && !points;
    return !points;
  }

 private:
  bool has_table(FT_ULong tag) const {
    // With a null buffer and a zero length, FreeType reports just the table's size, so this tests
    // for the table without reading it.
    FT_ULong len = 0;
    return FT_Load_Sfnt_Table(face_, tag, 0, nullptr, &len) == 0;
  }
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  bool cff_ = false;
};

// Codes whose glyph draws nothing but advances read as a space, unless the
// program draws nothing at all (then blankness tells nothing).
void repair_space_glyphs(ToUnicodeCMap& map, const std::set<std::uint16_t>& todo, const object::Object& font,
                         const object::Document& document, ProgramCache& cache) {
  // Only composite fonts have the CID widths this needs: check before reading the program.
  const auto desc = descendant_font(document, font);
  if (!desc) return;
  const auto& bytes = cached_bytes(document, font, cache, false);
  if (!bytes) return;
  ProgramInk ink(*bytes);
  if (!ink.ok()) return;
  std::unordered_map<std::uint16_t, std::uint16_t> cff_cids;
  FT_Bool cid_keyed = 0;
  const bool by_charset =
      ink.bare_cff() && FT_Get_CID_Is_Internally_CID_Keyed(ink.face(), &cid_keyed) == 0 && cid_keyed != 0;
  if (by_charset) {
    // Inverts the program's glyph-to-CID table, because the lookups later start from a CID. This
    // is done only for a CID-keyed bare CFF program; for others cff_cids stays unused.
    for (std::uint32_t g = 0; g < ink.glyph_count(); ++g) {
      FT_UInt cid = 0;
      if (FT_Get_CID_From_Glyph_Index(ink.face(), g, &cid) == 0 && cid <= 0xFFFF)
        cff_cids[static_cast<std::uint16_t>(cid)] = static_cast<std::uint16_t>(g);
    }
  }
  const auto gids = read_cid_to_gid_stream(document, *desc);
  const GlyphSource source{by_charset ? &cff_cids : nullptr, gids ? &*gids : nullptr};
  const std::vector<std::uint16_t> cids(todo.begin(), todo.end());
  std::vector<std::uint16_t> spaces;
  std::uint32_t examined = 0;
  // The CIDs are gathered first and the map is left alone, since the check on the whole program
  // below may still discard them.
  blank_glyph_spaces(cids, source, ink, examined, *desc, document, [&](std::uint16_t cid, std::string_view) {
    spaces.push_back(cid);
    return true;
  });
  if (spaces.empty()) return;
  // With three or more glyphs tested, one glyph with ink anywhere in the program is enough to
  // accept the blanks. With fewer, the blanks are accepted without that scan.
  if (examined >= 3) {
    bool any_ink = false;
    for (std::uint32_t g = 0; g < ink.glyph_count() && !any_ink; ++g)
      any_ink = !ink.is_blank(static_cast<std::uint16_t>(g));
    if (!any_ink) return;
  }
  for (const std::uint16_t cid : spaces) map.char_map[cid] = std::string(1, ' ');
}

}  // namespace

// Returns a rekeyed copy for an Identity font whose map seems to use other numbers than its CIDs,
// and leaves `map` as it is. A CIDToGIDMap is used first; failing that, the widths are compared
// with the map. Say the map covers 36-40 and /W lists 1-5: the map starts at 3 or later, /W starts
// below 3 and does not list 40, so the texts move to 1-5.
std::optional<ToUnicodeCMap> repair_identity_map(const ToUnicodeCMap& map, const object::Object& font,
                                                 const object::Document& document,
                                                 std::uint32_t object_number, ProgramCache& cache) {
  if (!is_identity(direct_name(font.get("/Encoding")))) return std::nullopt;
  const auto m = min_code(map);
  if (!m || *m < 3) return std::nullopt;
  const auto desc = descendant_font(document, font);
  if (!desc) return std::nullopt;
  if (const auto st = name_text(desc->get("/Subtype")); st && *st != "CIDFontType2") {
    debug(fmt::format("Subset remap skipped for obj={}: descendant is not CIDFontType2", object_number));
    return std::nullopt;
  }
  const auto gids = read_cid_to_gid_stream(document, *desc);
  if (gids) {
    std::size_t cid_hits = 0, glyph_hits = 0, tested = 0;
    for (std::size_t c = 0; c < gids->size() && c <= 0xFFFF && tested < kScoreBudget; ++c) {
      const std::uint16_t g = (*gids)[c];
      // An entry equal to its index, or pointing at glyph 0, cannot tell the two kinds of key
      // apart. If CID 5 has glyph 40, text at 5 speaks for CID keys and text at 40 for glyph keys.
      // A tie goes on to the rekeying.
      if (g == 0 || g == c) continue;
      ++tested;
      if (usable(map, static_cast<std::uint16_t>(c))) ++cid_hits;
      if (usable(map, g)) ++glyph_hits;
    }
    if (glyph_hits < cid_hits) {
      debug(fmt::format("CIDToGIDMap repair skipped for obj={}: the CMap is keyed by CID", object_number));
      return std::nullopt;
    }
    if (auto r = rekey_by_cid_to_gid(map, *gids)) {
      debug(fmt::format("CIDToGIDMap repair applied for obj={}: {} entries", object_number,
                        r->char_map.size()));
      return r;
    }
  }
  const auto w = resolve_object_payload(document, desc->get("/W"));
  if (!w || w->empty() || !(*w)[0].is_integer()) return std::nullopt;
  const auto w0 = static_cast<std::uint16_t>((*w)[0].integer_value() & 0xFFFF);
  if (w0 >= 3) return std::nullopt;
  // If the widths list the map's highest code, both use the same numbering and renumbering would
  // spoil a correct map.
  if (const auto mx = max_code(map); mx && w_lists_cid(document, *desc, *mx)) {
    debug(fmt::format("Subset remap skipped for obj={}: W array covers CMap max CID {}", object_number, *mx));
    return std::nullopt;
  }
  auto s = remap_sequential(map);
  // The score takes codes as glyph indexes, which holds only without a CIDToGIDMap. The comparison
  // with true means that just a clear win for the original map stops the remap; a tie or an
  // unreadable program does not.
  if (!gids) {
    if (const auto& bytes = cached_bytes(document, font, cache, true);
        bytes && compare_maps_by_program(map, s, *bytes) == true) {
      debug(fmt::format(
          "Subset remap skipped for obj={}: the embedded program reads the CMap's codes as written",
          object_number));
      return std::nullopt;
    }
  }
  debug(
      fmt::format("Subset GID mismatch detected for obj={}: W starts at CID {}, CMap min CID {}. Remapping "
                  "to sequential.",
                  object_number, w0, *m));
  return s;
}

namespace {

std::size_t usable_code_count(const ToUnicodeCMap& map) {
  std::size_t n = 0;
  for (const auto& [first, last] : map.covered_intervals()) {
    // A counter wider than 16 bits lets an interval that ends at 0xFFFF finish.
    for (std::uint32_t c = first; c <= last; ++c) n += tounicode::code_has_usable_text(map, c) ? 1 : 0;
  }
  return n;
}

}  // namespace

// Replaces control text in steps, each handling what the one before left: the given fallback, the
// map from the font's program, and last the blank glyphs read as spaces. Codes that no step can
// improve keep their text. The last two steps run only when the options allow program repair.
void repair_control_text(ToUnicodeCMap& map, const object::Object& font, const object::Document& document,
                         const ToUnicodeCMap* fallback, bool fallback_is_program_map, ResolveOptions options,
                         ProgramCache& cache) {
  const auto bad = control_only_codes(map);
  if (bad.empty()) return;
  std::set<std::uint16_t> excluded;
  if (direct_name(font.get("/Subtype")) != "Type0") {
    if (const auto d = read_encoding_dictionary(document, font)) {
      for (std::uint16_t c : bad) {
        // In a simple font, a code that the encoding dictionary names is left out of the repair
        // altogether.
        if (c < 256 && d->named_codes.contains(static_cast<std::uint8_t>(c))) excluded.insert(c);
      }
    }
  }
  const auto todo_of = [&](const std::set<std::uint16_t>& codes) {
    std::set<std::uint16_t> out;
    std::ranges::set_difference(codes, excluded, std::inserter(out, out.end()));
    return out;
  };
  auto todo = todo_of(bad);
  if (fallback != nullptr && !todo.empty()) {
    overlay_usable_text(map, todo, *fallback);
    todo = todo_of(control_only_codes(map));
  }
  if (!todo.empty() && options.allow_program_repair) {
    // If the fallback is already the program's map, overlaying it again would change nothing.
    if (!fallback_is_program_map) {
      if (const auto& pm = cached_map(document, font, cache)) {
        overlay_usable_text(map, todo, *pm);
        todo = todo_of(control_only_codes(map));
      }
    }
    if (!todo.empty()) repair_space_glyphs(map, todo, font, document, cache);
  }
  // The set differs only if some code received better text, so an unchanged map is not finished
  // again.
  if (control_only_codes(map) != bad) map.finish();
}

namespace {

// Whether a composite font's map gives text for every glyph its widths list
// (but glyph 0): a small subset's map is complete however few its entries.
bool maps_every_listed_cid(const object::Document& document, const object::Object& font,
                           const ToUnicodeCMap& map) {
  if (direct_name(font.get("/Subtype")) != "Type0") return false;
  const auto descendant = descendant_font(document, font);
  if (!descendant) return false;
  const auto w = descendant->get("/W");
  if (!w.is_array()) return false;
  std::size_t listed = 0;
  const auto mapped = [&](std::int64_t cid) {
    // Glyph 0 needs no text and is not counted, so widths of [0 [500] 3 [600 700]] require text
    // for 3 and 4 only.
    if (cid == 0) return true;
    ++listed;
    return cid > 0 && cid <= 0xFFFF && usable(map, static_cast<std::uint16_t>(cid));
  };
  const std::size_t n = std::min(w.array_size(), kWItemLimit);
  for (std::size_t i = 0; i < n;) {
    const auto first = w.array_item(i);
    if (!first.is_integer() || i + 1 >= n) return false;
    const std::int64_t f = first.integer_value();
    const auto next = w.array_item(i + 1);
    // Past the map's own size no range can be all mapped.
    if (next.is_array()) {
      const std::size_t len = next.array_size();
      if (len > kSparseEntryLimit) return false;
      for (std::size_t k = 0; k < len; ++k)
        if (!mapped(f + static_cast<std::int64_t>(k))) return false;
      i += 2;
    } else if (next.is_integer()) {
      const std::int64_t last = next.integer_value();
      // A range of ten CIDs, such as 20-29, is still checked; 20-30 is rejected, as is a range
      // that runs backwards.
      if (last < f || last - f >= static_cast<std::int64_t>(kSparseEntryLimit)) return false;
      for (std::int64_t c = f; c <= last; ++c)
        if (!mapped(c)) return false;
      i += 3;
    } else {
      return false;
    }
    if (listed > kSparseEntryLimit) return false;
  }
  // Widths that list nothing beyond glyph 0 prove nothing about the map.
  return listed > 0;
}

// Whether the map gives usable text for at least kSparseEntryLimit codes,
// not counting a code read as its own number (an identity range says
// nothing of the glyph) or as a private-use character (no text at all).
bool reads_many_codes(const ToUnicodeCMap& map) {
  std::size_t n = 0;
  for (const auto& [first, last] : map.covered_intervals()) {
    for (std::uint32_t c = first; c <= last; ++c) {
      const auto text = map.lookup(static_cast<std::uint16_t>(c));
      if (!text || !tounicode::code_has_usable_text(map, c)) continue;
      std::size_t pos = 0, len = 0;
      const char32_t u = ostrel::base::decode_utf8(*text, pos, &len);
      // The identity test needs the whole text to be one character equal to the code, while the
      // private-use test looks at the first character alone. Code 0x41 reading "A" is not counted;
      // code 3 reading "A" is.
      if ((len == text->size() && u == c) || (u >= 0xE000 && u <= 0xF8FF) || u >= 0xF0000) continue;
      if (++n >= kSparseEntryLimit) return true;
    }
  }
  return false;
}

}  // namespace

// Picks up to three maps in order of preference. The identity repair and the entry count come
// first, while `tu` is still as passed in; then a fallback is found, and control text is repaired
// in both `tu` and the rekeyed alternative. `tu` stays primary unless it is sparse and the
// fallback reads at least as many codes.
std::optional<FontCodeMaps> resolve_font_code_maps(ToUnicodeCMap tu, const object::Document& document,
                                                   const object::Object& font, std::uint32_t object_number,
                                                   ResolveOptions options, FontProgramCaches* caches) {
  // One cache serves the whole call, so the steps that need the font program share a single load
  // of it.
  ProgramCache cache;
  cache.shared = caches;
  auto alternative = repair_identity_map(tu, font, document, object_number, cache);
  const std::size_t n = tu.entry_count();
  // A map of few entries that reads every glyph the font lists, or that
  // reads many codes as text of their own (a range or two over a whole
  // script), is no sparse map: it decides, in either writing mode, whatever
  // the program's cmap says.
  const bool sparse =
      n < kSparseEntryLimit && !maps_every_listed_cid(document, font, tu) && !reads_many_codes(tu);
  std::optional<ToUnicodeCMap> fallback = collection_map_of(document, font);
  bool fallback_is_program = false;
  // A collection map rules out the program's map here. Otherwise the program is consulted always,
  // or only for a sparse map, as the options say.
  if (!fallback && (options.program_fallback == ProgramFallback::Always ||
                    (options.program_fallback == ProgramFallback::WhenSparse && sparse))) {
    fallback = cached_map(document, font, cache);
    fallback_is_program = fallback.has_value();
  }
  // Points into `fallback`, so the repairs must be finished before that map is moved into the
  // result.
  const ToUnicodeCMap* fb = fallback ? &*fallback : nullptr;
  repair_control_text(tu, font, document, fb, fallback_is_program, options, cache);
  if (alternative) repair_control_text(*alternative, font, document, fb, fallback_is_program, options, cache);
  FontCodeMaps out;
  // A sparse map gives way only to a fallback that reads at least as many
  // codes: a subset program whose cmap sends every glyph to a control
  // character is no better than the few codes the map names.
  if (sparse && fallback && usable_code_count(*fallback) >= usable_code_count(tu)) {
    debug(fmt::format("ToUnicode CMap obj={} too sparse ({} entries); using fallback", object_number, n));
    // In this branch the rekeyed alternative is dropped and the sparse map remains as second
    // choice.
    out.primary = std::move(*fallback);
    out.secondary = std::move(tu);
    return out;
  }
  out.primary = std::move(tu);
  out.secondary = std::move(alternative);
  out.tertiary = std::move(fallback);
  // The fallback must have strictly more entries than the map had on arrival: with 12 entries
  // against 200 it moves ahead of the rekeyed map, with 12 against 12 it stays third. The primary
  // map is not affected.
  if (options.allow_promotion && out.secondary && out.tertiary && out.tertiary->entry_count() > n) {
    debug(
        fmt::format("ToUnicode CMap obj={}: TrueType fallback ({} entries) > primary ({}); promoting over "
                    "sequential remap",
                    object_number, out.tertiary->entry_count(), n));
    std::swap(out.secondary, out.tertiary);
  }
  return out;
}

}  // namespace pagesift::fonts
