// Columns and rows of a region of aligned text, from positions alone.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "extractor/merge.h"
#include "tables/region_tables.h"

namespace pagesift::tables {
namespace {

using heur::total_less;

bool numeric_for_merging(std::string_view text) {
  const auto t = trim(text);
  bool digit = false;
  for (char c : t) {
    if (heur::is_digit(c)) {
      digit = true;
    } else if (c != '+' && c != ',' && c != '-' && c != '.' && c != '%') {
      return false;
    }
  }
  return digit;
}

float mean_of(const std::vector<float>& v) {
  float sum = 0;
  for (float x : v) sum += x;
  return sum / static_cast<float>(v.size());
}

// Items whose x lies within `t` of a centre, counted by bisection over the
// sorted x values; `numeric_prefix[i]` counts numeric texts among the first i.
struct XIndex {
  std::vector<float> xs;
  std::vector<std::size_t> numeric_prefix;

  std::pair<std::size_t, std::size_t> near(float c, float t) const {
    // |x - c| < t: x in (c - t, c + t); NaN centres count nothing.
    if (!(t > 0) || std::isnan(c)) return {0, 0};
    const auto lo = std::upper_bound(xs.begin(), xs.end(), c - t, total_less);
    const auto hi = std::lower_bound(xs.begin(), xs.end(), c + t, total_less);
    if (hi <= lo) return {0, 0};
    const auto a = static_cast<std::size_t>(lo - xs.begin()), b = static_cast<std::size_t>(hi - xs.begin());
    return {b - a, numeric_prefix[b] - numeric_prefix[a]};
  }
};

// Splits a cluster that holds two columns set closer than the clustering
// threshold: a right-aligned figure column just left of a left-aligned text
// column. In three rows or more a member ends before another starts on the
// same line; the later ones share one left edge, the earlier ones one right
// edge (drawn starting at different places) or one left edge (ending at
// different places, or before figures set flush right). Words of one cell
// after words of one width, a code listing's words and a list's numbers line
// up as well, and do not count.
void split_adjacent_columns(std::vector<std::vector<float>>& clusters, const std::vector<ItemRef>& items,
                            const std::vector<ItemRef>& drawn) {
  constexpr float kLinedUp = 1.5f;
  const auto rows = find_row_centres(items);
  std::vector<std::size_t> row_of(items.size());
  for (std::size_t k = 0; k < items.size(); ++k)
    row_of[k] = heur::nearest_index(rows, heur::baseline(*items[k].second), true);
  // Items by x, so that each cluster sweeps only its own members once.
  std::vector<std::size_t> by_x;
  by_x.reserve(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!std::isnan(items[k].second->x)) by_x.push_back(k);
  }
  std::stable_sort(by_x.begin(), by_x.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].second->x < items[b].second->x; });
  // Per row, the earlier member ending last as a scan in item order finds
  // it: the first member when its end is not a number, else the first of
  // those ending last.
  struct Before {
    std::size_t first = SIZE_MAX, best = SIZE_MAX;
  };
  std::vector<Before> before(rows.size() + 1);
  std::vector<std::size_t> touched, at_last(rows.size() + 1, SIZE_MAX), at_rows;
  const auto end_of = [&](std::size_t k) { return heur::right_edge(*items[k].second); };
  std::vector<std::vector<float>> out;
  for (auto& c : clusters) {
    const float lo = c.front(), hi = c.back();
    std::optional<float> cut;
    for (std::size_t r : touched) before[r] = Before{};
    touched.clear();
    std::optional<std::size_t> first_row;  // the lowest row holding an earlier member
    // Members of the cluster in x order: [b, a) lie at the current start, those before b before it.
    const auto from = std::lower_bound(by_x.begin(), by_x.end(), lo,
                                       [&](std::size_t k, float v) { return items[k].second->x < v; });
    const auto to = std::upper_bound(from, by_x.end(), hi,
                                     [&](float v, std::size_t k) { return v < items[k].second->x; });
    auto b = from, a = from;
    std::optional<float> previous;
    for (float start : c) {
      // The same start finds the same as before.
      if (previous && start == *previous) continue;
      previous = start;
      const auto is_before = [&](std::size_t k) {
        const float x = items[k].second->x;
        return x < start && !(std::fabs(x - start) <= kLinedUp);
      };
      for (; b != to && is_before(*b); ++b) {
        const std::size_t k = *b, r = row_of[k];
        Before& e = before[r];
        if (e.first == SIZE_MAX) touched.push_back(r);
        if (!first_row || r < *first_row) first_row = r;
        if (k < e.first) e.first = k;
        if (!std::isnan(end_of(k)) &&
            (e.best == SIZE_MAX || end_of(k) > end_of(e.best) || (end_of(k) == end_of(e.best) && k < e.best)))
          e.best = k;
      }
      if (a < b) a = b;
      while (a != to && std::fabs(items[*a].second->x - start) <= kLinedUp) ++a;
      if (!(start - lo > 2 * kLinedUp)) continue;
      // Per row: the last member starting at `start`.
      at_rows.clear();
      for (auto it = b; it != a; ++it) {
        const std::size_t k = *it, r = row_of[k];
        if (at_last[r] == SIZE_MAX) at_rows.push_back(r);
        if (at_last[r] == SIZE_MAX || k > at_last[r]) at_last[r] = k;
      }
      std::vector<float> ends, starts, later;
      bool crossed = false;
      for (std::size_t r : at_rows) {
        const Before& e = before[r];
        const std::size_t k = at_last[r];
        at_last[r] = SIZE_MAX;
        if (e.first == SIZE_MAX) continue;
        const std::size_t chosen = std::isnan(end_of(e.first)) || e.best == SIZE_MAX ? e.first : e.best;
        const TextItem& bi = *items[chosen].second;
        if (bi.monospace == 1 || extractor::is_enumerator(bi.text)) continue;
        if (heur::right_edge(bi) > start + 0.5f) crossed = true;
        ends.push_back(heur::right_edge(bi));
        starts.push_back(drawn[chosen].second->x);
        later.push_back(drawn[k].second->x);
      }
      if (crossed || ends.size() < 3) continue;
      const auto spread = [](const std::vector<float>& v) {
        const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
        return *mx - *mn;
      };
      // Earlier members of one width may be words of the later ones' cells.
      const Before& lowest = before[*first_row];
      const std::size_t shown =
          std::isnan(end_of(lowest.first)) || lowest.best == SIZE_MAX ? lowest.first : lowest.best;
      const float varied = 0.3f * items[shown].second->font_size;
      if ((spread(ends) <= kLinedUp && spread(starts) >= varied) ||
          (spread(starts) <= kLinedUp && (spread(ends) >= varied || spread(later) >= varied))) {
        cut = start;
        break;
      }
    }
    if (!cut) {
      out.push_back(std::move(c));
      continue;
    }
    std::vector<float> left, right;
    for (float x : c) (x < *cut - kLinedUp ? left : right).push_back(x);
    out.push_back(std::move(left));
    out.push_back(std::move(right));
  }
  clusters = std::move(out);
}

// Drops a cluster each of whose members starts a word space after one label
// of the cluster on its left, set the same on every row ("default:" before
// the value it introduces): the two read as one cell, and the table places
// the words after in it.
void drop_word_continuations(std::vector<std::vector<float>>& clusters, const std::vector<ItemRef>& items,
                             std::vector<float>& dropped) {
  constexpr float kLinedUp = 1.5f;
  const auto is_label = [](const ItemRef& r) {
    const auto t = trim(r.second->text);
    return t.size() >= 2 && t.back() == ':';
  };
  if (clusters.size() < 2 || std::none_of(items.begin(), items.end(), is_label)) return;
  const auto rows = find_row_centres(items);
  std::vector<std::size_t> row_of(items.size());
  for (std::size_t k = 0; k < items.size(); ++k)
    row_of[k] = heur::nearest_index(rows, heur::baseline(*items[k].second), true);
  for (std::size_t j = 1; j < clusters.size();) {
    const auto& left = clusters[j - 1];
    const auto& here = clusters[j];
    std::map<std::size_t, const TextItem*> before;  // per row: the left member ending last
    for (std::size_t k = 0; k < items.size(); ++k) {
      const TextItem& it = *items[k].second;
      if (it.x < left.front() || it.x > left.back()) continue;
      auto& b = before[row_of[k]];
      if (b == nullptr || heur::right_edge(it) > heur::right_edge(*b)) b = &it;
    }
    std::size_t members = 0;
    std::set<std::size_t> member_rows;
    std::optional<std::string_view> word;
    bool joined = true;
    float lo_x = std::numeric_limits<float>::infinity(), hi_x = -lo_x, lo_r = lo_x, hi_r = -lo_x;
    for (std::size_t k = 0; k < items.size() && joined; ++k) {
      const TextItem& it = *items[k].second;
      if (it.x < here.front() || it.x > here.back()) continue;
      ++members;
      const auto b = before.find(row_of[k]);
      const float size = std::max(it.font_size, 1.0f);
      const float gap = b == before.end() ? -1.0f : it.x - heur::right_edge(*b->second);
      const std::string_view label = b == before.end() ? std::string_view{} : trim(b->second->text);
      // A code listing's words are spaced alike and stay as they are.
      if (!(gap > 0.1f * size && gap <= 0.7f * size) || label.size() < 2 || label.back() != ':' ||
          it.monospace == 1 || b->second->monospace == 1 || !member_rows.insert(row_of[k]).second ||
          (word && *word != label)) {
        joined = false;
        break;
      }
      word = label;
      lo_x = std::min(lo_x, b->second->x);
      hi_x = std::max(hi_x, b->second->x);
      lo_r = std::min(lo_r, heur::right_edge(*b->second));
      hi_r = std::max(hi_r, heur::right_edge(*b->second));
    }
    if (joined && members >= 3 && hi_x - lo_x <= kLinedUp && hi_r - lo_r <= kLinedUp) {
      dropped.insert(dropped.end(), here.begin(), here.end());
      clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(j));
    } else {
      ++j;
    }
  }
}

}  // namespace

ColumnBoundaries find_column_boundaries(const std::vector<ItemRef>& items,
                                        const std::vector<ItemRef>* drawn) {
  ColumnBoundaries out;
  const std::size_t n = items.size();
  if (n == 0) return out;
  std::vector<std::pair<float, bool>> pos;
  pos.reserve(n);
  for (const auto& [i, it] : items) pos.emplace_back(it->x, numeric_for_merging(it->text));
  std::stable_sort(pos.begin(), pos.end(),
                   [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
  XIndex index;
  index.numeric_prefix.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    index.xs.push_back(pos[i].first);
    index.numeric_prefix[i + 1] = index.numeric_prefix[i] + (pos[i].second ? 1 : 0);
  }
  const auto& xs = index.xs;

  const float s = n == 1 ? 60.0f : (xs[n - 1] - xs[0]) / static_cast<float>(n - 1);
  const float base = std::clamp(std::isnan(s) ? 50.0f : s, 25.0f, 50.0f);
  std::vector<float> gaps;
  for (std::size_t i = 1; i < n; ++i) {
    const float d = xs[i] - xs[i - 1];
    if (d > 0.1f) gaps.push_back(d);
  }
  float t = base;
  bool chain = false;
  if (gaps.size() >= 3) {
    std::stable_sort(gaps.begin(), gaps.end(), total_less);
    const std::size_t len = gaps.size();
    const std::size_t m = std::min<std::size_t>(3, len / 2);
    float best = 0;
    bool won = false;
    std::size_t k = len / 2;
    for (std::size_t c = 1; c < len; ++c) {
      if (c < m || len - c < m) continue;
      const float jump = gaps[c] - gaps[c - 1];
      if (jump > best) {
        best = jump;
        k = c - 1;
        won = true;
      }
    }
    if (!won) k = len / 2;
    const float mid = (gaps[k] + gaps[std::min(k + 1, len - 1)]) * 0.5f;
    if (mid < 15 && best > 2 && n >= 501) {
      t = std::max(mid, 8.0f);
      chain = true;
    } else if (best > 10 && base > mid) {
      t = std::max(mid, 8.0f);
    }
  }

  std::vector<std::vector<float>> clusters;
  std::vector<float> sums;
  for (float x : xs) {
    if (!clusters.empty()) {
      const auto& c = clusters.back();
      const float r = chain ? c.back() : sums.back() / static_cast<float>(c.size());
      if (!(x - r > t)) {
        clusters.back().push_back(x);
        sums.back() += x;
        continue;
      }
    }
    clusters.push_back({x});
    sums.push_back(x);
  }
  split_adjacent_columns(clusters, items, drawn && drawn->size() == n ? *drawn : items);
  drop_word_continuations(clusters, items, out.continuations);
  const std::size_t merged_from = clusters.size();

  if (clusters.size() > 2) {
    bool merged = true;
    // Every merge removes a cluster, so the passes end.
    while (merged) {
      merged = false;
      std::size_t i = 0;
      while (i + 1 < clusters.size()) {
        const float ci = mean_of(clusters[i]), cj = mean_of(clusters[i + 1]);
        const auto [count_i, num_i] = index.near(ci, t);
        const auto [count_j, num_j] = index.near(cj, t);
        const float ri = count_i ? static_cast<float>(num_i) / static_cast<float>(count_i) : 0.0f;
        const float rj = count_j ? static_cast<float>(num_j) / static_cast<float>(count_j) : 0.0f;
        const float dist = std::fabs(cj - ci);
        const bool i_larger = count_i >= count_j;
        const std::size_t larger = i_larger ? count_i : count_j, smaller = i_larger ? count_j : count_i;
        const float ratio = i_larger ? ri : rj;
        if (dist <= 1.5f * t && ratio > 0.5f && smaller <= 5 && smaller <= larger / 2) {
          heur::debug(
              heur::kGridTarget,
              "  merging column clusters: center {:.1f} ({} items, {:.0f}% numeric) + {:.1f} ({} items, "
              "{:.0f}% numeric), dist={:.1f}",
              ci, count_i, 100 * ri, cj, count_j, 100 * rj, dist);
          clusters[i].insert(clusters[i].end(), clusters[i + 1].begin(), clusters[i + 1].end());
          clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(i + 1));
          merged = true;
        } else {
          ++i;
        }
      }
    }
  }

  const std::size_t k = std::max<std::size_t>(1, clusters.size());
  const std::size_t q = n / k / 4;
  const std::size_t min_support = q >= 3 ? q : 2;
  for (const auto& c : clusters) {
    const float centre = mean_of(c);
    if (index.near(centre, t).first >= min_support) out.centres.push_back(centre);
  }
  out.threshold = t;
  heur::debug(heur::kGridTarget,
              "  find_column_boundaries: {} columns (merged from {}), threshold={:.1f}, {} items",
              out.centres.size(), merged_from, t, n);
  return out;
}

std::vector<float> find_row_centres(const std::vector<ItemRef>& items) {
  std::vector<float> out;
  if (items.empty()) return out;
  std::vector<float> ys, sizes;
  for (const auto& [i, it] : items) {
    ys.push_back(it->y);
    sizes.push_back(it->font_size);
  }
  std::stable_sort(ys.begin(), ys.end(), [](float a, float b) { return total_less(b, a); });
  std::stable_sort(sizes.begin(), sizes.end(), total_less);
  const float tol = std::max(0.8f * sizes[sizes.size() / 2], 4.0f);
  float sum = 0;
  std::size_t count = 0;
  for (float y : ys) {
    if (count > 0 && sum / static_cast<float>(count) - y >= tol) {
      out.push_back(sum / static_cast<float>(count));
      sum = 0;
      count = 0;
    }
    sum += y;
    ++count;
  }
  out.push_back(sum / static_cast<float>(count));
  return out;
}

}  // namespace pagesift::tables
