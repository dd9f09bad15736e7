// OpenDocument styles: the named, automatic and default styles, list styles
// and the outline style of one package, and the questions the body asks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "importer/error.h"
#include "model/lists.h"
#include "model/model.h"
#include "package/xml.h"

namespace folivex::formats::odf {

inline constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
inline constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view kFoNs = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
inline constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
inline constexpr std::string_view kSvgNs = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
inline constexpr std::string_view kFormNs = "urn:oasis:names:tc:opendocument:xmlns:form:1.0";
inline constexpr std::string_view kPresentationNs = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";
inline constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";
inline constexpr std::string_view kMathNs = "http://www.w3.org/1998/Math/MathML";
inline constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

// Bold, italic, strike, code; each kUnset, kOff or kOn.
using InlineStyle = model::StyleFlags;
inline constexpr InlineStyle kUnsetStyle{model::kUnset, model::kUnset, model::kUnset, model::kUnset};

// Each flag of `over` that is set replaces the one of `base`.
InlineStyle merge_over(const InlineStyle& over, const InlineStyle& base);

struct OdfStyleEntry {
  package::xml::XmlNode element;
  std::optional<std::string> parent;  // key of the parent style
};

struct OdfListLevel {
  std::string prefix;
  std::optional<std::string> suffix;
  std::uint64_t start_value = 1;
  std::uint64_t display_levels = 1;
  model::ListNumberStyle number_style = model::kBullet;
  // A bullet of white space alone: the level shows no marker (LibreOffice
  // gives an item's further paragraphs a list of their own with it).
  bool blank_bullet = false;
  // Where the level's text begins (points), when the style says.
  std::optional<double> text_indent;
};

using OdfListStyle = std::array<OdfListLevel, 10>;

struct OdfStyleSheet {
  std::optional<OdfListStyle> outline_style;
  std::unordered_map<std::string, OdfStyleEntry> styles;
  std::unordered_map<std::string, OdfListStyle> list_styles;
  std::unordered_map<std::string, InlineStyle> default_styles;
  // Memo of resolve_style_flags; the only part that changes after loading.
  mutable std::unordered_map<std::string, InlineStyle> resolved;
};

// Family, U+0000, name.
std::string style_key(std::string_view family, std::string_view name);

// Adds the styles of one parsed part (its root's top-level nodes).
void read_odf_styles(OdfStyleSheet& sheet, package::xml::XmlNode part_root);
ImportResult<InlineStyle> resolve_style_flags(const OdfStyleSheet& sheet, std::string_view family,
                                              std::string_view name);
model::ParagraphStyleKind paragraph_style_class(const OdfStyleSheet& sheet, std::string_view name);
OdfListStyle read_list_levels(package::xml::XmlNode style_element);
InlineStyle read_text_properties(package::xml::XmlNode style_element);

// Optional "+", then ASCII digits only; none when empty, malformed or above `max`.
std::optional<std::uint64_t> parse_odf_unsigned(std::string_view text, std::uint64_t max = UINT64_MAX);

// The key in the importer's debug form: quoted, with \0 \" \\ \n \r \t and \u{..}.

}  // namespace folivex::formats::odf
