#include "formats/odf/odf_opener.h"

#include <optional>
#include <string_view>
#include <vector>

#include "formats/readers.h"
#include "package/archive.h"
#include "package/xml.h"

namespace folivex::formats::odf {

namespace arc = package::archive;
namespace xml = package::xml;

namespace {

constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

bool has_descendant(const xml::XmlTree& tree, std::string_view ns, std::string_view local) {
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, tree.root());
  while (auto n = xml::descendants_next(stack)) {
    if (n->is_element() && n->is(ns, local)) return true;
  }
  return false;
}

}  // namespace

std::expected<model::Document, ImportError> open_odf(std::span<const std::uint8_t> bytes) {
  auto opened = arc::open_package(as_chars(bytes));
  if (!opened) return std::unexpected(opened.error());
  arc::Package& pkg = *opened;
  auto manifest = arc::read_optional_xml_part(pkg, "META-INF/manifest.xml");
  if (!manifest) return std::unexpected(manifest.error());
  if (*manifest && has_descendant(**manifest, kManifestNs, "encryption-data")) {
    return std::unexpected(ImportError::encrypted());
  }
  auto styles = arc::read_optional_xml_part(pkg, "styles.xml");
  if (!styles) return std::unexpected(styles.error());
  auto content = arc::read_xml_part(pkg, "content.xml");
  if (!content) return std::unexpected(content.error());
  std::optional<xml::XmlNode> doc_content;
  for (xml::XmlNode c : content->root().children()) {
    if (c.is(kOfficeNs, "document-content")) {
      doc_content = c;
      break;
    }
  }
  std::optional<xml::XmlNode> body;
  if (doc_content) body = xml::find_child(*doc_content, kOfficeNs, "body");
  if (!body) return std::unexpected(ImportError::malformed("content.xml", "no office:body"));
  if (!xml::find_child(*body, kOfficeNs, "text") && !xml::find_child(*body, kOfficeNs, "spreadsheet") &&
      !xml::find_child(*body, kOfficeNs, "presentation")) {
    return std::unexpected(ImportError::malformed(
        "content.xml", "no recognized office body (text, spreadsheet, or presentation)"));
  }
  return std::unexpected(no_reader("OpenDocument"));
}

}  // namespace folivex::formats::odf
