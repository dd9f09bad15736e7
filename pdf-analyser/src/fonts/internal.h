#pragma once
// Helpers the font stage's files share.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/fonts.h"
#include "tounicode/cmap.h"

namespace pagesift::fonts {

// Every font-stream decode is bounded.
inline constexpr std::size_t kFontStreamLimit = 64U << 20;
// Embedded programs read for code maps.
inline constexpr std::size_t kProgramByteLimit = 8'388'608;

inline bool is_direct(const object::Object& o) { return !o.reference().has_value(); }
// A name's text without its slash, when the object is a name.
std::optional<std::string> name_text(const object::Object& o);
// The name when it is held directly (not through a reference).
std::optional<std::string> direct_name(const object::Object& o);
std::string lossy(std::string_view bytes);
// A stream's decoded bytes (bounded); none on failure.
std::optional<std::string> stream_bytes(const object::Object& stream, std::size_t limit = kFontStreamLimit);
// The decoded stream of object `id` (bounded like stream_bytes), kept in
// `caches` when given; null when it does not decode.
std::shared_ptr<const std::string> program_stream_bytes(const object::Document& document, object::ObjectId id,
                                                        FontProgramCaches* caches);
std::optional<object::Object> descendant_font(const object::Document& document, const object::Object& font);
std::optional<object::Object> font_descriptor(const object::Document& document, const object::Object& font);
// The code-to-CID map of a Type0 font's /Encoding; none when it cannot be read.
std::optional<tounicode::CidCMap> cid_encoding_cmap(const object::Document& document,
                                                    const object::Object& font);

// Base encodings by name: 0-3, else kNoEncoding.
EncodingId base_encoding_from_name(std::string_view name);
EncodingId builtin_symbol_encoding(const object::Document& document, const object::Object& font);
std::optional<std::string> font_encoding_name(const object::Document& document, const object::Object& font);

struct EncodingDifferences {
  std::vector<std::uint8_t> index_named_codes;
  std::vector<std::pair<std::uint8_t, std::string>> index_named_glyphs;
  std::map<std::uint8_t, char32_t> chars;
  std::map<std::uint8_t, std::string> names;
  std::map<std::uint8_t, std::string> unmapped_names;
  std::set<std::uint8_t> named_codes;
  std::map<std::uint8_t, std::string> texts;
  EncodingId base_encoding = kNoEncoding;
};
std::optional<EncodingDifferences> read_encoding_dictionary(const object::Document& document,
                                                            const object::Object& font);
std::optional<char32_t> font_specific_glyph_unicode(std::string_view glyph,
                                                    std::optional<std::string_view> base_font);
// Adds the readings of an embedded Type 1 program's built-in encoding.
void apply_type1_builtin_encoding(const object::Document& document, const object::Object& font,
                                  FontProgramCaches& caches, EncodingId& base_encoding,
                                  std::map<std::uint8_t, char32_t>& chars,
                                  std::map<std::uint8_t, std::string>& texts,
                                  std::set<std::uint8_t>& named_codes);
std::optional<Type1Encoding> parse_type1_encoding(std::string_view program);

// Drains `source` into the one-character and longer-text maps (empty texts dropped).
void merge_code_texts(std::map<std::uint8_t, std::string> source, std::map<std::uint8_t, char32_t>& single,
                      std::map<std::uint8_t, std::string>& multi);

// The Windows-1252 character of a byte 0x80-0x9F, or 0 when it has none.
char32_t windows_1252_upper(std::uint8_t b);
bool text_is_code_identity(std::uint8_t code, std::string_view text);
void append_decoded_glyph_text(std::string& out, std::string_view glyph);
bool is_invisible_program_text(const SimpleFontMap* map, std::uint8_t code, std::string_view text);
std::int32_t english_text_score(std::string_view text);

// An integer entry in 0..65535.
std::optional<std::uint16_t> dict_u16(const object::Object& dictionary, std::string_view key);
// Distinct one-character candidate texts at U+00AA or above, alphabetic, that
// the CMap also gives.
std::size_t count_letters_seen_in_cmap(const std::set<std::string>& texts,
                                       const std::map<std::uint8_t, std::string>& candidates);
// Accepted corrections of a Type 1 font's ToUnicode map by its Differences
// (an empty text: the code shows nothing); empty when the evidence is weak.
std::map<std::uint8_t, std::string> tounicode_overrides(const object::Document& document,
                                                        const object::Object& font,
                                                        const EncodingDifferences& diffs,
                                                        const tounicode::ToUnicodeCMap& cmap);

}  // namespace pagesift::fonts
