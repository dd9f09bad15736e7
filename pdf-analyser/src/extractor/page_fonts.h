#pragma once
// The per-font tables that the interpreters read: display name, style,
// widths, size factor and the code-to-text decoding of shown strings.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/fonts.h"
#include "object/document.h"

namespace pagesift::extractor {

struct FontStyle {
  std::optional<std::uint16_t> weight;
  bool italic = false;
  bool bold = false;
  std::uint8_t monospace = 2;
  std::optional<std::uint8_t> bold_source;
};

struct ExtractFont {
  std::string display_name;
  bool two_byte = false;
  bool has_widths = false;
  std::unordered_map<std::uint16_t, std::uint16_t> widths;
  std::uint16_t default_width = 0;
  float width_scale = 0.001f;
  bool glyphs_flipped = false;  // a Type 3 font matrix that turns y over
  std::optional<float> size_factor;
  bool outline = false;
  bool gid_encoded = false;  // glyph identifiers without a text mapping
  FontStyle style;
  std::unordered_map<std::uint32_t, std::string> to_unicode;
  std::map<std::uint8_t, std::string> differences;  // code to text from /Encoding /Differences
  // Vertical writing (a CMap of writing mode 1): each glyph hangs from its
  // vertical origin and the next one stands `vertical_advance` glyph units
  // further along (down the page, so below 0).
  bool vertical = false;
  float vertical_origin = 880;
  float vertical_advance = -1000;
  // Where the embedded program draws the ink of each zero-width
  // right-to-left mark, from the pen, in glyph-space thousandths. A mark
  // glyph usually hangs back over the letter drawn before it; one whose ink
  // lies right of the pen sits on the letter drawn after it.
  struct MarkInk {
    float left = 0, right = 0;
  };
  std::unordered_map<std::uint32_t, MarkInk> mark_ink;
  // A composite font whose embedded CMap mixes one- and two-byte codes: the
  // one-byte ranges (a space of its own, so that word spacing applies).
  std::vector<std::pair<std::uint8_t, std::uint8_t>> one_byte_codes;
};

// A shown string of a font with one-byte codes among its two-byte ones, with
// each one-byte code written as the two-byte code of the same value, as its
// maps file it; none when the font has no such codes.
std::optional<std::string> widen_one_byte_codes(const ExtractFont& font, std::string_view bytes);

// Fonts by resource key; the cache shares fonts by object across the pages
// of one document.
using FontCache = std::map<object::ObjectId, std::shared_ptr<const ExtractFont>>;
using FontMap = std::map<std::string, std::shared_ptr<const ExtractFont>>;

FontMap load_fonts(const object::Object& font_resources, FontCache& cache);

// The fonts of one resource dictionary, with the font stage's tables when the
// document's font table is at hand.
struct FontSet {
  FontMap fonts;
  std::optional<fonts::PageFontTables> tables;
};

FontSet load_font_set(const object::Document* document, const object::Object& font_resources,
                      FontCache& cache, const fonts::DocumentFonts* document_fonts);

// The text of a shown string, or none when the font cannot decode it.
std::optional<std::string> decode_shown_string(std::string_view bytes, const ExtractFont* font);
// The font stage's decoding first; the built-in readings where it has none.
std::optional<std::string> decode_in_set(const FontSet& set, std::string_view key, const ExtractFont* font,
                                         std::string_view bytes);
// The same with the font stage's tables of the key looked up beforehand
// (null when the set has no tables).
std::optional<std::string> decode_in_set(const fonts::FontDecoder* decoder, const ExtractFont* font,
                                         std::string_view bytes);

// Advance in unscaled text space units (Th not applied).
float string_advance(std::string_view bytes, const ExtractFont& font, float size, float tc, float tw);

// A display name with the resource key when that key names a C2_/C0_ font.
std::string prefer_c_prefixed_name(std::string_view key, const std::string& display);

}  // namespace pagesift::extractor
