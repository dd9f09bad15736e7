// The model resolved for drawing: collapsed subgraphs applied, shapes,
// classes, style declarations, markers and edge ids chosen.
#include <map>
#include <set>

#include "diagrams/flowchart/flowchart.h"
#include "diagrams/shared/node_metadata.h"
#include "util/js_number.h"

namespace orvane::diagrams::flowchart {
namespace {

// Puts one space between entries and none at the ends; an empty list gives an empty string.
std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out.push_back(' ');
    out += v[i];
  }
  return out;
}

// A subgraph without metadata counts as expanded.
bool collapsed(const FlowSubgraph& sg) { return sg.metadata && shared::is_view_collapsed(*sg.metadata); }

// Follows JavaScript truthiness: arrays and objects count even when empty, while false, null,
// zero, NaN and the empty string do not. The string "0" does count, as it is not empty.
bool interpolate_counts(const util::ConfigValue& v) {
  switch (v.tag) {
    case util::ConfigValue::Tag::array:
    case util::ConfigValue::Tag::object:
      return true;
    case util::ConfigValue::Tag::boolean:
      return v.boolean;
    case util::ConfigValue::Tag::number:
      // NaN is the one number that differs from itself, so the second test rejects it.
      return v.number != 0 && v.number == v.number;
    case util::ConfigValue::Tag::string:
      return !v.string.empty();
    case util::ConfigValue::Tag::null:
      return false;
  }
  return false;
}

}  // namespace

// Runs in a fixed order: the redirect map is filled first, because node output, parents and edge
// ends all read it. Subgraphs are then emitted before plain nodes, so that a node sharing a
// subgraph's id is merged into it, and edges come last.
ResolvedFlowchart resolve_flowchart(const FlowchartModel& model, std::optional<std::string_view> curve) {
  // An empty curve is treated as not given, so it cannot set an edge's curve further down.
  if (curve && curve->empty()) curve.reset();
  ResolvedFlowchart out;
  const auto& sgs = model.subgraphs;
  // Index of the subgraph that directly lists this one, empty at top level. If several list it,
  // the one with the highest index is kept.
  std::vector<std::optional<std::size_t>> container(sgs.size());
  for (std::size_t i = 0; i < sgs.size(); ++i)
    for (const auto& m : sgs[i].members)
      if (auto it = model.subgraph_index.find(m); it != model.subgraph_index.end()) container[it->second] = i;

  // Maps an id swallowed by a collapsed subgraph to the id of the group drawn in its place. Being
  // a key here is what makes an id hidden.
  std::map<std::string, std::string, std::less<>> redirect;
  std::vector<std::optional<std::size_t>> root_of(sgs.size());
  for (std::size_t s = 0; s < sgs.size(); ++s) {
    if (!collapsed(sgs[s])) continue;
    std::size_t r = s;
    if (root_of[s]) {
      r = *root_of[s];
    } else {
      std::vector<std::size_t> chain{s};
      std::set<std::size_t> on_chain{s};
      // Climbs from s through its containers. The set insert fails on a repeated index, which ends
      // the loop if subgraphs contain each other in a ring.
      for (auto up = container[s]; up && on_chain.insert(*up).second; up = container[*up])
        chain.push_back(*up);
      // Searches from the outside in, so the outermost collapsed group wins. With A holding B
      // holding C, and A and C collapsed, C resolves to A even though B is expanded.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (collapsed(sgs[*it])) {
          r = *it;
          break;
        }
      root_of[s] = r;
    }
    const std::string& rid = sgs[r].id;
    if (s != r) redirect[sgs[s].id] = rid;
    // The group that stays visible must not redirect to itself, or it would be hidden too.
    for (const auto& m : sgs[s].members)
      if (m != rid) redirect[m] = rid;
  }
  auto hidden = [&](std::string_view id) { return redirect.find(id) != redirect.end(); };

  std::map<std::string, std::string, std::less<>> parent;
  // Going backwards lets the lowest index write last: if subgraphs 0 and 2 both list a node, its
  // parent is 0. Hidden subgraphs are skipped, so they never become a parent.
  for (std::size_t i = sgs.size(); i-- > 0;) {
    if (hidden(sgs[i].id)) continue;
    for (const auto& m : sgs[i].members) parent[m] = sgs[i].id;
  }
  auto parent_of = [&](std::string_view id) -> std::optional<std::string> {
    if (auto it = parent.find(id); it != parent.end()) return it->second;
    return std::nullopt;
  };

  // Holds positions in out.nodes rather than pointers, since growing the vector would invalidate
  // those.
  std::map<std::string, std::size_t, std::less<>> emitted;
  for (std::size_t i = sgs.size(); i-- > 0;) {
    const FlowSubgraph& sg = sgs[i];
    if (hidden(sg.id)) continue;
    RenderNode n;
    n.classes = join(sg.classes);
    n.class_declarations = collect_class_declarations(model, sg.classes);
    n.id = sg.id;
    const bool c = collapsed(sg);
    n.shape = c ? "collapsedGroup" : "rect";
    n.is_cluster = !c;
    n.direction = sg.dir;
    n.label = sg.title;
    n.label_type = sg.label_type;
    n.parent = parent_of(sg.id);
    emitted.emplace(n.id, out.nodes.size());
    out.nodes.push_back(std::move(n));
  }
  for (const FlowNode& node : model.nodes) {
    if (hidden(node.id)) continue;
    // The id is already drawn, so no second node is added. Styles and classes are replaced by the
    // node's own, while label, shape and parent stay as they were.
    if (auto it = emitted.find(node.id); it != emitted.end()) {
      RenderNode& r = out.nodes[it->second];
      r.declarations = node.styles;
      r.class_declarations = collect_class_declarations(model, node.classes);
      r.classes = join(node.classes);
      continue;
    }
    RenderNode r;
    r.classes = "default " + join(node.classes);
    // Declarations are looked up for "node" as well, though the class string above carries only
    // "default".
    std::vector<std::string> names{"default", "node"};
    names.insert(names.end(), node.classes.begin(), node.classes.end());
    r.class_declarations = collect_class_declarations(model, names);
    r.declarations = node.styles;
    r.parent = parent_of(node.id);
    if (auto it = model.tooltip_index.find(node.id); it != model.tooltip_index.end())
      r.tooltip = model.tooltips[it->second].text;
    r.height = node.h;
    r.width = node.w;
    r.constraint = node.constraint;
    r.icon = node.icon;
    r.image = node.img;
    r.label_position = node.pos;
    r.label = node.text;
    r.label_type = node.label_type;
    r.href = node.link;
    r.target = node.link_target;
    r.id = node.id;
    // An image takes precedence over an icon, and an icon over a plain shape; empty strings count
    // as absent.
    if (node.img && !node.img->empty()) {
      r.shape = "imageSquare";
    } else if (node.icon && !node.icon->empty()) {
      const std::string form = node.form.value_or("");
      r.shape = form == "rounded"  ? "iconRounded"
                : form == "circle" ? "iconCircle"
                : form == "square" ? "iconSquare"
                                   : "icon";
    } else if (node.shape) {
      r.shape = *node.shape == "round" ? "roundedRect" : *node.shape == "square" ? "squareRect" : *node.shape;
    } else {
      r.shape = "squareRect";
    }
    emitted.emplace(r.id, out.nodes.size());
    out.nodes.push_back(std::move(r));
  }

  for (std::size_t n = 0; n < model.edges.size(); ++n) {
    const FlowEdge& e = model.edges[n];
    RenderEdge r;
    r.source = e.start;
    r.target = e.end;
    bool replaced = false;
    if (auto it = redirect.find(r.source); it != redirect.end()) r.source = it->second, replaced = true;
    if (auto it = redirect.find(r.target); it != redirect.end()) r.target = it->second, replaced = true;
    // Drops edges that folding turned into loops: with A and B inside collapsed G, A to B becomes
    // G to G. A self-loop the model itself contains is kept unless its end was redirected.
    if (replaced && r.source == r.target) continue;
    const std::string& t = e.type;
    if (t == "arrow_cross") {
      r.start_marker = "none", r.end_marker = "arrow_cross";
    } else if (t == "arrow_circle") {
      r.start_marker = "none", r.end_marker = "arrow_circle";
    } else if (t == "double_arrow_point") {
      r.start_marker = "arrow_point", r.end_marker = "arrow_point";
    } else if (t == "double_arrow_cross") {
      r.start_marker = "arrow_cross", r.end_marker = "arrow_cross";
    } else if (t == "double_arrow_circle") {
      r.start_marker = "arrow_circle", r.end_marker = "arrow_circle";
    } else if (t == "arrow_open") {
      r.start_marker = "none", r.end_marker = "none";
    } else {
      // Any type not named above, including a plain arrow, gets a point at the end only.
      r.start_marker = "none", r.end_marker = "arrow_point";
    }
    // Must follow the type choice, as it overrides whatever markers that set.
    if (e.stroke == "invisible") r.start_marker = r.end_marker = "none";
    if (!e.id.empty()) {
      r.id = e.id;
    } else {
      // Built from the redirected ends and the edge's position in the model. Dropped edges still
      // use up a position, so folding does not renumber the others.
      r.id = "L_" + r.source + "_" + r.target + "_";
      util::format_u64(r.id, std::min<std::uint64_t>(n, 4294967295u));
    }
    // The edge's own curve comes first, then the model default, then the caller's; with none of
    // these, r.curve is left untouched.
    if (e.interpolate && interpolate_counts(*e.interpolate)) {
      r.curve = util::value_js_string(*e.interpolate);
    } else if (model.default_interpolate && !model.default_interpolate->empty()) {
      r.curve = *model.default_interpolate;
    } else if (curve) {
      r.curve = std::string(*curve);
    }
    r.class_declarations = collect_class_declarations(model, e.classes);
    // Defaults go in first and the edge's own styles after them, so the order of the list tells
    // the specific from the general.
    if (model.default_link_style) r.declarations = *model.default_link_style;
    if (e.styles) r.declarations.insert(r.declarations.end(), e.styles->begin(), e.styles->end());
    r.label = e.text;
    r.label_type = e.label_type;
    r.stroke = e.stroke;
    r.length = e.length;
    out.edges.push_back(std::move(r));
  }
  return out;
}

}  // namespace orvane::diagrams::flowchart
