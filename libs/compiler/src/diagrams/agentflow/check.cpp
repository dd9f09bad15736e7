// From the model as read to the model as drawn: collapsed groups, the
// containing group of every id, nodes, links, shapes and node kinds.
#include <cmath>

#include "diagrams/agentflow/agentflow.h"
#include "diagrams/shared/node_metadata.h"
#include "util/unicode.h"

namespace orvane::diagrams::agentflow {
namespace {

using util::ConfigValue;

// Missing metadata, or metadata that is not an object, means the group is open.
bool collapsed(const Group& grp) {
  return grp.metadata && grp.metadata->is_object() && shared::is_view_collapsed(grp.metadata->object);
}

// Follows JavaScript truthiness: 0, NaN, "" and null are false, while an empty array or object is
// true. NaN needs its own test because NaN != 0 holds.
bool truthy(const ConfigValue& v) {
  switch (v.tag) {
    case ConfigValue::Tag::boolean:
      return v.boolean;
    case ConfigValue::Tag::number:
      return v.number != 0 && !std::isnan(v.number);
    case ConfigValue::Tag::string:
      return !v.string.empty();
    case ConfigValue::Tag::array:
    case ConfigValue::Tag::object:
      return true;
    case ConfigValue::Tag::null:
      return false;
  }
  return false;
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out.push_back(' ');
    out += v[i];
  }
  return out;
}

// Declarations of the named classes; the budget bounds what repeated
// class applications can copy.
struct StyleCopier {
  const Graph& g;
  // One copier serves a whole check, so groups, vertices and links draw on the same budget. Each
  // declaration copied costs one, and at zero the lists simply end early.
  std::size_t budget = kStyleCopyBudget;
  std::vector<std::string> styles(std::initializer_list<std::string_view> first,
                                  const std::vector<std::string>& names) {
    std::vector<std::string> out;
    // Names without a definition are skipped, and a name given twice is copied twice. For each
    // class its styles come before its text styles.
    auto add = [&](std::string_view name) {
      const ClassDef* def = g.class_defs.find(name);
      if (!def) return;
      for (const auto* list : {&def->styles, &def->text_styles})
        for (const auto& s : *list) {
          if (budget == 0) return;
          --budget;
          out.emplace_back(util::js_trim(s));
        }
    };
    for (auto n : first) add(n);
    for (const auto& n : names) add(n);
    return out;
  }
};

// Compared with the shape name after shape_for_node_kind has mapped it, not with the name as
// written.
constexpr std::string_view kSupported[] = {"hex",
                                           "subproc",
                                           "diamond",
                                           "lin-doc",
                                           "hexagon",
                                           "connector",
                                           "subroutine",
                                           "subprocess",
                                           "lean-right",
                                           "roundedRect",
                                           "lined-document",
                                           "collapsedGroup",
                                           "framed-rectangle"};
// This list just chooses between the error and the warning; in both cases the node is drawn as a
// roundedRect.
constexpr std::string_view kRemoved[] = {"doc",
                                         "odd",
                                         "procs",
                                         "delay",
                                         "circle",
                                         "in-out",
                                         "stadium",
                                         "ellipse",
                                         "terminal",
                                         "cylinder",
                                         "tag-rect",
                                         "lin-rect",
                                         "win-pane",
                                         "trapezoid",
                                         "lean_left",
                                         "lean-left",
                                         "curv-trap",
                                         "window-pane",
                                         "doublecircle",
                                         "inv_trapezoid",
                                         "inv-trapezoid",
                                         "double-circle",
                                         "typeDeclaration",
                                         "lined-rectangle",
                                         "tagged-rectangle",
                                         "curved-trapezoid",
                                         "half-rounded-rectangle"};

// A finding is dropped when all four fields equal those of an earlier one, so a repeated
// correction is reported once.
void add_finding(Graph& g, Finding f) {
  for (const auto& old : g.findings)
    if (old.code == f.code && old.level == f.level && old.message == f.message && old.subject == f.subject)
      return;
  g.findings.push_back(std::move(f));
}

}  // namespace

// The result is the position in this list, for example 2 for "decision", so reordering the names
// changes the numbers. The loop bound must match the length of the list.
std::optional<std::uint32_t> agentflow_node_kind(std::string_view name) {
  static constexpr std::string_view kKinds[] = {"tool",   "task",      "decision", "input",
                                                "refdoc", "connector", "action"};
  for (std::uint32_t i = 0; i < 7; ++i)
    if (name == kKinds[i]) return i;
  return std::nullopt;
}

Diagram check_agentflow_graph(Graph& g, const std::optional<std::string>& curve) {
  using Set = std::set<std::string, std::less<>>;
  using Map = std::map<std::string, std::string, std::less<>>;
  Set hidden;
  std::vector<std::string> hidden_order;
  // owner maps a hidden id to the collapsed group that hid it, target maps it to the group drawn
  // in its place, and parent maps an id to its containing group.
  Map owner, target, parent;
  Set expanded;
  const auto& groups = g.groups.items;

  // 1. Collapsed groups hide their contents.
  for (const Group& grp : groups) {
    // A collapsed group that is already hidden was dealt with while walking the group above it.
    if (!collapsed(grp) || hidden.contains(grp.id)) continue;
    std::vector<std::string> stack{grp.id};
    while (!stack.empty()) {
      const std::string id = std::move(stack.back());
      stack.pop_back();
      const Group* inner = g.groups.find(id);
      if (!inner) continue;
      for (const auto& m : inner->members) {
        // The first test keeps a group from hiding itself when the nesting loops back to it. The
        // second lets each id in once, so the walk ends on any input.
        if (m == grp.id || hidden.contains(m)) continue;
        hidden.insert(m);
        hidden_order.push_back(m);
        owner[m] = grp.id;
        const Group* mg = g.groups.find(m);
        // This inner group was walked earlier and its members already have it as owner. If A holds
        // x and B holds A, both collapsed and A declared first, then x is owned by A and A by B.
        if (mg && collapsed(*mg) && expanded.contains(m)) continue;
        stack.push_back(m);
      }
    }
    expanded.insert(grp.id);
  }

  // 2. Each hidden id is drawn as the outermost collapsed group above it.
  for (const auto& h : hidden_order) {
    std::string current = owner[h];
    std::vector<std::string> chain{h};
    for (std::size_t i = 0; i <= hidden_order.size(); ++i) {
      // A target found for an earlier id ends the climb at once. In the case of x, A and B, the
      // climb from x goes through A to B, which has no owner, and stops there.
      if (auto t = target.find(current); t != target.end()) {
        current = t->second;
        break;
      }
      auto o = owner.find(current);
      if (o == owner.end()) break;
      chain.push_back(current);
      current = o->second;
    }
    // Every id passed on the way gets the same answer, so x and A both map to B and later climbs
    // are short.
    for (const auto& c : chain) target[c] = current;
  }

  // 3. Containment; a nesting that would close a loop is refused.
  std::vector<std::pair<std::string, std::string>> refused;
  const std::size_t n = groups.size();
  for (std::size_t gi = n; gi-- > 0;) {
    const Group& grp = groups[gi];
    if (hidden.contains(grp.id)) continue;
    for (const auto& m : grp.members) {
      auto mi = g.groups.index.find(m);
      bool loop = false;
      // A member can already stand above this group only if it is the group itself or one handled
      // before it, which in this backward loop means an index of at least gi. Other members need
      // no climb.
      if (mi != g.groups.index.end() && mi->second >= gi) {
        std::optional<std::string> cur = grp.id;
        // Climbs from the group through its parents, looking for the member. If A (index 0) and B
        // (index 1) list each other, B takes A first; then A finds B above itself, and B is
        // refused as its member.
        for (std::size_t steps = 0; cur && steps <= n + 1; ++steps) {
          if (*cur == m) {
            loop = true;
            break;
          }
          auto p = parent.find(*cur);
          if (p == parent.end()) break;
          cur = p->second;
        }
      }
      // A later pass overwrites an earlier parent, so a member listed by two visible groups
      // belongs to the one declared first.
      if (loop)
        refused.emplace_back(grp.id, m);
      else
        parent[m] = grp.id;
    }
  }
  for (const auto& [container, member] : refused)
    add_finding(g, {"CONTAINMENT_VIOLATION", "warning",
                    "Container \"" + container + "\" cannot contain \"" + member + "\" because \"" + member +
                        "\" already contains it. The nesting that would close the loop is dropped.",
                    member});

  Diagram d;
  StyleCopier copier{g};
  // Stores positions instead of pointers because d.nodes still grows.
  std::map<std::string, std::size_t, std::less<>> node_index;
  auto parent_of = [&](const std::string& id) -> std::optional<std::string> {
    auto it = parent.find(id);
    if (it == parent.end()) return std::nullopt;
    return it->second;
  };

  // 4. Group nodes, last declared first.
  for (std::size_t gi = n; gi-- > 0;) {
    const Group& grp = groups[gi];
    if (hidden.contains(grp.id)) continue;
    const bool c = collapsed(grp);
    node_index[grp.id] = d.nodes.size();
    Node node;
    node.class_text = joined(grp.classes);
    node.class_styles = copier.styles({}, grp.classes);
    node.id = grp.id;
    node.shape = c ? "collapsedGroup" : "flowGroup";
    node.direction = grp.direction;
    node.text = grp.title;
    node.parent = parent_of(grp.id);
    // A collapsed group is drawn as an ordinary node, so it also goes through the shape checks
    // below.
    node.is_group = !c;
    node.label_type = grp.label_type;
    d.nodes.push_back(std::move(node));
  }

  // 5. Vertex nodes.
  for (const Vertex& v : g.vertices.items) {
    if (hidden.contains(v.id)) continue;
    // A vertex with the id of a drawn group adds no second node. Its styles and classes replace
    // those of the group, while the group keeps its title, shape and parent.
    if (auto it = node_index.find(v.id); it != node_index.end()) {
      Node& grp = d.nodes[it->second];
      grp.styles = v.styles;
      grp.class_styles = copier.styles({}, v.classes);
      grp.class_text = joined(v.classes);
      continue;
    }
    Node node;
    node.class_text = "default " + joined(v.classes);
    // The classes "default" and "node" come first, so declarations from the vertex's own classes
    // stand later in the list.
    node.class_styles = copier.styles({"default", "node"}, v.classes);
    node.styles = v.styles;
    node.id = v.id;
    if (!v.shape) {
      node.shape = "squareRect";
    } else {
      node.shape = std::string(shared::shape_for_node_kind(*v.shape));
      if (node.shape == "square") node.shape = "squareRect";
    }
    node.text = v.text;
    node.link = v.link;
    node.link_target = v.link_target;
    node.parent = parent_of(v.id);
    if (auto t = g.tooltips.find(v.id); t != g.tooltips.end()) node.tooltip = t->second;
    node.label_type = v.label_type;
    node_index[v.id] = d.nodes.size();
    d.nodes.push_back(std::move(node));
  }

  // 6. Links.
  for (std::size_t k = 0; k < g.edges.items.size(); ++k) {
    const Edge& e = g.edges.items[k];
    auto resolved = [&](const std::string& id) {
      // An end hidden in a collapsed group moves to the group drawn in its place.
      auto t = target.find(id);
      return t == target.end() ? id : t->second;
    };
    Link l;
    l.source = resolved(e.start_id);
    l.target = resolved(e.end_id);
    // Two different ends that fold into the same group leave nothing to draw. A link written from
    // an id to itself is kept.
    if (l.source == l.target && e.start_id != e.end_id) continue;
    l.class_styles = copier.styles({}, e.classes);
    // Default styles go first and the edge's own styles after them.
    if (g.default_link_style) l.styles = *g.default_link_style;
    if (e.style) l.styles.insert(l.styles.end(), e.style->begin(), e.style->end());
    l.arrow_end = e.link_type == "arrow_open"    ? "none"
                  : e.link_type == "arrow_cross" ? "arrow_cross"
                                                 : "arrow_point";
    // k counts all edges, including those skipped above, so the third edge, from a to b, is
    // "L_a_b_2" whether or not an earlier one was dropped.
    l.id = e.id.empty() ? "L_" + l.source + "_" + l.target + "_" +
                              std::to_string(std::min<std::size_t>(k, 4294967295u))
                        : e.id;
    l.text = e.text;
    l.label_type = e.label_type;
    l.length = e.length;
    // A truthy curve that is not a string sets no curve, yet still keeps both fallbacks from
    // applying. A falsy one, such as "", counts as absent.
    if (e.curve && truthy(*e.curve)) {
      if (e.curve->is_string()) l.curve = e.curve->string;
    } else if (g.default_interpolate && !g.default_interpolate->empty()) {
      l.curve = *g.default_interpolate;
    } else if (curve) {
      l.curve = *curve;
    }
    l.stroke = e.stroke;
    d.links.push_back(std::move(l));
  }

  // 7 and 8. Supported outlines, node kinds and colour slots.
  for (Node& node : d.nodes) {
    if (node.is_group) {
      // 7 lies just past the indexes 0 to 6 that agentflow_node_kind returns.
      node.color_index = 7;
      continue;
    }
    bool supported = false;
    for (auto s : kSupported) supported = supported || node.shape == s;
    if (!supported) {
      const std::string old = node.shape;
      node.shape = "roundedRect";
      // Plain boxes become roundedRect without a finding, which covers each vertex that names no
      // shape. A "circle" left by the mapping is reported as SHAPE_REMOVED.
      if (!old.empty() && old != "rect" && old != "squareRect") {
        bool removed = false;
        for (auto r : kRemoved) removed = removed || old == r;
        if (removed)
          add_finding(g, {"SHAPE_REMOVED", "error",
                          "shape \"" + old + "\" was removed in v0.8.1, using \"roundedRect\"", node.id});
        else
          add_finding(g, {"SHAPE_UNSUPPORTED", "warning",
                          "shape \"" + old + "\" is not supported, using \"roundedRect\"", node.id});
      }
    }
    if (node.shape == "collapsedGroup") {
      node.color_index = 7;
      continue;
    }
    std::string_view kind;
    const Vertex* v = g.vertices.find(node.id);
    // Being a connector outranks the shape, so this test comes first.
    if (g.connector_set.contains(node.id)) {
      kind = "connector";
    } else if (!v) {
      continue;
    } else if (!v->shape) {
      kind = "task";
    } else {
      // Reads the shape from the vertex because node.shape may have been replaced by roundedRect
      // above. The "tool" names are compared as written, the others after mapping, and whatever is
      // left is a "task".
      const std::string& s = *v->shape;
      if (s == "tool" || s == "subroutine" || s == "subprocess" || s == "subproc" ||
          s == "framed-rectangle") {
        kind = "tool";
      } else {
        const std::string_view m = shared::shape_for_node_kind(s);
        kind = m == "hex" || m == "hexagon"              ? "action"
               : m == "lin-doc" || m == "lined-document" ? "refdoc"
               : m == "diamond"                          ? "decision"
               : m == "lean-right" || m == "lean_right"  ? "input"
                                                         : "task";
      }
    }
    if (agentflow_node_kind(kind)) node.kind = kind;
  }
  return d;
}

}  // namespace orvane::diagrams::agentflow
