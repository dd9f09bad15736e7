// The use-case renderer: node measurement, the compound layout, actors,
// use cases, notes, JSON tables, boundaries and relationships, and the
// compile entry with its direction retry.
#include <algorithm>
#include <cmath>
#include <map>

#include "diagrams/usecase/model.h"
#include "diagrams/usecase/render.h"
#include "layout/compound.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/label.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::usecase {
namespace {

using layout::GraphEdge;
using layout::GraphNode;
using layout::LayoutDirection;

// Halves go up toward positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double round_half_up(double x) { return std::floor(x + 0.5); }

std::string number(double x) {
  std::string s;
  svg::write_number(s, x);
  return s;
}

// Used for font sizes and for numbers shown in JSON tables, while coordinates go through number()
// and its SVG writer.
std::string js_number(double x) {
  std::string s;
  util::js_number_to_string(s, x);
  return s;
}

// The class list after "default" and its white space, split into safe tokens.
std::string class_tail(std::string_view classes) {
  if (classes.starts_with("default")) {
    classes.remove_prefix(7);
    if (!classes.empty()) {
      // White space is tested on a decoded code point because JavaScript counts some multi-byte
      // characters as white space. d.len then drops the whole character, and only one is removed.
      const auto d = util::decode_utf8(classes, 0);
      if (util::is_js_whitespace(d.cp)) classes.remove_prefix(d.len);
    }
  }
  return svg::class_tokens(classes);
}

// The order matters: the first four values match actor geometry numbers 0 to 3, which
// render_usecase casts straight to this type, and is_actor tests for values up to kNormal. A new
// kind must go after kNormal.
enum NodeKind : std::uint8_t {
  kAwesome,
  kHollow,
  kIcon,
  kNormal,
  kBoundaryNode,
  kBusinessEllipse,
  kEllipse,
  kJsonTable,
  kNote,
  kRectangle
};

// Common form for actors, use cases, notes, JSON tables and boundaries, so that measuring, layout
// and drawing can run over one list. rows is set only for JSON tables, and the measuring step
// dereferences it for that kind without a check.
struct RenderNode {
  std::string class_text;
  std::vector<std::string> declarations;
  std::optional<std::vector<JsonTableRow>> rows;
  std::vector<std::string> styles;
  std::string id, label;
  std::optional<std::string> icon, parent, stereotype;
  double padding = 10;
  bool business = false, label_markdown = false, package = false;
  NodeKind kind = kNormal;
  const std::vector<JsonNode>* entries = nullptr;
};

// The marker names are views of string literals, so they need no owner. Laid entries later point
// at these objects, so the vector holding them must not grow or move once layout preparation
// starts.
struct RenderEdge {
  std::string class_text;
  std::vector<std::string> declarations, styles;
  std::string id;
  std::optional<std::string> label;
  bool label_markdown = false;
  std::string_view start_marker = "none", end_marker = "none";
  std::string source, target, kind_name;
  std::uint32_t length = 1;
  bool animate = false, dashed = false, dotted = false;
};

struct JsonRowBlocks {
  text::TextMetrics key, value;
  double height = 0;
};

// Stored at the same index as its RenderNode. width and height are the drawn size, which can be
// smaller than the layout box because self-loops widen or heighten only the GraphNode. Boundaries
// leave both at zero and take their size from the layout.
struct Measured {
  svg::ElementStyle style;
  text::TextMetrics label, stereotype;
  double width = 0, height = 0;
  std::vector<JsonRowBlocks> rows;
  double header_height = 0, key_width = 0;
};

// Empty names are skipped, so the result has no doubled or trailing spaces.
std::string join_class_names(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (n.empty()) continue;
    if (!out.empty()) out += ' ';
    out += n;
  }
  return out;
}

// Applies the "default" definition first and then the named classes in order, with a later value
// replacing an earlier one for the same property in its old slot. With default "fill:red",
// "stroke:blue" and class a "fill:green", the result is "fill:green", "stroke:blue". Unknown names
// add nothing.
std::vector<std::string> resolve_class_styles(const std::vector<ClassDefinition>& defs,
                                              const std::vector<std::string>& names) {
  std::vector<std::string> out;
  // Runs parallel to out: props[i] is the property name of out[i], which is how a repeated
  // property finds the slot to overwrite.
  std::vector<std::string> props;
  auto add = [&](std::string_view name) {
    for (const auto& d : defs) {
      if (d.name != name) continue;
      for (const auto& decl : d.declarations) {
        std::string t(util::js_trim(decl));
        // A declaration without a colon makes find return npos, so the whole trimmed text serves
        // as the property name. prop is its own copy, which lets t be moved afterwards.
        std::string prop(util::js_trim(std::string_view(t).substr(0, t.find(':'))));
        if (prop.empty()) continue;
        auto it = std::find(props.begin(), props.end(), prop);
        if (it != props.end()) {
          out[static_cast<std::size_t>(it - props.begin())] = std::move(t);
        } else {
          props.push_back(std::move(prop));
          out.push_back(std::move(t));
        }
      }
      // Only the first definition with a matching name counts; later ones of the same name are not
      // reached.
      return;
    }
  };
  add("default");
  for (const auto& n : names) add(n);
  return out;
}

// Plain text has its special characters turned into numeric character references before label
// layout, so that "a<b" is passed on as "a&#60;b" and not as the start of a tag. Working one
// character at a time keeps the new ampersands from being escaped again. Markdown goes through
// unchanged, since its syntax must still be read.
text::TextMetrics layout_usecase_text(std::string_view text, bool markdown, text::LabelStyle flags,
                                      double font, double max_width) {
  if (text.empty() || markdown)
    return text::layout_label_lines(text, markdown, flags, nullptr, font, max_width);
  std::string escaped;
  for (char c : text) {
    if (c == '&')
      escaped += "&#38;";
    else if (c == '<')
      escaped += "&#60;";
    else if (c == '>')
      escaped += "&#62;";
    else if (c == '\\')
      escaped += "&#92;";
    else
      escaped += c;
  }
  return text::layout_label_lines(escaped, false, flags, nullptr, font, max_width);
}

// The result points into both arguments, so they must outlive it. Callers pass class declarations
// as a and the element's own styles as b, which places the element's own styles last.
std::vector<std::string_view> views(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string_view> out;
  for (const auto& s : a) out.push_back(s);
  for (const auto& s : b) out.push_back(s);
  return out;
}

// How far the line stops short of the node so that the marker fills the gap. The 12 for
// "extension" must equal the triangle depth in write_usecase_marker, or the line would show inside
// the triangle or leave a gap.
double marker_inset(std::string_view name) {
  if (name == "extension") return 12;
  if (name == "arrow_circle") return 8;
  if (name == "arrow_point") return 7;
  if (name == "arrow_cross") return 4;
  return 0;
}

// Draws the "extension" triangle here and leaves other names to the shared writer. dir must be a
// unit vector pointing at the tip; the base lies 12 behind it and 6 to either side. Tip (100,50)
// with direction (1,0) gives base corners (88,56) and (88,44). The background fill makes it look
// hollow.
std::string write_usecase_marker(std::string_view name, std::string_view colour, svg::Vec2 tip,
                                 svg::Vec2 dir) {
  if (name != "extension") return svg::write_marker(name, colour, tip.x, tip.y, dir.x, dir.y);
  const double x = tip.x, y = tip.y, dx = dir.x, dy = dir.y;
  return "<path class=\"orvane-marker\" d=\"M" + number(x) + "," + number(y) + "L" +
         number(x - 12 * dx - 6 * dy) + "," + number(y - 12 * dy + 6 * dx) + "L" +
         number(x - 12 * dx + 6 * dy) + "," + number(y - 12 * dy - 6 * dx) +
         "Z\" fill=\"var(--_bg)\" stroke=\"" + std::string(colour) + "\" stroke-linejoin=\"round\"/>";
}

// Picks the centre x for a title on a boundary's top edge so that it avoids the routes crossing
// that row. Of the gaps wide enough, it takes the spot nearest the boundary centre; if none is, it
// uses the middle of the widest gap. With no crossings recorded for the row, or no title, the
// centre x is returned as it came.
double place_boundary_title(const svg::RouteIndex& map, double x, double top, double w, double title_width) {
  auto it = map.find(static_cast<std::int64_t>(round_half_up(top)));
  if (it == map.end() || title_width == 0) return x;
  // Six units stay clear at both ends of the edge and at both sides of the title. For x=100, w=200
  // and a title 60 wide, lo is 6, hi is 194 and half is 36.
  const double lo = x - w / 2 + 6, hi = x + w / 2 - 6, half = title_width / 2 + 6;
  std::vector<double> xs;
  for (double v : it->second)
    if (v > lo && v < hi) xs.push_back(v);
  std::stable_sort(xs.begin(), xs.end());
  // The right limit closes the last gap, so the loop also examines the space after the final
  // crossing.
  xs.push_back(hi);
  double prev = lo, best = INFINITY, largest = 0, result = x;
  bool fit = false;
  for (double v : xs) {
    const double gap = v - prev;
    if (gap >= 2 * half) {
      // Moves the wanted centre into the range where the title fits. Continuing the numbers above
      // with one crossing at 100, the left gap gives 64 and the right gap 136. Both are 36 away
      // from the centre, and the strict comparison keeps the first, 64.
      const double c = std::min(std::max(prev + half, x), v - half);
      if (std::abs(c - x) < best) {
        best = std::abs(c - x);
        result = c;
      }
      fit = true;
    } else if (!fit && gap > largest) {
      result = (prev + v) / 2;
      largest = gap;
    }
    prev = v;
  }
  return result;
}

bool is_actor(NodeKind k) { return k <= kNormal; }
bool is_ellipse(NodeKind k) { return k == kBusinessEllipse || k == kEllipse; }

}  // namespace

// Turns the node array, in which children are referred to by index and entry 0 is the root, into
// key and value rows. {"a":{"b":1},"c":[2,3]} becomes "a.b" with 1, "c" with 2, and an empty key
// with 3. An explicit stack replaces recursion, so nesting depth does not use up the call stack.
std::vector<JsonTableRow> flatten_json_table(const std::vector<JsonNode>& entries) {
  std::vector<JsonTableRow> rows;
  auto scalar = [&](std::size_t i) -> std::string {
    // An index outside the array yields an empty cell instead of a read past the end.
    if (i >= entries.size()) return "";
    const JsonNode& n = entries[i];
    switch (n.tag) {
      case JsonNode::Tag::Boolean:
        return n.boolean ? "true" : "false";
      case JsonNode::Tag::Null:
        return "null";
      case JsonNode::Tag::Number:
        return js_number(n.number);
      case JsonNode::Tag::String:
        return n.string;
      default:
        return "";
    }
  };
  std::vector<std::pair<std::size_t, std::string>> stack{{0, ""}};
  while (!stack.empty()) {
    // The entry is moved into a local pair before pop_back destroys the original, so path stays
    // valid while children are pushed.
    auto [i, path] = std::move(stack.back());
    stack.pop_back();
    if (i >= entries.size()) continue;
    const JsonNode& n = entries[i];
    if (n.tag == JsonNode::Tag::Object) {
      if (n.members.empty()) {
        rows.push_back({path, "{}"});
        continue;
      }
      // Pushed in reverse so that the stack hands members back in their source order.
      for (auto m = n.members.rbegin(); m != n.members.rend(); ++m)
        stack.emplace_back(m->second, path.empty() ? m->first : path + "." + m->first);
    } else if (n.tag == JsonNode::Tag::Array) {
      if (n.elements.empty()) {
        rows.push_back({path, "[]"});
        continue;
      }
      // One container among the elements is enough to give the whole array indexed paths:
      // [1,{"x":2}] under "a" gives "a[0]" and "a[1].x". An array of plain values instead puts its
      // path on the first row and leaves the following keys empty.
      bool nested = false;
      for (std::size_t e : n.elements)
        if (e < entries.size() &&
            (entries[e].tag == JsonNode::Tag::Array || entries[e].tag == JsonNode::Tag::Object))
          nested = true;
      if (nested) {
        // The test comes before the decrement, so the unsigned counter ends after index 0 without
        // wrapping into the body.
        for (std::size_t k = n.elements.size(); k-- > 0;)
          stack.emplace_back(n.elements[k], path + "[" + std::to_string(k) + "]");
      } else {
        rows.push_back({path, scalar(n.elements[0])});
        for (std::size_t k = 1; k < n.elements.size(); ++k) rows.push_back({"", scalar(n.elements[k])});
      }
    } else {
      rows.push_back({path, scalar(i)});
    }
  }
  return rows;
}

// Builds nodes and edges from the model, measures their text, runs the compound layout, shifts the
// result into page coordinates, spreads edge ends over node sides and then writes the SVG. The
// order is binding: layout needs the sizes, and drawing needs the shifted positions. The model is
// only read, so the call can be repeated with force_top_to_bottom set, which ignores the model's
// direction.
UseCaseRenderResult render_usecase(const UseCaseModel& m, const util::ConfigValue& config,
                                   const DiagramOptions& opt, bool force_top_to_bottom) {
  const double F = opt.font_size.value_or(16);
  // L is the size for edge labels, notes and table rows, S the size for stereotypes. With the
  // default font of 16 they come to 14 and 13.
  const double L = round_half_up(F * 0.875);
  const double S = round_half_up(F * 0.8125);
  const double P = opt.padding.value_or(8);

  std::vector<RenderNode> nodes;
  static constexpr std::string_view geometry_names[] = {"awesome", "hollow", "icon", "normal"};
  for (const auto& a : m.actors) {
    RenderNode n;
    std::vector<std::string> cls{
        "default", "usecase-actor",
        "usecase-actor-" + std::string(geometry_names[std::min<int>(a.geometry, 3)])};
    if (a.business) cls.push_back("usecase-business");
    cls.insert(cls.end(), a.classes.begin(), a.classes.end());
    n.class_text = join_class_names(cls);
    // Only the user's classes are looked up. The built-in names in cls serve the class attribute
    // alone, and the resolver adds "default" by itself.
    n.declarations = resolve_class_styles(m.class_defs, a.classes);
    n.styles = a.styles;
    n.id = a.id;
    n.label = a.label;
    n.icon = a.icon;
    n.parent = a.boundary;
    n.stereotype = a.stereotype;
    n.business = a.business;
    n.label_markdown = a.label_markdown;
    // Geometry above 3 falls back to kNormal, with the same clamp as the class name above so that
    // the two agree.
    n.kind = static_cast<NodeKind>(std::min<int>(a.geometry, 3));
    nodes.push_back(std::move(n));
  }
  for (const auto& u : m.use_cases) {
    RenderNode n;
    std::vector<std::string> cls{"default", "usecase-element",
                                 u.shape == 1 ? "usecase-rect" : "usecase-ellipse"};
    if (u.business) cls.push_back("usecase-business");
    cls.insert(cls.end(), u.classes.begin(), u.classes.end());
    n.class_text = join_class_names(cls);
    n.declarations = resolve_class_styles(m.class_defs, u.classes);
    n.styles = u.styles;
    n.id = u.id;
    n.label = u.label;
    n.parent = u.boundary;
    n.stereotype = u.stereotype;
    n.business = u.business;
    n.label_markdown = u.label_markdown;
    // The rectangle test comes first, so a business use case drawn as a rectangle carries the
    // business class but gets no business stroke.
    n.kind = u.shape == 1 ? kRectangle : u.business ? kBusinessEllipse : kEllipse;
    n.padding = u.shape == 1 ? 10 : 20;
    nodes.push_back(std::move(n));
  }
  for (const auto& note : m.notes) {
    RenderNode n;
    n.class_text = "default usecase-note";
    // An empty class list still picks up the "default" definition, so notes follow its
    // declarations.
    n.declarations = resolve_class_styles(m.class_defs, {});
    n.id = note.id;
    n.label = note.text;
    n.label_markdown = note.text_markdown;
    n.kind = kNote;
    nodes.push_back(std::move(n));
  }
  for (const auto& j : m.json_objects) {
    RenderNode n;
    std::vector<std::string> cls{"default", "usecase-json-table"};
    cls.insert(cls.end(), j.classes.begin(), j.classes.end());
    n.class_text = join_class_names(cls);
    n.declarations = resolve_class_styles(m.class_defs, j.classes);
    n.styles = j.styles;
    n.id = j.id;
    // The table's header shows the object's id, as it has no separate label.
    n.label = j.id;
    n.rows = flatten_json_table(j.entries);
    n.kind = kJsonTable;
    nodes.push_back(std::move(n));
  }
  // Boundaries come last in the list and are given no parent, so one boundary is not nested in
  // another.
  for (const auto& b : m.boundaries) {
    RenderNode n;
    std::vector<std::string> cls{"default", "system-boundary",
                                 b.package ? "system-boundary-package" : "system-boundary-rect"};
    cls.insert(cls.end(), b.classes.begin(), b.classes.end());
    n.class_text = join_class_names(cls);
    n.declarations = resolve_class_styles(m.class_defs, b.classes);
    n.styles = b.styles;
    n.id = b.id;
    n.label = b.title;
    n.label_markdown = b.title_markdown;
    n.package = b.package;
    n.kind = kBoundaryNode;
    n.padding = 20;
    nodes.push_back(std::move(n));
  }

  std::vector<RenderEdge> edges;
  static constexpr std::string_view kind_names[] = {"association", "extend", "generalization", "include"};
  for (const auto& r : m.relationships) {
    RenderEdge e;
    // Kinds 0 to 3 index this table, and larger values are treated as "include" here. The branches
    // below test the raw r.kind.
    e.kind_name = kind_names[std::min<int>(r.kind, 3)];
    e.class_text = "default relationship relationship-" + e.kind_name;
    for (const auto& c : r.classes)
      if (!c.empty()) e.class_text += " " + c;
    // An animated relationship without a named animation gets "edge-animation-fast"; a named
    // animation adds its class even when animate is false.
    if (r.animate || r.animation) e.class_text += " edge-animation-" + r.animation.value_or("fast");
    e.declarations = resolve_class_styles(m.class_defs, r.classes);
    e.styles = r.styles;
    e.id = r.id;
    // Extend and include always show their own kind as the label and point at the target, whatever
    // label or arrow the relationship carries. The guillemets are added when the label is
    // measured.
    if (r.kind == 1 || r.kind == 3) {
      e.label = e.kind_name;
      e.start_marker = "none";
      e.end_marker = "arrow_point";
      e.dashed = true;
    } else if (r.kind == 2) {
      e.end_marker = "extension";
    } else {
      if (r.label && !r.label->empty()) {
        e.label = r.label;
        e.label_markdown = r.label_markdown;
      }
      // The two tables are read together by arrow number: 0 puts a point at the end, 1 a point at
      // the start, 2 nothing, 3 and 4 a circle or cross at the end, 5 and 6 a circle or cross at
      // the start. Numbers from 7 up keep both markers at "none".
      static constexpr std::string_view starts[] = {"none", "arrow_point",  "none",       "none",
                                                    "none", "arrow_circle", "arrow_cross"};
      static constexpr std::string_view ends[] = {"arrow_point", "none", "none", "arrow_circle",
                                                  "arrow_cross", "none", "none"};
      if (r.arrow < 7) {
        e.start_marker = starts[r.arrow];
        e.end_marker = ends[r.arrow];
      }
    }
    e.source = r.source;
    e.target = r.target;
    e.length = r.length;
    e.animate = r.animate;
    edges.push_back(std::move(e));
  }
  // A note is tied to its target by an ordinary graph edge, so the layout keeps room for the
  // connection. An edge whose target is unknown is dropped later, while the note itself is still
  // drawn.
  for (const auto& note : m.notes) {
    RenderEdge e;
    e.class_text = "default relationship relationship-note";
    e.declarations = resolve_class_styles(m.class_defs, {});
    e.id = note.id + "-edge";
    e.source = note.id;
    e.target = note.target;
    e.kind_name = "note";
    e.dashed = e.dotted = true;
    edges.push_back(std::move(e));
  }

  // A direction other than "BT", "LR" or "RL" stays top to bottom.
  LayoutDirection dir = layout::kTopToBottom;
  if (!force_top_to_bottom) {
    if (m.direction == "BT")
      dir = layout::kBottomToTop;
    else if (m.direction == "LR")
      dir = layout::kLeftToRight;
    else if (m.direction == "RL")
      dir = layout::kRightToLeft;
  }
  const bool horizontal = dir == layout::kLeftToRight || dir == layout::kRightToLeft;

  const std::size_t N = nodes.size();
  // The keys are views into the node ids, so nodes must not change from here on. When an id occurs
  // twice, the later node wins the lookup: edges and parents attach to it, though both nodes are
  // laid out and drawn.
  std::map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < N; ++i) index[nodes[i].id] = i;

  std::vector<Measured> measured(N);
  std::vector<GraphNode> gnodes(N);
  for (std::size_t i = 0; i < N; ++i) {
    const RenderNode& n = nodes[i];
    Measured& me = measured[i];
    GraphNode& g = gnodes[i];
    me.style = svg::apply_style_declarations(views(n.declarations, n.styles));
    const auto flags = static_cast<text::LabelStyle>((me.style.bold ? text::kBold : 0) |
                                                     (me.style.italic ? text::kItalic : 0));
    const double E = me.style.font_size.value_or(F);
    if (n.stereotype)
      me.stereotype = layout_usecase_text(util::wrap_in_guillemets(*n.stereotype), false, flags, S, 200);
    // These are references, so the assignments to me.label inside the switch show up through l at
    // once.
    const auto& l = me.label;
    const auto& s = me.stereotype;
    switch (n.kind) {
      case kBoundaryNode:
        me.label = layout_usecase_text(n.label, n.label_markdown, flags, E, 4000);
        break;
      case kJsonTable: {
        me.label =
            layout_usecase_text(n.id, false, static_cast<text::LabelStyle>(flags | text::kBold), E, 4000);
        double widest_key = 0, widest_value = 0, total = 0;
        for (const auto& row : *n.rows) {
          JsonRowBlocks b;
          b.key = layout_usecase_text(row.key, false, flags, L, 4000);
          // Values wrap at 260 while keys may run to 4000, so only the value column is expected to
          // produce rows of several lines.
          b.value = layout_usecase_text(row.value, false, flags, L, 260);
          // A row has at least the height of one text line plus 8: with L at 14 that is 21 + 8 =
          // 29.
          b.height = std::max(b.value.height, round_half_up(1.5 * L)) + 8;
          widest_key = std::max(widest_key, b.key.width);
          widest_value = std::max(widest_value, b.value.width);
          total += b.height;
          me.rows.push_back(std::move(b));
        }
        // Zero when no row has a key, as for a plain top-level array. The key column then takes no
        // room and its divider is not drawn.
        me.key_width = widest_key > 0 ? widest_key + 20 : 0;
        me.header_height = std::max(l.height, round_half_up(1.5 * E)) + 8;
        me.width = std::max(l.width + 20, 72.0);
        if (!me.rows.empty()) me.width = std::max(me.width, me.key_width + widest_value + 20);
        me.height = me.header_height + total;
        break;
      }
      case kNote:
        me.label = layout_usecase_text(n.label, n.label_markdown, flags, L, 180);
        me.width = std::max(l.width, s.width) + 2 * n.padding + 6;
        me.height = l.height + s.height + 18;
        break;
      case kBusinessEllipse:
      case kEllipse:
        me.label = layout_usecase_text(n.label, n.label_markdown, flags, E, 180);
        // The minimum keeps short labels from giving a tiny ellipse. With text 100 wide and
        // padding 20, the width is 144, or 156 for a business ellipse, whose slash needs room at
        // the right.
        me.width = std::max(
            std::max(l.width, s.width) + 2 * n.padding + (n.kind == kBusinessEllipse ? 16 : 4), 88.0);
        me.height = std::max(l.height + s.height + 28, 48.0);
        break;
      case kRectangle:
        me.label = layout_usecase_text(n.label, n.label_markdown, flags, E, 180);
        me.width = std::max(std::max(l.width, s.width) + 2 * n.padding + 12, 80.0);
        me.height = std::max(l.height + s.height + 24, 44.0);
        break;
      default:  // actors
        me.label = layout_usecase_text(n.label, n.label_markdown, flags, E, 140);
        me.width = std::max(std::max(l.width, 40.0), s.width);
        // 60 units hold the figure and 6 separate it from the text, with the stereotype first and
        // the label below. The drawing code and the end placement for actors rely on these same
        // numbers.
        me.height = s.height + 66 + l.height;
        break;
    }
    g.order_key = static_cast<double>(i);
    if (n.kind == kBoundaryNode) {
      // A cluster gets only a minimum width and paddings; its final size and position are read
      // back after layout. For a package whose title is 24 high, the tab takes 36 and pad_top is
      // 52, which leaves 16 between tab and contents.
      g.min_width = l.width + 40;
      g.pad_bottom = 20;
      g.pad_side = 20;
      g.pad_top = n.package ? l.height + 28 : l.height > 0 ? l.height + 16 : 20;
      g.is_cluster = 1;
    } else {
      g.height = me.height;
      g.width = me.width;
    }
  }
  // Needs its own pass because boundaries stand at the end of the list, after the nodes that refer
  // to them. A parent that is missing or is not a boundary is ignored, and the limit of 2^31 keeps
  // the cast to a signed 32-bit index in range.
  for (std::size_t i = 0; i < N; ++i) {
    if (!nodes[i].parent) continue;
    auto it = index.find(*nodes[i].parent);
    if (it != index.end() && it->second < 2147483648u && nodes[it->second].kind == kBoundaryNode)
      gnodes[i].parent = static_cast<std::int32_t>(it->second);
  }

  // laid[k] and gedges[k] describe the same edge, so both lists must be appended to together. An
  // edge with an unknown end is left out of both.
  struct Laid {
    const RenderEdge* edge;
    std::size_t source, target;
    text::TextMetrics label;
  };
  std::vector<Laid> laid;
  std::vector<GraphEdge> gedges;
  for (const RenderEdge& e : edges) {
    auto s = index.find(e.source), t = index.find(e.target);
    if (s == index.end() || t == index.end()) continue;
    Laid d{&e, s->second, t->second, {}};
    if (e.label) {
      const std::string text =
          e.kind_name == "extend" || e.kind_name == "include" ? util::wrap_in_guillemets(*e.label) : *e.label;
      d.label = layout_usecase_text(text, e.label_markdown, 0, L, 200);
    }
    // Self-loops are drawn by hand below, so the node's layout box is enlarged to reserve the
    // space. The box is centred on the node, hence the doubling: a label 40 wide in a vertical
    // layout adds (40 + 12 + 26) * 2 = 156. Several loops on one node add up. The measured size
    // stays as it was, so the outline does not grow.
    if (d.source == d.target) {
      GraphNode& g = gnodes[d.source];
      if (horizontal)
        g.height += d.label.height > 0 ? (d.label.height + 8 + 26) * 2 : 52;
      else
        g.width += d.label.height > 0 ? (d.label.width + 12 + 26) * 2 : 52;
    }
    GraphEdge ge;
    ge.source = d.source;
    ge.target = d.target;
    if (d.label.width > 0 && d.label.height > 0) {
      ge.label_height = d.label.height + 4;
      ge.label_width = d.label.width + 12;
    }
    ge.min_length = e.length;
    gedges.push_back(std::move(ge));
    laid.push_back(std::move(d));
  }

  double node_spacing = 32, rank_spacing = 72;
  if (config.is_object())
    if (const auto* sec = config.find("usecase"); sec && sec->is_object()) {
      // Only positive numbers replace the default, and the cap of 2000 also tames an infinite
      // value. NaN fails the comparison and leaves the default in place.
      if (const auto* v = sec->find("nodeSpacing"); v && v->is_number() && v->number > 0)
        node_spacing = std::min(v->number, 2000.0);
      if (const auto* v = sec->find("rankSpacing"); v && v->is_number() && v->number > 0)
        rank_spacing = std::min(v->number, 2000.0);
    }
  layout::layered::LayeredOptions lo;
  lo.edge_separation = 16;
  lo.label_shift = 0;
  lo.node_separation = node_spacing;
  lo.anchor_gap = 20;
  lo.layer_gap = rank_spacing;
  // Fills in node positions and cluster sizes in gnodes, and routes and label positions in gedges;
  // the code below reads them from there.
  const auto size = layout::compound::compound_layout(gnodes, gedges, dir, lo);
  // A size that is not finite counts as zero so that it cannot spoil the page dimensions.
  const double LW = std::isfinite(size.width) ? size.width : 0;
  const double LH = std::isfinite(size.height) ? size.height : 0;

  text::TextMetrics title;
  if (m.title) title = text::layout_label_lines(*m.title, false, text::kBold, nullptr, F, 4000);
  const double T = title.height > 0 ? title.height + 12 : 0;
  const double CW = std::max(LW, title.width);
  // Centres the drawing when the title is wider than it: a layout 200 wide under a title 300 wide
  // with padding 8 gives dx = 58. Nodes, route points and label positions must all receive the
  // same shift.
  const double dx = (CW - LW) / 2 + P, dy = T + P;
  for (auto& g : gnodes) g.x += dx, g.y += dy;
  for (auto& e : gedges) {
    // Routes are flat lists of triples, with x and y first; the third value is left alone.
    for (std::size_t i = 0; i + 1 < e.points.size(); i += 3) e.points[i] += dx, e.points[i + 1] += dy;
    e.label_x += dx;
    e.label_y += dy;
  }
  // Indexed after the shift, so that the rows use the same coordinates as the boundary tops that
  // place_boundary_title looks up.
  svg::RouteIndex crossings;
  for (const auto& e : gedges) svg::index_rounded_points(crossings, e.points);

  // End re-attachment: ends that meet one side of a node are spread along
  // that side of the drawn outline.
  {
    struct End {
      std::size_t edge, point, node;
      int side;  // 0 top, 1 bottom, 2 left, 3 right
      // Position of the neighbouring route point along the side. Sorting by it gives the ends the
      // same order as the lines that lead to them, which avoids needless crossings close to the
      // node.
      double key;
    };
    std::vector<End> ends;
    for (std::size_t k = 0; k < gedges.size(); ++k) {
      const GraphEdge& ge = gedges[k];
      // A route needs two points, thus six numbers, to have a neighbour for both ends.
      if (laid[k].source == laid[k].target || ge.points.size() < 6) continue;
      // Start of the last triple: a list of 12 numbers holds four points, so last is 9.
      const std::size_t last = (ge.points.size() / 3 - 1) * 3;
      for (int which = 0; which < 2; ++which) {
        const std::size_t node = which == 0 ? laid[k].source : laid[k].target;
        if (gnodes[node].is_cluster) continue;
        const std::size_t pt = which == 0 ? 0 : last;
        const std::size_t nb = which == 0 ? 3 : last - 3;
        const GraphNode& g = gnodes[node];
        const double x = ge.points[pt], y = ge.points[pt + 1];
        int side;
        // Compares with the layout box, as that is where the route ends, even if a self-loop made
        // the box larger than the outline. Top and bottom are tested first, so a corner counts as
        // one of them. An end that touches no side within 0.5 stays where the layout put it.
        if (std::abs(std::abs(y - g.y) - g.height / 2) < 0.5)
          side = y < g.y ? 0 : 1;
        else if (std::abs(std::abs(x - g.x) - g.width / 2) < 0.5)
          side = x < g.x ? 2 : 3;
        else
          continue;
        ends.push_back({k, pt, node, side, side < 2 ? ge.points[nb] : ge.points[nb + 1]});
      }
    }
    std::map<std::pair<std::size_t, int>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < ends.size(); ++i) groups[{ends[i].node, ends[i].side}].push_back(i);
    for (auto& [key, members] : groups) {
      // The stable sort keeps edge order for equal keys, so the output does not vary between runs.
      std::stable_sort(members.begin(), members.end(),
                       [&](std::size_t a, std::size_t b) { return ends[a].key < ends[b].key; });
      const std::size_t node = key.first;
      const int side = key.second;
      const NodeKind kind = nodes[node].kind;
      const double w = measured[node].width, h = measured[node].height;
      const bool across = side < 2;
      // Length of the side that ends may occupy: a fixed span for actors, the middle 60 percent
      // for ellipses, where the outline is not too steep, and the side less 8 at both corners for
      // the rest.
      const double usable = is_actor(kind)     ? (across ? 24 : 30)
                            : is_ellipse(kind) ? 0.6 * (across ? w : h)
                                               : (across ? w : h) - 16;
      const double n = static_cast<double>(members.size());
      // The gap is at most 14, and a lone end avoids the division by n - 1 = 0. Three ends on a
      // rectangle 100 wide have 84 usable units, so the gap is min(42, 14) = 14 and the offsets
      // are -14, 0 and 14.
      const double spacing = members.size() < 2 ? 0 : std::min(usable / (n - 1), 14.0);
      const double cx = gnodes[node].x, cy = gnodes[node].y;
      const double sign = side == 0 || side == 2 ? -1 : 1;
      for (std::size_t k = 0; k < members.size(); ++k) {
        const End& e = ends[members[k]];
        const double t = spacing * (static_cast<double>(k) - (n - 1) / 2);
        double x, y;
        if (across) {
          double d = h / 2;
          // Solves the ellipse equation so that the end sits on the curve and not on the bounding
          // box. For w=100, h=48 and t=30 the distance is 24 * 0.8 = 19.2. The lower bound of zero
          // protects the square root from a negative argument.
          if (is_ellipse(kind)) d = h / 2 * std::sqrt(std::max(1 - (t / (w / 2)) * (t / (w / 2)), 0.0));
          if (is_actor(kind)) d = h / 2 + 2;
          x = cx + t;
          y = cy + sign * d;
        } else {
          double d = w / 2;
          y = cy + t;
          if (is_ellipse(kind)) d = w / 2 * std::sqrt(std::max(1 - (t / (h / 2)) * (t / (h / 2)), 0.0));
          if (is_actor(kind)) {
            // Side ends aim at the figure and not at the middle of the whole node with its text.
            // The figure's centre lies 30 below the top, which is (60 - h) / 2 from the node
            // centre: -20 for h=100.
            d = 23;
            y = cy + t + (60 - h) / 2;
          }
          x = cx + sign * d;
        }
        gedges[e.edge].points[e.point] = x;
        gedges[e.edge].points[e.point + 1] = y;
      }
    }
  }

  const std::string stereotype_attrs =
      " class=\"orvane-stereotype\" font-size=\"" + js_number(S) + "\" fill=\"var(--_m)\"";
  std::string clusters, node_buf, edge_buf, label_buf;
  UseCaseRenderResult out;
  for (std::size_t i = 0; i < N; ++i) {
    const RenderNode& n = nodes[i];
    const Measured& me = measured[i];
    const GraphNode& g = gnodes[i];
    const std::string tail = class_tail(n.class_text);
    const std::string& fill = me.style.shape_style;
    const std::string& stroke = me.style.fill_free_style;
    const std::string& text_attrs = me.style.text_style;
    // Reports the drawn size for plain nodes, without the room reserved for self-loops, and the
    // layout size for clusters.
    out.boxes.push_back({n.id, g.x, g.y, g.is_cluster ? g.width : me.width,
                         g.is_cluster ? g.height : me.height, g.is_cluster != 0});
    if (n.kind == kBoundaryNode) {
      const double left = g.x - g.width / 2, top = g.y - g.height / 2;
      const std::string paint = " fill=\"var(--_a)\"" + std::string(svg::group_fill_opacity(me.style)) +
                                " stroke=\"var(--_b)\"" + fill;
      const std::string title_attrs =
          " class=\"orvane-cluster-label\" fill=\"var(--_m)\"" + svg::group_title_style(me.style);
      clusters += "<g class=\"orvane-cluster orvane-boundary" + tail + "\" data-id=\"" +
                  svg::write_label_text(n.id) + "\">";
      if (n.package) {
        // The tab is never wider than the boundary, and its height of label plus 12 matches the
        // top padding requested from the layout.
        const double tw = std::min(g.width, me.label.width + 20), th = me.label.height + 12;
        clusters += "<rect class=\"orvane-boundary-tab\" x=\"" + number(left) + "\" y=\"" + number(top) +
                    "\" width=\"" + number(tw) + "\" height=\"" + number(th) + "\"" + paint + "/>";
        clusters += "<rect x=\"" + number(left) + "\" y=\"" + number(top + th) + "\" width=\"" +
                    number(g.width) + "\" height=\"" + number(g.height - th) + "\"" + paint + "/>";
        clusters += svg::write_text_block(me.label, title_attrs, nullptr, left + tw / 2, top + th / 2);
      } else {
        clusters += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(g.width) +
                    "\" height=\"" + number(g.height) + "\" rx=\"var(--orvane-radius,0)\"" + paint + "/>";
        clusters += svg::write_text_block(me.label, title_attrs, nullptr,
                                          place_boundary_title(crossings, g.x, top, g.width, me.label.width),
                                          top + 8 + me.label.height / 2);
      }
      clusters += "</g>";
      // Boundaries are finished here. Their measured width and height are zero, so the node
      // drawing below would not work for them.
      continue;
    }
    // From here on the shape is drawn around the origin; the translate on the surrounding group
    // moves it to the node's place.
    const double w = me.width, h = me.height;
    const std::string_view shape_class = is_actor(n.kind)       ? "orvane-actor"
                                         : n.kind == kNote      ? "orvane-note"
                                         : n.kind == kJsonTable ? "orvane-json"
                                                                : "orvane-usecase";
    std::string body;
    std::string label_attrs = " class=\"orvane-label\"";
    if (n.kind == kNote) label_attrs += " font-size=\"" + js_number(L) + "\"";
    label_attrs += text_attrs;
    const std::string outline = " fill=\"var(--_s)\" stroke=\"var(--_b)\"";
    // Centres stereotype and label as one block. With heights 20 and 30 the block runs from -25 to
    // 25, so the stereotype's centre is at -15 and the label's at 10. Without a stereotype the
    // label sits at 0.
    auto texts = [&] {
      if (n.kind != kNote)
        body += svg::write_text_block(me.stereotype, stereotype_attrs, nullptr, 0, -me.label.height / 2);
      body += svg::write_text_block(me.label, label_attrs, nullptr, 0,
                                    n.kind == kNote ? 0 : me.stereotype.height / 2);
    };
    if (is_ellipse(n.kind)) {
      const double a = w / 2, b = h / 2;
      body += "<ellipse rx=\"" + number(a) + "\" ry=\"" + number(b) + "\"" + outline + fill + "/>";
      if (n.kind == kBusinessEllipse) {
        // Height of the outline above or below the centre at a given x, so that both ends of the
        // slash touch the ellipse. The slash runs from the lower edge at a - 15 to the upper edge
        // at a - 5, and the minimum width of 88 keeps both positions right of the centre.
        auto yy = [&](double x) { return b * std::sqrt(std::max(1 - (x / a) * (x / a), 0.0)); };
        body += "<path class=\"orvane-business\" d=\"M" + number(a - 15) + "," + number(yy(a - 15)) + "L" +
                number(a - 5) + "," + number(-yy(a - 5)) + "\" fill=\"none\" stroke=\"var(--_b)\"" + stroke +
                "/>";
      }
      texts();
    } else if (n.kind == kRectangle) {
      body += "<rect x=\"" + number(-w / 2) + "\" y=\"" + number(-h / 2) + "\" width=\"" + number(w) +
              "\" height=\"" + number(h) + "\" rx=\"var(--orvane-radius,0)\"" + outline + fill + "/>";
      texts();
    } else if (n.kind == kNote) {
      // The outline cuts a 9 by 9 corner at the top right, and the second path draws the fold.
      // Both must use the same 9.
      body += "<path d=\"M" + number(-w / 2) + "," + number(-h / 2) + "H" + number(w / 2 - 9) + "L" +
              number(w / 2) + "," + number(9 - h / 2) + "V" + number(h / 2) + "H" + number(-w / 2) +
              "Z\" fill=\"var(--_a)\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"" + fill;
      body += "/><path d=\"M" + number(w / 2 - 9) + "," + number(-h / 2) + "V" + number(9 - h / 2) + "H" +
              number(w / 2) + "\" fill=\"none\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"" + stroke +
              "/>";
      texts();
    } else if (n.kind == kJsonTable) {
      const double H = me.header_height, K = me.key_width;
      body += "<rect x=\"" + number(-w / 2) + "\" y=\"" + number(-h / 2) + "\" width=\"" + number(w) +
              "\" height=\"" + number(h) +
              "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"" + fill;
      body += "/><path class=\"orvane-json-lines\" d=\"M" + number(-w / 2) + "," + number(-h / 2 + H) + "H" +
              number(w / 2);
      if (K > 0) body += "M" + number(-w / 2 + K) + "," + number(-h / 2 + H) + "V" + number(h / 2);
      body += "\" fill=\"none\" stroke=\"var(--_b)\"" + stroke + "/>";
      body +=
          svg::write_text_block(me.label, " class=\"orvane-label\" font-weight=\"var(--_hw)\"" + text_attrs,
                                nullptr, 0, -h / 2 + H / 2);
      body += "<g font-size=\"" + js_number(L) + "\">";
      double top = -h / 2 + H;
      const std::string value_attrs = " class=\"orvane-json-value\"" + text_attrs;
      for (const JsonRowBlocks& row : me.rows) {
        const double y = top + row.height / 2;
        body += svg::write_text_block(row.key, " class=\"orvane-json-key\" fill=\"var(--_m)\"", nullptr,
                                      -w / 2 + 10 + row.key.width / 2, y);
        if (row.value.lines.size() < 2) {
          body += svg::write_text_block(row.value, value_attrs, nullptr,
                                        -w / 2 + K + 10 + row.value.width / 2, y);
        } else {
          for (std::size_t li = 0; li < row.value.lines.size(); ++li) {
            text::TextMetrics one = row.value;
            one.lines = {row.value.lines[li]};
            // Falls back to the width of the whole block when no width was recorded for the line.
            const double lw = li < row.value.line_widths.size() ? row.value.line_widths[li] : row.value.width;
            one.line_widths = {lw};
            one.width = lw;
            one.height = row.value.line_height;
            body += svg::write_text_block(
                one, value_attrs, nullptr, -w / 2 + K + 10 + lw / 2,
                y - row.value.height / 2 + row.value.line_height * (static_cast<double>(li) + 0.5));
          }
        }
        top += row.height;
      }
      body += "</g>";
    } else {  // actors
      // The figures are drawn from -30 to 30 around their own origin, so this shift puts them into
      // the top 60 units of the node.
      body += "<g class=\"orvane-actor-figure\" transform=\"translate(0," + number(-h / 2 + 30) + ")\">";
      // Radius and vertical centre of the circle that carries the business slash; the hollow and
      // icon figures replace them with values of their own.
      double r = 9, c = -21;
      if (n.kind == kAwesome) {
        body +=
            "<path d=\"M0,-30A11,11 0 1 1 0,-8A11,11 0 1 1 0,-30ZM-20,25C-20,9 -12,-3 0,-3C12,-3 20,9 "
            "20,25C20,28 "
            "18,30 15,30H-15C-18,30 -20,28 -20,25Z\" fill=\"var(--_b)\"" +
            fill + "/>";
      } else if (n.kind == kHollow) {
        body += "<circle cy=\"-21\" r=\"8\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"" + fill +
                "/><path d=\"M-20,-9H20V0H5.5L20,15.5L12,25.5L0,12L-12,25.5L-20,15.5L-5.5,0H-20Z\" "
                "fill=\"var(--_bg)\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"" +
                fill + "/>";
        r = 8;
      } else if (n.kind == kIcon) {
        // The nested svg element is written empty and carries the icon's name in data-icon, which
        // is an empty string when the actor has none.
        body += "<rect x=\"-22\" y=\"-26\" width=\"44\" height=\"44\" rx=\"var(--orvane-radius,0)\"" +
                outline + fill + "/><svg class=\"orvane-icon\" data-icon=\"" +
                (n.icon ? svg::write_label_text(*n.icon) : "") +
                "\" x=\"-14\" y=\"-18\" width=\"28\" height=\"28\" viewBox=\"0 0 24 24\" fill=\"none\" "
                "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
                "stroke-linejoin=\"round\"></svg>";
        r = 12;
        c = -14;
      } else {
        body +=
            "<circle cy=\"-21\" r=\"9\"" + outline + fill +
            "/><path d=\"M0,-12V10M-14,-3H14M0,10L-12,30M0,10L12,30\" fill=\"none\" stroke=\"var(--_b)\"" +
            stroke + "/>";
      }
      // Both factor pairs lie close to the unit circle, so the slash is a chord of the head. With
      // r=9 and c=-21 it runs from (1.08,-12.09) to (8.28,-24.51).
      if (n.business)
        body += "<path class=\"orvane-business\" d=\"M" + number(r * 0.12) + "," + number(c + r * 0.99) +
                "L" + number(r * 0.92) + "," + number(c - r * 0.39) +
                "\" fill=\"none\" stroke=\"var(--_b)\"" + stroke + "/>";
      body += "</g>";
      body += svg::write_text_block(me.stereotype, stereotype_attrs, nullptr, 0,
                                    -h / 2 + 66 + me.stereotype.height / 2);
      // Aligned to the bottom of the node. As the height is the stereotype, 66 and the label added
      // up, this puts the label directly under the stereotype.
      body += svg::write_text_block(me.label, label_attrs, nullptr, 0, h / 2 - me.label.height / 2);
    }
    node_buf += "<g class=\"orvane-node " + std::string(shape_class) + tail + "\" data-id=\"" +
                svg::write_label_text(n.id) + "\" transform=\"translate(" + number(g.x) + "," + number(g.y) +
                ")\">" + body + "</g>";
  }

  // Counts the self-loops already drawn on each node, so that a further one is made larger and
  // does not cover the earlier ones.
  std::vector<std::uint32_t> loops(N, 0);
  for (std::size_t k = 0; k < laid.size(); ++k) {
    const Laid& d = laid[k];
    const RenderEdge& e = *d.edge;
    GraphEdge& ge = gedges[k];
    const double is = marker_inset(e.start_marker), ie = marker_inset(e.end_marker);
    std::string path_d;
    svg::Vec2 st_tip, st_dir, en_tip, en_dir;
    double lx = ge.label_x, ly = ge.label_y;
    if (d.source == d.target) {
      const double kk = loops[d.source]++;
      const NodeKind kind = nodes[d.source].kind;
      const double cx = gnodes[d.source].x, cy = gnodes[d.source].y;
      const double w = measured[d.source].width, h = measured[d.source].height;
      const bool vertical = !horizontal;
      // Length of the side the loop starts from: the right side in vertical layouts, the bottom in
      // horizontal ones. The limits are the same as for spreading ordinary edge ends.
      const double A = is_actor(kind) ? (vertical ? 30 : 24)
                       : vertical     ? (is_ellipse(kind) ? 0.6 * h : h - 16)
                                      : (is_ellipse(kind) ? 0.6 * w : w - 16);
      // g is half the distance between the loop's two ends and ex its reach away from the node.
      // The first loop gets 8 and 26, the second 14 and 34, with g held within the usable side.
      const double g = std::min(A / 2, 6 * kk + 8), ex = 8 * kk + 26;
      svg::Vec2 S, E;
      if (vertical) {
        double o = w / 2, v = 0;
        if (is_ellipse(kind)) o = w / 2 * std::sqrt(std::max(1 - (g / (h / 2)) * (g / (h / 2)), 0.0));
        if (is_actor(kind)) o = 23, v = (60 - h) / 2;
        S = {cx + o, cy + v - g};
        E = {cx + o, cy + v + g};
      } else {
        double o = h / 2;
        if (is_ellipse(kind)) o = h / 2 * std::sqrt(std::max(1 - (g / (w / 2)) * (g / (w / 2)), 0.0));
        if (is_actor(kind)) o = h / 2 + 2;
        S = {cx - g, cy + o};
        E = {cx + g, cy + o};
      }
      double r = std::sqrt(ex * ex + g * g);
      if (r == 0) r = 1;
      svg::Vec2 ps, pe, c1, c2;
      if (vertical) {
        // The curve starts and stops short of S and E by the marker inset, measured along the line
        // to the control point, so the marker tips land on the outline itself. The direction
        // vectors point back into the node.
        ps = {S.x + is * ex / r, S.y - is * g / r};
        pe = {E.x + ie * ex / r, E.y + ie * g / r};
        c1 = {S.x + ex, S.y - g};
        c2 = {E.x + ex, E.y + g};
        st_dir = {-ex / r, g / r};
        en_dir = {-ex / r, -g / r};
        // A cubic curve whose two control points lie ex away bulges out by three quarters of ex at
        // its middle, 19.5 for the first loop. The label starts 8 beyond that.
        lx = std::max(S.x, E.x) + 0.75 * ex + 8 + d.label.width / 2;
        ly = cy;
      } else {
        ps = {S.x - is * g / r, S.y + is * ex / r};
        pe = {E.x + ie * g / r, E.y + ie * ex / r};
        c1 = {S.x - g, S.y + ex};
        c2 = {E.x + g, E.y + ex};
        st_dir = {g / r, -ex / r};
        en_dir = {-g / r, -ex / r};
        lx = cx;
        ly = std::max(S.y, E.y) + 0.75 * ex + 6 + d.label.height / 2;
      }
      st_tip = S;
      en_tip = E;
      path_d = "M" + number(ps.x) + "," + number(ps.y) + "C" + number(c1.x) + "," + number(c1.y) + " " +
               number(c2.x) + "," + number(c2.y) + " " + number(pe.x) + "," + number(pe.y);
    } else {
      // A route without two points cannot be drawn; the edge is left out together with its label.
      if (ge.points.size() < 6) continue;
      const svg::EdgePath p =
          svg::write_edge_path(ge.points, std::nullopt, is, ie, std::nullopt, std::nullopt);
      path_d = p.d;
      st_tip = p.start_point;
      st_dir = p.start_direction;
      en_tip = p.end_point;
      en_dir = p.end_direction;
    }
    const bool styled = !e.declarations.empty() || !e.styles.empty();
    svg::ElementStyle style;
    if (styled) style = svg::apply_style_declarations(views(e.declarations, e.styles));
    const std::string colour =
        style.stroke && !style.stroke->empty() ? svg::escape_xml_text(*style.stroke) : "var(--_l)";
    // Dotted outranks dashed, and dashed outranks animated. Note edges set both dashed and dotted
    // and so come out as "2 3".
    const std::string_view dash = e.dotted ? "2 3" : e.dashed ? "5 4" : e.animate ? "9 5" : "";
    // Removes the built-in class names, leaving the user's classes and the animation class.
    // "default relationship relationship-include a b" first becomes "include a b" and then "a b";
    // with no space after the kind, nothing remains.
    std::string_view rest = e.class_text;
    constexpr std::string_view prefix = "default relationship relationship-";
    if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
    const std::size_t sp = rest.find(' ');
    rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    edge_buf += "<g class=\"orvane-edge orvane-" + e.kind_name + svg::class_tokens(rest) + "\" data-id=\"" +
                svg::write_label_text(e.id) + "\"";
    if (styled) edge_buf += style.fill_free_style;
    edge_buf += "><path d=\"" + path_d + "\"";
    if (!dash.empty()) edge_buf += " stroke-dasharray=\"" + std::string(dash) + "\"";
    edge_buf += "/>";
    edge_buf += write_usecase_marker(e.start_marker, colour, st_tip, st_dir);
    edge_buf += write_usecase_marker(e.end_marker, colour, en_tip, en_dir);
    edge_buf += "</g>";
    // Labels are gathered in a buffer of their own, so they are painted after the lines and no
    // edge runs over another edge's label.
    if (d.label.width > 0) {
      std::string extra = e.kind_name == "extend" || e.kind_name == "include" ? " fill=\"var(--_m)\"" : "";
      if (styled) extra += style.text_style;
      label_buf += svg::write_edge_label(e.id, d.label, extra, lx, ly);
    }
  }

  // Must match the shift applied after layout: padding at both sides around the wider of layout
  // and title, and in height the title block on top. Rounding up keeps fractions from being cut
  // off.
  const double W = std::ceil(2 * P + CW);
  const double H = std::ceil(LH + T + 2 * P);
  std::string body;
  body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr, W / 2,
                                P + title.height / 2);
  // The order of the groups is the painting order: boundaries lie at the back, then edges, then
  // edge labels, with the nodes on top.
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edge_buf.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" +
            edge_buf + "</g>";
  if (!label_buf.empty())
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + js_number(L) + "\">" + label_buf + "</g>";
  body += "<g class=\"orvane-nodes\">" + node_buf + "</g>";
  out.svg = svg::write_svg_document("usecase", opt, std::optional<std::string_view>(m.acc_title),
                                    std::optional<std::string_view>(m.acc_description), body, W, H, F);
  out.width = W;
  out.height = H;
  return out;
}

// Parses the source and returns the parse error unchanged if that fails. Rendering goes through
// the direction retry, whose callback decides by its flag whether the model's own direction or top
// to bottom is used. The URL policy parameter has no name because it is not used.
CompileResult compile_usecase(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  auto model = parse_usecase(ctx.source, ctx.front_matter_title);
  if (!model) return std::unexpected(std::move(model.error()));
  UseCaseRenderResult r = layout::render_with_direction_retry(
      std::optional<std::string_view>(model->direction), options,
      [&](bool top_to_bottom) { return render_usecase(*model, ctx.config, options, top_to_bottom); });
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.kind = "usecase";
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::usecase
