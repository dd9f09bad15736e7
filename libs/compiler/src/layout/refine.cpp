// Refinement of coordinates and port offsets when port spreading is on.
#include "layout/layer_graph.h"

namespace orvane::layout::layered::detail {

void refine_ports(LayerGraph& g, std::span<const LayoutNode> nodes, const LayeredOptions& options) {
  (void)g;
  (void)nodes;
  (void)options;
}

}  // namespace orvane::layout::layered::detail
