#pragma once
// The Sankey kind: CSV-like rows, the column layout with relaxation and
// the band renderer.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/config_value.h"

namespace orvane::diagrams::sankey {

struct SankeyNode {
  std::string name;
  std::uint32_t index = 0;
};

struct SankeyLink {
  double value = 0;
  std::uint32_t source = 0;
  std::uint32_t target = 0;
};

struct SankeyModel {
  std::vector<SankeyLink> links;
  std::vector<SankeyNode> nodes;
  std::map<std::string, std::uint32_t, std::less<>> node_index;
  std::optional<std::string> title;
};

enum class SankeyAlignment : std::uint8_t { center, justify, left, right };

struct LayoutLink {
  std::uint32_t source = 0;
  std::uint32_t target = 0;
  double value = 0;
  double width = 0;
  double y0 = 0;
  double y1 = 0;
};

struct LayoutNode {
  double height = 0;
  std::uint32_t column = 0;
  double value = 0;
  double x = 0;
  double y = 0;
};

struct SankeySettings {
  double height = 400;
  double node_width = 10;
  double node_padding = 12;
  SankeyAlignment alignment = SankeyAlignment::justify;
  bool show_values = true;
  double label_font = 14;
};

struct SankeyLayout {
  std::vector<LayoutNode> nodes;
  std::vector<LayoutLink> links;
  double node_width = 10;
};

// Both passes of the relaxation and the scale search run a fixed number of
// steps, so the layout costs a bounded number of sweeps over the links.
inline constexpr int kRelaxPasses = 6;
inline constexpr int kScaleSteps = 40;

CompileResult compile_sankey(const CompileContext& ctx, const DiagramOptions& options,
                             const text::UrlPolicy&);

// The text after trimming and joining line breaks, as the lexer sees it.
std::string prepare_sankey_text(std::string_view source);
std::expected<SankeyModel, CompileError> parse_sankey(std::string_view prepared);
std::uint32_t find_or_create_node(SankeyModel& model, std::string_view name);

SankeySettings read_sankey_settings(const util::ConfigValue* section, const DiagramOptions& options);
std::expected<SankeyLayout, CompileError> layout_sankey(const SankeyModel& model,
                                                        const SankeySettings& settings, double width);
CompileResult render_sankey(const SankeyModel& model, const util::ConfigValue* section,
                            const DiagramOptions& options, double width);

}  // namespace orvane::diagrams::sankey
