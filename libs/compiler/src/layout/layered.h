#pragma once
// Layered graph layout: layers, order within layers, coordinates and edge
// routes of a directed graph, on a layer axis (along the flow) and an order
// axis (across it).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane::layout::layered {

enum class NodeKind : std::uint8_t {
  Virtual = 0,
  BottomAnchor = 1,
  EdgeLabel = 2,
  Ordinary = 3,
  TopAnchor = 4
};

struct LayoutNode {
  double layer_extent = 0;
  double order_hint = 0;
  std::int64_t layer = 0;
  double port_span = 0;
  double order_extent = 0;
  double order_pos = 0;
  double layer_pos = 0;
  NodeKind kind = NodeKind::Ordinary;
};

struct LayoutEdge {
  std::vector<double> points;  // x0, y0, x1, y1, ... (order axis first)
  std::size_t target = 0;
  double target_port = 0;
  double label_layer_extent = 0;
  double label_order_extent = 0;  // > 0: the edge has a label
  double label_order_pos = 0;
  double label_layer_pos = 0;
  std::size_t source = 0;
  double source_port = 0;
  std::uint32_t min_length = 1;
  std::uint8_t target_external = 0;
  std::uint8_t reversed = 0;
  std::uint8_t source_external = 0;
};

struct LayeredOptions {
  double edge_separation = 16;
  double label_shift = 7;
  double node_separation = 50;
  double anchor_gap = 20;
  double layer_gap = 50;
  std::uint8_t zero_clearance = 0;
  std::uint8_t no_channels = 0;
  std::uint8_t channels = 0;
};

struct LayeredSize {
  double layer_size = 0;
  double order_size = 0;
};

// Beyond these the layer graph stops growing: long edges stay unsplit.
inline constexpr std::size_t kMaxVirtualNodes = 20000;

LayeredSize layered_layout(std::span<LayoutNode> nodes, std::span<LayoutEdge> edges,
                           const LayeredOptions& options);
void break_cycles(std::span<const LayoutNode> nodes, std::span<LayoutEdge> edges);
void assign_layers(std::span<LayoutNode> nodes, std::span<const LayoutEdge> edges, std::size_t step);

}  // namespace orvane::layout::layered
