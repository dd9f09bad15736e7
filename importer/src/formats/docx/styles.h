// Word style sheet: the style index with its basedOn links, the toggle and
// count readers of WordprocessingML properties, and the related parts of the
// main document part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "importer/error.h"
#include "model/model.h"
#include "package/relationships.h"
#include "package/xml.h"

namespace folivex::formats::docx {

inline constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view kStylesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::string_view kNumberingRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr std::string_view kFootnotesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
inline constexpr std::string_view kEndnotesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";

struct StyleEntry {
  package::xml::XmlNode element;
  std::optional<std::string> based_on;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Borrows the parsed styles part, which must outlive it.
struct StyleMap {
  std::unordered_map<std::string, StyleEntry, StringHash, std::equal_to<>> styles;
  bool default_bold = false;
  bool default_italic = false;
  bool default_strike = false;

  const StyleEntry* find(std::string_view id) const {
    auto it = styles.find(id);
    return it == styles.end() ? nullptr : &it->second;
  }
  bool empty() const { return styles.empty(); }
};

struct StyleFlags {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  friend bool operator==(const StyleFlags&, const StyleFlags&) = default;
};

// The `val` of an element (WordprocessingML namespace, else unqualified).
std::optional<std::string_view> word_val(package::xml::XmlNode element);
std::optional<package::xml::XmlNode> word_child(package::xml::XmlNode element, std::string_view local);

// First sibling element of that name: unset when absent, on without `val`,
// off for "0", "off", "none", "false", on for anything else.
model::TriState read_toggle(package::xml::ChildRange siblings, std::string_view local);
// A child's `val` as a count 0..1000; 0 when absent or unreadable.
std::uint64_t read_count_value(std::optional<package::xml::XmlNode> element, std::string_view local);

// Unsigned decimal with an optional "+"; none when unreadable or over `max`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max = UINT64_MAX);

// Bold, italic and strike that a style passes on through its basedOn chain
// (a chain that loops is cut where it closes).
ImportResult<StyleFlags> resolve_style_flags(const StyleMap& styles, std::string_view id);

// Builds the index and the document defaults from the styles part's root.
StyleMap build_style_map(std::optional<package::xml::XmlNode> root);

// Package path of the part that the main part relates to by that type.
std::string load_docx_related_parts(const package::relationships::RelationshipMap& relationships,
                                    std::string_view main_part, std::string_view type_uri,
                                    std::string_view default_name);

}  // namespace folivex::formats::docx
