/*
 * Turns chart data and axis settings into tick marks whose positions are fractions of the axis
 * length. For a value axis, value_domain finds the range, then linear_ticks picks a round step,
 * may widen that range in place, and places the ticks, so scaling against the domain belongs after
 * that call. Steps carry a sign convention from nice_step to tick_values: a positive step is the
 * interval itself, a negative one is minus its reciprocal. NaN marks an unusable bound and ends in
 * an empty tick list.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/xychart/xychart.h"
#include "util/js_number.h"

namespace orvane::diagrams::xychart {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double limit(double v) { return std::clamp(v, -1e300, 1e300); }

// A NaN on either side makes the result NaN.
double nan_max(double a, double b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::max(a, b); }
double nan_min(double a, double b) { return std::isnan(a) || std::isnan(b) ? kNaN : std::min(a, b); }

AxisTick tick(double v, double position, double font_size) {
  return {text::layout_label_lines(util::js_number_string(v), false, 0, nullptr, font_size, 4000), position};
}

double tick_count(double length, double spacing) {
  return std::clamp(std::floor(length / spacing), 2.0, 10.0);
}

}  // namespace

// Builds the power from decimal text rather than by repeated multiplication. The range checks come
// first because casting an infinite or huge double to an integer is undefined.
double power_of_ten(double n) {
  if (std::isnan(n)) return kNaN;
  if (n > 400) return kInf;
  if (n < -400) return 0;
  std::string text = n < 0 ? "1e-" : "1e";
  util::format_u64(text, static_cast<std::uint64_t>(std::trunc(std::fabs(n))));
  return util::parse_js_number(text).value_or(kNaN);
}

// Rounds span / count to 1, 2, 5 or 10 times a power of ten. Span 94 with count 10 gives raw 9.4,
// factor 10 and step 10; span 3 gives raw 0.3, factor 2 and -5, meaning 0.2.
double nice_step(double span, double count) {
  const double raw = std::fabs(span) / count;
  const double power = std::floor(std::log10(raw));
  const double error = raw / power_of_ten(power);
  const double factor = error >= 7.07 ? 10 : error >= 3.16 ? 5 : error >= 1.41 ? 2 : 1;
  if (power >= 0) return factor * power_of_ten(power);
  return -(power_of_ten(-power) / factor);
}

std::vector<double> tick_values(double lo, double hi, double step) {
  std::vector<double> out;
  double i1, i2, inv = 0;
  if (step > 0) {
    i1 = chart::round_half_up(lo / step);
    i2 = chart::round_half_up(hi / step);
    // Rounding can land one index outside the range. With lo 3, hi 97 and step 10, indices 0 and
    // 10 become 1 and 9.
    if (i1 * step < lo) i1 += 1;
    if (i2 * step > hi) i2 -= 1;
  } else if (step < 0) {
    // Dividing an integer index by the reciprocal avoids the error of multiplying by an inexact
    // fraction: 3 / 10 gives 0.3, while 3 * 0.1 does not.
    inv = -step;
    i1 = chart::round_half_up(lo * inv);
    i2 = chart::round_half_up(hi * inv);
    if (i1 / inv < lo) i1 += 1;
    if (i2 / inv > hi) i2 -= 1;
  } else {
    return out;
  }
  // At most kMaxTicks values, also where huge indices no longer count up.
  for (double i = i1; i <= i2 && out.size() < kMaxTicks; i += 1) out.push_back(step > 0 ? i * step : i / inv);
  return out;
}

ValueDomain value_domain(int side, std::optional<std::pair<double, double>> explicit_range,
                         const DomainInput& in) {
  if (explicit_range) {
    // A reversed range is kept as given; linear_ticks orders the bounds only for finding ticks.
    auto bound = [](double v) { return std::isfinite(v) ? limit(v) : kNaN; };
    return {bound(explicit_range->second), bound(explicit_range->first), true};
  }
  double max = -kInf, min = kInf;
  bool bars = false;
  for (std::size_t i = 0; i < in.model.plots.size(); ++i) {
    if (in.sides[i] != side) continue;
    const XyPlot& p = in.model.plots[i];
    if (p.kind == XyPlotKind::bar) bars = true;
    // Stacked bars count through their sums below, not point by point.
    if (p.kind == XyPlotKind::bar && in.stacked) continue;
    for (const XyPoint& pt : p.points) {
      if (!pt.has_value || !std::isfinite(pt.value)) continue;
      const double v = limit(pt.value);
      max = std::max(max, v);
      min = std::min(min, v);
    }
  }
  if (in.stacked)
    for (const auto& [key, sums] : in.sums) {
      if (std::get<0>(key) != side) continue;
      max = nan_max(max, sums.second);
      min = nan_min(min, sums.first);
    }
  // True only when nothing was collected; NaN fails this comparison and stays.
  if (max < min) max = min = 0;
  if (bars) {
    min = nan_min(min, 0);
    max = nan_max(max, 0);
  }
  // A flat range would divide by zero when placing ticks. A lone 8 becomes 4 to 12, and 0 becomes
  // 0 to 1.
  if (min == max) {
    if (min != 0) {
      min -= std::fabs(min) / 2;
      max += std::fabs(max) / 2;
    } else {
      max = 1;
    }
  }
  return {max, min, false};
}

std::vector<AxisTick> linear_ticks(double length, double spacing, double font_size, ValueDomain& d) {
  const double step = nice_step(d.max - d.min, tick_count(length, spacing));
  if (!d.fixed) {
    if (step > 0) {
      // The 1e-9 slack stops rounding noise from adding a whole extra step to a bound already on a
      // multiple.
      d.max = std::ceil(d.max / step - 1e-9) * step;
      d.min = std::floor(d.min / step + 1e-9) * step;
    } else {
      const double inv = -step;
      d.max = std::ceil(d.max * inv - 1e-9) / inv;
      d.min = std::floor(d.min * inv + 1e-9) / inv;
    }
  }
  const bool nan = std::isnan(d.min) || std::isnan(d.max);
  const double lo = nan ? kNaN : std::min(d.min, d.max), hi = nan ? kNaN : std::max(d.min, d.max);
  std::vector<AxisTick> out;
  for (double v : tick_values(lo, hi, step)) out.push_back(tick(v, (v - d.min) / (d.max - d.min), font_size));
  return out;
}

std::vector<AxisTick> x_axis_ticks(double length, const XTickContext& ctx) {
  std::vector<AxisTick> out;
  if (!ctx.axis.linear) {
    const double needed = ctx.labels.empty() ? 8
                          : ctx.horizontal   ? ctx.max_label_height
                                             : ctx.max_label_width + 12;
    double stride = std::ceil(needed / (length * ctx.band));
    // Written as a negation so NaN is caught too; a zero stride would loop forever.
    if (!(stride >= 1)) stride = 1;
    const double count = static_cast<double>(ctx.axis.categories.size());
    for (double i = 0; i < count; i += stride) {
      const auto k = static_cast<std::size_t>(i);
      out.push_back({k < ctx.labels.size() ? ctx.labels[k] : text::TextMetrics{}, (i + 0.5) * ctx.band});
    }
    return out;
  }
  // Requires both from and to. They map to pad and 1 - pad, also when from is the larger.
  if (ctx.numeric) {
    const double from = *ctx.from, to = *ctx.to;
    const double step = nice_step(to - from, tick_count(length, ctx.horizontal ? 32 : 80));
    for (double v : tick_values(std::min(from, to), std::max(from, to), step))
      out.push_back(tick(v, ctx.pad + (1 - 2 * ctx.pad) * (v - from) / (to - from), ctx.font_size));
    return out;
  }
  if (ctx.from) out.push_back(tick(*ctx.from, 0.5, ctx.font_size));
  return out;
}

}  // namespace orvane::diagrams::xychart
