/*
 * Reads Word's list definitions and counts paragraphs against them. read_numbering gathers
 * abstract definitions and instances in one pass, then follows style links to the definition each
 * instance ends at, copies its levels and applies the instance's overrides. next_paragraph_number
 * takes such an instance together with NumberingCounters and gives a paragraph its number, label
 * and list identity. The counters belong to a list key that instances of one definition share, so
 * paragraphs must be passed in document order. level_for_style and model_list_id supply a style's
 * level and a compact list identifier.
 */
#include "formats/docx/numbering.h"

#include <algorithm>
#include <unordered_set>

#include "base/log.h"
#include "model/lists.h"
#include "text/symbol_font.h"
#include "text/unicode.h"

namespace folivex::formats::docx {

namespace xml = package::xml;

namespace {

constexpr std::string_view kLogTarget = "folivex::formats::docx::numbering";

// A missing value reads as a bullet, while an unknown name reads as decimal. So "decimalZero" and
// "custom" count in decimal, and their leading zeros are kept apart in the level's digits.
std::uint8_t format_from_name(std::optional<std::string_view> v) {
  const std::string_view name = v.value_or("bullet");
  if (name == "bullet") return model::kBullet;
  if (name == "none") return kNumberNone;
  if (name == "lowerLetter") return model::kLowerLetter;
  if (name == "upperLetter") return model::kUpperLetter;
  if (name == "lowerRoman") return model::kLowerRoman;
  if (name == "upperRoman") return model::kUpperRoman;
  if (name == "ordinal") return model::kOrdinal;
  return model::kDecimal;
}

std::optional<xml::XmlNode> first_child(xml::ChildRange children, std::string_view local) {
  for (xml::XmlNode n : children) {
    if (n.is(kWordNs, local)) return n;
  }
  return std::nullopt;
}

// A missing child and a child without a value both give nullopt. The value is copied into a
// string, so it can be stored in the definitions.
std::optional<std::string> child_val(xml::ChildRange children, std::string_view local) {
  if (const auto c = first_child(children, local)) {
    if (const auto v = word_val(*c)) return std::string(*v);
  }
  return std::nullopt;
}

// ilvl of a lvl or lvlOverride: missing or unreadable is 0; none above 8.
std::optional<std::size_t> level_index(xml::XmlNode e) {
  const auto v = xml::attribute(e, kWordNs, "ilvl");
  std::uint64_t ilvl = 0;
  if (v) {
    if (const auto n = parse_unsigned(*v)) ilvl = *n;
  }
  // Refused rather than clamped, so a level out of range cannot overwrite the deepest real one.
  if (ilvl >= kNumberingLevels) return std::nullopt;
  return static_cast<std::size_t>(ilvl);
}

// The font a level's marker is drawn in (its run properties' ASCII font).
std::string_view bullet_font(xml::ChildRange children) {
  const auto rpr = first_child(children, "rPr");
  const auto fonts = rpr ? word_child(*rpr, "rFonts") : std::nullopt;
  if (!fonts) return {};
  // The hAnsi font stands in only when no ASCII font is named; an empty result means no font is
  // stated.
  if (const auto f = xml::attribute(*fonts, kWordNs, "ascii")) return *f;
  return xml::attribute(*fonts, kWordNs, "hAnsi").value_or("");
}

// The digits of a custom format that writes numbers with leading zeros
// ("001, 002, 003, ..."), or none for any other format.
std::optional<std::uint8_t> zero_padded_digits(std::string_view format) {
  // Only the first sample is judged: "001, 002" gives "001" and so 3 digits. A lone "1" is too
  // short, and "010" fails because it does not end in 1.
  const std::string_view first = format.substr(0, format.find(','));
  if (first.size() < 2 || first.size() > 9 || first.back() != '1') return std::nullopt;
  // The first character that is not a zero must be the final 1, which rejects samples such as
  // "0a1" or "011".
  if (first.find_first_not_of('0') != first.size() - 1) return std::nullopt;
  return static_cast<std::uint8_t>(first.size());
}

// A level's number format written in markup-compatibility branches (Word
// writes a custom format with a decimal fallback): the branch whose custom
// format is understood, else the fallback's.
std::optional<xml::XmlNode> alternate_number_format(xml::ChildRange children, std::uint8_t& digits) {
  for (xml::XmlNode alt : children) {
    if (!alt.is(xml::kMarkupCompatibilityNs, "AlternateContent")) continue;
    // Choices are searched in a pass of their own, so a usable one wins over the fallback wherever
    // it stands. digits is written only on such a match and keeps its value when the fallback is
    // used.
    for (xml::XmlNode branch : alt.children()) {
      if (!branch.is(xml::kMarkupCompatibilityNs, "Choice")) continue;
      const auto f = first_child(branch.children(), "numFmt");
      if (!f || word_val(*f) != "custom") continue;
      if (const auto n = zero_padded_digits(xml::attribute(*f, kWordNs, "format").value_or(""))) {
        digits = *n;
        return f;
      }
    }
    for (xml::XmlNode branch : alt.children()) {
      if (!branch.is(xml::kMarkupCompatibilityNs, "Fallback")) continue;
      if (const auto f = first_child(branch.children(), "numFmt")) return f;
    }
  }
  return std::nullopt;
}

// A definition as written, before links are followed. level_styles holds the paragraph style tied
// to each level, and num_style_link names a style whose own numbering is used in place of these
// levels.
struct AbstractNumbering {
  std::array<NumberingLevel, kNumberingLevels> levels;
  std::array<std::optional<std::string>, kNumberingLevels> level_styles;
  std::optional<std::string> num_style_link;
};

}  // namespace

std::optional<std::int64_t> paragraph_left_indent(xml::XmlNode ppr) {
  const auto ind = word_child(ppr, "ind");
  if (!ind) return std::nullopt;
  // "left" and "start" are two names for the same side; "start" counts only when "left" is absent.
  auto side = xml::attribute(*ind, kWordNs, "left");
  if (!side) side = xml::attribute(*ind, kWordNs, "start");
  if (!side) return std::nullopt;
  std::string_view v = *side;
  // The sign is taken off so that the magnitude is parsed alone: "-720" gives -720.
  const bool negative = v.starts_with('-');
  if (negative) v.remove_prefix(1);
  const auto n = parse_unsigned(v, 1u << 30);
  if (!n) return std::nullopt;
  return negative ? -std::int64_t(*n) : std::int64_t(*n);
}

// Splits a level's text into literals and references to levels, which are counted from 0: "%1.%2"
// becomes level 0, the literal "." and level 1. A "%" not followed by 1 to 9 stays literal text.
std::vector<LabelPiece> parse_level_text(std::string_view text) {
  std::vector<LabelPiece> out;
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      if (!literal.empty()) out.push_back(LabelPiece{std::move(literal), std::nullopt});
      // A moved-from string has an unspecified value, so it is cleared before the next literal is
      // gathered.
      literal.clear();
      out.push_back(LabelPiece{{}, static_cast<std::uint8_t>(text[i + 1] - '1')});
      ++i;
      continue;
    }
    literal += text[i];
  }
  if (!literal.empty()) out.push_back(LabelPiece{std::move(literal), std::nullopt});
  return out;
}

// Negative starts become 0 and large ones stop at 2147483647: "-5" gives 0 and "3000000000" gives
// 2147483647. Text outside the signed 64-bit range counts as unreadable, and the callers then keep
// the start they had.
std::optional<std::int64_t> parse_start_value(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The bound is one above INT64_MAX because the lowest signed value has that magnitude; the check
  // on positive numbers below takes the extra one away again.
  const auto magnitude = parse_unsigned(text, static_cast<std::uint64_t>(INT64_MAX) + 1);
  if (!magnitude) return std::nullopt;
  if (!negative && *magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  if (negative) return 0;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(*magnitude, 2147483647));
}

NumberingLevel read_numbering_level(xml::ChildRange children) {
  NumberingLevel level;
  std::optional<std::string_view> fmt;
  std::optional<xml::XmlNode> num_fmt = first_child(children, "numFmt");
  // The compatibility branches are consulted only when the level has no number format of its own.
  // This call may also set the level's digits.
  if (!num_fmt) num_fmt = alternate_number_format(children, level.digits);
  if (num_fmt) fmt = word_val(*num_fmt);
  level.format = format_from_name(fmt);
  // This format pads to two digits, so 7 is written "07".
  if (fmt == "decimalZero") level.digits = 2;
  // A level without a start value counts from 0, as Word shows it.
  level.start = 0;
  if (const auto s = first_child(children, "start")) {
    if (const auto v = word_val(*s)) {
      if (const auto n = parse_start_value(*v)) level.start = *n;
    }
  }
  // A missing or unreadable value leaves restart unset, which next_paragraph_number takes as a
  // restart after a paragraph of any higher level.
  if (const auto r = first_child(children, "lvlRestart")) {
    if (const auto v = word_val(*r)) {
      if (const auto n = parse_unsigned(*v, UINT32_MAX)) level.restart = static_cast<std::uint32_t>(*n);
    }
  }
  // A picture bullet is not judged by its text. For other bullets, a text element without a value
  // counts as blank.
  if (level.format == model::kBullet && !first_child(children, "lvlPicBulletId")) {
    if (const auto t = first_child(children, "lvlText")) {
      const auto v = word_val(*t);
      level.blank_bullet = !v || text::draws_blank(*v, bullet_font(children));
    }
  }
  // Patterns are kept only for levels that count, since next_paragraph_number returns before it
  // looks at the pattern of a bullet or an unnumbered level.
  if (level.format != model::kBullet && level.format != kNumberNone) {
    if (const auto t = first_child(children, "lvlText")) {
      if (const auto v = word_val(*t)) level.pattern = parse_level_text(*v);
    }
  }
  level.is_legal = read_toggle(children, "isLgl") == model::kOn;
  if (const auto ppr = first_child(children, "pPr")) level.indent = paragraph_left_indent(*ppr);
  return level;
}

// Definitions and instances are all collected before any link is followed, because a link runs
// from a definition through a style to another instance, which may stand anywhere in the part.
// When an identifier is repeated, the later element replaces the earlier.
ImportResult<NumberingDefinitions> read_numbering(xml::ChildRange children, const StyleMap& styles) {
  std::unordered_map<std::string, AbstractNumbering> abstracts;
  struct InstanceEntry {
    std::string abstract_id;
    xml::XmlNode element;
  };
  // Ordered, so list keys are handed out by rising instance number. Entries also stay where they
  // are in memory, which the pointers and string views kept while resolving rely on.
  std::map<std::uint64_t, InstanceEntry> entries;
  for (xml::XmlNode n : children) {
    if (n.is(kWordNs, "abstractNum")) {
      const auto id = xml::attribute(n, kWordNs, "abstractNumId");
      if (!id) continue;
      AbstractNumbering def;
      for (xml::XmlNode lvl : n.children()) {
        if (!lvl.is(kWordNs, "lvl")) continue;
        const auto ix = level_index(lvl);
        if (!ix) continue;
        def.levels[*ix] = read_numbering_level(lvl.children());
        def.level_styles[*ix] = child_val(lvl.children(), "pStyle");
      }
      def.num_style_link = child_val(n.children(), "numStyleLink");
      abstracts.insert_or_assign(std::string(*id), std::move(def));
    } else if (n.is(kWordNs, "num")) {
      const auto id_text = xml::attribute(n, kWordNs, "numId");
      if (!id_text) continue;
      const auto id = parse_unsigned(*id_text);
      if (!id) continue;
      const auto abstract_id = child_val(n.children(), "abstractNumId");
      if (!abstract_id) continue;
      entries.insert_or_assign(*id, InstanceEntry{*abstract_id, n});
    }
  }

  // The abstract identifier that a definition's numbering-style link leads
  // to, if it leads to one.
  auto linked_abstract = [&](const AbstractNumbering& def) -> const std::string* {
    // The path is from the definition to the style it names, to the instance in that style's
    // paragraph properties, to that instance's abstract identifier. A gap at any step gives null,
    // and the definition is then used itself.
    if (!def.num_style_link) return nullptr;
    const StyleEntry* style = styles.find(*def.num_style_link);
    std::optional<std::uint64_t> linked;
    if (style) {
      if (const auto ppr = word_child(style->element, "pPr")) {
        if (const auto numpr = word_child(*ppr, "numPr")) {
          if (const auto nid = word_child(*numpr, "numId")) {
            if (const auto v = word_val(*nid)) linked = parse_unsigned(*v);
          }
        }
      }
    }
    if (!linked) return nullptr;
    const auto next_entry = entries.find(*linked);
    if (next_entry == entries.end()) return nullptr;
    return &next_entry->second.abstract_id;
  };
  // The definition each abstract identifier's links end at (null: one on
  // the way is unknown). Each link is followed once, whatever the number of
  // instances that reach it.
  std::unordered_map<std::string_view, const AbstractNumbering*> resolved;
  auto resolve = [&](std::uint64_t num_id, const std::string& from) -> const AbstractNumbering* {
    if (const auto r = resolved.find(from); r != resolved.end()) return r->second;
    std::vector<const std::string*> path;
    std::unordered_map<std::string_view, std::size_t> on_path;
    const std::string* current = &from;
    const AbstractNumbering* end = nullptr;
    std::optional<std::size_t> loop_from;
    while (true) {
      // Reaching an identifier already resolved ends the walk, and the whole path takes over its
      // result, null included.
      if (const auto r = resolved.find(*current); r != resolved.end()) {
        end = r->second;
        break;
      }
      on_path.emplace(*current, path.size());
      path.push_back(current);
      const auto found = abstracts.find(*current);
      if (found == abstracts.end()) {
        end = nullptr;
        break;
      }
      end = &found->second;
      const std::string* next = linked_abstract(found->second);
      if (!next) break;
      // A link back to a definition already on the way is cut where it
      // closes, as style loops are: the last definition reached is used.
      if (const auto at = on_path.find(*next); at != on_path.end()) {
        ostrel::base::log(
            ostrel::base::LogLevel::Warn, kLogTarget,
            "numbering instance " + std::to_string(num_id) + " links back to abstract " + *next);
        loop_from = at->second;
        break;
      }
      current = next;
    }
    // Walked from a definition on the loop, the loop closes at the one
    // before it; the definitions before the loop end where this walk ended.
    for (std::size_t i = 0; i < path.size(); ++i) {
      // If A links to B, B to C and C back to B, loop_from is 1: A and B end at C, while C ends at
      // B, just as a walk begun at C would. The lookup cannot fail, because a loop closes only
      // after each definition on the path was found.
      resolved.emplace(*path[i], loop_from && i > *loop_from ? &abstracts.at(*path[i - 1]) : end);
    }
    return resolved.at(from);
  };

  NumberingDefinitions defs;
  // Keyed by the definition finally reached, so instances that arrive there by different links
  // still count as one list.
  std::unordered_map<const AbstractNumbering*, std::uint64_t> list_keys;
  for (const auto& [num_id, entry] : entries) {
    const AbstractNumbering* chosen = resolve(num_id, entry.abstract_id);
    if (!chosen) {
      ostrel::base::log(ostrel::base::LogLevel::Warn, kLogTarget,
                        "numbering instance " + std::to_string(num_id) + " references unknown abstract " +
                            entry.abstract_id);
      continue;
    }
    NumberingInstance inst;
    // Levels are copied, so the overrides below change this instance and not the others that share
    // the definition.
    inst.levels = chosen->levels;
    inst.level_styles = chosen->level_styles;
    // The size is read before the insertion, so new definitions get 0, 1, 2 and so on, and one
    // already met keeps its key.
    inst.list_key = list_keys.emplace(chosen, list_keys.size()).first->second;
    for (xml::XmlNode o : entry.element.children()) {
      if (!o.is(kWordNs, "lvlOverride")) continue;
      const auto ix = level_index(o);
      if (!ix) continue;
      // A replaced level must be read before the start override; the other way round it would
      // overwrite the overriding start.
      if (const auto lvl = first_child(o.children(), "lvl")) {
        inst.levels[*ix] = read_numbering_level(lvl->children());
        inst.level_styles[*ix] = child_val(lvl->children(), "pStyle");
      }
      if (const auto so = first_child(o.children(), "startOverride")) {
        if (const auto v = word_val(*so)) {
          if (const auto s = parse_start_value(*v)) {
            inst.levels[*ix].start = *s;
            // The flag is separate from the start value because the shared counter may already be
            // running, and it must be told to go back to the start.
            inst.restarts[*ix] = true;
          }
        }
      }
    }
    defs.insert_or_assign(num_id, std::move(inst));
  }
  return defs;
}

// Advances the counters for one paragraph and describes its marker. An unnumbered level gives
// nullopt and, like a bullet, leaves the counters untouched. Each call for a counting level takes
// a number, so a paragraph must be passed once only.
std::optional<ParagraphNumber> next_paragraph_number(NumberingCounters& counters, std::uint64_t num_id,
                                                     const NumberingInstance& instance,
                                                     std::uint64_t requested_level) {
  // Levels deeper than the last one are counted as the last.
  const std::size_t v = static_cast<std::size_t>(std::min<std::uint64_t>(requested_level, 8));
  const NumberingLevel& level = instance.levels[v];
  if (level.format == kNumberNone) return std::nullopt;
  // Bullets keep to their instance; they have no count to continue.
  if (level.format == model::kBullet) {
    return ParagraphNumber{model::kBullet, 0, std::nullopt, ListIdentity{ListIdentity::kInstance, num_id, 0}};
  }
  // Instances with the same key share this record: after instance 1 has counted 1 and 2, the first
  // paragraph of instance 2 gets 3 unless an override restarts it.
  CounterRecord& rec = counters.lists[instance.list_key];
  // An instance's start overrides restart its level and the deeper ones at
  // its first paragraph; the levels above it go on counting.
  if (counters.used_instances.insert(num_id).second) {
    for (std::size_t l = v; l < kNumberingLevels; ++l) {
      if (instance.restarts[l]) rec.pending[l] = true;
    }
    // Restarting a first level already in use begins a new list, so the generation, which is part
    // of the list identity, goes up. The same count would otherwise appear twice in one list.
    if (v == 0 && instance.restarts[0] && rec.started[0] && rec.generation != UINT64_MAX) ++rec.generation;
  }
  // Pending means that the next paragraph at this level takes the start value instead of going on
  // from the last count.
  if (!rec.started[v] || rec.pending[v]) {
    rec.counter[v] = static_cast<std::uint64_t>(level.start);
    rec.started[v] = true;
    rec.pending[v] = false;
  } else if (rec.counter[v] != UINT64_MAX) {
    ++rec.counter[v];
  }
  // A list that begins below its first level counts the item it skipped
  // there, as Word does: after "1.1" the next first-level item is 2.
  for (std::size_t l = 0; l < v; ++l) {
    if (rec.started[l] && !rec.pending[l]) continue;
    rec.counter[l] = static_cast<std::uint64_t>(instance.levels[l].start);
    rec.started[l] = true;
    rec.pending[l] = false;
  }
  if (requested_level < 8) {
    for (std::size_t l = v + 1; l < kNumberingLevels; ++l) {
      const auto& r = instance.levels[l].restart;
      // restart counts levels from 1, while v counts from 0. With restart 1 on the third level, a
      // first-level paragraph (0 < 1) resets it and a second-level one (1 < 1 fails) does not. A
      // value of 0 means that no higher level resets it.
      if (!r || (*r != 0 && v < *r)) rec.pending[l] = true;
    }
  }
  ParagraphNumber out{level.format, rec.counter[v], std::nullopt,
                      ListIdentity{ListIdentity::kCounted, instance.list_key, rec.generation}};
  // Without a pattern the number and format stand alone, with no label.
  if (level.pattern.empty()) return out;
  std::string text;
  for (const LabelPiece& p : level.pattern) {
    if (!p.level) {
      text += p.literal;
      continue;
    }
    const std::size_t k = *p.level;
    const NumberingLevel& lk = instance.levels[k];
    // Levels down to v have been started above, so the start value is shown only where the pattern
    // names a deeper level that is not yet counting.
    const std::uint64_t value =
        (!rec.started[k] || rec.pending[k]) ? static_cast<std::uint64_t>(lk.start) : rec.counter[k];
    std::uint8_t style = lk.format;
    // Legal numbering writes all levels in decimal, so an upper-roman level at 2 appears as "2"
    // and not "II". A level without a number format is also written in decimal when a pattern
    // names it.
    if (level.is_legal || style == kNumberNone) style = model::kDecimal;
    std::string number = model::format_list_number(style, value);
    // The width comes from the level being named, not from the paragraph's own: with 3 digits, 7
    // becomes "007" and 1234 is left as it is.
    if (style == model::kDecimal && number.size() < lk.digits)
      number.insert(0, lk.digits - number.size(), '0');
    text += number;
  }
  // A label is stored only when the text is not already the plain form of this format and number.
  if (!model::is_plain_list_label(level.format, rec.counter[v], text)) out.label = std::move(text);
  return out;
}

// Identifiers run from 0 in the order lists are first asked for, and the same identity gets the
// same number again. The size is read before the insertion.
std::uint64_t model_list_id(NumberingCounters& counters, const ListIdentity& list) {
  return counters.model_ids.try_emplace(list, counters.model_ids.size()).first->second;
}

// Climbs the basedOn chain from the given style, and the nearest style tied to a level decides: if
// B is based on A and only A is tied to level 1, B gets 1. An unknown style, or a chain with no
// tied level, gives 0.
ImportResult<std::uint8_t> level_for_style(const NumberingInstance& instance, std::string_view style_id,
                                           const StyleMap& styles) {
  std::unordered_set<std::string_view> visited;
  std::string_view current = style_id;
  const StyleEntry* entry = styles.find(current);
  while (entry) {
    if (!visited.insert(current).second) break;  // a cycle is cut where it closes
    const auto own = xml::attribute(entry->element, kWordNs, "styleId");
    // If a style is tied to several levels, the lowest index wins.
    for (std::size_t l = 0; l < kNumberingLevels; ++l) {
      if (own && instance.level_styles[l] && *instance.level_styles[l] == *own) {
        return static_cast<std::uint8_t>(l);
      }
    }
    if (!entry->based_on) break;
    current = *entry->based_on;
    entry = styles.find(current);
  }
  return static_cast<std::uint8_t>(0);
}

}  // namespace folivex::formats::docx
