/*
 * Turns shape names into outline codes, finds where a segment first meets an outline, and picks
 * and draws right-angled connector routes. Routes are flat x,y lists whose consecutive points
 * differ on one axis only; occupied lanes are flat triples of coordinate, low and high. Each
 * candidate given to consider_route is tested against boxes and lanes, then costed by crossings
 * and length, and the caller's best is replaced only by a cheaper one. route_path_data then
 * converts a point list into SVG path text plus end points and directions. Nothing is kept between
 * calls.
 */
#include "diagrams/c4/render/routing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "svg/output.h"

namespace orvane::diagrams::c4 {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Folds ASCII letters of the first argument only, so the second must already be lower case or it
// can never match.
bool equals_ignore_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != lower[i]) return false;
  }
  return true;
}

// Liang-Barsky against a closed rectangle: the entry parameter, or +infinity.
double rect_entry(double l, double t, double r, double b, double x0, double y0, double dx, double dy) {
  // Starting at 0 and 1 limits the answer to the segment itself; a start point inside the
  // rectangle therefore gives 0.
  double enter = 0, exit = 1;
  auto axis = [&](double p, double d, double lo, double hi) {
    // A segment parallel to this axis's edges can't be divided by d; it passes only if it already
    // lies within the band, edges included.
    if (d == 0) return !(p < lo || p > hi);
    double a = (lo - p) / d, c = (hi - p) / d;
    if (a > c) std::swap(a, c);
    enter = std::max(enter, a);
    exit = std::min(exit, c);
    return true;
  };
  if (!axis(x0, dx, l, r) || !axis(y0, dy, t, b)) return kInf;
  return exit >= enter ? enter : kInf;
}

// Scales space so the ellipse becomes a unit circle, then solves a quadratic for the smaller root.
// With centre 0,0, radii 10, start -20,0 and dx 40, a=16, b=-16 and c=3 give t=0.25, which is
// x=-10.
double ellipse_entry(double cx, double cy, double rx, double ry, double x0, double y0, double dx, double dy) {
  const double ux = (x0 - cx) / rx, uy = (y0 - cy) / ry, vx = dx / rx, vy = dy / ry;
  const double a = vx * vx + vy * vy, b = 2 * (ux * vx + uy * vy), c = ux * ux + uy * uy - 1;
  const double disc = b * b - 4 * a * c;
  if (a == 0 || disc < 0) return kInf;
  const double t = (-b - std::sqrt(disc)) / (2 * a);
  if (t >= 0 && t <= 1) return t;
  // c is at most 0 when the start is inside or on the ellipse; the smaller root then lies behind
  // the start, so entry is immediate. From outside, a root beyond the segment is a miss.
  return c <= 0 ? 0 : kInf;
}

// Zero comes back as zero, so an offset multiplied by this vanishes on the axis that doesn't
// change.
double sign_of(double d) { return d > 0 ? 1 : d < 0 ? -1 : d; }

// Each flat segment record passes `f(coordinate, low, high)`; a trailing
// incomplete record is ignored.
template <class F>
bool any_record(const std::vector<double>& records, F f) {
  for (std::size_t i = 0; i + 3 <= records.size(); i += 3)
    if (f(records[i], records[i + 1], records[i + 2])) return true;
  return false;
}

// Both tests are strict: spans that only touch end to end don't block, nor does a lane exactly the
// given distance away.
bool lane_blocked(const std::vector<double>& records, double at, double lo, double hi, double distance) {
  return any_record(records, [&](double c, double low, double high) {
    return std::fabs(c - at) < distance && high > lo && low < hi;
  });
}

}  // namespace

// The codes must agree with the switch in segment_shape_entry. 255 has no case there, so an
// unknown name yields an outline that is never hit.
ShapeOutline shape_code_from_name(std::string_view t) {
  if (t.size() > 15) return 255;
  if (equals_ignore_case(t, "person")) return 2;
  if (equals_ignore_case(t, "box") || equals_ignore_case(t, "rounded") || equals_ignore_case(t, "component"))
    return 3;
  if (equals_ignore_case(t, "cylinder") || equals_ignore_case(t, "database") || equals_ignore_case(t, "db"))
    return 0;
  if (equals_ignore_case(t, "queue") || equals_ignore_case(t, "pipe")) return 1;
  return 255;
}

double safe_midpoint(double a, double b) {
  // Adding two values beyond half the maximum could overflow to infinity, so those are halved
  // before the sum.
  const double half = std::numeric_limits<double>::max() / 2;
  return (std::fabs(a) > half || std::fabs(b) > half) ? a / 2 + b / 2 : (a + b) / 2;
}

// Returns the fraction along the segment, 0 to 1, of the first contact with the outline, or
// infinity for a miss. Compound outlines take the smallest entry among their parts.
double segment_shape_entry(const PlacedBox& bx, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0, x = bx.x, y = bx.y, w = bx.width, h = bx.height;
  double best = kInf;
  auto take = [&](double t) {
    if (!std::isnan(t)) best = std::min(best, t);
  };
  switch (bx.outline) {
    case 3:
      take(rect_entry(x, y, x + w, y + h, x0, y0, dx, dy));
      break;
    case 0: {
      // The cap height follows the width within limits: width 140 gives 10, width 70 gives 6 and
      // width 200 gives 12.
      const double e = std::clamp(w / 14, 6.0, 12.0);
      take(rect_entry(x, y + e, x + w, y + h - e, x0, y0, dx, dy));
      take(ellipse_entry(x + w / 2, y + e, w / 2, e, x0, y0, dx, dy));
      take(ellipse_entry(x + w / 2, y + h - e, w / 2, e, x0, y0, dx, dy));
      break;
    }
    case 1: {
      const double e = std::min(h / 4, 12.0);
      take(rect_entry(x + e, y, x + w - e, y + h, x0, y0, dx, dy));
      take(ellipse_entry(x + e, y + h / 2, e, h / 2, x0, y0, dx, dy));
      take(ellipse_entry(x + w - e, y + h / 2, e, h / 2, x0, y0, dx, dy));
      break;
    }
    case 2:
      // The circle spans y+1 to y+27 and the body starts at y+26, so the two overlap and leave no
      // gap for a segment to slip through.
      take(rect_entry(x, y + 26, x + w, y + h, x0, y0, dx, dy));
      take(ellipse_entry(x + w / 2, y + 14, 13, 13, x0, y0, dx, dy));
      break;
    default:
      break;
  }
  return best;
}

std::vector<double> port_candidates(double a, double b) {
  const double m = safe_midpoint(a, b), s = std::max((b - a) / 4, 7.0);
  std::vector<double> out;
  // Tries the middle first, then alternates above and below it, keeping 6 units clear of both
  // ends. For 0 to 100 the result is 50, 75, 25; a range shorter than 12 gives an empty list.
  for (int k = 0; k <= 8; ++k) {
    const double step = k == 0 ? 0 : (k % 2 == 1 ? 1 : -1) * static_cast<double>((k + 1) / 2);
    const double v = m + step * s;
    if (a + 6 <= v && v <= b - 6) out.push_back(v);
  }
  return out;
}

bool polyline_hits_rect(const std::vector<double>& p, double left, double top, double right, double bottom) {
  // Writing the bound as i + 4 <= size avoids unsigned underflow on short lists; fewer than two
  // points never hit.
  for (std::size_t i = 0; i + 4 <= p.size(); i += 2)
    if (rect_entry(left, top, right, bottom, p[i], p[i + 1], p[i + 2] - p[i], p[i + 3] - p[i + 1]) <= 1)
      return true;
  return false;
}

std::size_t count_route_crossings(const std::vector<double>& p, const RouteLanes& lanes) {
  std::size_t crossings = 0;
  for (std::size_t i = 0; i + 4 <= p.size(); i += 2) {
    const double xa = p[i], ya = p[i + 1], xb = p[i + 2], yb = p[i + 3];
    if (xa == xb) {
      const double lo = std::min(ya, yb), hi = std::max(ya, yb);
      any_record(lanes.horizontal_routes, [&](double c, double low, double high) {
        // Strict comparisons leave out routes that merely meet at an end or corner. Returning
        // false keeps any_record going, so all records are counted.
        if (low < xa && xa < high && lo < c && c < hi) ++crossings;
        return false;
      });
    } else {
      const double lo = std::min(xa, xb), hi = std::max(xa, xb);
      any_record(lanes.vertical_routes, [&](double c, double low, double high) {
        if (low < yb && yb < high && lo < c && c < hi) ++crossings;
        return false;
      });
    }
  }
  return crossings;
}

// Returns true only when the candidate becomes the new best. The candidate's points are moved out
// even when it is rejected, so the caller must not reuse them.
bool consider_route(std::optional<BestRoute>& best, std::vector<double>&& candidate, std::uint8_t orientation,
                    const double (&axis)[2], const std::vector<PlacedBox>& boxes,
                    const std::vector<std::size_t>& obstacles, const RouteLanes& lanes, std::size_t from,
                    std::size_t to) {
  std::vector<double> points = std::move(candidate);
  for (std::size_t i : obstacles) {
    // The route has to touch the two boxes it joins, so they don't count as obstacles; indices
    // past the end of boxes are skipped.
    if (i == from || i == to || i >= boxes.size()) continue;
    const PlacedBox& b = boxes[i];
    if (polyline_hits_rect(points, b.x, b.y, b.x + b.width, b.y + b.height)) return false;
  }
  double length = 0;
  for (std::size_t i = 0; i + 4 <= points.size(); i += 2) {
    const double xa = points[i], ya = points[i + 1], xb = points[i + 2], yb = points[i + 3];
    if (xa == xb) {
      const double lo = std::min(ya, yb), hi = std::max(ya, yb);
      // Existing routes need 6 units of clearance, the near lanes only 3.
      if (lane_blocked(lanes.vertical_routes, xa, lo, hi, 6) ||
          lane_blocked(lanes.vertical_near, xa, lo, hi, 3))
        return false;
    } else {
      const double lo = std::min(xa, xb), hi = std::max(xa, xb);
      if (lane_blocked(lanes.horizontal_routes, yb, lo, hi, 6) ||
          lane_blocked(lanes.horizontal_near, yb, lo, hi, 3))
        return false;
    }
    length += std::fabs(xb - xa) + std::fabs(yb - ya);
  }
  // The weight puts crossings ahead of length: no crossings at length 900 costs 900, while one
  // crossing at length 300 costs 1000300.
  const double cost = static_cast<double>(count_route_crossings(points, lanes)) * 1'000'000 + length;
  // Ties keep the earlier route, so the order in which candidates are offered affects the result.
  if (best && !(cost < best->cost)) return false;
  best = BestRoute{std::move(points), cost, {axis[0], axis[1]}, orientation};
  return true;
}

// p moves the drawn start forward along the first segment and q pulls the drawn end back along the
// last. Only the path text is shifted; the stored start and end stay at the original points.
RoutePath route_path_data(std::vector<double>&& points, double p, double q, const LabelValues& label) {
  RoutePath r;
  r.points = std::move(points);
  const std::vector<double>& pt = r.points;
  const std::size_t n = pt.size() / 2;
  r.label_a = label.shift_limit;
  r.label_b = label.normal_x;
  r.label_zero = 0;
  r.label_c = label.wrap_width;
  // NaN marks a second or third point that the route doesn't have.
  r.second_x = n > 1 ? pt[2] : kNaN;
  r.second_y = n > 1 ? pt[3] : kNaN;
  r.third_x = n > 2 ? pt[4] : kNaN;
  r.third_y = n > 2 ? pt[5] : kNaN;
  if (n < 2) {
    r.start_x = r.end_x = n ? pt[0] : kNaN;
    r.start_y = r.end_y = n ? pt[1] : kNaN;
    return r;
  }
  auto x = [&](std::size_t i) { return pt[2 * i]; };
  auto y = [&](std::size_t i) { return pt[2 * i + 1]; };
  const double sx = sign_of(x(1) - x(0)), sy = sign_of(y(1) - y(0));
  std::string& d = r.d;
  d = "M" + svg::format_number(x(0) + p * sx) + "," + svg::format_number(y(0) + p * sy);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double dxi = sign_of(x(i) - x(i - 1)), dyi = sign_of(y(i) - y(i - 1));
    const double dxo = sign_of(x(i + 1) - x(i)), dyo = sign_of(y(i + 1) - y(i));
    // One delta per segment is zero, so the sum's magnitude is its length. Limiting the radius to
    // half of each neighbour stops two corners on one segment from overlapping: for 0,0 to 50,0 to
    // 50,40 the radius is 8, the line stops at x=42 and the curve ends at 50,8.
    const double rad = std::min({8.0, std::fabs((x(i) - x(i - 1)) + (y(i) - y(i - 1))) / 2,
                                 std::fabs((x(i + 1) - x(i)) + (y(i + 1) - y(i))) / 2});
    if (dxi != 0)
      d += "H" + svg::format_number(x(i) - dxi * rad);
    else
      d += "V" + svg::format_number(y(i) - dyi * rad);
    d += "Q" + svg::format_number(x(i)) + "," + svg::format_number(y(i)) + " " +
         svg::format_number(x(i) + dxo * rad) + "," + svg::format_number(y(i) + dyo * rad);
  }
  const double dxl = sign_of(x(n - 1) - x(n - 2)), dyl = sign_of(y(n - 1) - y(n - 2));
  if (dxl != 0)
    d += "H" + svg::format_number(x(n - 1) - q * dxl);
  else
    d += "V" + svg::format_number(y(n - 1) - q * dyl);
  r.end_dir_x = dxl;
  r.end_dir_y = dyl;
  r.end_x = x(n - 1);
  r.end_y = y(n - 1);
  // Negated so that the start direction, like the end direction, points outward from the route.
  r.start_dir_x = -sx;
  r.start_dir_y = -sy;
  r.start_x = x(0);
  r.start_y = y(0);
  return r;
}

}  // namespace orvane::diagrams::c4
