/*
 * Declares the data types and entry points that carry a Wardley map from source text to SVG.
 * parse_wardley_statements turns the text into WardleyStatements, grouped by statement kind, and
 * build_wardley_map turns those and an optional front matter title into a WardleyMap, the form
 * render_wardley takes. parse_wardley goes from source and title to the map in one call. Both
 * parse steps and the build step return std::expected, so a caller must test the result before
 * reading it.
 */
#pragma once
// The Wardley map kind: anchors and components placed by visibility and
// evolution, with pipelines, links, evolve trends, notes, annotations and
// accelerators.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/lexer.h"

namespace orvane::diagrams::wardley {

const std::vector<util::TokenRule>& wardley_token_rules();

struct LabelOffsets {
  double x = 0;
  double y = 0;
  bool minus_x = false;
  bool minus_y = false;
};

// The default position of 0 could also be a given one, so has_position is what tells the two
// apart.
struct Stage {
  bool has_position = false;
  double position = 0;
  std::string name;
  std::optional<std::string> second_name;
};

struct PlacedName {
  std::string name;
  double visibility = 0;
  double evolution = 0;
};

struct ComponentStatement {
  std::string name;
  std::optional<std::string> strategy;
  std::optional<LabelOffsets> label;
  double visibility = 0;
  double evolution = 0;
  bool inertia = false;
};

struct PipelineMember {
  std::string name;
  std::optional<LabelOffsets> label;
  double evolution = 0;
};

struct PipelineStatement {
  std::string name;
  std::vector<PipelineMember> members;
};

struct AnnotationStatement {
  std::string text;
  double number = 0;
  double visibility = 0;
  double evolution = 0;
};

struct LinkStatement {
  std::string from;
  std::string to;
  std::optional<std::string> arrow;
  std::optional<std::string> from_port;
  std::optional<std::string> to_port;
  std::optional<std::string> label;
};

// Grouping by kind keeps no order between statements of different kinds. Several annotations boxes
// can be held here while WardleyMap has room for one, so the build step has to settle on a single
// box.
struct WardleyStatements {
  std::optional<std::pair<double, double>> size;
  std::optional<std::vector<Stage>> evolution;
  std::vector<PlacedName> anchors;
  std::vector<ComponentStatement> components;
  std::vector<std::pair<std::string, double>> evolves;
  std::vector<PipelineStatement> pipelines;
  std::vector<PlacedName> notes;
  // The pair order is the reverse of WardleyMap::annotations_box and Annotation::points, which put
  // evolution first. Both are plain pairs of double, so a copy without a swap would compile and
  // mirror the position.
  std::vector<std::pair<double, double>> annotations_boxes;  // visibility, evolution
  std::vector<AnnotationStatement> annotations;
  std::vector<PlacedName> accelerators;
  std::vector<PlacedName> deaccelerators;
  std::vector<LinkStatement> links;
  std::optional<std::string> title;
  std::optional<std::string> acc_title;
  std::optional<std::string> acc_descr;
};

// The values are not bit flags: Both is 0, and Source combined with Target gives 3, which is no
// enumerator. Compare against the names.
enum class ArrowEnds : std::uint8_t { Both = 0, Source = 1, Target = 2, None = 255 };

struct WardleyComponent {
  std::optional<double> label_dx;
  std::optional<double> label_dy;
  std::string id;
  std::string label;
  std::optional<std::string> decorator;
  std::string kind;
  double evolution = 0;
  double visibility = 0;
  bool in_pipeline = false;
  bool pipeline_parent = false;
  // The default of 2 differs from both values a bool converts to, so the bool of
  // ComponentStatement stored straight into this field could never produce it.
  std::uint8_t inertia = 2;
};

struct WardleyLink {
  std::string from;
  std::string to;
  std::optional<std::string> label;
  bool dashed = false;
  ArrowEnds arrow = ArrowEnds::None;
};

struct Annotation {
  std::vector<std::pair<double, double>> points;  // evolution, visibility
  std::string text;
  double number = 0;
};

struct Note {
  std::string text;
  double evolution = 0;
  double visibility = 0;
};

struct Accelerator {
  std::string name;
  double evolution = 0;
  double visibility = 0;
};

struct Trend {
  std::string component;
  double evolution = 0;
  double visibility = 0;
};

// Parent and members are strings rather than pointers or indexes, so the component vector can grow
// or be reordered without breaking a pipeline.
struct Pipeline {
  std::vector<std::string> members;
  std::string parent;
};

struct WardleyMap {
  std::optional<std::pair<double, double>> annotations_box;  // evolution, visibility
  std::optional<std::pair<double, double>> size;
  std::vector<Accelerator> accelerators;
  std::vector<Annotation> annotations;
  std::vector<Accelerator> deaccelerators;
  std::vector<WardleyLink> links;
  std::vector<WardleyComponent> components;
  std::vector<Note> notes;
  std::vector<Pipeline> pipelines;
  std::vector<Trend> trends;
  std::optional<std::vector<double>> stage_boundaries;
  std::optional<std::vector<std::string>> stage_names;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
};

// The statements own their strings, so the result does not depend on the source view staying
// alive.
std::expected<WardleyStatements, CompileError> parse_wardley_statements(std::string_view source);
std::expected<WardleyMap, CompileError> build_wardley_map(
    const WardleyStatements& statements, const std::optional<std::string>& front_matter_title);
std::expected<WardleyMap, CompileError> parse_wardley(std::string_view source,
                                                      const std::optional<std::string>& front_matter_title);

double wardley_dimension(const util::ConfigValue& config, bool given, std::string_view key, double value,
                         double fallback);

struct WardleyRender {
  std::string svg;
  double width = 0;
  double height = 0;
};
WardleyRender render_wardley(const WardleyMap& map, const util::ConfigValue& config,
                             const DiagramOptions& options, bool narrow, double plot_width,
                             double reference_width);

CompileResult compile_wardley(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&);

}  // namespace orvane::diagrams::wardley
