#pragma once
// Routes kept clear of boxes they do not end at: a route piece that runs
// through a box is replaced by a detour round it.
#include <cstddef>
#include <span>
#include <vector>

#include "layout/graph.h"

namespace orvane::layout {

struct ClearBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// How a piece between two points that differ in both coordinates is drawn:
// a smooth curve leaving and entering along the flow flag of its end point,
// a straight line, or anything inside the box the two points span.
enum class PieceShape { Smooth, Straight, Span };

// The part of the segment from (x0, y0) to (x1, y1) inside the box, as the
// parameters t0 < t1 (0 to 1) of its ends; false when none is.
bool clip_segment(double x0, double y0, double x1, double y1, const ClearBox& box, double& t0, double& t1);

// True when the drawn piece from point `a` to point `b` (triples x, y, flow
// flag) enters the box.
bool piece_enters(const double* a, const double* b, const ClearBox& box, PieceShape shape);

// The point at parameter t (0 to 1) of the drawn piece from `a` to `b`.
void piece_point(const double* a, const double* b, double t, PieceShape shape, double& x, double& y);

// Reroutes `points` (triples) round every box that one of its pieces enters,
// `margin` away from it; the first and last points stay. A box that no
// detour clears is left as it is. Returns true when the route changed.
bool route_round_boxes(std::vector<double>& points, std::span<const ClearBox> boxes, double margin,
                       PieceShape shape);

// The box of an ordinary node (clusters and nodes without a finite box give
// none).
bool node_box(const GraphNode& node, ClearBox& box);

}  // namespace orvane::layout
