#include "formats/odf/odf_opener.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <vector>

#include "formats/odf/styles.h"
#include "formats/odf/text.h"
#include "formats/readers.h"
#include "importer/limits.h"
#include "package/archive.h"
#include "package/xml.h"

namespace folivex::formats::odf {

namespace arc = package::archive;
namespace xml = package::xml;

namespace {

constexpr std::string_view kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

bool has_descendant(const xml::XmlTree& tree, std::string_view ns, std::string_view local) {
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, tree.root());
  while (auto n = xml::descendants_next(stack)) {
    if (n->is_element() && n->is(ns, local)) return true;
  }
  return false;
}

}  // namespace

ImportResult<model::Document> read_odf(arc::Package& package) {
  model::Document doc;
  formats::PartBudget parts(doc.warnings);
  // Styles over a limit cost their formatting, not the text.
  auto styles = arc::read_optional_xml_part(package, "styles.xml");
  if (!styles) {
    if (!parts.leave_out("the styles part styles.xml", styles.error()))
      return std::unexpected(styles.error());
    styles = std::optional<xml::XmlTree>();
  }
  // Content nested too deep is cut from the tree, so that the rest converts.
  auto content = arc::read_xml_part_cutting_deep(package, "content.xml");
  if (!content) return std::unexpected(content.error());
  std::optional<xml::XmlNode> doc_content;
  for (xml::XmlNode c : content->root().children()) {
    if (c.is(kOfficeNs, "document-content")) {
      doc_content = c;
      break;
    }
  }
  std::optional<xml::XmlNode> body_node;
  if (doc_content) body_node = xml::find_child(*doc_content, kOfficeNs, "body");
  if (!body_node) return std::unexpected(ImportError::malformed("content.xml", "no office:body"));
  const xml::XmlNode body = *body_node;
  OdfStyleSheet sheet;
  if (*styles) read_odf_styles(sheet, (*styles)->root());
  read_odf_styles(sheet, content->root());
  assets::AssetStore store;
  OdfContext ctx{sheet, package, store, {}, {}, {}, {}, 0, &parts};
  ImportResult<model::Blocks> blocks = model::Blocks{};
  // A text body converts as one unit; sheets and pages are charged as they join.
  bool one_body = false;
  if (auto text = xml::find_child(body, kOfficeNs, "text")) {
    blocks = convert_odf_children(*text, ctx);
    one_body = true;
  } else if (auto sheetdoc = xml::find_child(body, kOfficeNs, "spreadsheet")) {
    blocks = convert_spreadsheet_tables(*sheetdoc, ctx);
  } else if (auto pres = xml::find_child(body, kOfficeNs, "presentation")) {
    blocks = convert_draw_page(*pres, ctx);
  } else {
    return std::unexpected(ImportError::malformed(
        "content.xml", "no recognized office body (text, spreadsheet, or presentation)"));
  }
  if (!blocks) return std::unexpected(blocks.error());
  if (const std::size_t cut = content->cut_count(); cut > 0) {
    const std::string unit = ctx.lists_cut >= cut ? std::string("the deepest part of a list")
                             : cut == 1           ? std::string("content nested too deep")
                                                  : fmt::format("content nested too deep in {} places", cut);
    parts.leave_out(
        unit, ImportError::resource_limit(
                  "max_xml_depth", fmt::format("element nesting exceeds {}", kImportLimits.max_xml_depth)));
  }
  parts.finish();
  doc.blocks = std::move(*blocks);
  doc.notes = std::move(ctx.notes);
  if (one_body) {
    if (auto limit = formats::fit_markdown_budget(doc)) return std::unexpected(std::move(*limit));
  } else {
    parts.charge_notes_markdown(doc.notes);
  }
  doc.assets = store.take_assets();
  return doc;
}

std::expected<model::Document, ImportError> open_odf(std::span<const std::uint8_t> bytes) {
  auto opened = arc::open_package(as_chars(bytes));
  if (!opened) return std::unexpected(opened.error());
  arc::Package& pkg = *opened;
  auto manifest = arc::read_optional_xml_part(pkg, "META-INF/manifest.xml");
  if (!manifest) return std::unexpected(manifest.error());
  if (*manifest && has_descendant(**manifest, kManifestNs, "encryption-data")) {
    return std::unexpected(ImportError::encrypted());
  }
  return read_odf(pkg);
}

}  // namespace folivex::formats::odf
