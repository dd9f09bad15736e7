/*
 * Measures each grammar rule as a tree of boxes, then writes the rules one below the other as SVG.
 * compile_railroad picks the notation from the header keyword, has the source parsed and renders
 * at natural width, then once more in narrow mode if the result exceeds max_width. For each rule a
 * Measure builds boxes from the leaves up, and draw_railroad_box walks them from the root down,
 * appending to the strings in Texts. Boxes hold sizes but no positions, so drawing works out the
 * offsets again, and its formulas have to agree with those used for measuring. A rule must be
 * measured completely before any of it is drawn.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/railroad/railroad.h"
#include "svg/document.h"
#include "svg/output.h"
#include "text/entities.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::railroad {
namespace {

// Budget of a node that has no entry in Measure::budgets. Outside narrow mode no budgets are
// assigned, so sequences stay on one row.
constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// These do not map one to one to NodeTag. A Sequence becomes a RowBox or a StackBox; a Repeat
// becomes its bare child, a LoopBox, or a LoopBox inside an OptionalBox.
enum class BoxKind : std::uint8_t {
  ChoiceBox = 0,
  OptionalBox = 1,
  StackBox = 2,
  LoopBox = 3,
  NonterminalBox = 4,
  RowBox = 5,
  SpecialBox = 6,
  TerminalBox = 7
};

// Size of one piece of the drawing, relative to the point where the main line enters at its left
// edge. The line leaves at the same height, width further right, which is what lets boxes be
// joined without knowing their kind.
struct RailroadBox {
  // Unprocessed nonterminal name for data-id; the visible text is in label.
  std::string name;
  // Indices into Measure::boxes, not into the diagram's nodes.
  std::vector<std::uint32_t> children;
  std::string label;
  double down = 0;
  // Distance from the main line to the second track: the bypass above an OptionalBox or the return
  // below a LoopBox. Stays 0 for the other kinds.
  double offset = 0;
  double up = 0;
  double width = 0;
  BoxKind kind = BoxKind::RowBox;
};

struct RailroadSettings {
  double arc_radius = 10;
  double horizontal_separation = 16;
  double box_height = 0;
  double padding = 12;
  double vertical_separation = 10;
  double font_size = 14;
};

struct Setup {
  RailroadSettings s;
  double diagram_font = 16;
  // Font size of the rule names. It equals diagram_font unless the railroad section sets a
  // fontSize other than 0.
  double document_font = 16;
  double rule_line_height = 24;
  double marker_radius = 4;
  // A whole attribute with its leading space, or empty when no positive strokeWidth is set, so it
  // can be appended inside a tag as it is.
  std::string stroke_attr;
  double page_padding = 8;
};

// Reads a non-negative number and limits it to cap. A missing key, another type, NaN or a negative
// number gives nullopt, so callers fall back to their default; 0 is returned as a real value.
std::optional<double> setting(const util::ConfigValue* sec, std::string_view key, double cap) {
  if (!sec) return std::nullopt;
  const util::ConfigValue* v = sec->find(key);
  if (!v || !v->is_number() || std::isnan(v->number) || v->number < 0) return std::nullopt;
  return std::min(v->number, cap);
}

Setup read_setup(const util::ConfigValue& config, const DiagramOptions& options, bool narrow) {
  Setup u;
  const util::ConfigValue* sec = config.is_object() ? chart::section(config, "railroad") : nullptr;
  u.diagram_font = options.font_size.value_or(16);
  const auto fs = setting(sec, "fontSize", 200);
  // A fontSize of 0 counts as not set. Without an own size the labels get 0.875 of the diagram
  // font, so 16 gives 14.
  const bool own_font = fs && *fs != 0;
  u.s.font_size = own_font ? *fs : chart::round_half_up(u.diagram_font * 0.875);
  u.document_font = own_font ? *fs : u.diagram_font;
  const auto padding = setting(sec, "padding", 200);
  const double line_height = chart::round_half_up(u.s.font_size * 1.5);
  u.rule_line_height = chart::round_half_up(u.document_font * 1.5);
  u.s.arc_radius = setting(sec, "arcRadius", 200).value_or(10);
  // Narrow mode only lowers the radius and separation; smaller configured values are kept.
  if (narrow) u.s.arc_radius = std::min(u.s.arc_radius, 6.0);
  u.s.horizontal_separation = setting(sec, "horizontalSeparation", 500).value_or(16);
  if (narrow) u.s.horizontal_separation = std::min(u.s.horizontal_separation, 12.0);
  // Rounded up to an even number so that half the height is whole. With font size 14 the line
  // height is 21, and without a configured padding the height is 21 + 9 = 30. A configured padding
  // of 12 gives 21 + 24 = 45, raised to 46, so setting the default value explicitly still changes
  // the height.
  u.s.box_height = 2 * std::ceil((line_height + (padding ? 2 * *padding : 9)) / 2);
  u.s.padding = padding.value_or(12);
  u.s.vertical_separation = setting(sec, "verticalSeparation", 500).value_or(10);
  u.marker_radius = setting(sec, "markerRadius", 50).value_or(4);
  // Has to come after markerRadius is read, because a showMarkers of false overrides it. Radius 0
  // also removes the space kept for the circles.
  if (sec)
    if (const util::ConfigValue* m = sec->find("showMarkers");
        m && util::config_value_eq(*m, util::ConfigValue::make_bool(false)))
      u.marker_radius = 0;
  if (const auto sw = setting(sec, "strokeWidth", 20); sw && *sw > 0) {
    u.stroke_attr = " stroke-width=\"";
    svg::write_number(u.stroke_attr, *sw);
    u.stroke_attr += '"';
  }
  u.page_padding = options.padding.value_or(8);
  return u;
}

// Text under a repeat's return track. An unbounded repeat from 0 or 1 needs no text; 3 to
// unbounded gives "≥3", 3 to 3 gives "3×", 0 to 4 gives "≤4" and 2 to 5 gives "2–5".
std::string count_label(double min, double max) {
  auto n = [](double v) { return std::isfinite(v) ? util::js_number_string(v) : std::string("∞"); };
  if (!std::isfinite(max)) {
    if (min <= 1) return "";
    if (!std::isfinite(min)) return n(min) + "×";
    return "≥" + n(min);
  }
  if (min == max) return n(min) + "×";
  if (min == 0) return "≤" + n(max);
  return n(min) + "–" + n(max);
}

// Builds the boxes of one rule. It keeps references to the diagram and the settings, so both must
// outlive it. Boxes are only appended, which keeps indices valid, but a reference obtained from
// box() can dangle after the next push.
struct Measure {
  const RailroadDiagram& diagram;
  const RailroadSettings& s;
  std::vector<RailroadBox> boxes;
  std::vector<std::pair<std::uint32_t, double>> budgets;  // sorted by node

  std::uint32_t push(RailroadBox b) {
    boxes.push_back(std::move(b));
    return static_cast<std::uint32_t>(boxes.size() - 1);
  }
  // An index out of range yields an empty box of size 0, so callers may pass the -1 that stands
  // for a missing child.
  const RailroadBox& box(std::uint32_t i) const {
    static const RailroadBox empty;
    return i < boxes.size() ? boxes[i] : empty;
  }
  // If a node was reached more than once, lower_bound finds its first entry, which the stable sort
  // in assign_budgets leaves as the one queued earliest.
  double budget_of(std::uint32_t node) const {
    auto it = std::lower_bound(budgets.begin(), budgets.end(), node,
                               [](const auto& p, std::uint32_t n) { return p.first < n; });
    return it != budgets.end() && it->first == node ? it->second : kUnlimited;
  }

  // Puts a bypass over a child. The child stays on the main line, with 2 * r on each side for the
  // arcs that leave and rejoin it.
  std::uint32_t make_optional_box(std::uint32_t child) {
    const RailroadBox c = box(child);
    RailroadBox b;
    b.kind = BoxKind::OptionalBox;
    b.children = {child};
    // The bypass clears the child by the vertical separation, but rises at least 2 * r because two
    // arcs of height r are stacked on each side. A child with up 15, separation 10 and radius 10
    // gives max(25, 20) = 25.
    b.offset = std::max(c.up + s.vertical_separation, 2 * s.arc_radius);
    b.up = b.offset;
    b.down = c.down;
    b.width = c.width + 4 * s.arc_radius;
    return push(std::move(b));
  }

  // Lines the children up on one main line, so the heights are maxima and the widths add up.
  // Widths 50 and 30 with separation 16 give 96; an empty list gives a box of size 0.
  std::uint32_t row_box(const std::vector<std::uint32_t>& kids) {
    RailroadBox b;
    b.kind = BoxKind::RowBox;
    b.children = kids;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const RailroadBox& c = box(kids[i]);
      b.width += c.width + (i ? s.horizontal_separation : 0);
      b.up = std::max(b.up, c.up);
      b.down = std::max(b.down, c.down);
    }
    return push(std::move(b));
  }

  // Turns one node into a box and returns its index. kids holds the boxes of the node's children,
  // already measured and in source order, so measure_rule must call this after the children. An
  // unknown node becomes an empty box.
  std::uint32_t measure_railroad_node(std::uint32_t index, const std::vector<std::uint32_t>& kids) {
    if (index >= diagram.nodes.size()) return push(RailroadBox{});
    const RailroadNode& n = diagram.nodes[index];
    const double r = s.arc_radius;
    auto first = [&]() -> std::uint32_t { return kids.empty() ? static_cast<std::uint32_t>(-1) : kids[0]; };
    switch (n.tag) {
      case NodeTag::Terminal:
      case NodeTag::Nonterminal:
      case NodeTag::Special: {
        RailroadBox b;
        std::string label = railroad_label_text(n.text);
        // The marks are part of the label so that they count in the width. draw_leaf relies on
        // exactly these two characters at each end when it splits them off again.
        if (n.tag == NodeTag::Special) label = "? " + label + " ?";
        // A terminal made only of spaces would look like an empty box, so each space is shown as a
        // visible mark. An empty terminal stays empty.
        if (n.tag == NodeTag::Terminal && !label.empty() &&
            label.find_first_not_of(' ') == std::string::npos) {
          const std::size_t k = label.size();
          label.clear();
          for (std::size_t i = 0; i < k; ++i) label += "␣";
        }
        b.kind = n.tag == NodeTag::Terminal      ? BoxKind::TerminalBox
                 : n.tag == NodeTag::Nonterminal ? BoxKind::NonterminalBox
                                                 : BoxKind::SpecialBox;
        if (n.tag == NodeTag::Nonterminal) b.name = n.text;
        const double tw = text::measure_text_width(label, s.font_size).width;
        // Rounded up to an even width so that the centre, where the text is anchored, is a whole
        // distance from the edge: text width 25 and padding 12 give 49, raised to 50. The box is
        // never narrower than it is high.
        b.width = std::max(2 * std::ceil((tw + 2 * s.padding) / 2), s.box_height);
        b.up = b.down = s.box_height / 2;
        b.label = std::move(label);
        return push(std::move(b));
      }
      case NodeTag::Sequence: {
        double total = 0;
        for (std::size_t i = 0; i < kids.size(); ++i)
          total += box(kids[i]).width + (i ? s.horizontal_separation : 0);
        const double budget = budget_of(index);
        // Past this point there are at least two children, since an empty sequence has total 0 and
        // fits every budget. That is why rows.back() below always exists.
        if (kids.size() == 1 || budget >= total) return row_box(kids);
        // A stack spends 6 * r of its width on the connecting tracks, so its rows get what is
        // left, but no less than 40.
        const double row_budget = std::max(budget - 6 * r, 40.0);
        std::vector<std::uint32_t> rows, current;
        double width = 0;
        for (std::uint32_t k : kids) {
          const double w = box(k).width;
          // Greedy filling: a child joins the current row if it still fits with its gap. The first
          // child of a row is taken whatever its width, so an oversized one gets a row to itself
          // and overruns the budget.
          if (current.empty() || width + s.horizontal_separation + w <= row_budget) {
            width += (current.empty() ? 0 : s.horizontal_separation) + w;
            current.push_back(k);
            continue;
          }
          rows.push_back(row_box(current));
          current = {k};
          width = w;
        }
        rows.push_back(row_box(current));
        if (rows.size() == 1) return rows[0];
        RailroadBox b;
        b.kind = BoxKind::StackBox;
        // draw_railroad_box repeats this gap, and the return track runs through its middle.
        const double gap = std::max(s.vertical_separation, 2 * r);
        double widest = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const RailroadBox& row = box(rows[i]);
          widest = std::max(widest, row.width);
          // Distance from the first row's line to this row's line. Two rows with up and down 15
          // and gap 20 give 15 + 20 + 15 = 50, and the last row's own 15 makes down 65.
          if (i > 0) b.down += box(rows[i - 1]).down + gap + row.up;
        }
        b.down += box(rows.back()).down;
        b.up = box(rows[0]).up;
        // 2 * r lies left of the rows and 4 * r right of them: the wrap to the next row turns at 2
        // * r from the right edge and the way back up to the main line runs at r from it.
        b.width = widest + 6 * r;
        b.children = std::move(rows);
        return push(std::move(b));
      }
      case NodeTag::Choice: {
        RailroadBox b;
        b.kind = BoxKind::ChoiceBox;
        b.children = kids;
        b.width = 4 * r;
        if (kids.empty()) return push(std::move(b));
        double widest = 0, o = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
          const RailroadBox& c = box(kids[i]);
          widest = std::max(widest, c.width);
          // o is the line of branch i below the main line. The first branch sits on the main line;
          // the others need at least 2 * r for the two arcs on each side. Three branches with up
          // and down 15 and separation 10 lie at 0, 40 and 80, which makes down 95.
          if (i > 0) o = std::max(o + box(kids[i - 1]).down + s.vertical_separation + c.up, 2 * r);
        }
        b.width = widest + 4 * r;
        b.up = box(kids[0]).up;
        b.down = o + box(kids.back()).down;
        return push(std::move(b));
      }
      case NodeTag::Optional:
        return make_optional_box(kids.empty() ? push(RailroadBox{}) : first());
      case NodeTag::Repeat: {
        const std::uint32_t child = kids.empty() ? push(RailroadBox{}) : first();
        // Exactly once is the same as the child alone, so no loop is drawn.
        if (n.min == 1 && n.max == 1) return child;
        const RailroadBox c = box(child);
        RailroadBox b;
        b.kind = BoxKind::LoopBox;
        b.children = {child};
        b.label = count_label(n.min, n.max);
        // The return track follows the same rule as the bypass in make_optional_box, but below the
        // child.
        b.offset = std::max(c.down + s.vertical_separation, 2 * r);
        const double label_w =
            b.label.empty() ? 0 : 2 * std::ceil(text::measure_text_width(b.label, 12).width / 2);
        b.width = std::max(c.width, label_w) + 2 * r;
        b.up = c.up;
        // The 18 makes room for the count, whose baseline is drawn 15 below the return track.
        // Without a count, 4.5 covers the lower half of the arrow, which reaches 3.5 below the
        // track.
        b.down = b.offset + (b.label.empty() ? 4.5 : 18);
        const std::uint32_t loop = push(std::move(b));
        // The loop by itself always passes the child once, so a minimum of 0 adds a bypass around
        // it.
        return n.min == 0 ? make_optional_box(loop) : loop;
      }
    }
    return push(RailroadBox{});
  }

  // Budgets flow from the root to the children, breadth first.
  void assign_budgets(std::uint32_t root, double budget) {
    // The queue grows while it is read, so it is indexed and each entry is copied out; a reference
    // would dangle after emplace_back.
    budgets.clear();
    std::vector<std::pair<std::uint32_t, double>> queue{{root, budget}};
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const auto [node, b] = queue[q];
      budgets.emplace_back(node, b);
      if (node >= diagram.nodes.size()) continue;
      const RailroadNode& n = diagram.nodes[node];
      const double r = s.arc_radius;
      // Width the node itself uses up, matching measure_railroad_node: 4 * r for the sides of a
      // choice or optional, 2 * r for a loop, and 6 * r for a loop inside an optional. A sequence
      // gives up its stack margin even if it ends up on one row. With radius 6, a sequence with
      // budget 263 passes on 263 - 36 = 227.
      double d = 0;
      switch (n.tag) {
        case NodeTag::Choice:
        case NodeTag::Optional:
          d = 4 * r;
          break;
        case NodeTag::Sequence:
          d = 6 * r;
          break;
        case NodeTag::Repeat:
          d = n.min == 0 ? 6 * r : 2 * r;
          break;
        default:
          continue;
      }
      // A child index that is not smaller is skipped, as in measure_rule, so the queue always
      // ends. The floor of 40 keeps deep nesting from driving budgets to zero or below.
      for (std::uint32_t c : n.children)
        if (c < node) queue.emplace_back(c, std::max(b - d, 40.0));
    }
    // budget_of needs the entries ordered by node.
    std::stable_sort(budgets.begin(), budgets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  // Post-order over the rule's nodes with an explicit stack. Children always
  // have smaller indices than their parents, which bounds the walk.
  std::uint32_t measure_rule(std::uint32_t root) {
    struct Visit {
      std::uint32_t node;
      std::size_t next;
      std::vector<std::uint32_t> boxes;
    };
    std::vector<Visit> stack;
    stack.push_back(Visit{root, 0, {}});
    std::uint32_t result = 0;
    while (!stack.empty()) {
      // v dangles once the stack is pushed to or popped. The push below is therefore followed by
      // continue, and the boxes and node index are moved or copied out before pop_back.
      Visit& v = stack.back();
      const bool known = v.node < diagram.nodes.size();
      static const std::vector<std::uint32_t> none;
      const std::vector<std::uint32_t>& kids = known ? diagram.nodes[v.node].children : none;
      // Leaves are measured at once, whatever their children list holds.
      const bool leaf = !known || diagram.nodes[v.node].tag == NodeTag::Terminal ||
                        diagram.nodes[v.node].tag == NodeTag::Nonterminal ||
                        diagram.nodes[v.node].tag == NodeTag::Special;
      if (!leaf && v.next < kids.size()) {
        const std::uint32_t c = kids[v.next++];
        // An empty box takes the place of the refused child, so the remaining children keep their
        // positions.
        if (c >= v.node) {
          v.boxes.push_back(push(RailroadBox{}));
          continue;
        }
        stack.push_back(Visit{c, 0, {}});
        continue;
      }
      std::vector<std::uint32_t> boxes = std::move(v.boxes);
      const std::uint32_t node = v.node;
      stack.pop_back();
      const std::uint32_t b = measure_railroad_node(node, boxes);
      if (stack.empty())
        result = b;
      else
        stack.back().boxes.push_back(b);
    }
    return result;
  }
};

// Output of one rule, kept in three strings because it is painted in layers. track and markers are
// path data for one path each, while nodes holds finished elements that are added last and so
// cover the track.
struct Texts {
  std::string markers;
  std::string nodes;
  std::string track;
};

// Quarter turns as relative path commands, built once per drawing. Each begins at the current pen
// position. Most names give the heading before and after the turn, but left_up is entered going up
// and left going left, as the end of a loop needs.
struct Arcs {
  std::string right_up, right_down_cw, left_down, left_up, up_right, down_right;
};

// xs and ys are the signs of the displacement; a sweep of 1 turns clockwise on screen. Radius 10
// with sweep 0, 1 and -1 yields an arc from the pen to 10 right and 10 up.
std::string arc_command(double r, int sweep, int xs, int ys) {
  std::string a = "a";
  svg::write_number(a, r);
  a += ',';
  svg::write_number(a, r);
  a += " 0 0 ";
  a += sweep ? '1' : '0';
  a += ' ';
  svg::write_number(a, xs * r);
  a += ',';
  svg::write_number(a, ys * r);
  return a;
}

void num(std::string& out, double v) { svg::write_number(out, v); }
void move_to(std::string& out, double x, double y) {
  out += 'M';
  num(out, x);
  out += ',';
  num(out, y);
}

// Adds nothing for an empty, reversed or NaN span, so callers need not check whether a gap exists.
void track_segment(std::string& track, double x1, double y, double x2) {
  if (!(x2 > x1)) return;
  move_to(track, x1, y);
  track += 'H';
  num(track, x2);
}

// Values shared by all leaf boxes of a drawing. stroke_attr only views the string in Setup, which
// must stay alive while drawing.
struct Leaf {
  std::string_view stroke_attr;
  double half_height;
  double height;
  double baseline;  // 0.35 × font size
};

// x is the left edge and y the main line, which runs through the middle of the box. The text has
// no font size or anchor of its own and takes both from the group that render_railroad puts around
// the rules.
void draw_leaf(Texts& t, const RailroadBox& b, const Leaf& leaf, double x, double y) {
  std::string& o = t.nodes;
  const std::string_view text = b.label;
  // The nonterminal tag is left open inside data-id; the next step writes the name and closes it.
  // Rule groups write their data-id from the rule name in the same way, so a reference and its
  // rule carry matching values.
  o += b.kind == BoxKind::TerminalBox  ? "<g class=\"orvane-node orvane-terminal\">"
       : b.kind == BoxKind::SpecialBox ? "<g class=\"orvane-node orvane-special\">"
                                       : "<g class=\"orvane-node orvane-nonterminal\" data-id=\"";
  if (b.kind == BoxKind::NonterminalBox) {
    o += svg::write_label_text(b.name);
    o += "\">";
  }
  o += "<rect x=\"";
  num(o, x);
  o += "\" y=\"";
  num(o, y - leaf.half_height);
  o += "\" width=\"";
  num(o, b.width);
  o += "\" height=\"";
  num(o, leaf.height);
  o += '"';
  if (b.kind == BoxKind::TerminalBox) {
    o += " rx=\"";
    num(o, leaf.half_height);
    o += "\" fill=\"var(--_s)\" stroke=\"var(--_b)\"";
  } else {
    o += " rx=\"var(--orvane-radius,0)\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"";
    if (b.kind == BoxKind::SpecialBox) o += " stroke-dasharray=\"4 3\"";
  }
  o += leaf.stroke_attr;
  o += "/><text x=\"";
  num(o, x + b.width / 2);
  o += "\" y=\"";
  num(o, y + leaf.baseline);
  o += '"';
  // Without this attribute SVG would drop outer spaces and merge inner runs. In a special box the
  // added marks turn an outer space of the text into a double one, which the last test catches.
  if (text.starts_with(' ') || text.ends_with(' ') || text.find("  ") != std::string_view::npos)
    o += " xml:space=\"preserve\"";
  if (b.kind == BoxKind::TerminalBox) {
    o += " font-family=\"var(--_fm)\">";
    svg::append_escaped_xml(o, text);
  } else if (b.kind == BoxKind::SpecialBox) {
    o += " font-style=\"italic\"><tspan fill=\"var(--_m)\">? </tspan>";
    // Removes the "? " and " ?" that measuring added, two bytes at each end, so they can be
    // written in the muted colour. The label is at least four bytes long because measuring always
    // adds both.
    svg::append_escaped_xml(o, text.substr(2, text.size() - 4));
    o += "<tspan fill=\"var(--_m)\"> ?</tspan>";
  } else {
    o += '>';
    svg::append_escaped_xml(o, text);
  }
  o += "</text></g>";
}

// Walks the boxes from the root with an explicit stack, so deep nesting does not use the call
// stack. Each step draws a box's own tracks and works out where its children go. The Measure is
// const here, so references to its boxes stay valid.
void draw_railroad_box(Texts& t, const Measure& m, std::uint32_t root, const RailroadSettings& s,
                       const Arcs& arcs, const Leaf& leaf, double x0, double y0) {
  struct Place {
    std::uint32_t box;
    double x, y;
  };
  std::vector<Place> stack{{root, x0, y0}};
  std::vector<Place> kids;
  const double r = s.arc_radius;
  while (!stack.empty()) {
    const Place p = stack.back();
    stack.pop_back();
    const RailroadBox& b = m.box(p.box);
    const double x = p.x, y = p.y, W = b.width;
    kids.clear();
    switch (b.kind) {
      case BoxKind::TerminalBox:
      case BoxKind::NonterminalBox:
      case BoxKind::SpecialBox:
        draw_leaf(t, b, leaf, x, y);
        break;
      case BoxKind::RowBox: {
        double cx = x;
        std::vector<double> ends;
        for (std::uint32_t c : b.children) {
          kids.push_back({c, cx, y});
          cx += m.box(c).width;
          ends.push_back(cx);
          cx += s.horizontal_separation;
        }
        for (std::size_t i = ends.size(); i-- > 1;)
          track_segment(t.track, ends[i - 1], y, ends[i - 1] + s.horizontal_separation);
        break;
      }
      case BoxKind::StackBox: {
        const double g = std::max(s.vertical_separation, 2 * r);
        track_segment(t.track, x, y, x + 2 * r);
        double yi = y;
        for (std::size_t i = 0; i < b.children.size(); ++i) {
          const RailroadBox& row = m.box(b.children[i]);
          if (i > 0) {
            const RailroadBox& prev = m.box(b.children[i - 1]);
            const double py = yi;
            // Same step as in measuring, so the last row ends at the box's down. The track then
            // leaves the finished row to the right, drops to the middle of the gap, runs back to r
            // from the left edge and enters the next row.
            yi = py + prev.down + g + row.up;
            move_to(t.track, x + 2 * r + prev.width, py);
            t.track += 'H';
            num(t.track, x + W - 2 * r);
            t.track += 'V';
            num(t.track, py + prev.down + g / 2);
            t.track += 'H';
            num(t.track, x + r);
            t.track += 'V';
            num(t.track, yi);
            t.track += 'H';
            num(t.track, x + 2 * r);
            // Arrowhead pointing right, with its tip where the row begins.
            move_to(t.markers, x + 2 * r - 7, yi - 3.5);
            t.markers += "l7,3.5l-7,3.5z";
          }
          kids.push_back({b.children[i], x + 2 * r, yi});
        }
        // Leads from the end of the last row to the right and back up to the main line, so the box
        // is left at the height where it was entered.
        if (!b.children.empty()) {
          move_to(t.track, x + 2 * r + m.box(b.children.back()).width, yi);
          t.track += 'H';
          num(t.track, x + W - r);
          t.track += 'V';
          num(t.track, y);
          t.track += 'H';
          num(t.track, x + W);
        }
        break;
      }
      case BoxKind::ChoiceBox: {
        double o = 0;
        const std::size_t n = b.children.size();
        for (std::size_t i = 0; i < n; ++i) {
          const RailroadBox& c = m.box(b.children[i]);
          // Must stay equal to the offset computed when the choice was measured; otherwise
          // branches would overlap or leave the reserved space.
          if (i > 0) o = std::max(o + m.box(b.children[i - 1]).down + s.vertical_separation + c.up, 2 * r);
          const double yi = y + o, wi = c.width;
          const double cx = x + 2 * r + (W - 4 * r - wi) / 2;
          kids.push_back({b.children[i], cx, yi});
          if (i == 0) {
            track_segment(t.track, x, y, cx);
            track_segment(t.track, cx + wi, y, x + W);
            continue;
          }
          // Only the last branch draws the vertical tracks on both sides. The others start one
          // radius above their own line, on that track, and add just their arcs. With offsets 0,
          // 40 and 80 and radius 10, the left vertical runs from y + 10 to y + 70 and the middle
          // branch joins it at y + 30.
          const bool last = i + 1 == n;
          if (last) {
            move_to(t.track, x, y);
            t.track += arcs.right_down_cw;
            t.track += 'V';
            num(t.track, yi - r);
          } else {
            move_to(t.track, x + r, yi - r);
          }
          t.track += arcs.down_right;
          // A branch narrower than the widest is centred and needs straight pieces on both sides.
          // The widest one touches the arcs directly, so the pen only moves to its right end.
          if (cx > x + 2 * r) {
            t.track += 'H';
            num(t.track, cx);
            move_to(t.track, cx + wi, yi);
            t.track += 'H';
            num(t.track, x + W - 2 * r);
          } else {
            move_to(t.track, cx + wi, yi);
          }
          t.track += arcs.right_up;
          if (last) {
            t.track += 'V';
            num(t.track, y + r);
            t.track += arcs.up_right;
          }
        }
        break;
      }
      case BoxKind::OptionalBox: {
        const std::uint32_t c = b.children.empty() ? static_cast<std::uint32_t>(-1) : b.children[0];
        const double cw = m.box(c).width;
        if (!b.children.empty()) kids.push_back({c, x + 2 * r, y});
        track_segment(t.track, x, y, x + 2 * r);
        track_segment(t.track, x + 2 * r + cw, y, x + W);
        // The bypass: up from the main line, across at offset above it, and down to the right
        // edge. Each arc covers r in height, so the vertical parts are offset - 2 * r long, which
        // measuring keeps from being negative.
        move_to(t.track, x, y);
        t.track += arcs.right_up;
        t.track += 'V';
        num(t.track, y - b.offset + r);
        t.track += arcs.up_right;
        t.track += 'H';
        num(t.track, x + W - 2 * r);
        t.track += arcs.right_down_cw;
        t.track += 'V';
        num(t.track, y - r);
        t.track += arcs.down_right;
        break;
      }
      case BoxKind::LoopBox: {
        const std::uint32_t c = b.children.empty() ? static_cast<std::uint32_t>(-1) : b.children[0];
        const double cw = m.box(c).width, L = b.offset;
        const double cx = x + (W - cw) / 2;
        if (!b.children.empty()) kids.push_back({c, cx, y});
        track_segment(t.track, x, y, cx);
        track_segment(t.track, cx + cw, y, x + W);
        // The return track is drawn from the left end of the loop down, along the bottom and up to
        // the right end, but it is travelled the other way, from right to left.
        move_to(t.track, x + r, y);
        t.track += arcs.left_down;
        t.track += 'V';
        num(t.track, y + L - r);
        t.track += arcs.down_right;
        t.track += 'H';
        num(t.track, x + W - r);
        t.track += arcs.right_up;
        t.track += 'V';
        num(t.track, y + r);
        t.track += arcs.left_up;
        // Arrowhead pointing left, centred on the return track to show that direction.
        move_to(t.markers, x + W / 2 - 3.5, y + L);
        t.markers += "l7,-3.5v7z";
        if (!b.label.empty()) {
          t.nodes += "<text class=\"orvane-edge-label orvane-count\" x=\"";
          num(t.nodes, x + W / 2);
          t.nodes += "\" y=\"";
          num(t.nodes, y + L + 15);
          t.nodes += "\" font-size=\"12\" fill=\"var(--_m)\">";
          svg::append_escaped_xml(t.nodes, b.label);
          t.nodes += "</text>";
        }
        break;
      }
    }
    // Pushed in reverse so that children come off the stack, and into the output, in source order.
    for (std::size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]);
  }
}

}  // namespace

// Display form of a name or label, used for both measuring and drawing so that widths match the
// text shown.
std::string railroad_label_text(std::string_view text) {
  std::string out(text);
  // Only text with this marker sequence is decoded. Ampersands are escaped first, so that one
  // already in the text is not read as the start of an entity.
  if (out.find("\xC2\xB6\xC3\x9F") != std::string::npos) {
    std::string amp;
    for (char c : out) amp += c == '&' ? std::string("&amp;") : std::string(1, c);
    out = text::decoded(amp);
  }
  // Tabs and line breaks are shown as a backslash and a letter, since the label is drawn on a
  // single line. This runs after decoding, so characters produced there are covered too.
  if (out.find_first_of("\t\n\r") != std::string::npos) {
    std::string esc;
    for (char c : out) {
      if (c == '\t')
        esc += "\\t";
      else if (c == '\n')
        esc += "\\n";
      else if (c == '\r')
        esc += "\\r";
      else
        esc += c;
    }
    out = std::move(esc);
  }
  return out;
}

// Stacks the rules from top to bottom and wraps them in a document. narrow lets sequences break
// into rows and tightens radius, separation and title width; the result can still be wider than
// max_width when a single box does not fit.
RailroadDrawing render_railroad(const RailroadDiagram& diagram, const util::ConfigValue& config,
                                const DiagramOptions& options, bool narrow) {
  const Setup u = read_setup(config, options, narrow);
  const RailroadSettings& s = u.s;
  const double P = u.page_padding, R = u.marker_radius, rL = u.rule_line_height, fd = u.document_font;
  const double r = s.arc_radius;
  // The order must follow the fields of Arcs, as they are filled by position.
  Arcs arcs{arc_command(r, 0, 1, -1),  arc_command(r, 1, 1, 1),  arc_command(r, 0, -1, 1),
            arc_command(r, 0, -1, -1), arc_command(r, 1, 1, -1), arc_command(r, 0, 1, 1)};
  const Leaf leaf{u.stroke_attr, s.box_height / 2, s.box_height, 0.35 * s.font_size};

  double title_width = 4000;
  if (narrow && options.max_width && *options.max_width > 0)
    title_width = std::max(*options.max_width - (options.padding ? 2 * *options.padding : 16), 80.0);
  const text::TextMetrics title = chart::layout(diagram.title, u.diagram_font, title_width, true);

  // What remains for a rule's box after the page padding, the two circles, the two track stubs of
  // 12 and one spare unit. With max_width 320, padding 8 and marker radius 4 this is 320 - 16 - 16
  // - 25 = 263.
  const double root_budget = std::max(options.max_width.value_or(320) - 2 * P - 4 * R - 25, 80.0);
  double y = P + (title.height > 0 ? title.height + 16 : 0);
  double content = title.width;
  double last_bottom = 0;
  std::string groups;
  for (const RailroadRule& rule : diagram.rules) {
    // A fresh Measure for each rule, so box indices and budgets belong to that rule alone. rb
    // below stays valid because nothing is pushed once measure_rule has returned.
    Measure m{diagram, s, {}, {}};
    if (narrow) m.assign_budgets(rule.root, root_budget);
    const std::uint32_t root = m.measure_rule(rule.root);
    const RailroadBox& rb = m.box(root);
    const double t = y + rL + 6 + rb.up;
    const double x0 = P + 2 * R, x1 = x0 + 12 + rb.width;
    Texts texts;
    track_segment(texts.track, x0, t, x0 + 12);
    track_segment(texts.track, x1, t, x1 + 12);
    draw_railroad_box(texts, m, root, s, arcs, leaf, x0 + 12, t);
    const std::string display = railroad_label_text(rule.name);
    groups += "<g class=\"orvane-rule\" data-id=\"";
    groups += svg::write_label_text(rule.name);
    groups += "\"><text class=\"orvane-rule-name\" x=\"";
    num(groups, P);
    groups += "\" y=\"";
    num(groups, y + rL / 2 + 0.35 * fd);
    groups += "\" font-size=\"";
    num(groups, fd);
    groups += "\" font-weight=\"var(--_hw)\" text-anchor=\"start\">";
    svg::append_escaped_xml(groups, display);
    groups += "</text><path class=\"orvane-edge orvane-track\" d=\"";
    groups += texts.track;
    groups += "\" fill=\"none\" stroke=\"var(--_l)\"";
    groups += u.stroke_attr;
    groups += "/>";
    if (!texts.markers.empty()) {
      groups += "<path class=\"orvane-marker\" d=\"";
      groups += texts.markers;
      groups += "\" fill=\"var(--_l)\"/>";
    }
    if (R > 0) {
      groups += "<circle class=\"orvane-marker orvane-start\" cx=\"";
      num(groups, P + R);
      groups += "\" cy=\"";
      num(groups, t);
      groups += "\" r=\"";
      num(groups, R);
      groups += "\" fill=\"var(--_l)\"/><circle class=\"orvane-marker orvane-end\" cx=\"";
      num(groups, x1 + 12 + R);
      groups += "\" cy=\"";
      num(groups, t);
      groups += "\" r=\"";
      num(groups, R);
      groups += "\" fill=\"var(--_l)\"/>";
    }
    groups += texts.nodes;
    groups += "</g>";
    // The left padding is taken off because content counts the width between the paddings. A rule
    // name wider than its track widens the drawing.
    content = std::max({content, x1 + 12 + 2 * R - P, text::measure_text_width(display, fd).width});
    last_bottom = t + rb.down;
    y = t + rb.down + s.vertical_separation + 18;
  }
  // The size has to be known before the title is written, since the title is centred on the full
  // width. For a single rule with its line at 53 and down 15, the height is 8 + 68 = 76; the
  // separation added after the last rule is not counted.
  RailroadDrawing d;
  d.width = std::ceil(content + 2 * P);
  d.height = diagram.rules.empty() ? std::ceil(2 * P + title.height) : std::ceil(P + last_bottom);
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, d.width / 2, P + title.height / 2);
  if (!diagram.rules.empty()) {
    body += "<g class=\"orvane-rules\" transform=\"translate(0.5,0.5)\" font-size=\"";
    num(body, s.font_size);
    body += "\" text-anchor=\"middle\">";
    body += groups;
    body += "</g>";
  }
  d.svg = svg::write_svg_document("railroad", options, diagram.acc_title, diagram.acc_descr, body, d.width,
                                  d.height, u.diagram_font);
  return d;
}

// Turns a source text into the finished SVG, or returns the error of the keyword check or the
// parser.
CompileResult compile_railroad(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&) {
  const std::string_view src = ctx.source;
  // Leading whitespace is skipped only for the keyword test; the parser gets the whole source. The
  // test looks at prefixes and ignores ASCII case, so what follows the keyword is not checked
  // here.
  const std::string_view h = src.substr(util::skip_js_whitespace(src, 0));
  std::optional<RailroadNotation> notation;
  if (util::starts_with_ignore_ascii_case(h, "railroad-")) {
    const std::string_view rest = h.substr(9);
    if (util::starts_with_ignore_ascii_case(rest, "abnf-beta"))
      notation = RailroadNotation::Abnf;
    else if (util::starts_with_ignore_ascii_case(rest, "ebnf-beta"))
      notation = RailroadNotation::Ebnf;
    else if (util::starts_with_ignore_ascii_case(rest, "beta"))
      notation = RailroadNotation::Railroad;
    else if (util::starts_with_ignore_ascii_case(rest, "peg-beta"))
      notation = RailroadNotation::Peg;
  }
  if (!notation) {
    CompileError e = CompileError::make(kErrorParse, "No railroad diagram keyword found.");
    e.kind = "railroad";
    return std::unexpected(std::move(e));
  }
  RailroadDiagram diagram;
  // The front matter title is only a default: a title that is not empty in the grammar replaces it
  // further down.
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) diagram.title = ctx.front_matter_title;
  auto parsed = parse_railroad_grammar(src, *notation, diagram);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (parsed->acc_descr && !parsed->acc_descr->empty())
    diagram.acc_descr = chart::finish_acc_descr(*parsed->acc_descr);
  if (parsed->acc_title && !parsed->acc_title->empty())
    diagram.acc_title = std::string(util::js_trim_start(*parsed->acc_title));
  if (parsed->title && !parsed->title->empty()) diagram.title = parsed->title;
  diagram.notation = *notation;

  RailroadDrawing d = render_railroad(diagram, ctx.config, options, false);
  // The second rendering happens only with a positive limit that the first one exceeds. It is kept
  // only if it is really narrower, since breaking rows adds connecting tracks and may gain
  // nothing.
  if (options.max_width && *options.max_width > 0 && d.width > *options.max_width) {
    RailroadDrawing n = render_railroad(diagram, ctx.config, options, true);
    if (n.width < d.width) d = std::move(n);
  }
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "railroad";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::railroad
