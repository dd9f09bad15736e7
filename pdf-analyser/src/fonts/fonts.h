#pragma once
// What content extraction asks of the font stage: per-font tables built once
// per resource dictionary, the decoding of shown strings, string advances, and
// the few object, annotation and form-field readers of the page driver.
//
// Font readers never fail: missing or malformed data counts as absence.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "extractor/text_item.h"
#include "lib/services.h"
#include "object/document.h"
#include "tounicode/cmap.h"

namespace pagesift::fonts {

// The fonts of one page's or form XObject's resource dictionary: resource name
// (bytes, without the leading slash) to the font dictionary, in byte order.
using FontResources = std::map<std::string, object::Object>;

enum class BoldSource : std::uint8_t { FontName = 0, FontData = 1, None = 0xFF };

struct FontStyle {
  std::optional<std::uint16_t> weight;
  bool italic = false;
  bool bold = false;
  std::optional<bool> monospace;  // unknown when absent
  BoldSource bold_source = BoldSource::None;
  friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// The width record of one font.
struct GlyphWidths {
  std::unordered_map<std::uint16_t, std::uint16_t> widths;  // code (CID for Type0) to glyph units
  float scale = 0.001F;                                     // glyph space to text space
  std::uint16_t default_width = 0;
  std::uint16_t space_width = 250;
  std::uint8_t wmode = 0;
  bool two_byte_codes = false;
};
using PdfFont = GlyphWidths;

// A base encoding: 0 Standard, 1 WinAnsi, 2 MacRoman, 3 MacExpert, 4 Symbol,
// 5 ZapfDingbats, 0xFF none.
using EncodingId = std::uint8_t;
inline constexpr EncodingId kNoEncoding = 0xFF;

// Code-to-text evidence of a simple font.
struct SimpleFontMap {
  std::map<std::uint8_t, char32_t> chars;
  std::map<std::uint8_t, std::string> overrides;
  std::set<std::uint8_t> program_codes;  // blank glyphs of the embedded program or glyph procedures
  std::set<std::uint8_t> named_codes;    // codes named by Differences
  std::map<std::uint8_t, std::string> texts;
  EncodingId base_encoding = kNoEncoding;
  EncodingId encoding_name = kNoEncoding;
};

struct SimpleFontMaps {
  std::unordered_map<std::string, SimpleFontMap> maps;
  bool undecodable_glyph_codes = false;  // glyph-index names that no ToUnicode reads
};

// The encoding of a Type 1 program's cleartext part: code to glyph name.
struct Type1Encoding {
  std::map<std::uint8_t, std::string> names;
  bool standard = false;  // "StandardEncoding" named instead of a table
};

struct ObjectIdHash {
  std::size_t operator()(const object::ObjectId& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
  }
};

// Facts of embedded programs, read once per document however many fonts share them.
struct FontProgramCaches {
  std::unordered_map<object::ObjectId, FontStyle, ObjectIdHash> styles;
  std::unordered_map<object::ObjectId, std::set<std::uint8_t>, ObjectIdHash> blank_codes;
  std::unordered_map<object::ObjectId, std::map<std::string, std::optional<std::string>>, ObjectIdHash>
      program_glyph_names;
  std::unordered_map<object::ObjectId, std::optional<Type1Encoding>, ObjectIdHash> type1_encodings;
  // Decoded program streams (null when one does not decode), so that the
  // readers above and the code-map repairs inflate each program once.
  std::unordered_map<object::ObjectId, std::shared_ptr<const std::string>, ObjectIdHash> program_bytes;
  std::size_t program_bytes_held = 0;  // within a budget; programs past it are decoded again
};

// Decoding statistics of one font name.
struct FontDecodeStat {
  std::string font;
  std::uint32_t codes = 0;
  std::uint32_t undecoded = 0;     // codes without a usable reading
  std::uint32_t replacements = 0;  // U+FFFD emitted
};

struct MapChoiceEntry {
  std::string primary_text;
  std::string secondary_text;
  std::uint32_t bytes_seen = 0;
  std::uint8_t choice = 2;  // 0 primary, 1 secondary, 2 undecided
};

struct DecodeStats {
  std::vector<FontDecodeStat> entries;
  std::unordered_map<std::uint32_t, MapChoiceEntry> map_choice;
  // The counters by font name, summed, in font-name order (Extraction::font_counters).
  std::vector<std::pair<std::string, std::array<std::uint32_t, 3>>> counters() const;
};

// The simple-font encoding of a font dictionary as a byte table: code to
// scalar value (0 when the code has none).
struct ObjectEncoding {
  std::array<char32_t, 256> chars{};
};

// Resource name to a table that fonts given by reference share across pages.
template <class T>
using SharedFontTables = std::unordered_map<std::string, std::shared_ptr<const T>>;

// What the interpreter holds for the fonts of the resource dictionary in use,
// keyed by resource name unless said otherwise. Decoding only reads it, except
// for `decode_stats`.
struct PageFontTables {
  const tounicode::DocumentFontCodeMaps* document_code_maps = nullptr;
  std::unordered_map<std::string, std::uint32_t> font_objects;  // fonts given by reference
  SharedFontTables<tounicode::FontCodeMaps> page_code_maps;
  SharedFontTables<SimpleFontMap> simple_maps;
  SharedFontTables<ObjectEncoding> object_encodings;
  DecodeStats* decode_stats = nullptr;
  SharedFontTables<GlyphWidths> widths;
  std::unordered_map<std::string, bool> type0_flags;
  std::unordered_map<std::string, std::string> base_fonts;  // BaseFont names
  // Resource name to the key under which the document's maps file the font.
  std::unordered_map<std::string, std::uint32_t> document_map_keys;
};

struct DecodedText {
  std::string text;
  bool symbol_remapped = false;
};

// The per-resource tables of one font dictionary; pages share the large ones.
struct FontEntry {
  std::optional<std::uint32_t> document_key;
  std::shared_ptr<const ObjectEncoding> encoding;
  std::optional<std::string> base_font;
  std::shared_ptr<const tounicode::FontCodeMaps> code_maps;
  std::shared_ptr<const SimpleFontMap> simple_map;
  std::shared_ptr<const GlyphWidths> widths;
  std::optional<bool> type0;
};

// The document's font table, built once before extraction. The caches and
// statistics are filled during extraction; fonts given by reference are read
// once however many pages name them.
struct DocumentFonts final : FontTable {
  tounicode::DocumentFontCodeMaps code_maps;
  mutable FontProgramCaches caches;
  mutable DecodeStats stats;
  mutable std::unordered_map<object::ObjectId, FontEntry, ObjectIdHash> entries;
};

// ---- Font loading ---------------------------------------------------------

FontStyle load_font_info(const object::Document& document, const object::Object& font,
                         FontProgramCaches& caches);
// Resource name to "the font is Type0".
std::unordered_map<std::string, bool> font_lookup_helper(const FontResources& fonts);
std::unordered_map<std::string, GlyphWidths> load_font_widths(const object::Document& document,
                                                              const FontResources& fonts,
                                                              FontProgramCaches& caches);
SimpleFontMaps build_simple_font_map(const object::Document& document, const FontResources& fonts,
                                     const tounicode::DocumentFontCodeMaps& document_maps,
                                     FontProgramCaches& caches);
// The code maps of the fonts that carry a ToUnicode stream.
// With `caches`, embedded programs are decoded once for the document.
std::unordered_map<std::string, tounicode::FontCodeMaps> build_font_code_map(
    const object::Document& document, const FontResources& fonts, FontProgramCaches* caches = nullptr);
// Resource name to the factor applied to the font size of its runs.
std::unordered_map<std::string, float> read_font_bbox(const object::Document& document,
                                                      const FontResources& fonts);
// Type3 fonts whose glyphs are drawn upside down.
std::set<std::string> font_resource_helper(const object::Document& document, const FontResources& fonts);
// The object number of the font's embedded TrueType/CFF program (for composite
// fonts only with an identity encoding; else the descendant's own number).
std::optional<std::uint32_t> font_program_object(const object::Document& document,
                                                 const object::Object& font);
// The font carries an embedded program: font_program_object has an answer.
bool embedded_font_file(const object::Document& document, const object::Object& font);
struct GlyphIndexName {
  bool cid = false;  // else a glyph id
  std::uint16_t number = 0;
};
std::optional<GlyphIndexName> parse_glyph_index_name(std::string_view name);
// The object-layer encoding record of a simple font.
std::optional<ObjectEncoding> read_object_encoding(const object::Document& document,
                                                   const object::Object& font);
// All the tables above for one resource dictionary, with the document's maps.
PageFontTables build_page_font_tables(const object::Document& document, const FontResources& fonts,
                                      const DocumentFonts& document_fonts);

// The fonts of a resource dictionary's Font entry, keyed without the slash.
FontResources font_resources(const object::Object& resources);
// A descendant font's CIDToGIDMap is absent or the name Identity.
bool cid_to_gid_map_is_identity(const object::Object& descendant);
// The median CID that a descendant font's W array lists is 65 or more.
bool w_array_cids_look_like_unicode(const object::Object& descendant);
// A page's resource dictionary, inherited through the page tree (null when none).
object::Object page_resources(const object::Object& page);
// The key under which the document's code maps file a font, when it has one.
std::optional<std::uint32_t> document_map_key(const object::Document& document, const object::Object& font);
// The document's code maps keyed by object number, built once after loading.
tounicode::DocumentFontCodeMaps collect_document_font_code_maps(const object::Document& document,
                                                                FontProgramCaches* caches = nullptr);
// build_font_table of the services: the document maps in a DocumentFonts.
std::unique_ptr<FontTable> build_font_table(const object::Document& document);

// Base-font names (as text items carry them) of the fonts whose letters a
// second source in the file bears out: a simple font read through its declared
// encoding (a standard one for a nonsymbolic font, Differences of known glyph
// names), a composite font read through its program's Unicode cmap, or a
// ToUnicode map that agrees with either. Letter statistics cannot tell such
// text (names, codes, formulas) from a substitution, and need not. A name
// that several fonts share is listed only when all of them qualify.
std::set<std::string> fonts_with_corroborated_text(const object::Document& document);
// The DocumentFonts behind a font table, or null for another table (a test's fake).
const DocumentFonts* as_document_fonts(const FontTable& table);

// ---- Shown strings --------------------------------------------------------

// The text of one shown string in the font `font_key`; none when the font cannot decode it.
std::optional<DecodedText> decode_text(std::string_view bytes, std::string_view font_key,
                                       std::optional<std::string_view> base_font,
                                       const PageFontTables& tables);
// decode_text with the base font taken from the tables.
std::optional<std::string> decode_shown_string(std::string_view bytes, std::string_view font_key,
                                               const PageFontTables& tables);

// The tables of one font key, looked up once, so that a run of shown strings
// in that font decodes without a lookup by name per string. It points into
// the PageFontTables it came from and lives no longer than they do.
struct FontDecoder {
  std::string font_key;
  std::optional<std::string> base_font;  // never empty
  const tounicode::FontCodeMaps* page_code_maps = nullptr;
  const tounicode::FontCodeMaps* document_code_maps = nullptr;
  const SimpleFontMap* simple_map = nullptr;
  const ObjectEncoding* encoding = nullptr;
  DecodeStats* stats = nullptr;
  std::uint32_t font_object = 0;
  bool by_reference = false;  // listed in font_objects
  bool two_byte = false;
  bool known_simple = false;
  bool text_font = true;
  bool tex_math_symbols = false;
};
FontDecoder font_decoder(std::string_view font_key, std::optional<std::string_view> base_font,
                         const PageFontTables& tables);
// font_decoder with the base font taken from the tables.
FontDecoder font_decoder(std::string_view font_key, const PageFontTables& tables);
std::optional<DecodedText> decode_text(std::string_view bytes, const FontDecoder& font);
// Horizontal advance in unscaled text space; Tc per code, Tw per byte 0x20.
float string_advance(std::string_view bytes, const GlyphWidths& widths, float font_size, float char_spacing,
                     float word_spacing);
// One or two whole codes, each with an explicit width of 0.
bool is_zero_width_string(std::string_view bytes, const GlyphWidths* widths);
// `key` when it begins "C2_" or "C0_", else `display`.
std::string_view prefer_c_prefixed_name(std::string_view key, std::string_view display);

// ---- Objects, annotations, form fields -------------------------------------

std::optional<object::Object> resolve_dictionary(const object::Document& document,
                                                 const object::Object& value);
std::optional<std::vector<object::Object>> resolve_object_payload(const object::Document& document,
                                                                  const object::Object& value);
using PageNumbers = std::map<object::ObjectId, std::uint32_t>;
// Annotation object to the page that lists it.
PageNumbers collect_annotations(const object::Document& document, const PageNumbers& pages);

struct FormWalk {
  std::set<object::ObjectId> visited;
  std::uint32_t steps = 0;
};
// One text item per filled-in field under `field` (its kids walked iteratively).
void collect_form_fields(const object::Document& document, object::ObjectId field,
                         std::optional<std::string> parent_name, std::uint32_t depth,
                         const PageNumbers& pages, const PageNumbers& annotations, std::vector<TextItem>& out,
                         FormWalk& walk);

}  // namespace pagesift::fonts
