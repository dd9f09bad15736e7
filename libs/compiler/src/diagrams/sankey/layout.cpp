/*
 * Places the nodes and links of a flow diagram in a box W wide and s.height high. layout_sankey
 * rejects cycles, derives columns from link depth, picks one vertical scale for all columns, then
 * runs passes that pull nodes towards their neighbours before it fixes the link ends. Work shares
 * the layout under construction and its scratch arrays between these steps. The order matters:
 * fits needs columns and norm, and sorting or relaxing needs node heights and positions.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "diagrams/chart_text.h"
#include "diagrams/sankey/sankey.h"

namespace orvane::diagrams::sankey {
namespace {

// NaN sorts last so that the orders stay strict weak orders.
double sort_key(double v) { return std::isnan(v) ? std::numeric_limits<double>::infinity() : v; }

// Writes straight into the SankeyLayout it refers to, which must outlive it. The adjacency lists
// hold link indices, while columns holds node indices.
struct Work {
  Work(SankeyLayout& o, const SankeySettings& st) : out(o), s(st) {}
  SankeyLayout& out;
  const SankeySettings& s;
  double py = 0;
  // Least vertical room for a node. A thinner node keeps its true height, and extra holds half of
  // the shortfall for each side.
  double min_h = 0;
  std::vector<std::vector<std::uint32_t>> outgoing, incoming, columns;
  std::vector<double> norm, extra, source_offset, target_offset;

  double centre(std::uint32_t n) const { return out.nodes[n].y + out.nodes[n].height / 2; }

  // Orders a node's links by the centre of the node at the far end, then stacks them from the top.
  // Offsets mark the middle of each link: widths 10 and 4 give 5 and 12. They go stale when nodes
  // move.
  void sort_links(std::uint32_t n, bool by_outgoing) {
    std::vector<std::uint32_t>& list = by_outgoing ? outgoing[n] : incoming[n];
    std::vector<std::pair<double, std::uint32_t>> keys;
    keys.reserve(list.size());
    for (std::uint32_t l : list) {
      const LayoutLink& link = out.links[l];
      keys.emplace_back(sort_key(centre(by_outgoing ? link.target : link.source)), l);
    }
    // Equal centres fall back to the link index, which keeps the order deterministic.
    std::sort(keys.begin(), keys.end());
    double running = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::uint32_t l = keys[i].second;
      list[i] = l;
      const double w = out.links[l].width;
      (by_outgoing ? source_offset : target_offset)[l] = running + w / 2;
      running += w;
    }
  }

  void sort_all() {
    for (std::uint32_t n = 0; n < out.nodes.size(); ++n) {
      sort_links(n, true);
      sort_links(n, false);
    }
  }

  // Moves each node towards the spot where its links on one side run level, then clears overlaps.
  // An alpha of 1 covers the whole distance.
  void relax_column(std::vector<std::uint32_t>& col, bool by_outgoing, double alpha) {
    for (std::uint32_t n : col) {
      const std::vector<std::uint32_t>& list = by_outgoing ? outgoing[n] : incoming[n];
      if (list.empty()) continue;
      // Only the offsets at this end are refreshed; those at the far end date from the last
      // sort_all.
      sort_links(n, by_outgoing);
      double weighted = 0, total = 0, plain = 0;
      for (std::uint32_t l : list) {
        const LayoutLink& link = out.links[l];
        const std::uint32_t other = by_outgoing ? link.target : link.source;
        const double own_end = by_outgoing ? source_offset[l] : target_offset[l];
        const double other_end = by_outgoing ? target_offset[l] : source_offset[l];
        // The y at which this link would be level: a neighbour at 100 with far offset 5 and own
        // offset 15 gives 90. Wider links weigh more.
        weighted += (out.nodes[other].y + other_end - own_end) * link.width;
        total += link.width;
        plain += centre(other) - out.nodes[n].height / 2;
      }
      // If all widths are zero there are no weights, so the plain mean of aligned centres is used.
      const double target = total > 0 ? weighted / total : plain / static_cast<double>(list.size());
      LayoutNode& node = out.nodes[n];
      node.y += (target - node.y) * alpha;
    }
    std::sort(col.begin(), col.end(), [&](std::uint32_t a, std::uint32_t b) {
      const double ca = sort_key(centre(a)), cb = sort_key(centre(b));
      return ca < cb || (ca == cb && a < b);
    });
    // The downward sweep removes overlaps but may push nodes past the bottom.
    double t = 0;
    for (std::uint32_t n : col) {
      LayoutNode& node = out.nodes[n];
      if (t > node.y - extra[n]) node.y = t + extra[n];
      t = node.y + node.height + extra[n] + py;
    }
    // The upward sweep pushes them back. It runs last, so the bottom limit wins if both cannot
    // hold.
    double b = s.height;
    for (auto it = col.rbegin(); it != col.rend(); ++it) {
      LayoutNode& node = out.nodes[*it];
      if (node.y + node.height + extra[*it] > b) node.y = b - node.height - extra[*it];
      b = node.y - extra[*it] - py;
    }
  }

  // Tells whether every column fits at scale k. A larger k never makes a column shorter, which the
  // bisection in layout_sankey relies on.
  bool fits(double k) const {
    for (const auto& col : columns) {
      if (col.empty()) continue;
      double sum = static_cast<double>(col.size() - 1) * py;
      for (std::uint32_t n : col) sum += std::max(norm[n] * k, min_h);
      // The negated test makes a NaN sum count as not fitting.
      if (!(sum <= s.height + 0.000001)) return false;
    }
    return true;
  }
};

CompileError cycle_error(const std::string& name) {
  CompileError e = CompileError::make(
      kErrorContent, "Sankey diagrams cannot have circular links, and \"" + name + "\" is part of one.");
  e.kind = "sankey";
  return e;
}

}  // namespace

std::expected<SankeyLayout, CompileError> layout_sankey(const SankeyModel& model, const SankeySettings& s,
                                                        double W) {
  const std::size_t nn = model.nodes.size(), nl = model.links.size();
  SankeyLayout out;
  out.node_width = std::min(s.node_width, W);
  out.nodes.resize(nn);
  out.links.resize(nl);
  Work w{out, s};
  w.py = s.show_values ? s.node_padding + 15 : s.node_padding;
  w.outgoing.resize(nn);
  w.incoming.resize(nn);

  // 2. Links with sanitised values.
  for (std::uint32_t l = 0; l < nl; ++l) {
    const SankeyLink& src = model.links[l];
    // A bad value becomes 0 instead of dropping the link, so the link still shapes depth and
    // cycles but has no width.
    const double v = std::isfinite(src.value) && src.value > 0 ? src.value : 0;
    out.links[l] = {src.source, src.target, v, 0, 0, 0};
    w.outgoing[src.source].push_back(l);
    w.incoming[src.target].push_back(l);
  }

  // 3. Kahn order, longest-path depth, cycle check.
  std::vector<std::uint32_t> in_degree(nn), depth(nn, 0), order;
  order.reserve(nn);
  for (std::uint32_t n = 0; n < nn; ++n) in_degree[n] = static_cast<std::uint32_t>(w.incoming[n].size());
  for (std::uint32_t n = 0; n < nn; ++n)
    if (in_degree[n] == 0) order.push_back(n);
  for (std::size_t head = 0; head < order.size(); ++head) {
    const std::uint32_t n = order[head];
    for (std::uint32_t l : w.outgoing[n]) {
      const std::uint32_t t = out.links[l].target;
      // A node is expanded only after all its incoming links are counted, so its depth is final by
      // then. With A to C and A to B to C, C gets 2.
      depth[t] = std::max(depth[t], depth[n] + 1);
      if (--in_degree[t] == 0) order.push_back(t);
    }
  }
  // Nodes on a cycle, or fed by one, never reach in-degree 0 and so are absent from order.
  if (order.size() < nn) {
    std::vector<bool> taken(nn, false);
    for (std::uint32_t n : order) taken[n] = true;
    // A leftover node may only lie downstream of a cycle. Walking links backwards leads into the
    // cycle, so the first node met twice is on it.
    std::uint32_t at = 0;
    while (taken[at]) ++at;
    // Every node left has an incoming link from another node left, so
    // the walk revisits a node within nn steps.
    std::vector<bool> seen(nn, false);
    while (!seen[at]) {
      seen[at] = true;
      for (std::uint32_t l : w.incoming[at]) {
        const std::uint32_t src = out.links[l].source;
        if (!taken[src]) {
          at = src;
          break;
        }
      }
    }
    return std::unexpected(cycle_error(model.nodes[at].name));
  }

  // 4. Columns and the height in links.
  std::uint32_t max_depth = 0;
  for (std::uint32_t d : depth) max_depth = std::max(max_depth, d);
  const std::uint32_t C = max_depth + 1;
  std::vector<std::uint32_t> height_links(nn, 0);
  // Reverse order finishes targets before their sources, giving the longest path to a node without
  // outgoing links.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    for (std::uint32_t l : w.outgoing[*it])
      height_links[*it] = std::max(height_links[*it], height_links[out.links[l].target] + 1);
  // With W 600, node width 10 and three columns, kx is 295 and the last column starts at 590,
  // ending at W.
  const double kx = C >= 2 ? (W - out.node_width) / static_cast<double>(C - 1) : 0;

  // 5. Normalisation.
  double max_value = 0;
  for (const LayoutLink& l : out.links) max_value = std::max(max_value, l.value);
  const double inv = max_value > 0 ? 1 / max_value : 0;
  w.norm.assign(nn, 0);
  for (std::uint32_t n = 0; n < nn; ++n) {
    double in = 0, outv = 0;
    for (std::uint32_t l : w.incoming[n]) in += out.links[l].value;
    for (std::uint32_t l : w.outgoing[n]) outv += out.links[l].value;
    // The larger side counts, so a node whose inflow and outflow differ has room for both.
    out.nodes[n].value = std::max(in, outv);
    w.norm[n] = std::max(in * inv, outv * inv);
  }

  // 6. Column of each node.
  w.columns.assign(C, {});
  for (std::uint32_t n = 0; n < nn; ++n) {
    std::uint32_t col = depth[n];
    switch (s.alignment) {
      case SankeyAlignment::left:
        break;
      case SankeyAlignment::right:
        col = C - 1 >= height_links[n] ? C - 1 - height_links[n] : 0;
        break;
      case SankeyAlignment::justify:
        if (w.outgoing[n].empty()) col = C - 1;
        break;
      case SankeyAlignment::center:
        if (w.incoming[n].empty() && !w.outgoing[n].empty()) {
          // The start value always gets replaced, as the list is not empty; it would be out of
          // range for columns. Targets at depths 3 and 4 give column 2.
          col = std::numeric_limits<std::uint32_t>::max();
          for (std::uint32_t l : w.outgoing[n]) {
            const std::uint32_t d = depth[out.links[l].target];
            col = std::min(col, d > 0 ? d - 1 : 0);
          }
        }
        break;
    }
    out.nodes[n].column = col;
    out.nodes[n].x = static_cast<double>(col) * kx;
    w.columns[col].push_back(n);
  }

  // 7. Padding cap.
  std::size_t largest = 0;
  for (const auto& col : w.columns) largest = std::max(largest, col.size());
  // Keeps the gaps alone from exceeding the height: five nodes in 400 allow at most 100 each.
  if (largest >= 2) w.py = std::min(w.py, s.height / static_cast<double>(largest - 1));

  // 8. Vertical scale.
  double ky = std::numeric_limits<double>::infinity();
  bool any = false;
  for (const auto& col : w.columns) {
    double sum = 0;
    for (std::uint32_t n : col) sum += w.norm[n];
    if (!(sum > 0)) continue;
    any = true;
    // The tightest column sets the scale. Three nodes with norms summing to 2, height 400 and gaps
    // of 10 allow 190.
    ky = std::min(ky, (s.height - static_cast<double>(col.size() - 1) * w.py) / sum);
  }
  if (!any || !std::isfinite(ky) || !(ky > 0)) ky = 0;

  // 9. Minimum node size.
  w.min_h = std::max(0.0, s.label_font * 1.15 - w.py);
  if (w.min_h > 0 && !w.fits(ky)) {
    if (!w.fits(0)) {
      w.min_h = 0;
    } else {
      // lo always fits and hi does not, so ending on lo keeps every column within the height.
      double lo = 0, hi = ky;
      for (int i = 0; i < kScaleSteps; ++i) {
        const double mid = (lo + hi) / 2;
        (w.fits(mid) ? lo : hi) = mid;
      }
      ky = lo;
    }
  }

  // 10. Thickness.
  for (LayoutLink& l : out.links) l.width = l.value * inv * ky;

  // 11. Initial placement, evenly spaced in each column.
  w.extra.assign(nn, 0);
  for (const auto& col : w.columns) {
    double r = 0;
    for (std::uint32_t n : col) {
      LayoutNode& node = out.nodes[n];
      node.height = w.norm[n] * ky;
      const double e = std::max(0.0, w.min_h - node.height) / 2;
      w.extra[n] = e;
      node.y = r + e;
      r += 2 * e + node.height + w.py;
    }
    // r includes one gap after the last node, which is added back here. The free space is split
    // above, between and below the nodes.
    const double g = (s.height - r + w.py) / static_cast<double>(col.size() + 1);
    for (std::size_t k = 0; k < col.size(); ++k) out.nodes[col[k]].y += static_cast<double>(k + 1) * g;
  }

  // 12, 13. Link order and the relaxation passes.
  w.source_offset.assign(nl, 0);
  w.target_offset.assign(nl, 0);
  // Relaxing reads far-end offsets, so both sides must exist before the first pass.
  w.sort_all();
  for (int i = 0; i < kRelaxPasses; ++i) {
    const double alpha = std::pow(0.99, i);
    // Starts at C - 2, because nodes in the last column have no outgoing links. Testing before
    // decrementing keeps the unsigned counter from wrapping in the body.
    for (std::uint32_t c = C - 1; c-- > 0;) w.relax_column(w.columns[c], true, alpha);
    w.sort_all();
    for (std::uint32_t c = 1; c < C; ++c) w.relax_column(w.columns[c], false, alpha);
    w.sort_all();
  }

  // 14. Link ends.
  for (std::uint32_t l = 0; l < nl; ++l) {
    LayoutLink& link = out.links[l];
    link.y0 = out.nodes[link.source].y + w.source_offset[l];
    link.y1 = out.nodes[link.target].y + w.target_offset[l];
  }
  return out;
}

}  // namespace orvane::diagrams::sankey
