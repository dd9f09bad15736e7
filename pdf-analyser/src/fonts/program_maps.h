#pragma once
// Code maps read from embedded TrueType/OpenType programs.
#include <optional>
#include <string_view>

#include "fonts/fonts.h"
#include "tounicode/cmap.h"

namespace pagesift::fonts {

// Glyph id to text, for composite fonts whose CIDs are glyph ids.
std::optional<tounicode::ToUnicodeCMap> map_from_truetype_program(std::string_view bytes);
// One-byte code to text of a simple TrueType font, through its cmap subtables.
std::optional<tounicode::ToUnicodeCMap> simple_font_program_map(std::string_view bytes);

// Glyph id to text of a TrueType program without cmap and glyph names whose
// widths show the standard Macintosh glyph order.
std::optional<tounicode::ToUnicodeCMap> map_from_mac_glyph_order(std::string_view bytes);
// The codes of a Type 3 font whose glyph procedures paint nothing (a
// spacer beside a ligature, a space): drawn, they show no text.
std::set<std::uint8_t> blank_type3_codes(const object::Document& document, const object::Object& font,
                                         FontProgramCaches& caches);
// One-byte codes of a symbolic TrueType font whose glyphs draw nothing but advance.
std::set<std::uint8_t> blank_glyph_codes(const object::Document& document, const object::Object& font,
                                         FontProgramCaches& caches);
// The texts that the embedded program gives the glyph names of Differences entries.
std::map<std::uint8_t, std::string> resolve_program_glyph_names(
    const object::Document& document, const object::Object& font,
    const std::vector<std::pair<std::uint8_t, std::string>>& pairs, FontProgramCaches& caches);

// The built-in encoding of a bare CFF program (a Type1C font file).
std::optional<Type1Encoding> parse_cff_encoding(std::string_view bytes);

}  // namespace pagesift::fonts
