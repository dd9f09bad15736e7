/*
 * Declares the model that parse_radar fills and the render functions read, with compile_radar
 * running both steps.
 */
#pragma once
// The radar chart kind: grammar, model and renderer.
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/config_value.h"

namespace orvane::diagrams::radar {

// label is the text drawn, while name is what reference entries are matched against and what goes
// into data-id.
struct RadarAxis {
  std::string label;
  std::string name;
};

// values follow the order of RadarChart::axes; the renderer skips a curve whose count differs from
// the axes.
struct RadarCurve {
  std::vector<double> values;
  std::string label;
  std::string name;
};

struct RadarChart {
  // When empty, the renderer uses the largest curve value.
  std::optional<double> max;
  // Any value other than "circle" draws polygon rings and straight-edged curves.
  std::string graticule = "circle";
  double min = 0;
  double ticks = 5;
  bool show_legend = true;
  std::vector<RadarAxis> axes;
  std::vector<RadarCurve> curves;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
};

CompileResult compile_radar(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&);

std::expected<RadarChart, CompileError> parse_radar(std::string_view source,
                                                    const std::optional<std::string>& front_title);

// compact puts the legend below the chart instead of to its right.
DiagramOutput render_radar(double W, double H, const RadarChart& chart, const util::ConfigValue& config,
                           const DiagramOptions& options, bool compact);
DiagramOutput render_radar_fitted(double W, double H, const RadarChart& chart,
                                  const util::ConfigValue& config, const DiagramOptions& options);

}  // namespace orvane::diagrams::radar
