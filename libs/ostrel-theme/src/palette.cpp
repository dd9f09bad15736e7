#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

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

double from_linear(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

struct Triple {
  double x, y, z;
};

Triple linear_rgb(Colour colour) {
  return {linear_channel(colour, 16), linear_channel(colour, 8), linear_channel(colour, 0)};
}

// CIE L*a*b* under D65.
Triple cie_lab(Colour colour) {
  const auto [r, g, b] = linear_rgb(colour);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const auto f = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
  };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// CIEDE2000 as its three weighted terms: lightness, chroma, hue, and the
// rotation term that couples the last two.
struct Difference {
  double lightness, chroma, hue, rotation;
  double total() const {
    return std::sqrt(std::max(0.0, lightness * lightness + chroma * chroma + hue * hue + rotation));
  }
};

Difference ciede2000(const Triple& first, const Triple& second) {
  const auto [l1, a1, b1] = first;
  const auto [l2, a2, b2] = second;
  const double pow25 = std::pow(25.0, 7.0);
  const double c_mean = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2.0;
  const double g = 0.5 * (1.0 - std::sqrt(std::pow(c_mean, 7.0) / (std::pow(c_mean, 7.0) + pow25)));
  const double a1p = (1.0 + g) * a1;
  const double a2p = (1.0 + g) * a2;
  const double c1 = std::hypot(a1p, b1);
  const double c2 = std::hypot(a2p, b2);
  const auto hue_of = [](double b, double a) {
    if (a == 0.0 && b == 0.0) return 0.0;
    const double h = std::atan2(b, a) * 180.0 / std::numbers::pi;
    return h < 0.0 ? h + 360.0 : h;
  };
  const double h1 = hue_of(b1, a1p);
  const double h2 = hue_of(b2, a2p);
  double dh = 0.0;
  if (c1 * c2 != 0.0) {
    dh = h2 - h1;
    if (dh > 180.0) dh -= 360.0;
    if (dh < -180.0) dh += 360.0;
  }
  const double big_dh = 2.0 * std::sqrt(c1 * c2) * std::sin(radians(dh / 2.0));
  const double l_mean = (l1 + l2) / 2.0;
  const double cp_mean = (c1 + c2) / 2.0;
  double h_mean = h1 + h2;
  if (c1 * c2 != 0.0) {
    if (std::fabs(h1 - h2) <= 180.0) {
      h_mean = (h1 + h2) / 2.0;
    } else {
      h_mean = (h1 + h2 < 360.0) ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
  }
  const double t = 1.0 - 0.17 * std::cos(radians(h_mean - 30.0)) + 0.24 * std::cos(radians(2.0 * h_mean)) +
                   0.32 * std::cos(radians(3.0 * h_mean + 6.0)) -
                   0.20 * std::cos(radians(4.0 * h_mean - 63.0));
  const double theta = 30.0 * std::exp(-std::pow((h_mean - 275.0) / 25.0, 2.0));
  const double rc = 2.0 * std::sqrt(std::pow(cp_mean, 7.0) / (std::pow(cp_mean, 7.0) + pow25));
  const double sl =
      1.0 + 0.015 * (l_mean - 50.0) * (l_mean - 50.0) / std::sqrt(20.0 + (l_mean - 50.0) * (l_mean - 50.0));
  const double sc = 1.0 + 0.045 * cp_mean;
  const double sh = 1.0 + 0.015 * cp_mean * t;
  const double rt = -std::sin(radians(2.0 * theta)) * rc;
  const double chroma = (c2 - c1) / sc;
  const double hue = big_dh / sh;
  return {(l2 - l1) / sl, chroma, hue, rt * chroma * hue};
}

// OKLab, whose lightness and chroma stay even across hues, for making new
// series colours at the theme's own lightness and colourfulness.
Triple oklab(Colour colour) {
  const auto [r, g, b] = linear_rgb(colour);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Triple oklab_to_linear(double lightness, double a, double b) {
  const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3.0);
  const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3.0);
  const double s = std::pow(lightness - 0.0894841775 * a - 1.2914855480 * b, 3.0);
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// The colour of an OKLCh point, its chroma reduced until it lies in sRGB.
Colour from_oklch(double lightness, double chroma, double hue_degrees) {
  const double ca = std::cos(radians(hue_degrees));
  const double sa = std::sin(radians(hue_degrees));
  Triple rgb{};
  for (int step = 0; step < 40; ++step) {
    rgb = oklab_to_linear(lightness, chroma * ca, chroma * sa);
    const auto inside = [](double v) { return v >= -1e-4 && v <= 1.0 + 1e-4; };
    if (inside(rgb.x) && inside(rgb.y) && inside(rgb.z)) break;
    chroma *= 0.9;
  }
  Colour out = 0;
  for (const auto& [value, shift] : {std::pair{rgb.x, 16}, std::pair{rgb.y, 8}, std::pair{rgb.z, 0}}) {
    out |= static_cast<Colour>(std::lround(from_linear(value) * 255.0)) << shift;
  }
  return out;
}

double oklab_chroma(Colour colour) {
  const Triple lab = oklab(colour);
  return std::hypot(lab.y, lab.z);
}

// The point at this lightness, or the nearest one away from the background
// that reaches the minimum contrast on it. Luminance grows about as the cube
// of OKLab lightness, so a few cube-root steps toward the luminance that the
// contrast needs land on it; small steps then make sure it passes.
Colour readable_oklch(double lightness, double chroma, double hue, Colour background, bool light) {
  const double lb = relative_luminance(background);
  const double needed = light ? (lb + 0.05) / kMinimumContrast - 0.05 : kMinimumContrast * (lb + 0.05) - 0.05;
  const auto passes = [&](Colour c) {
    return ratio_of_luminances(relative_luminance(c), lb) >= kMinimumContrast;
  };
  Colour colour = from_oklch(lightness, chroma, hue);
  for (int step = 0; step < 4 && !passes(colour) && needed > 0.0 && needed < 1.0; ++step) {
    const double y = std::max(relative_luminance(colour), 1e-6);
    lightness = std::clamp(lightness * std::cbrt(needed / y), 0.0, 1.0);
    colour = from_oklch(lightness, chroma, hue);
  }
  for (int step = 0; step < 100 && !passes(colour); ++step) {
    lightness = std::clamp(lightness + (light ? -0.005 : 0.005), 0.0, 1.0);
    colour = from_oklch(lightness, chroma, hue);
  }
  return colour;
}

constexpr double kThemeColourSpacing = 18.0;  // CIEDE2000 between taken theme colours
constexpr double kMinimumChroma = 0.04;       // OKLab chroma below which a colour counts as grey
constexpr double kNewColourChroma = 0.10;     // least chroma of made colours
constexpr double kNeighbourSpacing = 15.0;    // hue-and-chroma difference of neighbours

double chromatic_part(const Difference& d) {
  return std::sqrt(std::max(0.0, d.chroma * d.chroma + d.hue * d.hue + d.rotation));
}

// The theme's accent first, then its highlighting hues while they stay
// apart; what is missing is filled from a ring of hues at the theme's own
// lightness and chroma. Each next colour is the candidate farthest from all
// taken ones, so the first few series of a chart are the most distinct.
std::array<Colour, 8> derive_series(const Theme& theme, const Palette& p) {
  const Colour pool[] = {p.syntax_keyword, p.syntax_string,   p.syntax_function,
                         p.syntax_tag,     p.syntax_constant, p.syntax_type};
  std::vector<Colour> chromatic;
  for (Colour c : pool) {
    if (oklab_chroma(c) >= kMinimumChroma) chromatic.push_back(c);
  }
  double lightness = 0.0;
  double chroma = 0.0;
  {
    std::vector<Colour> source = chromatic;
    if (source.empty()) source.assign(std::begin(pool), std::end(pool));
    for (Colour c : source) {
      const Triple lab = oklab(c);
      lightness += lab.x;
      chroma += std::hypot(lab.y, lab.z);
    }
    lightness /= static_cast<double>(source.size());
    chroma = std::max(chroma / static_cast<double>(source.size()), kNewColourChroma);
    // A theme of greys has no colourful lightness of its own: start the new
    // hues mid-way, and the contrast search moves them to the readable side.
    if (chromatic.empty()) lightness = theme.is_light ? 0.55 : 0.75;
  }
  struct Candidate {
    Colour colour;
    Triple lab;
    bool theirs;     // one of the theme's own colours
    double nearest;  // CIEDE2000 to the closest colour taken so far
  };
  std::vector<Candidate> candidates;
  for (Colour c : chromatic) candidates.push_back({c, cie_lab(c), true, 0.0});
  for (int hue = 0; hue < 360; hue += 15) {
    for (double shift : {-0.1, 0.0, 0.1}) {
      const Colour c = readable_oklch(std::clamp(lightness + shift, 0.05, 0.98), chroma, hue,
                                      theme.background, theme.is_light);
      candidates.push_back({c, cie_lab(c), false, 0.0});
    }
  }
  std::vector<Triple> taken = {cie_lab(p.heading)};
  std::array<Colour, 8> series{p.heading};
  for (Candidate& c : candidates) c.nearest = ciede2000(taken[0], c.lab).total();
  // A neighbour in series order (the last one also neighbours the first)
  // must differ in hue, not only in lightness.
  const auto hue_apart_from_neighbours = [&](const Candidate& c) {
    if (chromatic_part(ciede2000(taken.back(), c.lab)) < kNeighbourSpacing) return false;
    return taken.size() < 7 || chromatic_part(ciede2000(taken.front(), c.lab)) >= kNeighbourSpacing;
  };
  for (std::size_t next = 1; next < series.size(); ++next) {
    const Candidate* best = nullptr;
    const auto consider = [&](bool theirs, double least, bool neighbours) {
      for (const Candidate& c : candidates) {
        if (c.theirs != theirs || c.nearest < least || (best != nullptr && c.nearest <= best->nearest))
          continue;
        if (neighbours && !hue_apart_from_neighbours(c)) continue;
        best = &c;
      }
    };
    consider(true, kThemeColourSpacing, true);
    if (best == nullptr) consider(false, 0.0, true);
    if (best == nullptr) consider(false, 0.0, false);
    series[next] = best->colour;
    taken.push_back(best->lab);
    for (Candidate& c : candidates) c.nearest = std::min(c.nearest, ciede2000(taken.back(), c.lab).total());
  }
  return series;
}
// The series take about a third of a millisecond to find and every preview
// derives its palette twice, so they are kept per theme for the process.
std::array<Colour, 8> cached_series(const Theme& theme, const Palette& p) {
  using Key = std::array<Colour, 14>;
  const Key key{
      theme.background, theme.foreground,      theme.accent, theme.muted,   theme.selection, theme.red,
      theme.green,      theme.yellow,          theme.blue,   theme.magenta, theme.cyan,      theme.bright,
      p.heading,        Colour{theme.is_light}};
  static std::mutex mutex;
  static std::vector<std::pair<Key, std::array<Colour, 8>>> known;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [k, series] : known) {
      if (k == key) return series;
    }
  }
  const std::array<Colour, 8> series = derive_series(theme, p);
  const std::lock_guard<std::mutex> lock(mutex);
  if (known.size() < 64) known.emplace_back(key, series);
  return series;
}

}  // namespace

double colour_difference(Colour a, Colour b) { return ciede2000(cie_lab(a), cie_lab(b)).total(); }

double chromatic_difference(Colour a, Colour b) { return chromatic_part(ciede2000(cie_lab(a), cie_lab(b))); }

double contrast_ratio(Colour a, Colour b) {
  return ratio_of_luminances(relative_luminance(a), relative_luminance(b));
}

Colour keep_hue_readable(Colour colour, std::initializer_list<Colour> backgrounds, bool lighter,
                         double minimum) {
  const auto worst = [&](Colour c) {
    double r = 21.0;
    for (Colour b : backgrounds) r = std::min(r, contrast_ratio(c, b));
    return r;
  };
  if (worst(colour) >= minimum) return colour;
  const Triple lab = oklab(colour);
  const double chroma = std::hypot(lab.y, lab.z);
  const double hue = std::atan2(lab.z, lab.y) * 180.0 / std::numbers::pi;
  double lightness = lab.x;
  Colour out = colour;
  for (int step = 0; step < 200 && worst(out) < minimum; ++step) {
    lightness = std::clamp(lightness + (lighter ? 0.005 : -0.005), 0.0, 1.0);
    out = from_oklch(lightness, chroma, hue);
  }
  return out;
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
  p.series = cached_series(theme, p);
  return p;
}

}  // namespace ostrel::theme
