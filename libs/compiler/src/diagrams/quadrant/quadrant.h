/*
 * Declares the data that parsing fills and drawing reads, with the entry points that link them:
 * compile_quadrant runs parse_quadrant and then passes the same model to render_quadrant.
 */
#pragma once
// The quadrant chart kind: scanner, statement parser, model and renderer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/config_value.h"

namespace orvane::diagrams::quadrant {

struct QuadrantText {
  std::string text;
  bool markdown = false;
};

// An unset field falls back to the point's class and then to the chart's default.
struct PointStyle {
  std::optional<double> radius;
  std::optional<std::string> color;
  std::optional<std::string> stroke_color;
  std::optional<std::string> stroke_width;
};

struct PointClass {
  std::string name;
  PointStyle style;
};

struct QuadrantPoint {
  QuadrantText name;
  // A name that matches no PointClass changes no style.
  std::string class_name;
  PointStyle style;
  // Drawn only when both lie from 0 to 1, with y growing upwards.
  double x = 0;
  double y = 0;
};

struct QuadrantModel {
  std::vector<PointClass> classes;
  std::vector<QuadrantPoint> points;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  // Index 0 is quadrant 1 at the top right; the others follow anticlockwise.
  std::array<std::optional<QuadrantText>, 4> quadrant_texts;
  std::optional<std::string> title;
  std::optional<QuadrantText> x_axis_left;
  std::optional<QuadrantText> x_axis_right;
  std::optional<QuadrantText> y_axis_bottom;
  std::optional<QuadrantText> y_axis_top;
};

// Above this many drawn points labels are placed without overlap tests.
inline constexpr std::size_t kPlacedLabelLimit = 300;

CompileResult compile_quadrant(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&);

// On failure the model keeps what earlier statements wrote.
std::expected<void, CompileError> parse_quadrant(std::string_view source, QuadrantModel& model);
std::expected<PointStyle, CompileError> parse_point_styles(const std::vector<std::string>& items);

DiagramOutput render_quadrant(const QuadrantModel& model, const DiagramOptions& options,
                              const util::ConfigValue& config);

}  // namespace orvane::diagrams::quadrant
