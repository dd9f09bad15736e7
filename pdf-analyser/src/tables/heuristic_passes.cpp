#include "tables/heuristic_passes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <tuple>
#include <utility>

namespace pagesift::tables {
namespace {

using heur::debug;
using heur::kTarget;
using heur::total_less;

bool is_numeric_char(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  for (char32_t n : std::u32string_view(U",.-+%\u20ac$\u00a3\u00a5()")) {
    if (c == n) return true;
  }
  return false;
}

bool is_mostly_numeric(std::string_view text) {
  const auto t = trim(text);
  if (t.empty()) return false;
  const auto cps = code_points(t);
  const auto numeric = std::count_if(cps.begin(), cps.end(), is_numeric_char);
  return static_cast<float>(numeric) / static_cast<float>(cps.size()) >= 0.6f;
}

// Groups of values in creation order: a value joins the first group whose key
// is nearer than `tol`. Keys of groups lie at least `tol` apart, so a window
// of the ordered keys holds at most two of them.
class FirstNearGroups {
 public:
  explicit FirstNearGroups(float tol) : tol_(tol) {}
  std::size_t place(float y, std::size_t& count) {
    std::size_t found = count;
    if (!std::isnan(y)) {
      for (auto it = keys_.upper_bound(y - tol_); it != keys_.end() && it->first < y + tol_; ++it) {
        if (std::fabs(y - it->first) < tol_) found = std::min(found, it->second);
      }
    }
    if (found == count) {
      if (!std::isnan(y)) keys_.emplace(y, found);
      ++count;
    }
    return found;
  }

 private:
  float tol_;
  std::multimap<float, std::size_t> keys_;
};

// Counts of inserted values, over coordinate-compressed positions.
class Fenwick {
 public:
  explicit Fenwick(std::size_t n) : tree_(n + 1, 0) {}
  void add(std::size_t i) {
    for (++i; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  std::size_t prefix(std::size_t i) const {  // values at positions < i
    std::size_t s = 0;
    for (; i > 0; i -= i & (~i + 1)) s += tree_[i];
    return s;
  }

 private:
  std::vector<std::size_t> tree_;
};

// The candidates with y in [y0, y1], in candidate order, found by bisection
// over their y values.
class ByY {
 public:
  explicit ByY(const std::vector<ItemRef>& list) : list_(list) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (!std::isnan(list[k].second->y)) order_.push_back(k);  // in no range
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return total_less(list[a].second->y, list[b].second->y);
    });
  }
  std::vector<ItemRef> within(float y0, float y1) const {
    const auto key = [&](std::size_t k) { return list_[k].second->y; };
    const auto lo =
        std::partition_point(order_.begin(), order_.end(), [&](std::size_t k) { return !(key(k) >= y0); });
    const auto hi = std::partition_point(lo, order_.end(), [&](std::size_t k) { return key(k) <= y1; });
    std::vector<std::size_t> picked(lo, hi);
    std::sort(picked.begin(), picked.end());
    std::vector<ItemRef> out;
    for (auto k : picked) out.push_back(list_[k]);
    return out;
  }

 private:
  const std::vector<ItemRef>& list_;
  std::vector<std::size_t> order_;
};

struct Group {
  float y;
  std::vector<float> starts;
  std::vector<float> ends = {};      // right edges, clustered like the starts
  float size = 0;                    // largest font size of the row
  std::vector<float> raw_ends = {};  // every item's right edge, ascending
  float right = 0;                   // rightmost right edge
};

// Whether a line of one piece under (or over) a row continues one of the
// row's cells: it starts where a later cell starts, or ends where a later
// cell ends (a right-aligned cell), or, when `first_column` allows it, lies
// within the first column's span (up to the row's next start).
bool continues_cell(const Group& row, float start, float end, bool first_column) {
  const auto& s = row.starts;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (!(std::fabs(s[k] - start) < 10)) continue;
    if (k > 0 || (first_column && (k + 1 == s.size() || end < s[k + 1] - 2))) return true;
  }
  const float first_end = s.size() > 1 ? s[1] : -std::numeric_limits<float>::infinity();
  const auto& ends = row.raw_ends;  // ascending
  for (auto e = std::lower_bound(ends.begin(), ends.end(), end - 1.5f, total_less);
       e != ends.end() && *e <= end + 1.5f; ++e) {
    if (*e > first_end) return true;
  }
  return false;
}

std::vector<float> cluster_starts(std::vector<float> xs) {
  std::stable_sort(xs.begin(), xs.end(), total_less);
  std::vector<float> out;
  for (float x : xs) {
    if (out.empty() || x - out.back() > 20) out.push_back(x);
  }
  return out;
}

// Mean over all pairs of groups of the share of cluster starts that have a
// partner within 10 in the other group. Starts of one group lie more than 20
// apart, so a start has at most one partner per group and the matches are
// symmetric: a pair scores its matches / max(starts). Taking the groups by
// ascending start count, each pair is scored once by its larger member from
// an index of the starts seen before it.
// `field` picks the groups' starts or their right edges.
double alignment_score(std::span<const Group> run, std::vector<float> Group::*field = &Group::starts) {
  const std::size_t g = run.size();
  if (g < 2) return 0;
  std::size_t n = 0;
  for (const auto& grp : run) n += (grp.*field).size();
  std::vector<float> all;
  all.reserve(n);
  for (const auto& grp : run) all.insert(all.end(), (grp.*field).begin(), (grp.*field).end());
  // Only searched, never read in place: equal keys may come in any order.
  std::sort(all.begin(), all.end(), total_less);
  std::vector<std::size_t> order(g);
  for (std::size_t i = 0; i < g; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return (run[a].*field).size() < (run[b].*field).size();
  });
  Fenwick seen(all.size());
  const auto pos = [&](float v) {
    return static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), v, total_less) - all.begin());
  };
  double sum = 0;
  for (auto j : order) {
    const auto& starts = run[j].*field;
    std::size_t matched = 0;
    for (float t : starts) {
      if (std::isnan(t)) continue;
      const auto lo = static_cast<std::size_t>(std::upper_bound(all.begin(), all.end(), t - 10, total_less) -
                                               all.begin());
      const auto hi = pos(t + 10);
      if (hi > lo) matched += seen.prefix(hi) - seen.prefix(lo);
    }
    sum += static_cast<double>(matched) / static_cast<double>(starts.size());
    for (float t : starts) seen.add(pos(t));
  }
  return sum / (static_cast<double>(g) * static_cast<double>(g - 1) / 2);
}

}  // namespace

double strict_alignment_score(const std::vector<std::vector<float>>& starts) {
  std::vector<Group> run;
  for (const auto& s : starts) run.push_back({0, s});
  return alignment_score(run);
}

SizeIndex::SizeIndex(const std::vector<TextItem>& items) {
  for (const auto& it : items) {
    if (it.font_size >= 7.2f) {
      pairs_.emplace_back(it.y, &it);
      window_ = std::max(window_, 0.8f * it.font_size);
    }
  }
  std::stable_sort(pairs_.begin(), pairs_.end(),
                   [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
}

bool SizeIndex::is_attached_small_text(const TextItem& item, float min_size) const {
  const float lo = item.y - window_, hi = item.y + window_;
  // Text on the item's own baseline never counts (the offset must exceed
  // 0.05 of a size of at least 7.2), so a stack of runs at one spot is
  // stepped over, not walked for each of its runs.
  const float level_lo = item.y - 0.35f, level_hi = item.y + 0.35f;
  auto it =
      std::partition_point(pairs_.begin(), pairs_.end(), [&](const auto& p) { return !(p.first >= lo); });
  for (; it != pairs_.end() && it->first <= hi; ++it) {
    if (it->first >= level_lo && it->first <= level_hi) {
      it = std::partition_point(it, pairs_.end(), [&](const auto& p) { return p.first <= level_hi; });
      if (it == pairs_.end() || !(it->first <= hi)) break;
    }
    const TextItem& r = *it->second;
    if (!(r.font_size >= 1.2f * item.font_size)) continue;
    const float d = std::fabs(item.y - r.y);
    if (!(d <= 0.8f * r.font_size && r.font_size >= min_size && d > 0.05f * r.font_size)) continue;
    const float tol = 0.6f * std::max(item.font_size, 4.0f);
    const float after = item.x - (r.x + r.width), before = r.x - (item.x + item.width);
    if ((after >= -tol && after <= tol) || (before >= -tol && before <= tol)) return true;
  }
  return false;
}

void recover_header_row(Table& table, const std::vector<TextItem>& prepared, float body_font_size) {
  if (table.rows.empty() || table.columns.empty()) return;
  const float top = table.rows.front();
  const std::size_t n = table.rows.size();
  const float pitch =
      n == 1 ? 30.0f : std::clamp(2 * (top - table.rows.back()) / static_cast<float>(n - 1), 10.0f, 40.0f);
  std::vector<std::size_t> cands;
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    const auto& it = prepared[i];
    if (!heur::crossed_by_rule(it) && it.font_size > 0.9f * body_font_size && top < it.y &&
        it.y <= top + pitch) {
      cands.push_back(i);
    }
  }
  if (cands.empty()) return;
  std::stable_sort(cands.begin(), cands.end(),
                   [&](std::size_t a, std::size_t b) { return total_less(prepared[b].y, prepared[a].y); });
  FirstNearGroups placer(5);
  std::size_t groups = 0;
  std::vector<std::pair<std::size_t, std::size_t>> member;  // (group, item)
  float last_y = 0;
  for (auto i : cands) {
    const std::size_t before = groups;
    const std::size_t g = placer.place(prepared[i].y, groups);
    if (groups > before) last_y = prepared[i].y;
    member.emplace_back(g, i);
  }
  const std::size_t last = groups - 1;
  const auto& cols = table.columns;
  float tol = 50;
  if (cols.size() > 1) {
    float smallest = std::numeric_limits<float>::infinity();
    for (std::size_t k = 1; k < cols.size(); ++k)
      smallest = std::min(smallest, std::fabs(cols[k] - cols[k - 1]));
    tol = std::clamp(0.5f * smallest, 25.0f, 50.0f);
  }
  std::vector<std::string> heads(cols.size());
  std::vector<std::size_t> placed;
  for (const auto& [g, i] : member) {
    if (g != last) continue;
    const auto& it = prepared[i];
    std::size_t best = 0;
    float dist = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const float d = std::fabs(it.x - cols[k]);
      if (d < dist) {
        dist = d;
        best = k;
      }
    }
    const auto t = trim(it.text);
    if (!(dist < tol) || t.empty()) continue;
    if (!heads[best].empty()) heads[best] += ' ';
    heads[best] += t;
    placed.push_back(i);
  }
  const auto filled = std::count_if(heads.begin(), heads.end(), [](const auto& s) { return !s.empty(); });
  if (placed.size() < 2 || filled < 2) return;
  table.rows.insert(table.rows.begin(), last_y);
  table.cells.insert(table.cells.begin(), std::move(heads));
  table.item_indices.insert(table.item_indices.end(), placed.begin(), placed.end());
}

void recover_label_column(Table& table, const std::vector<ItemRef>& candidates, Span y_range,
                          const UsedItems& used_items) {
  std::size_t filled = 0, numeric = 0;
  for (const auto& row : table.cells) {
    for (const auto& c : row) {
      if (trim(c).empty()) continue;
      ++filled;
      if (is_mostly_numeric(c)) ++numeric;
    }
  }
  if (filled == 0 || static_cast<float>(numeric) / static_cast<float>(filled) < 0.7f) return;
  if (table.columns.empty()) return;
  const float first = table.columns.front();
  const std::unordered_set<std::size_t> own(table.item_indices.begin(), table.item_indices.end());
  std::vector<std::vector<ItemRef>> labels(table.rows.size());
  std::size_t with = 0;
  float left = std::numeric_limits<float>::infinity();
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (const auto& ref : candidates) {
      const TextItem& it = *ref.second;
      if (used_items.contains(ref.first) || own.contains(ref.first)) continue;
      if (!(std::fabs(it.y - table.rows[r]) < 5) || !(it.x < first - 10)) continue;
      if (!(y_range.first <= it.y && it.y <= y_range.second)) continue;
      labels[r].push_back(ref);
    }
    std::stable_sort(labels[r].begin(), labels[r].end(),
                     [](const ItemRef& a, const ItemRef& b) { return total_less(a.second->x, b.second->x); });
    if (!labels[r].empty()) ++with;
    for (const auto& ref : labels[r]) left = std::min(left, ref.second->x);
  }
  if (with < 2 * table.rows.size() / 5 || with == 0) return;
  debug(kTarget, "recovering label column: {}/{} rows have labels to the left", with, table.rows.size());
  table.columns.insert(table.columns.begin(), left);
  for (std::size_t r = 0; r < table.rows.size() && r < table.cells.size(); ++r) {
    std::string text;
    const TextItem* prev = nullptr;
    for (const auto& ref : labels[r]) {
      heur::join_items_text(text, prev, *ref.second, ref.second->text);
      table.item_indices.push_back(ref.first);
    }
    table.cells[r].insert(table.cells[r].begin(), std::move(text));
  }
}

void small_font_pass(const PassInput& in, UsedItems& used_items, std::vector<Table>& out) {
  // Six points, and rows thirty apart, hold for text of nine points and more;
  // a page set (or included) smaller keeps their ratios to its body size.
  const float scale = in.body_font_size < 9.0f ? in.body_font_size / 10.0f : 1.0f;
  const float floor = 6 * scale, apart = 30 * scale, margin = 5 * scale;
  std::vector<ItemRef> candidates;
  for (std::size_t i = 0; i < in.items.size(); ++i) {
    const float s = in.items[i].font_size;
    if (in.eligible[i] && s >= floor && s <= 0.9f * in.body_font_size)
      candidates.emplace_back(i, &in.items[i]);
  }
  if (candidates.size() < 6) return;
  std::vector<float> ys;
  for (const auto& [i, it] : candidates) {
    if (!in.attached[i]) ys.push_back(it->y);
  }
  if (ys.empty()) return;
  std::stable_sort(ys.begin(), ys.end(), total_less);
  std::vector<Span> ranges;
  for (std::size_t a = 0; a < ys.size();) {
    std::size_t b = a + 1;
    while (b < ys.size() && !(ys[b] - ys[b - 1] > apart)) ++b;
    if (b - a >= 4) ranges.emplace_back(ys[a] - margin, ys[b - 1] + margin);
    a = b;
  }
  const auto set_aside = [&](std::size_t i) { return in.attached[i] != 0; };
  const ByY by_y(candidates);
  for (const auto& range : ranges) {
    const auto region = by_y.within(range.first, range.second);
    if (region.size() < 6) continue;
    auto table = detect_table_in_region(region, false, set_aside);
    if (!table) continue;
    if (!table->rows.empty() && !table->columns.empty())
      recover_header_row(*table, in.items, in.body_font_size);
    if (table->columns.size() >= 2 && table->columns.size() <= 3 && table->rows.size() >= 5) {
      recover_label_column(*table, candidates, range, used_items);
    }
    used_items.insert(table->item_indices.begin(), table->item_indices.end());
    out.push_back(std::move(*table));
  }
}

// A region that lines up poorly as a whole is searched for a well aligned
// stretch only up to this many rows; such a stretch scores at least this.
constexpr std::size_t kMaxRowsToTrim = 40;
constexpr double kTrimmedAlignment = 0.9;
constexpr std::size_t kMinTrimmedRows = 4;
// Two blocks whose second starts this share of the rows' width right of the
// first stand side by side, not as a table's columns.
constexpr float kSideBlockSpread = 0.4f;  // fraction of the rows' width

std::vector<StrictRegion> find_table_regions_strict(const std::vector<ItemRef>& column_items) {
  std::vector<Group> groups;
  FirstNearGroups placer(8);
  std::size_t count = 0;
  for (const auto& [i, it] : column_items) {
    const std::size_t g = placer.place(it->y, count);
    if (g == groups.size()) groups.push_back({it->y, {}});
    groups[g].starts.push_back(it->x);
    groups[g].ends.push_back(it->x + it->width);
    groups[g].size = std::max(groups[g].size, it->font_size);
  }
  std::vector<Group> qualifying, single;
  for (auto& g : groups) {
    std::vector<float> starts = cluster_starts(g.starts);
    float right = -std::numeric_limits<float>::infinity();
    for (float e : g.ends) right = std::max(right, e);
    if (starts.size() >= 2) {
      std::vector<float> raw_ends = g.ends;
      std::stable_sort(raw_ends.begin(), raw_ends.end(), total_less);
      qualifying.push_back(
          {g.y, std::move(starts), cluster_starts(g.ends), g.size, std::move(raw_ends), right});
    } else if (starts.size() == 1) {
      single.push_back({g.y, std::move(starts), {}, g.size, {}, right});
    }
  }
  std::stable_sort(single.begin(), single.end(),
                   [](const Group& a, const Group& b) { return total_less(b.y, a.y); });
  debug(kTarget, "find_table_regions_strict: {} row groups, {} qualifying (2+ X-clusters)", groups.size(),
        qualifying.size());
  std::vector<StrictRegion> out;
  if (qualifying.size() < 3) return out;
  std::stable_sort(qualifying.begin(), qualifying.end(),
                   [](const Group& a, const Group& b) { return total_less(a.y, b.y); });
  std::vector<float> gaps;
  for (std::size_t k = 1; k < qualifying.size(); ++k)
    gaps.push_back(std::fabs(qualifying[k].y - qualifying[k - 1].y));
  std::stable_sort(gaps.begin(), gaps.end(), total_less);
  const float median = gaps[gaps.size() / 2];
  const float threshold = 3 * median > 25 ? 3 * median : 25.0f;
  // The lowest line a row's cells wrap onto: rows of tall cells stand far
  // apart, but their wrapped lines bridge the gap to the next row.
  const auto wrapped_bottom = [&](const Group& row, float floor) {
    float bottom = row.y;
    auto it =
        std::partition_point(single.begin(), single.end(), [&](const Group& g) { return !(g.y < bottom); });
    for (; it != single.end() && it->y > floor; ++it) {
      if (!(bottom - it->y <= 1.5f * std::max(row.size, it->size))) break;
      if (!continues_cell(row, it->starts.front(), it->right, bottom - it->y < 0.8f * median)) break;
      bottom = it->y;
    }
    return bottom;
  };
  // Neighbours far apart that share no column start or end are a table and
  // the list or table next to it, even within the run threshold; so are
  // neighbours far apart where the lines above the gap stand closer than
  // half the rows' pitch (an address block over an invoice's item rows).
  // Not so for compact lines below the gap: prose with a wide gap here and
  // there over an aligned listing would leave the listing a table alone.
  const auto share_a_column = [](const Group& a, const Group& b) {
    // Both lists ascending: one walk finds a pair within `tol`.
    const auto near = [](const std::vector<float>& u, const std::vector<float>& v, float tol) {
      for (std::size_t i = 0, j = 0; i < u.size() && j < v.size();) {
        if (std::fabs(u[i] - v[j]) < tol) return true;
        if (total_less(u[i], v[j])) {
          ++i;
        } else {
          ++j;
        }
      }
      return false;
    };
    return near(a.starts, b.starts, 10) || near(a.raw_ends, b.raw_ends, 1.5f);
  };
  std::vector<std::vector<Group>> runs{{qualifying.front()}};
  for (std::size_t k = 1; k < qualifying.size(); ++k) {
    const float below = runs.back().back().y;
    const float reach = std::min(qualifying[k].y, wrapped_bottom(qualifying[k], below)) - below;
    const bool dense_above =
        k + 1 < qualifying.size() && qualifying[k + 1].y - qualifying[k].y < 0.5f * median;
    // Two blocks side by side far apart (two addresses), their lines closer
    // than the rows below them with more columns, stand apart too.
    const auto side_blocks = [&](const Group& g, const Group& rows) {
      return g.starts.size() == 2 && g.starts.size() < rows.starts.size() &&
             g.starts[1] - g.starts[0] >= kSideBlockSpread * (rows.right - g.starts[0]);
    };
    const bool narrower_above = k + 1 < qualifying.size() && runs.back().size() >= 3 &&
                                side_blocks(qualifying[k], runs.back().back()) &&
                                side_blocks(qualifying[k + 1], runs.back().back()) &&
                                qualifying[k + 1].y - qualifying[k].y < median;
    const bool apart = reach > 2 * median &&
                       (!share_a_column(qualifying[k], runs.back().back()) || dense_above || narrower_above);
    if (!apart && (qualifying[k].y - below <= threshold || reach <= threshold)) {
      runs.back().push_back(std::move(qualifying[k]));
    } else {
      runs.push_back({std::move(qualifying[k])});
    }
  }
  // Right-aligned number columns line up at their right edges.
  const auto score_of = [](std::span<const Group> rows) {
    return std::max(alignment_score(rows), alignment_score(rows, &Group::ends));
  };
  // Justified prose set word by word runs on into a table above or below
  // it: the longest stretch of four rows or more, each of three columns or
  // more, that lines up well is the table; [0, 0) where there is none.
  const auto aligned_stretch = [&](const std::vector<Group>& whole) {
    std::size_t from = 0, to = 0;
    if (whole.size() <= 3 || whole.size() > kMaxRowsToTrim) return std::pair{from, to};
    // Rows [a, few[a]) all hold three columns or more.
    std::vector<std::size_t> few(whole.size() + 1, whole.size());
    for (std::size_t a = whole.size(); a-- > 0;) few[a] = whole[a].starts.size() >= 3 ? few[a + 1] : a;
    for (std::size_t a = 0; a < whole.size(); ++a) {
      for (std::size_t b = a + std::max<std::size_t>(kMinTrimmedRows, to - from + 1); b <= few[a]; ++b) {
        if (score_of(std::span<const Group>(whole).subspan(a, b - a)) >= kTrimmedAlignment) {
          from = a;
          to = b;
        }
      }
    }
    return std::pair{from, to};
  };
  // The band of a run of rows, with the lines its cells wrap onto.
  const auto band_of = [&](std::span<const Group> run) {
    // The last row's cells may wrap onto lines of one piece each, set
    // line under line below it.
    float bottom = run.front().y;
    const float size = run.front().size;
    for (const auto& g : single) {
      if (!(g.y < bottom)) continue;
      if (!(bottom - g.y <= 1.5f * std::max(size, g.size))) break;
      // A first-column line is a wrapped label only where rows stand
      // further apart than lines: else it is a row of its own.
      if (!continues_cell(run.front(), g.starts.front(), g.right, bottom - g.y < 0.8f * median)) break;
      bottom = g.y;
    }
    // Headers set at the foot of their row may wrap upwards onto lines of
    // one piece each, closer to the header than rows stand apart.
    float top = run.back().y;
    const Group& head = run.back();
    for (auto it =
             std::partition_point(single.begin(), single.end(), [&](const Group& g) { return g.y > top; });
         it != single.begin();) {
      --it;
      if (!(it->y > top)) continue;
      if (!(it->y - top <= 1.5f * std::max(head.size, it->size)) || !(it->y - top < 0.85f * median)) break;
      if (!continues_cell(head, it->starts.front(), it->right, it->y - top < 0.8f * median)) break;
      top = it->y;
    }
    return YBand{bottom - 5, top + 5};
  };
  const auto part_of = [](const std::vector<Group>& whole, std::pair<std::size_t, std::size_t> range) {
    return std::span<const Group>(whole).subspan(range.first, range.second - range.first);
  };
  for (auto& whole : runs) {
    if (whole.size() < 3) continue;
    const double score = score_of(whole);
    debug(kTarget, "  candidate region: {} rows, avg alignment score={:.2f}", whole.size(), score);
    const auto stretch = aligned_stretch(whole);
    if (score >= 0.5) {
      const YBand band = band_of(whole);
      StrictRegion region{band.y0, band.y1, std::nullopt};
      if (stretch.second > 0 && stretch.second - stretch.first < whole.size())
        region.fallback = band_of(part_of(whole, stretch));
      out.push_back(region);
    } else if (stretch.second > 0) {
      debug(kTarget, "  trimmed to rows {}..{} of the region", stretch.first, stretch.second);
      const YBand band = band_of(part_of(whole, stretch));
      out.push_back({band.y0, band.y1, std::nullopt});
    }
  }
  return out;
}

namespace {

// The region's items below its highest line, set far enough above the next
// line to be no wrapped part of it; empty where there is no such line.
std::vector<ItemRef> without_top_line(const std::vector<ItemRef>& region) {
  float top = -std::numeric_limits<float>::infinity(), size = 0;
  for (const auto& [i, it] : region) {
    if (it->y > top) top = it->y, size = it->font_size;
  }
  std::vector<ItemRef> out;
  float next = -std::numeric_limits<float>::infinity();
  for (const auto& ref : region) {
    if (ref.second->y < top - 0.5f * size) {
      out.push_back(ref);
      next = std::max(next, ref.second->y);
    }
  }
  if (!(top - next >= 1.8f * size)) out.clear();
  return out;
}

// A table's header and total rows are often set a size or two up: a line
// of pieces set apart, all of one size and weight (a bold word among
// regular ones, a heading of one piece, is none). Nor is a line of italic
// pieces that are not bold: section titles side by side, one atop each
// column of a two-column page.
// The items of a page by baseline, so that a row's pieces are looked up in
// its band, and each row answered once: a row that the same pieces are
// stacked on many times costs no more than one.
struct RowsByBaseline {
  explicit RowsByBaseline(const std::vector<TextItem>& items) : items(items) {
    order.resize(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (items[a].page != items[b].page) return items[a].page < items[b].page;
      return total_less(items[a].y, items[b].y);
    });
  }
  // The items of `page` whose baseline is within 2 of `y`, in their order.
  std::vector<std::size_t> band(std::uint32_t page, float y) const {
    std::vector<std::size_t> out;
    if (!std::isfinite(y)) {
      return out;
    }
    auto lo =
        std::lower_bound(order.begin(), order.end(), std::pair{page, y - 2}, [&](std::size_t i, auto key) {
          if (items[i].page != key.first) return items[i].page < key.first;
          return total_less(items[i].y, key.second);
        });
    for (; lo != order.end() && items[*lo].page == page && items[*lo].y <= y + 2; ++lo) out.push_back(*lo);
    std::sort(out.begin(), out.end());
    return out;
  }
  const std::vector<TextItem>& items;
  std::vector<std::size_t> order;
  std::map<std::tuple<std::uint32_t, float, bool, float>, bool> answered;
};

bool is_row_a_size_up(RowsByBaseline& rows, std::size_t i, float base) {
  const std::vector<TextItem>& items = rows.items;
  const TextItem& it = items[i];
  if (!(it.font_size > 1.05f * base && it.font_size <= 1.4f * base)) return false;
  if (it.italic && !it.bold) return false;
  const auto key = std::tuple{it.page, it.y, it.bold, it.font_size};
  if (std::isfinite(it.y)) {
    if (const auto known = rows.answered.find(key); known != rows.answered.end()) return known->second;
  }
  const bool up = [&] {
    std::size_t pieces = 0;
    const TextItem* first = nullptr;
    for (const std::size_t k : rows.band(it.page, it.y)) {
      const TextItem& o = items[k];
      if (!(std::fabs(o.y - it.y) < 2) || trim(o.text).empty()) continue;
      if (o.bold != it.bold || !(std::fabs(o.font_size - it.font_size) < 0.5f)) return false;
      ++pieces;
      if (!first || o.x < first->x) first = &o;
    }
    // A section's number before its title is a heading.
    const auto number = trim(first ? first->text : std::string_view{});
    if (!number.empty() &&
        std::all_of(number.begin(), number.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
      return false;
    return pieces >= 2 && (it.bold || it.font_size <= 1.25f * base);
  }();
  if (std::isfinite(it.y)) rows.answered.emplace(key, up);
  return up;
}

}  // namespace

namespace {

std::vector<Table> body_font_tables(const PassInput& in, const std::vector<ItemRef>& candidates) {
  std::vector<Table> out;
  const float base = in.body_font_size;
  debug(kTarget, "body-font pass: {} candidates (base={:.1f}, range={:.1f}..{:.1f})", candidates.size(), base,
        0.85f * base, 1.05f * base);
  if (candidates.size() < 6) return out;
  std::vector<ItemRef> column_items;
  for (const auto& ref : candidates) {
    if (!in.attached[ref.first]) column_items.push_back(ref);
  }
  const auto regions =
      column_items.empty() ? std::vector<StrictRegion>{} : find_table_regions_strict(column_items);
  debug(kTarget, "body-font: {} strict regions found", regions.size());
  const auto set_aside = [&](std::size_t i) { return in.attached[i] != 0; };
  const ByY by_y(candidates);
  for (const auto& r : regions) {
    const auto region = by_y.within(r.y0, r.y1);
    debug(kTarget, "  region y={:.0f}..{:.0f}: {} items of {} candidates", r.y0, r.y1, region.size(),
          candidates.size());
    if (region.size() < 6) continue;
    auto table = detect_table_in_region(region, true, set_aside);
    // A line of one piece over the rows (a sheet's page header beside its
    // name far right) fails the every-row test of the whole region.
    if (auto below = without_top_line(region); !table && below.size() >= 6)
      table = detect_table_in_region(below, true, set_aside);
    // So may prose lines of a fair region: its well aligned stretch is
    // read in its place.
    if (!table && r.fallback) {
      const auto part = by_y.within(r.fallback->y0, r.fallback->y1);
      debug(kTarget, "  retried as its aligned stretch y={:.0f}..{:.0f}", r.fallback->y0, r.fallback->y1);
      if (part.size() >= 6) table = detect_table_in_region(part, true, set_aside);
    }
    if (table) out.push_back(std::move(*table));
  }
  return out;
}

// Whether `wide` holds every table of `plain` whole, in as many columns.
bool holds_whole(const std::vector<Table>& wide, const std::vector<Table>& plain) {
  return std::all_of(plain.begin(), plain.end(), [&](const Table& p) {
    return std::any_of(wide.begin(), wide.end(), [&](const Table& w) {
      const std::unordered_set<std::size_t> in_w(w.item_indices.begin(), w.item_indices.end());
      return w.columns.size() >= p.columns.size() &&
             std::all_of(p.item_indices.begin(), p.item_indices.end(),
                         [&](std::size_t i) { return in_w.contains(i); });
    });
  });
}

// Whether each table of `wide` is a table of `plain` with only lines a size
// up added, each of their pieces flush with a cell of that table (a header
// over its column, a total under its figures): a table found only once
// headings join (section titles over prose or code), or a heading laid
// across a table's columns, is none.
bool only_rows_up_added(const std::vector<Table>& wide, const std::vector<Table>& plain,
                        const std::vector<TextItem>& items, float base) {
  return std::all_of(wide.begin(), wide.end(), [&](const Table& w) {
    const std::unordered_set<std::size_t> in_w(w.item_indices.begin(), w.item_indices.end());
    std::unordered_set<std::size_t> held;
    std::vector<float> edges;
    for (const auto& p : plain) {
      if (!std::all_of(p.item_indices.begin(), p.item_indices.end(),
                       [&](std::size_t i) { return in_w.contains(i); }))
        continue;
      held.insert(p.item_indices.begin(), p.item_indices.end());
      for (std::size_t i : p.item_indices) {
        edges.push_back(items[i].x);
        edges.push_back(items[i].x + items[i].width);
      }
    }
    const auto flush = [&](float x, float tol) {
      return std::any_of(edges.begin(), edges.end(), [&](float e) { return std::fabs(e - x) <= tol; });
    };
    float top = -std::numeric_limits<float>::infinity(), bottom = std::numeric_limits<float>::infinity();
    for (std::size_t i : held) {
      top = std::fmax(top, items[i].y);
      bottom = std::fmin(bottom, items[i].y);
    }
    return !held.empty() && std::all_of(w.item_indices.begin(), w.item_indices.end(), [&](std::size_t i) {
      if (held.contains(i)) return true;
      const TextItem& it = items[i];
      if (!(it.y > top || it.y < bottom)) return false;  // a header above, a total below
      const float tol = 0.2f * it.font_size;
      return it.font_size > 1.05f * base && (flush(it.x, tol) || flush(it.x + it.width, tol));
    });
  });
}

// Total lines a size up right under a table's last row: their caption may
// straddle the columns left of the figure (a colspan cell set flush right),
// so they split the table's columns when read with it. Such a line joins as
// a row where its last piece is a figure flush with the table's right figure
// column and its other pieces lie left of that column; caption in the first
// cell, figure in the last.
void add_total_rows(Table& t, const std::vector<TextItem>& items, const std::vector<ItemRef>& up) {
  if (t.cells.empty() || t.cells.back().size() < 3 || t.item_indices.empty()) return;
  float right = -std::numeric_limits<float>::infinity(), bottom = std::numeric_limits<float>::infinity();
  for (std::size_t i : t.item_indices) {
    right = std::fmax(right, items[i].x + items[i].width);
    bottom = std::fmin(bottom, items[i].y);
  }
  float last_left = std::numeric_limits<float>::infinity();
  for (std::size_t i : t.item_indices) {
    if (std::fabs(items[i].x + items[i].width - right) <= 0.2f * items[i].font_size)
      last_left = std::fmin(last_left, items[i].x);
  }
  const std::uint32_t page = items[t.item_indices[0]].page;
  std::vector<std::vector<std::size_t>> lines;  // lines a size up under the rows
  for (const auto& [i, it] : up) {
    if (it->page != page || !(it->y < bottom)) continue;
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const auto& l) { return std::fabs(items[l[0]].y - it->y) < 2; });
    if (line == lines.end())
      lines.push_back({i});
    else
      line->push_back(i);
  }
  std::sort(lines.begin(), lines.end(),
            [&](const auto& a, const auto& b) { return items[a[0]].y > items[b[0]].y; });
  float above = bottom;
  for (auto& line : lines) {
    std::sort(line.begin(), line.end(),
              [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
    const TextItem& fig = items[line.back()];
    const auto text = trim(fig.text);
    const bool figure = std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                        std::all_of(text.begin(), text.end(), [](char c) {
                          return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-';
                        });
    const bool left_of_figures = std::all_of(line.begin(), line.end() - 1, [&](std::size_t i) {
      return items[i].x + items[i].width < last_left && !trim(items[i].text).empty();
    });
    if (line.size() < 2 || !figure || !left_of_figures || !(above - fig.y <= 2.5f * fig.font_size) ||
        !(std::fabs(fig.x + fig.width - right) <= 0.2f * fig.font_size))
      break;
    std::vector<const TextItem*> caption;
    for (auto k = line.begin(); k + 1 != line.end(); ++k) caption.push_back(&items[*k]);
    std::vector<std::string> row(t.cells.back().size());
    row.front() = join_cell_text(caption);
    row.back() = join_cell_text({&fig});
    t.cells.push_back(std::move(row));
    t.rows.push_back(fig.y);
    t.item_indices.insert(t.item_indices.end(), line.begin(), line.end());
    above = fig.y;
  }
}

}  // namespace

void body_font_pass(const PassInput& in, const UsedItems& used_items, std::vector<Table>& out) {
  const float base = in.body_font_size;
  std::vector<ItemRef> plain_items, wide_items;
  RowsByBaseline rows(in.items);
  for (std::size_t i = 0; i < in.items.size(); ++i) {
    const float s = in.items[i].font_size;
    if (used_items.contains(i) || !in.eligible[i] || !(s >= 0.85f * base && s >= 6)) continue;
    if (s <= 1.05f * base) {
      plain_items.emplace_back(i, &in.items[i]);
      wide_items.emplace_back(i, &in.items[i]);
    } else if (is_row_a_size_up(rows, i, base)) {
      wide_items.emplace_back(i, &in.items[i]);
    }
  }
  auto plain = body_font_tables(in, plain_items);
  if (wide_items.size() == plain_items.size()) {
    for (auto& t : plain) out.push_back(std::move(t));
    return;
  }
  // Rows a size up join a table only where they split none of its columns
  // (a wide caption across two of them).
  auto wide = body_font_tables(in, wide_items);
  if (holds_whole(wide, plain) && only_rows_up_added(wide, plain, in.items, base)) {
    for (auto& t : wide) out.push_back(std::move(t));
    return;
  }
  std::vector<ItemRef> up;
  for (const auto& ref : wide_items) {
    if (!(ref.second->font_size <= 1.05f * base)) up.push_back(ref);
  }
  for (auto& t : plain) {
    add_total_rows(t, in.items, up);
    out.push_back(std::move(t));
  }
}

}  // namespace pagesift::tables
