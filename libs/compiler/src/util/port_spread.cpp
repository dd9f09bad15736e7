/*
 * Moves edge ends in place so that those sharing a node side stand apart. A first pass files each
 * qualifying end under its node and side, a second sorts each group and rewrites one coordinate
 * per end. Grouping is complete before a point moves, so the side tests and sort keys see the
 * original routes.
 */
#include "util/port_spread.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>

namespace orvane::util {

void spread_ports(std::span<const layout::GraphNode> nodes, std::vector<layout::GraphEdge>& edges,
                  const PortSpan& span, double max_gap) {
  struct End {
    std::size_t edge, at;
    double key;
  };
  std::vector<std::vector<End>> groups;
  std::map<std::size_t, std::size_t> group_of;  // node x 4 + side (0 top, 1 right, 2 bottom, 3 left)
  auto add = [&](std::size_t node, std::size_t edge, std::size_t at, std::size_t neighbour) {
    if (node >= nodes.size()) return;
    const layout::GraphNode& n = nodes[node];
    const auto& p = edges[edge].points;
    const double x = p[at], y = p[at + 1];
    std::size_t side;
    double key;
    // Tested first, so an end on a corner counts as top or bottom.
    if (std::fabs(std::fabs(y - n.y) - n.height / 2) < 0.5) {
      side = y - n.y < 0 ? 0 : 2;
      key = p[neighbour];
    } else if (std::fabs(std::fabs(x - n.x) - n.width / 2) < 0.5) {
      side = x - n.x < 0 ? 3 : 1;
      key = p[neighbour + 1];
    } else {
      return;
    }
    auto [it, fresh] = group_of.emplace(node * 4 + side, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back({edge, at, key});
  };
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const layout::GraphEdge& g = edges[i];
    if (g.source == g.target || g.points.size() < 6) continue;
    // Points take three numbers each: with 9 numbers the last one starts at 6.
    const std::size_t last = (g.points.size() / 3 - 1) * 3;
    add(g.source, i, 0, 3);
    add(g.target, i, last, last - 3);
  }
  for (const auto& [key, gi] : group_of) {
    auto& list = groups[gi];
    if (list.size() < 2) continue;
    const std::size_t node = key / 4, side = key % 4;
    const bool across = side == 0 || side == 2;
    // Four ends on a span of 100 get (100 - 28) / 3 = 24, unless max_gap is smaller.
    double gap = std::min((span(node, across) - 28) / static_cast<double>(list.size() - 1), max_gap);
    if (!(gap > 0)) gap = 0;
    // Ends with equal keys keep their edge order, which makes the result repeatable.
    std::stable_sort(list.begin(), list.end(),
                     [](const End& a, const End& b) { return std::strong_order(a.key, b.key) < 0; });
    const double centre = across ? nodes[node].x : nodes[node].y;
    // With three ends mid is 1, so a gap of 20 gives offsets -20, 0 and 20.
    const double mid = static_cast<double>(list.size() - 1) / 2;
    for (std::size_t j = 0; j < list.size(); ++j)
      edges[list[j].edge].points[list[j].at + (across ? 0 : 1)] =
          centre + (static_cast<double>(j) - mid) * gap;
  }
}

}  // namespace orvane::util
