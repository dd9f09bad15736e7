#pragma once
// The node and edge records that renderers hand to the lane and compound
// layouts; both layouts write the same outputs into them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::layout {

// 0 bottom to top, 1 left to right, 2 right to left, 3 top to bottom.
using LayoutDirection = std::uint8_t;
inline constexpr LayoutDirection kBottomToTop = 0;
inline constexpr LayoutDirection kLeftToRight = 1;
inline constexpr LayoutDirection kRightToLeft = 2;
inline constexpr LayoutDirection kTopToBottom = 3;
inline constexpr LayoutDirection kInherit = 0xFF;

inline bool is_horizontal(LayoutDirection d) { return d == kLeftToRight || d == kRightToLeft; }

struct GraphNode {
  double height = 0;
  double min_width = 0;
  double pad_bottom = 0;
  double pad_side = 0;
  double pad_top = 0;
  double order_key = 0;
  double port_width = 0;
  double width = 0;
  double x = 0;
  double y = 0;
  std::int32_t parent = -1;
  LayoutDirection direction = kInherit;
  std::uint8_t is_cluster = 0;
};

struct GraphEdge {
  std::vector<double> points;  // x, y, flow flag per point
  std::size_t target = 0;
  double label_height = 0;
  double label_width = 0;  // > 0: the edge has a label
  double label_x = 0;
  double label_y = 0;
  std::size_t source = 0;
  std::uint32_t min_length = 1;
};

}  // namespace orvane::layout
