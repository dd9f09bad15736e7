#pragma once
// Affine matrices [a b c d e f] and the page records of paths.
#include <cmath>
#include <cstdint>

namespace pagesift::extractor {

struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This matrix applied first, then `m` (the PDF product this × m).
  Matrix then(const Matrix& m) const {
    return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
  float x(float px, float py) const { return a * px + c * py + e; }
  float y(float px, float py) const { return b * px + d * py + f; }
  bool finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
           std::isfinite(f);
  }
};

struct PageRect {
  float x = 0, y = 0, width = 0, height = 0;
  std::uint32_t page = 0;
};

struct Segment {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t page = 0;
};

struct StrokedSegment {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width = 0;
  std::uint32_t page = 0;
};

// Degrees in [0, 360) of a direction, snapped to whole degrees within 0.01.
float glyph_run_angle(float dx, float dy);

}  // namespace pagesift::extractor
