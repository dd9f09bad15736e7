#pragma once
// Float arithmetic helpers that every component shares, so that NaN and
// out-of-range values behave the same everywhere.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace ostrel::base {

// Float to integer: NaN gives 0, values beyond the range give the bound.
// A plain cast is undefined behaviour there.
template <std::integral Int, std::floating_point Float>
constexpr Int saturating_cast(Float value) {
  if (std::isnan(value)) return 0;
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  if (value <= static_cast<Float>(lo)) return lo;
  // hi may round up when converted to Float; compare with >= to stay in range.
  if (value >= static_cast<Float>(hi)) return hi;
  return static_cast<Int>(value);
}

// A strict weak order over all doubles (NaN after +inf, -0 equal to +0), for
// sorts whose keys may be NaN.
constexpr bool total_less(double a, double b) {
  const bool an = std::isnan(a);
  const bool bn = std::isnan(b);
  if (an || bn) return !an && bn;
  return a < b;
}

}  // namespace ostrel::base
