/*
 * Tests whether a label's turned box runs into lines, tags or other labels. The constructor stores
 * each line's bounds and files lines, tags and labels by the stretch of the main axis they cover;
 * a query narrows the candidates by bucket and bounds before it runs the exact tests on quads.
 * Lines and points are held by reference, so the caller has to keep them alive and unchanged.
 * Moving a label changes what later queries see, so the order of moves matters.
 */
#include "diagrams/gitgraph/label_room.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::diagrams::gitgraph {
namespace {

double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// A point is inside if it is on the same side of all four edges, whichever way round the corners
// run. A cross product of 0 counts for neither side, so points on the border are inside.
bool inside(const Quad& q, Pt p) {
  bool pos = false, neg = false;
  for (int k = 0; k < 4; ++k) {
    const double c = cross(q[k], q[(k + 1) % 4], p);
    pos = pos || c > 0;
    neg = neg || c < 0;
  }
  return !(pos && neg);
}

// Strict test: segments that merely touch or lie on one line give a product of 0 and do not cross.
bool segments_cross(Pt a, Pt b, Pt c, Pt d) {
  return cross(a, b, c) * cross(a, b, d) < 0 && cross(c, d, a) * cross(c, d, b) < 0;
}

}  // namespace

// u runs along the turned direction and v across it. The corners go round the box in order, which
// the edge loops rely on.
Quad turned_box(Pt pivot, double angle, double u0, double u1, double v0, double v1) {
  const double c = std::cos(angle), s = std::sin(angle);
  Quad q;
  const double us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) q[k] = {pivot.x + us[k] * c - vs[k] * s, pivot.y + us[k] * s + vs[k] * c};
  return q;
}

bool segment_meets(const Quad& q, Pt a, Pt b) {
  if (inside(q, a) || inside(q, b)) return true;
  for (int k = 0; k < 4; ++k)
    if (segments_cross(a, b, q[k], q[(k + 1) % 4])) return true;
  return false;
}

// An edge of b that meets a also covers b lying within a. What is left is a wholly within b, and
// then one corner of a is enough to tell.
bool quads_meet(const Quad& a, const Quad& b) {
  for (int k = 0; k < 4; ++k)
    if (segment_meets(a, b[k], b[(k + 1) % 4])) return true;
  return inside(b, a[0]);
}

std::pair<Pt, Pt> bounds(const Quad& q) {
  Pt lo = q[0], hi = q[0];
  for (const Pt& p : q) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo, hi};
}

// The stretch 50 to 250 goes into buckets 0, 1 and 2. The id must be below the item count given to
// the constructor, as any() uses it to index seen_.
void AxisIndex::add(double lo, double hi, std::size_t id) {
  for (long long b = cell(lo); b <= cell(hi); ++b) buckets_[b].push_back(id);
}

LabelRoom::LabelRoom(const std::vector<LaneLine>& lines, const std::vector<Pt>& points,
                     std::size_t lane_count, bool horizontal, std::vector<Quad> tags,
                     std::vector<std::optional<Quad>> labels)
    : lines_(lines),
      points_(points),
      horizontal_(horizontal),
      near_lines_(lines.size()),
      tags_(std::move(tags)),
      labels_(std::move(labels)),
      near_tags_(tags_.size()),
      near_labels_(labels_.size()) {
  // Lines near a label by the stretch of the main axis they cover; lanes
  // run the whole way and are tested every time.
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    Pt lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Pt hi{-lo.x, -lo.y};
    for (std::size_t j = lines_[k].begin; j < lines_[k].end; ++j) {
      const Pt p = points_[j];
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    line_bounds_.push_back({lo, hi});
    // A line without points keeps its infinite bounds and goes into neither list, but its bounds
    // were stored above so that line_bounds_ stays in step with lines_.
    if (!(std::isfinite(lo.x) && std::isfinite(lo.y))) continue;
    if (k < lane_count)
      long_lines_.push_back(k);
    else
      near_lines_.add(main_of(lo), main_of(hi), k);
  }
  // Tags and labels likewise, for the spots a label may move to.
  for (std::size_t k = 0; k < tags_.size(); ++k) {
    const auto [lo, hi] = bounds(tags_[k]);
    near_tags_.add(main_of(lo), main_of(hi), k);
  }
  for (std::size_t k = 0; k < labels_.size(); ++k)
    if (labels_[k]) {
      const auto [lo, hi] = bounds(*labels_[k]);
      near_labels_.add(main_of(lo), main_of(hi), k);
    }
}

bool LabelRoom::crosses_other_lines(const Quad& q, std::size_t own) {
  const auto [lo, hi] = bounds(q);
  auto meets = [&](std::size_t k) {
    if (lines_[k].lane == own || line_bounds_[k].first.x > hi.x || line_bounds_[k].second.x < lo.x ||
        line_bounds_[k].first.y > hi.y || line_bounds_[k].second.y < lo.y)
      return false;
    for (std::size_t j = lines_[k].begin; j + 1 < lines_[k].end; ++j) {
      const Pt a = points_[j], b = points_[j + 1];
      if (std::max(a.x, b.x) < lo.x || std::min(a.x, b.x) > hi.x || std::max(a.y, b.y) < lo.y ||
          std::min(a.y, b.y) > hi.y)
        continue;
      if (segment_meets(q, a, b)) return true;
    }
    return false;
  };
  for (std::size_t k : long_lines_)
    if (meets(k)) return true;
  return near_lines_.any(main_of(lo), main_of(hi), meets);
}

bool LabelRoom::free(const Quad& q, std::size_t own_lane, std::size_t label) {
  if (crosses_other_lines(q, own_lane)) return false;
  const auto [lo, hi] = bounds(q);
  if (near_tags_.any(main_of(lo), main_of(hi), [&](std::size_t t) { return quads_meet(q, tags_[t]); }))
    return false;
  return !near_labels_.any(main_of(lo), main_of(hi), [&](std::size_t j) {
    return j != label && labels_[j] && quads_meet(q, *labels_[j]);
  });
}

void LabelRoom::move_label(std::size_t label, const Quad& q) {
  labels_[label] = q;
  const auto [lo, hi] = bounds(q);
  // The entries in the old buckets stay. They do no harm, since free() looks up the label's
  // present box by id.
  near_labels_.add(main_of(lo), main_of(hi), label);
}

}  // namespace orvane::diagrams::gitgraph
