#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "ostrel_theme/theme.h"

namespace ostrel::theme {
namespace {

constexpr double kMinimumContrast = 4.5;
constexpr int kBisectionSteps = 24;

float channel(Colour colour, int shift) { return static_cast<float>((colour >> shift) & 0xFFU); }

// Round half away from zero, clamp to a byte.
Colour to_channel(float value) {
  const float rounded = std::clamp(std::round(value), 0.0F, 255.0F);
  return static_cast<Colour>(ostrel::base::saturating_cast<std::uint8_t>(rounded));
}

// The four fixed blends. Each weight pair is written as its own single
// precision constants (0.92 rather than 1 - 0.08) so results stay byte-exact.
enum class Blend { Surface, SurfaceAlt, Border, CodeBackground };

Colour mix(Colour a, Colour b, Blend blend) {
  Colour out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const float ca = channel(a, shift);
    const float cb = channel(b, shift);
    float value = 0.0F;
    switch (blend) {
      case Blend::Surface:
        value = ca * 0.92F + cb * 0.08F;
        break;
      case Blend::SurfaceAlt:
        value = cb * 0.12F + ca * 0.88F;
        break;
      case Blend::Border:
        value = cb * 0.16F + ca * 0.84F;
        break;
      case Blend::CodeBackground:
        value = cb * 0.35F + ca * 0.65F;
        break;
    }
    out |= to_channel(value) << shift;
  }
  return out;
}

Colour blend_toward(Colour colour, Colour toward, float t) {
  Colour out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const float value = (1.0F - t) * channel(colour, shift) + t * channel(toward, shift);
    out |= to_channel(value) << shift;
  }
  return out;
}

double linear_channel(Colour colour, int shift) {
  const double c = static_cast<double>((colour >> shift) & 0xFFU) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(Colour colour) {
  return 0.2126 * linear_channel(colour, 16) + 0.7152 * linear_channel(colour, 8) +
         0.0722 * linear_channel(colour, 0);
}

double ratio_of_luminances(double la, double lb) {
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The weaker of the two ratios; a NaN ratio counts as infinitely readable.
double worst_contrast(Colour colour, double luminance_a, double luminance_b) {
  const double l = relative_luminance(colour);
  double a = ratio_of_luminances(l, luminance_a);
  double b = ratio_of_luminances(l, luminance_b);
  if (std::isnan(a)) a = INFINITY;
  if (std::isnan(b)) b = INFINITY;
  return std::min(a, b);
}

}  // namespace

double contrast_ratio(Colour a, Colour b) {
  return ratio_of_luminances(relative_luminance(a), relative_luminance(b));
}

Colour ensure_contrast(Colour colour, Colour background_a, Colour background_b, Colour toward) {
  const double la = relative_luminance(background_a);
  const double lb = relative_luminance(background_b);
  if (worst_contrast(colour, la, lb) >= kMinimumContrast) return colour;
  float lo = 0.0F;
  float hi = 1.0F;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const float mid = (lo + hi) * 0.5F;
    const Colour candidate = blend_toward(colour, toward, std::clamp(mid, 0.0F, 1.0F));
    if (worst_contrast(candidate, la, lb) >= kMinimumContrast) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return blend_toward(colour, toward, std::clamp(hi, 0.0F, 1.0F));
}

Palette derive_palette(const Theme& theme) {
  const Colour code_background = mix(theme.background, theme.selection, Blend::CodeBackground);
  const auto readable = [&](Colour colour) {
    return ensure_contrast(colour, theme.background, code_background, theme.foreground);
  };
  Palette p{};
  p.heading = readable(theme.accent);
  p.emphasis = theme.foreground;
  p.strong = readable(theme.bright);
  p.link = readable(theme.blue);
  p.muted_text = readable(theme.muted);
  p.marker = readable(theme.cyan);
  p.quote_border = readable(theme.muted);
  p.inline_code = readable(theme.green);
  p.code_background = code_background;
  p.page_background = theme.background;
  p.surface = mix(theme.background, theme.foreground, Blend::Surface);
  p.surface_alt = mix(theme.background, theme.foreground, Blend::SurfaceAlt);
  p.image_background = theme.background;
  p.text = theme.foreground;
  p.image_muted = theme.muted;
  p.border = mix(theme.background, theme.foreground, Blend::Border);
  p.image_accent = theme.accent;
  p.selection = theme.selection;
  p.syntax_comment = readable(theme.muted);
  p.syntax_keyword = readable(theme.red);
  p.syntax_string = readable(theme.green);
  p.syntax_tag = readable(theme.yellow);
  p.syntax_function = readable(theme.blue);
  p.syntax_constant = readable(theme.magenta);
  p.syntax_type = readable(theme.cyan);
  return p;
}

}  // namespace ostrel::theme
