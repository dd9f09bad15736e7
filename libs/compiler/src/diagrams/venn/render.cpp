/*
 * Lays out a VennModel and writes it as SVG. Set sizes become circle areas and union sizes become
 * target overlaps, which are converted into distances between centres; circles are then placed
 * directly for up to three sets and by repeated relaxation for more. With the circles fixed, each
 * distinct set list becomes a region whose label goes to the deepest point found in it, and the
 * drawing is scaled so labels have room. Layout runs in its own units, and circles are moved to
 * final coordinates just before output. A shared Work counter bounds the costly steps, and
 * exceeding it ends the render with an error.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "diagrams/chart_text.h"
#include "diagrams/venn/venn.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/entities.h"
#include "util/js_number.h"

namespace orvane::diagrams::venn {
namespace {

using svg::write_number;

struct Circle {
  std::string name;
  double radius = 0, cx = 0, cy = 0;
};

// One text block in a region. An id is present for text items and absent for the region's own
// label, and the output step uses this to pick the styling.
struct Label {
  text::TextMetrics layout;
  std::string text;
  std::optional<std::string> id;
  double font_size = 0;
  text::LabelStyle flags = 0;
};

// The area shared by all circles of one set list. The position and clearance stay in layout units
// up to the output, unlike the circles, which are converted in place.
struct Region {
  svg::ElementStyle style;
  std::vector<std::size_t> circles;
  std::vector<Label> labels;
  std::vector<std::string> names;
  double clearance = 0, x = 0, y = 0;
};

// A list of texts as one hash key; lengths keep the join unambiguous.
std::string list_key(const std::vector<std::string>& list) {
  // For example, the lists "a","bc" and "ab","c" give "1:a2:bc" and "2:ab1:c". Order counts, so
  // callers pass sorted lists.
  std::string k;
  for (const std::string& s : list) {
    k += std::to_string(s.size());
    k += ':';
    k += s;
  }
  return k;
}

// Charges the layout's work; past the limit the compile ends.
struct Work {
  double used = 0;
  bool over = false;
  // Once the limit is passed, every later call also returns false. A caller may therefore ignore
  // the result and leave the check to a later step.
  bool charge(double units) {
    used += units;
    if (used > kVennWorkLimit) over = true;
    return !over;
  }
};

CompileError work_error() {
  CompileError e = CompileError::make(kErrorRefused, "The venn diagram takes too much work to lay out.");
  e.kind = "venn";
  return e;
}

// Area shared by two circles whose centres are d apart: two circular sectors minus the kite
// between the centres and the crossing points. With both radii 1 and d = 1 this is 2.094 - 0.866 =
// 1.228.
double lens_area(double d, double ra, double rb) {
  if (d >= ra + rb) return 0;
  // One circle lies inside the other. This also catches equal circles at distance zero, which
  // would otherwise divide by zero below.
  if (d <= std::fabs(ra - rb)) return std::numbers::pi * std::min(ra, rb) * std::min(ra, rb);
  const double a = ra * ra * std::acos((d * d + ra * ra - rb * rb) / (2 * d * ra));
  const double b = rb * rb * std::acos((d * d + rb * rb - ra * ra) / (2 * d * rb));
  double prod = (-d + ra + rb) * (d + ra - rb) * (d - ra + rb) * (d + ra + rb);
  // Rounding near a tangent position can push the product slightly below zero, and the square root
  // would then give NaN.
  if (prod < 0) prod = 0;
  return a + b - 0.5 * std::sqrt(prod);
}

// Finds the distance at which the overlap equals A. The area falls steadily as the distance grows,
// so bisection between containment and touching works.
double target_distance(double A, double ra, double rb) {
  // Written as a negation so that NaN also ends up here, with the circles just touching.
  if (!(A > 0)) return ra + rb;
  if (A >= std::numbers::pi * std::min(ra, rb) * std::min(ra, rb)) return std::fabs(ra - rb);
  double lo = std::fabs(ra - rb), hi = ra + rb;
  const double big = 8.988465674311579e307;
  for (int i = 0; i < 48; ++i) {
    // Halving each bound before adding avoids an infinite sum when the bounds are huge.
    const double mid = (std::fabs(lo) > big || std::fabs(hi) > big) ? lo / 2 + hi / 2 : (lo + hi) / 2;
    if (lens_area(mid, ra, rb) > A)
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

struct LabelPoint {
  double clearance = 0, x = 0, y = 0;
};

// Looks for the point with the largest clearance: inside every circle of the first list, outside
// every circle of the second, and as far as possible from all their edges. A coarse grid over the
// smallest member finds a start, and a shrinking step search refines it. A negative clearance
// means no point of the region was found.
LabelPoint venn_label_point(const std::vector<Circle>& circles, const std::vector<std::size_t>& inside,
                            const std::vector<std::size_t>& outside, Work& work) {
  if (inside.empty() || inside[0] >= circles.size()) return {};
  std::vector<std::size_t> in, out;
  for (std::size_t i : inside)
    if (i < circles.size()) in.push_back(i);
  for (std::size_t i : outside)
    if (i < circles.size()) out.push_back(i);
  double cx = 0, cy = 0;
  const auto n = static_cast<double>(inside.size());
  // The common area lies within every member, so searching over the smallest circle is enough.
  std::size_t small = in[0];
  for (std::size_t i : in) {
    cx += circles[i].cx / n;
    cy += circles[i].cy / n;
    if (circles[i].radius < circles[small].radius) small = i;
  }
  const double rs = circles[small].radius, csx = circles[small].cx, csy = circles[small].cy;
  const double eps = 1e-9 * rs;
  const double cost = static_cast<double>(in.size() + out.size());
  // Signed distance to the nearest limiting edge, negative when the point breaks any of the
  // conditions.
  auto depth = [&](double x, double y) {
    double d = std::numeric_limits<double>::infinity();
    for (std::size_t i : in)
      d = std::min(d, circles[i].radius - std::sqrt((x - circles[i].cx) * (x - circles[i].cx) +
                                                    (y - circles[i].cy) * (y - circles[i].cy)));
    for (std::size_t j : out)
      d = std::min(d, std::sqrt((x - circles[j].cx) * (x - circles[j].cx) +
                                (y - circles[j].cy) * (y - circles[j].cy)) -
                          circles[j].radius);
    return d;
  };
  double bx = cx, by = cy, bd = depth(cx, cy), bdist = 0;
  auto consider = [&](double x, double y) {
    const double d = depth(x, y);
    const double dist = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    // A clearly deeper point wins. Among points of nearly equal depth, the one nearer the mean of
    // the centres wins, which keeps labels central instead of leaving the choice to rounding.
    if (d > bd - eps && (d > bd + eps || dist < bdist - eps)) {
      bx = x;
      by = y;
      bd = d;
      bdist = dist;
      return true;
    }
    return false;
  };
  // A grid of radius 10 has 317 points within the circle, and each is tested against every listed
  // circle. The result is not checked here; callers look at the sticky flag.
  work.charge(317 * cost);
  for (int gy = -10; gy <= 10; ++gy)
    for (int gx = -10; gx <= 10; ++gx)
      if (gx * gx + gy * gy <= 100) consider(csx + gx * rs / 10, csy + gy * rs / 10);
  // False for a radius of zero, where there is nothing to refine.
  if (rs / 10 > 1e-6 * rs) {
    double step = rs / 10;
    for (int pass = 0; pass < 40 && step > 1e-6 * rs; ++pass) {
      if (!work.charge(8 * cost)) break;
      bool moved = false;
      for (int k = 0; k < 8; ++k) {
        const double a = k * 2 * std::numbers::pi / 8;
        // Each direction starts from the best point so far, which may already have moved in this
        // pass.
        if (consider(bx + step * std::cos(a), by + step * std::sin(a))) moved = true;
      }
      // The step is halved only when none of the eight directions helped. Starting from a tenth of
      // the radius, 17 halvings reach the lower bound.
      if (!moved) step /= 2;
    }
  }
  return {bd, bx, by};
}

// Two arcs, from the leftmost point to the rightmost and back, because an SVG arc with equal end
// points draws nothing.
std::string circle_path(const Circle& c) {
  std::string d = "M";
  write_number(d, c.cx - c.radius);
  d += ',';
  write_number(d, c.cy);
  for (double x : {c.cx + c.radius, c.cx - c.radius}) {
    d += 'A';
    write_number(d, c.radius);
    d += ',';
    write_number(d, c.radius);
    d += " 0 1 1 ";
    write_number(d, x);
    d += ',';
    write_number(d, c.cy);
  }
  d += 'Z';
  return d;
}

// A crossing of two circles. The two indices are positions in the idx list of overlap_path, not
// indices into the circles.
struct Point {
  double x, y;
  std::size_t a, b;
};

// Outlines the area common to all listed circles. It collects the crossings that lie in every
// circle, orders them around their mean and joins neighbours by arcs. An empty result means there
// is no common area or the work limit was hit, so the caller must check the limit to tell them
// apart.
std::string overlap_path(const std::vector<Circle>& circles, const std::vector<std::size_t>& idx,
                         Work& work) {
  if (idx.empty()) return {};
  if (idx.size() == 1) return circle_path(circles[idx[0]]);
  const double k = static_cast<double>(idx.size());
  // k(k-1)/2 pairs, each point checked against every circle.
  if (!work.charge(k * (k - 1) / 2 * (k + 1))) return {};
  std::vector<Point> pts;
  for (std::size_t i = 0; i < idx.size(); ++i)
    for (std::size_t j = i + 1; j < idx.size(); ++j) {
      const Circle &A = circles[idx[i]], &B = circles[idx[j]];
      const double dx = B.cx - A.cx, dy = B.cy - A.cy, d = std::hypot(dx, dy);
      // Pairs that are apart, touching, nested or concentric have no two distinct crossings.
      if (d == 0 || !(std::fabs(A.radius - B.radius) < d) || !(d < A.radius + B.radius)) continue;
      // The distance from A to the chord through the crossings, and below it half the chord's
      // length. For radii 5 and 5 at distance 8, l = 4 and h = 3, so centres at (0,0) and (8,0)
      // cross at (4,-3) and (4,3).
      const double l = (d * d + A.radius * A.radius - B.radius * B.radius) / (2 * d);
      const double h = std::sqrt(std::max(0.0, A.radius * A.radius - l * l));
      const double bx = A.cx + l * dx / d, by = A.cy + l * dy / d;
      for (const Point p :
           {Point{bx + h * dy / d, by - h * dx / d, i, j}, Point{bx - h * dy / d, by + h * dx / d, i, j}}) {
        bool keep = true;
        for (std::size_t m = 0; m < idx.size() && keep; ++m) {
          if (m == i || m == j) continue;
          const Circle& C = circles[idx[m]];
          // The small tolerance keeps a point where three circles meet from being lost to
          // rounding.
          keep =
              std::sqrt((p.x - C.cx) * (p.x - C.cx) + (p.y - C.cy) * (p.y - C.cy)) <= C.radius * 1.000000001;
        }
        if (keep) pts.push_back(p);
      }
    }
  // Without two crossings there is no arc outline: either the smallest circle lies inside all the
  // others and is itself the overlap, or there is no common area.
  if (pts.size() < 2) {
    std::size_t s = 0;
    for (std::size_t i = 1; i < idx.size(); ++i)
      if (circles[idx[i]].radius < circles[idx[s]].radius) s = i;
    const Circle& S = circles[idx[s]];
    for (std::size_t i = 0; i < idx.size(); ++i) {
      if (i == s) continue;
      const Circle& C = circles[idx[i]];
      if (!(C.radius * 1.000000001 >=
            std::sqrt((C.cx - S.cx) * (C.cx - S.cx) + (C.cy - S.cy) * (C.cy - S.cy)) + S.radius))
        return {};
    }
    return circle_path(S);
  }
  double mx = 0, my = 0;
  for (const Point& p : pts) {
    mx += p.x;
    my += p.y;
  }
  mx /= static_cast<double>(pts.size());
  my /= static_cast<double>(pts.size());
  // An intersection of discs is convex, so sorting by angle around an inner point gives the order
  // along the edge.
  std::stable_sort(pts.begin(), pts.end(), [&](const Point& p, const Point& q) {
    return std::atan2(p.y - my, p.x - mx) < std::atan2(q.y - my, q.x - mx);
  });
  std::string d = "M";
  write_number(d, pts[0].x);
  d += ',';
  write_number(d, pts[0].y);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point& s = pts[i];
    const Point& e = pts[(i + 1) % pts.size()];
    const double chx = (s.x + e.x) / 2, chy = (s.y + e.y) / 2;
    bool found = false;
    double best_dist = 0, best_r = 0, best_sweep = 0;
    // Neighbouring crossings are joined along a circle they share. In a two-circle lens they share
    // both, and the arc that stays closest to the chord is the right one. In the example above,
    // going from (4,-3) to (4,3), circle A bulges 1 from the chord and B bulges 9, so A is used.
    for (std::size_t cand : {s.a, s.b}) {
      if (cand != e.a && cand != e.b) continue;
      const Circle& C = circles[idx[cand]];
      const double a1 = std::atan2(s.y - C.cy, s.x - C.cx), a2 = std::atan2(e.y - C.cy, e.x - C.cx);
      double sweep = a2 - a1;
      // Brings the sweep into the positive range, matching both the increasing order of the sort
      // and the sweep flag of 1 in the path.
      if (!(sweep > 0)) sweep += 2 * std::numbers::pi;
      const double am = a1 + sweep / 2;
      const double dist =
          std::hypot(C.cx + C.radius * std::cos(am) - chx, C.cy + C.radius * std::sin(am) - chy);
      if (!found || dist < best_dist) {
        found = true;
        best_dist = dist;
        best_r = C.radius;
        best_sweep = sweep;
      }
    }
    if (found) {
      d += 'A';
      write_number(d, best_r);
      d += ',';
      write_number(d, best_r);
      // The middle flag selects the longer arc, needed when the sweep exceeds half a turn.
      d += best_sweep > std::numbers::pi ? " 0 1 1 " : " 0 0 1 ";
    } else {
      d += 'L';
    }
    write_number(d, e.x);
    d += ',';
    write_number(d, e.y);
  }
  d += 'Z';
  return d;
}

}  // namespace

std::expected<DiagramOutput, CompileError> render_venn(const VennModel& model,
                                                       const DiagramOptions& options) {
  // With the defaults of 16 and 8, region labels get 14 and text items get 13.
  const double fs = options.font_size.value_or(16), pad = options.padding.value_or(8);
  const double region_font = chart::round_half_up(fs * 0.875), item_font = chart::round_half_up(fs * 0.8125);
  Work work;

  // Style table grouped by target list.
  std::vector<std::vector<VennStyleDeclaration>> groups;
  std::unordered_map<std::string, std::size_t> group_of;
  for (const VennStyle& s : model.styles) {
    auto [it, fresh] = group_of.emplace(list_key(s.targets), groups.size());
    if (fresh) groups.emplace_back();
    auto& g = groups[it->second];
    // Later style statements for the same list override single properties and leave the others,
    // while a property keeps the position where it first appeared.
    for (const VennStyleDeclaration& d : s.declarations) {
      auto same = std::find_if(g.begin(), g.end(),
                               [&](const VennStyleDeclaration& x) { return x.property == d.property; });
      if (same != g.end())
        same->value = d.value;
      else
        g.push_back(d);
    }
  }
  auto style_for_sets = [&](const std::vector<std::string>& list) {
    auto it = group_of.find(list_key(list));
    if (it == group_of.end()) return svg::ElementStyle{};
    std::vector<std::string> texts;
    for (const VennStyleDeclaration& d : groups[it->second]) texts.push_back(d.property + ":" + d.value);
    // Built after texts is complete, because growing that vector could move the strings the views
    // point to.
    std::vector<std::string_view> views(texts.begin(), texts.end());
    return svg::apply_style_declarations(views);
  };

  // 1. Circles and sizes.
  std::vector<Circle> circles;
  std::unordered_map<std::string, std::size_t> circle_of;
  std::vector<double> size;
  // Circles are numbered by first appearance in any subset. This number also decides the series
  // colour and the placement order.
  for (const VennSubset& s : model.subsets)
    for (const std::string& name : s.sets)
      if (circle_of.emplace(name, circles.size()).second) {
        circles.push_back({name});
        size.push_back(10);
      }
  std::vector<std::optional<double>> explicit_size(circles.size());
  for (const VennSubset& s : model.subsets)
    if (s.sets.size() == 1) {
      // When a set is declared more than once, the last size holds.
      size[circle_of[s.sets[0]]] = s.size;
      explicit_size[circle_of[s.sets[0]]] = s.size;
    }
  double max_size = 0;
  for (double v : size)
    if (std::isfinite(v)) max_size = std::max(max_size, v);
  const double r_max =
      max_size == 0 ? std::sqrt(10 / std::numbers::pi) : std::sqrt(max_size / std::numbers::pi);
  for (std::size_t i = 0; i < circles.size(); ++i) {
    const double r = std::isfinite(size[i]) && size[i] > 0 ? std::sqrt(size[i] / std::numbers::pi) : 0;
    // The area of a circle equals its size, but the radius is at least 0.3 of the largest so that
    // small sets stay visible. With sizes 10 and 0.1, the radii are 1.78 and 0.54 instead of 0.18.
    // Sizes that are zero, negative or not finite also get this minimum.
    circles[i].radius = std::max(r, 0.3 * r_max);
  }
  const std::size_t n = circles.size();
  const double gap = 0.15 * r_max;

  // 2-3. Target overlaps and distances, keyed a * n + b in hash maps.
  std::unordered_map<std::uint64_t, double> area, distance;
  // Ordering the pair first makes the key the same from either side. Division and remainder by n
  // recover the two indices.
  auto key = [&](std::size_t a, std::size_t b) {
    if (a > b) std::swap(a, b);
    return static_cast<std::uint64_t>(a) * n + b;
  };
  if (n >= 2) {
    std::unordered_set<std::string> declared_lists;
    for (const VennSubset& s : model.subsets) declared_lists.insert(list_key(s.sets));
    // A union of three or more names needs its members to overlap in pairs, so pairs that were not
    // declared themselves get an assumed overlap. Because set lists are sorted, a pair taken in
    // order has the same key as its declaration.
    std::vector<std::pair<std::size_t, std::size_t>> implied;
    std::vector<double> implied_size;
    std::unordered_set<std::uint64_t> implied_seen;
    for (const VennSubset& s : model.subsets) {
      if (s.sets.size() <= 2) continue;
      const double k = static_cast<double>(s.sets.size());
      if (!work.charge(k * (k - 1) / 2 * 20)) return std::unexpected(work_error());
      for (std::size_t i = 0; i < s.sets.size(); ++i)
        for (std::size_t j = i + 1; j < s.sets.size(); ++j) {
          if (declared_lists.contains(list_key({s.sets[i], s.sets[j]}))) continue;
          const std::size_t a = circle_of[s.sets[i]], b = circle_of[s.sets[j]];
          if (!implied_seen.insert(key(a, b)).second) continue;
          implied.push_back({a, b});
          const auto& ea = explicit_size[a];
          const auto& eb = explicit_size[b];
          // A quarter of the smaller size; two sets of size 10 give 2.5, the same as the default
          // size of a declared pair.
          implied_size.push_back(ea && eb ? 0.25 * std::min(*ea, *eb) : 2.5);
        }
    }
    for (const VennSubset& s : model.subsets)
      if (s.sets.size() == 2) {
        const std::size_t a = circle_of[s.sets[0]], b = circle_of[s.sets[1]];
        // A union that repeats one name refers to a single circle and has no distance.
        if (a != b) area[key(a, b)] = s.size;
      }
    for (std::size_t i = 0; i < implied.size(); ++i)
      if (implied[i].first != implied[i].second)
        area[key(implied[i].first, implied[i].second)] = implied_size[i];
    if (!work.charge(static_cast<double>(area.size()) * 48 * 20)) return std::unexpected(work_error());
    for (const auto& [k, A] : area) {
      const std::size_t a = k / n, b = k % n;
      distance[k] = target_distance(A, circles[a].radius, circles[b].radius);
    }
  }
  // Pairs without a target overlap are kept apart by their radii plus the gap.
  auto dist_of = [&](std::size_t a, std::size_t b) {
    auto it = distance.find(key(a, b));
    return it != distance.end() ? it->second : circles[a].radius + circles[b].radius + gap;
  };

  // 4. Placement.
  if (n == 2) {
    circles[1].cx = dist_of(0, 1);
  } else if (n == 3) {
    // Puts the first circle at the origin and the second on the x axis, then finds the third from
    // the three distances by the law of cosines. Distances 4, 3 and 5 give x = 0 and y = 3.
    double d01 = dist_of(0, 1), d02 = dist_of(0, 2), d12 = dist_of(1, 2);
    bool triple = false;
    for (const VennSubset& s : model.subsets) {
      std::unordered_set<std::string_view> distinct(s.sets.begin(), s.sets.end());
      if (distinct.size() >= 3) triple = true;
    }
    for (int tries = 0; tries < 40; ++tries) {
      circles[0].cx = circles[0].cy = 0;
      circles[1].cx = d01;
      circles[1].cy = 0;
      const double x = d01 > 0 ? (d01 * d01 + d02 * d02 - d12 * d12) / (2 * d01) : 0;
      // If the three distances cannot form a triangle, the clamp here and the zero bound below put
      // the third circle on the axis.
      circles[2].cx = std::clamp(x, -d02, d02);
      circles[2].cy = std::sqrt(std::max(0.0, d02 * d02 - x * x));
      if (!triple) break;
      if (venn_label_point(circles, {0, 1, 2}, {}, work).clearance > 0.12 * r_max) break;
      // Distances that suit each pair may leave no room common to all three. When a subset names
      // all three, they shrink together by 6% per try until the centre has enough clearance or the
      // tries run out.
      d01 *= 0.94;
      d02 *= 0.94;
      d12 *= 0.94;
    }
  } else if (n >= 4) {
    const double nd = static_cast<double>(n);
    if (n <= 64) {
      double S = 0;
      for (const Circle& c : circles) S += 2 * c.radius + gap;
      // The ring's circumference is the sum of all diameters and gaps, which gives every circle a
      // place to start from.
      const double R = S / (2 * std::numbers::pi);
      for (std::size_t i = 0; i < n; ++i) {
        const double th = 2 * std::numbers::pi * static_cast<double>(i) / nd - std::numbers::pi / 2;
        circles[i].cx = R * std::cos(th);
        circles[i].cy = R * std::sin(th);
      }
    } else {
      const auto cols = static_cast<std::size_t>(std::ceil(std::sqrt(nd)));
      const double cell = 2 * r_max + gap;
      for (std::size_t i = 0; i < n; ++i) {
        circles[i].cx = static_cast<double>(i % cols) * cell;
        circles[i].cy = static_cast<double>(i / cols) * cell;
      }
    }
    // The number of passes falls with the square of the circle count: 300 for 100 circles, 75 for
    // 200, and none from 1733 on, where the starting grid is final.
    const auto passes = static_cast<std::size_t>(std::min(300.0, std::floor(3000000.0 / (nd * nd))));
    std::vector<double> sx(n), sy(n);
    std::vector<std::size_t> count(n);
    // Per circle, the later circles with a target distance, in index order:
    // a pass walks them beside the pair loop instead of hashing every pair.
    std::vector<std::vector<std::pair<std::size_t, double>>> targets(n);
    for (const auto& [k, d] : distance) targets[k / n].push_back({static_cast<std::size_t>(k % n), d});
    // The walk below moves forward once through each list, so it must be sorted; the hash map
    // yields no useful order.
    for (auto& t : targets) std::sort(t.begin(), t.end());
    for (std::size_t pass = 0; pass < passes; ++pass) {
      if (!work.charge(nd * (nd - 1) / 2 * 2)) return std::unexpected(work_error());
      std::fill(sx.begin(), sx.end(), 0);
      std::fill(sy.begin(), sy.end(), 0);
      std::fill(count.begin(), count.end(), 0);
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t next = 0;
        for (std::size_t j = i + 1; j < n; ++j) {
          const bool has = next < targets[i].size() && targets[i][next].first == j;
          const double t = has ? targets[i][next++].second : circles[i].radius + circles[j].radius + gap;
          double dx = circles[j].cx - circles[i].cx, dy = circles[j].cy - circles[i].cy;
          double d = std::sqrt(dx * dx + dy * dy);
          // A pair without a target is pushed apart when too close but not pulled together. A pair
          // with a target is corrected in both directions.
          if (!has && !(d < t)) continue;
          // Coinciding centres have no direction, so one is derived from the indices. That keeps
          // the result the same on every run.
          if (d < 1e-9) {
            dx = std::cos(static_cast<double>(i + j));
            dy = std::sin(static_cast<double>(i + j));
            d = 1;
          }
          // Each circle takes half of the error. At distance 10 with target 6, f is 0.2 and both
          // move 2 towards each other.
          const double f = (d - t) * 0.5 / d;
          sx[i] += dx * f;
          sy[i] += dy * f;
          sx[j] -= dx * f;
          sy[j] -= dy * f;
          ++count[i];
          ++count[j];
        }
      }
      // Moves are applied after all pairs were measured, so the result of a pass does not depend
      // on pair order. Averaging keeps circles with many neighbours from overshooting.
      for (std::size_t i = 0; i < n; ++i)
        if (count[i] > 0) {
          circles[i].cx += sx[i] / static_cast<double>(count[i]);
          circles[i].cy += sy[i] / static_cast<double>(count[i]);
        }
    }
  }

  // 5. Overlap neighbours.
  std::vector<std::vector<std::size_t>> neighbours(n);
  if (n >= 2) {
    const double nd = static_cast<double>(n);
    if (!work.charge(nd * (nd - 1) / 2)) return std::unexpected(work_error());
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (std::sqrt((circles[j].cx - circles[i].cx) * (circles[j].cx - circles[i].cx) +
                      (circles[j].cy - circles[i].cy) * (circles[j].cy - circles[i].cy)) <
            circles[i].radius + circles[j].radius) {
          neighbours[i].push_back(j);
          neighbours[j].push_back(i);
        }
  }

  // 6. Regions, one per distinct set list; the last subset of a list counts.
  std::vector<Region> regions;
  std::vector<const VennSubset*> region_subset;
  std::unordered_map<std::string, std::size_t> region_of;
  for (const VennSubset& s : model.subsets) {
    // A repeated list keeps the position of its first subset but takes label and size from the
    // last. The stored pointers refer to the model, which does not change here.
    auto [it, fresh] = region_of.emplace(list_key(s.sets), regions.size());
    if (fresh) {
      regions.emplace_back();
      region_subset.push_back(&s);
    } else {
      region_subset[it->second] = &s;
    }
  }
  for (std::size_t r = 0; r < regions.size(); ++r) {
    Region& g = regions[r];
    const VennSubset& s = *region_subset[r];
    std::unordered_set<std::string_view> seen;
    for (const std::string& name : s.sets)
      if (seen.insert(name).second) {
        g.names.push_back(name);
        g.circles.push_back(circle_of[name]);
      }
    g.style = style_for_sets(s.sets);
    std::optional<std::string> label = s.label;
    // A set without a label shows its name, while a union without one shows none of its own.
    if (!label && s.sets.size() == 1) label = s.sets[0];
    std::size_t small = g.circles[0];
    for (std::size_t c : g.circles)
      if (circles[c].radius < circles[small].radius) small = c;
    std::vector<std::size_t> outside;
    std::unordered_set<std::size_t> own(g.circles.begin(), g.circles.end());
    // Only neighbours of the smallest member are considered, because a circle that reaches into
    // the region must overlap that member too.
    for (std::size_t nb : neighbours[small])
      if (!own.contains(nb)) outside.push_back(nb);
    LabelPoint lp = venn_label_point(circles, g.circles, outside, work);
    // When the neighbours leave too little room, the search is repeated without them, so the label
    // may lie over another circle but has more space around it.
    if (lp.clearance < 0.2 * circles[small].radius) lp = venn_label_point(circles, g.circles, {}, work);
    if (work.over) return std::unexpected(work_error());
    g.clearance = lp.clearance;
    g.x = lp.x;
    g.y = lp.y;
    if (label && !label->empty()) {
      const double f = g.names.size() == 1 ? fs : region_font;
      const text::LabelStyle flags = (g.style.bold ? text::kBold : 0) | (g.style.italic ? text::kItalic : 0);
      // Measured with a generous width first; the text is wrapped once the final scale is known.
      g.labels.push_back(
          {text::layout_label_lines(*label, false, flags, nullptr, f, 4000), *label, std::nullopt, f, flags});
    }
  }
  // 7. Text items join the region of their list.
  for (const VennText& t : model.texts) {
    auto it = region_of.find(list_key(t.sets));
    // A text for a list that no set or union declares has no place and is left out.
    if (it == region_of.end()) continue;
    const std::string shown = t.label ? *t.label : t.id;
    Label l;
    l.layout = chart::layout(shown, item_font, 4000);
    l.text = shown;
    l.id = t.id;
    l.font_size = item_font;
    regions[it->second].labels.push_back(std::move(l));
  }

  // 9. Scale.
  double largest = 0;
  for (const Circle& c : circles) largest = std::max(largest, c.radius);
  // Makes the largest circle 100 units in radius before any enlargement for labels.
  double s = largest > 0 ? 100 / largest : 1;
  double factor = 1;
  auto label_box = [](const Region& g) {
    double w = 0, h = 0;
    for (const Label& l : g.labels) {
      w = std::max(w, l.layout.width);
      h += l.layout.height;
    }
    return std::pair{w, h};
  };
  for (const Region& g : regions) {
    if (!(g.clearance > 0)) continue;
    const auto [w, h] = label_box(g);
    // Text does not scale with the circles, so the diagram grows until half the diagonal of the
    // label box plus 4 fits the clearance, up to a factor of 1.6. A box of 120 by 50 with a scaled
    // clearance of 50 needs (65 + 4) / 50 = 1.38.
    const double need = std::min((std::sqrt(w * w + h * h) * 0.5 + 4) / (g.clearance * s), 1.6);
    factor = std::max(factor, need);
  }
  s *= factor;
  for (Region& g : regions) {
    // The wrapping width is slightly less than the diameter of the free circle around the label
    // point, and at least 72 so that narrow regions do not break text into tiny pieces.
    const double wrap = std::max(g.clearance * s * 1.8, 72.0);
    for (Label& l : g.labels)
      if (l.layout.width > wrap)
        l.layout = text::layout_label_lines(l.text, false, l.flags, nullptr, l.font_size, wrap);
  }

  // 10. Extent, title and offsets.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool first = true;
  auto extend = [&](double x0, double x1, double y0, double y1) {
    // The first box sets the bounds, so the origin is not included by accident.
    if (first) {
      minX = x0, maxX = x1, minY = y0, maxY = y1;
      first = false;
      return;
    }
    minX = std::min(minX, x0);
    maxX = std::max(maxX, x1);
    minY = std::min(minY, y0);
    maxY = std::max(maxY, y1);
  };
  for (const Circle& c : circles)
    extend((c.cx - c.radius) * s, (c.cx + c.radius) * s, (c.cy - c.radius) * s, (c.cy + c.radius) * s);
  if (!circles.empty())
    for (const Region& g : regions) {
      // Measured again because wrapping has changed the widths and heights.
      const auto [w, h] = label_box(g);
      extend(g.x * s - w / 2, g.x * s + w / 2, g.y * s - h / 2, g.y * s + h / 2);
    }
  std::string title_text;
  if (model.title) {
    std::string_view t = util::js_trim(*model.title);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    title_text = t;
  }
  const text::TextMetrics title = chart::layout(title_text, fs, 4000, true);
  const double title_block = title.height > 0 ? title.height + 12 : 0;
  const double cw = std::max(maxX - minX, title.width);
  // Centres the diagram when the title is wider. With a title of 200, a diagram of 100 starting at
  // -50 and padding 8, the offset is 50 + 8 + 50 = 108 and the left edge lands at 58.
  const double ox = (cw - (maxX - minX)) / 2 + pad - minX;
  const double oy = pad + title_block - minY;
  const double W = std::ceil(cw + 2 * pad);
  const double H = std::ceil(2 * pad + (maxY - minY) + title_block);
  // From here on circles are in output units, so overlap_path works on final coordinates. Region
  // points still need the scale and offset.
  for (Circle& c : circles) {
    c.radius *= s;
    c.cx = c.cx * s + ox;
    c.cy = c.cy * s + oy;
  }

  // Output.
  std::string circles_text, overlaps, labels;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string colour = svg::series_color(i);
    circles_text +=
        "<circle class=\"orvane-venn-set\" data-id=\"" + svg::write_label_text(circles[i].name) + "\" cx=\"";
    write_number(circles_text, circles[i].cx);
    circles_text += "\" cy=\"";
    write_number(circles_text, circles[i].cy);
    circles_text += "\" r=\"";
    write_number(circles_text, circles[i].radius);
    circles_text += "\" fill=\"" + colour + "\" fill-opacity=\"0.2\" stroke=\"" + colour + "\"";
    if (auto it = region_of.find(list_key({circles[i].name})); it != region_of.end())
      circles_text += regions[it->second].style.shape_style;
    circles_text += "/>";
  }
  for (const Region& g : regions) {
    std::string id;
    for (std::size_t k = 0; k < g.names.size(); ++k) {
      if (k) id += '|';
      id += g.names[k];
    }
    id = svg::write_label_text(id);
    // An overlap gets its own path only when the union has a shape style.
    if (g.names.size() >= 2 && !g.style.shape_style.empty()) {
      const std::string d = overlap_path(circles, g.circles, work);
      if (work.over) return std::unexpected(work_error());
      if (!d.empty())
        overlaps += "<path class=\"orvane-venn-overlap\" data-id=\"" + id + "\" d=\"" + d +
                    "\" fill=\"none\"" + g.style.shape_style + "/>";
    }
    double total = 0;
    for (const Label& l : g.labels) total += l.layout.height;
    // Skips regions without visible text, so no empty groups are written.
    if (total == 0) continue;
    labels += "<g class=\"orvane-venn-region\" data-id=\"" + id + "\">";
    const double x = g.x * s + ox;
    // Stacks the labels so that the whole block is centred on the region point. Heights of 20 and
    // 16 start 18 above it and have their centres at -8 and +10.
    double cursor = g.y * s + oy - total / 2;
    for (const Label& l : g.labels) {
      std::string attrs;
      if (!l.id) {
        attrs = " class=\"orvane-label\"";
        if (l.font_size != fs) {
          attrs += " font-size=\"";
          util::js_number_to_string(attrs, l.font_size);
          attrs += '"';
        }
        // Set regions are filled at 20 % over the background.
        attrs += std::string(svg::kStrongestTextFill) +
                 svg::contrast_over_translucent_fill(g.style.text_style, "20%");
      } else {
        attrs = " class=\"orvane-venn-text\" data-id=\"" + svg::escape_xml_text(text::decoded(*l.id)) +
                "\" font-size=\"";
        util::js_number_to_string(attrs, l.font_size);
        // A text item is styled through its own id, looked up in the same table as a list of one
        // name.
        attrs += "\"" + std::string(svg::kStrongestTextFill) +
                 svg::contrast_over_translucent_fill(style_for_sets({*l.id}).text_style, "20%");
      }
      labels += svg::write_text_block(l.layout, attrs, nullptr, x, cursor + l.layout.height / 2);
      cursor += l.layout.height;
    }
    labels += "</g>";
  }
  // SVG paints in document order, so circles come before overlap outlines, and labels are last to
  // stay readable on top.
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, W / 2, title.height / 2 + pad);
  body += "<g class=\"orvane-venn-sets\">" + circles_text + "</g>";
  if (!overlaps.empty()) body += "<g class=\"orvane-venn-overlaps\">" + overlaps + "</g>";
  if (!labels.empty())
    body += "<g class=\"orvane-venn-labels\"" + std::string(svg::kTextHalo) + ">" + labels + "</g>";
  DiagramOutput out;
  out.svg = svg::write_svg_document("venn", options, std::nullopt, std::nullopt, body, W, H, fs);
  out.width = W;
  out.height = H;
  return out;
}

}  // namespace orvane::diagrams::venn
