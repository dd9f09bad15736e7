#pragma once
// The XY chart kind: lexer, statement parser, model, scales and renderer.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "text/label.h"
#include "util/config_value.h"

namespace orvane::diagrams::xychart {

enum class XyOrientation : std::uint8_t { vertical, horizontal };
enum class XyPlotKind : std::uint8_t { bar, line };

struct XyXAxis {
  bool linear = false;
  std::vector<std::string> categories;  // band axis
  std::string title;
  double from = 0;  // linear axis, as written
  double to = 0;
};

struct XyPoint {
  std::string x;
  bool has_value = false;
  double value = 0;
};

struct XyPlot {
  XyPlotKind kind = XyPlotKind::bar;
  std::string title;
  std::vector<XyPoint> points;
  std::optional<std::vector<std::string>> point_labels;
};

struct XyChart {
  std::vector<XyPlot> plots;
  std::string y_title;
  double y_max = -std::numeric_limits<double>::infinity();
  double y_min = std::numeric_limits<double>::infinity();
  std::optional<std::string> acc_description;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  XyXAxis x_axis;
  bool x_axis_set = false;
  bool y_range_set = false;
  std::optional<XyOrientation> orientation;
};

// Every plot copies one point per category, so many plots over a long
// category list multiply the input; the total is capped.
struct XyChartLimits {
  std::size_t max_points = 1000000;
};
inline constexpr XyChartLimits kXyChartLimits{};

CompileResult compile_xychart(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&);
std::expected<void, CompileError> parse_xychart(std::string_view source, XyChart& model);
CompileResult render_xychart(const XyChart& model, const util::ConfigValue& config,
                             const DiagramOptions& options);

// Scales: every position is a fraction of the axis length.
struct ValueDomain {
  double max = 0;
  double min = 0;
  bool fixed = false;
};

struct AxisTick {
  text::TextMetrics label;
  double position = 0;
};

// (side, category index, x text) to (negative, positive) sums; a chart
// keys by index on a category axis and by x text on a numeric one.
using StackKey = std::tuple<int, std::size_t, std::string>;
using StackSums = std::map<StackKey, std::pair<double, double>>;

struct DomainInput {
  const XyChart& model;
  const std::vector<int>& sides;
  bool stacked;
  const StackSums& sums;
};

struct XTickContext {
  const XyXAxis& axis;
  const std::vector<text::TextMetrics>& labels;
  bool horizontal = false;
  double max_label_height = 0;
  double max_label_width = 0;
  double band = 1;
  double font_size = 14;
  bool numeric = false;
  std::optional<double> from;
  std::optional<double> to;
  double pad = 0;
};

inline constexpr std::size_t kMaxTicks = 100;

ValueDomain value_domain(int side, std::optional<std::pair<double, double>> explicit_range,
                         const DomainInput& in);
std::vector<AxisTick> linear_ticks(double length, double spacing, double font_size, ValueDomain& domain);
std::vector<AxisTick> x_axis_ticks(double length, const XTickContext& ctx);
std::vector<double> tick_values(double lo, double hi, double step);
double power_of_ten(double n);
// The nice step of a range over count intervals; negative -k means 1/k.
double nice_step(double span, double count);

}  // namespace orvane::diagrams::xychart
