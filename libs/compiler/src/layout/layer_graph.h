#pragma once
// The layer graph of one layered layout call: caller nodes plus virtual nodes
// on long edges, segments between adjacent layers and the order per layer.
// Shared by the phases of the layered layout; not used outside it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "layout/layered.h"

namespace orvane::layout::layered::detail {

inline constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

inline double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Mean of two values without overflow.
inline double mean_of(double a, double b) {
  constexpr double half = std::numeric_limits<double>::max() / 2;
  if (std::fabs(a) > half || std::fabs(b) > half) return a * 0.5 + b * 0.5;
  return (a + b) * 0.5;
}

struct Segment {
  std::size_t upper = 0;
  std::size_t lower = 0;
  double upper_port = 0;
  double lower_port = 0;
  std::uint8_t upper_side = 1;  // 1: not spread; 2: edge starts here; 0: edge arrives here
  std::uint8_t lower_side = 1;
  // Both ends on one layer (two anchors of one kind): kept out of the
  // adjacency, so ordering and alignment only see adjacent-layer segments.
  bool flat = false;
};

struct LayerGraph {
  std::size_t n = 0;  // caller nodes
  std::size_t count = 0;
  std::size_t layers = 0;
  std::size_t step = 1;
  std::vector<std::size_t> layer;
  std::vector<NodeKind> kind;
  std::vector<double> layer_extent;
  std::vector<double> order_extent;
  std::vector<Segment> segs;
  std::vector<std::size_t> first_seg, last_seg, label_node;  // per caller edge
  std::vector<std::uint8_t> unsplit;                         // per caller edge
  std::vector<std::uint8_t> label_flag;                      // per layer
  std::vector<std::size_t> empty_after;                      // per layer: node-free layers dropped after it
  std::vector<std::size_t> down_off, down;                   // segments by upper node
  std::vector<std::size_t> up_off, up;                       // segments by lower node
  std::vector<std::size_t> layer_off, order, pos;
  std::vector<double> x;
  bool spreading = false;

  std::size_t layer_size(std::size_t l) const { return layer_off[l + 1] - layer_off[l]; }
  void rebuild_positions() {
    for (std::size_t l = 0; l < layers; ++l)
      for (std::size_t i = layer_off[l]; i < layer_off[l + 1]; ++i) pos[order[i]] = i - layer_off[l];
  }
  void rebuild_layer_positions(std::size_t l) {
    for (std::size_t i = layer_off[l]; i < layer_off[l + 1]; ++i) pos[order[i]] = i - layer_off[l];
  }
};

void order_layers(LayerGraph& g, std::span<const LayoutNode> nodes, std::span<const LayoutEdge> edges);

struct LayerPositions {
  std::vector<double> top, bottom, gap;
  double lo = 0;
  double hi = 0;
};

// Spreads the ends on one side of v; `spacing` gets the scaled spacing of
// each spread end from the one before it (in the spreading order).
double spread_ports(LayerGraph& g, std::size_t v, int side, double width, std::vector<double>* spacing);
double port_width_limit(const LayoutNode& node);
// The part of one edge's route that crosses one gap between layers.
struct Piece {
  double start = 0;       // order-axis position where the route enters the gap
  double end = 0;         // and where it leaves it
  std::size_t layer = 0;  // the gap's first layer
  std::size_t end_node = kNone;
  std::size_t edge = 0;
  std::int64_t track = -1;
  std::int64_t group_count = 0;
  double lo() const { return std::min(start, end); }
  double hi() const { return std::max(start, end); }
};

// Tracks of the pieces `ids` (indices into `all`) of one gap; relative mode
// counts each group's tracks from its lowest one. Returns the number of
// tracks.
std::size_t assign_tracks(std::vector<Piece>& all, std::vector<std::size_t> ids, bool relative);

void spread_all_ports(LayerGraph& g, std::span<const LayoutNode> nodes);
void assign_coordinates(LayerGraph& g, const LayeredOptions& options);
void refine_ports(LayerGraph& g, std::span<const LayoutNode> nodes, const LayeredOptions& options);
// Straight runs, channels, layer positions, node outputs, routes and labels.
LayeredSize route_and_place(LayerGraph& g, std::span<LayoutNode> nodes, std::span<LayoutEdge> edges,
                            const LayeredOptions& options);

}  // namespace orvane::layout::layered::detail
