/*
 * Plain value types that the statement parser fills as it reads and hands back in one
 * FlowchartModel. Class definitions, edges, nodes, subgraphs and tooltips each sit in a vector in
 * order of first appearance, beside a map from id to position in that vector. Operations look an
 * id up in the map, then change the entry in place or append a new one, so vector and map must
 * grow together, and removing or reordering entries would leave stale positions.
 */
#pragma once
// The parsed form of one flowchart or swimlane diagram.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/config_value.h"

namespace orvane::diagrams::flowchart {

// How a label is read: 0 markdown, 1 string, 2 text.
using LabelType = std::uint8_t;
inline constexpr LabelType kMarkdown = 0;
inline constexpr LabelType kString = 1;
inline constexpr LabelType kText = 2;

struct FlowNode {
  std::string id;
  std::optional<std::string> text;
  LabelType label_type = kText;
  std::optional<std::string> shape;
  std::vector<std::string> styles;
  std::vector<std::string> classes;
  std::optional<std::vector<std::pair<std::string, std::string>>> properties;
  std::optional<std::string> icon, form, pos, img, constraint;
  std::optional<double> w, h;
  std::optional<std::string> link, link_target;
};

struct LinkInfo {
  std::string type;
  std::string stroke;
  // Empty when the two halves of a labelled link disagree; see link_kind.
  std::optional<std::int32_t> length;
};

struct FlowEdge {
  std::string id;
  std::string start, end;
  std::string type, stroke;
  std::optional<std::int32_t> length;
  std::string text;
  LabelType label_type = kText;
  std::optional<std::vector<std::string>> styles;
  std::vector<std::string> classes;
  std::optional<util::ConfigValue> interpolate, animate, animation;
};

struct FlowSubgraph {
  std::vector<std::string> classes;
  std::string id;
  std::vector<std::string> members;
  std::string title;
  std::optional<std::string> dir;
  std::optional<std::vector<util::ConfigEntry>> metadata;
  LabelType label_type = kText;
};

struct FlowClassDef {
  std::string id;
  std::vector<std::string> styles;
  std::vector<std::string> text_styles;
};

struct FlowTooltip {
  std::string id;
  std::string text;
};

struct FlowchartModel {
  // Empty means add_edge applies no limit.
  std::optional<std::uint64_t> max_edges;
  bool inherit_dir = false;
  std::vector<FlowClassDef> class_defs;
  std::map<std::string, std::size_t, std::less<>> class_index;
  std::vector<FlowEdge> edges;
  std::map<std::string, std::size_t, std::less<>> edge_index;
  std::vector<FlowNode> nodes;
  std::map<std::string, std::size_t, std::less<>> node_index;
  std::vector<FlowSubgraph> subgraphs;
  std::map<std::string, std::size_t, std::less<>> subgraph_index;
  std::vector<FlowTooltip> tooltips;
  std::map<std::string, std::size_t, std::less<>> tooltip_index;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::vector<std::string>> default_link_style;
  std::optional<std::string> default_interpolate;
  std::optional<std::string> direction;
  std::optional<std::string> title;
  // Ids already listed as members of a closed subgraph; a subgraph that closes later leaves them
  // out.
  std::set<std::string, std::less<>> claimed_nodes;
  // Edges added so far per (start, end) pair, from which add_edge numbers generated ids.
  std::map<std::pair<std::string, std::string>, std::uint64_t> edge_pair_counts;
  // Counts closed subgraphs, with or without an id of their own.
  std::uint64_t subgraph_counter = 0;
};

// The declarations of the named class definitions, in name order, trimmed.
std::vector<std::string> collect_class_declarations(const FlowchartModel& model,
                                                    const std::vector<std::string>& names);

}  // namespace orvane::diagrams::flowchart
