/*
 * Declares the steps that turn flowchart text into an SVG, in the order the data takes: parsing
 * yields a FlowchartModel, the model operations edit it, resolution flattens it to lists of nodes
 * and edges, and rendering yields SVG text, links and a size. The operations take the model by
 * mutable reference, while resolution and rendering take it const. Steps that can fail return
 * std::expected, so callers must test the result before using it. A LaneStrategy passed by pointer
 * is the one hook through which another kind supplies its own layout and lane drawing.
 */
#pragma once
// The flowchart kind: the driver and statement parser that fill the model,
// the model operations, resolution, and the renderer with its swimlane
// hooks.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/flowchart/model.h"
#include "diagrams/kinds.h"
#include "layout/graph.h"
#include "layout/layered.h"
#include "text/label.h"
#include "text/url_policy.h"
#include "util/config_value.h"

namespace orvane::diagrams::flowchart {

CompileResult compile_flowchart(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy& policy);

// On failure the result holds just the error, so no half-filled model reaches the caller.
std::expected<FlowchartModel, CompileError> parse_flowchart(std::string_view source,
                                                            const util::ConfigValue& config,
                                                            const std::optional<std::string>& title,
                                                            std::uint64_t max_edges);

// "}" followed by white space holding a line break: the run up to its last
// line break becomes one "\n".
std::string rewrite_closing_braces(std::string_view source);

// Model operations.
struct NodeUpdate {
  // Every field is optional, which keeps "not given" apart from "given but empty": styles can be
  // absent or hold an empty vector, and the two are different updates.
  std::optional<std::pair<std::string, LabelType>> label;
  std::optional<std::string> shape;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::pair<std::string, std::string>> property;
  std::optional<std::string> shape_data;
};
std::expected<void, CompileError> upsert_node(FlowchartModel& model, const std::string& id,
                                              const NodeUpdate& update);
void add_class_def(FlowchartModel& model, std::string_view ids, const std::vector<std::string>& styles);
void set_class(FlowchartModel& model, std::string_view ids, std::string_view class_name);
std::expected<void, CompileError> set_link_styles(FlowchartModel& model,
                                                  const std::vector<std::string>& positions,
                                                  std::vector<std::string> styles);
std::expected<void, CompileError> set_link_interpolate(FlowchartModel& model,
                                                       const std::vector<std::string>& positions,
                                                       std::string_view name);
// The position arrives as text and the result is an index or an error, so text that names no edge
// has a way to be reported.
std::expected<std::size_t, CompileError> edge_at_position(const FlowchartModel& model,
                                                          std::string_view position);
void set_link(FlowchartModel& model, std::string_view ids, std::string_view url,
              std::optional<std::string_view> target);
void set_tooltip(FlowchartModel& model, std::string_view ids, std::string_view text);
void set_direction(FlowchartModel& model, std::string_view text);
void set_acc_descr(FlowchartModel& model, std::string_view text);

// Arrow type, stroke and length of a closing link (and its start link).
LinkInfo link_kind(std::string_view closing, std::optional<std::string_view> start = std::nullopt);

// Resolution.
struct RenderNode {
  // An unset size is distinct from 0, so test the optional before reading it.
  std::optional<double> height, width;
  std::string classes;
  std::vector<std::string> class_declarations;
  std::vector<std::string> declarations;
  std::string id;
  std::string shape;
  std::optional<std::string> constraint, direction, icon, image, label, href, target, parent, label_position,
      tooltip;
  bool is_cluster = false;
  LabelType label_type = kText;
};

struct RenderEdge {
  std::vector<std::string> class_declarations;
  // The target is declared ahead of the source. Both are strings, so positional initialisation in
  // the wrong order would compile and reverse the edge.
  std::string target, source;
  std::string id;
  std::string label;
  LabelType label_type = kText;
  std::vector<std::string> declarations;
  std::optional<std::string> curve;
  std::optional<std::string> stroke;
  std::optional<std::int32_t> length;
  std::string end_marker, start_marker;
};

struct ResolvedFlowchart {
  std::vector<RenderEdge> edges;
  std::vector<RenderNode> nodes;
};

ResolvedFlowchart resolve_flowchart(const FlowchartModel& model, std::optional<std::string_view> curve);

// Rendering.
struct FlowchartRender {
  std::vector<text::LinkRecord> links;
  std::string svg;
  double height = 0;
  double width = 0;
};

struct LaneSize {
  // Height comes first: LaneSize{40, 200} is 40 high and 200 wide.
  double height = 0;
  double width = 0;
};

// A table of plain function pointers, so an implementation can't capture state and must work from
// its arguments. The pointers have no default initialisers; set each one before use. The kind name
// is a view, and its characters must outlive the table.
struct LaneStrategy {
  LaneSize (*layout)(std::span<layout::GraphNode>, std::span<layout::GraphEdge>, layout::LayoutDirection,
                     const layout::layered::LayeredOptions&, bool narrow);
  void (*after_resolve)(std::vector<RenderNode>&);
  std::string_view kind_name;
  void (*draw_lane)(std::string& out, const layout::GraphNode& lane, const text::TextMetrics& label,
                    std::string_view label_attrs, std::string_view header_attrs, std::string_view classes,
                    std::string_view id, layout::LayoutDirection direction);
};

// The first four members are references and the last is a raw pointer. The context owns none of
// them, so build it for a call and don't keep it longer than the objects it names.
struct RenderContext {
  const FlowchartModel& model;
  const util::ConfigValue& config;
  const DiagramOptions& options;
  const text::UrlPolicy& policy;
  // Null unless the caller supplies a strategy, so test it before calling through it.
  const LaneStrategy* lanes = nullptr;
};

FlowchartRender render_flowchart(const RenderContext& ctx, bool direction_override, bool narrow);
FlowchartRender render_flowchart_fitted(const RenderContext& ctx, bool direction_override);
FlowchartRender render_flowchart_svg(const FlowchartModel& model, const util::ConfigValue& config,
                                     const DiagramOptions& options, const text::UrlPolicy& policy,
                                     const LaneStrategy* lanes);

// The largest marker clearance per node side (key 4 x node + side).
void marker_inset(std::map<std::uint64_t, double>& insets, std::size_t node, std::int32_t side,
                  std::string_view marker);

// The compile result from a rendering.
DiagramOutput to_output(FlowchartRender render, std::string_view kind);

}  // namespace orvane::diagrams::flowchart
