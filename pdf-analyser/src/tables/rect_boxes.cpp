// Stacked-box tables and tables over merged rectangle clusters.
#include <algorithm>
#include <cmath>

#include "tables/grid.h"
#include "tables/rect_log.h"
#include "tables/rect_measures.h"
#include "tables/rect_strategies.h"

namespace pagesift::tables {
namespace {

// Wide and of a text line's to a short paragraph's height: thin rules and large panels fall
// outside.
bool is_box(const CellRect& r) { return r.width >= 100 && r.height >= 8 && r.height <= 80; }

// fmod keeps the sign of its argument, so -90 stays -90 and becomes 270 by the added turn.
float normalised_angle(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360;
  return r;
}

// Text turned upside down is measured from y + height: at 180 degrees, y 100 and height 10 give
// 110. Taking off the script offset lets raised or lowered text sort with the line it belongs to.
float baseline(const TextItem& it) {
  const float a = normalised_angle(it.rotation);
  const bool vertical = (a > 45 && a < 135) || (a > 225 && a < 315);
  const float y = !vertical && a >= 135 && a <= 225 ? it.y + it.height : it.y;
  return y - it.script_offset;
}

// Tells whether something stands next to the box, which suggests a wider grid or layout rather
// than a single column. A rectangle must share more than half of the box's height and lie beside
// it, give or take 2 units; a text item must be level with the box and have its centre more than 5
// units outside. The box itself may be in `cluster`, as it is never beside itself.
bool flanked(const CellRect& b, const std::vector<CellRect>& cluster, const std::vector<TextItem>& items,
             std::uint32_t page) {
  for (const auto& r : cluster) {
    if (!(r.height >= 8) || !(r.width >= 30)) continue;
    const float overlap = std::min(r.y + r.height, b.y + b.height) - std::max(r.y, b.y);
    const bool beside = !(r.x + r.width > b.x + 2 && r.x < b.x + b.width - 2);
    if (overlap > 0.5f * b.height && beside) return true;
  }
  for (const auto& it : items) {
    if (it.page != page || !(it.width >= 10)) continue;
    if (!(it.y >= b.y - 2 && it.y <= b.y + b.height + 2)) continue;
    const float cx = it.x + it.width / 2;
    if (cx < b.x - 5 || cx > b.x + b.width + 5) return true;
  }
  return false;
}

}  // namespace

// Finds a one-column table drawn as a pile of similar boxes, one row per box. The shapes are
// checked first, then the text, and any failed check gives up the whole table instead of skipping
// a box.
std::optional<Table> detect_stacked_box_table(const std::vector<TextItem>& items,
                                              const std::vector<CellRect>& rects, std::uint32_t page) {
  std::vector<CellRect> boxes;
  for (const auto& r : rects) {
    if (is_box(r)) boxes.push_back(r);
  }
  if (boxes.empty()) return std::nullopt;
  std::vector<CellRect> group;
  for (const auto& a : boxes) {
    std::vector<CellRect> g;
    for (const auto& b : boxes) {
      // Each box in turn serves as the model and the largest group wins, the first on a tie. For a
      // model 200 wide and 20 high, others may be 170..230 wide and 14..26 high, with left edges
      // within 12 units.
      if (std::fabs(b.x - a.x) <= 12 && std::fabs(b.width - a.width) <= 0.15f * a.width &&
          std::fabs(b.height - a.height) <= 0.3f * a.height) {
        g.push_back(b);
      }
    }
    if (g.size() > group.size()) group = std::move(g);
  }
  if (group.size() < 3) return std::nullopt;
  std::size_t n_flanked = 0;
  for (const auto& b : group) n_flanked += flanked(b, rects, items, page) ? 1 : 0;
  // A third is enough to reject: of six boxes, two flanked ones end it and one does not.
  if (3 * n_flanked >= group.size()) {
    rect_log("  stacked-box rejected: {}/{} boxes flanked by rects or text", n_flanked, group.size());
    return std::nullopt;
  }
  // Top box first; the duplicate and spacing checks below compare neighbours and rely on this
  // order.
  std::stable_sort(group.begin(), group.end(),
                   [](const CellRect& a, const CellRect& b) { return float_total_less(b.y, a.y); });
  std::vector<CellRect> stack;
  for (const auto& b : group) {
    // A box drawn twice in nearly the same place counts once, otherwise it would give the same row
    // again.
    if (!stack.empty() && std::fabs(b.y - stack.back().y) <= 3 &&
        std::fabs(b.height - stack.back().height) <= 6)
      continue;
    stack.push_back(b);
  }
  if (stack.size() < 3) return std::nullopt;
  for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
    const auto& a = stack[i];
    const auto& next = stack[i + 1];
    const float next_top = next.y + next.height;
    // Boxes may overlap by up to 4 units and stand apart by no more than the taller one's height.
    // With a box at y 500 and both 20 high, a next one at y 470 leaves a gap of 10 and passes; at
    // y 450 the gap of 30 ends the attempt.
    if (!(next_top <= a.y + 4) || !(a.y - next_top <= std::max(a.height, next.height))) return std::nullopt;
  }
  if (items.empty()) return std::nullopt;
  CellRows cells;
  std::vector<std::size_t> indices;
  std::size_t multi = 0;
  for (const auto& b : stack) {
    std::vector<std::size_t> in;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      if (it.page != page) continue;
      const float cx = it.x + std::max(it.width, 0.0f) / 2;
      if (it.y >= b.y - 2 && it.y <= b.y + b.height + 2 && cx >= b.x && cx <= b.x + b.width) in.push_back(i);
    }
    // An empty box means the pile is not a list of rows.
    if (in.empty()) return std::nullopt;
    // Reading order: higher baselines first, then left to right. The run count below needs
    // neighbours in this order.
    std::stable_sort(in.begin(), in.end(), [&](std::size_t p, std::size_t q) {
      const float bp = baseline(items[p]), bq = baseline(items[q]);
      if (float_total_less(bq, bp)) return true;
      if (float_total_less(bp, bq)) return false;
      return float_total_less(items[p].x, items[q].x);
    });
    std::size_t runs = 1;
    for (std::size_t k = 1; k < in.size(); ++k) {
      const auto& prev = items[in[k - 1]];
      const auto& next = items[in[k]];
      // A gap over 15 units on one baseline starts a new run, a sign of several columns inside the
      // box.
      if (std::fabs(baseline(prev) - baseline(next)) <= 2 && next.x - (prev.x + prev.width) > 15) ++runs;
    }
    multi += runs > 1 ? 1 : 0;
    std::vector<const TextItem*> parts;
    // Blank items add nothing to the text, but their indices still go to the table with the rest
    // of the box.
    for (auto i : in) {
      if (!trim(items[i].text).empty()) parts.push_back(&items[i]);
    }
    std::string text = join_cell_text(parts);
    if (text.empty() || char_count(text) > 120) return std::nullopt;
    indices.insert(indices.end(), in.begin(), in.end());
    cells.push_back({std::move(text)});
  }
  const std::size_t rows = cells.size();
  // Half the boxes with several runs is enough to reject: two of four.
  if (2 * multi >= rows) {
    rect_log("  stacked-box rejected: {}/{} boxes hold multiple text runs", multi, rows);
    return std::nullopt;
  }
  std::size_t chars = 0;
  for (const auto& row : cells) chars += char_count(row.front());
  const std::size_t mean = chars / rows;
  const std::size_t prose = count_prose_rows(cells);
  // Long rows alone are allowed; they are rejected only when two fifths or more also count as
  // prose, such as two of five.
  if (mean > 60 && 5 * prose >= 2 * rows) {
    rect_log("  stacked-box rejected: prose rows (mean {} chars, prose words {}/{})", mean, prose, rows);
    return std::nullopt;
  }
  const std::size_t cont = count_sentence_continuations(cells);
  // Two continued sentences always reject. A single one does so up to five rows, where it is at
  // least a quarter of the four pairs; with six rows it passes.
  if (rows >= 2 && (cont >= 2 || 4 * cont >= rows - 1)) {
    rect_log("  stacked-box rejected: {}/{} row pairs continue a sentence", cont, rows - 1);
    return std::nullopt;
  }
  const std::size_t numbered = count_numbered_rows(cells);
  if (2 * numbered >= rows) {
    rect_log("  stacked-box rejected: {}/{} rows are numbered list items", numbered, rows);
    return std::nullopt;
  }
  rect_log("page {}: stacked-box table: {} single-column rows", page, rows);
  const auto& top = stack.front();
  // The single column is placed at the middle of the top box. The row positions come from `stack`,
  // which has one box for each row of `cells`.
  return make_table({top.x + top.width * 0.5f}, rect_center_ys(stack), std::move(cells), std::move(indices));
}

// Builds a grid whose rows come from the rectangles' top and bottom edges and whose columns come
// from how the text lines up, since only the outer left and right of the rectangles are used. The
// filters after the grid is filled turn away backgrounds and figures that merely lie behind text.
std::optional<Table> build_merged_cluster_table(const std::vector<TextItem>& items,
                                                const std::vector<CellRect>& rects, std::uint32_t page) {
  std::vector<float> ys;
  float left = INFINITY, right = -INFINITY;
  for (const auto& r : rects) {
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
    left = std::fmin(left, r.x);
    right = std::fmax(right, r.x + r.width);
  }
  auto re = cluster_positions(std::move(ys), 6.0f);
  // Four edges bound three rows, the least accepted here.
  if (re.size() < 4) {
    rect_log("  merged-cluster rejected: only {} y-edges", re.size());
    return std::nullopt;
  }
  // Puts the top edge first, so rows run down the page; the window below takes its lower limit
  // from the back and its upper one from the front.
  std::reverse(re.begin(), re.end());
  const auto region = window_items(items, page, re.back() - 2, re.front() + 2, left, right);
  if (region.empty()) return std::nullopt;
  const auto columns = cluster_text_columns(region);
  if (columns.size() < 2) {
    rect_log("  merged-cluster rejected: only {} columns from text clustering", columns.size());
    return std::nullopt;
  }
  const auto ce = text_column_edges(region, columns);
  // There is one row or column fewer than there are edges.
  const std::size_t rows = re.size() - 1, cols = ce.size() - 1;
  rect_log("  merged-cluster grid: {}x{} ({} col edges, {} row edges)", rows, cols, ce.size(), re.size());
  auto g = fill_grid_cells(items, ce, re, page);
  if (g.item_indices.empty()) {
    rect_log("  merged-cluster rejected: no items assigned");
    return std::nullopt;
  }
  const std::size_t rows_n = nonempty_row_count(g.cells);
  if (rows_n < 2) {
    rect_log("  merged-cluster rejected: only {} non-empty rows", rows_n);
    return std::nullopt;
  }
  // The share of cells with text: a 5x3 grid with five filled gives 0.33 and is rejected.
  const float content = static_cast<float>(nonempty_cell_count(g.cells)) / static_cast<float>(rows * cols);
  if (content < 0.4f) {
    rect_log("  merged-cluster rejected: content ratio {:.2f} < 0.40", content);
    return std::nullopt;
  }
  const std::size_t longest = longest_cell_bytes(g.cells);
  // A very long cell is accepted once there are four non-empty rows; with fewer, the rectangles
  // are taken for a page background.
  if (longest > 500 && rows_n < 4) {
    rect_log("  merged-cluster rejected: max cell length {} > 500 ({} rows, layout background)", longest,
             rows_n);
    return std::nullopt;
  }
  if (has_dominant_prose_cell(g.cells)) {
    rect_log("  merged-cluster rejected: dominant prose cell (chart/figure region over body text)");
    return std::nullopt;
  }
  // A column without text in any row speaks against the column edges found, so the whole grid is
  // dropped.
  for (std::size_t c = 0; c < cols; ++c) {
    const bool any =
        std::any_of(g.cells.begin(), g.cells.end(), [&](const auto& row) { return !trim(row[c]).empty(); });
    if (!any) {
      rect_log("  merged-cluster rejected: column {} is empty", c);
      return std::nullopt;
    }
  }
  rect_log("  merged-cluster table accepted: {}x{}, {:.0f}% density", rows, cols, content * 100);
  // Edges become centres here, which leaves one position for each column and row of the cells.
  return make_table(edge_midpoints(ce), edge_midpoints(re), std::move(g.cells), std::move(g.item_indices));
}

}  // namespace pagesift::tables
