/*
 * Turns a parsed architecture model into one SVG document. Grid first gives each service, junction
 * and group an integer cell, working from the innermost containers outwards. render_architecture
 * then collapses those cells into columns and rows, widens them for labels and group padding, and
 * sends each edge through route, which avoids services and group headers. The pieces are gathered
 * in separate strings and joined in painting order at the end. compile_architecture drives it all:
 * it parses once, renders in the wide layout, and renders again in the narrow one when the result
 * exceeds the width limit.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "diagrams/architecture/architecture.h"
#include "diagrams/chart_text.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::architecture {
namespace {

using chart::round_half_up;
using svg::format_number;

// Sizes after defaults, clamping and the wide or narrow choice, all in drawing units. The later
// stages read these values and never go back to the raw configuration.
struct Settings {
  double icon, font, padding, outer, label_font, title_font, node_label_width, grid_gap, group_title_width,
      title_width;
};

// Resolves each size from the configuration first, then from the options or a fixed default. With
// an icon of 48 and a font of 16, the wide layout gets labels up to 108 wide and a gap of 40; the
// narrow one gets 64 and 24.
Settings settings_of(const util::ConfigValue& config, const DiagramOptions& o, bool narrow) {
  const util::ConfigValue* sec = chart::section(config, "architecture");
  // A NaN or infinite number counts as a missing key, so the clamps below see finite values and
  // the defaults still apply.
  auto key = [&](std::string_view k) -> std::optional<double> {
    auto v = chart::number_key(sec, k);
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
  };
  Settings s{};
  s.icon = key("iconSize") ? std::clamp(*key("iconSize"), 8.0, 512.0) : 48;
  s.font = key("fontSize") ? std::clamp(*key("fontSize"), 4.0, 128.0) : o.font_size.value_or(16);
  s.padding = key("padding") ? std::clamp(*key("padding"), 0.0, 256.0) : 20;
  if (narrow) s.padding = std::min(s.padding, 12.0);
  s.outer = o.padding.value_or(8);
  // Both derived fonts are rounded to whole units: a base of 16 gives 14 for edge labels and 20
  // for the title size.
  s.label_font = round_half_up(s.font * 0.875);
  s.title_font = round_half_up(s.font * 1.25);
  s.node_label_width = narrow ? std::max(s.icon, 64.0) : std::max(2.25 * s.icon, 96.0);
  s.grid_gap = narrow ? 24 : std::max(round_half_up(0.75 * s.icon), 40.0);
  const bool mw = o.max_width && *o.max_width > 0;
  // A narrow layout with a width limit gives group titles half the usable width, but at least 80:
  // a limit of 400 with an outer margin of 8 leaves 384, so titles wrap at 192. Without a limit
  // the wrap width is set very large instead.
  s.group_title_width = !narrow ? 320
                        : mw    ? std::max(80.0, std::max(80.0, *o.max_width - 2 * s.outer) * 0.5)
                                : 2000;
  s.title_width = narrow && mw ? std::max(80.0, *o.max_width - 2 * s.outer) : 4000;
  return s;
}

// A unit step on one axis. Y grows downwards, so Top is negative.
struct Dir {
  int x, y;
};
Dir dir_of(EdgeSide s) {
  switch (s) {
    case EdgeSide::Left:
      return {-1, 0};
    case EdgeSide::Right:
      return {1, 0};
    case EdgeSide::Top:
      return {0, -1};
    case EdgeSide::Bottom:
      return {0, 1};
  }
  // Reached only for a value outside the enumerators; it gives the function a result on every
  // path.
  return {1, 0};
}

// One placement constraint. The real ends may sit deep inside groups, while a and b are their
// ancestors, or the ends themselves, that share a container. Placement moves a and b, and the real
// ends only decide how the two line up.
struct Link {
  std::size_t source, target;  // real elements
  EdgeSide source_side, target_side;
  std::size_t a, b;  // the joined siblings
};

// Nodes, groups and the root share one index space: nodes come first, then groups from N, then the
// root at N + G. The x and y values are relative to the container, and ax and ay are absolute,
// filled in only after every container is laid out. Sizes count cells.
struct Element {
  std::size_t parent;  // container element, or the root
  long x = 0, y = 0, w = 1, h = 1;
  long ax = 0, ay = 0;
  int depth = 1;
  bool placed = false;
  std::vector<std::size_t> members;
  std::vector<std::size_t> align_links, edge_links;
};

// Cell grid placement of every container's members.
class Grid {
 public:
  // Does the whole placement. The steps depend on each other: parents and depths are needed to
  // build links, links to lay out containers, and finished containers to compute absolute cells.
  explicit Grid(const ArchitectureModel& m) {
    N = m.nodes.size();
    G = m.groups.size();
    root = N + G;
    el.resize(N + G + 1);
    // The root is its own parent at depth 0, so walks up the tree have a fixed end point.
    el[root].parent = root;
    el[root].depth = 0;
    std::map<std::string_view, std::size_t> group_ix;
    // Ids enter the map as the loop passes them, so a group can only be nested in one declared
    // before it; any other parent name leaves it at the root. This makes a parent's index smaller
    // than its child's, which the layout loops below rely on. For a repeated id, the first group
    // stays in the map.
    for (std::size_t g = 0; g < G; ++g) {
      Element& e = el[N + g];
      e.parent = root;
      if (m.groups[g].parent)
        if (auto it = group_ix.find(*m.groups[g].parent); it != group_ix.end()) e.parent = it->second;
      e.depth = el[e.parent].depth + 1;
      group_ix.emplace(m.groups[g].id, N + g);
    }
    for (std::size_t i = 0; i < N; ++i) {
      el[i].parent = root;
      if (m.nodes[i].parent)
        if (auto it = group_ix.find(*m.nodes[i].parent); it != group_ix.end()) el[i].parent = it->second;
      el[i].depth = el[el[i].parent].depth + 1;
      el[el[i].parent].members.push_back(i);
    }
    // Groups are appended after the nodes, so a container's nodes are the first to start a
    // component in layout_container.
    for (std::size_t g = 0; g < G; ++g) el[el[N + g].parent].members.push_back(N + g);
    // A list of aligned ids becomes a chain of neighbours: a row a, b, c yields a to b and b to c,
    // each leaving on the right and entering on the left. Each id must already be in node_index,
    // because the lookup result is dereferenced directly.
    for (const ArchAlignment& a : m.alignments)
      for (std::size_t i = 0; i + 1 < a.member_ids.size(); ++i) {
        const std::size_t s = m.node_index.find(a.member_ids[i])->second;
        const std::size_t t = m.node_index.find(a.member_ids[i + 1])->second;
        add_link(s, t, a.is_row ? EdgeSide::Right : EdgeSide::Bottom,
                 a.is_row ? EdgeSide::Left : EdgeSide::Top, true);
      }
    // Edges whose two sides differ are linked in the first pass and same-side edges in the second.
    // Links are followed in insertion order, so same-side edges come last in each member's list.
    for (int pass = 0; pass < 2; ++pass)
      for (const ArchEdge& e : m.edges)
        if ((e.source_side == e.target_side) == (pass == 1))
          add_link(m.node_index.find(e.source_id)->second, m.node_index.find(e.target_id)->second,
                   e.source_side, e.target_side, false);
    // Groups run from last to first, so an inner group has its final size in cells before its
    // container places it. The root comes last.
    for (std::size_t g = G; g-- > 0;) layout_container(N + g);
    layout_container(root);
    // Here the order is forwards, because a group's absolute cell adds that of its parent, which
    // must be known first.
    for (std::size_t g = 0; g < G; ++g) {
      Element& e = el[N + g];
      e.ax = e.x + (e.parent == root ? 0 : el[e.parent].ax);
      e.ay = e.y + (e.parent == root ? 0 : el[e.parent].ay);
    }
    for (std::size_t i = 0; i < N; ++i) {
      Element& e = el[i];
      e.ax = e.x + (e.parent == root ? 0 : el[e.parent].ax);
      e.ay = e.y + (e.parent == root ? 0 : el[e.parent].ay);
    }
  }

  std::size_t N = 0, G = 0, root = 0;
  std::vector<Element> el;
  std::vector<Link> links;

 private:
  // Climbs from both ends, the deeper one first, until they share a container. For a node inside a
  // top-level group linked to a node at the root, the link joins the group and the root node.
  void add_link(std::size_t s, std::size_t t, EdgeSide ss, EdgeSide ts, bool align) {
    std::size_t a = s, b = t;
    while (el[a].parent != el[b].parent) {
      if (el[a].depth >= el[b].depth)
        a = el[a].parent;
      else
        b = el[b].parent;
    }
    // Both ends are the same element, so the link says nothing about relative placement.
    if (a == b) return;
    links.push_back({s, t, ss, ts, a, b});
    // Members store the link's index rather than its address, since the vector may reallocate as
    // it grows. The same index goes into both members' lists so that either side can place the
    // other.
    const std::size_t li = links.size() - 1;
    (align ? el[a].align_links : el[a].edge_links).push_back(li);
    (align ? el[b].align_links : el[b].edge_links).push_back(li);
  }

  // The endpoint's cell offset inside the sibling that holds it.
  std::pair<long, long> offset(std::size_t endpoint, std::size_t sibling) const {
    // Adds up the container-relative cells on the way from the endpoint to the sibling, and is
    // zero when they are the same element. The containers in between must already be laid out,
    // which the inner-to-outer order ensures.
    long x = 0, y = 0;
    for (std::size_t e = endpoint; e != sibling && e != root; e = el[e].parent) {
      x += el[e].x;
      y += el[e].y;
    }
    return {x, y};
  }

  // Cells can be negative, as members are also placed left of and above the first one. Going
  // through a 32-bit unsigned value keeps the sign bits of y out of the half that holds x: (-1, 2)
  // becomes 0xFFFFFFFF00000002.
  static std::uint64_t cell_key(long x, long y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }

  // Registers a member whose position is already set. Up to 64 cells are entered one by one in the
  // map; a bigger member goes into a list instead, so a huge group does not flood the map. It also
  // joins component_, which layout_container uses as its work queue.
  void occupy(std::size_t e) {
    const Element& m = el[e];
    component_.push_back(e);
    if (m.w * m.h <= 64) {
      for (long cx = m.x; cx < m.x + m.w; ++cx)
        for (long cy = m.y; cy < m.y + m.h; ++cy) cells_[cell_key(cx, cy)] = e;
    } else {
      large_.push_back(e);
    }
  }

  // The first placed member that the rectangle overlaps, if any.
  std::optional<std::size_t> blocker(std::size_t q, long x, long y) const {
    // The comparisons are strict, so rectangles that merely share an edge do not collide.
    const Element& e = el[q];
    auto hits = [&](std::size_t o) {
      return o != q && x < el[o].x + el[o].w && el[o].x < x + e.w && y < el[o].y + el[o].h &&
             el[o].y < y + e.h;
    };
    // A small rectangle probes its own cells and then the large members, which are missing from
    // the map. A large one is compared with every member, which avoids probing all of its cells.
    if (e.w * e.h <= 64) {
      for (long cx = x; cx < x + e.w; ++cx)
        for (long cy = y; cy < y + e.h; ++cy)
          if (auto it = cells_.find(cell_key(cx, cy)); it != cells_.end() && hits(it->second))
            return it->second;
      for (std::size_t o : large_)
        if (hits(o)) return o;
      return std::nullopt;
    }
    for (std::size_t o : component_)
      if (hits(o)) return o;
    return std::nullopt;
  }

  // Jumps past blocking members in one direction. Every jump passes one
  // member for good, so the walk ends within the component's size.
  std::pair<long, long> free_offset(std::size_t q, long x, long y, int dx, int dy) const {
    // Moving right lands on the blocker's far edge, while moving left must also leave room for the
    // member's own width: a blocker at x 3 and a member 2 wide give x 1.
    const Element& e = el[q];
    for (std::size_t guard = 0; guard <= component_.size(); ++guard) {
      const auto hit = blocker(q, x, y);
      if (!hit) return {x, y};
      const Element& b = el[*hit];
      if (dx > 0) x = b.x + b.w;
      if (dx < 0) x = b.x - e.w;
      if (dy > 0) y = b.y + b.h;
      if (dy < 0) y = b.y - e.h;
    }
    return {x, y};
  }

  // Places the other end of link li next to the already placed member p. Returns true only if it
  // placed something, which tells the caller that the component has grown. Since links are
  // undirected here, s and t are first read from p's point of view.
  bool follow(std::size_t li, std::size_t p) {
    const Link& L = links[li];
    const bool p_is_a = L.a == p;
    const std::size_t q = p_is_a ? L.b : L.a;
    if (el[q].placed) return false;
    const EdgeSide s = p_is_a ? L.source_side : L.target_side;
    const EdgeSide t = p_is_a ? L.target_side : L.source_side;
    const std::size_t p_end = p_is_a ? L.source : L.target;
    const std::size_t q_end = p_is_a ? L.target : L.source;
    const Element& P = el[p];
    Element& Q = el[q];
    const Dir d = dir_of(s), td = dir_of(t);
    const auto op = offset(p_end, p), oq = offset(q_end, q);
    long x = P.x, y = P.y;
    // The two sides face each other, as with right to left, so q goes flush against p on that
    // side.
    if (d.x + td.x == 0 && d.y + td.y == 0) {
      if (d.x > 0) x = P.x + P.w;
      if (d.x < 0) x = P.x - Q.w;
      if (d.y > 0) y = P.y + P.h;
      if (d.y < 0) y = P.y - Q.h;
      const bool horizontal = d.x != 0;
      // The cross-axis position that puts the two real ends in one line. With p at row 2, its end
      // one row down inside it and q's end in q's first row, q goes to row 3.
      long across = horizontal ? P.y + op.second - oq.second : P.x + op.first - oq.first;
      // When q has several edges, each placed neighbour joined through the same pair of sides
      // proposes its own line.
      if (Q.edge_links.size() > 1) {
        std::vector<long> cands;
        for (std::size_t lj : Q.edge_links) {
          const Link& K = links[lj];
          const bool q_is_a = K.a == q;
          const std::size_t far = q_is_a ? K.b : K.a;
          if (!el[far].placed && lj != li) continue;
          const EdgeSide kq = q_is_a ? K.source_side : K.target_side;
          const EdgeSide kf = q_is_a ? K.target_side : K.source_side;
          if (kq != t || kf != s) continue;
          const std::size_t fe = q_is_a ? K.target : K.source, qe = q_is_a ? K.source : K.target;
          const auto of = offset(fe, far), oqq = offset(qe, q);
          cands.push_back(horizontal ? el[far].y + of.second - oqq.second : el[far].x + of.first - oqq.first);
        }
        if (cands.size() >= 2) {
          // The lower median wins, so q sits near the middle of its neighbours: proposals 0, 2 and
          // 4 give 2, and 0 and 2 give 0.
          std::sort(cands.begin(), cands.end());
          across = cands[(cands.size() - 1) / 2];
        }
      }
      if (horizontal)
        y = across;
      else
        x = across;
      // If the spot is taken, q slides along the cross axis in both directions and takes the
      // shorter move. On a tie it goes down or right. The position along the edge's direction
      // stays unchanged.
      const auto [px, py] = free_offset(q, x, y, horizontal ? 0 : 1, horizontal ? 1 : 0);
      const auto [nx, ny] = free_offset(q, x, y, horizontal ? 0 : -1, horizontal ? -1 : 0);
      const long dp = std::labs(px - x) + std::labs(py - y), dn = std::labs(nx - x) + std::labs(ny - y);
      if (dn < dp) {
        x = nx;
        y = ny;
      } else {
        x = px;
        y = py;
      }
    } else if (s == t) {
      // Both sides are equal, so the members stand next to each other with those sides facing the
      // same way: stacked for left or right, side by side for top or bottom.
      if (d.x != 0) {
        y = P.y + P.h;
        std::tie(x, y) = free_offset(q, x, y, 0, 1);
      } else {
        x = P.x + P.w;
        std::tie(x, y) = free_offset(q, x, y, 1, 0);
      }
    } else {
      // The sides meet at a right angle, so q goes on the diagonal. From a 1 x 1 member at (0, 0),
      // right to top first gives x 1; subtracting the upward direction then gives y 1, so the edge
      // can leave to the right and enter from above.
      if (d.x > 0) x = P.x + P.w;
      if (d.x < 0) x = P.x - Q.w;
      if (d.y > 0) y = P.y + P.h;
      if (d.y < 0) y = P.y - Q.h;
      x -= td.x;
      y -= td.y;
      std::tie(x, y) = free_offset(q, x, y, d.x, d.y);
    }
    Q.x = x;
    Q.y = y;
    Q.placed = true;
    // Must follow the assignment of x and y, because occupy reads them to mark cells.
    occupy(q);
    return true;
  }

  // Lays out one container in two stages. Members joined by links grow into components, each
  // around its own origin; the components are then packed in rows, which also shifts all cells to
  // start at zero.
  void layout_container(std::size_t c) {
    struct Box {
      long x0, y0, x1, y1;
      std::vector<std::size_t> members;
    };
    std::vector<Box> comps;
    for (std::size_t first : el[c].members) {
      if (el[first].placed) continue;
      // Each component has its own coordinates starting at (0, 0), so cells taken by an earlier
      // one must not block this one.
      component_.clear();
      cells_.clear();
      large_.clear();
      el[first].x = el[first].y = 0;
      el[first].placed = true;
      occupy(first);
      // The position is kept between calls of the lambda, so each member's alignment links are
      // walked once, even though the lambda runs again after every placement.
      std::size_t ai = 0;
      auto alignments = [&] {
        // These loops use indexes because follow appends to component_ while they run, and the new
        // members must be visited too.
        for (; ai < component_.size(); ++ai)
          for (std::size_t k = 0; k < el[component_[ai]].align_links.size(); ++k)
            follow(el[component_[ai]].align_links[k], component_[ai]);
      };
      alignments();
      // Whenever an edge places a member, the alignments that follow from it are settled before
      // the next edge is tried. Alignments thus get their cells ahead of the remaining edges.
      for (std::size_t ei = 0; ei < component_.size(); ++ei)
        for (std::size_t k = 0; k < el[component_[ei]].edge_links.size(); ++k)
          if (follow(el[component_[ei]].edge_links[k], component_[ei])) alignments();
      Box b{std::numeric_limits<long>::max(), std::numeric_limits<long>::max(),
            std::numeric_limits<long>::min(), std::numeric_limits<long>::min(), component_};
      for (std::size_t mbr : component_) {
        b.x0 = std::min(b.x0, el[mbr].x);
        b.y0 = std::min(b.y0, el[mbr].y);
        b.x1 = std::max(b.x1, el[mbr].x + el[mbr].w);
        b.y1 = std::max(b.y1, el[mbr].y + el[mbr].h);
      }
      comps.push_back(std::move(b));
    }
    if (comps.empty()) return;  // an empty group keeps its 1 x 1 size
    long widest = 0;
    double area = 0;
    for (const Box& b : comps) {
      widest = std::max(widest, b.x1 - b.x0);
      area += static_cast<double>(b.x1 - b.x0) * static_cast<double>(b.y1 - b.y0);
    }
    // The target width makes the packing roughly twice as wide as high, but never narrower than
    // the widest component. Four single cells have area 4, the square root of 8 rounds up to 3,
    // and so three go in the first row and one in the second.
    const long limit = std::max(widest, static_cast<long>(std::ceil(std::sqrt(2 * area))));
    long sx = 0, sy = 0, shelf_h = 0, total_w = 0;
    for (const Box& b : comps) {
      const long w = b.x1 - b.x0, h = b.y1 - b.y0;
      if (sx > 0 && sx + w > limit) {
        sy += shelf_h;
        sx = 0;
        shelf_h = 0;
      }
      for (std::size_t mbr : b.members) {
        // Subtracting the component's own corner removes negative cells before the row position is
        // added.
        el[mbr].x += sx - b.x0;
        el[mbr].y += sy - b.y0;
      }
      sx += w;
      total_w = std::max(total_w, sx);
      shelf_h = std::max(shelf_h, h);
    }
    // The enclosing container reads this size when it places the group. The root has no container,
    // so its size is left alone.
    if (c != root) {
      el[c].w = total_w;
      el[c].h = sy + shelf_h;
    }
  }

  std::vector<std::size_t> component_;
  std::unordered_map<std::uint64_t, std::size_t> cells_;
  std::vector<std::size_t> large_;
};

struct Pt {
  double x, y;
};
struct Rect {
  double x0, y0, x1, y1;
};

// Path data drawn in the 24 x 24 view box that write_arch_icon sets.
constexpr std::string_view kIcons[][2] = {
    {"cloud", "M7 18a4 4 0 0 1-.5-7.97A6 6 0 0 1 18 9.5a4.25 4.25 0 0 1-.5 8.5z"},
    {"database", "M4 6a8 3 0 1 0 16 0a8 3 0 1 0-16 0M4 6v12a8 3 0 0 0 16 0V6M4 12a8 3 0 0 0 16 0"},
    {"disk", "M5 3h14v18H5zM12 6.5a4 4 0 1 0 0 8a4 4 0 1 0 0-8M12 10.5h.01M8 18h3"},
    {"internet", "M3 12a9 9 0 1 0 18 0a9 9 0 1 0-18 0M3 12h18M12 3a13 13 0 0 0 0 18M12 3a13 13 0 0 1 0 18"},
    {"server", "M3 4h18v7H3zM3 13h18v7H3zM7 7.5h.01M7 16.5h.01M11 7.5h6M11 16.5h6"},
};

// Writes a nested svg scaled to the given size. A name that is not in the table still produces the
// element with its data-icon, but without a path inside.
void write_arch_icon(std::string& out, std::string_view name, double x, double y, double size) {
  out += "<svg class=\"orvane-icon\" data-icon=\"" + svg::write_label_text(name) + "\" x=\"" +
         format_number(x) + "\" y=\"" + format_number(y) + "\" width=\"" + format_number(size) +
         "\" height=\"" + format_number(size) +
         "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
         "stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\">";
  for (const auto& icon : kIcons)
    if (icon[0] == name)
      out += "<path d=\"" + std::string(icon[1]) + "\" stroke=\"var(--_fg)\" stroke-width=\"1.5\"/>";
  out += "</svg>";
}

// Drops repeated points and merges straight runs.
std::vector<Pt> simplify(const std::vector<Pt>& in) {
  // The points (0, 0), (5, 0), (9, 0) become (0, 0), (9, 0). A run that doubles back on the same
  // line is merged as well. If all points coincide, a single point remains, so the caller must
  // check the count.
  std::vector<Pt> out;
  auto near = [](double a, double b) { return std::fabs(a - b) <= 0.01; };
  for (const Pt& p : in) {
    if (!out.empty() && near(p.x, out.back().x) && near(p.y, out.back().y)) continue;
    if (out.size() >= 2) {
      const Pt& a = out[out.size() - 2];
      const Pt& b = out.back();
      if ((near(p.y, b.y) && near(b.y, a.y)) || (near(p.x, b.x) && near(b.x, a.x))) {
        out.back() = p;
        continue;
      }
    }
    out.push_back(p);
  }
  return out;
}

// Writes the points as a path with rounded corners. The list must not be empty.
std::string path_data(const std::vector<Pt>& p) {
  auto xy = [](Pt q) { return format_number(q.x) + "," + format_number(q.y); };
  std::string d = "M" + xy(p[0]);
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const double l0 = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    const double l1 = std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
    // The radius is at most 6 and at most half of each adjoining segment, so the curves at both
    // ends of a short segment cannot overlap. Segments of 40 and 8 give 4.
    const double r = std::min({6.0, l0 / 2, l1 / 2});
    // Besides skipping invisible curves, this keeps a zero-length segment away from the divisions
    // below.
    if (r < 0.5) {
      d += "L" + xy(p[i]);
      continue;
    }
    const Pt a{p[i].x + (p[i - 1].x - p[i].x) / l0 * r, p[i].y + (p[i - 1].y - p[i].y) / l0 * r};
    const Pt b{p[i].x + (p[i + 1].x - p[i].x) / l1 * r, p[i].y + (p[i + 1].y - p[i].y) / l1 * r};
    d += "L" + xy(a) + "Q" + xy(p[i]) + " " + xy(b);
  }
  d += "L" + xy(p.back());
  return d;
}

// One end of an edge: the point where the route starts, the direction leading away from the
// element, and the box that the route should keep outside of.
struct Anchor {
  Pt p;
  Dir d;
  Rect box;
  // Distance from p to the tip of the arrowhead, used where p lies inside the drawn shape.
  double inset = 0;
  bool junction_group = false;  // a junction end that traverses its group
  Pt centre;
};

// True when an axis-aligned segment runs through the inside of the box.
bool cuts(Pt p, Pt q, const Rect& r) {
  // The box is shrunk by half a unit on each side, so a line along its border does not count as
  // cutting it. For a box from 0 to 10, a vertical line at 10 passes.
  const double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y),
               y1 = std::max(p.y, q.y);
  return x0 < r.x1 - 0.5 && x1 > r.x0 + 0.5 && y0 < r.y1 - 0.5 && y1 > r.y0 + 0.5;
}

// The horizontal band of a group's header: a line running along it would
// pass under the title.
struct Band {
  double x0, x1, y0, y1;
};

// The first box that a route runs through, or none.
const Rect* route_blocker(const std::vector<Pt>& r, const std::vector<Rect>& others) {
  // Segments are tested in route order, so the result is the obstacle met earliest. The pointer
  // refers into the caller's vector and is valid only as long as that is.
  for (std::size_t i = 0; i + 1 < r.size(); ++i)
    for (const Rect& o : others)
      if (cuts(r[i], r[i + 1], o)) return &o;
  return nullptr;
}

// Only horizontal segments are tested, so a vertical line may cross a header band.
bool runs_along(const std::vector<Pt>& r, const std::vector<Band>& bands) {
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    if (std::fabs(r[i].y - r[i + 1].y) >= 0.01) continue;
    const double x0 = std::min(r[i].x, r[i + 1].x), x1 = std::max(r[i].x, r[i + 1].x);
    for (const Band& b : bands)
      if (r[i].y > b.y0 && r[i].y < b.y1 && x0 < b.x1 && x1 > b.x0) return true;
  }
  return false;
}

// Returns axis-aligned points from A to B, choosing the shape by how the two directions relate: at
// right angles, opposite, or the same. Avoiding services and header bands is a preference: if no
// shape is clear, one is returned anyway. The anchors are taken by value because touching ends are
// moved apart.
std::vector<Pt> route(Anchor A, Anchor B, const std::vector<Rect>& others, const std::vector<Band>& bands) {
  const Dir dA = A.d, dB = B.d;
  // Ends at the same point on the same axis would leave nothing to draw, so they are pushed 8
  // units each way across that axis. Two right-facing ends at (50, 50) become (50, 42) and (50,
  // 58).
  if (std::fabs(A.p.x - B.p.x) < 1e-9 && std::fabs(A.p.y - B.p.y) < 1e-9 && dA.x == dB.x) {
    const double ax = std::abs(dA.x), ay = std::abs(dA.y);
    A.p = {A.p.x - 8 * ay, A.p.y - 8 * ax};
    B.p = {B.p.x + 8 * ay, B.p.y + 8 * ax};
  }
  const Pt a = A.p, b = B.p;
  // Stubs of 12 units make a line leave each face straight before it may turn.
  const Pt a1{a.x + 12 * dA.x, a.y + 12 * dA.y}, b1{b.x + 12 * dB.x, b.y + 12 * dB.y};
  const bool hA = dA.x != 0;
  auto ahead = [](Pt from, Dir d, Pt to) { return (to.x - from.x) * d.x + (to.y - from.y) * d.y > 0; };
  const bool perpendicular = (dA.x != 0) != (dB.x != 0);
  auto clear = [&](const std::vector<Pt>& r) { return !route_blocker(r, others) && !runs_along(r, bands); };
  if (perpendicular) {
    // A single bend works only if the corner lies in front of both ends; otherwise the line would
    // have to leave through the element itself.
    const Pt c = hA ? Pt{b.x, a.y} : Pt{a.x, b.y};
    std::vector<std::vector<Pt>> shapes;
    if (ahead(a, dA, c) && ahead(b, dB, c)) shapes.push_back({a, c, b});
    if (hA)
      shapes.push_back({a, a1, {a1.x, b1.y}, b1, b});
    else
      shapes.push_back({a, a1, {b1.x, a1.y}, b1, b});
    // The other corner, when the first way runs through a service.
    if (hA)
      shapes.push_back({a, a1, {b1.x, a1.y}, b1, b});
    else
      shapes.push_back({a, a1, {a1.x, b1.y}, b1, b});
    // The shapes are ordered by preference. If none is clear, the first is used.
    for (const auto& r : shapes)
      if (clear(r)) return r;
    return shapes.front();
  }
  const bool opposite = dA.x == -dB.x && dA.y == -dB.y;
  // A path with stubs at both ends and a middle stretch at m, which is a height for horizontal
  // ends and an x position for vertical ones.
  auto six = [&]() -> std::vector<Pt> {
    auto path = [&](double m) -> std::vector<Pt> {
      if (hA) return {a, a1, {a1.x, m}, {b1.x, m}, b1, b};
      return {a, a1, {m, a1.y}, {m, b1.y}, b1, b};
    };
    double m;
    if (hA) {
      // The middle stretch goes between the two boxes if they are at least 12 apart, and otherwise
      // 12 past both. Boxes covering 0 to 48 and 80 to 128 give 64.
      if (A.box.y1 + 12 <= B.box.y0)
        m = (A.box.y1 + B.box.y0) / 2;
      else if (B.box.y1 + 12 <= A.box.y0)
        m = (B.box.y1 + A.box.y0) / 2;
      else
        m = std::max(A.box.y1, B.box.y1) + 12;
    } else if (A.box.x1 + 12 <= B.box.x0) {
      m = (A.box.x1 + B.box.x0) / 2;
    } else if (B.box.x1 + 12 <= A.box.x0) {
      m = (B.box.x1 + A.box.x0) / 2;
    } else {
      m = std::max(A.box.x1, B.box.x1) + 12;
    }
    // A middle line through another service would read as a link to it:
    // then the line goes round, past the far side of whatever blocks it,
    // beyond both ends first and the other way second.
    auto blocker = [&](const std::vector<Pt>& r) { return route_blocker(r, others); };
    // A way along a group's header is taken only when no other is clear.
    std::vector<Pt> best = path(m);
    std::optional<std::vector<Pt>> fallback;
    if (!blocker(best)) {
      if (!runs_along(best, bands)) return best;
      fallback = best;
    }
    for (int sense : {1, -1}) {
      // Starts 12 beyond both end boxes, then moves 12 past the far side of each service it meets.
      // The number of steps is bounded by the number of services.
      double line = sense > 0 ? (hA ? std::max(A.box.y1, B.box.y1) : std::max(A.box.x1, B.box.x1)) + 12
                              : (hA ? std::min(A.box.y0, B.box.y0) : std::min(A.box.x0, B.box.x0)) - 12;
      for (std::size_t step = 0; step <= others.size(); ++step) {
        std::vector<Pt> r = path(line);
        const Rect* o = blocker(r);
        if (!o) {
          if (!runs_along(r, bands)) return r;
          if (!fallback) fallback = std::move(r);
          // This line misses the services but follows a header. It is kept as a fallback, and the
          // search turns to the other side.
          break;
        }
        line = sense > 0 ? (hA ? o->y1 : o->x1) + 12 : (hA ? o->y0 : o->x0) - 12;
      }
    }
    return fallback ? *fallback : best;
  };
  if (opposite) {
    // The faces look away from each other or the target lies behind, so a direct line is
    // impossible.
    if (!ahead(a, dA, b)) return six();
    const double across = hA ? std::fabs(a.y - b.y) : std::fabs(a.x - b.x);
    // A way through a service in between goes round it instead.
    auto or_round = [&](std::vector<Pt> r) { return clear(r) ? r : six(); };
    if (across < 0.5) return or_round({a, b});
    double m;
    if (hA) {
      // The bend goes in the middle of the gap between the boxes, not between the end points,
      // since a service's label can make its box wider than its icon. Box edges at 100 and 160
      // give 130. If there is no gap, the midpoint of the ends is used.
      const double gap0 = dA.x > 0 ? A.box.x1 : B.box.x1, gap1 = dA.x > 0 ? B.box.x0 : A.box.x0;
      m = gap1 > gap0 ? (gap0 + gap1) / 2 : (a.x + b.x) / 2;
      return or_round({a, {m, a.y}, {m, b.y}, b});
    }
    const double gap0 = dA.y > 0 ? A.box.y1 : B.box.y1, gap1 = dA.y > 0 ? B.box.y0 : A.box.y0;
    m = gap1 > gap0 ? (gap0 + gap1) / 2 : (a.y + b.y) / 2;
    return or_round({a, {a.x, m}, {b.x, m}, b});
  }
  const double across = hA ? std::fabs(a.y - b.y) : std::fabs(a.x - b.x);
  // Ends on almost the same line would make the loop fold back onto itself, so the six-point path
  // is used.
  if (across < 1) return six();
  // Both ends face one way: the loop past them stays clear of services and
  // header bands, stepping further out past whatever it meets.
  const double sense = hA ? dA.x : dA.y;
  // The loop starts 12 beyond the end that lies further out: right-facing ends at 100 and 160 give
  // 172.
  double line = hA ? (dA.x > 0 ? std::max(a.x, b.x) + 12 : std::min(a.x, b.x) - 12)
                   : (dA.y > 0 ? std::max(a.y, b.y) + 12 : std::min(a.y, b.y) - 12);
  auto loop = [&](double l) -> std::vector<Pt> {
    if (hA) return {a, {l, a.y}, {l, b.y}, b};
    return {a, {a.x, l}, {b.x, l}, b};
  };
  const std::vector<Pt> first = loop(line);
  for (std::size_t step = 0; step <= others.size() + bands.size(); ++step) {
    const std::vector<Pt> r = loop(line);
    if (clear(r)) return r;
    double next = line;
    if (const Rect* o = route_blocker(r, others))
      next = hA ? (sense > 0 ? o->x1 : o->x0) : (sense > 0 ? o->y1 : o->y0);
    else
      for (const Band& bd : bands)
        if (line > bd.y0 && line < bd.y1) next = sense > 0 ? bd.y1 : bd.y0;
    next += 12 * sense;
    // The line may only move outwards. If the obstacle sits on one of the legs, short of the line,
    // moving further out gains nothing, so the search stops and the first loop is returned.
    if ((next - line) * sense <= 0) break;
    line = next;
  }
  return first;
}

// Fits text into the icon square by dropping lines that do not fit the height and shortening those
// that are too wide. The font size is handed back through the reference, and is set even when the
// text is empty.
text::TextMetrics icon_text_block(std::string_view text, const Settings& s, double& font) {
  font = std::max(6.0, round_half_up(s.font * 0.75));
  const double maxw = s.icon - 8;
  text::TextMetrics m = chart::layout(text, font, maxw);
  if (m.lines.empty()) return m;
  // At least one line is kept, however small the icon. With an icon of 48 and a line height of 15,
  // 44 / 15 allows two.
  const std::size_t allowed =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((s.icon - 4) / m.line_height)));
  const bool dropped = m.lines.size() > allowed;
  bool too_wide = false;
  for (double w : m.line_widths) too_wide = too_wide || w > maxw;
  if (!dropped && !too_wide) return m;
  m.lines.resize(std::min(m.lines.size(), allowed));
  m.line_widths.resize(m.lines.size());
  const double ell = text::measure_text_width("\xE2\x80\xA6", font).width;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    // A line is cut if it is too wide, or if it is the last one kept after others were dropped, so
    // that the ellipsis shows that text is missing.
    if (!(m.line_widths[i] > maxw || (dropped && i + 1 == m.lines.size()))) continue;
    std::string line;
    for (const auto& r : m.lines[i]) line += r.text;
    const std::u16string u = util::to_utf16(line);
    std::size_t lo = 0, hi = u.size();
    // Binary search for the longest prefix that fits together with the ellipsis, where lo is
    // always a length that was accepted, or zero.
    while (lo < hi) {
      std::size_t mid = (lo + hi + 1) / 2;
      // Steps back from the second half of a surrogate pair, so a character is never split in two.
      if (mid < u.size() && mid > 0 && u[mid] >= 0xDC00 && u[mid] <= 0xDFFF) --mid;
      const std::string pre = util::from_utf16(u.substr(0, mid));
      // After stepping back, mid may equal lo. Treating that as a failure shrinks hi and lets the
      // loop end.
      if (mid > lo && text::measure_text_width(pre, font).width + ell <= maxw)
        lo = mid;
      else
        hi = mid == (lo + hi + 1) / 2 ? mid - 1 : mid;
      if (hi < lo) hi = lo;
    }
    std::string cut(text::trim_end_whitespace(util::from_utf16(u.substr(0, lo))));
    cut += "\xE2\x80\xA6";
    text::LabelRun run;
    run.text = cut;
    run.width = text::measure_text_width(cut, font).width;
    m.lines[i] = {run};
    m.line_widths[i] = run.width;
  }
  // Shortened lines change the block's size, so width and height are computed again from what was
  // kept.
  m.width = 0;
  for (double w : m.line_widths) m.width = std::max(m.width, w);
  m.height = static_cast<double>(m.lines.size()) * m.line_height;
  return m;
}

}  // namespace

// Works through placement, measuring, group padding, positions, routing and output in that order.
// Each stage reads sizes that the earlier ones have fixed, so column widths, gaps and margins must
// not change once cx and ry are computed.
RenderedArchitecture render_architecture(const ArchitectureModel& m, const util::ConfigValue& config,
                                         const DiagramOptions& o, bool narrow) {
  const Settings s = settings_of(config, o, narrow);
  Grid grid(m);
  const std::size_t N = grid.N, G = grid.G;
  std::vector<Element>& el = grid.el;

  // Columns and rows from the distinct absolute cells.
  std::vector<long> xs, ys;
  // Only cells that hold a node or an empty group become columns and rows. Cells at x 0, 1 and 4
  // become columns 0, 1 and 2, so unused cells take no space. Other groups get their extent from
  // their contents.
  for (std::size_t i = 0; i < N; ++i) {
    xs.push_back(el[i].ax);
    ys.push_back(el[i].ay);
  }
  for (std::size_t g = 0; g < G; ++g)
    if (el[N + g].members.empty()) {
      xs.push_back(el[N + g].ax);
      ys.push_back(el[N + g].ay);
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // Gives the right index only for a value present in xs, which holds for nodes and empty groups.
  auto col_of = [&](long x) {
    return static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), x) - xs.begin());
  };
  auto row_of = [&](long y) {
    return static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin());
  };
  const std::size_t C = xs.size(), R = ys.size();
  // The gap at index c follows column c. The margins hold the room that group borders need before
  // and after a column or row.
  std::vector<double> cw(C, 0), rh(R, 0), cgap(C, s.grid_gap), rgap(R, s.grid_gap);
  std::vector<double> lm(C, 0), rm(C, 0), tm(R, 0), bm(R, 0);

  std::vector<text::TextMetrics> labels(N);
  std::vector<double> node_w(N), node_h(N);
  for (std::size_t i = 0; i < N; ++i) {
    const ArchNode& n = m.nodes[i];
    if (n.is_service) labels[i] = chart::layout(n.title.value_or(""), s.font, s.node_label_width);
    // The width is rounded up to an even number so that half of it is whole: 51.3 becomes 52.
    node_w[i] = std::max(s.icon, 2 * std::ceil(labels[i].width / 2));
    node_h[i] = s.icon + (labels[i].height > 0 ? labels[i].height + 4 : 0);
    const std::size_t c = col_of(el[i].ax), r = row_of(el[i].ay);
    cw[c] = std::max(cw[c], node_w[i]);
    rh[r] = std::max(rh[r], node_h[i]);
  }
  for (std::size_t g = 0; g < G; ++g)
    if (el[N + g].members.empty()) {
      const std::size_t c = col_of(el[N + g].ax), r = row_of(el[N + g].ay);
      cw[c] = std::max(cw[c], s.icon);
      // An empty group still reserves a small area, one icon wide and half an icon high.
      rh[r] = std::max(rh[r], s.icon / 2);
    }
  std::vector<text::TextMetrics> edge_labels(m.edges.size());
  for (std::size_t k = 0; k < m.edges.size(); ++k) {
    const ArchEdge& e = m.edges[k];
    edge_labels[k] = chart::layout(e.label.value_or(""), s.label_font, 160);
    if (edge_labels[k].width <= 0) continue;
    const std::size_t a = m.node_index.find(e.source_id)->second, b = m.node_index.find(e.target_id)->second;
    const std::size_t ca = col_of(el[a].ax), cb = col_of(el[b].ax), ra = row_of(el[a].ay),
                      rb = row_of(el[b].ay);
    // Within one column the label needs a wide enough column and, if the rows differ, a taller gap
    // below the upper end. A label 30 high asks for 54.
    if (ca == cb) {
      cw[ca] = std::max(cw[ca], 2 * std::ceil(edge_labels[k].width / 2) + 8);
      if (ra != rb)
        rgap[std::min(ra, rb)] = std::max(rgap[std::min(ra, rb)], std::ceil(edge_labels[k].height) + 24);
    } else {
      // Between columns, only the gap right after the left end grows: a label 70 wide asks for 98.
      cgap[std::min(ca, cb)] = std::max(cgap[std::min(ca, cb)], std::ceil(edge_labels[k].width) + 28);
    }
  }

  // Group extents in columns and rows, headers and paddings.
  struct GroupBox {
    // SIZE_MAX marks an extent that has not been set and lets the first min take effect.
    std::size_t c0 = SIZE_MAX, c1 = 0, r0 = SIZE_MAX, r1 = 0;
    text::TextMetrics title;
    double icon = 0, hw = 0, hh = 0;
    double l = 0, r = 0, t = 0, b = 0;
    // Room taken by child groups whose border lies at the same outer column or row, so that the
    // parent's border is drawn outside theirs.
    double share_l = 0, share_r = 0, share_t = 0, share_b = 0;
    Rect rect{};
  };
  std::vector<GroupBox> gb(G);
  // Widens the group and all its ancestors, so an outer group covers everything nested within it.
  auto extend = [&](std::size_t g, std::size_t c, std::size_t r) {
    for (std::size_t e = g; e != grid.root; e = el[e].parent) {
      GroupBox& b = gb[e - N];
      b.c0 = std::min(b.c0, c);
      b.c1 = std::max(b.c1, c);
      b.r0 = std::min(b.r0, r);
      b.r1 = std::max(b.r1, r);
    }
  };
  for (std::size_t i = 0; i < N; ++i)
    if (el[i].parent != grid.root) extend(el[i].parent, col_of(el[i].ax), row_of(el[i].ay));
  for (std::size_t g = 0; g < G; ++g)
    if (el[N + g].members.empty()) extend(N + g, col_of(el[N + g].ax), row_of(el[N + g].ay));
  for (std::size_t g = 0; g < G; ++g) {
    GroupBox& b = gb[g];
    const ArchGroup& grp = m.groups[g];
    b.title = chart::layout(grp.title.value_or(""), s.font, s.group_title_width);
    b.icon = grp.icon && !grp.icon->empty() ? s.title_font : 0;
    b.hw = b.icon + b.title.width + (b.icon > 0 && b.title.width > 0 ? 6 : 0);
    b.hh = std::max(b.title.height, b.icon);
  }
  // Later groups come first because children follow their parents in the index order: a child must
  // have passed on its share before the parent reads it.
  for (std::size_t g = G; g-- > 0;) {
    GroupBox& b = gb[g];
    if (b.c0 == SIZE_MAX) continue;
    // With a padding of 20, a child that starts in the parent's first column gives the child 20
    // and the parent 40, leaving 20 between the borders.
    b.l = s.padding + b.share_l;
    b.r = s.padding + b.share_r;
    b.b = s.padding + b.share_b;
    // A header replaces the top padding when it needs more: a title 20 high asks for 32.
    b.t = (b.hh > 0 ? std::max(s.padding, b.hh + 12) : s.padding) + b.share_t;
    if (b.hw > 0) {
      double inner = 0;
      for (std::size_t c = b.c0; c <= b.c1; ++c) {
        inner += cw[c];
        if (c > b.c0) inner += lm[c];
        if (c < b.c1) inner += rm[c] + cgap[c];
      }
      const double width = b.l + b.r + inner;
      // A header wider than the group's contents extends the group on the right only. A header of
      // 200 in a width of 150 adds 70.
      if (width < b.hw + 20) b.r += std::ceil(b.hw + 20 - width);
    }
    // Groups that start in the same column share one margin, so the largest need counts rather
    // than the sum.
    lm[b.c0] = std::max(lm[b.c0], b.l);
    rm[b.c1] = std::max(rm[b.c1], b.r);
    tm[b.r0] = std::max(tm[b.r0], b.t);
    bm[b.r1] = std::max(bm[b.r1], b.b);
    const std::size_t parent = el[N + g].parent;
    if (parent != grid.root) {
      GroupBox& pb = gb[parent - N];
      if (pb.c0 == b.c0) pb.share_l = std::max(pb.share_l, b.l);
      if (pb.c1 == b.c1) pb.share_r = std::max(pb.share_r, b.r);
      if (pb.r0 == b.r0) pb.share_t = std::max(pb.share_t, b.t);
      if (pb.r1 == b.r1) pb.share_b = std::max(pb.share_b, b.b);
    }
  }
  // Running sums give the start of each column and row after its leading margin. No gap is added
  // after the last one.
  std::vector<double> cx(C), ry(R);
  double acc = 0;
  for (std::size_t c = 0; c < C; ++c) {
    cx[c] = acc + lm[c];
    acc += lm[c] + cw[c] + rm[c] + (c + 1 < C ? cgap[c] : 0);
  }
  const double grid_w = acc;
  acc = 0;
  for (std::size_t r = 0; r < R; ++r) {
    ry[r] = acc + tm[r];
    acc += tm[r] + rh[r] + bm[r] + (r + 1 < R ? rgap[r] : 0);
  }
  const double grid_h = acc;
  for (std::size_t g = 0; g < G; ++g) {
    GroupBox& b = gb[g];
    if (b.c0 == SIZE_MAX) continue;
    // The border is measured outwards from the first and last column with the group's own padding,
    // which may be less than the column's full margin.
    b.rect = {cx[b.c0] - b.l, ry[b.r0] - b.t, cx[b.c1] + cw[b.c1] + b.r, ry[b.r1] + rh[b.r1] + b.b};
  }
  auto node_centre_x = [&](std::size_t i) { return cx[col_of(el[i].ax)] + cw[col_of(el[i].ax)] / 2; };
  auto node_top = [&](std::size_t i) { return ry[row_of(el[i].ay)]; };

  // Works out where an edge meets element i on the given side. With the group flag, the end moves
  // to the border of the enclosing group, whose rectangle also becomes the box to route around.
  auto anchor = [&](std::size_t i, EdgeSide side, bool group_mod) {
    Anchor a;
    a.d = dir_of(side);
    const double x = node_centre_x(i), top = node_top(i);
    const bool service = m.nodes[i].is_service;
    a.centre = {x, top + s.icon / 2};
    if (service) {
      a.box = {x - node_w[i] / 2, top, x + node_w[i] / 2, top + node_h[i]};
      switch (side) {
        case EdgeSide::Left:
          a.p = {x - s.icon / 2, top + s.icon / 2};
          break;
        case EdgeSide::Right:
          a.p = {x + s.icon / 2, top + s.icon / 2};
          break;
        case EdgeSide::Top:
          a.p = {x, top};
          break;
        case EdgeSide::Bottom:
          // The line starts below the label, not at the icon's lower edge, so it does not run
          // through the text.
          a.p = {x, top + node_h[i] + (labels[i].height > 0 ? 2 : 0)};
          break;
      }
    } else {
      // A junction is treated as a point with an empty box. The inset matches the radius of the
      // circle drawn for it, so arrowheads stop at its rim.
      a.p = a.centre;
      a.box = {a.p.x, a.p.y, a.p.x, a.p.y};
      a.inset = 3;
    }
    if (group_mod && el[i].parent != grid.root) {
      const Rect& r = gb[el[i].parent - N].rect;
      if (a.d.x < 0) a.p.x = r.x0;
      if (a.d.x > 0) a.p.x = r.x1;
      if (a.d.y < 0) a.p.y = r.y0;
      if (a.d.y > 0) a.p.y = r.y1;
      a.box = r;
      a.inset = 0;
      // The route ends at the group's border, so the line is later extended to the junction's
      // centre.
      a.junction_group = !service;
    }
    return a;
  };

  // Starts as the grid and grows with routes and labels that reach past it, so its corner can
  // become negative. The final translation makes up for that.
  Rect content{0, 0, grid_w, grid_h};
  auto grow = [&](double x0, double y0, double x1, double y1) {
    content.x0 = std::min(content.x0, x0);
    content.y0 = std::min(content.y0, y0);
    content.x1 = std::max(content.x1, x1);
    content.y1 = std::max(content.y1, y1);
  };
  // The simple path is the full line, used for labels and header collisions. The pulled path is
  // shortened at the arrowheads and is the one drawn.
  struct Drawn {
    std::vector<Pt> simple;
    std::vector<Pt> pulled;
    Anchor a, b;
    Pt label{};
  };
  std::vector<std::optional<Drawn>> drawn(m.edges.size());
  std::vector<Band> bands;
  // Only groups with a header get a band, reaching from the top border to the bottom of the
  // header.
  for (std::size_t g = 0; g < G; ++g)
    if (gb[g].hw > 0)
      bands.push_back({gb[g].rect.x0, gb[g].rect.x1, gb[g].rect.y0, gb[g].rect.y0 + 6 + gb[g].hh});
  for (std::size_t k = 0; k < m.edges.size(); ++k) {
    const ArchEdge& e = m.edges[k];
    const std::size_t si = m.node_index.find(e.source_id)->second,
                      ti = m.node_index.find(e.target_id)->second;
    Drawn d;
    d.a = anchor(si, e.source_side, e.source_group);
    d.b = anchor(ti, e.target_side, e.target_group);
    std::vector<Rect> others;
    // Services other than the two ends are obstacles, including their labels. Junctions are not.
    for (std::size_t i = 0; i < N; ++i)
      if (i != si && i != ti && m.nodes[i].is_service) {
        const double x = node_centre_x(i), top = node_top(i);
        others.push_back({x - node_w[i] / 2, top, x + node_w[i] / 2, top + node_h[i]});
      }
    std::vector<Pt> pts = route(d.a, d.b, others, bands);
    if (d.a.junction_group) pts.insert(pts.begin(), d.a.centre);
    if (d.b.junction_group) pts.push_back(d.b.centre);
    d.simple = simplify(pts);
    // Fewer than two distinct points leave nothing to draw, so the slot stays empty and the output
    // loops skip the edge.
    if (d.simple.size() < 2) continue;
    d.pulled = d.simple;
    // Moves an end along its first or last segment so that the line stops behind the arrowhead. At
    // least one unit of the segment remains: pulling by 7 on a length of 5 moves the end by 4.
    auto pull = [](Pt& end, Pt toward, double by) {
      const double len = std::hypot(toward.x - end.x, toward.y - end.y);
      if (len <= 0) return;
      by = std::max(0.0, std::min(by, len - 1));
      end = {end.x + (toward.x - end.x) / len * by, end.y + (toward.y - end.y) / len * by};
    };
    if (e.source_arrow && !d.a.junction_group) pull(d.pulled.front(), d.pulled[1], 7 + d.a.inset);
    if (e.target_arrow && !d.b.junction_group)
      pull(d.pulled.back(), d.pulled[d.pulled.size() - 2], 7 + d.b.inset);
    for (const Pt& p : d.simple) grow(p.x - 4, p.y - 4, p.x + 4, p.y + 4);
    const text::TextMetrics& lab = edge_labels[k];
    if (lab.width > 0) {
      std::size_t best = SIZE_MAX;
      double best_len = -1;
      // The label goes on the longest horizontal segment that can hold it with 8 units to spare.
      for (std::size_t q = 0; q + 1 < d.simple.size(); ++q) {
        const Pt& p0 = d.simple[q];
        const Pt& p1 = d.simple[q + 1];
        const double len = std::fabs(p1.x - p0.x) + std::fabs(p1.y - p0.y);
        if (std::fabs(p1.y - p0.y) < 0.01 && len >= lab.width + 8 && len > best_len) {
          best = q;
          best_len = len;
        }
      }
      // If none can, the longest segment in any direction is taken. One is always found, since the
      // path has at least two points.
      if (best == SIZE_MAX)
        for (std::size_t q = 0; q + 1 < d.simple.size(); ++q) {
          const double len =
              std::fabs(d.simple[q + 1].x - d.simple[q].x) + std::fabs(d.simple[q + 1].y - d.simple[q].y);
          if (len > best_len) {
            best = q;
            best_len = len;
          }
        }
      const Pt& p0 = d.simple[best];
      const Pt& p1 = d.simple[best + 1];
      Pt c{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
      const double bw = lab.width + 8, bh = lab.height;
      const bool horizontal = std::fabs(p1.x - p0.x) >= 0.01;
      // Pushes the label off the box at either end, across the segment's direction and to the side
      // where its centre already lies, leaving 4 units between them.
      for (const Anchor* an : {&d.a, &d.b}) {
        const Rect& r = an->box;
        const bool overlap =
            c.x - bw / 2 < r.x1 && r.x0 < c.x + bw / 2 && c.y - bh / 2 < r.y1 && r.y0 < c.y + bh / 2;
        if (!overlap) continue;
        if (horizontal)
          c.y = (r.y0 + r.y1) / 2 <= c.y ? r.y1 + 4 + bh / 2 : r.y0 - 4 - bh / 2;
        else
          c.x = (r.x0 + r.x1) / 2 <= c.x ? r.x1 + 4 + bw / 2 : r.x0 - 4 - bw / 2;
      }
      d.label = c;
      grow(c.x - bw / 2, c.y - bh / 2, c.x + bw / 2, c.y + bh / 2);
    }
    drawn[k] = std::move(d);
  }

  const text::TextMetrics title =
      m.title ? chart::layout(*m.title, s.font, s.title_width) : text::TextMetrics{};
  const double title_off = title.height > 0 ? title.height + 12 : 0;
  const double content_w = content.x1 - content.x0, content_h = content.y1 - content.y0;
  const double width = std::ceil(std::max(content_w, title.width) + 2 * s.outer);
  const double height = std::ceil(content_h + title_off + 2 * s.outer);
  // Centres the drawing when the title is wider. Subtracting the content's corner brings parts at
  // negative positions back into view.
  const double tx = round_half_up((width - content_w) / 2 - content.x0);
  const double ty = round_half_up(s.outer + title_off - content.y0);

  // Each layer collects its own string, because one loop can add to several layers while the
  // painting order is fixed only at the end.
  std::string groups_out, titles_out, edges_out, labels_out, nodes_out;
  for (std::size_t g = 0; g < G; ++g) {
    const GroupBox& b = gb[g];
    const Rect& r = b.rect;
    groups_out +=
        "<g class=\"orvane-cluster\" data-id=\"" + svg::write_label_text(m.groups[g].id) + "\"><rect x=\"" +
        format_number(r.x0) + "\" y=\"" + format_number(r.y0) + "\" width=\"" + format_number(r.x1 - r.x0) +
        "\" height=\"" + format_number(r.y1 - r.y0) +
        "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_a)\" fill-opacity=\"0.5\" stroke=\"var(--_b)\"/>";
    if (b.hw > 0) {
      const double mid = r.y0 + 6 + b.hh / 2;
      // X positions of vertical edge segments that pass through the header strip and the space
      // just below it.
      std::vector<double> blockers;
      std::vector<std::pair<double, double>> runs;  // horizontal runs through the header's line
      for (const auto& d : drawn) {
        if (!d) continue;
        for (std::size_t q = 0; q + 1 < d->simple.size(); ++q) {
          const Pt& p0 = d->simple[q];
          const Pt& p1 = d->simple[q + 1];
          if (std::fabs(p1.y - p0.y) < 0.01) {
            if (std::fabs(p0.y - mid) < b.title.height / 2)
              runs.push_back({std::min(p0.x, p1.x), std::max(p0.x, p1.x)});
            continue;
          }
          const double lo = std::min(p0.y, p1.y), hi = std::max(p0.y, p1.y);
          if (p0.x > r.x0 && p0.x < r.x1 && lo < r.y0 + b.hh + 12 && hi > r.y0) blockers.push_back(p0.x);
        }
      }
      std::sort(blockers.begin(), blockers.end());
      // The right border acts as a last obstacle, so the space after the final line is checked by
      // the same loop.
      blockers.push_back(r.x1 - 4);
      // Looks from left to right for the first gap that holds the header. With the border at 0, a
      // line at 60 and a header of 80, the start at 10 leaves only 44, so the header moves to 66.
      double x = r.x0 + 10;
      for (double bl : blockers) {
        if (b.hw <= bl - 6 - x) break;
        x = std::max(x, bl + 6);
      }
      // No gap was wide enough, so the header returns to its usual place and the checks below find
      // the lines it crosses.
      if (x + b.hw > r.x1 - 4) x = r.x0 + 10;
      bool crossed = false;
      for (double bl : blockers)
        if (bl < r.x1 - 4 && bl > x - 6 && bl < x + b.hw + 6) crossed = true;
      for (const auto& [x0, x1] : runs)
        if (x0 < x + b.hw && x1 > x) crossed = true;
      // Without a free place the header stands above the edges, on a band of
      // the group's own fill (one layer per enclosing group), so a line
      // passes behind it instead of striking through the letters.
      std::string& out = crossed ? titles_out : groups_out;
      if (crossed) {
        auto band = [&](std::string_view fill) {
          out += "<rect x=\"" + format_number(x - 4) + "\" y=\"" +
                 format_number(mid - b.title.height / 2 + 0.25 * s.font) + "\" width=\"" +
                 format_number(b.hw + 8) + "\" height=\"" + format_number(b.title.height - 0.4 * s.font) +
                 "\" " + std::string(fill) + "/>";
        };
        out += "<g class=\"orvane-cluster-title\">";
        band("fill=\"var(--_bg)\"");
        // Repeats the translucent fill once for the group and once for each group around it, so
        // the band has the same shade as the area behind it.
        for (std::size_t e = N + g; e != grid.root; e = grid.el[e].parent)
          band("fill=\"var(--_a)\" fill-opacity=\"0.5\"");
      }
      if (b.icon > 0) write_arch_icon(out, *m.groups[g].icon, x, mid - b.icon / 2, b.icon);
      const double lx = x + (b.icon > 0 ? s.title_font + 6 : 0);
      out += svg::write_text_block(b.title, " class=\"orvane-cluster-label\" fill=\"var(--_m)\"", nullptr,
                                   lx + b.title.width / 2, mid);
      if (crossed) out += "</g>";
    }
    groups_out += "</g>";
  }
  for (std::size_t k = 0; k < m.edges.size(); ++k) {
    if (!drawn[k]) continue;
    const Drawn& d = *drawn[k];
    const ArchEdge& e = m.edges[k];
    const std::string id = e.source_id + "-" + e.target_id;
    edges_out += "<g class=\"orvane-edge\" data-id=\"" + svg::write_label_text(id) + "\"><path d=\"" +
                 path_data(d.pulled) + "\"/>";
    // The tip sits at the anchor, moved outwards by the inset. The direction is reversed, because
    // the arrow points into the element while d leads away from it.
    auto marker = [&](const Anchor& an) {
      const Pt at{an.p.x + an.d.x * an.inset, an.p.y + an.d.y * an.inset};
      edges_out += svg::write_marker("arrow_point", "var(--_l)", at.x, at.y, -an.d.x, -an.d.y);
    };
    if (e.source_arrow) marker(d.a);
    if (e.target_arrow) marker(d.b);
    edges_out += "</g>";
    if (edge_labels[k].width > 0)
      labels_out += svg::write_edge_label(id, edge_labels[k], "", d.label.x, d.label.y);
  }
  for (std::size_t i = 0; i < N; ++i) {
    const ArchNode& n = m.nodes[i];
    const double x = node_centre_x(i), y = node_top(i);
    // The translation puts the origin at the top centre of the node, so the shapes below use
    // positions relative to it, such as half an icon to the left.
    nodes_out += std::string("<g class=\"orvane-node ") +
                 (n.is_service ? "orvane-service" : "orvane-junction") + "\" data-id=\"" +
                 svg::write_label_text(n.id) + "\" transform=\"translate(" + format_number(x) + "," +
                 format_number(y) + ")\">";
    if (n.is_service) {
      nodes_out += "<rect x=\"" + format_number(-s.icon / 2) + "\" width=\"" + format_number(s.icon) +
                   "\" height=\"" + format_number(s.icon) +
                   "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/>";
      // A named icon takes precedence over icon text. It is drawn at half the square's size: for
      // 48, it starts at (-12, 12) and is 24 wide.
      if (n.icon && !n.icon->empty()) {
        write_arch_icon(nodes_out, *n.icon, -s.icon / 4, s.icon / 4, s.icon / 2);
      } else if (n.icon_text && !n.icon_text->empty()) {
        double fs = 0;
        const text::TextMetrics it = icon_text_block(*n.icon_text, s, fs);
        nodes_out += svg::write_text_block(
            it, " class=\"orvane-icon-text\" font-size=\"" + util::js_number_string(fs) + "\"", nullptr, 0,
            s.icon / 2);
      }
      nodes_out += svg::write_text_block(labels[i], " class=\"orvane-label\"", nullptr, 0,
                                         s.icon + 4 + labels[i].height / 2);
    } else {
      nodes_out += "<circle cy=\"" + format_number(s.icon / 2) + "\" r=\"3\" fill=\"var(--_l)\"/>";
    }
    nodes_out += "</g>";
  }
  std::string inner;
  // Later layers cover earlier ones: group areas lie at the back, then edges, displaced group
  // titles, edge labels and finally nodes. Empty layers are left out.
  if (!groups_out.empty()) inner += "<g class=\"orvane-clusters\">" + groups_out + "</g>";
  if (!edges_out.empty())
    inner +=
        "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\">" +
        edges_out + "</g>";
  if (!titles_out.empty()) inner += "<g class=\"orvane-cluster-titles\">" + titles_out + "</g>";
  if (!labels_out.empty())
    inner += "<g class=\"orvane-edge-labels\" font-size=\"" + util::js_number_string(s.label_font) + "\">" +
             labels_out + "</g>";
  if (!nodes_out.empty()) inner += "<g class=\"orvane-nodes\">" + nodes_out + "</g>";
  std::string body;
  if (m.title)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  width / 2, s.outer + title.height / 2);
  // Only the diagram is translated. The title is placed directly in document coordinates, centred
  // on the full width.
  if (!inner.empty())
    body += "<g transform=\"translate(" + util::js_number_string(tx) + "," + util::js_number_string(ty) +
            ")\">" + inner + "</g>";
  auto view = [](const std::optional<std::string>& t) -> std::optional<std::string_view> {
    if (!t) return std::nullopt;
    return std::string_view(*t);
  };
  RenderedArchitecture r;
  r.svg = svg::write_svg_document("architecture", o, view(m.acc_title), view(m.acc_descr), body, width,
                                  height, s.font);
  r.width = width;
  r.height = height;
  return r;
}

// A parse error is returned unchanged, and nothing is rendered in that case.
CompileResult compile_architecture(const CompileContext& ctx, const DiagramOptions& options,
                                   const text::UrlPolicy&) {
  auto model = parse_architecture(ctx.source, ctx.front_matter_title);
  if (!model) return std::unexpected(model.error());
  RenderedArchitecture r = render_architecture(*model, ctx.config, options, false);
  // The narrow layout is tried only when a positive limit is exceeded, and is kept only if it
  // really is narrower. The result can still be wider than the limit.
  if (options.max_width && *options.max_width > 0 && r.width > *options.max_width) {
    RenderedArchitecture narrow = render_architecture(*model, ctx.config, options, true);
    if (narrow.width < r.width) r = std::move(narrow);
  }
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::architecture
