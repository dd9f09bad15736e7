/*
 * Holds the two models of this kind and the functions that lead from one to the other.
 * parse_agentflow gives a Graph, the model as read; check_agentflow_graph turns it into a Diagram,
 * the model as drawn, and records its corrections in the Graph. render_agentflow takes both, so
 * the Graph has to live until drawing is done. Ids are plain strings that tie vertices, groups and
 * edges together, and several fields are views whose text must outlive the model.
 */
#pragma once
// The agent-flow kind: a flowchart-like notation with flow, global and
// connector blocks and node kinds chosen through metadata shapes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "diagrams/shared/flow_tokens.h"
#include "text/url_policy.h"
#include "util/config_value.h"

namespace orvane::diagrams::agentflow {

using Tok = shared::FlowTok;
using shared::token_name;

// The text is a view, so whatever it points into, the source or a string in Tokens::owned, must
// outlive the token.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;
  std::size_t start = 0;
  std::size_t end = 0;
};

struct Tokens {
  std::vector<Token> tokens;
  // A deque because adding at its end leaves earlier strings where they are, so views into them
  // stay valid. In a vector, growth would move the strings and break views of short ones. A copied
  // Tokens would still view the first one's strings.
  std::deque<std::string> owned;  // shape-data texts that were rewritten
};

Tokens tokenize_agentflow(std::string_view source);

// Model as read.
struct Vertex {
  std::vector<std::string> classes;
  std::string id;
  std::vector<std::string> styles;
  std::optional<std::string> link, link_target;
  std::optional<util::ConfigValue> metadata;  // an object
  std::optional<std::vector<std::pair<std::string, std::string>>> props;
  std::optional<std::string> text;
  // Absent is a case of its own: the check draws such a vertex as a plain box and gives it the
  // kind "task" unless it is a connector.
  std::optional<std::string> shape;
  bool is_connector = false;
  std::uint8_t label_type = 2;
};

struct Edge {
  std::vector<std::string> classes;
  std::string start_id, end_id, id;
  bool user_id = false;
  std::string text;
  std::uint8_t label_type = 2;
  std::optional<std::int32_t> length;
  // Views, not copies: they need text that lives at least as long as the edge. The stroke view is
  // also handed on to the drawn Link.
  std::string_view link_type, stroke;
  std::optional<util::ConfigValue> metadata, animate, animation, curve;
  std::optional<std::vector<std::string>> style;
};

struct Group {
  std::vector<std::string> classes;
  std::string id;
  // Ids of vertices or of other groups. Nothing in this type stops two groups from listing each
  // other; check_agentflow_graph resolves that.
  std::vector<std::string> members;
  std::string title;
  std::optional<std::string> direction;
  std::optional<util::ConfigValue> metadata;
  std::uint8_t label_type = 0;
};

struct ClassDef {
  std::string id;
  std::vector<std::string> styles, text_styles;
};

// A correction the checks made (reported as a compile issue).
struct Finding {
  std::string code;
  std::string level;
  std::string message;
  std::string subject;
};

// A list in order of insertion with a lookup from id to position. Whoever adds an item must add
// its index entry too, and removing or reordering items makes the stored positions wrong. Pointers
// from find may dangle once items grows.
template <class T>
struct Keyed {
  std::vector<T> items;
  std::map<std::string, std::size_t, std::less<>> index;
  T* find(std::string_view key) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &items[it->second];
  }
  const T* find(std::string_view key) const {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &items[it->second];
  }
};

// Class names copied into drawn elements: more stops the copying.
inline constexpr std::size_t kStyleCopyBudget = 4000000;

struct Graph {
  std::uint64_t max_edges = 5000;
  std::optional<std::string> config_direction;
  std::uint32_t line_offset = 0;
  bool inherit_dir = false;
  Keyed<ClassDef> class_defs;
  std::vector<std::string> connector_ids;
  std::set<std::string, std::less<>> connector_set;
  Keyed<Edge> edges;
  std::map<std::pair<std::string, std::string>, std::uint64_t> edge_pair_counts;
  Keyed<Vertex> vertices;
  Keyed<Group> groups;
  std::set<std::string, std::less<>> global_ids, grouped_ids;
  std::map<std::string, std::string, std::less<>> tooltips;
  std::optional<std::string> title, acc_title, acc_descr;
  std::optional<std::vector<std::string>> default_link_style;
  std::optional<std::string> default_interpolate;
  std::optional<std::string> direction;
  std::uint64_t group_counter = 0;
  // Besides being filled here, this is the one part of the graph that check_agentflow_graph
  // changes.
  std::vector<Finding> findings;
};

// Model as drawn.
struct Node {
  std::string class_text;
  std::vector<std::string> class_styles, styles;
  std::string id, shape;
  std::optional<std::string> direction, text, link, link_target, parent, tooltip;
  // The check sets this for groups and collapsed groups and leaves it empty for other nodes.
  std::optional<std::uint32_t> color_index;
  // Views one of the string literals in the check, so it needs no owner. Groups, open or
  // collapsed, have none.
  std::optional<std::string_view> kind;
  bool is_group = false;
  std::uint8_t label_type = 2;
};

struct Link {
  std::vector<std::string> class_styles, styles;
  std::string source, target, id, text;
  std::uint8_t label_type = 2;
  std::optional<std::int32_t> length;
  std::optional<std::string> curve;
  std::string_view arrow_end, stroke;
};

struct Diagram {
  std::vector<Link> links;
  // Groups come first, last declared first, then vertices in the order of the graph.
  std::vector<Node> nodes;
};

struct LinkShape {
  std::string_view type, stroke;
  std::optional<std::int32_t> length;
};
LinkShape read_link_shape(std::string_view link, std::optional<std::string_view> start = std::nullopt);
void set_direction(Graph& g, std::string_view text);

struct VertexArgs {
  std::optional<std::pair<std::string, std::uint8_t>> label;
  std::optional<std::string> shape;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::pair<std::string, std::string>> prop;
  std::optional<std::string> shape_data;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> position;  // line, column (0-based)
};
std::expected<void, CompileError> add_vertex(Graph& g, const std::string& id, const VertexArgs& args);

std::expected<Graph, CompileError> parse_agentflow(std::string_view source, const util::ConfigValue& config,
                                                   const std::optional<std::string>& title,
                                                   std::uint32_t line_offset, std::uint64_t max_edges,
                                                   std::optional<std::string>* curve);

std::optional<std::uint32_t> agentflow_node_kind(std::string_view name);
// Takes a complete graph: a group or edge added later would not be reflected in the Diagram.
// `curve` is the last fallback for links that bring no curve of their own.
Diagram check_agentflow_graph(Graph& g, const std::optional<std::string>& curve);

// Where a node was drawn (its layout box, centre and size).
struct PlacedBox {
  std::string id;
  double x = 0, y = 0, width = 0, height = 0;
  bool cluster = false;
};

struct RenderResult {
  std::vector<text::LinkRecord> links;
  std::vector<PlacedBox> boxes;
  std::string svg;
  double height = 0;
  double width = 0;
};
RenderResult render_agentflow(const Graph& g, const Diagram& d, const util::ConfigValue& config,
                              const DiagramOptions& options, const text::UrlPolicy& policy,
                              bool force_top_to_bottom);

CompileResult compile_agentflow(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::agentflow
