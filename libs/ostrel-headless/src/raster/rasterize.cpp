/*
 * Draws an SVG as a PNG in stages, and a failure in any of them ends the call with nothing. The
 * text inside `text` elements is collected first, then a font family is chosen from the monospace
 * faces, and the parsed tree is rendered at a scale fitted to the pixel limit. The collected text
 * matters again when no face gives a family name: a drawing without text can still go on.
 */
#include "raster/rasterize.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "svgraster/svgraster.h"

namespace ostrel::headless::raster {
namespace {

// Rounds halves away from zero, at least 1, saturating.
uint64_t round_side(double v) {
  // Written as a negation so that NaN, which fails the comparison, also gives 1.
  if (!(v >= 1.0)) return 1;
  const double r = std::round(v);
  return r >= 1e12 ? uint64_t{1'000'000'000'000} : static_cast<uint64_t>(r);
}

uint32_t ceil_u32(float v) {
  if (!(v > 0.0f)) return 0;
  const float c = std::ceil(v);
  // The cap comes before the cast because converting a float beyond the range of uint32_t is
  // undefined.
  return c >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(c);
}

}  // namespace

std::optional<std::string> collect_svg_text(std::string_view svg) {
  // This bound also keeps the length within the int that xmlReadMemory takes.
  if (svg.size() > kRasterLimits.max_svg_bytes) return std::nullopt;
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return std::nullopt;
  if (doc->intSubset != nullptr) {  // document type declarations are refused
    xmlFreeDoc(doc);
    return std::nullopt;
  }
  std::string text;
  std::vector<std::pair<xmlNode*, bool>> stack;  // node, inside a text element
  // Children are pushed last to first, so they are popped in document order. An explicit stack
  // keeps deep nesting off the call stack.
  for (xmlNode* child = doc->last; child; child = child->prev) stack.emplace_back(child, false);
  while (!stack.empty()) {
    auto [node, inside] = stack.back();
    stack.pop_back();
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && inside && node->content) {
      text += reinterpret_cast<const char*>(node->content);
    } else if (node->type == XML_ELEMENT_NODE) {
      const bool now_inside = inside || std::strcmp(reinterpret_cast<const char*>(node->name), "text") == 0;
      for (xmlNode* child = node->last; child; child = child->prev) stack.emplace_back(child, now_inside);
    }
  }
  xmlFreeDoc(doc);
  return text;
}

std::optional<RasterImage> rasterize_svg(std::string_view svg, const fonts::FaceLists& faces, float scale) {
  const auto text = collect_svg_text(svg);
  if (!text) return std::nullopt;
  const auto& mono = faces.mono;

  // A character that no monospace face draws takes the first face's missing
  // glyph: the document's faces were searched for it already, and one
  // character must not cost the whole diagram.
  std::vector<std::string> files;
  for (const fonts::FontFace& face : mono)
    if (!face.path.empty() && std::find(files.begin(), files.end(), face.path) == files.end())
      files.push_back(face.path);

  std::optional<std::string> default_family;
  for (const fonts::FontFace& face : mono)
    if (!face.path.empty())
      if ((default_family = platform::svg::face_family(face.path, face.index))) break;
  // Without a family name text cannot be drawn, but shapes alone can.
  if (!default_family) {
    if (!text->empty()) return std::nullopt;
    default_family = "monospace";
  }

  auto tree = platform::svg::parse_svg(svg, files, *default_family);
  if (!tree) return std::nullopt;
  const auto size = platform::svg::tree_size(*tree);
  const uint64_t w = round_side(size.width), h = round_side(size.height);
  if (w * h > kRasterLimits.max_svg_area) return std::nullopt;

  const float area = static_cast<float>(w) * static_cast<float>(h);
  const float m = std::sqrt(16'000'000.0f / area);
  const float requested = std::isfinite(scale) ? scale : 1.0f;
  // Rounds down to a quarter step: a requested 2.3 gives floor(9.2) / 4 = 2.25. A 4000 by 3000
  // drawing has m of about 1.15, so it stays at 1 whatever larger scale is asked for.
  float s = std::floor(4.0f * std::min(requested, m)) / 4.0f;
  if (!(s >= 1.0f)) s = 1.0f;
  uint32_t pw = ceil_u32(s * static_cast<float>(w)), ph = ceil_u32(s * static_cast<float>(h));
  // Rounding each side up can pass the limit: 1 by 10,000,000 at 1.25 becomes 2 by 12,500,000,
  // which is 25,000,000 pixels, so it falls back to 1.
  if (static_cast<uint64_t>(pw) * ph > kRasterLimits.max_pixels) {
    s = 1.0f;
    pw = static_cast<uint32_t>(w);
    ph = static_cast<uint32_t>(h);
  }
  auto png = platform::svg::render_png(*tree, pw, ph, s);
  if (!png || png->size() > kRasterLimits.max_png_bytes) return std::nullopt;
  return RasterImage{std::make_shared<const std::vector<uint8_t>>(std::move(*png)), pw, ph,
                     static_cast<uint32_t>(w)};
}

}  // namespace ostrel::headless::raster
