/*
 * Turns the style elements of OpenDocument parts into lookup tables and answers questions about
 * them. read_odf_styles fills the sheet: a named style is kept as its XML node and a parent key,
 * while default, list and outline styles are reduced to values at once. resolve_style_flags and
 * paragraph_style_class later follow the parent keys upwards, the first to merge text flags, the
 * second to find a name the model recognises. Resolved flags are memoised in the sheet and loading
 * does not clear them, so the parts must be read before the first resolve.
 */
#include "formats/odf/styles.h"

#include <charconv>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "text/unicode.h"

namespace folivex::formats::odf {

namespace xml = package::xml;
using model::kOff;
using model::kOn;
using model::kUnset;

// A kOff in `over` counts as set, so a child style can switch off its parent's bold; only kUnset
// lets the base value through.
InlineStyle merge_over(const InlineStyle& over, const InlineStyle& base) {
  InlineStyle out = base;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (over[i] != kUnset) out[i] = over[i];
  }
  return out;
}

std::string style_key(std::string_view family, std::string_view name) {
  std::string key;
  key.reserve(family.size() + 1 + name.size());
  key += family;
  // Appended as a char, since a "\0" literal would add nothing. XML text cannot hold U+0000, so
  // the pairs ("ab", "c") and ("a", "bc") get different keys.
  key += '\0';
  key += name;
  return key;
}

std::optional<std::uint64_t> parse_odf_unsigned(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently: v * 10 + d fits
    // in 64 bits exactly when v is at most (UINT64_MAX - d) / 10.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (v > max) return std::nullopt;
  return v;
}

// A flag whose attribute is absent stays kUnset, so that merge_over can inherit it. The code flag
// at index 3 is never set here.
InlineStyle read_text_properties(xml::XmlNode style_element) {
  InlineStyle out = kUnsetStyle;
  for (xml::XmlNode c : style_element.children()) {
    if (!c.is(kStyleNs, "text-properties")) continue;
    if (auto w = xml::attribute(c, kFoNs, "font-weight")) {
      // The weight is a word or a number: "bold" and "700" give kOn, "400" gives kOff, and a word
      // such as "normal" fails to parse and gives kOff as well.
      bool bold = *w == "bold";
      if (!bold) {
        auto n = parse_odf_unsigned(*w, 4294967295ULL);
        bold = n && *n >= 600;
      }
      out[0] = bold ? kOn : kOff;
    }
    if (auto s = xml::attribute(c, kFoNs, "font-style")) {
      out[1] = (*s == "italic" || *s == "oblique") ? kOn : kOff;
    }
    if (auto s = xml::attribute(c, kStyleNs, "text-line-through-style")) {
      out[2] = *s == "none" ? kOff : kOn;
    }
    // Only the first text-properties element counts.
    break;
  }
  return out;
}

namespace {

// A length in points ("0.5in", "1.27cm", "12pt"); none for other forms.
std::optional<double> length_in_points(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc()) return std::nullopt;
  // The unit must follow the number directly: "1.27cm" splits into 1.27 and "cm", and 1.27 * 72 /
  // 2.54 is 36 points. A bare "0" has an empty unit and gives none.
  const std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
  if (unit == "pt") return v;
  if (unit == "in") return v * 72;
  if (unit == "cm") return v * 72 / 2.54;
  if (unit == "mm") return v * 72 / 25.4;
  if (unit == "pc") return v * 12;
  if (unit == "px") return v * 0.75;
  return std::nullopt;
}

// The start of a level's text: its margin where the label is aligned, else
// the space before the label and the label's width.
std::optional<double> level_text_indent(xml::XmlNode level_style) {
  for (xml::XmlNode props : level_style.children()) {
    if (!props.is(kStyleNs, "list-level-properties")) continue;
    for (xml::XmlNode a : props.children()) {
      if (!a.is(kStyleNs, "list-level-label-alignment")) continue;
      // A margin on the alignment element decides even when its length is unreadable; the result
      // is then none, without trying the label's space and width.
      if (auto m = xml::attribute(a, kFoNs, "margin-left")) return length_in_points(*m);
    }
    // A missing attribute counts as zero, so a level with neither gives an indent of 0, not none.
    const auto before = length_in_points(xml::attribute(props, kTextNs, "space-before").value_or("0pt"));
    const auto width = length_in_points(xml::attribute(props, kTextNs, "min-label-width").value_or("0pt"));
    if (before && width) return *before + *width;
  }
  return std::nullopt;
}

}  // namespace

OdfListStyle read_list_levels(xml::XmlNode style_element) {
  // A level the style leaves out is numbered "1.", as LibreOffice shows it
  // (a nested list whose own style defines only its first level).
  OdfListStyle levels{};
  const bool outline = style_element.is(kTextNs, "outline-style");
  // An outline style is not seeded: a level it leaves out keeps the struct's defaults, kBullet
  // with no suffix.
  if (!outline) {
    for (OdfListLevel& L : levels) {
      L.number_style = model::kDecimal;
      L.suffix = ".";
    }
  }
  for (xml::XmlNode c : style_element.children()) {
    if (!c.is_element()) continue;
    auto lv_text = xml::attribute(c, kTextNs, "level");
    if (!lv_text) continue;
    auto lv = parse_odf_unsigned(*lv_text);
    // Levels 1 to 10 map to indexes 0 to 9, so this check must come before the array is indexed.
    if (!lv || *lv < 1 || *lv > 10) continue;
    if (!c.is(kTextNs, "list-level-style-number") && !c.is(kTextNs, "outline-level-style")) {
      // Whatever else the text namespace offers as a level is taken as a bullet, not just the
      // bullet element itself.
      if (c.namespace_uri() != kTextNs) continue;
      OdfListLevel bullet;
      if (c.is(kTextNs, "list-level-style-bullet")) {
        const auto ch = xml::attribute(c, kTextNs, "bullet-char");
        bullet.blank_bullet = ch && text::is_blank(*ch);
      }
      bullet.text_indent = level_text_indent(c);
      // Replaces the whole level, so the seeded decimal style and "." suffix go with it.
      levels[*lv - 1] = bullet;
      continue;
    }
    OdfListLevel& L = levels[*lv - 1];
    auto fmt = xml::attribute(c, kStyleNs, "num-format");
    if (!fmt) {
      // Absent and empty differ: without the attribute the level is decimal, while an empty format
      // asks for no number and becomes kBullet.
      L.number_style = model::kDecimal;
    } else if (fmt->empty()) {
      L.number_style = model::kBullet;
    } else if (*fmt == "a") {
      L.number_style = model::kLowerLetter;
    } else if (*fmt == "A") {
      L.number_style = model::kUpperLetter;
    } else if (*fmt == "i") {
      L.number_style = model::kLowerRoman;
    } else if (*fmt == "I") {
      L.number_style = model::kUpperRoman;
    } else {
      L.number_style = model::kDecimal;
    }
    L.start_value = 1;
    if (auto sv = xml::attribute(c, kTextNs, "start-value")) {
      // An unreadable start value leaves the 1 set above; a larger one is capped at 4294967295.
      if (auto n = parse_odf_unsigned(*sv)) L.start_value = std::min<std::uint64_t>(*n, 4294967295ULL);
    }
    L.prefix = std::string(xml::attribute(c, kStyleNs, "num-prefix").value_or(""));
    if (auto s = xml::attribute(c, kStyleNs, "num-suffix")) {
      L.suffix = std::string(*s);
    } else {
      // The seeded "." is meant for levels the style leaves out, so a level defined without a
      // suffix must clear it.
      L.suffix.reset();
    }
    L.display_levels = 1;
    if (auto d = xml::attribute(c, kTextNs, "display-levels")) {
      if (auto n = parse_odf_unsigned(*d)) L.display_levels = *n;
    }
    L.text_indent = level_text_indent(c);
  }
  return levels;
}

// May be called for several parts on one sheet. A style with the same family and name replaces the
// earlier one, and a later outline style replaces the former.
void read_odf_styles(OdfStyleSheet& sheet, xml::XmlNode part_root) {
  for (xml::XmlNode top : part_root.children()) {
    if (!top.is_element()) continue;
    for (xml::XmlNode group : top.children()) {
      if (!group.is(kOfficeNs, "automatic-styles") && !group.is(kOfficeNs, "styles")) continue;
      for (xml::XmlNode s : group.children()) {
        if (s.is(kStyleNs, "style")) {
          auto name = xml::attribute(s, kStyleNs, "name");
          if (!name) continue;
          const std::string_view family = xml::attribute(s, kStyleNs, "family").value_or("");
          // The text properties are not read here but when the style is resolved. The parent key
          // below takes the child's family, so inheritance stays within one family.
          OdfStyleEntry entry{s, std::nullopt};
          // AbiWord names a style as its own parent; that is no parent at all.
          if (auto p = xml::attribute(s, kStyleNs, "parent-style-name"); p && *p != *name)
            entry.parent = style_key(family, *p);
          sheet.styles.insert_or_assign(style_key(family, *name), std::move(entry));
        } else if (s.is(kStyleNs, "default-style")) {
          auto family = xml::attribute(s, kStyleNs, "family");
          if (!family) continue;
          sheet.default_styles.insert_or_assign(std::string(*family), read_text_properties(s));
        } else if (s.is(kTextNs, "list-style")) {
          auto name = xml::attribute(s, kStyleNs, "name");
          if (!name) continue;
          sheet.list_styles.insert_or_assign(std::string(*name), read_list_levels(s));
        } else if (s.is(kTextNs, "outline-style")) {
          sheet.outline_style = read_list_levels(s);
        }
      }
    }
  }
}

namespace {

// The key's family and name in words, for a message a user reads.
std::string describe_style_key(std::string_view key) {
  // A key of "paragraph", U+0000 and "P1" is described as paragraph style "P1"; an empty family
  // leaves out the leading word.
  const auto sep = key.find('\0');
  if (sep == std::string_view::npos) return "style " + debug_quoted(key);
  const std::string_view family = key.substr(0, sep);
  return (family.empty() ? std::string() : std::string(family) + " ") + "style " +
         debug_quoted(key.substr(sep + 1));
}

}  // namespace

ImportResult<InlineStyle> resolve_style_flags(const OdfStyleSheet& sheet, std::string_view family,
                                              std::string_view name) {
  // The walk goes up from the named style to its root ancestor, then the flags are merged back
  // down. An unknown style gives just the family's defaults, or unset flags when there are none.
  std::string key = style_key(family, name);
  if (auto it = sheet.resolved.find(key); it != sheet.resolved.end()) return it->second;
  std::vector<const std::pair<const std::string, OdfStyleEntry>*> chain;
  // The views point at keys held by sheet.styles, which stay valid because the walk adds nothing
  // to that map.
  std::unordered_set<std::string_view> visited;
  auto it = sheet.styles.find(key);
  while (it != sheet.styles.end()) {
    if (!visited.insert(it->first).second) {
      return std::unexpected(
          ImportError::malformed("style inheritance cycle at " + describe_style_key(it->first)));
    }
    chain.push_back(&*it);
    if (!it->second.parent) break;
    it = sheet.styles.find(*it->second.parent);
  }
  InlineStyle value = kUnsetStyle;
  if (auto d = sheet.default_styles.find(std::string(family)); d != sheet.default_styles.end())
    value = d->second;
  // Root first, so the nearer style wins: bold on in the parent and off in the child ends as off.
  // The value after each step is the full answer for that ancestor, as the chain shares one family
  // and its defaults, so it is memoised too.
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    InlineStyle props = read_text_properties((*c)->second.element);
    props[3] = kUnset;
    value = merge_over(props, value);
    sheet.resolved.insert_or_assign((*c)->first, value);
  }
  return value;
}

// The nearest style with a recognised name decides. A cycle or a missing parent ends in kNoStyle
// here, where resolve_style_flags reports a cycle as an error.
model::ParagraphStyleKind paragraph_style_class(const OdfStyleSheet& sheet, std::string_view name) {
  std::string key = style_key("paragraph", name);
  // Owns its strings, because `key` is overwritten at each step and views of it would go stale.
  std::unordered_set<std::string> visited;
  while (true) {
    if (!visited.insert(key).second) return model::kNoStyle;
    auto it = sheet.styles.find(key);
    if (it == sheet.styles.end()) return model::kNoStyle;
    const auto own = xml::attribute(it->second.element, kStyleNs, "name").value_or("");
    const auto kind = model::classify_style_name(own);
    if (kind != model::kNoStyle) return kind;
    if (!it->second.parent) return model::kNoStyle;
    key = *it->second.parent;
  }
}

}  // namespace folivex::formats::odf
