/*
 * Looks for text outside a document's body and, when it finds some, returns the error that
 * formats::empty_body builds from the findings. RTF, told by its opening characters, goes through
 * a single scan of its groups. A package is searched by following relationships, then by
 * OpenDocument part names if that set no flag. Both roads set flags in one shared Holders value,
 * and no flag set means no result. A part or relationship list that cannot be read counts as
 * holding no text, so it does not become an error of its own.
 */
#include "entry/unconverted.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "formats/readers.h"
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
    // The first match ends the walk. A run of blanks alone does not count, so a header holding
    // just spaces is not reported.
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
    // An element without the display attribute counts as shown; just the exact value "false" hides
    // it.
    for (std::string_view local : locals) {
      // A header or footer switched off (style:display="false") shows nothing.
      if (!n->is(ns, local) || xml::attribute(*n, kStyleNs, "display").value_or("") == "false") continue;
      if (!text::is_blank(xml::descendant_text(*n))) return true;
    }
  }
  return false;
}

bool part_holds_run_text(arc::Package& package, const std::string& path) {
  auto tree = arc::read_optional_xml_part(package, path);
  return tree && *tree && holds_run_text((*tree)->root());
}

// Matching the end of the URI accepts both the transitional and strict forms of a type, which
// differ before the last segment. The slash in `kind` makes that segment match whole. External
// targets are left out because they name no part of this package.
bool ends_with_type(const rels::Relationship& r, std::string_view kind) {
  return !r.external && r.type_uri.ends_with(kind);
}

using Holders = formats::UnconvertedText;

// The targets of `part`'s internal relationships of a type ending in `kind`.
std::vector<std::string> related(arc::Package& package, const std::string& part, std::string_view kind) {
  std::vector<std::string> out;
  auto map = rels::read_relationships(package, rels::relationships_part_path(part));
  if (!map) return out;
  for (const auto& [id, r] : *map) {
    if (!ends_with_type(r, kind)) continue;
    // Targets are relative to the part that owns them: "header1.xml" in "word/document.xml" means
    // "word/header1.xml". One that does not resolve is skipped.
    if (auto ref = rels::resolve_part_path(part, r.target)) out.push_back(ref->path);
  }
  return out;
}

void office_open_holders(arc::Package& package, Holders& h) {
  auto root = rels::read_relationships(package, "_rels/.rels");
  if (!root) return;
  const auto* main = rels::find_relationship_by_type(*root, "/officeDocument");
  // The suffix scan is a fallback for when the lookup by type finds nothing. It has no break, so
  // the last match in map order wins.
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
    // The flag is tested before the part is read, so once one holder has text the remaining ones
    // are not opened.
    for (const std::string& p : related(package, part, kind))
      h.furniture = h.furniture || part_holds_run_text(package, p);
  }
  for (const std::string& p : related(package, part, "/comments"))
    h.comments = h.comments || part_holds_run_text(package, p);
  // A workbook's sheets keep text boxes in their drawings, notes in comments.
  for (const std::string& sheet : related(package, part, "/worksheet")) {
    // These relationships belong to the sheet, not the workbook, so the sheet's path is the
    // source. A main part without worksheets gives an empty list, and no test of the format is
    // needed.
    for (const std::string& p : related(package, sheet, "/drawing"))
      h.text_boxes = h.text_boxes || part_holds_run_text(package, p);
    for (const std::string& p : related(package, sheet, "/comments"))
      h.comments = h.comments || part_holds_run_text(package, p);
  }
}

// Assigns the flags instead of adding to them, which loses nothing because the caller runs this
// while none is set.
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

// What an RTF group holds for this scan: ordinary text, a page header or
// footer, a comment, or something that is no text (fonts, pictures, fields'
// instructions and other "\*" destinations).
enum class RtfGroup : std::uint8_t { Text, Furniture, Comment, Skipped };

// One pass over the RTF text with an explicit group stack: a text character
// inside a header or footer group, or inside a comment, marks it.
void rtf_holders(std::string_view s, Holders& h) {
  // The bottom entry is never popped, so groups.back() stays valid even when the text has surplus
  // closing braces.
  std::vector<RtfGroup> groups{RtfGroup::Text};
  bool starred = false;  // "\*" opened the current group's destination
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto seen = [&](RtfGroup g) {
    if (g == RtfGroup::Furniture) h.furniture = true;
    if (g == RtfGroup::Comment) h.comments = true;
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '{' || c == '}') {
      if (c == '{') {
        // A nested group starts with its parent's kind, so in {\header {\b Title}} the inner text
        // still counts as furniture. Popping restores the parent's kind.
        groups.push_back(groups.back());
      } else if (groups.size() > 1) {
        groups.pop_back();
      }
      starred = false;
      ++i;
      continue;
    }
    if (c != '\\') {
      if (c != '\r' && c != '\n' && c != ' ' && c != '\t') seen(groups.back());
      ++i;
      continue;
    }
    if (i + 1 >= s.size()) break;
    const char n = s[i + 1];
    if (!letter(n)) {
      if (n == '*') {
        starred = true;
      } else if (n == '\'' || n == '{' || n == '}' || n == '\\' || n == '~') {
        seen(groups.back());
      }
      // A hex-coded character such as \'e9 takes four characters, the other symbols two.
      i += n == '\'' ? 4 : 2;
      continue;
    }
    std::size_t k = i + 1;
    while (k < s.size() && letter(s[k])) ++k;
    const std::string_view word = s.substr(i + 1, k - i - 1);
    std::size_t end = k;
    if (end < s.size() && s[end] == '-') ++end;
    std::uint64_t param = 0;
    // Capping at the text's length on each digit prevents overflow: in a text of 100 characters,
    // 99999 goes 9, 99, 100, 100, 100.
    for (; end < s.size() && s[end] >= '0' && s[end] <= '9'; ++end)
      param = std::min<std::uint64_t>(param * 10 + static_cast<unsigned>(s[end] - '0'), s.size());
    // One space after a control word is its delimiter and not text, so it is consumed here.
    i = end < s.size() && s[end] == ' ' ? end + 1 : end;
    // Raw binary data may contain braces and backslashes, so it is jumped over before it can
    // disturb the group stack.
    if (word == "bin") {
      i = std::min<std::uint64_t>(s.size(), i + param);
      continue;
    }
    RtfGroup& g = groups.back();
    // A skipped group stays skipped, whatever words follow in it.
    if (g == RtfGroup::Skipped) continue;
    if (word == "header" || word == "footer" || word == "headerl" || word == "headerr" || word == "headerf" ||
        word == "footerl" || word == "footerr" || word == "footerf") {
      g = RtfGroup::Furniture;
    } else if (word == "annotation") {
      // Tested before `starred`, so {\*\annotation ...} is a comment and not a skipped
      // destination.
      g = RtfGroup::Comment;
    } else if (starred || word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
               word == "pict" || word == "object" || word == "listtable" || word == "listoverridetable") {
      g = RtfGroup::Skipped;
    }
    starred = false;
  }
}

}  // namespace

std::optional<ImportError> unconverted_text(std::span<const std::uint8_t> bytes) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Holders h;
  if (s.starts_with("{\\rtf")) {
    rtf_holders(s, h);
  } else {
    if (!s.starts_with("PK")) return std::nullopt;
    auto package = arc::open_package(s);
    if (!package) return std::nullopt;
    office_open_holders(*package, h);
    // The OpenDocument search runs just when the relationships led to no text, as in a package
    // that has no "_rels/.rels".
    if (!h.any()) open_document_holders(*package, h);
  }
  if (!h.any()) return std::nullopt;
  return formats::empty_body(h);
}

}  // namespace folivex::entry
