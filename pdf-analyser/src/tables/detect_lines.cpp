#include "tables/detect_lines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_set>

#include "layout/text_util.h"
#include "lib/shared_text.h"
#include "tables/grid.h"
#include "tables/heuristic_util.h"
#include "tables/rule_groups.h"

namespace pagesift::tables {
namespace {

constexpr float kTan2Deg = 0.034920771f;

std::size_t count_long_rules(const std::vector<RuleSegment>& rules, float reference, float factor, bool ge) {
  std::size_t n = 0;
  for (const auto& r : rules) {
    const float ext = r.end - r.start;
    if (ge ? ext >= factor * reference : ext > factor * reference) ++n;
  }
  return n;
}

// A grid closed by rules on every side of every cell whose top row is
// filled in and whose other rows are empty is a table still to be filled
// in: a header over its blank rows. Every edge is one rule from end to end,
// no rule runs inside or on past the grid (a band of empty cells left out
// of it), and each header text stands inside its cell.
bool closed_header_grid(const std::vector<TextItem>& items, const GridCells& g, const std::vector<float>& ce,
                        const std::vector<float>& re, const std::vector<RuleSegment>& rows_h,
                        const std::vector<RuleSegment>& v) {
  const auto& cells = g.cells;
  if (cells.size() < 2 || cells.front().size() < 2 || re.size() != cells.size() + 1 ||
      ce.size() != cells.front().size() + 1)
    return false;
  const auto filled = [](const std::string& c) { return !c.empty(); };
  if (!std::all_of(cells.front().begin(), cells.front().end(), filled)) return false;
  for (std::size_t r = 1; r < cells.size(); ++r) {
    if (std::any_of(cells[r].begin(), cells[r].end(), filled)) return false;
  }
  const float left = ce.front(), right = ce.back();
  const float top = std::max(re.front(), re.back()), bottom = std::min(re.front(), re.back());
  const auto near_edge = [](float pos, const std::vector<float>& edges) {
    return std::any_of(edges.begin(), edges.end(), [&](float e) { return std::fabs(pos - e) <= 3.0f; });
  };
  for (const auto& r : rows_h) {
    if (r.pos < bottom - 3 || r.pos > top + 3 || r.end < left || r.start > right) continue;
    if (!near_edge(r.pos, re) || r.start < left - 3 || r.end > right + 3) return false;
  }
  for (const auto& r : v) {
    if (r.pos < left - 3 || r.pos > right + 3 || r.end < bottom || r.start > top) continue;
    if (!near_edge(r.pos, ce) || r.start < bottom - 3 || r.end > top + 3) return false;
  }
  for (float e : re) {
    if (std::none_of(rows_h.begin(), rows_h.end(), [&](const RuleSegment& r) {
          return std::fabs(r.pos - e) <= 3.0f && r.start <= left + 3 && r.end >= right - 3;
        }))
      return false;
  }
  for (float e : ce) {
    if (std::none_of(v.begin(), v.end(), [&](const RuleSegment& r) {
          return std::fabs(r.pos - e) <= 3.0f && r.start <= bottom + 3 && r.end >= top - 3;
        }))
      return false;
  }
  for (auto i : g.item_indices) {
    const auto& it = items[i];
    if (trim(it.text).empty()) continue;
    const float x1 = it.x + std::max(it.width, 0.0f);
    bool inside = false;
    for (std::size_t k = 0; k + 1 < ce.size(); ++k) inside |= it.x >= ce[k] && x1 <= ce[k + 1];
    // Clear of the rules above and below it too: text set on a rule is a
    // drawing of a baseline, not a cell.
    const float base = item_baseline(it), row_top = std::max(re[0], re[1]),
                row_bottom = std::min(re[0], re[1]);
    if (!inside || !(base > row_bottom + 1.0f) || !(base + 0.7f * it.font_size < row_top)) return false;
  }
  return true;
}

std::int32_t height_key(float pos) {
  const double v = std::round(static_cast<double>(pos) * 10.0);
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

float table_top(const Table& t) { return t.rows.empty() ? 0 : t.rows.front(); }

void sort_top_first(std::vector<Table>& tables) {
  std::stable_sort(tables.begin(), tables.end(),
                   [](const Table& a, const Table& b) { return table_top(a) > table_top(b); });
}

// Endpoint columns of tables ruled only horizontally.
std::vector<float> endpoint_columns(const std::vector<RuleSegment>& h) {
  std::vector<float> ends;
  for (const auto& r : h) {
    ends.push_back(r.start);
    ends.push_back(r.end);
  }
  const auto candidates = cluster_positions(ends, 5.0f);
  if (candidates.size() <= 2) return {};
  std::set<std::int32_t> keys;
  bool split_height = false;
  for (const auto& r : h) split_height |= !keys.insert(height_key(r.pos)).second;
  if (keys.size() < 2) return {};
  // Where every height holds one whole rule, the ends are the outer edges of
  // rule-framed tables (two of them stacked give four ends), not columns.
  if (!split_height) return {};
  const auto t = static_cast<std::size_t>(std::ceil(static_cast<double>(keys.size()) * 0.5));
  // Rules indexed by each end, so every candidate looks only at the rules near it.
  std::vector<std::pair<float, std::int32_t>> by_start, by_end;
  for (const auto& r : h) {
    by_start.emplace_back(r.start, height_key(r.pos));
    by_end.emplace_back(r.end, height_key(r.pos));
  }
  const auto by_x = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::erase_if(by_start, [](const auto& e) { return std::isnan(e.first); });
  std::erase_if(by_end, [](const auto& e) { return std::isnan(e.first); });
  std::sort(by_start.begin(), by_start.end(), by_x);
  std::sort(by_end.begin(), by_end.end(), by_x);
  std::vector<float> kept;
  std::set<std::int32_t> at;
  for (float x : candidates) {
    at.clear();
    for (const auto* list : {&by_start, &by_end}) {
      auto it = std::upper_bound(list->begin(), list->end(), std::pair{x - 5.0f, 0}, by_x);
      for (; it != list->end() && it->first < x + 5.0f; ++it) {
        if (std::fabs(it->first - x) < 5.0f) at.insert(it->second);
      }
    }
    if (at.size() >= t) kept.push_back(x);
  }
  if (kept.size() < 3) return {};
  return kept;
}

// A band between two rules that no column rule crosses is no row of a
// column-ruled grid: a heading's or title's rule above the table would
// otherwise take the text down to the table into one first row.
void trim_uncrossed_bands(std::vector<float>& re, const std::vector<RuleSegment>& v) {
  const auto crossed = [&](float lo, float hi) {
    return std::any_of(v.begin(), v.end(), [&](const RuleSegment& r) {
      return std::min(r.end, hi) - std::max(r.start, lo) >= 0.5f * (hi - lo);
    });
  };
  while (re.size() >= 2 && !crossed(re[re.size() - 2], re.back())) re.pop_back();
  while (re.size() >= 2 && !crossed(re[0], re[1])) re.erase(re.begin());
}

// Column bands at the grid's sides that hold no text between the rules go:
// a spreadsheet prints the borders of empty cells beside its table.
void trim_empty_side_columns(std::vector<float>& ce, const std::vector<float>& re,
                             const std::vector<TextItem>& items, std::uint32_t page) {
  if (ce.size() < 3 || re.size() < 2) return;
  const float lo = std::min(re.front(), re.back()), hi = std::max(re.front(), re.back());
  std::vector<bool> filled(ce.size() - 1, false);
  for (const auto& it : items) {
    if (it.page != page || trim(it.text).empty() || !(it.y >= lo && it.y <= hi)) continue;
    const float cx = it.x + std::max(it.width, 0.0f) * 0.5f;
    const auto at = std::upper_bound(ce.begin(), ce.end(), cx);
    if (at == ce.begin() || at == ce.end()) continue;
    filled[static_cast<std::size_t>(at - ce.begin()) - 1] = true;
  }
  const auto first = std::find(filled.begin(), filled.end(), true);
  if (first == filled.end()) return;
  const auto last = std::find(filled.rbegin(), filled.rend(), true);
  const auto from = static_cast<std::size_t>(first - filled.begin());
  const auto to = filled.size() - static_cast<std::size_t>(last - filled.rbegin());  // one past the last band
  ce = std::vector<float>(ce.begin() + static_cast<std::ptrdiff_t>(from),
                          ce.begin() + static_cast<std::ptrdiff_t>(to + 1));
}

// A cell that spans rows has no rule across its column where the row rule
// runs through the other columns: its text, in the top or the bottom of
// its rows, goes to the top one. Returns whether a cell spanned rows. `re`
// runs from the top down.
bool join_cells_over_missing_rules(CellRows& cells, const std::vector<float>& ce,
                                   const std::vector<float>& re, const std::vector<RuleSegment>& h) {
  if (cells.size() + 1 != re.size() || ce.size() < 2) return false;
  const std::size_t cols = ce.size() - 1;
  bool spanned = false;
  std::vector<std::size_t> top(cols);
  for (std::size_t c = 0; c < cols; ++c) top[c] = 0;
  for (std::size_t r = 1; r < cells.size(); ++r) {
    std::vector<bool> ruled(cols, false);
    for (std::size_t c = 0; c < cols; ++c) {
      const float mid = (ce[c] + ce[c + 1]) / 2;
      ruled[c] = std::any_of(h.begin(), h.end(), [&](const RuleSegment& s) {
        return std::fabs(s.pos - re[r]) <= 3.0f && s.start <= mid && s.end >= mid;
      });
    }
    const auto drawn = static_cast<std::size_t>(std::count(ruled.begin(), ruled.end(), true));
    for (std::size_t c = 0; c < cols; ++c) {
      if (cells.size() > r && c < cells[r].size() && !ruled[c] && 2 * drawn >= cols) {
        auto& upper = cells[top[c]][c];
        auto& lower = cells[r][c];
        if (upper.empty() != lower.empty()) {
          if (upper.empty()) upper = std::move(lower);
          lower.clear();
          spanned = true;
        }
        continue;
      }
      top[c] = r;
    }
  }
  return spanned;
}

// A run of text between the top and bottom rule that starts outside the
// columns' outer edge and ends well inside (a paragraph, a heading) shows
// rules of two tables with the page's text between them: rule ends alone
// draw no grid there.
bool text_crosses_grid_side(const std::vector<TextItem>& items, const std::vector<float>& ce,
                            const std::vector<float>& re, std::uint32_t page) {
  constexpr float kReach = 6.0f;  // pt past an edge, beyond a cell's padding
  const float lo = std::min(re.front(), re.back()), hi = std::max(re.front(), re.back());
  const float left = ce.front(), right = ce.back();
  return std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
    if (it.page != page || trim(it.text).empty() || !(it.y > lo && it.y < hi)) return false;
    const float a = it.x, b = it.x + std::max(it.width, 0.0f);
    return (a < left - kReach && b > left + kReach) || (a < right - kReach && b > right + kReach);
  });
}

std::vector<Table> legacy_grid(const std::vector<TextItem>& items, const std::vector<RuleSegment>& h,
                               const std::vector<RuleSegment>& v, std::uint32_t page) {
  std::vector<float> ce;
  const bool endpoints = h.size() > 2 && v.size() < 2;
  if (endpoints) ce = endpoint_columns(h);
  const bool use_endpoints = !ce.empty();
  if (v.size() < 2 && !use_endpoints) return {};
  std::vector<float> hp;
  for (const auto& r : h) hp.push_back(r.pos);
  auto re = cluster_positions(hp, 3.0f);
  std::vector<RuleSegment> rows_h = h;
  if (!use_endpoints) {
    std::vector<float> vp;
    for (const auto& r : v) vp.push_back(r.pos);
    ce = cluster_positions(vp, 3.0f);
    trim_uncrossed_bands(re, v);
    if (re.size() >= 2) {
      std::erase_if(rows_h, [&](const RuleSegment& r) {
        return !(r.pos >= re.front() - 3.0f && r.pos <= re.back() + 3.0f);
      });
    }
    // Rules that run on past the outer rules across them close the grid
    // there: a sheet's printed grid lines have no rule around the sheet.
    // Most of the rules, three or more, run on, not a box's edge alone.
    if (!ce.empty() && !rows_h.empty() && re.size() >= 2) {
      // Counted by the rules' positions: a rule broken at a merged cell is one rule.
      const auto reach = [](const std::vector<RuleSegment>& rules, auto past) {
        std::vector<float> ends, at, reaching;
        for (const auto& r : rules) {
          const bool seen =
              std::any_of(at.begin(), at.end(), [&](float p) { return std::fabs(p - r.pos) < 1.5f; });
          if (!seen) at.push_back(r.pos);
          const auto e = past(r);
          if (!e) continue;
          ends.push_back(*e);
          if (std::none_of(reaching.begin(), reaching.end(),
                           [&](float p) { return std::fabs(p - r.pos) < 1.5f; }))
            reaching.push_back(r.pos);
        }
        return reaching.size() >= 3 && 10 * reaching.size() >= 6 * at.size() ? ends : std::vector<float>{};
      };
      std::vector<RuleSegment> cols;
      for (const auto& r : v)
        if (r.pos >= ce.front() - 3 && r.pos <= ce.back() + 3) cols.push_back(r);
      const float x0 = ce.front(), x1 = ce.back(), y0 = re.front(), y1 = re.back();
      const auto left = reach(rows_h, [&](const RuleSegment& r) {
        return r.start < x0 - 6 ? std::optional<float>(r.start) : std::nullopt;
      });
      const auto right = reach(rows_h, [&](const RuleSegment& r) {
        return r.end > x1 + 6 ? std::optional<float>(r.end) : std::nullopt;
      });
      const auto below = reach(cols, [&](const RuleSegment& r) {
        return r.start < y0 - 6 ? std::optional<float>(r.start) : std::nullopt;
      });
      const auto above = reach(cols, [&](const RuleSegment& r) {
        return r.end > y1 + 6 ? std::optional<float>(r.end) : std::nullopt;
      });
      if (!left.empty()) ce.insert(ce.begin(), *std::min_element(left.begin(), left.end()));
      if (!right.empty()) ce.push_back(*std::max_element(right.begin(), right.end()));
      if (!below.empty()) re.insert(re.begin(), *std::min_element(below.begin(), below.end()));
      if (!above.empty()) re.push_back(*std::max_element(above.begin(), above.end()));
    }
    trim_empty_side_columns(ce, re, items, page);
  }
  if (re.size() < 3 || ce.size() < 3) return {};
  if (re.size() > 80 || ce.size() > 21) return {};
  if (use_endpoints && text_crosses_grid_side(items, ce, re, page)) return {};
  const float w = ce.back() - ce.front();
  if (!(w >= 50)) return {};
  const float ht = std::fabs(re.back() - re.front());
  if (!(ht >= 20)) return {};
  if (w > 500 && ht > 700 && h.size() < 5 && v.size() < 5) return {};
  const auto spanning_h = count_long_rules(rows_h, w, 0.5f, false);
  const auto partial_h = count_long_rules(rows_h, w, 0.15f, false);
  if (spanning_h < 3 && partial_h < 6) return {};
  std::size_t spanning_v = 0;
  if (!use_endpoints) {
    spanning_v = count_long_rules(v, ht, 0.3f, false);
    const auto partial_v = count_long_rules(v, ht, 0.1f, false);
    if (spanning_v < 2 && partial_v < 4) return {};
  }
  std::reverse(re.begin(), re.end());
  auto g = fill_grid_cells(items, ce, re, page);
  // A header over blank rows holds few of the page's items by nature.
  const bool blank_grid =
      count_nonempty_rows(g.cells) < 2 && !use_endpoints && closed_header_grid(items, g, ce, re, rows_h, v);
  if (count_nonempty_rows(g.cells) < 2 && !blank_grid) return {};
  const std::size_t total = g.cells.size() * (g.cells.empty() ? 0 : g.cells[0].size());
  if (total != 0 && static_cast<float>(count_nonempty_cells(g.cells)) / static_cast<float>(total) < 0.15f) {
    return {};
  }
  if (count_nonempty_columns(g.cells) < 2) return {};
  const auto on_page = static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [&](const TextItem& it) { return it.page == page; }));
  if (!blank_grid && on_page != 0 &&
      static_cast<float>(g.item_indices.size()) / static_cast<float>(on_page) < 0.2f)
    return {};
  // Evenly spaced rules are lined paper only while no inner column rule crosses them:
  // a grid with equal row heights (the default of office tables) is still a table.
  if (re.size() > 4 && spanning_v < 3) {
    std::vector<float> gaps;
    for (std::size_t i = 0; i + 1 < re.size(); ++i) gaps.push_back(std::fabs(re[i + 1] - re[i]));
    const float m = std::accumulate(gaps.begin(), gaps.end(), 0.0f) / static_cast<float>(gaps.size());
    float var = 0;
    for (float x : gaps) var += (x - m) * (x - m);
    var /= static_cast<float>(gaps.size());
    if (m > 0.1f && std::sqrt(var) / m < 0.02f) return {};
  }
  const bool spans_rows = !use_endpoints && join_cells_over_missing_rules(g.cells, ce, re, rows_h);
  std::vector<float> rows(re.begin(), re.end() - 1);
  std::vector<Table> out;
  out.push_back(make_table(ce, std::move(rows), std::move(g.cells), std::move(g.item_indices)));
  out.back().given_rows = spans_rows || g.spanning_rows || blank_grid;
  return out;
}

// Rules closer than this, in points, up or down the page belong to one grid.
constexpr float kStackedGridGapPt = 3.0f;

// The rules of grids stacked one over another with text between them (a
// heading or a paragraph in a white gap no rule reaches across), top grid
// first: each is a table of its own, and the text between is no cell of
// either. Grids with only white between them (cards, a sheet's blocks) stay
// one grid.
std::vector<std::pair<std::vector<RuleSegment>, std::vector<RuleSegment>>> stacked_rule_grids(
    const std::vector<TextItem>& items, const std::vector<RuleSegment>& h, const std::vector<RuleSegment>& v,
    std::uint32_t page) {
  struct Span {
    float lo, hi;
    bool horizontal;
    std::size_t index;
  };
  std::vector<Span> spans;
  for (std::size_t i = 0; i < h.size(); ++i) spans.push_back({h[i].pos, h[i].pos, true, i});
  for (std::size_t i = 0; i < v.size(); ++i) spans.push_back({v[i].start, v[i].end, false, i});
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return text::total_key(a.hi) > text::total_key(b.hi);
  });
  const auto text_between = [&](float top, float bottom) {
    return std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
      return it.page == page && it.y < top && it.y > bottom && !text::trim(it.text).empty();
    });
  };
  std::vector<std::pair<std::vector<RuleSegment>, std::vector<RuleSegment>>> grids;
  float low = 0;
  for (const auto& s : spans) {
    if (grids.empty() || (!(s.hi >= low - kStackedGridGapPt) && text_between(low, s.hi))) {
      grids.emplace_back();
      low = s.lo;
    }
    low = std::min(low, s.lo);
    if (s.horizontal) {
      grids.back().first.push_back(h[s.index]);
    } else {
      grids.back().second.push_back(v[s.index]);
    }
  }
  return grids;
}

// The legacy grid of each stacked grid of rules, when the page holds more
// than one, each with its column rules; the page's one grid otherwise.
std::vector<Table> stacked_legacy_grids(const std::vector<TextItem>& items, const std::vector<RuleSegment>& h,
                                        const std::vector<RuleSegment>& v, std::uint32_t page) {
  auto grids = stacked_rule_grids(items, h, v, page);
  // Between two grids with column rules, a rule or two with none and one
  // line at most between them (a heading's rule, a one-row frame whose sides
  // are too short to count) draws no grid of its own: its text stays text.
  // A frame around rows of its own, rules under each row of a table ruled
  // across (each its own grid, one after another) or rules at the stack's
  // top or foot (a form's) are read with the rest.
  const auto column_ruled = [](const auto& g) { return g.second.size() >= 2; };
  const auto one_line_at_most = [&](const std::vector<RuleSegment>& rules) {
    float top = -INFINITY, bottom = INFINITY;
    for (const auto& r : rules) {
      top = std::max(top, r.pos);
      bottom = std::min(bottom, r.pos);
    }
    std::vector<float> baselines;
    for (const auto& it : items) {
      if (it.page != page || text::trim(it.text).empty() || !(it.y < top && it.y > bottom)) continue;
      if (std::none_of(baselines.begin(), baselines.end(),
                       [&](float y) { return std::fabs(y - it.y) <= 2.0f; }))
        baselines.push_back(it.y);
    }
    return baselines.size() <= 1;
  };
  if (std::count_if(grids.begin(), grids.end(), column_ruled) >= 2) {
    std::vector<bool> lone(grids.size(), false);
    for (std::size_t i = 0; i < grids.size();) {
      std::size_t j = i;
      std::vector<RuleSegment> run;
      while (j < grids.size() && grids[j].second.empty()) {
        run.insert(run.end(), grids[j].first.begin(), grids[j].first.end());
        ++j;
      }
      std::vector<float> heights;
      for (const auto& r : run) {
        if (std::none_of(heights.begin(), heights.end(),
                         [&](float y) { return std::fabs(y - r.pos) <= 2.0f; }))
          heights.push_back(r.pos);
      }
      const bool between = i > 0 && j < grids.size() && column_ruled(grids[i - 1]) && column_ruled(grids[j]);
      if (j > i && between && heights.size() <= 2 && one_line_at_most(run))
        std::fill(lone.begin() + i, lone.begin() + j, true);
      i = j == i ? i + 1 : j;
    }
    std::size_t k = 0;
    std::erase_if(grids, [&](const auto&) { return lone[k++]; });
  }
  // Grids of rules alone (no column rules) are the independent grids' business.
  const bool full = std::all_of(grids.begin(), grids.end(), column_ruled);
  if (grids.size() < 2 || !full) return legacy_grid(items, h, v, page);
  std::vector<Table> out;
  for (const auto& [gh, gv] : grids) {
    for (auto& t : legacy_grid(items, gh, gv, page)) out.push_back(std::move(t));
  }
  return out;
}

struct TextRow {
  float y = 0;
  std::vector<std::size_t> items;  // left to right
};

// Lines of text between the top and bottom rule.
std::vector<TextRow> rows_within_rules(const std::vector<TextItem>& items, const std::vector<RuleSegment>& m,
                                       std::uint32_t page) {
  float top = -INFINITY, bottom = INFINITY, left = INFINITY, right = -INFINITY;
  for (const auto& r : m) {
    top = std::max(top, r.pos);
    bottom = std::min(bottom, r.pos);
    left = std::min(left, r.start);
    right = std::max(right, r.end);
  }
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || trim(it.text).empty()) continue;
    const float cx = it.x + std::max(it.width, 0.0f) * 0.5f;
    if (it.y >= bottom && it.y <= top && cx >= left - 6 && cx <= right + 6) inside.push_back(i);
  }
  std::stable_sort(inside.begin(), inside.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].y > items[b].y; });
  std::vector<TextRow> rows;
  for (auto i : inside) {
    if (rows.empty() || !(std::fabs(rows.back().y - items[i].y) <= 2.5f)) rows.push_back({items[i].y, {}});
    rows.back().items.push_back(i);
  }
  for (auto& r : rows) {
    std::stable_sort(r.items.begin(), r.items.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
  }
  return rows;
}

std::vector<float> sorted_span_groups(const std::vector<TextItem>& items,
                                      const std::vector<std::size_t>& row) {
  std::vector<std::pair<float, float>> spans;
  for (auto i : row) spans.emplace_back(items[i].x, items[i].x + std::max(items[i].width, 0.0f));
  std::stable_sort(spans.begin(), spans.end());
  std::vector<float> starts;
  float right = -INFINITY;
  for (const auto& [a, b] : spans) {
    if (starts.empty() || a > right + 6.0f) starts.push_back(a);
    right = std::max(right, b);
  }
  return starts;
}

// Horizontal rules with columns taken from the text between them.
std::vector<Table> rules_and_text_columns(const std::vector<TextItem>& items,
                                          const std::vector<RuleSegment>& h,
                                          const std::vector<RuleSegment>& v, std::uint32_t page) {
  const auto m = merge_collinear_rules(h);
  if (m.size() < 4 || is_evenly_spaced(m)) return {};
  std::vector<float> ys;
  for (const auto& r : m) ys.push_back(r.pos);
  std::stable_sort(ys.begin(), ys.end(), std::greater<>());
  std::vector<float> y;
  for (float p : ys) {
    if (y.empty() || !(std::fabs(y.back() - p) <= 2.0f)) y.push_back(p);
  }
  if (y.size() >= 2) {
    std::vector<float> gaps;
    for (std::size_t i = 0; i + 1 < y.size(); ++i) gaps.push_back(y[i] - y[i + 1]);
    std::sort(gaps.begin(), gaps.end());
    const float median = gaps[gaps.size() / 2];
    if (median > 0 && gaps.back() > 2.5f * median) return {};
  }
  float x_min = INFINITY, x_max = -INFINITY;
  for (const auto& r : m) {
    x_min = std::min(x_min, r.start);
    x_max = std::max(x_max, r.end);
  }
  const float width = x_max - x_min;
  if (!(width >= 100)) return {};
  std::vector<float> inner;
  for (const auto& r : v) {
    if (r.pos >= x_min - 6 && r.pos <= x_max + 6 && r.start <= y.front() + 2 && r.end >= y.back() - 2) {
      inner.push_back(r.pos);
    }
  }
  if (cluster_positions(inner, 3.0f).size() > 1) return {};
  if (count_long_rules(m, width, 0.8f, true) < 2) return {};
  const auto rows = rows_within_rules(items, m, page);
  if (rows.size() < 3 || rows.size() > 30 || rows.size() > 2 * y.size() + 2) return {};
  std::vector<float> s;
  for (const auto& r : rows) {
    auto starts = sorted_span_groups(items, r.items);
    if (starts.size() >= s.size()) s = std::move(starts);
  }
  if (s.size() < 2 || s.size() > 25 || s.back() - s.front() < 0.6f * width) return {};
  std::vector<float> e{std::min(s.front(), x_min)};
  for (std::size_t i = 0; i + 1 < s.size(); ++i) e.push_back((s[i] + s[i + 1]) / 2);
  e.push_back(std::max(s.back(), x_max));
  CellRows cells(rows.size(), std::vector<std::string>(s.size()));
  std::vector<float> p;
  std::vector<std::size_t> used;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    p.push_back(rows[r].y);
    std::vector<std::optional<std::size_t>> last_in(s.size());  // the run each cell ends with
    for (auto i : rows[r].items) {
      std::size_t c = 0;
      float best = INFINITY;
      for (std::size_t k = 0; k < s.size(); ++k) {
        const float d = std::fabs(s[k] - items[i].x);
        if (d < best) {
          best = d;
          c = k;
        }
      }
      auto& cell = cells[r][c];
      auto& previous = last_in[c];
      if (previous && !trim(items[i].text).empty() &&
          heur::pieces_of_one_word(items[*previous], items[i], cell, items[i].text)) {
        cell += trim(items[i].text);
      } else {
        append_wrapped(cell, trim(items[i].text));
      }
      if (!trim(items[i].text).empty()) previous = i;
      used.push_back(i);
    }
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::size_t digits = 0, filled = 0;
  for (std::size_t r = 1; r < cells.size(); ++r) {
    for (const auto& c : cells[r]) {
      if (c.empty()) continue;
      ++filled;
      digits += std::any_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ? 1 : 0;
    }
  }
  if (digits < std::min<std::size_t>(3, s.size()) || 4 * digits < std::max<std::size_t>(filled, 1)) return {};
  std::vector<Table> out;
  out.push_back(make_table(std::move(e), std::move(p), std::move(cells), std::move(used)));
  return out;
}

}  // namespace

std::vector<RuleSegment> merge_collinear_rules(std::vector<RuleSegment> segments) {
  std::stable_sort(segments.begin(), segments.end(), [](const RuleSegment& a, const RuleSegment& b) {
    if (a.pos != b.pos) return a.pos > b.pos;
    return a.start < b.start;
  });
  std::vector<RuleSegment> out;
  std::size_t i = 0;
  while (i < segments.size()) {
    std::size_t j = i + 1;
    while (j < segments.size() && std::fabs(segments[i].pos - segments[j].pos) <= 2.0f) ++j;
    std::vector<RuleSegment> line(segments.begin() + static_cast<std::ptrdiff_t>(i),
                                  segments.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(line.begin(), line.end(),
                     [](const RuleSegment& a, const RuleSegment& b) { return a.start < b.start; });
    float mean = 0;
    for (const auto& s : line) mean += s.pos;
    mean /= static_cast<float>(line.size());
    float cs = line[0].start, ce = line[0].end;
    for (std::size_t k = 1; k < line.size(); ++k) {
      if (line[k].start <= ce + 6.0f) {
        if (!std::isnan(line[k].end)) ce = std::max(ce, line[k].end);
      } else {
        out.push_back({mean, cs, ce});
        cs = line[k].start;
        ce = line[k].end;
      }
    }
    out.push_back({mean, cs, ce});
    i = j;
  }
  return out;
}

bool is_evenly_spaced(const std::vector<RuleSegment>& rules) {
  if (rules.size() < 5) return false;
  std::vector<float> gaps;
  for (std::size_t i = 0; i + 1 < rules.size(); ++i)
    gaps.push_back(std::fabs(rules[i].pos - rules[i + 1].pos));
  const float m = std::accumulate(gaps.begin(), gaps.end(), 0.0f) / static_cast<float>(gaps.size());
  float var = 0;
  for (float g : gaps) var += (g - m) * (g - m);
  var /= static_cast<float>(gaps.size());
  return m > 0.1f && std::sqrt(var) / m < 0.02f;
}

std::uint64_t table_score(const Table& table) {
  const auto rows = count_nonempty_rows(table.cells);
  const auto cols = count_nonempty_columns(table.cells);
  const auto filled = count_nonempty_cells(table.cells);
  const auto total = table.cells.size() * (table.cells.empty() ? 0 : table.cells[0].size());
  const std::uint64_t base = 25 * filled + 20 * rows + 60 * cols + 100 * table.item_indices.size();
  const std::uint64_t empty = 4 * static_cast<std::uint64_t>(total > filled ? total - filled : 0);
  return base > empty ? base - empty : 0;
}

std::vector<Table> resolve_table_overlaps(std::vector<Table> candidates) {
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::uint64_t> scores;
  for (const auto& t : candidates) scores.push_back(table_score(t));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    return candidates[a].item_indices.size() > candidates[b].item_indices.size();
  });
  std::unordered_set<std::size_t> claimed;
  std::vector<Table> kept;
  for (auto k : order) {
    auto& t = candidates[k];
    const bool clash = !t.item_indices.empty() && !claimed.empty() &&
                       std::any_of(t.item_indices.begin(), t.item_indices.end(),
                                   [&](std::size_t i) { return claimed.contains(i); });
    if (clash) continue;
    claimed.insert(t.item_indices.begin(), t.item_indices.end());
    kept.push_back(std::move(t));
  }
  sort_top_first(kept);
  return kept;
}

std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                       const std::vector<SegmentLine>& lines, std::uint32_t page,
                                       bool use_text_anchor, bool use_alternatives) {
  std::vector<SegmentLine> page_lines;
  for (const auto& l : lines) {
    if (l.page == page) page_lines.push_back(l);
  }
  std::vector<RuleSegment> h, v;
  for (const auto& l : page_lines) {
    const float dx = std::fabs(l.x1 - l.x0), dy = std::fabs(l.y1 - l.y0);
    if (!(std::sqrt(dx * dx + dy * dy) >= 20.0f)) continue;
    if (dx > 0.01f && dy / dx <= kTan2Deg) {
      h.push_back({(l.y0 + l.y1) / 2, std::min(l.x0, l.x1), std::max(l.x0, l.x1)});
    } else if (dy > 0.01f && dx / dy <= kTan2Deg) {
      v.push_back({(l.x0 + l.x1) / 2, std::min(l.y0, l.y1), std::max(l.y0, l.y1)});
    }
  }
  if (h.size() < 2) return {};
  std::vector<Table> alternatives, independent;
  if (use_alternatives) {
    alternatives = rules_and_text_columns(items, h, v, page);
    for (auto& t : ruled_grid_tables(items, h, v, page)) alternatives.push_back(std::move(t));
    if (v.size() <= 1) {
      independent = independent_grids(items, h, page);
      alternatives.insert(alternatives.end(), independent.begin(), independent.end());
    }
  }
  if (use_text_anchor) {
    auto anchored = detect_text_anchor_rule_tables(items, h, v, page_lines, page);
    if (!anchored.empty()) {
      // The anchored tables take their part of the page; the other
      // hypotheses run again on the lines outside it.
      std::vector<SegmentLine> rest;
      for (const auto& l : page_lines) {
        const bool meets = std::any_of(anchored.begin(), anchored.end(), [&](const AnchoredTable& a) {
          const auto& b = a.box;
          return std::max(l.x0, l.x1) >= b.x_min - 6 && std::min(l.x0, l.x1) <= b.x_max + 6 &&
                 std::max(l.y0, l.y1) >= b.y_min - 2 && std::min(l.y0, l.y1) <= b.y_max + 2;
        });
        if (!meets) rest.push_back(l);
      }
      const auto clashes = [&](const Table& t) {
        return std::any_of(anchored.begin(), anchored.end(),
                           [&](const AnchoredTable& a) { return shares_item(a.table, t); });
      };
      auto r0 = detect_ruled_tables(items, rest, page, false, false);
      auto r1 = detect_ruled_tables(items, rest, page, false, true);
      std::erase_if(r1, clashes);
      auto c1 = merge_disjoint_tables(std::move(r1), std::move(r0));
      std::erase_if(alternatives, clashes);
      std::vector<Table> ranked;
      for (auto& a : anchored) ranked.push_back(std::move(a.table));
      for (auto& t : alternatives) ranked.push_back(std::move(t));
      return merge_disjoint_tables(resolve_table_overlaps(std::move(ranked)), std::move(c1));
    }
  }
  auto legacy = stacked_legacy_grids(items, h, v, page);
  // A page-wide grid over several separate segment grids is no table of its own.
  if (legacy.size() == 1 && overlaps_several_tables(legacy.front(), independent)) legacy.clear();
  if (alternatives.empty()) return legacy;
  legacy.insert(legacy.end(), std::make_move_iterator(alternatives.begin()),
                std::make_move_iterator(alternatives.end()));
  return resolve_table_overlaps(std::move(legacy));
}

}  // namespace pagesift::tables
