#include "diagram/diagram_images.h"

#include <libxml/parser.h>

#include <algorithm>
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

constexpr std::string_view kResolvedAttributes[] = {
    "rx",          "ry",           "style",        "color",  "font-size", "fill",           "font-family",
    "font-weight", "stroke-width", "fill-opacity", "stroke", "opacity",   "stroke-opacity", "letter-spacing"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view without_trailing_breaks(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The colours the images read, in cache-key order; the series colours last.
std::array<theme::Colour, 15> image_colours(const theme::Palette& p) {
  return {p.image_background, p.text,         p.image_muted, p.surface,   p.surface_alt,
          p.border,           p.image_accent, p.series[0],   p.series[1], p.series[2],
          p.series[3],        p.series[4],    p.series[5],   p.series[6], p.series[7]};
}

struct Range {
  size_t start;
  size_t end;
};

// Byte ranges of the values of resolvable attributes and of style element
// text. The text has already parsed as XML, so a plain scan is enough.
std::vector<Range> resolvable_ranges(std::string_view svg) {
  std::vector<Range> ranges;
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
        if (j >= svg.size() || (svg[j] != '"' && svg[j] != '\'')) break;
        const char quote = svg[j];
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
        if (k > i) ranges.push_back({i, k});
        i = k;
      }
    }
  }
  return ranges;
}

}  // namespace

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
  return theme::keep_hue_readable(p.image_muted, {p.image_background, p.surface, p.surface_alt}, dark);
}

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
  static_assert(std::size(kSeries) == std::tuple_size_v<decltype(p.series)>);
  for (std::size_t i = 0; i < p.series.size(); ++i)
    table.emplace_back(kSeries[i], format_css_colour(p.series[i]));
  return table;
}

namespace {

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

std::optional<unsigned> parse_colour(std::string_view t);

// One colour of a mix: "#RRGGBB" (or a user's "#RGB" or colour name) with
// an optional percentage.
bool mix_part(std::string_view part, unsigned& colour, std::optional<double>& percent) {
  part = trim(part);
  const size_t space = part.find(' ');
  const auto c = parse_colour(part.substr(0, space));
  if (!c) return false;
  colour = *c;
  if (space != std::string_view::npos) {
    std::string_view p = trim(part.substr(space));
    if (p.empty() || p.back() != '%') return false;
    p.remove_suffix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    if (ec != std::errc() || end != p.data() + p.size() || !(v >= 0 && v <= 100)) return false;
    percent = v;
  }
  return true;
}

// "color-mix(in srgb, A p%, B)" over resolved hex colours, which the
// rasteriser cannot draw, becomes the mixed colour; anything else stays.
std::string mix_colours(std::string text) {
  static constexpr std::string_view kOpen = "color-mix(";
  size_t from = 0;
  while (true) {
    const size_t at = text.find(kOpen, from);
    if (at == std::string::npos) return text;
    const size_t close = text.find(')', at);
    if (close == std::string::npos) return text;
    std::string_view args(text.data() + at + kOpen.size(), close - at - kOpen.size());
    from = at + 1;
    const size_t c1 = args.find(','), c2 = c1 == std::string_view::npos ? c1 : args.find(',', c1 + 1);
    if (c2 == std::string_view::npos || trim(args.substr(0, c1)) != "in srgb") continue;
    unsigned a = 0, b = 0;
    std::optional<double> pa, pb;
    if (!mix_part(args.substr(c1 + 1, c2 - c1 - 1), a, pa) || !mix_part(args.substr(c2 + 1), b, pb)) continue;
    double wa = pa ? *pa : (pb ? 100 - *pb : 50);
    double wb = pb ? *pb : 100 - wa;
    if (wa + wb <= 0) continue;
    const double sum = wa + wb;
    wa /= sum;
    wb /= sum;
    unsigned mixed = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const double v = wa * ((a >> shift) & 0xFF) + wb * ((b >> shift) & 0xFF);
      mixed |= static_cast<unsigned>(std::lround(v)) << shift;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", mixed);
    text.replace(at, close + 1 - at, hex);
  }
}

std::optional<unsigned> channel(std::string_view t) {
  t = trim(t);
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v > 255) return std::nullopt;
  return v;
}

// A user's fill colour: "#RGB", "#RRGGBB", "rgb(r, g, b)" or a common name.
std::optional<unsigned> parse_colour(std::string_view t) {
  t = trim(t);
  if (t.size() == 4 && t[0] == '#') {
    const std::string wide = {'#', t[1], t[1], t[2], t[2], t[3], t[3]};
    return hex_colour(wide);
  }
  if (t.size() == 7) return hex_colour(t);
  if (t.starts_with("rgb(") && t.ends_with(")")) {
    std::string_view args = t.substr(4, t.size() - 5);
    const char split = args.find(',') != std::string_view::npos ? ',' : ' ';
    unsigned out = 0;
    for (int i = 0; i < 3; ++i) {
      args = trim(args);
      const size_t at = i < 2 ? args.find(split) : args.size();
      if (at == std::string_view::npos) return std::nullopt;
      const auto c = channel(args.substr(0, at));
      if (!c) return std::nullopt;
      out = (out << 8) | *c;
      args = i < 2 ? args.substr(at + 1) : std::string_view{};
    }
    return out;
  }
  static constexpr std::pair<std::string_view, unsigned> kNames[] = {
      {"white", 0xFFFFFF},      {"black", 0x000000},       {"red", 0xFF0000},       {"green", 0x008000},
      {"blue", 0x0000FF},       {"yellow", 0xFFFF00},      {"orange", 0xFFA500},    {"pink", 0xFFC0CB},
      {"purple", 0x800080},     {"gray", 0x808080},        {"grey", 0x808080},      {"lightblue", 0xADD8E6},
      {"lightgreen", 0x90EE90}, {"lightgray", 0xD3D3D3},   {"lightgrey", 0xD3D3D3}, {"lime", 0x00FF00},
      {"navy", 0x000080},       {"teal", 0x008080},        {"maroon", 0x800000},    {"gold", 0xFFD700},
      {"salmon", 0xFA8072},     {"lightyellow", 0xFFFFE0}, {"darkgreen", 0x006400}, {"darkblue", 0x00008B},
  };
  for (const auto& [name, value] : kNames)
    if (t.size() == name.size() && std::equal(t.begin(), t.end(), name.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        }))
      return value;
  return std::nullopt;
}

// "color-contrast(F vs A, B)" over resolved colours becomes whichever of A
// and B stands out more from F; when F is no colour it can read, A. A
// mid-tone F that neither reaches 4.5 : 1 against takes black or white.
std::string contrast_colours(std::string text) {
  static constexpr std::string_view kOpen = "color-contrast(";
  size_t from = 0;
  while (true) {
    const size_t at = text.find(kOpen, from);
    if (at == std::string::npos) return text;
    // The candidates after " vs " are plain colours by now; the fill before
    // it may hold parentheses of its own, balanced or not.
    from = at + 1;
    const size_t vs_at = text.find(" vs ", at);
    if (vs_at == std::string::npos) return text;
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

std::string resolve_css_vars(std::string_view css, const PropertyTable& table) {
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
    const size_t close = match[at + 3];
    if (close == std::string_view::npos || close >= seg.end) {
      out.append(css.substr(at, seg.end - at));
      continue;
    }
    const std::string_view args = css.substr(at + 4, close - (at + 4));
    const size_t comma = args.find(',');
    const std::string_view name = trim(args.substr(0, comma));
    pending.push_back({close + 1, seg.end});
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != table.end()) {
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
  for (const Range& r : ranges) {
    if (r.start < at) continue;  // never in a well-formed SVG
    out.append(svg.substr(at, r.start - at));
    out += resolve_css_vars(svg.substr(r.start, r.end - r.start), table);
    at = r.end;
  }
  out.append(svg.substr(at));
  return out;
}

cache::ImageCache<raster::RasterImage>& diagram_cache() {
  static cache::ImageCache<raster::RasterImage> cache;
  return cache;
}

cache::CacheKey diagram_cache_key(std::string_view source, const theme::Palette& palette,
                                  const std::array<uint8_t, 32>& font_digest, float scale) {
  markdown::Sha256 sha;
  sha.update(without_trailing_breaks(source));
  for (theme::Colour colour : image_colours(palette)) sha.update(theme::format_css_colour(colour));
  sha.update(font_digest.data(), font_digest.size());
  uint32_t bits = 0;
  std::memcpy(&bits, &scale, 4);
  sha.update_u32_le(bits);
  return sha.finish();
}

bool BudgetTotals::take(uint64_t image_pixels, uint64_t image_bytes) {
  if (pixels > kDocumentBudget.max_pixels || image_pixels > kDocumentBudget.max_pixels - pixels ||
      bytes > kDocumentBudget.max_png_bytes || image_bytes > kDocumentBudget.max_png_bytes - bytes)
    return false;
  pixels += image_pixels;
  bytes += image_bytes;
  return true;
}

namespace {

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
  if (!image) return std::nullopt;
  diagram_cache().insert(key, *image);
  return image;
}

std::vector<RenderedImage> render_diagram_blocks(std::string_view markdown, const theme::Palette& palette,
                                                 const fonts::FaceLists& faces, float scale) {
  std::vector<RenderedImage> images;
  const auto blocks = markdown::collect_diagram_blocks(markdown);
  if (blocks.empty()) return images;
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
    if (seen.insert(key).second) items.push_back({std::move(key), block.code, std::nullopt, false, {}});
  }
  BudgetTotals totals;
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
    Item& item = items[i];
    if (!item.image) return true;
    if (item.drawn) diagram_cache().insert(item.cache_key, *item.image);
    const uint64_t count = uint64_t{item.image->pixel_width} * item.image->pixel_height;
    if (!totals.take(count, item.image->png->size())) return false;
    images.push_back(
        {std::move(item.key), item.image->png, count,
         markdown::ImageMetrics{static_cast<float>(item.image->display_width), std::nullopt, std::nullopt}});
    item.image.reset();
    return true;
  };
  work::run_in_order(items.size(), produce, consume);
  return images;
}

}  // namespace ostrel::headless::diagram
