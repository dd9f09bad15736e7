// The ER renderer: entities and subgraphs as compound-layout nodes, entity
// boxes with attribute rows, relationship lines with cardinality markers,
// self-relationship loops and the compile step.
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/er/er.h"
#include "layout/compound.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/entities.h"
#include "text/generic.h"
#include "text/label.h"
#include "util/port_spread.h"

namespace orvane::diagrams::er {

namespace {

using chart::round_half_up;
using layout::GraphEdge;
using layout::GraphNode;
std::string num(double v) { return svg::format_number(v); }

// One node of the drawing. Either entity or subgraph is set, not both, and later passes branch on
// which one it is. The pointers borrow from the ErDiagram, so it must outlive the elements.
struct Element {
  std::string class_text;
  std::vector<std::string> class_styles;
  const std::vector<std::string>* own_styles = nullptr;
  std::string display;
  // The subgraph's id or the entity's id. node_index keeps string_views into this string, so
  // elements must not grow, shrink or be reordered once that index is built.
  std::string key;
  const std::optional<std::string>* direction = nullptr;
  std::optional<std::string> parent_key;
  const ErEntity* entity = nullptr;
  const ErSubgraph* subgraph = nullptr;
};

// One attribute row; the cells are type, name, keys and comment, in that order, and the column
// arrays in Box and the renderer use the same index.
struct Row {
  text::TextMetrics cells[4];
  double height = 0;
};

struct LoopSlot {
  text::TextMetrics label;
  // Length along the side of the box that the loop takes up, before the side's scale is applied.
  double size = 0;
  // Centre of the slot along that side, measured from the middle of the box.
  double offset = 0;
  // Index into the entries vector, not into diagram.relationships, which is what the field of the
  // same name in EdgeEntry holds.
  std::size_t relationship = 0;
};

// Measured size and style of one element. For an entity, width and height are the drawn box, which
// can be smaller than its layout node; for a subgraph with loops they are filled in after layout.
struct Box {
  svg::ElementStyle style;
  text::LabelStyle text_style = 0;
  double font = 16, attr_font = 14, key_font = 12;
  text::TextMetrics label;
  double width = 0, height = 0, header = 0;
  std::vector<Row> rows;
  // Left edge of each attribute column, measured from the left side of the box.
  double offsets[4] = {12, 12, 12, 12};
  // True when the layout around this entity runs left-right or right-left; its loops then hang
  // below the box instead of standing to its right.
  bool horizontal = false;
  std::vector<LoopSlot> loops;
};

struct EdgeEntry {
  std::string id;
  // Element indices after redirection, so an end may be a subgraph frame although the relationship
  // names an entity.
  std::size_t a = 0, b = 0;
  std::string_view marker_a, marker_b;
  text::TextMetrics label;
  bool dashed = false;
  bool self = false;
  // Index into gedges. Self-relationships get a layout edge too, but their route is not used for
  // drawing.
  std::size_t layout_edge = 0;
  std::size_t relationship = 0;
};

std::string_view marker_name(Cardinality c) {
  switch (c) {
    case Cardinality::MD_PARENT:
      return "md_parent";
    case Cardinality::ONE_OR_MORE:
      return "one_or_more";
    case Cardinality::ONLY_ONE:
      return "only_one";
    case Cardinality::ZERO_OR_MORE:
      return "zero_or_more";
    case Cardinality::ZERO_OR_ONE:
      return "zero_or_one";
  }
  // Reached for a value outside the enumerators; write_er_marker turns the empty name into no
  // marker.
  return "";
}

// Runs of spaces give empty pieces: "a  b" becomes "a", "", "b", and an empty input gives one
// empty piece.
std::vector<std::string> split_spaces(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The loop goes one step past the end so that the last piece is flushed by the same branch as
  // the others.
  for (std::size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ' ') {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// Callers append the result straight after a fixed class name in the class attribute.
std::string strip_default(std::string_view classes) {
  if (classes.starts_with("default")) classes = util::js_trim_start(classes.substr(7));
  return svg::class_tokens(classes);
}

// Left-aligned text of one attribute cell at x with its first baseline y.
void write_er_cell_text(std::string& out, double x, double y, const text::TextMetrics& m,
                        std::string_view attrs) {
  if (m.lines.empty()) return;
  // Bits 1 (bold) and 2 (italic) survive here if every visible text run has them; they then go on
  // the text element once, and a tspan carries just what its run adds.
  text::LabelStyle common = 3;
  for (const auto& line : m.lines)
    for (const auto& r : line)
      if (!r.icon && !r.text.empty()) common &= r.style;
  // A single unstyled run needs no tspan, which keeps the markup of ordinary cells short.
  if (m.lines.size() == 1 && m.lines[0].size() == 1 && !m.lines[0][0].icon && m.lines[0][0].style == 0) {
    out += "<text";
    out += attrs;
    out += " x=\"" + num(x) + "\" y=\"" + num(y) + "\">";
    svg::append_escaped_xml(out, m.lines[0][0].text);
    out += "</text>";
    return;
  }
  out += "<text" + svg::write_font_attributes(attrs, common) + " xml:space=\"preserve\">";
  // Icons are nested svg elements, which may not stand inside a text element, so they are gathered
  // here and written after it closes.
  std::string icons;
  const double icon = 1.1 * m.font_size;
  for (std::size_t li = 0; li < m.lines.size(); ++li) {
    const double base = y + static_cast<double>(li) * m.line_height;
    const auto& line = m.lines[li];
    const bool has_icon =
        std::any_of(line.begin(), line.end(), [](const auto& r) { return r.icon.has_value(); });
    double rx = x;
    bool first = true;
    for (const auto& r : line) {
      if (r.icon) {
        // The icon is centred 0.35 em above the baseline. At font size 14 it is 15.4 high and its
        // top lies 4.9 + 7.7 = 12.6 above the baseline.
        icons += "<svg class=\"orvane-icon\" data-icon=\"" + svg::escape_xml_text(text::decoded(*r.icon)) +
                 "\" x=\"" + num(rx) + "\" y=\"" + num(base - 0.35 * m.font_size - icon / 2) + "\" width=\"" +
                 num(icon) + "\" height=\"" + num(icon) +
                 "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
                 "stroke-linecap=\"round\" stroke-linejoin=\"round\"></svg>";
      } else if (!r.text.empty()) {
        out += "<tspan";
        // Without icons, later runs simply flow on from the first. An icon takes up no room in the
        // text flow, so on a line with one each run gets its own x from the summed widths.
        if (first || has_icon) out += " x=\"" + num(rx) + "\" y=\"" + num(base) + "\"";
        first = false;
        const text::LabelStyle own = r.style & ~common;
        if (own & 1) out += " font-weight=\"var(--_w)\"";
        if (own & 2) out += " font-style=\"italic\"";
        out += ">";
        svg::append_escaped_xml(out, r.text);
        out += "</tspan>";
      }
      rx += r.width;
    }
  }
  out += "</text>";
  out += icons;
}

// Parent links without cycles: a node whose chain comes back to a node of
// the walk in progress loses its link.
void break_parent_cycles(std::vector<std::int32_t>& parent) {
  const std::size_t n = parent.size();
  // 0 is unvisited, 1 is on the current walk, 2 is finished. With parents {1, 2, 0} the walk from
  // node 0 reaches node 2, finds node 0 in state 1 and cuts there, leaving {1, 2, -1}. A node that
  // is its own parent is cut the same way.
  std::vector<std::uint8_t> state(n, 0);
  std::vector<std::size_t> walk;
  for (std::size_t i = 0; i < n; ++i) {
    if (state[i]) continue;
    walk.clear();
    std::size_t v = i;
    while (true) {
      state[v] = 1;
      walk.push_back(v);
      const std::int32_t p = parent[v];
      if (p < 0 || static_cast<std::size_t>(p) >= n) {
        parent[v] = -1;
        break;
      }
      const auto pu = static_cast<std::size_t>(p);
      // A finished node is known to lead to a root, so the walk can stop; this keeps the whole
      // pass linear in the number of nodes.
      if (state[pu] == 2) break;
      if (state[pu] == 1) {
        parent[v] = -1;
        break;
      }
      v = pu;
    }
    for (std::size_t w : walk) state[w] = 2;
  }
}

}  // namespace

// Draws the marker for one line end. (x, y) is the point on the box edge and (ux, uy) a unit
// vector along the line pointing into the box, so a negative distance along it lies out on the
// line. The drawn shapes reach at most 17.5 out, which fits the 18 long straight stubs that the
// renderer leaves at line ends.
std::string write_er_marker(std::string_view name, double x, double y, double ux, double uy) {
  // Maps a distance along the line and a distance across it to page coordinates. For a right-hand
  // loop the vector is (-1, 0), so P(-6, -5) is the point (x + 6, y + 5).
  auto P = [&](double a, double c) { return num(x + a * ux - c * uy) + "," + num(y + a * uy + c * ux); };
  auto bar = [&](double d) { return "M" + P(-d, -5) + "L" + P(-d, 5); };
  // Filled with the background so that the line, which is painted first, does not show through the
  // ring.
  auto circle = [&](double d) {
    return "<circle class=\"orvane-marker\" cx=\"" + num(x - d * ux) + "\" cy=\"" + num(y - d * uy) +
           "\" r=\"3.5\" fill=\"var(--_bg)\"/>";
  };
  const std::string crow = "M" + P(0, -6) + "L" + P(-10, 0) + "L" + P(0, 6);
  const std::string open = "<path class=\"orvane-marker\" d=\"";
  if (name == "only_one") return open + bar(6) + bar(10) + "\"/>";
  // The bar is 6 out and the ring, centred at 13.5 with radius 3.5, covers 10 to 17, so they do
  // not touch.
  if (name == "zero_or_one") return open + bar(6) + "\"/>" + circle(13.5);
  if (name == "one_or_more") return open + crow + bar(13.5) + "\"/>";
  if (name == "zero_or_more") return open + crow + "\"/>" + circle(14);
  if (name == "md_parent")
    return open + "M" + P(0, 0) + "L" + P(-6, 4) + "L" + P(-12, 0) + "L" + P(-6, -4) +
           "Z\" fill=\"var(--_bg)\"/>";
  return "";
}

// The tilde generic notation: List~int~ becomes List&lt;int&gt;, which the
// label layout reads back as List<int> (angle brackets are markup there)
// and the text writer escapes once.
std::string er_type_text(std::string_view t) {
  std::string g = text::expand_generic_markers(t);
  // Text that the expansion leaves alone is returned as it is, without escaping any brackets it
  // has.
  if (g == t) return g;
  std::string out;
  for (char c : g) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out.push_back(c);
  }
  return out;
}

// Gathers declarations in the order the classes are applied, each class giving its styles before
// its text styles. Names without a definition, the empty pieces from split_spaces among them, are
// skipped unless the index holds them.
std::vector<std::string> collect_class_styles(const ErDiagram& d,
                                              const std::vector<std::string>& class_names) {
  std::vector<std::string> out;
  for (const std::string& c : class_names) {
    auto it = d.class_def_index.find(c);
    if (it == d.class_def_index.end()) continue;
    const ErClassDef& def = d.class_defs[it->second];
    for (const auto& s : def.styles) out.emplace_back(util::js_trim(s));
    for (const auto& s : def.text_styles) out.emplace_back(util::js_trim(s));
  }
  return out;
}

// Works in passes that depend on their order: elements and parents, relationship entries, box
// sizes with room for loops, layout, then loops on frames, canvas size and markup. The diagram is
// read and never changed, so the same one can be rendered again with another top_to_bottom.
ErDrawing render_er_svg(const ErDiagram& diagram, const util::ConfigValue& config,
                        const DiagramOptions& options, const text::UrlPolicy& policy, bool top_to_bottom) {
  const double base_font = options.font_size ? *options.font_size : 16;
  const double pad = options.padding ? *options.padding : 8;
  double node_spacing = 48, rank_spacing = 64;
  if (config.is_object())
    if (const util::ConfigValue* sec = config.find("er"); sec && sec->is_object()) {
      // A missing, non-numeric, zero or negative setting leaves the default in place, and large
      // values are capped at 2000.
      auto read = [&](std::string_view key, double& v) {
        if (const auto* x = sec->find(key); x && x->is_number() && x->number > 0)
          v = std::min(x->number, 2000.0);
      };
      read("nodeSpacing", node_spacing);
      read("rankSpacing", rank_spacing);
    }

  // 1-2. Membership and elements.
  std::set<std::string> subgraph_ids;
  std::map<std::string, std::string> member_of;
  // Going backwards lets the earliest subgraph write last, so a member listed by several subgraphs
  // belongs to the first of them.
  for (auto it = diagram.subgraphs.rbegin(); it != diagram.subgraphs.rend(); ++it) {
    subgraph_ids.insert(it->id);
    for (const std::string& m : it->members) member_of[m] = it->id;
  }
  std::vector<Element> elements;
  elements.reserve(diagram.subgraphs.size() + diagram.entities.size());
  std::map<std::string, std::string> redirect;
  for (auto it = diagram.subgraphs.rbegin(); it != diagram.subgraphs.rend(); ++it) {
    Element e;
    for (const auto& c : it->classes) e.class_text += (e.class_text.empty() ? "" : " ") + c;
    e.class_styles = collect_class_styles(diagram, it->classes);
    e.own_styles = &it->styles;
    e.display = it->label;
    e.key = it->id;
    e.direction = &it->direction;
    if (auto m = member_of.find(it->id); m != member_of.end()) e.parent_key = m->second;
    e.subgraph = &*it;
    elements.push_back(std::move(e));
  }
  for (const ErEntity& en : diagram.entities) {
    // An entity named like a subgraph gets no box of its own. Its id is mapped to the subgraph,
    // and its relationships attach to the frame.
    if (subgraph_ids.contains(en.name)) {
      redirect[en.id] = en.name;
      continue;
    }
    Element e;
    e.class_text = en.css_classes;
    e.class_styles = collect_class_styles(diagram, split_spaces(en.css_classes));
    e.own_styles = &en.css_styles;
    e.display = en.alias.empty() ? en.name : en.alias;
    e.key = en.id;
    if (auto m = member_of.find(en.name); m != member_of.end()) e.parent_key = m->second;
    e.entity = &en;
    elements.push_back(std::move(e));
  }
  const std::size_t n = elements.size();
  // 4. Node index.
  std::map<std::string_view, std::size_t> node_index;
  for (std::size_t i = 0; i < n; ++i) node_index[elements[i].key] = i;
  std::vector<std::int32_t> parent(n, -1);
  for (std::size_t i = 0; i < n; ++i)
    if (elements[i].parent_key)
      if (auto it = node_index.find(*elements[i].parent_key); it != node_index.end())
        parent[i] = static_cast<std::int32_t>(it->second);
  // Must run before layout and before the parent chains are walked below, since membership can
  // make two subgraphs contain each other.
  break_parent_cycles(parent);

  // Font size 16 gives 14 for attributes and 12 for keys; 15 gives 13 and 11.
  const double base_attr = round_half_up(0.875 * base_font), base_key = round_half_up(0.75 * base_font);
  std::vector<Box> boxes(n);
  // 3. Relationships into entries; self-relationships into loop slots.
  std::vector<EdgeEntry> entries;
  std::vector<GraphEdge> gedges;
  auto redirected = [&](const std::string& id) -> const std::string& {
    auto it = redirect.find(id);
    return it == redirect.end() ? id : it->second;
  };
  for (std::size_t r = 0; r < diagram.relationships.size(); ++r) {
    const ErRelationship& rel = diagram.relationships[r];
    auto ia = node_index.find(redirected(rel.entity_a)), ib = node_index.find(redirected(rel.entity_b));
    // A relationship with an end that has no node is dropped here, so entries can be shorter than
    // diagram.relationships and the two must not share an index.
    if (ia == node_index.end() || ib == node_index.end()) continue;
    EdgeEntry e;
    // Built from the names as written, before redirection; the index r keeps two relationships
    // between the same pair apart.
    e.id = "id_" + rel.entity_a + "_" + rel.entity_b + "_" +
           std::to_string(std::min<std::size_t>(r, 4294967295u));
    e.a = ia->second;
    e.b = ib->second;
    e.marker_a = marker_name(rel.rel_spec.card_a);
    e.marker_b = marker_name(rel.rel_spec.card_b);
    e.dashed = !rel.rel_spec.identifying;
    // Compared after redirection, so a relationship between a subgraph and the entity that stands
    // for it also becomes a loop.
    e.self = e.a == e.b;
    e.relationship = r;
    entries.push_back(std::move(e));
  }

  // Effective direction per element: the nearest enclosing subgraph that
  // sets one; the walk is bounded by the node count.
  auto horizontal_of = [&](std::size_t i) {
    // Frames keep their loops on the right side whatever the direction.
    if (elements[i].subgraph) return false;
    // The flag replaces just the diagram's own direction; a direction set on an enclosing subgraph
    // still wins in the walk below.
    std::string_view dir = top_to_bottom ? std::string_view("TB") : std::string_view(diagram.direction);
    std::int32_t p = parent[i];
    for (std::size_t steps = 0; p >= 0 && steps <= n; ++steps) {
      const Element& pe = elements[static_cast<std::size_t>(p)];
      if (pe.direction && *pe.direction) {
        dir = **pe.direction;
        break;
      }
      p = parent[static_cast<std::size_t>(p)];
    }
    return dir == "LR" || dir == "RL";
  };

  // 5. Box sizing.
  for (std::size_t i = 0; i < n; ++i) {
    const Element& el = elements[i];
    Box& b = boxes[i];
    std::vector<std::string_view> decls;
    for (const auto& s : el.class_styles) decls.push_back(s);
    // The element's own styles follow those of its classes, so they come later in the declaration
    // list.
    for (const auto& s : *el.own_styles) decls.push_back(s);
    b.style = svg::apply_style_declarations(decls);
    b.text_style = static_cast<text::LabelStyle>((b.style.bold ? 1 : 0) | (b.style.italic ? 2 : 0));
    b.font = base_font;
    b.attr_font = base_attr;
    b.key_font = base_key;
    // An explicit font size replaces all three sizes, so header, attributes and keys are then
    // equally large.
    if (b.style.font_size) b.font = b.attr_font = b.key_font = *b.style.font_size;
    b.label =
        text::layout_label_lines(el.display, true, b.text_style, nullptr, b.font, el.subgraph ? 4000 : 240);
    b.horizontal = horizontal_of(i);
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    EdgeEntry& e = entries[k];
    const ErRelationship* rel = &diagram.relationships[e.relationship];
    e.label = text::layout_label_lines(rel->role, true, 0, nullptr, base_attr, 200);
    if (e.self) {
      LoopSlot s;
      s.label = e.label;
      // Slots are added in entry order, which is also their order along the side.
      s.relationship = k;
      boxes[e.a].loops.push_back(std::move(s));
    }
  }
  std::vector<GraphNode> gnodes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Element& el = elements[i];
    Box& b = boxes[i];
    GraphNode& g = gnodes[i];
    g.order_key = static_cast<double>(i);
    g.parent = parent[i];
    if (el.subgraph) {
      const std::string& d = el.subgraph->direction ? *el.subgraph->direction : std::string();
      g.direction = !el.subgraph->direction ? layout::kInherit
                    : d == "BT"             ? layout::kBottomToTop
                    : d == "LR"             ? layout::kLeftToRight
                    : d == "RL"             ? layout::kRightToLeft
                                            : layout::kTopToBottom;
      g.is_cluster = 1;
      // Leaves room above the members for the title; a frame without one gets the same 20 as its
      // other sides.
      g.pad_top = b.label.height > 0 ? b.label.height + 16 : 20;
      g.pad_side = 20;
      g.pad_bottom = 20;
      g.min_width = std::max(b.label.width + 28, 96.0);
      // Only the slot sizes can be set now. The frame's height comes from the layout, and the
      // offsets wait for it.
      for (LoopSlot& s : b.loops) s.size = std::max(s.label.height + 6, 38.0);
      continue;
    }
    double S = 8, extra = 0, min_w = 96;
    if (!b.loops.empty()) {
      double total = 0, C = 0;
      for (LoopSlot& s : b.loops) {
        // Loops below a box sit side by side, so label width counts; loops at the right are
        // stacked, so label height counts. The minimum of 38 holds a loop at its full radius of 13
        // with 6 to spare on either side.
        s.size = b.horizontal ? std::max(s.label.width + 12, 38.0) : std::max(s.label.height + 6, 38.0);
        total += s.size;
        C = std::max(C, b.horizontal ? s.label.height : s.label.width);
      }
      S = total + 8;
      // The label starts 45 from the box, and 4 more are kept beyond it. The room is reserved on
      // both sides so that the box stays centred in its node: a 100 wide box with a 60 wide loop
      // label gets 2 * (60 + 49) = 218 extra, a node 318 wide.
      extra = 2 * (C + 49);
      if (b.horizontal) min_w = std::max(S, 96.0);
    }
    const double band = round_half_up(1.5 * b.font);
    if (el.entity->attributes.empty()) {
      b.width = std::max(b.label.width + 36, min_w);
      b.height = std::max(band, b.label.height) + 24;
      if (!b.horizontal) b.height = std::max(b.height, S);
    } else {
      double widths[4] = {0, 0, 0, 0};
      for (const ErAttribute& a : el.entity->attributes) {
        Row row;
        row.cells[0] = text::layout_label_lines(er_type_text(a.type_name), true, b.text_style, nullptr,
                                                b.attr_font, 1000000);
        row.cells[1] =
            text::layout_label_lines(er_type_text(a.name), true, b.text_style, nullptr, b.attr_font, 1000000);
        std::string keys;
        // Joined as "PK, FK" for display.
        for (const auto& k : a.keys) keys += (keys.empty() ? "" : ", ") + k;
        row.cells[2] = text::layout_label_lines(keys, false, b.text_style, nullptr, b.key_font, 1000000);
        row.cells[3] =
            text::layout_label_lines(er_type_text(a.comment), true, b.text_style, nullptr, b.attr_font, 260);
        row.height = round_half_up(1.5 * b.attr_font);
        for (int c = 0; c < 4; ++c) {
          row.height = std::max(row.height, row.cells[c].height);
          widths[c] = std::max(widths[c], row.cells[c].width);
        }
        // Padding of the row, split evenly above and below; the 4.5 in base_off further down is
        // half of it.
        row.height += 9;
        b.rows.push_back(std::move(row));
      }
      double content = 0;
      int used = 0;
      // Columns that are empty in every row take neither width nor gap.
      for (double w : widths)
        if (w != 0) {
          content += w + (used > 0 ? 16 : 0);
          ++used;
        }
      b.width = std::max({content + 24, b.label.width + 36, min_w});
      // Width beyond what the columns need is shared out evenly. Columns of 30 and 40 make content
      // 86; in a box 150 wide, share is (150 - 86 - 24) / 2 = 20, and the offsets are 12 and 78.
      const double share = used > 0 ? (b.width - content - 24) / used : 0;
      double x = 12;
      for (int c = 0; c < 4; ++c) {
        b.offsets[c] = x;
        if (widths[c] != 0) x += widths[c] + share + 16;
      }
      b.header = std::max(band, b.label.height) + 18;
      b.height = b.header;
      for (const Row& r : b.rows) b.height += r.height;
    }
    // The layout sees the box plus its loop room, so other nodes keep clear of the loops. Drawing
    // uses the smaller box size, and line ends are pulled in to it later.
    g.width = b.width + (b.horizontal ? 0 : extra);
    g.height = b.height + (b.horizontal ? extra : 0);
    g.min_width = 0;
  }
  // Loop slots along their side.
  for (std::size_t i = 0; i < n; ++i) {
    Box& b = boxes[i];
    if (b.loops.empty()) continue;
    double total = 0;
    for (const LoopSlot& s : b.loops) total += s.size;
    const bool below = b.horizontal;
    const double side = elements[i].subgraph ? 0 : (below ? b.width : b.height);
    // Slots shrink together if the side is too short, which can happen beside a box with
    // attributes. Two slots of 38 on a side of 72 get the scale 64 / 76, so each takes 32 and the
    // offsets are -16 and 16.
    double scale = total > 0 ? std::min(std::max(side - 8, 0.0) / total, 1.0) : 1;
    if (elements[i].subgraph) scale = -1;  // frames: placed once their size is known
    if (scale < 0) continue;
    double start = -total * scale / 2;
    for (LoopSlot& s : b.loops) {
      s.offset = start + s.size * scale / 2;
      start += s.size * scale;
    }
  }
  // Layout edges.
  gedges.reserve(entries.size());
  for (EdgeEntry& e : entries) {
    GraphEdge g;
    g.source = e.a;
    g.target = e.b;
    g.label_height = e.label.height > 0 ? e.label.height + 4 : 0;
    g.label_width = e.label.width > 0 ? e.label.width + 12 : 0;
    g.min_length = 1;
    // Each entry adds exactly one layout edge, self-relationships included.
    e.layout_edge = gedges.size();
    gedges.push_back(std::move(g));
  }
  // 7. Layout.
  layout::LayoutDirection dir = layout::kTopToBottom;
  // Any other direction text keeps top to bottom.
  if (!top_to_bottom && diagram.direction.size() == 2) {
    if (diagram.direction == "BT") dir = layout::kBottomToTop;
    if (diagram.direction == "LR") dir = layout::kLeftToRight;
    if (diagram.direction == "RL") dir = layout::kRightToLeft;
  }
  layout::layered::LayeredOptions lo;
  lo.edge_separation = 20;
  lo.label_shift = 0;
  lo.node_separation = node_spacing;
  lo.anchor_gap = 24;
  lo.layer_gap = rank_spacing;
  const auto size = layout::compound::compound_layout(gnodes, gedges, dir, lo);
  // A size that is not finite would spoil every coordinate of the canvas, so it counts as zero.
  double lw = std::isfinite(size.width) ? size.width : 0;
  const double lh = std::isfinite(size.height) ? size.height : 0;

  // Loops of subgraph frames, now that frames have their size.
  for (std::size_t i = 0; i < n; ++i) {
    Box& b = boxes[i];
    if (!elements[i].subgraph || b.loops.empty()) continue;
    // The same placement as for entities, on the height the layout has just given. The total
    // cannot be zero, as each slot is at least 38.
    b.width = gnodes[i].width;
    b.height = gnodes[i].height;
    double total = 0;
    for (const LoopSlot& s : b.loops) total += s.size;
    const double scale = std::min(std::max(b.height - 8, 0.0) / total, 1.0);
    double start = -total * scale / 2;
    for (LoopSlot& s : b.loops) {
      s.offset = start + s.size * scale / 2;
      start += s.size * scale;
    }
  }
  // A frame is drawn as large as its node, an entity only as large as its box. Passing these sizes
  // to spread_ports keeps line ends on the visible side and out of the loop room.
  auto drawn_w = [&](std::size_t i) { return elements[i].subgraph ? gnodes[i].width : boxes[i].width; };
  auto drawn_h = [&](std::size_t i) { return elements[i].subgraph ? gnodes[i].height : boxes[i].height; };

  // Ends meeting one side of a box are spread along it.
  util::spread_ports(
      gnodes, gedges, [&](std::size_t i, bool across) { return across ? drawn_w(i) : drawn_h(i); }, 18);
  // 6. Canvas extent for loops beside frames.
  for (std::size_t i = 0; i < n; ++i) {
    if (!elements[i].subgraph || boxes[i].loops.empty()) continue;
    double widest = 0;
    for (const LoopSlot& s : boxes[i].loops) widest = std::max(widest, s.label.width);
    // The layout reserved nothing for these loops. A loop has a stem of 18 and a curve that
    // reaches 21 further, three quarters of its 28 control distance; then come a gap of 10 and the
    // label.
    lw = std::max(lw, gnodes[i].width / 2 + gnodes[i].x + 18 + 21 + 10 + widest);
  }

  // 9-10. Title and canvas.
  text::TextMetrics title;
  if (diagram.title)
    title = text::layout_label_lines(*diagram.title, false, text::kBold, nullptr, base_font, 4000);
  const double band = title.height > 0 ? title.height + 12 : 0;
  const double content_w = std::max(lw, title.width);
  // Centres the drawing under a wider title. With padding 8, a drawing 200 wide and a title 260
  // wide, dx is 30 + 8 = 38 and the canvas is 276 wide.
  const double dx = (content_w - lw) / 2 + pad, dy = pad + band;
  const double svg_w = std::ceil(content_w + 2 * pad), svg_h = std::ceil(band + lh + 2 * pad);

  ErDrawing result;
  std::string clusters, titles, edges_out, labels_out, nodes_out;
  svg::RouteIndex route_index;
  // Route points are stored in threes with x and y first. Edges are moved in place here, whereas
  // gnodes keep layout coordinates and every later use adds dx and dy. All routes must be indexed
  // before the frames are written, because title placement looks them up.
  for (GraphEdge& g : gedges) {
    for (std::size_t p = 0; p + 2 < g.points.size(); p += 3) {
      g.points[p] += dx;
      g.points[p + 1] += dy;
    }
    g.label_x += dx;
    g.label_y += dy;
    svg::index_rounded_points(route_index, g.points);
  }
  // Subgraph frames.
  for (std::size_t i = 0; i < n; ++i) {
    const Element& el = elements[i];
    if (!el.subgraph) continue;
    const Box& b = boxes[i];
    const GraphNode& g = gnodes[i];
    const double cx = g.x + dx, cy = g.y + dy, w = g.width, h = g.height;
    clusters +=
        "<g class=\"orvane-cluster" + strip_default(el.class_text) + "\" data-id=\"" +
        svg::write_label_text(el.key) + "\"><rect x=\"" + num(cx - w / 2) + "\" y=\"" + num(cy - h / 2) +
        "\" width=\"" + num(w) + "\" height=\"" + num(h) +
        "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_a)\" fill-opacity=\"0.5\" stroke=\"var(--_b)\"" +
        b.style.shape_style + "/>";
    const double lx = svg::cluster_title_x(h, w, cx, cy, &route_index, b.label.width, 20);
    const std::string attrs = " class=\"orvane-cluster-label\" fill=\"var(--_m)\"" + b.style.text_style;
    const double ly = cy - h / 2 + 8 + b.label.height / 2;
    // A title that a relationship crosses stands above the lines on a band
    // of its subgraph's fill, so the line passes behind it.
    if (b.style.shape_style.empty() &&
        svg::cluster_title_crossed(route_index, cx - w / 2, cy - h / 2, w, lx, b.label.width)) {
      // Counts the frame itself and its ancestors, so a top-level frame has depth 1 and one inside
      // it depth 2. The band takes its fill from this depth, which is why frames with a shape
      // style of their own do not get one.
      std::size_t depth = 0;
      for (std::int32_t c = static_cast<std::int32_t>(i);
           c >= 0 && static_cast<std::size_t>(c) < gnodes.size() && depth <= gnodes.size();
           c = gnodes[static_cast<std::size_t>(c)].parent)
        ++depth;
      titles += svg::write_cluster_title_band(b.label, attrs, lx, ly, svg::default_cluster_fills(depth));
    } else {
      clusters += svg::write_text_block(b.label, attrs, nullptr, lx, ly);
    }
    clusters += "</g>";
  }
  // Relationships.
  for (const EdgeEntry& e : entries) {
    std::string path, ma, mb;
    double lx = 0, ly = 0;
    if (e.self) {
      const std::size_t i = e.a;
      const Box& b = boxes[i];
      const LoopSlot* slot = nullptr;
      for (const LoopSlot& s : b.loops)
        if (&entries[s.relationship] == &e) slot = &s;
      if (!slot) continue;
      const double cx = gnodes[i].x + dx, cy = gnodes[i].y + dy, w = drawn_w(i), h = drawn_h(i);
      // Half the distance between the two stems: 13 for a slot of 38 or more, and never below 1.
      const double o = slot->offset, r = std::min(std::max(slot->size / 2 - 6, 1.0), 13.0);
      if (b.horizontal) {
        const double x0 = cx + o, yB = cy + h / 2, y1 = yB + 18, y2 = y1 + 28;
        path = "M" + num(x0 - r) + "," + num(yB) + "V" + num(y1) + "C" + num(x0 - r) + "," + num(y2) + " " +
               num(x0 + r) + "," + num(y2) + " " + num(x0 + r) + "," + num(y1) + "V" + num(yB);
        lx = x0;
        ly = yB + 45 + e.label.height / 2;
        ma = write_er_marker(e.marker_a, x0 - r, yB, 0, -1);
        mb = write_er_marker(e.marker_b, x0 + r, yB, 0, -1);
      } else {
        const double xR = cx + w / 2, y0 = cy + o, x1 = xR + 18, x2 = x1 + 28;
        // Leaves the right side at y0 - r and returns at y0 + r, both ends on the box edge where
        // the markers are anchored.
        path = "M" + num(xR) + "," + num(y0 - r) + "H" + num(x1) + "C" + num(x2) + "," + num(y0 - r) + " " +
               num(x2) + "," + num(y0 + r) + " " + num(x1) + "," + num(y0 + r) + "H" + num(xR);
        lx = xR + 45 + e.label.width / 2;
        ly = y0;
        ma = write_er_marker(e.marker_a, xR, y0 - r, -1, 0);
        mb = write_er_marker(e.marker_b, xR, y0 + r, -1, 0);
      }
    } else {
      const GraphEdge& g = gedges[e.layout_edge];
      // Fewer than two points make no line; the relationship is left out along with its label.
      if (g.points.size() < 6) continue;
      // Collinear middle points go.
      std::vector<double> pts;
      const std::size_t count = g.points.size() / 3;
      for (std::size_t p = 0; p < count; ++p) {
        const double x = g.points[3 * p], y = g.points[3 * p + 1];
        // Tests a middle point against the last kept point and the next one, and drops it when all
        // three share an x or a y. From (0,0), (0,40), (0,80) the middle one goes. Both ends are
        // kept.
        if (p > 0 && p + 1 < count) {
          const double px = pts[pts.size() - 3], py = pts[pts.size() - 2];
          const double nx = g.points[3 * p + 3], ny = g.points[3 * p + 4];
          if ((std::fabs(x - px) < 0.01 && std::fabs(nx - x) < 0.01) ||
              (std::fabs(y - py) < 0.01 && std::fabs(ny - y) < 0.01))
            continue;
        }
        pts.insert(pts.end(), {x, y, g.points[3 * p + 2]});
      }
      // Ends on entity boxes smaller than their layout node.
      auto snap = [&](std::size_t node, std::size_t at) {
        if (elements[node].subgraph) return;
        const GraphNode& gn = gnodes[node];
        const double X = gn.x + dx, Y = gn.y + dy, W = gn.width, H = gn.height;
        const double w = boxes[node].width, h = boxes[node].height;
        double& x = pts[at];
        double& y = pts[at + 1];
        // An end on the border of the layout node moves inwards by the room reserved on that side.
        // With a node 318 wide and a box 100 wide, an end at X + 159 moves by 109 to X + 50.
        if (W > w && std::fabs(std::fabs(x - X) - W / 2) < 0.5) x -= (x > X ? 1 : -1) * (W - w) / 2;
        if (H > h && std::fabs(std::fabs(y - Y) - H / 2) < 0.5) y -= (y > Y ? 1 : -1) * (H - h) / 2;
      };
      snap(e.a, 0);
      // Has to follow the filtering above, since the index of the last point depends on how many
      // points were kept.
      snap(e.b, pts.size() - 3);
      double inset = 18;
      // A two-point line that is upright, level or no longer than 54, three times the inset, is
      // drawn directly. Other lines get a straight stub of 18 at each end for the marker to sit
      // on.
      if (pts.size() == 6) {
        const double ddx = pts[3] - pts[0], ddy = pts[4] - pts[1];
        if (std::fabs(ddx) < 0.01 || std::fabs(ddy) < 0.01 || std::hypot(ddx, ddy) <= 54) inset = 0;
      }
      const svg::EdgePath ep =
          svg::write_edge_path(pts, std::nullopt, inset, inset, std::nullopt, std::nullopt);
      // The inset path begins at the inner end of the first stub, so its leading M is cut off and
      // replaced by a line from the real start point; the far stub is added the same way.
      if (inset > 0 && !ep.d.empty()) {
        path = "M" + num(ep.start_point.x) + "," + num(ep.start_point.y) + "L" + ep.d.substr(1) + "L" +
               num(ep.end_point.x) + "," + num(ep.end_point.y);
      } else {
        path = ep.d;
      }
      ma = write_er_marker(e.marker_a, ep.start_point.x, ep.start_point.y, ep.start_direction.x,
                           ep.start_direction.y);
      mb =
          write_er_marker(e.marker_b, ep.end_point.x, ep.end_point.y, ep.end_direction.x, ep.end_direction.y);
      lx = g.label_x;
      ly = g.label_y;
    }
    edges_out += "<g class=\"orvane-edge orvane-er-edge\" data-id=\"" + svg::write_label_text(e.id) +
                 "\"><path d=\"" + path + "\"" + (e.dashed ? " stroke-dasharray=\"4 3\"" : "") + "/>" + ma +
                 mb + "</g>";
    if (e.label.width > 0) labels_out += svg::write_edge_label(e.id, e.label, "", lx, ly);
  }
  // Entity boxes.
  for (std::size_t i = 0; i < n; ++i) {
    const Element& el = elements[i];
    if (!el.entity) continue;
    const Box& b = boxes[i];
    const double cx = gnodes[i].x + dx, cy = gnodes[i].y + dy, w = b.width, h = b.height;
    // Coordinates are relative to the centre of the box, because the group around it is translated
    // there. The same rectangle is used for the fill and for the outline on top.
    const std::string R = "x=\"" + num(-w / 2) + "\" y=\"" + num(-h / 2) + "\" width=\"" + num(w) +
                          "\" height=\"" + num(h) + "\" rx=\"var(--orvane-radius,0)\"";
    const bool rows = !el.entity->attributes.empty();
    std::string T = svg::write_text_block(b.label, " class=\"orvane-label\"" + b.style.text_style, nullptr, 0,
                                          rows ? -h / 2 + b.header / 2 : 0);
    const std::string classes = strip_default(el.class_text);
    // The added space lets the class match as a whole word even when it comes last.
    if ((classes + " ").find(" internal-link ") != std::string::npos && !T.empty() && policy.links) {
      const std::string L = text::decoded(el.display);
      const auto& schemes = policy.link_schemes ? *policy.link_schemes : text::default_link_schemes();
      std::string a = "<a class=\"internal-link\"";
      if (text::filter_url_by_scheme(text::sanitize_url(L), schemes))
        a += " href=\"" + svg::escape_xml_text(L) + "\"" + text::link_rel_value(policy.link_rel);
      // data-href and the entry in result.links are written for each such entity, while href
      // depends on the scheme check.
      a += " data-href=\"" + svg::escape_xml_text(L) + "\">" + T + "</a>";
      T = std::move(a);
      result.links.push_back({L, el.entity->name, true});
    }
    std::string inner =
        "<rect " + R + " fill=\"var(--_s)\" stroke=\"var(--_b)\"" + b.style.shape_style + "/>";
    if (!rows) {
      inner += T;
    } else {
      inner += "<g class=\"orvane-er-stripes\" fill=\"var(--_bg)\"";
      // With a fill of its own the box shows through the stripes, so the chosen colour stays
      // visible in striped rows.
      if (b.style.shape_style.find("fill:") != std::string::npos) inner += " opacity=\"0.6\"";
      inner += ">";
      double top = -h / 2 + b.header;
      for (std::size_t r = 0; r < b.rows.size(); ++r) {
        const double rh = b.rows[r].height;
        if (r % 2 == 0) {
          const std::string head =
              "<rect x=\"" + num(-w / 2) + "\" width=\"" + num(w) + "\" y=\"" + num(top) + "\"";
          // A striped last row needs rounded corners at the bottom only: a rounded rectangle of
          // full height is laid down, then a square one over its upper half.
          if (r + 1 == b.rows.size())
            inner += head + " height=\"" + num(rh) + "\" rx=\"var(--orvane-radius,0)\"/>" + head +
                     " height=\"" + num(rh / 2) + "\"/>";
          else
            inner += head + " height=\"" + num(rh) + "\"/>";
        }
        top += rh;
      }
      inner += "</g>";
      const std::string divider = b.style.stroke ? svg::escape_xml_text(*b.style.stroke) : "var(--_b)";
      inner += "<path class=\"orvane-er-divider\" d=\"M" + num(-w / 2) + "," + num(-h / 2 + b.header) + "H" +
               num(w / 2) + "\" stroke=\"" + divider + "\"/>";
      // The stripes cover the inner half of the border, so it is drawn once more above them,
      // without a fill that would hide the rows.
      inner += "<rect " + R + " fill=\"none\" stroke=\"var(--_b)\"" + b.style.fill_free_style + "/>";
      inner += T;
      inner += "<g class=\"orvane-er-attributes\" font-size=\"" + num(b.attr_font) + "\">";
      // The entry for the keys column is empty because that column uses key_attrs, whose font size
      // differs from box to box.
      static constexpr std::string_view kinds[4] = {" class=\"orvane-er-type\" fill=\"var(--_m)\"",
                                                    " class=\"orvane-er-name\"", "",
                                                    " class=\"orvane-er-comment\" fill=\"var(--_m)\""};
      // A striped row stands on the background laid at 60 % over the fill.
      const std::string striped_style = svg::contrast_over_translucent_fill(b.style.text_style, "40%");
      top = -h / 2 + b.header;
      // Baseline of the first line below the top of the row: half the padding, half a line, and
      // 0.35 em down to the baseline. At 14 that is 4.5 + 10.5 + 4.9 = 19.9 in a row of 30. Cells
      // with several lines continue downwards from there.
      const double base_off = 4.5 + round_half_up(1.5 * b.attr_font) / 2 + 0.35 * b.attr_font;
      for (std::size_t r = 0; r < b.rows.size(); ++r) {
        const Row& row = b.rows[r];
        const std::string& style = r % 2 == 0 ? striped_style : b.style.text_style;
        const std::string key_attrs =
            " class=\"orvane-er-keys\" font-size=\"" + num(b.key_font) + "\" fill=\"var(--_m)\"" + style;
        for (int c = 0; c < 4; ++c) {
          const std::string attrs = c == 2 ? key_attrs : std::string(kinds[c]) + style;
          write_er_cell_text(inner, -w / 2 + b.offsets[c], top + base_off, row.cells[c], attrs);
        }
        top += row.height;
      }
      inner += "</g>";
    }
    nodes_out += "<g class=\"orvane-node orvane-entity" + classes + "\" data-id=\"" +
                 svg::write_label_text(el.entity->name) + "\" transform=\"translate(" + num(cx) + "," +
                 num(cy) + ")\">" + inner + "</g>";
  }
  // The order of the groups is the painting order: lines lie over the frames, crossed titles over
  // the lines, and entities over everything else. Empty groups are not written.
  std::string body;
  if (title.height > 0)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  svg_w / 2, pad + title.height / 2);
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edges_out.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" +
            edges_out + "</g>";
  if (!labels_out.empty())
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + num(base_attr) + "\">" + labels_out + "</g>";
  if (!titles.empty()) body += "<g class=\"orvane-cluster-titles\">" + titles + "</g>";
  if (!nodes_out.empty()) body += "<g class=\"orvane-nodes\">" + nodes_out + "</g>";
  result.svg = svg::write_svg_document("er", options, diagram.acc_title, diagram.acc_descr, body, svg_w,
                                       svg_h, base_font);
  result.width = svg_w;
  result.height = svg_h;
  return result;
}

namespace {

// Class applications copy whole class definitions into the drawing.
bool over_style_budget(const ErDiagram& d) {
  // Counts each application, not each class: 500 entities using a class with 20 declarations add
  // 10000.
  std::uint64_t copies = 0;
  auto add = [&](std::string_view name) {
    auto it = d.class_def_index.find(std::string(name));
    if (it == d.class_def_index.end()) return;
    const ErClassDef& c = d.class_defs[it->second];
    copies += c.styles.size() + c.text_styles.size();
  };
  for (const ErEntity& e : d.entities) {
    std::size_t start = 0;
    const std::string_view s = e.css_classes;
    // Splits at single spaces just as split_spaces does, so the count matches what rendering would
    // copy.
    for (std::size_t i = 0; i <= s.size(); ++i)
      if (i == s.size() || s[i] == ' ') {
        add(s.substr(start, i - start));
        start = i + 1;
        // Checked after each name so that the scan ends as soon as the budget is passed; reaching
        // it exactly is still accepted.
        if (copies > kStyleCopyBudget) return true;
      }
  }
  for (const ErSubgraph& g : d.subgraphs)
    for (const std::string& c : g.classes) {
      add(c);
      if (copies > kStyleCopyBudget) return true;
    }
  return false;
}

}  // namespace

CompileResult compile_er(const CompileContext& ctx, const DiagramOptions& options,
                         const text::UrlPolicy& policy) {
  ErDiagram d;
  // Set before parsing, so the parser receives a diagram that already has the front matter title;
  // an empty title counts as none.
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) d.title = *ctx.front_matter_title;
  if (auto r = parse_er_diagram(ctx.source, d); !r) return std::unexpected(std::move(r.error()));
  // Has to come before rendering, which is where the declarations are copied.
  if (over_style_budget(d)) {
    CompileError e = CompileError::make(kErrorRefused, "ER diagram applies too many style declarations.");
    e.kind = "er";
    return std::unexpected(std::move(e));
  }
  // The callback may be run with either value of the flag; it captures d by reference and builds a
  // whole new drawing on each call.
  const ErDrawing r = layout::render_with_direction_retry(
      std::optional<std::string_view>(d.direction), options,
      [&](bool ttb) { return render_er_svg(d, ctx.config, options, policy, ttb); });
  DiagramOutput out;
  out.svg = r.svg;
  out.kind = "er";
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::er
