/*
 * Holds the data passed between the stages of this diagram kind. parse_tree_view produces a
 * TreeViewModel, and render_tree_view reads it without changing it, so the same model can be drawn
 * twice, wide and compact. Icon choice is kept apart from drawing and depends only on a node and
 * an IconSettings.
 */
#pragma once
// The tree view kind: a listing of files and folders, written with
// indentation or with box-drawing prefixes, drawn one row per entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::treeview {

// children holds indexes into TreeViewModel::nodes, in drawing order. An unset icon leaves the
// choice to the settings, while "none" asks for no icon.
struct TreeViewNode {
  std::vector<std::size_t> children;
  std::string name;
  std::optional<std::string> class_name;
  std::optional<std::string> description;
  std::optional<std::string> icon;
  std::int64_t depth = 0;
  std::uint32_t id = 0;
  bool is_file = true;
};

struct TreeViewModel {
  // Must not be empty for rendering, which reads node 0 unconditionally and draws only its
  // descendants.
  std::vector<TreeViewNode> nodes;  // node 0 is the root
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  std::uint32_t node_count = 0;
};

using TreeLineMap = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

struct Normalized {
  std::string text;
  TreeLineMap map;
};
// Nothing to do, the rewritten listing, or an error.
std::expected<std::optional<Normalized>, CompileError> normalize_box_drawing(std::string_view source);
bool is_tree_directive_line(std::string_view line);
bool is_tree_guide_line(std::string_view line);
std::string expand_tabs_to_spaces(std::string_view line);
std::string remap_error_line_numbers(std::string_view message, const TreeLineMap& map);
CompileError treeview_parse_error(std::uint64_t line, std::string_view message);

std::expected<TreeViewModel, CompileError> parse_tree_view(std::string_view source,
                                                           const std::optional<std::string>& front_title);

// The two maps are borrowed from the configuration, which must outlive this object; null means no
// map was given.
struct IconSettings {
  std::string default_icon_pack;
  const util::ConfigValue* extension_icons = nullptr;
  const util::ConfigValue* filename_icons = nullptr;
  bool show_icons = false;
};
std::optional<std::string> resolve_node_icon(const TreeViewNode& node, const IconSettings& settings);
std::string qualify_icon_name(std::string_view name, std::string_view default_pack);

// The renderer rounds both sizes up to whole numbers.
struct TreeViewDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
TreeViewDrawing render_tree_view(const TreeViewModel& model, const util::ConfigValue& config,
                                 const DiagramOptions& options, bool compact);

CompileResult compile_tree_view(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy&);

}  // namespace orvane::diagrams::treeview
