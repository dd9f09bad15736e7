#include "layout/lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace orvane::layout::lanes {
namespace {

using layered::LayoutEdge;
using layered::LayoutNode;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kMaxParentSteps = 10000;
constexpr std::size_t kMaxVirtual = 20000;
constexpr double kInf = std::numeric_limits<double>::infinity();

double mean_of(double a, double b) {
  constexpr double half = std::numeric_limits<double>::max() / 2;
  if (std::fabs(a) > half || std::fabs(b) > half) return a * 0.5 + b * 0.5;
  return (a + b) * 0.5;
}
// max(a, b) in which a NaN operand loses.
double max_nan_loses(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}
double fin(double v) { return std::isfinite(v) ? v : 0.0; }
double sign_of(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

struct Context {
  std::span<GraphNode> nodes;
  std::span<GraphEdge> edges;
  std::size_t n = 0;
  bool horizontal = false, mirrored = false;
  const layered::LayeredOptions* options = nullptr;
  std::vector<std::size_t> layout_of;    // node -> layout index or kNone
  std::vector<std::size_t> node_of;      // layout index -> node
  std::vector<std::size_t> lane_of;      // layout index -> lane
  std::vector<std::size_t> lanes;        // lane -> node
  std::vector<std::size_t> lane_number;  // node -> lane or kNone
  std::vector<std::uint8_t> is_cluster_role;
  std::vector<LayoutNode> lnodes;
  std::vector<LayoutEdge> ledges;
  std::vector<std::size_t> graph_edge;  // layout edge -> graph edge
  std::vector<double> padding;          // per lane
  double margin = 0;
  std::size_t step = 1;
  std::size_t lane_count = 1;

  bool valid_parent(std::size_t v) const {
    const auto p = nodes[v].parent;
    return p >= 0 && static_cast<std::size_t>(p) < n;
  }
  std::size_t parent(std::size_t v) const { return static_cast<std::size_t>(nodes[v].parent); }
};

struct Pass {
  Pass(Context& c, const std::vector<std::uint8_t>& ef, const std::vector<std::uint8_t>& lf)
      : ctx(c), edge_flags(ef), lane_flags(lf) {}
  Context& ctx;
  const std::vector<std::uint8_t>& edge_flags;
  const std::vector<std::uint8_t>& lane_flags;
  std::size_t M = 0, N = 0, Q = 1;
  std::vector<std::size_t> layer, lane;
  std::vector<double> oext, lext, pos, x;
  std::vector<std::uint8_t> is_virtual;
  std::vector<std::size_t> first_virtual, label_node, span;
  std::vector<std::size_t> seg_upper, seg_lower;
  std::vector<std::size_t> succ_off, succ, pred_off, pred;
  std::vector<std::vector<std::size_t>> layers;
  std::vector<std::int64_t> layer_value;  // original layer of each compressed layer
  std::vector<double> top, bottom, gap, pad, content, off;
  double H = 0, T = 0;
  double cost = 0;
  std::vector<std::uint8_t> out_edge_flags, out_lane_flags;
  std::vector<double> label_o, label_l;

  const layered::LayeredOptions& o() const { return *ctx.options; }
  double gap_of(std::size_t a, std::size_t b) const {
    return (a < M && b < M) ? o().node_separation : o().edge_separation;
  }
  void screen(double ord, double lay, double& sx, double& sy) const {
    const double l = ctx.mirrored ? H + T - lay : lay;
    if (ctx.horizontal) {
      sx = l;
      sy = ord;
    } else {
      sx = ord;
      sy = l;
    }
  }
  // Screen point back to (order, layer).
  void unscreen(double sx, double sy, double& ord, double& lay) const {
    ord = ctx.horizontal ? sy : sx;
    lay = ctx.horizontal ? sx : sy;
    if (ctx.mirrored) lay = H + T - lay;
  }
  double centre(std::size_t v) const { return mean_of(top[layer[v]], bottom[layer[v]]); }

  void build() {
    M = ctx.lnodes.size();
    Q = ctx.lane_count;
    pad.assign(Q, 0);
    for (std::size_t k = 0; k < Q; ++k)
      pad[k] = lane_flags[k] ? max_nan_loses(ctx.padding[k], 20) : ctx.padding[k];
    const std::size_t E = ctx.ledges.size();
    span.assign(E, 0);
    std::uint64_t v0 = 0;
    for (std::size_t i = 0; i < E; ++i) {
      const auto& e = ctx.ledges[i];
      const std::int64_t a = ctx.lnodes[e.source].layer, b = ctx.lnodes[e.target].layer;
      span[i] = static_cast<std::size_t>(a > b ? a - b : b - a);
      if (edge_flags[i] == 0 && span[i] > 1) v0 += span[i] - 1;
      if (v0 > kMaxVirtual) v0 = kMaxVirtual + 1;
    }
    const bool split_on = v0 <= kMaxVirtual;
    const std::size_t V = (v0 > 0 && v0 <= kMaxVirtual) ? static_cast<std::size_t>(v0) : 0;
    N = M + V;
    // Occupied layers, compressed; node-free layers keep their gaps.
    std::vector<std::int64_t> occ;
    for (const auto& v : ctx.lnodes) occ.push_back(v.layer);
    for (std::size_t i = 0; i < E; ++i) {
      const auto& e = ctx.ledges[i];
      if (!(split_on && span[i] > 1 && edge_flags[i] == 0)) continue;
      const std::int64_t lu = std::min(ctx.lnodes[e.source].layer, ctx.lnodes[e.target].layer);
      for (std::size_t k = 1; k < span[i]; ++k) occ.push_back(lu + static_cast<std::int64_t>(k));
    }
    std::sort(occ.begin(), occ.end());
    occ.erase(std::unique(occ.begin(), occ.end()), occ.end());
    layer_value = occ;
    auto compress = [&](std::int64_t l) {
      return static_cast<std::size_t>(std::lower_bound(occ.begin(), occ.end(), l) - occ.begin());
    };
    layer.assign(N, 0);
    lane.assign(N, 0);
    oext.assign(N, 0);
    lext.assign(N, 0);
    is_virtual.assign(N, 0);
    for (std::size_t v = 0; v < M; ++v) {
      layer[v] = compress(ctx.lnodes[v].layer);
      lane[v] = ctx.lane_of[v];
      oext[v] = ctx.lnodes[v].order_extent;
      lext[v] = ctx.lnodes[v].layer_extent;
    }
    first_virtual.assign(E, kNone);
    label_node.assign(E, kNone);
    seg_upper.clear();
    seg_lower.clear();
    std::size_t next = M;
    for (std::size_t i = 0; i < E; ++i) {
      const auto& e = ctx.ledges[i];
      const std::size_t u = e.reversed ? e.target : e.source;
      const std::size_t w = e.reversed ? e.source : e.target;
      const std::int64_t lu = ctx.lnodes[u].layer, lw = ctx.lnodes[w].layer;
      const bool split = split_on && span[i] > 1 && edge_flags[i] == 0 && lu < lw;
      if (!split) {
        seg_upper.push_back(u);
        seg_lower.push_back(w);
        continue;
      }
      std::int64_t m = std::numeric_limits<std::int64_t>::min();
      if (e.label_order_extent > 0) {
        const std::int64_t mid = lu + (lw - lu) / 2;
        m = (mid % 2 == 0 && ctx.step == 2) ? mid - 1 : mid;
      }
      std::size_t prev = u;
      const double lane_u = static_cast<double>(ctx.lane_of[u]);
      const double lane_w = static_cast<double>(ctx.lane_of[w]);
      for (std::int64_t k = 1; k < lw - lu; ++k) {
        const std::size_t d = next++;
        layer[d] = compress(lu + k);
        const double shift =
            std::floor(static_cast<double>(k) * (lane_w - lane_u) / static_cast<double>(lw - lu) + 0.5);
        lane[d] = static_cast<std::size_t>(lane_u + shift);
        is_virtual[d] = 1;
        if (first_virtual[i] == kNone) first_virtual[i] = d;
        if (lu + k == m) {
          label_node[i] = d;
          oext[d] = e.label_order_extent;
          lext[d] = e.label_layer_extent;
        }
        seg_upper.push_back(prev);
        seg_lower.push_back(d);
        prev = d;
      }
      seg_upper.push_back(prev);
      seg_lower.push_back(w);
    }
    auto csr = [&](const std::vector<std::size_t>& key, std::vector<std::size_t>& offs,
                   std::vector<std::size_t>& list) {
      offs.assign(N + 1, 0);
      for (std::size_t s = 0; s < key.size(); ++s) ++offs[key[s] + 1];
      for (std::size_t v = 0; v < N; ++v) offs[v + 1] += offs[v];
      list.assign(key.size(), 0);
      std::vector<std::size_t> fill(offs.begin(), offs.end() - 1);
      for (std::size_t s = 0; s < key.size(); ++s) list[fill[key[s]]++] = s;
    };
    csr(seg_upper, succ_off, succ);
    csr(seg_lower, pred_off, pred);
    layers.assign(occ.size(), {});
    for (std::size_t v = 0; v < N; ++v) layers[layer[v]].push_back(v);
    pos.assign(N, 0);
    x.assign(N, 0);
  }

  void sort_layer(std::size_t l, const std::vector<double>& key) {
    auto& list = layers[l];
    std::sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      if (lane[a] != lane[b]) return lane[a] < lane[b];
      if (key[a] != key[b]) return key[a] < key[b];
      return a < b;
    });
    for (std::size_t i = 0; i < list.size(); ++i) pos[list[i]] = static_cast<double>(i);
  }

  void order() {
    std::vector<double> key(N, 0);
    for (std::size_t l = 0; l < layers.size(); ++l) {
      for (std::size_t i = 0; i < layers[l].size(); ++i) key[layers[l][i]] = static_cast<double>(i);
      sort_layer(l, key);
    }
    if (layers.size() <= 1) return;
    for (int i = 0; i < 8; ++i) {
      const bool down = i % 2 == 0;
      auto visit = [&](std::size_t l) {
        for (std::size_t v : layers[l]) {
          const auto& offs = down ? pred_off : succ_off;
          const auto& list = down ? pred : succ;
          if (offs[v + 1] == offs[v]) {
            key[v] = pos[v];
            continue;
          }
          double sum = 0;
          for (std::size_t k = offs[v]; k < offs[v + 1]; ++k)
            sum += pos[down ? seg_upper[list[k]] : seg_lower[list[k]]];
          key[v] = sum / static_cast<double>(offs[v + 1] - offs[v]);
        }
        sort_layer(l, key);
      };
      if (down)
        for (std::size_t l = 1; l < layers.size(); ++l) visit(l);
      else
        for (std::size_t l = layers.size() - 1; l-- > 0;) visit(l);
    }
  }

  template <class F>
  void for_runs(std::size_t l, F f) const {
    const auto& list = layers[l];
    for (std::size_t i = 0; i < list.size();) {
      std::size_t j = i;
      while (j + 1 < list.size() && lane[list[j + 1]] == lane[list[i]]) ++j;
      f(i, j);
      i = j + 1;
    }
  }
  double run_width(std::size_t l, std::size_t i, std::size_t j) const {
    const auto& list = layers[l];
    double w = oext[list[i]];
    for (std::size_t k = i + 1; k <= j; ++k) w += gap_of(list[k - 1], list[k]) + oext[list[k]];
    return w;
  }

  void bands() {
    content.assign(Q, 0);
    for (std::size_t k = 0; k < ctx.lanes.size(); ++k)
      content[k] = max_nan_loses(fin(ctx.nodes[ctx.lanes[k]].min_width) - 2 * pad[k], 0);
    for (std::size_t l = 0; l < layers.size(); ++l)
      for_runs(l, [&](std::size_t i, std::size_t j) {
        const std::size_t k = lane[layers[l][i]];
        content[k] = max_nan_loses(content[k], run_width(l, i, j));
      });
    H = 0;
    if (!ctx.lanes.empty()) {
      H = 34;
      for (std::size_t node : ctx.lanes) H = max_nan_loses(H, fin(ctx.nodes[node].pad_top));
    }
    off.assign(Q + 1, 0);
    for (std::size_t k = 0; k < Q; ++k) off[k + 1] = off[k] + 2 * pad[k] + content[k];
    for (std::size_t l = 0; l < layers.size(); ++l)
      for_runs(l, [&](std::size_t i, std::size_t j) {
        const auto& list = layers[l];
        const std::size_t k = lane[list[i]];
        double start = (off[k] + off[k + 1] - run_width(l, i, j)) / 2;
        for (std::size_t m = i; m <= j; ++m) {
          x[list[m]] = start + oext[list[m]] / 2;
          if (m < j) start += oext[list[m]] + gap_of(list[m], list[m + 1]);
        }
      });
  }

  void coordinates() {
    if (layers.size() <= 1) return;
    std::vector<double> wish(N, 0);
    for (int j = 0; j < 4; ++j) {
      const bool down = j % 2 == 0;
      auto visit = [&](std::size_t l) {
        for (std::size_t v : layers[l]) {
          const auto& offs = down ? pred_off : succ_off;
          const auto& list = down ? pred : succ;
          double sum = 0;
          std::size_t cnt = 0;
          for (std::size_t k = offs[v]; k < offs[v + 1]; ++k) {
            const std::size_t nb = down ? seg_upper[list[k]] : seg_lower[list[k]];
            if (lane[nb] != lane[v]) continue;
            sum += x[nb];
            ++cnt;
          }
          wish[v] = cnt ? sum / static_cast<double>(cnt) : x[v];
        }
        for_runs(l, [&](std::size_t i, std::size_t jj) {
          const auto& list = layers[l];
          const std::size_t k = lane[list[i]];
          double left = off[k] + pad[k];
          for (std::size_t m = i; m <= jj; ++m) {
            const std::size_t v = list[m];
            const double bound = left + oext[v] / 2;
            x[v] = std::isnan(bound) ? wish[v] : std::max(wish[v], bound);
            if (m < jj) left = x[v] + oext[v] / 2 + gap_of(v, list[m + 1]);
          }
          double right = off[k + 1] - pad[k];
          for (std::size_t m = jj + 1; m-- > i;) {
            const std::size_t v = list[m];
            x[v] = std::min(x[v], right - oext[v] / 2);
            if (m > i) right = x[v] - oext[v] / 2 - gap_of(list[m - 1], v);
          }
        });
      };
      if (down)
        for (std::size_t l = 1; l < layers.size(); ++l) visit(l);
      else
        for (std::size_t l = layers.size() - 1; l-- > 0;) visit(l);
    }
  }

  void layer_positions() {
    const std::size_t L = layers.size();
    const double g = o().layer_gap / static_cast<double>(ctx.step);
    bool any_flag = false;
    for (auto f : edge_flags) any_flag = any_flag || f;
    // Gaps per compressed layer, plus the gaps of the node-free layers
    // after it (kept as a sum).
    gap.assign(L, any_flag ? g / 3 : g);
    std::vector<double> dropped(L, 0);
    std::vector<std::size_t> dropped_count(L, 0);
    for (std::size_t l = 0; l + 1 < L; ++l)
      dropped_count[l] = static_cast<std::size_t>(layer_value[l + 1] - layer_value[l] - 1);
    auto compressed_of = [&](std::int64_t value) {
      return static_cast<std::size_t>(std::lower_bound(layer_value.begin(), layer_value.end(), value) -
                                      layer_value.begin());
    };
    // Original layers in [a, b) get gap value v (max with the current one
    // when `raise`); dropped layers are counted per run.
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> full_cover(L);
    // Raised values of dropped layers (labelled single segments span at
    // most two layers, so these stay few).
    std::vector<std::vector<std::pair<std::int64_t, double>>> raised(L);
    auto set_range = [&](std::int64_t a, std::int64_t b, double v, bool raise) {
      for (std::size_t c = compressed_of(a); c < L && layer_value[c] < b; ++c) {
        gap[c] = raise ? std::max(gap[c], v) : v;
        const std::int64_t run_from = layer_value[c] + 1;
        const std::int64_t run_to = run_from + static_cast<std::int64_t>(dropped_count[c]);
        const std::int64_t lo = std::max(run_from, a), hi = std::min(run_to, b);
        if (hi <= lo) continue;
        if (!raise) {
          full_cover[c].push_back({lo, hi});
        } else {
          for (std::int64_t k = lo; k < hi; ++k) raised[c].push_back({k, v});
        }
      }
    };
    if (any_flag) {
      for (std::size_t i = 0; i < ctx.ledges.size(); ++i) {
        const auto& e = ctx.ledges[i];
        const std::size_t u = e.reversed ? e.target : e.source;
        const std::size_t w = e.reversed ? e.source : e.target;
        const std::int64_t lu = ctx.lnodes[u].layer, lw = ctx.lnodes[w].layer;
        const std::uint64_t need = static_cast<std::uint64_t>(e.min_length) * ctx.step;
        if (edge_flags[i] == 0 && first_virtual[i] != kNone && span[i] > need) {
          std::size_t prev = u;
          auto visit = [&](std::size_t b) {
            if (lane[prev] != lane[b] || std::fabs(x[prev] - x[b]) >= 0.5) gap[layer[prev]] = g;
            prev = b;
          };
          for (std::size_t s = 0; s + 1 < span[i]; ++s) visit(first_virtual[i] + s);
          visit(w);
        } else if (edge_flags[i] == 0) {
          set_range(lu, lw, g, false);
        } else if (e.label_layer_extent > 0 && span[i] <= ctx.step) {
          double v =
              (e.label_layer_extent + 40 - 0.5 * std::min(lext[u], lext[w])) / static_cast<double>(span[i]);
          v = std::isnan(v) ? g : std::min(g, v);
          set_range(lu, lw, v, true);
        }
      }
    }
    for (std::size_t c = 0; c + 1 < L; ++c) {
      if (dropped_count[c] == 0) continue;
      // Merge the covering ranges of this run; covered layers took g (or the
      // label value), the others keep the base value.
      auto& cov = full_cover[c];
      std::sort(cov.begin(), cov.end());
      std::int64_t covered = 0, reach = std::numeric_limits<std::int64_t>::min();
      for (auto [a, b] : cov) {
        if (b <= reach) continue;
        covered += b - std::max(a, reach);
        reach = std::max(reach, b);
      }
      const double base = any_flag ? g / 3 : g;
      dropped[c] = static_cast<double>(covered) * g +
                   static_cast<double>(static_cast<std::int64_t>(dropped_count[c]) - covered) * base;
      // A raised layer outside the covered ranges adds what it exceeds the base by.
      std::sort(raised[c].begin(), raised[c].end());
      for (std::size_t k = 0; k < raised[c].size(); ++k) {
        const auto [layer_no, v] = raised[c][k];
        if (k + 1 < raised[c].size() && raised[c][k + 1].first == layer_no) continue;  // keep the largest
        bool in_cover = false;
        for (auto [a, b] : cov) in_cover = in_cover || (layer_no >= a && layer_no < b);
        if (!in_cover && v > base) dropped[c] += v - base;
      }
    }
    top.assign(L, 0);
    bottom.assign(L, 0);
    double running = H + ctx.margin;
    for (std::size_t l = 0; l < L; ++l) {
      top[l] = running;
      double m = 0;
      for (std::size_t v : layers[l]) m = max_nan_loses(m, lext[v]);
      bottom[l] = top[l] + m;
      running = bottom[l];
      if (l + 1 < L) running += gap[l] + dropped[l];
    }
    T = running + ctx.margin;
  }

  void outputs() {
    for (std::size_t v = 0; v < M; ++v) {
      auto& gn = ctx.nodes[ctx.node_of[v]];
      screen(x[v], centre(v), gn.x, gn.y);
    }
    for (std::size_t k = 0; k < ctx.lanes.size(); ++k) {
      auto& gn = ctx.nodes[ctx.lanes[k]];
      const double a = off[k], b = off[k + 1];
      if (ctx.horizontal) {
        gn.x = T / 2;
        gn.y = mean_of(a, b);
        gn.width = T;
        gn.height = b - a;
      } else {
        gn.x = mean_of(a, b);
        gn.y = T / 2;
        gn.width = b - a;
        gn.height = T;
      }
      gn.pad_top = H;
    }
    clusters();
    routes();
  }

  void clusters() {
    const std::size_t n = ctx.n;
    std::vector<double> x0(n, kInf), y0(n, kInf), x1(n, -kInf), y1(n, -kInf);
    auto extend = [&](std::size_t c, double a, double b, double cc, double d) {
      x0[c] = std::min(x0[c], a);
      y0[c] = std::min(y0[c], b);
      x1[c] = std::max(x1[c], cc);
      y1[c] = std::max(y1[c], d);
    };
    auto inner_parent = [&](std::size_t v) {
      return ctx.valid_parent(v) && ctx.lane_number[ctx.parent(v)] == kNone;
    };
    for (std::size_t li = 0; li < M; ++li) {
      const std::size_t v = ctx.node_of[li];
      if (!inner_parent(v)) continue;
      const auto& gn = ctx.nodes[v];
      const double hw = fin(gn.width) / 2, hh = fin(gn.height) / 2;
      extend(ctx.parent(v), gn.x - hw, gn.y - hh, gn.x + hw, gn.y + hh);
    }
    std::vector<std::pair<std::size_t, std::size_t>> order;  // (depth, node)
    for (std::size_t v = 0; v < n; ++v) {
      if (!ctx.is_cluster_role[v]) continue;
      std::size_t depth = 0, at = v;
      while (ctx.valid_parent(at) && depth < kMaxParentSteps) {
        at = ctx.parent(at);
        ++depth;
      }
      order.push_back({depth, v});
    }
    std::sort(order.begin(), order.end(), [](auto a, auto b) {
      if (a.first != b.first) return a.first > b.first;
      return a.second < b.second;
    });
    for (auto [depth, c] : order) {
      if (!(x0[c] < kInf)) continue;
      auto& gn = ctx.nodes[c];
      const double inner = 2 * fin(gn.pad_side) + (x1[c] - x0[c]);
      gn.width = std::isfinite(gn.min_width) ? std::max(gn.min_width, inner) : inner;
      gn.x = mean_of(x0[c], x1[c]);
      gn.y = ((y0[c] - fin(gn.pad_top)) + (y1[c] + fin(gn.pad_bottom))) / 2;
      gn.height = (y1[c] - y0[c]) + fin(gn.pad_top) + fin(gn.pad_bottom);
      if (inner_parent(c))
        extend(ctx.parent(c), gn.x - gn.width / 2, gn.y - gn.height / 2, gn.x + gn.width / 2,
               gn.y + gn.height / 2);
    }
  }

  void push_point(std::vector<double>& pts, double ord, double lay) const {
    double sx, sy;
    screen(ord, lay, sx, sy);
    pts.insert(pts.end(), {sx, sy, ctx.horizontal ? 1.0 : 0.0});
  }

  void routes() {
    for (auto& e : ctx.edges) e.points.clear();
    for (std::size_t i = 0; i < ctx.ledges.size(); ++i) {
      const auto& e = ctx.ledges[i];
      auto& ge = ctx.edges[ctx.graph_edge[i]];
      const std::size_t u = e.reversed ? e.target : e.source;
      const std::size_t w = e.reversed ? e.source : e.target;
      std::vector<double> pts;
      const std::size_t lu = layer[u], lw = layer[w];
      push_point(pts, x[u], bottom[lu] - (bottom[lu] - top[lu] - lext[u]) / 2);
      if (first_virtual[i] != kNone)
        for (std::size_t s = 0; s + 1 < span[i]; ++s) {
          const std::size_t d = first_virtual[i] + s;
          push_point(pts, x[d], top[layer[d]]);
          if (bottom[layer[d]] > top[layer[d]]) push_point(pts, x[d], bottom[layer[d]]);
        }
      push_point(pts, x[w], top[lw] + (bottom[lw] - top[lw] - lext[w]) / 2);
      if (e.reversed) {
        const std::size_t cnt = pts.size() / 3;
        for (std::size_t k = 0; k < cnt / 2; ++k)
          for (std::size_t c = 0; c < 3; ++c) std::swap(pts[3 * k + c], pts[3 * (cnt - 1 - k) + c]);
      }
      if (label_node[i] != kNone) {
        screen(x[label_node[i]], centre(label_node[i]), ge.label_x, ge.label_y);
      } else {
        ge.label_x = mean_of(pts[0], pts[pts.size() - 3]);
        ge.label_y = mean_of(pts[1], pts[pts.size() - 2]);
      }
      ge.points = std::move(pts);
    }
    for (auto& ge : ctx.edges) {
      if (!ge.points.empty() || ge.source == ge.target) continue;
      const auto& a = ctx.nodes[ge.source];
      const auto& b = ctx.nodes[ge.target];
      double px, py, qx, qy;
      exit_point(a, b.x, b.y, px, py);
      exit_point(b, a.x, a.y, qx, qy);
      const double flag = std::fabs(qy - py) < std::fabs(qx - px) ? 1 : 0;
      ge.points = {px, py, flag, qx, qy, flag};
      ge.label_x = mean_of(px, qx);
      ge.label_y = mean_of(py, qy);
    }
    std::size_t total = 0;
    for (const auto& ge : ctx.edges) total += ge.points.size() / 3;
    cost = static_cast<double>(ctx.edges.size() + M + total) * static_cast<double>(ctx.ledges.size());
  }

  static void exit_point(const GraphNode& box, double tx, double ty, double& ox, double& oy) {
    const double hw = max_nan_loses(fin(box.width) / 2, 0.5), hh = max_nan_loses(fin(box.height) / 2, 0.5);
    const double dx = tx - box.x, dy = ty - box.y;
    if (std::fabs(dx) >= hw || std::fabs(dy) >= hh) {
      const double rx = dx == 0 ? kInf : hw / std::fabs(dx);
      const double ry = dy == 0 ? kInf : hh / std::fabs(dy);
      const double t = std::min(rx, ry);
      ox = box.x + t * dx;
      oy = box.y + t * dy;
      return;
    }
    if (hh - std::fabs(dy) > hw - std::fabs(dx)) {
      ox = box.x + (dx < 0 ? -hw : hw);
      oy = ty;
    } else {
      ox = tx;
      oy = box.y + (dy < 0 ? -hh : hh);
    }
  }

  // ---- Right-angle routes between lanes ----
  struct Box {
    double o0, o1, l0, l1;
  };
  static bool overlaps(const Box& a, const Box& b) {
    return a.o0 < b.o1 && b.o0 < a.o1 && a.l0 < b.l1 && b.l0 < a.l1;
  }
  bool box_is_free(const Box& box, bool ignore, std::size_t s, std::size_t t, std::size_t own) const {
    for (std::size_t v = 0; v < M; ++v) {
      if (ignore && (v == s || v == t)) continue;
      const double c = centre(v);
      if (overlaps(box, {x[v] - (oext[v] + 8) / 2, x[v] + (oext[v] + 8) / 2, c - (lext[v] + 8) / 2,
                         c + (lext[v] + 8) / 2}))
        return false;
    }
    for (std::size_t k = 0; k < ctx.edges.size(); ++k) {
      const auto& ge = ctx.edges[k];
      if (k == own || !(ge.label_width > 0) || ge.source == ge.target) continue;
      const double ho = ctx.horizontal ? ge.label_height / 2 : ge.label_width / 2;
      const double hl = ctx.horizontal ? ge.label_width / 2 : ge.label_height / 2;
      if (overlaps(box, {label_o[k] - ho, label_o[k] + ho, label_l[k] - hl, label_l[k] + hl})) return false;
    }
    return true;
  }

  struct P2 {
    double o, l;
  };

  bool try_route(double margin, std::size_t li, const std::vector<P2>& cand) {
    const auto& le = ctx.ledges[li];
    const std::size_t gi = ctx.graph_edge[li];
    auto& g = ctx.edges[gi];
    for (std::size_t k = 0; k + 1 < cand.size(); ++k) {
      const P2 a = cand[k], b = cand[k + 1];
      const Box bb{std::min(a.o, b.o) - margin, std::max(a.o, b.o) + margin, std::min(a.l, b.l) - margin,
                   std::max(a.l, b.l) + margin};
      if (!box_is_free(bb, true, le.source, le.target, gi)) return false;
      double ax, ay, bx, by;
      screen(a.o, a.l, ax, ay);
      screen(b.o, b.l, bx, by);
      const bool vertical = std::fabs(ax - bx) < 0.5;
      const double line = vertical ? ax : ay;
      const double r0 = vertical ? std::min(ay, by) : std::min(ax, bx);
      const double r1 = vertical ? std::max(ay, by) : std::max(ax, bx);
      for (std::size_t k2 = 0; k2 < ctx.edges.size(); ++k2) {
        const auto& other = ctx.edges[k2];
        if (k2 == gi || other.source == g.source || other.target == g.target || other.points.size() < 6)
          continue;
        for (std::size_t p = 0; p + 5 < other.points.size(); p += 3) {
          const double px = other.points[p], py = other.points[p + 1];
          const double qx = other.points[p + 3], qy = other.points[p + 4];
          const double c1 = vertical ? px : py, c2 = vertical ? qx : qy;
          if (!(std::fabs(c1 - line) < 4 && std::fabs(c2 - line) < 4)) continue;
          const double s0 = vertical ? std::min(py, qy) : std::min(px, qx);
          const double s1 = vertical ? std::max(py, qy) : std::max(px, qx);
          if (std::min(r1, s1) - std::max(r0, s0) > 1) return false;
        }
      }
    }
    P2 label_at{0, 0};
    if (g.label_width > 0) {
      double best = -1;
      bool found = false;
      for (std::size_t k = 0; k + 1 < cand.size(); ++k) {
        const P2 a = cand[k], b = cand[k + 1];
        const P2 m{mean_of(a.o, b.o), mean_of(a.l, b.l)};
        const double dox = b.o - a.o, dl = b.l - a.l;
        const double len = std::fabs(dox) + std::fabs(dl);
        const bool too_short =
            dox != 0 ? std::fabs(dox) < le.label_order_extent + 8 : std::fabs(dl) < le.label_layer_extent + 8;
        if (!(len > best) || too_short) continue;
        const Box lb{m.o - le.label_order_extent / 2, m.o + le.label_order_extent / 2,
                     m.l - le.label_layer_extent / 2, m.l + le.label_layer_extent / 2};
        if (!(lb.o0 >= 0 && lb.o1 <= off[Q] && lb.l0 >= 0 && lb.l1 <= T)) continue;
        if (!box_is_free(lb, false, kNone, kNone, gi)) continue;
        double mx, my;
        screen(m.o, m.l, mx, my);
        const Box sb{mx - g.label_width / 2, mx + g.label_width / 2, my - g.label_height / 2,
                     my + g.label_height / 2};
        bool hit = false;
        for (std::size_t k2 = 0; k2 < ctx.edges.size() && !hit; ++k2) {
          if (k2 == gi) continue;
          const auto& pts = ctx.edges[k2].points;
          for (std::size_t p = 0; p + 5 < pts.size() && !hit; p += 3) {
            const Box seg{std::min(pts[p], pts[p + 3]), std::max(pts[p], pts[p + 3]),
                          std::min(pts[p + 1], pts[p + 4]), std::max(pts[p + 1], pts[p + 4])};
            hit = overlaps(seg, sb);
          }
        }
        if (hit) continue;
        best = len;
        label_at = m;
        found = true;
      }
      if (!found) return false;
    }
    std::vector<P2> fin{cand[0]};
    for (std::size_t k = 1; k < cand.size(); ++k) {
      const P2 a = cand[k - 1], b = cand[k];
      const double dox = b.o - a.o, dl = b.l - a.l;
      const double len = std::fabs(dox) + std::fabs(dl);
      const bool last = k + 1 == cand.size();
      if (k == 1) {
        if (len > 21) fin.push_back({b.o - 20 * dox / len, b.l - 20 * dl / len});
      } else if ((last && len > 21) || (!last && len > 41)) {
        fin.push_back({a.o + 20 * dox / len, a.l + 20 * dl / len});
        if (!last) fin.push_back({b.o - 20 * dox / len, b.l - 20 * dl / len});
      }
      fin.push_back(b);
    }
    const double bflag = ctx.horizontal ? 1 : 0;
    std::vector<double> pts;
    for (std::size_t k = 0; k < fin.size(); ++k) {
      double sx, sy;
      screen(fin[k].o, fin[k].l, sx, sy);
      double flag = bflag;
      if (k == 0) {
        if (fin.size() > 1 && fin[1].o != fin[0].o) flag = 1 - bflag;
      } else if (fin[k].o != fin[k - 1].o) {
        flag = 1 - bflag;
      }
      pts.insert(pts.end(), {sx, sy, flag});
    }
    g.points = std::move(pts);
    if (g.label_width > 0) {
      screen(label_at.o, label_at.l, g.label_x, g.label_y);
      label_o[gi] = label_at.o;
      label_l[gi] = label_at.l;
    }
    return true;
  }

  void right_angle_routes() {
    out_edge_flags.assign(ctx.ledges.size(), 0);
    out_lane_flags.assign(Q, 0);
    if (cost > kRouteCostLimit) return;
    label_o.assign(ctx.edges.size(), 0);
    label_l.assign(ctx.edges.size(), 0);
    for (std::size_t k = 0; k < ctx.edges.size(); ++k)
      unscreen(ctx.edges[k].label_x, ctx.edges[k].label_y, label_o[k], label_l[k]);
    for (std::size_t li = 0; li < ctx.ledges.size(); ++li) {
      const auto& le = ctx.ledges[li];
      const std::size_t s = le.source, t = le.target;
      if (lane[s] == lane[t] || std::fabs(x[t] - x[s]) < 1) continue;
      const double xs = x[s], xt = x[t], cs = centre(s), ct = centre(t);
      const double sx = xt - xs > 0 ? 1 : -1;
      const double sy = sign_of(ct - cs);
      if (try_route(2, li, {{xs + sx * oext[s] / 2, cs}, {xt, cs}, {xt, ct - sy * lext[t] / 2}}) ||
          try_route(2, li, {{xs, cs + sy * lext[s] / 2}, {xs, ct}, {xt - sx * oext[t] / 2, ct}})) {
        out_edge_flags[li] = 1;
        continue;
      }
      if (cost > kRefineCostLimit) continue;
      struct Cand {
        double cost;
        std::size_t lane;
        std::vector<P2> pts;
      };
      std::vector<Cand> cands;
      const std::size_t hi = std::max(lane[s], lane[t]), lo = std::min(lane[s], lane[t]);
      for (std::size_t L : {hi, lo}) {
        const double inset = std::max(pad[L] - 14, std::min(pad[L] / 2, 6.0));
        for (double p : {off[L] + inset, off[L + 1] - inset}) {
          if (std::fabs(p - xs) < oext[s] / 2 + 4 || std::fabs(p - xt) < oext[t] / 2 + 4) continue;
          const double s1 = sign_of(p - xs), s2 = sign_of(p - xt);
          const P2 S{xs + s1 * oext[s] / 2, cs}, E{xt + s2 * oext[t] / 2, ct};
          std::vector<P2> pts{S, {p, cs}, {p, ct}, E};
          cands.push_back({channel_cost(li, pts), L, pts});
        }
      }
      std::stable_sort(cands.begin(), cands.end(),
                       [](const Cand& a, const Cand& b) { return a.cost < b.cost; });
      for (const auto& c : cands)
        if (try_route(1, li, c.pts)) {
          out_edge_flags[li] = 1;
          out_lane_flags[c.lane] = 1;
          break;
        }
    }
  }

  double channel_cost(std::size_t li, const std::vector<P2>& pts) const {
    const std::size_t gi = ctx.graph_edge[li];
    std::vector<double> sx(pts.size()), sy(pts.size());
    for (std::size_t k = 0; k < pts.size(); ++k) screen(pts[k].o, pts[k].l, sx[k], sy[k]);
    double c = 0;
    auto near = [](double ax, double ay, double bx, double by) {
      return std::fabs(ax - bx) < 1 && std::fabs(ay - by) < 1;
    };
    for (std::size_t k = 0; k < ctx.edges.size(); ++k) {
      if (k == gi) continue;
      const auto& p = ctx.edges[k].points;
      if (p.size() < 3) continue;
      const std::size_t last = p.size() - 3;
      for (std::size_t end : {std::size_t{0}, pts.size() - 1}) {
        if (near(p[0], p[1], sx[end], sy[end]) || near(p[last], p[last + 1], sx[end], sy[end])) c += 1000000;
      }
    }
    for (std::size_t s = 0; s + 1 < pts.size(); ++s) {
      const Box seg{std::min(sx[s], sx[s + 1]), std::max(sx[s], sx[s + 1]), std::min(sy[s], sy[s + 1]),
                    std::max(sy[s], sy[s + 1])};
      c += std::fabs(sx[s + 1] - sx[s]) + std::fabs(sy[s + 1] - sy[s]);
      for (std::size_t k = 0; k < ctx.edges.size(); ++k) {
        if (k == gi) continue;
        const auto& p = ctx.edges[k].points;
        if (p.size() < 6) continue;
        for (std::size_t q = 0; q + 5 < p.size(); q += 3) {
          const Box other{std::min(p[q], p[q + 3]), std::max(p[q], p[q + 3]), std::min(p[q + 1], p[q + 4]),
                          std::max(p[q + 1], p[q + 4])};
          if (overlaps(seg, other)) {
            c += 1000000;
            break;
          }
        }
      }
    }
    return c;
  }

  LanePassResult run() {
    build();
    order();
    bands();
    coordinates();
    layer_positions();
    outputs();
    right_angle_routes();
    LanePassResult r;
    r.lane_flags = out_lane_flags;
    r.edge_flags = out_edge_flags;
    if (ctx.horizontal) {
      r.height = off[Q];
      r.width = T;
    } else {
      r.height = T;
      r.width = off[Q];
    }
    r.cost = cost;
    return r;
  }
};

LanePassResult lane_pass(Context& ctx, const std::vector<std::uint8_t>& edge_flags,
                         const std::vector<std::uint8_t>& lane_flags) {
  Pass p(ctx, edge_flags, lane_flags);
  return p.run();
}

}  // namespace

LaneSize lanes_layout(std::span<GraphNode> nodes, std::span<GraphEdge> edges, LayoutDirection direction,
                      const layered::LayeredOptions& raw_options, double raw_padding) {
  layered::LayeredOptions options = raw_options;
  options.edge_separation = fin(options.edge_separation);
  options.node_separation = fin(options.node_separation);
  options.layer_gap = fin(options.layer_gap);
  const double lane_padding = fin(raw_padding);
  const std::size_t n = nodes.size();
  if (n == 0) return {0, 0};
  for (const auto& e : edges)
    if (e.source >= n || e.target >= n) return {0, 0};
  Context ctx;
  ctx.nodes = nodes;
  ctx.edges = edges;
  ctx.n = n;
  ctx.options = &options;
  ctx.horizontal = is_horizontal(direction);
  ctx.mirrored = direction == kBottomToTop || direction == kRightToLeft;
  ctx.lane_number.assign(n, kNone);
  for (std::size_t v = n; v-- > 0;)
    if (nodes[v].is_cluster == 1 && !ctx.valid_parent(v)) {
      ctx.lane_number[v] = ctx.lanes.size();
      ctx.lanes.push_back(v);
    }
  ctx.lane_count = std::max<std::size_t>(ctx.lanes.size(), 1);
  std::vector<std::uint8_t> has_member(n, 0);
  for (std::size_t v = 0; v < n; ++v)
    if (ctx.valid_parent(v)) has_member[ctx.parent(v)] = 1;
  ctx.is_cluster_role.assign(n, 0);
  ctx.layout_of.assign(n, kNone);
  for (std::size_t v = 0; v < n; ++v) {
    const bool lane = ctx.lane_number[v] != kNone;
    const bool cluster = !lane && nodes[v].is_cluster == 1 && has_member[v];
    ctx.is_cluster_role[v] = cluster;
    if (lane || cluster) continue;
    ctx.layout_of[v] = ctx.node_of.size();
    ctx.node_of.push_back(v);
  }
  const std::size_t M = ctx.node_of.size();
  ctx.lane_of.assign(M, 0);
  ctx.padding.assign(ctx.lane_count, lane_padding);
  ctx.margin = lane_padding;
  for (std::size_t li = 0; li < M; ++li) {
    const std::size_t v = ctx.node_of[li];
    std::size_t at = v, steps = 0;
    double p = lane_padding;
    while (ctx.valid_parent(at) && steps < kMaxParentSteps) {
      at = ctx.parent(at);
      ++steps;
      if (ctx.lane_number[at] == kNone)
        p += max_nan_loses(max_nan_loses(fin(nodes[at].pad_bottom), fin(nodes[at].pad_side)),
                           fin(nodes[at].pad_top));
    }
    const std::size_t lane = ctx.lane_number[at] != kNone ? ctx.lane_number[at] : 0;
    ctx.lane_of[li] = lane;
    ctx.padding[lane] = max_nan_loses(ctx.padding[lane], p);
    ctx.margin = max_nan_loses(ctx.margin, p);
  }
  ctx.lnodes.resize(M);
  for (std::size_t li = 0; li < M; ++li) {
    const auto& gn = nodes[ctx.node_of[li]];
    auto& ln = ctx.lnodes[li];
    ln.layer_extent = fin(ctx.horizontal ? gn.width : gn.height);
    ln.order_extent = fin(ctx.horizontal ? gn.height : gn.width);
    ln.kind = layered::NodeKind::Ordinary;
  }
  bool labelled = false, repeated = false;
  std::set<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const auto& ge = edges[i];
    const std::size_t a = ctx.layout_of[ge.source], b = ctx.layout_of[ge.target];
    if (a == kNone || b == kNone || a == b) continue;
    LayoutEdge le;
    le.source = a;
    le.target = b;
    le.label_layer_extent = fin(ctx.horizontal ? ge.label_width : ge.label_height);
    le.label_order_extent = fin(ctx.horizontal ? ge.label_height : ge.label_width);
    le.min_length = ge.min_length;
    ctx.ledges.push_back(le);
    ctx.graph_edge.push_back(i);
    if (ge.label_width > 0) labelled = true;
    if (!pairs.insert({std::min(a, b), std::max(a, b)}).second) repeated = true;
  }
  ctx.step = labelled || repeated ? 2 : 1;
  layered::break_cycles(ctx.lnodes, ctx.ledges);
  layered::assign_layers(ctx.lnodes, ctx.ledges, ctx.step);

  const std::size_t E = ctx.ledges.size();
  std::vector<std::uint8_t> zero_edges(E, 0), zero_lanes(ctx.lane_count, 0);
  LanePassResult r = lane_pass(ctx, zero_edges, zero_lanes);
  std::vector<std::uint8_t> F = zero_edges, L = zero_lanes;
  if (r.cost <= kRefineCostLimit) {
    for (int it = 0; it < 3; ++it) {
      std::vector<std::uint8_t> next;
      if (it == 0) {
        next = r.edge_flags;
      } else {
        next = F;
        const std::size_t k = std::min(F.size(), r.edge_flags.size());
        for (std::size_t i = 0; i < k; ++i) next[i] = F[i] & r.edge_flags[i];
      }
      if (next == F && r.lane_flags == L) break;
      F = next;
      L = r.lane_flags;
      r = lane_pass(ctx, F, L);
      if (r.cost > kRefineCostLimit) break;
    }
  }
  bool lost = false;
  for (std::size_t i = 0; i < F.size() && i < r.edge_flags.size(); ++i)
    if (F[i] && !r.edge_flags[i]) lost = true;
  if (lost) r = lane_pass(ctx, zero_edges, zero_lanes);
  return {r.height, r.width};
}

}  // namespace orvane::layout::lanes
