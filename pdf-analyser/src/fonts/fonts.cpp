#include "fonts/fonts.h"

namespace pagesift::fonts {

FontStyle load_font_info(const object::Document&, const object::Object&, FontProgramCaches&) { return {}; }
std::unordered_map<std::string, bool> font_lookup_helper(const FontResources&) { return {}; }
std::unordered_map<std::string, GlyphWidths> load_font_widths(const object::Document&, const FontResources&,
                                                              FontProgramCaches&) {
  return {};
}
SimpleFontMaps build_simple_font_map(const object::Document&, const FontResources&,
                                     const tounicode::DocumentFontCodeMaps&, FontProgramCaches&) {
  return {};
}
std::unordered_map<std::string, tounicode::FontCodeMaps> build_font_code_map(const object::Document&,
                                                                             const FontResources&) {
  return {};
}
std::unordered_map<std::string, float> read_font_bbox(const object::Document&, const FontResources&) {
  return {};
}
std::set<std::string> font_resource_helper(const object::Document&, const FontResources&) { return {}; }
bool embedded_font_file(const object::Document&, const object::Object&) { return false; }
std::optional<ObjectEncoding> read_object_encoding(const object::Document&, const object::Object&) {
  return std::nullopt;
}
PageFontTables build_page_font_tables(const object::Document&, const FontResources&,
                                      const DocumentFonts& df) {
  PageFontTables t;
  t.document_code_maps = &df.code_maps;
  t.decode_stats = &df.stats;
  return t;
}
tounicode::DocumentFontCodeMaps collect_document_font_code_maps(const object::Document&) { return {}; }
std::unique_ptr<FontTable> build_font_table(const object::Document& document) {
  auto fonts = std::make_unique<DocumentFonts>();
  fonts->code_maps = collect_document_font_code_maps(document);
  return fonts;
}
std::optional<DecodedText> decode_text(std::string_view, std::string_view, std::optional<std::string_view>,
                                       const PageFontTables&) {
  return std::nullopt;
}
std::optional<std::string> decode_shown_string(std::string_view, std::string_view, const PageFontTables&) {
  return std::nullopt;
}
float string_advance(std::string_view, const GlyphWidths&, float, float, float) { return 0; }
bool is_zero_width_string(std::string_view, const GlyphWidths*) { return false; }
std::string_view prefer_c_prefixed_name(std::string_view key, std::string_view display) {
  return key.size() >= 3 && (key.starts_with("C2_") || key.starts_with("C0_")) ? key : display;
}
std::optional<object::Object> resolve_dictionary(const object::Document&, const object::Object&) {
  return std::nullopt;
}
std::optional<std::vector<object::Object>> resolve_object_payload(const object::Document&,
                                                                  const object::Object&) {
  return std::nullopt;
}
PageNumbers collect_annotations(const object::Document&, const PageNumbers&) { return {}; }
void collect_form_fields(const object::Document&, object::ObjectId, std::optional<std::string>, std::uint32_t,
                         const PageNumbers&, const PageNumbers&, std::vector<TextItem>&, FormWalk&) {}
std::optional<std::uint16_t> font_weight_from_name(std::string_view) { return std::nullopt; }
bool font_name_is_bold(std::string_view) { return false; }
bool font_name_is_italic(std::string_view) { return false; }

std::vector<std::pair<std::string, std::array<std::uint32_t, 3>>> DecodeStats::counters() const { return {}; }

}  // namespace pagesift::fonts
