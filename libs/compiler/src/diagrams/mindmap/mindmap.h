/*
 * Holds the mindmap tree as a flat vector whose nodes name their children by index. Parsing fills
 * the model through the add and decorate functions, and rendering reads it without changing it.
 * The root is at index 0.
 */
#pragma once
// The mindmap kind: one root, branches to both sides in their own colours,
// or an indented outline on narrow pages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::mindmap {

struct MindmapNode {
  // Empty on the root; other nodes carry the number of their branch, which picks its colour.
  std::optional<std::uint32_t> section;
  std::vector<std::size_t> children;
  std::string text;
  std::string id;
  std::optional<std::string> cls;
  std::optional<std::string> icon;
  std::size_t index = 0;
  // Relative to the first node's level, so the root has 0 and the others more.
  std::int64_t level = 0;
  bool root = false;
  std::uint8_t type = 0;
};

struct MindmapModel {
  std::vector<MindmapNode> nodes;
  // Indices of the path from the root to the node added last, searched for the next node's parent.
  std::vector<std::size_t> stack;
  // Once set, adding and decorating do nothing.
  std::optional<CompileError> error;
  std::int64_t base_level = 0;
  std::optional<std::string> title;
};

// Node type from the delimiters (0 default, 1 rounded, 2 rect, 3 circle,
// 4 cloud, 5 bang, 6 hex).
std::uint8_t mindmap_node_type(const std::optional<std::string>& start,
                               const std::optional<std::string>& end);
void mindmap_add_node(MindmapModel& model, std::uint64_t level, std::string id, std::string text,
                      std::uint8_t type);
void mindmap_decorate_node(MindmapModel& model, std::optional<std::string_view> cls,
                           std::optional<std::string_view> icon);

std::expected<MindmapModel, CompileError> parse_mindmap(std::string_view source,
                                                        const std::optional<std::string>& front_title);

// Width and height are rounded up to whole numbers and include padding and title.
struct MindmapDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
MindmapDrawing render_mindmap(const MindmapModel& model, const util::ConfigValue& config,
                              const DiagramOptions& options, bool narrow);

CompileResult compile_mindmap(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&);

}  // namespace orvane::diagrams::mindmap
