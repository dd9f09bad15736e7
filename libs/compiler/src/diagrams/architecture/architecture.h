/*
 * Defines the model that the parser fills and the renderer reads, along with the entry points for
 * both steps. Edges, parents and alignments refer to elements by id, and node_index turns the id
 * of a node into its position in nodes. Rendering takes the model as const, so one parsed model
 * can be drawn more than once.
 */
#pragma once
// The architecture kind: groups, services with icons, junctions and edges
// that attach to named sides, laid out on a cell grid.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::architecture {

struct ArchGroup {
  std::string id;
  std::optional<std::string> icon, parent, title;
};

// The parser sets at most one of icon and icon_text, and for a junction it sets neither of them
// nor a title.
struct ArchNode {
  std::string id;
  std::optional<std::string> icon, icon_text, parent, title;
  bool is_service = true;
};

enum class EdgeSide : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct ArchEdge {
  std::string source_id, target_id;
  std::optional<std::string> label;
  bool source_group = false, target_group = false;
  bool source_arrow = false, target_arrow = false;
  EdgeSide source_side = EdgeSide::Right, target_side = EdgeSide::Left;
};

struct ArchAlignment {
  std::vector<std::string> member_ids;
  bool is_row = true;
};

struct ArchitectureModel {
  std::vector<ArchEdge> edges;
  std::vector<ArchGroup> groups;
  std::vector<ArchAlignment> alignments;
  std::vector<ArchNode> nodes;
  std::optional<std::string> acc_descr, acc_title, title;
  // Positions in nodes, valid only while that vector keeps its order.
  std::map<std::string, std::size_t, std::less<>> node_index;
  // Holds group and node ids together, so the two cannot share an id; the value is true for a
  // node.
  std::map<std::string, bool, std::less<>> registry;
};

std::expected<ArchitectureModel, CompileError> parse_architecture(
    std::string_view source, const std::optional<std::string>& front_title);
std::string bracket_title_text(std::string_view token);

struct RenderedArchitecture {
  std::string svg;
  double width = 0;
  double height = 0;
};
RenderedArchitecture render_architecture(const ArchitectureModel& model, const util::ConfigValue& config,
                                         const DiagramOptions& options, bool narrow);

CompileResult compile_architecture(const CompileContext& ctx, const DiagramOptions& options,
                                   const text::UrlPolicy&);

}  // namespace orvane::diagrams::architecture
