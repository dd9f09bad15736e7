/*
 * Indexes the styles part by style id and reads single values out of WordprocessingML elements.
 * build_style_map makes the index, and resolve_style_flags then follows its basedOn links from a
 * style to its bases, asking read_toggle at each step. Absent or unreadable values turn into none,
 * unset or 0 instead of an error. The last function picks the package path of a related part and
 * falls back to a default name.
 */
#include "formats/docx/styles.h"

#include <unordered_set>

#include "base/log.h"

namespace folivex::formats::docx {

namespace xml = package::xml;
namespace rel = package::relationships;

std::optional<std::string_view> word_val(xml::XmlNode element) {
  return xml::attribute(element, kWordNs, "val");
}

std::optional<xml::XmlNode> word_child(xml::XmlNode element, std::string_view local) {
  return xml::find_child(element, kWordNs, local);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  // One leading plus is dropped before the empty test, so "+" alone gives none, as does "++5",
  // whose second plus is not a digit.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so v * 10 + d cannot wrap. With max 25 and v 2, digit 5 passes
    // because (25 - 5) / 10 is 2, while digit 6 fails because (25 - 6) / 10 is 1. The unsigned
    // subtraction needs a max of at least 9.
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

model::TriState read_toggle(xml::ChildRange siblings, std::string_view local) {
  for (xml::XmlNode n : siblings) {
    // The first match decides and later siblings of the same name are not looked at.
    if (!n.is(kWordNs, local)) continue;
    const auto v = word_val(n);
    if (!v) return model::kOn;
    if (*v == "0" || *v == "off" || *v == "none" || *v == "false") return model::kOff;
    return model::kOn;
  }
  return model::kUnset;
}

std::uint64_t read_count_value(std::optional<xml::XmlNode> element, std::string_view local) {
  if (!element) return 0;
  const auto child = word_child(*element, local);
  if (!child) return 0;
  const auto v = word_val(*child);
  if (!v) return 0;
  const auto n = parse_unsigned(*v);
  if (!n) return 0;
  // Larger counts are cut to 1000, which bounds the empty cells a table row can be resized by. A
  // number too big for 64 bits fails to parse and has already given 0.
  return std::min<std::uint64_t>(*n, 1000);
}

namespace {

// Strike of run properties: `strike` when on, else `dstrike` when set.
model::TriState strike_toggle(xml::ChildRange props) {
  // An explicit off in `strike` yields to whatever `dstrike` states: off with on gives on, and off
  // with no `dstrike` stays off. Unset is returned only when neither is present, which lets the
  // caller go on to the base style.
  const model::TriState strike = read_toggle(props, "strike");
  if (strike == model::kOn) return strike;
  const model::TriState dstrike = read_toggle(props, "dstrike");
  return dstrike != model::kUnset ? dstrike : strike;
}

}  // namespace

// Word resolves a toggle property inside one style's basedOn chain like any
// other property: the most derived style that states it decides, so a style
// that sets bold off under a bold base is not bold, and one that repeats the
// base's bold stays bold. The toggling happens between style kinds (the
// character style flips what the paragraph gives), which the run reader does.
ImportResult<StyleFlags> resolve_style_flags(const StyleMap& styles, std::string_view id) {
  StyleFlags flags;
  if (styles.empty() || !styles.find(id)) return flags;
  model::TriState bold = model::kUnset, italic = model::kUnset, strike = model::kUnset;
  // The views point at `id` and at strings held in the map, so the map must not change during the
  // walk.
  std::unordered_set<std::string_view> visited;
  std::string_view current = id;
  while (true) {
    if (!visited.insert(current).second) break;  // a cycle is cut where it closes
    // Not null here: the id was looked up before the loop, and a base becomes current only after
    // its own lookup succeeds.
    const StyleEntry* entry = styles.find(current);
    if (const auto rpr = word_child(entry->element, "rPr")) {
      const auto props = rpr->children();
      // Only an unset flag is read, so an off found in a derived style counts as an answer and a
      // base that says on cannot replace it.
      if (bold == model::kUnset) bold = read_toggle(props, "b");
      if (italic == model::kUnset) italic = read_toggle(props, "i");
      if (strike == model::kUnset) strike = strike_toggle(props);
    }
    if (!entry->based_on || !styles.find(*entry->based_on)) break;
    current = *entry->based_on;
  }
  // A flag still unset at the end of the chain becomes false. The document defaults in the map are
  // not consulted here.
  flags.bold = bold == model::kOn;
  flags.italic = italic == model::kOn;
  flags.strike = strike == model::kOn;
  return flags;
}

StyleMap build_style_map(std::optional<xml::XmlNode> root) {
  StyleMap map;
  if (!root) return map;
  std::optional<xml::XmlNode> styles;
  // The given node is the parent of the `styles` element, not that element itself.
  for (xml::XmlNode n : root->children()) {
    if (n.is(kWordNs, "styles")) {
      styles = n;
      break;
    }
  }
  if (!styles) return map;
  for (xml::XmlNode s : styles->children()) {
    if (!s.is(kWordNs, "style")) continue;
    const auto id = xml::attribute(s, kWordNs, "styleId");
    if (!id) continue;
    StyleEntry entry{s, std::nullopt};
    if (const auto based = word_child(s, "basedOn")) {
      // The base is kept as a name and not checked, because it may be defined further down.
      // resolve_style_flags stops when the name is not in the index.
      if (const auto v = word_val(*based)) entry.based_on = std::string(*v);
    }
    // When two styles carry the same id, the later one replaces the earlier.
    map.styles.insert_or_assign(std::string(*id), std::move(entry));
  }
  if (const auto defaults = word_child(*styles, "docDefaults")) {
    if (const auto rpr_default = word_child(*defaults, "rPrDefault")) {
      if (const auto rpr = word_child(*rpr_default, "rPr")) {
        const auto props = rpr->children();
        map.default_bold = read_toggle(props, "b") == model::kOn;
        map.default_italic = read_toggle(props, "i") == model::kOn;
        // Either kind of strike sets the default, so `strike` off with `dstrike` on still gives
        // true.
        map.default_strike =
            read_toggle(props, "strike") == model::kOn || read_toggle(props, "dstrike") == model::kOn;
      }
    }
  }
  return map;
}

std::string load_docx_related_parts(const rel::RelationshipMap& relationships, std::string_view main_part,
                                    std::string_view type_uri, std::string_view default_name) {
  // The default name stands in when no relationship of the type exists. A result is a path only;
  // whether the package holds such a part is not checked here.
  std::string_view target = default_name;
  if (const auto* r = rel::find_relationship_by_type(relationships, type_uri)) target = r->second.target;
  if (auto resolved = rel::resolve_part_path(main_part, target))
    return std::move(resolved->path);
  else
    ostrel::base::log(ostrel::base::LogLevel::Warn, "folivex::formats::docx",
                      "skipping unresolvable related-part target " + std::string(target) + ": " +
                          describe_error(resolved.error()));
  // Reached when the target did not resolve. The default is tried relative to the main part, and
  // if that fails too it is returned as it stands, so the caller gets a path in every case.
  if (auto fallback = rel::resolve_part_path(main_part, default_name)) return std::move(fallback->path);
  return std::string(default_name);
}

}  // namespace folivex::formats::docx
