/*
 * Sets edge directions and node layers, builds the layer graph from them and passes it to the
 * ordering, coordinate and routing phases. The steps depend on each other in that order: breaking
 * cycles sets each edge's reversed flag, layering reads the flags, and splitting reads both flags
 * and layers. A reversed edge keeps its source and target, but its target becomes the upper end,
 * and each step derives upper and lower ends that way. Caller nodes keep their indices in the
 * layer graph and virtual nodes are numbered after them.
 */
#include "layout/layered.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "layout/layer_graph.h"

namespace orvane::layout::layered {
namespace {

using detail::kNone;
using detail::LayerGraph;

// The layout steps index nodes by edge ends without further checks, so each public function calls
// this first and gives up on a bad index: the two void steps change nothing, and the full layout
// returns a zero size.
bool endpoints_valid(std::size_t n, std::span<const LayoutEdge> edges) {
  for (const auto& e : edges)
    if (e.source >= n || e.target >= n) return false;
  return true;
}

bool has_label(const LayoutEdge& e) { return e.label_order_extent > 0; }

// A sum can only overflow when both operands have the same sign, so the sign of b alone tells
// which limit to clamp to.
std::int64_t add_sat(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return r;
}

// Step 2 doubles the edge lengths, so an edge of minimum length 1 still has a layer between its
// ends where a label or a bend can sit. Pairs are stored smaller index first, so 0→1 and 1→0 count
// as parallel and also give 2.
std::size_t layer_step(std::size_t n, std::span<const LayoutEdge> edges) {
  for (const auto& e : edges)
    if (has_label(e)) return 2;
  std::set<std::pair<std::size_t, std::size_t>> pairs;
  (void)n;
  for (const auto& e : edges)
    if (!pairs.insert({std::min(e.source, e.target), std::max(e.source, e.target)}).second) return 2;
  return 1;
}

// Compressed adjacency: offsets per node over one flat list, in item order.
void build_csr(std::size_t n, std::size_t items, const auto& key_of, std::vector<std::size_t>& off,
               std::vector<std::size_t>& list) {
  // Counting sort: keys 1, 0, 1 for two nodes give offsets 0, 1, 3 and the list 1, 0, 2. key_of
  // runs twice per item and must answer the same both times; kNone leaves an item out.
  off.assign(n + 1, 0);
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t k = key_of(i);
    if (k != kNone) ++off[k + 1];
  }
  for (std::size_t i = 0; i < n; ++i) off[i + 1] += off[i];
  list.assign(off[n], 0);
  // Next free slot of each node. A copy is used because the offsets must stay intact for the
  // readers.
  std::vector<std::size_t> fill(off.begin(), off.end() - 1);
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t k = key_of(i);
    if (k != kNone) list[fill[k]++] = i;
  }
}

// Fills the layer graph in three stages: choose which long edges to split, compress the layers in
// use, then create virtual nodes and segments. The number of virtual nodes is fixed in the first
// stage, and the last must create exactly that many, so both use the same spans and unsplit flags.
void split_long_edges(LayerGraph& g, std::span<const LayoutNode> nodes, std::span<const LayoutEdge> edges) {
  const std::size_t n = nodes.size();
  const std::size_t m = edges.size();
  g.n = n;
  g.spreading = false;
  for (const auto& v : nodes)
    if (v.kind == NodeKind::Ordinary && v.port_span > 0) g.spreading = true;

  std::vector<std::uint64_t> span(m, 0);
  std::vector<std::uint8_t> proper(m, 0);  // upper layer strictly above the lower one
  // Wide enough for the sum of many 64-bit spans; the cap is checked before this is narrowed.
  unsigned __int128 count = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const auto& e = edges[i];
    const std::size_t u = e.reversed ? e.target : e.source;
    const std::size_t w = e.reversed ? e.source : e.target;
    const std::int64_t ru = nodes[u].layer, rw = nodes[w].layer;
    if (u != w && ru < rw) {
      proper[i] = 1;
      // Subtracting as unsigned avoids signed overflow when the layers lie far apart.
      span[i] = static_cast<std::uint64_t>(rw) - static_cast<std::uint64_t>(ru);
      if (span[i] > 1) count += span[i] - 1;
    }
  }
  g.unsplit.assign(m, 0);
  // Gives up the longest edges first, so the fewest edges lose their virtual nodes; ties keep edge
  // order. With 20005 virtual nodes wanted and a longest span of 10, leaving that edge unsplit
  // frees 9, and 19996 fits.
  if (count > kMaxVirtualNodes) {
    std::vector<std::size_t> longest;
    for (std::size_t i = 0; i < m; ++i)
      if (proper[i] && span[i] >= 2) longest.push_back(i);
    std::stable_sort(longest.begin(), longest.end(),
                     [&](std::size_t a, std::size_t b) { return span[a] > span[b]; });
    for (std::size_t i : longest) {
      if (count <= kMaxVirtualNodes) break;
      g.unsplit[i] = 1;
      count -= span[i] - 1;
    }
  }
  const auto virtual_count = static_cast<std::size_t>(count);

  // Layers that hold no node at all are dropped; each one only adds a plain
  // gap, which is kept as a count on the layer before it.
  std::vector<std::int64_t> occupied;
  occupied.reserve(n + virtual_count);
  for (const auto& v : nodes) occupied.push_back(v.layer);
  for (std::size_t i = 0; i < m; ++i) {
    if (!proper[i] || g.unsplit[i] || span[i] < 2) continue;
    const auto& e = edges[i];
    const std::int64_t ru = nodes[e.reversed ? e.target : e.source].layer;
    // Layers of virtual nodes count as occupied too, so each later lookup finds its exact layer.
    for (std::uint64_t k = 1; k < span[i]; ++k) occupied.push_back(ru + static_cast<std::int64_t>(k));
  }
  std::sort(occupied.begin(), occupied.end());
  occupied.erase(std::unique(occupied.begin(), occupied.end()), occupied.end());
  auto compress = [&](std::int64_t layer) {
    return static_cast<std::size_t>(std::lower_bound(occupied.begin(), occupied.end(), layer) -
                                    occupied.begin());
  };
  g.layers = occupied.size();
  g.empty_after.assign(g.layers, 0);
  // With nodes on layers 0 and 5 and nothing between, layer 5 becomes index 1 and layer 0 records
  // 4 dropped layers.
  for (std::size_t l = 0; l + 1 < g.layers; ++l)
    g.empty_after[l] = static_cast<std::size_t>(occupied[l + 1] - occupied[l] - 1);
  g.label_flag.assign(g.layers, 0);

  g.count = n + virtual_count;
  g.layer.assign(g.count, 0);
  g.kind.assign(g.count, NodeKind::Virtual);
  g.layer_extent.assign(g.count, 0);
  g.order_extent.assign(g.count, 0);
  for (std::size_t v = 0; v < n; ++v) {
    g.layer[v] = compress(nodes[v].layer);
    g.kind[v] = nodes[v].kind;
    g.layer_extent[v] = detail::finite_or_zero(nodes[v].layer_extent);
    g.order_extent[v] = detail::finite_or_zero(nodes[v].order_extent);
  }

  g.segs.clear();
  // kNone stays for edges without segments, which the port write-back at the end skips.
  g.first_seg.assign(m, kNone);
  g.last_seg.assign(m, kNone);
  g.label_node.assign(m, kNone);
  std::size_t next = n;
  for (std::size_t i = 0; i < m; ++i) {
    if (g.unsplit[i]) continue;
    const auto& e = edges[i];
    const bool rev = e.reversed != 0;
    const std::size_t u = rev ? e.target : e.source;
    const std::size_t w = rev ? e.source : e.target;
    if (u == w) {
      g.unsplit[i] = 1;  // callers draw self-loops; never part of the layer graph
      continue;
    }
    const double up_port = detail::finite_or_zero(rev ? e.target_port : e.source_port);
    const double low_port = detail::finite_or_zero(rev ? e.source_port : e.target_port);
    const std::int64_t ru = nodes[u].layer, rw = nodes[w].layer;
    const bool upper_ext = (rev ? e.target_external : e.source_external) != 0;
    const bool lower_ext = (rev ? e.source_external : e.target_external) != 0;
    g.first_seg[i] = g.segs.size();
    // Adjacent layers need one segment and no virtual node. An edge whose upper end is not
    // strictly above its lower end also gets one, marked flat.
    if (!proper[i] || span[i] < 2) {
      detail::Segment s;
      s.upper = u;
      s.lower = w;
      s.upper_port = up_port;
      s.lower_port = low_port;
      s.flat = !proper[i];
      if (g.spreading && !s.flat) {
        // Sides follow the caller's direction, not the layer direction: on a reversed edge the
        // upper end is where the edge arrives. External ends keep 1 and are not spread.
        if (!upper_ext) s.upper_side = rev ? 0 : 2;
        if (!lower_ext) s.lower_side = rev ? 2 : 0;
      }
      g.segs.push_back(s);
      g.last_seg[i] = g.segs.size() - 1;
      continue;
    }
    std::int64_t label_layer = std::numeric_limits<std::int64_t>::min();
    if (has_label(e)) {
      const std::int64_t d = rw - ru;
      // Labels go near the middle. With step 2, node layers are even barring saturation, so a span
      // of 2 puts the label on the odd layer between. From 4 up an even layer is chosen: between 0
      // and 6 the middle is 3, moved to 2 for a forward edge and to 4 for a reversed one.
      std::int64_t mid = ru + d / 2;
      if (g.step == 2) {
        const bool even = mid % 2 == 0;
        if ((d < 4 && even) || (d >= 4 && !even)) mid += rev ? 1 : -1;
      }
      label_layer = mid;
    }
    std::size_t prev = u;
    // Chains one virtual node per layer strictly between the ends. The segments of an edge are
    // contiguous and run from top to bottom, so first_seg and last_seg bound them.
    for (std::int64_t k = ru + 1; k < rw; ++k) {
      const std::size_t v = next++;
      g.layer[v] = compress(k);
      if (k == label_layer) {
        g.kind[v] = NodeKind::EdgeLabel;
        g.layer_extent[v] = detail::finite_or_zero(e.label_layer_extent);
        g.order_extent[v] = detail::finite_or_zero(e.label_order_extent);
        g.label_node[i] = v;
        // Bit 1 marks a forward label and bit 2 a reversed one; a layer can carry both.
        g.label_flag[g.layer[v]] |= rev ? 2 : 1;
      }
      detail::Segment s;
      s.upper = prev;
      s.lower = v;
      // Only the outer ends of the chain carry the caller's ports; ends at virtual nodes keep port
      // 0 and side 1.
      if (prev == u) {
        s.upper_port = up_port;
        if (g.spreading && !upper_ext) s.upper_side = rev ? 0 : 2;
      }
      g.segs.push_back(s);
      prev = v;
    }
    detail::Segment s;
    s.upper = prev;
    s.lower = w;
    s.lower_port = low_port;
    if (g.spreading && !lower_ext) s.lower_side = rev ? 2 : 0;
    g.segs.push_back(s);
    g.last_seg[i] = g.segs.size() - 1;
  }

  const std::size_t sc = g.segs.size();
  build_csr(
      g.count, sc, [&](std::size_t s) { return g.segs[s].flat ? kNone : g.segs[s].upper; }, g.down_off,
      g.down);
  build_csr(
      g.count, sc, [&](std::size_t s) { return g.segs[s].flat ? kNone : g.segs[s].lower; }, g.up_off, g.up);
  // Within a layer nodes start in index order, caller nodes before virtual ones. Positions are
  // derived from this order, so they must be rebuilt after it.
  build_csr(
      g.layers, g.count, [&](std::size_t v) { return g.layer[v]; }, g.layer_off, g.order);
  g.pos.assign(g.count, 0);
  g.rebuild_positions();
  g.x.assign(g.count, 0);
}

}  // namespace

// Edges into a top anchor or out of a bottom anchor are always reversed, so tops end up above and
// bottoms below. The rest go through a depth-first search that reverses each edge leading back to
// a node on the current path: for 0→1→2→0 that is 2→0. Flags left by the caller are overwritten.
void break_cycles(std::span<const LayoutNode> nodes, std::span<LayoutEdge> edges) {
  const std::size_t n = nodes.size();
  if (!endpoints_valid(n, edges)) return;
  std::vector<std::uint8_t> search(edges.size(), 0);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    auto& e = edges[i];
    if (nodes[e.target].kind == NodeKind::TopAnchor || nodes[e.source].kind == NodeKind::BottomAnchor) {
      e.reversed = 1;
    } else {
      e.reversed = 0;
      search[i] = 1;
    }
  }
  std::vector<std::size_t> off, list;
  build_csr(
      n, edges.size(), [&](std::size_t i) { return search[i] ? edges[i].source : kNone; }, off, list);
  std::vector<std::uint8_t> state(n, 0);  // 0 unvisited, 1 on stack, 2 done
  // Next outgoing edge to try per node, so a node resumes where it stopped when the search returns
  // to it. The explicit stack keeps long paths off the call stack.
  std::vector<std::size_t> cursor(off.begin(), off.end() - 1);
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (state[start] != 0) continue;
    stack.push_back(start);
    state[start] = 1;
    while (!stack.empty()) {
      const std::size_t v = stack.back();
      if (cursor[v] < off[v + 1]) {
        const std::size_t ei = list[cursor[v]++];
        const std::size_t t = edges[ei].target;
        if (state[t] == 0) {
          state[t] = 1;
          // The parent stays on the stack below t, so state 1 means exactly the nodes on the
          // current path.
          stack.push_back(t);
        } else if (state[t] == 1) {
          edges[ei].reversed = 1;
        }
      } else {
        state[v] = 2;
        stack.pop_back();
      }
    }
  }
}

// Needs the reversed flags from break_cycles. Computes longest-path layers, shortens edges in a
// few passes, pins the anchors outside all other nodes, then shifts the result so that layers
// start at 0.
void assign_layers(std::span<LayoutNode> nodes, std::span<const LayoutEdge> edges, std::size_t step) {
  const std::size_t n = nodes.size();
  if (!endpoints_valid(n, edges)) return;
  const std::int64_t s = static_cast<std::int64_t>(std::min<std::size_t>(step, 4294967295u));
  const std::size_t m = edges.size();
  std::vector<std::size_t> upper(m), lower(m);
  std::vector<std::int64_t> len(m);
  for (std::size_t i = 0; i < m; ++i) {
    const auto& e = edges[i];
    upper[i] = e.reversed ? e.target : e.source;
    lower[i] = e.reversed ? e.source : e.target;
    // A minimum length of 0 counts as 1, so an edge cannot ask for both ends on one layer.
    const std::int64_t ml = std::max<std::int64_t>(e.min_length, 1);
    std::int64_t l;
    if (__builtin_mul_overflow(s, ml, &l)) l = std::numeric_limits<std::int64_t>::max();
    len[i] = l;
  }
  // Self-loops are left out, since a node waiting for its own edge would never reach in-degree 0.
  auto real = [&](std::size_t i) { return upper[i] != lower[i]; };
  std::vector<std::size_t> out_off, out, in_off, in;
  build_csr(
      n, m, [&](std::size_t i) { return real(i) ? upper[i] : kNone; }, out_off, out);
  build_csr(
      n, m, [&](std::size_t i) { return real(i) ? lower[i] : kNone; }, in_off, in);

  std::vector<std::int64_t> r(n, 0);
  std::vector<std::size_t> indeg(n);
  std::vector<std::uint8_t> queued(n, 0);
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t v = 0; v < n; ++v) {
    indeg[v] = in_off[v + 1] - in_off[v];
    if (indeg[v] == 0) {
      order.push_back(v);
      queued[v] = 1;
    }
  }
  std::size_t head = 0, scan = 0;
  // Runs on while nodes are still unqueued, even with the queue drained, so every node gets into
  // the order exactly once.
  while (order.size() < n || head < order.size()) {
    if (head == order.size()) {
      // Only a cycle among anchors can stall the queue; take the lowest node.
      while (queued[scan]) ++scan;
      order.push_back(scan);
      queued[scan] = 1;
    }
    const std::size_t u = order[head++];
    for (std::size_t k = out_off[u]; k < out_off[u + 1]; ++k) {
      const std::size_t ei = out[k];
      const std::size_t b = lower[ei];
      r[b] = std::max(r[b], add_sat(r[u], len[ei]));
      // A node queued early to break a stall can still drop to in-degree 0 later; the queued check
      // stops a second entry.
      if (indeg[b] > 0 && --indeg[b] == 0 && !queued[b]) {
        order.push_back(b);
        queued[b] = 1;
      }
    }
  }

  // Moving a node shortens the total edge length only if its in and out counts differ, so balanced
  // nodes stay. More outputs pull it down to its nearest successor: a node at 0 whose only edge
  // has length 1 and ends at 5 moves to 4. More inputs pull it up. Going backwards moves
  // successors first, and the passes are capped in case the values keep changing.
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (std::size_t k = order.size(); k-- > 0;) {
      const std::size_t v = order[k];
      const std::size_t din = in_off[v + 1] - in_off[v];
      const std::size_t dout = out_off[v + 1] - out_off[v];
      if (din == 0 && dout == 0) continue;
      std::int64_t target = r[v];
      if (din < dout) {
        target = std::numeric_limits<std::int64_t>::max();
        for (std::size_t j = out_off[v]; j < out_off[v + 1]; ++j)
          target = std::min(target, add_sat(r[lower[out[j]]], -len[out[j]]));
      } else if (din > dout) {
        target = std::numeric_limits<std::int64_t>::min();
        for (std::size_t j = in_off[v]; j < in_off[v + 1]; ++j)
          target = std::max(target, add_sat(r[upper[in[j]]], len[in[j]]));
      }
      if (target != r[v]) {
        r[v] = target;
        changed = true;
      }
    }
    if (!changed) break;
  }

  // Range of the nodes that are not anchors; both ends stay 0 if there are none.
  bool any_plain = false, any_top = false;
  std::int64_t lo = 0, hi = 0;
  for (std::size_t v = 0; v < n; ++v) {
    const auto k = nodes[v].kind;
    if (k == NodeKind::TopAnchor) {
      any_top = true;
      continue;
    }
    if (k == NodeKind::BottomAnchor) continue;
    if (!any_plain) {
      lo = hi = r[v];
      any_plain = true;
    } else {
      lo = std::min(lo, r[v]);
      hi = std::max(hi, r[v]);
    }
  }
  // Anchors of one kind share one layer, whatever the search gave them, so an edge between two of
  // them has both ends level and becomes a flat segment.
  for (std::size_t v = 0; v < n; ++v) {
    if (nodes[v].kind == NodeKind::BottomAnchor) r[v] = add_sat(hi, s);
    if (nodes[v].kind == NodeKind::TopAnchor) r[v] = add_sat(lo, -s);
  }
  for (std::size_t v = 0; v < n; ++v) {
    // With step 1, a top anchor and other nodes from 2 to 5, the anchors sit at 1 and 6.
    // Subtracting 2 and adding 1 gives 0 for the top, 1 to 4 for the rest and 5 for the bottom.
    std::int64_t layer = add_sat(r[v], -lo);
    if (any_top) layer = add_sat(layer, s);
    nodes[v].layer = std::max<std::int64_t>(layer, 0);
  }
}

LayeredSize layered_layout(std::span<LayoutNode> nodes, std::span<LayoutEdge> edges,
                           const LayeredOptions& raw_options) {
  if (nodes.empty() || !endpoints_valid(nodes.size(), edges)) return {0, 0};
  LayeredOptions options = raw_options;
  // One NaN or infinite distance would spread through the coordinate sums, so it becomes 0; the
  // flags are taken as given.
  options.edge_separation = detail::finite_or_zero(options.edge_separation);
  options.label_shift = detail::finite_or_zero(options.label_shift);
  options.node_separation = detail::finite_or_zero(options.node_separation);
  options.anchor_gap = detail::finite_or_zero(options.anchor_gap);
  options.layer_gap = detail::finite_or_zero(options.layer_gap);

  LayerGraph g;
  // Must be set before splitting, which reads it to place labels, and must match the step given to
  // assign_layers.
  g.step = layer_step(nodes.size(), edges);
  break_cycles(nodes, edges);
  assign_layers(nodes, edges, g.step);
  split_long_edges(g, nodes, edges);
  detail::order_layers(g, nodes, edges);
  if (g.spreading) detail::spread_all_ports(g, nodes);
  detail::assign_coordinates(g, options);
  if (g.spreading) detail::refine_ports(g, nodes, options);
  // Copies the ports, which spreading may have moved, back to the caller's edges before routing.
  // The upper port belongs to the target on a reversed edge. Unsplit edges and self-loops keep the
  // ports they came with.
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (g.unsplit[i] || g.first_seg[i] == kNone) continue;
    auto& e = edges[i];
    const double up = g.segs[g.first_seg[i]].upper_port;
    const double low = g.segs[g.last_seg[i]].lower_port;
    if (e.reversed) {
      e.target_port = up;
      e.source_port = low;
    } else {
      e.source_port = up;
      e.target_port = low;
    }
  }
  return detail::route_and_place(g, nodes, edges, options);
}

}  // namespace orvane::layout::layered
