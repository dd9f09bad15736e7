#include <openssl/evp.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "compiler/compiler.h"
#include "diagram/diagram_images.h"
#include "fonts/coverage.h"
#include "fonts/system_fonts.h"
#include "fontsource/fontsource.h"
#include "headless_internal.h"
#include "math/math_images.h"
#include "ostrel_headless/ostrel_headless.h"
#include "raster/rasterize.h"
#include "work/ordered_pool.h"

namespace ostrel::headless {
namespace {

// The faces that `load` finds for the wanted characters. A character that no
// installed face has must not cost the others their faces: the search runs
// again without it.
template <typename Load>
auto load_covering_faces(std::vector<char32_t> wanted, const Load& load) {
  auto faces = load(wanted);
  if (!faces && faces.error().kind == fonts::FontLoadErrorKind::Uncovered) {
    const std::vector<char32_t>& missing = faces.error().uncovered;
    std::erase_if(wanted,
                  [&](char32_t c) { return std::find(missing.begin(), missing.end(), c) != missing.end(); });
    faces = load(wanted);
  }
  return faces;
}

std::vector<RenderedImage> render_document_diagrams(std::string_view markdown, const theme::Palette& palette,
                                                    const FontChoice& choice) {
  const auto blocks = markdown::collect_diagram_blocks(markdown);
  if (blocks.empty()) return {};
  std::vector<std::string_view> sources;
  for (const auto& block : blocks) sources.push_back(block.code);
  // A character without a face takes the missing glyph of the faces found.
  const auto faces =
      load_covering_faces(diagram_code_points(sources), [&](const std::vector<char32_t>& wanted) {
        return fonts::load_document_faces(choice, {}, {}, wanted);
      });
  if (!faces) return {};
  return diagram::render_diagram_blocks(markdown, palette, *faces, 1.0f);
}

std::vector<math::MathImage> render_document_math(std::string_view markdown, const theme::Palette& palette,
                                                  const FontChoice& choice,
                                                  const std::vector<RenderedImage>& diagrams) {
  if (markdown::collect_math_spans(markdown).empty()) return {};
  diagram::BudgetTotals spent;
  for (const auto& image : diagrams) {
    spent.pixels += image.pixels;
    spent.bytes += image.png ? image.png->size() : 0;
  }
  const std::optional<fonts::FontFace> math_font = fonts::find_math_font(math::is_math_font);
  // Text in a script the math font lacks (CJK in \text) takes the faces the
  // serif class finds for it, as diagram text takes the monospace class's.
  const math::TextFaceSource text_faces = [&](const std::vector<char32_t>& lacking) {
    auto faces = load_covering_faces(lacking, [&](const std::vector<char32_t>& wanted) {
      return fonts::load_class_faces(choice, fonts::FamilyClass::Serif, wanted);
    });
    return faces ? std::move(*faces) : std::vector<fonts::FontFace>{};
  };
  return math::render_math(markdown, palette, fonts::FaceLists{}, math_font, 1.0f, spent, text_faces);
}

}  // namespace

std::vector<char32_t> diagram_code_points(const std::vector<std::string_view>& sources) {
  // A label may name a character by reference ("#9829;", "&hearts;") that
  // the source itself never holds, and a writer may draw one of its own (a
  // railroad's visible space); the faces must draw them all the same.
  std::string text;
  for (std::string_view source : sources) text += source;
  for (std::string_view source : sources) text += orvane::decode_character_references(source);
  for (std::string_view source : sources) text += orvane::writer_characters(source);
  return fonts::distinct_code_points(text);
}

FontSetup setup_fonts(const std::vector<std::string>& families) {
  FontSetup setup;
  if (!families.empty()) {
    const auto system = platform::fonts::family_names();
    setup.families = fonts::filter_known_families(system.value_or(std::vector<std::string>{}), families);
  }
  setup.sans = fonts::resolve_generic_family("sans-serif", setup.families, "sans-serif");
  setup.serif = fonts::resolve_generic_family("serif", setup.families, "serif");
  setup.mono = fonts::resolve_generic_family("monospace", setup.families, "monospace");
  return setup;
}

FontChoice choose_font_families(const FontSetup& setup, const std::optional<std::string>& sans_serif,
                                const std::optional<std::string>& serif,
                                const std::optional<std::string>& monospace) {
  const auto find = [&](const std::optional<std::string>& name) -> std::optional<std::string> {
    if (!name) return std::nullopt;
    return fonts::find_system_family(*name, setup.families);
  };
  FontChoice choice;
  choice.sans = find(sans_serif).value_or(setup.sans);
  choice.serif = find(serif).value_or(setup.serif);
  if (auto mono = find(monospace)) {
    choice.mono = *mono;
  } else {
    choice.mono = setup.mono;
    for (const char* preferred :
         {"JetBrains Mono", "JetBrainsMono Nerd Font", "JetBrainsMono Nerd Font Mono"})
      if (auto found = fonts::find_system_family(preferred, setup.families)) {
        choice.mono = *found;
        break;
      }
  }
  choice.sans_fallback = setup.sans;
  choice.serif_fallback = setup.serif;
  choice.mono_fallback = setup.mono;
  choice.cjk_preference = 0;
  return choice;
}

RenderedAssets merge_rendered_assets(std::vector<RenderedImage> diagrams,
                                     std::vector<math::MathImage> formulas) {
  RenderedAssets assets{std::move(diagrams)};
  diagram::BudgetTotals totals;
  for (const auto& image : assets.images) {
    totals.pixels += image.pixels;
    totals.bytes += image.png ? image.png->size() : 0;
  }
  for (auto& formula : formulas) {
    if (!totals.take(formula.pixels, formula.png ? formula.png->size() : 0)) break;
    assets.images.push_back({std::move(formula.key), std::move(formula.png), formula.pixels,
                             markdown::ImageMetrics{formula.width, formula.height, formula.baseline}});
  }
  return assets;
}

RenderedAssets render_embedded_assets(std::string_view markdown, const theme::Palette& palette,
                                      const FontChoice& fonts) {
  // The process's first image would also pay for setting up the SVG renderer
  // (its types, cairo, the parser), which the font search before it does not
  // need: the pool sets it up meanwhile.
  std::optional<work::Background> warm_up;
  static std::once_flag first_call;
  std::call_once(first_call, [&] {
    warm_up.emplace([] {
      raster::rasterize_svg(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"><path d=\"M0 0h1v1z\"/></svg>",
          {}, 1.0f);
    });
  });
  std::vector<RenderedImage> diagrams = render_document_diagrams(markdown, palette, fonts);
  std::vector<math::MathImage> formulas = render_document_math(markdown, palette, fonts, diagrams);
  return merge_rendered_assets(std::move(diagrams), std::move(formulas));
}

markdown::DataUriMap build_data_uri_map(const RenderedAssets& assets) {
  markdown::DataUriMap map;
  map.reserve(assets.images.size());
  for (const auto& image : assets.images) {
    const size_t size = image.png ? image.png->size() : 0;
    std::string b64(4 * ((size + 2) / 3), '\0');
    const int n = size == 0 ? 0
                            : EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), image.png->data(),
                                              static_cast<int>(size));
    b64.resize(static_cast<size_t>(n));
    map[image.key] = "data:image/png;base64," + b64;
  }
  return map;
}

markdown::ImageMetricsMap build_image_metrics_map(const RenderedAssets& assets) {
  markdown::ImageMetricsMap map;
  map.reserve(assets.images.size());
  for (const auto& image : assets.images) map[image.key] = image.metrics;
  return map;
}

}  // namespace ostrel::headless
