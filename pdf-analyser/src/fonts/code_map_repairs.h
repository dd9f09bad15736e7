#pragma once
// Choice and repair of a font's code maps: the ToUnicode map is tested against
// the font's other evidence (CIDToGIDMap, W array, embedded program, encoding
// CMap) and repaired or backed by alternatives.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "object/document.h"
#include "tounicode/cmap.h"

namespace pagesift::fonts {

struct FontProgramCaches;

enum class ProgramFallback : std::uint8_t { Always = 0, WhenSparse = 1, Never = 2 };

struct ResolveOptions {
  bool allow_promotion = true;
  bool allow_program_repair = true;
  ProgramFallback program_fallback = ProgramFallback::Always;
};

// The embedded program and its map, loaded at most once per resolution.
struct ProgramCache {
  FontProgramCaches* shared = nullptr;  // the document's decoded programs, when given
  bool bytes_loaded = false;
  std::optional<std::string> bytes;
  bool map_loaded = false;
  std::optional<tounicode::ToUnicodeCMap> map;
};

std::optional<tounicode::FontCodeMaps> resolve_font_code_maps(
    tounicode::ToUnicodeCMap tu, const object::Document& document, const object::Object& font,
    std::uint32_t object_number, ResolveOptions options = {}, FontProgramCaches* caches = nullptr);

// The embedded TrueType/CFF program stream (FontFile2, else FontFile3) of a
// simple font, or of the identity-encoded descendant of a composite one.
std::optional<object::Object> font_program_stream(const object::Document& document,
                                                  const object::Object& font);
// Bounded reading gives nothing for a program above 8 MiB.
std::optional<std::string> read_font_program_bytes(const object::Object& stream, bool bounded);
std::optional<std::vector<std::uint16_t>> read_cid_to_gid_stream(const object::Document& document,
                                                                 const object::Object& descendant);
std::optional<tounicode::ToUnicodeCMap> rekey_by_cid_to_gid(const tounicode::ToUnicodeCMap& by_glyph,
                                                            const std::vector<std::uint16_t>& glyphs);
// The map the embedded program gives (or, for composite fonts without one,
// the character collection's).
std::optional<tounicode::ToUnicodeCMap> map_from_font_program(const object::Document& document,
                                                              const object::Object& font,
                                                              const std::optional<std::string>& bytes);
// Maps for a font whose ToUnicode stream does not parse.
std::optional<tounicode::ToUnicodeCMap> fallback_map_type0(const object::Document& document,
                                                           const object::Object& font);
std::optional<tounicode::ToUnicodeCMap> fallback_map_simple(const object::Document& document,
                                                            const object::Object& font);

std::optional<tounicode::ToUnicodeCMap> repair_identity_map(const tounicode::ToUnicodeCMap& map,
                                                            const object::Object& font,
                                                            const object::Document& document,
                                                            std::uint32_t object_number, ProgramCache& cache);
void repair_control_text(tounicode::ToUnicodeCMap& map, const object::Object& font,
                         const object::Document& document, const tounicode::ToUnicodeCMap* fallback,
                         bool fallback_is_program_map, ResolveOptions options, ProgramCache& cache);
// Codes renumbered 1, 2, 3 ... in ascending order, texts kept.
tounicode::ToUnicodeCMap remap_sequential(const tounicode::ToUnicodeCMap& map);
// Which map the embedded program's cmap and glyph names confirm more often:
// true for `a`, false for `b`, none on a tie or an unreadable program.
std::optional<bool> compare_maps_by_program(const tounicode::ToUnicodeCMap& a,
                                            const tounicode::ToUnicodeCMap& b, const std::string& bytes);
std::optional<std::uint16_t> max_code(const tounicode::ToUnicodeCMap& map);
std::set<std::uint16_t> control_only_codes(const tounicode::ToUnicodeCMap& map);
void overlay_usable_text(tounicode::ToUnicodeCMap& target, const std::set<std::uint16_t>& codes,
                         const tounicode::ToUnicodeCMap& source);
// The encoding CMap's codes through the character collection to Unicode.
std::optional<tounicode::ToUnicodeCMap> collection_map_of(const object::Document& document,
                                                          const object::Object& font);
// Whether a descendant font's W array lists the CID.
bool w_lists_cid(const object::Document& document, const object::Object& descendant, std::uint16_t cid);

// What a descendant font's W array says of one CID.
struct WWidth {
  enum class Kind : std::uint8_t { NotListed, Listed, ListedWithoutNumber };
  Kind kind = Kind::NotListed;
  double width = 0;  // when Listed
};
WWidth w_width_for_cid(const object::Document& document, const object::Object& descendant, std::uint16_t cid);

// Where a CID's glyph is found: a bare CID-keyed CFF program's charset, else
// a CIDToGIDMap table, else the CID itself.
struct GlyphSource {
  const std::unordered_map<std::uint16_t, std::uint16_t>* cff_cids = nullptr;
  const std::vector<std::uint16_t>* cid_to_gid = nullptr;
};

// The glyph facts the blank test needs of a parsed program.
class GlyphInk {
 public:
  virtual ~GlyphInk() = default;
  virtual std::uint32_t glyph_count() const = 0;
  // The glyph draws nothing (no bounding box; a CFF outline without points).
  virtual bool is_blank(std::uint16_t glyph) = 0;
};

// Walks the CIDs in order and hands `yield` each CID whose glyph is blank but
// advances the pen (by W, else DW), with the text " "; stops when `yield`
// returns false. `examined` counts the CIDs whose glyph exists in the program.
void blank_glyph_spaces(const std::vector<std::uint16_t>& cids, const GlyphSource& source, GlyphInk& face,
                        std::uint32_t& examined, const object::Object& descendant,
                        const object::Document& document,
                        const std::function<bool(std::uint16_t cid, std::string_view text)>& yield);

}  // namespace pagesift::fonts
