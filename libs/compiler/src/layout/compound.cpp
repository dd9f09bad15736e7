/*
 * Lays out graphs whose nodes nest in clusters by running the layered layout once per scope, a
 * scope being the top level or the inside of one cluster. An edge between clusters becomes one
 * inner edge, in the scope where its ends are siblings, plus a crossing for each cluster border it
 * passes. Scopes are stored outer before inner: border sides are handed inward in that order,
 * sizes are computed in reverse, and absolute positions are then worked out from the top down. A
 * last pass joins the pieces into routes. The stages share CompoundState and depend on the order
 * compound_layout calls them in.
 */
#include "layout/compound.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"

namespace orvane::layout::compound {
namespace {

using layered::LayoutEdge;
using layered::LayoutNode;
using layered::NodeKind;

constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;

// Huge values are halved before adding: 1e308 twice would overflow as a sum but averages to 1e308
// this way.
double mean_of(double a, double b) {
  if (std::fabs(a) > kHalfMax || std::fabs(b) > kHalfMax) return a * 0.5 + b * 0.5;
  return (a + b) * 0.5;
}
// Used on sizes and paddings, so a NaN or infinite one counts as 0 instead of spreading through
// the positions.
double fin(double v) { return std::isfinite(v) ? v : 0.0; }
bool vertical_flow(LayoutDirection d) { return d == kBottomToTop || d == kTopToBottom; }
// Odd directions run towards growing coordinates; layout mirrors the others.
bool forward_flow(LayoutDirection d) { return d % 2 == 1; }

// Working state for one compound_layout call. The per-node tables are indexed like st.nodes, and n
// must be set before tree sizes them.
struct Builder {
  CompoundState& st;
  const layered::LayeredOptions& options;
  std::size_t n = 0;
  std::vector<std::vector<std::size_t>> children;
  std::vector<std::size_t> depth;
  std::vector<std::uint8_t> visited;

  Builder(CompoundState& s, const layered::LayeredOptions& o) : st(s), options(o) {}

  GraphNode& node(std::size_t v) { return st.nodes[v]; }
  std::optional<std::size_t> parent(std::size_t v) const {
    const auto p = st.nodes[v].parent;
    return p < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(p));
  }

  // The scope copies its member list from children, so wrong parents must be corrected before it
  // is added. A cluster without a direction of its own takes that of the enclosing scope.
  void add_scope(std::size_t cluster, LayoutDirection inherited) {
    LayoutScope s;
    s.cluster = cluster;
    s.direction = node(cluster).direction == kInherit ? inherited : node(cluster).direction;
    s.members = children[cluster];
    st.scope_of[cluster] = st.scopes.size();
    st.scopes.push_back(std::move(s));
  }

  void walk_from(std::size_t first) {
    // Breadth first: add_scope appends to the list being walked, so a cluster's scope lands after
    // the one that holds it. The list is indexed afresh each time because appending may move it.
    for (std::size_t si = first; si < st.scopes.size(); ++si) {
      const std::size_t base = st.scopes[si].cluster ? depth[*st.scopes[si].cluster] + 1 : 0;
      for (std::size_t k = 0; k < st.scopes[si].members.size(); ++k) {
        const std::size_t m = st.scopes[si].members[k];
        visited[m] = 1;
        depth[m] = base;
        if (node(m).is_cluster == 1) add_scope(m, st.scopes[si].direction);
      }
    }
  }

  void tree(LayoutDirection direction) {
    children.assign(n, {});
    depth.assign(n, 0);
    visited.assign(n, 0);
    st.scope_of.assign(n, std::nullopt);
    st.scopes.clear();
    LayoutScope top;
    top.direction = direction;
    for (std::size_t v = 0; v < n; ++v) {
      const auto p = node(v).parent;
      // A parent that is out of range, the node itself or not a cluster is dropped, and the node
      // goes to the top level.
      if (p < 0 || static_cast<std::size_t>(p) >= n || static_cast<std::size_t>(p) == v ||
          node(static_cast<std::size_t>(p)).is_cluster != 1) {
        node(v).parent = -1;
        top.members.push_back(v);
      } else {
        children[static_cast<std::size_t>(p)].push_back(v);
      }
    }
    st.scopes.push_back(std::move(top));
    walk_from(0);
    for (std::size_t v = 0; v < n; ++v) {
      // Nodes still unvisited sit in or below a cycle of parents. The first one found is cut loose
      // and made top level: if clusters 3 and 4 name each other, 3 moves up and 4 stays inside it.
      if (visited[v]) continue;
      if (auto p = parent(v)) {
        auto& sib = children[*p];
        // Must happen before v gets its scope, or the walk could come back to v through its old
        // parent and never end.
        sib.erase(std::remove(sib.begin(), sib.end(), v), sib.end());
      }
      node(v).parent = -1;
      st.scopes[0].members.push_back(v);
      visited[v] = 1;
      depth[v] = 0;
      if (node(v).is_cluster == 1) {
        const std::size_t first = st.scopes.size();
        add_scope(v, direction);
        walk_from(first);
      }
    }
  }

  void order_members() {
    if (st.scopes.size() >= 2)
      for (std::size_t si = st.scopes.size(); si-- > 1;) {
        // Inner scopes come first here, so a cluster takes the smallest key of its members after
        // nested clusters have taken theirs: members 7 and 3 give 3. With no key below infinity it
        // keeps its own.
        double m = std::numeric_limits<double>::infinity();
        for (std::size_t v : st.scopes[si].members)
          if (node(v).order_key < m) m = node(v).order_key;
        if (m < std::numeric_limits<double>::infinity()) node(*st.scopes[si].cluster).order_key = m;
      }
    // Keys that do not compare (NaN) go after all others, so the sort sees
    // a total order.
    for (auto& s : st.scopes)
      std::sort(s.members.begin(), s.members.end(), [&](std::size_t a, std::size_t b) {
        const double ka = node(a).order_key, kb = node(b).order_key;
        if (ostrel::base::total_less(ka, kb)) return true;
        if (ostrel::base::total_less(kb, ka)) return false;
        return a < b;
      });
  }

  // Climbs both ends to siblings. Returns false when one contains the other.
  bool climb(std::size_t a, std::size_t b, std::size_t& ra, std::size_t& rb, std::size_t& steps,
             std::vector<std::size_t>* left_a, std::vector<std::size_t>* left_b) {
    // left_a and left_b collect the nodes climbed out of, innermost first and without ra and rb;
    // steps counts both together. For a two levels deep and an unrelated b at the top, left_a
    // holds a and its parent, and steps is 2.
    steps = 0;
    while (depth[a] > depth[b]) {
      if (left_a) left_a->push_back(a);
      a = *parent(a);
      ++steps;
    }
    while (depth[b] > depth[a]) {
      if (left_b) left_b->push_back(b);
      b = *parent(b);
      ++steps;
    }
    // Being equal after levelling means one end contains the other.
    if (a == b) return false;
    // Both ends are at one depth, and at depth 0 both parents are -1, so the loop stops before a
    // parent is missing.
    while (node(a).parent != node(b).parent) {
      if (left_a) left_a->push_back(a);
      if (left_b) left_b->push_back(b);
      a = *parent(a);
      b = *parent(b);
      steps += 2;
      if (a == b) return false;
    }
    ra = a;
    rb = b;
    return true;
  }

  std::size_t scope_index_of_parent(std::size_t v) const {
    const auto p = st.nodes[v].parent;
    return p < 0 ? 0 : *st.scope_of[static_cast<std::size_t>(p)];
  }

  void budget() {
    std::size_t total = 0;
    for (auto& e : st.edges) {
      if (e.source == e.target) continue;
      std::size_t ra, rb, steps;
      if (!climb(e.source, e.target, ra, rb, steps, nullptr, nullptr)) continue;
      // One step becomes one border crossing in classify, so this bounds that work. An edge that
      // does not fit is tied to the sibling ancestors instead, in the caller's own edge array. It
      // adds nothing to the total, so a later, shorter climb may still fit.
      if (total + steps <= kNestingBudget) {
        total += steps;
      } else {
        e.source = ra;
        e.target = rb;
      }
    }
  }

  // Set for edges with one end inside the other; they get no layered route, and assemble draws
  // them itself.
  std::vector<std::uint8_t> container_edge;

  void classify() {
    container_edge.assign(st.edges.size(), 0);
    std::vector<std::size_t> left_s, left_t;
    for (std::size_t i = 0; i < st.edges.size(); ++i) {
      auto& e = st.edges[i];
      e.points.clear();
      if (e.source == e.target) continue;
      left_s.clear();
      left_t.clear();
      std::size_t ra, rb, steps;
      if (!climb(e.source, e.target, ra, rb, steps, &left_s, &left_t)) {
        container_edge[i] = 1;
        continue;
      }
      st.scopes[scope_index_of_parent(ra)].inner_edges.push_back({ra, rb, i});
      auto add = [&](std::size_t member, bool source_end) {
        auto& scope = st.scopes[scope_index_of_parent(member)];
        BorderCrossing c;
        c.edge = i;
        c.member = member;
        c.source_end = source_end;
        c.side = kTopToBottom;
        // The key is twice the edge index for the source end and one more for the target end: edge
        // 5 uses 10 and 11. One end leaves a given cluster at most once, so the key is unique
        // within its scope.
        scope.crossing_index[2 * i + (source_end ? 0 : 1)] = scope.crossings.size();
        scope.crossings.push_back(std::move(c));
      };
      for (std::size_t m : left_s) add(m, true);
      for (std::size_t m : left_t) add(m, false);
    }
  }

  std::size_t endpoint(std::size_t edge, bool source_end) const {
    return source_end ? st.edges[edge].source : st.edges[edge].target;
  }
  // True when the edge ends deeper inside this member and not on the member itself.
  bool continues(std::size_t member, std::size_t edge, bool source_end) const {
    return st.nodes[member].is_cluster == 1 && endpoint(edge, source_end) != member;
  }
  BorderCrossing* crossing_in(std::size_t cluster, std::size_t key) {
    if (!st.scope_of[cluster]) return nullptr;
    auto& s = st.scopes[*st.scope_of[cluster]];
    auto it = s.crossing_index.find(key);
    return it == s.crossing_index.end() ? nullptr : &s.crossings[it->second];
  }

  // nodes holds the scope's members in order and then the anchors; edges holds the inner edges in
  // order and then the crossing edges. layout reads results back by those indices.
  struct Built {
    std::vector<LayoutNode> nodes;
    std::vector<LayoutEdge> edges;
    std::vector<std::size_t> port_node;  // per crossing, or npos
    std::vector<std::size_t> port_edge;
  };

  std::vector<std::size_t> index_of;  // member -> position in its scope's layered graph

  // The trial mode leaves node extents unset, which is enough to see which edges run backwards;
  // the final mode needs the clusters in this scope already sized. Mode and axis are left in st
  // for cluster_port_offset.
  Built build(std::size_t si, bool final_mode) {
    const LayoutScope& s = st.scopes[si];
    const bool vert = vertical_flow(s.direction);
    st.final_mode = final_mode;
    st.vertical = vert;
    Built b;
    index_of.resize(n, 0);
    for (std::size_t k = 0; k < s.members.size(); ++k) {
      const std::size_t v = s.members[k];
      const GraphNode& g = st.nodes[v];
      index_of[v] = k;
      LayoutNode ln;
      if (final_mode) {
        ln.layer_extent = fin(vert ? g.height : g.width);
        ln.order_extent = fin(vert ? g.width : g.height);
      }
      ln.port_span = g.port_width;
      if (g.is_cluster == 1) {
        // Ports keep off the side padding: an extent of 100 with padding 10 leaves a span of at
        // most 80.
        const double inner = ln.order_extent - 2 * fin(g.pad_side);
        if (!std::isnan(inner)) ln.port_span = std::min(ln.port_span, inner);
      }
      ln.kind = NodeKind::Ordinary;
      b.nodes.push_back(ln);
    }
    const LayoutDirection opposite = s.direction ^ 3;
    b.port_node.assign(s.crossings.size(), std::numeric_limits<std::size_t>::max());
    b.port_edge.assign(s.crossings.size(), std::numeric_limits<std::size_t>::max());
    for (std::size_t c = 0; c < s.crossings.size(); ++c) {
      const auto& cr = s.crossings[c];
      // A crossing at the start or end of the flow gets an anchor node, and later an edge to it.
      // One at a lateral side has no place among the layers, so it only sets an order hint of -1
      // or 1 on its member.
      if (cr.side == s.direction || cr.side == opposite) {
        LayoutNode ln;
        ln.kind = cr.side == s.direction ? NodeKind::TopAnchor : NodeKind::BottomAnchor;
        b.port_node[c] = b.nodes.size();
        b.nodes.push_back(ln);
      } else {
        b.nodes[index_of[cr.member]].order_hint = cr.side % 2 == 1 ? -1.0 : 1.0;
      }
    }
    for (const auto& ie : s.inner_edges) {
      const GraphEdge& g = st.edges[ie.edge];
      LayoutEdge le;
      le.source = index_of[ie.source];
      le.target = index_of[ie.target];
      le.label_layer_extent = fin(vert ? g.label_height : g.label_width);
      le.label_order_extent = fin(vert ? g.label_width : g.label_height);
      le.min_length = g.min_length;
      if (final_mode) {
        // Inner scopes are laid out by now, so the edge can aim at the point where it crosses the
        // cluster's border.
        le.source_port = cluster_port_offset(st, ie.source, ie.edge, 1);
        le.target_port = cluster_port_offset(st, ie.target, ie.edge, 0);
      }
      le.source_external = continues(ie.source, ie.edge, true);
      le.target_external = continues(ie.target, ie.edge, false);
      b.edges.push_back(std::move(le));
    }
    for (std::size_t c = 0; c < s.crossings.size(); ++c) {
      if (b.port_node[c] == std::numeric_limits<std::size_t>::max()) continue;
      const auto& cr = s.crossings[c];
      LayoutEdge le;
      const std::size_t m = index_of[cr.member];
      const double offset =
          final_mode ? cluster_port_offset(st, cr.member, cr.edge, cr.source_end ? 1 : 0) : 0;
      const bool cont = continues(cr.member, cr.edge, cr.source_end);
      if (cr.source_end) {
        le.source = m;
        le.target = b.port_node[c];
        le.source_port = offset;
        le.source_external = cont;
      } else {
        le.source = b.port_node[c];
        le.target = m;
        le.target_port = offset;
        le.target_external = cont;
      }
      b.port_edge[c] = b.edges.size();
      b.edges.push_back(std::move(le));
    }
    return b;
  }

  void sides() {
    for (std::size_t si = 0; si < st.scopes.size(); ++si) {
      auto& s = st.scopes[si];
      for (const auto& cr : s.crossings) {
        const std::size_t key = 2 * cr.edge + (cr.source_end ? 0 : 1);
        if (!continues(cr.member, cr.edge, cr.source_end)) continue;
        // An edge keeps the same side through nested borders. Outer scopes are visited first, so
        // the side is settled before it is handed on.
        if (auto* inner = crossing_in(cr.member, key)) inner->side = cr.side;
      }
      bool needed = false;
      for (const auto& ie : s.inner_edges)
        needed = needed || continues(ie.source, ie.edge, true) || continues(ie.target, ie.edge, false);
      if (!needed) continue;
      Built b = build(si, false);
      layered::break_cycles(b.nodes, b.edges);
      const LayoutDirection dir = st.scopes[si].direction;
      for (std::size_t k = 0; k < st.scopes[si].inner_edges.size(); ++k) {
        const auto ie = st.scopes[si].inner_edges[k];
        const bool rev = b.edges[k].reversed != 0;
        // An edge along the flow leaves its source cluster at the far side and enters its target
        // cluster at the near side; a reversed one does the opposite. In a top to bottom scope
        // that means out at the bottom and in at the top.
        if (continues(ie.source, ie.edge, true))
          if (auto* c = crossing_in(ie.source, 2 * ie.edge)) c->side = rev ? dir : dir ^ 3;
        if (continues(ie.target, ie.edge, false))
          if (auto* c = crossing_in(ie.target, 2 * ie.edge + 1)) c->side = rev ? dir ^ 3 : dir;
      }
    }
  }

  std::vector<std::vector<double>> inner_routes;  // per edge, scope coordinates
  std::vector<double> size_w, size_h;

  void layout(double& out_h, double& out_w) {
    inner_routes.assign(st.edges.size(), {});
    // Inner scopes go first: an outer scope needs the width and height this loop stores for the
    // clusters in it.
    for (std::size_t si = st.scopes.size(); si-- > 0;) {
      Built b = build(si, true);
      const auto r = layered::layered_layout(b.nodes, b.edges, options);
      auto& s = st.scopes[si];
      const bool vert = vertical_flow(s.direction);
      const bool fwd = forward_flow(s.direction);
      const double R = r.layer_size, C = r.order_size;
      const double w = vert ? C : R, h = vert ? R : C;
      double W, H, dx, dy;
      if (s.cluster) {
        const GraphNode& g = st.nodes[*s.cluster];
        // A minimum that is not a finite number is no minimum.
        W = 2 * fin(g.pad_side) + w;
        if (std::isfinite(g.min_width)) W = std::max(W, g.min_width);
        H = h + fin(g.pad_top) + fin(g.pad_bottom);
        // Width forced by the minimum is split evenly: content 100, side padding 10 and minimum
        // 160 give W 160 and dx 30.
        dx = (W - w) * 0.5;
        dy = fin(g.pad_top);
      } else {
        W = std::max(w, 0.0);
        H = h;
        dx = (W - w) * 0.5;
        dy = 0;
      }
      const double hflag = vert ? 0.0 : 1.0;
      auto transform = [&](double c, double rk, double& x, double& y) {
        // Flows towards smaller coordinates are mirrored: with R 200, layer position 30 lands at
        // 170.
        const double rr = fwd ? rk : R - rk;
        if (vert) {
          x = c + dx;
          y = rr + dy;
        } else {
          x = rr + dx;
          y = c + dy;
        }
      };
      auto route_of = [&](const LayoutEdge& le) {
        std::vector<double> out;
        for (std::size_t k = 0; k + 1 < le.points.size(); k += 2) {
          double x, y;
          transform(le.points[k], le.points[k + 1], x, y);
          out.insert(out.end(), {x, y, hflag});
        }
        return out;
      };
      for (std::size_t k = 0; k < s.members.size(); ++k) {
        auto& g = st.nodes[s.members[k]];
        transform(b.nodes[k].order_pos, b.nodes[k].layer_pos, g.x, g.y);
      }
      for (std::size_t k = 0; k < s.inner_edges.size(); ++k) {
        const std::size_t e = s.inner_edges[k].edge;
        inner_routes[e] = route_of(b.edges[k]);
        auto& g = st.edges[e];
        if (g.label_width > 0)
          transform(b.edges[k].label_order_pos, b.edges[k].label_layer_pos, g.label_x, g.label_y);
      }
      for (std::size_t c = 0; c < s.crossings.size(); ++c) {
        auto& cr = s.crossings[c];
        const std::size_t key = 2 * cr.edge + (cr.source_end ? 0 : 1);
        auto border = [&](double px, double py, double& bx, double& by) {
          switch (cr.side) {
            case kLeftToRight:
              bx = 0;
              by = py;
              break;  // left border
            case kRightToLeft:
              bx = W;
              by = py;
              break;  // right border
            case kTopToBottom:
              bx = px;
              by = 0;
              break;  // top border
            default:
              bx = px;
              by = H;
              break;  // bottom border
          }
        };
        double bx = 0, by = 0;
        std::vector<double> route;
        if (b.port_node[c] != std::numeric_limits<std::size_t>::max()) {
          route = route_of(b.edges[b.port_edge[c]]);
          double px = 0, py = 0;
          if (!route.empty()) {
            const std::size_t at = cr.source_end ? route.size() - 3 : 0;
            px = route[at];
            py = route[at + 1];
          }
          border(px, py, bx, by);
          if (cr.source_end)
            route.insert(route.end(), {bx, by, hflag});
          else
            route.insert(route.begin(), {bx, by, hflag});
        } else {
          // Without an anchor the crossing is one straight piece between the member and the
          // border. The member is copied so that cleaning its size leaves the stored node alone.
          GraphNode m = st.nodes[cr.member];
          m.width = fin(m.width);
          m.height = fin(m.height);
          double ix, iy;
          if (!continues(cr.member, cr.edge, cr.source_end)) {
            switch (cr.side) {
              case kLeftToRight:
                ix = m.x - m.width / 2;
                iy = m.y;
                break;
              case kRightToLeft:
                ix = m.x + m.width / 2;
                iy = m.y;
                break;
              case kTopToBottom:
                ix = m.x;
                iy = m.y - m.height / 2;
                break;
              default:
                ix = m.x;
                iy = m.y + m.height / 2;
                break;
            }
          } else if (const auto* inner = crossing_in(cr.member, key)) {
            // The nested crossing is measured from its cluster's top left corner, while the
            // member's position is its centre.
            ix = m.x - m.width / 2 + inner->x;
            iy = m.y - m.height / 2 + inner->y;
          } else {
            ix = m.x;
            iy = m.y;
          }
          border(ix, iy, bx, by);
          const double f = (cr.side == kLeftToRight || cr.side == kRightToLeft) ? 1.0 : 0.0;
          if (cr.source_end)
            route = {ix, iy, f, bx, by, f};
          else
            route = {bx, by, f, ix, iy, f};
        }
        // The enclosing scope reads these, through cluster_port_offset and crossing_in, to meet
        // the edge at this border point.
        cr.x = bx;
        cr.y = by;
        cr.route = std::move(route);
      }
      if (s.cluster) {
        st.nodes[*s.cluster].width = W;
        st.nodes[*s.cluster].height = H;
      } else {
        out_w = W;
        out_h = H;
      }
    }
  }

  void place() {
    for (auto& s : st.scopes)
      for (std::size_t m : s.members) {
        // Scopes run outer to inner, so a member's position is absolute before its own scope
        // derives an offset from it. A cluster centred at (100, 80) and sized 60 by 40 gives the
        // offset (70, 60).
        auto& g = st.nodes[m];
        g.x += s.offset_x;
        g.y += s.offset_y;
        if (st.scope_of[m]) {
          auto& inner = st.scopes[*st.scope_of[m]];
          inner.offset_x = g.x - g.width / 2;
          inner.offset_y = g.y - g.height / 2;
        }
      }
  }

  void append(std::vector<double>& out, const std::vector<double>& piece, double ox, double oy) {
    for (std::size_t k = 0; k + 2 < piece.size(); k += 3) {
      const double x = piece[k] + ox, y = piece[k + 1] + oy;
      // Neighbouring pieces can meet at the same border point, which is then kept once, with the
      // flag of the earlier piece.
      if (out.size() >= 3 && std::fabs(out[out.size() - 3] - x) < 0.01 &&
          std::fabs(out[out.size() - 2] - y) < 0.01)
        continue;
      out.insert(out.end(), {x, y, piece[k + 2]});
    }
  }

  void assemble() {
    for (std::size_t si = 0; si < st.scopes.size(); ++si) {
      const auto& s = st.scopes[si];
      for (const auto& ie : s.inner_edges) {
        const std::size_t e = ie.edge;
        std::vector<double> out;
        // Source end: innermost cluster outward, below this scope's cluster.
        for (auto at = st.nodes[st.edges[e].source].parent; at >= 0;) {
          const auto c = static_cast<std::size_t>(at);
          if (s.cluster && c == *s.cluster) break;
          const auto& cs = st.scopes[*st.scope_of[c]];
          if (auto it = cs.crossing_index.find(2 * e); it != cs.crossing_index.end())
            append(out, cs.crossings[it->second].route, cs.offset_x, cs.offset_y);
          at = st.nodes[c].parent;
        }
        append(out, inner_routes[e], s.offset_x, s.offset_y);
        // Parents are found innermost first but the route enters the outermost cluster first, so
        // they are gathered and then walked backwards.
        std::vector<std::size_t> chain;
        for (auto at = st.nodes[st.edges[e].target].parent; at >= 0;) {
          const auto c = static_cast<std::size_t>(at);
          if (s.cluster && c == *s.cluster) break;
          chain.push_back(c);
          at = st.nodes[c].parent;
        }
        for (std::size_t k = chain.size(); k-- > 0;) {
          const auto& cs = st.scopes[*st.scope_of[chain[k]]];
          if (auto it = cs.crossing_index.find(2 * e + 1); it != cs.crossing_index.end())
            append(out, cs.crossings[it->second].route, cs.offset_x, cs.offset_y);
        }
        auto& g = st.edges[e];
        g.points = std::move(out);
        if (g.label_width > 0) {
          g.label_x += s.offset_x;
          g.label_y += s.offset_y;
        }
      }
    }
    for (std::size_t i = 0; i < st.edges.size(); ++i) {
      auto& e = st.edges[i];
      const auto& a = st.nodes[e.source];
      // A self edge keeps an empty route and gets only a label beside the node: x 100, width 40
      // and label width 30 give 100 + 20 + 28 + 15 = 163.
      if (e.source == e.target) {
        e.label_x = a.x + fin(a.width) * 0.5 + 28 + fin(e.label_width) * 0.5;
        e.label_y = a.y;
        continue;
      }
      if (!container_edge[i]) continue;
      const auto& b = st.nodes[e.target];
      // One end contains the other, so a plain line joins the two centres.
      e.points = {a.x, a.y, 0.0, b.x, b.y, 0.0};
      e.label_x = mean_of(a.x, b.x);
      e.label_y = mean_of(a.y, b.y);
    }
  }
};

}  // namespace

// Gives the distance from the cluster's centre, across the flow, to a crossing that layout has
// already placed: c.x 30 in a width of 100 gives -20. Without such a crossing, or when the edge
// ends on the cluster itself, the result is 0, the centre.
double cluster_port_offset(const CompoundState& state, std::size_t node, std::size_t edge, int end) {
  if (!state.final_mode) return 0;
  const GraphNode& g = state.nodes[node];
  if (g.is_cluster != 1) return 0;
  const GraphEdge& e = state.edges[edge];
  if ((end == 1 ? e.source : e.target) == node) return 0;
  if (node >= state.scope_of.size() || !state.scope_of[node] || *state.scope_of[node] >= state.scopes.size())
    return 0;
  const LayoutScope& s = state.scopes[*state.scope_of[node]];
  if (s.crossing_index.empty()) return 0;
  const auto it = s.crossing_index.find(2 * edge + (end == 1 ? 0 : 1));
  if (it == s.crossing_index.end() || it->second >= s.crossings.size()) return 0;
  const BorderCrossing& c = s.crossings[it->second];
  return state.vertical ? c.x - 0.5 * g.width : c.y - 0.5 * g.height;
}

CompoundSize compound_layout(std::span<GraphNode> nodes, std::span<GraphEdge> edges,
                             LayoutDirection direction, const layered::LayeredOptions& options) {
  const std::size_t n = nodes.size();
  // One bad index rejects the whole graph before any node or edge is changed.
  for (const auto& e : edges)
    if (e.source >= n || e.target >= n) return {0, 0};
  CompoundState st;
  st.nodes = nodes;
  st.edges = edges;
  Builder b(st, options);
  b.n = n;
  b.tree(direction);
  b.order_members();
  b.budget();
  b.classify();
  b.sides();
  double h = 0, w = 0;
  b.layout(h, w);
  b.place();
  b.assemble();
  return {h, w};
}

}  // namespace orvane::layout::compound
