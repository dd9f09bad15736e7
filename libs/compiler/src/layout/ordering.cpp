// Order of the nodes within each layer: depth-first initial order, placement
// hints, barycentre sweeps judged by an exact crossing count, a second group
// from the other direction and a mirror test on small graphs.
#include <algorithm>
#include <cstdint>

#include "base/numeric.h"
#include "layout/layer_graph.h"

namespace orvane::layout::layered::detail {
namespace {

// Up to this many graph nodes, chain nodes included, run tries a second group of sweeps and pays
// for count_inversions, which is quadratic in the width of a layer.
constexpr std::size_t kSmallGraph = 600;
constexpr int kMaxSweeps = 24;

// Zero means no hint; NaN counts as a hint and sorts after all numbers.
bool hinted(double h) { return h != 0 || std::isnan(h); }

// Stable insertion sort: the lists sorted per node are short, and this
// allocates nothing.
template <class Less>
void insertion_sort(std::vector<std::size_t>& v, Less less) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    // Only a strict less moves an element left, so equal elements keep their order.
    const std::size_t x = v[i];
    std::size_t j = i;
    while (j > 0 && less(x, v[j - 1])) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = x;
  }
}

// Works on g.order, the nodes listed layer by layer, with g.pos as the matching index inside the
// layer. Whoever changes g.order must rebuild the positions before the next count or sweep, since
// both read g.pos. The buffers are members so that repeated sweeps and counts can reuse their
// memory.
struct Orderer {
  Orderer(LayerGraph& graph, std::span<const LayoutNode> n) : g(graph), nodes(n) {}
  LayerGraph& g;
  std::span<const LayoutNode> nodes;
  // Set by run when a split edge carries a nonzero or NaN port; then ports take part in both the
  // crossing count and the barycentres.
  bool offsets = false;
  std::vector<std::uint32_t> tree;
  std::vector<std::size_t> entries, lower_index, scratch;
  std::vector<double> key;
  std::vector<std::size_t> movable, slots;

  // Walks depth first from each unvisited node in the old order and gives a node the next free
  // slot of its own layer when it is first visited, so connected nodes land near each other.
  void initial_order() {
    std::vector<std::uint8_t> visited(g.count, 0);
    std::vector<std::size_t> next(g.layer_off.begin(), g.layer_off.end() - 1);
    // A copy is needed because the walk overwrites g.order while the start nodes are still being
    // read.
    std::vector<std::size_t> listing(g.order);  // by layer, then index
    std::vector<std::size_t> stack;
    for (std::size_t start : listing) {
      if (visited[start]) continue;
      stack.push_back(start);
      while (!stack.empty()) {
        const std::size_t v = stack.back();
        stack.pop_back();
        // A node can be pushed by several upper neighbours before it is popped, so it is checked
        // again here; without this it would take two slots.
        if (visited[v]) continue;
        visited[v] = 1;
        g.order[next[g.layer[v]]++] = v;
        // Pushed from last to first, so the first lower neighbour is popped and placed first.
        for (std::size_t k = g.down_off[v + 1]; k-- > g.down_off[v];) {
          const std::size_t w = g.segs[g.down[k]].lower;
          if (!visited[w]) stack.push_back(w);
        }
      }
    }
    g.rebuild_positions();
    bool any_hint = false;
    for (std::size_t v = 0; v < g.n; ++v) any_hint = any_hint || hinted(nodes[v].order_hint);
    if (!any_hint) return;
    for (std::size_t l = 0; l < g.layers; ++l) {
      std::stable_sort(g.order.begin() + static_cast<std::ptrdiff_t>(g.layer_off[l]),
                       g.order.begin() + static_cast<std::ptrdiff_t>(g.layer_off[l + 1]),
                       [&](std::size_t a, std::size_t b) {
                         // Chain nodes, numbered from g.n up, compare as hint 0: negative hints go
                         // to their left, positive ones to their right, and the stable sort keeps
                         // the depth-first order among equals.
                         const double ka = a < g.n ? nodes[a].order_hint : 0.0;
                         const double kb = b < g.n ? nodes[b].order_hint : 0.0;
                         return ostrel::base::total_less(ka, kb);
                       });
    }
    g.rebuild_positions();
  }

  // Lists the lower ends in the order of the upper ends, layer pair by layer pair, and counts
  // pairs that stand in descending order. Each such pair is one crossing; equal indices are none.
  std::uint64_t count_crossings() {
    if (g.layers <= 1) return 0;
    std::uint64_t total = 0;
    for (std::size_t l = 0; l + 1 < g.layers; ++l) {
      // Numbers the lower ends by node, then by port. Ports -5, -5 and 3 on the first node get 0,
      // 0 and 1, and the next node starts at 2, so segments meeting in one port never count as
      // crossing.
      if (offsets) {
        std::size_t counter = 0;
        for (std::size_t i = g.layer_off[l + 1]; i < g.layer_off[l + 2]; ++i) {
          const std::size_t v = g.order[i];
          scratch.assign(g.up.begin() + static_cast<std::ptrdiff_t>(g.up_off[v]),
                         g.up.begin() + static_cast<std::ptrdiff_t>(g.up_off[v + 1]));
          insertion_sort(scratch, [&](std::size_t a, std::size_t b) {
            return ostrel::base::total_less(g.segs[a].lower_port, g.segs[b].lower_port);
          });
          for (std::size_t k = 0; k < scratch.size(); ++k) {
            if (k > 0 && g.segs[scratch[k]].lower_port != g.segs[scratch[k - 1]].lower_port) ++counter;
            lower_index[scratch[k]] = counter;
          }
          ++counter;
        }
      }
      auto index_of = [&](std::size_t s) { return offsets ? lower_index[s] : g.pos[g.segs[s].lower]; };
      entries.clear();
      std::size_t max_index = 0;
      for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
        const std::size_t v = g.order[i];
        scratch.assign(g.down.begin() + static_cast<std::ptrdiff_t>(g.down_off[v]),
                       g.down.begin() + static_cast<std::ptrdiff_t>(g.down_off[v + 1]));
        // Segments leaving the same upper point are ordered by their lower end, so they add no
        // crossings among themselves.
        insertion_sort(scratch, [&](std::size_t a, std::size_t b) {
          if (offsets && g.segs[a].upper_port != g.segs[b].upper_port)
            return g.segs[a].upper_port < g.segs[b].upper_port;
          return index_of(a) < index_of(b);
        });
        for (std::size_t s : scratch) {
          entries.push_back(index_of(s));
          max_index = std::max(max_index, index_of(s));
        }
      }
      if (entries.size() < 2) continue;
      std::size_t q = 1;
      while (q < max_index + 1) q *= 2;
      if (tree.size() < 2 * q) tree.resize(2 * q);
      std::fill(tree.begin(), tree.begin() + static_cast<std::ptrdiff_t>(2 * q), 0u);
      // Leaves hold how often an index was seen, inner nodes the sums. Climbing from a left child
      // adds its right sibling, that is, the earlier entries with a larger index. For 2, 0, 1 with
      // q = 4 the additions are 0, 1 and 1, so two crossings.
      for (std::size_t idx : entries) {
        std::size_t p = q + idx;
        while (true) {
          ++tree[p];
          if (p == 1) break;
          if (p % 2 == 0) total += tree[p + 1];
          p /= 2;
        }
      }
    }
    return total;
  }

  // Counts pairs of caller nodes that stand against their index order within a layer; chain nodes
  // are ignored. It serves as a tie-break towards the caller's order.
  std::uint64_t count_inversions() const {
    std::uint64_t total = 0;
    for (std::size_t l = 0; l < g.layers; ++l)
      for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
        const std::size_t a = g.order[i];
        if (a >= g.n) continue;
        for (std::size_t j = i + 1; j < g.layer_off[l + 1]; ++j)
          if (g.order[j] < g.n && g.order[j] < a) ++total;
      }
    return total;
  }

  // Sorts the layer by the mean position of the neighbours in the layer above (down) or below,
  // reading the other layer's current g.pos.
  void sweep_layer(std::size_t l, bool down, bool tie_flag) {
    movable.clear();
    slots.clear();
    for (std::size_t i = g.layer_off[l]; i < g.layer_off[l + 1]; ++i) {
      const std::size_t v = g.order[i];
      if (v < g.n && hinted(nodes[v].order_hint)) {
        // The factor lifts a hint of 1 to 1e9, far beyond the barycentres, which are in the range
        // of positions.
        key[v] = nodes[v].order_hint * 1000000000.0;
      } else {
        const auto& off = down ? g.up_off : g.down_off;
        const auto& list = down ? g.up : g.down;
        const std::size_t d = off[v + 1] - off[v];
        // A node with neither hint nor neighbours on that side keeps its slot; the others are
        // sorted into the remaining slots.
        if (d == 0) continue;
        double sum = 0;
        for (std::size_t k = off[v]; k < off[v + 1]; ++k) {
          const auto& s = g.segs[list[k]];
          const std::size_t nb = down ? s.upper : s.lower;
          double term = static_cast<double>(g.pos[nb]);
          // The port enters as a fraction of the neighbour's extent, so it refines the position
          // without outweighing a whole step.
          if (offsets && g.order_extent[nb] > 0)
            term += (down ? s.upper_port : s.lower_port) / g.order_extent[nb];
          sum += term;
        }
        key[v] = sum / static_cast<double>(d);
      }
      movable.push_back(v);
      slots.push_back(i);
    }
    // NaN keys sort after all others (a total order), ties by the tie rule;
    // positions are distinct, so the order is total and needs no stability.
    std::sort(movable.begin(), movable.end(), [&](std::size_t a, std::size_t b) {
      if (ostrel::base::total_less(key[a], key[b])) return true;
      if (ostrel::base::total_less(key[b], key[a])) return false;
      return tie_flag ? g.pos[a] > g.pos[b] : g.pos[a] < g.pos[b];
    });
    for (std::size_t k = 0; k < movable.size(); ++k) g.order[slots[k]] = movable[k];
    // The next layer of the same sweep reads these positions, so they must be current now.
    g.rebuild_layer_positions(l);
  }

  // The layer the sweep starts from stays fixed. The upward loop computes layers - 1 unsigned, so
  // at least one layer is required; run returns earlier for one or none.
  void sweep(bool down, bool tie_flag) {
    if (down) {
      for (std::size_t l = 1; l < g.layers; ++l) sweep_layer(l, true, tie_flag);
    } else {
      for (std::size_t l = g.layers - 1; l-- > 0;) sweep_layer(l, false, tie_flag);
    }
  }

  void run(std::span<const LayoutEdge> edges) {
    offsets = false;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (g.unsplit[i]) continue;
      if (hinted(edges[i].source_port) || hinted(edges[i].target_port)) offsets = true;
    }
    std::size_t widest = 0;
    for (std::size_t l = 0; l < g.layers; ++l) widest = std::max(widest, g.layer_size(l));
    // Sized for the largest index a count can produce: one per node of the widest layer, plus one
    // per segment when ports are numbered too.
    std::size_t leaves = 1;
    while (leaves < widest + (offsets ? g.segs.size() : 0)) leaves *= 2;
    tree.assign(2 * leaves, 0);
    lower_index.assign(g.segs.size(), 0);
    key.assign(g.count, 0);

    initial_order();
    if (g.up.empty() || g.layers <= 1) return;
    const std::uint64_t c0 = count_crossings();
    // Without crossings the initial order stands, and no mirror test is made either.
    if (c0 == 0) return;
    const std::vector<std::size_t> initial = g.order;
    const bool small = g.count <= kSmallGraph;

    std::vector<std::size_t> best_order;
    std::uint64_t best_count = 0, best_inv = 0;
    const int groups = small ? 2 : 1;
    for (int parity = 0; parity < groups; ++parity) {
      g.order = initial;
      g.rebuild_positions();
      std::vector<std::size_t> group_best = initial;
      std::uint64_t group_count = c0;
      int idle = 0;
      for (int i = 0; i < kMaxSweeps; ++i) {
        // The first group starts downwards, the second upwards, and directions alternate. Ties
        // keep their order in sweeps 0 and 1, are reversed in 2 and 3, and so on.
        sweep((parity + i) % 2 == 0, (i & 2) != 0);
        const std::uint64_t c = count_crossings();
        if (c < group_count) {
          group_count = c;
          group_best = g.order;
          idle = 0;
          if (c == 0) break;
        }
        // An improving sweep leaves idle at 1, so three further sweeps without gain end the group;
        // at the start it takes four.
        if (++idle > 3) break;
      }
      g.order = group_best;
      g.rebuild_positions();
      const std::uint64_t inv = small ? count_inversions() : 0;
      if (parity == 0 || group_count < best_count || (group_count == best_count && inv < best_inv)) {
        best_order = group_best;
        best_count = group_count;
        best_inv = inv;
      }
    }
    g.order = best_order;
    g.rebuild_positions();

    bool any_hint = false;
    for (std::size_t v = 0; v < g.n; ++v) any_hint = any_hint || hinted(nodes[v].order_hint);
    // Mirroring all layers is tried only without hints, since it would turn them round. It is
    // recounted because ports do not mirror along, and kept only if crossings do not rise and
    // inversions fall.
    if (small && !any_hint && best_inv != 0) {
      for (std::size_t l = 0; l < g.layers; ++l)
        std::reverse(g.order.begin() + static_cast<std::ptrdiff_t>(g.layer_off[l]),
                     g.order.begin() + static_cast<std::ptrdiff_t>(g.layer_off[l + 1]));
      g.rebuild_positions();
      bool restore = count_crossings() > best_count;
      if (!restore) restore = !(count_inversions() < best_inv);
      if (restore) {
        g.order = best_order;
        g.rebuild_positions();
      }
    }
  }
};

}  // namespace

void order_layers(LayerGraph& g, std::span<const LayoutNode> nodes, std::span<const LayoutEdge> edges) {
  Orderer o(g, nodes);
  o.run(edges);
}

}  // namespace orvane::layout::layered::detail
