/*
 * Declares the chart model that parse_pie fills and render_pie draws, with compile_pie running
 * both by way of render_pie_fitted.
 */
#pragma once
// The pie chart kind: grammar, model and renderer.
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/config_value.h"

namespace orvane::diagrams::pie {

struct PieSlice {
  std::string label;
  double value = 0;
};

struct PieChart {
  // From parse_pie these are in source order with unique labels and no negative values. The order
  // sets both the angles and the colours.
  std::vector<PieSlice> slices;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  // Adds the value to the legend text, as in "Cats [5]"; the percentages on the slices are drawn
  // either way.
  bool show_data = false;
};

CompileResult compile_pie(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&);

std::expected<PieChart, CompileError> parse_pie(std::string_view source,
                                                const std::optional<std::string>& front_title);

// The radius is that of the pie alone, without room for labels outside it. Compact moves a left or
// right legend below.
DiagramOutput render_pie(double radius, const PieChart& chart, const util::ConfigValue& config,
                         const DiagramOptions& options, bool compact);
DiagramOutput render_pie_fitted(const PieChart& chart, const util::ConfigValue& config,
                                const DiagramOptions& options);

// Appends an arc command without its end point, which the caller must write next.
void write_arc_segment(std::string& path, double radius, bool large, bool sweep);
void write_circle_path(std::string& path, double radius, bool sweep);

CompileError pie_negative_value_error(std::string_view label, double value);

}  // namespace orvane::diagrams::pie
