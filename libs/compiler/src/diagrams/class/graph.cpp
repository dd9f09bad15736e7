// The class model as a flat layout graph: namespaces as clusters, classes,
// notes and lollipop interfaces as leaves, note links and relations as
// edges; plus the per-class style collector.
#include <algorithm>

#include "diagrams/class/class.h"
#include "svg/output.h"
#include "svg/style.h"
#include "util/unicode.h"

namespace orvane::diagrams::classes {

namespace {

constexpr std::uint64_t kCountCap = 4294967295u;
// Parents are stored as std::int32_t, and a larger index would not survive the cast in parent_of.
constexpr std::size_t kMaxParentIndex = 2147483647u;

// Counts above the cap all print as the cap itself, so ids built from them are no longer distinct
// up there.
std::string capped(std::size_t n) { return std::to_string(std::min<std::uint64_t>(n, kCountCap)); }

// Gives -1, the top level, both for no name and for a name that has no cluster, so callers need no
// check of their own.
std::int32_t parent_of(const std::map<std::string, std::size_t>& clusters,
                       const std::optional<std::string>& name) {
  if (!name) return -1;
  auto it = clusters.find(*name);
  if (it == clusters.end() || it->second > kMaxParentIndex) return -1;
  return static_cast<std::int32_t>(it->second);
}

}  // namespace

// With hierarchical set the name comes back unchanged, even if it is unknown. In the flat form the
// walk climbs to the nearest declared namespace, starting with name itself. For C inside B inside
// A with only A declared, asking for C passes C and B, answers A and stores A for both.
std::optional<std::string> resolve_namespace_cluster(NamespaceResolver& ctx,
                                                     const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  if (ctx.hierarchical) return *name;
  std::vector<std::string> path;
  std::optional<std::string> answer;
  std::string current = *name;
  // Each step climbs one parent link; names are unique, so the walk ends.
  for (std::size_t steps = 0; steps <= ctx.model->namespaces.size(); ++steps) {
    // A stored miss counts as well: an empty optional found here ends the walk with no cluster.
    if (auto m = ctx.memo.find(current); m != ctx.memo.end()) {
      answer = m->second;
      break;
    }
    auto it = ctx.model->namespace_index.find(current);
    if (it == ctx.model->namespace_index.end()) break;
    const ClassNamespace& ns = ctx.model->namespaces[it->second];
    if (ns.declared) {
      answer = current;
      break;
    }
    path.push_back(current);
    if (!ns.parent) break;
    current = *ns.parent;
  }
  // path holds just the undeclared names passed on the way. They share one answer, also when it is
  // empty.
  for (const std::string& p : path) ctx.memo[p] = answer;
  return answer;
}

// The order of the passes matters: notes and relations look up classes by id, and an interface
// copies the parent of a class node already in the list. For duplicate ids the lookup keeps the
// first node, since emplace does not overwrite.
ClassGraph build_class_graph(const ClassModel& model, bool hierarchical) {
  ClassGraph g;
  std::map<std::string, std::size_t> clusters, classes, interfaces;
  for (const ClassNamespace& ns : model.namespaces) {
    if (!hierarchical && !ns.declared) continue;
    ClassGraphNode n;
    n.id = ns.id;
    n.label = hierarchical ? ns.label : ns.id;
    if (hierarchical) n.namespace_name = ns.parent;
    n.cluster = true;
    n.kind = GraphKind::Namespace;
    clusters.emplace(ns.id, g.nodes.size());
    g.nodes.push_back(std::move(n));
  }
  // This needs a pass of its own because a namespace may be listed before its parent. In the flat
  // form namespace_name is empty here, so every cluster lands at the top level.
  for (ClassGraphNode& n : g.nodes) n.parent = parent_of(clusters, n.namespace_name);

  NamespaceResolver resolver{hierarchical, {}, &model};
  for (const ClassNode& c : model.classes) {
    ClassGraphNode n;
    n.id = c.id;
    n.label = c.label;
    n.namespace_name = resolve_namespace_cluster(resolver, c.namespace_name);
    n.class_node = &c;
    n.parent = parent_of(clusters, n.namespace_name);
    n.kind = GraphKind::Class;
    classes.emplace(c.id, g.nodes.size());
    g.nodes.push_back(std::move(n));
  }
  for (const ClassNote& note : model.notes) {
    ClassGraphNode n;
    n.id = note.id;
    n.label = note.text;
    n.namespace_name = resolve_namespace_cluster(resolver, note.namespace_name);
    n.parent = parent_of(clusters, n.namespace_name);
    n.kind = GraphKind::Note;
    if (note.class_id)
      if (auto it = classes.find(*note.class_id); it != classes.end()) {
        ClassGraphEdge e;
        e.id = "edgeNote" + capped(note.index);
        // The note is pushed only after this block, so the current size is the index it is about
        // to get.
        e.source = g.nodes.size();
        e.target = it->second;
        e.note_edge = true;
        g.edges.push_back(std::move(e));
      }
    g.nodes.push_back(std::move(n));
  }
  for (const LollipopInterface& li : model.interfaces) {
    ClassGraphNode n;
    n.id = li.id;
    n.label = li.label;
    if (auto it = classes.find(li.class_id); it != classes.end()) n.parent = g.nodes[it->second].parent;
    n.kind = GraphKind::Interface;
    interfaces.emplace(li.id, g.nodes.size());
    g.nodes.push_back(std::move(n));
  }
  std::size_t number = 0;
  for (const ClassRelation& r : model.relations) {
    // Counting from 1, the number keeps relations between the same two classes apart, as in
    // id_A_B_1 and id_A_B_2.
    ++number;
    auto lookup = [&](const std::string& id, bool lollipop) -> std::optional<std::size_t> {
      const auto& table = lollipop ? interfaces : classes;
      auto it = table.find(id);
      if (it == table.end()) return std::nullopt;
      return it->second;
    };
    ClassGraphEdge e;
    // An end is looked up among the interfaces only if it is a Lollipop and the opposite end has
    // no kind. With kinds on both ends, both ids are taken as classes.
    e.source = lookup(r.id1, r.end1 == RelationEnd::Lollipop && !r.end2);
    e.target = lookup(r.id2, r.end2 == RelationEnd::Lollipop && !r.end1);
    e.id = "id_" + r.id1 + "_" + r.id2 + "_" + capped(number);
    e.title1 = r.title1 == "none" ? std::string() : r.title1;
    e.title2 = r.title2 == "none" ? std::string() : r.title2;
    e.label = r.label;
    e.end1 = r.end1;
    e.end2 = r.end2;
    e.dotted = r.dotted;
    g.edges.push_back(std::move(e));
  }
  return g;
}

// A later declaration of a property replaces the text but keeps the place of the first:
// "fill:red", "stroke:blue", "fill:green" leaves fill:green followed by stroke:blue.
void collect_class_style(StyleCollector& collector, std::string_view declaration) {
  std::string key(declaration);
  std::string property;
  if (auto it = collector.known.find(key); it != collector.known.end()) {
    property = it->second;
  } else {
    const svg::ElementStyle st = svg::apply_style_declarations({declaration});
    // A declaration that yields neither shape nor text style is dropped without being remembered,
    // so a repeat is parsed again.
    if (st.shape_style.empty() && st.text_style.empty()) return;
    const std::size_t colon = declaration.find(':');
    property = std::string(util::js_trim(declaration.substr(0, colon)));
    for (char& c : property) c = util::ascii_lower(c);
    collector.known.emplace(key, property);
  }
  for (auto& entry : collector.entries)
    if (entry.first == property) {
      entry.second = std::move(key);
      return;
    }
  collector.entries.emplace_back(std::move(property), std::move(key));
}

std::string label_attributes(double font_size) {
  std::string out = " class=\"orvane-label\" font-size=\"";
  svg::write_number(out, font_size);
  out += "\"";
  return out;
}

}  // namespace orvane::diagrams::classes
