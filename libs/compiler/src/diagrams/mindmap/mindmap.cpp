/*
 * Parses mindmap source into a flat list of nodes and draws that list as SVG. The tree parser
 * calls back through an adapter, which adds nodes to the model in source order and decorates the
 * latest one. Nodes refer to each other by index, and a parent comes before its children; the
 * layout loops depend on that order. Rendering measures the nodes, places them, builds the edges
 * and markup, and sizes the page last. Compiling draws the two-sided form first and may draw the
 * same model again as an outline.
 */
#include "diagrams/mindmap/mindmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/indent_tree/indent_tree.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "text/label.h"

namespace orvane::diagrams::mindmap {
namespace {

using chart::round_half_up;
using text::TextMetrics;

std::string num(double x) { return svg::format_number(x); }

// Indexed by node type, so the order must match mindmap_node_type and a new type needs an entry
// here. The empty name marks a node without a shape of its own.
constexpr std::string_view kShapes[] = {"", "rounded", "rect", "circle", "cloud", "bang", "hex"};

// Passes parser callbacks on to the model, which it holds by reference and which must outlive it.
struct Actions final : indent_tree::TreeActions {
  MindmapModel& m;
  explicit Actions(MindmapModel& model) : m(model) {}
  void add_node(indent_tree::TreeNode n) override {
    mindmap_add_node(m, n.level, std::move(n.id), std::move(n.text), mindmap_node_type(n.start, n.end));
  }
  // The callback gives the icon first but the model function takes the class first. Both have the
  // same type, so the compiler would not notice a swap.
  void decorate(std::optional<std::string_view> icon, std::optional<std::string_view> cls) override {
    mindmap_decorate_node(m, cls, icon);
  }
};

// Layout of one node, held at the same index as the node in the model. In the wide form, offset is
// where its block starts in the run of its siblings, top_in_block is the node's own top within
// that block, shift is how far its children move down, and extent is the block's height.
struct Placed {
  TextMetrics label;
  std::string shape;  // empty: default node
  double w = 0, h = 0, label_dy = 0;
  double cx = 0, top = 0;
  // Wide arrangement: the block of the node and its descendants.
  double offset = 0, top_in_block = 0, shift = 0, extent = 0, block_y = 0;
  // The root keeps 0 here as well, so a test for parent 0 finds the root's children only where
  // index 0 is excluded.
  std::size_t parent = 0;
  std::size_t depth = 0;
  // 1 is right of the root and -1 is left; it is used as a factor in x positions.
  int side = 1;
  // How far an edge end moves in from the bounding box on the given side.
  double inset(svg::BoxSide s) const {
    return shape.empty() ? 0 : svg::shape_boundary_point(shape, s, w, h, 0);
  }
};

}  // namespace

std::uint8_t mindmap_node_type(const std::optional<std::string>& start,
                               const std::optional<std::string>& end) {
  if (!start) return 0;
  const std::string& s = *start;
  if (s == "(-" || s == "-)") return 0;
  // The one case that depends on the closing delimiter: "(" with ")" gives 1, and "(" with another
  // or no end gives 4.
  if (s == "(") return end && *end == ")" ? 1 : 4;
  if (s == "[") return 2;
  if (s == "((") return 3;
  if (s == ")") return 4;
  if (s == "))") return 5;
  if (s == "{{") return 6;
  return 0;
}

// Finds the parent by level, links the node to it and makes the node the new end of the open path.
// The first failure is kept, and later calls do nothing.
void mindmap_add_node(MindmapModel& m, std::uint64_t raw_level, std::string id, std::string text,
                      std::uint8_t type) {
  if (m.error) return;
  const std::int64_t level =
      static_cast<std::int64_t>(std::min<std::uint64_t>(raw_level, std::numeric_limits<std::int64_t>::max()));
  // The first node's indentation counts as level 0: with raw levels 4 and 6, the nodes get 0 and
  // 2. A later node at raw level 2 gets -2.
  if (m.nodes.empty()) m.base_level = level;
  MindmapNode node;
  // Both values are at least 0, so the difference cannot overflow.
  node.level = level - m.base_level;
  node.text = std::move(text);
  node.id = std::move(id);
  node.type = type;
  // This is the position the push_back below will give the node, so nothing may be added to the
  // list in between.
  node.index = m.nodes.size();
  std::optional<std::size_t> parent_pos;
  // Searches from the deepest open node upwards for a strictly lower level. With levels 0, 2, 4
  // open, a new node at 2 passes over 4 and 2 and becomes a child of the node at 0.
  for (std::size_t k = m.stack.size(); k-- > 0;)
    if (m.nodes[m.stack[k]].level < node.level) {
      parent_pos = k;
      break;
    }
  if (!parent_pos) {
    // A later node at or below the first node's level has no parent, and is an error rather than a
    // second root.
    if (!m.nodes.empty()) {
      CompileError e = CompileError::make(
          kErrorContent, "There can be only one root. No parent could be found for (\"" + node.text + "\")");
      e.kind = "mindmap";
      m.error = std::move(e);
      return;
    }
    node.root = true;
    m.stack.assign(1, 0);
    m.nodes.push_back(std::move(node));
    return;
  }
  const std::size_t parent = m.stack[*parent_pos];
  // Children of the root take sections 0 to 10 in turn, so the twelfth gets 11 % 11 = 0 again.
  // Deeper nodes inherit their parent's section.
  if (parent == 0)
    node.section = static_cast<std::uint32_t>(m.nodes[0].children.size() % 11);
  else
    node.section = m.nodes[parent].section;
  m.nodes[parent].children.push_back(node.index);
  // Closes everything below the parent, so the stack again holds just the path from the root to
  // the new node.
  m.stack.resize(*parent_pos + 1);
  m.stack.push_back(node.index);
  m.nodes.push_back(std::move(node));
}

// Applies to the node added last. An absent or empty value leaves what was set before.
void mindmap_decorate_node(MindmapModel& m, std::optional<std::string_view> cls,
                           std::optional<std::string_view> icon) {
  if (m.error || m.nodes.empty()) return;
  if (icon && !icon->empty()) m.nodes.back().icon = std::string(*icon);
  if (cls && !cls->empty()) m.nodes.back().cls = std::string(*cls);
}

std::expected<MindmapModel, CompileError> parse_mindmap(std::string_view source,
                                                        const std::optional<std::string>& front_title) {
  MindmapModel m;
  m.title = front_title;
  Actions actions(m);
  std::optional<CompileError> parse = indent_tree::parse_tree_source(source, false, actions);
  // The callbacks return nothing, so a rejected node shows up only in the model. That error is
  // reported ahead of the parser's own.
  if (m.error) return std::unexpected(std::move(*m.error));
  if (parse) return std::unexpected(std::move(*parse));
  return m;
}

// Positions are worked out around an origin of their own and moved onto the page at the end. An
// empty model passes through all the loops and leaves just the title.
MindmapDrawing render_mindmap(const MindmapModel& m, const util::ConfigValue& config,
                              const DiagramOptions& options, bool narrow) {
  const double fs = options.font_size.value_or(16);
  const double pad = options.padding.value_or(8);
  double max_node_width = 200;
  // Values of zero or less are ignored and large ones are cut to 2000.
  if (auto v = chart::number_key(chart::section(config, "mindmap"), "maxNodeWidth"); v && *v > 0)
    max_node_width = std::min(*v, 2000.0);
  const double line = round_half_up(fs * 1.5);
  const bool bounded = narrow && options.max_width && *options.max_width > 0;
  // Without a bound the width is infinite, which leaves max_node_width as the only wrap limit.
  const double available = bounded ? *options.max_width - 2 * pad : std::numeric_limits<double>::infinity();

  const std::size_t n = m.nodes.size();
  std::vector<Placed> p(n);
  // One pass is enough because a parent's depth is final before its children are reached.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c : m.nodes[i].children) {
      p[c].parent = i;
      p[c].depth = p[i].depth + 1;
    }
  for (std::size_t i = 0; i < n; ++i) {
    const MindmapNode& node = m.nodes[i];
    Placed& q = p[i];
    // Takes off the outline's indent of 28 per level and the 12 that a text node adds to its
    // label. With 300 available, depth 5 wraps at 300 - 140 - 12 = 148; the result does not fall
    // below 72 unless max_node_width is smaller.
    const double wrap =
        std::min(max_node_width, std::max(72.0, available - 28.0 * static_cast<double>(q.depth) - 12));
    q.label = text::layout_label_lines(node.text, true, 0, nullptr, fs, wrap);
    // An empty label still takes up one line of height.
    const double lw = q.label.width, lh = std::max(q.label.height, line);
    q.shape = std::string(kShapes[node.type]);
    // The root always ends up with a shape, which node_group relies on. In the outline, shapes
    // other than rounded and rect become a stadium.
    if (node.root) {
      if (q.shape.empty()) q.shape = "stadium";
      if (narrow && q.shape != "rounded" && q.shape != "rect") q.shape = "stadium";
    }
    if (!q.shape.empty()) {
      const svg::ShapeSize size = svg::shape_size_for_label(q.shape, lw, lh);
      q.w = size.width;
      q.h = size.height;
      q.label_dy = size.label_dy;
    } else if (node.children.empty()) {
      q.w = lw + 12;
      q.h = lh;
    } else {
      q.w = lw + 24;
      q.h = lh + 6;
    }
  }

  if (n > 0 && !narrow) {
    // Goes from the last index down to 1, so the extents of all children are known before their
    // parent needs them. The root is left out, as its children are split over two columns below.
    for (std::size_t i = n; i-- > 1;) {
      Placed& q = p[i];
      const std::vector<std::size_t>& kids = m.nodes[i].children;
      if (kids.empty()) {
        q.extent = q.h;
        continue;
      }
      double run = 0, gap = 0;
      for (std::size_t k = 0; k < kids.size(); ++k) {
        p[kids[k]].offset = run;
        // The gap is 18 when the child on either side of it has children of its own, and 8 between
        // two leaves. The gap added after the last child is taken off again in total.
        const bool deep = !m.nodes[kids[k]].children.empty() ||
                          (k + 1 < kids.size() && !m.nodes[kids[k + 1]].children.empty());
        gap = deep ? 18 : 8;
        run += p[kids[k]].extent + gap;
      }
      const double total = run - gap;
      const Placed& first = p[kids.front()];
      const Placed& last = p[kids.back()];
      // The node is centred on the middles of its first and last child, not on the full height of
      // their blocks.
      const double centre =
          (first.offset + first.top_in_block + first.h / 2 + last.offset + last.top_in_block + last.h / 2) /
          2;
      // A negative t means the node sticks out above its children. A node 60 high with one leaf 24
      // high has centre 12 and t = -18, so the extent is 42 + 18 = 60 and the child moves down by
      // 18.
      const double t = centre - q.h / 2;
      q.extent = std::max(total, t + q.h) - std::min(t, 0.0);
      if (t < 0) {
        q.shift = -t;
        q.top_in_block = 0;
      } else {
        q.top_in_block = t;
      }
    }
    const std::vector<std::size_t>& branches = m.nodes[0].children;
    const std::size_t count = branches.size();
    // Number of leading branches that go to the right; a single branch goes there too.
    std::size_t split = count > 0 ? 1 : 0;
    if (count > 1) {
      double total = 0;
      for (std::size_t b : branches) total += p[b].extent;
      double best = std::numeric_limits<double>::infinity(), prefix = 0;
      for (std::size_t s = 1; s < count; ++s) {
        prefix += p[branches[s - 1]].extent;
        // Difference in height between the two columns, counting 28 for each gap. Three branches
        // of 50 score 78 at both splits, and the strict comparison keeps the first: one right, two
        // left.
        const double score = std::abs((prefix - (total - prefix)) +
                                      28 * (static_cast<double>(s) - static_cast<double>(count - s)));
        if (score < best) {
          best = score;
          split = s;
        }
      }
    }
    p[0].cx = 0;
    p[0].top = -p[0].h / 2;
    // Stacks the blocks from 0, then moves the column so that the middles of its outer branches
    // centre on the root's middle at y = 0.
    auto place_column = [&](std::size_t from, std::size_t to, int side) {
      if (from >= to) return;
      double y = 0;
      for (std::size_t k = from; k < to; ++k) {
        p[branches[k]].block_y = y;
        y += p[branches[k]].extent + 28;
      }
      const Placed& a = p[branches[from]];
      const Placed& b = p[branches[to - 1]];
      // Has to be computed before the loop, since a and b refer to entries the loop moves.
      const double centre = (a.block_y + a.top_in_block + a.h / 2 + b.block_y + b.top_in_block + b.h / 2) / 2;
      for (std::size_t k = from; k < to; ++k) {
        Placed& q = p[branches[k]];
        q.block_y -= centre;
        q.side = side;
        q.cx = side * (p[0].w / 2 + 52 + q.w / 2);
      }
    };
    place_column(0, split, 1);
    place_column(split, count, -1);
    // Index order is pre-order, so a parent is placed before its children.
    for (std::size_t i = 1; i < n; ++i) {
      Placed& q = p[i];
      if (q.parent != 0) {
        const Placed& par = p[q.parent];
        q.side = par.side;
        // The parent's shift makes room where the parent is taller than its children.
        q.block_y = par.block_y + par.shift + q.offset;
        q.cx = par.cx + q.side * (par.w / 2 + 36 + q.w / 2);
      }
      q.top = q.block_y + q.top_in_block;
    }
  } else if (n > 0) {
    double y = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Placed& q = p[i];
      // Puts the left edge at 28 per level, so a node at depth 2 starts at x = 56 whatever its
      // width.
      q.cx = 28.0 * static_cast<double>(q.depth) + q.w / 2;
      // Rows are 10 apart, and 20 before a child of the root, to set the branches apart.
      if (i > 0) y += 10 + (q.parent == 0 ? 10 : 0);
      q.top = y;
      y += q.h;
    }
  }

  // Edges.
  std::vector<std::string> edge(n);
  if (narrow) {
    for (std::size_t i = 0; i < n; ++i) {
      const Placed& par = p[i];
      // The vertical line runs 12 in from the parent's left edge, or 12 to 20 for the root
      // depending on its height, but not past the parent's middle.
      const double k = i == 0 ? std::clamp(par.h / 2, 12.0, 20.0) : 12;
      const double lx = par.cx - par.w / 2 + std::min(k, par.w / 2);
      double sy = par.top + par.h;
      for (std::size_t c : m.nodes[i].children) {
        const Placed& q = p[c];
        const double ex = q.cx - q.w / 2 + q.inset(svg::BoxSide::Left);
        const double cy = q.top + q.h / 2;
        // The corner radius is at most 8 and shrinks to the room there is, down to 0.
        const double r = std::max(0.0, std::min({8.0, ex - lx, cy - sy}));
        edge[c] = "M" + num(lx) + "," + num(sy) + "V" + num(cy - r) + "Q" + num(lx) + "," + num(cy) + " " +
                  num(lx + r) + "," + num(cy) + "H" + num(ex);
        // The next child's line starts where this one bent away, so the shared stretch is not
        // drawn twice.
        sy = cy - r;
      }
    }
  } else {
    for (std::size_t i = 1; i < n; ++i) {
      const Placed& q = p[i];
      const Placed& par = p[q.parent];
      const svg::BoxSide out = q.side > 0 ? svg::BoxSide::Right : svg::BoxSide::Left;
      const svg::BoxSide in = q.side > 0 ? svg::BoxSide::Left : svg::BoxSide::Right;
      const double x1 = par.cx + q.side * (par.w / 2 - par.inset(out)), y1 = par.top + par.h / 2;
      const double x2 = q.cx - q.side * (q.w / 2 - q.inset(in)), y2 = q.top + q.h / 2;
      // Both control points lie halfway across at the height of their own end, so the curve leaves
      // and arrives horizontally.
      const double mx = (x1 + x2) / 2;
      edge[i] = "M" + num(x1) + "," + num(y1) + "C" + num(mx) + "," + num(y1) + " " + num(mx) + "," +
                num(y2) + " " + num(x2) + "," + num(y2);
    }
  }

  // Everything in the group is drawn around the node's centre, which the translate puts in place.
  // The colour is not used for the root, so the caller passes an empty one.
  auto node_group = [&](std::size_t i, std::string_view colour) {
    const MindmapNode& node = m.nodes[i];
    const Placed& q = p[i];
    std::string g = "<g class=\"orvane-node orvane-shape-";
    g += !q.shape.empty() ? q.shape : (node.children.empty() ? "text" : "branch");
    if (node.root) g += " orvane-root";
    if (node.cls) g += svg::class_tokens(*node.cls);
    g += "\" data-iid=\"" + svg::write_label_text(node.id) + "\" transform=\"translate(" + num(q.cx) + "," +
         num(q.top + q.h / 2) + ")\">";
    if (!q.shape.empty()) {
      if (node.root)
        g += svg::write_node_shape(q.shape, " fill=\"var(--_s)\" stroke=\"var(--_b)\"",
                                   " stroke=\"var(--_b)\"", q.w, q.h);
      else
        g += svg::write_node_shape(q.shape,
                                   " fill=\"" + std::string(colour) + "\" fill-opacity=\"0.22\" stroke=\"" +
                                       std::string(colour) + "\"",
                                   " stroke=\"" + std::string(colour) + "\"", q.w, q.h);
    } else if (!node.children.empty()) {
      g += "<rect x=\"" + num(-q.w / 2) + "\" y=\"" + num(-q.h / 2) + "\" width=\"" + num(q.w) +
           "\" height=\"" + num(q.h) + "\" rx=\"" + num(q.h / 2) + "\" fill=\"" + std::string(colour) +
           "\" fill-opacity=\"0.22\" stroke=\"" + std::string(colour) + "\"/>";
    }
    // In the outline, wrapped lines of shapeless nodes are written one by one to align them left.
    // In a label 100 wide, a line of 60 is centred at -50 + 30 = -20 and so starts at the label's
    // left edge.
    if (narrow && q.shape.empty() && q.label.lines.size() > 1) {
      const double count = static_cast<double>(q.label.lines.size());
      for (std::size_t k = 0; k < q.label.lines.size(); ++k) {
        TextMetrics one = q.label;
        one.lines = {q.label.lines[k]};
        one.line_widths = {k < q.label.line_widths.size() ? q.label.line_widths[k] : 0};
        one.width = one.line_widths[0];
        one.height = q.label.line_height;
        const double y = q.label_dy + (static_cast<double>(k) - (count - 1) / 2) * q.label.line_height;
        g += svg::write_text_block(one, " class=\"orvane-label\"", nullptr,
                                   -q.label.width / 2 + one.width / 2, y);
      }
    } else {
      g += svg::write_text_block(q.label, " class=\"orvane-label\"", nullptr, 0, q.label_dy);
    }
    g += "</g>";
    return g;
  };

  std::string groups, edges, nodes;
  std::optional<std::uint32_t> branch;
  // Writes out the branch collected so far, with its edges before its nodes so that the nodes are
  // painted over them. Before the first branch there is nothing to write.
  auto flush = [&] {
    if (!branch) return;
    groups += "<g class=\"orvane-branch orvane-section-" + std::to_string(*branch) +
              "\"><g class=\"orvane-edges\" "
              "fill=\"none\" stroke=\"" +
              svg::series_color(*branch) + "\" stroke-width=\"1.5\">" + edges + "</g>" + nodes + "</g>";
    edges.clear();
    nodes.clear();
  };
  for (std::size_t i = 1; i < n; ++i) {
    // Starts a new group at each child of the root. Its descendants follow it directly in index
    // order, so they all land in the same group.
    if (p[i].parent == 0) {
      flush();
      branch = m.nodes[i].section.value_or(0);
    }
    const std::string colour = svg::series_color(branch.value_or(0));
    edges += "<path class=\"orvane-edge\" d=\"" + edge[i] + "\"/>";
    nodes += node_group(i, colour);
  }
  // The last branch has no successor to trigger its flush.
  flush();
  // The root comes last and so is painted over the edges that meet it.
  if (n > 0) groups += node_group(0, "");

  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Placed& q = p[i];
    // Starts from the root's box, so that the initial zeros do not count as a point of the
    // drawing.
    if (i == 0) {
      min_x = q.cx - q.w / 2;
      max_x = q.cx + q.w / 2;
      min_y = q.top;
      max_y = q.top + q.h;
    }
    min_x = std::min(min_x, q.cx - q.w / 2);
    max_x = std::max(max_x, q.cx + q.w / 2);
    min_y = std::min(min_y, q.top);
    max_y = std::max(max_y, q.top + q.h);
  }
  const double title_wrap =
      options.max_width && *options.max_width > 0 ? std::max(80.0, *options.max_width - 2 * pad) : 4000;
  const TextMetrics title =
      text::layout_label_lines(m.title.value_or(std::string()), false, text::kBold, nullptr, fs, title_wrap);
  // The title takes its height plus a gap of 16, or nothing when there is no title.
  const double band = title.height > 0 ? title.height + 16 : 0;
  const double content_width = std::max(max_x - min_x, title.width);
  MindmapDrawing d;
  d.width = std::ceil(2 * pad + content_width);
  d.height = std::ceil(2 * pad + (max_y - min_y) + band);
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, d.width / 2, pad + title.height / 2);
  // Moves the leftmost edge to the padding and shares out the spare width under a wide title. With
  // x from -150 to 50, a title 260 wide and padding 8, the shift is 8 + 150 + 30 = 188, leaving 38
  // on each side.
  body += "<g transform=\"translate(" + num(pad - min_x + (content_width - (max_x - min_x)) / 2) + "," +
          num(pad + band - min_y) + ")\">" + groups + "</g>";
  d.svg =
      svg::write_svg_document("mindmap", options, std::nullopt, std::nullopt, body, d.width, d.height, fs);
  return d;
}

CompileResult compile_mindmap(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  auto m = parse_mindmap(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(std::move(m.error()));
  MindmapDrawing d = render_mindmap(*m, ctx.config, options, false);
  if (layout::wants_direction_retry("LR", options, d.width)) {
    MindmapDrawing narrow = render_mindmap(*m, ctx.config, options, true);
    // The outline replaces the wide drawing only if it really is narrower.
    if (narrow.width < d.width) d = std::move(narrow);
  }
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "mindmap";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::mindmap
