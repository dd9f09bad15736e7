// The state renderer: measures the built nodes, turns composites, regions,
// notes, self-loops and transitions into compound layout records, lays
// them out and draws states, composites, dividers and transitions. It
// never fails.
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/flowchart/flowchart.h"
#include "diagrams/state/state.h"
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

namespace orvane::diagrams::state {

namespace {

using layout::GraphEdge;
using layout::GraphNode;

// As a first_use value this marks a node that no counted transition mentions, which sorts it after
// siblings that have a number. It is also the starting value for the title clearance search, where
// it means that no bend lies in the way.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The values double as indexes into kClassText in render_state_model, so a kind that is added or
// renumbered here needs the same change in that table.
enum DrawKind : std::uint8_t {
  kChoiceKind = 0,
  kComposite = 1,
  kTitled = 2,
  kEndKind = 3,
  kForkKind = 4,
  kHidden = 5,
  kJoinKind = 6,
  kNoteKind = 7,
  kRegion = 8,
  kStartKind = 9,
  kPlain = 10,
};

// Halves go up whatever the sign: 10.5 gives 11 and -0.5 gives 0. The small font size goes through
// here, so a base of 16 gives 14 and a base of 12 gives 10.5 and then 11.
double round_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}
std::string num(double x) { return svg::format_number(x); }

// The attrs text is pasted straight after the height attribute, so it must start with a space and
// already be valid attribute text.
std::string write_rect(std::string_view attrs, double x, double y, double w, double h) {
  return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\"" + std::string(attrs) + "/>";
}

// What drawing needs to know about one box. It sits at the same index as its GraphNode in Layout.
// The node pointer refers into model.nodes, so the model must outlive it, and it stays null for
// the proxies and wrappers that are added during layout.
struct DrawNode {
  const StateNode* node = nullptr;
  DrawKind kind = kHidden;
  svg::ElementStyle style;
  bool has_style = false;
  text::TextMetrics label;
  std::vector<text::TextMetrics> description_lines;
  // The size of the drawn shape, without the room reserved for self-loops. Composites and regions
  // leave width and height at zero, because their size comes out of the layout and is read from
  // the GraphNode.
  double width = 0, height = 0, title_height = 0;
  // counters
  std::uint32_t in_count = 0, out_count = 0, max_count = 0, loop_count = 0, loops_drawn = 0;
  // The height is the sum over the node's loop labels and the width is the largest one, since the
  // labels are stacked. The offset is the running position in that stack while the transitions are
  // drawn.
  double loop_label_height = 0, loop_label_width = 0, loop_label_offset = 0;
  bool has_notes = false;
  // Index of the node that this one is attached to, taken from owner_id. An anchored node gets no
  // wrapper of its own and ends up in the same container as its anchor.
  std::optional<std::size_t> anchor;
  bool has_parent = false;
  std::size_t parent = 0;
  double first_use = kInf;
  // Tells whether the container around this node flows up or down. It decides how a fork bar lies,
  // which side self-loops use and on which axis notes are placed.
  bool vertical = true;
};

// The group test comes first because "divider" means two things: a region when the node is a
// group, and nothing to draw when it is not. An unknown shape falls back to a plain state.
DrawKind kind_of(const StateNode& n) {
  const std::string& s = n.shape;
  if (n.is_group) return s == "divider" ? kRegion : kComposite;
  if (s == "divider") return kHidden;
  if (s == "choice") return kChoiceKind;
  if (s == "fork") return kForkKind;
  if (s == "join") return kJoinKind;
  if (s == "note") return kNoteKind;
  if (s == "stateStart") return kStartKind;
  if (s == "stateEnd") return kEndKind;
  if (s == "rectWithTitle") return kTitled;
  return kPlain;
}

// Unknown, empty or longer text falls back to top to bottom, so callers can pass the direction as
// it was written without checking it.
layout::LayoutDirection direction_code(std::string_view d) {
  if (d.size() != 2) return layout::kTopToBottom;
  if (d == "BT") return layout::kBottomToTop;
  if (d == "LR") return layout::kLeftToRight;
  if (d == "RL") return layout::kRightToLeft;
  return layout::kTopToBottom;
}
bool vertical_code(layout::LayoutDirection d) {
  return d == layout::kBottomToTop || d == layout::kTopToBottom;
}

// Drops the class names in kWords and keeps the other words in order. "a statediagram-note b"
// becomes "a b". Matching is by whole word, so a longer name that merely contains one of them is
// kept.
std::string remove_state_words(std::string_view css) {
  static constexpr std::string_view kWords[] = {"statediagram-state", "statediagram-cluster-alt",
                                                "statediagram-cluster", "statediagram-note"};
  std::string out;
  std::size_t i = 0;
  // The bound includes css.size() so that the last word, which has no space after it, is still
  // handled. For that word i then becomes size + 1 and the loop ends.
  while (i <= css.size()) {
    std::size_t sp = css.find(' ', i);
    if (sp == std::string_view::npos) sp = css.size();
    const std::string_view word = css.substr(i, sp - i);
    bool drop = false;
    for (std::string_view w : kWords) drop = drop || word == w;
    if (!drop) {
      if (i > 0) out += ' ';
      out += word;
    }
    i = sp + 1;
  }
  return svg::class_tokens(out);
}

// The vectors draw and gnodes are parallel, so whatever is appended to one must be appended to the
// other. Layout coordinates exclude the padding, which is added when something is written out.
struct Layout {
  std::vector<DrawNode> draw;
  std::vector<GraphNode> gnodes;
  double padding = 8;
};

// Returns 0 for top, 1 for right, 2 for bottom, 3 for left and -1 when the point is not within
// half a unit of a border line. With g.y 50 and height 20, a py of 40 gives 0. The horizontal
// borders are tested first, so a corner counts as top or bottom. The point must be in unpadded
// layout coordinates, like the node.
int box_side(const GraphNode& g, double px, double py) {
  if (std::fabs(std::fabs(py - g.y) - g.height / 2) < 0.5) return py < g.y ? 0 : 2;
  if (std::fabs(std::fabs(px - g.x) - g.width / 2) < 0.5) return px < g.x ? 3 : 1;
  return -1;
}

double sign_of(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

// Moves one route end from the node's layout box onto the drawn shape.
void snap_edge_end(const Layout& lay, std::vector<double>& pts, std::size_t index, std::size_t node) {
  // A cluster is drawn at exactly its layout size, so its route ends already lie on the visible
  // border.
  if (node >= lay.draw.size() || node >= lay.gnodes.size() || lay.gnodes[node].is_cluster) return;
  if (index + 1 >= pts.size()) return;
  const GraphNode& g = lay.gnodes[node];
  const DrawNode& d = lay.draw[node];
  // Capitals hold the layout box, which can include self-loop room, and small letters the drawn
  // shape. The centre gets the padding here, so pts must already be padded as well.
  const double X = g.x + lay.padding, Y = g.y + lay.padding, W = g.width, H = g.height, w = d.width,
               h = d.height;
  // Route points are stored as three numbers each, so the neighbour of the first point starts at 3
  // and that of the last point starts three places earlier.
  const std::size_t nb = index == 0 ? 3 : (index >= 3 ? index - 3 : 0);
  const bool bar = d.kind == kForkKind || d.kind == kJoinKind;
  double& x = pts[index];
  double& y = pts[index + 1];
  auto clamp_to = [](double v, double lo, double hi) { return v < lo ? lo : std::min(hi, v); };
  if (std::fabs(std::fabs(y - Y) - H / 2) < 0.5) {
    // Shifts the end inward by half the difference between the two heights. With H 40 and h 30, an
    // end on the top border at Y - 20 moves to Y - 15.
    y -= sign_of(y - Y) * (H - h) / 2;
    // On a fork or join bar the end slides along to line up with the next route point, so that the
    // last stretch runs straight. It stays 6 away from the tips of the bar, and the minimum bar
    // length of 72 keeps the lower limit below the upper one.
    if (bar && w > h && nb + 1 < pts.size()) x = clamp_to(pts[nb], X - w / 2 + 6, X + w / 2 - 6);
  } else if (std::fabs(std::fabs(x - X) - W / 2) < 0.5) {
    x -= sign_of(x - X) * (W - w) / 2;
    if (bar && h > w && nb + 1 < pts.size()) y = clamp_to(pts[nb + 1], Y - h / 2 + 6, Y + h / 2 - 6);
  }
}

// Separates concurrent regions with lines across the box x0, y0, x1, y1, which the caller gives
// with padding included. It first tries to order the regions from left to right, then from top to
// bottom. If they overlap on both axes, each region gets an outline instead. With fewer than two
// regions nothing is written.
void write_region_dividers(const Layout& lay, std::string& out, const std::vector<std::size_t>& members,
                           double x0, double y0, double x1, double y1) {
  std::vector<std::size_t> regions;
  for (std::size_t i : members)
    if (lay.draw[i].kind == kRegion) regions.push_back(i);
  if (regions.size() < 2) return;
  // Halving before adding keeps the sum from overflowing to infinity when either coordinate is
  // beyond half of the largest double.
  auto mid = [](double a, double b) {
    constexpr double kHalfMax = 8.988465674311579e307;
    return (std::fabs(a) > kHalfMax || std::fabs(b) > kHalfMax) ? a / 2 + b / 2 : (a + b) / 2;
  };
  for (int axis = 0; axis < 2; ++axis) {
    auto lo = [&](std::size_t i) {
      const GraphNode& g = lay.gnodes[i];
      return axis == 0 ? g.x - g.width / 2 : g.y - g.height / 2;
    };
    auto hi = [&](std::size_t i) {
      const GraphNode& g = lay.gnodes[i];
      return axis == 0 ? g.x + g.width / 2 : g.y + g.height / 2;
    };
    std::vector<std::size_t> sorted = regions;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
      const double ka = lo(a), kb = lo(b);
      if (ka != kb) return ka < kb;
      return a < b;
    });
    bool fits = true;
    // The test is written as a negated comparison so that a NaN coordinate also counts as not
    // fitting. Neighbours may overlap by up to half a unit and still be split by a line.
    for (std::size_t k = 0; k + 1 < sorted.size(); ++k)
      if (!(hi(sorted[k]) <= lo(sorted[k + 1]) + 0.5)) fits = false;
    if (!fits) continue;
    for (std::size_t k = 0; k + 1 < sorted.size(); ++k) {
      const double m = mid(hi(sorted[k]), lo(sorted[k + 1])) + lay.padding;
      if (axis == 0)
        out += "<path class=\"orvane-divider\" d=\"M" + num(m) + "," + num(y0) + "V" + num(y1) + "\"/>";
      else
        out += "<path class=\"orvane-divider\" d=\"M" + num(x0) + "," + num(m) + "H" + num(x1) + "\"/>";
    }
    return;
  }
  for (std::size_t i : regions) {
    const GraphNode& g = lay.gnodes[i];
    out += write_rect(" class=\"orvane-divider\" rx=\"10\"", g.x - g.width / 2 + lay.padding,
                      g.y - g.height / 2 + lay.padding, g.width, g.height);
  }
}

// When several direction statements stand at the root, the last one wins. Statements inside
// composites are not looked at, since those carry their own dir.
std::string diagram_direction(const StateModel& model) {
  std::string d = "TB";
  for (std::uint32_t at : model.root_statements)
    if (model.arena[at].kind == StateStatement::Kind::Direction) d = model.arena[at].first;
  return d;
}

// Builds the complete drawing from an unchanged model, so it can be called again with another
// force_vertical. That flag replaces only the direction of the diagram itself; composites and
// regions keep their own.
StateDrawing render_state_model(const StateModel& model, const util::ConfigValue& config,
                                const DiagramOptions& options, const text::UrlPolicy& policy,
                                bool force_vertical) {
  // 1. Settings.
  const double font_size = options.font_size ? *options.font_size : 16;
  const double small = round_half_up(0.875 * font_size);
  double wrapping = 200, node_spacing = 40, rank_spacing = 44;
  if (config.is_object())
    if (const util::ConfigValue* sec = config.find("state"); sec && sec->is_object()) {
      // A missing, non-numeric, zero or negative setting leaves the default in place, and larger
      // values are capped at 2000.
      auto read = [&](std::string_view key, double& v) {
        if (const auto* x = sec->find(key); x && x->is_number() && x->number > 0)
          v = std::min(x->number, 2000.0);
      };
      read("wrappingWidth", wrapping);
      read("nodeSpacing", node_spacing);
      read("rankSpacing", rank_spacing);
    }
  Layout lay;
  lay.padding = options.padding ? *options.padding : 8;
  const double pad = lay.padding;
  const layout::LayoutDirection dir =
      force_vertical ? layout::kTopToBottom : direction_code(diagram_direction(model));

  // 2. Node table.
  std::vector<DrawNode>& draw = lay.draw;
  // The keys are views into the ids held by model.nodes and the values are indexes into draw. If
  // an id occurs twice, the later node takes over the entry and edges attach to that one.
  std::map<std::string_view, std::size_t> by_id;
  for (const StateNode& n : model.nodes) {
    // Note groups get no entry, so a node whose parent_id names one finds no parent in the next
    // step. Notes get their container from their owner instead.
    if (n.shape == "noteGroup") continue;
    DrawNode d;
    d.node = &n;
    d.kind = kind_of(n);
    by_id[n.id] = draw.size();
    draw.push_back(std::move(d));
  }
  // Entries below this count come from the model. Proxies and wrappers are appended after it and
  // have no StateNode, so loops that dereference node must stop here.
  const std::size_t kept = draw.size();
  // 3. Parents.
  for (std::size_t i = 0; i < kept; ++i) {
    const StateNode& n = *draw[i].node;
    if (!n.parent_id) continue;
    auto it = by_id.find(*n.parent_id);
    // A parent counts only if it exists, is a different node and is a group. Otherwise the node
    // stays at the top level.
    if (it == by_id.end() || it->second == i || !draw[it->second].node->is_group) continue;
    draw[i].has_parent = true;
    draw[i].parent = it->second;
  }
  // 4. Parent cycles: whatever the top level cannot reach is cut loose.
  {
    std::vector<std::vector<std::size_t>> kids(kept);
    for (std::size_t i = 0; i < kept; ++i)
      if (draw[i].has_parent) kids[draw[i].parent].push_back(i);
    std::vector<char> marked(kept, 0);
    auto mark_below = [&](std::size_t root) {
      std::vector<std::size_t> queue{root};
      marked[root] = 1;
      for (std::size_t q = 0; q < queue.size(); ++q)
        for (std::size_t c : kids[queue[q]])
          if (!marked[c]) {
            marked[c] = 1;
            queue.push_back(c);
          }
    };
    for (std::size_t i = 0; i < kept; ++i)
      if (!draw[i].has_parent && !marked[i]) mark_below(i);
    // Holds for each node the start of the last upward walk that passed it. Meeting a node that
    // carries the current stamp means the walk has closed a circle, and no clearing is needed
    // between walks.
    std::vector<std::size_t> stamp(kept, static_cast<std::size_t>(-1));
    for (std::size_t i = 0; i < kept; ++i) {
      if (marked[i]) continue;
      std::size_t cur = i;
      while (true) {
        stamp[cur] = i;
        if (!draw[cur].has_parent) break;
        const std::size_t p = draw[cur].parent;
        if (stamp[p] == i || marked[p]) {
          if (stamp[p] == i) cur = p;
          break;
        }
        cur = p;
      }
      // Cuts exactly one link of the circle. If A and B name each other as parent, the walk from A
      // visits B, returns to A and frees A; B then remains inside A. Marking from the freed node
      // also covers everything that hangs below the circle, so it is not cut again.
      if (draw[cur].has_parent && stamp[draw[cur].parent] == i) {
        auto& list = kids[draw[cur].parent];
        list.erase(std::remove(list.begin(), list.end(), cur), list.end());
        draw[cur].has_parent = false;
      }
      mark_below(cur);
    }
  }
  // 5. Note anchors.
  for (std::size_t i = 0; i < kept; ++i) {
    const StateNode& n = *draw[i].node;
    if (!n.owner_id) continue;
    auto it = by_id.find(*n.owner_id);
    if (it == by_id.end()) continue;
    draw[i].anchor = it->second;
    // Copies the container from the owner. This has to come after the cycles are cut, or the note
    // could take over a link that no longer exists.
    draw[i].has_parent = draw[it->second].has_parent;
    draw[i].parent = draw[it->second].parent;
  }
  // 6. Vertical flags.
  for (std::size_t i = 0; i < kept; ++i) {
    if (draw[i].has_parent) {
      const StateNode& p = *draw[draw[i].parent].node;
      // A composite without a dir of its own counts as top to bottom. It does not inherit the
      // direction of the diagram, which matches the direction given to its GraphNode below.
      draw[i].vertical = vertical_code(p.dir ? direction_code(*p.dir) : layout::kTopToBottom);
    } else {
      draw[i].vertical = vertical_code(dir);
    }
  }
  // 7. Counting transitions.
  double counter = 0;
  for (const StateEdge& e : model.edges) {
    auto s = by_id.find(e.start), t = by_id.find(e.end);
    if (s == by_id.end() || t == by_id.end()) continue;
    if (e.pattern && *e.pattern == "dashed") {
      // Dashed edges tie a note to a state. The end that is not a note is flagged so that it gets
      // a wrapper later, and the edge is left out of the counts that set bar lengths and sibling
      // order.
      const std::size_t n = draw[s->second].kind == kNoteKind ? t->second : s->second;
      draw[n].has_notes = true;
      continue;
    }
    DrawNode& a = draw[s->second];
    DrawNode& b = draw[t->second];
    a.out_count++;
    b.in_count++;
    a.max_count = std::max(a.in_count, a.out_count);
    b.max_count = std::max(b.in_count, b.out_count);
    // Numbers nodes by first appearance, source before target. The transitions A to B and B to C
    // give A 0, B 1 and C 2.
    if (a.first_use == kInf) a.first_use = counter++;
    if (b.first_use == kInf) b.first_use = counter++;
  }
  // 8. Measuring.
  std::vector<GraphNode>& gnodes = lay.gnodes;
  gnodes.resize(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    DrawNode& d = draw[i];
    const StateNode& n = *d.node;
    std::vector<std::string_view> decls;
    for (const auto& s : n.css_compiled_styles) decls.push_back(s);
    for (const auto& s : n.css_styles) decls.push_back(s);
    d.style = svg::apply_style_declarations(decls);
    d.has_style = true;
    const double lfs = d.style.font_size ? *d.style.font_size : font_size;
    const text::LabelStyle flags = static_cast<text::LabelStyle>((d.style.bold ? text::kBold : 0) |
                                                                 (d.style.italic ? text::kItalic : 0));
    const std::string_view label = n.label ? std::string_view(*n.label) : std::string_view();
    switch (d.kind) {
      case kChoiceKind:
        d.width = d.height = 30;
        break;
      case kEndKind:
        d.width = d.height = 18;
        break;
      case kStartKind:
        d.width = d.height = 14;
        break;
      case kPlain:
        d.label = text::layout_label_lines(label, true, flags, nullptr, lfs, wrapping);
        // Leaves 16 on each side of the text and never goes below 56: a label 20 wide would give
        // 52 and is raised to 56.
        d.width = std::max(d.label.width + 32, 56.0);
        d.height = d.label.height + 20;
        break;
      case kTitled: {
        d.label = text::layout_label_lines(label, true, flags, nullptr, lfs, wrapping);
        double widest = d.label.width, sum = 0;
        for (const std::string& t : n.extra_descriptions) {
          d.description_lines.push_back(
              text::layout_label_lines(t.empty() ? std::string_view(" ") : std::string_view(t), true, flags,
                                       nullptr, small, wrapping));
          widest = std::max(widest, d.description_lines.back().width);
          sum += d.description_lines.back().height;
        }
        d.width = std::max(widest + 32, 56.0);
        // The parts match the offsets used when drawing. With a label 20 high and two lines of 17
        // the box is 88 high: the rule lies at 36, the lines run from 44 to 78, and 10 is left
        // below them.
        d.height = d.label.height + 20 + 14 + sum;
        break;
      }
      case kNoteKind:
        // Notes use the small font without the bold and italic flags, and wrap no earlier than at
        // 320 even if the setting is narrower.
        d.label = text::layout_label_lines(label, true, 0, nullptr, small, std::max(wrapping, 320.0));
        d.width = d.label.width + 24;
        d.height = d.label.height + 16;
        break;
      case kForkKind:
      case kJoinKind: {
        // Gives 40 for each transition on the busier side plus 16, within 72 and 320. Three
        // transitions give 136, one gives 56 and is raised to 72, eight give 336 and are cut to
        // 320. The counts from step 7 must be complete by now.
        const double len = std::clamp(static_cast<double>(d.max_count) * 40 + 16, 72.0, 320.0);
        d.width = d.vertical ? len : 8;
        d.height = d.vertical ? 8 : len;
        break;
      }
      case kComposite:
        d.label = text::layout_label_lines(label, true, flags, nullptr, lfs, 4000);
        // The band exists only when there is a title with some height. A zero here also suppresses
        // the line under the title when the composite is drawn.
        d.title_height = d.label.height > 0 ? d.label.height + 12 : 0;
        break;
      default:
        break;
    }
    GraphNode& g = gnodes[i];
    g.direction = 255;
    if (d.kind == kComposite) {
      g.min_width = d.label.width + 32;
      g.pad_bottom = 16;
      g.pad_side = 16;
      // Reserves the title band above the usual 16, so that children start below the line under
      // the title.
      g.pad_top = d.title_height + 16;
      g.direction = n.dir ? direction_code(*n.dir) : layout::kTopToBottom;
      g.is_cluster = 1;
      // Transitions meeting the composite on one side attach side by side
      // along its inner width instead of sharing one point.
      g.port_width = std::numeric_limits<double>::infinity();
    } else if (d.kind == kRegion) {
      g.pad_bottom = g.pad_side = g.pad_top = 10;
      g.direction = n.dir ? direction_code(*n.dir) : layout::kTopToBottom;
      g.is_cluster = 1;
    } else {
      g.height = d.height;
      g.width = d.width;
      // Keeps 12 free at both ends of the side where the flow enters and leaves. The width is used
      // for vertical flow and the height for horizontal flow.
      if (d.kind == kTitled || d.kind == kPlain) g.port_width = d.vertical ? d.width - 24 : d.height - 24;
    }
  }
  // 9. Layout edges and proxies.
  struct Drawn {
    const StateEdge* edge;
    text::TextMetrics label;
    std::size_t layout_edge;
    std::optional<std::size_t> proxy;
  };
  std::vector<Drawn> drawn;
  std::vector<GraphEdge> gedges;
  auto ancestor_of = [&](std::size_t a, std::size_t b) {
    std::size_t cur = b;
    // The step limit guarantees an end even if the parent links were to form a circle.
    for (std::size_t steps = 0; steps <= draw.size(); ++steps) {
      if (!draw[cur].has_parent) return false;
      cur = draw[cur].parent;
      if (cur == a) return true;
    }
    return false;
  };
  // GraphNode stores its parent in 32 signed bits. An index too large for that becomes -1, which
  // is treated as having no parent.
  auto fits31 = [](std::size_t i) { return i <= 2147483647u ? static_cast<std::int32_t>(i) : -1; };
  for (const StateEdge& e : model.edges) {
    auto s = by_id.find(e.start), t = by_id.find(e.end);
    // An edge with an unknown end is dropped here, as it was when counting, so it gets neither a
    // layout edge nor a drawn line.
    if (s == by_id.end() || t == by_id.end()) continue;
    Drawn dr{&e, text::layout_label_lines(e.label, true, 0, nullptr, small, wrapping), gedges.size(),
             std::nullopt};
    GraphEdge g;
    g.source = s->second;
    g.target = t->second;
    g.label_width = dr.label.width > 0 ? dr.label.width + 12 : 0;
    g.label_height = dr.label.height > 0 ? dr.label.height + 4 : 0;
    if (g.source == g.target) {
      DrawNode& n = draw[g.source];
      n.loop_count++;
      n.loop_label_width = std::max(n.loop_label_width, g.label_width);
      n.loop_label_height += dr.label.height;
    } else {
      const bool src_composite = gnodes[g.source].is_cluster && ancestor_of(g.source, g.target);
      const bool tgt_composite =
          !src_composite && gnodes[g.target].is_cluster && ancestor_of(g.target, g.source);
      // Handles an edge between a composite and something inside it. The composite's end is moved
      // to a hidden, zero-sized node placed among the children, so that both ends of the layout
      // edge lie inside. Drawing later extends the route to the composite's border.
      if (src_composite || tgt_composite) {
        const std::size_t c = src_composite ? g.source : g.target;
        DrawNode proxy;
        proxy.kind = kHidden;
        // A proxy that starts an edge sorts ahead of its siblings other than start states, and one
        // that ends an edge sorts with the unused nodes at the back. This keeps it at the matching
        // end of the flow.
        proxy.first_use = src_composite ? -1 : kInf;
        proxy.has_parent = true;
        proxy.parent = c;
        proxy.vertical = draw[c].vertical;
        draw.push_back(std::move(proxy));
        GraphNode pg;
        pg.parent = fits31(c);
        pg.direction = 255;
        gnodes.push_back(pg);
        const std::size_t p = draw.size() - 1;
        (src_composite ? g.source : g.target) = p;
        dr.proxy = c;
      }
    }
    gedges.push_back(std::move(g));
    drawn.push_back(std::move(dr));
  }
  // 10. Self-loop room and wrappers.
  const std::size_t before_wrappers = draw.size();
  for (std::size_t i = 0; i < before_wrappers; ++i) {
    DrawNode& d = draw[i];
    GraphNode& g = gnodes[i];
    if (d.anchor) continue;
    const bool has_parent = d.has_parent;
    const std::int32_t parent = has_parent ? fits31(d.parent) : -1;
    double r = 0;
    if (d.loop_count > 0) {
      // This is the reach of the outermost loop and must agree with the 8 * k + 26 used when loops
      // are drawn. Two loops reach 34.
      const double s = static_cast<double>(d.loop_count - 1) * 8 + 26;
      if (d.vertical) {
        r = s + d.loop_label_width;
        if (!g.is_cluster) {
          // Grows the box on both sides although loops are drawn on one, so that the node stays
          // centred. With two loops and a label box 40 wide, r is 74 and the width grows by 148.
          // The drawn width in DrawNode does not change.
          g.width += 2 * r;
          g.height = std::max(g.height, d.loop_label_height);
        }
      } else {
        // A cubic curve whose two control points lie at distance s bulges out to three quarters of
        // s, so only that much is reserved, plus a gap of 4 and the stacked labels.
        r = 0.75 * s + 4 + d.loop_label_height;
        if (!g.is_cluster) {
          g.height += 2 * r;
          g.width = std::max(g.width, d.loop_label_width);
        }
      }
    }
    const bool cluster_loops = g.is_cluster && d.loop_count > 0;
    // A hidden container is put around the node in two cases: a cluster with loops, whose loop
    // room is given as padding of the wrapper, and a node with notes, which must stay next to
    // them. Its direction runs across the flow, so notes land beside the node and not before or
    // after it.
    if (cluster_loops || d.has_notes) {
      DrawNode w;
      w.kind = kHidden;
      // Takes over the node's place in the sibling order, which would otherwise be lost once the
      // node sits one level deeper.
      w.first_use = d.first_use;
      w.vertical = d.vertical;
      GraphNode wg;
      wg.is_cluster = 1;
      wg.direction = d.vertical ? layout::kLeftToRight : layout::kTopToBottom;
      wg.parent = parent;
      if (cluster_loops) {
        if (d.vertical)
          wg.pad_side = r;
        else
          wg.pad_bottom = wg.pad_top = r;
      }
      draw.push_back(std::move(w));
      gnodes.push_back(wg);
      // The references d and g may dangle after the two push_back calls above, so the node is
      // addressed by index again.
      gnodes[i].parent = fits31(draw.size() - 1);
    } else {
      gnodes[i].parent = parent;
    }
  }
  for (std::size_t i = 0; i < before_wrappers; ++i)
    if (draw[i].anchor) gnodes[i].parent = gnodes[*draw[i].anchor].parent;
  // Proxies keep their composite as parent.
  // 11. Sibling order: depth-first pre-order of the sorted children.
  const std::size_t total = draw.size();
  {
    std::vector<std::vector<std::size_t>> kids(total);
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < total; ++i) {
      const std::int32_t p = gnodes[i].parent;
      if (p >= 0 && static_cast<std::size_t>(p) < total && static_cast<std::size_t>(p) != i)
        kids[static_cast<std::size_t>(p)].push_back(i);
      else
        top.push_back(i);
    }
    // Start states come first, then nodes by first use. The index settles ties, which makes the
    // order the same on each run.
    auto before = [&](std::size_t a, std::size_t b) {
      const bool sa = draw[a].kind == kStartKind && draw[a].node,
                 sb = draw[b].kind == kStartKind && draw[b].node;
      if (sa != sb) return sa;
      if (draw[a].first_use != draw[b].first_use) return draw[a].first_use < draw[b].first_use;
      return a < b;
    };
    std::sort(top.begin(), top.end(), before);
    // Filled in reverse because the stack is popped from the back, so the first sibling comes out
    // first. The children below are pushed in reverse for the same reason.
    std::vector<std::size_t> stack(top.rbegin(), top.rend());
    std::vector<char> seen(total, 0);
    double seq = 0;
    while (!stack.empty()) {
      const std::size_t n = stack.back();
      stack.pop_back();
      if (seen[n]) continue;
      seen[n] = 1;
      gnodes[n].order_key = seq++;
      auto& k = kids[n];
      std::sort(k.begin(), k.end(), before);
      for (auto it = k.rbegin(); it != k.rend(); ++it) stack.push_back(*it);
    }
  }
  // 12. Layout.
  layout::layered::LayeredOptions lo;
  lo.edge_separation = 16;
  lo.label_shift = 7;
  lo.node_separation = node_spacing;
  lo.anchor_gap = 20;
  lo.layer_gap = rank_spacing;
  lo.zero_clearance = 0;
  lo.no_channels = 0;
  lo.channels = 0;
  // Positions, cluster sizes and route points read from here on are written into gnodes and gedges
  // by this call, and lay sees them because gnodes is a reference to its member. Parents and order
  // keys must be final before it.
  const auto size = layout::compound::compound_layout(gnodes, gedges, dir, lo);
  // An infinite or NaN size counts as zero, so the canvas still has a finite size made of the
  // padding.
  const double lw = std::isfinite(size.width) ? size.width : 0,
               lh = std::isfinite(size.height) ? size.height : 0;
  // 13. Canvas.
  const double canvas_w = std::ceil(2 * pad + lw), canvas_h = std::ceil(2 * pad + lh);
  // 14. Bend index.
  svg::RouteIndex bends;
  // Collects the inner route points, grouped by their row, and stores their x. Routes with fewer
  // than three points have none. The values stay unpadded, as the title placement expects.
  for (const GraphEdge& g : gedges)
    if (g.points.size() >= 9)
      for (std::size_t i = 3; i + 3 < g.points.size(); i += 3)
        bends[svg::route_row_key(g.points[i + 1])].push_back(g.points[i]);

  // ---- drawing ----
  StateDrawing result;
  std::string clusters, dividers, edges_layer, edge_labels, nodes_layer, notes_layer;
  std::vector<std::vector<std::size_t>> children(total);
  std::vector<std::size_t> top;
  for (std::size_t i = 0; i < total; ++i) {
    const std::int32_t p = gnodes[i].parent;
    if (p >= 0 && static_cast<std::size_t>(p) < total && static_cast<std::size_t>(p) != i)
      children[static_cast<std::size_t>(p)].push_back(i);
    else
      top.push_back(i);
  }
  write_region_dividers(lay, dividers, top, pad / 2, pad / 2, canvas_w - pad / 2, canvas_h - pad / 2);
  const std::string small_attr = " font-size=\"" + num(small) + "\"";
  // Lists parents before their children. Composites are appended to their layer in this order, so
  // an inner one is painted over the one around it.
  std::vector<std::size_t> order = top;
  for (std::size_t q = 0; q < order.size(); ++q)
    for (std::size_t c : children[order[q]]) order.push_back(c);
  for (std::size_t i : order) {
    const DrawNode& d = draw[i];
    // Regions show only through their dividers, and proxies and wrappers exist for the layout
    // alone.
    if (d.kind == kHidden || d.kind == kRegion || !d.node || !d.has_style) continue;
    const StateNode& n = *d.node;
    const GraphNode& g = gnodes[i];
    const double cx = g.x + pad, cy = g.y + pad, w = d.width, h = d.height;
    const std::string label_attrs = " class=\"orvane-label\"" + d.style.text_style;
    std::string content;
    switch (d.kind) {
      case kPlain:
        content = write_rect(" rx=\"" + num(std::min(h / 2, 10.0)) +
                                 "\" fill=\"var(--_s)\" stroke=\"var(--_b)\"" + d.style.shape_style,
                             -w / 2, -h / 2, w, h);
        content += svg::write_text_block(d.label, label_attrs, nullptr, 0, 0);
        break;
      case kTitled: {
        content = write_rect(" rx=\"" + num(std::min(h / 2, 10.0)) +
                                 "\" fill=\"var(--_s)\" stroke=\"var(--_b)\"" + d.style.shape_style,
                             -w / 2, -h / 2, w, h);
        const double t = d.label.height;
        content += "<path d=\"M" + num(-w / 2) + "," + num(16 - h / 2 + t) + "H" + num(w / 2) +
                   "\" fill=\"none\" stroke=\"var(--_b)\"" + d.style.fill_free_style + "/>";
        content += svg::write_text_block(d.label, label_attrs, nullptr, 0, 10 - h / 2 + t / 2);
        double y0 = 24 - h / 2 + t;
        for (const text::TextMetrics& m : d.description_lines) {
          content += svg::write_text_block(
              m, " class=\"orvane-state-description\"" + small_attr + d.style.text_style, nullptr, 0,
              y0 + m.height / 2);
          y0 += m.height;
        }
        break;
      }
      case kStartKind:
        content = "<circle r=\"7\" fill=\"var(--_l)\"" + d.style.shape_style + "/>";
        break;
      case kEndKind:
        content = "<circle r=\"8.5\" fill=\"var(--_bg)\" stroke=\"var(--_l)\"" + d.style.fill_free_style +
                  "/><circle r=\"5\" fill=\"var(--_l)\"" + d.style.shape_style + "/>";
        break;
      case kChoiceKind:
        content = "<polygon points=\"0," + num(-h / 2) + " " + num(w / 2) + ",0 0," + num(h / 2) + " " +
                  num(-w / 2) + ",0\" fill=\"var(--_s)\" stroke=\"var(--_b)\"" + d.style.shape_style + "/>";
        break;
      case kForkKind:
      case kJoinKind:
        content = write_rect(" rx=\"2\" fill=\"var(--_l)\"" + d.style.shape_style, -w / 2, -h / 2, w, h);
        break;
      case kNoteKind: {
        const double a = w / 2, b = h / 2;
        // The outline cuts 8 off the top right corner and the second path draws the fold. Minus
        // signs are written as literal text before a and b, which works because the padding makes
        // a at least 12 and b at least 8; a negative value would produce a double minus.
        content = "<path d=\"M-" + num(a) + ",-" + num(b) + "H" + num(a - 8) + "L" + num(a) + "," +
                  num(8 - b) + "V" + num(b) + "H-" + num(a) +
                  "Z\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"/><path d=\"M" + num(a - 8) + ",-" + num(b) +
                  "V" + num(8 - b) + "H" + num(a) + "\" fill=\"none\" stroke=\"var(--_b)\"/>";
        content += svg::write_text_block(
            d.label, " class=\"orvane-label\"" + small_attr + " fill=\"var(--_m)\"", nullptr, 0, 0);
        break;
      }
      case kComposite: {
        const double W = g.width, H = g.height, x0 = cx - W / 2, y0 = cy - H / 2, T = d.title_height;
        content = write_rect(" rx=\"10\" fill=\"var(--_a)\"" + std::string(svg::group_fill_opacity(d.style)) +
                                 " stroke=\"var(--_b)\"" + d.style.shape_style,
                             x0, y0, W, H);
        if (T > 0)
          content += "<path d=\"M" + num(x0) + "," + num(y0 + T) + "H" + num(x0 + W) +
                     "\" fill=\"none\" stroke=\"var(--_b)\"" + d.style.fill_free_style + "/>";
        // Title: centred unless an edge bend on the top border is close.
        const double lwh = d.label.width / 2;
        // The title is placed in unpadded coordinates, to compare with the bend index, and the
        // padding is added when the text is written.
        double tx = g.x;
        auto row = bends.find(svg::route_row_key(g.y - g.height / 2));
        if (row != bends.end() && lwh != 0) {
          const double left = g.x - W / 2, right = g.x + W / 2;
          // Gives the gap between the title's edge and the nearest bend within the composite's
          // width. A negative result means a bend falls inside the text. With a half width of 30
          // and a bend 40 from the centre the gap is 10, so the title can stay centred.
          auto clearance = [&](double p) {
            double best = kInf;
            for (double v : row->second)
              if (v > left && v < right) best = std::min(best, std::fabs(v - p) - lwh);
            return best;
          };
          const double c = g.x, l = left + 16 + lwh, r = right - 16 - lwh;
          const double cc = clearance(c), cl = clearance(l), cr = clearance(r);
          if (cc >= 6)
            tx = c;
          else if (cl >= 6)
            tx = l;
          else if (cr >= 6)
            tx = r;
          else {
            // No place has a gap of 6, so the roomiest one is taken, and a side must win by more
            // than half a unit. With gaps of 2 at the centre, 4 left and 4.3 right, left beats 2.5
            // but right does not beat 4.5, so the title goes left. An overlapping centre counts as
            // -1 however deep the overlap is.
            const double s = cc > -0.5 ? cc : -1;
            double chosen = s;
            tx = c;
            if (cl > s + 0.5) {
              tx = l;
              chosen = cl;
            }
            if (cr > chosen + 0.5) tx = r;
          }
        }
        // The title stands on its composite's fill over those around it: a
        // plain composite inside an author's fill reads on that blend.
        std::vector<const svg::ElementStyle*> chain;
        // Runs from this composite outwards along the DrawNode parents, which skip the wrappers
        // because those are linked only through gnodes. The step count bounds the walk.
        for (std::size_t cur = i, steps = 0; steps < draw.size(); ++steps) {
          if (draw[cur].kind == kComposite) chain.push_back(&draw[cur].style);
          if (!draw[cur].has_parent) break;
          cur = draw[cur].parent;
        }
        // The colour underneath matters only when the style sets no text colour of its own.
        const std::optional<std::string> under =
            d.style.text_colour ? std::nullopt : svg::colour_under_group_title(chain);
        content += svg::write_text_block(
            d.label, " class=\"orvane-cluster-label\"" + svg::group_title_style_over(d.style, under, ""),
            nullptr, tx + pad, y0 + T / 2);
        // The area starts below the title band, so vertical dividers do not run through the title.
        write_region_dividers(lay, dividers, children[i], x0, y0 + T, x0 + W, y0 + H);
        break;
      }
      default:
        break;
    }
    if (auto li = model.link_index.find(n.id); li != model.link_index.end()) {
      const StateLink& link = model.links[li->second];
      const std::string tip = text::decoded(trim_double_quotes(link.tooltip));
      // The title element is put in before the link is wrapped around the content, so it ends up
      // inside the link together with the shape.
      if (!tip.empty()) content = "<title>" + svg::escape_xml_text(tip) + "</title>" + content;
      // Entities are decoded first, so that sanitizing works on the characters they stand for and
      // not on their encoded form.
      const std::string url = text::sanitize_url(text::decoded(trim_double_quotes(link.url)));
      content = text::write_link_attributes(content, url, n.id, result.links, policy, " target=\"_blank\"");
    }
    // Indexed by DrawKind, so the order must match the enum. The two empty entries belong to
    // kHidden and kRegion, which are skipped before this point.
    static constexpr std::string_view kClassText[] = {"orvane-node orvane-state-choice",
                                                      "orvane-cluster orvane-state-composite",
                                                      "orvane-node orvane-state",
                                                      "orvane-node orvane-state-end",
                                                      "orvane-node orvane-state-fork",
                                                      "",
                                                      "orvane-node orvane-state-join",
                                                      "orvane-note",
                                                      "",
                                                      "orvane-node orvane-state-start",
                                                      "orvane-node orvane-state"};
    std::string group = "<g class=\"" + std::string(kClassText[d.kind]) + remove_state_words(n.css_classes) +
                        "\" data-id=\"" + svg::write_label_text(n.id) + "\"";
    // Most shapes are drawn around the origin and moved into place here. Composites already use
    // absolute coordinates, so a transform would shift them twice.
    if (d.kind != kComposite) group += " transform=\"translate(" + num(cx) + "," + num(cy) + ")\"";
    group += ">" + content + "</g>";
    (d.kind == kNoteKind ? notes_layer : d.kind == kComposite ? clusters : nodes_layer) += group;
  }

  // ---- transitions ----
  std::map<std::uint64_t, double> clearances;
  for (const Drawn& dr : drawn) {
    const GraphEdge& g = gedges[dr.layout_edge];
    if (g.source == g.target || g.points.size() < 6 || (dr.edge->pattern && *dr.edge->pattern == "dashed"))
      continue;
    const std::size_t l = g.points.size() - 3;
    const int side = box_side(gnodes[g.target], g.points[l], g.points[l + 1]);
    if (side >= 0) flowchart::marker_inset(clearances, g.target, side, "arrow_point");
  }
  auto clearance_at = [&](std::size_t node, double px, double py) {
    const int side = box_side(gnodes[node], px, py);
    if (side < 0) return 0.0;
    // The key packs node and side into one number, so node 5 on its bottom side is 22. It has to
    // match the keys that marker_inset stores.
    auto it = clearances.find(4 * static_cast<std::uint64_t>(node) + static_cast<std::uint64_t>(side));
    return it == clearances.end() ? 0.0 : it->second;
  };
  for (const Drawn& dr : drawn) {
    GraphEdge& g = gedges[dr.layout_edge];
    const bool note_link = dr.edge->pattern && *dr.edge->pattern == "dashed";
    const std::string_view marker = note_link ? "none" : "arrow_point";
    const double mlen = note_link ? 0 : 7;
    std::string path;
    svg::Vec2 tip{}, tdir{};
    double lx = g.label_x, ly = g.label_y;
    if (g.source != g.target) {
      std::vector<double> pts = g.points;
      if (pts.size() < 6) continue;
      // Both clearances are looked up before the padding is added and before the ends are snapped,
      // because box_side compares against the unpadded layout box.
      const double sc = clearance_at(g.source, pts[0], pts[1]);
      const double ec = clearance_at(g.target, pts[pts.size() - 3], pts[pts.size() - 2]);
      for (std::size_t i = 0; i + 1 < pts.size(); i += 3) {
        pts[i] += pad;
        pts[i + 1] += pad;
      }
      snap_edge_end(lay, pts, 0, g.source);
      snap_edge_end(lay, pts, pts.size() - 3, g.target);
      // Extends the route from the hidden proxy to the border of its composite. This comes after
      // snapping, because it adds a point and so changes which one is first or last.
      if (dr.proxy && *dr.proxy < gnodes.size()) {
        const GraphNode& c = gnodes[*dr.proxy];
        const bool front = draw[g.source].kind == kHidden && !draw[g.source].node;
        const layout::LayoutDirection d = c.direction;
        // Chooses the left or top border when true and the right or bottom one otherwise.
        // Direction codes 1 and 2 are handled as horizontal here and 0 and 3 as vertical. An edge
        // that starts at the composite leaves from the side where the flow begins, and one that
        // ends there arrives at the side where the flow ends.
        const bool near = ((d == 1 || d == 3) && front) || ((d == 0 || d == 2) && !front);
        std::array<double, 3> p{};
        if (d == 1 || d == 2) {
          p[0] = c.x + pad + (near ? -c.width / 2 : c.width / 2);
          p[1] = front ? pts[1] : pts[pts.size() - 2];
          p[2] = 1;
        } else {
          p[0] = front ? pts[0] : pts[pts.size() - 3];
          // On the top border the point lies at the lower edge of the title band, so that the line
          // does not cross the title.
          p[1] = near ? c.y + pad - c.height / 2 + draw[*dr.proxy].title_height : c.y + pad + c.height / 2;
          p[2] = 0;
        }
        pts.insert(front ? pts.begin() : pts.end(), p.begin(), p.end());
      }
      const svg::EdgePath ep = svg::write_edge_path(pts, std::nullopt, 0, mlen, sc, ec);
      path = ep.d;
      tip = ep.end_point;
      tdir = ep.end_direction;
      lx += pad;
      ly += pad;
    } else {
      DrawNode& n = draw[g.source];
      const double k = n.loops_drawn++;
      const GraphNode& gn = gnodes[g.source];
      // Uses the drawn size for ordinary nodes, since their layout box was widened for these very
      // loops. Clusters were not widened and carry their size in the GraphNode.
      const double sw = gn.is_cluster ? gn.width : n.width, sh = gn.is_cluster ? gn.height : n.height;
      const double D = n.vertical ? sw : sh, L = n.vertical ? sh : sw;
      // Each further loop on a node starts 6 farther from the middle and reaches 8 farther out, so
      // loops nest without touching: the first uses 8 and 26, the second 14 and 34. On a short
      // side the offset is held within the side, but not below 2.
      const double a = std::max(std::min(L / 2 - 4, 6 * k + 8), 2.0), e = 8 * k + 26;
      double q = std::hypot(e, a);
      if (q == 0) q = 1;
      const double d = D / 2, cx = gn.x + pad, cy = gn.y + pad;
      if (n.vertical) {
        // The loop leaves above the middle of the right side and returns below it. The curve stops
        // mlen short of the tip, along the line to the second control point, which leaves room for
        // the arrowhead. For the first loop that is about 6.7 to the right of the tip and 2.1
        // below it.
        path = "M" + num(cx + d) + "," + num(cy - a) + "C" + num(cx + d + e) + "," + num(cy - 2 * a) + " " +
               num(cx + d + e) + "," + num(cy + 2 * a) + " " + num(cx + d + e * mlen / q) + "," +
               num(cy + a + a * mlen / q);
        tip = {cx + d, cy + a};
        tdir = {-e / q, -a / q};
      } else {
        path = "M" + num(cx + a) + "," + num(cy + d) + "C" + num(cx + 2 * a) + "," + num(cy + d + e) + " " +
               num(cx - 2 * a) + "," + num(cy + d + e) + " " + num(cx - a - a * mlen / q) + "," +
               num(cy + d + e * mlen / q);
        tip = {cx - a, cy + d};
        tdir = {a / q, -e / q};
      }
      const double c = n.loop_count;
      // Measured with the full loop count and not with k, so that the labels of all loops line up
      // outside the outermost one.
      const double E = std::max(c - 1, 0.0) * 8 + 26, h = dr.label.height, o = n.loop_label_offset;
      n.loop_label_offset += h;
      if (n.vertical) {
        lx = gn.x + d + E + 4 + g.label_width / 2 + pad;
        // Centres the stack of labels on the node. Two labels 17 high get their centres at 8.5
        // above and 8.5 below the middle.
        ly = gn.y - n.loop_label_height / 2 + o + h / 2 + pad;
      } else {
        lx = gn.x + pad;
        ly = gn.y + d + 0.75 * E + 4 + o + h / 2 + pad;
      }
    }
    edges_layer += note_link ? "<g class=\"orvane-edge orvane-note-edge\" stroke=\"var(--_b)\" "
                               "stroke-dasharray=\"3 4\" data-id=\""
                             : "<g class=\"orvane-edge orvane-transition\" data-id=\"";
    edges_layer += svg::write_label_text(dr.edge->id) + "\"><path d=\"" + path + "\"/>";
    if (!note_link) edges_layer += svg::write_marker(marker, "var(--_l)", tip.x, tip.y, tdir.x, tdir.y);
    edges_layer += "</g>";
    if (dr.label.width > 0) edge_labels += svg::write_edge_label(dr.edge->id, dr.label, "", lx, ly);
  }

  // ---- assembly ----
  std::string body;
  // Later groups are painted over earlier ones, so composites lie at the bottom, lines run above
  // them, and nodes followed by notes cover the line ends. Empty layers are left out, but the node
  // group is written even when it is empty.
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!dividers.empty())
    body += "<g class=\"orvane-dividers\" stroke-dasharray=\"4 4\" fill=\"none\" stroke=\"var(--_b)\">" +
            dividers + "</g>";
  if (!edges_layer.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" +
            edges_layer + "</g>";
  if (!edge_labels.empty())
    body += "<g class=\"orvane-edge-labels\"" + small_attr + ">" + edge_labels + "</g>";
  body += "<g class=\"orvane-nodes\">" + nodes_layer + notes_layer + "</g>";
  double width = canvas_w, height = canvas_h;
  if (model.title) {
    // The body is moved in and comes back as t.svg. The size must be taken from the result too,
    // since the document and the caller both use it.
    svg::TitledBox t = svg::write_title_text(*model.title, font_size, pad, std::move(body), width, height);
    body = std::move(t.svg);
    width = t.width;
    height = t.height;
  }
  // Turns the optional text into a view without copying, which holds because the model outlives
  // the call below.
  auto view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  result.svg = svg::write_svg_document("state", options, view(model.acc_title), view(model.acc_descr), body,
                                       width, height, font_size);
  result.width = width;
  result.height = height;
  return result;
}

// Parsing is the one step here that returns an error. Once the model exists, the result is a
// drawing plus issues for the links gathered in it.
CompileResult compile_state(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy& policy) {
  StateModel model;
  // Set before parsing, so the parser receives a model that already carries the front matter
  // title. An empty title is treated as absent.
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) model.title = *ctx.front_matter_title;
  if (auto r = parse_state_source(ctx.source, model); !r) return std::unexpected(std::move(r.error()));
  const std::string direction = diagram_direction(model);
  // The callback may run with either flag. Each run builds its own StateDrawing, so links
  // collected in a discarded attempt do not reach the output.
  StateDrawing drawing = layout::render_with_direction_retry(
      std::optional<std::string_view>(direction), options,
      [&](bool vertical) { return render_state_model(model, ctx.config, options, policy, vertical); });
  DiagramOutput out;
  out.svg = std::move(drawing.svg);
  out.kind = "state";
  out.width = drawing.width;
  out.height = drawing.height;
  for (auto& l : drawing.links)
    out.issues.push_back(
        {std::move(l.url), std::move(l.companion), l.flag ? std::uint8_t{1} : std::uint8_t{0}});
  return out;
}

}  // namespace orvane::diagrams::state
