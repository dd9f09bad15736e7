#pragma once
// Edge drawing data: path data from route points (three numbers a point:
// x, y, flow flag), self-loops, end markers, edge labels and cluster title
// placement clear of crossing edges.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/label.h"

namespace orvane::svg {

struct Vec2 {
  double x = 0;
  double y = 0;
};

struct EdgePath {
  std::string d;
  Vec2 end_direction;
  Vec2 end_point;
  Vec2 start_direction;
  Vec2 start_point;
};

EdgePath write_edge_path(const std::vector<double>& points, std::optional<std::string_view> curve,
                         double start_inset, double end_inset, std::optional<double> start_room,
                         std::optional<double> end_room);

struct LabelBox {
  double width = 0;
  double height = 0;
  double x = 0;  // written: centre
  double y = 0;
};
EdgePath self_loop_path(double cx, double cy, double width, double height, bool below, double loop_index,
                        double end_inset, LabelBox& label);

std::string write_marker(std::string_view name, std::string_view fill, double x, double y, double ux,
                         double uy);
std::string write_edge_label(std::string_view id, const text::TextMetrics& label,
                             std::string_view text_attributes, double cx, double cy);

using RouteIndex = std::map<std::int64_t, std::vector<double>>;
std::int64_t route_row_key(double y);
void index_rounded_points(RouteIndex& index, const std::vector<double>& points);
double cluster_title_x(double height, double width, double cx, double cy, const RouteIndex* index,
                       double title_width, double margin);
// True when a route point on the cluster's top border lies within the
// title's half width + 4 of the title centre tx.
bool cluster_title_crossed(const RouteIndex& index, double left, double top, double width, double tx,
                           double title_width);
// A crossed title for the layer above the edges: the text on a band of the
// background and then, innermost last, the fill attributes of every cluster
// it stands in, so the band looks like the cluster around it.
std::string write_cluster_title_band(const text::TextMetrics& title, std::string_view text_attributes,
                                     double cx, double cy, const std::vector<std::string>& fills);
// The fill layers of a cluster `depth` levels deep with the default fill.
std::vector<std::string> default_cluster_fills(std::size_t depth);

}  // namespace orvane::svg
