/*
 * Groups rectangles by sorting them into square buckets, testing pairs that share a bucket and
 * joining touching ones in a union-find forest. Rectangles that would fill too many buckets are
 * set aside as large, then tested against the ordinary ones and, through separate indices, against
 * each other. All passes share one forest, so a join made early affects the size checks of the
 * later ones. Since those checks and the test caps can cut work short, the order of visits can
 * change the result, and the buckets are therefore visited in sorted order.
 */
#include "tables/rect_clusters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace pagesift::tables {
namespace {

// Both rectangles of a pair grow by this much on each side, so a gap of up to 6 still counts as
// touching.
constexpr float kGrow = 3.0f;
// The largest difference between the last and first bucket index for an ordinary rectangle, which
// limits it to 65 by 65 bucket entries.
constexpr std::int32_t kSpan = 64;

std::int32_t bucket(float v, float factor) {
  // Floor keeps negative positions in their own buckets: with a factor of 1/64, -1 goes to bucket
  // -1 and 130 to bucket 2. The clamp comes before the cast because converting an out-of-range
  // float to an integer is undefined.
  const float f = std::floor(v * factor);
  if (std::isnan(f)) return 0;
  return static_cast<std::int32_t>(std::clamp(f, -1000000.0f, 1000000.0f));
}

std::int64_t sat_diff(std::int32_t a, std::int32_t b) { return static_cast<std::int64_t>(a) - b; }

// Tests for separation and negates the result. A right edge at 100 and a left edge at 106 grow to
// 103 and 103 and touch; a left edge at 107 does not. Comparisons with NaN are false, so a NaN
// coordinate never separates a pair.
bool touch(const CellRect& a, const CellRect& b) {
  return !(b.y - kGrow > a.y + a.height + kGrow || b.x - kGrow > a.x + a.width + kGrow ||
           a.x - kGrow > b.x + b.width + kGrow || a.y - kGrow > b.y + b.height + kGrow);
}

struct Span {
  std::int32_t x0, x1, y0, y1;
};

// Uses the same growth as touch(), so two ordinary rectangles that touch share at least one
// bucket. The minimum and maximum put the ends in order when a width or height is negative.
Span grown_span(const CellRect& r, float factor) {
  const float ax = r.x - kGrow, bx = r.x + r.width + kGrow;
  const float ay = r.y - kGrow, by = r.y + r.height + kGrow;
  return {bucket(std::fmin(ax, bx), factor), bucket(std::fmax(ax, bx), factor),
          bucket(std::fmin(ay, by), factor), bucket(std::fmax(ay, by), factor)};
}

// Union by rank with path compression. An entry of size_ is current only at a root, so sizes must
// be read through size().
class Forest {
 public:
  explicit Forest(std::size_t n) : parent_(n), rank_(n, 0), size_(n, 1) {
    for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
  }
  std::size_t find(std::size_t a) {
    std::size_t root = a;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[a] != root) {
      const std::size_t next = parent_[a];
      parent_[a] = root;
      a = next;
    }
    return root;
  }
  void unite(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (rank_[a] < rank_[b]) {
      parent_[a] = b;
      size_[b] += size_[a];
    } else if (rank_[a] > rank_[b]) {
      parent_[b] = a;
      size_[a] += size_[b];
    } else {
      parent_[b] = a;
      size_[a] += size_[b];
      ++rank_[a];
    }
  }
  std::size_t size(std::size_t a) { return size_[find(a)]; }

 private:
  std::vector<std::size_t> parent_;
  std::vector<std::uint32_t> rank_;
  std::vector<std::size_t> size_;
};

struct Clusterer {
  const std::vector<CellRect>& rects;
  Forest forest;

  // The cap is checked before a join, not after it, so two clusters of 1999 can still become one
  // of 3998.
  bool open(std::size_t i) { return forest.size(i) < kMaxClusterSize; }

  void capped_pairs(const std::vector<std::size_t>& list) {
    // The budget covers the whole list, not each rectangle. A list of 181 has 16290 pairs and is
    // tested in full; one of 182 has 16471 and can run out.
    std::size_t tests = 0;
    for (std::size_t a = 0; a < list.size(); ++a) {
      const std::size_t i = list[a];
      if (!open(i)) continue;
      for (std::size_t b = a + 1; b < list.size(); ++b) {
        const std::size_t j = list[b];
        if (!open(j)) continue;
        if (tests == kMaxPairTests) return;
        ++tests;
        if (touch(rects[i], rects[j])) forest.unite(i, j);
        // The join may just have filled the cluster of i, which ends its turn while the remaining
        // entries still get theirs.
        if (!open(i)) break;
      }
    }
  }

  // One rectangle against the listed ones, each once, within the caps.
  void query(std::size_t i, const std::vector<const std::vector<std::size_t>*>& lists) {
    std::unordered_set<std::size_t> seen;
    std::size_t tests = 0;
    for (const auto* list : lists) {
      for (std::size_t j : *list) {
        if (j == i || !seen.insert(j).second) continue;
        if (!open(i)) return;
        if (!open(j)) continue;
        if (tests == kMaxPairTests) return;
        ++tests;
        if (touch(rects[i], rects[j])) forest.unite(i, j);
      }
    }
  }
};

std::int64_t fine_key(std::int32_t bx, std::int32_t by) {
  // The cast to unsigned stops a negative y from spreading sign bits over the x half.
  return (static_cast<std::int64_t>(bx) << 32) | static_cast<std::uint32_t>(by);
}

// Lists of an ordered index whose keys lie in [lo, hi].
std::vector<const std::vector<std::size_t>*> lists_in(
    const std::map<std::int32_t, std::vector<std::size_t>>& index, std::int32_t lo, std::int32_t hi) {
  std::vector<const std::vector<std::size_t>*> out;
  for (auto it = index.lower_bound(lo); it != index.end() && it->first <= hi; ++it)
    out.push_back(&it->second);
  return out;
}

}  // namespace

std::vector<std::vector<std::size_t>> build_rect_grid(const std::vector<CellRect>& rects,
                                                      std::size_t min_size) {
  const std::size_t n = rects.size();
  if (n == 0) return {};
  Clusterer c{rects, Forest(n)};
  // Fine buckets are 64 points wide and coarse ones 4096, so a rectangle counts as large once it
  // spans more than 64 fine buckets on an axis.
  constexpr float kFine = 0.015625f;
  constexpr float kCoarse = 0.000244140625f;

  std::unordered_map<std::int64_t, std::vector<std::size_t>> fine;
  std::vector<std::size_t> large;
  std::vector<Span> spans(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Span s = grown_span(rects[i], kFine);
    spans[i] = s;
    if (sat_diff(s.x1, s.x0) > kSpan || sat_diff(s.y1, s.y0) > kSpan) {
      large.push_back(i);
      continue;
    }
    for (std::int32_t bx = s.x0; bx <= s.x1; ++bx) {
      for (std::int32_t by = s.y0; by <= s.y1; ++by) fine[fine_key(bx, by)].push_back(i);
    }
  }

  std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // (x, y)
  keys.reserve(fine.size());
  for (const auto& [k, list] : fine) {
    keys.emplace_back(static_cast<std::int32_t>(k >> 32),
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(k)));
  }
  // The hash map has no fixed iteration order. Sorting the keys makes the capped work, and so the
  // clusters, repeatable.
  std::sort(keys.begin(), keys.end());
  for (const auto& [bx, by] : keys) c.capped_pairs(fine.at(fine_key(bx, by)));

  // Large rectangles against the ordinary ones in the buckets they cover.
  if (!large.empty() && !keys.empty()) {
    auto by_y = keys;
    std::sort(by_y.begin(), by_y.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    for (std::size_t i : large) {
      if (!c.open(i)) continue;
      const Span s = spans[i];
      std::size_t tests = 0;
      for (const auto& [bx, by] : by_y) {
        if (by < s.y0 || by > s.y1 || bx < s.x0 || bx > s.x1) continue;
        for (std::size_t j : fine.at(fine_key(bx, by))) {
          if (!c.open(i) || tests == kMaxPairTests) break;
          if (!c.open(j)) continue;
          // A rectangle listed in several buckets is tested and counted once for each of them,
          // unlike in query().
          ++tests;
          if (touch(rects[i], rects[j])) c.forest.unite(i, j);
        }
        // The break inside the inner loop leaves only one bucket, so the same condition is checked
        // again to end the scan.
        if (!c.open(i) || tests == kMaxPairTests) break;
      }
    }
  }

  // Large against large, through indices along the axis each one is narrow in.
  std::map<std::int32_t, std::vector<std::size_t>> wide, tall, huge;
  std::vector<std::size_t> wide_list, huge_list;
  for (std::size_t i : large) {
    const Span s = spans[i];
    const bool across = sat_diff(s.x1, s.x0) > kSpan;
    const bool up = sat_diff(s.y1, s.y0) > kSpan;
    if (across && !up) {
      wide_list.push_back(i);
      for (std::int32_t by = s.y0; by <= s.y1; ++by) wide[by].push_back(i);
    } else if (!across && up) {
      for (std::int32_t bx = s.x0; bx <= s.x1; ++bx) tall[bx].push_back(i);
    } else {
      huge_list.push_back(i);
      const Span cs = grown_span(rects[i], kCoarse);
      if (sat_diff(cs.y1, cs.y0) > kSpan) {
        // Rectangles too tall even for coarse buckets share one key, which lies outside the
        // clamped range of bucket() and so cannot collide with a real one.
        huge[INT32_MIN].push_back(i);
      } else {
        for (std::int32_t by = cs.y0; by <= cs.y1; ++by) huge[by].push_back(i);
      }
    }
  }
  for (const auto* index : {&tall, &wide, &huge}) {
    for (const auto& [k, list] : *index) c.capped_pairs(list);
  }
  const auto w = wide_list.size(), h = huge_list.size();
  // An upper bound on the tests between different kinds of large rectangles. With n = 1000, w = 3
  // and h = 2 it is 995 * 5 + 6 = 4981, so the pass runs. Above the cap the whole pass is skipped.
  const auto estimate = (n - w - h) * (w + h) + h * w;
  if (!large.empty() && estimate <= kMaxPairTests) {
    for (const auto* group : {&wide_list, &huge_list}) {
      for (std::size_t i : *group) c.query(i, lists_in(tall, spans[i].x0, spans[i].x1));
    }
    for (std::size_t i : huge_list) c.query(i, lists_in(wide, spans[i].y0, spans[i].y1));
  }

  std::vector<std::vector<std::size_t>> by_root(n);
  // Indices are added in rising order, which keeps each cluster ascending.
  for (std::size_t i = 0; i < n; ++i) by_root[c.forest.find(i)].push_back(i);
  std::vector<std::vector<std::size_t>> out;
  for (auto& list : by_root) {
    // Slots of indices that are not roots stay empty; the second test keeps them out when min_size
    // is 0.
    if (list.size() >= min_size && !list.empty()) out.push_back(std::move(list));
  }
  return out;
}

}  // namespace pagesift::tables
