// Port spreading and order-axis coordinates (Brandes and Köpf: four
// alignments, compaction and balancing, with port offsets folded into the
// alignment as inner shifts).
#include <algorithm>
#include <array>
#include <cstdint>

#include "base/numeric.h"
#include "layout/layer_graph.h"

namespace orvane::layout::layered::detail {
namespace {

// Each vertex brings its own gap and half of it is charged per side, so neighbours of different
// kinds end up separated by the mean of the two values.
double separation(const LayerGraph& g, std::size_t v, const LayeredOptions& o) {
  return g.kind[v] == NodeKind::Ordinary ? o.node_separation : o.edge_separation;
}

}  // namespace

// Side 0: ends of segments arriving from above; side 1: segments leaving below.
double spread_ports(LayerGraph& g, std::size_t v, int side, double width, std::vector<double>* spacing) {
  // Cleared before the early returns, so a caller that gets 0 back sees an empty list. Otherwise
  // entry i is the gap before the i-th sorted end, and the first entry is 0.
  if (spacing) spacing->clear();
  std::vector<std::size_t> ends;
  const auto& off = side == 0 ? g.up_off : g.down_off;
  const auto& list = side == 0 ? g.up : g.down;
  for (std::size_t k = off[v]; k < off[v + 1]; ++k) {
    const auto& s = g.segs[list[k]];
    // Ends whose side marker is 1 take no part in the spread, and their ports stay untouched.
    if ((side == 0 ? s.lower_side : s.upper_side) != 1) ends.push_back(list[k]);
  }
  if (ends.size() < 2) return 0;
  auto other = [&](std::size_t s) { return side == 0 ? g.segs[s].upper : g.segs[s].lower; };
  auto marker = [&](std::size_t s) { return side == 0 ? g.segs[s].lower_side : g.segs[s].upper_side; };
  // Ordering by the far end's position keeps segments from crossing right at the node; the index
  // breaks ties so parallel segments get a repeatable order. Positions must therefore be final
  // before ports are spread.
  std::sort(ends.begin(), ends.end(), [&](std::size_t a, std::size_t b) {
    if (g.pos[other(a)] != g.pos[other(b)]) return g.pos[other(a)] < g.pos[other(b)];
    return a < b;
  });
  // w[i] is the relative gap between ends i-1 and i. Mode 0 is uniform, mode 1 halves the gap
  // between two ends marked 2, and mode 2 leaves gaps only where the marker changes, so runs of
  // equal markers share one port.
  auto weights = [&](int mode) {
    std::vector<double> w(ends.size(), 0);
    for (std::size_t i = 1; i < ends.size(); ++i) {
      const auto a = marker(ends[i - 1]), b = marker(ends[i]);
      if (mode == 0) w[i] = 1;
      if (mode == 1) w[i] = (a == 2 && b == 2) ? 0.5 : 1;
      if (mode == 2) w[i] = a == b ? 0 : 1;
    }
    return w;
  };
  auto total = [](const std::vector<double>& w) {
    double t = 0;
    for (double x : w) t += x;
    return t;
  };
  std::vector<double> w = weights(0);
  double gsum = total(w);
  // Tighter modes are tried only while a full gap would fall under 8. With width 20 and markers 0,
  // 0, 2, 2, mode 0 gives 20/3, about 6.7; mode 1 sums to 2.5 and gives exactly 8, so it is kept
  // and the ports become -10, -2, 6, 10.
  if (width / gsum < 8) {
    w = weights(1);
    gsum = total(w);
    if (width / gsum < 8) {
      w = weights(2);
      gsum = total(w);
    }
  }
  // Reached when mode 2 finds the same marker on every end; no port is written.
  if (gsum == 0) return 0;
  // The cap of 16 keeps a few ends near the centre of a wide node: three ends on width 100 land at
  // -16, 0, 16, and 32 is returned instead of 100.
  const double unit = std::min(width / gsum, 16.0);
  double at = -0.5 * gsum * unit;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    at += w[i] * unit;
    auto& s = g.segs[ends[i]];
    (side == 0 ? s.lower_port : s.upper_port) = at;
    if (spacing) spacing->push_back(w[i] * unit);
  }
  return gsum * unit;
}

double port_width_limit(const LayoutNode& node) {
  // A NaN extent means there is no size to clip against, so the port span alone decides.
  if (std::isnan(node.order_extent)) return node.port_span;
  return std::min(node.port_span, node.order_extent);
}

void spread_all_ports(LayerGraph& g, std::span<const LayoutNode> nodes) {
  // Vertices below g.n share their index with `nodes`, so the span must hold at least g.n entries.
  for (std::size_t v = 0; v < g.n; ++v) {
    if (g.kind[v] != NodeKind::Ordinary) continue;
    const double w = port_width_limit(nodes[v]);
    // Written as a negation so that NaN is skipped along with zero and negative widths.
    if (!(w > 0)) continue;
    spread_ports(g, v, 0, w, nullptr);
    spread_ports(g, v, 1, w, nullptr);
  }
}

void assign_coordinates(LayerGraph& g, const LayeredOptions& options) {
  // Reads the final order, positions and segment ports and writes only g.x. Ports have to be set
  // beforehand, since the alignment below turns them into shifts.
  const std::size_t count = g.count;
  // Neighbour lists sorted by the position of the other end.
  std::vector<std::size_t> inc(g.up), out(g.down);
  for (std::size_t v = 0; v < count; ++v) {
    std::sort(inc.begin() + static_cast<std::ptrdiff_t>(g.up_off[v]),
              inc.begin() + static_cast<std::ptrdiff_t>(g.up_off[v + 1]), [&](std::size_t a, std::size_t b) {
                const auto pa = g.pos[g.segs[a].upper], pb = g.pos[g.segs[b].upper];
                return pa != pb ? pa < pb : a < b;
              });
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(g.down_off[v]),
              out.begin() + static_cast<std::ptrdiff_t>(g.down_off[v + 1]),
              [&](std::size_t a, std::size_t b) {
                const auto pa = g.pos[g.segs[a].lower], pb = g.pos[g.segs[b].lower];
                return pa != pb ? pa < pb : a < b;
              });
  }
  auto is_inner_kind = [&](std::size_t v) {
    return g.kind[v] == NodeKind::Virtual || g.kind[v] == NodeKind::EdgeLabel;
  };
  auto inner = [&](std::size_t s) {
    return is_inner_kind(g.segs[s].upper) && is_inner_kind(g.segs[s].lower);
  };

  // Type 1 conflicts: non-inner segments that cross an inner one.
  std::vector<std::uint8_t> marked(g.segs.size(), 0);
  for (std::size_t l = 0; l + 1 < g.layers; ++l) {
    const std::size_t lower_begin = g.layer_off[l + 1], lower_end = g.layer_off[l + 2];
    // k0 and k1 are the upper positions of the inner segments bounding the current stretch of the
    // lower layer. An upper end outside [k0, k1] means a crossing; equality only shares an
    // endpoint.
    std::size_t k0 = 0;
    std::size_t scan = lower_begin;
    for (std::size_t i = lower_begin; i < lower_end; ++i) {
      const std::size_t v = g.order[i];
      std::size_t inner_seg = kNone;
      for (std::size_t k = g.up_off[v]; k < g.up_off[v + 1]; ++k)
        if (inner(inc[k])) {
          inner_seg = inc[k];
          break;
        }
      const bool last = i + 1 == lower_end;
      // Vertices without an inner segment wait until the next one that has it, or the end of the
      // layer, closes the stretch; `scan` then catches up on them, so each vertex is examined once
      // per layer.
      if (inner_seg == kNone && !last) continue;
      const std::size_t k1 = inner_seg != kNone ? g.pos[g.segs[inner_seg].upper]
                                                : (g.layer_size(l) == 0 ? 0 : g.layer_size(l) - 1);
      for (; scan <= i; ++scan) {
        const std::size_t w = g.order[scan];
        for (std::size_t k = g.up_off[w]; k < g.up_off[w + 1]; ++k) {
          const std::size_t s = inc[k];
          if (inner(s)) continue;
          const std::size_t p = g.pos[g.segs[s].upper];
          if (p < k0 || p > k1) marked[s] = 1;
        }
      }
      k0 = k1;
    }
  }

  // Half widths including half the gap: hw[a] + hw[b] is the least distance between the centres of
  // neighbours a and b. Extents 40 and 20 with a separation of 50 on both give 45 + 35 = 80.
  std::vector<double> hw(count);
  for (std::size_t v = 0; v < count; ++v) hw[v] = 0.5 * separation(g, v, options) + 0.5 * g.order_extent[v];

  std::array<std::vector<double>, 4> xs;
  std::vector<std::size_t> root(count), align(count);
  std::vector<double> shift(count), block_x(count);
  std::vector<std::size_t> edge_from, edge_to;
  std::vector<double> edge_dist;
  std::vector<std::size_t> succ_off, succ, indeg(count), queue;
  // Bit 0 of k selects right-to-left instead of left-to-right, and k < 2 aligns with upper
  // neighbours instead of lower ones.
  for (int k = 0; k < 4; ++k) {
    const bool odd = k % 2 == 1;
    const bool from_above = k < 2;
    for (std::size_t v = 0; v < count; ++v) {
      root[v] = align[v] = v;
      shift[v] = 0;
    }
    auto mirrored = [&](std::size_t v) -> std::int64_t {
      const auto p = static_cast<std::int64_t>(g.pos[v]);
      return odd ? static_cast<std::int64_t>(g.layer_size(g.layer[v])) - 1 - p : p;
    };
    for (std::size_t step = 0; step < g.layers; ++step) {
      const std::size_t l = from_above ? step : g.layers - 1 - step;
      // Mirrored position of the last neighbour aligned with in this layer. Requiring a strictly
      // larger one keeps blocks from crossing and stops two vertices from claiming the same
      // neighbour.
      std::int64_t r = -1;
      const std::size_t size = g.layer_size(l);
      for (std::size_t j = 0; j < size; ++j) {
        const std::size_t v = g.order[g.layer_off[l] + (odd ? size - 1 - j : j)];
        const auto& off = from_above ? g.up_off : g.down_off;
        const auto& list = from_above ? inc : out;
        const std::size_t d = off[v + 1] - off[v];
        if (d == 0) continue;
        // Median neighbours: degree 3 gives index 1 twice, degree 4 gives 1 and 2. The mirrored
        // passes try the right one first.
        std::size_t cands[2] = {(d - 1) / 2, d / 2};
        if (odd) std::swap(cands[0], cands[1]);
        const int nc = cands[0] == cands[1] ? 1 : 2;
        for (int c = 0; c < nc; ++c) {
          // align[v] differs from v once the first median has been accepted, so the second is only
          // a fallback.
          if (align[v] != v) break;
          const std::size_t s = list[off[v] + cands[c]];
          if (marked[s]) continue;
          const auto& seg = g.segs[s];
          const std::size_t u = from_above ? seg.upper : seg.lower;
          const std::int64_t mp = mirrored(u);
          if (mp <= r) continue;
          align[u] = v;
          root[v] = root[u];
          align[v] = root[v];
          r = mp;
          const double port_u = from_above ? seg.upper_port : seg.lower_port;
          const double port_v = from_above ? seg.lower_port : seg.upper_port;
          // Makes the segment straight between its ports rather than between centres: x[v] +
          // port_v equals x[u] + port_u. With port_u 8, port_v -4 and shift[u] 0, v sits 12 to the
          // right of u.
          shift[v] = shift[u] + port_u - port_v;
        }
      }
    }
    // Compaction: longest path over the block graph, then a pull towards
    // the successors.
    edge_from.clear();
    edge_to.clear();
    edge_dist.clear();
    for (std::size_t l = 0; l < g.layers; ++l) {
      const std::size_t size = g.layer_size(l);
      for (std::size_t j = 1; j < size; ++j) {
        const std::size_t a = g.order[g.layer_off[l] + (odd ? size - j : j - 1)];
        const std::size_t b = g.order[g.layer_off[l] + (odd ? size - 1 - j : j)];
        if (root[a] == root[b]) continue;
        edge_from.push_back(root[a]);
        edge_to.push_back(root[b]);
        // The distance is between block origins, so member shifts are taken out of it. Mirrored
        // passes measure blocks leftwards while shifts stay in real coordinates, hence the
        // opposite signs.
        edge_dist.push_back(hw[a] + hw[b] + (odd ? -shift[a] + shift[b] : shift[a] - shift[b]));
      }
    }
    // Outgoing edges are grouped by source block through counting and prefix sums; succ holds edge
    // indices, so edge_to and edge_dist stay usable.
    succ_off.assign(count + 1, 0);
    for (std::size_t e = 0; e < edge_from.size(); ++e) ++succ_off[edge_from[e] + 1];
    for (std::size_t v = 0; v < count; ++v) succ_off[v + 1] += succ_off[v];
    succ.assign(edge_from.size(), 0);
    {
      std::vector<std::size_t> fill(succ_off.begin(), succ_off.end() - 1);
      for (std::size_t e = 0; e < edge_from.size(); ++e) succ[fill[edge_from[e]]++] = e;
    }
    std::fill(indeg.begin(), indeg.end(), 0);
    for (std::size_t e = 0; e < edge_to.size(); ++e) ++indeg[edge_to[e]];
    queue.clear();
    for (std::size_t v = 0; v < count; ++v) {
      block_x[v] = 0;
      // Only roots stand for blocks. A block enters the queue once all its predecessors are
      // placed, which makes block_x final when it is read.
      if (root[v] == v && indeg[v] == 0) queue.push_back(v);
    }
    for (std::size_t h = 0; h < queue.size(); ++h) {
      const std::size_t a = queue[h];
      for (std::size_t j = succ_off[a]; j < succ_off[a + 1]; ++j) {
        const std::size_t e = succ[j];
        const std::size_t b = edge_to[e];
        block_x[b] = std::max(block_x[b], block_x[a] + edge_dist[e]);
        if (--indeg[b] == 0) queue.push_back(b);
      }
    }
    // Reverse queue order settles successors first. A block moves up to the tightest limit they
    // leave: successors at 100 and 90 with distances 30 and 40 allow 70 and 50, so it goes to 50.
    // Blocks without successors stay put.
    for (std::size_t h = queue.size(); h-- > 0;) {
      const std::size_t a = queue[h];
      if (succ_off[a] == succ_off[a + 1]) continue;
      double m = std::numeric_limits<double>::infinity();
      for (std::size_t j = succ_off[a]; j < succ_off[a + 1]; ++j) {
        const std::size_t e = succ[j];
        m = std::min(m, block_x[edge_to[e]] - edge_dist[e]);
      }
      if (m > block_x[a]) block_x[a] = m;
    }
    auto& x = xs[static_cast<std::size_t>(k)];
    x.resize(count);
    // Negation turns mirrored block positions back into real ones; the shift is already real and
    // is added afterwards.
    for (std::size_t v = 0; v < count; ++v) x[v] = (odd ? -block_x[root[v]] : block_x[root[v]]) + shift[v];
  }

  // Balancing: align to the narrowest, then the mean of the two middle values.
  std::array<double, 4> lo{}, hi{};
  for (std::size_t k = 0; k < 4; ++k) {
    lo[k] = std::numeric_limits<double>::infinity();
    hi[k] = -std::numeric_limits<double>::infinity();
    for (std::size_t v = 0; v < count; ++v) {
      lo[k] = std::min(lo[k], xs[k][v] - 0.5 * g.order_extent[v]);
      hi[k] = std::max(hi[k], xs[k][v] + 0.5 * g.order_extent[v]);
    }
  }
  std::size_t ref = 0;
  for (std::size_t k = 1; k < 4; ++k)
    if (hi[k] - lo[k] < hi[ref] - lo[ref]) ref = k;
  for (std::size_t k = 0; k < 4; ++k) {
    // Left-to-right passes are matched on the left border and right-to-left ones on the right
    // border, the side each was packed from.
    const double d = (k % 2 == 0) ? lo[ref] - lo[k] : hi[ref] - hi[k];
    for (double& x : xs[k]) x += d;
  }
  for (std::size_t v = 0; v < count; ++v) {
    std::array<double, 4> c{xs[0][v], xs[1][v], xs[2][v], xs[3][v]};
    std::sort(c.begin(), c.end(), ostrel::base::total_less);
    // For example 10, 14, 20, 50 gives 17, so one outlying pass has no pull. Distances that hold
    // in all four passes also hold between the sorted values, so the mean keeps the minimum
    // separation.
    g.x[v] = mean_of(c[1], c[2]);
  }
}

}  // namespace orvane::layout::layered::detail
