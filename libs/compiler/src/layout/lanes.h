#pragma once
// Lane layout: nodes grouped into parallel swimlanes, layered across all
// lanes at once, with right-angle routes between lanes where there is room.
#include <cstdint>
#include <span>
#include <vector>

#include "layout/graph.h"
#include "layout/layered.h"

namespace orvane::layout::lanes {

struct LanePassResult {
  std::vector<std::uint8_t> lane_flags;
  std::vector<std::uint8_t> edge_flags;
  double height = 0;
  double width = 0;
  double cost = 0;
};

// Work estimates above which the refinement runs and the right-angle
// routes are tried.
inline constexpr double kRefineCostLimit = 250000;
inline constexpr double kRouteCostLimit = 2000000;

struct LaneSize {
  double height = 0;
  double width = 0;
};

LaneSize lanes_layout(std::span<GraphNode> nodes, std::span<GraphEdge> edges, LayoutDirection direction,
                      const layered::LayeredOptions& options, double lane_padding);

}  // namespace orvane::layout::lanes
