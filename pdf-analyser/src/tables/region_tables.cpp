// Whether one candidate region of aligned text holds a table, and its grid.
#include "tables/region_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "bidi/reading_order.h"
#include "layout/stacks.h"
#include "layout/text_util.h"

namespace pagesift::tables {
namespace {

using heur::baseline;
using heur::debug;
using heur::is_numeric_like;
using heur::kTarget;
using heur::total_less;

bool is_kv_cell(std::string_view t) {
  return (t.size() >= 2 && t.back() == ':') || t.find(": ") != std::string_view::npos;
}

struct RowStats {
  std::size_t ne = 0, kv = 0, num = 0, kv_strict = 0;
  float ratio = 0;
  bool repeats = false;
};

RowStats row_stats(const std::vector<std::string>& row, std::size_t ncols) {
  RowStats s;
  std::map<std::string_view, std::size_t> seen;
  for (const auto& c : row) {
    const auto t = trim(c);
    if (t.empty()) continue;
    ++s.ne;
    if (is_kv_cell(t)) ++s.kv;
    if (is_numeric_like(t)) ++s.num;
    if ((t.size() >= 2 && t.back() == ':') || (t.find(": ") != std::string_view::npos && !is_numeric_like(t)))
      ++s.kv_strict;
    if (++seen[t] >= 2) s.repeats = true;
  }
  s.ratio = ncols && s.ne ? static_cast<float>(s.ne) / static_cast<float>(ncols) : 0.0f;
  return s;
}

// The first row that starts the table proper; rows above it are titles and notes.
std::size_t start_row(const CellRows& texts) {
  const std::size_t ncols = texts.empty() ? 0 : texts.front().size();
  std::vector<RowStats> stats;
  for (const auto& row : texts) stats.push_back(row_stats(row, ncols));
  for (std::size_t i = 0; i < stats.size(); ++i) {
    const auto& s = stats[i];
    if (s.kv > 0 && (2 * s.kv >= s.ne || s.ratio < 0.3f)) continue;
    if (s.num >= 2) return i;
    if (s.ne >= 2 && s.repeats) {
      bool good = false;
      for (std::size_t j = i + 1; j < stats.size() && j <= i + 3; ++j) {
        if (stats[j].ratio >= 0.4f || stats[j].num >= 2) good = true;
      }
      if (good) continue;
    }
    if (s.ratio >= 0.4f) return i;
    if (s.ratio < 0.3f) continue;
    if (i + 1 < stats.size()) {
      const auto& next = stats[i + 1];
      if (next.kv_strict == 0 && (next.ratio >= 0.4f || next.num >= 2)) return i;
    }
  }
  return 0;
}

// The only column centre lying within an item's horizontal extent, if exactly one does.
std::optional<std::size_t> spanned_column(const std::vector<float>& columns, const TextItem& it) {
  const float left = it.x, right = it.x + std::max(it.width, 0.0f);
  std::optional<std::size_t> found;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (!(left <= columns[k] && columns[k] <= right)) continue;
    if (found) return std::nullopt;
    found = k;
  }
  return found;
}

}  // namespace

namespace {

std::size_t filled_cells(const std::vector<std::string>& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const std::string& c) { return !text::trim(c).empty(); }));
}

// A word too long for its column is cut at the column's edge without a
// hyphen: the line before the cut holds that word alone, reaches the
// column's right edge, and the line after goes on in lower case.
bool broken_word(std::string_view cell, std::string_view next, const std::vector<ItemRef>& line,
                 float column_right) {
  if (line.empty() || cell.empty() || next.empty()) return false;
  float right = -std::numeric_limits<float>::infinity(), size = 0;
  std::string line_text;
  for (const auto& ref : line) {
    right = std::max(right, heur::right_edge(*ref.second));
    size = std::max(size, ref.second->font_size);
    line_text += ref.second->text;
  }
  const auto word = text::trim(line_text);
  if (word.empty() || !cell.ends_with(word)) return false;
  for (char32_t c : text::code_points(word)) {
    if (text::is_space(c)) return false;
  }
  char32_t last = 0, first = 0;
  for (char32_t c : text::code_points(word)) last = c;
  for (char32_t c : text::code_points(next)) {
    first = c;
    break;
  }
  return text::is_alpha(last) && text::is_lower(first) && right >= column_right - 0.7f * size;
}

// Lines of one row stand at the cells' own line spacing; rows stand this
// much farther apart at least (the cells' padding), in points.
constexpr float kRowPaddingPt = 2.0f;
// Lines this much farther apart than the closest two are one row still.
constexpr float kLinePitchSlack = 1.15f;
// Rows whose wrapped lines show how their cells sit.
constexpr std::size_t kMinFootSetRows = 2;
// Cells on one line of a row stand this close to one baseline, in points;
// lines of two columns that only fall near each other (prose beside a
// listing or margin notes, each on a leading of its own) stand farther.
constexpr float kRowBaselinePt = 1.0f;

// The cells of one grid line share a baseline: each cell's first piece
// (a raised or lowered piece later in a cell is its own business).
bool on_one_baseline(const std::vector<std::vector<ItemRef>>& line) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (const auto& cell : line) {
    const auto first = std::min_element(cell.begin(), cell.end(), [](const ItemRef& a, const ItemRef& b) {
      return total_less(a.second->x, b.second->x);
    });
    if (first == cell.end() || !std::isfinite(first->second->y)) continue;
    lo = std::min(lo, first->second->y);
    hi = std::max(hi, first->second->y);
  }
  return !(hi - lo > kRowBaselinePt);
}

enum class FootSet { Folded, Left, Astray };

// Cells set at the foot of their rows (a table's default in some makers):
// a cell that wraps has its first lines above the row's last line, which
// every cell of the row shares. Where the lines fall in runs at one pitch,
// parted by a padding, and each run's lines above its last fill only cells
// the last fills too (and some fill fewer), each run is one row: the band
// its tallest cell spans. Rows set at their top (the fullest line first)
// are left to the fold below, and so are lines that mostly open afresh
// rather than run on in lower case. Where such runs' lines are no lines
// (their cells off one another's baselines), the columns are text flows
// side by side, no table: Astray.
FootSet fold_foot_set_rows(CellRows& cells, std::vector<float>& centres,
                           const std::vector<std::vector<std::vector<ItemRef>>>& grid) {
  if (cells.size() < 4 || cells.size() != centres.size() || cells.size() != grid.size()) return FootSet::Left;
  const std::size_t ncols = cells.front().size();
  float pitch = std::numeric_limits<float>::infinity();
  for (std::size_t r = 1; r < centres.size(); ++r) pitch = std::min(pitch, centres[r - 1] - centres[r]);
  if (!(pitch > 0) || !std::isfinite(pitch)) return FootSet::Left;
  // Runs of lines at the pitch: [first, last] grid rows.
  std::vector<std::pair<std::size_t, std::size_t>> runs{{0, 0}};
  bool padded = false;
  for (std::size_t r = 1; r < centres.size(); ++r) {
    const float gap = centres[r - 1] - centres[r];
    if (gap <= kLinePitchSlack * pitch) {
      runs.back().second = r;
      continue;
    }
    padded |= gap >= pitch + kRowPaddingPt;
    runs.emplace_back(r, r);
  }
  if (!padded || runs.size() < 3) return FootSet::Left;
  const auto filled = [&](std::size_t r, std::size_t c) { return !text::trim(cells[r][c]).empty(); };
  std::size_t foot_set = 0, joins = 0, running_on = 0;
  bool aligned = true;
  for (const auto& [first, last] : runs) {
    if (first == last) continue;
    for (std::size_t r = first; r <= last; ++r) aligned &= on_one_baseline(grid[r]);
    bool fewer = false;
    for (std::size_t r = first; r < last; ++r) {
      for (std::size_t c = 0; c < ncols; ++c) {
        if (filled(r, c) && !filled(last, c)) return FootSet::Left;
        fewer |= filled(last, c) && !filled(r, c);
        if (filled(r, c) && filled(r + 1, c)) {
          ++joins;
          running_on += text::is_lower(text::first_char(text::trim(cells[r + 1][c])));
        }
      }
    }
    // The fullest line first and fewer under it: cells set at their top.
    for (std::size_t r = first + 1; r <= last; ++r) {
      for (std::size_t c = 0; c < ncols; ++c) {
        if (filled(first, c) && !filled(r, c) && filled_cells(cells[first]) == ncols) return FootSet::Left;
      }
    }
    foot_set += fewer;
  }
  // Wrapped words run on in lower case, mostly; entries of a listing
  // stacked at one pitch (codes, figures) start afresh.
  if (foot_set < kMinFootSetRows || 2 * running_on < joins) return FootSet::Left;
  if (!aligned) return FootSet::Astray;
  // Each column's right edge, over all its lines.
  std::vector<float> right(ncols, -std::numeric_limits<float>::infinity());
  for (const auto& g : grid) {
    for (std::size_t c = 0; c < ncols && c < g.size(); ++c) {
      for (const auto& ref : g[c]) right[c] = std::max(right[c], heur::right_edge(*ref.second));
    }
  }
  CellRows rows;
  std::vector<float> row_centres;
  for (const auto& [first, last] : runs) {
    std::vector<std::string> row(ncols);
    std::vector<std::size_t> line(ncols, first);
    for (std::size_t r = first; r <= last; ++r) {
      for (std::size_t c = 0; c < ncols; ++c) {
        const auto t = text::trim(cells[r][c]);
        if (t.empty()) continue;
        if (row[c].empty()) {
          row[c] = std::string(t);
        } else {
          row[c] +=
              broken_word(row[c], t, grid[line[c]][c], right[c]) ? std::string(t) : " " + std::string(t);
        }
        line[c] = r;
      }
    }
    rows.push_back(std::move(row));
    row_centres.push_back(centres[first]);
  }
  cells = std::move(rows);
  centres = std::move(row_centres);
  return FootSet::Folded;
}

// A cell that wraps puts lines of one or two pieces under its row. Such a
// line goes into the row above when all its filled cells are filled there
// too, it fills at most half the columns and fewer than that row, and
// either its first cell is empty, or it stands within 1.3 font sizes of the
// row's first line, or within 1.5 font sizes (a line's pitch at the usual
// spacings) of the line above it and closer than full rows stand to each
// other (a label wrapping onto a third line is measured from the second),
// and none of its figures stands under a figure.
void fold_wrapped_rows(CellRows& cells, std::vector<float>& centres,
                       const std::vector<std::vector<std::vector<ItemRef>>>& grid) {
  if (cells.size() < 2 || cells.size() != centres.size() || cells.size() != grid.size()) return;
  const std::size_t ncols = cells.front().size();
  // The rightmost text of each column: where its lines are cut.
  std::vector<float> column_right(ncols, -std::numeric_limits<float>::infinity());
  for (const auto& row : grid) {
    for (std::size_t c = 0; c < ncols && c < row.size(); ++c) {
      for (const auto& ref : row[c])
        column_right[c] = std::max(column_right[c], heur::right_edge(*ref.second));
    }
  }
  // The grid row of each column's last line in the row being built.
  std::vector<std::size_t> last_line(ncols, 0);
  // The pitch of rows that fill most of their cells: a label's wrapped line
  // stands closer to its row than rows stand to each other.
  std::vector<float> full_gaps;
  std::optional<float> last_full;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    if (2 * filled_cells(cells[r]) <= ncols) continue;
    if (last_full) full_gaps.push_back(*last_full - centres[r]);
    last_full = centres[r];
  }
  std::sort(full_gaps.begin(), full_gaps.end(), total_less);
  const float row_pitch =
      full_gaps.size() >= 2 ? full_gaps[full_gaps.size() / 2] : std::numeric_limits<float>::infinity();
  CellRows kept{cells.front()};
  std::vector<float> kept_centres{centres.front()};
  for (std::size_t r = 1; r < cells.size(); ++r) {
    const auto& row = cells[r];
    auto& above = kept.back();
    std::size_t filled = 0;
    bool covered = row.size() == above.size();
    for (std::size_t c = 0; c < row.size() && covered; ++c) {
      if (text::trim(row[c]).empty()) continue;
      ++filled;
      covered = !text::trim(above[c]).empty();
    }
    float size = 0;
    for (const auto& cell : grid[r]) {
      for (const auto& ref : cell) size = std::max(size, ref.second->font_size);
    }
    const float gap = centres[r - 1] - centres[r];
    const bool near =
        kept_centres.back() - centres[r] <= 1.3f * size || (gap <= 1.5f * size && gap < 0.8f * row_pitch);
    if (covered && filled > 0 && 2 * filled <= ncols && filled < filled_cells(above) &&
        (text::trim(row[0]).empty() || near) && !heur::stacks_figures(row, above) &&
        !heur::stacks_marks(row, above) && !heur::is_total_line(row)) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        const auto t = text::trim(row[c]);
        if (t.empty()) continue;
        const bool joined = c < ncols && broken_word(above[c], t, grid[last_line[c]][c], column_right[c]);
        above[c] += joined ? std::string(t) : " " + std::string(t);
        if (c < ncols) last_line[c] = r;
      }
      continue;
    }
    kept.push_back(row);
    kept_centres.push_back(centres[r]);
    std::fill(last_line.begin(), last_line.end(), r);
  }
  cells = std::move(kept);
  centres = std::move(kept_centres);
}

// Labels of totals set flush right on one edge, across the columns: a long
// one starts left of the column its shorter neighbours fill and falls off
// every column. Where its line holds a figure in a later column and no
// other text, it goes in the column of a label that ends on its edge.
void place_totals_labels(const std::vector<ItemRef>& given, const std::vector<std::size_t>& strays,
                         const std::vector<float>& row_centres,
                         std::vector<std::vector<std::vector<ItemRef>>>& grid,
                         std::vector<std::size_t>& used) {
  const auto label = [](const TextItem& it) {
    const auto t = text::trim(it.text);
    return t.ends_with(':') && has_letter(t);
  };
  for (std::size_t n : strays) {
    const TextItem& it = *given[n].second;
    if (!label(it) || heur::is_vertical(it) || row_centres.empty()) continue;
    const float b = heur::baseline(it), right = heur::right_edge(it);
    const std::size_t r = heur::nearest_index(row_centres, b, true);
    if (!(std::fabs(b - row_centres[r]) < 15) || r >= grid.size()) continue;
    std::optional<std::size_t> column;
    for (const auto& row : grid) {
      for (std::size_t c = 0; c < row.size() && !column; ++c) {
        for (const auto& ref : row[c]) {
          if (label(*ref.second) && std::fabs(heur::right_edge(*ref.second) - right) <= 1.5f) column = c;
        }
      }
    }
    if (!column) continue;
    bool figure = false, other = false;
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      if (grid[r][c].empty()) continue;
      std::vector<const TextItem*> refs;
      for (const auto& ref : grid[r][c]) refs.push_back(ref.second);
      const bool amount = c > *column && heur::is_amount(join_cell_text(refs));
      figure |= amount;
      other |= !amount;
    }
    if (!figure || other) continue;
    grid[r][*column].push_back(given[n]);
    used.push_back(given[n].first);
  }
}

bool has_alnum(std::string_view t) {
  for (char32_t c : text::code_points(t)) {
    if (text::is_alnum(c)) return true;
  }
  return false;
}

// Columns are found from left edges, so a right-aligned column, whose left
// edges spread with the widths of its entries, can fall into the column on
// its right. Items whose right edges agree within 1.5 on at least three
// rows, with their left edges spread, are one column: for the column
// search they all start where the widest of them starts. Only items that
// hold a letter or digit, stand a gap of a font size or more after
// the item before them on their line and do not start at the region's
// left edge take part. The result refers to copies kept in `store`.
std::vector<ItemRef> right_aligned_columns(const std::vector<ItemRef>& items, std::vector<TextItem>& store) {
  std::vector<ItemRef> out = items;
  if (items.size() < 3) return out;
  const auto rows = find_row_centres(items);
  float region_left = std::numeric_limits<float>::infinity();
  for (const auto& [i, it] : items) region_left = std::min(region_left, it->x);
  // Items of each row by left edge, to find the one before each item.
  std::vector<std::size_t> row_of(items.size());
  std::vector<std::vector<std::size_t>> by_row(rows.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    row_of[k] = heur::nearest_index(rows, baseline(*items[k].second), true);
    by_row[row_of[k]].push_back(k);
  }
  for (auto& list : by_row) {
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      return total_less(items[a].second->x, items[b].second->x);
    });
  }
  std::vector<std::size_t> cands;
  for (const auto& list : by_row) {
    float before = -std::numeric_limits<float>::infinity();
    for (std::size_t k : list) {
      const TextItem& it = *items[k].second;
      const bool clear = it.x - before >= it.font_size;
      before = std::max(before, heur::right_edge(it));
      if (clear && it.x > region_left + 10 && has_alnum(it.text)) cands.push_back(k);
    }
  }
  std::stable_sort(cands.begin(), cands.end(), [&](std::size_t a, std::size_t b) {
    return total_less(heur::right_edge(*items[a].second), heur::right_edge(*items[b].second));
  });
  std::vector<std::pair<std::size_t, float>> moves;  // item, new left edge
  for (std::size_t a = 0; a < cands.size();) {
    const float first = heur::right_edge(*items[cands[a]].second);
    std::size_t b = a + 1;
    while (b < cands.size() && heur::right_edge(*items[cands[b]].second) - first <= 1.5f) ++b;
    std::set<std::size_t> rows_hit;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    const std::set<std::size_t> members(cands.begin() + static_cast<std::ptrdiff_t>(a),
                                        cands.begin() + static_cast<std::ptrdiff_t>(b));
    for (std::size_t k = a; k < b; ++k) {
      const TextItem& it = *items[cands[k]].second;
      rows_hit.insert(row_of[cands[k]]);
      hi = std::max(hi, it.x);
      if (!(it.x < lo)) continue;
      // A label spanning a right-aligned column to its left (a total's
      // caption set flush with this column, on a line with nothing at the
      // region's left edge) would pull the column onto it.
      const auto& line = by_row[row_of[cands[k]]];
      const bool labelled = std::any_of(
          line.begin(), line.end(), [&](std::size_t m) { return items[m].second->x <= region_left + 10; });
      std::vector<std::pair<float, std::size_t>> inside;  // right edge, row
      for (std::size_t m = 0; m < items.size() && !labelled; ++m) {
        const TextItem& o = *items[m].second;
        // (A header a little wider than its figures may start just before,
        // a word of no more than the caption's size.)
        const float slack = o.x < it.x && text::word_count(text::trim(o.text)) <= 2 &&
                                    heur::right_edge(o) < heur::right_edge(it) - 2 * it.font_size
                                ? 0.5f * it.font_size
                                : 0.0f;
        if (!members.contains(m) && row_of[m] != row_of[cands[k]] && o.x >= it.x - slack &&
            heur::right_edge(o) <= heur::right_edge(it) && has_alnum(o.text))
          inside.emplace_back(heur::right_edge(o), row_of[m]);
      }
      std::stable_sort(inside.begin(), inside.end(),
                       [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
      bool spans_others = false;
      for (std::size_t u = 0; u < inside.size() && !spans_others; ++u) {
        std::set<std::size_t> rows_at;
        for (std::size_t v = u; v < inside.size() && inside[v].first - inside[u].first <= 1.5f; ++v)
          rows_at.insert(inside[v].second);
        spans_others = rows_at.size() >= 2;
      }
      if (!spans_others) lo = it.x;
    }
    if (!std::isfinite(lo)) lo = hi;
    if (rows_hit.size() >= 3 && hi - lo > 1.5f) {
      for (std::size_t k = a; k < b; ++k) moves.emplace_back(cands[k], lo);
    }
    a = b;
  }
  if (moves.empty()) return out;
  store.reserve(moves.size());
  for (const auto& [k, left] : moves) {
    TextItem copy = *items[k].second;
    copy.width = heur::right_edge(copy) - left;
    copy.x = left;
    store.push_back(std::move(copy));
    out[k].second = &store.back();
  }
  return out;
}

// A first column holding nothing but list marks: a bulleted list whose
// marks stand apart from their text.
bool bullet_column(const CellRows& rows) {
  std::size_t marks = 0;
  for (const auto& row : rows) {
    const auto t = row.empty() ? std::string_view{} : text::trim(row[0]);
    if (t.empty()) continue;
    static constexpr std::string_view kMarks[] = {"\u2022", "\u25CF", "\u25CB", "\u25E6", "\u25AA",
                                                  "\u25A0", "\u2013", "\u00B7", "-",      "*"};
    if (std::find(std::begin(kMarks), std::end(kMarks), t) == std::end(kMarks)) return false;
    ++marks;
  }
  return marks >= 2;
}

// A first row whose filled cells all go on in the next row, which fills
// more cells, with no number in it, standing closer above that row than
// rows stand apart (0.85 of the median gap): the wrapped top lines of
// headers set at the foot of their row.
bool header_parts_above(const CellRows& rows, const std::vector<float>& centres) {
  if (rows.size() < 3 || centres.size() != rows.size()) return false;
  std::size_t top = 0;
  for (std::size_t c = 0; c < rows[0].size(); ++c) {
    const auto t = text::trim(rows[0][c]);
    if (t.empty()) continue;
    if (is_numeric_like(t) || c >= rows[1].size() || text::trim(rows[1][c]).empty()) return false;
    ++top;
  }
  if (top == 0 || filled_cells(rows[1]) <= top) return false;
  std::vector<float> gaps;
  for (std::size_t r = 1; r < centres.size(); ++r) gaps.push_back(centres[r - 1] - centres[r]);
  std::vector<float> sorted = gaps;
  std::sort(sorted.begin(), sorted.end(), total_less);
  return gaps[0] < 0.85f * sorted[sorted.size() / 2];
}

// A header set as one compact line (a long table's header laid out before
// its columns were widened, or centred over them) does not stand over the
// column starts. When the top line starts inside the first column, breaks
// into exactly one piece per column, and the nearest-centre placement left a
// column without its header, the pieces head the columns in their order.
// The line's unplaced items join.
void place_header_in_order(const std::vector<ItemRef>& given, const std::vector<ItemRef>& items,
                           const std::vector<float>& row_centres, std::vector<float>& columns,
                           std::vector<std::vector<std::vector<ItemRef>>>& grid,
                           std::vector<std::size_t>& used) {
  if (grid.size() < 3 || columns.size() < 2) return;
  // A column that only the top line fills is a header piece's own start.
  std::vector<bool> body(columns.size(), false);
  for (std::size_t r = 1; r < grid.size(); ++r) {
    for (std::size_t c = 0; c < columns.size(); ++c) body[c] = body[c] || !grid[r][c].empty();
  }
  const auto ncols = static_cast<std::size_t>(std::count(body.begin(), body.end(), true));
  if (ncols < 2) return;
  std::vector<std::size_t> top;  // positions in `items`
  for (std::size_t n = 0; n < items.size(); ++n) {
    const float b = baseline(*items[n].second);
    if (std::fabs(b - row_centres.front()) < 15 && heur::nearest_index(row_centres, b, true) == 0)
      top.push_back(n);
  }
  std::stable_sort(top.begin(), top.end(), [&](std::size_t a, std::size_t b) {
    return total_less(items[a].second->x, items[b].second->x);
  });
  // Pieces: runs of items closer than half a font size.
  std::vector<std::vector<std::size_t>> pieces;
  float right = 0;
  for (std::size_t n : top) {
    const TextItem& it = *items[n].second;
    if (pieces.empty() || !(it.x - right <= 0.5f * it.font_size)) pieces.emplace_back();
    pieces.back().push_back(n);
    right = pieces.back().size() == 1 ? it.x + it.width : std::max(right, it.x + it.width);
  }
  if (pieces.size() != ncols) return;
  // A header that starts over the first column is placed by its own starts.
  const TextItem& lead = *items[pieces.front().front()].second;
  if (!(lead.x > columns.front() + lead.font_size)) return;
  const bool one_each = ncols == columns.size() &&
                        std::all_of(grid[0].begin(), grid[0].end(), [](const auto& c) { return !c.empty(); });
  if (one_each) return;
  std::set<std::size_t> placed;
  for (const auto& cell : grid[0]) {
    for (const auto& ref : cell) placed.insert(ref.first);
  }
  for (std::size_t c = columns.size(); c-- > 0;) {
    if (body[c]) continue;
    columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(c));
    for (auto& row : grid) row.erase(row.begin() + static_cast<std::ptrdiff_t>(c));
  }
  for (auto& cell : grid[0]) cell.clear();
  for (std::size_t c = 0; c < ncols; ++c) {
    for (std::size_t n : pieces[c]) {
      grid[0][c].push_back(given[n]);
      if (!placed.contains(given[n].first)) used.push_back(given[n].first);
    }
  }
}

// Two neighbouring columns of figures that no row fills both of, not even
// the header, are one column whose entries are set in two ways (figures
// flush left under the items, totals flush right under them).
void join_complementary_columns(std::vector<float>& columns,
                                std::vector<std::vector<std::vector<ItemRef>>>& grid) {
  const auto figures = [](const std::vector<ItemRef>& cell) {
    return !cell.empty() && std::all_of(cell.begin(), cell.end(),
                                        [](const ItemRef& r) { return is_numeric_like(r.second->text); });
  };
  for (std::size_t c = 0; c + 1 < columns.size();) {
    bool both = false, left_figure = false, right_all_figures = true, right = false;
    for (const auto& row : grid) {
      both |= !row[c].empty() && !row[c + 1].empty();
      left_figure |= figures(row[c]);
      if (!row[c + 1].empty()) {
        right = true;
        right_all_figures &= figures(row[c + 1]);
      }
    }
    if (both || !right || !left_figure || !right_all_figures || columns.size() <= 2) {
      ++c;
      continue;
    }
    for (auto& row : grid) {
      row[c].insert(row[c].end(), row[c + 1].begin(), row[c + 1].end());
      row.erase(row.begin() + static_cast<std::ptrdiff_t>(c + 1));
    }
    columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(c + 1));
  }
}

// A line drawn in pieces that interleave (a right-to-left line whose digits
// come from another font, the dashes of a date set in the gaps of its
// figures) has a piece inside another's extent: cells of a table never
// stand inside one another. Such lines, at least two and at least half the
// lines, make the region prose.
bool interleaved_lines(const std::vector<ItemRef>& items, const std::vector<float>& rows) {
  struct Piece {
    std::size_t order;  // in the line as given
    float x, right, base, size;
  };
  std::vector<std::vector<Piece>> by_row(rows.size());
  for (const auto& [i, it] : items) {
    if (!(it->width > 0) || !it->advance_known || trim(it->text).empty()) continue;
    const float base = baseline(*it);
    auto& line = by_row[heur::nearest_index(rows, base, true)];
    // A piece without a number for its place or size stands inside nothing.
    if (std::isnan(it->x) || std::isnan(base) || std::isnan(it->font_size)) continue;
    line.push_back({line.size(), it->x, heur::right_edge(*it), base, it->font_size});
  }
  std::size_t interleaved = 0;
  for (auto& line : by_row) {
    std::stable_sort(line.begin(), line.end(), [](const Piece& a, const Piece& b) { return a.x < b.x; });
    // A piece inside another starts after it and so before its end.
    const bool inside = std::any_of(line.begin(), line.end(), [&](const Piece& a) {
      // Stacked sub- and superscripts stand off the baseline.
      const float e = 0.05f * a.size;
      const auto from = std::upper_bound(line.begin(), line.end(), a.x + e,
                                         [](float v, const Piece& p) { return v < p.x; });
      for (auto b = from; b != line.end() && b->x < a.right - e; ++b) {
        if (b->order != a.order && std::fabs(a.base - b->base) <= 0.15f * a.size &&
            std::fabs(a.size - b->size) <= 0.2f * a.size && b->right < a.right - e)
          return true;
      }
      return false;
    });
    interleaved += inside;
  }
  return interleaved >= 2 && 2 * interleaved >= rows.size();
}

// Justified prose drawn word by word looks like aligned cells: a line that
// fills the measure breaks into pieces at stretched gaps. Its gaps are all
// equal, and its pieces do not line up with a neighbouring line's (starts,
// ends or centres), where a table's cells do. Such lines, at least two and at
// least half the lines of several pieces, make the region prose.
bool justified_prose(const std::vector<ItemRef>& items, const std::vector<float>& rows) {
  if (rows.size() < 2) return false;
  std::vector<std::vector<const TextItem*>> lines(rows.size());
  float left = std::numeric_limits<float>::infinity(), right = -left;
  for (const auto& ref : items) {
    const TextItem& it = *ref.second;
    const float b = baseline(it);
    const std::size_t r = heur::nearest_index(rows, b, true);
    if (!(std::fabs(b - rows[r]) < 15)) continue;
    lines[r].push_back(&it);
    left = std::min(left, it.x);
    right = std::max(right, heur::right_edge(it));
  }
  // Pieces of a line: runs of items closer than a word space.
  std::vector<std::vector<std::pair<float, float>>> pieces(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto& line = lines[r];
    std::stable_sort(line.begin(), line.end(),
                     [](const TextItem* a, const TextItem* b) { return total_less(a->x, b->x); });
    for (const TextItem* it : line) {
      auto& p = pieces[r];
      if (p.empty() || !(it->x - p.back().second <= 0.25f * it->font_size)) {
        p.emplace_back(it->x, heur::right_edge(*it));
      } else {
        p.back().second = std::max(p.back().second, heur::right_edge(*it));
      }
    }
  }
  // Every full line's last piece ends at the measure: for it only the start
  // counts.
  const auto lines_up = [](const std::pair<float, float>& a, bool last,
                           const std::vector<std::pair<float, float>>& other) {
    return std::any_of(other.begin(), other.end(), [&](const auto& b) {
      return std::fabs(a.first - b.first) < 2 ||
             (!last &&
              (std::fabs(a.second - b.second) < 2 || std::fabs(a.first + a.second - b.first - b.second) < 4));
    });
  };
  std::size_t several = 0, justified = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& p = pieces[r];
    if (p.size() < 2) continue;
    ++several;
    if (p.size() < 3 || lines[r].empty()) continue;
    const float size = lines[r].front()->font_size;
    if (!(p.front().first - left < 0.5f * size && right - p.back().second < 0.5f * size)) continue;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo, sum = 0;
    for (std::size_t k = 1; k < p.size(); ++k) {
      const float gap = p[k].first - p[k - 1].second;
      lo = std::min(lo, gap);
      hi = std::max(hi, gap);
      sum += gap;
    }
    const float mean = sum / static_cast<float>(p.size() - 1);
    if (!(hi - lo <= std::max(1.0f, 0.15f * mean))) continue;
    std::size_t aligned = 0;
    for (std::size_t k = 1; k < p.size(); ++k) {
      // A line of one piece has no columns to line up with.
      const bool last = k + 1 == p.size();
      if ((r > 0 && pieces[r - 1].size() >= 2 && lines_up(p[k], last, pieces[r - 1])) ||
          (r + 1 < rows.size() && pieces[r + 1].size() >= 2 && lines_up(p[k], last, pieces[r + 1])))
        ++aligned;
    }
    if (2 * aligned < p.size() - 1) ++justified;
  }
  return justified >= 2 && 2 * justified >= several;
}

// Blocks set side by side, each on its own pitch (a header's label/value
// pairs beside an address), pair lines that do not share a baseline: cells
// of one row of a table do. Two columns of three one-line cell pairs or
// more that are stacked blocks (at most half their lines on a shared
// baseline, once the usual step between them is taken off) are no table.
// Wider grids are left to the table's own tests.
bool stacked_blocks(const std::vector<std::vector<std::vector<ItemRef>>>& grid) {
  const std::size_t ncols = grid.empty() ? 0 : grid.front().size();
  if (ncols != 2) return false;
  const auto line_of = [](const std::vector<ItemRef>& cell) -> std::optional<float> {
    if (cell.empty()) return std::nullopt;
    const float b = baseline(*cell.front().second);
    for (const auto& ref : cell) {
      if (!(std::fabs(baseline(*ref.second) - b) <= 0.5f)) return std::nullopt;
    }
    return b;
  };
  std::size_t pairs = 0;
  for (std::size_t c = 0; c + 1 < ncols; ++c) {
    std::vector<float> steps, left, right;
    std::size_t alone = 0;
    for (const auto& row : grid) {
      const auto a = line_of(row[c]), b = line_of(row[c + 1]);
      if (a && b) {
        steps.push_back(*a - *b);
        left.push_back(*a);
        right.push_back(*b);
      }
      alone += row[c].empty() != row[c + 1].empty();
    }
    if (steps.empty()) continue;
    // Blocks of as many lines as each other may pair line by line, and
    // code beside what it sets does.
    if (alone == 0) return false;
    for (const auto& row : grid) {
      for (const auto* cell : {&row[c], &row[c + 1]}) {
        for (const auto& ref : *cell)
          if (ref.second->monospace == 1) return false;
      }
    }
    // The usual step taken off: a column set a constant step off the
    // other's baselines (form fields, a larger type centred in its cells)
    // still makes rows.
    if (steps.size() < 3 ||
        !layout::stacked_block({.baselines = left}, {.baselines = right}, text::median(steps)))
      return false;
    ++pairs;
  }
  return pairs > 0;
}

}  // namespace

std::optional<Table> detect_table_in_region(const std::vector<ItemRef>& given, bool strict,
                                            const std::function<bool(std::size_t)>& is_set_aside) {
  // Geometry for the column search; cells take the given items.
  std::vector<TextItem> moved;
  const std::vector<ItemRef> items = right_aligned_columns(given, moved);
  std::vector<ItemRef> available;
  for (const auto& ref : items) {
    if (!is_set_aside(ref.first)) available.push_back(ref);
  }
  if (available.empty()) return std::nullopt;
  if (auto contents = detect_contents_list(given)) return contents;

  std::map<std::size_t, const TextItem*> as_drawn;
  for (const auto& [i, it] : given) as_drawn.emplace(i, it);
  std::vector<ItemRef> drawn;
  drawn.reserve(available.size());
  for (const auto& [i, it] : available) drawn.emplace_back(i, as_drawn[i]);
  const auto bounds = find_column_boundaries(available, &drawn);
  std::vector<float> columns = bounds.centres;
  if (strict) {
    // One column holding most of the region is running text. Counted in
    // rows, not items: a cell line split into many items, or a column of
    // wrapped lines, does not outweigh the other columns by its pieces.
    const auto rows = find_row_centres(available);
    const float t = bounds.threshold;
    std::vector<std::pair<std::size_t, std::size_t>> occupied;  // (column, row), sorted and unique below
    for (const auto& r : available) {
      if (columns.empty() || rows.empty()) break;
      const std::size_t c = heur::nearest_index(columns, r.second->x, false);
      if (!(std::fabs(r.second->x - columns[c]) < t)) continue;
      const float b = baseline(*r.second);
      occupied.emplace_back(c, heur::nearest_index(rows, b, true));
    }
    std::sort(occupied.begin(), occupied.end());
    occupied.erase(std::unique(occupied.begin(), occupied.end()), occupied.end());
    // A line with nothing in the first column whose cells are all filled on
    // the line above continues that line's cells: it is no row of its own.
    std::map<std::size_t, std::set<std::size_t>> by_row;
    for (const auto& [c, r] : occupied) by_row[r].insert(c);
    std::vector<std::size_t> per_column(columns.size());
    std::size_t counted = 0;
    for (const auto& [r, cols] : by_row) {
      const auto above = r > 0 ? by_row.find(r - 1) : by_row.end();
      const bool continues =
          !cols.contains(0) && above != by_row.end() &&
          std::all_of(cols.begin(), cols.end(), [&](std::size_t c) { return above->second.contains(c); });
      if (continues) continue;
      for (std::size_t c : cols) ++per_column[c];
      counted += cols.size();
    }
    for (std::size_t n : per_column) {
      if (static_cast<float>(n) / static_cast<float>(std::max<std::size_t>(counted, 1)) > 0.6f) {
        columns.clear();
        break;
      }
    }
  }
  if (columns.size() < 2 || columns.size() > 25) {
    debug(kTarget, "  detect_table_in_region: rejected {} cols (need {}..25)", columns.size(), 2);
    return std::nullopt;
  }
  auto row_centres = find_row_centres(available);
  if (row_centres.size() < 2) {
    debug(kTarget, "  detect_table_in_region: rejected {} rows (need {}+)", row_centres.size(), 2);
    return std::nullopt;
  }
  debug(kTarget, "  detect_table_in_region: {} cols, {} rows, {} items", columns.size(), row_centres.size(),
        items.size());
  if (justified_prose(given, row_centres)) {
    debug(kTarget, "  detect_table_in_region: rejected justified prose");
    return std::nullopt;
  }
  if (interleaved_lines(given, row_centres)) {
    debug(kTarget, "  detect_table_in_region: rejected lines of interleaved pieces");
    return std::nullopt;
  }

  const float tol = strict ? 30.0f : 40.0f;
  const auto aligned = std::count_if(items.begin(), items.end(), [&](const ItemRef& r) {
    return std::any_of(columns.begin(), columns.end(),
                       [&](float c) { return std::fabs(r.second->x - c) < tol; });
  });
  const float alignment = static_cast<float>(aligned) / static_cast<float>(items.size());
  const float minimum = strict ? 0.7f : 0.5f;
  if (alignment < minimum) {
    debug(kTarget, "  detect_table_in_region: rejected alignment {:.2f} < {:.2f} ({} cols, {} rows)",
          alignment, minimum, columns.size(), row_centres.size());
    return std::nullopt;
  }

  float smallest = std::numeric_limits<float>::infinity();
  for (std::size_t k = 1; k < columns.size(); ++k) smallest = std::min(smallest, columns[k] - columns[k - 1]);
  const float admissible = columns.size() == 1 ? 50.0f : std::clamp(smallest / 2, 25.0f, 50.0f);
  std::vector<std::vector<std::vector<ItemRef>>> grid(row_centres.size(),
                                                      std::vector<std::vector<ItemRef>>(columns.size()));
  std::vector<std::size_t> used, strays;
  // The first row each column holds an item in: a header above it heads the
  // column even when a title line above the header opens the region.
  std::vector<std::size_t> first_row(columns.size(), row_centres.size());
  for (const auto& [i, it] : items) {
    const std::size_t c = heur::nearest_index(columns, it->x, false);
    if (std::fabs(it->x - columns[c]) < admissible)
      first_row[c] = std::min(first_row[c], heur::nearest_index(row_centres, baseline(*it), true));
  }
  // The right edge of each column of figures set flush right (moved to one
  // left edge above).
  std::vector<std::optional<float>> flush_right(columns.size());
  {
    std::vector<std::vector<float>> ends(columns.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
      if (items[n].second == given[n].second) continue;
      const std::size_t c = heur::nearest_index(columns, items[n].second->x, false);
      if (std::fabs(items[n].second->x - columns[c]) < admissible)
        ends[c].push_back(heur::right_edge(*items[n].second));
    }
    for (std::size_t c = 0; c < ends.size(); ++c) {
      if (ends[c].size() < 3) continue;
      const auto [lo, hi] = std::minmax_element(ends[c].begin(), ends[c].end());
      if (*hi - *lo <= 1.5f) flush_right[c] = *hi;
    }
  }
  // Whether such a column has a header of its own in the top row, in its
  // cell left of its figures.
  std::vector<bool> own_header(columns.size(), false);
  const bool any_flush = std::any_of(flush_right.begin(), flush_right.end(), [](const auto& f) { return f; });
  for (std::size_t n = 0; n < items.size() && any_flush; ++n) {
    const TextItem& it = *given[n].second;
    if (is_numeric_like(it.text) || heur::nearest_index(row_centres, baseline(it), true) != 0) continue;
    for (std::size_t c = 1; c < columns.size(); ++c) {
      if (flush_right[c] && it.x > columns[c - 1] && it.x < columns[c] &&
          heur::right_edge(it) <= *flush_right[c] + 1.5f)
        own_header[c] = true;
    }
  }
  for (std::size_t n = 0; n < items.size(); ++n) {
    const auto& ref = given[n];
    const TextItem& it = *items[n].second;
    std::size_t c = heur::nearest_index(columns, it.x, false);
    // A header set flush left in its cell (a sheet's) starts past the
    // figures of the column before it, set flush right: it heads the next.
    const bool heads_next = flush_right[c] && own_header[c] && c + 1 < columns.size() &&
                            !is_numeric_like(it.text) && it.x >= *flush_right[c] && it.x < columns[c + 1] &&
                            heur::nearest_index(row_centres, baseline(it), true) == 0 &&
                            (!flush_right[c + 1] || heur::right_edge(it) <= *flush_right[c + 1] + 1.5f);
    if (heads_next) {
      c = c + 1;
    } else if (!(std::fabs(it.x - columns[c]) < admissible)) {
      // A header wider than its right-aligned column starts far left of the
      // data; it belongs to the one column whose centre its text spans.
      // A header set at the left of a right-aligned number column stands
      // clear of the column before it: on that column's first row or above
      // it heads the column to its right, when that cell is still empty.
      auto spanned = spanned_column(columns, it);
      const float hb = baseline(it);
      const std::size_t hr = heur::nearest_index(row_centres, hb, true);
      if (!spanned && std::fabs(hb - row_centres[hr]) < 15) {
        const auto right = std::upper_bound(columns.begin(), columns.end(), it.x, total_less);
        if (right != columns.end() && right != columns.begin() && it.x > *(right - 1) + admissible) {
          const auto k = static_cast<std::size_t>(right - columns.begin());
          const bool next_clear = k + 1 == columns.size() || it.x + it.width < columns[k + 1] - admissible;
          if (next_clear && hr <= first_row[k] && grid[hr][k].empty()) spanned = k;
        }
      }
      // Right of the last column start there is no other column to head
      // for: a figure set flush right there (a total) is that column's.
      if (!spanned && c + 1 == columns.size() && it.x > columns[c] && is_numeric_like(it.text)) {
        if (std::fabs(hb - row_centres[hr]) < 15 && grid[hr][c].empty()) spanned = c;
      }
      if (!spanned) {
        strays.push_back(n);
        continue;
      }
      c = *spanned;
    }
    const float b = baseline(it);
    const std::size_t r = heur::nearest_index(row_centres, b, true);
    if (!(std::fabs(b - row_centres[r]) < 15)) continue;
    if (heur::is_vertical(it)) {
      std::size_t crossed = 0;
      for (std::size_t k = 0; k < row_centres.size(); ++k) {
        if (k != r && row_centres[k] > it.y + 2 && row_centres[k] < it.y + it.height - 2) ++crossed;
      }
      if (crossed >= 2) continue;
    }
    grid[r][c].push_back(ref);
    used.push_back(ref.first);
  }
  // Words set a word space after a repeated word, off every column, go on
  // with that word's cell.
  for (std::size_t n : strays) {
    const TextItem& it = *given[n].second;
    if (std::none_of(bounds.continuations.begin(), bounds.continuations.end(),
                     [&](float x) { return std::fabs(x - items[n].second->x) <= 0.5f; }))
      continue;
    const std::size_t r = heur::nearest_index(row_centres, baseline(it), true);
    if (!(std::fabs(baseline(it) - row_centres[r]) < 15) || heur::is_vertical(it)) continue;
    std::optional<std::size_t> cell;
    for (std::size_t c = 0; c < grid[r].size() && !cell; ++c) {
      for (const auto& ref : grid[r][c]) {
        const float gap = it.x - heur::right_edge(*ref.second);
        if (gap >= 0 && gap <= 0.7f * std::max(it.font_size, 1.0f)) cell = c;
      }
    }
    if (!cell) continue;
    grid[r][*cell].push_back(given[n]);
    used.push_back(given[n].first);
  }
  place_totals_labels(given, strays, row_centres, grid, used);
  place_header_in_order(given, items, row_centres, columns, grid, used);
  if (stacked_blocks(grid)) {
    debug(kTarget, "  detect_table_in_region: rejected side-by-side blocks on baselines of their own");
    return std::nullopt;
  }
  join_complementary_columns(columns, grid);
  const std::size_t ncols = columns.size();

  CellRows scan(grid.size(), std::vector<std::string>(ncols));
  for (std::size_t r = 0; r < grid.size(); ++r) {
    for (std::size_t c = 0; c < ncols; ++c) {
      std::vector<const TextItem*> refs;
      for (const auto& ref : grid[r][c]) refs.push_back(ref.second);
      scan[r][c] = join_cell_text(refs);
    }
  }
  // A header set at the foot of its row has its wrapped parts on a line
  // above it; that line is trimmed with the header, or kept and folded in.
  const bool foot_header = header_parts_above(scan, row_centres);
  std::size_t start = 0;
  if (foot_header) {
    const std::size_t below = start_row(CellRows(scan.begin() + 1, scan.end()));
    start = below == 0 ? 0 : below + 1;
  } else {
    start = start_row(scan);
  }
  if (start > 0) {
    // Only the items of the cut rows leave the table: a kept row within 15 of a
    // cut one keeps its items, whose text stays in its cells.
    std::vector<std::size_t> drop_indices;
    for (std::size_t r = 0; r < start; ++r) {
      for (const auto& cell : grid[r]) {
        for (const auto& ref : cell) drop_indices.push_back(ref.first);
      }
    }
    std::sort(drop_indices.begin(), drop_indices.end());
    std::erase_if(
        used, [&](std::size_t i) { return std::binary_search(drop_indices.begin(), drop_indices.end(), i); });
    row_centres.erase(row_centres.begin(), row_centres.begin() + static_cast<std::ptrdiff_t>(start));
    grid.erase(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(start));
  }

  CellRows cells(grid.size(), std::vector<std::string>(ncols));
  for (std::size_t r = 0; r < grid.size(); ++r) {
    for (std::size_t c = 0; c < ncols; ++c) {
      auto cell = grid[r][c];
      std::vector<const TextItem*> refs;
      for (const auto& ref : cell) refs.push_back(ref.second);
      if (heur::cell_is_rtl(refs)) {
        bidi::order_rtl_items(cell);
      } else if (cell.size() >= 2) {
        std::stable_sort(cell.begin(), cell.end(), [](const ItemRef& a, const ItemRef& b) {
          return total_less(a.second->x, b.second->x);
        });
      }
      refs.clear();
      for (const auto& ref : cell) refs.push_back(ref.second);
      cells[r][c] = join_cell_text(refs);
    }
  }
  if (foot_header && start == 0) {
    for (std::size_t c = 0; c < ncols; ++c) {
      const auto top = text::trim(cells[0][c]);
      if (!top.empty()) cells[1][c] = std::string(top) + " " + cells[1][c];
      grid[1][c].insert(grid[1][c].begin(), grid[0][c].begin(), grid[0][c].end());
    }
    cells.erase(cells.begin());
    grid.erase(grid.begin());
    row_centres.erase(row_centres.begin());
  }
  const CellRows lines = strict ? cells : CellRows{};
  if (strict) {
    const FootSet foot = fold_foot_set_rows(cells, row_centres, grid);
    if (foot == FootSet::Astray) {
      debug(kTarget, "  detect_table_in_region: rejected rows whose cells keep baselines of their own");
      return std::nullopt;
    }
    if (foot == FootSet::Left) fold_wrapped_rows(cells, row_centres, grid);
  }
  if (bullet_column(cells)) {
    debug(kTarget, "  detect_table_in_region: rejected a first column of list bullets");
    return std::nullopt;
  }
  if (!validate_region_table(cells, ncols, strict, strict ? &lines : nullptr)) return std::nullopt;
  debug(kTarget, "table detected: {} rows x {} cols, {} items", cells.size(), ncols, used.size());
  return make_table(std::move(columns), std::move(row_centres), std::move(cells), std::move(used));
}

}  // namespace pagesift::tables
