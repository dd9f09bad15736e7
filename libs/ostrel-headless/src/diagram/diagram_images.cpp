/*
 * Turns diagram source into PNG images. The compiler gives an SVG that still holds CSS variables
 * and colour functions; these are replaced with plain values from the palette and the font list,
 * and the result goes to the rasteriser. The replacement has a fixed order, var() then color-mix()
 * then color-contrast(), because each step reads what the one before wrote. Images are kept in a
 * process-wide cache under a hash of source, colours, font digest and scale. For a whole document,
 * blocks are drawn through an ordered pool, then cached, charged to a budget and returned in block
 * order.
 */
#include "diagram/diagram_images.h"

#include <libxml/parser.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "compiler/compiler.h"
#include "ostrel_markdown/sha256.h"
#include "work/ordered_pool.h"

namespace ostrel::headless::diagram {
namespace {

// Matched exactly and with case, after any namespace prefix is dropped. A var() in an attribute
// that is not listed here reaches the rasteriser unresolved.
constexpr std::string_view kResolvedAttributes[] = {
    "rx",          "ry",           "style",        "color",  "font-size", "fill",           "font-family",
    "font-weight", "stroke-width", "fill-opacity", "stroke", "opacity",   "stroke-opacity", "letter-spacing"};

// Compares characters directly, so the result does not depend on the locale and bytes above 0x7F
// are never passed to a ctype function.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns a view into the same memory, empty when there is nothing but white space; it is valid
// only as long as the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Used for the cache key, so a source with and without its final line break shares one image.
// Trailing spaces are kept and do change the key.
std::string_view without_trailing_breaks(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The colours the images read, in cache-key order; the series colours last.
std::array<theme::Colour, 15> image_colours(const theme::Palette& p) {
  // Each colour that build_property_table reads must be in this list. If one were left out, two
  // palettes that differ only there would share a cached image.
  return {p.image_background, p.text,         p.image_muted, p.surface,   p.surface_alt,
          p.border,           p.image_accent, p.series[0],   p.series[1], p.series[2],
          p.series[3],        p.series[4],    p.series[5],   p.series[6], p.series[7]};
}

// Half-open: end is the offset just past the last byte, where the closing quote or the next tag
// stands.
struct Range {
  size_t start;
  size_t end;
};

// Byte ranges of the values of resolvable attributes and of style element
// text. The text has already parsed as XML, so a plain scan is enough.
std::vector<Range> resolvable_ranges(std::string_view svg) {
  std::vector<Range> ranges;
  // An end marker that is not found gives the size of the text, which ends the outer loop.
  const auto skip_past = [&](size_t from, std::string_view end) {
    const size_t at = svg.find(end, from);
    return at == std::string_view::npos ? svg.size() : at + end.size();
  };
  size_t i = 0;
  while (i < svg.size()) {
    if (svg[i] != '<') {
      ++i;
      continue;
    }
    // The order of these tests matters: "<!--" and "<![CDATA[" also start with "<!", and that
    // branch would stop at the first ">" inside the comment or section.
    const std::string_view rest = svg.substr(i);
    if (rest.starts_with("<!--")) {
      i = skip_past(i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = skip_past(i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = skip_past(i + 2, "?>");
    } else if (rest.starts_with("<!") || rest.starts_with("</")) {
      i = skip_past(i + 2, ">");
    } else {
      // The prefix before the last colon is dropped, so "svg:style" counts as "style" further
      // down.
      size_t j = i + 1;
      while (j < svg.size() && !is_space(svg[j]) && svg[j] != '/' && svg[j] != '>') ++j;
      std::string_view name = svg.substr(i + 1, j - i - 1);
      if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
      bool self_closing = false;
      while (j < svg.size()) {
        while (j < svg.size() && is_space(svg[j])) ++j;
        if (j >= svg.size()) break;
        if (svg[j] == '>') {
          ++j;
          break;
        }
        // A slash seen here stands between attributes, as quoted values are jumped over whole. It
        // matters for an empty style element, which has no text: what follows it must not be taken
        // for CSS.
        if (svg[j] == '/') {
          self_closing = true;
          ++j;
          continue;
        }
        const size_t name_start = j;
        while (j < svg.size() && svg[j] != '=' && !is_space(svg[j]) && svg[j] != '>') ++j;
        std::string_view attr = svg.substr(name_start, j - name_start);
        if (const size_t colon = attr.rfind(':'); colon != std::string_view::npos)
          attr.remove_prefix(colon + 1);
        while (j < svg.size() && (is_space(svg[j]) || svg[j] == '=')) ++j;
        // Anything but a quoted value ends the scan of this tag. The attributes found so far are
        // kept, and the outer loop looks for the next "<" from here.
        if (j >= svg.size() || (svg[j] != '"' && svg[j] != '\'')) break;
        const char quote = svg[j];
        // The range leaves the quotes out: for fill="var(--_s)" it covers just the var(--_s), so
        // the replacement lands between the original quotes.
        const size_t value_start = j + 1;
        const size_t value_end = svg.find(quote, value_start);
        if (value_end == std::string_view::npos) return ranges;
        if (std::find(std::begin(kResolvedAttributes), std::end(kResolvedAttributes), attr) !=
            std::end(kResolvedAttributes))
          ranges.push_back({value_start, value_end});
        j = value_end + 1;
      }
      i = j;
      if (name == "style" && !self_closing) {
        // Its text runs to the next end tag; CDATA sections inside are text.
        size_t k = i;
        while (k < svg.size()) {
          const size_t lt = svg.find('<', k);
          if (lt == std::string_view::npos) {
            k = svg.size();
            break;
          }
          if (svg.substr(lt).starts_with("<![CDATA[")) {
            k = skip_past(lt + 9, "]]>");
            continue;
          }
          k = lt;
          break;
        }
        // An empty style element adds no range. The scan then goes on at the end tag, which the
        // "</" branch skips.
        if (k > i) ranges.push_back({i, k});
        i = k;
      }
    }
  }
  return ranges;
}

}  // namespace

// Gives a list such as 'Foo','Bar' in face order, leaving out faces with no family name. The list
// is pasted into the SVG text without escaping, so characters that could close the quotes or break
// the markup are removed from the names: Bar's becomes Bars.
std::string css_font_list(const std::vector<fonts::FontFace>& mono) {
  std::string list;
  for (const fonts::FontFace& face : mono) {
    if (!face.family) continue;
    if (!list.empty()) list += ',';
    list += '\'';
    for (char c : *face.family)
      if (c != '<' && c != '>' && c != '"' && c != '&' && c != '\'') list += c;
    list += '\'';
  }
  return list;
}

theme::Colour readable_muted(const theme::Palette& p) {
  // Secondary text (axis ticks, descriptions, guards) stands on the
  // background and on node fills: the theme's muted hue, made as light or
  // dark as it must be to read on each.
  const bool dark = theme::contrast_ratio(p.image_background, 0xFFFFFF) >
                    theme::contrast_ratio(p.image_background, 0x000000);
  // The flag is true when white contrasts with the background more than black does, which means
  // that the background is dark.
  return theme::keep_hue_readable(p.image_muted, {p.image_background, p.surface, p.surface_alt}, dark);
}

// The values are written out as they are and not searched for var() again, so an entry must not
// refer to another one. The lookup takes the first entry with a matching name.
PropertyTable build_property_table(const theme::Palette& p, const std::string& font_list) {
  using theme::format_css_colour;
  PropertyTable table = {{"--_bg", format_css_colour(p.image_background)},
                         {"--orvane-bg", format_css_colour(p.image_background)},
                         {"--_fg", format_css_colour(p.text)},
                         {"--orvane-fg", format_css_colour(p.text)},
                         {"--_m", format_css_colour(readable_muted(p))},
                         {"--_l", format_css_colour(p.text)},
                         {"--_s", format_css_colour(p.surface)},
                         {"--_a", format_css_colour(p.surface_alt)},
                         {"--_b", format_css_colour(p.border)},
                         {"--_c", format_css_colour(p.image_accent)},
                         {"--_sw", "2px"},
                         {"--_r", "0"},
                         {"--_w", "bold"},
                         {"--_tw", "bold"},
                         {"--_hw", "bold"},
                         {"--_fm", font_list},
                         {"--orvane-font", font_list}};
  // Without these every chart series falls back to a blend of foreground and
  // background, and the series differ only in lightness.
  static constexpr std::string_view kSeries[] = {
      "--orvane-series-1", "--orvane-series-2", "--orvane-series-3", "--orvane-series-4",
      "--orvane-series-5", "--orvane-series-6", "--orvane-series-7", "--orvane-series-8"};
  // Adding a series colour to the palette without a name here breaks the build; otherwise the loop
  // would read past the end of kSeries.
  static_assert(std::size(kSeries) == std::tuple_size_v<decltype(p.series)>);
  for (std::size_t i = 0; i < p.series.size(); ++i)
    table.emplace_back(kSeries[i], format_css_colour(p.series[i]));
  return table;
}

namespace {

// Accepts exactly seven characters with digits in either case, and returns 0xRRGGBB. Short forms,
// names and functions are left to parse_colour.
std::optional<unsigned> hex_colour(std::string_view t) {
  if (t.size() != 7 || t[0] != '#') return std::nullopt;
  unsigned v = 0;
  for (char c : t.substr(1)) {
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return v;
}

// Declared early because mix_part needs it, while its definition needs the rgb and hsl readers
// further down.
std::optional<unsigned> parse_colour(std::string_view t);

// One colour of a mix: "#RRGGBB" (or a user's "#RGB" or colour name) with
// an optional percentage.
bool mix_part(std::string_view part, unsigned& colour, std::optional<double>& percent) {
  // For "#FF0000 30%" this sets the colour to 0xFF0000 and the percentage to 30. Without a
  // percentage the optional stays empty, which the caller must be able to tell from 0%.
  part = trim(part);
  // The percentage comes last, after a colour that may hold spaces itself.
  const size_t space = !part.empty() && part.back() == '%' ? part.rfind(' ') : std::string_view::npos;
  const auto c = parse_colour(part.substr(0, space));
  if (!c) return false;
  colour = *c;
  if (space != std::string_view::npos) {
    std::string_view p = trim(part.substr(space));
    if (p.empty() || p.back() != '%') return false;
    p.remove_suffix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    // Written as a negated range test so that NaN, which from_chars can read, is refused too.
    if (ec != std::errc() || end != p.data() + p.size() || !(v >= 0 && v <= 100)) return false;
    percent = v;
  }
  return true;
}

// "color-mix(in srgb, A p%, B)" over resolved hex colours, which the
// rasteriser cannot draw, becomes the mixed colour; anything else stays.
// Mixes are taken from the last one back, so a mix inside another is a
// colour by the time the outer one is read.
std::string mix_colours(std::string text) {
  static constexpr std::string_view kOpen = "color-mix(";
  // Each round looks strictly to the left of the last match, so a mix that had to be left alone is
  // not tried again and the loop ends. A replacement changes nothing to the left of its start, so
  // this offset stays valid.
  size_t before = text.size();
  while (true) {
    // Guards the subtraction below, which would wrap to a huge offset and start the search from
    // the end again.
    if (before == 0) return text;
    const size_t at = text.rfind(kOpen, before - 1);
    if (at == std::string::npos) return text;
    before = at;
    // The matching ")" and the commas outside inner parentheses, so a mix
    // of "rgb(...)" or "hsl(...)" colours splits where it should.
    size_t close = std::string::npos, c1 = std::string_view::npos, c2 = std::string_view::npos;
    int depth = 0;
    for (size_t i = at + kOpen.size(); i < text.size() && close == std::string::npos; ++i) {
      if (text[i] == '(') {
        ++depth;
      } else if (text[i] == ')') {
        if (depth == 0) close = i;
        --depth;
      } else if (text[i] == ',' && depth == 0) {
        // Comma positions are kept relative to the arguments, since they are used to cut args and
        // not text.
        const size_t rel = i - at - kOpen.size();
        if (c1 == std::string_view::npos)
          c1 = rel;
        else if (c2 == std::string_view::npos)
          c2 = rel;
      }
    }
    if (close == std::string::npos) return text;
    std::string_view args(text.data() + at + kOpen.size(), close - at - kOpen.size());
    // Fewer than two commas, or another colour space, leaves this mix as it stands; the search
    // goes on with the ones before it.
    if (c2 == std::string_view::npos || trim(args.substr(0, c1)) != "in srgb") continue;
    unsigned a = 0, b = 0;
    std::optional<double> pa, pb;
    if (!mix_part(args.substr(c1 + 1, c2 - c1 - 1), a, pa) || !mix_part(args.substr(c2 + 1), b, pb)) continue;
    // A missing percentage is what the other leaves of 100, and with neither it is 50 each. Two
    // given values are scaled by their sum, so 20% and 20% mix evenly; 0% and 0% have no sum to
    // divide by and are left alone.
    double wa = pa ? *pa : (pb ? 100 - *pb : 50);
    double wb = pb ? *pb : 100 - wa;
    if (wa + wb <= 0) continue;
    const double sum = wa + wb;
    wa /= sum;
    wb /= sum;
    unsigned mixed = 0;
    // Red, green and blue in turn. "#FF0000 25%, #0000FF" gives 63.75 for red and 191.25 for blue,
    // rounded to #4000BF. The weights add up to 1, so a channel stays within one byte.
    for (int shift = 16; shift >= 0; shift -= 8) {
      const double v = wa * ((a >> shift) & 0xFF) + wb * ((b >> shift) & 0xFF);
      mixed |= static_cast<unsigned>(std::lround(v)) << shift;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", mixed);
    // This changes the buffer that args views, so args must not be read after it; the next round
    // builds a new view.
    text.replace(at, close + 1 - at, hex);
  }
}

// A number with an optional unit suffix ("50%", "120deg"); the suffix is
// returned in `unit`.
std::optional<double> css_number(std::string_view t, std::string_view& unit) {
  t = trim(t);
  // from_chars takes a minus sign but no plus sign, so a plus is removed first.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also reads "inf" and "nan"; neither may reach the clamping and rounding of the
  // callers.
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  unit = t.substr(static_cast<size_t>(end - t.data()));
  return v;
}

// The arguments of "rgb(...)" / "hsl(...)": three values separated by commas
// or spaces, and an optional alpha after a fourth comma or a "/". A fill
// that is not opaque stands on a blend this step cannot see, so it is not
// read.
std::optional<std::array<std::string_view, 3>> colour_arguments(std::string_view args) {
  std::array<std::string_view, 3> parts;
  std::string_view alpha;
  args = trim(args);
  if (const size_t slash = args.find('/'); slash != std::string_view::npos) {
    alpha = args.substr(slash + 1);
    args = args.substr(0, slash);
  }
  // One comma anywhere selects the comma form for all three values; otherwise white space
  // separates them.
  const bool commas = args.find(',') != std::string_view::npos;
  for (size_t i = 0; i < 3; ++i) {
    args = trim(args);
    size_t at = commas ? args.find(',') : args.find_first_of(" \t\n\r\f");
    // The third value takes all that is left in the space form. In "1 2 3 4" it becomes "3 4",
    // whose leftover " 4" is then refused as a unit by rgb_colour and hsl_colour.
    if (i == 2 && !commas) at = std::string_view::npos;
    if (i < 2 && at == std::string_view::npos) return std::nullopt;
    parts[i] = trim(args.substr(0, at));
    if (parts[i].empty()) return std::nullopt;
    args = at == std::string_view::npos ? std::string_view{} : args.substr(at + 1);
  }
  // What follows the third comma is the alpha. Having both that and a "/" part is refused.
  if (commas && !trim(args).empty()) {
    if (!alpha.empty()) return std::nullopt;
    alpha = args;
  } else if (!trim(args).empty()) {
    return std::nullopt;
  }
  if (!trim(alpha).empty()) {
    std::string_view unit;
    const auto a = css_number(alpha, unit);
    if (!a || !(unit.empty() || unit == "%")) return std::nullopt;
    // "1" and "100%" pass, while "0.5" and "50%" make the whole colour unreadable.
    if ((unit == "%" ? *a / 100 : *a) < 1) return std::nullopt;
  }
  return parts;
}

// Clamping before rounding keeps a negative value from turning into a huge unsigned one: -5 gives
// 0 and 300 gives 255.
unsigned channel_byte(double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Shifts each channel in from the right, so the first one ends up as the high byte. A percentage
// is scaled by 2.55, so 20% becomes 51, and each value may choose its own form.
std::optional<unsigned> rgb_colour(std::string_view args) {
  const auto parts = colour_arguments(args);
  if (!parts) return std::nullopt;
  unsigned out = 0;
  for (std::string_view part : *parts) {
    std::string_view unit;
    const auto v = css_number(part, unit);
    if (!v || !(unit.empty() || unit == "%")) return std::nullopt;
    out = (out << 8) | channel_byte(unit == "%" ? *v * 2.55 : *v);
  }
  return out;
}

std::optional<unsigned> hsl_colour(std::string_view args) {
  const auto parts = colour_arguments(args);
  if (!parts) return std::nullopt;
  std::string_view unit;
  auto h = css_number((*parts)[0], unit);
  if (!h) return std::nullopt;
  // Brings the hue to degrees: 0.5turn and 200grad both become 180. A bare number already counts
  // as degrees, and any other unit is refused.
  if (unit == "turn")
    *h *= 360;
  else if (unit == "rad")
    *h *= 180 / 3.14159265358979323846;
  else if (unit == "grad")
    *h *= 0.9;
  else if (!unit.empty() && unit != "deg")
    return std::nullopt;
  double sl[2];
  for (size_t i = 0; i < 2; ++i) {
    const auto v = css_number((*parts)[i + 1], unit);
    if (!v || !(unit == "%" || unit.empty())) return std::nullopt;
    sl[i] = std::clamp(*v / 100, 0.0, 1.0);
  }
  // fmod keeps the sign of its argument, so one turn is added and the remainder taken again: -30
  // becomes 330 and 390 becomes 30.
  const double hue = std::fmod(std::fmod(*h, 360) + 360, 360);
  const double s = sl[0], l = sl[1];
  // Gives one channel from its offset on the hue circle: 0 for red, 8 for green, 4 for blue. For a
  // hue of 120 with full saturation and half lightness, k is 4, 0 and 8, the channels are 0, 1 and
  // 0, and the colour is 0x00FF00.
  auto f = [&](double n) {
    const double k = std::fmod(n + hue / 30, 12);
    const double a = s * std::min(l, 1 - l);
    return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return (channel_byte(f(0) * 255) << 16) | (channel_byte(f(8) * 255) << 8) | channel_byte(f(4) * 255);
}

// Folds only the first text, so the second must already be lower case. The lengths are compared
// first because std::equal takes no end for the second range.
bool equals_ascii_lower(std::string_view t, std::string_view lower) {
  return t.size() == lower.size() && std::equal(t.begin(), t.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// The function name before "(", any case, with the closing ")" at the end.
std::optional<std::string_view> call_arguments(std::string_view t, std::string_view name) {
  // The length test comes first, as it makes the two character reads valid. Asking for "(" right
  // after the name keeps "rgba(...)" from matching "rgb".
  if (t.size() < name.size() + 2 || t.back() != ')' || t[name.size()] != '(') return std::nullopt;
  if (!equals_ascii_lower(t.substr(0, name.size()), name)) return std::nullopt;
  return t.substr(name.size() + 1, t.size() - name.size() - 2);
}

// A user's fill colour: "#RGB", "#RRGGBB", "rgb()"/"rgba()", "hsl()"/"hsla()"
// or any CSS colour name.
std::optional<unsigned> parse_colour(std::string_view t) {
  t = trim(t);
  if (t.size() == 4 && t[0] == '#') {
    // Doubles each digit, so "#1af" is read as "#11aaff".
    const std::string wide = {'#', t[1], t[1], t[2], t[2], t[3], t[3]};
    return hex_colour(wide);
  }
  if (t.size() == 7 && t[0] == '#') return hex_colour(t);
  // Once a function name matches, its result is final: arguments that cannot be read give no
  // colour and the text is not tried as a name.
  for (std::string_view name : {"rgb", "rgba"})
    if (const auto args = call_arguments(t, name)) return rgb_colour(*args);
  for (std::string_view name : {"hsl", "hsla"})
    if (const auto args = call_arguments(t, name)) return hsl_colour(*args);
  // Must stay sorted by name in lower case, because the lookup is a binary search; the assertion
  // after the table checks the order at compile time.
  static constexpr std::pair<std::string_view, unsigned> kNames[] = {
      {"aliceblue", 0xF0F8FF},
      {"antiquewhite", 0xFAEBD7},
      {"aqua", 0x00FFFF},
      {"aquamarine", 0x7FFFD4},
      {"azure", 0xF0FFFF},
      {"beige", 0xF5F5DC},
      {"bisque", 0xFFE4C4},
      {"black", 0x000000},
      {"blanchedalmond", 0xFFEBCD},
      {"blue", 0x0000FF},
      {"blueviolet", 0x8A2BE2},
      {"brown", 0xA52A2A},
      {"burlywood", 0xDEB887},
      {"cadetblue", 0x5F9EA0},
      {"chartreuse", 0x7FFF00},
      {"chocolate", 0xD2691E},
      {"coral", 0xFF7F50},
      {"cornflowerblue", 0x6495ED},
      {"cornsilk", 0xFFF8DC},
      {"crimson", 0xDC143C},
      {"cyan", 0x00FFFF},
      {"darkblue", 0x00008B},
      {"darkcyan", 0x008B8B},
      {"darkgoldenrod", 0xB8860B},
      {"darkgray", 0xA9A9A9},
      {"darkgreen", 0x006400},
      {"darkgrey", 0xA9A9A9},
      {"darkkhaki", 0xBDB76B},
      {"darkmagenta", 0x8B008B},
      {"darkolivegreen", 0x556B2F},
      {"darkorange", 0xFF8C00},
      {"darkorchid", 0x9932CC},
      {"darkred", 0x8B0000},
      {"darksalmon", 0xE9967A},
      {"darkseagreen", 0x8FBC8F},
      {"darkslateblue", 0x483D8B},
      {"darkslategray", 0x2F4F4F},
      {"darkslategrey", 0x2F4F4F},
      {"darkturquoise", 0x00CED1},
      {"darkviolet", 0x9400D3},
      {"deeppink", 0xFF1493},
      {"deepskyblue", 0x00BFFF},
      {"dimgray", 0x696969},
      {"dimgrey", 0x696969},
      {"dodgerblue", 0x1E90FF},
      {"firebrick", 0xB22222},
      {"floralwhite", 0xFFFAF0},
      {"forestgreen", 0x228B22},
      {"fuchsia", 0xFF00FF},
      {"gainsboro", 0xDCDCDC},
      {"ghostwhite", 0xF8F8FF},
      {"gold", 0xFFD700},
      {"goldenrod", 0xDAA520},
      {"gray", 0x808080},
      {"green", 0x008000},
      {"greenyellow", 0xADFF2F},
      {"grey", 0x808080},
      {"honeydew", 0xF0FFF0},
      {"hotpink", 0xFF69B4},
      {"indianred", 0xCD5C5C},
      {"indigo", 0x4B0082},
      {"ivory", 0xFFFFF0},
      {"khaki", 0xF0E68C},
      {"lavender", 0xE6E6FA},
      {"lavenderblush", 0xFFF0F5},
      {"lawngreen", 0x7CFC00},
      {"lemonchiffon", 0xFFFACD},
      {"lightblue", 0xADD8E6},
      {"lightcoral", 0xF08080},
      {"lightcyan", 0xE0FFFF},
      {"lightgoldenrodyellow", 0xFAFAD2},
      {"lightgray", 0xD3D3D3},
      {"lightgreen", 0x90EE90},
      {"lightgrey", 0xD3D3D3},
      {"lightpink", 0xFFB6C1},
      {"lightsalmon", 0xFFA07A},
      {"lightseagreen", 0x20B2AA},
      {"lightskyblue", 0x87CEFA},
      {"lightslategray", 0x778899},
      {"lightslategrey", 0x778899},
      {"lightsteelblue", 0xB0C4DE},
      {"lightyellow", 0xFFFFE0},
      {"lime", 0x00FF00},
      {"limegreen", 0x32CD32},
      {"linen", 0xFAF0E6},
      {"magenta", 0xFF00FF},
      {"maroon", 0x800000},
      {"mediumaquamarine", 0x66CDAA},
      {"mediumblue", 0x0000CD},
      {"mediumorchid", 0xBA55D3},
      {"mediumpurple", 0x9370DB},
      {"mediumseagreen", 0x3CB371},
      {"mediumslateblue", 0x7B68EE},
      {"mediumspringgreen", 0x00FA9A},
      {"mediumturquoise", 0x48D1CC},
      {"mediumvioletred", 0xC71585},
      {"midnightblue", 0x191970},
      {"mintcream", 0xF5FFFA},
      {"mistyrose", 0xFFE4E1},
      {"moccasin", 0xFFE4B5},
      {"navajowhite", 0xFFDEAD},
      {"navy", 0x000080},
      {"oldlace", 0xFDF5E6},
      {"olive", 0x808000},
      {"olivedrab", 0x6B8E23},
      {"orange", 0xFFA500},
      {"orangered", 0xFF4500},
      {"orchid", 0xDA70D6},
      {"palegoldenrod", 0xEEE8AA},
      {"palegreen", 0x98FB98},
      {"paleturquoise", 0xAFEEEE},
      {"palevioletred", 0xDB7093},
      {"papayawhip", 0xFFEFD5},
      {"peachpuff", 0xFFDAB9},
      {"peru", 0xCD853F},
      {"pink", 0xFFC0CB},
      {"plum", 0xDDA0DD},
      {"powderblue", 0xB0E0E6},
      {"purple", 0x800080},
      {"rebeccapurple", 0x663399},
      {"red", 0xFF0000},
      {"rosybrown", 0xBC8F8F},
      {"royalblue", 0x4169E1},
      {"saddlebrown", 0x8B4513},
      {"salmon", 0xFA8072},
      {"sandybrown", 0xF4A460},
      {"seagreen", 0x2E8B57},
      {"seashell", 0xFFF5EE},
      {"sienna", 0xA0522D},
      {"silver", 0xC0C0C0},
      {"skyblue", 0x87CEEB},
      {"slateblue", 0x6A5ACD},
      {"slategray", 0x708090},
      {"slategrey", 0x708090},
      {"snow", 0xFFFAFA},
      {"springgreen", 0x00FF7F},
      {"steelblue", 0x4682B4},
      {"tan", 0xD2B48C},
      {"teal", 0x008080},
      {"thistle", 0xD8BFD8},
      {"tomato", 0xFF6347},
      {"turquoise", 0x40E0D0},
      {"violet", 0xEE82EE},
      {"wheat", 0xF5DEB3},
      {"white", 0xFFFFFF},
      {"whitesmoke", 0xF5F5F5},
      {"yellow", 0xFFFF00},
      {"yellowgreen", 0x9ACD32},
  };
  static_assert(std::ranges::is_sorted(kNames, {}, &std::pair<std::string_view, unsigned>::first));
  std::string lower(t);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto* it = std::ranges::lower_bound(kNames, std::string_view(lower), {},
                                            &std::pair<std::string_view, unsigned>::first);
  // lower_bound stops at the first name that is not smaller, which may be a different one or the
  // end of the table, so both are checked.
  if (it != std::end(kNames) && it->first == lower) return it->second;
  return std::nullopt;
}

// "color-contrast(F vs A, B)" over resolved colours becomes whichever of A
// and B stands out more from F; when F is no colour it can read, A. A
// mid-tone F that neither reaches 4.5 : 1 against takes black or white.
std::string contrast_colours(std::string text) {
  static constexpr std::string_view kOpen = "color-contrast(";
  // Works from left to right, unlike mix_colours. The start moves one character past each match,
  // so an expression that is left alone is not found again.
  size_t from = 0;
  while (true) {
    const size_t at = text.find(kOpen, from);
    if (at == std::string::npos) return text;
    // The candidates after " vs " are plain colours by now; the fill before
    // it may hold parentheses of its own, balanced or not.
    from = at + 1;
    const size_t vs_at = text.find(" vs ", at);
    if (vs_at == std::string::npos) return text;
    // The search for ")" starts at " vs ", so a fill such as rgb(1, 2, 3) does not end the
    // expression early.
    const size_t close = text.find(')', vs_at);
    if (close == std::string::npos) return text;
    const std::string_view args(text.data() + at + kOpen.size(), close - at - kOpen.size());
    const size_t vs = vs_at - at - kOpen.size();
    const std::string_view candidates = args.substr(vs + 4);
    const size_t comma = candidates.find(',');
    if (comma == std::string_view::npos) continue;
    const auto a = hex_colour(trim(candidates.substr(0, comma)));
    const auto b = hex_colour(trim(candidates.substr(comma + 1)));
    if (!a || !b) continue;
    unsigned chosen = *a;
    if (const auto fill = parse_colour(args.substr(0, vs))) {
      // A strict comparison: on a tie the first candidate stays.
      if (theme::contrast_ratio(*b, *fill) > theme::contrast_ratio(*a, *fill)) chosen = *b;
      if (theme::contrast_ratio(chosen, *fill) < 4.5)
        chosen = theme::contrast_ratio(0xFFFFFF, *fill) > theme::contrast_ratio(0x000000, *fill) ? 0xFFFFFFu
                                                                                                 : 0x000000u;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", chosen);
    text.replace(at, close + 1 - at, hex);
  }
}

}  // namespace

std::optional<unsigned> parse_css_colour(std::string_view text) { return parse_colour(text); }

std::string resolve_css_vars(std::string_view css, const PropertyTable& table) {
  // The order is needed: a mix may have variables as its arguments, and a contrast reads
  // candidates that may have been variables or mixes. A later step leaves an expression alone when
  // its colours are not yet plain.
  return contrast_colours(mix_colours(resolve_css_var_references(css, table)));
}

std::string resolve_css_var_references(std::string_view css, const PropertyTable& table) {
  std::string out;
  out.reserve(css.size());
  // The matching ")" of every "(", found once, so nested references cost
  // linear time. An unmatched "(" has none.
  std::vector<size_t> match(css.size(), std::string_view::npos);
  {
    std::vector<size_t> open;
    for (size_t i = 0; i < css.size(); ++i) {
      if (css[i] == '(') {
        // A stack of open positions pairs each ")" with the nearest "(" still open; a ")" with
        // none open is ignored.
        open.push_back(i);
      } else if (css[i] == ')' && !open.empty()) {
        match[open.back()] = i;
        open.pop_back();
      }
    }
  }
  // Segments still to resolve (offsets into css), last first: a fallback is
  // resolved on its own, then the text after its reference (no recursion).
  struct Segment {
    size_t begin, end;
  };
  std::vector<Segment> pending = {{0, css.size()}};
  while (!pending.empty()) {
    const Segment seg = pending.back();
    pending.pop_back();
    const std::string_view text = css.substr(seg.begin, seg.end - seg.begin);
    const size_t rel = text.find("var(");
    if (rel == std::string_view::npos) {
      out.append(text);
      continue;
    }
    const size_t at = seg.begin + rel;
    out.append(css.substr(seg.begin, rel));
    // at + 3 is the "(" of "var(". A reference without a matching ")" inside its own segment is
    // copied out unchanged with the rest of that segment.
    const size_t close = match[at + 3];
    if (close == std::string_view::npos || close >= seg.end) {
      out.append(css.substr(at, seg.end - at));
      continue;
    }
    const std::string_view args = css.substr(at + 4, close - (at + 4));
    const size_t comma = args.find(',');
    const std::string_view name = trim(args.substr(0, comma));
    // Pushed before the fallback, so the fallback is popped first and the output keeps its order.
    // For "a var(--x, var(--_s)) b" with --x unknown, "a " is written, then the surface colour,
    // then " b".
    pending.push_back({close + 1, seg.end});
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != table.end()) {
      // A known name wins and its fallback is dropped without being looked at. An unknown name
      // with no fallback writes nothing.
      out.append(it->second);
    } else if (comma != std::string_view::npos) {
      size_t b = at + 4 + comma + 1, e = close;
      while (b < e && is_space(css[b])) ++b;
      while (e > b && is_space(css[e - 1])) --e;
      pending.push_back({b, e});
    }
  }
  return out;
}

std::string resolve_svg_vars(std::string_view svg, const PropertyTable& table) {
  // The size is checked first because xmlReadMemory takes an int. Parsing only decides whether the
  // text is well formed; the tree is freed at once, and an SVG that does not parse is returned as
  // it came.
  xmlDoc* doc = svg.size() <= static_cast<size_t>(INT32_MAX)
                    ? xmlReadMemory(svg.data(), static_cast<int>(svg.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
                    : nullptr;
  if (doc == nullptr) return std::string(svg);
  xmlFreeDoc(doc);
  std::vector<Range> ranges = resolvable_ranges(svg);
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const Range& a, const Range& b) { return a.start < b.start; });
  std::string out;
  out.reserve(svg.size());
  size_t at = 0;
  // Copies the bytes between ranges unchanged and resolves only the ranges, so the rest of the SVG
  // stays byte for byte as the compiler wrote it.
  for (const Range& r : ranges) {
    if (r.start < at) continue;  // never in a well-formed SVG
    out.append(svg.substr(at, r.start - at));
    out += resolve_css_vars(svg.substr(r.start, r.end - r.start), table);
    at = r.end;
  }
  out.append(svg.substr(at));
  return out;
}

// A function-local static, so there is one cache per process, built on first use. It takes its own
// lock in each call, so several threads may use it at once.
cache::ImageCache<raster::RasterImage>& diagram_cache() {
  static cache::ImageCache<raster::RasterImage> cache;
  return cache;
}

// The faces themselves are not hashed; the digest stands for them, so a caller must pass the
// digest that belongs to the faces it draws with. Anything new that changes the drawing has to be
// added here, or old images would be returned.
cache::CacheKey diagram_cache_key(std::string_view source, const theme::Palette& palette,
                                  const std::array<uint8_t, 32>& font_digest, float scale) {
  markdown::Sha256 sha;
  sha.update(without_trailing_breaks(source));
  for (theme::Colour colour : image_colours(palette)) sha.update(theme::format_css_colour(colour));
  sha.update(font_digest.data(), font_digest.size());
  uint32_t bits = 0;
  // Hashes the bit pattern of the scale, 0x3F800000 for 1.0, so two scales share a key only when
  // they are bit for bit the same.
  std::memcpy(&bits, &scale, 4);
  sha.update_u32_le(bits);
  return sha.finish();
}

// Charges both amounts or neither. The limits are compared by subtraction because adding a huge
// size could wrap around; the test of the running total first keeps that subtraction from going
// below zero. With 80 used of 100, 20 is taken and 21 refused.
bool BudgetTotals::take(uint64_t image_pixels, uint64_t image_bytes) {
  if (pixels > kDocumentBudget.max_pixels || image_pixels > kDocumentBudget.max_pixels - pixels ||
      bytes > kDocumentBudget.max_png_bytes || image_bytes > kDocumentBudget.max_png_bytes - bytes)
    return false;
  pixels += image_pixels;
  bytes += image_bytes;
  return true;
}

namespace {

// Does the work without touching the cache, so render_diagram_blocks can run it inside the pool
// and insert the result later, in order. A compile failure gives no image.
std::optional<raster::RasterImage> draw_diagram(std::string_view source, const theme::Palette& palette,
                                                const fonts::FaceLists& faces, float scale) {
  auto compiled = orvane::compile_diagram(source, kCompileOptions, 0.0);
  if (!compiled) return std::nullopt;
  const PropertyTable table = build_property_table(palette, css_font_list(faces.mono));
  const std::string svg = resolve_svg_vars(compiled->svg, table);
  return raster::rasterize_svg(svg, faces, scale);
}

}  // namespace

std::optional<raster::RasterImage> render_diagram_image(std::string_view source,
                                                        const theme::Palette& palette,
                                                        const fonts::FaceLists& faces,
                                                        const std::array<uint8_t, 32>& font_digest,
                                                        float scale) {
  const cache::CacheKey key = diagram_cache_key(source, palette, font_digest, scale);
  if (auto hit = diagram_cache().lookup(key)) return hit;
  auto image = draw_diagram(source, palette, faces, scale);
  // Failures are not stored, so a source that cannot be drawn is compiled again on each request.
  if (!image) return std::nullopt;
  diagram_cache().insert(key, *image);
  return image;
}

std::vector<RenderedImage> render_diagram_blocks(std::string_view markdown, const theme::Palette& palette,
                                                 const fonts::FaceLists& faces, float scale) {
  std::vector<RenderedImage> images;
  const auto blocks = markdown::collect_diagram_blocks(markdown);
  if (blocks.empty()) return images;
  // Computed once for all blocks, and only after the empty check, so a document without diagrams
  // does not pay for it.
  const auto digest = fonts::font_setup_digest(faces.mono);
  struct Item {
    std::string key;
    std::string_view source;
    std::optional<raster::RasterImage> image;
    bool drawn = false;  // not from the cache
    cache::CacheKey cache_key{};
  };
  std::vector<Item> items;
  std::unordered_set<std::string> seen;
  for (const auto& block : blocks) {
    std::string key = markdown::diagram_asset_key(block.code);
    // Blocks with the same asset key become one item, drawn and charged to the budget once. The
    // set takes a copy of the key before the item moves it.
    if (seen.insert(key).second) items.push_back({std::move(key), block.code, std::nullopt, false, {}});
  }
  BudgetTotals totals;
  // Touches nothing shared but the cache, which locks itself, and its own item. The vector must
  // therefore not grow once the pool has started.
  const auto produce = [&](size_t i) {
    Item& item = items[i];
    try {
      item.cache_key = diagram_cache_key(item.source, palette, digest, scale);
      item.image = diagram_cache().lookup(item.cache_key);
      if (!item.image) {
        item.image = draw_diagram(item.source, palette, faces, scale);
        item.drawn = true;
      }
    } catch (...) {
      item.image.reset();  // out of memory: this block gets no image
    }
  };
  // In block order, as one thread would: the cache sees the same inserts.
  const auto consume = [&](size_t i) {
    // Changes totals and images without a lock, so it relies on run_in_order making these calls
    // one at a time.
    Item& item = items[i];
    // A block without an image is passed over and the blocks after it still get theirs.
    if (!item.image) return true;
    // Inserted before the budget is tested, so an image that was drawn but does not fit is still
    // there for the next call.
    if (item.drawn) diagram_cache().insert(item.cache_key, *item.image);
    // One factor is widened first, so the product is computed in 64 bits.
    const uint64_t count = uint64_t{item.image->pixel_width} * item.image->pixel_height;
    // The first image over the budget ends the document: a smaller one further down is not tried.
    if (!totals.take(count, item.image->png->size())) return false;
    images.push_back(
        {std::move(item.key), item.image->png, count,
         markdown::ImageMetrics{static_cast<float>(item.image->display_width), std::nullopt, std::nullopt}});
    // Drops this item's hold on the image. The PNG bytes are shared, so the entry in images keeps
    // them alive.
    item.image.reset();
    return true;
  };
  work::run_in_order(items.size(), produce, consume);
  return images;
}

}  // namespace ostrel::headless::diagram
