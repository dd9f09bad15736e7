#include "entry/unconverted.h"

#include <string_view>
#include <vector>

#include "package/archive.h"
#include "package/relationships.h"
#include "package/xml.h"
#include "text/unicode.h"

namespace folivex::entry {

namespace arc = package::archive;
namespace rels = package::relationships;
namespace xml = package::xml;

namespace {

constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

// Office Open XML parts hold a reader's text in "t" elements (w:t, a:t and
// the spreadsheet's t); field codes and other markup are not text.
bool holds_run_text(xml::XmlNode root) {
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, root);
  while (auto n = xml::descendants_next(stack)) {
    if (n->is_element() && n->name() == "t" && !text::is_blank(xml::descendant_text(*n))) return true;
  }
  return false;
}

// Some element named `local` in `ns` below `root` holds text.
bool holds_element_text(xml::XmlNode root, std::string_view ns,
                        std::initializer_list<std::string_view> locals) {
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, root);
  while (auto n = xml::descendants_next(stack)) {
    if (!n->is_element()) continue;
    for (std::string_view local : locals) {
      if (n->is(ns, local) && !text::is_blank(xml::descendant_text(*n))) return true;
    }
  }
  return false;
}

bool part_holds_run_text(arc::Package& package, const std::string& path) {
  auto tree = arc::read_optional_xml_part(package, path);
  return tree && *tree && holds_run_text((*tree)->root());
}

bool ends_with_type(const rels::Relationship& r, std::string_view kind) {
  return !r.external && r.type_uri.ends_with(kind);
}

struct Holders {
  bool furniture = false;  // page headers and footers
  bool text_boxes = false;
  bool comments = false;
};

// The targets of `part`'s internal relationships of a type ending in `kind`.
std::vector<std::string> related(arc::Package& package, const std::string& part, std::string_view kind) {
  std::vector<std::string> out;
  auto map = rels::read_relationships(package, rels::relationships_part_path(part));
  if (!map) return out;
  for (const auto& [id, r] : *map) {
    if (!ends_with_type(r, kind)) continue;
    if (auto ref = rels::resolve_part_path(part, r.target)) out.push_back(ref->path);
  }
  return out;
}

void office_open_holders(arc::Package& package, Holders& h) {
  auto root = rels::read_relationships(package, "_rels/.rels");
  if (!root) return;
  const auto* main = rels::find_relationship_by_type(*root, "/officeDocument");
  if (main == nullptr) {
    for (const auto& entry : *root) {
      if (ends_with_type(entry.second, "/officeDocument")) main = &entry;
    }
  }
  if (main == nullptr) return;
  auto main_ref = rels::resolve_part_path("", main->second.target);
  if (!main_ref) return;
  const std::string& part = main_ref->path;
  for (std::string_view kind : {"/header", "/footer"}) {
    for (const std::string& p : related(package, part, kind))
      h.furniture = h.furniture || part_holds_run_text(package, p);
  }
  for (const std::string& p : related(package, part, "/comments"))
    h.comments = h.comments || part_holds_run_text(package, p);
  // A workbook's sheets keep text boxes in their drawings, notes in comments.
  for (const std::string& sheet : related(package, part, "/worksheet")) {
    for (const std::string& p : related(package, sheet, "/drawing"))
      h.text_boxes = h.text_boxes || part_holds_run_text(package, p);
    for (const std::string& p : related(package, sheet, "/comments"))
      h.comments = h.comments || part_holds_run_text(package, p);
  }
}

void open_document_holders(arc::Package& package, Holders& h) {
  if (auto styles = arc::read_optional_xml_part(package, "styles.xml"); styles && *styles) {
    h.furniture = holds_element_text(
        (*styles)->root(), kStyleNs,
        {"header", "footer", "header-left", "footer-left", "header-first", "footer-first"});
  }
  if (auto content = arc::read_optional_xml_part(package, "content.xml"); content && *content) {
    h.comments = holds_element_text((*content)->root(), kOfficeNs, {"annotation"});
  }
}

}  // namespace

std::optional<std::string> unconverted_text(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') return std::nullopt;
  auto package =
      arc::open_package(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!package) return std::nullopt;
  Holders h;
  office_open_holders(*package, h);
  if (!h.furniture && !h.text_boxes && !h.comments) open_document_holders(*package, h);
  std::vector<std::string_view> where;
  if (h.furniture) where.push_back("page headers and footers");
  if (h.text_boxes) where.push_back("text boxes");
  if (h.comments) where.push_back("comments");
  if (where.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < where.size(); ++i) {
    if (i > 0) list += i + 1 == where.size() ? " and " : ", ";
    list += where[i];
  }
  return "its body holds no text; the text in its " + list + " is not converted";
}

}  // namespace folivex::entry
