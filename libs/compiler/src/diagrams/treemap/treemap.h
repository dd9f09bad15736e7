#pragma once
// The treemap kind: grammar into an index-based node tree, squarified
// layout, value format and renderer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/config_value.h"

namespace orvane::diagrams::treemap {

struct TreemapClass {
  std::string name;
  std::vector<std::string> declarations;
};

// Nodes live in the model's arena; children are indices into it.
struct TreemapNode {
  std::optional<double> value;  // present exactly for leaves
  std::string name;
  std::optional<std::vector<std::size_t>> children;  // present exactly for sections
  std::optional<std::string> class_name;
  std::optional<std::vector<std::string>> styles;
};

struct TreemapModel {
  std::vector<TreemapClass> classes;
  std::vector<TreemapNode> nodes;
  std::vector<std::size_t> roots;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
};

CompileResult compile_treemap(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&);

std::expected<TreemapModel, CompileError> parse_treemap(std::string_view source,
                                                        const std::optional<std::string>& front_title);

struct TreemapCell {
  std::optional<std::size_t> parent;
  std::vector<std::size_t> children;
  std::size_t node;  // index into the model's nodes
  std::size_t series_index = 0;
  double value = 0;
  double x = 0, y = 0, width = 0, height = 0;
};

struct TreemapLayout {
  std::vector<TreemapCell> cells;
  std::vector<std::size_t> order;  // cells to draw
};

// `header_band`, when given, is the height of a section's header band once
// its box is known (28 otherwise).
TreemapLayout layout_treemap(const TreemapModel& model, double width, double height, double gap,
                             const std::function<double(const TreemapCell&)>& header_band = {});

DiagramOutput render_treemap(const TreemapModel& model, const util::ConfigValue& config,
                             const DiagramOptions& options);

struct ValueFormat {
  bool has_precision = false;
  unsigned precision = 0;
  std::optional<char> type_char;
  bool group = false;
  bool currency = false;
  bool plus_sign = false;
  bool trim = false;
};

std::optional<ValueFormat> parse_value_format(std::string_view spec);
std::string format_treemap_value(double value, const ValueFormat& format);

// ECMAScript toFixed for a number that is not negative.
std::string to_fixed_text(double a, unsigned p);

void write_text_element(std::string_view x_text, std::string_view extra, std::string& out,
                        std::string_view class_attr, double y, double font_size, std::string_view text);

}  // namespace orvane::diagrams::treemap
