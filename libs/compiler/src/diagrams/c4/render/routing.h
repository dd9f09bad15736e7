#pragma once
// Geometry of C4 relation routes: box outlines, where a segment meets one,
// candidate positions and costs of orthogonal routes, and the rounded path
// text of the route that was chosen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::diagrams::c4 {

// 0 cylinder, 1 queue, 2 person, 3 box; 255 names no outline.
using ShapeOutline = std::uint8_t;

struct PlacedBox {
  double height = 0, width = 0, x = 0, y = 0;
  ShapeOutline outline = 3;
};

// Segment records (coordinate, low, high), stored flat.
struct RouteLanes {
  std::vector<double> vertical_near;    // boundary edges, x over a y range
  std::vector<double> horizontal_near;  // boundary edges, y over an x range
  std::vector<double> horizontal_routes;
  std::vector<double> vertical_routes;
};

struct BestRoute {
  std::vector<double> points;
  double cost = 0;
  double axis[2] = {0, 0};
  std::uint8_t orientation = 0;
};

struct RoutePath {
  std::string d;
  std::vector<double> points;
  double end_dir_x = 0, end_dir_y = 0;
  double end_x = 0, end_y = 0;
  double label_a = 0, label_b = 0, label_zero = 0, label_c = 0;
  double start_dir_x = 0, start_dir_y = 0;
  double start_x = 0, start_y = 0;
  double second_x = 0, third_x = 0, second_y = 0, third_y = 0;
};

struct LabelValues {
  double shift_limit = 0, normal_x = 0, wrap_width = 0;
};

ShapeOutline shape_code_from_name(std::string_view text);

// The midpoint of a and b without overflow near the largest doubles.
double safe_midpoint(double a, double b);

// Parameter in [0, 1] of the first point of the segment on or inside the
// outline, +infinity when the segment never touches it.
double segment_shape_entry(const PlacedBox& box, double x0, double y0, double x1, double y1);

std::vector<double> port_candidates(double a, double b);

bool polyline_hits_rect(const std::vector<double>& points, double left, double top, double right,
                        double bottom);

// Number of proper crossings of the route's segments with accepted routes.
std::size_t count_route_crossings(const std::vector<double>& points, const RouteLanes& lanes);

bool consider_route(std::optional<BestRoute>& best, std::vector<double>&& candidate, std::uint8_t orientation,
                    const double (&axis)[2], const std::vector<PlacedBox>& boxes,
                    const std::vector<std::size_t>& obstacles, const RouteLanes& lanes, std::size_t from,
                    std::size_t to);

RoutePath route_path_data(std::vector<double>&& points, double start_inset, double end_inset,
                          const LabelValues& label);

}  // namespace orvane::diagrams::c4
