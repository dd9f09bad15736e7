#include "formats/sheets/checkboxes.h"

#include <algorithm>
#include <charconv>

#include "base/log.h"
#include "model/lists.h"
#include "package/relationships.h"
#include "text/unicode.h"

namespace folivex::formats::sheets {

namespace xml = package::xml;
namespace rel = package::relationships;

namespace {

constexpr std::string_view kVmlNs = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kExcelNs = "urn:schemas-microsoft-com:office:excel";
constexpr std::string_view kVmlDrawingRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";

std::optional<std::string_view> unqualified(xml::XmlNode e, std::string_view name) {
  for (const xml::XmlAttribute& a : e.attributes()) {
    if (a.name == name && !a.namespace_uri) return a.value;
  }
  return std::nullopt;
}

template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  T v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '-') return std::nullopt;
  return parse_unsigned<std::uint32_t>(s);
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s.front() == '-') return std::nullopt;
  return parse_unsigned<std::uint64_t>(s);
}

ImportResult<CheckboxMap> read_checkboxes(package::archive::Package& package, std::string_view sheet_path) {
  CheckboxMap out;
  auto rels = rel::read_relationships(package, rel::relationships_part_path(sheet_path));
  if (!rels) return std::unexpected(rels.error());
  std::vector<std::string> paths;
  for (const auto& [id, r] : *rels) {
    if (r.external || r.type_uri != kVmlDrawingRel) continue;
    if (auto p = rel::resolve_part_path(sheet_path, r.target)) paths.push_back(p->path);
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  for (const std::string& path : paths) {
    auto part = package::archive::read_optional_xml_part(package, path);
    if (!part) return std::unexpected(part.error());
    if (!*part) continue;
    std::vector<xml::XmlNode> stack;
    xml::seed_descendants(stack, (*part)->root());
    while (auto n = xml::descendants_next(stack)) {
      if (!n->is(kVmlNs, "shape")) continue;
      auto data = xml::find_child(*n, kExcelNs, "ClientData");
      if (!data) continue;
      if (unqualified(*data, "ObjectType") != std::optional<std::string_view>("Checkbox")) continue;
      if (auto style = unqualified(*n, "style")) {
        std::string s(*style);
        std::erase(s, ' ');
        if (s.find("visibility:hidden") != std::string::npos) continue;
      }
      std::optional<std::uint32_t> row, col;
      if (auto anchor = xml::find_child(*data, kExcelNs, "Anchor")) {
        const std::string t = xml::descendant_text(*anchor);
        std::vector<std::string_view> fields;
        std::string_view rest = t;
        while (fields.size() < 3) {
          const std::size_t comma = rest.find(',');
          fields.push_back(rest.substr(0, comma));
          if (comma == std::string_view::npos) break;
          rest.remove_prefix(comma + 1);
        }
        if (fields.size() == 3) {
          auto a = parse_u32(text::trim(fields[0]));
          auto b = parse_u32(text::trim(fields[1]));
          auto c = parse_u32(text::trim(fields[2]));
          if (a && b && c) col = a, row = c;
        }
      }
      if (!row || !col) {
        ostrel::base::log(ostrel::base::LogLevel::Debug, "folivex::formats::sheet::controls",
                          "skipping a checkbox with no readable anchor");
        continue;
      }
      bool checked = false;
      if (auto c = xml::find_child(*data, kExcelNs, "Checked")) {
        const std::string t = xml::descendant_text(*c);
        const std::string_view v = text::trim(t);
        if (v == "1") {
          checked = true;
        } else if (v != "0") {
          continue;
        }
      }
      std::string label;
      if (auto box = xml::find_child(*n, kVmlNs, "textbox")) {
        label = std::string(
            text::trim(model::collapse_whitespace(model::sanitize_text(xml::descendant_text(*box)))));
      }
      out[cell_key(*row, *col)].push_back(CheckboxControl{std::move(label), checked});
    }
  }
  return out;
}

}  // namespace folivex::formats::sheets
