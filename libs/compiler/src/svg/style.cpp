/*
 * Turns raw "name:value" declarations into an ElementStyle holding ready style attributes for
 * shape and text, and derives text colours from what is painted beneath them. Each declaration is
 * split, decoded, checked against a property table and filed into a shape list, a text list or
 * both; the lists become attribute text at the end. The group functions work on that finished
 * result and find the contrast expression in it by searching for "color-contrast(" and " vs ", so
 * a change to that spelling has to be made in all of them together. No state is kept between
 * calls.
 */
#include "svg/style.h"

#include <cmath>
#include <limits>

#include "svg/output.h"
#include "text/entities.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::svg {
namespace {

// Bit flags, so one property can go to both lists: opacity has 1 | 2 = 3.
enum Lists { kShape = 1, kText = 2 };

struct Property {
  std::string_view name;
  int lists;
};
// Only names in this table get through; a declaration with another name matches nothing and is
// dropped. Entries are lower case because the author's name is lowered before the comparison.
constexpr Property kProperties[] = {
    {"rx", kShape},
    {"ry", kShape},
    {"fill", kShape},
    {"stroke", kShape},
    {"opacity", kShape | kText},
    {"fill-opacity", kShape},
    {"stroke-width", kShape},
    {"stroke-linecap", kShape},
    {"stroke-opacity", kShape},
    {"stroke-linejoin", kShape},
    {"stroke-dasharray", kShape},
    {"stroke-dashoffset", kShape},
    {"color", kText},
    {"font-family", kText},
    {"font-weight", kText},
    {"font-style", kText},
    {"font-size", kText},
    {"word-spacing", kText},
    {"letter-spacing", kText},
    {"text-decoration", kText},
};

// skip_fill leaves out both fill and its opacity, for shapes that must keep their own fill. If
// nothing remains the result is an empty string, not an empty attribute.
std::string join(const std::vector<StyleDeclaration>& list, bool skip_fill) {
  std::string d;
  for (const auto& e : list) {
    if (skip_fill && (e.name == "fill" || e.name == "fill-opacity")) continue;
    push_declaration(d, e.name, e.value);
  }
  return style_attribute(d);
}

// The pointer leads into the list's own storage, so appending to that same list can invalidate it.
const StyleDeclaration* find(const std::vector<StyleDeclaration>& list, std::string_view name) {
  for (const auto& e : list)
    if (e.name == name) return &e;
  return nullptr;
}

// Takes a bare number or one in lower-case px: "14" and "14px" both give 14, while "1.5em" fails
// on its letters. Values must be above 0 and at most 200. A refused size only leaves font_size
// unset; the declaration itself stays in text_style.
std::optional<double> font_size_of(std::string_view v) {
  if (v.size() >= 2 && v.ends_with("px")) v.remove_suffix(2);
  if (v.empty()) return std::nullopt;
  for (char c : v)
    if (!util::is_ascii_digit(static_cast<unsigned char>(c)) && c != '.') return std::nullopt;
  std::size_t i = 0;
  while (i < v.size() && util::is_ascii_digit(static_cast<unsigned char>(v[i]))) ++i;
  // A dot counts only when a digit follows it, so "12." is read as 12, ".5" keeps both characters,
  // and "." alone leaves end at 0 and is refused.
  std::size_t end = i;
  if (i < v.size() && v[i] == '.' && i + 1 < v.size() &&
      util::is_ascii_digit(static_cast<unsigned char>(v[i + 1]))) {
    end = i + 1;
    while (end < v.size() && util::is_ascii_digit(static_cast<unsigned char>(v[end]))) ++end;
  }
  if (end == 0) return std::nullopt;
  auto n = util::parse_js_number(v.substr(0, end));
  if (!n || !(*n > 0 && *n <= 200)) return std::nullopt;
  return *n;
}

}  // namespace

// Escaping happens here, as the text enters the quoted attribute, so callers pass plain CSS;
// escaping it beforehand would do it twice.
std::string style_attribute(std::string_view declarations) {
  if (declarations.empty()) return {};
  std::string out = " style=\"";
  append_escaped_xml(out, declarations);
  out.push_back('"');
  return out;
}

// Case is ignored and whitespace may stand before the bracket, so "URL (" matches the word "url"
// at 0. What precedes pos is not looked at.
bool is_call_at(std::string_view text, std::size_t pos, std::string_view word) {
  if (pos + word.size() > text.size()) return false;
  if (!util::equals_ignore_ascii_case(text.substr(pos, word.size()), word)) return false;
  std::size_t p = pos + word.size();
  while (p < text.size()) {
    const util::Decoded d = util::decode_utf8(text, p);
    if (!util::is_js_whitespace(d.cp)) break;
    p += d.len;
  }
  return p < text.size() && text[p] == '(';
}

// Tests at each byte, so a refused word is also found in the middle of a value. A ";" matters
// because values are joined as "name:value;": one inside a value would start a declaration that
// the property table never checked. A backslash could spell a refused word as a CSS escape that
// the comparisons here would not recognise.
bool is_unsafe_style_value(std::string_view v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == ';' || c == '<' || c == '>' || c == '\\' || c == '{' || c == '}') return true;
    if (is_call_at(v, i, "url") || is_call_at(v, i, "expression")) return true;
    const std::string_view rest = v.substr(i);
    if (util::starts_with_ignore_ascii_case(rest, "javascript:") ||
        util::starts_with_ignore_ascii_case(rest, "@import") ||
        util::starts_with_ignore_ascii_case(rest, "image-set"))
      return true;
    if (rest.starts_with("/*")) return true;
  }
  return false;
}

std::string strip_important(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '!' && i + 10 <= text.size() &&
        util::equals_ignore_ascii_case(text.substr(i, 10), "!important")) {
      // 10 is the length of "!important". "red !important" becomes "red ", and the caller's trim
      // removes the space left over.
      i += 10;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

void push_declaration(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out.push_back(':');
  out += value;
  out.push_back(';');
}

// The last value wins but keeps the first one's position, so a list built through here holds each
// name once, and find need only return the first match.
void set_declaration(std::vector<StyleDeclaration>& list, std::string_view name, std::string_view value) {
  for (auto& e : list) {
    if (e.name == name) {
      e.value = std::string(value);
      return;
    }
  }
  list.push_back({std::string(name), std::string(value)});
}

// Follows JavaScript's Number(): empty text is 0, "0x1F" is 31, and unreadable text is NaN.
// Callers compare the result with < or >=, which are false for NaN, so bad input falls to their
// default branch.
double style_number(std::string_view text) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string_view t = util::js_trim(text);
  if (t.empty()) return 0;
  if (t.size() >= 2 && t[0] == '0') {
    const char r = util::ascii_lower(t[1]);
    if (r == 'x' || r == 'o' || r == 'b') {
      const unsigned radix = r == 'x' ? 16 : r == 'o' ? 8 : 2;
      const std::string_view digits = t.substr(2);
      if (digits.empty()) return nan;
      std::uint64_t v = 0;
      for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        if (!util::is_hex_digit(u)) return nan;
        const auto d = static_cast<unsigned>(util::hex_value(u));
        if (d >= radix) return nan;
        // The limit is tested by division before multiplying, because v * radix + d could wrap
        // around. A literal beyond 64 bits gives NaN.
        if (v > (UINT64_MAX - d) / radix) return nan;
        v = v * radix + d;
      }
      return static_cast<double>(v);
    }
  }
  if (t == "Infinity" || t == "+Infinity") return std::numeric_limits<double>::infinity();
  if (t == "-Infinity") return -std::numeric_limits<double>::infinity();
  for (char c : t)
    if (!util::is_ascii_digit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' &&
        c != 'e' && c != 'E')
      return nan;
  auto v = util::parse_js_number(t);
  return v ? *v : nan;
}

ElementStyle apply_style_declarations(const std::vector<std::string_view>& declarations) {
  std::vector<StyleDeclaration> shape, text;
  for (std::string_view decl : declarations) {
    const std::size_t colon = decl.find(':');
    // Needs a name before the colon. Only the first colon splits, so a value may contain more of
    // them.
    if (colon == std::string_view::npos || colon == 0) continue;
    const std::string name = util::unicode_lower(util::js_trim(decl.substr(0, colon)));
    // Character codes come back as characters here as in labels, before the
    // safety check, so a decoded ";" or "<" is refused like a written one.
    const std::string stripped = strip_important(text::decoded(decl.substr(colon + 1)));
    const std::string_view value = util::js_trim(stripped);
    if (value.empty() || is_unsafe_style_value(value)) continue;
    for (const Property& p : kProperties) {
      if (p.name != name) continue;
      if (p.lists & kShape) set_declaration(shape, name, value);
      // SVG text is painted by fill, so the author's color is stored under that name. The author's
      // own fill goes only to the shape list, so the two cannot collide.
      if (p.lists & kText) set_declaration(text, name == "color" ? "fill" : name, value);
    }
  }
  // Must be read before the derived fill is added below, or a computed colour would pass for one
  // the author chose.
  const bool text_colour = find(text, "fill") != nullptr;
  // A fill without a text colour: the text takes whichever of the theme's
  // text and background colours stands out more from that fill (the image
  // renderer works the choice out once the theme's colours are known).
  if (const auto* fill = find(shape, "fill"); fill && !find(text, "fill")) {
    std::string under = fill->value;
    // A translucent fill: the text stands on its blend with the background.
    if (const auto* opacity = find(shape, "fill-opacity")) {
      const double o = style_number(opacity->value);
      // An opacity of 0.25 turns a red fill into "color-mix(in srgb,red 25%,var(--_bg))". NaN
      // fails both tests and leaves the fill unmixed.
      if (o >= 0 && o < 1) {
        std::string percent;
        util::js_number_to_string(percent, std::round(o * 100));
        under = "color-mix(in srgb," + under + " " + percent + "%,var(--_bg))";
      }
    }
    set_declaration(text, "fill", "color-contrast(" + under + " vs var(--_fg), var(--_bg))");
  }
  ElementStyle s;
  if (shape.empty() && text.empty()) return s;
  s.shape_style = join(shape, false);
  s.fill_free_style = join(shape, true);
  s.text_style = join(text, false);
  if (const auto* st = find(shape, "stroke")) s.stroke = st->value;
  if (const auto* f = find(shape, "fill")) s.fill = f->value;
  s.text_colour = text_colour;
  if (const auto* fw = find(text, "font-weight")) {
    if (fw->value == "bold" || fw->value == "bolder") {
      s.bold = true;
    } else {
      const double n = style_number(fw->value);
      // A word such as "normal" reads as NaN, which is not >= 600, so it is not bold.
      s.bold = n >= 600;
    }
  }
  if (const auto* fs = find(text, "font-size")) s.font_size = font_size_of(fs->value);
  if (const auto* fst = find(text, "font-style")) s.italic = fst->value == "italic";
  return s;
}

// An empty result also serves colour_under_group_title as its sign that a group is drawn opaque.
std::string_view group_fill_opacity(const ElementStyle& style) {
  return style.fill && style.text_colour ? std::string_view() : std::string_view(" fill-opacity=\"0.5\"");
}

std::string group_title_style(const ElementStyle& style) {
  return style.text_colour ? style.text_style : contrast_over_translucent_fill(style.text_style, "50%");
}

std::optional<std::string> colour_under_group_title(const std::vector<const ElementStyle*>& inner_to_outer) {
  // Each layer lets half through, so after 12 the background's share is 1/4096.
  constexpr std::size_t kMaxLayers = 12;
  std::size_t layers = 0;
  while (layers < inner_to_outer.size() && layers < kMaxLayers) {
    // The index moves on before the break, so the opaque group itself is counted and becomes the
    // base of the blend.
    if (group_fill_opacity(*inner_to_outer[layers++]).empty()) break;  // drawn opaque: nothing shows through
  }
  bool author = false;
  std::string under = "var(--_bg)";
  // Blends from the outermost counted layer inwards, each fill going over the result so far. A red
  // group inside one without a fill gives red at 50% over var(--_a) at 50% over the background.
  for (std::size_t k = layers; k-- > 0;) {
    const ElementStyle& s = *inner_to_outer[k];
    author = author || s.fill;
    const std::string fill = s.fill ? *s.fill : "var(--_a)";
    under = group_fill_opacity(s).empty() ? fill : "color-mix(in srgb," + fill + " 50%," + under + ")";
  }
  if (!author) return std::nullopt;
  return under;
}

std::string group_title_style_over(const ElementStyle& style, const std::optional<std::string>& under,
                                   std::string_view plain_fill) {
  if (style.text_colour || !under) return std::string(plain_fill) + group_title_style(style);
  std::string text_style = style.text_style;
  static constexpr std::string_view kOpen = "color-contrast(";
  // Its own fill's contrast is worked out over the blend instead.
  if (const std::size_t at = text_style.find(kOpen); at != std::string::npos) {
    const std::size_t from = at + kOpen.size(), vs = text_style.find(" vs ", from);
    if (vs != std::string::npos) {
      // Only the colour between "color-contrast(" and " vs " is swapped; the candidates after it
      // and the other declarations stay.
      text_style.replace(from, vs - from, *under);
      return std::string(plain_fill) + text_style;
    }
  }
  // Reached when the text style has no contrast expression to rewrite, as when the group has no
  // fill of its own and the colour comes from a group around it. This fill then takes the place of
  // plain_fill.
  return " fill=\"color-contrast(" + *under + " vs var(--_fg), var(--_bg))\"" + text_style;
}

// With "50%", "color-contrast(red vs" becomes "color-contrast(color-mix(in srgb,red
// 50%,var(--_bg)) vs". A style without such an expression comes back unchanged.
std::string contrast_over_translucent_fill(std::string text_style, std::string_view percent) {
  static constexpr std::string_view kOpen = "color-contrast(";
  const std::size_t at = text_style.find(kOpen);
  if (at == std::string::npos) return text_style;
  const std::size_t vs = text_style.find(" vs ", at);
  if (vs == std::string::npos) return text_style;
  const std::size_t from = at + kOpen.size();
  const std::string fill = text_style.substr(from, vs - from);
  text_style.replace(from, vs - from,
                     "color-mix(in srgb," + fill + " " + std::string(percent) + ",var(--_bg))");
  return text_style;
}

// Each token gets a space in front, so the result can be appended straight after an existing class
// name: "a,b" gives " a b". Text with no usable characters gives an empty string.
std::string class_tokens(std::string_view text) {
  // A character code ("#quot;") is decoded first, so neither its placeholder
  // nor its name becomes a class.
  const std::string decoded = text::decoded(text);
  std::string out;
  bool in_run = false;
  for (char c : decoded) {
    const bool keep = util::is_ascii_alnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    if (keep) {
      if (!in_run) out.push_back(' ');
      out.push_back(c);
    }
    in_run = keep;
  }
  return out;
}

}  // namespace orvane::svg
