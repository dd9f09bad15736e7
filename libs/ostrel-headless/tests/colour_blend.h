#pragma once
// Colours blended as the rasteriser blends a translucent fill.
#include <cmath>

#include "ostrel_theme/theme.h"

namespace ostrel::testing {

// `top` laid at `alpha` over `under`.
inline theme::Colour over(theme::Colour top, double alpha, theme::Colour under) {
  theme::Colour out = 0;
  for (int shift = 16; shift >= 0; shift -= 8)
    out |= static_cast<theme::Colour>(
               std::lround(alpha * ((top >> shift) & 0xFF) + (1 - alpha) * ((under >> shift) & 0xFF)))
           << shift;
  return out;
}

}  // namespace ostrel::testing
