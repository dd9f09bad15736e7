/*
 * Turns routed points into SVG path data and draws what belongs to a route: markers, edge labels,
 * self loops and cluster titles. An edge is loaded into a working point list, shortened at its
 * ends, given straight stubs where a curve would otherwise start at once, and then written segment
 * by segment. The path result also carries end points and directions in the form the marker writer
 * takes. Cluster titles work from an index of route points by rounded y, which has to be filled
 * before titles are placed or tested against it.
 */
#include "svg/edges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "svg/output.h"

namespace orvane::svg {
namespace {

// Coordinates closer than this count as equal, both when segments are classified and when
// zero-length lines are dropped.
constexpr double kTolerance = 0.01;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool same(double a, double b) { return std::fabs(a - b) < kTolerance; }

double mean_of(double a, double b) {
  // Above half the largest double the sum could overflow to infinity, so each value is halved
  // first.
  constexpr double half = std::numeric_limits<double>::max() / 2;
  if (std::fabs(a) > half || std::fabs(b) > half) return a * 0.5 + b * 0.5;
  return (a + b) * 0.5;
}

// Zero and NaN both give 1, so a direction built from this always has unit length.
double sign_or_one(double v) { return v < 0 ? -1.0 : 1.0; }

struct Pt {
  double x, y, f;
};

// Parallel arrays of points. The flag in fs belongs to the segment that ends at its point: nonzero
// makes a diagonal leave and arrive horizontally, zero vertically.
struct Work {
  std::vector<double> xs, ys, fs;
  bool linear = false;
  bool step = false;

  // An index outside the list reads as NaN. Comparisons with NaN fail, so a segment with a missing
  // end counts as diagonal and never as aligned.
  double x(std::ptrdiff_t i) const { return i < 0 || i >= size() ? kNaN : xs[static_cast<std::size_t>(i)]; }
  double y(std::ptrdiff_t i) const { return i < 0 || i >= size() ? kNaN : ys[static_cast<std::size_t>(i)]; }
  double f(std::ptrdiff_t i) const { return i < 0 || i >= size() ? kNaN : fs[static_cast<std::size_t>(i)]; }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(xs.size()); }

  bool vertical(std::ptrdiff_t a, std::ptrdiff_t b) const { return same(x(a), x(b)); }
  bool horizontal(std::ptrdiff_t a, std::ptrdiff_t b) const { return same(y(a), y(b)); }
  bool aligned(std::ptrdiff_t a, std::ptrdiff_t b) const { return vertical(a, b) || horizontal(a, b); }
  bool diagonal(std::ptrdiff_t a, std::ptrdiff_t b) const { return !aligned(a, b); }
  double length(std::ptrdiff_t a, std::ptrdiff_t b) const {
    return std::fabs(x(b) - x(a)) + std::fabs(y(b) - y(a));
  }

  // Takes two neighbouring points. A diagonal drawn as a curve starts and ends along an axis, so
  // its direction is that axis and not the slope: (0,0) to (40,100) with a nonzero flag gives
  // (1,0). Other segments give their normalized slope, and a zero-length one gives (0,0).
  Vec2 segment_direction(std::ptrdiff_t i, std::ptrdiff_t j, double flag) const {
    const std::ptrdiff_t m = std::max(i, j);
    if (!linear && diagonal(m - 1, m)) {
      if (flag != 0) return {sign_or_one(x(j) - x(i)), 0};
      return {0, sign_or_one(y(j) - y(i))};
    }
    const double dx = x(j) - x(i), dy = y(j) - y(i);
    double h = std::hypot(dx, dy);
    if (h == 0 || std::isnan(h)) h = 1;
    return {dx / h, dy / h};
  }

  // A turn is a right angle between two axis-aligned segments of real length. A zero-length
  // segment is vertical and horizontal at once, so it has to be ruled out before the orientations
  // are compared.
  bool is_turn_point(std::ptrdiff_t i, std::ptrdiff_t last) const {
    if (i == 0 || i >= last || linear) return false;
    if (!aligned(i - 1, i) || !aligned(i, i + 1)) return false;
    // The negated form also rejects NaN lengths.
    if (!(length(i - 1, i) >= kTolerance) || !(length(i, i + 1) >= kTolerance)) return false;
    return vertical(i - 1, i) != vertical(i, i + 1);
  }

  void insert(std::ptrdiff_t at, double px, double py, double pf) {
    const auto k = static_cast<std::size_t>(at);
    xs.insert(xs.begin() + static_cast<std::ptrdiff_t>(k), px);
    ys.insert(ys.begin() + static_cast<std::ptrdiff_t>(k), py);
    fs.insert(fs.begin() + static_cast<std::ptrdiff_t>(k), pf);
  }
};

void pair(std::string& out, double x, double y) {
  write_number(out, x);
  out.push_back(',');
  write_number(out, y);
}

// Length of the straight piece at an end. It takes a quarter of the segment as far as the room
// allows, then up to a quarter of the rest. Room 20, inset 4 and length 40 give a = 10 and 10 +
// min(6, 7.5) = 16. The result stays within room - inset and below half of len, so stubs from both
// ends of one segment cannot meet.
double stub_length(double room, double inset, double len) {
  const double avail = std::max(room - 6 - inset, 0.0);
  const double a = std::min(len / 4, avail);
  return a + std::min(room - inset - a, (len - a) / 4);
}

}  // namespace

// The points are flat triples of x, y and flag; a missing y or flag becomes NaN, and a NaN flag
// acts as nonzero. Curve names other than "linear" and the three step kinds, or no name, give the
// smooth style. Without points the result stays at its defaults.
EdgePath write_edge_path(const std::vector<double>& points, std::optional<std::string_view> curve,
                         double start_inset, double end_inset, std::optional<double> start_room_opt,
                         std::optional<double> end_room_opt) {
  const double start_room = start_room_opt ? *start_room_opt : (start_inset > 0 ? start_inset + 6 : 0);
  const double end_room = end_room_opt ? *end_room_opt : (end_inset > 0 ? end_inset + 6 : 0);
  Work w;
  w.step = curve && (*curve == "step" || *curve == "stepAfter" || *curve == "stepBefore");
  w.linear = curve && *curve == "linear";
  for (std::size_t i = 0; i < points.size(); i += 3) {
    const double px = points[i];
    const double py = i + 1 < points.size() ? points[i + 1] : kNaN;
    const double pf = i + 2 < points.size() ? points[i + 2] : kNaN;
    // Step styles replace each diagonal by axis-aligned pieces, so no diagonal is left for the
    // drawing loop. From (0,0) to (100,60), "step" adds (50,0) and (50,60) for a nonzero flag, or
    // (0,30) and (100,30) for zero.
    if (w.step && !w.xs.empty()) {
      const double lx = w.xs.back(), ly = w.ys.back();
      if (!same(px, lx) && !same(py, ly)) {
        double mx = px, my = py;
        if (*curve == "step") {
          mx = mean_of(lx, px);
          my = mean_of(ly, py);
        } else if (*curve == "stepBefore") {
          mx = lx;
          my = ly;
        }
        const Pt a = pf != 0 ? Pt{mx, ly, pf} : Pt{lx, my, pf};
        const Pt b = pf != 0 ? Pt{mx, py, pf} : Pt{px, my, pf};
        for (const Pt& p : {a, b}) {
          // "stepAfter" and "stepBefore" place one of the two corners on an existing end, and this
          // test drops it. With "stepBefore" and a nonzero flag, the same example keeps only
          // (0,60).
          const bool dup =
              (same(p.x, w.xs.back()) && same(p.y, w.ys.back())) || (same(p.x, px) && same(p.y, py));
          if (dup) continue;
          w.xs.push_back(p.x);
          w.ys.push_back(p.y);
          w.fs.push_back(p.f);
        }
      }
    }
    w.xs.push_back(px);
    w.ys.push_back(py);
    w.fs.push_back(pf);
  }
  EdgePath r;
  if (w.xs.empty()) return r;
  const std::ptrdiff_t n = w.size();
  // Directions and end points are recorded before the insets move the ends. The start direction is
  // negated so that both directions point out of the path.
  const Vec2 u0 = w.segment_direction(0, 1, w.f(1));
  const Vec2 ue = w.segment_direction(n - 2, n - 1, w.f(n - 1));
  r.start_point = {w.x(0), w.y(0)};
  r.end_point = {w.x(n - 1), w.y(n - 1)};
  r.start_direction = {-u0.x, -u0.y};
  r.end_direction = ue;
  // A zero inset leaves the end alone: 0 times a NaN direction would make a
  // sound end point NaN.
  if (start_inset != 0) {
    w.xs[0] += start_inset * u0.x;
    w.ys[0] += start_inset * u0.y;
  }
  if (end_inset != 0) {
    w.xs[static_cast<std::size_t>(n - 1)] -= end_inset * ue.x;
    w.ys[static_cast<std::size_t>(n - 1)] -= end_inset * ue.y;
  }

  // A stub is wanted where the last segment is a curve, or where a corner curve would use up the
  // whole straight segment before the end.
  const bool end_stub =
      end_room > end_inset && ((!w.linear && w.diagonal(n - 2, n - 1)) || w.is_turn_point(n - 2, n - 1));
  const bool start_stub =
      start_room > start_inset && ((!w.linear && w.diagonal(0, 1)) || w.is_turn_point(1, n - 1));
  double end_len = 0, start_len = 0;
  if (end_stub) {
    // ue lies along one axis here, so this measures the shortened segment along the stub's
    // direction.
    const double len =
        std::fabs((w.x(n - 1) - w.x(n - 2)) * ue.x) + std::fabs((w.y(n - 1) - w.y(n - 2)) * ue.y);
    end_len = stub_length(end_room, end_inset, len);
  }
  if (start_stub) {
    const double len = std::fabs((w.x(1) - w.x(0)) * u0.x) + std::fabs((w.y(1) - w.y(0)) * u0.y);
    start_len = stub_length(start_room, start_inset, len);
  }
  const double second_flag = w.f(1);
  // The end goes first: inserting at index 1 would shift the last point away from n - 1. Stubs
  // below one unit are left out, and a NaN length fails the test as well.
  if (end_stub && end_len >= 1)
    w.insert(n - 1, w.x(n - 1) - end_len * ue.x, w.y(n - 1) - end_len * ue.y, w.f(n - 1));
  if (start_stub && start_len >= 1)
    w.insert(1, w.x(0) + start_len * u0.x, w.y(0) + start_len * u0.y, second_flag);

  std::string& d = r.d;
  d = "M";
  pair(d, w.x(0), w.y(0));
  // The pen is where drawing has really stopped. It can differ from point i, since corner curves
  // end past their point and collinear points are skipped.
  double pen_x = w.x(0), pen_y = w.y(0);
  const std::ptrdiff_t last = w.size() - 1;
  for (std::ptrdiff_t i = 0; i < last; ++i) {
    const double px = w.x(i + 1), py = w.y(i + 1), pf = w.f(i + 1);
    if (!w.linear && w.diagonal(i, i + 1)) {
      const double dx = px - pen_x, dy = py - pen_y;
      d += "C";
      if (pf == 0) {
        const double ax = std::fabs(dx) == 0 ? 1 : std::fabs(dx);
        // The control handles are a quarter to half of dy long, shorter for flat segments. With dx
        // = 200 and dy = 10 the ratio 0.2 is raised to 0.25, so v = 2.5; with dx = 40 and dy = 100
        // it is capped at 0.5, so v = 50.
        const double v = dy * std::clamp(4 * std::fabs(dy) / ax, 0.25, 0.5);
        pair(d, pen_x, pen_y + v);
        d += " ";
        pair(d, px, py - v);
      } else {
        const double ay = std::fabs(dy) == 0 ? 1 : std::fabs(dy);
        const double h = dx * std::clamp(4 * std::fabs(dx) / ay, 0.25, 0.5);
        pair(d, pen_x + h, pen_y);
        d += " ";
        pair(d, px - h, py);
      }
      d += " ";
      pair(d, px, py);
      pen_x = px;
      pen_y = py;
    } else if (w.is_turn_point(i + 1, last)) {
      double r_in = w.length(i, i + 1), r_out = w.length(i + 1, i + 2);
      // When the neighbouring point is a turn too, both corners share the segment and each gets
      // half, so their curves meet in the middle without overlapping.
      if (w.is_turn_point(i, last)) r_in /= 2;
      if (w.is_turn_point(i + 2, last)) r_out /= 2;
      // Step corners are round and symmetric, with a radius of at most 12.
      if (w.step) r_in = r_out = std::min({r_out, r_in, 12.0});
      const Vec2 din = w.segment_direction(i, i + 1, pf);
      const Vec2 dout = w.segment_direction(i + 1, i + 2, w.f(i + 2));
      const double sx = px - r_in * din.x, sy = py - r_in * din.y;
      const double ex = px + r_out * dout.x, ey = py + r_out * dout.y;
      if (!(same(sx, pen_x) && same(sy, pen_y))) {
        d += "L";
        pair(d, sx, sy);
      }
      if (w.step) {
        d += "Q";
        pair(d, px, py);
      } else {
        d += "C";
        // The control points sit at 0.38 of the radius from the corner. For a corner at (100,0)
        // reached from the left with r_in = 20, the curve starts at (80,0) and its first control
        // point is (92.4,0).
        pair(d, px - 0.38 * r_in * din.x, py - 0.38 * r_in * din.y);
        d += " ";
        pair(d, px + 0.38 * r_out * dout.x, py + 0.38 * r_out * dout.y);
      }
      d += " ";
      pair(d, ex, ey);
      pen_x = ex;
      pen_y = ey;
    } else if (i + 1 < last && w.aligned(i, i + 1) && w.aligned(i + 1, i + 2) &&
               (px - w.x(i)) * (w.x(i + 2) - px) + (py - w.y(i)) * (w.y(i + 2) - py) > 0) {
      // The next segment continues the same way, so the point is skipped and the pen stays put; a
      // later line covers both. A reversal has a negative product and is drawn.
      continue;
    } else {
      if (!(same(px, pen_x) && same(py, pen_y))) {
        d += "L";
        pair(d, px, py);
      }
      pen_x = px;
      pen_y = py;
    }
  }
  return r;
}

// Draws a loop from one side of a shape back to it, below or to the right. Higher indices give
// wider and deeper loops: index 0 has a half-width of up to 8 and r = 26, index 1 up to 14 and 34.
// The label's size is read and its position is written.
EdgePath self_loop_path(double cx, double cy, double width, double height, bool below, double loop_index,
                        double end_inset, LabelBox& label) {
  const double cap = 6 * loop_index + 8;
  const double side = (below ? width : height) / 2 - 4;
  // The half-width stops 4 short of half the side, so on a sufficiently large shape both ends stay
  // clear of the corners.
  const double s = std::isnan(cap) ? side : std::min(side, cap);
  const double r = 8 * loop_index + 26;
  double l = std::hypot(r, s);
  if (l == 0 || std::isnan(l)) l = 1;
  EdgePath p;
  std::string& d = p.d;
  if (below) {
    const double base = cy + height / 2;
    label.x = cx;
    // The curve itself reaches only about three quarters of r, so the label clears it by more than
    // the 4 added here.
    label.y = base + r + 4 + label.height / 2;
    d = "M";
    pair(d, cx - s, base);
    d += "C";
    pair(d, cx - 2 * s, base + r);
    d += " ";
    pair(d, cx + 2 * s, base + r);
    d += " ";
    // The end is pulled back along the curve's final tangent, which is the opposite of
    // end_direction; end_point keeps the place on the shape.
    pair(d, cx + s + s * end_inset / l, base + r * end_inset / l);
    p.end_direction = {-s / l, -r / l};
    p.end_point = {cx + s, base};
    p.start_direction = {0, -1};
    p.start_point = {cx - s, base};
  } else {
    const double base = cx + width / 2;
    label.x = base + r + 4 + label.width / 2;
    label.y = cy;
    d = "M";
    pair(d, base, cy - s);
    d += "C";
    pair(d, base + r, cy - 2 * s);
    d += " ";
    pair(d, base + r, cy + 2 * s);
    d += " ";
    pair(d, base + r * end_inset / l, cy + s + s * end_inset / l);
    p.end_direction = {-r / l, -s / l};
    p.end_point = {base, cy + s};
    p.start_direction = {-1, 0};
    p.start_point = {base, cy - s};
  }
  return p;
}

// Expects (ux, uy) to be a unit vector pointing towards the tip at (x, y). An unknown name gives
// an empty string.
std::string write_marker(std::string_view name, std::string_view fill, double x, double y, double ux,
                         double uy) {
  std::string out;
  if (name == "arrow_point") {
    // The triangle's base lies 8 behind the tip and 3.36 to each side: a tip at (100,50) pointing
    // right has base corners (92,53.36) and (92,46.64).
    const double bx = x - 8 * ux, by = y - 8 * uy;
    out = "<path class=\"orvane-marker\" d=\"M";
    pair(out, x, y);
    out += "L";
    pair(out, bx - 3.36 * uy, by + 3.36 * ux);
    out += "L";
    pair(out, bx + 3.36 * uy, by - 3.36 * ux);
    out += "Z\" fill=\"";
    out += fill;
    out += "\" stroke=\"none\"/>";
  } else if (name == "arrow_circle") {
    out = "<circle class=\"orvane-marker\" cx=\"";
    write_number(out, x - 4 * ux);
    out += "\" cy=\"";
    write_number(out, y - 4 * uy);
    out += "\" r=\"3.5\" fill=\"";
    out += fill;
    out += "\" stroke=\"none\"/>";
  } else if (name == "arrow_cross") {
    const double cx = x - 4 * ux, cy = y - 4 * uy;
    // These are the half-diagonals of a square turned with the direction, so the cross keeps its
    // angle to the edge. Pointing right, they are 3.5, 3.5 and -3.5.
    const double a = 3.5 * (ux - uy), b = 3.5 * (ux + uy), e = 3.5 * (uy - ux);
    out = "<path class=\"orvane-marker\" d=\"M";
    pair(out, cx - a, cy - b);
    out += "L";
    pair(out, cx + a, cy + b);
    out += "M";
    pair(out, cx - b, cy - e);
    out += "L";
    pair(out, cx + b, cy + e);
    out += "\"/>";
  }
  return out;
}

std::string write_edge_label(std::string_view id, const text::TextMetrics& label,
                             std::string_view text_attributes, double cx, double cy) {
  const double w = label.width, h = label.height;
  std::string out = "<g class=\"orvane-edge-label\" data-id=\"";
  out += write_label_text(id);
  out += "\"><rect x=\"";
  // The background rect comes before the text so that it covers the line beneath but not the
  // label. It adds 4 on each side and nothing above or below.
  write_number(out, cx - (w + 8) / 2);
  out += "\" y=\"";
  write_number(out, cy - h / 2);
  out += "\" width=\"";
  write_number(out, w + 8);
  out += "\" height=\"";
  write_number(out, h);
  out += "\" rx=\"3\" fill=\"var(--_bg)\"/>";
  out += write_text_block(label, text_attributes, nullptr, cx, cy);
  out += "</g>";
  return out;
}

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2. Filling the index and looking up a row
// both go through this, so their keys agree.
std::int64_t route_row_key(double y) {
  const double f = std::floor(y);
  return ostrel::base::saturating_cast<std::int64_t>(y - f >= 0.5 ? f + 1 : f);
}

void index_rounded_points(RouteIndex& index, const std::vector<double>& points) {
  // Only route points are indexed, not the segments between them. The x values stay unrounded, and
  // a trailing x without a y is ignored.
  for (std::size_t i = 0; i + 1 < points.size(); i += 3)
    index[route_row_key(points[i + 1])].push_back(points[i]);
}

bool cluster_title_crossed(const RouteIndex& index, double left, double top, double width, double tx,
                           double title_width) {
  if (title_width <= 0) return false;
  const auto row = index.find(route_row_key(top));
  if (row == index.end()) return false;
  // A point counts when it lies strictly inside the cluster's width and within half the title plus
  // 4, the same side padding the title band has. A title 40 wide is crossed by points less than 24
  // from tx.
  for (double x : row->second)
    if (x > left && x < left + width && std::fabs(x - tx) < title_width / 2 + 4) return true;
  return false;
}

std::vector<std::string> default_cluster_fills(std::size_t depth) {
  // One translucent layer per nesting level, and at least one even for depth 0. Stacked in the
  // title band, two layers cover 75% of the background.
  return std::vector<std::string>(std::max<std::size_t>(depth, 1),
                                  " fill=\"var(--_a)\" fill-opacity=\"0.5\"");
}

std::string write_cluster_title_band(const text::TextMetrics& title, std::string_view text_attributes,
                                     double cx, double cy, const std::vector<std::string>& fills) {
  std::string band;
  auto rect = [&](std::string_view fill) {
    band += "<rect x=\"";
    write_number(band, cx - title.width / 2 - 4);
    band += "\" y=\"";
    write_number(band, cy - title.height / 2 - 2);
    band += "\" width=\"";
    write_number(band, title.width + 8);
    band += "\" height=\"";
    write_number(band, title.height + 4);
    band += '"';
    band += fill;
    band += "/>";
  };
  std::string out = "<g class=\"orvane-cluster-title\">";
  // The opaque background goes first to hide lines under the title; the fills then rebuild the
  // cluster shading on top of it.
  rect(" fill=\"var(--_bg)\"");
  for (const std::string& f : fills) rect(f);
  out += band;
  out += write_text_block(title, text_attributes, nullptr, cx, cy);
  out += "</g>";
  return out;
}

// Picks the title's centre from left, middle and right, in that order of preference. With cx =
// 100, width 200, margin 16 and a title 60 wide, the candidates are 40, 100 and 160. Without route
// points on the top edge's row the left one is used.
double cluster_title_x(double height, double width, double cx, double cy, const RouteIndex* index,
                       double title_width, double margin) {
  if (title_width == 0) return cx;
  const double left = cx - width / 2, right = left + width;
  const double L = left + margin - 6 + title_width / 2;
  const double C = cx;
  const double R = right - margin + 6 - title_width / 2;
  if (index == nullptr) return L;
  const auto it = index->find(route_row_key(cy - height / 2));
  if (it == index->end() || it->second.empty()) return L;
  // Gap between the title's side and the nearest route point inside the cluster, negative when the
  // point falls within the title and infinite when there is none. In the example above, a point at
  // x = 50 gives -20 on the left and 20 in the middle, so the middle wins.
  auto clearance = [&](double c) {
    double best = std::numeric_limits<double>::infinity();
    for (double x : it->second) {
      if (std::isnan(x) || !(x > left && x < right)) continue;
      best = std::min(best, std::fabs(x - c) - title_width / 2);
    }
    return best;
  };
  const double cl = clearance(L), cc = clearance(C), cr = clearance(R);
  if (cl >= 6) return L;
  if (cc >= 6) return C;
  if (cr >= 6) return R;
  // No place has a gap of 6, so a later one has to beat the best so far by more than 0.5. Gaps of
  // 2, 2.4 and 3 pick the right. A clearly crossed left counts as -1, so a place overlapped by 0.5
  // or more cannot replace it.
  const double g = cl > -0.5 ? cl : -1;
  double best_x = L, best = g;
  if (cc > g + 0.5) {
    best_x = C;
    best = cc;
  }
  return best + 0.5 < cr ? R : best_x;
}

}  // namespace orvane::svg
