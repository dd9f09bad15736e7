// Refinement of coordinates and port offsets when port spreading is on:
// chains of virtual nodes snap to a port, ports are spread again towards
// straight segments, and small kinks are closed by shifting node groups.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "layout/layer_graph.h"

namespace orvane::layout::layered::detail {
namespace {

constexpr int kMaxRespreadPasses = 6;
// Upper bound on the steps far_end takes along a chain, so the walk ends on any input.
constexpr std::size_t kMaxChainSteps = 100000;
// Larger misalignments are left as they are; only offsets up to this are closed by a shift.
constexpr double kKinkLimit = 12;
// Bounds the member checks of kink straightening on huge graphs.
constexpr std::size_t kKinkCheckBudget = 4000000;

// Changes g.x and the segment ports in place, while g.order stays fixed. prepare must run first,
// because the other steps read its tables. Chains are aligned before the ports are spread again,
// and kinks are closed last, against the final ports.
struct Refiner {
  Refiner(LayerGraph& graph, std::span<const LayoutNode> n, const LayeredOptions& opt)
      : g(graph), nodes(n), o(opt) {}
  LayerGraph& g;
  std::span<const LayoutNode> nodes;
  const LayeredOptions& o;
  std::vector<std::uint8_t> empty_layer;
  // Number of segment ends per node, entering and leaving, whose side marker is not 1, which are
  // the ends respread_side may move.
  std::vector<std::size_t> in_spread, out_spread;
  std::vector<std::size_t> node_edge;  // chain node -> caller edge

  bool on_empty(std::size_t v) const { return empty_layer[g.layer[v]] != 0; }

  // Least distance between the centres of v and nb: half of both extents plus a separation chosen
  // by the kind of nb. With extents 0 and 100, edge separation 10 and node separation 50, an
  // ordinary nb gives 50 + 5 + 25 = 80.
  double gap_between(std::size_t v, std::size_t nb) const {
    double gap = 0.5 * (g.order_extent[v] + g.order_extent[nb]);
    if (g.kind[nb] == NodeKind::Ordinary) return gap + 0.5 * o.edge_separation + 0.5 * o.node_separation;
    if (g.kind[nb] == g.kind[v]) return gap + o.edge_separation;
    return gap + 0.5 * o.edge_separation;
  }
  std::size_t left_of(std::size_t v) const {
    return g.pos[v] == 0 ? kNone : g.order[g.layer_off[g.layer[v]] + g.pos[v] - 1];
  }
  std::size_t right_of(std::size_t v) const {
    return g.pos[v] + 1 >= g.layer_size(g.layer[v]) ? kNone : g.order[g.layer_off[g.layer[v]] + g.pos[v] + 1];
  }
  // Range in which v can move while its direct neighbours stand still, unbounded at the ends of a
  // layer. lo can exceed hi when the neighbours are too close together, and callers must expect
  // that.
  void interval(std::size_t v, double& lo, double& hi) const {
    lo = -std::numeric_limits<double>::infinity();
    hi = std::numeric_limits<double>::infinity();
    if (const std::size_t l = left_of(v); l != kNone) lo = g.x[l] + gap_between(v, l);
    if (const std::size_t r = right_of(v); r != kNone) hi = g.x[r] - gap_between(v, r);
  }

  void prepare(std::size_t edge_count) {
    empty_layer.assign(g.layers, 0);
    // The first and last layers are never marked empty, so a chain walk always has a full layer to
    // end on.
    for (std::size_t l = 1; l + 1 < g.layers; ++l) {
      bool all_virtual = true;
      for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i)
        if (g.kind[g.order[i]] != NodeKind::Virtual) all_virtual = false;
      empty_layer[l] = all_virtual;
    }
    in_spread.assign(g.count, 0);
    out_spread.assign(g.count, 0);
    for (const auto& s : g.segs) {
      if (s.flat) continue;
      if (s.lower_side != 1) ++in_spread[s.lower];
      if (s.upper_side != 1) ++out_spread[s.upper];
    }
    node_edge.assign(g.count, kNone);
    for (std::size_t e = 0; e < edge_count; ++e) {
      if (g.first_seg[e] == kNone) continue;
      // The lower end of the last segment is the edge's own end node and not part of the chain,
      // hence the strict comparison.
      for (std::size_t s = g.first_seg[e]; s < g.last_seg[e]; ++s) node_edge[g.segs[s].lower] = e;
    }
  }

  // Gives the chain nodes of an edge one common coordinate if possible, preferably that of a port
  // at one of its ends, so that the edge runs straight.
  void align_chains() {
    std::vector<std::uint8_t> handled(g.count, 0);
    std::vector<std::size_t> members;
    for (std::size_t l = 1; l + 1 < g.layers; ++l)
      for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
        const std::size_t v = g.order[i];
        const bool wanted =
            g.kind[v] == NodeKind::EdgeLabel || (g.kind[v] == NodeKind::Virtual && !empty_layer[l]);
        if (!wanted || handled[v] || node_edge[v] == kNone) continue;
        const std::size_t e = node_edge[v];
        const auto& first = g.segs[g.first_seg[e]];
        const auto& last = g.segs[g.last_seg[e]];
        members.clear();
        for (std::size_t s = g.first_seg[e]; s < g.last_seg[e]; ++s) {
          const std::size_t m = g.segs[s].lower;
          // Virtual nodes on empty layers are left out but still marked handled, so each chain is
          // treated only once, at the first wanted node met.
          if (g.kind[m] == NodeKind::EdgeLabel || !on_empty(m)) members.push_back(m);
          handled[m] = 1;
        }
        if (members.empty()) continue;
        const std::size_t u = first.upper, w = last.lower;
        const double cu = g.x[u] + first.upper_port;
        const double cw = g.x[w] + last.lower_port;
        // An end with fewer spread ports is preferred, as its port has less company to make room
        // for; ends at nodes that are not ordinary count as 0. On a tie the end nearer to the
        // first member wins.
        const std::size_t su = g.kind[u] == NodeKind::Ordinary ? out_spread[u] : 0;
        const std::size_t sw = g.kind[w] == NodeKind::Ordinary ? in_spread[w] : 0;
        double pref, other;
        if (su < sw || (su == sw && std::fabs(cu - g.x[members[0]]) <= std::fabs(cw - g.x[members[0]]))) {
          pref = cu;
          other = cw;
        } else {
          pref = cw;
          other = cu;
        }
        // Takes the preferred port if it fits, then the other one, and otherwise the nearest bound
        // to the preferred port.
        auto place = [&](double lo, double hi) {
          if (pref >= lo && pref <= hi) return pref;
          if (other >= lo && other <= hi) return other;
          return std::min(std::max(pref, lo), hi);
        };
        double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
        for (std::size_t m : members) {
          double a, b;
          interval(m, a, b);
          lo = std::max(lo, a);
          hi = std::min(hi, b);
        }
        // All members share one coordinate when their ranges intersect. Ranges [0, 40] and [30,
        // 80] leave [30, 40]; with pref 20 and other 35 the chain goes to 35. Without a common
        // range each member is placed in its own.
        if (lo <= hi) {
          const double x = place(lo, hi);
          for (std::size_t m : members) g.x[m] = x;
        } else {
          for (std::size_t m : members) {
            double a, b;
            interval(m, a, b);
            g.x[m] = place(a, b);
          }
        }
      }
  }

  // The far end of segment s seen from `side` of its node: follows virtual
  // nodes on empty layers. Returns the far node and writes its port point.
  std::size_t far_end(std::size_t s, int side, double& point) const {
    std::size_t seg = s;
    for (std::size_t step = 0; step < kMaxChainSteps; ++step) {
      const auto& sg = g.segs[seg];
      const std::size_t far = side == 0 ? sg.upper : sg.lower;
      const double port = side == 0 ? sg.upper_port : sg.lower_port;
      const bool pass = g.kind[far] == NodeKind::Virtual && on_empty(far);
      const auto& off = side == 0 ? g.up_off : g.down_off;
      const auto& list = side == 0 ? g.up : g.down;
      // Stops at the first node that is not a virtual node on an empty layer, or at one with no
      // further segment on that side.
      if (!pass || off[far + 1] == off[far]) {
        point = g.x[far] + port;
        return far;
      }
      seg = list[off[far]];
    }
    // Reached only when the step limit runs out; the point is then the node's centre, without a
    // port.
    point = g.x[side == 0 ? g.segs[seg].upper : g.segs[seg].lower];
    return side == 0 ? g.segs[seg].upper : g.segs[seg].lower;
  }

  // Side 0 is where segments enter the node from above, side 1 where they leave it below. Returns
  // a reference so that callers can write the port.
  double& port_of(std::size_t s, int side) { return side == 0 ? g.segs[s].lower_port : g.segs[s].upper_port; }

  // Spreads one side again and moves its ends towards straight segments.
  void respread_side(std::size_t v, int side, double w, int pass) {
    // Ends whose target lies beyond the node stop 40 short of the corner, or at the centre on a
    // narrow node.
    const double half = 0.5 * w, reach = std::max(half - 40, 0.0);
    std::vector<double> spacing;
    spread_ports(g, v, side, w, &spacing);
    const auto& off = side == 0 ? g.up_off : g.down_off;
    const auto& list = side == 0 ? g.up : g.down;
    std::vector<std::size_t> ends(list.begin() + static_cast<std::ptrdiff_t>(off[v]),
                                  list.begin() + static_cast<std::ptrdiff_t>(off[v + 1]));
    if (ends.empty()) return;
    auto other = [&](std::size_t s) { return side == 0 ? g.segs[s].upper : g.segs[s].lower; };
    auto marker = [&](std::size_t s) { return side == 0 ? g.segs[s].lower_side : g.segs[s].upper_side; };
    // Must match the order in which spread_ports filled spacing, because the spacings are handed
    // out by index below.
    std::sort(ends.begin(), ends.end(), [&](std::size_t a, std::size_t b) {
      if (g.pos[other(a)] != g.pos[other(b)]) return g.pos[other(a)] < g.pos[other(b)];
      return a < b;
    });
    std::size_t spread_count = 0;
    for (std::size_t s : ends)
      if (marker(s) != 1) ++spread_count;
    // Spacing per spread end in this order (the order spread_ports used).
    std::vector<double> gapw(ends.size(), 0);
    {
      std::size_t k = 0;
      for (std::size_t i = 0; i < ends.size(); ++i)
        if (marker(ends[i]) != 1) {
          gapw[i] = k < spacing.size() ? spacing[k] : 0;
          ++k;
        }
    }
    const double xv = g.x[v];
    std::size_t i = 0;
    while (i < ends.size()) {
      // Ends with marker 1 keep their port. They split the side into runs, and each run is placed
      // on its own between them.
      if (marker(ends[i]) == 1) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < ends.size() && marker(ends[j + 1]) != 1) ++j;
      // Run [i, j] between fixed ends i - 1 and j + 1.
      const double lower = i > 0 ? port_of(ends[i - 1], side) + 16 : -half;
      const double upper = j + 1 < ends.size() ? port_of(ends[j + 1], side) - 16 : half;
      std::vector<double> cum(j - i + 1, 0), want(j - i + 1, 0);
      // Offset of each end from the first of its run: spacings of 10 and 10 give 0, 10 and 20,
      // with a span of 20. The first end's own spacing is not used.
      for (std::size_t k = i + 1; k <= j; ++k) cum[k - i] = cum[k - i - 1] + gapw[k];
      const double span = cum.back();
      for (std::size_t k = i; k <= j; ++k) {
        double wanted = 0;
        // A lone spread end keeps 0, the middle of the node, as its wish.
        if (spread_count > 1) {
          double fp;
          const std::size_t far = far_end(ends[k], side, fp);
          const double d = fp - xv;
          const double wf = far < g.n && g.kind[far] == NodeKind::Ordinary ? port_width_limit(nodes[far]) : 0;
          const std::size_t far_spread = side == 0 ? out_spread[far] : in_spread[far];
          // From the second pass on, a far point within the node's width is taken directly, which
          // makes the segment straight. The first pass lets two spread nodes meet in between.
          if (pass > 0 && std::fabs(d) <= half + 0.5) {
            wanted = std::clamp(d, -half, half);
          } else if (far < g.n && g.kind[far] == NodeKind::Ordinary && far_spread > 1 && wf > 0) {
            // Both nodes give way in proportion to their widths. With v at 0 and width 150, the
            // far node at 80 and width 50, they meet at 60: offsets 60 of 75 and 20 of 25, both
            // 0.8 of the half width.
            const double meet = (g.x[far] * w + xv * wf) / (w + wf);
            const double lo = std::max(xv - half, g.x[far] - 0.5 * wf);
            const double hi = std::min(xv + half, g.x[far] + 0.5 * wf);
            wanted = std::min(std::max(meet, lo), hi) - xv;
          } else if (std::fabs(d) <= half + 0.5) {
            wanted = std::clamp(d, -half, half);
          } else {
            wanted = std::clamp(d, -reach, reach);
          }
        }
        // Turned into the wish for the start of the run, so that the wishes of different ends can
        // be compared and averaged.
        want[k - i] = wanted - cum[k - i];
      }
      // Pools of wanted starts, each at the mean of its members.
      std::vector<std::size_t> pool_of(j - i + 1);
      std::vector<double> pool_sum, pool_n;
      for (std::size_t k = 0; k <= j - i; ++k) {
        // A wish below the mean of the last pool would pull its end back towards the earlier ones,
        // so it joins that pool. Wishes 10, 4, 12 give the starts 7, 7, 12. A spacing of 0 forces
        // a join, keeping such ends together.
        const bool join =
            !pool_sum.empty() && (want[k] < pool_sum.back() / pool_n.back() || (k > 0 && gapw[i + k] == 0));
        if (!join) {
          pool_sum.push_back(0);
          pool_n.push_back(0);
        }
        pool_sum.back() += want[k];
        pool_n.back() += 1;
        pool_of[k] = pool_sum.size() - 1;
      }
      for (std::size_t k = 0; k <= j - i; ++k) {
        double start = pool_sum[pool_of[k]] / pool_n[pool_of[k]];
        // A run longer than its room is centred and sticks out equally on both sides: room -50 to
        // 50 and span 120 start at -60. Otherwise the start is clamped so that the whole span
        // fits.
        if (upper - span < lower) {
          start = (lower + upper - span) / 2;
        } else {
          start = std::min(std::max(start, lower), upper - span);
        }
        port_of(ends[i + k], side) = start + cum[k];
      }
      i = j + 1;
    }
  }

  // Moving the ports of one node changes the far points its neighbours aim at, so the nodes are
  // visited again until no port moves by more than 0.01 or the passes run out.
  void respread() {
    std::vector<double> before(2 * g.segs.size());
    for (int pass = 0; pass < kMaxRespreadPasses; ++pass) {
      for (std::size_t s = 0; s < g.segs.size(); ++s) {
        before[2 * s] = g.segs[s].upper_port;
        before[2 * s + 1] = g.segs[s].lower_port;
      }
      for (std::size_t v = 0; v < g.n; ++v) {
        if (g.kind[v] != NodeKind::Ordinary) continue;
        const double w = port_width_limit(nodes[v]);
        // Written as a negation so that a NaN width is skipped too.
        if (!(w > 0)) continue;
        respread_side(v, 0, w, pass);
        respread_side(v, 1, w, pass);
      }
      bool changed = false;
      for (std::size_t s = 0; s < g.segs.size() && !changed; ++s)
        changed = std::fabs(before[2 * s] - g.segs[s].upper_port) > 0.01 ||
                  std::fabs(before[2 * s + 1] - g.segs[s].lower_port) > 0.01;
      if (!changed) break;
    }
  }

  // Stretch of an edge between two nodes where it may bend. The segments at both ends are kept
  // because they hold the ports.
  struct Link {
    std::size_t upper, lower, up_seg, low_seg;
  };

  // Nodes joined by straight links form groups that move as one, so closing one kink cannot reopen
  // a link already straight.
  void straighten_kinks(std::size_t edge_count) {
    std::vector<Link> links;
    for (std::size_t e = 0; e < edge_count; ++e) {
      if (g.first_seg[e] == kNone || g.unsplit[e] || g.segs[g.first_seg[e]].flat) continue;
      std::size_t start_seg = g.first_seg[e];
      for (std::size_t s = g.first_seg[e]; s <= g.last_seg[e]; ++s) {
        const std::size_t low = g.segs[s].lower;
        // Virtual nodes on empty layers do not end a link; the stretch simply continues through
        // them.
        if (s < g.last_seg[e] && g.kind[low] == NodeKind::Virtual && on_empty(low)) continue;
        links.push_back({g.segs[start_seg].upper, low, start_seg, s});
        start_seg = s + 1;
      }
    }
    auto misalign = [&](const Link& k) {
      return (g.x[k.lower] + g.segs[k.low_seg].lower_port) - (g.x[k.upper] + g.segs[k.up_seg].upper_port);
    };
    std::vector<std::vector<std::size_t>> members(g.count);
    for (std::size_t v = 0; v < g.count; ++v) members[v] = {v};
    std::vector<std::size_t> group_of(g.count);
    std::iota(group_of.begin(), group_of.end(), 0);
    auto join = [&](std::size_t a, std::size_t b) {
      std::size_t ga = group_of[a], gb = group_of[b];
      if (ga == gb) return;
      // The smaller group is moved into the larger one, which keeps the total relabelling low.
      if (members[ga].size() < members[gb].size()) std::swap(ga, gb);
      for (std::size_t m : members[gb]) {
        group_of[m] = ga;
        members[ga].push_back(m);
      }
      members[gb].clear();
      members[gb].shrink_to_fit();
    };
    std::vector<std::pair<double, std::size_t>> todo;
    for (std::size_t k = 0; k < links.size(); ++k) {
      const double d = std::fabs(misalign(links[k]));
      if (d < 0.01)
        join(links[k].upper, links[k].lower);
      else if (d <= kKinkLimit)
        todo.push_back({d, k});
    }
    // Smallest kinks first; the link index breaks ties and keeps the result reproducible.
    std::sort(todo.begin(), todo.end());
    std::size_t budget = kKinkCheckBudget;
    // Checks that each member keeps its gap to neighbours outside the group, with 0.01 of slack;
    // neighbours inside move along. The budget is shared by all calls, and once it is spent every
    // shift is refused and the remaining kinks stay.
    auto can_shift = [&](std::size_t grp, double shift) {
      for (std::size_t m : members[grp]) {
        if (budget == 0) return false;
        --budget;
        const double nx = g.x[m] + shift;
        if (const std::size_t l = left_of(m); l != kNone && group_of[l] != grp)
          if (nx - g.x[l] < gap_between(m, l) - 0.01) return false;
        if (const std::size_t r = right_of(m); r != kNone && group_of[r] != grp)
          if (g.x[r] - nx < gap_between(m, r) - 0.01) return false;
      }
      return true;
    };
    for (const auto& [unused, k] : todo) {
      const Link& link = links[k];
      // Measured again, since earlier shifts may have closed or widened this kink.
      const double d = misalign(link);
      if (std::fabs(d) < 0.01) {
        join(link.upper, link.lower);
        continue;
      }
      const std::size_t gu = group_of[link.upper], gl = group_of[link.lower];
      // Within one group both ends would move together, so a shift could not change the offset.
      if (std::fabs(d) > kKinkLimit || gu == gl) continue;
      // The smaller group is tried first. With the upper end at 100 and the lower at 105, d is 5:
      // the upper group moves by 5 or the lower by -5.
      const bool upper_first = members[gu].size() <= members[gl].size();
      const std::size_t g1 = upper_first ? gu : gl, g2 = upper_first ? gl : gu;
      const double s1 = upper_first ? d : -d;
      std::size_t moved = kNone;
      double shift = 0;
      if (can_shift(g1, s1)) {
        moved = g1;
        shift = s1;
      } else if (can_shift(g2, -s1)) {
        moved = g2;
        shift = -s1;
      }
      if (moved == kNone) continue;
      for (std::size_t m : members[moved]) g.x[m] += shift;
      join(link.upper, link.lower);
    }
  }
};

}  // namespace

void refine_ports(LayerGraph& g, std::span<const LayoutNode> nodes, const LayeredOptions& options) {
  Refiner r(g, nodes, options);
  r.prepare(g.first_seg.size());
  r.align_chains();
  r.respread();
  r.straighten_kinks(g.first_seg.size());
}

}  // namespace orvane::layout::layered::detail
