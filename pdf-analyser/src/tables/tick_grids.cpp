/*
 * Finds, page by page, the boxes where at least 27 aligned vertical rules are crossed by
 * horizontal ones at three or more heights. detect_line_table_regions groups text and shapes by
 * page and passes the lines to tick_grid_boxes, which splits them by direction, takes raw boxes
 * from raw_tick_grids, drops overlapping ones and swaps each for a drawn frame or a widened box. A
 * tick grid then stays only if it spans the gutter that table_region_bounds finds in the text
 * outside it. Boxes from chart_cluster_boxes enter the same list without that test.
 */
#include "tables/tick_grids.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "markdown/writer.h"
#include "tables/grid.h"

namespace pagesift::tables {
namespace {

// Saturated at 32 bits and held in 64, so a neighbouring key never overflows.
std::int64_t bucket_key(float v) { return ostrel::base::saturating_cast<std::int32_t>(std::round(v / 6.0f)); }

float area(const Box& b) { return std::fabs(b.x1 - b.x0) * std::fabs(b.y1 - b.y0); }

float intersection(const Box& a, const Box& b) {
  const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > 0 && h > 0 ? w * h : 0.0f;
}

float overlap(float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0); }

// Beside: heights overlapping by half the smaller and a gap of at most half
// the smaller width; above or below: the same with the axes swapped.
bool adjoins(const Box& a, const Box& b) {
  // Sizes are signed here, so corners must be in order. A negative gap means overlap and passes.
  // Two boxes 100 wide and 80 high are beside each other with 40 of shared height and 50 between
  // them.
  const float wa = a.x1 - a.x0, wb = b.x1 - b.x0, ha = a.y1 - a.y0, hb = b.y1 - b.y0;
  const float mw = std::min(wa, wb), mh = std::min(ha, hb);
  const float x_gap = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
  const float y_gap = std::max(a.y0, b.y0) - std::min(a.y1, b.y1);
  const bool beside = overlap(a.y0, a.y1, b.y0, b.y1) >= 0.5f * mh && x_gap <= 0.5f * mw;
  const bool stacked = overlap(a.x0, a.x1, b.x0, b.x1) >= 0.5f * mw && y_gap <= 0.5f * mh;
  return beside || stacked;
}

// Groups vertical rules whose ends match, clusters their x positions into ticks, and looks along
// each horizontal rule for a long run of ticks. Neighbouring buckets can gather the same rules, so
// near-identical boxes may come out; the caller drops those.
std::vector<Box> raw_tick_grids(const std::vector<RuleSegment>& v, std::vector<RuleSegment> h) {
  // Horizontal rules by height, so each band reads only the rules that cross it.
  std::erase_if(h, [](const RuleSegment& r) { return std::isnan(r.pos); });
  // The sort and the lower_bound further down need a consistent order, which a NaN position would
  // break, so those rules go first.
  std::stable_sort(h.begin(), h.end(),
                   [](const RuleSegment& a, const RuleSegment& b) { return a.pos < b.pos; });
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> buckets;
  for (std::size_t i = 0; i < v.size(); ++i)
    buckets[{bucket_key(v[i].start), bucket_key(v[i].end)}].push_back(i);
  std::vector<Box> out;
  for (const auto& [key, members] : buckets) {
    float ms = 0, me = 0;
    for (auto i : members) {
      ms += v[i].start;
      me += v[i].end;
    }
    ms /= static_cast<float>(members.size());
    me /= static_cast<float>(members.size());
    std::vector<std::size_t> gathered;
    // Rounding can part nearly equal rules: starts of 8.9 and 9.1 get keys 1 and 2. The
    // neighbouring buckets are therefore read too, and the distance to this bucket's mean decides.
    for (std::int64_t a = -1; a <= 1; ++a) {
      for (std::int64_t b = -1; b <= 1; ++b) {
        const auto near = buckets.find({key.first + a, key.second + b});
        if (near == buckets.end()) continue;
        for (auto i : near->second) {
          if (std::fabs(v[i].start - ms) <= 6 && std::fabs(v[i].end - me) <= 6) gathered.push_back(i);
        }
      }
    }
    std::vector<float> xs;
    float lo = 0, hi = 0;
    for (auto i : gathered) {
      xs.push_back(v[i].pos);
      lo += v[i].start;
      hi += v[i].end;
    }
    // Ticks are counted by clustered position, so a rule drawn twice at one x cannot help to make
    // up the 27. The result must ascend, because it is binary searched below.
    const auto X = cluster_positions(xs, 3.0f);
    if (X.size() < 27) continue;
    lo /= static_cast<float>(gathered.size());
    hi /= static_cast<float>(gathered.size());
    if (!(hi - lo >= 60)) continue;
    std::map<std::pair<std::size_t, std::size_t>, std::vector<float>> recorded;
    const auto from =
        std::lower_bound(h.begin(), h.end(), lo - 6, [](const RuleSegment& r, float y) { return r.pos < y; });
    for (auto line_it = from; line_it != h.end() && line_it->pos <= hi + 6; ++line_it) {
      const auto& line = *line_it;
      const auto s =
          static_cast<std::size_t>(std::lower_bound(X.begin(), X.end(), line.start - 6) - X.begin());
      const auto e = static_cast<std::size_t>(std::upper_bound(X.begin(), X.end(), line.end + 6) - X.begin());
      // The ticks under this rule are [s, e), with 6 of slack at each end. Adding to s avoids an
      // unsigned wrap when s lies past e.
      if (e < s + 27) continue;
      const std::size_t n = e - s;
      std::vector<float> gaps;
      for (std::size_t k = s; k + 1 < e; ++k) gaps.push_back(X[k + 1] - X[k]);
      std::vector<float> sorted = gaps;
      std::sort(sorted.begin(), sorted.end());
      // The lower quartile stands for the usual tick spacing, since a few wide gaps hardly move
      // it. With 27 ticks there are 26 gaps, and the index is 26 / 4 = 6.
      const float q = sorted[(n - 1) / 4];
      bool any = false;
      std::size_t first = s;
      // A spacing of 5 gives a cut of 15; a spacing of 3 gives the floor of 12. Wider gaps end a
      // run, so two grids under one long rule are recorded apart.
      const float cut = std::max(3 * q, 12.0f);
      for (std::size_t k = s; k < e; ++k) {
        const bool end_of_run = k + 1 == e || X[k + 1] - X[k] > cut;
        if (!end_of_run) continue;
        if (k + 1 - first >= 27 && X[k] - X[first] >= 120) {
          // The key is the exact pair of tick indices, so horizontal rules support the same box
          // only when they cover the same run.
          recorded[{first, k + 1}].push_back(line.pos);
          any = true;
        }
        first = k + 1;
      }
      if (any) continue;
      // No single run was long enough, but the whole span may still pass with one or two wide gaps
      // if it is nearly regular: 27 ticks spaced 5 apart may stretch to 1.35 * 5 * 26 = 175.5.
      const float span = X[e - 1] - X[s];
      const float wide = std::max(1.5f * q, 6.0f);
      const auto wide_gaps = static_cast<std::size_t>(
          std::count_if(gaps.begin(), gaps.end(), [&](float g) { return g > wide; }));
      if (span >= 120 && span <= 1.35f * q * static_cast<float>(n - 1) && wide_gaps < 3)
        recorded[{s, e}].push_back(line.pos);
    }
    for (const auto& [k, positions] : recorded) {
      // Heights are clustered so that a doubled rule counts once. The second index is one past the
      // last tick, hence the - 1.
      if (cluster_positions(positions, 3.0f).size() > 2) out.push_back({X[k.first], lo, X[k.second - 1], hi});
    }
  }
  return out;
}

}  // namespace

// Tests one page rectangle R as the frame of region h. R may hold up to four kept regions, and
// those other than h must adjoin it, so a frame around scattered grids is refused. Edge tests
// allow 6 of slack.
std::optional<std::pair<Box, float>> enclosing_frame_rect(const Box& R, const Box& h,
                                                          const std::vector<Box>& kept) {
  std::vector<const Box*> inside;
  for (const auto& r : kept) {
    if (r.x0 + 6 >= R.x0 && r.x1 - 6 <= R.x1 && r.y1 - 6 <= R.y1 && R.y0 <= r.y0 + 6) inside.push_back(&r);
  }
  if (inside.empty() || inside.size() > 4) return std::nullopt;
  Box U = *inside.front();
  for (const Box* r : inside) {
    // Exact float comparison works because the caller takes h straight out of kept.
    const bool same = r->x0 == h.x0 && r->y0 == h.y0 && r->x1 == h.x1 && r->y1 == h.y1;
    if (!same && !adjoins(*r, h)) return std::nullopt;
    U = {std::min(U.x0, r->x0), std::min(U.y0, r->y0), std::max(U.x1, r->x1), std::max(U.y1, r->y1)};
  }
  const bool encloses = R.x0 <= h.x0 + 6 && R.x1 >= h.x1 - 6 && R.y0 <= h.y0 + 6 && R.y1 >= h.y1 - 6;
  // The limits are relative to the union of the regions inside: if that is 200 by 50, the frame
  // may be up to 400 wide and 200 high.
  if (!encloses || R.x1 - R.x0 > 2 * (U.x1 - U.x0) || R.y1 - R.y0 > 4 * (U.y1 - U.y0)) return std::nullopt;
  if (R.x0 < 5 && R.y0 < 5) return std::nullopt;  // a page-sized frame at the origin
  return std::pair{R, area(R)};
}

std::vector<Box> tick_grid_boxes(const std::vector<CellRect>& rects, const std::vector<SegmentLine>& lines,
                                 std::uint32_t page) {
  std::vector<RuleSegment> v, h;
  for (const auto& l : lines) {
    if (l.page != page) continue;
    const float dx = std::fabs(l.x1 - l.x0), dy = std::fabs(l.y1 - l.y0);
    if (!(std::sqrt(dx * dx + dy * dy) >= 40)) continue;
    // A slope of up to 0.035, about 2 degrees, still counts as upright: a rule 100 high may lean
    // by 3.5.
    if (dy > 0.01f && dx / dy <= 0.035f) {
      v.push_back({(l.x0 + l.x1) / 2, std::min(l.y0, l.y1), std::max(l.y0, l.y1)});
    } else if (dx > 0.01f && dy / dx <= 0.035f) {
      h.push_back({(l.y0 + l.y1) / 2, std::min(l.x0, l.x1), std::max(l.x0, l.x1)});
    }
  }
  if (v.size() < 27 || h.size() < 3) return {};
  auto found = raw_tick_grids(v, h);
  std::stable_sort(found.begin(), found.end(), [](const Box& a, const Box& b) { return area(a) > area(b); });
  std::vector<Box> kept;
  for (const auto& r : found) {
    // Boxes come largest first, so when 80 percent of the smaller area is shared, the smaller box
    // is the one dropped.
    const bool apart = std::all_of(kept.begin(), kept.end(), [&](const Box& k) {
      return intersection(r, k) < 0.8f * std::min(area(r), area(k));
    });
    if (apart) kept.push_back(r);
  }
  std::vector<Box> framed;
  for (const auto& region : kept) {
    std::optional<std::pair<Box, float>> best;
    for (const auto& c : rects) {
      if (c.page != page) continue;
      const Box R{std::min(c.x, c.x + c.width), std::min(c.y, c.y + c.height), std::max(c.x, c.x + c.width),
                  std::max(c.y, c.y + c.height)};
      const auto f = enclosing_frame_rect(R, region, kept);
      if (f && (!best || f->second < best->second)) best = f;
    }
    framed.push_back(best ? best->first
                          : Box{region.x0 - 20, region.y0 - 20, region.x1 + 20, region.y1 + 20});
  }
  // Grids inside one frame each yield that same frame. Sorting by x0 and then y0 brings such
  // copies together, and each box is compared with the last one kept.
  if (framed.size() > 1) {
    std::stable_sort(framed.begin(), framed.end(),
                     [](const Box& a, const Box& b) { return a.x0 != b.x0 ? a.x0 < b.x0 : a.y0 < b.y0; });
    std::vector<Box> unique;
    for (const auto& b : framed) {
      if (!unique.empty()) {
        const auto& p = unique.back();
        if (std::fabs(b.x0 - p.x0) <= 6 && std::fabs(b.y0 - p.y0) <= 6 && std::fabs(b.x1 - p.x1) <= 6 &&
            std::fabs(b.y1 - p.y1) <= 6)
          continue;
      }
      unique.push_back(b);
    }
    framed = std::move(unique);
  }
  return framed;
}

std::vector<TextItem> split_items_by_regions(const std::vector<TextItem>& items,
                                             const std::vector<Box>& regions) {
  std::vector<Region> rs;
  for (const auto& b : regions) rs.push_back({b.x0, b.y0, b.x1, b.y1});
  std::vector<TextItem> out;
  for (const auto& it : items) {
    if (rs.empty() || !markdown::item_in_region(it, rs)) out.push_back(it);
  }
  return out;
}

// Picks wide items that read like prose, groups them by left edge and accepts exactly two groups
// standing side by side. A failed check gives no gutter, and the caller then drops the tick grid.
std::optional<float> table_region_bounds(const std::vector<TextItem>& items) {
  std::vector<const TextItem*> prose;
  for (const auto& it : items) {
    const auto t = trim(it.text);
    const auto cps = code_points(t);
    const auto letters = static_cast<std::size_t>(std::count_if(cps.begin(), cps.end(), is_letter));
    if (words(t).size() > 3 && 2 * letters >= cps.size() && it.width >= 80) prose.push_back(&it);
  }
  if (prose.size() < 12) return std::nullopt;
  std::stable_sort(prose.begin(), prose.end(),
                   [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
  struct Column {
    float sum = 0;
    std::vector<const TextItem*> members;
    float mean() const { return sum / static_cast<float>(members.size()); }
  };
  std::vector<Column> columns;
  for (const auto* it : prose) {
    auto c = std::find_if(columns.begin(), columns.end(),
                          [&](const Column& col) { return std::fabs(col.mean() - it->x) <= 12; });
    if (c == columns.end()) {
      columns.push_back({});
      c = columns.end() - 1;
    }
    c->sum += it->x;
    c->members.push_back(it);
  }
  // Indents and stray captions form small groups; removing them before the count lets a page with
  // two real columns still pass.
  std::erase_if(columns, [](const Column& c) { return c.members.size() < 6; });
  if (columns.size() != 2) return std::nullopt;
  if (columns[0].mean() > columns[1].mean()) std::swap(columns[0], columns[1]);
  const auto range = [](const Column& c) {
    float lo = INFINITY, hi = -INFINITY;
    for (const auto* it : c.members) {
      lo = std::fmin(lo, it->y);
      hi = std::fmax(hi, it->y);
    }
    return std::pair{lo, hi};
  };
  const auto [l0, l1] = range(columns[0]);
  const auto [r0, r1] = range(columns[1]);
  if (!(columns[1].mean() - columns[0].mean() >= 120) || !(l1 - l0 >= 60) || !(r1 - r0 >= 60))
    return std::nullopt;
  // Both columns must run beside each other: with heights of 300 and 100 they need at least 40 in
  // common.
  if (!(overlap(l0, l1, r0, r1) >= 0.4f * std::min(l1 - l0, r1 - r0))) return std::nullopt;
  // Halfway between the two mean left edges: 72 and 320 give 196.
  return (columns[0].mean() + columns[1].mean()) / 2;
}

std::map<std::uint32_t, std::vector<Box>> detect_line_table_regions(const std::vector<TextItem>& items,
                                                                    const std::vector<CellRect>& rects,
                                                                    const std::vector<SegmentLine>& lines) {
  std::map<std::uint32_t, std::vector<TextItem>> by_page;
  for (const auto& it : items) {
    if (it.kind == ItemKind::Text || it.kind == ItemKind::Other) by_page[it.page].push_back(it);
  }
  // Shapes bucketed by page once.
  std::map<std::uint32_t, std::vector<CellRect>> page_rects;
  std::map<std::uint32_t, std::vector<SegmentLine>> page_lines;
  for (const auto& r : rects) {
    if (by_page.contains(r.page)) page_rects[r.page].push_back(r);
  }
  for (const auto& l : lines) {
    if (by_page.contains(l.page)) page_lines[l.page].push_back(l);
  }
  std::map<std::uint32_t, std::vector<Box>> out;
  for (const auto& [page, page_items] : by_page) {
    const auto& pr = page_rects[page];
    std::vector<Box> list;
    if (!pr.empty()) {
      for (const auto& b : chart_cluster_boxes(page_items, pr, page)) merge_box_into(list, b);
    }
    for (const auto& b : tick_grid_boxes(pr, page_lines[page], page)) {
      // Items in or beside the grid are left out first, so that its labels cannot be mistaken for
      // prose columns.
      const auto gutter = table_region_bounds(split_items_by_regions(page_items, {b}));
      // The grid must reach 40 past the gutter on both sides: with a gutter at 196, a box from 150
      // to 400 passes and one from 160 does not.
      if (gutter && *gutter - std::min(b.x0, b.x1) >= 40 && std::max(b.x0, b.x1) - *gutter >= 40)
        merge_box_into(list, b);
    }
    if (!list.empty()) out[page] = std::move(list);
  }
  return out;
}

}  // namespace pagesift::tables
