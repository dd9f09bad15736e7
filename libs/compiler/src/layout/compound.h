#pragma once
// Compound layout: nested clusters, each with its own flow direction, laid
// out level by level with the layered layout; routes cross cluster borders.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "layout/graph.h"
#include "layout/layered.h"

namespace orvane::layout::compound {

// Total climbing steps between edge ends and their common cluster before
// edges are lifted to the level where their ends' ancestors are siblings.
inline constexpr std::size_t kNestingBudget = 40000;

struct CompoundSize {
  double height = 0;
  double width = 0;
};

// Routes are written to GraphEdge::points as triples x, y, horizontal flag.
CompoundSize compound_layout(std::span<GraphNode> nodes, std::span<GraphEdge> edges,
                             LayoutDirection direction, const layered::LayeredOptions& options);

struct BorderCrossing {
  std::vector<double> route;  // triples, in the cluster's own coordinates
  std::size_t edge = 0;
  std::size_t member = 0;
  bool source_end = true;
  LayoutDirection side = kTopToBottom;  // border code: 0 bottom, 1 left, 2 right, 3 top
  double x = 0;
  double y = 0;
};

struct LayoutScope {
  std::optional<std::size_t> cluster;
  LayoutDirection direction = kTopToBottom;
  std::vector<std::size_t> members;
  struct InnerEdge {
    std::size_t source, target, edge;
  };
  std::vector<InnerEdge> inner_edges;
  std::vector<BorderCrossing> crossings;
  std::map<std::size_t, std::size_t> crossing_index;  // 2 x edge (+1 for the target end)
  double offset_x = 0;
  double offset_y = 0;
};

struct CompoundState {
  std::span<GraphNode> nodes;
  std::span<GraphEdge> edges;
  std::vector<LayoutScope> scopes;
  std::vector<std::optional<std::size_t>> scope_of;  // per node
  bool final_mode = false;                           // port offsets wanted
  bool vertical = true;                              // of the scope being built
};

// Where on its side an edge attaches to a cluster member: the offset from
// the member's centre of the point where the edge leaves the member's own
// layout; 0 when unknown. `end` is 1 for the source end, 0 for the target.
double cluster_port_offset(const CompoundState& state, std::size_t node, std::size_t edge, int end);

}  // namespace orvane::layout::compound
