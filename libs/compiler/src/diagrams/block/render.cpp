/*
 * Lays a parsed block diagram out on a grid and draws it as SVG. compile_block parses, checks the
 * column settings and asks for a drawing, then for a narrower one if the first exceeds the allowed
 * width. render_block runs render_pass once or several times with wider gaps, or with labels
 * beside their lines, and keeps the best result. Within a pass, the layout sizes blocks from the
 * inside out and places them from the outside in; edges are then routed one after another, each
 * taking account of the heads, lanes, ports and labels recorded before it.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/block/block.h"
#include "diagrams/block/routes.h"
#include "diagrams/chart_text.h"
#include "layout/clearance.h"
#include "svg/attributes.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "util/js_number.h"

namespace orvane::diagrams::block {
namespace {

using chart::round_half_up;
using svg::format_number;

// Crossing counts stop being computed beyond this many (edge, box) tests.
constexpr double kRouteWorkBound = 2000000;
// Detours are sought for at most so many (candidate, box) pairs in all;
// each pair can cost a few hundred piece tests.
constexpr double kClearanceWorkBound = 40000;
// Routes keep off other edges' heads and lanes below so many edge pairs.
constexpr double kLaneWorkBound = 250000;

// Shapes and arrows are obstacles for edges. A composite is drawn as a frame that edges may cross,
// of which only the title is kept clear, and a space takes up cells without being drawn.
enum class NodeKind : std::uint8_t { Arrow, Composite, Shape, Space };

// One laid-out block. The min_ sizes come from the content and its children, width and height from
// the parent's grid. children holds indices into Layout::nodes, while block is an index into the
// model's blocks.
struct LayoutNode {
  std::vector<std::size_t> children;
  std::vector<double> row_heights;
  double col = 0;
  std::size_t row = 0;
  double cols_used = 0;
  // Negative means no limit: all children stand in a single row.
  double columns = -1;
  double label_height = 0;
  double min_height = 0, min_width = 0;
  double span = 1;
  double width = 0, height = 0, cx = 0, cy = 0;
  bool is_space = false;
  svg::ElementStyle style;
  text::TextMetrics label;
  std::string shape;
  std::size_t block = 0;
  // Directions of a block arrow as bits: 1 right, 2 left, 4 up, 8 down, so x is 3 and y is 12.
  unsigned flags = 0;
  NodeKind kind = NodeKind::Shape;
};

struct Settings {
  double font_size, edge_font, padding, gap, max_label_width;
};

// Types missing from the table, "square" and "na" among them, are drawn as plain rectangles.
std::string_view shape_keyword(std::string_view type) {
  static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
      {"round", "rounded"},
      {"circle", "circle"},
      {"doublecircle", "dbl-circ"},
      {"diamond", "diam"},
      {"hexagon", "hex"},
      {"stadium", "stadium"},
      {"subroutine", "fr-rect"},
      {"cylinder", "cyl"},
      {"lean_right", "lean-r"},
      {"lean_left", "lean-l"},
      {"trapezoid", "trap-b"},
      {"inv_trapezoid", "trap-t"},
      {"rect_left_inv_arrow", "odd"},
  };
  for (const auto& [k, v] : kMap)
    if (k == type) return v;
  return "rect";
}

std::string trim_copy(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && util::is_js_whitespace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && util::is_js_whitespace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A metrics object may hold lines whose runs are all empty, so the text itself is examined and not
// the number of lines.
bool has_text(const text::TextMetrics& m) {
  for (const auto& line : m.lines)
    for (const auto& run : line)
      if (!run.text.empty()) return true;
  return false;
}

// Keeps references to the model, settings and options, which must outlive it. nodes[0] is the root
// and parents come before their children; both sizing and placing depend on that order.
class Layout {
 public:
  Layout(const BlockDiagram& m, const Settings& s, const DiagramOptions& o, bool narrow)
      : m_(m), s_(s), o_(o), narrow_(narrow) {}

  std::vector<LayoutNode> nodes;
  // Ids of blocks to their index in nodes. The root is not entered, so an edge can't join it.
  std::map<std::string, std::size_t, std::less<>> by_id;

  void run() {
    // Breadth-first creation: the root, then each composite's children.
    nodes.push_back(measure(0));
    // The vector grows inside this loop, which is why nodes are reached by index each time: a
    // reference held across push_back could dangle.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].kind != NodeKind::Composite) continue;
      const Block& b = m_.blocks[nodes[i].block];
      if (!b.children) continue;
      for (std::size_t c : *b.children) {
        if (c >= m_.blocks.size()) continue;
        nodes.push_back(measure(c));
        nodes[i].children.push_back(nodes.size() - 1);
        // emplace keeps the first entry, so with duplicate ids edges join the block found first.
        if (m_.blocks[c].id) by_id.emplace(*m_.blocks[c].id, nodes.size() - 1);
      }
    }
    // Backwards, so that children, which have higher indices, are sized before the composite that
    // needs their sizes. The loop stops before the root, which is sized after it without padding.
    for (std::size_t i = nodes.size(); i-- > 1;)
      if (nodes[i].kind == NodeKind::Composite) size_composite(i, s_.gap);
    size_composite(0, 0);
    nodes[0].width = nodes[0].min_width;
    nodes[0].height = nodes[0].min_height;
    nodes[0].cx = nodes[0].width / 2;
    nodes[0].cy = nodes[0].height / 2;
    // Forwards, as a composite's own size and centre must be set by its parent before its children
    // can be placed in it.
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].kind == NodeKind::Composite) place_children(i, i == 0 ? 0 : s_.gap);
  }

 private:
  LayoutNode measure(std::size_t bi) {
    const Block& b = m_.blocks[bi];
    LayoutNode n;
    n.block = bi;
    std::vector<std::string> decls;
    auto add_styles = [&](const std::vector<std::string>& list) {
      for (const std::string& s : list)
        for (std::size_t p = 0; p <= s.size();) {
          const std::size_t q = std::min(s.find(';', p), s.size());
          if (q > p) decls.emplace_back(s.substr(p, q - p));
          p = q + 1;
        }
    };
    auto class_styles = [&](std::string_view name) {
      for (const BlockClassDef& c : m_.class_defs)
        if (c.id == name) {
          add_styles(c.styles);
          return;
        }
    };
    // The "default" class applies only to blocks without classes of their own. Class styles are
    // listed before the block's own styles.
    if (!b.classes || b.classes->empty())
      class_styles("default");
    else
      for (const std::string& c : *b.classes) class_styles(c);
    if (b.styles) add_styles(*b.styles);
    // These views point into decls, which must not change until the styles have been applied.
    std::vector<std::string_view> views(decls.begin(), decls.end());
    n.style = svg::apply_style_declarations(views);
    const double fs = n.style.font_size.value_or(s_.font_size);
    n.span = b.width_in_columns.value_or(1);
    const std::string label = b.label.value_or("");
    if (b.type == "space") {
      n.kind = NodeKind::Space;
      n.is_space = true;
    } else if (b.type == "composite") {
      n.kind = NodeKind::Composite;
      double maxw = 4000;
      // In the narrow drawing titles wrap within the allowed width less the padding on both sides,
      // but never below 80.
      if (narrow_ && o_.max_width && *o_.max_width > 0)
        maxw = std::max(80.0, *o_.max_width - (o_.padding ? 2 * *o_.padding : 16));
      n.label = chart::layout(label, fs, maxw);
      n.label_height = n.label.height > 0 ? n.label.height + 4 : 0;
      n.min_height = n.label_height + 2 * s_.gap;
      n.min_width = 2 * s_.gap + n.label.width;
      n.columns = b.columns.value_or(-1);
    } else if (b.type == "block_arrow") {
      n.kind = NodeKind::Arrow;
      n.label = chart::layout(label, fs, s_.max_label_width);
      if (b.directions)
        for (const std::string& d : *b.directions) {
          const std::string t = trim_copy(d);
          // The word may carry whitespace from the lexer, hence the trimmed copy. Directions add
          // up: "right, down" gives 9.
          n.flags |= t == "right"  ? 1u
                     : t == "left" ? 2u
                     : t == "up"   ? 4u
                     : t == "down" ? 8u
                     : t == "x"    ? 3u
                     : t == "y"    ? 12u
                                   : 0u;
        }
      const double w = has_text(n.label) ? n.label.width : 0, h = has_text(n.label) ? n.label.height : 0;
      const unsigned f = n.flags;
      // Arrows along one axis. The 14 added to the height is the 7 that arrow_outline leaves above
      // and below the body, and k is the length of a head. A label of 40 by 16 pointing right
      // gives a height of 24 + 14 = 38, k = 19 and a width of 52 + 19 = 71.
      if (f == 1 || f == 2 || f == 3) {
        n.min_height = std::max(h + 8, 14.0) + 14;
        const double k = std::min(n.min_height / 2, 20.0);
        n.min_width = std::max(w + 12, 16.0) + (f == 3 ? 2 * k : k);
      } else if (f == 4 || f == 8 || f == 12) {
        n.min_width = std::max(w + 16, 14.0) + 14;
        const double k = std::min(n.min_width / 2, 20.0);
        n.min_height = std::max(h + 8, 16.0) + (f == 12 ? 2 * k : k);
      } else {
        // With directions on both axes each head takes 12, the same 12 that arrow_outline uses.
        // With none, just the body is left.
        const int horiz = ((f & 1) ? 1 : 0) + ((f & 2) ? 1 : 0);
        const int vert = ((f & 4) ? 1 : 0) + ((f & 8) ? 1 : 0);
        n.min_width = std::max(w + 16, 24.0) + 12 * horiz;
        n.min_height = std::max(h + 8, 24.0) + 12 * vert;
      }
    } else {
      n.kind = NodeKind::Shape;
      n.shape = shape_keyword(b.type);
      n.label = chart::layout(label, fs, s_.max_label_width);
      const svg::ShapeSize sz = svg::shape_size_for_label(n.shape, n.label.width, n.label.height);
      n.min_width = sz.width;
      n.min_height = sz.height;
      if (n.shape == "cyl") n.min_height = std::max(n.min_height, n.label.height + 40);
    }
    return n;
  }

  // Gives each child a column, a row and a final span, then derives this composite's smallest size
  // from them. The children's own min_ sizes must be ready.
  void size_composite(std::size_t i, double pad) {
    LayoutNode& n = nodes[i];
    const double gap = s_.gap;
    double s = 0, u = 0, e = 0, cols_used = 0;
    std::vector<bool> marked;
    n.row_heights.clear();
    for (std::size_t ci : n.children) {
      LayoutNode& c = nodes[ci];
      if (n.columns < 0) {
        c.row = 0;
        c.col = s;
      } else {
        // s counts the columns used so far. With three columns and s = 4 the child goes to column
        // 1 of row 1. A column count of 0 would make this NaN, which is why compile_block rejects
        // it beforehand.
        c.col = std::fmod(s, n.columns);
        c.row = static_cast<std::size_t>(std::floor(s / n.columns));
      }
      double span = std::clamp(std::isnan(c.span) ? 1.0 : c.span, 1.0, 1000.0);
      // A span is cut at the end of its row instead of running into the next: with three columns,
      // a child of span 2 in column 2 is left with 1. The cut value is stored, because
      // place_children needs the same one.
      if (n.columns > 0) span = std::min(span, n.columns - c.col);
      c.span = span;
      s += span;
      while (n.row_heights.size() <= c.row) {
        n.row_heights.push_back(0);
        marked.push_back(false);
      }
      if (c.kind == NodeKind::Composite) {
        // A row of nothing but composites keeps the height of its own tallest one. As soon as
        // another kind of child stands in the row, it is marked and its height set below.
        if (!marked[c.row]) n.row_heights[c.row] = std::max(n.row_heights[c.row], c.min_height);
      } else {
        marked[c.row] = true;
      }
      if (!c.is_space) {
        // Width one column must have for this child to fit, with the gaps inside its span counted
        // in: a minimum of 100 over two columns with a gap of 8 needs (100 - 8) / 2 = 46. The
        // largest such width holds for all columns.
        u = std::max(u, (c.min_width - (span - 1) * gap) / span);
        e = std::max(e, c.min_height);
      }
      cols_used = std::max(cols_used, c.col + span);
    }
    double content = 0;
    for (std::size_t r = 0; r < n.row_heights.size(); ++r) {
      // Marked rows all get the height of the tallest child of the whole composite, nested
      // composites included, so ordinary blocks line up at one height.
      if (marked[r]) n.row_heights[r] = e;
      content += n.row_heights[r];
    }
    if (!n.row_heights.empty()) content += static_cast<double>(n.row_heights.size() - 1) * gap;
    n.cols_used = cols_used;
    const double grid_w = cols_used > 0 ? gap * (cols_used - 1) + u * cols_used : 0;
    // The value from measure() covers the title, so the composite is as wide as its title or its
    // grid, whichever is wider.
    n.min_width = std::max(n.min_width, grid_w + 2 * pad);
    n.min_height = 2 * pad + content + n.label_height;
  }

  // The parent may have given this composite more room than its minimum, so rows and columns are
  // stretched to fill it. Needs the composite's final size and centre and the spans from
  // size_composite.
  void place_children(std::size_t i, double pad) {
    LayoutNode& n = nodes[i];
    if (n.children.empty() || n.cols_used <= 0) return;
    const double gap = s_.gap;
    const double rows = static_cast<double>(n.row_heights.size());
    const double avail = n.height - 2 * pad - n.label_height - (rows - 1) * gap;
    double sum = 0;
    for (double h : n.row_heights) sum += h;
    std::vector<double> heights = n.row_heights;
    // Rows share the available height in proportion: heights of 40 and 20 with 90 available become
    // 60 and 30. If all are 0 they share it equally.
    for (double& h : heights) h = sum > 0 ? h * avail / sum : avail / rows;
    const double cell = (n.width - 2 * pad - (n.cols_used - 1) * gap) / n.cols_used;
    std::vector<double> tops(heights.size());
    double y = n.cy - n.height / 2 + pad + n.label_height;
    for (std::size_t r = 0; r < heights.size(); ++r) {
      tops[r] = y;
      y += heights[r] + gap;
    }
    const double left = n.cx - n.width / 2;
    for (std::size_t ci : n.children) {
      LayoutNode& c = nodes[ci];
      // A child covers the gaps inside its span as well: with cells of 50 and a gap of 8, a span
      // of 2 is 108 wide.
      c.width = (c.span - 1) * gap + cell * c.span;
      c.height = heights[c.row];
      c.cx = left + pad + c.col * (gap + cell) + c.width / 2;
      c.cy = tops[c.row] + c.height / 2;
    }
  }

  const BlockDiagram& m_;
  const Settings& s_;
  const DiagramOptions& o_;
  bool narrow_;
};

// Where the ray from the centre towards (dx, dy) leaves the outline.
Pt outline_point(const LayoutNode& n, double dx, double dy) {
  const double hw = n.width / 2, hh = n.height / 2;
  if (dx == 0 && dy == 0) return {n.cx, n.cy};
  double t;
  if (n.shape == "diam") {
    // On the diamond's outline |x| / hw + |y| / hh equals 1, so t is the inverse of that sum for
    // (dx, dy). The lower bounds avoid a division by zero on an empty block.
    t = 1 / (std::fabs(dx) / std::max(hw, 1e-9) + std::fabs(dy) / std::max(hh, 1e-9));
  } else if (n.shape == "circle" || n.shape == "dbl-circ") {
    t = std::min(hw, hh) / std::hypot(dx, dy);
  } else {
    // The ray leaves a rectangle at whichever side it meets first. For 40 by 20 and a direction of
    // (100, 10), tx is 0.2 and ty is 1, so it leaves on the right at (20, 2) from the centre.
    const double tx = dx != 0 ? hw / std::fabs(dx) : std::numeric_limits<double>::infinity();
    const double ty = dy != 0 ? hh / std::fabs(dy) : std::numeric_limits<double>::infinity();
    t = std::min(tx, ty);
  }
  return {n.cx + dx * t, n.cy + dy * t};
}

// What routes join and keep clear of: the cell, or for a circle (drawn to
// fill only the shorter side) the square round it, so that a route into it
// ends on the circle and not in the empty cell beside it.
Cell cell_of(const LayoutNode& n) {
  if (n.kind == NodeKind::Shape && (n.shape == "circle" || n.shape == "dbl-circ")) {
    const double side = std::min(n.width, n.height);
    return {n.cx, n.cy, side, side};
  }
  return {n.cx, n.cy, n.width, n.height};
}

std::vector<Pt> arrow_outline(const LayoutNode& n);

// Moves `end`, a route's end on the cell of `n`, on along the route's last
// piece (coming from `from`) to where it meets the drawn outline, for
// shapes that do not fill their cell.
void clip_to_outline(const LayoutNode& n, Pt from, Pt& end) {
  const double dx = end.x - from.x, dy = end.y - from.y, len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  const double ux = dx / len, uy = dy / len;
  const double reach = n.width + n.height;
  double best = std::numeric_limits<double>::infinity();
  if (n.kind == NodeKind::Shape && (n.shape == "circle" || n.shape == "dbl-circ")) {
    const double r = std::min(n.width, n.height) / 2;
    const double ox = end.x - n.cx, oy = end.y - n.cy;
    // Solves |o + t u| = r for the distance t along the unit direction. A negative disc means that
    // the line misses the circle, and the smaller root is the side it reaches first.
    const double b = ox * ux + oy * uy, c = ox * ox + oy * oy - r * r, disc = b * b - c;
    if (disc >= 0) {
      const double t = -b - std::sqrt(disc);
      if (t >= 0 && t <= reach) best = t;
    }
  } else {
    std::vector<Pt> poly;
    if (n.kind == NodeKind::Arrow)
      poly = arrow_outline(n);
    else if (n.kind == NodeKind::Shape && n.shape == "diam")
      poly = {{0, -n.height / 2}, {n.width / 2, 0}, {0, n.height / 2}, {-n.width / 2, 0}};
    for (std::size_t k = 0; k < poly.size(); ++k) {
      const Pt p = {poly[k].x + n.cx, poly[k].y + n.cy};
      const Pt q = {poly[(k + 1) % poly.size()].x + n.cx, poly[(k + 1) % poly.size()].y + n.cy};
      // Intersects the ray with each side of the polygon: t is the distance along the ray and u
      // the position on the side, from 0 to 1. A den near 0 means they run parallel.
      const double ex = q.x - p.x, ey = q.y - p.y, den = ux * ey - uy * ex;
      if (std::fabs(den) < 1e-12) continue;
      const double wx = p.x - end.x, wy = p.y - end.y;
      const double t = (wx * ey - wy * ex) / den, u = (wx * uy - wy * ux) / den;
      // The small tolerances accept an end that already lies on the outline or meets it in a
      // corner, where rounding could put t or u just outside its range.
      if (t >= -1e-9 && t <= reach && u >= -1e-9 && u <= 1 + 1e-9) best = std::min(best, std::max(t, 0.0));
    }
  }
  // Without a hit, as for rectangles, for which no polygon was built, the end stays on the cell.
  if (std::isfinite(best)) end = {end.x + ux * best, end.y + uy * best};
}

// The clearance pass may join a detour to its ends slantwise: each such
// piece becomes two at right angles, and an end on a left or right side is
// left and entered across that side (across the top or bottom otherwise).
void square_corners(std::vector<Pt>& r, const LayoutNode& a, const LayoutNode& b) {
  auto on_upright_side = [](const LayoutNode& n, Pt p) {
    return std::fabs(std::fabs(p.x - n.cx) - n.width / 2) < 0.01;
  };
  for (std::size_t k = 0; k + 1 < r.size(); ++k) {
    const Pt p = r[k], q = r[k + 1];
    if (std::fabs(p.x - q.x) < 0.01 || std::fabs(p.y - q.y) < 0.01) continue;
    // At the start, a left or right side is left along x first. On the last piece such a side must
    // be entered along x, so y comes first. In between, the new corner turns off from the piece
    // before it.
    bool along_x_first;
    if (k == 0)
      along_x_first = on_upright_side(a, p);
    else if (k + 2 == r.size())
      along_x_first = !on_upright_side(b, q);
    else
      along_x_first = std::fabs(r[k - 1].x - p.x) < 0.01;
    r.insert(r.begin() + static_cast<std::ptrdiff_t>(k + 1), along_x_first ? Pt{q.x, p.y} : Pt{p.x, q.y});
    // Skips the second of the two pieces just made, as both are square already.
    ++k;
  }
  // Points left in the middle of a straight run are dropped.
  for (std::size_t k = 1; k + 1 < r.size();) {
    // After a point is dropped k stays where it is, because the next point has moved into its
    // place and must be tested against the same neighbour.
    const bool same_x = std::fabs(r[k - 1].x - r[k].x) < 0.01 && std::fabs(r[k].x - r[k + 1].x) < 0.01;
    const bool same_y = std::fabs(r[k - 1].y - r[k].y) < 0.01 && std::fabs(r[k].y - r[k + 1].y) < 0.01;
    if (same_x || same_y)
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(k));
    else
      ++k;
  }
}

// The side of `n` that a route's end `e` lies on, entered across from its
// neighbour `p`: 1 top, 2 bottom, 3 left, 4 right, 0 none.
int side_of(const LayoutNode& n, Pt e, Pt p) {
  // Just a piece that meets the side at a right angle and comes from outside counts; a slanted end
  // or one inside the cell gives 0, and give_port then leaves it alone.
  if (std::fabs(e.x - p.x) < 0.01) {
    if (std::fabs(e.y - (n.cy - n.height / 2)) < 0.01 && p.y < e.y) return 1;
    if (std::fabs(e.y - (n.cy + n.height / 2)) < 0.01 && p.y > e.y) return 2;
  } else if (std::fabs(e.y - p.y) < 0.01) {
    if (std::fabs(e.x - (n.cx - n.width / 2)) < 0.01 && p.x < e.x) return 3;
    if (std::fabs(e.x - (n.cx + n.width / 2)) < 0.01 && p.x > e.x) return 4;
  }
  return 0;
}

// Whether the drawn outline fills that side of the cell, so an end can
// move along it.
bool flat_side(const LayoutNode& n, int side) {
  if (n.kind != NodeKind::Shape) return false;
  const std::string_view s = n.shape;
  if (s == "rect" || s == "rounded" || s == "fr-rect" || s == "odd") return true;
  // A cylinder is straight at its left and right only, while the shapes named below fill their
  // cell just along the top and bottom.
  if (s == "cyl") return side >= 3;
  return side <= 2 &&
         (s == "stadium" || s == "hex" || s == "lean-r" || s == "lean-l" || s == "trap-b" || s == "trap-t");
}

std::string pt(Pt p) { return format_number(p.x) + "," + format_number(p.y); }

// How far the line is drawn back from the tip so that it does not show through or beyond the
// marker. Names without a marker give 0.
double marker_inset(std::string_view name) {
  return name == "arrow_point" ? 7 : name == "arrow_cross" ? 4 : name == "arrow_circle" ? 8 : 0;
}

bool draws_marker(std::string_view name) {
  return name == "arrow_point" || name == "arrow_cross" || name == "arrow_circle";
}

// Corner points relative to the block's centre, in drawing order; callers add cx and cy themselves
// or draw inside a translated group. The sizes 7, 12 and 20 must agree with those in measure(), or
// the label would no longer fit the body.
std::vector<Pt> arrow_outline(const LayoutNode& n) {
  const double w = n.width, h = n.height;
  const unsigned f = n.flags;
  std::vector<Pt> p;
  if (f == 1 || f == 2 || f == 3) {
    // Length of the head, half the height but at most 20. With 71 by 38 pointing right it is 19:
    // the body ends at x = 16.5 and the tip lies at 35.5.
    const double k = std::min(h / 2, 20.0);
    const bool right = f & 1, left = f & 2;
    const double xr = right ? w / 2 - k : w / 2, xl = left ? -w / 2 + k : -w / 2;
    const double b = h / 2 - 7;
    p.push_back({xl, -b});
    p.push_back({xr, -b});
    if (right) {
      p.push_back({w / 2 - k, -h / 2});
      p.push_back({w / 2, 0});
      p.push_back({w / 2 - k, h / 2});
    }
    p.push_back({xr, b});
    p.push_back({xl, b});
    if (left) {
      p.push_back({-w / 2 + k, h / 2});
      p.push_back({-w / 2, 0});
      p.push_back({-w / 2 + k, -h / 2});
    }
  } else if (f == 4 || f == 8 || f == 12) {
    const double k = std::min(w / 2, 20.0);
    const bool up = f & 4, down = f & 8;
    const double yt = up ? -h / 2 + k : -h / 2, yb = down ? h / 2 - k : h / 2;
    const double b = w / 2 - 7;
    p.push_back({-b, yt});
    if (up) {
      p.push_back({-w / 2, yt});
      p.push_back({0, -h / 2});
      p.push_back({w / 2, yt});
    }
    p.push_back({b, yt});
    p.push_back({b, yb});
    if (down) {
      p.push_back({w / 2, yb});
      p.push_back({0, h / 2});
      p.push_back({-w / 2, yb});
    }
    p.push_back({-b, yb});
  } else {
    // Both axes (or none): a body with a pointed head on every named side.
    const double L = -w / 2 + ((f & 2) ? 12 : 0), R = w / 2 - ((f & 1) ? 12 : 0);
    const double T = -h / 2 + ((f & 4) ? 12 : 0), B = h / 2 - ((f & 8) ? 12 : 0);
    const double mx = (L + R) / 2, my = (T + B) / 2;
    p.push_back({L, T});
    if (f & 4) p.push_back({mx, -h / 2});
    p.push_back({R, T});
    if (f & 1) p.push_back({w / 2, my});
    p.push_back({R, B});
    if (f & 8) p.push_back({mx, h / 2});
    p.push_back({L, B});
    if (f & 2) p.push_back({-w / 2, my});
  }
  return p;
}

// Moves the label from the centre of the cell to the centre of the arrow's body. A single head of
// length k shifts it by k / 2 away from the head; heads at both ends cancel out.
Pt arrow_label_offset(const LayoutNode& n) {
  const unsigned f = n.flags;
  if (f == 1 || f == 2 || f == 3) {
    const double k = std::min(n.height / 2, 20.0);
    return {f == 1 ? -k / 2 : f == 2 ? k / 2 : 0, 0};
  }
  if (f == 4 || f == 8 || f == 12) {
    const double k = std::min(n.width / 2, 20.0);
    return {0, f == 8 ? -k / 2 : f == 4 ? k / 2 : 0};
  }
  // Here each head takes 12 off its side, so the body's centre moves by 6 for each one.
  return {((f & 2) ? 6.0 : 0.0) - ((f & 1) ? 6.0 : 0.0), ((f & 4) ? 6.0 : 0.0) - ((f & 8) ? 6.0 : 0.0)};
}

// The clearance pass: each candidate taken round the blocks in its way,
// half a gap from them, its corners squared; the one meeting the fewest
// blocks, then the shortest. `count` is how many it meets.
Route best_detour(const RoutePlanner& planner, const std::vector<Route>& cands, const LayoutNode& a,
                  const LayoutNode& b, std::size_t from, std::size_t to, int& count) {
  const std::vector<layout::ClearBox> others = planner.detour_boxes(from, to);
  count = std::numeric_limits<int>::max();
  double best_length = 0;
  Route best;
  for (const Route& c : cands) {
    std::vector<double> flat;
    // The clearance code works on a flat list of x, y, z triples; z is always 0 here and is
    // dropped again when the points are read back.
    for (const Pt& q : c) flat.insert(flat.end(), {q.x, q.y, 0.0});
    layout::route_round_boxes(flat, others, planner.detour_margin(), layout::PieceShape::Straight);
    Route routed;
    for (std::size_t q = 0; q + 2 < flat.size(); q += 3) routed.push_back({flat[q], flat[q + 1]});
    square_corners(routed, a, b);
    const int n = planner.crossings(routed, from, to);
    // All pieces are horizontal or vertical by now, so adding the distances in x and y gives the
    // true length.
    double length = 0;
    for (std::size_t q = 0; q + 1 < routed.size(); ++q)
      length += std::fabs(routed[q + 1].x - routed[q].x) + std::fabs(routed[q + 1].y - routed[q].y);
    if (n < count || (n == count && length < best_length)) {
      count = n;
      best_length = length;
      best = std::move(routed);
    }
  }
  return best;
}

// Edges that would leave or enter one side of `n` at one point get ports
// of their own, a quarter of the side towards their other end; `used`
// holds the ends on `n` so far. `other` is the block at the route's other
// end; `from` and `to` are the edge's blocks.
void give_port(Route& pts, bool at_start, const LayoutNode& n, const LayoutNode& other, std::vector<Pt>& used,
               const RoutePlanner& planner, std::size_t from, std::size_t to) {
  const std::size_t e = at_start ? 0 : pts.size() - 1, nb = at_start ? 1 : pts.size() - 2;
  // An end that meets no side squarely, or lies on a side that the outline does not fill, keeps
  // its place. So does the first edge at a point; those that come later have to move.
  const int side = side_of(n, pts[e], pts[nb]);
  auto taken = [&](Pt q) {
    for (const Pt& u : used)
      if (std::hypot(u.x - q.x, u.y - q.y) < 1) return true;
    return false;
  };
  if (side && flat_side(n, side) && taken(pts[e])) {
    const bool upright = side >= 3;
    const double len = upright ? n.height : n.width;
    const Pt far = at_start ? pts.back() : pts.front();
    const double sign = (upright ? far.y - pts[e].y : far.x - pts[e].x) < 0 ? -1 : 1;
    const bool counting = planner.counts_crossings();
    const int before = counting ? planner.crossings(pts, from, to) : 0;
    // On a side of 80 the first try is 20 towards the far end, the second 20 the other way. If
    // neither will do, the edge keeps the shared point. The neighbouring point moves along, so the
    // last piece stays at right angles to the side.
    for (double d : {sign * len / 4, -sign * len / 4}) {
      Route moved = pts;
      (upright ? moved[e].y : moved[e].x) += d;
      (upright ? moved[nb].y : moved[nb].x) += d;
      if (moved.size() == 2) {
        // A straight line moves its other end too, which must stay on
        // its block's side.
        const double c = upright ? moved[nb].y : moved[nb].x;
        const double lo = upright ? other.cy - other.height / 2 : other.cx - other.width / 2;
        if (c < lo + 4 || c > lo + (upright ? other.height : other.width) - 4) continue;
      }
      // Moving two points can make the piece after them slanted. Such a move is refused, as is one
      // onto a taken port or one that meets more blocks than before.
      bool square = true;
      for (std::size_t q = 0; q + 1 < moved.size(); ++q)
        square = square && (std::fabs(moved[q].x - moved[q + 1].x) < 0.01 ||
                            std::fabs(moved[q].y - moved[q + 1].y) < 0.01);
      if (!square || taken(moved[e]) || (counting && planner.crossings(moved, from, to) > before)) continue;
      pts = std::move(moved);
      break;
    }
  }
  // Recorded whether it moved or not, so later edges on this block see it.
  used.push_back(pts[e]);
}

// One drawing at one gap, and how well its edge labels found room.
struct Pass {
  RenderedBlock drawn;
  bool labels_clear = true;
  // How much of the labels still covers something, as the placer reports it. render_block compares
  // passes by this number, and lower is better.
  double label_cover = 0;
  double widest_label = 0, label_height = 0;
  int shared_lanes = 0;  // pieces of edges still running along another's
  double gap = 0;
};

// Draws the whole diagram once. min_gap sets a lower bound for the gap, and labels_beside is
// handed to the label placer. Nothing is kept between calls, so render_block can compare passes
// freely.
Pass render_pass(const BlockDiagram& m, const util::ConfigValue& config, const DiagramOptions& o, bool narrow,
                 double min_gap, bool labels_beside = false) {
  Pass pass;
  Settings s{};
  s.font_size = o.font_size.value_or(16);
  // Edge labels are a little smaller than block labels: a size of 16 gives 14.
  s.edge_font = round_half_up(s.font_size * 0.875);
  s.padding = o.padding.value_or(8);
  s.gap = kUsualGap;
  if (auto g = chart::number_key(chart::section(config, "block"), "padding");
      g && std::isfinite(*g) && *g >= 0)
    s.gap = std::min(*g, 200.0);
  if (narrow) s.gap = std::min(s.gap, 6.0);
  // Applied last, so that a pass asking for wider gaps gets them in the narrow drawing too, in
  // spite of the limit of 6 above.
  s.gap = std::max(s.gap, min_gap);
  pass.gap = s.gap;
  s.max_label_width = narrow ? 80 : 200;

  Layout lay(m, s, o, narrow);
  lay.run();
  std::vector<LayoutNode>& nodes = lay.nodes;

  double title_max = 4000;
  if (o.max_width && *o.max_width > 0)
    title_max = std::max(80.0, *o.max_width - (o.padding ? 2 * *o.padding : 16));
  const text::TextMetrics title =
      m.title ? chart::layout(*m.title, s.font_size, title_max) : text::TextMetrics{};
  const double title_area = title.height > 0 ? title.height + 12 : 0;
  const double cw = nodes[0].width, ch = nodes[0].height;
  double width = std::ceil(std::max(cw, title.width) + 2 * s.padding);
  double height = std::ceil(ch + title_area + 2 * s.padding);
  // Under a title wider than the blocks the grid is centred: a title of 200 over a grid of 140
  // moves it 30 to the right.
  const double ox = s.padding + (cw < title.width ? (title.width - cw) / 2 : 0);
  const double oy = s.padding + title_area;
  // The layout starts at the origin. From here on all coordinates are those of the canvas, so this
  // must come before obstacles and routes are built from the nodes.
  for (LayoutNode& n : nodes) {
    n.cx += ox;
    n.cy += oy;
  }

  std::vector<std::size_t> boxes;
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (nodes[i].kind == NodeKind::Shape || nodes[i].kind == NodeKind::Arrow) boxes.push_back(i);
  // Group titles are kept clear of edges too.
  std::vector<LayoutNode> title_boxes;
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (nodes[i].kind == NodeKind::Composite && has_text(nodes[i].label)) {
      LayoutNode t;
      t.cx = nodes[i].cx;
      // The same centre at which the title is written further down; the two formulas must change
      // together, or edges would avoid the wrong place.
      t.cy = nodes[i].cy - nodes[i].height / 2 + s.gap + nodes[i].label_height / 2;
      t.width = nodes[i].label.width + 8;
      t.height = nodes[i].label_height;
      title_boxes.push_back(std::move(t));
    }
  const bool count_crossings =
      static_cast<double>(m.edges.size()) * static_cast<double>(boxes.size() + title_boxes.size()) <=
      kRouteWorkBound;
  std::vector<Obstacle> obstacles;
  for (std::size_t bi : boxes) obstacles.push_back({bi, cell_of(nodes[bi])});
  // A title is not a block that an edge could start or end at, so it carries kNoBlock in place of
  // an index.
  for (const LayoutNode& t : title_boxes) obstacles.push_back({kNoBlock, cell_of(t)});
  RoutePlanner planner(std::move(obstacles), s.gap, count_crossings);
  auto candidates = [&](const LayoutNode& a, const LayoutNode& b) {
    // The line between the two centres gives both outline points: the ray from a runs towards b,
    // and the one from b runs back.
    const double dx = b.cx - a.cx, dy = b.cy - a.cy;
    return planner.candidates(cell_of(a), cell_of(b), outline_point(a, dx, dy), outline_point(b, -dx, -dy));
  };
  // Where the edges' heads will lie, judged from their first choices, so
  // that routes along the gaps can keep from running under them.
  const bool keep_lanes_apart =
      count_crossings &&
      static_cast<double>(m.edges.size()) * static_cast<double>(m.edges.size()) <= kLaneWorkBound;
  // Reached with up to 500 edges, as 500 squared is the bound. The heads of all edges are entered
  // before any edge is routed, so the first route already avoids the heads of later ones.
  if (keep_lanes_apart)
    for (std::size_t q = 0; q < m.edges.size(); ++q) {
      const Block& e = m.blocks[m.edges[q]];
      auto si = lay.by_id.find(e.start.value_or(""));
      auto ti = lay.by_id.find(e.end.value_or(""));
      if (si == lay.by_id.end() || ti == lay.by_id.end() || si->second == ti->second) continue;
      const auto cands = candidates(nodes[si->second], nodes[ti->second]);
      const Route& c = cands[planner.first_choice(cands, si->second, ti->second).first];
      // Each tip is paired with the point next to it on the route, which gives the direction the
      // head points in.
      for (const auto& [tip, from, marker] : {std::tuple{c.back(), c[c.size() - 2], e.arrow_type_end},
                                              std::tuple{c.front(), c[1], e.arrow_type_start}})
        if (draws_marker(marker.value_or("")))
          planner.add_head(q, tip, from, marker_inset(marker.value_or("")));
    }
  // Labels keep clear of blocks and group titles.
  std::vector<layout::ClearBox> label_obstacles;
  for (std::size_t bi : boxes) label_obstacles.push_back(cell_of(nodes[bi]).box());
  for (const LayoutNode& t : title_boxes) label_obstacles.push_back(cell_of(t).box());
  LabelPlacer placer(std::move(label_obstacles), labels_beside);
  // Routes that leave the canvas (round blocks along its edge) grow it.
  double reach_left = 0, reach_top = 0, reach_right = width, reach_bottom = height;
  std::string edges_out, labels_out;
  std::map<std::size_t, int> loops;
  std::map<std::size_t, std::vector<Pt>> ports;
  double clearance_work = 0;
  for (std::size_t q_edge = 0; q_edge < m.edges.size(); ++q_edge) {
    const Block& e = m.blocks[m.edges[q_edge]];
    auto si = lay.by_id.find(e.start.value_or(""));
    auto ti = lay.by_id.find(e.end.value_or(""));
    // An edge with an end that is not in the layout is left out without an error.
    if (si == lay.by_id.end() || ti == lay.by_id.end()) continue;
    const LayoutNode& a = nodes[si->second];
    const LayoutNode& b = nodes[ti->second];
    const std::string start_marker = e.arrow_type_start.value_or("");
    const std::string end_marker = e.arrow_type_end.value_or("");
    std::string path;
    std::vector<Pt> pts;
    Pt start_dir{0, 0}, end_dir{0, 0};
    if (si->second == ti->second) {
      // Counts the loops on this block so that each further one is larger: radii of 10, 15, 20.
      // Half the block's width or height is the limit, so on a block 24 high they stop at 12.
      const int k = loops[si->second]++;
      const double r = std::max(1.0, std::min({10.0 + 5 * k, a.width / 2, a.height / 2}));
      const Pt p0{a.cx + a.width / 2 - r, a.cy - a.height / 2};
      const Pt p1{a.cx + a.width / 2, a.cy - a.height / 2 + r};
      // A large arc from the top side round the upper right corner to the right side. The point
      // added in the middle of pts lies outside that corner and gives the label placer a route to
      // work with.
      path = "M" + pt(p0) + "A" + format_number(r) + "," + format_number(r) + " 0 1 1 " + pt(p1);
      pts = {p0, {p0.x + r, p0.y - r}, p1};
    } else {
      std::vector<std::vector<Pt>> cands = candidates(a, b);
      // The last candidate is the slanted line. It is not tried for lanes below and is used only
      // when it meets fewer blocks than the square routes.
      const std::size_t slanted = cands.size() - 1;
      auto crossings = [&](const Route& c) { return planner.crossings(c, si->second, ti->second); };
      auto [best, best_count] = planner.first_choice(cands, si->second, ti->second);
      // Of the routes that meet no more blocks, the first one that keeps
      // off other edges' heads and lanes.
      if (keep_lanes_apart) {
        int best_way = planner.in_the_way(cands[best], q_edge);
        // Stops as soon as a route is in nobody's way. Routes before best need no second look, and
        // one that meets more blocks is passed over even if its lanes are free.
        for (std::size_t c = best + 1; c < slanted && best_way > 0; ++c) {
          if (crossings(cands[c]) > best_count) continue;
          const int w = planner.in_the_way(cands[c], q_edge);
          if (w < best_way) {
            best_way = w;
            best = c;
          }
        }
      }
      pts = cands[best];
      const int slanted_count = best_count > 0 ? crossings(cands[slanted]) : 0;
      // Estimated cost of a detour. With 8 candidates and 50 obstacles it is 400, so a hundred
      // such edges use up the bound. An edge too costly for what is left falls back on its
      // candidates, while a cheaper one after it may still get a detour.
      const double detour_work =
          static_cast<double>(cands.size()) * static_cast<double>(planner.obstacle_count());
      if (best_count > 0 && clearance_work + detour_work > kClearanceWorkBound && slanted_count < best_count)
        pts = cands[slanted];
      if (best_count > 0 && clearance_work + detour_work <= kClearanceWorkBound) {
        clearance_work += detour_work;
        // No candidate is clear: the clearance pass takes each round the
        // blocks in its way, half a gap from them.
        int routed_count = 0;
        pts = best_detour(planner, cands, a, b, si->second, ti->second, routed_count);
        if (slanted_count < routed_count) pts = cands[slanted];
      }
      // Edges that would leave or enter one side at one point get ports of
      // their own, a quarter of the side towards their other end.
      give_port(pts, true, a, b, ports[si->second], planner, si->second, ti->second);
      // Comes after the start end has been settled, and sees the points as that call left them.
      give_port(pts, false, b, a, ports[ti->second], planner, si->second, ti->second);
      if (keep_lanes_apart) {
        // Edges drawn along the same lane are set apart, so each can be
        // followed from its start to its head.
        planner.keep_apart(pts, cell_of(a), cell_of(b), si->second, ti->second, q_edge,
                           std::clamp(s.gap * 0.75, 9.0, 12.0));
        // Counted after the lanes have been set apart and before this route is entered as a lane
        // itself. The total tells render_block whether wider gaps are worth a try.
        pass.shared_lanes += planner.shared_pieces(pts);
        planner.add_lane(pts);
      }
      // Taken before the ends are clipped; the 2 on each side leaves room for the width of the
      // line.
      for (const Pt& q : pts) {
        reach_left = std::min(reach_left, q.x - 2);
        reach_top = std::min(reach_top, q.y - 2);
        reach_right = std::max(reach_right, q.x + 2);
        reach_bottom = std::max(reach_bottom, q.y + 2);
      }
      // Arrow heads touch the drawn outline, not the cell round it.
      clip_to_outline(b, pts[pts.size() - 2], pts.back());
      clip_to_outline(a, pts[1], pts.front());
      auto unit = [](Pt from, Pt to) {
        const double l = std::hypot(to.x - from.x, to.y - from.y);
        return l > 0 ? Pt{(to.x - from.x) / l, (to.y - from.y) / l} : Pt{0, 0};
      };
      end_dir = unit(pts[pts.size() - 2], pts.back());
      start_dir = unit(pts[1], pts[0]);
      // pts keeps the true tips for the markers and the label, while drawn is the shortened line.
      // With a pointed head the line stops 7 short of the tip.
      std::vector<Pt> drawn = pts;
      if (draws_marker(end_marker)) {
        const double in = marker_inset(end_marker);
        drawn.back() = {drawn.back().x - end_dir.x * in, drawn.back().y - end_dir.y * in};
      }
      if (draws_marker(start_marker)) {
        const double in = marker_inset(start_marker);
        drawn.front() = {drawn.front().x - start_dir.x * in, drawn.front().y - start_dir.y * in};
      }
      // An end piece shorter than its marker's inset would turn back on
      // itself: the marker covers it instead.
      auto length_of = [](Pt p, Pt q) { return std::hypot(q.x - p.x, q.y - p.y); };
      // With an end piece of 5 and an inset of 7 the line would end 2 behind its last corner, so
      // that end point is dropped. At least two points must remain, or there would be no line to
      // draw.
      if (drawn.size() > 2 && draws_marker(end_marker) &&
          length_of(pts[pts.size() - 2], pts.back()) <= marker_inset(end_marker))
        drawn.pop_back();
      if (drawn.size() > 2 && draws_marker(start_marker) &&
          length_of(pts[0], pts[1]) <= marker_inset(start_marker))
        drawn.erase(drawn.begin());
      path = "M" + pt(drawn[0]);
      for (std::size_t q = 1; q < drawn.size(); ++q) path += "L" + pt(drawn[q]);
    }
    edges_out += "<g class=\"orvane-edge\" data-id=\"" + svg::write_label_text(e.id.value_or("")) +
                 "\"><path d=\"" + path + "\"";
    if (e.thickness == "thick") edges_out += " stroke-width=\"2.5\"";
    if (e.pattern == "dotted") edges_out += " stroke-dasharray=\"3 4\"";
    edges_out += "/>";
    // The markers are placed at the tips in pts, not at the ends of the shortened line.
    if (si->second != ti->second) {
      if (draws_marker(start_marker))
        edges_out += svg::write_marker(start_marker, "var(--_l)", pts.front().x, pts.front().y, start_dir.x,
                                       start_dir.y);
      if (draws_marker(end_marker))
        edges_out +=
            svg::write_marker(end_marker, "var(--_l)", pts.back().x, pts.back().y, end_dir.x, end_dir.y);
    }
    edges_out += "</g>";
    // Labels are collected in a string of their own, so that they can be written after the blocks
    // and lie on top of them.
    if (e.label && !e.label->empty()) {
      const text::TextMetrics lm = chart::layout(*e.label, s.edge_font, 200);
      // The width includes 4 of free space on either side. The same 8 is used for the canvas and
      // for widest_label below, so all three must agree.
      const Pt at = placer.place(pts, lm.width + 8, lm.height);
      // A label on a route round the outside grows the canvas as the route does.
      reach_left = std::min(reach_left, at.x - (lm.width + 8) / 2 - 2);
      reach_top = std::min(reach_top, at.y - lm.height / 2 - 2);
      reach_right = std::max(reach_right, at.x + (lm.width + 8) / 2 + 2);
      reach_bottom = std::max(reach_bottom, at.y + lm.height / 2 + 2);
      pass.widest_label = std::max(pass.widest_label, lm.width + 8);
      pass.label_height = std::max(pass.label_height, lm.height);
      labels_out +=
          svg::write_edge_label(e.id.value_or(""), lm, " class=\"orvane-edge-label-text\"", at.x, at.y);
    }
  }

  // Frames and blocks go into separate strings, as the frames have to lie below the edges and the
  // blocks above them.
  std::string clusters_out, nodes_out;
  // The root at index 0 has no frame. Parents come first in nodes, so an outer frame is written
  // before the inner ones and does not hide them.
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const LayoutNode& n = nodes[i];
    const Block& b = m.blocks[n.block];
    if (n.kind == NodeKind::Composite) {
      const double left = n.cx - n.width / 2, top = n.cy - n.height / 2;
      clusters_out += "<g class=\"orvane-cluster\" data-id=\"" + svg::write_label_text(b.id.value_or("")) +
                      "\"><rect x=\"" + format_number(left) + "\" y=\"" + format_number(top) + "\" width=\"" +
                      format_number(n.width) + "\" height=\"" + format_number(n.height) +
                      "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_a)\"" +
                      std::string(svg::group_fill_opacity(n.style)) + " stroke=\"var(--_b)\"" +
                      n.style.shape_style + "/>";
      if (has_text(n.label))
        clusters_out += svg::write_text_block(
            n.label, " class=\"orvane-cluster-label\" fill=\"var(--_m)\"" + svg::group_title_style(n.style),
            nullptr, n.cx, top + s.gap + n.label_height / 2);
      clusters_out += "</g>";
      continue;
    }
    if (n.kind == NodeKind::Space) continue;
    std::string classes;
    if (b.classes)
      for (const std::string& c : *b.classes) classes += " " + c;
    nodes_out += "<g class=\"orvane-node orvane-shape-" +
                 std::string(n.kind == NodeKind::Arrow ? "block-arrow" : n.shape) +
                 svg::class_tokens(classes) + "\" data-id=\"" + svg::write_label_text(b.id.value_or("")) +
                 "\" transform=\"translate(" + format_number(n.cx) + "," + format_number(n.cy) + ")\">";
    const std::string fill = " fill=\"var(--_s)\" stroke=\"var(--_b)\"" + n.style.shape_style;
    // Relative to the block's centre, since the group is translated there. Only block arrows move
    // their label away from it.
    Pt label_at{0, 0};
    if (n.kind == NodeKind::Arrow) {
      nodes_out += "<polygon points=\"";
      const std::vector<Pt> outline = arrow_outline(n);
      for (std::size_t q = 0; q < outline.size(); ++q) nodes_out += (q ? " " : "") + pt(outline[q]);
      nodes_out += "\" stroke-linejoin=\"round\"" + fill + "/>";
      label_at = arrow_label_offset(n);
    } else {
      // A circle fills the shorter side of its cell, as its outline points
      // assume, instead of overflowing a wide and low cell.
      const bool round = n.shape == "circle" || n.shape == "dbl-circ";
      const double side = std::min(n.width, n.height);
      nodes_out += svg::write_node_shape(n.shape, fill, " stroke=\"var(--_b)\"" + n.style.fill_free_style,
                                         round ? side : n.width, round ? side : n.height);
    }
    nodes_out += svg::write_text_block(n.label, " class=\"orvane-label\"" + n.style.text_style, nullptr,
                                       label_at.x, label_at.y);
    nodes_out += "</g>";
  }

  // SVG paints in document order, so this sequence decides what covers what: title, frames, edges,
  // blocks, edge labels.
  std::string body;
  if (m.title)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  width / 2, s.padding + title.height / 2);
  if (!clusters_out.empty()) body += "<g class=\"orvane-clusters\">" + clusters_out + "</g>";
  if (!edges_out.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" +
            edges_out + "</g>";
  body += "<g class=\"orvane-nodes\">" + nodes_out + "</g>";
  if (!labels_out.empty())
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + util::js_number_string(s.edge_font) + "\">" +
            labels_out + "</g>";
  double dx = 0, dy = 0;
  // Something reaches past the left or top edge, so the whole drawing is shifted. A reach of -7.3
  // to the left moves it by 8 and widens the canvas by the same amount.
  if (reach_left < 0 || reach_top < 0) {
    dx = std::ceil(-reach_left);
    dy = std::ceil(-reach_top);
    body = "<g transform=\"translate(" + format_number(dx) + "," + format_number(dy) + ")\">" + body + "</g>";
    width += dx;
    height += dy;
  }
  // reach_right and reach_bottom were measured before the shift, so dx and dy are added for the
  // comparison.
  width = std::max(width, std::ceil(reach_right) + dx);
  height = std::max(height, std::ceil(reach_bottom) + dy);
  RenderedBlock& r = pass.drawn;
  r.svg = svg::write_svg_document("block", o, std::nullopt, std::nullopt, body, width, height, s.font_size);
  r.width = width;
  r.height = height;
  // Past its work bound the placer no longer looks: drawing again would
  // not help.
  pass.labels_clear = placer.all_clear() || placer.out_of_work();
  pass.label_cover = placer.covered();
  return pass;
}

}  // namespace

// Draws at the usual gap and again while something is left to improve, five times at most. A new
// drawing replaces the best one only if it does better, so wider gaps that bring nothing are not
// kept.
RenderedBlock render_block(const BlockDiagram& m, const util::ConfigValue& config, const DiagramOptions& o,
                           bool narrow) {
  Pass best = render_pass(m, config, o, narrow, 0);
  // Edges that could not be set apart in the gaps get gaps twice as wide,
  // where lanes have room beside the middle.
  if (best.shared_lanes > 0) {
    Pass wider = render_pass(m, config, o, narrow, std::min(2 * best.gap, 200.0));
    // Fewer shared lanes must not be paid for with labels that lose their place: a pass whose
    // labels are no longer clear is refused if the old one's were.
    if (wider.shared_lanes < best.shared_lanes && (wider.labels_clear || !best.labels_clear))
      best = std::move(wider);
  }
  if (best.labels_clear) return std::move(best.drawn);
  // Labels with no room on their edges: the gaps grow to hold one across a
  // row gap, then one along a column gap, as far as a label needs.
  for (double gap : {best.label_height + 8, best.widest_label + 8}) {
    // Both values come from the drawing that was best before the loop. The cap of 200 keeps a long
    // label from pulling the grid apart, and a gap no wider than the present one is not worth a
    // pass.
    gap = std::min(gap, 200.0);
    if (gap <= best.gap) continue;
    Pass wider = render_pass(m, config, o, narrow, gap);
    if (wider.label_cover < best.label_cover) best = std::move(wider);
    if (best.labels_clear) break;
  }
  // Still no room on the lines (edges there and back between neighbours run
  // close side by side): labels may stand beside their lines.
  if (!best.labels_clear) {
    // Uses the gap of the best pass so far, so this drawing differs from it only in where labels
    // may stand.
    Pass beside = render_pass(m, config, o, narrow, best.gap, true);
    if (beside.label_cover < best.label_cover) best = std::move(beside);
  }
  return std::move(best.drawn);
}

// Entry point: parses the source, checks it and returns the SVG with its size, or the first error
// met.
CompileResult compile_block(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy&) {
  BlockDiagram model = new_block_diagram();
  // Set before parsing, so the title is already in the model when the block model is built.
  if (ctx.front_matter_title) model.title = *ctx.front_matter_title;
  if (auto p = parse_block(ctx.source, model); !p) return std::unexpected(p.error());
  // Breadth-first over the composites: every column setting must be a
  // non-zero integer.
  std::vector<std::size_t> queue{0};
  for (std::size_t qi = 0; qi < queue.size(); ++qi) {
    const Block& b = model.blocks[queue[qi]];
    // Composites without children are passed over: the layout divides by the column count only
    // when it places a child.
    if (b.type != "composite" || !b.children || b.children->empty()) continue;
    const double c = b.columns.value_or(-1);
    // A missing value counts as -1 and passes. "columns 0" is caught here, and so is a number too
    // large for a double, which read_number turned into 0.
    if (!std::isfinite(c) || c == 0 || c != std::trunc(c)) {
      CompileError e = CompileError::make(1, "Columns must be an integer !== 0.");
      e.kind = "block";
      return std::unexpected(std::move(e));
    }
    for (std::size_t ch : *b.children)
      if (ch < model.blocks.size()) queue.push_back(ch);
  }
  RenderedBlock r = render_block(model, ctx.config, options, false);
  // A second drawing with narrower labels and smaller gaps, made only when the first is too wide.
  // It is kept if it is narrower at all, even if it still exceeds the limit.
  if (options.max_width && *options.max_width > 0 && r.width > *options.max_width) {
    RenderedBlock narrow = render_block(model, ctx.config, options, true);
    if (narrow.width < r.width) r = std::move(narrow);
  }
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::block
