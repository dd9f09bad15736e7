// The agent-flow renderer: node sizes, the compound layout, clusters,
// kind-coloured nodes, edges with their group-member routes, and the
// compile entry with its direction retry.
#include <algorithm>
#include <cmath>

#include "diagrams/agentflow/agentflow.h"
#include "layout/compound.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "text/entities.h"
#include "text/label.h"
#include "util/unicode.h"

namespace orvane::diagrams::agentflow {
namespace {

using layout::GraphEdge;
using layout::GraphNode;
using layout::LayoutDirection;

// A missing direction, an empty string and any name other than BT, LR or RL all end up as top to
// bottom, so this function never reports an unknown direction.
LayoutDirection direction_code(const std::optional<std::string>& d) {
  if (!d) return layout::kTopToBottom;
  if (*d == "BT") return layout::kBottomToTop;
  if (*d == "LR") return layout::kLeftToRight;
  if (*d == "RL") return layout::kRightToLeft;
  return layout::kTopToBottom;
}

// Accepts only numbers above zero; NaN fails the same comparison, so zero, negative and NaN
// settings give the fallback just as a missing section does. Accepted values are capped: 5000
// becomes 2000. The fallback itself is returned uncapped.
double setting(const util::ConfigValue& config, std::string_view key, double fallback) {
  if (!config.is_object()) return fallback;
  const auto* section = config.find("agentflow");
  if (!section || !section->is_object()) return fallback;
  const auto* v = section->find(key);
  if (!v || !v->is_number() || !(v->number > 0)) return fallback;
  return std::min(v->number, 2000.0);
}

// Joins a and then b, so class styles come before the item's own styles at both call sites. The
// views point into the strings of the arguments, which must outlive the result.
std::vector<std::string_view> views(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string_view> out;
  out.reserve(a.size() + b.size());
  for (const auto& s : a) out.push_back(s);
  for (const auto& s : b) out.push_back(s);
  return out;
}

// Strips a leading "default" plus at most one whitespace character, so "default wide" is passed on
// as "wide". The character is decoded first because whitespace may take several bytes in UTF-8,
// and removing one byte would leave a broken sequence.
std::string class_list(std::string_view classes) {
  if (classes.starts_with("default")) {
    classes.remove_prefix(7);
    if (!classes.empty()) {
      const auto d = util::decode_utf8(classes, 0);
      if (util::is_js_whitespace(d.cp)) classes.remove_prefix(d.len);
    }
  }
  return svg::class_tokens(classes);
}

// The inset handed to the path writers for the end of an edge, chosen by arrow head. An edge
// without one of these heads gets no inset.
double marker_inset(std::string_view arrow) {
  if (arrow == "arrow_point") return 7;
  if (arrow == "arrow_cross") return 4;
  if (arrow == "arrow_circle") return 8;
  return 0;
}

// Writes the default fill and stroke. The opacity is left out when fill_attrs already declares a
// fill, either first in the attribute value or after a semicolon, since the faint default opacity
// would otherwise also thin out the fill chosen by the user. A "fill-opacity:" declaration matches
// neither pattern.
std::string style_attributes(std::uint32_t colour, std::string_view opacity, std::string_view fill_attrs) {
  const std::string c = svg::series_color(colour);
  std::string out = " fill=\"" + c + "\"";
  if (fill_attrs.find("\"fill:") == std::string_view::npos &&
      fill_attrs.find(";fill:") == std::string_view::npos)
    out += " fill-opacity=\"" + std::string(opacity) + "\"";
  out += " stroke=\"" + c + "\"";
  return out;
}

// What the measuring pass keeps for the drawing pass. Width and height are the size to draw; the
// GraphNode of the same index holds the size used by the layout, which can be larger. For groups
// both stay 0 because the layout decides their size.
struct NodeRender {
  svg::ElementStyle style;
  text::TextMetrics label;
  std::string shape;
  // Vertical offset of the label from the node centre, negative for upwards.
  double label_dy = 0;
  double height = 0;
  double width = 0;
};

// Draws around the origin, because the caller translates the node to its place. The strings are
// joined in attribute order, so the rect stays open until its style has been added.
std::string collapsed_outline(const NodeRender& r, std::uint32_t colour, double w, double h) {
  const std::string c = svg::series_color(colour);
  std::string out = "<rect x=\"";
  svg::write_number(out, -w / 2);
  out += "\" y=\"";
  svg::write_number(out, -h / 2);
  out += "\" width=\"";
  svg::write_number(out, w);
  out += "\" height=\"";
  svg::write_number(out, h);
  out += "\" rx=\"var(--orvane-radius,0)\"";
  out += style_attributes(colour, "0.06", r.style.shape_style);
  out += r.style.shape_style;
  // The dashed rule sits 16 above the bottom edge and the marks 8 below the rule, in the middle of
  // that strip. A label 20 high gives h = 58, so the rule is at 13, the marks at 21 and the edge
  // at 29.
  const double rule = h / 2 - 14 - 2;
  out += "/><path d=\"M";
  svg::write_number(out, -w / 2 + 10);
  out += ",";
  svg::write_number(out, rule);
  out += "H";
  svg::write_number(out, w / 2 - 10);
  out += "\" fill=\"none\" stroke=\"" + c + "\" stroke-dasharray=\"3 3\"";
  out += r.style.fill_free_style;
  out += "/><path class=\"orvane-collapsed-mark\" d=\"";
  // Each x is the left end of a circle of radius 1.75, which puts the centres at -9, 0 and 9. Two
  // arcs are needed per circle, as one SVG arc that ends where it starts draws nothing.
  for (double x : {-10.75, -1.75, 7.25}) {
    out += "M";
    svg::write_number(out, x);
    out += ",";
    svg::write_number(out, rule + 8);
    out += "a1.75,1.75 0 1 0 3.5,0a1.75,1.75 0 1 0 -3.5,0Z";
  }
  out += "\" fill=\"" + c + "\" stroke=\"none\"/>";
  return out;
}

}  // namespace

// Works in a fixed order: measure nodes, link parents, split the edges, run the layout, shift
// everything by title and padding, route the group-member edges, then write markup. Nodes are
// addressed by their index in d.nodes throughout, in placed, gnodes, depth and loops alike.
// force_top_to_bottom replaces only the direction of the diagram; a group with its own direction
// keeps it.
RenderResult render_agentflow(const Graph& g, const Diagram& d, const util::ConfigValue& config,
                              const DiagramOptions& opt, const text::UrlPolicy& policy,
                              bool force_top_to_bottom) {
  const double fs = opt.font_size.value_or(16);
  // Seven eighths of the font size, rounded half up: 16 gives 14 and 15 gives 13.
  const double edge_fs = std::floor(fs * 0.875 + 0.5);
  const double pad = opt.padding.value_or(8);
  const double wrap = setting(config, "wrappingWidth", 120);
  const double min_node_width = setting(config, "minNodeWidth", 120);
  const double node_spacing = setting(config, "nodeSpacing", 40);
  const double rank_spacing = setting(config, "rankSpacing", 48);
  const LayoutDirection diagram_dir =
      force_top_to_bottom ? layout::kTopToBottom : direction_code(g.direction);

  const std::size_t N = d.nodes.size();
  std::vector<NodeRender> placed(N);
  std::vector<GraphNode> gnodes(N);
  // The keys are views of the ids in d, so d must stay alive and unchanged. If an id occurs twice,
  // the later node is the one that links and parents resolve to.
  std::map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < N; ++i) {
    const Node& node = d.nodes[i];
    NodeRender& p = placed[i];
    GraphNode& gn = gnodes[i];
    p.style = svg::apply_style_declarations(views(node.class_styles, node.styles));
    const double font = p.style.font_size.value_or(fs);
    const auto ls = static_cast<text::LabelStyle>((p.style.bold ? text::kBold : 0) |
                                                  (p.style.italic ? text::kItalic : 0));
    const std::string_view label = node.text ? std::string_view(*node.text) : std::string_view();
    const bool md = node.label_type == 0;
    gn.order_key = static_cast<double>(i);
    if (node.is_group) {
      // A group title is measured against a limit of 4000 instead of the wrapping width. The group
      // gets no size here, only a minimum width and paddings from which the layout works out its
      // box.
      p.label = text::layout_label_lines(label, md, ls, nullptr, font, 4000);
      p.shape = "group";
      gn.min_width = p.label.width + 28;
      gn.pad_bottom = 20;
      gn.pad_side = 20;
      // The title is later drawn 8 below the top edge, so the 16 leaves another 8 beneath it: a
      // title 20 high gives a top padding of 36. Without a title the top gets the same 20 as the
      // other sides.
      gn.pad_top = p.label.height > 0 ? p.label.height + 16 : 20;
      gn.is_cluster = 1;
      // Only a missing or empty direction inherits. Any other text goes through direction_code, so
      // an unknown word fixes the group to top to bottom.
      gn.direction =
          node.direction && !node.direction->empty() ? direction_code(node.direction) : layout::kInherit;
    } else if (node.shape == "collapsedGroup") {
      p.label = text::layout_label_lines(label, md, ls, nullptr, font, wrap);
      const double w = std::isnan(min_node_width) ? p.label.width : std::max(p.label.width, min_node_width);
      // The 14 makes room at the bottom for the marks, and the label offset of -7 moves the text
      // up by half of it, so the label is centred in what remains. With the default minimum, a
      // label 80 wide counts as 120 and gives a width of 156.
      p.height = p.label.height + 24 + 14;
      p.width = w + 36;
      p.shape = "collapsed";
      p.label_dy = -7;
    } else {
      p.shape = std::string(svg::default_shape_name(node.shape));
      p.label = text::layout_label_lines(label, md, ls, nullptr, font, wrap);
      // Diamonds skip the minimum width and are sized from the label alone.
      const double lw = p.shape == "diam" ? p.label.width : std::max(p.label.width, min_node_width);
      const svg::ShapeSize sz = svg::shape_size_for_label(p.shape, lw, p.label.height);
      p.label_dy = sz.label_dy;
      p.height = sz.height;
      p.width = sz.width;
    }
    // The layout works on its own copy of the size, because self loops enlarge it below while the
    // drawn size in placed must not change.
    gn.height = p.height;
    gn.width = p.width;
    index[node.id] = i;
  }
  // Needs a second pass because a child may be listed before its parent, so the index has to be
  // complete. The range test protects the cast to a signed 32-bit index, and a parent that is not
  // found leaves the node without one.
  for (std::size_t i = 0; i < N; ++i) {
    const Node& node = d.nodes[i];
    if (!node.parent) continue;
    auto it = index.find(*node.parent);
    if (it == index.end() || it->second > 2147483647u) continue;
    gnodes[i].parent = static_cast<std::int32_t>(it->second);
  }
  // Depths, bounded so that a parent cycle cannot hang the walk.
  std::vector<std::size_t> depth(N, 0);
  for (std::size_t i = 0; i < N; ++i) {
    std::int32_t cur = gnodes[i].parent;
    std::size_t dd = 0;
    // Stops at the top, on coming back to i, or once dd exceeds N, which covers a cycle that i
    // leads into but is not part of. A node in a group that is itself in a top-level group gets
    // depth 2.
    while (cur >= 0 && static_cast<std::size_t>(cur) != i && dd <= N) {
      ++dd;
      cur = gnodes[static_cast<std::size_t>(cur)].parent;
    }
    depth[i] = dd;
  }
  // Starts at the parent, so the node's own direction is not considered. The nearest enclosing
  // direction wins, then that of the diagram. The step limit ends the walk if the parents form a
  // cycle.
  auto inherited = [&](std::size_t i) {
    std::int32_t cur = gnodes[i].parent;
    for (int steps = 0; cur >= 0 && steps < 10000; ++steps) {
      const GraphNode& c = gnodes[static_cast<std::size_t>(cur)];
      if (c.direction != layout::kInherit) return c.direction;
      cur = c.parent;
    }
    return diagram_dir;
  };
  // An ancestor must be less deep, so equal depths, and a node compared with itself, give false at
  // once. The climb takes at most the difference in depth: from depth 3 to depth 1 it looks at two
  // parents.
  auto is_ancestor = [&](std::size_t anc, std::size_t node) {
    if (depth[node] <= depth[anc]) return false;
    std::int32_t cur = gnodes[node].parent;
    for (std::size_t steps = depth[node] - depth[anc]; cur >= 0 && steps > 0; --steps) {
      if (static_cast<std::size_t>(cur) == anc) return true;
      cur = gnodes[static_cast<std::size_t>(cur)].parent;
    }
    return false;
  };

  // Pairs a link with the node indices of its ends. The pointer refers to an element of d.links
  // and is valid only while that vector is unchanged.
  struct DrawEdge {
    const Link* link;
    std::size_t source, target;
    text::TextMetrics label;
  };
  // Two parallel pairs: laid[k] belongs to gedges[k], and internal[k] to segments[k]. Entries must
  // be added to both halves in step, since the drawing loops rely on equal indices.
  std::vector<DrawEdge> laid, internal;
  std::vector<GraphEdge> gedges;
  for (const Link& l : d.links) {
    auto s = index.find(l.source), t = index.find(l.target);
    // A link whose source or target is not a node of the diagram is dropped without a message.
    if (s == index.end() || t == index.end()) continue;
    DrawEdge de{&l, s->second, t->second,
                text::layout_label_lines(l.text, l.label_type == 0, 0, nullptr, edge_fs, wrap)};
    // An edge between a group and something inside it at any depth is kept out of the layout. This
    // test needs the finished depths, and it leaves self loops to the branch below.
    if (de.source != de.target && (is_ancestor(de.source, de.target) || is_ancestor(de.target, de.source))) {
      internal.push_back(std::move(de));
      continue;
    }
    // Reserves space for a loop by growing the layout box across the direction of flow. Positions
    // are centres, so the growth is doubled to give each side the full room: a label 40 wide adds
    // 2 * (40 + 12 + 26) = 156 in a vertical flow. Every further loop on the node adds its own
    // share.
    if (de.source == de.target) {
      GraphNode& n = gnodes[de.source];
      if (layout::is_horizontal(inherited(de.source)))
        n.height += de.label.height > 0 ? 2 * (de.label.height + 8 + 26) : 52;
      else
        n.width += de.label.width > 0 ? 2 * (de.label.width + 12 + 26) : 52;
    }
    GraphEdge ge;
    ge.source = de.source;
    ge.target = de.target;
    // The margin is added only when there is a label, so an edge without one asks the layout for
    // no label space.
    ge.label_height = de.label.height > 0 ? de.label.height + 4 : 0;
    ge.label_width = de.label.width > 0 ? de.label.width + 12 : 0;
    // A missing or negative length counts as 1, while an explicit 0 is passed on as 0.
    ge.min_length = l.length ? static_cast<std::uint32_t>(*l.length < 0 ? 1 : *l.length) : 1;
    gedges.push_back(std::move(ge));
    laid.push_back(std::move(de));
  }

  layout::layered::LayeredOptions lo;
  lo.edge_separation = 16;
  lo.label_shift = 0;
  lo.node_separation = node_spacing;
  lo.anchor_gap = 20;
  lo.layer_gap = rank_spacing;
  // Places the nodes and routes the edges in gnodes and gedges themselves; only the overall size
  // is returned. A size that is not finite is taken as 0, so that it does not spread into the
  // document size.
  const auto size = layout::compound::compound_layout(gnodes, gedges, diagram_dir, lo);
  const double lw = std::isfinite(size.width) ? size.width : 0;
  const double lh = std::isfinite(size.height) ? size.height : 0;

  text::TextMetrics title;
  if (g.title) title = text::layout_label_lines(*g.title, false, text::kBold, nullptr, fs, 4000);
  // Stays 0 without a title, so the diagram then starts directly at the padding.
  const double band = title.height > 0 ? title.height + 12 : 0;
  // The NaN test must come first: std::max returns its first argument when the comparison is
  // false, and a NaN title width would pass through.
  const double W = std::isnan(title.width) ? lw : std::max(title.width, lw);
  // Centres the layout below a wider title. With a title 300 wide, a layout 200 wide and a padding
  // of 8, everything moves right by 50 + 8 = 58.
  const double dx = (W - lw) / 2 + pad, dy = band + pad;
  for (auto& n : gnodes) n.x += dx, n.y += dy;
  for (auto& e : gedges) {
    // Route points are stored flat in groups of three, x and y first. The third number is not a
    // coordinate and must not be shifted.
    for (std::size_t i = 0; i + 1 < e.points.size(); i += 3) e.points[i] += dx, e.points[i + 1] += dy;
    e.label_x += dx;
    e.label_y += dy;
  }
  // The box as the layout sees it, including the room for self loops. The anchor routine gets it
  // together with the drawn size from placed.
  auto box_of = [&](std::size_t i) {
    const GraphNode& n = gnodes[i];
    return svg::NodeBox{n.height, n.width, n.x, n.y, n.is_cluster};
  };

  // Group-member edges: a straight segment between the group border and
  // the member, on the first side no other node blocks.
  struct Segment {
    // Two points of three numbers each, in the order source then target, followed by the midpoint
    // where the label goes.
    std::vector<double> points;
    double lx = 0, ly = 0;
  };
  std::vector<Segment> segments;
  // Each check scans all nodes, so the work grows with edges times nodes. From 2000000 on, for
  // example 1000 edges and 2000 nodes, the checks are dropped and every edge takes its preferred
  // side.
  const bool obstacle_test = internal.size() * N < 2000000;
  for (const DrawEdge& de : internal) {
    const bool group_is_source = is_ancestor(de.source, de.target);
    const std::size_t grp = group_is_source ? de.source : de.target;
    const std::size_t mem = group_is_source ? de.target : de.source;
    const LayoutDirection dir =
        gnodes[grp].direction != layout::kInherit ? gnodes[grp].direction : inherited(grp);
    // Sides are numbered clockwise: 0 top, 1 right, 2 bottom, 3 left. A member that points to its
    // group leaves with the flow, so left to right prefers side 1. When the group is the source
    // the edge comes in from the opposite side, (1 + 2) % 4 = 3.
    int pref = dir == layout::kLeftToRight   ? 1
               : dir == layout::kRightToLeft ? 3
               : dir == layout::kBottomToTop ? 0
                                             : 2;
    if (group_is_source) pref = (pref + 2) % 4;
    const GraphNode& G = gnodes[grp];
    const GraphNode& M = gnodes[mem];
    // Builds the segment from the group border to the member border, straight because both ends
    // share the member's x or y. When the member is the source the ends are swapped so that the
    // arrow head lands on the target. The third numbers are equal at both ends and need no swap.
    auto candidate = [&](int side) {
      const double s = side == 0 || side == 3 ? -1 : 1;
      std::vector<double> pts;
      if (side == 0 || side == 2)
        pts = {M.x, G.y + s * G.height / 2, 0, M.x, M.y + s * M.height / 2, 0};
      else
        pts = {G.x + s * G.width / 2, M.y, 1, M.x + s * M.width / 2, M.y, 1};
      if (!group_is_source) {
        std::swap(pts[0], pts[3]);
        std::swap(pts[1], pts[4]);
      }
      return pts;
    };
    // Tests the segment, widened by 1 on each side, against the layout boxes of the nodes. The
    // member itself is skipped because the segment touches it, and so are groups, since the
    // segment runs inside at least one.
    auto blocked = [&](const std::vector<double>& pts) {
      const double x0 = std::min(pts[0], pts[3]) - 1, x1 = std::max(pts[0], pts[3]) + 1;
      const double y0 = std::min(pts[1], pts[4]) - 1, y1 = std::max(pts[1], pts[4]) + 1;
      for (std::size_t i = 0; i < N; ++i) {
        if (i == mem || gnodes[i].is_cluster) continue;
        const GraphNode& n = gnodes[i];
        if (x0 < n.x + n.width / 2 && x1 > n.x - n.width / 2 && y0 < n.y + n.height / 2 &&
            y1 > n.y - n.height / 2)
          return true;
      }
      return false;
    };
    std::vector<double> pts = candidate(pref);
    if (obstacle_test && blocked(pts)) {
      // Tries the next side clockwise, then the one before, then the opposite one. From the bottom
      // this means left, right, top. If all are blocked, the preferred side stays.
      for (int step : {1, 3, 2}) {
        auto c = candidate((pref + step) % 4);
        if (!blocked(c)) {
          pts = std::move(c);
          break;
        }
      }
    }
    Segment seg;
    seg.lx = pts[0] / 2 + pts[3] / 2;
    seg.ly = pts[1] / 2 + pts[4] / 2;
    seg.points = std::move(pts);
    segments.push_back(std::move(seg));
  }

  // Only cluster titles consult the route index, so it is filled only if there is a cluster. It
  // must be complete before the drawing loop starts, as that loop places the titles by it, and it
  // needs the shifted coordinates.
  bool any_cluster = false;
  for (const auto& n : gnodes) any_cluster = any_cluster || n.is_cluster;
  svg::RouteIndex crossings;
  if (any_cluster) {
    for (const auto& e : gedges) svg::index_rounded_points(crossings, e.points);
    for (const auto& s : segments) svg::index_rounded_points(crossings, s.points);
  }

  RenderResult result;
  // Each layer collects its own markup, so one pass over the nodes can feed several of them. The
  // order in which they are joined at the end decides what covers what.
  std::string clusters, titles, nodes, edges, edge_labels;
  const auto& link_schemes = policy.link_schemes ? *policy.link_schemes : text::default_link_schemes();
  for (std::size_t i = 0; i < N; ++i) {
    const Node& node = d.nodes[i];
    const NodeRender& p = placed[i];
    const GraphNode& gn = gnodes[i];
    const std::string classes = class_list(node.class_text);
    const std::string id_text = svg::write_label_text(node.id);
    // Reports the drawn size for ordinary nodes, without the room for self loops. Groups have no
    // drawn size in placed, so theirs comes from the layout.
    result.boxes.push_back({node.id, gn.x, gn.y, p.shape == "group" ? gn.width : p.width,
                            p.shape == "group" ? gn.height : p.height, gn.is_cluster != 0});
    if (gn.is_cluster) {
      const std::uint32_t colour = node.color_index.value_or(7);
      const double tx = svg::cluster_title_x(gn.height, gn.width, gn.x, gn.y, &crossings, p.label.width, 20);
      const double ty = gn.y - gn.height / 2 + 8 + p.label.height / 2;
      clusters +=
          "<g class=\"orvane-cluster orvane-flow" + classes + "\" data-id=\"" + id_text + "\"><rect x=\"";
      svg::write_number(clusters, gn.x - gn.width / 2);
      clusters += "\" y=\"";
      svg::write_number(clusters, gn.y - gn.height / 2);
      clusters += "\" width=\"";
      svg::write_number(clusters, gn.width);
      clusters += "\" height=\"";
      svg::write_number(clusters, gn.height);
      clusters += "\" rx=\"var(--orvane-radius,0)\"";
      clusters += style_attributes(colour, "0.06", p.style.shape_style);
      clusters += p.style.shape_style;
      clusters += "/>";
      const std::string attrs = " class=\"orvane-cluster-label\" fill=\"var(--_m)\"" + p.style.text_style;
      // A title that an edge crosses stands above the edges on a band of the
      // fills of its cluster and those around it, so the edge passes behind.
      if (p.style.shape_style.empty() &&
          svg::cluster_title_crossed(crossings, gn.x - gn.width / 2, gn.y - gn.height / 2, gn.width, tx,
                                     p.label.width)) {
        std::vector<std::string> fills;
        // Walks from this group outwards and inserts at the front, so the outermost fill comes
        // first and they stack as the clusters do. The limit on the number of fills ends the walk
        // on a parent cycle. Only clusters without a shape style get here, because the band
        // repeats the default fills.
        for (std::int32_t c = static_cast<std::int32_t>(i);
             c >= 0 && static_cast<std::size_t>(c) < N && fills.size() <= N;
             c = gnodes[static_cast<std::size_t>(c)].parent)
          fills.insert(fills.begin(),
                       " fill=\"" +
                           svg::series_color(d.nodes[static_cast<std::size_t>(c)].color_index.value_or(7)) +
                           "\" fill-opacity=\"0.06\"");
        titles += svg::write_cluster_title_band(p.label, attrs, tx, ty, fills);
      } else {
        clusters += svg::write_text_block(p.label, attrs, nullptr, tx, ty);
      }
      clusters += "</g>";
      continue;
    }
    std::string outline, kind_class;
    if (p.shape == "collapsed") {
      outline = collapsed_outline(p, node.color_index.value_or(7), p.width, p.height);
    } else {
      // A node without a kind is drawn as a task, and a kind without a colour of its own takes
      // colour 1.
      const std::string_view kind = node.kind ? *node.kind : std::string_view("task");
      const std::uint32_t colour = agentflow_node_kind(kind).value_or(1);
      std::string fill = style_attributes(colour, "0.14", p.style.shape_style) + p.style.shape_style;
      std::string line = " stroke=\"" + svg::series_color(colour) + "\"" + p.style.fill_free_style;
      outline = svg::write_node_shape(p.shape, fill, line, p.width, p.height);
      kind_class = " orvane-kind-" + std::string(kind);
    }
    std::string label = svg::write_text_block(p.label, " class=\"orvane-label\"" + p.style.text_style,
                                              nullptr, 0, p.label_dy);
    // The space added at the end lets the class match as a whole word even when it is last, while
    // a longer name such as "internal-link-x" does not match.
    if (node.text && !node.text->empty() && (classes + " ").find(" internal-link ") != std::string::npos &&
        policy.links) {
      const std::string t = text::decoded(*node.text);
      const std::string e = svg::escape_xml_text(t);
      std::string a = "<a class=\"internal-link\"";
      if (text::filter_url_by_scheme(text::sanitize_url(t), link_schemes))
        a += " href=\"" + e + "\"" + text::link_rel_value(policy.link_rel);
      a += " data-href=\"" + e + "\">" + label + "</a>";
      label = std::move(a);
      result.links.push_back({t, node.id, true});
    }
    std::string content;
    // The tooltip goes in front of the outline because SVG expects a title as the first child of
    // the element it describes.
    if (node.tooltip && !node.tooltip->empty())
      content += "<title>" + svg::write_label_text(*node.tooltip) + "</title>";
    content += outline + label;
    if (node.link && !node.link->empty()) {
      std::string target;
      if (node.link_target && !node.link_target->empty())
        target = " target=\"" + svg::escape_xml_text(*node.link_target) + "\"";
      content = text::write_link_attributes(content, *node.link, node.id, result.links, policy, target);
    }
    nodes += "<g class=\"orvane-node orvane-shape-" + p.shape + kind_class + classes + "\" data-id=\"" +
             id_text + "\" transform=\"translate(";
    svg::write_number(nodes, gn.x);
    nodes += ",";
    svg::write_number(nodes, gn.y);
    nodes += ")\">" + content + "</g>";
  }

  // Appends the line and its marker to one layer and the label to another, so that no edge drawn
  // later can cover a label.
  auto write_edge = [&](const DrawEdge& de, const svg::EdgePath& path, double lx, double ly) {
    const Link& l = *de.link;
    const bool styled = !l.class_styles.empty() || !l.styles.empty();
    svg::ElementStyle st;
    if (styled) st = svg::apply_style_declarations(views(l.class_styles, l.styles));
    // Falls back to the same colour variable as the stroke of the enclosing edges group, so the
    // marker matches an unstyled line.
    const std::string colour =
        st.stroke && !st.stroke->empty() ? svg::escape_xml_text(*st.stroke) : "var(--_l)";
    // The dotted stroke is tested first, so a dotted link that ends in a cross is a reference and
    // not a failure.
    const std::string_view word = l.stroke == "dotted"           ? "reference"
                                  : l.arrow_end == "arrow_cross" ? "failure"
                                                                 : "sequence";
    edges += "<g class=\"orvane-edge orvane-edge-" + std::string(word) + "\" data-id=\"" +
             svg::write_label_text(l.id) + "\"";
    if (styled) edges += st.fill_free_style;
    edges += "><path d=\"" + path.d + "\"";
    if (l.stroke == "dotted") edges += " stroke-dasharray=\"3 4\"";
    edges += "/>";
    edges += svg::write_marker(l.arrow_end, colour, path.end_point.x, path.end_point.y, path.end_direction.x,
                               path.end_direction.y);
    edges += "</g>";
    if (de.label.width > 0)
      edge_labels +=
          svg::write_edge_label(l.id, de.label, styled ? std::string_view(st.text_style) : "", lx, ly);
  };

  // Counts the loops already drawn on each node, so several loops on one node are passed the
  // numbers 0, 1, 2 and can be told apart.
  std::vector<std::uint32_t> loops(N, 0);
  for (std::size_t k = 0; k < laid.size(); ++k) {
    const DrawEdge& de = laid[k];
    GraphEdge& ge = gedges[k];
    const double inset = marker_inset(de.link->arrow_end);
    svg::EdgePath path;
    double lx = ge.label_x, ly = ge.label_y;
    if (de.source == de.target) {
      const GraphNode& n = gnodes[de.source];
      // Carries the label size into the routine and the chosen label position back out, replacing
      // the position from the layout.
      svg::LabelBox box{ge.label_width, ge.label_height, 0, 0};
      path = svg::self_loop_path(n.x, n.y, placed[de.source].width, placed[de.source].height,
                                 layout::is_horizontal(inherited(de.source)), loops[de.source]++, inset, box);
      lx = box.x;
      ly = box.y;
    } else if (ge.points.size() >= 6) {
      auto& pts = ge.points;
      // Offset of the last point: four points take 12 numbers, so the last one starts at 9. Both
      // anchor calls change the route in place, which must happen before the path is written. A
      // route of fewer than two points is skipped together with its label.
      const std::size_t last = (pts.size() / 3 - 1) * 3;
      svg::shape_anchor_point(pts, 0, placed[de.source].shape, box_of(de.source), placed[de.source].width,
                              placed[de.source].height);
      svg::shape_anchor_point(pts, last, placed[de.target].shape, box_of(de.target), placed[de.target].width,
                              placed[de.target].height);
      path = svg::write_edge_path(
          pts, de.link->curve ? std::optional<std::string_view>(*de.link->curve) : std::nullopt, 0, inset,
          std::nullopt, std::nullopt);
    } else {
      continue;
    }
    write_edge(de, path, lx, ly);
  }
  for (std::size_t k = 0; k < internal.size(); ++k) {
    const DrawEdge& de = internal[k];
    Segment& seg = segments[k];
    const bool group_is_source = is_ancestor(de.source, de.target);
    const std::size_t mem = group_is_source ? de.target : de.source;
    // Only the member end is fitted to the outline of its shape; the group end already lies on the
    // border. The member is the second point, at offset 3, when the group is the source.
    svg::shape_anchor_point(seg.points, group_is_source ? 3 : 0, placed[mem].shape, box_of(mem),
                            placed[mem].width, placed[mem].height);
    const svg::EdgePath path = svg::write_edge_path(seg.points, "linear", 0, marker_inset(de.link->arrow_end),
                                                    std::nullopt, std::nullopt);
    write_edge(de, path, seg.lx, seg.ly);
  }

  // Rounded up so that no fraction is cut off. A layout 200.4 wide without a title and with a
  // padding of 8 gives 217.
  const double width = std::ceil(2 * pad + W);
  const double height = std::ceil(band + lh + 2 * pad);
  std::string body;
  if (title.height > 0)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  width / 2, pad + title.height / 2);
  // SVG paints in document order: cluster fills lie at the bottom, then edges and their labels.
  // Crossed cluster titles come after the edges so their bands cover them, and nodes end up on
  // top.
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edges.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" + edges +
            "</g>";
  if (!edge_labels.empty()) {
    body += "<g class=\"orvane-edge-labels\" font-size=\"";
    svg::write_number(body, edge_fs);
    body += "\">" + edge_labels + "</g>";
  }
  if (!titles.empty()) body += "<g class=\"orvane-cluster-titles\">" + titles + "</g>";
  body += "<g class=\"orvane-nodes\">" + nodes + "</g>";
  auto view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  result.svg = svg::write_svg_document("agentflow", opt, view(g.acc_title), view(g.acc_descr), body, width,
                                       height, fs);
  result.width = width;
  result.height = height;
  return result;
}

// Parsing also fills curve, which the check step takes as input, so the two must run in this
// order. The first parse error ends the compile, whereas findings do not stop the rendering and
// are handed out with the result.
CompileResult compile_agentflow(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy& policy) {
  std::optional<std::string> curve;
  auto graph = parse_agentflow(ctx.source, ctx.config, ctx.front_matter_title, ctx.front_matter_lines,
                               ctx.max_edges, &curve);
  if (!graph) return std::unexpected(std::move(graph.error()));
  const Diagram diagram = check_agentflow_graph(*graph, curve);
  const auto dir = graph->direction ? std::optional<std::string_view>(*graph->direction) : std::nullopt;
  // The callback only reads the graph and the diagram, so it can be run again with top_to_bottom
  // set and still start from the same input.
  RenderResult r = layout::render_with_direction_retry(dir, options, [&](bool top_to_bottom) {
    return render_agentflow(*graph, diagram, ctx.config, options, policy, top_to_bottom);
  });
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.kind = "agentflow";
  out.width = r.width;
  out.height = r.height;
  // Link records go in before the findings. Those written for internal-link labels carry a true
  // flag and so come out as 1.
  for (auto& l : r.links)
    out.issues.push_back(
        {std::move(l.url), std::move(l.companion), l.flag ? std::uint8_t{1} : std::uint8_t{0}});
  // Findings of the checks: code and message, with 2 for an error and 3
  // for a warning (0 and 1 mark link records).
  for (auto& f : graph->findings)
    out.issues.push_back(
        {std::move(f.code), std::move(f.message), f.level == "error" ? std::uint8_t{2} : std::uint8_t{3}});
  return out;
}

}  // namespace orvane::diagrams::agentflow
