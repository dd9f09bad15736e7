// The flowchart renderer: measure labels, lay out through the compound (or
// lane) layout, and write clusters, edges, titles, edge labels and nodes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/flowchart/flowchart.h"
#include "layout/clearance.h"
#include "layout/compound.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "text/entities.h"
#include "util/unicode.h"

namespace orvane::diagrams::flowchart {
namespace {

using layout::GraphEdge;
using layout::GraphNode;
using layout::LayoutDirection;

// One entry per resolved node, at the same index as in res.nodes and the layout's node list.
// Height and width are the drawn shape's own size; the layout node may be larger, because
// self-loops widen it. Clusters leave both at zero and are drawn from the layout's box instead.
struct PlacedNode {
  svg::ElementStyle style;
  text::TextMetrics label;
  std::string shape;
  // Vertical distance from the node's centre to the label's centre; negative puts the label above.
  double label_dy = 0;
  double height = 0;
  double width = 0;
};

// Any string other than the three tested, including an unknown one, gives top to bottom.
LayoutDirection direction_code(std::string_view d) {
  if (d == "BT") return layout::kBottomToTop;
  if (d == "LR") return layout::kLeftToRight;
  if (d == "RL") return layout::kRightToLeft;
  return layout::kTopToBottom;
}

// A null section, a missing key and a value that is not a number all come back empty, so the
// caller's fallback applies to each of them.
std::optional<double> section_number(const util::ConfigValue* section, std::string_view key) {
  if (!section) return std::nullopt;
  const auto* v = section->find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->number;
}

// Zero and negative settings count as unset, and large ones are capped: 5000 gives 2000, while -3
// gives the fallback.
double spacing_value(std::optional<double> v, double fallback) {
  if (v && *v > 0) return std::min(*v, 2000.0);
  return fallback;
}

// The result borrows its text: both vectors must outlive it. Entries of `a` come before those of
// `b`, which is how class declarations are placed ahead of an element's own.
std::vector<std::string_view> views(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string_view> out;
  out.reserve(a.size() + b.size());
  for (const auto& s : a) out.push_back(s);
  for (const auto& s : b) out.push_back(s);
  return out;
}

text::LabelStyle label_style(const svg::ElementStyle& s) {
  return static_cast<text::LabelStyle>((s.bold ? text::kBold : 0) | (s.italic ? text::kItalic : 0));
}

// Length of the stretch along one side of a shape that is offered for edge ends. With vertical
// flow edges meet the top and bottom, so the width counts; otherwise the height does. A "rect" of
// 100 by 40 gives 76 for vertical flow and 16 for horizontal. Shapes too small for their margin
// give 0 through the clamp in `pick`, and so does a shape name that is not listed.
double port_span_for(std::string_view s, bool vertical, double W, double H) {
  auto pick = [&](double v, double h) { return std::max(0.0, vertical ? v : h); };
  static constexpr std::string_view kBoxes[] = {
      "rect",       "text",       "rounded",  "fr-rect",  "console",  "browser", "datastore",
      "notch-rect", "notch-pent", "lin-rect", "div-rect", "win-pane", "tag-rect"};
  static constexpr std::string_view kRound[] = {"diam",    "circle",  "f-circ",     "ellipse",
                                                "sm-circ", "fr-circ", "cross-circ", "dbl-circ"};
  for (auto b : kBoxes)
    if (s == b) return pick(W - 24, H - 24);
  for (auto b : kRound)
    if (s == b) return pick(W * 0.6, H * 0.6);
  if (s == "st-rect") return pick(W - 32, H - 32);
  if (s == "fork") return pick(W - 8, H - 8);
  if (s == "cyl") return pick(W * 0.6, H - 36);
  if (s == "lin-cyl") return pick(W * 0.6, H - 44);
  if (s == "hex") return pick(W - H / 2 - 12, H / 2);
  if (s == "stadium") return pick(W - H, H * 0.6);
  if (s == "odd") return pick(W - 24, 0);
  if (s == "lean-r" || s == "lean-l" || s == "trap-b" || s == "trap-t") return pick(W - H / 2 - 24, 0);
  return 0;
}

// Shapes drawn without text. The caller clears their label before sizing, so the text neither
// enlarges the shape nor appears in the output.
bool unlabelled_shape(std::string_view s) {
  return s == "fork" || s == "bolt" || s == "f-circ" || s == "sm-circ" || s == "fr-circ" ||
         s == "hourglass" || s == "cross-circ";
}

// The class list written on an element: a leading "default" removed, then
// reduced to safe class tokens.
std::string class_list(std::string_view classes) {
  if (classes.starts_with("default")) {
    classes.remove_prefix(7);
    if (!classes.empty()) {
      // Decoded as a code point rather than a byte, so a separator that takes several bytes is
      // removed whole. Only one separator is dropped here.
      const auto d = util::decode_utf8(classes, 0);
      if (util::is_js_whitespace(d.cp)) classes.remove_prefix(d.len);
    }
  }
  return svg::class_tokens(classes);
}

// Side of a node box met by a point: 0 top, 1 right, 2 bottom, 3 left, -1.
std::int32_t box_side(const GraphNode& n, double px, double py) {
  // Half a unit of tolerance absorbs rounding: for a node at y 100 with height 40, a point at y
  // 80.3 is 19.7 away and still counts as the top. Top and bottom are tested before left and
  // right, so a corner point belongs to the top or bottom.
  if (std::fabs(std::fabs(py - n.y) - n.height / 2) < 0.5) return py > n.y ? 2 : 0;
  if (std::fabs(std::fabs(px - n.x) - n.width / 2) < 0.5) return px < n.x ? 3 : 1;
  return -1;
}

// Room a marker takes along its edge. Zero, for no marker or an unknown name, also tells
// marker_inset that there is nothing to clear.
double marker_base(std::string_view m) {
  if (m == "arrow_circle") return 8;
  if (m == "arrow_point") return 7;
  if (m == "arrow_cross") return 4;
  return 0;
}

// A title an edge crosses, outlined in `halo` (the colour its text was
// chosen against) so the edge passes behind it.
std::string label_box(const text::TextMetrics& m, std::string_view attrs, double x, double y,
                      std::string_view halo) {
  // The same text is written twice at one place: first as an outline only, then filled. The order
  // matters, since SVG paints later elements over earlier ones and the outline would otherwise
  // cover the letters.
  std::string out = svg::write_text_block(
      m, " fill=\"none\" stroke=\"" + std::string(halo) + "\" stroke-width=\"5\" stroke-linejoin=\"round\"",
      nullptr, x, y);
  out += svg::write_text_block(m, attrs, nullptr, x, y);
  return out;
}

// What lies under the title of cluster `i`, as CSS (see
// colour_under_group_title); nothing when no author fill is among the
// subgraphs there: the theme's own title colour reads.
std::optional<std::string> colour_under_cluster_title(std::size_t i, const std::vector<GraphNode>& g,
                                                      const std::vector<PlacedNode>& placed) {
  // Collects styles from the cluster itself outwards through its parents. The limit of 12 also
  // ends the walk if parents form a loop. The pointers refer into `placed`, which must not be
  // resized while they are in use.
  std::vector<const svg::ElementStyle*> chain;
  for (auto c = static_cast<std::int64_t>(i);
       c >= 0 && static_cast<std::size_t>(c) < g.size() && chain.size() < 12;
       c = g[static_cast<std::size_t>(c)].parent)
    chain.push_back(&placed[static_cast<std::size_t>(c)].style);
  return svg::colour_under_group_title(chain);
}

std::string cluster_title_attributes(std::size_t i, const std::vector<GraphNode>& g,
                                     const std::vector<PlacedNode>& placed) {
  const svg::ElementStyle& style = placed[i].style;
  // When the author chose a text colour there is no need to work out what lies underneath, so the
  // walk up the parents is skipped.
  const std::optional<std::string> under =
      style.text_colour ? std::nullopt : colour_under_cluster_title(i, g, placed);
  return " class=\"orvane-cluster-label\"" + svg::group_title_style_over(style, under, " fill=\"var(--_m)\"");
}

}  // namespace

// Records how far edges must stay back from one side of a node, keeping the largest need. The key
// packs node and side together, so side 2 of node 3 is 14; sides must stay within 0 to 3 or keys
// of neighbouring nodes would collide. An "arrow_point" (7 + 6 = 13) arriving after an
// "arrow_circle" (8 + 6 = 14) leaves 14 in place.
void marker_inset(std::map<std::uint64_t, double>& insets, std::size_t node, std::int32_t side,
                  std::string_view marker) {
  const double base = marker_base(marker);
  if (base == 0 || side < 0) return;
  const double inset = base + 6;
  const std::uint64_t key = 4 * static_cast<std::uint64_t>(node) + static_cast<std::uint64_t>(side);
  auto [it, fresh] = insets.emplace(key, inset);
  if (!fresh && inset > it->second) it->second = inset;
}

// One complete rendering pass. `direction_override` replaces only the diagram's own direction with
// top to bottom; subgraphs that set a direction keep it. `narrow` tightens the spacing and the
// title limits. The node vectors built below all share the index order of res.nodes, so none may
// be reordered or filtered on its own.
FlowchartRender render_flowchart(const RenderContext& ctx, bool direction_override, bool narrow) {
  const FlowchartModel& model = ctx.model;
  const DiagramOptions& opt = ctx.options;
  const LaneStrategy* lanes = ctx.lanes;

  // 1. Configuration section.
  const util::ConfigValue* section = nullptr;
  if (ctx.config.is_object()) {
    // A lane diagram reads the section under its own name first and falls back to "flowchart" when
    // that is absent or not an object.
    if (lanes) {
      if (const auto* v = ctx.config.find(lanes->kind_name); v && v->is_object()) section = v;
    }
    if (!section)
      if (const auto* v = ctx.config.find("flowchart"); v && v->is_object()) section = v;
  }
  std::optional<std::string> curve;
  if (section)
    if (const auto* v = section->find("curve"); v && v->is_string()) curve = v->string;
  double wrap = spacing_value(section_number(section, "wrappingWidth"), 200);
  // Only lane diagrams wrap their text tighter in the narrow pass; a plain flowchart keeps its
  // wrapping width and gains room from spacing alone.
  if (narrow && lanes) wrap = std::min(wrap, 100.0);
  double node_spacing = spacing_value(section_number(section, "nodeSpacing"), 40);
  double rank_spacing = spacing_value(section_number(section, "rankSpacing"), 48);
  if (narrow) {
    // With the defaults, node spacing goes from 40 to 20 and rank spacing from 48 to 36.
    node_spacing /= 2;
    rank_spacing *= 0.75;
  }

  // 2. Resolution.
  ResolvedFlowchart res =
      resolve_flowchart(model, curve ? std::optional<std::string_view>(*curve) : std::nullopt);
  // Runs before the id index and the per-node vectors are built, so whatever the hook does to the
  // nodes is what the rest of the pass sees.
  if (lanes && lanes->after_resolve) lanes->after_resolve(res.nodes);

  // 3. Measures.
  const double fs = opt.font_size.value_or(16);
  // Seven eighths of the font size, rounded to a whole number with halves going up: 16 gives 14
  // and 18 (15.75) gives 16.
  const double edge_fs = std::floor(fs * 0.875 + 0.5);
  const double gap = narrow ? 12 : 20;
  const double pad = opt.padding.value_or(8);
  const bool has_max = opt.max_width && *opt.max_width > 0;
  const double pad_room = opt.padding ? 2 * *opt.padding : 16;
  // Titles are practically unlimited unless the narrow pass has a maximum width to meet. With a
  // maximum of 400 and no padding option, 384 is left for the diagram title and half of that, 192,
  // for a lane diagram's cluster titles. Neither limit drops below 80.
  double cluster_title_limit = 4000, title_limit = 4000;
  if (narrow && lanes && has_max)
    cluster_title_limit = std::max(std::max(*opt.max_width - pad_room, 80.0) * 0.5, 80.0);
  if (narrow && has_max) title_limit = std::max(*opt.max_width - pad_room, 80.0);
  std::map<std::string, std::size_t, std::less<>> index;
  // If an id occurs more than once, the last node with it is the one that edges and parents
  // resolve to.
  for (std::size_t i = 0; i < res.nodes.size(); ++i) index[res.nodes[i].id] = i;

  const LayoutDirection diagram_dir =
      direction_override || !model.direction ? layout::kTopToBottom : direction_code(*model.direction);

  // 4. Node sizing.
  const std::size_t N = res.nodes.size();
  std::vector<PlacedNode> placed(N);
  std::vector<GraphNode> gnodes(N);
  for (std::size_t i = 0; i < N; ++i) {
    const RenderNode& rn = res.nodes[i];
    PlacedNode& p = placed[i];
    GraphNode& g = gnodes[i];
    p.style = svg::apply_style_declarations(views(rn.class_declarations, rn.declarations));
    const double font = p.style.font_size.value_or(fs);
    const text::LabelStyle ls = label_style(p.style);
    const std::string_view label = rn.label ? std::string_view(*rn.label) : std::string_view();
    // Keeps the source order available to the layout.
    g.order_key = static_cast<double>(i);
    if (rn.is_cluster) {
      if (rn.label)
        p.label = text::layout_label_lines(label, rn.label_type == kMarkdown, ls, nullptr, font,
                                           cluster_title_limit);
      p.shape = "group";
      // Lets the cluster be wide enough for its title even when its contents are narrow: a title
      // 100 wide with a gap of 20 asks for at least 128.
      g.min_width = p.label.width + 2 * gap - 12;
      g.pad_bottom = gap;
      g.pad_side = gap;
      // Reserves the title's row above the contents, so a title 20 high gives 36. An untitled
      // cluster keeps a plain margin of 20.
      g.pad_top = p.label.height > 0 ? p.label.height + 16 : 20;
      g.port_width = std::numeric_limits<double>::infinity();
      g.is_cluster = 1;
      g.direction = rn.direction ? direction_code(*rn.direction) : layout::kInherit;
      // A cluster has no size of its own at this point. Its width and height are read again when
      // it is drawn, so the layout has to fill them in.
      continue;
    }
    const bool image = rn.image && !rn.image->empty();
    const bool icon = !image && rn.icon && !rn.icon->empty();
    if (rn.label)
      p.label = text::layout_label_lines(label, rn.label_type == kMarkdown, ls, nullptr, font, wrap);
    if (image || icon) {
      const double def = image ? 80 : 48;
      // Sizes that are missing, not positive or above 4000 fall back to the default. The drawing
      // step repeats this test, and the two must agree or the picture would no longer match the
      // space reserved here.
      auto in_range = [](const std::optional<double>& v) { return v && *v > 0 && *v <= 4000; };
      const double iw = in_range(rn.width) ? *rn.width : def;
      const double ih = in_range(rn.height) ? *rn.height : def;
      p.shape = rn.shape;
      // Widened for the label if needed, with 4 units to spare on each side of the text.
      p.width = std::max(iw, p.label.width + 8);
      p.height = ih + (p.label.height > 0 ? p.label.height + 6 : 0);
      p.label_dy = p.label.height > 0 ? (rn.label_position == "t" ? -ih / 2 : ih / 2) : 0;
    } else {
      // Images and icons keep their raw shape name, while ordinary nodes get the name the shape
      // functions work with. Sizing, port spans, anchors and drawing all rely on this mapped name.
      p.shape = std::string(svg::default_shape_name(rn.shape));
      if (unlabelled_shape(p.shape)) p.label = {};
      const svg::ShapeSize sz = svg::shape_size_for_label(p.shape, p.label.width, p.label.height);
      p.label_dy = sz.label_dy;
      p.height = sz.height;
      p.width = sz.width;
    }
    g.height = p.height;
    g.width = p.width;
  }

  // 5. Parents, effective directions and port spans.
  for (std::size_t i = 0; i < N; ++i) {
    const RenderNode& rn = res.nodes[i];
    if (!rn.parent) continue;
    auto it = index.find(*rn.parent);
    // A parent that is unknown, or is not a cluster, is ignored and the node stays at the top
    // level. The bound keeps the index within the signed 32-bit parent field.
    if (it == index.end() || it->second > 2147483647u || !res.nodes[it->second].is_cluster) continue;
    gnodes[i].parent = static_cast<std::int32_t>(it->second);
  }
  // Flow direction around each node: that of the nearest enclosing cluster that sets one, else the
  // diagram's. The walk starts at the parent, so a cluster's own direction governs its contents
  // and not the cluster itself. All parents must be set before this loop.
  std::vector<LayoutDirection> eff(N, diagram_dir);
  for (std::size_t i = 0; i < N; ++i) {
    std::int32_t cur = gnodes[i].parent;
    // The step limit ends the walk if parents form a loop.
    for (int steps = 0; cur >= 0 && steps < 10000; ++steps) {
      const GraphNode& c = gnodes[static_cast<std::size_t>(cur)];
      if (c.direction != layout::kInherit) {
        eff[i] = c.direction;
        break;
      }
      cur = c.parent;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    const RenderNode& rn = res.nodes[i];
    if (rn.is_cluster || (rn.image && !rn.image->empty()) || (rn.icon && !rn.icon->empty())) continue;
    // Uses the shape's drawn size, before any self-loop enlarges the layout node.
    gnodes[i].port_width =
        port_span_for(placed[i].shape, !layout::is_horizontal(eff[i]), placed[i].width, placed[i].height);
  }

  // 6. Layout edges.
  struct DrawEdge {
    std::size_t edge;  // in res.edges
    // Index into gedges. It falls behind `edge` as soon as an edge with an unknown end has been
    // skipped, so the two are not interchangeable.
    std::size_t layout;
    std::size_t source, target;
    text::TextMetrics label;
    // Ordinal of this self-loop among those on the same node, from 0, so that several loops can be
    // drawn apart.
    std::uint32_t loop = 0;
  };
  std::vector<DrawEdge> drawn;
  std::vector<GraphEdge> gedges;
  std::vector<std::uint32_t> loops(N, 0);
  for (std::size_t k = 0; k < res.edges.size(); ++k) {
    const RenderEdge& e = res.edges[k];
    auto s = index.find(e.source), t = index.find(e.target);
    // An edge whose source or target does not resolve is left out of both lists: it gets no line
    // and no label.
    if (s == index.end() || t == index.end()) continue;
    DrawEdge d{k, gedges.size(), s->second, t->second, {}, 0};
    if (!e.label.empty())
      d.label = text::layout_label_lines(e.label, e.label_type == kMarkdown, 0, nullptr, edge_fs, wrap);
    GraphEdge g;
    g.source = d.source;
    g.target = d.target;
    // The label's box in the layout includes a small margin. An empty label must stay at exactly
    // zero, because later steps take a positive width to mean that there is a label to place.
    g.label_height = d.label.width > 0 ? d.label.height + 4 : 0;
    g.label_width = d.label.width > 0 ? d.label.width + 12 : 0;
    // A missing, zero or negative length becomes 1.
    g.min_length = e.length ? static_cast<std::uint32_t>(std::max(*e.length, 1)) : 1;
    // Room for the loop is made by enlarging the node before layout. The box stays centred on the
    // node, so the room needed on one side is added twice: 2 * 26 = 52 without a label, or (30 +
    // 12 + 26) * 2 = 136 for a label 30 wide in vertical flow. Each further loop adds its own
    // share. Only the layout node grows; `placed` keeps the size at which the shape is drawn.
    if (d.source == d.target) {
      d.loop = loops[d.source]++;
      GraphNode& n = gnodes[d.source];
      if (layout::is_horizontal(eff[d.source]))
        n.height += d.label.width > 0 ? (d.label.height + 8 + 26) * 2 : 52;
      else
        n.width += d.label.width > 0 ? (d.label.width + 12 + 26) * 2 : 52;
    }
    gedges.push_back(std::move(g));
    drawn.push_back(std::move(d));
  }

  // 7. Layout.
  layout::layered::LayeredOptions lo;
  lo.edge_separation = 16;
  lo.label_shift = 7;
  lo.node_separation = node_spacing;
  lo.anchor_gap = 20;
  lo.layer_gap = rank_spacing;
  lo.zero_clearance = 0;
  // These two switches follow the diagram-wide curve from the configuration, not the curve of a
  // single edge. "linear" must match exactly, while any name that begins with "step" turns
  // channels on.
  lo.no_channels = curve && *curve == "linear" ? 1 : 0;
  lo.channels = curve && curve->starts_with("step") ? 1 : 0;
  double lw = 0, lh = 0;
  // Both branches write positions back into gnodes and gedges and return the overall size. The
  // detour step belongs to the compound branch alone, so a lane layout's routes are used as they
  // come.
  if (lanes && lanes->layout) {
    const LaneSize sz = lanes->layout(gnodes, gedges, diagram_dir, lo, narrow);
    lw = sz.width;
    lh = sz.height;
  } else {
    const auto sz = layout::compound::compound_layout(gnodes, gedges, diagram_dir, lo);
    lw = sz.width;
    lh = sz.height;
    // A route that a nested or cross-direction layout led through a node
    // it does not end at goes round that node.
    std::vector<layout::ClearBox> boxes(N);
    std::vector<std::uint8_t> boxed(N, 0);
    // Nodes for which node_box yields no box are neither obstacles to a route nor to a moved
    // label.
    for (std::size_t i = 0; i < N; ++i) boxed[i] = layout::node_box(gnodes[i], boxes[i]) ? 1 : 0;
    // Search margin around a route, taken from the largest side of any box plus 24. With a largest
    // box of 100 by 40, boxes up to 124 away are considered.
    double reach = 24;
    for (std::size_t i = 0; i < N; ++i)
      if (boxed[i])
        reach = std::max({reach, boxes[i].right - boxes[i].left + 24, boxes[i].bottom - boxes[i].top + 24});
    std::vector<layout::ClearBox> others;
    for (const DrawEdge& d : drawn) {
      if (d.source == d.target) continue;
      const RenderEdge& e = res.edges[d.edge];
      const auto& pts = gedges[d.layout].points;
      // Points are stored three values at a time, with x and y first, so fewer than six values
      // means there is no segment to reroute.
      if (pts.size() < 6) continue;
      // Only boxes near the route can be met by it or by a detour round a
      // box it meets.
      double l = pts[0], t = pts[1], r = pts[0], b = pts[1];
      for (std::size_t k = 0; k + 1 < pts.size(); k += 3) {
        l = std::min(l, pts[k]);
        r = std::max(r, pts[k]);
        t = std::min(t, pts[k + 1]);
        b = std::max(b, pts[k + 1]);
      }
      others.clear();
      // The edge's own ends are excluded, since the route has to touch them. Each remaining box is
      // grown by one unit on every side before it counts as an obstacle.
      for (std::size_t i = 0; i < N; ++i)
        if (boxed[i] && i != d.source && i != d.target && boxes[i].right > l - reach &&
            boxes[i].left < r + reach && boxes[i].bottom > t - reach && boxes[i].top < b + reach)
          others.push_back({boxes[i].left - 1, boxes[i].top - 1, boxes[i].right + 1, boxes[i].bottom + 1});
      // Detours are tested against the line as it will be drawn, so the edge's own curve decides
      // how each piece is taken. Without a curve, or with a name not listed here, it is smooth.
      const auto shape = !e.curve                       ? layout::PieceShape::Smooth
                         : *e.curve == "linear"         ? layout::PieceShape::Straight
                         : e.curve->starts_with("step") ? layout::PieceShape::Span
                                                        : layout::PieceShape::Smooth;
      GraphEdge& g = gedges[d.layout];
      // Nothing more to do when the route was left alone or the edge has no label to move.
      if (!layout::route_round_boxes(g.points, others, 12, shape) || !(g.label_width > 0)) continue;
      // A label left beside the way the route no longer takes moves onto
      // the detoured route: to the middle of a piece, clear of every node,
      // nearest where it stood.
      const auto& q = g.points;
      // Shortest distance from a point to the new route, estimated from 17 evenly spaced samples
      // on each piece.
      auto off_route = [&](double x, double y) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k + 5 < q.size(); k += 3)
          for (int j = 0; j <= 16; ++j) {
            double px, py;
            layout::piece_point(&q[k], &q[k + 3], j / 16.0, shape, px, py);
            best = std::min(best, std::hypot(px - x, py - y));
          }
        return best;
      };
      // A label that still touches its line stays put. One of 60 by 20 may sit up to 34 away from
      // the route, which is half its longer side plus 4.
      if (off_route(g.label_x, g.label_y) <= std::max(g.label_width, g.label_height) / 2 + 4) continue;
      double best_x = g.label_x, best_y = g.label_y, best_d = std::numeric_limits<double>::infinity();
      bool best_free = false;
      for (std::size_t k = 0; k + 5 < q.size(); k += 3)
        for (const double t : {0.5, 0.25, 0.75}) {
          const bool aligned = std::fabs(q[k] - q[k + 3]) < 0.01 || std::fabs(q[k + 1] - q[k + 4]) < 0.01;
          // The quarter points are tried only on horizontal and vertical pieces; a slanted or bent
          // piece offers just its middle.
          if (!aligned && t != 0.5) continue;
          double x, y;
          layout::piece_point(&q[k], &q[k + 3], t, shape, x, y);
          // Tests the label's whole box, with a margin of 2, against every boxed node, the edge's
          // own ends included.
          bool free = true;
          for (std::size_t i = 0; i < N && free; ++i)
            if (boxed[i] && x - g.label_width / 2 < boxes[i].right + 2 &&
                boxes[i].left - 2 < x + g.label_width / 2 && y - g.label_height / 2 < boxes[i].bottom + 2 &&
                boxes[i].top - 2 < y + g.label_height / 2)
              free = false;
          const double dist = std::hypot(x - g.label_x, y - g.label_y);
          // A free spot beats any blocked one, however far away it is; among equals the nearer one
          // wins. If no spot is free, the label still goes to the nearest candidate on the route.
          if ((free && !best_free) || (free == best_free && dist < best_d)) {
            best_x = x;
            best_y = y;
            best_d = dist;
            best_free = free;
          }
        }
      // Written only after the search, because every distance above is measured from the label's
      // old position.
      g.label_x = best_x;
      g.label_y = best_y;
    }
  }
  // A size that is infinite or not a number would otherwise carry into the offsets and the
  // document's dimensions.
  if (!std::isfinite(lw)) lw = 0;
  if (!std::isfinite(lh)) lh = 0;

  // 8. Title and placement.
  text::TextMetrics title;
  if (model.title)
    title = text::layout_label_lines(*model.title, false, text::kBold, nullptr, fs, title_limit);
  const double band = title.height > 0 ? title.height + 12 : 0;
  const double W = std::max(lw, title.width);
  // Centres the layout under a title wider than itself. With a layout 200 wide, a title of 300 and
  // padding 8, everything moves right by 58; downwards it moves by the padding plus the title's
  // band.
  const double dx = (W - lw) / 2 + pad, dy = pad + band;
  for (auto& n : gnodes) {
    n.x += dx;
    n.y += dy;
  }
  for (auto& e : gedges) {
    // Only x and y of each triple move; the third value is not a coordinate to shift. Nodes,
    // routes and labels must all get the same offset before the crossings are indexed, as that
    // index works on final positions.
    for (std::size_t i = 0; i + 1 < e.points.size(); i += 3) {
      e.points[i] += dx;
      e.points[i + 1] += dy;
    }
    e.label_x += dx;
    e.label_y += dy;
  }

  // 9. Crossing index.
  bool any_cluster = false;
  // Only cluster titles look up crossings, so the index stays empty in a diagram without clusters.
  for (const auto& n : gnodes) any_cluster = any_cluster || n.is_cluster;
  svg::RouteIndex crossings;
  if (any_cluster)
    for (const auto& e : gedges) svg::index_rounded_points(crossings, e.points);

  // 10. Drawing.
  FlowchartRender result;
  // Kept apart because SVG paints in document order: the parts are gathered in one pass over the
  // nodes and one over the edges, then joined in the order in which they must cover each other.
  std::string clusters, edges, titles, edge_labels, nodes;
  const text::UrlPolicy& policy = ctx.policy;
  const auto& link_schemes = policy.link_schemes ? *policy.link_schemes : text::default_link_schemes();
  const auto& image_schemes = policy.image_schemes ? *policy.image_schemes : text::default_image_schemes();
  for (std::size_t i = 0; i < N; ++i) {
    const RenderNode& rn = res.nodes[i];
    const PlacedNode& p = placed[i];
    const GraphNode& g = gnodes[i];
    const std::string classes = class_list(rn.classes);
    if (rn.is_cluster) {
      // Only top-level clusters are lanes. A cluster nested in a lane is drawn as an ordinary one
      // below.
      if (lanes && lanes->draw_lane && g.parent < 0) {
        lanes->draw_lane(clusters, g, p.label, p.style.text_style, p.style.shape_style, classes, rn.id,
                         diagram_dir);
        continue;
      }
      const double left = g.x - g.width / 2, top = g.y - g.height / 2;
      const double tx = svg::cluster_title_x(g.height, g.width, g.x, g.y, any_cluster ? &crossings : nullptr,
                                             p.label.width, gap);
      const double ty = top + 8 + p.label.height / 2;
      // Set when an edge crosses the cluster's top border within the title's width plus 4 on each
      // side. For a title 80 wide centred at x 200, that means a crossing between 156 and 244.
      // Such a title is written to `titles`, which is painted after the edges, instead of to
      // `clusters`.
      bool moved = false;
      if (p.label.width > 0) {
        if (auto row = crossings.find(svg::route_row_key(top)); row != crossings.end())
          for (double x : row->second)
            if (x > left && x < left + g.width && std::fabs(x - tx) < p.label.width / 2 + 4) moved = true;
      }
      // A subgraph's fill is drawn half over what lies under it, unless the
      // author chose its text colour too: that pair is drawn as chosen. The
      // title of a subgraph on an author's fill reads on that blend.
      // A title on a band of the theme's fills (below) keeps the theme's colour.
      const std::string attrs =
          moved && p.style.shape_style.empty()
              ? " class=\"orvane-cluster-label\" fill=\"var(--_m)\"" + p.style.text_style
              : cluster_title_attributes(i, gnodes, placed);
      clusters += "<g class=\"orvane-cluster";
      clusters += classes;
      clusters += "\" data-id=\"";
      clusters += svg::write_label_text(rn.id);
      clusters += "\"><rect x=\"";
      svg::write_number(clusters, left);
      clusters += "\" y=\"";
      svg::write_number(clusters, top);
      clusters += "\" width=\"";
      svg::write_number(clusters, g.width);
      clusters += "\" height=\"";
      svg::write_number(clusters, g.height);
      clusters += "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_a)\"";
      clusters += svg::group_fill_opacity(p.style);
      clusters += " stroke=\"var(--_b)\"";
      clusters += p.style.shape_style;
      clusters += "/>";
      if (moved && p.style.shape_style.empty()) {
        // An edge crosses the title: it stands on a band of its cluster's
        // own fill, so the edge passes behind it instead of striking through.
        std::size_t depth = 0;
        // Counts the cluster itself, so a top-level one has depth 1 and one nested directly inside
        // it has 2. The limit of N stops a loop of parents.
        for (std::int32_t c = static_cast<std::int32_t>(i);
             c >= 0 && static_cast<std::size_t>(c) < N && depth <= N;
             c = gnodes[static_cast<std::size_t>(c)].parent)
          ++depth;
        titles += svg::write_cluster_title_band(p.label, attrs, tx, ty, svg::default_cluster_fills(depth));
      } else if (moved) {
        // On an author's fill the title's colour was chosen against that
        // fill's blend: outlined in the page's background, a dark title over
        // a light fill would stand on a dark outline.
        const std::optional<std::string> under = colour_under_cluster_title(i, gnodes, placed);
        titles += label_box(p.label, attrs, tx, ty, under ? *under : "var(--_bg)");
      } else
        clusters += svg::write_text_block(p.label, attrs, nullptr, tx, ty);
      clusters += "</g>";
      continue;
    }
    // Everything collected here uses coordinates relative to the node's centre; the group's
    // translate moves it into place at the end.
    std::string content;
    if (rn.tooltip && !rn.tooltip->empty()) {
      content += "<title>";
      content += svg::write_label_text(*rn.tooltip);
      content += "</title>";
    }
    const bool image = rn.image && !rn.image->empty();
    const bool icon = !image && rn.icon && !rn.icon->empty();
    auto in_range = [](const std::optional<double>& v) { return v && *v > 0 && *v <= 4000; };
    if (image) {
      const double w = in_range(rn.width) ? *rn.width : 80, h = in_range(rn.height) ? *rn.height : 80;
      // The picture and its label share the node's height with 6 units between and around them.
      // For a picture 80 high and a label 20 high the node is 106: the picture runs from -53 to 27
      // and the label, centred at 40, from 30 to 50. With the label on top, the picture starts at
      // -27 instead.
      const double top =
          p.label.height > 0 ? (rn.label_position == "t" ? p.height / 2 - h : -p.height / 2) : -h / 2;
      // The order matters: entities are decoded first, so the scheme is tested on the address in
      // its final form, and it is escaped only when written. If images are disabled or the scheme
      // is refused, the node keeps its space and its label but shows no picture.
      const std::string url = text::sanitize_url(text::decoded(*rn.image));
      if (policy.images && text::filter_url_by_scheme(url, image_schemes)) {
        content += "<image href=\"";
        content += svg::escape_xml_text(url);
        content += "\" x=\"";
        svg::write_number(content, -w / 2);
        content += "\" y=\"";
        svg::write_number(content, top);
        content += "\" width=\"";
        svg::write_number(content, w);
        content += "\" height=\"";
        svg::write_number(content, h);
        content += rn.constraint == "on" ? "\" preserveAspectRatio=\"xMidYMid meet\"/>"
                                         : "\" preserveAspectRatio=\"none\"/>";
      }
    } else if (icon) {
      // The symbol is square and follows the height setting; the width setting only affects the
      // space reserved for the node.
      const double S = in_range(rn.height) ? *rn.height : 48;
      const double top =
          p.label.height > 0 ? (rn.label_position == "t" ? p.height / 2 - S : -p.height / 2) : -S / 2;
      // The plain "icon" shape has no backdrop. "iconCircle" gets a circle and every other name a
      // square, with rounded corners just for "iconRounded".
      if (rn.shape == "iconCircle") {
        content += "<circle cy=\"";
        svg::write_number(content, top + S / 2);
        content += "\" r=\"";
        svg::write_number(content, S / 2);
        content += "\" fill=\"var(--_s)\" stroke=\"var(--_b)\"";
        content += p.style.shape_style;
        content += "/>";
      } else if (rn.shape != "icon") {
        content += "<rect x=\"";
        svg::write_number(content, -S / 2);
        content += "\" y=\"";
        svg::write_number(content, top);
        content += "\" width=\"";
        svg::write_number(content, S);
        content += "\" height=\"";
        svg::write_number(content, S);
        content += rn.shape == "iconRounded" ? "\" rx=\"8\"" : "\" rx=\"0\"";
        content += " fill=\"var(--_s)\" stroke=\"var(--_b)\"";
        content += p.style.shape_style;
        content += "/>";
      }
      // The glyph takes 60 percent of the square and is centred in it: a size of 48 gives 28.8
      // with 9.6 left on each side. The nested svg element is written empty and names its icon in
      // data-icon.
      const double gsz = S * 0.6;
      content += "<svg class=\"orvane-icon\" data-icon=\"";
      content += svg::write_label_text(*rn.icon);
      content += "\" x=\"";
      svg::write_number(content, -gsz / 2);
      content += "\" y=\"";
      svg::write_number(content, top + (S - gsz) / 2);
      content += "\" width=\"";
      svg::write_number(content, gsz);
      content += "\" height=\"";
      svg::write_number(content, gsz);
      content +=
          "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
          "stroke-linecap=\"round\" stroke-linejoin=\"round\"></svg>";
    } else {
      std::string fill = " fill=\"var(--_s)\" stroke=\"var(--_b)\"";
      fill += p.style.shape_style;
      std::string line = " stroke=\"var(--_b)\"";
      line += p.style.fill_free_style;
      content += svg::write_node_shape(p.shape, fill, line, p.width, p.height);
    }
    std::string label_attrs = " class=\"orvane-label\"";
    label_attrs += p.style.text_style;
    std::string label = svg::write_text_block(p.label, label_attrs, nullptr, 0, p.label_dy);
    // The added spaces make the search match whole class names, so "internal-link-x" does not
    // count, while a class at either end of the list still does.
    const std::string spaced = " " + rn.classes + " ";
    if (spaced.find(" internal-link ") != std::string::npos && rn.label && !rn.label->empty() &&
        policy.links) {
      const std::string link = text::decoded(*rn.label);
      const std::string clean = text::sanitize_url(link);
      std::string a = "<a class=\"internal-link\"";
      // A refused scheme only costs the anchor its href. The data-href attribute and the entry in
      // result.links are written either way, and that entry holds the decoded text from before it
      // was sanitized.
      if (text::filter_url_by_scheme(clean, link_schemes)) {
        a += " href=\"";
        a += svg::escape_xml_text(clean);
        a += "\"";
        a += text::link_rel_value(policy.link_rel);
      }
      a += " data-href=\"";
      a += svg::escape_xml_text(clean);
      a += "\">";
      a += label;
      a += "</a>";
      label = std::move(a);
      result.links.push_back({link, rn.id, true});
    }
    content += label;
    // Wraps everything collected so far, so the shape and the tooltip belong to the link as well
    // as the label. The call also receives result.links and can add to the same list.
    if (rn.href && !rn.href->empty()) {
      std::string extra;
      if (rn.target && !rn.target->empty()) {
        extra = " target=\"";
        extra += svg::escape_xml_text(*rn.target);
        extra += "\"";
      }
      content = text::write_link_attributes(content, *rn.href, rn.id, result.links, policy, extra);
    }
    nodes += "<g class=\"orvane-node orvane-shape-";
    // Images and icons carry their shape name as resolved, without the mapping to a known shape,
    // so it is escaped before it becomes part of a class name.
    nodes += svg::escape_xml_text(p.shape);
    nodes += classes;
    nodes += "\" data-id=\"";
    nodes += svg::write_label_text(rn.id);
    nodes += "\" transform=\"translate(";
    svg::write_number(nodes, g.x);
    nodes += ",";
    svg::write_number(nodes, g.y);
    nodes += ")\">";
    nodes += content;
    nodes += "</g>";
  }

  // Marker clearances.
  std::map<std::uint64_t, double> insets;
  // This pass must finish before the first path is written: the clearance on a side is shared by
  // all edges that meet it, and a later edge may need more than an earlier one. Self-loops and
  // invisible edges take no part.
  for (const DrawEdge& d : drawn) {
    const RenderEdge& e = res.edges[d.edge];
    const auto& pts = gedges[d.layout].points;
    if (pts.size() < 6 || d.source == d.target || e.stroke == "invisible") continue;
    marker_inset(insets, d.source, box_side(gnodes[d.source], pts[0], pts[1]), e.start_marker);
    // Offset of the last point's x. Twelve values are four points, so it is 9.
    const std::size_t last = (pts.size() / 3 - 1) * 3;
    marker_inset(insets, d.target, box_side(gnodes[d.target], pts[last], pts[last + 1]), e.end_marker);
  }
  auto clearance = [&](std::size_t node, std::int32_t side) -> double {
    if (side < 0) return 0;
    auto it = insets.find(4 * static_cast<std::uint64_t>(node) + static_cast<std::uint64_t>(side));
    return it == insets.end() ? 0 : it->second;
  };

  // Edges.
  for (const DrawEdge& d : drawn) {
    const RenderEdge& e = res.edges[d.edge];
    GraphEdge& ge = gedges[d.layout];
    const svg::ElementStyle st = svg::apply_style_declarations(views(e.class_declarations, e.declarations));
    // Edge styles are written only when the edge has declarations, which leaves other edges to the
    // defaults of the surrounding group.
    const bool has_decls = !e.class_declarations.empty() || !e.declarations.empty();
    double lx = ge.label_x, ly = ge.label_y;
    // An invisible edge gets no line and no markers, but it took part in the layout and its label
    // is still written below.
    if (e.stroke != "invisible") {
      // Markers are handed the line's colour explicitly. An author's colour is free text, so it is
      // escaped before it goes into an attribute.
      const std::string colour = st.stroke ? svg::escape_xml_text(*st.stroke) : std::string("var(--_l)");
      const std::string_view stroke_attr = e.stroke == "dotted"  ? " stroke-dasharray=\"3 4\""
                                           : e.stroke == "thick" ? " stroke-width=\"2.5\""
                                                                 : "";
      const double si = marker_base(e.start_marker), ei = marker_base(e.end_marker);
      svg::EdgePath path;
      if (d.source == d.target) {
        const GraphNode& n = gnodes[d.source];
        svg::LabelBox box{d.label.width, d.label.height, 0, 0};
        // Starts from the shape's drawn size, not from the layout node, which was enlarged to make
        // room for this very loop. The call also places the label, and the position it leaves in
        // `box` replaces the one from the layout.
        path = svg::self_loop_path(n.x, n.y, placed[d.source].width, placed[d.source].height,
                                   layout::is_horizontal(eff[d.source]), d.loop, ei, box);
        if (d.label.width > 0) lx = box.x, ly = box.y;
      } else if (ge.points.size() >= 6) {
        auto& pts = ge.points;
        const std::size_t last = (pts.size() / 3 - 1) * 3;
        // The sides must be found before the anchor calls below, which work on the same points:
        // box_side only recognises an end that still lies on the layout box, and the clearances
        // were recorded for those positions.
        const double sc = clearance(d.source, box_side(gnodes[d.source], pts[0], pts[1]));
        const double ec = clearance(d.target, box_side(gnodes[d.target], pts[last], pts[last + 1]));
        auto box_of = [&](std::size_t i) {
          const GraphNode& n = gnodes[i];
          return svg::NodeBox{n.height, n.width, n.x, n.y, n.is_cluster};
        };
        svg::shape_anchor_point(pts, 0, placed[d.source].shape, box_of(d.source), placed[d.source].width,
                                placed[d.source].height);
        svg::shape_anchor_point(pts, last, placed[d.target].shape, box_of(d.target), placed[d.target].width,
                                placed[d.target].height);
        path = svg::write_edge_path(pts, e.curve ? std::optional<std::string_view>(*e.curve) : std::nullopt,
                                    si, ei, sc, ec);
      } else {
        // An edge without a usable route is skipped altogether, label included.
        continue;
      }
      edges += "<g class=\"orvane-edge\" data-id=\"";
      edges += svg::write_label_text(e.id);
      edges += "\"";
      if (has_decls) edges += st.fill_free_style;
      edges += "><path d=\"";
      edges += path.d;
      edges += "\"";
      edges += stroke_attr;
      edges += "/>";
      edges += svg::write_marker(e.start_marker, colour, path.start_point.x, path.start_point.y,
                                 path.start_direction.x, path.start_direction.y);
      edges += svg::write_marker(e.end_marker, colour, path.end_point.x, path.end_point.y,
                                 path.end_direction.x, path.end_direction.y);
      edges += "</g>";
    }
    if (d.label.width > 0)
      edge_labels +=
          svg::write_edge_label(e.id, d.label, has_decls ? std::string_view(st.text_style) : "", lx, ly);
  }

  // 11. Document.
  const double width = std::ceil(W + 2 * pad);
  const double height = std::ceil(lh + band + 2 * pad);
  std::string body;
  if (title.height > 0)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  width / 2, pad + title.height / 2);
  // This is the paint order. Displaced titles come after the edges so that their band or outline
  // covers the line, and nodes come last, on top of everything else. Empty groups are left out,
  // except the one for nodes.
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edges.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" + edges +
            "</g>";
  if (!titles.empty()) body += "<g class=\"orvane-cluster-titles\">" + titles + "</g>";
  if (!edge_labels.empty()) {
    body += "<g class=\"orvane-edge-labels\" font-size=\"";
    svg::write_number(body, edge_fs);
    body += "\">" + edge_labels + "</g>";
  }
  body += "<g class=\"orvane-nodes\">" + nodes + "</g>";
  const std::string_view kind = lanes ? lanes->kind_name : std::string_view("flowchart");
  // Takes its argument by reference so that the view points into the model's own string and not
  // into a temporary copy.
  auto opt_view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  result.svg = svg::write_svg_document(kind, opt, opt_view(model.acc_title), opt_view(model.acc_descr), body,
                                       width, height, fs);
  result.width = width;
  result.height = height;
  return result;
}

// Tries the normal spacing first and the narrow one only if the result exceeds a positive maximum
// width. The narrow result is used whenever it is smaller, even if it is still too wide: with a
// limit of 400, 450 replaces 520. If tightening gained nothing, the roomier first result is kept.
FlowchartRender render_flowchart_fitted(const RenderContext& ctx, bool direction_override) {
  FlowchartRender first = render_flowchart(ctx, direction_override, false);
  if (ctx.options.max_width && *ctx.options.max_width > 0 && first.width > *ctx.options.max_width) {
    FlowchartRender second = render_flowchart(ctx, direction_override, true);
    if (first.width > second.width) return second;
  }
  return first;
}

// Entry point shared by plain and lane diagrams; `lanes` is null for a plain flowchart. The retry
// helper decides which directions to try, and the flag it passes becomes `direction_override`, so
// each attempt goes through its own fit to the maximum width.
FlowchartRender render_flowchart_svg(const FlowchartModel& model, const util::ConfigValue& config,
                                     const DiagramOptions& options, const text::UrlPolicy& policy,
                                     const LaneStrategy* lanes) {
  const RenderContext ctx{model, config, options, policy, lanes};
  const auto dir = model.direction ? std::optional<std::string_view>(*model.direction) : std::nullopt;
  return layout::render_with_direction_retry(
      dir, options, [&](bool top_to_bottom) { return render_flowchart_fitted(ctx, top_to_bottom); });
}

DiagramOutput to_output(FlowchartRender render, std::string_view kind) {
  DiagramOutput out;
  out.svg = std::move(render.svg);
  out.kind = kind;
  out.width = render.width;
  out.height = render.height;
  // The links gathered while rendering become the output's issues: the address, its companion text
  // (the node's id for internal links) and the flag as 0 or 1. The strings are moved out, which is
  // fine because `render` was taken by value.
  for (auto& l : render.links)
    out.issues.push_back(
        {std::move(l.url), std::move(l.companion), l.flag ? std::uint8_t{1} : std::uint8_t{0}});
  return out;
}

CompileResult compile_flowchart(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy& policy) {
  auto model = parse_flowchart(ctx.source, ctx.config, ctx.front_matter_title, ctx.max_edges);
  // A parse error is returned before any measuring or layout starts.
  if (!model) return std::unexpected(std::move(model.error()));
  return to_output(render_flowchart_svg(*model, ctx.config, options, policy, nullptr), "flowchart");
}

}  // namespace orvane::diagrams::flowchart
