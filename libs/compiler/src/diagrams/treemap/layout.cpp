/*
 * Sizes and places treemap cells by squarified layout. layout_treemap flattens the node tree into
 * one cell array, totals values from the leaves upward, then has squarify_cells divide the whole
 * area among the roots and the inside of each placed section among its children. The order list is
 * both result and work queue, so a parent precedes its children in it.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/treemap/treemap.h"

namespace orvane::diagrams::treemap {
namespace {

void squarify_cells(std::vector<TreemapCell>& cells, std::vector<std::size_t>& out,
                    const std::vector<std::size_t>& children, double x, double y, double width, double height,
                    double gap) {
  if (!(width > 0) || !(height > 0) || children.empty()) return;
  std::vector<std::size_t> kept;
  for (std::size_t c : children)
    if (cells[c].value > 0) kept.push_back(c);
  std::stable_sort(kept.begin(), kept.end(),
                   [&](std::size_t a, std::size_t b) { return cells[a].value > cells[b].value; });
  double d = 0;
  for (std::size_t c : kept) d += cells[c].value;
  if (!std::isfinite(d)) return;
  // Growing the box by half a gap on each side, and later trimming half a gap from each cell edge,
  // leaves outer cells flush with the box and a full gap between neighbours.
  double X = x - gap / 2, Y = y - gap / 2, W = width + gap, H = height + gap;
  std::size_t i = 0;
  while (i < kept.size()) {
    const double t = W * H / d;
    const double L = (W < H || std::isnan(H)) ? W : H;
    const double a1 = cells[kept[i]].value * t;
    double D = std::isnan(a1 / (L * L)) ? (L * L) / a1 : std::max(a1 / (L * L), (L * L) / a1);
    double s = a1;
    std::size_t j = i + 1;
    for (; j < kept.size(); ++j) {
      const double v = cells[kept[j]].value;
      const double s2 = s + v * t;
      // f is the aspect ratio of the row's smallest cell and g that of its largest if this cell
      // joins. Values 6, 6, 4, 3, 2, 2, 1 in a 6 by 4 box without gap: one cell gives 2.67, two
      // give 1.5, a third would give 4, so the row closes with two cells, each 3 wide and 2 high.
      const double f = (s2 * s2) / (v * t * L * L);
      const double g = (L * L) * a1 / (s2 * s2);
      const double I = std::isnan(f) ? g : std::max(f, g);
      if (D < I) break;
      s = s2;
      D = I;
    }
    const double E = s / L;
    double offset = 0;
    for (std::size_t k = i; k < j; ++k) {
      TreemapCell& c = cells[kept[k]];
      // The last cell takes what is left of the side, so rounding error leaves no sliver.
      const double len = k + 1 == j ? L - offset : t * c.value / E;
      double left, top, cw, ch;
      if (W >= H) {
        left = X;
        top = Y + offset;
        cw = E;
        ch = len;
      } else {
        left = X + offset;
        top = Y;
        cw = len;
        ch = E;
      }
      c.x = chart::round_half_up(left + gap / 2);
      c.y = chart::round_half_up(top + gap / 2);
      c.width = chart::round_half_up(left + cw - gap / 2) - c.x;
      c.height = chart::round_half_up(top + ch - gap / 2) - c.y;
      offset += len;
      d -= c.value;
    }
    if (W >= H) {
      X += E;
      W -= E;
    } else {
      Y += E;
      H -= E;
    }
    i = j;
  }
  // Cells rounded down to nothing stay out of the order, and so do their descendants.
  for (std::size_t c : kept)
    if (cells[c].width > 0 && cells[c].height > 0) out.push_back(c);
}

}  // namespace

TreemapLayout layout_treemap(const TreemapModel& model, double width, double height, double gap,
                             const std::function<double(const TreemapCell&)>& header_band) {
  TreemapLayout l;
  std::vector<std::size_t> top;
  for (std::size_t i = 0; i < model.roots.size(); ++i) {
    TreemapCell c;
    c.node = model.roots[i];
    c.series_index = i;
    top.push_back(l.cells.size());
    l.cells.push_back(std::move(c));
  }
  // Breadth-first over the arena: a parent's index is below its children's.
  for (std::size_t i = 0; i < l.cells.size(); ++i) {
    const TreemapNode& n = model.nodes[l.cells[i].node];
    if (!n.children) continue;
    for (std::size_t child : *n.children) {
      TreemapCell c;
      c.parent = i;
      c.node = child;
      c.series_index = l.cells[i].series_index;
      l.cells[i].children.push_back(l.cells.size());
      l.cells.push_back(std::move(c));
    }
  }
  for (TreemapCell& c : l.cells) {
    const TreemapNode& n = model.nodes[c.node];
    c.value = n.value && std::isfinite(*n.value) && *n.value > 0 ? *n.value : 0;
  }
  // Walking backwards meets children before parents, so a section's total is complete when it is
  // passed up.
  for (std::size_t i = l.cells.size(); i-- > 0;)
    if (l.cells[i].parent) l.cells[*l.cells[i].parent].value += l.cells[i].value;
  squarify_cells(l.cells, l.order, top, 0, 0, width, height, gap);
  // squarify_cells appends to order during this loop, so the bound has to be read again on each
  // pass.
  for (std::size_t k = 0; k < l.order.size(); ++k) {
    const TreemapCell& c = l.cells[l.order[k]];
    if (c.children.empty()) continue;
    const std::vector<std::size_t> kids = c.children;
    const double band = header_band ? header_band(c) : 28;
    // A section of 300 by 200 with a band of 28 leaves 288 by 166 for its children.
    squarify_cells(l.cells, l.order, kids, c.x + 6, c.y + band, c.width - 12, c.height - band - 6, gap);
  }
  return l;
}

}  // namespace orvane::diagrams::treemap
