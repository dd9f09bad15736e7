#pragma once
// Open Packaging relationships: from a part and a relationship id to the
// bytes of the target part.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "importer/error.h"
#include "package/archive.h"

namespace folivex::package::relationships {

inline constexpr std::string_view kPackageRelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

struct Relationship {
  std::string target;    // as written in the Target attribute
  std::string type_uri;  // Strict form rewritten to Transitional; empty when absent
  bool external = false;
  friend bool operator==(const Relationship&, const Relationship&) = default;
};

// Relationship id to relationship. Unordered: never iterate it for output.
using RelationshipMap = std::unordered_map<std::string, Relationship>;

struct PartReference {
  std::string path;  // package-relative, no leading "/", segments decoded
  std::optional<std::string> fragment;
  friend bool operator==(const PartReference&, const PartReference&) = default;
};

struct RelatedPart {
  std::string path;
  archive::SharedBytes bytes;
};

// "word/document.xml" -> "word/_rels/document.xml.rels"; "" -> "_rels/.rels".
std::string relationships_part_path(std::string_view part_path);

// A missing, unreadable or corrupt relationships part gives an empty map;
// only resource limits are errors.
ImportResult<RelationshipMap> read_relationships(archive::Package& package, std::string_view rels_path);

// Resolves `target` against the directory of `base`. Encoded separators and
// encoded "." / ".." segments are refused.
ImportResult<PartReference> resolve_part_path(std::string_view base, std::string_view target);

// "%XX" escapes decoded; the result is converted to UTF-8 leniently.
std::string percent_decode(std::string_view text);

// The target of an internal relationship, read from the package. Unknown ids,
// external targets, unresolvable and absent targets give none.
ImportResult<std::optional<RelatedPart>> read_related_part(archive::Package& package,
                                                           const RelationshipMap& relationships,
                                                           std::string_view base_part, std::string_view id);

// The internal relationship of that type with the smallest id (byte order),
// as its map entry, or nullptr.
const RelationshipMap::value_type* find_relationship_by_type(const RelationshipMap& relationships,
                                                             std::string_view type_uri);

// For bytes that a caller expected to be a ZIP package: nothing unless they
// start with the compound-file signature; then Encrypted when the compound
// file holds an "EncryptionInfo" or "EncryptedPackage" stream, else Malformed
// (a legacy binary document, or an unreadable compound file).
std::optional<ImportError> detect_ole_package(std::span<const std::uint8_t> bytes);

}  // namespace folivex::package::relationships
