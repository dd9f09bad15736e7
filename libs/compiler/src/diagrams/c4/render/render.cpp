/*
 * Lays out a C4 model and writes it as SVG. render_c4_diagram measures the texts, sizes boundaries
 * from the deepest up, places them from the root down, draws a line for each relation and then
 * puts the labels where they cover the least. A straight line is kept unless it crosses a shape or
 * a boundary title; the Router then looks for a path with right angles. Accepted paths are
 * recorded as lanes and ports that later relations read, so the order of the relations affects the
 * drawing. Boxes are referred to by index throughout.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include "diagrams/c4/c4.h"
#include "diagrams/c4/render/routing.h"
#include "layout/clearance.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "svg/text_lines.h"
#include "text/entities.h"
#include "util/js_number.h"

namespace orvane::diagrams::c4 {
namespace {

using text::TextMetrics;

// The four blocks are, from top to bottom, kind, label, technology and description. box is an
// index into the renderer's boxes and shape an index into d.shapes.
struct ShapeLayout {
  TextMetrics blocks[4];
  std::size_t box = 0;
  std::size_t shape = 0;
  double text_height = 0;
};

// children holds indexes into d.boundaries. depth stays -1 until the walk from the root reaches
// the boundary, so it also serves as the visited mark. shape_offset is how far the child
// boundaries sit below the top of the boundary's own shapes.
struct BoundaryLayout {
  std::vector<std::size_t> children;
  TextMetrics header[3];
  std::vector<ShapeLayout> members;
  double header_height = 0, header_width = 0, shape_offset = 0;
  std::size_t box = 0;
  int depth = -1;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Halves go up, also below zero: -2.5 gives -2, where std::round would give -3.
double rounded_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

std::string num(double x) { return svg::format_number(x); }

std::string js_num(double x) {
  std::string s;
  util::js_number_to_string(s, x);
  return s;
}

// An absent or empty colour adds no declaration, and with no colours at all the result is a
// default ElementStyle.
svg::ElementStyle element_style(const std::optional<std::string>& bg,
                                const std::optional<std::string>& border,
                                const std::optional<std::string>& font) {
  std::vector<std::string> owned;
  if (bg && !bg->empty()) owned.push_back("fill:" + *bg);
  if (border && !border->empty()) owned.push_back("stroke:" + *border);
  if (font && !font->empty()) owned.push_back("color:" + *font);
  if (owned.empty()) return {};
  // These views point into owned, which must not change until the call below is done.
  std::vector<std::string_view> decl(owned.begin(), owned.end());
  return svg::apply_style_declarations(decl);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, or the loop would not end.
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

std::string wrap_link(std::string content, const std::optional<std::string>& link, std::string_view title,
                      std::vector<text::LinkRecord>& links, const text::UrlPolicy& policy) {
  if (!link || link->empty()) return content;
  std::string url = *link;
  // The closing placeholder decides: a link without it is passed on unchanged, even if it holds
  // the opening characters.
  if (url.find("\xC2\xB6\xC3\x9F") != std::string::npos) {
    // Placeholders of character references: "ﬂ°" (with an optional second "°") and "¶ß".
    url = replace_all(url, "\xEF\xAC\x82\xC2\xB0\xC2\xB0", "#");
    // Must run after the form with two "°"; the other way round, the second "°" would stay in the
    // URL.
    url = replace_all(url, "\xEF\xAC\x82\xC2\xB0", "#");
    url = replace_all(url, "\xC2\xB6\xC3\x9F", ";");
  }
  // Sanitising comes after the placeholders are replaced, so that it judges the restored URL.
  return text::write_link_attributes(content, text::sanitize_url(url), title, links, policy, "");
}

// The extent of the drawing. It only grows, and x0 or y0 become negative once a line or a label
// reaches left of or above the root box.
struct Bounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void add(double x, double y) {
    // A single NaN or infinite coordinate would spoil the size of the whole document, so such
    // points are dropped.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Rectangles are left, top, right, bottom. Touching edges add nothing, and a spot covered by two
// obstacles counts twice, so crowded places cost more.
double overlap_area(const std::vector<std::array<double, 4>>& obstacles, double l, double t, double r,
                    double b) {
  double s = 0;
  for (const auto& o : obstacles) {
    const double w = std::min(r, o[2]) - std::max(l, o[0]);
    const double h = std::min(b, o[3]) - std::max(t, o[1]);
    if (w > 0 && h > 0) s += w * h;
  }
  return s;
}

// Box sides, as stored with the ports that routes already use.
enum Side : std::uint8_t { kLeft, kRight, kTop, kBottom };

// The direction as 1, -1 or 0. With equal values the usual port stays in the middle of the side.
double toward(double from, double to) { return to > from ? 1 : to < from ? -1 : 0; }

// State of the orthogonal router for one render: the lanes and ports that
// accepted routes took, read by every later relation.
struct Router {
  // Both members refer to the renderer's own vectors, which must outlive the router; obstacles
  // holds indexes into boxes.
  const std::vector<PlacedBox>& boxes;
  const std::vector<std::size_t>& obstacles;
  RouteLanes lanes;
  // For each box index, the side code and the coordinate along that side of the ports in use.
  std::map<std::size_t, std::vector<std::pair<std::uint8_t, double>>> used_ports;

  // Where a route may leave or enter a box's side: every 12 along the side
  // from the usual port outward, skipping ports already taken; at most
  // `most` of the first `steps` + 1 places.
  std::vector<double> free_port_positions(std::size_t box, std::uint8_t side, double base, double low,
                                          double high, int steps = 8, std::size_t most = 4) const {
    const auto it = used_ports.find(box);
    std::vector<double> out;
    for (int k = 0; k <= steps && out.size() < most; ++k) {
      // The offsets run 0, +12, -12, +24, -24 and so on: k = 3 gives +24 and k = 4 gives -24.
      const double v = base + 12 * (k == 0 ? 0 : (k % 2 == 1 ? 1 : -1) * static_cast<double>((k + 1) / 2));
      // Skips a place outside the allowed part of the side, and also a NaN, for which both
      // comparisons are false.
      if (!(v >= low && v <= high)) continue;
      bool taken = false;
      if (it != used_ports.end())
        for (const auto& [s, c] : it->second)
          if (s == side && std::fabs(c - v) < 12) {
            taken = true;
            break;
          }
      if (!taken) out.push_back(v);
    }
    // The result is never empty, so callers may take front(). On a side shorter than 16 no place
    // lies between low and high, and the usual port is then shared.
    if (out.empty()) out.push_back(base);
    return out;
  }

  // Moves the route's end points from the box sides onto the outlines: each
  // end leg is followed on toward its box's centre until it meets the outline.
  void cut_ends(std::vector<double>& p, std::size_t from, std::size_t to) const {
    auto cut = [&](std::size_t box, std::size_t end, std::size_t next) {
      const PlacedBox& b = boxes[box];
      // Equal x values mean a vertical leg. It keeps its x and aims at the height of the box's
      // centre; a horizontal leg keeps its y.
      const bool vertical = p[end] == p[next];
      const double tx = vertical ? p[next] : b.x + b.width / 2,
                   ty = vertical ? b.y + b.height / 2 : p[next + 1];
      // The result is a fraction of the way from the inner point to the target. Above 1 there is
      // no meeting point, and the end stays on the box's side.
      const double t = segment_shape_entry(b, p[next], p[next + 1], tx, ty);
      if (t <= 1) {
        p[end] = p[next] + t * (tx - p[next]);
        p[end + 1] = p[next + 1] + t * (ty - p[next + 1]);
      }
    };
    // Points are stored flat as x, y, x, y. The start leg joins offsets 0 and 2, the end leg the
    // last two pairs.
    cut(from, 0, 2);
    cut(to, p.size() - 2, p.size() - 4);
  }

  void record(const std::vector<double>& p, std::size_t from, std::uint8_t from_side, double from_port,
              std::size_t to, std::uint8_t to_side, double to_port) {
    // Each leg becomes three numbers: its fixed coordinate, then the low and high end of its run.
    // Readers of the lanes step by three for that reason.
    for (std::size_t i = 0; i + 4 <= p.size(); i += 2) {
      const double xa = p[i], ya = p[i + 1], xb = p[i + 2], yb = p[i + 3];
      if (xa == xb)
        lanes.vertical_routes.insert(lanes.vertical_routes.end(), {xa, std::min(ya, yb), std::max(ya, yb)});
      else if (ya == yb)
        lanes.horizontal_routes.insert(lanes.horizontal_routes.end(),
                                       {ya, std::min(xa, xb), std::max(xa, xb)});
    }
    // Both ends are noted, so a later route at the same side keeps at least 12 away while there is
    // room.
    used_ports[from].emplace_back(from_side, from_port);
    used_ports[to].emplace_back(to_side, to_port);
  }

  // A route with two bends between boxes that are apart in x, in y or both;
  // the side codes of the winner's ports come back with it.
  std::optional<BestRoute> z_route(std::size_t from, std::size_t to, std::uint8_t (&sides)[2][2]) const {
    const PlacedBox &f = boxes[from], &t = boxes[to];
    const double fcx = f.x + f.width / 2, fcy = f.y + f.height / 2, tcx = t.x + t.width / 2,
                 tcy = t.y + t.height / 2;
    // Every candidate stays inside the box around both ends, so only the
    // obstacles and lane records near that box can reject or cost it.
    const double rx0 = std::min(f.x, t.x), ry0 = std::min(f.y, t.y);
    const double rx1 = std::max(f.x + f.width, t.x + t.width), ry1 = std::max(f.y + f.height, t.y + t.height);
    // With a NaN or infinite box the surrounding area means nothing, so the complete obstacle and
    // lane lists are used instead.
    const bool finite = std::isfinite(rx0) && std::isfinite(ry0) && std::isfinite(rx1) && std::isfinite(ry1);
    std::vector<std::size_t> near_obstacles;
    RouteLanes near_lanes;
    if (finite) {
      for (std::size_t i : obstacles) {
        if (i == from || i == to || i >= boxes.size()) continue;
        const PlacedBox& b = boxes[i];
        if (!(b.x > rx1 || b.x + b.width < rx0 || b.y > ry1 || b.y + b.height < ry0))
          near_obstacles.push_back(i);
      }
      // Copies the records whose coordinate lies within c0 to c1, widened by 6, and whose run
      // overlaps lo to hi.
      auto keep = [](const std::vector<double>& in, std::vector<double>& out, double c0, double c1, double lo,
                     double hi) {
        for (std::size_t j = 0; j + 3 <= in.size(); j += 3)
          if (in[j] > c0 - 6 && in[j] < c1 + 6 && in[j + 2] > lo && in[j + 1] < hi)
            out.insert(out.end(), {in[j], in[j + 1], in[j + 2]});
      };
      keep(lanes.vertical_near, near_lanes.vertical_near, rx0, rx1, ry0, ry1);
      keep(lanes.vertical_routes, near_lanes.vertical_routes, rx0, rx1, ry0, ry1);
      keep(lanes.horizontal_near, near_lanes.horizontal_near, ry0, ry1, rx0, rx1);
      keep(lanes.horizontal_routes, near_lanes.horizontal_routes, ry0, ry1, rx0, rx1);
    }
    const std::vector<std::size_t>& local_obstacles = finite ? near_obstacles : obstacles;
    const RouteLanes& local_lanes = finite ? near_lanes : lanes;
    std::optional<BestRoute> best;
    // Value 0 leaves the boxes horizontally and 1 vertically. Both compete for the same best, and
    // its orientation tells the caller which row of sides applies.
    for (std::uint8_t o = 0; o < 2; ++o) {
      const bool horizontal = o == 0;
      // Positions across the legs that leave the boxes (x for horizontal legs), and along the sides.
      const double f_lo = horizontal ? f.x : f.y, f_hi = f_lo + (horizontal ? f.width : f.height);
      const double t_lo = horizontal ? t.x : t.y, t_hi = t_lo + (horizontal ? t.width : t.height);
      // Boxes that overlap or touch along this axis leave no gap for the middle leg, so this
      // orientation is skipped.
      if (std::max(f_lo, t_lo) <= std::min(f_hi, t_hi)) continue;
      const bool f_first = f_hi < t_lo;
      const double f_side = f_first ? f_hi : f_lo, t_side = f_first ? t_lo : t_hi;
      sides[o][0] = horizontal ? (f_first ? kRight : kLeft) : (f_first ? kBottom : kTop);
      sides[o][1] = horizontal ? (f_first ? kLeft : kRight) : (f_first ? kTop : kBottom);
      const double f_len = horizontal ? f.height : f.width, t_len = horizontal ? t.height : t.width;
      const double f_start = horizontal ? f.y : f.x, t_start = horizontal ? t.y : t.x;
      const double f_c = horizontal ? fcy : fcx, t_c = horizontal ? tcy : tcx;
      // The usual port lies a quarter of the side's length from the middle, toward the other box,
      // and at least 8 from the corners. On a side of 80 with the other box further down, that is
      // 60 from the top.
      const auto f_ports = free_port_positions(from, sides[o][0], f_c + toward(f_c, t_c) * f_len / 4,
                                               f_start + 8, f_start + f_len - 8);
      const auto t_ports = free_port_positions(to, sides[o][1], t_c + toward(t_c, f_c) * t_len / 4,
                                               t_start + 8, t_start + t_len - 8);
      const auto middles = port_candidates(std::min(f_side, t_side), std::max(f_side, t_side));
      // A true result from consider_route ends the three loops for this orientation; the other
      // orientation is still tried.
      bool taken = false;
      for (std::size_t a = 0; a < f_ports.size() && !taken; ++a)
        for (std::size_t b = 0; b < t_ports.size() && !taken; ++b)
          for (std::size_t m = 0; m < middles.size() && !taken; ++m) {
            const double pf = f_ports[a], pt = t_ports[b], mid = middles[m];
            std::vector<double> p = horizontal
                                        ? std::vector<double>{f_side, pf, mid, pf, mid, pt, t_side, pt}
                                        : std::vector<double>{pf, f_side, pf, mid, pt, mid, pt, t_side};
            // Cut before the comparison, so that candidates are judged by the points that would be
            // drawn.
            cut_ends(p, from, to);
            const double axis[2] = {pf, pt};
            taken =
                consider_route(best, std::move(p), o, axis, boxes, local_obstacles, local_lanes, from, to);
          }
    }
    return best;
  }

  // Routes with three bends are searched only where no two-bend route is
  // free; each relation tries at most so many candidates, and one render
  // at most the total.
  static constexpr std::size_t kBentCandidates = 2048;
  static constexpr std::size_t kBentTotal = 100'000;
  // Counts tested legs over all relations of one render and is not reset in between. Once it
  // reaches the total, later relations get no route from bent_route.
  std::size_t bent_tried = 0;

  struct BentRoute {
    BestRoute best;
    std::uint8_t from_side = 0, to_side = 0;
  };

  // Coordinates along one axis where a leg may run: the middle of every gap
  // between the edges of the boxes near the route, and just past the
  // outermost of them.
  std::vector<double> free_positions(const std::vector<std::size_t>& near, std::size_t from, std::size_t to,
                                     bool x_axis) const {
    std::vector<double> edges;
    auto add = [&](const PlacedBox& b) {
      const double lo = x_axis ? b.x : b.y, hi = lo + (x_axis ? b.width : b.height);
      edges.push_back(lo);
      edges.push_back(hi);
    };
    for (std::size_t i : near) add(boxes[i]);
    add(boxes[from]);
    add(boxes[to]);
    // The borders of boundaries count as edges as well, so a leg runs between a border and a box
    // and not along the border. The first number of each triple is the border's coordinate.
    const std::vector<double>& borders = x_axis ? lanes.vertical_near : lanes.horizontal_near;
    const double f_lo = std::min(x_axis ? boxes[from].x : boxes[from].y, x_axis ? boxes[to].x : boxes[to].y);
    const double f_hi =
        std::max(x_axis ? boxes[from].x + boxes[from].width : boxes[from].y + boxes[from].height,
                 x_axis ? boxes[to].x + boxes[to].width : boxes[to].y + boxes[to].height);
    for (std::size_t j = 0; j + 3 <= borders.size(); j += 3)
      if (borders[j] > f_lo - kBentReach && borders[j] < f_hi + kBentReach) edges.push_back(borders[j]);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<double> out;
    // Without finite edges there is no usable corridor, and the empty result means that no route
    // is built from this axis.
    if (edges.empty() || !std::isfinite(edges.front()) || !std::isfinite(edges.back())) return out;
    out.push_back(edges.front() - 20);
    // Gaps of 12 or less are too tight. Edges 0, 100, 140 and 148 give -20, 50, 120 and 168. A
    // middle may lie inside a box; leg_free rejects it later.
    for (std::size_t j = 0; j + 1 < edges.size(); ++j)
      if (edges[j + 1] - edges[j] > 12) out.push_back(safe_midpoint(edges[j], edges[j + 1]));
    out.push_back(edges.back() + 20);
    return out;
  }

  // The ports a three-bend route may use: a wider search than a Z route's.
  std::vector<double> side_ports(std::size_t box, std::uint8_t side, double base, double low,
                                 double high) const {
    // Looks at 17 places, up to 96 to either side of the usual port, and returns at most six.
    return free_port_positions(box, side, base, low, high, 16, 6);
  }

  // How far beyond the two ends the legs of a three-bend route may run.
  static constexpr double kBentReach = 160;

  // A route with three bends: it leaves one box along one axis, turns
  // twice through free corridors (round a boundary title, say) and enters
  // the other box along the other axis; or one with a single bend. The
  // shortest free one wins. Legs are tested as they are chosen, so a
  // blocked first leg rules out every route that starts with it.
  std::optional<BentRoute> bent_route(std::size_t from, std::size_t to) {
    const PlacedBox &f = boxes[from], &t = boxes[to];
    const double rx0 = std::min(f.x, t.x) - kBentReach, ry0 = std::min(f.y, t.y) - kBentReach;
    const double rx1 = std::max(f.x + f.width, t.x + t.width) + kBentReach;
    const double ry1 = std::max(f.y + f.height, t.y + t.height) + kBentReach;
    // Written as a negated test so that NaN also ends the search here.
    if (!(std::isfinite(rx0) && std::isfinite(ry0) && std::isfinite(rx1) && std::isfinite(ry1))) return {};
    std::vector<std::size_t> near;
    // The two end boxes are left out because legs must touch them; leg_free tests them on its own.
    for (std::size_t i : obstacles) {
      if (i == from || i == to || i >= boxes.size()) continue;
      const PlacedBox& b = boxes[i];
      if (!(b.x > rx1 || b.x + b.width < rx0 || b.y > ry1 || b.y + b.height < ry0)) near.push_back(i);
    }
    RouteLanes near_lanes;
    auto keep = [](const std::vector<double>& in, std::vector<double>& out, double c0, double c1, double lo,
                   double hi) {
      for (std::size_t j = 0; j + 3 <= in.size(); j += 3)
        if (in[j] > c0 - 6 && in[j] < c1 + 6 && in[j + 2] > lo && in[j + 1] < hi)
          out.insert(out.end(), {in[j], in[j + 1], in[j + 2]});
    };
    keep(lanes.vertical_near, near_lanes.vertical_near, rx0, rx1, ry0, ry1);
    keep(lanes.vertical_routes, near_lanes.vertical_routes, rx0, rx1, ry0, ry1);
    keep(lanes.horizontal_near, near_lanes.horizontal_near, ry0, ry1, rx0, rx1);
    keep(lanes.horizontal_routes, near_lanes.horizontal_routes, ry0, ry1, rx0, rx1);
    const std::vector<double> xs = free_positions(near, from, to, true);
    const std::vector<double> ys = free_positions(near, from, to, false);
    std::optional<BentRoute> out;
    std::optional<BestRoute> best;
    std::size_t tried = 0;
    // Asked before further legs are tested. When the budget is used up, the search returns the
    // best route found so far, which may be none.
    auto spent = [&] { return tried >= kBentCandidates || bent_tried >= kBentTotal; };
    // One leg, given along the route's first axis (a, b) and second axis
    // (c, d): clear of the other shapes, and of the end boxes unless it
    // touches them as the first or last leg.
    auto leg_free = [&](bool h_first, double a0, double b0, double a1, double b1, bool end_f, bool end_t) {
      // Both budgets count legs, not complete routes, so a candidate that fails on its first leg
      // costs one.
      ++tried;
      ++bent_tried;
      const double x0 = h_first ? a0 : b0, y0 = h_first ? b0 : a0, x1 = h_first ? a1 : b1,
                   y1 = h_first ? b1 : a1;
      // An axis-parallel leg meets a closed box when their extents overlap.
      const double lx = std::min(x0, x1), hx = std::max(x0, x1), ly = std::min(y0, y1), hy = std::max(y0, y1);
      // Touching counts as meeting, so a leg may not run along the edge of a box either.
      auto meets = [&](const PlacedBox& b) {
        return lx <= b.x + b.width && hx >= b.x && ly <= b.y + b.height && hy >= b.y;
      };
      for (std::size_t k : near)
        if (meets(boxes[k])) return false;
      // The first leg starts on the side of the start box and the last one ends on that of the end
      // box, so each is excused from the test against that one box.
      return (end_f || !meets(f)) && (end_t || !meets(t));
    };
    auto finish = [&](std::vector<double>&& p, std::uint8_t o, std::uint8_t fs, std::uint8_t ts, double pf,
                      double pt) {
      cut_ends(p, from, to);
      const double axis[2] = {pf, pt};
      // Every leg was tested against the shapes already; the cut ends only
      // moved inside their own boxes.
      static const std::vector<std::size_t> kNone;
      // The result is copied together with its side codes, because BestRoute alone does not tell
      // the caller which sides to record.
      if (consider_route(best, std::move(p), o, axis, boxes, kNone, near_lanes, from, to))
        out = BentRoute{*best, fs, ts};
    };
    // The drawn length is at least that of the legs between the box sides.
    auto beaten = [&](double length) { return best && !(length < best->cost); };
    for (std::uint8_t o = 0; o < 2; ++o) {
      // o = 0: out along x, in along y; o = 1 the other way round. Names
      // below: a is the first axis (x when o = 0), b the second.
      const bool h = o == 0;
      const std::vector<double>& firsts = h ? xs : ys;
      const std::vector<double>& seconds = h ? ys : xs;
      // The route leaves the start box through one of its sides at f_lo or f_hi on axis a, and
      // enters the end box through one at t_lo or t_hi on axis b. The start and length values
      // below describe where ports may lie along those sides.
      const double f_lo = h ? f.x : f.y, f_hi = f_lo + (h ? f.width : f.height);
      const double t_lo = h ? t.y : t.x, t_hi = t_lo + (h ? t.height : t.width);
      const double f_start = h ? f.y : f.x, f_len = h ? f.height : f.width;
      const double t_start = h ? t.x : t.y, t_len = h ? t.width : t.height;
      const double f_c = f_start + f_len / 2, t_mid = t_start + t_len / 2;
      const double f_mid_a = f_lo + (f_hi - f_lo) / 2, t_c_b = t_lo + (t_hi - t_lo) / 2;
      // Far means the side with the larger coordinate: right or bottom.
      auto f_side_code = [&](bool far) { return h ? (far ? kRight : kLeft) : (far ? kBottom : kTop); };
      auto t_side_code = [&](bool far) { return h ? (far ? kBottom : kTop) : (far ? kRight : kLeft); };
      // One bend, where the corner lies beyond both boxes' sides.
      for (const bool f_far : {true, false})
        for (const bool t_far : {true, false}) {
          // All four pairs of sides are tried; the test on the corner below drops those that do
          // not fit.
          const std::uint8_t fs = f_side_code(f_far), ts = t_side_code(t_far);
          const auto f_ports =
              side_ports(from, fs, f_c + toward(f_c, t_c_b) * f_len / 4, f_start + 8, f_start + f_len - 8);
          const auto t_ports = side_ports(to, ts, t_mid + toward(t_mid, f_mid_a) * t_len / 4, t_start + 8,
                                          t_start + t_len - 8);
          const double f_side = f_far ? f_hi : f_lo, t_side = t_far ? t_hi : t_lo;
          for (double pf : f_ports)
            for (double pt : t_ports) {
              // The corner has pt on axis a and pf on axis b. It must lie more than 6 beyond the
              // side left and the side entered: with f_hi = 100, leaving on the far side needs pt
              // above 106.
              if (!(f_far ? pt > f_hi + 6 : pt < f_lo - 6) || !(t_far ? pf > t_hi + 6 : pf < t_lo - 6))
                continue;
              // Compared with the best route before any leg is tested, so that a longer candidate
              // does not use up the budget.
              if (beaten(std::fabs(pt - f_side) + std::fabs(t_side - pf))) continue;
              if (spent()) return out;
              if (!leg_free(h, f_side, pf, pt, pf, true, false) ||
                  !leg_free(h, pt, pf, pt, t_side, false, true))
                continue;
              finish(h ? std::vector<double>{f_side, pf, pt, pf, pt, t_side}
                       : std::vector<double>{pf, f_side, pf, pt, t_side, pt},
                     o, fs, ts, pf, pt);
            }
        }
      // c1 is where the second leg runs on axis a, c2 where the third runs on axis b. The corners
      // are therefore (c1, pf), (c1, c2) and (pt, c2), given as (a, b).
      for (double c1 : firsts) {
        const bool f_far = c1 > f_hi + 6;
        // A corridor beside or behind the box's sides, or within 6 of them, cannot be reached by
        // leaving the box along this axis.
        if (!f_far && !(c1 < f_lo - 6)) continue;
        const std::uint8_t fs = f_side_code(f_far);
        const double f_side = f_far ? f_hi : f_lo;
        const auto f_ports =
            side_ports(from, fs, f_c + toward(f_c, t_c_b) * f_len / 4, f_start + 8, f_start + f_len - 8);
        for (double pf : f_ports) {
          if (spent()) return out;
          if (!leg_free(h, f_side, pf, c1, pf, true, false)) continue;
          for (double c2 : seconds) {
            const bool t_far = c2 > t_hi + 6;
            if (!t_far && !(c2 < t_lo - 6)) continue;
            // No short jogs: a middle leg is at least as long as a corner's two radii.
            if (std::fabs(c2 - pf) < 16) continue;
            const std::uint8_t ts = t_side_code(t_far);
            const double t_side = t_far ? t_hi : t_lo;
            // The leg from c1 to the port is still unknown and left out, so this sum is a lower
            // bound; the test further down adds it.
            if (beaten(std::fabs(c1 - f_side) + std::fabs(c2 - pf) + std::fabs(t_side - c2))) continue;
            if (spent()) return out;
            if (!leg_free(h, c1, pf, c1, c2, false, false)) continue;
            // Computed for each corridor, because the usual port leans toward c1.
            const auto t_ports =
                side_ports(to, ts, t_mid + toward(t_mid, c1) * t_len / 4, t_start + 8, t_start + t_len - 8);
            for (double pt : t_ports) {
              if (std::fabs(pt - c1) < 16) continue;
              if (beaten(std::fabs(c1 - f_side) + std::fabs(c2 - pf) + std::fabs(pt - c1) +
                         std::fabs(t_side - c2)))
                continue;
              if (spent()) return out;
              if (!leg_free(h, c1, c2, pt, c2, false, false) || !leg_free(h, pt, c2, pt, t_side, false, true))
                continue;
              finish(h ? std::vector<double>{f_side, pf, c1, pf, c1, c2, pt, c2, pt, t_side}
                       : std::vector<double>{pf, f_side, pf, c1, c2, c1, c2, pt, t_side, pt},
                     o, fs, ts, pf, pt);
            }
          }
        }
      }
    }
    // Stays unset when no free route was found; the caller then keeps the straight line.
    return out;
  }

  // rejected counts the lanes that failed, from 0 to 5. At 5 none was free, and points still holds
  // the last lane tried.
  struct LaneRoute {
    std::vector<double> points;
    double from_port = 0, to_port = 0;
    std::uint8_t side = 0;
    int rejected = 0;
  };

  // The coordinate across a straight segment beyond which a lane on the given
  // side clears the two ends and the shapes that the segment crosses.
  double outer_lane_extent(std::size_t from, std::size_t to, const std::vector<std::size_t>& crossed,
                           bool vertical, bool side) const {
    // Starts at the infinity that the first box is bound to replace, whichever side is asked for.
    double extent = side ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    auto take = [&](std::size_t i) {
      const PlacedBox& b = boxes[i];
      const double lo = vertical ? b.x : b.y, hi = lo + (vertical ? b.width : b.height);
      extent = side ? std::max(extent, hi) : std::min(extent, lo);
    };
    take(from);
    take(to);
    for (std::size_t i : crossed) take(i);
    return extent;
  }

  // Around the obstacles of a vertical (or horizontal) straight segment
  // along a lane beside (or above or below) them.
  LaneRoute route_around_lane(std::size_t from, std::size_t to, double extent, bool vertical,
                              bool side) const {
    const PlacedBox &f = boxes[from], &t = boxes[to];
    LaneRoute r;
    // side = true means right of a vertical segment or below a horizontal one. Both ends use the
    // same side, so the route has the form of a bracket.
    r.side = vertical ? (side ? kRight : kLeft) : (side ? kBottom : kTop);
    // Ports lie along the boxes' sides that face the lane: y for a vertical lane.
    const double f_c = vertical ? f.y + f.height / 2 : f.x + f.width / 2;
    const double t_c = vertical ? t.y + t.height / 2 : t.x + t.width / 2;
    const double f_len = vertical ? f.height : f.width, t_len = vertical ? t.height : t.width;
    const double f_start = vertical ? f.y : f.x, t_start = vertical ? t.y : t.x;
    r.from_port = free_port_positions(from, r.side, f_c + toward(f_c, t_c) * f_len / 4, f_start + 8,
                                      f_start + f_len - 8)
                      .front();
    r.to_port =
        free_port_positions(to, r.side, t_c + toward(t_c, f_c) * t_len / 4, t_start + 8, t_start + t_len - 8)
            .front();
    const double f_edge = vertical ? (side ? f.x + f.width : f.x) : (side ? f.y + f.height : f.y);
    const double t_edge = vertical ? (side ? t.x + t.width : t.x) : (side ? t.y + t.height : t.y);
    const double sign = side ? 1 : -1;
    const double lo = std::min(r.from_port, r.to_port), hi = std::max(r.from_port, r.to_port);
    // The candidates stay inside the box around both ends widened to the
    // farthest lane, so only obstacles meeting that box can reject them.
    double rx0 = std::min(f.x, t.x), ry0 = std::min(f.y, t.y);
    double rx1 = std::max(f.x + f.width, t.x + t.width), ry1 = std::max(f.y + f.height, t.y + t.height);
    // 20 and 48 are the distances of the first and the last lane: 20 + 7 * 4 = 48. They must
    // follow the loop below, or an obstacle near the outermost lane would be missed.
    const double lane_a = extent + sign * 20, lane_b = extent + sign * 48;
    double& across0 = vertical ? rx0 : ry0;
    double& across1 = vertical ? rx1 : ry1;
    across0 = std::min({across0, lane_a, lane_b});
    across1 = std::max({across1, lane_a, lane_b});
    std::vector<std::size_t> near_obstacles;
    const bool finite = std::isfinite(rx0) && std::isfinite(ry0) && std::isfinite(rx1) && std::isfinite(ry1);
    for (std::size_t k : obstacles) {
      if (k == from || k == to) continue;
      const PlacedBox& b = boxes[k];
      if (!finite || !(b.x > rx1 || b.x + b.width < rx0 || b.y > ry1 || b.y + b.height < ry0))
        near_obstacles.push_back(k);
    }
    // Tries lanes 20, 27, 34, 41 and 48 beyond the extent, the nearest first.
    for (int i = 0; i < 5; ++i) {
      const double lane = extent + sign * (20 + 7 * i);
      std::vector<double> p = vertical ? std::vector<double>{f_edge, r.from_port, lane,   r.from_port,
                                                             lane,   r.to_port,   t_edge, r.to_port}
                                       : std::vector<double>{r.from_port, f_edge, r.from_port, lane,
                                                             r.to_port,   lane,   r.to_port,   t_edge};
      cut_ends(p, from, to);
      bool rejected = false;
      for (std::size_t k : near_obstacles) {
        const PlacedBox& b = boxes[k];
        if (polyline_hits_rect(p, b.x, b.y, b.x + b.width, b.y + b.height)) {
          rejected = true;
          break;
        }
      }
      // Tells whether the run along the lane comes closer than the given distance to a recorded
      // line that it overlaps: 6 for other routes, 3 for the borders of boundaries.
      auto near = [&](const std::vector<double>& records, double distance) {
        for (std::size_t j = 0; j + 3 <= records.size(); j += 3)
          if (std::fabs(records[j] - lane) < distance && records[j + 2] > lo && records[j + 1] < hi)
            return true;
        return false;
      };
      if (!rejected)
        rejected = vertical ? near(lanes.vertical_routes, 6) || near(lanes.vertical_near, 3)
                            : near(lanes.horizontal_routes, 6) || near(lanes.horizontal_near, 3);
      // Stored even when the lane is rejected, so the caller has a path to draw in every case.
      r.points = std::move(p);
      if (!rejected) return r;
      ++r.rejected;
    }
    return r;
  }
};

}  // namespace

// Draws at natural size or, with fit_width, wraps texts and rows to options.max_width; shape_gap
// matters only in the second case. The one error it returns is for a relation whose end is not a
// placed shape or boundary.
std::expected<C4RenderResult, CompileError> render_c4_diagram(const C4Diagram& d,
                                                              const DiagramOptions& options,
                                                              const text::UrlPolicy& policy, bool fit_width,
                                                              double shape_gap) {
  C4RenderResult result;
  const double F = options.font_size.value_or(16);
  // The size of secondary text: 13 for the default font size of 16.
  const double S = rounded_half_up(0.8125 * F);
  const double P = options.padding.value_or(8);
  // The width available between the paddings: a max_width of 320 with a padding of 8 leaves 304.
  // It never goes below 80.
  const double A = fit_width ? std::max(options.max_width.value_or(320) - 2 * P, 80.0) : 0;
  // B is the margin inside a boundary and G the gap between shapes in a row; both shrink when the
  // drawing has to fit.
  const double B = fit_width ? 12 : 28;
  const double G = fit_width ? shape_gap : 100;
  const double header_limit = fit_width ? std::max(A - 32 - 112, 80.0) : 4000;
  auto lay = [](std::string_view t, double size, double limit, text::LabelStyle flags) {
    return text::layout_label_lines(t, false, flags, nullptr, size, limit);
  };

  const std::size_t nb = d.boundaries.size();
  std::vector<PlacedBox> boxes;
  std::vector<BoundaryLayout> bl(nb);
  for (std::size_t i = 0; i < nb; ++i) {
    const C4Element& b = d.boundaries[i];
    bl[i].box = boxes.size();
    // Every boundary gets its box before any shape does, so a boundary's box has the same index as
    // the boundary.
    boxes.push_back({});
    // The root has no parent and so keeps an empty header of height 0.
    if (!b.parent_boundary) continue;
    bl[i].header[0] = lay(b.label, F, header_limit, text::kBold);
    if (b.type && !b.type->empty()) bl[i].header[1] = lay("[" + *b.type + "]", S, header_limit, 0);
    if (b.descr) bl[i].header[2] = lay(*b.descr, S, header_limit, 0);
    double sum = 0;
    for (const auto& h : bl[i].header) {
      sum += h.height;
      bl[i].header_width = std::max(bl[i].header_width, h.width);
    }
    // The text starts 10 below the top edge, so the 36 extra leave 26 between the header and the
    // contents. Without any text the plain margin is used.
    bl[i].header_height = sum > 0 ? sum + 36 : B;
  }
  // A boundary whose parent is missing, out of range or itself becomes nobody's child, so the walk
  // below does not reach it and it is not drawn.
  for (std::size_t i = 1; i < nb; ++i)
    if (d.boundaries[i].parent_boundary && *d.boundaries[i].parent_boundary < nb &&
        *d.boundaries[i].parent_boundary != i)
      bl[*d.boundaries[i].parent_boundary].children.push_back(i);
  std::vector<std::size_t> order;
  // Breadth first from the root, so parents come before their children in order. Sizing reads
  // order backwards and placement forwards, and both depend on this.
  if (nb > 0) {
    std::deque<std::size_t> queue{0};
    bl[0].depth = 0;
    while (!queue.empty()) {
      const std::size_t b = queue.front();
      queue.pop_front();
      order.push_back(b);
      for (std::size_t c : bl[b].children)
        if (bl[c].depth < 0) {
          bl[c].depth = bl[b].depth + 1;
          queue.push_back(c);
        }
    }
  }

  // Shapes: outline, text blocks and box size.
  constexpr double kExtraH[4] = {24, 0, 26, 0};
  constexpr double kExtraW[4] = {0, 36, 0, 0};
  std::vector<std::optional<std::size_t>> shape_box(d.shapes.size());
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    const C4Element& s = d.shapes[i];
    // Such a shape keeps an empty entry in shape_box, and a relation that names it is reported as
    // an unknown end.
    if (!s.parent_boundary || *s.parent_boundary >= nb) continue;
    // 255 means that no outline is known yet. The explicit shape is asked first, then the sprite,
    // then the tags, and the kind of the statement decides last.
    std::uint8_t outline = 255;
    if (s.shape) outline = shape_code_from_name(*s.shape);
    if (outline == 255 && s.sprite) outline = shape_code_from_name(*s.sprite);
    if (outline == 255 && s.tags) {
      std::string_view tags = *s.tags;
      // Goes through the comma-separated tags, without spaces or tabs around them, until one names
      // an outline.
      while (outline == 255) {
        const std::size_t comma = tags.find(',');
        std::string_view entry = tags.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        outline = shape_code_from_name(entry);
        if (comma == std::string_view::npos) break;
        tags.remove_prefix(comma + 1);
      }
    }
    if (outline == 255) {
      const std::string_view k = s.shape_kind;
      // Only the end of the kind counts, so "external_person" gets the same outline as "person".
      // Everything else is a rectangle.
      outline = k.ends_with("person") ? 2 : k.ends_with("_db") ? 0 : k.ends_with("_queue") ? 1 : 3;
    }
    BoundaryLayout& owner = bl[*s.parent_boundary];
    const double depth = owner.depth < 0 ? 0 : owner.depth;
    // Each level of nesting takes 24, the two margins of 12. With A = 304 a shape at depth 5 gets
    // 304 - 120 - 32 = 152; the result stays between 100 and 216.
    const double wt = fit_width ? std::max(std::min(A - 24 * depth - 32, 216.0), 100.0) : 216;
    // The same 28 and extra width are added back when the box is sized, so text within this limit
    // does not widen the box.
    const double limit = wt - 28 - kExtraW[outline];
    ShapeLayout sl;
    sl.shape = i;
    sl.blocks[0] = lay("\xC2\xAB" + replace_all(s.shape_kind, "_", " ") + "\xC2\xBB", S - 1, limit, 0);
    sl.blocks[1] = lay(s.label, F, limit, text::kBold);
    if (s.techn && !s.techn->empty()) sl.blocks[2] = lay("[" + *s.techn + "]", S, limit, 0);
    if (s.descr) sl.blocks[3] = lay(*s.descr, S, limit, 0);
    double widest = 0;
    for (const auto& b : sl.blocks) {
      sl.text_height += b.height;
      widest = std::max(widest, b.width);
    }
    // The gap above the description. The drawing loop below adds the same 4, and the two must stay
    // equal for the text to be centred.
    if (sl.blocks[3].height > 0 || !sl.blocks[3].lines.empty()) sl.text_height += 4;
    PlacedBox box;
    box.outline = outline;
    // Boxes are at least 64 high, and they grow wider than planned if a line of text comes out
    // wider than its limit.
    box.height = std::max(64.0, sl.text_height + 24 + kExtraH[outline]);
    box.width = std::max(wt, widest + 28 + kExtraW[outline]);
    sl.box = boxes.size();
    shape_box[i] = boxes.size();
    boxes.push_back(box);
    owner.members.push_back(std::move(sl));
  }

  // Makes a count that can serve as a loop step: at least 1, because a step of 0 would never end,
  // also for NaN, and at most 1e9, which keeps the casts to size_t in range.
  auto whole = [](double v) {
    if (!(v >= 1)) return 1.0;
    return std::floor(std::min(v, 1e9));
  };
  // Rows, deepest boundary first.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // The boxes of all children already have their final size here, because order is read from its
    // end.
    BoundaryLayout& b = bl[*it];
    double w_max = 1;
    for (const auto& m : b.members) w_max = std::max(w_max, boxes[m.box].width);
    // n shapes need n widths and n - 1 gaps, hence the G added on top. With A = 624, B = 12, G =
    // 36 and shapes of 216 this is 636 / 252, so two per row.
    const double ns = fit_width ? whole(std::min(d.shapes_per_row, std::floor((A + G - 2 * B) / (w_max + G))))
                                : whole(d.shapes_per_row);
    double hs = 0, ws = 0, top = 0;
    for (std::size_t r = 0; r < b.members.size(); r += static_cast<std::size_t>(ns)) {
      const std::size_t end = std::min(b.members.size(), r + static_cast<std::size_t>(ns));
      double rh = 0, x = 0;
      // The height of the row has to be known first, since every shape in it is stretched to that
      // height.
      for (std::size_t k = r; k < end; ++k) rh = std::max(rh, boxes[b.members[k].box].height);
      for (std::size_t k = r; k < end; ++k) {
        PlacedBox& bx = boxes[b.members[k].box];
        bx.height = rh;
        bx.x = x;
        bx.y = top;
        x += bx.width + G;
      }
      ws = std::max(ws, x - G);
      // Taken before the row gap of 88 is added, so the last row leaves no empty space below it.
      hs = top + rh;
      top += rh + 88;
    }
    double c_max = 1;
    for (std::size_t c : b.children) c_max = std::max(c_max, boxes[bl[c].box].width);
    // The same sum for child boundaries, with a fixed gap of 48. Unlike shapes, they keep their
    // own heights within a row.
    const double nbr =
        fit_width ? whole(std::min(d.boundaries_per_row, std::floor((A + 48 - 2 * B) / (c_max + 48))))
                  : whole(d.boundaries_per_row);
    double hc = 0, wc = 0;
    top = 0;
    for (std::size_t r = 0; r < b.children.size(); r += static_cast<std::size_t>(nbr)) {
      const std::size_t end = std::min(b.children.size(), r + static_cast<std::size_t>(nbr));
      double rh = 0, x = 0;
      for (std::size_t k = r; k < end; ++k) {
        PlacedBox& bx = boxes[bl[b.children[k]].box];
        bx.x = x;
        bx.y = top;
        x += bx.width + 48;
        rh = std::max(rh, bx.height);
      }
      wc = std::max(wc, x - 48);
      hc = top + rh;
      top += rh + 48;
    }
    // The gap between shapes and child boundaries is needed only if there are both.
    const double g = hs > 0 && hc > 0 ? 48 : 0;
    b.shape_offset = hs + g;
    PlacedBox& own = boxes[b.box];
    // The root has no frame, so it gets neither margins nor header height. Its width still leaves
    // room for a header width of 0 plus 32.
    if (*it == 0) {
      own.width = std::max({b.header_width + 32, ws, wc});
      own.height = hs + g + hc;
    } else {
      // The title needs 16 on either side, measured from the frame and not from the margins: with
      // B = 28 a header of 300 gives 56 + 276 = 332.
      own.width = 2 * B + std::max({b.header_width + 32 - 2 * B, ws, wc});
      own.height = B + b.header_height + hs + g + hc;
    }
  }
  // Placement, parents first: children were laid out relative to their parent.
  for (std::size_t i : order) {
    BoundaryLayout& b = bl[i];
    // Already in its final position, because the parent was handled earlier in order.
    const PlacedBox own = boxes[b.box];
    const double ox = own.x + (i == 0 ? 0 : B), oy = own.y + (i == 0 ? 0 : b.header_height);
    for (const auto& m : b.members) {
      boxes[m.box].x += ox;
      boxes[m.box].y += oy;
    }
    for (std::size_t c : b.children) {
      boxes[bl[c].box].x += ox;
      // Child boundaries start below the shapes, so they move down by shape_offset as well.
      boxes[bl[c].box].y += oy + b.shape_offset;
    }
  }
  Bounds bounds;
  // Starts with the root box; routes and labels that reach beyond it enlarge the bounds later.
  if (nb > 0) bounds = {0, 0, boxes[bl[0].box].width, boxes[bl[0].box].height};

  const std::string s_txt = js_num(S), s1_txt = js_num(S - 1);
  std::string clusters, edges, nodes, edge_labels;
  std::vector<std::size_t> obstacle_shapes;
  std::vector<std::array<double, 4>> header_boxes;
  // A boundary's border behind a relation label cuts through it.
  std::vector<std::array<double, 4>> border_strips;
  for (std::size_t i : order) {
    const BoundaryLayout& b = bl[i];
    if (i != 0) {
      const C4Element& e = d.boundaries[i];
      const svg::ElementStyle st = element_style(e.bg_color, e.border_color, e.font_color);
      const PlacedBox& bx = boxes[b.box];
      double y = bx.y + 10;
      std::string header = svg::write_styled_text(
          b.header[0], " class=\"orvane-cluster-label\" font-weight=\"var(--_hw)\"" + st.text_style,
          bx.x + 16, y);
      y += b.header[0].height;
      header += svg::write_styled_text(
          b.header[1],
          " class=\"orvane-c4-type\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          bx.x + 16, y);
      y += b.header[1].height;
      header += svg::write_styled_text(
          b.header[2],
          " class=\"orvane-c4-descr\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          bx.x + 16, y);
      const double header_w = std::max({b.header[0].width, b.header[1].width, b.header[2].width});
      // The area of the title text is remembered because routes and labels have to keep off it. An
      // empty header needs no such box.
      if (y + b.header[2].height > bx.y + 10 && header_w > 0)
        header_boxes.push_back({bx.x + 16, bx.y + 10, bx.x + 16 + header_w, y + b.header[2].height});
      const double x1 = bx.x + bx.width, y1 = bx.y + bx.height;
      // Four strips, each 2 wide and centred on one side of the frame.
      border_strips.push_back({bx.x - 1, bx.y - 1, x1 + 1, bx.y + 1});
      border_strips.push_back({bx.x - 1, y1 - 1, x1 + 1, y1 + 1});
      border_strips.push_back({bx.x - 1, bx.y - 1, bx.x + 1, y1 + 1});
      border_strips.push_back({x1 - 1, bx.y - 1, x1 + 1, y1 + 1});
      // Deployment nodes get a solid frame, other boundaries a dashed one.
      const bool node = e.node_type && !e.node_type->empty();
      clusters += "<g class=\"orvane-cluster orvane-c4-" + std::string(node ? "node" : "boundary") +
                  "\" data-id=\"" + svg::write_label_text(e.alias) + "\"><rect x=\"" + num(bx.x) + "\" y=\"" +
                  num(bx.y) + "\" width=\"" + num(bx.width) + "\" height=\"" + num(bx.height) +
                  "\" rx=\"var(--orvane-radius,0)\" fill=\"none\" stroke=\"var(--_b)\"" +
                  (node ? "" : " stroke-dasharray=\"6 4\"") + st.shape_style + "/>" +
                  wrap_link(header, e.link, e.alias, result.links, policy) + "</g>";
    }
    for (const auto& m : b.members) {
      obstacle_shapes.push_back(m.box);
      const C4Element& e = d.shapes[m.shape];
      const PlacedBox& bx = boxes[m.box];
      const bool external = e.shape_kind.starts_with("external");
      const svg::ElementStyle st = element_style(e.bg_color, e.border_color, e.font_color);
      const std::string stroke =
          std::string(" stroke=\"var(--_b)\"") + (external ? " stroke-dasharray=\"4 3\"" : "");
      static constexpr std::string_view kNames[4] = {"cyl", "h-cyl", "person", "rect"};
      const std::string_view name = kNames[bx.outline];
      double dx = 0, dy = 0;
      // Moves the text off the centre to suit the outline: down in a cylinder, by 5 at a width of
      // 140, to the left in a lying one, and down by 13 for a person, which is half of that
      // outline's extra height.
      if (bx.outline == 0) dy = std::min(std::max(bx.width / 14, 6.0), 12.0) * 0.5;
      if (bx.outline == 1) dx = -0.5 * std::min(bx.height * 0.25, 12.0);
      if (bx.outline == 2) dy = 13;
      std::string content = svg::write_node_shape(
          name, std::string(" fill=\"var(") + (external ? "--_bg" : "--_s") + ")\"" + stroke + st.shape_style,
          stroke + st.fill_free_style, bx.width, bx.height);
      const std::string attrs[4] = {
          " class=\"orvane-c4-type\" font-size=\"" + s1_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          " class=\"orvane-label\" font-weight=\"var(--_hw)\"" + st.text_style,
          " class=\"orvane-c4-techn\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          " class=\"orvane-c4-descr\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style};
      // Coordinates here are relative to the centre of the box, to which the group is translated.
      double top = dy - m.text_height / 2;
      for (int k = 0; k < 4; ++k) {
        if (k == 3) top += 4;
        content += svg::write_text_block(m.blocks[k], attrs[k], nullptr, dx, top + m.blocks[k].height / 2);
        top += m.blocks[k].height;
      }
      // Decoded first, so that a character reference in the alias is not escaped a second time. If
      // decoding gives no value, the alias is used as it stands.
      const std::string alias = text::decode_html_entities(e.alias).value_or(e.alias);
      nodes += "<g class=\"orvane-node orvane-shape-" + std::string(name) + " orvane-c4-" + e.shape_kind +
               (external ? " orvane-c4-external" : "") + "\" data-id=\"" + svg::escape_xml_text(alias) +
               "\" transform=\"translate(" + num(bx.x + bx.width / 2) + "," + num(bx.y + bx.height / 2) +
               ")\">" + wrap_link(content, e.link, e.alias, result.links, policy) + "</g>";
    }
  }

  // Relation ends first: an unknown end fails the whole diagram.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const C4Relation& r : d.relations) {
    // A shape wins over a boundary with the same alias. The root and a boundary without a parent
    // cannot be ends, since neither has a frame to draw to.
    auto find = [&](const std::string& alias, bool attribute) -> std::optional<std::size_t> {
      if (attribute) return std::nullopt;
      if (auto it = d.shape_index.find(alias); it != d.shape_index.end())
        return it->second < shape_box.size() ? shape_box[it->second] : std::nullopt;
      if (auto it = d.boundary_index.find(alias); it != d.boundary_index.end() && it->second != 0 &&
                                                  it->second < nb && d.boundaries[it->second].parent_boundary)
        return bl[it->second].box;
      return std::nullopt;
    };
    const auto a = find(r.from, r.from_attribute.has_value());
    const auto b = find(r.to, r.to_attribute.has_value());
    if (!a || !b) {
      CompileError e = CompileError::make(kErrorContent, "C4 rel \"" + r.from + "\" -> \"" + r.to +
                                                             "\" references an unknown shape or boundary");
      e.kind = "c4";
      return std::unexpected(std::move(e));
    }
    // An unknown end returns above, so entry k always belongs to relation k.
    pairs.emplace_back(*a, *b);
  }
  const double n = static_cast<double>(d.relations.size());
  // Limits the work that grows with the square of the input. With 200 shapes and 50 boundaries,
  // 700 relations give 1,645,000 and are still routed, while 800 give 2,120,000 and get straight
  // lines with labels at their default places.
  const bool detailed =
      n * (static_cast<double>(obstacle_shapes.size()) + static_cast<double>(order.size()) + 3 * n) <=
      2'000'000;
  std::vector<std::array<double, 4>> label_obstacles;
  if (detailed)
    for (std::size_t i : obstacle_shapes) {
      const PlacedBox& bx = boxes[i];
      // Shrunk by 8 on each side, so a label may overlap the rim of a shape at no cost.
      label_obstacles.push_back({bx.x + 8, bx.y + 8, bx.x + bx.width - 8, bx.y + bx.height - 8});
    }
  // A label placed over a boundary's title hides the boundary's name.
  if (detailed) label_obstacles.insert(label_obstacles.end(), header_boxes.begin(), header_boxes.end());
  if (detailed) label_obstacles.insert(label_obstacles.end(), border_strips.begin(), border_strips.end());
  // Answers below whether a relation in the opposite direction exists.
  std::set<std::pair<std::size_t, std::size_t>> pair_set(pairs.begin(), pairs.end());
  // A line through a boundary's title strikes out its name: the titles are
  // obstacles to the routes too, as boxes after all placed shapes.
  std::vector<std::size_t> route_obstacles = obstacle_shapes;
  // Indexes from here on are titles, and those below are shapes or boundaries; the relation loop
  // uses this to tell what a line crosses.
  const std::size_t first_header = boxes.size();
  if (detailed)
    for (const auto& h : header_boxes) {
      route_obstacles.push_back(boxes.size());
      // The values are height, width, x, y and outline, with 3 for a plain rectangle.
      boxes.push_back({h[3] - h[1], h[2] - h[0], h[0], h[1], 3});
    }
  // Created after the last push to boxes, which could move the elements; the references fa and ta
  // taken below depend on that.
  Router router{boxes, route_obstacles, {}, {}};
  for (std::size_t i : order) {
    if (i == 0) continue;
    const PlacedBox& bx = boxes[bl[i].box];
    // Two triples for each boundary, its top and bottom border: the coordinate, then the start and
    // end of the run. The vertical borders follow in the same form.
    router.lanes.horizontal_near.insert(
        router.lanes.horizontal_near.end(),
        {bx.y, bx.x, bx.x + bx.width, bx.y + bx.height, bx.x, bx.x + bx.width});
    router.lanes.vertical_near.insert(
        router.lanes.vertical_near.end(),
        {bx.x, bx.y, bx.y + bx.height, bx.x + bx.width, bx.y, bx.y + bx.height});
  }
  std::vector<RoutePath> routes;
  for (std::size_t k = 0; k < d.relations.size(); ++k) {
    const C4Relation& rel = d.relations[k];
    const std::size_t from = pairs[k].first, to = pairs[k].second;
    const PlacedBox& fa = boxes[from];
    const PlacedBox& ta = boxes[to];
    // With relations in both directions, each line moves 7 to one side of its own direction. The
    // directions are opposite, so the two lines end up 14 apart.
    const double shift = from != to && pair_set.count({to, from}) ? 7 : 0;
    const bool start_head = rel.type == "birel" || rel.type == "rel_b";
    const bool end_head = rel.type != "rel_b";
    // The line stops 7 short of an end that carries an arrow head.
    const double si = start_head ? 7 : 0, ei = end_head ? 7 : 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    auto contains = [](const PlacedBox& o, const PlacedBox& i) {
      return i.x >= o.x && i.y >= o.y && i.x + i.width <= o.x + o.width && i.y + i.height <= o.y + o.height;
    };
    const bool f_in_t = contains(ta, fa), t_in_f = contains(fa, ta);
    // One box lies inside the other, as when a shape is related to its own boundary. The line then
    // joins the inner outline with the nearest side of the outer box.
    const bool nested = from != to && (f_in_t || t_in_f);
    if (nested) {
      const PlacedBox& inner = f_in_t ? fa : ta;
      const PlacedBox& outer = f_in_t ? ta : fa;
      const double cx = inner.x + inner.width / 2, cy = inner.y + inner.height / 2;
      const double dl = cx - outer.x, dr = outer.x + outer.width - cx, dt = cy - outer.y,
                   db = outer.y + outer.height - cy;
      double ex = cx, ey = cy;
      // On a tie the order is left, right, top, bottom.
      const double m = std::min({dl, dr, dt, db});
      if (m == dl)
        ex = outer.x;
      else if (m == dr)
        ex = outer.x + outer.width;
      else if (m == dt)
        ey = outer.y;
      else
        ey = outer.y + outer.height;
      // The entry is measured from the outer side inward, so 1 minus it is the fraction from the
      // centre outward. The clamp covers a segment that does not meet the outline.
      const double t = std::min(1.0, std::max(0.0, 1 - segment_shape_entry(inner, ex, ey, cx, cy)));
      const double ix = cx + t * (ex - cx), iy = cy + t * (ey - cy);
      if (f_in_t)
        x1 = ix, y1 = iy, x2 = ex, y2 = ey;
      else
        x1 = ex, y1 = ey, x2 = ix, y2 = iy;
    } else {
      const double fcx = fa.x + fa.width / 2, fcy = fa.y + fa.height / 2;
      const double tcx = ta.x + ta.width / 2, tcy = ta.y + ta.height / 2;
      double x0 = fcx, y0 = fcy, xe = tcx, ye = tcy;
      // The ranges that the two boxes share in x and in y. If they share some x, the line runs
      // vertically through its middle: 0 to 100 and 60 to 200 give x = 80. A shared x is preferred
      // to a shared y.
      const double ol = std::max(fa.x, ta.x), orr = std::min(fa.x + fa.width, ta.x + ta.width);
      const double ot = std::max(fa.y, ta.y), ob = std::min(fa.y + fa.height, ta.y + ta.height);
      if (ol <= orr)
        x0 = xe = safe_midpoint(ol, orr);
      else if (ot <= ob)
        y0 = ye = safe_midpoint(ot, ob);
      const double len = std::hypot(xe - x0, ye - y0);
      if (len > 0 && shift != 0) {
        const double nx = -(ye - y0) / len, ny = (xe - x0) / len;
        x0 += nx * shift;
        xe += nx * shift;
        y0 += ny * shift;
        ye += ny * shift;
      }
      // The start cut looks from the far end back, so it finds where the segment leaves the start box.
      double ts = segment_shape_entry(fa, xe, ye, x0, y0), te = segment_shape_entry(ta, x0, y0, xe, ye);
      // The moved line can miss an outline that does not fill its box. It then goes from centre to
      // centre instead, without the shift.
      if (ts > 1 || te > 1) {
        x0 = fcx, y0 = fcy, xe = tcx, ye = tcy;
        ts = std::min(1.0, segment_shape_entry(fa, xe, ye, x0, y0));
        te = std::min(1.0, segment_shape_entry(ta, x0, y0, xe, ye));
      }
      // ts was measured from the far end, so the start point is found from there as well.
      x1 = xe + ts * (x0 - xe);
      y1 = ye + ts * (y0 - ye);
      x2 = x0 + te * (xe - x0);
      y2 = y0 + te * (ye - y0);
    }

    std::optional<RoutePath> ortho;
    if (!nested && detailed) {
      std::vector<std::size_t> crossed;
      bool shape_crossed = false;
      for (std::size_t i : route_obstacles)
        if (i != from && i != to && segment_shape_entry(boxes[i], x1, y1, x2, y2) <= 1) {
          crossed.push_back(i);
          shape_crossed = shape_crossed || i < first_header;
        }
      // A slanted line is replaced by a Z route or, failing that, a bent route. If neither is
      // found the straight line stays, and it counts as failed only when it crosses a shape and
      // not just a title.
      if (!crossed.empty() && x1 != x2 && y1 != y2) {
        std::uint8_t sides[2][2] = {};
        if (auto best = router.z_route(from, to, sides)) {
          const std::uint8_t o = best->orientation;
          // Recorded before the points are moved into the path below.
          router.record(best->points, from, sides[o][0], best->axis[0], to, sides[o][1], best->axis[1]);
          ortho = route_path_data(std::move(best->points), si, ei, {0, 0, o == 0 ? 88.0 : 160.0});
        } else if (auto bent = router.bent_route(from, to)) {
          BestRoute& b = bent->best;
          router.record(b.points, from, bent->from_side, b.axis[0], to, bent->to_side, b.axis[1]);
          // Its legs may run beyond the boxes: the drawing holds them all.
          for (std::size_t j = 0; j + 1 < b.points.size(); j += 2) bounds.add(b.points[j], b.points[j + 1]);
          // The label goes on the longest leg, usually the run through the corridor.
          std::size_t leg = 0;
          // Starts below zero so that the first leg is taken even if its length is 0.
          double longest = -1;
          for (std::size_t j = 0; j + 4 <= b.points.size(); j += 2) {
            const double len =
                std::fabs(b.points[j + 2] - b.points[j]) + std::fabs(b.points[j + 3] - b.points[j + 1]);
            if (len > longest) longest = len, leg = j;
          }
          const double lx0 = b.points[leg], ly0 = b.points[leg + 1], lx1 = b.points[leg + 2],
                       ly1 = b.points[leg + 3];
          ortho = route_path_data(std::move(b.points), si, ei, {0, 0, lx0 == lx1 ? 88.0 : 160.0});
          ortho->second_x = lx0, ortho->second_y = ly0, ortho->third_x = lx1, ortho->third_y = ly1;
        } else if (shape_crossed) {
          ++result.failed_routes;
        }
      } else if (!crossed.empty()) {
        const bool vertical = x1 == x2;
        // A line going down tries the right side first and one going up the left; a line going
        // left tries below first and one going right above. Relations in opposite directions thus
        // tend to take different sides.
        const bool first = vertical ? y2 > y1 : x1 > x2;
        auto try_side = [&](bool side) {
          auto r = router.route_around_lane(
              from, to, router.outer_lane_extent(from, to, crossed, vertical, side), vertical, side);
          // One crossing weighs more than all five lanes being rejected, 8 against 5.
          const double penalty =
              8 * static_cast<double>(count_route_crossings(r.points, router.lanes)) + r.rejected;
          return std::pair{std::move(r), penalty};
        };
        auto chosen = try_side(first);
        bool side = first;
        // A free first side with no rejected lane wins whatever the other side holds.
        if (chosen.second != 0) {
          // The other side must be strictly better, so a tie keeps the first side.
          auto other = try_side(!first);
          if (other.second < chosen.second) chosen = std::move(other), side = !first;
        }
        Router::LaneRoute& lane = chosen.first;
        // More than 4 means that none of the five lanes was free. The last one is drawn all the
        // same, and the count lets compile_c4 try a wider gap.
        if (lane.rejected > 4 && shape_crossed) ++result.failed_routes;
        router.record(lane.points, from, lane.side, lane.from_port, to, lane.side, lane.to_port);
        ortho = route_path_data(std::move(lane.points), si, ei,
                                vertical ? LabelValues{30, side ? 1.0 : -1.0, 88} : LabelValues{0, 0, 160});
      }
    }
    RoutePath route;
    if (ortho) {
      route = std::move(*ortho);
    } else {
      // With coinciding ends the direction stays 0, which avoids a division by zero.
      const double len = std::hypot(x2 - x1, y2 - y1);
      const double ux = len > 0 ? (x2 - x1) / len : 0, uy = len > 0 ? (y2 - y1) / len : 0;
      route.d = "M" + num(x1 + si * ux) + "," + num(y1 + si * uy) + "L" + num(x2 - ei * ux) + "," +
                num(y2 - ei * uy);
      route.points = {x1, y1, x2, y2};
      route.start_x = route.second_x = x1;
      route.start_y = route.second_y = y1;
      route.end_x = route.third_x = x2;
      route.end_y = route.third_y = y2;
      route.start_dir_x = -ux;
      route.start_dir_y = -uy;
      route.end_dir_x = ux;
      route.end_dir_y = uy;
      // The label moves along the same normal as the shifted line, so the labels of two opposite
      // relations lie on different sides.
      if (shift != 0) route.label_b = -uy, route.label_zero = ux;
      route.label_c = std::fabs(ux) > std::fabs(uy) ? 88 : 160;
    }
    const svg::ElementStyle st = element_style(std::nullopt, rel.line_color, std::nullopt);
    const std::string color =
        st.stroke && !st.stroke->empty() ? svg::escape_xml_text(*st.stroke) : "var(--_l)";
    // The path takes its stroke from the style of the group, whereas the markers are given the
    // colour directly.
    std::string g = "<g class=\"orvane-edge\" data-id=\"" + svg::write_label_text(rel.from + "-" + rel.to) +
                    "\"" + st.fill_free_style + "><path d=\"" + route.d + "\"/>";
    if (start_head)
      g += svg::write_marker("arrow_point", color, route.start_x, route.start_y, route.start_dir_x,
                             route.start_dir_y);
    if (end_head)
      g +=
          svg::write_marker("arrow_point", color, route.end_x, route.end_y, route.end_dir_x, route.end_dir_y);
    g += "</g>";
    edges += g;
    if (detailed) {
      // The area around each arrow head is closed to labels, including those of other relations.
      if (start_head)
        label_obstacles.push_back(
            {route.start_x - 8, route.start_y - 8, route.start_x + 8, route.start_y + 8});
      if (end_head)
        label_obstacles.push_back({route.end_x - 8, route.end_y - 8, route.end_x + 8, route.end_y + 8});
    }
    // The label lies along the stretch between these two points, which may run outside the boxes.
    bounds.add(route.second_x, route.second_y);
    bounds.add(route.third_x, route.third_y);
    routes.push_back(std::move(route));
  }

  // Every route's line as its pieces and their bounding box, for the labels
  // of the other relations to keep off.
  struct RouteLine {
    // The bounds start inverted, so the first point sets them, and a line without points meets no
    // box.
    std::vector<double> xy;
    std::array<double, 4> bounds{kInf, kInf, -kInf, -kInf};
  };
  // Testing every label against every other line is quadratic: beyond a
  // few hundred relations the labels only keep off shapes and borders.
  const bool avoid_lines = detailed && n * n <= 250'000;
  std::vector<RouteLine> route_lines(avoid_lines ? routes.size() : 0);
  if (avoid_lines)
    for (std::size_t k = 0; k < routes.size(); ++k) {
      RouteLine& rl = route_lines[k];
      const std::string& dd = routes[k].d;
      // Reads the numbers back from the path text, skipping one character wherever none starts:
      // "M10,20L30,40" gives 10, 20, 30, 40.
      for (std::size_t p = 0; p < dd.size();) {
        char* end = nullptr;
        const double v = std::strtod(dd.c_str() + p, &end);
        if (end == dd.c_str() + p) {
          ++p;
          continue;
        }
        rl.xy.push_back(v);
        p = static_cast<std::size_t>(end - dd.c_str());
      }
      for (std::size_t q = 0; q + 1 < rl.xy.size(); q += 2)
        rl.bounds = {std::min(rl.bounds[0], rl.xy[q]), std::min(rl.bounds[1], rl.xy[q + 1]),
                     std::max(rl.bounds[2], rl.xy[q]), std::max(rl.bounds[3], rl.xy[q + 1])};
    }
  // Twice the length of the other routes' lines inside the box: a line
  // costs as much as a strip of it two wide.
  auto lines_inside = [&](std::size_t own, double l, double t, double r, double b) {
    double s = 0;
    for (std::size_t j = 0; j < route_lines.size(); ++j) {
      const RouteLine& rl = route_lines[j];
      // A label may lie on its own line. Lines whose bounding box is apart from the label are
      // skipped before the cost of clipping.
      if (j == own || rl.bounds[0] > r || rl.bounds[2] < l || rl.bounds[1] > b || rl.bounds[3] < t) continue;
      for (std::size_t q = 0; q + 3 < rl.xy.size(); q += 2) {
        // t0 and t1 are the fractions at which the piece enters and leaves the box: a piece of
        // length 40 that is half inside adds 2 * 0.5 * 40 = 40.
        const double x0 = rl.xy[q], y0 = rl.xy[q + 1], dx = rl.xy[q + 2] - x0, dy = rl.xy[q + 3] - y0;
        double t0 = 0, t1 = 1;
        if (layout::clip_segment(x0, y0, x0 + dx, y0 + dy, {l, t, r, b}, t0, t1))
          s += 2 * (t1 - t0) * std::hypot(dx, dy);
      }
    }
    return s;
  };
  for (std::size_t k = 0; k < d.relations.size(); ++k) {
    const C4Relation& rel = d.relations[k];
    const RoutePath& route = routes[k];
    const double ax = route.second_x, ay = route.second_y;
    const double ux = route.third_x - ax, uy = route.third_y - ay;
    const double nx = route.label_b, ny = route.label_zero, wl = route.label_c;
    // In a dynamic diagram the label shows its place in the list, so the second relation reads "2:
    // " and then its text. A relation that was declared again keeps its first number.
    const std::string label = d.diagram_type && *d.diagram_type == "C4Dynamic"
                                  ? js_num(static_cast<double>(k + 1)) + ": " + rel.label
                                  : rel.label;
    const svg::ElementStyle st = element_style(std::nullopt, std::nullopt, rel.text_color);
    const TextMetrics tb = lay(label, S, wl, 0);
    TextMetrics tech;
    if (rel.techn && !rel.techn->empty()) tech = lay("[" + *rel.techn + "]", S, wl, text::kItalic);
    // Without label or technology there is nothing to show, not even the background.
    if (!(tb.height > 0) && !(tech.height > 0)) continue;
    const double W = std::max(tb.width, tech.width) + 8, H = tb.height + tech.height, w2 = W / 2, h2 = H / 2;
    // How far the label's centre must move along the normal to clear the line, plus 2. With a
    // normal of 0 the product below is 0 and the label sits on the line.
    double dist = std::fabs(nx) * w2 + std::fabs(ny) * h2 + 2;
    if (route.label_a != 0) dist = std::max(0.0, std::min(route.label_a, dist - 14));
    double ox = dist * nx, oy = dist * ny;
    const double bx = ox, by = oy;
    // Offsets from the source apply only at natural size. They are limited to 2000 so that one
    // value cannot blow up the drawing, and bx and by keep the automatic place for a second
    // search.
    bool user = false;
    if (!fit_width) {
      if (rel.offset_x && *rel.offset_x != 0) ox += std::clamp(*rel.offset_x, -2000.0, 2000.0), user = true;
      if (rel.offset_y && *rel.offset_y != 0) oy += std::clamp(*rel.offset_y, -2000.0, 2000.0), user = true;
    }
    // Places along the line, from the middle outward and alternating between the two directions.
    static constexpr double kTs[7] = {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8};
    auto centre = [&](double t, double px, double py) {
      return std::pair{ax + t * ux + px, ay + t * uy + py};
    };
    auto [cx, cy] = centre(0.5, ox, oy);
    if (detailed) {
      double best = kInf;
      // Stops at the first place that covers nothing; otherwise the one with the least cover wins,
      // and the earlier one on a tie.
      auto search = [&](double px, double py) {
        for (double t : kTs) {
          const auto [x, y] = centre(t, px, py);
          double s = overlap_area(label_obstacles, x - w2, y - h2, x + w2, y + h2);
          s += lines_inside(k, x - w2, y - h2, x + w2, y + h2);
          if (s < best) best = s, cx = x, cy = y;
          if (s == 0) return;
        }
      };
      search(ox, oy);
      // If the user's offset gives no free place, the automatic one is searched too, and it must
      // be strictly better to win.
      if (best > 0 && user) search(bx, by);
    }
    const double left = cx - w2, top = cy - h2;
    // A placed label is an obstacle for those that follow, so earlier relations choose first.
    if (detailed) label_obstacles.push_back({left, top, left + W, top + H});
    bounds.add(left, top);
    bounds.add(left + W, top + H);
    const std::string id = svg::write_label_text(rel.from + "-" + rel.to);
    std::string content =
        svg::write_text_block(tb, st.text_style, nullptr, cx, top + tb.height / 2) +
        svg::write_text_block(tech, " class=\"orvane-c4-techn\" fill=\"var(--_m)\"" + st.text_style, nullptr,
                              cx, top + tb.height + tech.height / 2);
    // The filled rectangle lies behind the text and hides lines below it. The relation's
    // description is not drawn but becomes the title element of the group.
    edge_labels +=
        "<g class=\"orvane-edge-label\" data-id=\"" + id + "\">" +
        (rel.descr && !rel.descr->empty() ? "<title>" + svg::write_label_text(*rel.descr) + "</title>"
                                          : std::string()) +
        "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(W) + "\" height=\"" + num(H) +
        "\" rx=\"3\" fill=\"var(--_bg)\"/>" +
        wrap_link(content, rel.link, rel.from + "-" + rel.to, result.links, policy) + "</g>";
  }

  // The document.
  const double title_limit = fit_width && options.max_width && *options.max_width > 0
                                 ? std::max(*options.max_width - 2 * P, 80.0)
                                 : 4000;
  const TextMetrics title = lay(d.title.value_or(""), F, title_limit, text::kBold);
  const double w0 = bounds.x1 - bounds.x0;
  // A title wider than the drawing widens the document; a width that is NaN is ignored.
  const double wc = std::isnan(title.width) ? w0 : std::max(w0, title.width);
  const double W = std::ceil(2 * P + wc);
  std::string body;
  if (!d.title.value_or("").empty())
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr, W / 2,
                                  P + title.height / 2);
  // A title pushes the drawing down by its own height and 12 more.
  const double yt = title.height > 0 ? title.height + 12 : 0;
  // Brings the top left of the bounds to the padding and centres the drawing under a wider title.
  // With P = 8, x0 = -12, w0 = 200 and wc = 240 the x shift is 8 + 12 + 20 = 40.
  body += "<g transform=\"translate(" + num(P - bounds.x0 + (wc - w0) / 2) + "," + num(P + yt - bounds.y0) +
          ")\">";
  // SVG paints in document order, so shapes cover the lines, and the labels come last and lie on
  // top of everything.
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edges.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" + edges +
            "</g>";
  if (!nodes.empty()) body += "<g class=\"orvane-nodes\">" + nodes + "</g>";
  if (!edge_labels.empty())
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + s_txt + "\">" + edge_labels + "</g>";
  body += "</g>";
  // Rounded up like the width, so that the last fraction of the drawing is not cut off.
  const double Hd = std::ceil((bounds.y1 - bounds.y0) + yt + 2 * P);
  result.svg = svg::write_svg_document("c4", options, d.acc_title, d.acc_descr, body, W, Hd, F);
  result.width = W;
  result.height = Hd;
  return result;
}

}  // namespace orvane::diagrams::c4
