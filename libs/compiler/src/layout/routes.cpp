// Edge routes of the layered layout: straight runs through layers of
// virtual nodes, channel tracks in the gaps between layers, layer stacking
// and the points and label centres of every caller edge.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "base/numeric.h"
#include "layout/layer_graph.h"

namespace orvane::layout::layered::detail {
namespace {

// The tests between pieces are pairwise, so their cost grows with the square of the count. Above
// this limit assign_tracks ignores conflicts, and gaps with curved pieces get no tracks.
constexpr std::size_t kMaxTrackedPieces = 400;

// Common length of two pieces, negative when they lie apart: [0, 10] and [6, 20] give 4, [0, 10]
// and [15, 20] give -5.
double overlap(const Piece& a, const Piece& b) { return std::min(a.hi(), b.hi()) - std::max(a.lo(), b.lo()); }
bool within(double v, const Piece& p) { return v >= p.lo() - 0.5 && v <= p.hi() + 0.5; }
// Wider than a plain overlap: an end that merely touches the other piece already counts, because
// its vertical part would meet the other's horizontal one.
bool conflicts(const Piece& p, const Piece& q) {
  return overlap(p, q) > 0.5 || within(p.start, q) || within(p.end, q) || within(q.start, p) ||
         within(q.end, p);
}
// Pieces that start or end at the same point may share a track although they overlap, since they
// then run together as one bundle.
bool track_overlap(const Piece& p, const Piece& q) {
  return overlap(p, q) > 0.5 && !(std::fabs(p.start - q.start) < 0.5) && !(std::fabs(p.end - q.end) < 0.5);
}

// Root of a in a disjoint-set forest; the path is halved on the way, which keeps later lookups
// short.
std::size_t find_root(std::vector<std::size_t>& parent, std::size_t a) {
  while (parent[a] != a) {
    parent[a] = parent[parent[a]];
    a = parent[a];
  }
  return a;
}

}  // namespace

// Assigns each piece a horizontal track, where lower numbers lie nearer the upper layer. Returns
// the number of tracks used or, with relative set, the number needed by the largest group of
// conflicting pieces.
std::size_t assign_tracks(std::vector<Piece>& all, std::vector<std::size_t> ids, bool relative) {
  const std::size_t n = ids.size();
  if (n == 0) return 0;
  // Long pieces come first and so tend to get the low tracks. The index as last key makes the
  // order independent of the sort.
  std::stable_sort(ids.begin(), ids.end(), [&](std::size_t a, std::size_t b) {
    const double la = all[a].hi() - all[a].lo(), lb = all[b].hi() - all[b].lo();
    if (la != lb) return la > lb;
    if (all[a].lo() != all[b].lo()) return all[a].lo() < all[b].lo();
    return a < b;
  });
  std::vector<std::size_t> group(n);
  std::iota(group.begin(), group.end(), 0);
  std::vector<std::vector<std::size_t>> preds(n), succs(n);
  if (n <= kMaxTrackedPieces) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        const Piece& p = all[ids[i]];
        const Piece& q = all[ids[j]];
        if (!conflicts(p, q)) continue;
        group[find_root(group, i)] = find_root(group, j);
        // a counts the crossings if p lies above q, b those if q lies above p; the cheaper order
        // becomes a constraint. For p from 0 to 10 and q from 5 to 20, a is 2 and b is 0, so q
        // must go above p.
        const int a = int(within(p.end, q)) + int(within(q.start, p));
        const int b = int(within(q.end, p)) + int(within(p.start, q));
        if (a < b) {
          preds[j].push_back(i);
          succs[i].push_back(j);
        } else if (a > b) {
          preds[i].push_back(j);
          succs[j].push_back(i);
        }
      }
  }
  std::vector<std::size_t> waiting(n);
  for (std::size_t i = 0; i < n; ++i) waiting[i] = preds[i].size();
  std::vector<std::uint8_t> done(n, 0);
  std::vector<std::int64_t> track(n, -1);
  std::vector<std::vector<std::size_t>> on_track;
  for (std::size_t step = 0; step < n; ++step) {
    std::size_t pick = kNone;
    for (std::size_t i = 0; i < n; ++i)
      if (!done[i] && waiting[i] == 0) {
        pick = i;
        break;
      }
    // The constraints can form a cycle. Then the piece with the fewest open predecessors goes
    // next, and the constraints still open are given up.
    if (pick == kNone)
      for (std::size_t i = 0; i < n; ++i)
        if (!done[i] && (pick == kNone || waiting[i] < waiting[pick])) pick = i;
    done[pick] = 1;
    for (std::size_t s : succs[pick])
      if (waiting[s] > 0) --waiting[s];
    // Starts one below the deepest predecessor already placed, then moves on to the first track
    // without an overlapping piece, opening a new one if needed.
    std::int64_t t = 0;
    for (std::size_t p : preds[pick])
      if (done[p] && track[p] >= 0) t = std::max(t, track[p] + 1);
    while (true) {
      if (static_cast<std::size_t>(t) >= on_track.size()) break;
      bool clash = false;
      for (std::size_t o : on_track[static_cast<std::size_t>(t)])
        if (track_overlap(all[ids[pick]], all[ids[o]])) {
          clash = true;
          break;
        }
      if (!clash) break;
      ++t;
    }
    if (static_cast<std::size_t>(t) >= on_track.size()) on_track.resize(static_cast<std::size_t>(t) + 1);
    on_track[static_cast<std::size_t>(t)].push_back(pick);
    track[pick] = t;
  }
  // Lowest and highest track per group, stored at the group's root.
  std::vector<std::int64_t> glo(n, std::numeric_limits<std::int64_t>::max()), ghi(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = find_root(group, i);
    glo[r] = std::min(glo[r], track[i]);
    ghi[r] = std::max(ghi[r], track[i]);
  }
  std::int64_t highest = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = find_root(group, i);
    Piece& p = all[ids[i]];
    // Tracks the group spans, including those it does not use itself. With relative set, tracks
    // count from the group's lowest, so separate groups can share the same height.
    p.group_count = ghi[r] - glo[r] + 1;
    p.track = relative ? track[i] - glo[r] : track[i];
    highest = std::max(highest, p.track);
  }
  return static_cast<std::size_t>(highest + 1);
}

namespace {

struct Sample {
  double x, y;
};

// Samples a cubic curve that leaves and arrives vertically, at 17 evenly spaced parameters. The
// control height k shrinks for wide pieces: h = 50 and a width of 500 give 0.4. A width of 0 is
// replaced by 1 to avoid the division.
void curve_samples(const Piece& p, double h, Sample out[17]) {
  const double dx = std::fabs(p.end - p.start);
  const double k = std::clamp(4 * h / (dx == 0 ? 1 : dx), 0.25, 0.5);
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0, u = 1 - t;
    out[i].x = p.start + (p.end - p.start) * (3 * t * t - 2 * t * t * t);
    out[i].y = h * (3 * u * u * t * k + 3 * u * t * t * (1 - k) + t * t * t);
  }
}

double point_segment_distance(Sample p, Sample a, Sample b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  // Segments of length 0 use their first point, which avoids dividing by zero.
  double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// True when the two curves come too close.
bool curves_fail(const Piece& p, const Piece& q, double gap_height, bool wide) {
  // Pieces that hardly overlap, share an end or run in opposite directions are never reported;
  // only parallel neighbours can come too close in the sense used here.
  if (!(overlap(p, q) > 0.5)) return false;
  if (std::fabs(p.start - q.start) < 0.5 || std::fabs(p.end - q.end) < 0.5) return false;
  if ((p.start < p.end) != (q.start < q.end)) return false;
  // Height given to the curve: a gap of 60 leaves 36, a gap of 30 leaves 15, because at least half
  // is kept.
  const double h = std::max(0.5 * gap_height, gap_height - 24);
  Sample sp[17], sq[17];
  curve_samples(p, h, sp);
  curve_samples(q, h, sq);
  double best = std::numeric_limits<double>::infinity();
  for (const auto& s : sp)
    for (int i = 0; i < 16; ++i) best = std::min(best, point_segment_distance(s, sq[i], sq[i + 1]));
  return best < (wide ? 8 : 4);
}

// Coordinates along the layers are settled first, by straight runs and label layers, since gap
// heights depend on how far segments slant. Pieces and tracks then widen the gaps, place turns the
// gaps into positions, and route reads all of it to write the points. Each step relies on the
// results of those before it.
struct Router {
  Router(LayerGraph& graph, std::span<LayoutNode> n, std::span<LayoutEdge> e, const LayeredOptions& opt)
      : g(graph), nodes(n), edges(e), o(opt) {}
  LayerGraph& g;
  std::span<LayoutNode> nodes;
  std::span<LayoutEdge> edges;
  const LayeredOptions& o;
  // At most one of these is set: compact numbers its tracks across the whole gap, chan by group
  // and only where curves come too close. With neither, no pieces are made.
  bool compact = false, chan = false;
  double clearance = 0;
  // straight marks chain nodes that need no points of their own, because the line between the
  // neighbouring points already passes through them.
  std::vector<std::uint8_t> empty_layer, label_layer, has_caller, straight;
  std::vector<double> entry_x, exit_x;
  std::vector<double> gap, top, bottom;
  std::vector<Piece> pieces;
  std::vector<std::vector<std::size_t>> edge_pieces, gap_pieces;
  std::vector<std::size_t> gap_tracks;
  std::vector<std::uint8_t> span_sized;
  // Extent of the drawing along the layers, set by place. g.x keeps its old origin, so lo has to
  // be subtracted wherever it goes into a result.
  double lo = 0, hi = 0;

  std::size_t chain_node(std::size_t edge, std::size_t k) const {
    return g.segs[g.first_seg[edge] + k].lower;
  }
  // Number of chain nodes, one less than the number of segments; an edge with a single segment has
  // none.
  std::size_t chain_length(std::size_t edge) const { return g.last_seg[edge] - g.first_seg[edge]; }
  bool split(std::size_t e) const {
    return !g.unsplit[e] && g.first_seg[e] != kNone && !g.segs[g.first_seg[e]].flat;
  }

  void classify_layers() {
    empty_layer.assign(g.layers, 0);
    label_layer.assign(g.layers, 0);
    has_caller.assign(g.layers, 0);
    for (std::size_t l = 0; l < g.layers; ++l) {
      bool all_virtual = true, labels = false, others = false;
      for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
        const auto k = g.kind[g.order[i]];
        if (g.order[i] < g.n) has_caller[l] = 1;
        if (k != NodeKind::Virtual) all_virtual = false;
        if (k == NodeKind::EdgeLabel) labels = true;
        if (k != NodeKind::Virtual && k != NodeKind::EdgeLabel) others = true;
      }
      const bool interior = l > 0 && l + 1 < g.layers;
      // Only interior layers qualify, so the first and last layers always count as full.
      empty_layer[l] = interior && all_virtual;
      label_layer[l] = interior && labels && !others;
    }
  }

  // Entry and exit of the run of chain nodes [a, b] (indices into the chain).
  void run_ends(std::size_t e, std::size_t a, std::size_t b, double& entry, double& exit) const {
    // Chain node k is the lower end of segment k, so the run is entered by segment a and left by
    // segment b + 1. Both points lie outside the run and stay valid while its nodes are moved.
    const auto& in = g.segs[g.first_seg[e] + a];
    const auto& out = g.segs[g.first_seg[e] + b + 1];
    entry = g.x[in.upper] + in.upper_port;
    exit = g.x[out.lower] + out.lower_port;
  }
  // Spreads the nodes evenly on the line from entry to exit: for 0 and 90, two nodes go to 30 and
  // 60.
  void interpolate(std::size_t e, std::size_t a, std::size_t b, double entry, double exit) {
    const double j = static_cast<double>(b - a + 1);
    for (std::size_t k = a; k <= b; ++k)
      g.x[chain_node(e, k)] = entry + static_cast<double>(k - a + 1) / (j + 1) * (exit - entry);
  }

  // Puts each run of chain nodes through empty layers on a straight line, then pulls apart runs
  // that would lie on top of each other.
  void straight_runs() {
    for (std::size_t e = 0; e < edges.size(); ++e) {
      if (!split(e)) continue;
      const std::size_t len = chain_length(e);
      std::size_t k = 0;
      while (k < len) {
        if (!empty_layer[g.layer[chain_node(e, k)]]) {
          ++k;
          continue;
        }
        std::size_t b = k;
        while (b + 1 < len && empty_layer[g.layer[chain_node(e, b + 1)]]) ++b;
        double entry, exit;
        run_ends(e, k, b, entry, exit);
        interpolate(e, k, b, entry, exit);
        for (std::size_t j = k; j <= b; ++j) {
          // Kept per node so that runs with the same ends can be recognised in each layer below.
          entry_x[chain_node(e, j)] = entry;
          exit_x[chain_node(e, j)] = exit;
        }
        k = b + 1;
      }
    }
    std::vector<std::size_t> list, bundle;
    for (std::size_t l = 0; l < g.layers; ++l) {
      if (!empty_layer[l]) continue;
      list.assign(g.order.begin() + static_cast<std::ptrdiff_t>(g.layer_off[l]),
                  g.order.begin() + static_cast<std::ptrdiff_t>(g.layer_off[l + 1]));
      std::sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
        if (entry_x[a] != entry_x[b]) return ostrel::base::total_less(entry_x[a], entry_x[b]);
        if (exit_x[a] != exit_x[b]) return ostrel::base::total_less(exit_x[a], exit_x[b]);
        return a < b;
      });
      for (std::size_t i = 0; i < list.size();) {
        const std::size_t first = list[i];
        std::size_t j = i + 1;
        // Compared with the first member and not with the previous one, so a bundle cannot drift
        // wider step by step.
        while (j < list.size() && std::fabs(entry_x[list[j]] - entry_x[first]) < 1.0 &&
               std::fabs(exit_x[list[j]] - exit_x[first]) < 1.0)
          ++j;
        bundle.assign(list.begin() + static_cast<std::ptrdiff_t>(i),
                      list.begin() + static_cast<std::ptrdiff_t>(j));
        // Fanned out in layer order, so that the shifts do not swap neighbours.
        std::sort(bundle.begin(), bundle.end(),
                  [&](std::size_t a, std::size_t b) { return g.pos[a] < g.pos[b]; });
        // The shifts are centred on the common line: three nodes and a clearance of 10 give -10, 0
        // and 10.
        const double b = static_cast<double>(bundle.size());
        for (std::size_t k = 0; k < bundle.size(); ++k)
          g.x[bundle[k]] += (static_cast<double>(k) - (b - 1) / 2) * clearance;
        // A node that was not shifted lies on its line and needs no points; shifted ones keep
        // theirs so that the fan stays visible.
        if (clearance == 0 || bundle.size() == 1)
          for (std::size_t v : bundle) straight[v] = 1;
        i = j;
      }
    }
  }

  // Straightens chain nodes that pass through label layers, provided the line stays clear of the
  // labels there.
  void label_layers() {
    std::vector<std::vector<std::size_t>> labels(g.layers);
    for (std::size_t v = g.n; v < g.count; ++v)
      if (g.kind[v] == NodeKind::EdgeLabel) labels[g.layer[v]].push_back(v);
    for (std::size_t e = 0; e < edges.size(); ++e) {
      if (!split(e)) continue;
      const std::size_t len = chain_length(e);
      for (std::size_t k = 0; k < len; ++k) {
        const std::size_t v = chain_node(e, k);
        if (g.kind[v] != NodeKind::Virtual || !label_layer[g.layer[v]] || straight[v]) continue;
        // Straight neighbours are included so that the whole stretch is laid on one line;
        // otherwise the route would bend at nodes for which no point is written.
        std::size_t a = k, b = k;
        while (a > 0 && straight[chain_node(e, a - 1)]) --a;
        while (b + 1 < len && straight[chain_node(e, b + 1)]) ++b;
        double entry, exit;
        run_ends(e, a, b, entry, exit);
        // Tests the full width between entry and exit plus the edge separation, not just the place
        // where the line passes, so it errs towards keeping the bend.
        const double l0 = std::min(entry, exit) - o.edge_separation;
        const double l1 = std::max(entry, exit) + o.edge_separation;
        bool blocked = false;
        for (std::size_t lab : labels[g.layer[v]]) {
          const double b0 = g.x[lab] - 0.5 * g.order_extent[lab], b1 = g.x[lab] + 0.5 * g.order_extent[lab];
          if (l0 < b1 && b0 < l1) {
            blocked = true;
            break;
          }
        }
        if (blocked) continue;
        // Marked at once, so that later nodes of the same chain can extend their stretch over this
        // one.
        straight[v] = 1;
        interpolate(e, a, b, entry, exit);
      }
    }
  }

  // Cuts each split edge into pieces between full layers. A piece is filed under the layer where
  // it starts and may cross several gaps with empty layers between them.
  void make_pieces() {
    edge_pieces.assign(edges.size(), {});
    gap_pieces.assign(g.layers, {});
    for (std::size_t e = 0; e < edges.size(); ++e) {
      if (!split(e)) continue;
      const std::size_t len = chain_length(e);
      if (chan) {
        bool ok = true;
        for (std::size_t k = 0; k < len && ok; ++k) {
          const std::size_t v = chain_node(e, k);
          // With chan, an edge gets pieces only if its straight nodes are exactly those on empty
          // layers. Edges fanned out in a bundle or straightened across labels fail this and are
          // routed node by node.
          ok = (straight[v] != 0) == (empty_layer[g.layer[v]] != 0);
        }
        if (!ok) continue;
      }
      const auto& first = g.segs[g.first_seg[e]];
      double cur = g.x[first.upper] + first.upper_port;
      std::size_t cur_layer = g.layer[first.upper];
      for (std::size_t k = 0; k <= len; ++k) {
        const bool last = k == len;
        const std::size_t v = last ? g.segs[g.last_seg[e]].lower : chain_node(e, k);
        if (!last && empty_layer[g.layer[v]]) continue;
        Piece p;
        p.start = cur;
        p.end = last ? g.x[v] + g.segs[g.last_seg[e]].lower_port : g.x[v];
        p.layer = cur_layer;
        // kNone tells route that the piece ends at the edge's own end node, where no passage is to
        // be drawn.
        p.end_node = last ? kNone : v;
        p.edge = e;
        edge_pieces[e].push_back(pieces.size());
        gap_pieces[cur_layer].push_back(pieces.size());
        pieces.push_back(p);
        cur = g.x[v];
        cur_layer = g.layer[v];
      }
    }
  }

  std::size_t next_full_layer(std::size_t l) const {
    std::size_t k = l + 1;
    while (k + 1 < g.layers && empty_layer[k]) ++k;
    return k;
  }
  // Free height from layer l down to the next full layer, including the empty layers crossed on
  // the way.
  double gap_height(std::size_t l) const {
    const std::size_t end = next_full_layer(l);
    double h = 0;
    for (std::size_t k = l; k < end; ++k) h += gap[k];
    for (std::size_t k = l + 1; k < end; ++k) h += layer_extent(k);
    return h;
  }
  double layer_extent(std::size_t l) const {
    double m = 0;
    for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i)
      m = std::max(m, g.layer_extent[g.order[i]]);
    return m;
  }

  void layer_gaps() {
    gap.assign(g.layers, 0);
    if (g.layers == 0) return;
    const double s = static_cast<double>(g.step);
    // True when the layer holds at least one node of kind k and otherwise only virtual nodes.
    auto all_kind = [&](std::size_t l, NodeKind k) {
      bool any = false;
      for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
        const auto kk = g.kind[g.order[i]];
        if (kk == k)
          any = true;
        else if (kk != NodeKind::Virtual)
          return false;
      }
      return any;
    };
    const bool top_border = all_kind(0, NodeKind::TopAnchor);
    const bool bottom_border = all_kind(g.layers - 1, NodeKind::BottomAnchor);
    // Index of the last layer in the numbering that still includes the dropped empty layers; orig
    // below walks through the same numbering.
    std::size_t orig_last = g.layers - 1;
    for (std::size_t l = 0; l + 1 < g.layers; ++l) orig_last += g.empty_after[l];
    // A caller's layer gap is divided among g.step layers: a gap of 60 and a step of 2 give 30
    // each. The stretch next to a border made of anchors uses the anchor gap instead.
    auto base = [&](std::size_t orig) {
      if ((top_border && orig < g.step) || (bottom_border && orig + g.step >= orig_last))
        return o.anchor_gap / s;
      return o.layer_gap / s;
    };
    std::size_t orig = 0;
    for (std::size_t l = 0; l + 1 < g.layers; ++l) {
      double v = base(orig);
      if (!compact && !chan) {
        double slant = 0;
        for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
          const std::size_t u = g.order[i];
          for (std::size_t k = g.down_off[u]; k < g.down_off[u + 1]; ++k) {
            const auto& sg = g.segs[g.down[k]];
            slant =
                std::max(slant, std::fabs((g.x[sg.upper] + sg.upper_port) - (g.x[sg.lower] + sg.lower_port)));
          }
        }
        // Strongly slanted segments get more height, an eighth of their sideways run, capped at
        // three layer gaps. A slant of 800 with a layer gap of 60 and a step of 1 asks for 100.
        v = std::max(v, std::min(0.125 * slant, 3 * o.layer_gap / s));
      }
      if (const std::size_t e = g.empty_after[l]; e > 0) {
        // The dropped layers orig + 1 .. orig + e, counted in closed form.
        auto in_range = [&](std::size_t a, std::size_t b) {  // how many of [a, b) fall in the run
          const std::size_t lo_i = std::max(a, orig + 1), hi_i = std::min(b, orig + e + 1);
          return hi_i > lo_i ? hi_i - lo_i : 0;
        };
        const std::size_t bottom_from = orig_last > g.step ? orig_last - g.step : 0;
        std::size_t anchored = 0;
        if (top_border) anchored += in_range(0, g.step);
        if (bottom_border) anchored += in_range(bottom_from, orig_last + 1);
        // In short graphs the top and bottom stretches can overlap; layers in both were added
        // twice and are taken off once.
        if (top_border && bottom_border) anchored -= in_range(bottom_from, g.step);
        v += static_cast<double>(anchored) * (o.anchor_gap / s) +
             static_cast<double>(e - anchored) * (o.layer_gap / s);
      }
      gap[l] = v;
      orig += 1 + g.empty_after[l];
    }
    if (compact) return;
    for (std::size_t l = 0; l + 2 < g.layers; ++l) {
      const std::size_t m = l + 1;
      if (has_caller[m]) continue;
      const auto f = g.label_flag[m];
      if (f == 1) {
        // Moves a label layer closer to one neighbour. What one gap loses the other gains, so the
        // layers around it stay put. Gaps of 30 and 30 with a shift of 20 become 20 and 40, and no
        // gap loses more than half.
        const double d = std::min(0.5 * gap[l], 0.5 * o.label_shift);
        gap[l] -= d;
        gap[m] += d;
      } else if (f == 2) {
        const double d = std::min(0.5 * gap[m], 0.5 * o.label_shift);
        gap[m] -= d;
        gap[l] += d;
      }
    }
  }

  // Decides which pieces of a gap run on tracks; the others keep track -1 and are drawn without a
  // horizontal part.
  void tracks() {
    gap_tracks.assign(g.layers, 0);
    span_sized.assign(g.layers, 0);
    for (std::size_t l = 0; l < g.layers; ++l) {
      auto& list = gap_pieces[l];
      if (list.empty()) continue;
      std::vector<std::size_t> need;
      for (std::size_t p : list)
        if (std::fabs(pieces[p].end - pieces[p].start) >= 0.5) need.push_back(p);
      if (compact) {
        gap_tracks[l] = assign_tracks(pieces, need, false);
        continue;
      }
      if (list.size() > kMaxTrackedPieces) continue;
      auto wide = [&](std::size_t p) { return std::fabs(pieces[p].end - pieces[p].start) > 2 * clearance; };
      std::vector<std::size_t> wides;
      for (std::size_t p : need)
        if (wide(p)) wides.push_back(p);
      std::vector<std::uint8_t> mark(pieces.size(), 0);
      // A trial run that serves only to find groups with more than one track. Its numbers are
      // wiped below, because the final set of pieces can differ.
      assign_tracks(pieces, wides, true);
      for (std::size_t p : wides)
        if (pieces[p].group_count > 1) mark[p] = 1;
      for (std::size_t p : list) {
        pieces[p].track = -1;
        pieces[p].group_count = 0;
      }
      const double h = gap_height(l);
      for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) {
          const std::size_t p = list[i], q = list[j];
          if (mark[p] && mark[q]) continue;
          // Catches pairs that the trial left unmarked but whose curves would still come too close
          // at the present height.
          if (curves_fail(pieces[p], pieces[q], h, wide(p) || wide(q))) mark[p] = mark[q] = 1;
        }
      std::vector<std::size_t> marked;
      for (std::size_t p : list)
        if (mark[p]) marked.push_back(p);
      if (marked.empty()) continue;
      std::size_t crossing = 0, parallel = 0;
      for (std::size_t i = 0; i < marked.size(); ++i)
        for (std::size_t j = i + 1; j < marked.size(); ++j) {
          const Piece& p = pieces[marked[i]];
          const Piece& q = pieces[marked[j]];
          if (!(overlap(p, q) > 0.5)) continue;
          const bool dp = p.start < p.end, dq = q.start < q.end;
          if (dp != dq)
            ++crossing;
          else if (std::fabs(p.start - q.start) >= 0.5 && std::fabs(p.end - q.end) >= 0.5)
            ++parallel;
        }
      // When most overlapping pairs run against each other, tracks would not help to separate
      // them, so the gap is sized by the width of its pieces instead.
      if (crossing > parallel) {
        span_sized[l] = 1;
        continue;
      }
      std::vector<std::size_t> final_set;
      for (std::size_t p : list) {
        bool take = mark[p] != 0;
        // A narrow piece in conflict with a marked one joins the tracks, since it would otherwise
        // cut through their horizontal parts.
        if (!take && !wide(p))
          for (std::size_t q : marked)
            if (conflicts(pieces[p], pieces[q])) {
              take = true;
              break;
            }
        if (take && std::fabs(pieces[p].end - pieces[p].start) >= 0.5) final_set.push_back(p);
      }
      assign_tracks(pieces, final_set, true);
      // Groups are numbered from 0 each, so the largest one decides how many tracks the gap must
      // hold.
      std::int64_t most = 0;
      for (std::size_t p : final_set) most = std::max(most, pieces[p].group_count);
      gap_tracks[l] = static_cast<std::size_t>(most);
    }
  }

  double margin() const { return compact ? 18 : 28; }

  void size_gaps() {
    const double step = compact ? 10 : 12;
    for (std::size_t l = 0; l + 1 < g.layers; ++l) {
      double need = 0;
      if (gap_tracks[l] > 0) {
        // Margin on both sides plus the steps between tracks: three tracks need 56 + 24 = 80, or
        // 36 + 20 = 56 when compact.
        need = 2 * margin() + static_cast<double>(gap_tracks[l] - 1) * step;
      } else if (span_sized[l]) {
        double h = 0;
        for (std::size_t p : gap_pieces[l]) h = std::max(h, 0.5 * (pieces[p].hi() - pieces[p].lo()));
        if (h > 0) need = std::min(h, 3 * o.layer_gap);
      }
      // The height includes the following empty layers, and a shortfall is added to the first gap
      // alone. Gaps are never reduced here.
      const double cur = gap_height(l);
      if (need > cur) gap[l] += need - cur;
    }
  }

  // Centres the tracks between the layers and moves them closer when the room is short. From 100
  // to 200, three tracks that are not compact lie at 138, 150 and 162.
  double track_y(std::size_t l, std::int64_t t, std::int64_t count) const {
    const double y0 = bottom[l], y1 = top[next_full_layer(l)];
    double s = 0;
    if (count > 1) {
      s = std::min(compact ? 14.0 : 12.0, (y1 - y0 - 2 * margin()) / static_cast<double>(count - 1));
      if (std::isnan(s)) s = compact ? 14.0 : 12.0;
    }
    return mean_of(y0, y1) + (static_cast<double>(t) - static_cast<double>(count - 1) / 2) * s;
  }

  // Stacks the layers from 0, writes the node centres and returns the size, with the layer
  // direction first.
  LayeredSize place() {
    top.assign(g.layers, 0);
    bottom.assign(g.layers, 0);
    double running = 0;
    for (std::size_t l = 0; l < g.layers; ++l) {
      top[l] = running;
      bottom[l] = top[l] + layer_extent(l);
      running = bottom[l] + (l + 1 < g.layers ? gap[l] : 0);
    }
    const double size = g.layers == 0 ? 0 : bottom[g.layers - 1];
    lo = std::numeric_limits<double>::infinity();
    hi = -std::numeric_limits<double>::infinity();
    for (std::size_t v = 0; v < g.count; ++v) {
      lo = std::min(lo, g.x[v] - 0.5 * g.order_extent[v]);
      hi = std::max(hi, g.x[v] + 0.5 * g.order_extent[v]);
    }
    std::vector<std::uint8_t> outgoing(g.layers, 0), incoming(g.layers, 0);
    if (g.spreading)
      for (std::size_t v = 0; v < g.n; ++v) {
        if (g.kind[v] != NodeKind::Ordinary) continue;
        if (g.down_off[v + 1] > g.down_off[v]) outgoing[g.layer[v]] = 1;
        if (g.up_off[v + 1] > g.up_off[v]) incoming[g.layer[v]] = 1;
      }
    for (std::size_t v = 0; v < g.n; ++v) {
      const std::size_t l = g.layer[v];
      nodes[v].order_pos = g.x[v] - lo;
      double y = mean_of(top[l], bottom[l]);
      if (g.spreading && g.kind[v] == NodeKind::Ordinary) {
        // In a layer whose ordinary nodes have only outgoing edges they sit at the lower border,
        // and with only incoming ones at the upper, so edges leave or arrive without an extra
        // stretch. Mixed layers stay centred.
        if (outgoing[l] && !incoming[l]) y = bottom[l] - 0.5 * g.layer_extent[v];
        if (incoming[l] && !outgoing[l]) y = top[l] + 0.5 * g.layer_extent[v];
      }
      nodes[v].layer_pos = y;
    }
    return {size, hi - lo};
  }

  // Appends the points where an edge enters and leaves the layer of v, or a single point if the
  // layer has no height.
  void passage(std::vector<double>& pts, std::size_t v) const {
    const std::size_t l = g.layer[v];
    // Away from caller nodes, a bare virtual node gives up a quarter of the layer height at each
    // end, which leaves more room for the bends.
    const double inset =
        (!compact && g.kind[v] == NodeKind::Virtual && !has_caller[l]) ? 0.25 * (bottom[l] - top[l]) : 0;
    pts.push_back(g.x[v] - lo);
    pts.push_back(top[l] + inset);
    if (top[l] < bottom[l]) {
      pts.push_back(g.x[v] - lo);
      pts.push_back(bottom[l] - inset);
    }
  }

  void route(std::size_t e) {
    auto& edge = edges[e];
    // Everything is built from the upper to the lower node, u to w; a reversed edge swaps its ends
    // and ports here and has its points turned round at the end.
    const bool rev = edge.reversed != 0;
    const std::size_t u = rev ? edge.target : edge.source;
    const std::size_t w = rev ? edge.source : edge.target;
    const double pu = rev ? edge.target_port : edge.source_port;
    const double pw = rev ? edge.source_port : edge.target_port;
    std::vector<double> pts;
    pts.push_back(nodes[u].order_pos + finite_or_zero(pu));
    pts.push_back(nodes[u].layer_pos + 0.5 * g.layer_extent[u]);
    // A node shorter than its layer leaves room beside a taller neighbour: the
    // route keeps to the node's own column until the layer ends, so it never
    // cuts across that neighbour on its way out.
    if (bottom[g.layer[u]] - pts[1] > 0.5) pts.insert(pts.end(), {pts[0], bottom[g.layer[u]]});
    if (split(e)) {
      const std::size_t len = chain_length(e);
      // Edges without pieces, such as those make_pieces passed over, take the plain path through
      // their chain nodes.
      if ((compact || chan) && !edge_pieces[e].empty()) {
        for (std::size_t pi : edge_pieces[e]) {
          const Piece& p = pieces[pi];
          if (p.track >= 0) {
            const std::int64_t count =
                compact ? static_cast<std::int64_t>(gap_tracks[p.layer]) : p.group_count;
            // A narrow piece gets no horizontal part. Below the first track it receives one point
            // at its start, level with the track before its own, which holds it upright past that
            // track.
            if (chan && std::fabs(p.end - p.start) <= 2 * clearance) {
              if (p.track > 0) {
                pts.push_back(p.start - lo);
                pts.push_back(track_y(p.layer, p.track - 1, count));
              }
            } else {
              const double y = track_y(p.layer, p.track, count);
              // Two corners: down to the track at the start, then along it to the end.
              pts.insert(pts.end(), {p.start - lo, y, p.end - lo, y});
            }
          }
          if (p.end_node != kNone) passage(pts, p.end_node);
        }
      } else {
        for (std::size_t k = 0; k < len; ++k) {
          const std::size_t v = chain_node(e, k);
          if (!straight[v]) passage(pts, v);
        }
      }
    }
    const double wx = nodes[w].order_pos + finite_or_zero(pw);
    const double wy = nodes[w].layer_pos - 0.5 * g.layer_extent[w];
    // The counterpart of the step at u: a node lower than the top of its layer is approached in
    // its own column.
    if (wy - top[g.layer[w]] > 0.5) pts.insert(pts.end(), {wx, top[g.layer[w]]});
    pts.insert(pts.end(), {wx, wy});
    if (rev) {
      const std::size_t count = pts.size() / 2;
      // Swaps whole points, so that x and y stay paired; the points then run from the caller's
      // source to its target.
      for (std::size_t i = 0; i < count / 2; ++i) {
        std::swap(pts[2 * i], pts[2 * (count - 1 - i)]);
        std::swap(pts[2 * i + 1], pts[2 * (count - 1 - i) + 1]);
      }
    }
    if (edge.label_order_extent > 0) {
      const std::size_t lab = g.label_node[e];
      if (lab != kNone) {
        edge.label_order_pos = g.x[lab] - lo;
        edge.label_layer_pos = mean_of(top[g.layer[lab]], bottom[g.layer[lab]]);
      } else {
        // Without a label node the label goes midway between the first and last points. It must be
        // read before the points are moved into the edge.
        edge.label_order_pos = mean_of(pts[0], pts[pts.size() - 2]);
        edge.label_layer_pos = mean_of(pts[1], pts[pts.size() - 1]);
      }
    }
    edge.points = std::move(pts);
  }

  LayeredSize run() {
    compact = o.channels == 1;
    chan = !compact && g.spreading && o.no_channels == 0;
    // With zero clearance, bundles are not fanned out and every node on an empty layer becomes
    // straight.
    clearance = o.zero_clearance == 1 ? 0 : o.edge_separation;
    classify_layers();
    straight.assign(g.count, 0);
    entry_x.assign(g.count, 0);
    exit_x.assign(g.count, 0);
    if (!compact) {
      straight_runs();
      label_layers();
    }
    if (compact || chan) make_pieces();
    layer_gaps();
    if (compact || chan) {
      tracks();
      size_gaps();
    }
    const LayeredSize size = place();
    for (std::size_t e = 0; e < edges.size(); ++e) route(e);
    return size;
  }
};

}  // namespace

// Writes positions into nodes and points and label centres into edges. The order and the ports in
// g must be final, since g.x of chain nodes is still changed here but g.order is not.
LayeredSize route_and_place(LayerGraph& g, std::span<LayoutNode> nodes, std::span<LayoutEdge> edges,
                            const LayeredOptions& options) {
  Router r(g, nodes, edges, options);
  return r.run();
}

}  // namespace orvane::layout::layered::detail
