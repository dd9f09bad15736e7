/*
 * Tests drawn route pieces against boxes and bends routes round the boxes they run into. A route
 * is a flat vector of triples x, y, flow flag. piece_enters reduces a drawn shape to straight
 * segments or a box overlap, and the segment test rests on clip_segment. route_round_boxes walks
 * the route piece by piece, picks the nearest box in the way, tries detours along that box's
 * margin and takes the shortest one that clear_run finds free. Boxes are open, so a route may run
 * along a side.
 */
#include "layout/clearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvane::layout {
namespace {

constexpr double kSame = 0.01;
// Pieces of a smooth curve tested one by one.
constexpr int kCurveSteps = 24;
// Detours and dropped points for one route: a bound on the work a route
// crowded with boxes can cause.
constexpr std::size_t kRouteSteps = 256;

// One route point; f is 0 where the curve into it runs vertically and non-zero where it runs
// horizontally.
struct P {
  double x, y, f;
};

bool inside_open(const ClearBox& b, double x, double y) {
  return x > b.left && x < b.right && y > b.top && y < b.bottom;
}

// Liang-Barsky: does the segment meet the open box?
bool segment_enters(double x0, double y0, double x1, double y1, const ClearBox& b) {
  // Written with negations so that a box with NaN sides is turned away like an empty one.
  if (!(b.right > b.left) || !(b.bottom > b.top)) return false;
  if (inside_open(b, x0, y0) || inside_open(b, x1, y1)) return true;
  double t0 = 0, t1 = 1;
  if (!clip_segment(x0, y0, x1, y1, b, t0, t1)) return false;
  // Only touching a side is not entering.
  const double mx = x0 + (x1 - x0) * (t0 + t1) / 2, my = y0 + (y1 - y0) * (t0 + t1) / 2;
  return inside_open(b, mx, my);
}

double cubic(double a, double b, double c, double d, double t) {
  const double u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// The control points of the curve the edge writer draws between two points
// that differ in both coordinates: it leaves and enters along the end
// point's flow.
void curve_controls(const double* a, const double* b, double& c1x, double& c1y, double& c2x, double& c2y) {
  // Callers deal with pieces within kSame of an axis first, so neither division meets a zero. With
  // flag 0, dx 100 and dy 50 the factor 2 is clamped to 0.5, which puts the controls 25 past the
  // start and 25 short of the end in y; with dy 5 the factor 0.2 rises to 0.25.
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  c1x = a[0], c1y = a[1], c2x = b[0], c2y = b[1];
  if (b[2] == 0) {
    const double v = dy * std::clamp(4 * std::fabs(dy) / std::fabs(dx), 0.25, 0.5);
    c1y += v;
    c2y -= v;
  } else {
    const double h = dx * std::clamp(4 * std::fabs(dx) / std::fabs(dy), 0.25, 0.5);
    c1x += h;
    c2x -= h;
  }
}

ClearBox grown(const ClearBox& b, double m) { return {b.left - m, b.top - m, b.right + m, b.bottom + m}; }

// Adds horizontal and vertical distance: the length of an aligned piece, and the measure by which
// detours are compared.
double piece_length(const P& a, const P& b) { return std::fabs(b.x - a.x) + std::fabs(b.y - a.y); }

// Returns a copy, so it stays valid when the vector is later erased from or grown.
P at(const std::vector<double>& pts, std::size_t i) { return {pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]}; }

bool aligned_pair(const P& a, const P& b) {
  return std::fabs(a.x - b.x) < kSame || std::fabs(a.y - b.y) < kSame;
}

// A bend between two straight runs, which the edge writer rounds.
bool turn_at(const std::vector<P>& r, std::size_t k) {
  if (k == 0 || k + 1 >= r.size()) return false;
  if (!aligned_pair(r[k - 1], r[k]) || !aligned_pair(r[k], r[k + 1])) return false;
  if (piece_length(r[k - 1], r[k]) < kSame || piece_length(r[k], r[k + 1]) < kSame) return false;
  return (std::fabs(r[k - 1].x - r[k].x) < kSame) != (std::fabs(r[k].x - r[k + 1].x) < kSame);
}

// The pieces of `run` and the rounded bends along it (`before` and `after`,
// when given, are the route's points next to it) clear every box.
bool clear_run(const std::vector<P>& run, std::span<const ClearBox> boxes, PieceShape shape,
               const P* before = nullptr, const P* after = nullptr) {
  for (std::size_t k = 0; k + 1 < run.size(); ++k) {
    const double a[3] = {run[k].x, run[k].y, run[k].f};
    const double b[3] = {run[k + 1].x, run[k + 1].y, run[k + 1].f};
    for (const auto& box : boxes)
      if (piece_enters(a, b, box, shape)) return false;
  }
  if (shape == PieceShape::Straight) return true;
  std::vector<P> ext;
  if (before) ext.push_back(*before);
  ext.insert(ext.end(), run.begin(), run.end());
  if (after) ext.push_back(*after);
  for (std::size_t k = 1; k + 1 < ext.size(); ++k) {
    if (!turn_at(ext, k)) continue;
    double r_in = piece_length(ext[k - 1], ext[k]), r_out = piece_length(ext[k], ext[k + 1]);
    // Two bends in a row share the run between them, half each: a run of 40 gives each 20, which
    // Span then caps at 12.
    if (turn_at(ext, k - 1)) r_in /= 2;
    if (k + 2 < ext.size() && turn_at(ext, k + 1)) r_out /= 2;
    if (shape == PieceShape::Span) r_in = r_out = std::min({r_in, r_out, 12.0});
    auto unit = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
    // The bend starts r_in before the corner and ends r_out after it; the straight cut between the
    // two stands for the rounding.
    const double sx = ext[k].x - r_in * unit(ext[k].x - ext[k - 1].x);
    const double sy = ext[k].y - r_in * unit(ext[k].y - ext[k - 1].y);
    const double ex = ext[k].x + r_out * unit(ext[k + 1].x - ext[k].x);
    const double ey = ext[k].y + r_out * unit(ext[k + 1].y - ext[k].y);
    const double a[3] = {sx, sy, 0}, b[3] = {ex, ey, 0};
    for (const auto& box : boxes)
      if (piece_enters(a, b, box, PieceShape::Straight)) return false;
  }
  return true;
}

}  // namespace

bool clip_segment(double x0, double y0, double x1, double y1, const ClearBox& b, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  // p is the speed towards each side and q the distance left to it, in the order left, right, top,
  // bottom. For a segment from (0,0) to (10,0) and a box with left 2, right 5, top -1 and bottom
  // 1, the left side gives t0 = -2 / -10 = 0.2 and the right side t1 = 5 / 10 = 0.5.
  const std::array<double, 4> p{-dx, dx, -dy, dy};
  const std::array<double, 4> q{x0 - b.left, b.right - x0, y0 - b.top, b.bottom - y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      // The segment is parallel to this side; on it or beyond it, no part lies inside.
      if (q[k] <= 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    // t0 and t1 hold partial values on this path, so they mean something only when the result is
    // true.
    if (t0 >= t1) return false;
  }
  return true;
}

bool piece_enters(const double* a, const double* b, const ClearBox& box, PieceShape shape) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  // A piece with an infinite or NaN extent is reported as entering nothing, so no detour is sought
  // for it.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  // Every shape stays within the box its two points span.
  if (std::max(a[0], b[0]) <= box.left || std::min(a[0], b[0]) >= box.right ||
      std::max(a[1], b[1]) <= box.top || std::min(a[1], b[1]) >= box.bottom)
    return false;
  const bool aligned = std::fabs(dx) < kSame || std::fabs(dy) < kSame;
  if (aligned || shape == PieceShape::Straight) return segment_enters(a[0], a[1], b[0], b[1], box);
  if (shape == PieceShape::Span) {
    const ClearBox span{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                        std::max(a[1], b[1])};
    return span.left < box.right && span.right > box.left && span.top < box.bottom && span.bottom > box.top;
  }
  double c1x, c1y, c2x, c2y;
  curve_controls(a, b, c1x, c1y, c2x, c2y);
  double px = a[0], py = a[1];
  for (int k = 1; k <= kCurveSteps; ++k) {
    const double t = static_cast<double>(k) / kCurveSteps;
    const double x = cubic(a[0], c1x, c2x, b[0], t), y = cubic(a[1], c1y, c2y, b[1], t);
    if (segment_enters(px, py, x, y, box)) return true;
    px = x;
    py = y;
  }
  return false;
}

void piece_point(const double* a, const double* b, double t, PieceShape shape, double& x, double& y) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const bool aligned = std::fabs(dx) < kSame || std::fabs(dy) < kSame;
  if (aligned || shape != PieceShape::Smooth) {
    x = a[0] + dx * t;
    y = a[1] + dy * t;
    return;
  }
  double c1x, c1y, c2x, c2y;
  curve_controls(a, b, c1x, c1y, c2x, c2y);
  x = cubic(a[0], c1x, c2x, b[0], t);
  y = cubic(a[1], c1y, c2y, b[1], t);
}

bool route_round_boxes(std::vector<double>& points, std::span<const ClearBox> boxes, double margin,
                       PieceShape shape) {
  if (boxes.empty() || points.size() < 6) return false;
  bool changed = false;
  std::size_t steps = 0;
  std::size_t i = 0;
  // The size is read afresh because points come and go. Each pass moves i on or spends a step, so
  // the walk ends; at the limit the rest of the route stays as it is.
  while (i + 1 < points.size() / 3 && steps < kRouteSteps) {
    const std::size_t last = points.size() / 3 - 1;
    const P p = at(points, i), q = at(points, i + 1);
    // The box met first on the way is the one to go round.
    const ClearBox* hit = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& box : boxes) {
      const double dist =
          std::max({0.0, box.left - p.x, p.x - box.right}) + std::max({0.0, box.top - p.y, p.y - box.bottom});
      // The cheap distance is compared first, so the drawn test runs only for boxes that could
      // become the nearest; ties keep the earlier box.
      if (dist < nearest && piece_enters(&points[3 * i], &points[3 * (i + 1)], box, shape)) {
        hit = &box;
        nearest = dist;
      }
    }
    if (!hit) {
      ++i;
      continue;
    }
    ++steps;
    const ClearBox room = grown(*hit, margin);
    // A bend or border crossing in the way is dropped: the detour replaces it.
    if (i + 1 < last && inside_open(room, q.x, q.y)) {
      // i stays put, so the next pass tests the joined piece to the following point. The check
      // against last keeps the final point in place.
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(3 * (i + 1)),
                   points.begin() + static_cast<std::ptrdiff_t>(3 * (i + 2)));
      changed = true;
      continue;
    }
    if (i > 0 && inside_open(room, p.x, p.y)) {
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(3 * i),
                   points.begin() + static_cast<std::ptrdiff_t>(3 * (i + 1)));
      // Stepping back makes the next pass test the piece that now leaves the previous point; the i
      // > 0 check protects the first point.
      --i;
      changed = true;
      continue;
    }
    std::vector<P> best;
    double best_cost = std::numeric_limits<double>::infinity();
    // A candidate loses points that repeat the one before, then must beat the best cost, clear all
    // boxes up to its last point, and reach q without entering the hit box. Equal cost keeps the
    // earlier candidate.
    auto consider = [&](std::vector<P> detour) {
      std::vector<P> run{p};
      for (const P& d : detour)
        if (std::fabs(d.x - run.back().x) >= kSame || std::fabs(d.y - run.back().y) >= kSame)
          run.push_back(d);
      if (run.size() < 2) return;
      detour.assign(run.begin() + 1, run.end());
      double cost = piece_length(run.back(), q);
      for (std::size_t k = 0; k + 1 < run.size(); ++k) cost += piece_length(run[k], run[k + 1]);
      // The way on from the detour is checked as the next piece.
      const P before = i > 0 ? at(points, i - 1) : p;
      if (!(cost < best_cost) || !clear_run(run, boxes, shape, i > 0 ? &before : nullptr, &q)) return;
      const double tail[3] = {run.back().x, run.back().y, q.f};
      if (piece_enters(tail, &points[3 * (i + 1)], *hit, shape)) return;
      best_cost = cost;
      best = std::move(detour);
    };
    const bool vertical_first = std::fabs(q.y - p.y) >= std::fabs(q.x - p.x);
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0) == vertical_first) {
        // Past the box top to bottom (or back), beside it.
        const double s = q.y >= p.y ? 1.0 : -1.0;
        double y_in = s > 0 ? room.top : room.bottom, y_out = s > 0 ? room.bottom : room.top;
        // A corner behind p, or one past q at the other end, is pulled level with that point so
        // the route does not double back. With the room from 30 to 70 and p.y 35 on the way down,
        // y_in becomes 35.
        if ((y_in - p.y) * s < 0) y_in = p.y;
        if ((q.y - y_out) * s < 0) y_out = q.y;
        for (double xs : {room.left, room.right}) consider({{xs, y_in, 0.0}, {xs, y_out, 0.0}});
        // Square corners where the curve into the detour would meet a box.
        for (double xs : {room.left, room.right})
          consider({{p.x, y_in, 0.0}, {xs, y_in, 1.0}, {xs, y_out, 0.0}});
      } else {
        const double s = q.x >= p.x ? 1.0 : -1.0;
        double x_in = s > 0 ? room.left : room.right, x_out = s > 0 ? room.right : room.left;
        if ((x_in - p.x) * s < 0) x_in = p.x;
        if ((q.x - x_out) * s < 0) x_out = q.x;
        for (double ys : {room.top, room.bottom}) consider({{x_in, ys, 1.0}, {x_out, ys, 1.0}});
        for (double ys : {room.top, room.bottom})
          consider({{x_in, p.y, 1.0}, {x_in, ys, 0.0}, {x_out, ys, 1.0}});
      }
      // The other axis is tried only when this one gave no clear detour.
      if (!best.empty()) break;
    }
    if (best.empty()) {
      ++i;
      continue;
    }
    std::vector<double> flat;
    for (const P& d : best) flat.insert(flat.end(), {d.x, d.y, d.f});
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(3 * (i + 1)), flat.begin(), flat.end());
    changed = true;
    // i now names the last detour point, so it is at least 1 and i - 1 below is valid.
    i += best.size();
    // Bends that led to the old way through the box are dropped where the
    // detour can go on straight to the point after them.
    while (i + 2 < points.size() / 3 && steps < kRouteSteps) {
      ++steps;
      const std::vector<P> run{at(points, i), at(points, i + 2)};
      const P before = at(points, i - 1);
      if (!clear_run(run, boxes, shape, &before)) break;
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(3 * (i + 1)),
                   points.begin() + static_cast<std::ptrdiff_t>(3 * (i + 2)));
    }
  }
  return changed;
}

// The node's x and y are its centre: (100, 50) with size 40 by 20 gives the sides 80, 40, 120, 60.
// box is left untouched when the result is false.
bool node_box(const GraphNode& node, ClearBox& box) {
  if (node.is_cluster == 1) return false;
  const double w = node.width, h = node.height;
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(node.x) || !std::isfinite(node.y) || w <= 0 ||
      h <= 0)
    return false;
  box = {node.x - w / 2, node.y - h / 2, node.x + w / 2, node.y + h / 2};
  return true;
}

}  // namespace orvane::layout
