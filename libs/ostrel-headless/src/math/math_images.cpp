/*
 * Turns the TeX formulas of a Markdown document into PNG images with a size and a baseline.
 * render_math loads the math font, adds text fonts for characters it lacks, and digests those
 * faces into the cache key. Each distinct formula then comes from a process-wide cache or is
 * typeset: TeX to MathML, layout, SVG outlines, raster. A failing step costs that formula its
 * image and leaves the others alone. Images are accepted in document order against a budget that
 * starts from what was already spent.
 */
#include "math/math_images.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "diagram/diagram_images.h"
#include "ostrel_markdown/sha256.h"
#include "platform_math/mathml_layout.h"
#include "platform_math/tex_to_mathml.h"
#include "raster/rasterize.h"
#include "work/ordered_pool.h"

namespace ostrel::headless::math {
namespace pm = ostrel::platform::math;
namespace {

// Layout size of the formulas; the width, height and baseline of an image are in the same units
// and do not include scale.
constexpr float kFontSize = 16.0f;

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes UTF-8 (libxml2 hands out valid UTF-8); false on a malformed byte.
template <typename Visit>
bool for_each_code_point(std::string_view text, Visit visit) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length. For "é", C3 A9: C3 >> 5 is 6, so n is 2, the lead
    // leaves 3, and (3 << 6) | 0x29 is 0xE9.
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!visit(c)) return false;
    i += n;
  }
  return true;
}

bool has_glyph(char32_t c, const pm::MathFont& font, const std::vector<pm::MathFont>& text_fonts) {
  if (font.glyph_for(c) != 0) return true;
  for (const pm::MathFont& text_font : text_fonts)
    if (text_font.glyph_for(c) != 0) return true;
  return false;
}

// Every character of every text node that is not white space has a glyph
// in the math font or a text font: a missing one would be drawn as a tofu box.
bool text_covered(const std::string& mathml, const pm::MathFont& font,
                  const std::vector<pm::MathFont>& text_fonts) {
  // xmlReadMemory takes its length as an int, so a larger text is refused before the cast could
  // change it.
  if (mathml.size() > static_cast<size_t>(INT32_MAX)) return false;
  xmlDoc* doc = xmlReadMemory(mathml.data(), static_cast<int>(mathml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  bool covered = true;
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. Nodes
  // come off out of document order, which does not matter for a yes-or-no answer.
  std::vector<xmlNode*> stack;
  for (xmlNode* child = doc->children; child; child = child->next) stack.push_back(child);
  while (covered && !stack.empty()) {
    xmlNode* node = stack.back();
    stack.pop_back();
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
      covered = for_each_code_point(reinterpret_cast<const char*>(node->content), [&](char32_t c) {
        return is_white_space(c) || has_glyph(c, font, text_fonts);
      });
    } else if (node->type == XML_ELEMENT_NODE) {
      for (xmlNode* child = node->children; child; child = child->next) stack.push_back(child);
    }
  }
  // The nodes on the stack belong to doc, so it is freed after the walk, whether that ended early
  // or not.
  xmlFreeDoc(doc);
  return covered;
}

std::string colour_fill(std::string svg, std::string_view fg) {
  static constexpr std::string_view kBlack = "fill=\"black\"";
  const std::string coloured = "fill=\"" + std::string(fg) + "\"";
  // The search resumes after the inserted text. If fg were "black", searching from the same place
  // would find the replacement again and loop forever.
  for (size_t at = svg.find(kBlack); at != std::string::npos; at = svg.find(kBlack, at + coloured.size()))
    svg.replace(at, kBlack.size(), coloured);
  return svg;
}

// One formula to an image; nothing when any step refuses it.
std::optional<MathImage> typeset_formula(const markdown::MathSpan& span, const pm::MathFont& font,
                                         const std::vector<pm::MathFont>& text_fonts,
                                         const fonts::FaceLists& faces, std::string_view fg, float scale) {
  if (span.tex.size() > kMaxTexBytes) return std::nullopt;
  auto mathml =
      pm::tex_to_mathml(span.tex, span.display ? pm::DisplayStyle::Block : pm::DisplayStyle::Inline);
  // A conversion can return MathML that carries an error marker in its text, so having a result is
  // not enough.
  if (!mathml || mathml->find("[PARSE ERROR:") != std::string::npos) return std::nullopt;
  auto formula = pm::parse_mathml(*mathml);
  if (!formula || !formula->warnings.empty() || formula->has_arabic) return std::nullopt;
  if (!text_covered(*mathml, font, text_fonts)) return std::nullopt;

  const pm::MathLayout layout = pm::layout_formula(font, *formula, kFontSize, text_fonts);
  const float a = layout.ascent, d = layout.descent;
  // No margin at the sides beyond the ink's overhang, so a comma after an
  // inline formula follows it as it would a word.
  const pm::InkOverhang ink = pm::ink_overhang(font, layout);
  // The extra 4 is 2 above and 2 below the formula, which is why the baseline is a + 2. With
  // ascent 11 and descent 4 the height is 19 and the baseline lies 13 from the top.
  const float w = layout.width + ink.left + ink.right, h = a + d + 4.0f;
  // h > 4 demands that ascent and descent are not both zero, since the margins alone make up 4.
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(a) || !std::isfinite(d) || a < 0 || d < 0 ||
      !(w > 0.0f) || !(h > 4.0f))
    return std::nullopt;
  // Glyph 0 is the font's missing-glyph box. text_covered looked at the MathML text; this looks at
  // the glyphs the layout really placed.
  for (const pm::PlacedGlyph& glyph : layout.glyphs)
    if (glyph.glyph == 0) return std::nullopt;

  const std::string svg = colour_fill(pm::write_svg(font, layout), fg);
  // The image must consist of outlines: an SVG without a path would show no formula, and text or
  // image elements would depend on more than the fonts laid out here.
  if (svg.find("<path") == std::string::npos || svg.find("<text") != std::string::npos ||
      svg.find("<image") != std::string::npos)
    return std::nullopt;
  auto raster = raster::rasterize_svg(svg, faces, scale);
  if (!raster) return std::nullopt;
  MathImage image;
  image.png = std::move(raster->png);
  // Widened before multiplying, because a product such as 70000 x 70000 does not fit in 32 bits.
  image.pixels = static_cast<uint64_t>(raster->pixel_width) * raster->pixel_height;
  image.width = w;
  image.height = h;
  image.baseline = a + 2.0f;
  // The key is still unset here; produce in render_math fills it in.
  return image;
}

std::optional<pm::MathFont> load_math_font(const fonts::FontFace& face) {
  if (!face.file || !face.file->bytes) return std::nullopt;
  auto font = pm::MathFont::load(face.file->bytes, face.index);
  if (!font) return std::nullopt;
  return std::move(*font);
}

// The characters of the formulas' sources that the math font lacks.
std::vector<char32_t> lacking_code_points(const std::vector<markdown::MathSpan>& spans,
                                          const pm::MathFont& font) {
  std::string text;
  for (const auto& span : spans)
    if (span.tex.size() <= kMaxTexBytes) text += span.tex;
  std::vector<char32_t> lacking = fonts::distinct_code_points(text);
  std::erase_if(lacking, [&](char32_t c) { return font.glyph_for(c) != 0; });
  return lacking;
}

}  // namespace

// Accepts a face if it loads as a math font, and returns a copy of it. The loaded font is
// discarded, so render_math loads it again.
std::optional<fonts::FontFace> is_math_font(const fonts::FontFace& face) {
  if (!load_math_font(face)) return std::nullopt;
  return face;
}

cache::ImageCache<MathImage>& math_cache() {
  static cache::ImageCache<MathImage> cache;
  return cache;
}

// Covers what changes the picture: the formula through its asset key, the fonts, the text colour
// and the scale. Anything new that affects the image has to be hashed as well, or old images would
// be served for it.
cache::CacheKey math_cache_key(std::string_view asset_key, const std::array<uint8_t, 32>& font_digest,
                               std::string_view fg, float scale) {
  markdown::Sha256 sha;
  sha.update(asset_key);
  sha.update(font_digest.data(), font_digest.size());
  sha.update(fg);
  uint32_t bits = 0;
  // Hashes the exact bits of the float: 1.0f is 0x3F800000, fed as 00 00 80 3F.
  std::memcpy(&bits, &scale, 4);
  sha.update_u32_le(bits);
  return sha.finish();
}

std::vector<MathImage> render_math(std::string_view markdown, const theme::Palette& palette,
                                   const fonts::FaceLists& faces,
                                   const std::optional<fonts::FontFace>& math_font, float scale,
                                   diagram::BudgetTotals spent, const TextFaceSource& text_faces) {
  std::vector<MathImage> images;
  const auto spans = markdown::collect_math_spans(markdown);
  if (spans.empty()) return images;
  // Written as a negated conjunction so that NaN, infinity, zero and negative scales all end here.
  if (!(std::isfinite(scale) && scale > 0.0f) || !math_font) return images;
  const auto font = load_math_font(*math_font);
  if (!font) return images;
  // Holds the faces in the order they are used, math font first. Text faces that fail to load are
  // left out, so they do not alter the cache key.
  std::vector<fonts::FontFace> digested = {*math_font};
  std::vector<pm::MathFont> text_fonts;
  if (text_faces) {
    const std::vector<char32_t> lacking = lacking_code_points(spans, *font);
    if (!lacking.empty())
      for (fonts::FontFace& face : text_faces(lacking)) {
        if (!face.file || !face.file->bytes) continue;
        auto text_font = pm::MathFont::load_text_font(face.file->bytes, face.index);
        if (!text_font) continue;
        text_fonts.push_back(std::move(*text_font));
        digested.push_back(std::move(face));
      }
  }
  // The text faces are part of what the images look like.
  const auto digest = fonts::font_setup_digest(digested);
  const std::string fg = theme::format_css_colour(palette.text);
  struct Item {
    // Points into spans, which must stay alive and unchanged until run_in_order returns.
    const markdown::MathSpan* span;
    std::string key;
    std::optional<MathImage> image;
    bool typeset = false;  // not from the cache
    cache::CacheKey cache_key{};
  };
  std::vector<Item> items;
  {
    std::unordered_set<std::string> seen;
    for (const auto& span : spans) {
      std::string key = markdown::math_asset_key(span.tex, span.display);
      // insert copies the key into seen before it is moved into the item, so the order matters. A
      // formula that occurs twice gets one item, at its first place.
      if (seen.insert(key).second) items.push_back({&span, std::move(key), std::nullopt, false, {}});
    }
  }
  // Touches only its own item and reads the rest, and items is not resized after this point, so
  // the reference stays valid.
  const auto produce = [&](size_t i) {
    Item& item = items[i];
    try {
      item.cache_key = math_cache_key(item.key, digest, fg, scale);
      item.image = math_cache().lookup(item.cache_key);
      if (!item.image) {
        item.image = typeset_formula(*item.span, *font, text_fonts, faces, fg, scale);
        if (item.image) item.image->key = item.key;
        item.typeset = true;
      }
    } catch (...) {
      item.image.reset();  // out of memory: this formula gets no image
    }
  };
  // In formula order, as one thread would: the cache sees the same inserts.
  const auto consume = [&](size_t i) {
    Item& item = items[i];
    if (!item.image) return true;
    // Inserted before the budget is asked, and before the image is moved away, so a formula that
    // does not fit here is still cached for a later call.
    if (item.typeset) math_cache().insert(item.cache_key, *item.image);
    // spent is this call's own copy, starting from the caller's totals. The first image that does
    // not fit makes consume return false, even if a smaller one comes later.
    if (!spent.take(item.image->pixels, item.image->png->size())) return false;
    images.push_back(std::move(*item.image));
    item.image.reset();
    return true;
  };
  work::run_in_order(items.size(), produce, consume);
  return images;
}

}  // namespace ostrel::headless::math
