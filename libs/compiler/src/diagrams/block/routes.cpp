#include "diagrams/block/routes.h"

#include <algorithm>
#include <cmath>

namespace orvane::diagrams::block {
namespace {

bool piece_meets(Pt a, Pt b, const layout::ClearBox& box) {
  const double from[3] = {a.x, a.y, 0}, to[3] = {b.x, b.y, 0};
  return layout::piece_enters(from, to, box, layout::PieceShape::Straight);
}

double overlap(double a0, double a1, double b0, double b1) {
  return std::min(std::max(a0, a1), std::max(b0, b1)) - std::max(std::min(a0, a1), std::min(b0, b1));
}

double area_in_common(const layout::ClearBox& a, const layout::ClearBox& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

RoutePlanner::RoutePlanner(std::vector<Obstacle> obstacles, double gap, bool count_crossings)
    : obstacles_(std::move(obstacles)), gap_(gap), count_crossings_(count_crossings) {}

std::vector<Route> RoutePlanner::candidates(const Cell& a, const Cell& b, Pt slant_from, Pt slant_to) const {
  const double dx = b.cx - a.cx, dy = b.cy - a.cy;
  const double sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  std::vector<Route> cands;
  // The middle of the span two blocks share across the other axis, if
  // they share one: a straight line there joins them.
  const double x_lo = std::max(a.cx - a.width / 2, b.cx - b.width / 2),
               x_hi = std::min(a.cx + a.width / 2, b.cx + b.width / 2);
  const double y_lo = std::max(a.cy - a.height / 2, b.cy - b.height / 2),
               y_hi = std::min(a.cy + a.height / 2, b.cy + b.height / 2);
  // An elbow whose corner would fall inside the end block runs straight
  // into its near side instead.
  Route horiz = std::fabs(dy) <= b.height / 2
                    ? Route{{a.cx + sx * a.width / 2, a.cy}, {b.cx - sx * b.width / 2, a.cy}}
                    : Route{{a.cx + sx * a.width / 2, a.cy}, {b.cx, a.cy}, {b.cx, b.cy - sy * b.height / 2}};
  Route vert = std::fabs(dx) <= b.width / 2
                   ? Route{{a.cx, a.cy + sy * a.height / 2}, {a.cx, b.cy - sy * b.height / 2}}
                   : Route{{a.cx, a.cy + sy * a.height / 2}, {a.cx, b.cy}, {b.cx - sx * b.width / 2, b.cy}};
  // An elbow whose corner falls inside the start block would start
  // inside it: the blocks overlap across, so a straight line joins them.
  if (horiz.size() == 3 && std::fabs(dx) < a.width / 2 && x_hi > x_lo) {
    const double x = (x_lo + x_hi) / 2;
    horiz = {{x, a.cy + sy * a.height / 2}, {x, b.cy - sy * b.height / 2}};
  }
  if (vert.size() == 3 && std::fabs(dy) < a.height / 2 && y_hi > y_lo) {
    const double y = (y_lo + y_hi) / 2;
    vert = {{a.cx + sx * a.width / 2, y}, {b.cx - sx * b.width / 2, y}};
  }
  // Blocks that face each other across a span they share are joined
  // by a straight line in its middle before any elbow is tried.
  const bool apart_y = std::fabs(dy) >= (a.height + b.height) / 2;
  const bool apart_x = std::fabs(dx) >= (a.width + b.width) / 2;
  if (apart_y && !apart_x && x_hi > x_lo) {
    const double x = (x_lo + x_hi) / 2;
    cands.push_back({{x, a.cy + sy * a.height / 2}, {x, b.cy - sy * b.height / 2}});
  } else if (apart_x && !apart_y && y_hi > y_lo) {
    const double y = (y_lo + y_hi) / 2;
    cands.push_back({{a.cx + sx * a.width / 2, y}, {b.cx - sx * b.width / 2, y}});
  }
  if (std::fabs(dx) >= std::fabs(dy)) {
    cands.push_back(horiz);
    cands.push_back(vert);
  } else {
    cands.push_back(vert);
    cands.push_back(horiz);
  }
  // Round a block in the way: along the gap just past one end, across,
  // then straight into the other end.
  for (double y : {a.cy + sy * (a.height + gap_) / 2, b.cy - sy * (b.height + gap_) / 2})
    if (std::fabs(dy) > (a.height + b.height) / 2)
      cands.push_back(
          {{a.cx, a.cy + sy * a.height / 2}, {a.cx, y}, {b.cx, y}, {b.cx, b.cy - sy * b.height / 2}});
  for (double x : {a.cx + sx * (a.width + gap_) / 2, b.cx - sx * (b.width + gap_) / 2})
    if (std::fabs(dx) > (a.width + b.width) / 2)
      cands.push_back(
          {{a.cx + sx * a.width / 2, a.cy}, {x, a.cy}, {x, b.cy}, {b.cx - sx * b.width / 2, b.cy}});
  // A slanted line from corner to corner is the last resort: it reads
  // as a different kind of connection than the grid's square routes.
  cands.push_back({slant_from, slant_to});
  return cands;
}

int RoutePlanner::crossings(const Route& route, std::size_t from, std::size_t to) const {
  // Titles are only kept from being crossed; blocks are kept a gap from.
  return meets_within(route, from, to, std::max(0.0, gap_ / 2 - 1));
}

int RoutePlanner::meets_within(const Route& route, std::size_t from, std::size_t to,
                               double block_grow) const {
  int n = 0;
  for (std::size_t q = 0; q + 1 < route.size(); ++q)
    for (const Obstacle& o : obstacles_) {
      if (o.id != kNoBlock && (o.id == from || o.id == to)) continue;
      if (piece_meets(route[q], route[q + 1], o.cell.box(o.id == kNoBlock ? -1 : block_grow))) ++n;
    }
  return n;
}

std::pair<std::size_t, int> RoutePlanner::first_choice(const std::vector<Route>& cands, std::size_t from,
                                                       std::size_t to) const {
  std::size_t best = 0;
  int count = count_crossings_ ? crossings(cands[0], from, to) : 0;
  for (std::size_t c = 1; c + 1 < cands.size() && count > 0; ++c) {
    const int n = crossings(cands[c], from, to);
    if (n < count) {
      count = n;
      best = c;
    }
  }
  return {best, count};
}

std::vector<layout::ClearBox> RoutePlanner::detour_boxes(std::size_t from, std::size_t to) const {
  std::vector<layout::ClearBox> out;
  for (const Obstacle& o : obstacles_)
    if (o.id == kNoBlock || (o.id != from && o.id != to)) out.push_back(o.cell.box());
  return out;
}

void RoutePlanner::add_head(std::size_t edge, Pt tip, Pt from, double inset) {
  const double len = std::hypot(tip.x - from.x, tip.y - from.y);
  if (!(len > 0)) return;
  const Pt back{tip.x + (from.x - tip.x) * std::min(1.0, inset / len),
                tip.y + (from.y - tip.y) * std::min(1.0, inset / len)};
  heads_.push_back({edge,
                    {std::min(tip.x, back.x) - 4, std::min(tip.y, back.y) - 4, std::max(tip.x, back.x) + 4,
                     std::max(tip.y, back.y) + 4}});
}

int RoutePlanner::in_the_way(const Route& c, std::size_t edge) const {
  auto inside = [](const layout::ClearBox& b, Pt p) {
    return p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom;
  };
  int n = 0;
  for (std::size_t k = 0; k + 1 < c.size(); ++k) {
    for (const Head& h : heads_)
      if (h.edge != edge && !inside(h.box, c.front()) && !inside(h.box, c.back()) &&
          piece_meets(c[k], c[k + 1], h.box))
        ++n;
    if (k == 0 || k + 2 == c.size()) continue;
    for (const Route& r : lanes_)
      for (std::size_t j = 0; j + 1 < r.size(); ++j) {
        const Pt p = r[j], q = r[j + 1];
        const bool along_x = std::fabs(c[k].y - c[k + 1].y) < 0.01 && std::fabs(p.y - q.y) < 0.01 &&
                             std::fabs(p.y - c[k].y) < 1;
        const bool along_y = std::fabs(c[k].x - c[k + 1].x) < 0.01 && std::fabs(p.x - q.x) < 0.01 &&
                             std::fabs(p.x - c[k].x) < 1;
        if ((along_x && overlap(c[k].x, c[k + 1].x, p.x, q.x) > 1) ||
            (along_y && overlap(c[k].y, c[k + 1].y, p.y, q.y) > 1))
          ++n;
      }
  }
  return n;
}

namespace {

bool is_flat(Pt p, Pt q) { return std::fabs(p.y - q.y) < 0.01; }
bool is_upright(Pt p, Pt q) { return std::fabs(p.x - q.x) < 0.01; }

// Pieces on one line share it where they overlap at all; pieces side by
// side closer than a few pixels read as one line too once they run so for
// a length (3 px apart they cannot be told apart or followed).
constexpr double kOnOneLine = 1.5;
constexpr double kSideBySide = 8;
constexpr double kAlongLength = 10;

bool runs_along(Pt p0, Pt p1, Pt q0, Pt q1) {
  auto close = [](double apart, double common) {
    return (apart < kOnOneLine && common > 1) || (apart < kSideBySide && common > kAlongLength);
  };
  if (is_flat(p0, p1) && is_flat(q0, q1))
    return close(std::fabs(p0.y - q0.y), overlap(p0.x, p1.x, q0.x, q1.x));
  if (is_upright(p0, p1) && is_upright(q0, q1))
    return close(std::fabs(p0.x - q0.x), overlap(p0.y, p1.y, q0.y, q1.y));
  return false;
}

}  // namespace

int RoutePlanner::shared_pieces(const Route& c) const {
  apart_work_ += static_cast<double>(c.size() * lane_pieces_);
  int n = 0;
  for (std::size_t k = 0; k + 1 < c.size(); ++k) {
    bool shared = false;
    for (const Route& r : lanes_)
      for (std::size_t j = 0; j + 1 < r.size() && !shared; ++j)
        shared = runs_along(c[k], c[k + 1], r[j], r[j + 1]);
    if (shared) ++n;
  }
  return n;
}

void RoutePlanner::keep_apart(Route& route, const Cell& a, const Cell& b, std::size_t from, std::size_t to,
                              std::size_t edge, double step) const {
  if (route.size() < 2 || lanes_.empty()) return;
  int shared = shared_pieces(route);
  if (shared == 0) return;
  // A lane set aside keeps as far from the blocks it passes as a route
  // along the middle of a gap of the usual width does.
  const double near = std::max(0.0, std::min(gap_, kUsualGap) / 2 - 1);
  const int met = count_crossings_ ? meets_within(route, from, to, near) : 0;
  const int way = in_the_way(route, edge);
  // An end moved along its side stays this far inside the side's corners.
  constexpr double kCornerRoom = 4;
  auto on_side = [&](Pt p, const Cell& c, bool along_x) {
    return along_x ? std::fabs(p.x - c.cx) <= c.width / 2 - kCornerRoom
                   : std::fabs(p.y - c.cy) <= c.height / 2 - kCornerRoom;
  };
  // A neighbouring piece keeps its direction and some length.
  auto same_way = [](Pt p0, Pt p1, Pt q0, Pt q1) {
    const double before = (p1.x - p0.x) + (p1.y - p0.y), after = (q1.x - q0.x) + (q1.y - q0.y);
    return before * after > 0 && std::fabs(after) >= 2;
  };
  const std::size_t last = route.size() - 1;
  for (int round = 0; round < 2 && shared > 0; ++round)
    for (std::size_t k = 0; k < last && shared > 0; ++k) {
      const Pt p = route[k], q = route[k + 1];
      const bool flat = is_flat(p, q), upright = is_upright(p, q);
      if (flat == upright) continue;  // slanted, or no length
      auto piece_shared = [&](Pt p0, Pt p1) {
        apart_work_ += static_cast<double>(lane_pieces_);
        for (const Route& r : lanes_)
          for (std::size_t j = 0; j + 1 < r.size(); ++j)
            if (runs_along(p0, p1, r[j], r[j + 1])) return true;
        return false;
      };
      if (apart_work_ > kApartWorkBound || !piece_shared(p, q)) continue;
      for (double d : {step, -step, 2 * step, -2 * step}) {
        Route moved = route;
        (flat ? moved[k].y : moved[k].x) += d;
        (flat ? moved[k + 1].y : moved[k + 1].x) += d;
        if (piece_shared(moved[k], moved[k + 1])) continue;
        if (k == 0 && !on_side(moved[0], a, upright)) continue;
        if (k + 1 == last && !on_side(moved[last], b, upright)) continue;
        if (k > 0 && !same_way(route[k - 1], route[k], moved[k - 1], moved[k])) continue;
        if (k + 1 < last && !same_way(route[k + 1], route[k + 2], moved[k + 1], moved[k + 2])) continue;
        const int now = shared_pieces(moved);
        if (now >= shared) continue;
        if (count_crossings_ && meets_within(moved, from, to, near) > met) continue;
        if (in_the_way(moved, edge) > way) continue;
        route = std::move(moved);
        shared = now;
        break;
      }
    }
}

Pt LabelPlacer::place(const Route& route, double width, double height) {
  // Labels keep a little air from blocks and from each other.
  constexpr double kAir = 2;
  auto box_at = [&](Pt c) {
    return layout::ClearBox{c.x - width / 2 - kAir, c.y - height / 2 - kAir, c.x + width / 2 + kAir,
                            c.y + height / 2 + kAir};
  };
  auto cover = [&](Pt c) {
    const layout::ClearBox b = box_at(c);
    double covered = 0;
    for (const layout::ClearBox& o : obstacles_) covered += area_in_common(b, o);
    // Text over text reads far worse than text over a block's edge.
    for (const layout::ClearBox& o : placed_) covered += 4 * area_in_common(b, o);
    return covered;
  };
  // The middle piece first, then the others by their distance from it.
  const std::size_t pieces = route.size() > 1 ? route.size() - 1 : 0;
  std::vector<std::size_t> order;
  const std::size_t mid = pieces / 2;
  order.push_back(mid);
  for (std::size_t d = 1; d <= pieces; ++d) {
    if (mid + d < pieces) order.push_back(mid + d);
    if (d <= mid) order.push_back(mid - d);
  }
  Pt best = route.empty() ? Pt{0, 0} : route.front();
  if (out_of_work() && pieces > 0) {
    const Pt p0 = route[mid], p1 = route[mid + 1];
    best = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    placed_.push_back(box_at(best));
    return best;
  }
  double best_cover = -1;
  for (std::size_t piece : order) {
    const Pt p0 = route[piece], p1 = route[piece + 1];
    for (double f : {0.5, 0.35, 0.65, 0.2, 0.8}) {
      const Pt c{p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f};
      const double covered = cover(c);
      work_ += static_cast<double>(obstacles_.size() + placed_.size());
      if (best_cover < 0 || covered < best_cover) {
        best_cover = covered;
        best = c;
      }
      if (covered == 0) break;
    }
    if (best_cover == 0) break;
  }
  // No spot on the route is clear: the label stands beside its line
  // instead, touching it.
  for (std::size_t k = 0; beside_ && k < order.size() && best_cover > 0; ++k) {
    const Pt p0 = route[order[k]], p1 = route[order[k] + 1];
    const bool flat = std::fabs(p0.y - p1.y) < 0.01, upright = std::fabs(p0.x - p1.x) < 0.01;
    if (flat == upright) continue;
    const double off = (flat ? height : width) / 2 + kAir + 1;
    for (double f : {0.5, 0.35, 0.65})
      for (double side : {-1.0, 1.0}) {
        if (best_cover == 0) break;
        const Pt c{p0.x + (p1.x - p0.x) * f + (upright ? side * off : 0),
                   p0.y + (p1.y - p0.y) * f + (flat ? side * off : 0)};
        work_ += static_cast<double>(obstacles_.size() + placed_.size());
        if (cover(c) == 0) {
          best_cover = 0;
          best = c;
        }
      }
  }
  if (best_cover > 0) {
    all_clear_ = false;
    covered_ += best_cover;
  }
  placed_.push_back(box_at(best));
  return best;
}

}  // namespace orvane::diagrams::block
