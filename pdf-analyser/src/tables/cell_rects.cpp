// The forgiving fallback over a cluster of cell rectangles: rows from the
// rectangles or the text lines, columns from the text or the rectangle sides.
#include <algorithm>
#include <array>
#include <cmath>

#include "lib/shared_text.h"
#include "tables/grid.h"
#include "tables/rect_log.h"
#include "tables/rect_measures.h"
#include "tables/rect_strategies.h"

namespace pagesift::tables {
namespace {

// Entries must be lower case, because has_prose_word lower-cases each word before looking for an
// exact match. Forms such as "don't" can match since the apostrophe counts there as part of a
// word.
constexpr std::array<std::string_view, 51> kCellProseWords = {
    "a",    "an",    "the",   "of",   "to",   "is",  "was",  "are", "were", "be",    "been",
    "in",   "on",    "at",    "with", "for",  "by",  "as",   "and", "or",   "but",   "this",
    "that", "these", "those", "from", "into", "has", "have", "had", "not",  "don't", "doesn't",
    "it's", "its",   "it",    "i",    "me",   "my",  "we",   "our", "us",   "you",   "your",
    "they", "them",  "their", "he",   "she",  "his", "her"};

// True as soon as one whole word of the text is in kCellProseWords: "Cost of goods" matches
// through "of", "Offer" does not. Any byte other than an ASCII letter or an apostrophe ends a
// word, so "A4" matches through its "a".
bool has_prose_word(std::string_view t) {
  std::string word;
  // Runs one step past the end and reads a blank there, so that a word ending the text is tested
  // too.
  for (std::size_t i = 0; i <= t.size(); ++i) {
    const char c = i < t.size() ? t[i] : ' ';
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
      word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      continue;
    }
    if (!word.empty() &&
        std::find(kCellProseWords.begin(), kCellProseWords.end(), word) != kCellProseWords.end())
      return true;
    word.clear();
  }
  return false;
}

// Sorts from high to low by swapping the arguments of the comparison. Row edges are kept in this
// order, top of the page first, and the callers rely on front() being the top edge and back() the
// bottom one.
std::vector<float> desc(std::vector<float> v) {
  std::stable_sort(v.begin(), v.end(), [](float a, float b) { return float_total_less(b, a); });
  return v;
}

// Row edges from the text lines in the cluster's window: each line a band one item height tall.
std::vector<float> text_row_edges(const std::vector<TextItem>& items, const std::vector<CellRect>& rects,
                                  const std::vector<float>& v, std::uint32_t page) {
  const float lo = v.empty() ? -5.0f : v.front() - 5.0f;
  const float hi = v.empty() ? 5.0f : v.back() + 5.0f;
  float minx = INFINITY, maxr = -INFINITY;
  for (const auto& r : rects) {
    // fmin and fmax pass over a NaN operand, so one bad rectangle does not spoil the window.
    minx = std::fmin(minx, r.x);
    maxr = std::fmax(maxr, r.x + r.width);
  }
  std::vector<const TextItem*> in;
  for (const auto& it : items) {
    if (it.page == page && it.y >= lo && it.y <= hi && it.x >= minx - 5 && it.x <= maxr + 5)
      in.push_back(&it);
  }
  // Three items or fewer are too little to read lines from. The caller takes the empty result as
  // "no table".
  if (in.size() <= 3) return {};
  std::vector<float> heights, ys;
  for (const auto* it : in) {
    heights.push_back(it->height);
    ys.push_back(it->y);
  }
  const float h = median_of(heights);
  // Both distances scale with the median item height: an item joins a line within 0.8 of a height
  // of its mean, and the band reaches half a height either way.
  const float tol = 0.8f * h, half = 0.5f * h;
  ys = desc(std::move(ys));
  std::vector<float> emitted;
  float sum = ys.front();
  std::size_t count = 1;
  const auto close = [&] {
    const float mean = sum / static_cast<float>(count);
    emitted.push_back(mean + half);
    emitted.push_back(mean - half);
  };
  // Walks down the page comparing each baseline with the running mean of the open line. With a
  // height of 10 the tolerance is 8: baselines 700 and 698 share a line of mean 699, then 684 lies
  // 15 below, so the line closes with edges 704 and 694.
  for (std::size_t k = 1; k < ys.size(); ++k) {
    const float mean = sum / static_cast<float>(count);
    if (!(std::fabs(ys[k] - mean) > tol)) {
      sum += ys[k];
      ++count;
    } else {
      close();
      sum = ys[k];
      count = 1;
    }
  }
  // The last line is still open when the loop ends.
  close();
  auto edges = desc(cluster_positions(std::move(emitted), 3.0f));
  // Four edges bound three rows, the least accepted from text lines, just as the caller asks for
  // more than three edges from rectangles.
  if (edges.size() < 4) return {};
  return edges;
}

// Rectangles that paint another's area again (a page's background filled
// anew after each link) count once: copies of one area draw no cells.
std::size_t distinct_areas(const std::vector<CellRect>& rects) {
  constexpr float kSame = 0.5f;  // pt
  std::vector<CellRect> seen;
  for (const auto& r : rects) {
    const bool copy = std::any_of(seen.begin(), seen.end(), [&](const CellRect& o) {
      return std::fabs(o.x - r.x) <= kSame && std::fabs(o.y - r.y) <= kSame &&
             std::fabs(o.width - r.width) <= kSame && std::fabs(o.height - r.height) <= kSame;
    });
    if (!copy) seen.push_back(r);
    // The caller only asks whether there are fewer than six areas, so the search stops there. The
    // result is therefore capped at six, and each rectangle is compared with five others at most.
    if (seen.size() >= 6) break;
  }
  return seen.size();
}

}  // namespace

// Counts the columns from start up to, not including, end that have non-blank text in two or more
// rows. A row too short to reach a column counts as blank there.
std::size_t count_spread_columns(const CellRows& cells, std::size_t start, std::size_t end) {
  std::size_t n = 0;
  for (std::size_t c = start; c < end; ++c) {
    std::size_t rows = 0;
    for (const auto& row : cells) rows += c < row.size() && !trim(row[c]).empty() ? 1 : 0;
    n += rows >= 2 ? 1 : 0;
  }
  return n;
}

// Folds the wrapped lines of a table with one wide description column back into the row they
// continue. Rows are merged downwards into the last row kept, and the edges between merged rows
// are dropped. The input comes back unchanged with a count of 0 when the grid has not the right
// shape or nothing was folded.
CollapsedRows collapse_wrapped_rows(CellRows cells, std::vector<float> row_edges,
                                    const std::vector<float>& col_edges) {
  CollapsedRows same{std::move(cells), std::move(row_edges), 0};
  const std::size_t cols = col_edges.size() < 2 ? 0 : col_edges.size() - 1;
  const std::size_t rows = same.cells.size();
  // The edges must number one more than the rows, because the indexes of the kept rows are used
  // further down to pick their top edges.
  if (cols < 3 || rows < 3 || same.row_edges.size() != rows + 1) return same;
  const float width = col_edges[cols] - col_edges[0];
  if (!(width > 0)) return same;
  std::size_t d = 0;
  for (std::size_t c = 1; c < cols; ++c) {
    // On equal widths the later column wins, so the first column is chosen only if it is strictly
    // wider than all others.
    if (!float_total_less(col_edges[c + 1] - col_edges[c], col_edges[d + 1] - col_edges[d])) d = c;
  }
  // The description needs label columns to its left and at least 35% of the table's width: 175
  // points of 500.
  if (d == 0 || col_edges[d + 1] - col_edges[d] < 0.35f * width) return same;
  const auto empty = [](const std::vector<std::string>& row, std::size_t c) {
    return c >= row.size() || trim(row[c]).empty();
  };
  std::size_t labelled = 0;
  for (const auto& row : same.cells) {
    bool any = false;
    for (std::size_t c = 0; c < d; ++c) any = any || !empty(row, c);
    labelled += any ? 1 : 0;
  }
  // Without two rows that have text left of the description, there are no labelled entries for
  // wrapped lines to belong to.
  if (labelled < 2) return same;
  CellRows out;
  std::vector<std::size_t> kept;  // input index of each remaining row
  std::size_t merged = 0, described = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const auto& row = same.cells[r];
    bool cont = false, kind_a = false;
    // The first row is never a continuation, so `out` holds a row by the time out.back() is read.
    if (r > 0) {
      bool others_empty = true;
      for (std::size_t c = 0; c < row.size(); ++c) others_empty = others_empty && (c == d || empty(row, c));
      kind_a = !empty(row, d) && others_empty;
      bool only_first = !empty(row, 0);
      for (std::size_t c = 1; c < row.size(); ++c) only_first = only_first && empty(row, c);
      const auto& last = out.back();
      std::size_t last_filled = 0;
      for (std::size_t c = 0; c < last.size(); ++c) last_filled += empty(last, c) ? 0 : 1;
      // The second kind of continuation is a short label that wrapped: text in the first column
      // alone, 24 characters at most, under a row with two or more filled cells. That row is
      // looked at as merged so far.
      const bool kind_b = only_first && char_count(trim(row[0])) <= 24 && last_filled >= 2;
      cont = kind_a || kind_b;
    }
    if (!cont) {
      out.push_back(row);
      kept.push_back(r);
      continue;
    }
    auto& target = out.back();
    for (std::size_t c = 0; c < row.size() && c < target.size(); ++c) {
      const auto t = trim(row[c]);
      if (t.empty()) continue;
      if (trim(target[c]).empty()) {
        target[c] += t;
      } else {
        append_wrapped(target[c], t);
      }
    }
    ++merged;
    // Only wrapped descriptions are counted, not wrapped labels, since the caller relaxes its
    // prose check on the strength of this number.
    described += kind_a ? 1 : 0;
  }
  if (merged == 0) return same;
  // Here the row edges no longer match the single row left. The caller must reject on the row
  // count before it uses them, as cell_rect_fallback_table does.
  if (out.size() < 2) return {std::move(out), std::move(same.row_edges), 0};
  // Each kept row starts at its own top edge and runs to the next kept one. With edges 700, 680,
  // 670, 650 and the second of three rows folded, rows 0 and 2 remain and the edges become 700,
  // 670, 650.
  std::vector<float> edges{same.row_edges.front()};
  for (std::size_t k = 1; k < kept.size(); ++k) edges.push_back(same.row_edges[kept[k]]);
  edges.push_back(same.row_edges.back());
  return {std::move(out), std::move(edges), described};
}

// Settles the row edges, then the column edges, fills the grid, folds wrapped rows and only then
// judges the result. The checks on density, size and prose therefore see the folded rows, and the
// first one that fails returns no table.
std::optional<Table> cell_rect_fallback_table(const std::vector<TextItem>& items,
                                              const std::vector<CellRect>& all_rects, std::uint32_t page) {
  // A fill under two points tall is a link's underline or a rule, no cell:
  // a list of underlined links beside one background would make rows of it.
  std::vector<CellRect> rects;
  for (const auto& r : all_rects) {
    if (!(r.height < 2.0f)) rects.push_back(r);
  }
  if (rects.size() < 6) return std::nullopt;
  if (const auto areas = distinct_areas(rects); areas < 6) {
    rect_log("  cell-rect rejected: {} rects paint only {} areas, drawn again and again", rects.size(),
             areas);
    return std::nullopt;
  }
  std::vector<float> ys;
  for (const auto& r : rects) {
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
  }
  const auto v = cluster_positions(std::move(ys), 6.0f);
  // Four or more clustered edges give three or more rows straight from the rectangles; with fewer,
  // the text lines supply them.
  std::vector<float> re = v.size() > 3 ? desc(v) : text_row_edges(items, rects, v, page);
  if (re.empty()) return std::nullopt;

  std::vector<float> heights;
  for (const auto& r : rects) heights.push_back(r.height);
  const float m = median_of(heights);
  std::vector<CellRect> kept;
  for (const auto& r : rects) {
    // Rectangles ten times the median height or more are frames or backgrounds: with a median of
    // 14, those from 140 up. They had a say in the row edges but must not set the column sides or
    // the window.
    if (r.height < 10 * m) kept.push_back(r);
  }
  if (kept.empty()) return std::nullopt;
  float minx = INFINITY, maxr = -INFINITY;
  for (const auto& r : kept) {
    minx = std::fmin(minx, r.x);
    maxr = std::fmax(maxr, r.x + r.width);
  }
  const auto window = window_items(items, page, re.back() - 2, re.front() + 2, minx - 5, maxr + 5);
  if (window.empty()) return std::nullopt;

  const auto tc = cluster_text_columns(window);
  const std::size_t k = tc.size();
  std::vector<float> text_edges;
  // `text_edges` stays empty below two text columns, and the code below reads that emptiness as
  // "the text offers no columns".
  if (k >= 2) text_edges = text_column_edges(window, tc);
  std::vector<float> xs;
  for (const auto& r : kept) {
    xs.push_back(r.x);
    xs.push_back(r.x + r.width);
  }
  auto rect_edges = cluster_positions(std::move(xs), 6.0f);
  // Three to 26 edges mean two to 25 columns.
  const bool usable = rect_edges.size() >= 3 && rect_edges.size() <= 26;
  std::vector<float> ce;
  if (!usable) {
    if (text_edges.empty()) {
      rect_log("  cell-rect rejected: only {} columns from text clustering", k);
      return std::nullopt;
    }
    ce = text_edges;
  } else {
    const std::size_t rcols = rect_edges.size() - 1;
    bool spread = false;
    if (rect_edges.size() >= 4) {
      std::vector<std::size_t> counts(rcols, 0);
      for (const auto& [i, it] : window) {
        // An item belongs to the first column that holds its centre, with 2 points of slack, so
        // one near a shared side counts once, for the left column.
        const float cx = it->x + 0.5f * std::max(it->width, 0.0f);
        for (std::size_t c = 0; c < rcols; ++c) {
          if (cx >= rect_edges[c] - 2 && cx <= rect_edges[c + 1] + 2) {
            ++counts[c];
            break;
          }
        }
      }
      // One column with fewer than two items is enough to deny the rectangles this preference.
      spread = std::all_of(counts.begin(), counts.end(), [](std::size_t n) { return n >= 2; });
      if (spread) {
        rect_log("  cell-rect using {} rect-derived columns (text clusters: {}; rect cols well-distributed)",
                 rcols, text_edges.empty() ? -1 : static_cast<long long>(k));
      }
    }
    // Well-filled rectangle columns win outright. Otherwise the set with fewer edges wins, and a
    // tie goes to the rectangles: 5 rectangle edges beat 7 text edges, while 9 lose to 7.
    if (spread || text_edges.empty()) {
      ce = rect_edges;
    } else if (rect_edges.size() <= text_edges.size()) {
      rect_log("  cell-rect using {} rect-derived columns over {} text clusters", rcols, k);
      ce = rect_edges;
    } else {
      ce = text_edges;
    }
  }
  const bool from_text = !text_edges.empty() && ce == text_edges;
  rect_log("  cell-rect table: {}x{} from {} rects, {} items", re.size() - 1, ce.size() - 1, rects.size(),
           window.size());
  auto g = fill_grid_cells(items, ce, re, page);
  if (g.item_indices.empty()) return std::nullopt;
  // The row edges are moved away here, so from now on only collapsed.row_edges may be used, which
  // also matches the folded rows.
  auto collapsed = collapse_wrapped_rows(std::move(g.cells), std::move(re), ce);
  if (collapsed.collapsed > 0)
    rect_log("  cell-rect collapsed {} wrapped description rows", collapsed.collapsed);
  const auto& cells = collapsed.cells;
  const std::size_t rows = cells.size(), cols = ce.size() - 1;

  const std::size_t n = nonempty_row_count(cells);
  if (n < 2) {
    rect_log("  cell-rect rejected: only {} non-empty rows", n);
    return std::nullopt;
  }
  const float density =
      rows * cols == 0 ? 0.0f
                       : static_cast<float>(nonempty_cell_count(cells)) / static_cast<float>(rows * cols);
  if (density < 0.25f) {
    rect_log("  cell-rect rejected: density {:.0f}% < 25%", density * 100);
    return std::nullopt;
  }
  const std::size_t longest = longest_cell_bytes(cells);
  // One very long cell is tolerated once four rows have text.
  if (longest > 500 && n < 4) {
    rect_log("  cell-rect rejected: max cell length {} > 500 ({} rows, layout background)", longest, n);
    return std::nullopt;
  }
  if (rows >= 21 && cols < 4) {
    rect_log("  cell-rect rejected: disproportionate grid {}x{}", rows, cols);
    return std::nullopt;
  }
  std::size_t filled = 0, chars = 0, prose = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) {
      const auto t = trim(c);
      if (t.empty()) continue;
      ++filled;
      chars += char_count(t);
      prose += has_prose_word(t) ? 1 : 0;
    }
  }
  // The prose checks start when a fifth of the filled cells hold a prose word, such as 6 of 30.
  if (filled > 0 && 5 * prose >= filled) {
    const std::size_t mean = chars / filled;
    if (mean > 65) {
      // Folded description rows explain long cells, so they lift the limit on the mean length, but
      // the checks after this one still apply.
      if (collapsed.collapsed == 0) {
        rect_log(
            "  cell-rect rejected: prose-in-frame, mean non-empty cell {} chars > {} (prose words {}/{})",
            mean, 65, prose, filled);
        return std::nullopt;
      }
      rect_log("  cell-rect prose check relaxed: wrapped description rows, mean {} chars (prose words {}/{})",
               mean, prose, filled);
    }
    if (cols == 2 && from_text) {
      rect_log(
          "  cell-rect rejected: prose-in-frame with text-derived 2-col scaffold (mean {} chars, prose words "
          "{}/{})",
          mean, prose, filled);
      return std::nullopt;
    }
    const std::size_t f = count_spread_columns(cells, 0, cols);
    // Three quarters of the columns need text in two or more rows: 3 of 4, or 4 of 5.
    if (4 * f >= 3 * cols) {
      rect_log(
          "  cell-rect prose check relaxed: {}/{} cols filled, mean {} chars — table-with-description-col", f,
          cols, mean);
    } else {
      rect_log(
          "  cell-rect rejected: {}/{} cells contain prose function words — likely prose ({}/{} cols filled, "
          "mean {} chars)",
          prose, filled, f, cols, mean);
      return std::nullopt;
    }
  }
  rect_log("  cell-rect table accepted: {}x{}, {:.0f}% density", rows, cols, density * 100);
  // `cells` refers to collapsed.cells, which is moved from here, so it must not be read after this
  // call.
  return make_table(edge_midpoints(ce), edge_midpoints(collapsed.row_edges), std::move(collapsed.cells),
                    std::move(g.item_indices));
}

}  // namespace pagesift::tables
