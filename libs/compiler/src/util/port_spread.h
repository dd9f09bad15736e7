#pragma once
// Edge ends that meet one side of one node are spread along that side, so
// that they do not coincide (entity-relationship and requirement diagrams).
#include <functional>
#include <span>
#include <vector>

#include "layout/graph.h"

namespace orvane::util {

// Side length available to the ends: the drawn width of the node for the
// top and bottom sides (`across`), its height for the left and right ones.
using PortSpan = std::function<double(std::size_t node, bool across)>;

// For every edge between two different nodes with at least two route
// points, an end lying on a side of its node's layout box joins that side's
// group; a group of n >= 2 ends, sorted by the neighbouring point, gets the
// gap min((span - 28) / (n - 1), max_gap), at least 0, centred on the node.
void spread_ports(std::span<const layout::GraphNode> nodes, std::vector<layout::GraphEdge>& edges,
                  const PortSpan& span, double max_gap);

}  // namespace orvane::util
