/*
 * Declares the writers that return SVG markup as owned strings, beside the geometry queries that
 * go with them. Sizing, drawing, boundary and anchor calls each take the shape by name, so one
 * node has to use the same name in all of them, or its edges and its outline will not agree.
 */
#pragma once
// Node outlines drawn centred on the origin, shape-name lookups, sizes that
// fit a label, and where edges meet the drawn outline.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::svg {

std::string write_node_shape(std::string_view name, std::string_view fill_attrs, std::string_view line_attrs,
                             double w, double h);
// The result may hold nothing, so test it before use. A found value is a view, not an owned
// string.
std::optional<std::string_view> node_kind_for_shape(std::string_view name);
std::string_view default_shape_name(std::string_view name);

// Element writers shared by several shapes.
std::string write_rect_element(std::string_view attrs, std::string_view extra, double w, double h);
std::string write_rect_with_path(std::string_view fill_attrs, std::string_view path,
                                 std::string_view line_attrs, double w, double h);
std::string write_path_element(std::string_view path, std::string_view attrs);
std::string write_polygon(const std::vector<double>& points, std::string_view attrs);
std::string write_circle_element(std::string_view attrs, double r);
std::string write_document_shape(std::string_view attrs, double w, double h);
std::string write_brace_path(std::string_view line_attrs, double x, double h, double direction);
std::string ellipse_arc_fragment(double a, double b, double y);

struct ShapeSize {
  double label_dy = 0;
  double height = 0;
  double width = 0;
};

// Numbered clockwise from the top, so (side + 2) % 4 is the opposite side: Right 1 gives Left 3.
enum class BoxSide : std::uint8_t { Top = 0, Right = 1, Bottom = 2, Left = 3 };

// The node box a layout assigned (centre x, y).
struct NodeBox {
  // Height stands before width here and in ShapeSize, while the functions take width first; watch
  // the order in positional initialisers.
  double height = 0;
  double width = 0;
  double x = 0;
  double y = 0;
  std::uint8_t is_cluster = 0;
};

ShapeSize shape_size_for_label(std::string_view name, double label_width, double label_height);
double shape_boundary_point(std::string_view name, BoxSide side, double w, double h, double t);
// Returns nothing: the result goes into the caller's points, which are taken by mutable reference.
void shape_anchor_point(std::vector<double>& points, std::size_t index, std::string_view name,
                        const NodeBox& box, double shape_width, double shape_height);

struct TitledBox {
  std::string svg;
  double height = 0;
  double width = 0;
};
TitledBox write_title_text(std::string_view title, double font_size, double padding, std::string body,
                           double box_width, double box_height);

}  // namespace orvane::svg
