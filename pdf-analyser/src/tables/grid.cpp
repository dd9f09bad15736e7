/*
 * Places text items into the cells of a grid given by its edges, and derives column starts and
 * fill counts for judging a grid. An item goes to a cell by its horizontal centre and its
 * baseline. Rows that turn out to be one wide text are then gathered into their first column,
 * before each cell's items are sorted and joined, as the joining relies on the final placement.
 * Row edges normally run from top to bottom with falling y, while column edges rise.
 */
#include "tables/grid.h"
#include "lib/shared_text.h"
#include "tables/heuristic_util.h"

#include <algorithm>
#include <cmath>

namespace pagesift::tables {
namespace {

bool total_less(float a, float b) {
  // IEEE total order for the usual cases: NaN sorts last.
  if (std::isnan(a)) return false;
  // Plain comparison would make a NaN equal to every number, which breaks the consistent ordering
  // that std::stable_sort requires.
  if (std::isnan(b)) return true;
  return a < b;
}

// Drops a space after an opening bracket and before a closing one.
std::string bracket_spacing(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') {
      // Looks at the text written so far, not at the source, so several spaces after an opening
      // bracket all go. "( 12 )" becomes "(12)".
      const char prev = out.empty() ? '\0' : out.back();
      const char next = i + 1 < s.size() ? s[i + 1] : '\0';
      if (prev == '(' || prev == '[' || prev == '{' || next == ')' || next == ']' || next == '}') continue;
    }
    out += s[i];
  }
  return out;
}

// A stop, comma or apostrophe set hard against the run before it on its
// line (after a code span or a link, printed in a run of its own) belongs to
// that run.
bool stop_against_run(const TextItem& previous, const TextItem& item, std::string_view written) {
  // The tolerances scale with the size of the previous run: at size 10, a comma may start up to 1
  // unit before or after that run's right end, with its y within 1 unit. A zero or NaN size fails
  // the test.
  const float fs = previous.font_size;
  const auto t = trim(item.text);
  if (t.empty() || written.empty() || written.back() == ' ' || !(fs > 0) || item.text.starts_with(' ') ||
      previous.text.ends_with(' ') ||
      (std::string_view(".,;:!?'").find(t.front()) == std::string_view::npos && !t.starts_with("\u2019")))
    return false;
  if (!(std::fabs(item.y - previous.y) <= 0.1f * fs)) return false;
  const float gap = item.x - (previous.x + std::max(previous.width, 0.0f));
  return gap >= -0.1f * fs && gap <= 0.1f * fs;
}

// A row set as one cell across the table (a description under a row of
// fields) has lines wider than a column, each starting in the first one;
// placed by their centres, a short last line would land in an earlier
// column than the long ones. Such a row is one cell: its lines all go into
// the first column, where they read top down.
bool gather_spanning_row(const std::vector<TextItem>& items, const std::vector<float>& col_edges,
                         std::vector<std::vector<std::size_t>>& placed, std::size_t r, std::size_t n) {
  // Needs rising edges and at least two columns, since col_edges[2] is read below; the caller
  // checks both. Nothing in placed changes until every line has passed, so a refusal leaves the
  // row as it was.
  std::vector<std::size_t> row;
  for (std::size_t c = 0; c < n; ++c)
    row.insert(row.end(), placed[r * n + c].begin(), placed[r * n + c].end());
  if (row.empty()) return false;
  std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
    return total_less(item_baseline(items[b]), item_baseline(items[a]));
  });
  bool wide = false;
  float line_y = 0;
  bool open = false;
  std::vector<std::size_t> line;
  // Returns false when a line rules out the whole row, not just itself. An empty line passes.
  const auto close_line = [&]() -> bool {
    if (line.empty()) return true;
    std::stable_sort(line.begin(), line.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
    const TextItem& first = items[line.front()];
    // Each line starts in the first column, at the table's left.
    if (!(first.x >= col_edges[0] - 2.0f && first.x < col_edges[0] + 0.5f * (col_edges[1] - col_edges[0])))
      return false;
    float end = first.x;
    bool crosses = false;
    for (auto k : line) {
      const auto& it = items[k];
      // More than a word space is two cells side by side, not one line.
      if (it.x - end > 0.6f * it.font_size) return false;
      end = std::max(end, it.x + std::max(it.width, 0.0f));
      // The line runs over a column's edge, not just up to it.
      const float right = it.x + std::max(it.width, 0.0f);
      for (std::size_t c = 1; c < n; ++c) {
        // One item must itself pass over the edge by more than 2 units on both sides. Separate
        // items that merely meet near an edge do not count.
        if (it.x < col_edges[c] - 2.0f && right > col_edges[c] + 2.0f) crosses = true;
      }
    }
    // Across two column edges at least (of two columns, past the middle of
    // the second).
    const float reach = n >= 3 ? col_edges[2] : 0.5f * (col_edges[1] + col_edges[2]);
    if (end > reach && crosses) wide = true;
    line.clear();
    return true;
  };
  for (auto k : row) {
    const float y = item_baseline(items[k]);
    // Compared with the first item of the line, so small steps cannot add up. The negated test
    // also starts a new line on a NaN baseline.
    if (open && !(std::fabs(y - line_y) <= 2.5f)) {
      if (!close_line()) return false;
    }
    if (line.empty()) line_y = y;
    open = true;
    line.push_back(k);
  }
  // The loop closes a line only when the next one begins, so the last is checked here.
  if (!close_line() || !wide) return false;
  std::vector<std::size_t> all;
  for (std::size_t c = 0; c < n; ++c) {
    // Column order will do, as fill_grid_cells sorts the cell by baseline and x afterwards.
    all.insert(all.end(), placed[r * n + c].begin(), placed[r * n + c].end());
    placed[r * n + c].clear();
  }
  placed[r * n] = std::move(all);
  return true;
}

}  // namespace

// The lowest value stands for its cluster, and later values are measured against it rather than
// their neighbour. With a tolerance of 3, the values 10, 12 and 14 give 10 and 14. Each NaN stays
// as an entry of its own.
std::vector<float> cluster_positions(std::vector<float> values, float tol) {
  std::stable_sort(values.begin(), values.end(), total_less);
  std::vector<float> out;
  for (float v : values) {
    if (out.empty() || !(std::fabs(v - out.back()) <= tol)) out.push_back(v);
  }
  return out;
}

float item_baseline(const TextItem& item) {
  // Extraction gives upright runs: the baseline is y, less a script run's raise.
  return item.y - item.script_offset;
}

GridCells fill_grid_cells(const std::vector<TextItem>& items, const std::vector<float>& col_edges,
                          const std::vector<float>& row_edges, std::uint32_t page) {
  GridCells g;
  if (row_edges.size() < 2 || col_edges.size() < 2) return g;
  const std::size_t m = row_edges.size() - 1, n = col_edges.size() - 1;
  // One list of item indices per cell, row by row: cell (r, c) is at r * n + c.
  std::vector<std::vector<std::size_t>> placed(m * n);
  const auto finite = [](float e) { return std::isfinite(e); };
  // Bisection below is valid only on finite, ordered edges; other input takes the linear scan, and
  // its rows are never gathered.
  const bool sorted = std::all_of(col_edges.begin(), col_edges.end(), finite) &&
                      std::all_of(row_edges.begin(), row_edges.end(), finite) &&
                      std::is_sorted(col_edges.begin(), col_edges.end()) &&
                      std::is_sorted(row_edges.begin(), row_edges.end(), std::greater<>());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page) continue;
    const float cx = it.x + std::max(it.width, 0.0f) * 0.5f;
    const float by = item_baseline(it);
    // The values n and m mean that no column or row was found.
    std::size_t c = n, r = m;
    if (sorted) {
      // Edges are monotone, so the first matching cell is found by bisection.
      const auto ci =
          static_cast<std::size_t>(std::partition_point(col_edges.begin() + 1, col_edges.end(),
                                                        [&](float e) { return !(cx <= e + 2.0f); }) -
                                   (col_edges.begin() + 1));
      // Bisection gives the first column whose right edge, plus 2, reaches the centre; the left
      // edge still needs checking. With edges 0, 100 and 200, a centre at 101 falls in column 0,
      // the first match that the linear scan would also choose.
      if (ci < n && col_edges[ci] - 2.0f <= cx) c = ci;
      const auto ri =
          static_cast<std::size_t>(std::partition_point(row_edges.begin() + 1, row_edges.end(),
                                                        [&](float e) { return !(e - 2.0f <= by); }) -
                                   (row_edges.begin() + 1));
      // Row edges fall, so with 700, 680 and 660 a baseline at 679 still belongs to row 0, within
      // the 2 units below its lower edge.
      if (c < n && ri < m && by <= row_edges[ri] + 2.0f) r = ri;
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        if (col_edges[k] - 2.0f <= cx && cx <= col_edges[k + 1] + 2.0f) {
          c = k;
          break;
        }
      }
      for (std::size_t k = 0; k < m && c < n; ++k) {
        if (row_edges[k + 1] - 2.0f <= by && by <= row_edges[k] + 2.0f) {
          r = k;
          break;
        }
      }
    }
    // An item outside the grid is left out of both the cells and item_indices.
    if (c == n || r == m) continue;
    placed[r * n + c].push_back(i);
    g.item_indices.push_back(i);
  }
  if (sorted && n >= 2) {
    for (std::size_t r = 0; r < m; ++r)
      g.spanning_rows |= gather_spanning_row(items, col_edges, placed, r, n);
  }
  g.cells.assign(m, std::vector<std::string>(n));
  for (std::size_t r = 0; r < m; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      auto& list = placed[r * n + c];
      if (list.empty()) continue;
      std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
        const float ya = item_baseline(items[a]), yb = item_baseline(items[b]);
        if (ya > yb) return true;
        if (ya < yb) return false;
        return items[a].x < items[b].x;
      });
      // One raised or lowered run sends the whole cell to join_cell_text, which receives the items
      // themselves and not just their text.
      const bool script = std::any_of(list.begin(), list.end(), [&](std::size_t k) {
        return items[k].script_offset != 0 || std::isnan(items[k].script_offset);
      });
      std::string text;
      if (script) {
        std::vector<const TextItem*> refs;
        for (auto k : list) refs.push_back(&items[k]);
        text = join_cell_text(refs);
      } else {
        const TextItem* previous = nullptr;
        for (auto k : list) {
          const auto t = trim(items[k].text);
          // A blank item does not become previous, so the next one is compared with the last item
          // that added text.
          if (t.empty()) continue;
          if (previous && (heur::pieces_of_one_word(*previous, items[k], text, items[k].text) ||
                           stop_against_run(*previous, items[k], text))) {
            text += t;
          } else {
            append_wrapped(text, t);
          }
          previous = &items[k];
        }
      }
      // Runs after joining because the joins themselves can put a space beside a bracket.
      g.cells[r][c] = bracket_spacing(text);
    }
  }
  return g;
}

// Runs at most 6 units apart form one group. Spans 10 to 40, 44 to 60 and 80 to 95 give the starts
// 10 and 80.
std::vector<float> span_group_starts(const std::vector<TextItem>& items,
                                     const std::vector<std::size_t>& row) {
  std::vector<std::pair<float, float>> spans;
  for (auto i : row) spans.emplace_back(items[i].x, items[i].x + std::max(items[i].width, 0.0f));
  std::stable_sort(spans.begin(), spans.end(),
                   [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
  std::vector<float> starts;
  float right = -INFINITY;
  for (const auto& [a, b] : spans) {
    if (starts.empty() || a > right + 6.0f) starts.push_back(a);
    // The furthest end so far counts, so a short run lying inside a longer one does not open a
    // false gap.
    right = std::max(right, b);
  }
  return starts;
}

// Lines come out top down, each from left to right. A baseline is held against the line's first
// item: 100, 98 and 96 give one line of two items and another of one, since 96 is 4 from 100.
std::vector<std::vector<std::size_t>> text_lines(const std::vector<TextItem>& items,
                                                 std::vector<std::size_t> indices) {
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
    return total_less(item_baseline(items[b]), item_baseline(items[a]));
  });
  std::vector<std::vector<std::size_t>> lines;
  float first = 0;
  for (auto i : indices) {
    const float y = item_baseline(items[i]);
    if (lines.empty() || !(std::fabs(first - y) <= 2.5f)) {
      lines.emplace_back();
      first = y;
    }
    lines.back().push_back(i);
  }
  for (auto& l : lines) {
    std::stable_sort(l.begin(), l.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
  }
  return lines;
}

std::vector<float> text_column_starts(const std::vector<TextItem>& items,
                                      const std::vector<std::size_t>& indices) {
  std::vector<float> best;
  for (const auto& line : text_lines(items, indices)) {
    auto s = span_group_starts(items, line);
    // The line with the most groups wins, and on a tie the lower one replaces the earlier. No
    // items give no starts.
    if (s.size() >= best.size()) best = std::move(s);
  }
  return best;
}

// Tests for truly empty strings, as the other counts here do, so a cell holding just a space is
// filled.
std::size_t count_nonempty_rows(const CellRows& cells) {
  return static_cast<std::size_t>(std::count_if(cells.begin(), cells.end(), [](const auto& row) {
    return std::any_of(row.begin(), row.end(), [](const std::string& s) { return !s.empty(); });
  }));
}

std::size_t count_nonempty_columns(const CellRows& cells) {
  std::size_t width = 0;
  for (const auto& row : cells) width = std::max(width, row.size());
  std::size_t count = 0;
  for (std::size_t k = 0; k < width; ++k) {
    // Rows may differ in length; a row too short for this column counts as blank there.
    if (std::any_of(cells.begin(), cells.end(),
                    [&](const auto& row) { return k < row.size() && !row[k].empty(); })) {
      ++count;
    }
  }
  return count;
}

std::size_t count_nonempty_cells(const CellRows& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    for (const auto& s : row) n += s.empty() ? 0 : 1;
  }
  return n;
}

std::size_t count_prose_cells(const CellRows& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    for (const auto& s : row) {
      std::size_t letter_words = 0;
      for (const auto w : words(s)) letter_words += has_letter(w) ? 1 : 0;
      // Three words with letters and at least 12 characters make prose: "Net sales in 2024"
      // counts, "Total net" does not. Counting code points keeps accented letters from adding
      // length.
      if (letter_words > 2 && code_points(s).size() > 11) ++n;
    }
  }
  return n;
}

}  // namespace pagesift::tables
