#pragma once
// Steps of render_embedded_assets that tests reach directly.
#include <string_view>
#include <vector>

#include "math/math_images.h"
#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless {

// The characters the monospace faces must draw for these diagram sources:
// their own, those their character references name and those their kinds'
// writers add.
std::vector<char32_t> diagram_code_points(const std::vector<std::string_view>& sources);

// Appends the formula images up to the first that the document's budget
// cannot take.
RenderedAssets merge_rendered_assets(std::vector<RenderedImage> diagrams,
                                     std::vector<math::MathImage> formulas);

}  // namespace ostrel::headless
