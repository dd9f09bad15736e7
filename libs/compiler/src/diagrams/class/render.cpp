// The class renderer: sizes every graph node, lays the graph out with the
// compound layout, adjusts routes near the boxes, and draws clusters,
// relations, cardinalities and boxes into separate groups.
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/class/class.h"
#include "layout/clearance.h"
#include "layout/compound.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "text/entities.h"
#include "text/generic.h"
#include "text/label.h"
#include "util/unicode.h"

namespace orvane::diagrams::classes {

namespace {

using layout::GraphEdge;
using layout::GraphNode;

// Ties go towards positive infinity, unlike std::round: 2.5 gives 3 and -2.5 gives -2. A NaN fails
// the comparison and comes back as NaN.
double round_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

std::string num(double x) { return svg::format_number(x); }

// Measured content of one graph node, kept in a vector parallel to the layout nodes. Only class
// nodes fill all the fields; notes, interfaces and childless namespaces use the title, width and
// height, and a namespace with children uses just the title.
struct BoxContent {
  svg::ElementStyle style;
  text::TextMetrics title;
  std::vector<std::string> annotations;
  std::vector<MemberDisplay> attributes;
  std::vector<MemberDisplay> methods;
  double box_font_size = 0;
  double member_font_size = 0;
  double member_line_height = 0;
  // The layout node can be wider than this, because room for self-loops is added to the layout
  // node alone. Code that touches the visible border must use this value.
  double width = 0;  // drawn
  double height = 0;
  double header_height = 0;
  double attribute_section_height = 0;
  double method_section_height = 0;
};

// The defaults are what the render pass derives from a font size of 16: 0.875 * 16 = 14, 0.8 * 16
// = 12.8 rounded to 13, and 1.4 * 13 = 18.2 rounded to 18.
struct Sizes {
  double font_size = 16;
  double label_font_size = 14;
  double small_font_size = 13;
  double small_line_height = 18;
  double padding = 8;
};

using StyleCache = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

// Empty pieces are kept, so "a,,b" gives three pieces and empty text gives one empty piece. The
// pieces are views into the input, which must outlive them.
std::vector<std::string_view> split_at(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t c = text.find(sep, start);
    out.push_back(text.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  return out;
}

// Merges the declarations of the named style classes with the node's own and turns the result into
// attributes. The cache key is the whole class string, so nodes with the same list of names share
// one lookup.
svg::ElementStyle class_style(const ClassNode& c, const ClassModel& model, StyleCache& cache) {
  StyleCollector col;
  if (auto hit = cache.find(c.css_classes); hit != cache.end()) {
    col.entries = hit->second;
  } else {
    for (std::string_view name : split_at(c.css_classes, ' ')) {
      auto it = model.style_def_index.find(std::string(name));
      // A name without a style definition adds no declarations and is not an error.
      if (it == model.style_def_index.end()) continue;
      for (const std::string& decl : model.style_defs[it->second].styles)
        for (std::string_view piece : split_at(decl, ',')) collect_class_style(col, piece);
    }
    // Stored before the node's own styles are collected below. Caching after that loop would leak
    // one node's styles into every other node with the same class string.
    cache.emplace(c.css_classes, col.entries);
  }
  for (const std::string& s : c.styles) collect_class_style(col, s);
  std::vector<std::string_view> decls;
  decls.reserve(col.entries.size());
  // These views point into the collected entries, so the entries must not change until the
  // declarations have been applied.
  for (const auto& e : col.entries) decls.push_back(e.second);
  return svg::apply_style_declarations(decls);
}

// The generic part is written with character references so that the label
// layout sees no markup; the layout decodes them and the text writer escapes
// them once.
std::string class_title_text(const ClassNode& c) {
  // The label is copied as it stands, and only the generic part has its angle brackets replaced. A
  // label of List with a generic that expands to int becomes List&lt;int&gt;.
  std::string t = c.label;
  if (!c.generic.empty()) {
    t += "&lt;";
    for (char ch : text::expand_generic_markers(c.generic)) {
      if (ch == '<')
        t += "&lt;";
      else if (ch == '>')
        t += "&gt;";
      else
        t.push_back(ch);
    }
    t += "&gt;";
  }
  return t;
}

// Measures every text of a class box and derives its section heights and drawn size. The drawing
// code reuses the same paddings (8 above the annotations, 12 left of the members), so a change
// here has to be matched there.
BoxContent size_class_box(const ClassNode& c, const ClassModel& model, StyleCache& cache, const Sizes& sz,
                          bool hide_empty) {
  BoxContent b;
  b.style = class_style(c, model, cache);
  b.box_font_size = b.style.font_size ? *b.style.font_size : sz.font_size;
  // Member sizes follow the font size of this box, not the diagram's, so a style that enlarges one
  // class enlarges its rows too. A box font of 16 gives a member font of 14 and a line height of
  // 21.
  b.member_font_size = round_half_up(0.875 * b.box_font_size);
  b.member_line_height = round_half_up(1.5 * b.member_font_size);
  const text::LabelStyle ls =
      static_cast<text::LabelStyle>(text::kBold | (b.style.italic ? text::kItalic : 0));
  b.title = text::layout_label_lines(class_title_text(c), false, ls, nullptr, b.box_font_size, 4000);
  double content = b.title.width;
  // The delimiters are part of the stored text, so the measured width covers exactly what is drawn
  // later.
  for (const std::string& a : c.annotations) {
    std::string shown = "\xC2\xAB";
    shown += util::js_trim(text::decoded(a));
    shown += "\xC2\xBB";
    const double w = text::measure_text_width(shown, sz.small_font_size).width;
    // A NaN width is left out, so one row that cannot be measured does not decide the box width.
    if (!std::isnan(w)) content = std::max(content, w);
    b.annotations.push_back(std::move(shown));
  }
  for (const ClassMember& m : c.attributes) b.attributes.push_back(member_display(m, b.member_font_size));
  for (const ClassMember& m : c.methods) b.methods.push_back(member_display(m, b.member_font_size));
  for (const auto* rows : {&b.attributes, &b.methods})
    for (const MemberDisplay& d : *rows)
      if (!std::isnan(d.width)) content = std::max(content, d.width);
  // A title of one line or none still gets a full line of 1.5 times the font size, which is 24 for
  // a font of 16.
  const double title_height = std::max(b.title.height, round_half_up(1.5 * b.box_font_size));
  // The 16 is there even without annotations: 8 above the first line and 8 between the title and
  // the divider. One annotation at line height 18 gives 34, so with a title of 24 the header is 58
  // high.
  const double annotation_block = static_cast<double>(c.annotations.size()) * sz.small_line_height + 16;
  b.header_height = title_height + annotation_block;
  // Sections are hidden only when both lists are empty. A class with methods but no attributes
  // still shows an empty attribute strip.
  const bool hidden = hide_empty && c.attributes.empty() && c.methods.empty();
  auto section = [&](std::size_t n) {
    if (hidden) return 0.0;
    // Two rows at line height 21 take 2 * 21 + 12 = 54, and an empty but visible section takes a
    // strip of 10.
    return n > 0 ? static_cast<double>(n) * b.member_line_height + 12 : 10.0;
  };
  b.attribute_section_height = section(c.attributes.size());
  b.method_section_height = section(c.methods.size());
  b.height = b.header_height + b.attribute_section_height + b.method_section_height;
  // The 24 is 12 on each side, matching the left indent of the member rows. Short names still get
  // a box 64 wide.
  b.width = std::max(content + 24, 64.0);
  return b;
}

// Writes one text element per member, starting 6 below the section top, which is half of the 12
// that the section height adds to its rows.
std::string write_member_rows(const std::vector<MemberDisplay>& rows, std::string_view kind, double top,
                              double line_height, double font_size, std::string_view text_style,
                              double left) {
  std::string out;
  // SVG places text by its baseline, so the row centre is moved down by 0.35 of the font size.
  // With top 0, line height 21 and font 14 the first baseline is 6 + 10.5 + 4.9 = 21.4.
  double y = top + 6 + 0.5 * line_height + 0.35 * font_size;
  for (const MemberDisplay& r : rows) {
    out += "<text class=\"orvane-member orvane-";
    out += kind;
    if (r.classifier == "*") {
      out += " orvane-abstract\" font-style=\"italic\"";
      out += text_style;
    } else if (r.classifier == "$") {
      out += " orvane-static\"";
      if (!text_style.empty()) {
        // The underline has to join the existing style attribute, since an element may not carry
        // two. Cutting the last character removes the closing quote, so a non-empty text_style
        // must end with that quote after a finished declaration.
        out += text_style.substr(0, text_style.size() - 1);
        out += "text-decoration:underline\"";
      } else {
        out += " style=\"text-decoration:underline\"";
      }
    } else {
      out += "\"";
      out += text_style;
    }
    out += " x=\"" + num(left + 12) + "\" y=\"" + num(y) + "\">";
    svg::append_escaped_xml(out, r.text);
    out += "</text>";
    y += line_height;
  }
  return out;
}

// Writes the text twice at the same place: first with a wide stroke in the background colour, then
// normally. The first copy blanks out lines that run behind the letters, so it has to come first.
std::string label_box(const text::TextMetrics& m, std::string_view attrs, double x, double y) {
  std::string out = svg::write_text_block(
      m, " fill=\"none\" stroke=\"var(--_bg)\" stroke-width=\"5\" stroke-linejoin=\"round\"", nullptr, x, y);
  out += svg::write_text_block(m, attrs, nullptr, x, y);
  return out;
}

// How far the line stops short of the border so that it does not run through the marker. The
// values go with the shapes in write_relation_marker: the diamond is 16 long, the triangle 12, and
// the circle 10 across.
double marker_inset(std::optional<RelationEnd> end) {
  if (!end) return 0;
  switch (*end) {
    case RelationEnd::Aggregation:
    case RelationEnd::Composition:
      return 16;
    case RelationEnd::Extension:
      return 12;
    case RelationEnd::Dependency:
      return 7;
    case RelationEnd::Lollipop:
      return 10;
  }
  return 0;
}

// The point (x, y) is the tip on the box border, and (dx, dy) is the direction into the box, so
// the shape extends backwards from the tip. The direction must have length 1 or the marker is
// scaled.
std::string write_relation_marker(std::optional<RelationEnd> end, double x, double y, double dx, double dy) {
  if (!end) return {};
  auto pt = [](std::string& out, double a, double b) {
    out += num(a);
    out += ',';
    out += num(b);
  };
  std::string out;
  switch (*end) {
    case RelationEnd::Aggregation:
    case RelationEnd::Composition:
      out = "<path class=\"orvane-marker\" d=\"M";
      pt(out, x, y);
      out += 'L';
      // The sideways offset uses the direction turned by a right angle, (-dy, dx). With the tip at
      // (100, 50) and direction (-1, 0), this corner is (108, 45) and its mirror below is (108,
      // 55).
      pt(out, x - 8 * dx - 5 * dy, y - 8 * dy + 5 * dx);
      out += 'L';
      pt(out, x - 16 * dx, y - 16 * dy);
      out += 'L';
      pt(out, x - 8 * dx + 5 * dy, y - 8 * dy - 5 * dx);
      out += "Z\" stroke-linejoin=\"round\"";
      // Both diamonds share one outline, and only composition sets a fill. For aggregation the
      // fill is left to what the element inherits.
      if (*end == RelationEnd::Composition) out += " fill=\"var(--_l)\"";
      out += "/>";
      return out;
    case RelationEnd::Extension:
      out = "<path class=\"orvane-marker\" d=\"M";
      pt(out, x, y);
      out += 'L';
      pt(out, x - 12 * dx - 6 * dy, y - 12 * dy + 6 * dx);
      out += 'L';
      pt(out, x - 12 * dx + 6 * dy, y - 12 * dy - 6 * dx);
      out += "Z\" stroke-linejoin=\"round\"/>";
      return out;
    case RelationEnd::Dependency:
      return svg::write_marker("arrow_point", "var(--_l)", x, y, dx, dy);
    case RelationEnd::Lollipop:
      // The centre lies one radius behind the tip, so the circle touches the border from outside.
      return "<circle class=\"orvane-marker\" cx=\"" + num(x - 5 * dx) + "\" cy=\"" + num(y - 5 * dy) +
             "\" r=\"5\"/>";
  }
  return {};
}

// ---- route post-processing ----

enum Side : std::int8_t { kNoSide = -1, kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };
// On the left and right sides endpoints are spread along y, on the top and bottom along x. Most of
// the routing code below picks its axis with this test.
bool vertical_side(int s) { return s == kRight || s == kLeft; }

// One end of a relation on a box side. Routes are flat arrays of three values per point (x, y and
// a flag), so neighbouring points are 3 apart.
struct EndpointSlot {
  std::size_t point = 0;  // index of x in the route
  std::size_t relation = 0;
  double card_width = 0;
  // Coordinate of the adjacent route point measured along the side: y for left and right, x for
  // top and bottom.
  double neighbour = 0;
  int side = kNoSide;
  // True when the route heads towards larger coordinates along the side. It decides on which side
  // of the line the cardinality sits, and so which gap has to make room for it.
  bool turn = false;
  bool start = true;
};

// Working record of one edge that has both ends. It shares its index with the layout edges, while
// edge points back into the graph's list, where skipped edges can make the numbers differ.
struct Laid {
  std::size_t edge = 0;  // graph edge index
  std::size_t source = 0, target = 0;
  text::TextMetrics label;
  double w1 = 0, w2 = 0;  // cardinality widths
  EndpointSlot start_slot, end_slot;
  // Number of earlier self-loops on the same box. Later loops open wider and reach further out, so
  // they nest around the first.
  std::size_t loop_index = 0;
  int loop_side = 0;  // right, left, top, bottom
};

// NaN compares false with everything, which would break the strict ordering that std::sort
// requires. Mapping it to infinity puts such slots last.
double total_key(double x) { return std::isnan(x) ? std::numeric_limits<double>::infinity() : x; }

}  // namespace

// Runs one complete sizing, layout and drawing pass. Positions stay in layout coordinates until
// the drawing offset is known, and every drawing step then adds that offset itself. The compact
// flag changes only the minimum width of namespace clusters.
ClassRenderResult class_render_pass(const ClassModel& model, const util::ConfigValue& config,
                                    const DiagramOptions& options, const text::UrlPolicy& policy,
                                    bool force_top_to_bottom, bool compact_clusters) {
  // 1. Configuration.
  const util::ConfigValue* section = config.is_object() ? config.find("class") : nullptr;
  // A section that is not an object is treated as missing, here and for the spacing options
  // further down.
  if (section && !section->is_object()) section = nullptr;
  bool hierarchical = true, hide_empty = false;
  if (section) {
    if (const auto* v = section->find("hierarchicalNamespaces"); v && v->is_bool()) hierarchical = v->boolean;
    if (const auto* v = section->find("hideEmptyMembersBox"); v && v->is_bool()) hide_empty = v->boolean;
  }

  // 2-3. Graph and sizes.
  const ClassGraph graph = build_class_graph(model, hierarchical);
  Sizes sz;
  sz.font_size = options.font_size ? *options.font_size : 16;
  sz.label_font_size = round_half_up(0.875 * sz.font_size);
  sz.small_font_size = round_half_up(0.8 * sz.font_size);
  sz.small_line_height = round_half_up(1.4 * sz.small_font_size);
  sz.padding = options.padding ? *options.padding : 8;

  // 4. Direction.
  layout::LayoutDirection dir = layout::kTopToBottom;
  // The forced flag overrides the model. Without it, any direction other than the three tested,
  // including an empty one, means top to bottom.
  if (!force_top_to_bottom) {
    if (model.direction == "BT")
      dir = layout::kBottomToTop;
    else if (model.direction == "LR")
      dir = layout::kLeftToRight;
    else if (model.direction == "RL")
      dir = layout::kRightToLeft;
  }

  const std::size_t N = graph.nodes.size();
  // 5. Child counts.
  std::vector<std::size_t> children(N, 0);
  // Counts direct children only. The count decides whether a namespace becomes a cluster sized by
  // the layout or a plain box.
  for (const auto& n : graph.nodes)
    if (n.parent >= 0 && static_cast<std::size_t>(n.parent) < N)
      ++children[static_cast<std::size_t>(n.parent)];
  // Gives -1 both for a root and for a parent index outside the graph, so callers have one value
  // to test.
  auto parent_of = [&](std::size_t i) -> std::int32_t {
    const std::int32_t p = graph.nodes[i].parent;
    return p >= 0 && static_cast<std::size_t>(p) < N ? p : -1;
  };
  // 6. Crossing marks.
  std::vector<char> crossing(N, 0);
  // Marks a namespace and its ancestors. It can stop at a marked one, because the walk that marked
  // it went on upwards from there; the step limit bounds the loop as well.
  auto mark_up = [&](std::int32_t p) {
    for (std::size_t steps = 0; p >= 0 && !crossing[static_cast<std::size_t>(p)] && steps <= N; ++steps) {
      crossing[static_cast<std::size_t>(p)] = 1;
      p = parent_of(static_cast<std::size_t>(p));
    }
  };
  for (const auto& e : graph.edges) {
    if (!e.source || !e.target) continue;
    const std::int32_t ps = parent_of(*e.source), pt = parent_of(*e.target);
    // Compares direct parents. An edge between a node in A.B and one in A.C marks B, C and also A,
    // although it never leaves A.
    if (ps != pt) {
      mark_up(ps);
      mark_up(pt);
    }
  }

  // 7. Node sizing.
  std::vector<GraphNode> gnodes(N);
  std::vector<BoxContent> boxes(N);
  StyleCache cache;
  for (std::size_t i = 0; i < N; ++i) {
    const ClassGraphNode& n = graph.nodes[i];
    GraphNode& g = gnodes[i];
    BoxContent& b = boxes[i];
    // Passes the node's position in the graph to the layout as its order key.
    g.order_key = static_cast<double>(i);
    g.parent = n.parent;
    g.direction = layout::kInherit;
    switch (n.kind) {
      case GraphKind::Namespace: {
        b.title = text::layout_label_lines(n.label, false, 0, nullptr, sz.font_size, 4000);
        if (children[i] > 0) {
          g.min_width = b.title.width + 28;
          // Gives the title room to move aside when routes cross the namespace border. A title 100
          // wide needs 128, and 124 more makes 252; the extra is capped at 240. The compact pass
          // leaves it out to save width.
          if (crossing[i] && !compact_clusters) g.min_width += std::min(b.title.width + 24, 240.0);
          g.is_cluster = 1;
          g.pad_bottom = 20;
          g.pad_side = 20;
          // The top padding holds the title plus 16, so children do not cover it. Without a title
          // the padding equals the other sides.
          g.pad_top = b.title.height > 0 ? b.title.height + 16 : 20;
        } else {
          // A namespace without children has nothing for the layout to enclose, so it gets a fixed
          // size like any other node.
          b.width = std::max(b.title.width + 40, 80.0);
          b.height = b.title.height + 40;
          g.width = b.width;
          g.height = b.height;
        }
        break;
      }
      case GraphKind::Class:
        b = size_class_box(*n.class_node, model, cache, sz, hide_empty);
        g.width = b.width;
        g.height = b.height;
        break;
      case GraphKind::Note:
        b.title = text::layout_label_lines(n.label, false, 0, nullptr, sz.label_font_size, 260);
        b.width = std::max(b.title.width + 24, 40.0);
        b.height = b.title.height + 16;
        g.width = b.width;
        g.height = b.height;
        break;
      case GraphKind::Interface:
        b.title = text::layout_label_lines(n.label, false, 0, nullptr, sz.label_font_size, 200);
        // The minimum of 12 keeps an interface with a tiny or empty label large enough to attach
        // an edge to.
        b.width = std::max(b.title.width, 12.0) + 4;
        b.height = std::max(b.title.height, 12.0);
        g.width = b.width;
        g.height = b.height;
        break;
    }
  }

  // 8. Relation edges.
  std::vector<Laid> laid;
  std::vector<GraphEdge> gedges;
  // Per node, the number of outgoing and incoming edges and the widest cardinality on each.
  // Self-loops are not counted, since they do not share a side with the other edges.
  struct EndStats {
    std::size_t out = 0, in = 0;
    double out_w = 0, in_w = 0;
  };
  std::vector<EndStats> stats(N);
  bool any_cardinality = false;
  std::vector<std::size_t> loops_seen(N, 0);
  for (std::size_t k = 0; k < graph.edges.size(); ++k) {
    const ClassGraphEdge& e = graph.edges[k];
    // Edges missing an end are dropped here, before either list grows, so the working records and
    // the layout edges stay in step.
    if (!e.source || !e.target) continue;
    Laid d;
    d.edge = k;
    d.source = *e.source;
    d.target = *e.target;
    if (e.label) d.label = text::layout_label_lines(*e.label, false, 0, nullptr, sz.label_font_size, 200);
    // Measured after decoding, because the decoded text is what gets drawn.
    d.w1 = e.title1.empty() ? 0 : text::measure_text_width(text::decoded(e.title1), sz.small_font_size).width;
    d.w2 = e.title2.empty() ? 0 : text::measure_text_width(text::decoded(e.title2), sz.small_font_size).width;
    if (!e.title1.empty() || !e.title2.empty()) any_cardinality = true;
    if (d.source == d.target) {
      // Reserves room for the loop by widening the layout node while the drawn box keeps its
      // width. The box stays centred, so both sides grow: a label 40 wide adds 156, or 78 per
      // side, and an unlabelled loop adds 26 per side, the reach of the first loop.
      gnodes[d.source].width += d.label.width > 0 ? 2 * (d.label.width + 38) : 52;
      // The value before the increment numbers this loop from 0. After the whole loop the counter
      // holds the total, which the label placement below relies on.
      d.loop_index = loops_seen[d.source]++;
    } else {
      stats[d.source].out++;
      stats[d.source].out_w = std::max(stats[d.source].out_w, d.w1);
      stats[d.target].in++;
      stats[d.target].in_w = std::max(stats[d.target].in_w, d.w2);
    }
    GraphEdge g;
    g.source = d.source;
    g.target = d.target;
    // Zero sizes tell the layout that there is no label to make room for. The margins are added
    // only to a label that has width.
    g.label_height = d.label.width > 0 ? d.label.height + 4 : 0;
    g.label_width = d.label.width > 0 ? d.label.width + 12 : 0;
    g.min_length = 1;
    gedges.push_back(std::move(g));
    laid.push_back(std::move(d));
  }

  // 9. Room for cardinalities along a box's side.
  if (dir == layout::kTopToBottom || dir == layout::kBottomToTop) {
    // Vertical layouts only: there the edges normally meet the top and bottom, where cardinalities
    // stand side by side and compete for the box width.
    for (std::size_t i = 0; i < N; ++i) {
      if (graph.nodes[i].kind != GraphKind::Class) continue;
      auto allowance = [](std::size_t count, double w) {
        // One edge needs no extra room. Three edges with a widest cardinality of 20 need (20 + 24)
        // * 2 + 24 = 112, and three without cardinalities need 14 * 2 + 24 = 52.
        return count > 1 ? (w > 0 ? w + 24 : 14) * static_cast<double>(count - 1) + 24 : 0.0;
      };
      // Outgoing and incoming edges are taken to use opposite sides, so the larger need counts,
      // not the sum. The cap keeps a heavily connected class from growing without limit.
      const double need = std::min(
          std::max(allowance(stats[i].out, stats[i].out_w), allowance(stats[i].in, stats[i].in_w)), 480.0);
      if (need > boxes[i].width) {
        // The layout node grows by the same difference instead of being set to the new width,
        // since it may already hold room for self-loops. The drawn width must be updated after the
        // difference is taken.
        gnodes[i].width += need - boxes[i].width;
        boxes[i].width = need;
      }
    }
  }

  // 10. Spacing.
  double node_spacing = 40, rank_spacing = any_cardinality ? 72 : 56;
  // Zero, negative and non-numeric values leave the defaults in place, and larger values are cut
  // to 2000.
  if (section) {
    if (const auto* v = section->find("nodeSpacing"); v && v->is_number() && v->number > 0)
      node_spacing = std::min(v->number, 2000.0);
    if (const auto* v = section->find("rankSpacing"); v && v->is_number() && v->number > 0)
      rank_spacing = std::min(v->number, 2000.0);
  }

  // 11. Layout.
  layout::layered::LayeredOptions lo;
  lo.edge_separation = 16;
  lo.label_shift = 0;
  lo.node_separation = node_spacing;
  lo.anchor_gap = 20;
  lo.layer_gap = rank_spacing;
  lo.zero_clearance = 1;
  lo.no_channels = 0;
  lo.channels = 0;
  // From here on the code reads node centres and sizes from gnodes, and routes and label centres
  // from gedges.
  const auto lsize = layout::compound::compound_layout(gnodes, gedges, dir, lo);
  // A size that is not finite counts as 0, so it cannot spoil the bounds and the document size.
  const double lw = std::isfinite(lsize.width) ? lsize.width : 0;
  const double lh = std::isfinite(lsize.height) ? lsize.height : 0;

  // 12. Endpoint sides, spreading, stubs and cardinality labels.
  auto classify = [&](std::size_t rel, std::size_t node, std::size_t point, double card_width,
                      bool start) -> EndpointSlot {
    EndpointSlot s;
    s.relation = rel;
    s.point = point;
    s.card_width = card_width;
    s.start = start;
    auto& pts = gedges[rel].points;
    const GraphNode& g = gnodes[node];
    const double x = pts[point], y = pts[point + 1];
    // Finds the side by testing which border the endpoint lies on, within half a unit. Top and
    // bottom are tested first, so an endpoint on a corner belongs to one of them.
    if (std::fabs(std::fabs(y - g.y) - g.height / 2) < 0.5) {
      s.side = y < g.y ? kTop : kBottom;
    } else if (std::fabs(std::fabs(x - g.x) - g.width / 2) < 0.5) {
      s.side = x < g.x ? kLeft : kRight;
      // Moves the endpoint from the border of the layout node to that of the drawn box. With a
      // layout width of 152 and a box of 100 the shift is 26, to the right on the left side and to
      // the left on the right side.
      const double shift = (g.width - boxes[node].width) / 2;
      pts[point] += s.side == kLeft ? shift : -shift;
    } else {
      // An endpoint on no border keeps kNoSide. It is then neither spread nor given a stub, and
      // its cardinality uses a fallback side.
      return s;
    }
    const std::size_t nb = start ? point + 3 : point - 3;
    const bool vert = vertical_side(s.side);
    s.neighbour = vert ? pts[nb + 1] : pts[nb];
    const double own = vert ? pts[point + 1] : pts[point];
    // A perfectly straight route counts as a turn on the top and bottom only. Its label therefore
    // goes to the right of a vertical line but above a horizontal one.
    s.turn = s.neighbour > own || (!vert && s.neighbour == own);
    return s;
  };
  // The key is 4 * node + side, so node 3 with its bottom side (2) is 14, and dividing by 4 gives
  // both parts back. The map is ordered, so groups are handled in the same order on every run.
  std::map<std::uint64_t, std::vector<EndpointSlot>> groups;
  for (std::size_t r = 0; r < laid.size(); ++r) {
    Laid& d = laid[r];
    // Six values are two points, the least that makes a segment. Self-loops are drawn from the box
    // geometry and need no slot.
    if (d.source == d.target || gedges[r].points.size() < 6) continue;
    d.start_slot = classify(r, d.source, 0, d.w1, true);
    d.end_slot = classify(r, d.target, gedges[r].points.size() - 3, d.w2, false);
    if (d.start_slot.side != kNoSide)
      groups[4 * static_cast<std::uint64_t>(d.source) + static_cast<std::uint64_t>(d.start_slot.side)]
          .push_back(d.start_slot);
    if (d.end_slot.side != kNoSide)
      groups[4 * static_cast<std::uint64_t>(d.target) + static_cast<std::uint64_t>(d.end_slot.side)]
          .push_back(d.end_slot);
  }
  // Climbs through the enclosing clusters and tells whether the point lies on the outline of one
  // of them, within half a unit. The step limit ends the walk even if the parents form a cycle.
  auto on_cluster_border = [&](std::size_t node, double px, double py) {
    std::int32_t c = parent_of(node);
    for (std::size_t steps = 0; c >= 0 && steps < 10000; ++steps) {
      const GraphNode& g = gnodes[static_cast<std::size_t>(c)];
      const double l = g.x - g.width / 2, r = g.x + g.width / 2, t = g.y - g.height / 2,
                   b = g.y + g.height / 2;
      const bool horiz =
          (std::fabs(py - t) < 0.5 || std::fabs(py - b) < 0.5) && px >= l - 0.5 && px <= r + 0.5;
      const bool vert =
          (std::fabs(px - l) < 0.5 || std::fabs(px - r) < 0.5) && py >= t - 0.5 && py <= b + 0.5;
      if (horiz || vert) return true;
      c = parent_of(static_cast<std::size_t>(c));
    }
    return false;
  };
  for (auto& [key, slots] : groups) {
    // A single endpoint has nothing to be spaced from and keeps the place the layout gave it.
    if (slots.size() < 2) continue;
    const std::size_t node = static_cast<std::size_t>(key / 4);
    const int side = static_cast<int>(key % 4);
    const bool vert = vertical_side(side);
    // Ordering the ends like their next route points keeps the lines from crossing right at the
    // box. Equal positions fall back to the relation index, so the result does not depend on the
    // sort.
    std::sort(slots.begin(), slots.end(), [](const EndpointSlot& a, const EndpointSlot& b) {
      const double ka = total_key(a.neighbour), kb = total_key(b.neighbour);
      if (ka != kb) return ka < kb;
      return a.relation < b.relation;
    });
    auto extent = [&](const EndpointSlot& s) { return vert ? sz.small_line_height + 6 : s.card_width; };
    const double base = vert ? 20 : 24;
    std::vector<double> gaps;
    double total = 0;
    // A gap must hold the labels that fall into it: that of the first slot if it sits on the far
    // side of its line, and that of the second if it sits on the near side. On a top side with two
    // such labels 20 wide the gap is 24 + 20 + 20 = 64.
    for (std::size_t i = 0; i + 1 < slots.size(); ++i) {
      double gap = base;
      if (slots[i].card_width > 0 && slots[i].turn) gap += extent(slots[i]);
      if (slots[i + 1].card_width > 0 && !slots[i + 1].turn) gap += extent(slots[i + 1]);
      gaps.push_back(gap);
      total += gap;
    }
    const double side_len = vert ? boxes[node].height : boxes[node].width;
    // Shrinks the gaps to fit the side less 12 at each end, and never stretches them. A total of
    // 200 on a side of 124 gives 0.5. A side of 24 or less gives no positive scale, and the
    // endpoints then stay where they are.
    const double scale = total > 0 ? std::min(1.0, (side_len - 24) / total) : 0;
    if (!(scale > 0)) continue;
    const double centre = vert ? gnodes[node].y : gnodes[node].x;
    // Centres the row of endpoints on the side: with centre 100 and a single gap of 64 they land
    // at 68 and 132.
    double p = centre - scale * total / 2;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const EndpointSlot& s = slots[i];
      auto& pts = gedges[s.relation].points;
      const std::size_t axis = vert ? 1 : 0;
      pts[s.point + axis] = p;
      // Follow the points that continue the first segment; a bend on an
      // enclosing cluster's border moves with the endpoint.
      const std::ptrdiff_t stepd = s.start ? 3 : -3;
      std::ptrdiff_t j = static_cast<std::ptrdiff_t>(s.point) + stepd;
      std::ptrdiff_t hit = -1;
      // Walks away from the box for as long as the route runs straight on, looking for a point on
      // a cluster border. The signed index matters, because walking back from an end slot can pass
      // below zero.
      while (j >= 0 && static_cast<std::size_t>(j) + 1 < pts.size() &&
             std::fabs(pts[static_cast<std::size_t>(j) + axis] - s.neighbour) < 0.5) {
        if (on_cluster_border(node, pts[static_cast<std::size_t>(j)], pts[static_cast<std::size_t>(j) + 1])) {
          hit = j;
          break;
        }
        j += stepd;
      }
      // Moving the border point along keeps the piece from the box to the cluster border straight.
      // It is done only for shifts up to 24; otherwise just the endpoint moves and the first
      // segment slants.
      if (hit >= 0 && std::fabs(p - s.neighbour) <= 24)
        for (std::ptrdiff_t q = static_cast<std::ptrdiff_t>(s.point) + stepd;; q += stepd) {
          pts[static_cast<std::size_t>(q) + axis] = p;
          // The stop is reached because the search above advanced by the same step from the same
          // start.
          if (q == hit) break;
        }
      if (i < gaps.size()) p += gaps[i] * scale;
    }
  }
  // Adds a point straight out from the box, so that the line leaves at a right angle beside its
  // cardinality before it bends. Ends without a side or a cardinality are left alone.
  auto stub = [&](std::vector<double>& pts, const EndpointSlot& s, bool start, double w) {
    if (s.side == kNoSide || !(w > 0) || pts.size() < 6) return;
    const std::size_t e = start ? 0 : pts.size() - 3;
    const std::size_t nb = start ? 3 : pts.size() - 6;
    const bool vert = vertical_side(s.side);
    const double d = vert ? std::fabs(pts[nb] - pts[e]) : std::fabs(pts[nb + 1] - pts[e + 1]);
    // The stub takes at most 35 percent of the distance to the next point. With 60 to go and a
    // small line height of 18 it is min(24, 21) = 21. Below 4 it is not worth a point and is
    // skipped.
    const double g = std::min(vert ? w + 10 : sz.small_line_height + 6, 0.35 * d);
    if (!(g >= 4)) return;
    double x = pts[e], y = pts[e + 1];
    const double sign = (s.side == kLeft || s.side == kTop) ? -1 : 1;
    if (vert)
      x += sign * g;
    else
      y += sign * g;
    const double flag = pts[e + 2];
    // The new point goes after the first or before the last one, so the endpoints stay at the two
    // ends of the array. Insertion shifts later points, so the stored slot indices must not be
    // used afterwards; this code counts from the array size instead.
    const std::size_t at = start ? 3 : pts.size() - 3;
    pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(at), {x, y, flag});
  };
  // Slots were copied into groups; re-read the sides from the laid records.
  for (std::size_t r = 0; r < laid.size(); ++r) {
    Laid& d = laid[r];
    if (d.source == d.target) continue;
    stub(gedges[r].points, d.start_slot, true, d.w1);
    stub(gedges[r].points, d.end_slot, false, d.w2);
  }
  // The position is the centre of the text in layout coordinates; the drawing offset is added when
  // it is written.
  struct CardLabel {
    std::string text;
    double x, y;
  };
  std::vector<CardLabel> cards;
  // The bounds start as the layout's own rectangle and only ever grow, for cardinalities and moved
  // loop labels that stick out.
  double min_x = 0, min_y = 0, max_x = lw, max_y = lh;
  // A lone labelled loop whose label another edge runs across goes to the
  // first side of its class where the label meets no edge, class or label.
  {
    struct Rect {
      double l, t, r, b;
    };
    // The side numbers here are 0 right, 1 left, 2 top and 3 bottom, which is not the order of the
    // Side enum. The reach of 26 and the gap of 4 must match the loop drawing code, or the tested
    // place is not the one used.
    auto label_rect = [&](const Laid& d, int side) {
      const BoxContent& b = boxes[d.source];
      const double cx = gnodes[d.source].x, cy = gnodes[d.source].y, reach = 26;
      const double w = d.label.width + 8, h = d.label.height;
      double x = cx, y = cy;
      if (side == 0) x = cx + b.width / 2 + reach + 4 + (d.label.width + 12) / 2;
      if (side == 1) x = cx - b.width / 2 - reach - 4 - (d.label.width + 12) / 2;
      if (side == 2) y = cy - b.height / 2 - reach - 4 - (h + 4) / 2;
      if (side == 3) y = cy + b.height / 2 + reach + 4 + (h + 4) / 2;
      return Rect{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    };
    // The loop itself, a few units wider all round.
    auto loop_rect = [&](const Laid& d, int side) {
      const BoxContent& b = boxes[d.source];
      const double cx = gnodes[d.source].x, cy = gnodes[d.source].y, reach = 26 + 4;
      // Half the opening of a first loop (8, or less on a small box) plus a margin of 4.
      const double across =
          (side <= 1 ? std::min(b.height / 2 - 4, 8.0) : std::min(b.width / 2 - 4, 8.0)) + 4;
      if (side == 0) return Rect{cx + b.width / 2, cy - across, cx + b.width / 2 + reach, cy + across};
      if (side == 1) return Rect{cx - b.width / 2 - reach, cy - across, cx - b.width / 2, cy + across};
      if (side == 2) return Rect{cx - across, cy - b.height / 2 - reach, cx + across, cy - b.height / 2};
      return Rect{cx - across, cy + b.height / 2, cx + across, cy + b.height / 2 + reach};
    };
    // Tests a rectangle against every segment of the other relations. Self-loops are skipped, as
    // their shape is not in the route points.
    auto crossed = [&](const Rect& q, std::size_t own) {
      const layout::ClearBox box{q.l, q.t, q.r, q.b};
      for (std::size_t r = 0; r < laid.size(); ++r) {
        if (r == own || laid[r].source == laid[r].target) continue;
        const auto& pts = gedges[r].points;
        for (std::size_t i = 0; i + 5 < pts.size(); i += 3)
          if (layout::piece_enters(&pts[i], &pts[i + 3], box, layout::PieceShape::Smooth)) return true;
      }
      return false;
    };
    // Strict comparisons, so rectangles that merely touch do not overlap.
    auto overlaps = [](const Rect& a, const Rect& b) {
      return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
    };
    for (std::size_t r = 0; r < laid.size(); ++r) {
      Laid& d = laid[r];
      const ClassGraphEdge& e = graph.edges[d.edge];
      // Cardinalities rule a loop out because their labels are placed on the right side only. A
      // loop whose label is clear on the right also stays there.
      if (d.source != d.target || !(d.label.width > 0) || loops_seen[d.source] != 1 || !e.title1.empty() ||
          !e.title2.empty() || !crossed(label_rect(d, 0), r))
        continue;
      // Tries left, top and bottom in that order and takes the first that is clear. If none is,
      // loop_side stays 0 and the loop remains on the right.
      for (int side = 1; side <= 3; ++side) {
        const Rect q = label_rect(d, side);
        bool free = !crossed(q, r) && !crossed(loop_rect(d, side), r);
        // Namespaces are skipped, since the loop may well lie inside one and would then always
        // overlap it. The drawn box size is used, not the layout size with its loop room.
        for (std::size_t i = 0; i < N && free; ++i)
          if (graph.nodes[i].kind != GraphKind::Namespace)
            free = !overlaps(q, {gnodes[i].x - boxes[i].width / 2, gnodes[i].y - boxes[i].height / 2,
                                 gnodes[i].x + boxes[i].width / 2, gnodes[i].y + boxes[i].height / 2});
        for (std::size_t o = 0; o < laid.size() && free; ++o)
          if (o != r && laid[o].label.width > 0 && laid[o].source != laid[o].target) {
            const double lw2 = (laid[o].label.width + 8) / 2, lh2 = laid[o].label.height / 2;
            free = !overlaps(q, {gedges[o].label_x - lw2, gedges[o].label_y - lh2, gedges[o].label_x + lw2,
                                 gedges[o].label_y + lh2});
          }
        if (!free) continue;
        d.loop_side = side;
        // The layout reserved no room above or below for a moved loop, so the bounds grow to the
        // label with a margin of 2.
        min_x = std::min(min_x, q.l - 2);
        max_x = std::max(max_x, q.r + 2);
        min_y = std::min(min_y, q.t - 2);
        max_y = std::max(max_y, q.b + 2);
        break;
      }
    }
  }

  // Puts a cardinality just outside the border and beside the line. The flag picks the side with
  // larger coordinates: on a bottom side, a text 20 wide and 18 high with the flag set is centred
  // 19 to the right of the endpoint and 12 below it.
  auto place = [&](const std::string& t, int side, bool flag, double w, double px, double py) {
    const double h = sz.small_line_height;
    double dx, dy;
    if (vertical_side(side)) {
      dx = (w / 2 + 5) * (side == kLeft ? -1 : 1);
      dy = (h / 2 + 7) * (flag ? 1 : -1);
    } else {
      dx = (w / 2 + 9) * (flag ? 1 : -1);
      dy = (h / 2 + 3) * (side == kTop ? -1 : 1);
    }
    CardLabel c{text::decoded(t), px + dx, py + dy};
    // Growing the bounds here means the offset and document size below include every cardinality,
    // so all labels must be placed before those are computed.
    min_x = std::min(min_x, c.x - w / 2);
    max_x = std::max(max_x, c.x + w / 2);
    min_y = std::min(min_y, c.y - h / 2);
    max_y = std::max(max_y, c.y + h / 2);
    cards.push_back(std::move(c));
  };
  for (std::size_t r = 0; r < laid.size(); ++r) {
    const Laid& d = laid[r];
    const ClassGraphEdge& e = graph.edges[d.edge];
    const auto& pts = gedges[r].points;
    if (d.source == d.target) {
      const BoxContent& b = boxes[d.source];
      // Same formula as the half opening used when the loop is drawn, so the texts sit at the
      // loop's two ends. The second loop on a box gives 14, limited to half the height minus 4.
      const double off = std::min(b.height / 2 - 4, 6 * static_cast<double>(d.loop_index) + 8);
      const double x = gnodes[d.source].x + b.width / 2, cy = gnodes[d.source].y;
      if (!e.title1.empty()) place(e.title1, kRight, false, d.w1, x, cy - off);
      if (!e.title2.empty()) place(e.title2, kRight, true, d.w2, x, cy + off);
      continue;
    }
    if (pts.size() < 6) continue;
    if (!e.title1.empty()) {
      // Without a known side the start is treated as leaving a bottom border and the end as
      // meeting a top one, as in a top-to-bottom drawing.
      const bool has = d.start_slot.side != kNoSide;
      place(e.title1, has ? d.start_slot.side : kBottom, has ? d.start_slot.turn : true, d.w1, pts[0],
            pts[1]);
    }
    if (!e.title2.empty()) {
      const bool has = d.end_slot.side != kNoSide;
      const std::size_t l = pts.size() - 3;
      place(e.title2, has ? d.end_slot.side : kTop, has ? d.end_slot.turn : true, d.w2, pts[l], pts[l + 1]);
    }
  }

  // 13. Drawing offset.
  const double ox = sz.padding - min_x, oy = sz.padding - min_y;

  // 14. Drawing.
  svg::RouteIndex route_index;
  // The index serves only the namespace titles. When the first node is not a namespace it stays
  // empty, and no title is then treated as crossed.
  if (!laid.empty() && N > 0 && graph.nodes[0].kind == GraphKind::Namespace)
    for (const auto& g : gedges) {
      // Works on a copy, because the edges are shifted again when they are drawn. Moving the
      // originals would add the offset twice.
      std::vector<double> shifted = g.points;
      for (std::size_t i = 0; i + 1 < shifted.size(); i += 3) {
        shifted[i] += ox;
        shifted[i + 1] += oy;
      }
      svg::index_rounded_points(route_index, shifted);
    }
  ClassRenderResult result;
  std::string clusters, titles, nodes, edges, edge_labels, cardinalities;
  const std::string note_attrs = label_attributes(sz.label_font_size);
  for (std::size_t i = 0; i < N; ++i) {
    const ClassGraphNode& n = graph.nodes[i];
    const GraphNode& g = gnodes[i];
    const BoxContent& b = boxes[i];
    const double cx = g.x + ox, cy = g.y + oy;
    const std::string transform = " transform=\"translate(" + num(cx) + "," + num(cy) + ")\"";
    switch (n.kind) {
      case GraphKind::Namespace: {
        const bool has_children = children[i] > 0;
        // A cluster has the size the layout gave it, while a childless namespace keeps the size of
        // its own box.
        const double w = has_children ? g.width : b.width, h = has_children ? g.height : b.height;
        const double left = cx - w / 2, top = cy - h / 2;
        clusters += "<g class=\"orvane-cluster orvane-namespace\" data-id=\"";
        clusters += svg::write_label_text(n.id);
        clusters +=
            "\"><rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(w) + "\" height=\"" +
            num(h) +
            "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_a)\" fill-opacity=\"0.5\" stroke=\"var(--_b)\"/>";
        const std::string attrs = " class=\"orvane-cluster-label\" fill=\"var(--_m)\"";
        const double ty = top + 8 + b.title.height / 2;
        if (!has_children) {
          clusters += svg::write_text_block(b.title, attrs, nullptr, cx, ty);
        } else {
          const double tx = svg::cluster_title_x(h, w, cx, cy, &route_index, b.title.width, 20);
          // Looks at the routes that meet the height of the cluster's top border and tests whether
          // one passes through the title's span, widened by 4 on each side.
          bool crossed = false;
          if (b.title.width > 0)
            if (auto row = route_index.find(svg::route_row_key(top)); row != route_index.end())
              for (double x : row->second)
                if (x > left && x < left + w && std::fabs(x - tx) < b.title.width / 2 + 4) crossed = true;
          // A crossed title goes to a separate group drawn after the edges, with a background
          // outline around the letters. Left in the cluster group it would lie under the line.
          if (crossed)
            titles += label_box(b.title, attrs, tx, ty);
          else
            clusters += svg::write_text_block(b.title, attrs, nullptr, tx, ty);
        }
        clusters += "</g>";
        break;
      }
      case GraphKind::Note: {
        const double w = b.width, h = b.height;
        // The outline cuts the top right corner by 8, and the second path draws the fold over that
        // cut.
        nodes += "<g class=\"orvane-node orvane-note\" data-id=\"" + svg::write_label_text(n.id) + "\"" +
                 transform + "><path d=\"M" + num(-w / 2) + "," + num(-h / 2) + "H" + num(w / 2 - 8) + "L" +
                 num(w / 2) + "," + num(-h / 2 + 8) + "V" + num(h / 2) + "H" + num(-w / 2) +
                 "Z\" fill=\"var(--_a)\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"/><path d=\"M" +
                 num(w / 2 - 8) + "," + num(-h / 2) + "V" + num(-h / 2 + 8) + "H" + num(w / 2) +
                 "\" fill=\"none\" stroke=\"var(--_b)\" stroke-linejoin=\"round\"/>";
        nodes += svg::write_text_block(b.title, note_attrs, nullptr, 0, 0);
        nodes += "</g>";
        break;
      }
      case GraphKind::Interface:
        nodes += "<g class=\"orvane-node orvane-interface\" data-id=\"" + svg::write_label_text(n.id) + "\"" +
                 transform + ">";
        nodes += svg::write_text_block(b.title, note_attrs, nullptr, 0, 0);
        nodes += "</g>";
        break;
      case GraphKind::Class: {
        const ClassNode& c = *n.class_node;
        const double w = b.width, h = b.height;
        // All coordinates inside the node are relative to its centre, because the surrounding
        // group is translated there.
        std::string content = "<rect x=\"" + num(-w / 2) + "\" y=\"" + num(-h / 2) + "\" width=\"" + num(w) +
                              "\" height=\"" + num(h) +
                              "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"" +
                              b.style.shape_style + "/>";
        const double y1 = -h / 2 + b.header_height, y2 = y1 + b.attribute_section_height;
        // When both sections are hidden their heights are 0 and the header fills the box, so no
        // dividers are drawn on its bottom edge.
        if (b.header_height < h) {
          content += "<path class=\"orvane-divider\" d=\"M" + num(-w / 2) + "," + num(y1) + "H" + num(w / 2) +
                     "M" + num(-w / 2) + "," + num(y2) + "H" + num(w / 2) +
                     "\" fill=\"none\" stroke=\"var(--_b)\"";
          // A stroke colour set by the node's style is applied to the dividers too, so they match
          // the box outline.
          if (b.style.stroke && !b.style.stroke->empty())
            content += " style=\"stroke:" + svg::escape_xml_text(*b.style.stroke) + "\"";
          content += "/>";
        }
        double y = -h / 2 + 8;
        for (const std::string& a : b.annotations) {
          content += "<text class=\"orvane-annotation\" x=\"0\" y=\"" +
                     num(y + sz.small_line_height / 2 + 0.35 * sz.small_font_size) +
                     "\" text-anchor=\"middle\" font-size=\"" + num(sz.small_font_size) +
                     "\" fill=\"var(--_m)\"" + b.style.text_style + ">";
          svg::append_escaped_xml(content, a);
          content += "</text>";
          y += sz.small_line_height;
        }
        std::string title_attrs = " class=\"orvane-label\"";
        if (b.box_font_size != sz.font_size) title_attrs += " font-size=\"" + num(b.box_font_size) + "\"";
        title_attrs += " font-weight=\"var(--_hw)\"";
        title_attrs += b.style.text_style;
        content += svg::write_text_block(b.title, title_attrs, nullptr, 0, (y + y1 - 8) / 2);
        if (!c.attributes.empty() || !c.methods.empty()) {
          content += "<g class=\"orvane-members\" font-size=\"" + num(b.member_font_size) + "\">";
          content += write_member_rows(b.attributes, "attribute", y1, b.member_line_height,
                                       b.member_font_size, b.style.text_style, -w / 2);
          content += write_member_rows(b.methods, "method", y2, b.member_line_height, b.member_font_size,
                                       b.style.text_style, -w / 2);
          content += "</g>";
        }
        // Added before the link is applied, so the link wraps the tooltip together with the box.
        if (c.tooltip && !c.tooltip->empty())
          content = "<title>" + svg::write_label_text(*c.tooltip) + "</title>" + content;
        if (c.link && !c.link->empty()) {
          std::string target;
          // The target is written without escaping, which works because only these four fixed
          // words get through. Any other value leaves the attribute out.
          if (c.link_target && (*c.link_target == "_top" || *c.link_target == "_self" ||
                                *c.link_target == "_blank" || *c.link_target == "_parent"))
            target = " target=\"" + *c.link_target + "\"";
          // The call is handed the result's link list, which compile_class later turns into
          // issues.
          content = text::write_link_attributes(content, *c.link, c.id, result.links, policy, target);
        }
        std::string_view css = c.css_classes;
        // Cuts a leading default and one whitespace character after it, so "default hot" leaves
        // "hot". The character is decoded first because whitespace in the JavaScript sense can
        // take several bytes.
        if (css.starts_with("default")) {
          css.remove_prefix(7);
          if (!css.empty()) {
            const auto d = util::decode_utf8(css, 0);
            if (util::is_js_whitespace(d.cp)) css.remove_prefix(d.len);
          }
        }
        nodes += "<g class=\"orvane-node orvane-class" + svg::class_tokens(css) + "\" data-id=\"" +
                 svg::write_label_text(n.id) + "\"" + transform + ">" + content + "</g>";
        break;
      }
    }
  }

  std::vector<std::size_t> loop_count(N, 0);
  for (std::size_t r = 0; r < laid.size(); ++r) {
    const Laid& d = laid[r];
    const ClassGraphEdge& e = graph.edges[d.edge];
    const double s = marker_inset(e.end1), en = marker_inset(e.end2);
    std::string path, m1, m2;
    double lx = gedges[r].label_x + ox, ly = gedges[r].label_y + oy;
    if (d.source == d.target) {
      const BoxContent& b = boxes[d.source];
      const double k = static_cast<double>(d.loop_index);
      // With index 0 the loop opens 8 to each side and reaches out 26; index 1 gives 14 and 34. On
      // a low box the opening is limited so the ends stay on the side.
      const double q = std::min(b.height / 2 - 4, 6 * k + 8), reach = 8 * k + 26;
      const double x0 = gnodes[d.source].x + ox + b.width / 2, y0 = gnodes[d.source].y + oy;
      // The curve starts and ends as far from the border as the markers are long, while the
      // markers have their tips on the border itself and fill the space.
      path = "M" + num(x0 + s) + "," + num(y0 - q) + "C" + num(x0 + reach + s) + "," + num(y0 - q) + " " +
             num(x0 + reach + en) + "," + num(y0 + q) + " " + num(x0 + en) + "," + num(y0 + q);
      m1 = write_relation_marker(e.end1, x0, y0 - q, -1, 0);
      m2 = write_relation_marker(e.end2, x0, y0 + q, -1, 0);
      lx = x0 + reach + 4 + (d.label.width + 12) / 2;
      ly = y0;
      if (d.loop_side != 0) {
        // The same loop turned onto another side: (ow, oh) points out of
        // it, (tx, ty) along it.
        const double cx = gnodes[d.source].x + ox;
        const int side = d.loop_side;
        // (ow, oh) is the outward direction of the chosen side, for instance (0, 1) for the
        // bottom.
        const double ow = side == 1 ? -1 : 0, oh = side == 2 ? -1 : side == 3 ? 1 : 0;
        const double along = std::min((side == 1 ? b.height : b.width) / 2 - 4, 6 * k + 8);
        const double bx = side == 1 ? cx - b.width / 2 : cx, by = side == 1 ? y0 : y0 + oh * b.height / 2;
        // Along the top or bottom the loop runs left to right.
        const double tx = side == 1 ? 0 : 1, ty = side == 1 ? 1 : 0;
        // Turns a distance along the side and one outwards into a drawing position. For the bottom
        // of a box 80 high centred at (100, 200), along -8 and out 26 gives (92, 266).
        auto at = [&](double a, double out) {
          return num(bx + tx * a + ow * out) + "," + num(by + ty * a + oh * out);
        };
        path = "M" + at(-along, s) + "C" + at(-along, reach + s) + " " + at(along, reach + en) + " " +
               at(along, en);
        m1 = write_relation_marker(e.end1, bx - tx * along, by - ty * along, -ow, -oh);
        m2 = write_relation_marker(e.end2, bx + tx * along, by + ty * along, -ow, -oh);
        // The label's size in the outward direction: its width beside the box, its height above or
        // below. Its centre lies half of that beyond the gap, as in the rectangle tested earlier.
        const double extent = side == 1 ? d.label.width + 12 : d.label.height + 4;
        lx = bx + ow * (reach + 4 + extent / 2);
        ly = by + oh * (reach + 4 + extent / 2);
      }
    } else {
      std::vector<double> pts = gedges[r].points;
      // An edge without a usable route is left out completely, with its markers and label.
      if (pts.size() < 6) continue;
      for (std::size_t i = 0; i + 1 < pts.size(); i += 3) {
        pts[i] += ox;
        pts[i + 1] += oy;
      }
      // The path writer shortens both ends by the marker lengths and reports the end points and
      // directions, from which the markers are drawn.
      const svg::EdgePath ep = svg::write_edge_path(pts, std::nullopt, s, en, std::nullopt, std::nullopt);
      path = ep.d;
      m1 = write_relation_marker(e.end1, ep.start_point.x, ep.start_point.y, ep.start_direction.x,
                                 ep.start_direction.y);
      m2 = write_relation_marker(e.end2, ep.end_point.x, ep.end_point.y, ep.end_direction.x,
                                 ep.end_direction.y);
    }
    edges += "<g class=\"orvane-edge";
    edges += e.note_edge ? " orvane-note-edge" : " orvane-relation";
    edges += "\" data-id=\"" + svg::write_label_text(e.id) + "\"><path d=\"" + path + "\"";
    // A dotted edge keeps its own dash pattern even if it is a note edge.
    if (e.dotted)
      edges += " stroke-dasharray=\"6 4\"";
    else if (e.note_edge)
      edges += " stroke-dasharray=\"2 4\"";
    edges += "/>" + m1 + m2 + "</g>";
    if (d.label.width > 0) edge_labels += svg::write_edge_label(e.id, d.label, "", lx, ly);
  }
  for (const CardLabel& c : cards) {
    cardinalities += "<text class=\"orvane-cardinality\" x=\"" + num(c.x + ox) + "\" y=\"" +
                     num(c.y + oy + 0.35 * sz.small_font_size) + "\" text-anchor=\"middle\">";
    svg::append_escaped_xml(cardinalities, c.text);
    cardinalities += "</text>";
  }

  // 15. Assembly.
  std::string body;
  // Later groups cover earlier ones, so this order is the stacking: clusters lowest, then edges,
  // texts, and nodes on top. Empty groups are left out, except that the node group is always
  // written.
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edges.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" + edges +
            "</g>";
  if (!titles.empty()) body += "<g class=\"orvane-cluster-titles\">" + titles + "</g>";
  if (!edge_labels.empty())
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + num(sz.label_font_size) + "\">" + edge_labels +
            "</g>";
  if (!cardinalities.empty())
    body += "<g class=\"orvane-cardinalities\" font-size=\"" + num(sz.small_font_size) +
            "\" fill=\"var(--_m)\">" + cardinalities + "</g>";
  body += "<g class=\"orvane-nodes\">" + nodes + "</g>";

  // 16. Size, title and document.
  double width = std::ceil(max_x - min_x + 2 * sz.padding);
  // Whole numbers, rounded up so that the padding is not cut. The padding counts twice because the
  // offset covers only the left and top.
  double height = std::ceil(max_y - min_y + 2 * sz.padding);
  if (model.title) {
    // The body is moved into the title writer and must be taken back from its result, along with
    // the enlarged size.
    svg::TitledBox t =
        svg::write_title_text(*model.title, sz.font_size, sz.padding, std::move(body), width, height);
    body = std::move(t.svg);
    width = t.width;
    height = t.height;
  }
  // The views point into the model's strings, so the model has to live until the document is
  // written.
  auto view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  result.svg = svg::write_svg_document("class", options, view(model.acc_title), view(model.acc_descr), body,
                                       width, height, sz.font_size);
  result.width = width;
  result.height = height;
  return result;
}

// Renders once, and again with compact clusters if the drawing is wider than allowed. The second
// result is used only if it is really narrower, and it may still exceed the limit.
ClassRenderResult render_class_diagram(const ClassModel& model, const util::ConfigValue& config,
                                       const DiagramOptions& options, const text::UrlPolicy& policy,
                                       bool force_top_to_bottom) {
  ClassRenderResult first = class_render_pass(model, config, options, policy, force_top_to_bottom, false);
  if (options.max_width && *options.max_width > 0 && first.width > *options.max_width) {
    ClassRenderResult second = class_render_pass(model, config, options, policy, force_top_to_bottom, true);
    if (second.width < first.width) return second;
  }
  return first;
}

// Parses the source, renders it and packs the result. A parse error is returned as it is, and
// nothing is drawn.
CompileResult compile_class(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy& policy) {
  auto model = parse_class_source(ctx.source, ctx.front_matter_title);
  if (!model) return std::unexpected(std::move(model.error()));
  // The callback only reads the model and the settings, so it can be run again with the other
  // direction flag and does not depend on an earlier run.
  ClassRenderResult drawing = layout::render_with_direction_retry(
      std::optional<std::string_view>(model->direction), options, [&](bool top_to_bottom) {
        return render_class_diagram(*model, ctx.config, options, policy, top_to_bottom);
      });
  DiagramOutput out;
  out.svg = std::move(drawing.svg);
  out.kind = "class";
  out.width = drawing.width;
  out.height = drawing.height;
  // The links collected while drawing are handed to the caller as issues, with the flag stored as
  // 1 or 0. The strings are moved, so the drawing's list must not be read afterwards.
  for (auto& l : drawing.links)
    out.issues.push_back(
        {std::move(l.url), std::move(l.companion), l.flag ? std::uint8_t{1} : std::uint8_t{0}});
  return out;
}

}  // namespace orvane::diagrams::classes
