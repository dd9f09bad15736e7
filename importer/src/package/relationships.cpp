#include "package/relationships.h"

#include "package/compound_file.h"

#include <vector>

#include "base/log.h"
#include "package/text.h"
#include "package/xml.h"
#include "text/unicode.h"

namespace folivex::package::relationships {
namespace {

constexpr std::string_view kLogTarget = "folivex::package::relationships";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string relationships_part_path(std::string_view part_path) {
  const std::size_t slash = part_path.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part_path) + ".rels";
  return std::string(part_path.substr(0, slash)) + "/_rels/" + std::string(part_path.substr(slash + 1)) +
         ".rels";
}

ImportResult<RelationshipMap> read_relationships(archive::Package& package, std::string_view rels_path) {
  auto tree = archive::read_optional_xml_part(package, rels_path);
  if (!tree) return std::unexpected(std::move(tree.error()));
  RelationshipMap map;
  if (!*tree) return map;
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, (*tree)->root());
  while (auto node = xml::descendants_next(stack)) {
    if (!node->is(kPackageRelationshipsNs, "Relationship")) continue;
    const auto id = xml::attribute_any_namespace(*node, "Id");
    const auto target = xml::attribute_any_namespace(*node, "Target");
    if (!id || !target) continue;
    Relationship rel;
    rel.target = std::string(*target);
    if (const auto type = xml::attribute_any_namespace(*node, "Type")) {
      auto normal = xml::normalize_strict_namespace(*type);
      rel.type_uri = normal ? std::move(*normal) : std::string(*type);
    }
    if (const auto mode = xml::attribute_any_namespace(*node, "TargetMode")) {
      rel.external = equals_ascii_nocase(*mode, "external");
    }
    map.insert_or_assign(std::string(*id), std::move(rel));
  }
  return map;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return lossy_utf8(bytes);
}

ImportResult<PartReference> resolve_part_path(std::string_view base, std::string_view target) {
  PartReference result;
  if (const std::size_t hash = target.find('#'); hash != std::string_view::npos) {
    result.fragment = percent_decode(target.substr(hash + 1));
    target = target.substr(0, hash);
  }
  if (const std::size_t query = target.find('?'); query != std::string_view::npos) {
    target = target.substr(0, query);
  }
  if (target.empty()) {
    result.path = std::string(base);
    return result;
  }
  std::vector<std::string> segments;
  auto split = [](std::string_view text, auto&& each) {
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = text.find('/', start);
      each(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
  };
  if (!target.starts_with('/')) {
    const std::size_t slash = base.rfind('/');
    if (slash != std::string_view::npos) {
      split(base.substr(0, slash), [&](std::string_view piece) {
        if (!piece.empty()) segments.emplace_back(piece);
      });
    }
  }
  std::optional<ImportError> error;
  split(target, [&](std::string_view piece) {
    if (error || piece.empty() || piece == ".") return;
    if (piece == "..") {
      if (!segments.empty()) segments.pop_back();
      return;
    }
    std::string decoded = percent_decode(piece);
    if (decoded.find_first_of("/\\") != std::string::npos) {
      error = ImportError::malformed("percent-encoded separator in package reference segment " +
                                     std::string(piece));
    } else if (decoded == "." || decoded == "..") {
      error = ImportError::malformed("percent-encoded traversal in package reference segment " +
                                     std::string(piece));
    } else {
      segments.push_back(std::move(decoded));
    }
  });
  if (error) return std::unexpected(std::move(*error));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) result.path += '/';
    result.path += segments[i];
  }
  return result;
}

ImportResult<std::optional<RelatedPart>> read_related_part(archive::Package& package,
                                                           const RelationshipMap& relationships,
                                                           std::string_view base_part, std::string_view id) {
  const auto it = relationships.find(std::string(id));
  if (it == relationships.end() || it->second.external) return std::optional<RelatedPart>();
  auto resolved = resolve_part_path(base_part, it->second.target);
  if (!resolved) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, kLogTarget,
                      "skipping unresolvable relationship target " + it->second.target + ": " +
                          describe_error(resolved.error()));
    return std::optional<RelatedPart>();
  }
  auto bytes = archive::read_optional_part(package, resolved->path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, kLogTarget,
                      "relationship target " + resolved->path + " is missing");
    return std::optional<RelatedPart>();
  }
  return std::optional<RelatedPart>(RelatedPart{std::move(resolved->path), std::move(**bytes)});
}

const RelationshipMap::value_type* find_relationship_by_type(const RelationshipMap& relationships,
                                                             std::string_view type_uri) {
  const RelationshipMap::value_type* best = nullptr;
  for (const auto& entry : relationships) {
    if (entry.second.external || entry.second.type_uri != type_uri) continue;
    // std::string compares bytes as unsigned char, shorter prefix first.
    if (!best || entry.first < best->first) best = &entry;
  }
  return best;
}

std::optional<ImportError> detect_ole_package(std::span<const std::uint8_t> bytes) {
  if (!cfb::has_cfb_signature(bytes)) return std::nullopt;
  if (const auto names = cfb::cfb_root_entry_names(bytes)) {
    for (const std::string& name : *names)
      // Compound-file names compare without case.
      if (text::ascii_iequals(name, "EncryptionInfo") || text::ascii_iequals(name, "EncryptedPackage"))
        return ImportError::encrypted();
  }
  return ImportError::malformed(
      "OLE compound document where an OOXML package was expected (legacy binary format?)");
}

}  // namespace folivex::package::relationships
