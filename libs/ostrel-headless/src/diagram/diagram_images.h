#pragma once
// Diagram blocks to PNG: compile, resolve the SVG's CSS variables with the
// theme and fonts, rasterise, cache, and keep within the document budget.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cache/image_cache.h"
#include "fonts/system_fonts.h"
#include "ostrel_headless/ostrel_headless.h"
#include "raster/rasterize.h"

namespace ostrel::headless::diagram {

struct DocumentBudget {
  uint64_t max_pixels = 64'000'000;
  uint64_t max_png_bytes = 20'971'520;
};
inline constexpr DocumentBudget kDocumentBudget{};

// What a document's images have taken of its budget so far.
struct BudgetTotals {
  uint64_t pixels = 0;
  uint64_t bytes = 0;
  // Takes the image when it fits both limits; false leaves the totals as
  // they were.
  bool take(uint64_t image_pixels, uint64_t image_bytes);
};

// The options every compile uses.
inline constexpr std::string_view kCompileOptions =
    R"({"images":false,"links":false,"imageSchemes":[],"linkSchemes":[],"maxEdges":500,"limit":50000,)"
    R"("outputLimit":4000000,"responsive":false})";

using PropertyTable = std::vector<std::pair<std::string_view, std::string>>;

// The muted colour that diagram text is drawn in: readable on the background
// and on node fills.
theme::Colour readable_muted(const theme::Palette& palette);
PropertyTable build_property_table(const theme::Palette& palette, const std::string& font_list);
std::string css_font_list(const std::vector<fonts::FontFace>& mono);
std::string resolve_css_vars(std::string_view css, const PropertyTable& table);
// An opaque CSS colour a user wrote ("#RGB", "#RRGGBB", rgb(), hsl() or a
// colour name) as 0xRRGGBB; none for anything else.
std::optional<unsigned> parse_css_colour(std::string_view text);
// The var() substitution alone, without mixing colours.
std::string resolve_css_var_references(std::string_view css, const PropertyTable& table);
// The SVG with every resolvable attribute and style text resolved; the text
// unchanged when it is not XML.
std::string resolve_svg_vars(std::string_view svg, const PropertyTable& table);

cache::ImageCache<raster::RasterImage>& diagram_cache();

cache::CacheKey diagram_cache_key(std::string_view source, const theme::Palette& palette,
                                  const std::array<uint8_t, 32>& font_digest, float scale);

std::optional<raster::RasterImage> render_diagram_image(std::string_view source,
                                                        const theme::Palette& palette,
                                                        const fonts::FaceLists& faces,
                                                        const std::array<uint8_t, 32>& font_digest,
                                                        float scale);

// The first image that the budget cannot take ends the document's diagrams:
// no block after it is drawn.
std::vector<RenderedImage> render_diagram_blocks(std::string_view markdown, const theme::Palette& palette,
                                                 const fonts::FaceLists& faces, float scale);

}  // namespace ostrel::headless::diagram
