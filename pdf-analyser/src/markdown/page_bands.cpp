#include "markdown/page_bands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "layout/text_util.h"
#include "markdown/writer.h"

namespace pagesift::markdown {
namespace {

float centre(const TextItem& it) { return it.x + 0.5f * it.width; }

struct Box {
  float left, bottom, right, top;
};

Box cluster_box(const std::vector<NormRect>& rects, const std::vector<std::size_t>& members) {
  const float inf = std::numeric_limits<float>::infinity();
  Box b{inf, inf, -inf, -inf};
  for (std::size_t i : members) {
    const NormRect& r = rects[i];
    b.left = text::fmin_nan(b.left, r.left);
    b.bottom = text::fmin_nan(b.bottom, r.bottom);
    b.right = text::fmax_nan(b.right, r.left + r.width);
    b.top = text::fmax_nan(b.top, r.bottom + r.height);
  }
  return b;
}

// Does a grid of rectangles run across the gutter at s, with its rows
// continuing right of it over most of the right column?
bool vetoed_by_clusters(const std::vector<TextItem>& items, const std::vector<Rect>& rects, float s) {
  std::vector<NormRect> norm;
  for (const auto& r : rects) norm.push_back(normalise(r));
  if (norm.size() < 6) return false;
  std::vector<std::pair<float, float>> spans;
  // Baselines of the narrow items right of the gutter, sorted for the row look-ups.
  std::vector<float> right_ys;
  for (const auto& it : items) {
    if (it.width <= 150 && centre(it) > s && !std::isnan(it.y)) right_ys.push_back(it.y);
  }
  std::sort(right_ys.begin(), right_ys.end());
  for (const auto& members : build_rect_grid(norm, 6)) {
    const Box b = cluster_box(norm, members);
    const bool candidate =
        (b.left < s - 20 && b.right > s + 20) || (s - 60 <= b.right && b.right <= s + 10 && b.left <= s);
    if (!candidate) continue;
    std::set<float> rows;
    for (const auto& it : items) {
      const float c = centre(it);
      if (!(b.left < c && c < b.right && b.bottom - 2 <= it.y && it.y <= b.top + 2)) continue;
      const auto near = rows.lower_bound(it.y - 2);
      if (near == rows.end() || *near > it.y + 2) rows.insert(it.y);
    }
    if (rows.size() < 2) continue;
    std::size_t matched = 0;
    for (float r : rows) {
      const auto near = std::lower_bound(right_ys.begin(), right_ys.end(), r - 2);
      matched += near != right_ys.end() && *near <= r + 2;
    }
    if (matched >= 2 && 2 * matched >= rows.size()) spans.emplace_back(b.bottom, b.top);
  }
  if (spans.empty()) return false;
  std::size_t right = 0, m = 0;
  for (const auto& it : items) {
    if (!(centre(it) > s)) continue;
    ++right;
    m += std::any_of(spans.begin(), spans.end(),
                     [&](const auto& sp) { return sp.first - 2 <= it.y && it.y <= sp.second + 2; });
  }
  return 10 * m >= 6 * right;
}

// A split from clusters of rectangles standing side by side, such as a page
// of small charts in two columns.
std::optional<float> cluster_split(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                   float text_left, float text_right) {
  std::vector<NormRect> kept;
  for (const auto& r : rects) {
    const NormRect n = normalise(r);
    if (n.width >= 5 && n.height >= 5) kept.push_back(n);
  }
  if (kept.size() < 60) return std::nullopt;
  std::vector<float> widths;
  for (const auto& r : kept) widths.push_back(r.width);
  std::sort(widths.begin(), widths.end(), text::total_lt);
  const float median = widths[widths.size() / 2];
  std::erase_if(kept, [&](const NormRect& r) { return r.width > 10 * median; });
  const auto clusters = build_rect_grid(kept, 6);
  if (clusters.size() < 4) return std::nullopt;
  std::vector<Box> boxes;
  for (const auto& members : clusters) {
    if (members.size() < 30) continue;
    const Box b = cluster_box(kept, members);
    const float w = b.right - b.left, h = b.top - b.bottom;
    if (w >= 30 && w <= 400 && h >= 10 && h <= 400) boxes.push_back(b);
  }
  if (boxes.size() < 4) return std::nullopt;
  (void)items;
  const float c = (text_left + text_right) / 2;
  auto mid = [](const Box& b) { return (b.left + b.right) / 2; };
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const float overlap = std::min(boxes[i].top, boxes[j].top) - std::max(boxes[i].bottom, boxes[j].bottom);
      const float h = std::min(boxes[i].top - boxes[i].bottom, boxes[j].top - boxes[j].bottom);
      if (overlap > 0.5f * h && ((mid(boxes[i]) < c) != (mid(boxes[j]) < c))) ++pairs;
    }
  }
  if (pairs < 3) return std::nullopt;
  std::optional<float> L, R;
  for (const auto& b : boxes) {
    if (mid(b) < c) {
      L = L ? std::max(*L, b.right) : b.right;
    } else {
      R = R ? std::min(*R, b.left) : b.left;
    }
  }
  if (!L || !R) return std::nullopt;
  return (*L + *R) / 2;
}

struct UnionFind {
  std::vector<std::size_t> parent;
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  std::size_t find(std::size_t i) {
    while (parent[i] != i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }
  void unite(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// Does a grid of drawn rules (row rules across the gutter at s, crossed by
// column rules) hold most of the text right of the gutter? A spreadsheet's
// labels stand apart from its figures, but its grid lines join them in rows.
bool vetoed_by_rule_grid(const std::vector<TextItem>& items, const std::vector<LineSegment>& lines, float s) {
  constexpr float kReach = 20;  // how far a row rule runs on either side of the gutter
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  std::size_t across = 0;
  for (const auto& l : lines) {
    if (!(std::fabs(l.y1 - l.y0) < 1 && std::min(l.x0, l.x1) < s - kReach &&
          std::max(l.x0, l.x1) > s + kReach))
      continue;
    ++across;
    lo = std::min(lo, l.y0);
    hi = std::max(hi, l.y0);
  }
  if (across < 3) return false;
  const auto columns = std::count_if(lines.begin(), lines.end(), [&](const LineSegment& l) {
    return std::fabs(l.x1 - l.x0) < 1 && std::min(l.y0, l.y1) <= lo + 2 && std::max(l.y0, l.y1) >= hi - 2;
  });
  if (columns < 2) return false;
  std::size_t right = 0, inside = 0;
  for (const auto& it : items) {
    if (!(centre(it) > s)) continue;
    ++right;
    inside += lo - 2 <= it.y && it.y <= hi + 2;
  }
  return 10 * inside >= 6 * right;
}

// Is there a table's header row over a rule across the gutter at s? Its
// cells stand on both sides, two or more apart left of the gutter, and the
// first row under the rule starts its right-hand cells where the header's
// do. Two columns of prose have no such row: each column's line is one run.
bool vetoed_by_header_rule(const std::vector<TextItem>& items, const std::vector<LineSegment>& lines,
                           float s) {
  constexpr float kReach = 20;
  constexpr std::size_t kRules = 16;  // a table's few rules; more draw a grid or a form
  float lo = 0, hi = 0;               // the rule's extent
  const auto under_rule = [&](const TextItem& it) { return it.x >= lo - 2 && it.x + it.width <= hi + 2; };
  const auto line_at = [&](float y, float size) {
    std::vector<const TextItem*> out;
    for (const auto& it : items) {
      if (under_rule(it) && std::fabs(it.y - y) <= 0.35f * std::max(size, it.font_size) &&
          !text::trim(it.text).empty())
        out.push_back(&it);
    }
    std::sort(out.begin(), out.end(), [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
    return out;
  };
  const auto right_starts = [&](const std::vector<const TextItem*>& l, float size) {
    std::vector<float> starts;
    float reach = s;
    for (const TextItem* it : l) {
      if (centre(*it) <= s) continue;
      if (it->x - reach > 0.5f * size || starts.empty()) starts.push_back(it->x);
      reach = it->x + std::max(it->width, 0.0f);
    }
    return starts;
  };
  std::size_t seen = 0;
  for (const auto& r : lines) {
    const float y = 0.5f * (r.y0 + r.y1);
    lo = std::min(r.x0, r.x1);
    hi = std::max(r.x0, r.x1);
    if (!(std::fabs(r.y1 - r.y0) < 1 && lo < s - kReach && hi > s + kReach)) continue;
    if (++seen > kRules) return false;
    // The header: the lowest line standing just over the rule.
    const TextItem* over = nullptr;
    for (const auto& it : items) {
      const float d = it.y - y;
      if (under_rule(it) && d > 0 && d <= 0.9f * it.font_size && (!over || it.y < over->y)) over = &it;
    }
    if (!over) continue;
    const float size = over->font_size;
    const auto head = line_at(over->y, size);
    std::size_t left_pieces = 0;
    float reach = -std::numeric_limits<float>::infinity();
    for (const TextItem* it : head) {
      if (centre(*it) > s) break;
      if (it->x - reach >= 2.0f * size) ++left_pieces;
      reach = it->x + std::max(it->width, 0.0f);
    }
    const auto head_right = right_starts(head, size);
    if (left_pieces < 2 || head_right.empty()) continue;
    // The first row: the first line under the rule filling both sides (a
    // row broken over the page may leave its tail on one side above it,
    // many lines long in a narrow column).
    constexpr int kTailLines = 24;
    float at = y;
    for (int k = 0; k < kTailLines; ++k) {
      const TextItem* under = nullptr;
      for (const auto& it : items) {
        const float d = at - it.y;
        if (under_rule(it) && d > 0.35f * size && d <= 2.2f * size && (!under || it.y > under->y))
          under = &it;
      }
      if (!under) break;
      at = under->y;
      const auto row = line_at(at, size);
      if (std::none_of(row.begin(), row.end(), [&](const TextItem* it) { return centre(*it) <= s; }))
        continue;
      const auto row_right = right_starts(row, size);
      // A group's label row ("Camera") fills its first cell alone.
      if (row_right.empty()) continue;
      const bool lined = !row_right.empty() && std::all_of(row_right.begin(), row_right.end(), [&](float x) {
        return std::any_of(head_right.begin(), head_right.end(),
                           [&](float h) { return std::fabs(x - h) <= 1.5f; });
      });
      if (lined) return true;
      break;
    }
  }
  return false;
}

// Does a row of a tagged table hold cells on both sides of the gutter at s?
// The tree says those cells are one row, so the gap is between columns of a
// table, not between columns of text. A table that merely overflows into
// the next column of a two-column page is not taken: there the other
// column's lines stand beside its rows.
bool vetoed_by_tagged_row(const std::vector<TextItem>& items, const std::vector<TaggedRow>& rows, float s) {
  // A tree may name the same marked content from any number of cells.
  constexpr std::size_t kBudget = 4'000'000;
  if (rows.empty()) return false;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_id;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].mcid) by_id[*items[i].mcid].push_back(i);
  }
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> owner(items.size(), kNone);  // the last table that holds the item
  std::size_t work = 0;
  std::size_t first = 0;
  while (first < rows.size()) {
    const std::size_t table = rows[first].table;
    std::size_t end = first;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    bool cut = false;
    for (; end < rows.size() && rows[end].table == table; ++end) {
      // A header row drawn again atop the next column holds each of its
      // cells on both sides: that row is repeated, not cut.
      std::size_t lefts = 0, rights = 0, both = 0;
      for (const auto& cell : rows[end].cells) {
        bool left = false, right = false;
        for (const auto id : cell) {
          const auto found = by_id.find(id);
          if (found == by_id.end()) continue;
          work += found->second.size();
          if (work > kBudget) return false;
          for (const auto i : found->second) {
            owner[i] = first;
            lo = std::min(lo, items[i].y);
            hi = std::max(hi, items[i].y);
            (centre(items[i]) > s ? right : left) = true;
          }
        }
        lefts += left && !right;
        rights += right && !left;
        both += left && right;
      }
      cut = cut || (lefts > 0 && rights > 0 && both == 0);
    }
    if (cut) {
      work += items.size();
      if (work > kBudget) return false;
      std::size_t inside = 0, foreign = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!(lo <= items[i].y && items[i].y <= hi) || text::trim(items[i].text).empty()) continue;
        ++inside;
        foreign += owner[i] != first;
      }
      if (10 * foreign <= inside) return true;
    }
    first = end;
  }
  return false;
}

}  // namespace

NormRect normalise(const Rect& r) {
  NormRect n{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
  if (n.width < 0) {
    n.left += n.width;
    n.width = -n.width;
  }
  if (n.height < 0) {
    n.bottom += n.height;
    n.height = -n.height;
  }
  return n;
}

std::vector<std::vector<std::size_t>> build_rect_grid(const std::vector<NormRect>& rects,
                                                      std::size_t min_size) {
  // Rectangles that touch (within a point) or overlap share a cluster.
  constexpr float kTouch = 1.0f;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const NormRect& r = rects[i];
    if (std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.width) && std::isfinite(r.height))
      order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return text::total_lt(rects[a].left, rects[b].left);
  });
  // Pages of heavily overlapping rectangles would make the sweep quadratic;
  // past this many comparisons the remaining ones stay apart.
  constexpr std::size_t kBudget = std::size_t{1} << 24;
  std::size_t spent = 0;
  UnionFind uf(rects.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const NormRect& a = rects[order[k]];
    const float reach = a.left + a.width + kTouch;
    for (std::size_t m = k + 1; m < order.size() && rects[order[m]].left <= reach && spent < kBudget;
         ++m, ++spent) {
      const NormRect& b = rects[order[m]];
      if (b.bottom <= a.bottom + a.height + kTouch && a.bottom <= b.bottom + b.height + kTouch)
        uf.unite(order[k], order[m]);
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> groups;
  for (std::size_t i : order) groups[uf.find(i)].push_back(i);
  std::vector<std::vector<std::size_t>> out;
  for (auto& [root, members] : groups) {
    if (members.size() < min_size) continue;
    std::sort(members.begin(), members.end());
    out.push_back(std::move(members));
  }
  return out;
}

std::optional<float> table_region_bounds(const std::vector<TextItem>& items) {
  struct Group {
    float left, right, bottom, top;
  };
  std::vector<const TextItem*> sorted;
  for (const auto& it : items) {
    if (std::isfinite(it.x) && std::isfinite(it.y)) sorted.push_back(&it);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TextItem* a, const TextItem* b) { return text::total_lt(a->x, b->x); });
  // Items form one group while each starts within 20 of the group's right edge.
  std::vector<Group> groups;
  for (const TextItem* it : sorted) {
    const float right = it->x + std::max(it->width, 0.0f);
    const float top = it->y + std::max(it->font_size, 0.0f);
    if (groups.empty() || it->x > groups.back().right + 20) {
      groups.push_back({it->x, right, it->y, top});
      continue;
    }
    Group& g = groups.back();
    g.right = std::max(g.right, right);
    g.bottom = std::min(g.bottom, it->y);
    g.top = std::max(g.top, top);
  }
  if (groups.size() != 2) return std::nullopt;
  const Group &a = groups[0], &b = groups[1];
  const float ha = a.top - a.bottom, hb = b.top - b.bottom;
  const float overlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  if (b.left - a.left >= 120 && ha >= 60 && hb >= 60 && overlap >= 0.4f * std::min(ha, hb))
    return (a.left + b.left) / 2;
  return std::nullopt;
}

std::vector<TextItem> split_items_by_regions(const std::vector<TextItem>& items,
                                             const std::vector<Region>& regions) {
  std::vector<TextItem> out;
  for (const auto& it : items) {
    if (regions.empty() || !item_in_region(it, regions)) out.push_back(it);
  }
  return out;
}

PageBandResult page_bands(std::uint32_t page, const std::vector<TextItem>& items,
                          const std::vector<Region>& regions, const std::vector<Rect>& rects,
                          const std::vector<LineSegment>& lines, const std::vector<TaggedRow>& tagged_rows) {
  PageBandResult res;
  const std::vector<TextItem> outside = split_items_by_regions(items, regions);
  const layout::ColumnBounds columns = layout::detect_columns(outside, page, false);
  res.unmasked_columns = columns.size();

  if (regions.size() == 1) {
    const Region& r = regions.front();
    const float lo = std::min(r.x0, r.x1), hi = std::max(r.x0, r.x1);
    if (const auto v = table_region_bounds(outside); v && hi - *v >= 40 && *v - lo >= 40)
      res.side_by_side = SideBySide{r.x0, r.y0, r.x1, r.y1, *v};
  }

  std::vector<ColumnRange> bands = scan_item_band(items);
  if (bands.size() == 2 && !rects.empty()) {
    if (vetoed_by_clusters(items, rects, bands.front().second)) bands.clear();
  }
  if (bands.size() == 2 && vetoed_by_tagged_row(items, tagged_rows, bands.front().second)) bands.clear();
  if (bands.size() == 2 && !lines.empty()) {
    if (vetoed_by_rule_grid(items, lines, bands.front().second) ||
        vetoed_by_header_rule(items, lines, bands.front().second))
      bands.clear();
  }
  if (bands.empty()) {
    float text_left = 0, text_right = 800;
    if (!items.empty()) {
      text_left = std::numeric_limits<float>::infinity();
      text_right = -text_left;
      for (const auto& it : items) {
        text_left = text::fmin_nan(text_left, it.x);
        text_right = text::fmax_nan(text_right, it.x + it.width);
      }
    }
    if (const auto split = cluster_split(items, rects, text_left, text_right)) {
      bands = {{text_left, *split}, {*split, text_right}};
      res.column_ranges = std::array<ColumnRange, 2>{bands[0], bands[1]};
    }
  }
  // Three or more columns of running prose are read column by column too.
  if (bands.empty() && regions.empty()) {
    std::vector<PageShape> rules = lines;
    rules.insert(rules.end(), rects.begin(), rects.end());
    bands = layout::prose_column_bounds(columns, items, page, rules);
  }

  auto whole = [&] {
    PageBand b;
    b.items = items;
    b.indices.resize(items.size());
    std::iota(b.indices.begin(), b.indices.end(), std::size_t{0});
    b.rects = rects;
    b.lines = lines;
    return b;
  };
  if (bands.empty()) {
    res.bands.push_back(whole());
  } else {
    for (const auto& [lo, hi] : bands) {
      PageBand b;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (lo - 2 <= items[i].x && items[i].x < hi + 2) {
          b.items.push_back(items[i]);
          b.indices.push_back(i);
        }
      }
      b.rects = rects_overlapping_span(rects, page, lo, hi);
      for (const auto& l : lines) {
        if (std::max(l.x0, l.x1) > lo && std::min(l.x0, l.x1) < hi) b.lines.push_back(l);
      }
      res.bands.push_back(std::move(b));
    }
  }
  res.was_split = res.bands.size() >= 2;
  if (res.was_split) res.merged = whole();
  return res;
}

std::set<std::uint32_t> PageSplits::layout_pages() const {
  std::set<std::uint32_t> out;
  for (const auto& [p, r] : side_by_side) out.insert(p);
  for (const auto& [p, r] : column_ranges) out.insert(p);
  return out;
}

PageSplits split_pages(const std::vector<TextItem>& texts, const PageLineTables& regions,
                       const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
                       const PageBandsSink& on_page,
                       const std::vector<structure_tree::StructTable>* tagged_tables) {
  std::map<std::uint32_t, std::vector<TextItem>> by_page;
  for (const auto& it : texts) by_page[it.page].push_back(it);
  std::map<std::uint32_t, std::vector<Rect>> page_rects;
  for (const auto& r : rects) page_rects[r.page].push_back(r);
  std::map<std::uint32_t, std::vector<LineSegment>> page_lines;
  for (const auto& l : lines) page_lines[l.page].push_back(l);
  // Each tagged row's cells split by page once, so a page reads only its own.
  std::map<std::uint32_t, std::vector<TaggedRow>> tagged_rows;
  if (tagged_tables) {
    for (std::size_t t = 0; t < tagged_tables->size(); ++t) {
      for (const auto& row : (*tagged_tables)[t].rows) {
        std::map<std::uint32_t, TaggedRow> parts;
        for (const auto& cell : row) {
          std::map<std::uint32_t, std::vector<std::int64_t>> ids;
          for (const auto& [id, p] : cell.mcids) ids[p].push_back(id);
          for (auto& [p, list] : ids) {
            auto& part = parts[p];
            part.table = t;
            part.cells.push_back(std::move(list));
          }
        }
        for (auto& [p, part] : parts) tagged_rows[p].push_back(std::move(part));
      }
    }
  }
  static const std::vector<TaggedRow> kNoRows;
  static const std::vector<Region> kNoRegions;
  static const std::vector<Rect> kNoShapes;
  auto lookup = [](const auto& map, std::uint32_t p, const auto& none) -> decltype(none) {
    const auto it = map.find(p);
    return it == map.end() ? none : it->second;
  };
  PageSplits out;
  for (const auto& [page, items] : by_page) {
    // The bands go to table detection; page assembly needs only the splits.
    PageBandResult r =
        page_bands(page, items, lookup(regions, page, kNoRegions), lookup(page_rects, page, kNoShapes),
                   lookup(page_lines, page, kNoShapes), lookup(tagged_rows, page, kNoRows));
    if (on_page) on_page(page, items, r);
    if (r.side_by_side) out.side_by_side[page] = *r.side_by_side;
    if (r.column_ranges) out.column_ranges[page] = *r.column_ranges;
  }
  return out;
}

std::vector<TextLine> order_assembled_pages(std::vector<TextItem> items, const PageSplits& splits,
                                            const std::map<std::uint32_t, float>& line_values,
                                            const std::set<std::uint32_t>& table_pages,
                                            const PageLineTables& regions, const layout::PageBoxes& charts,
                                            const layout::PageBoxes& images) {
  static const layout::PageBoxes kNone;
  if (splits.side_by_side.empty() && splits.column_ranges.empty())
    return layout::reading_order(std::move(items), line_values, table_pages, charts, images, false);
  auto order = [&](std::vector<TextItem> list, std::vector<TextLine>& out) {
    if (list.empty()) return;
    for (auto& l : layout::reading_order(std::move(list), line_values, table_pages, charts, kNone, false))
      out.push_back(std::move(l));
  };
  // Left half, then right half.
  auto order_split_page = [&](std::vector<TextItem> list, float split, std::vector<TextLine>& out) {
    std::vector<TextItem> left, right;
    for (auto& it : list) (it.x < split ? left : right).push_back(std::move(it));
    order(std::move(left), out);
    order(std::move(right), out);
  };

  std::vector<TextItem> common;
  std::map<std::uint32_t, std::vector<TextItem>> split_groups, column_groups;
  for (auto& it : items) {
    if (splits.side_by_side.contains(it.page)) {
      split_groups[it.page].push_back(std::move(it));
    } else if (splits.column_ranges.contains(it.page)) {
      column_groups[it.page].push_back(std::move(it));
    } else {
      common.push_back(std::move(it));
    }
  }
  std::vector<TextLine> out =
      layout::reading_order(std::move(common), line_values, table_pages, charts, images, false);
  // A page read in halves or bands keeps the text set sideways in its
  // margin out of them; it is read after the page's lines (the page order
  // below is stable), never between two columns.
  std::map<std::uint32_t, std::vector<TextItem>> aside;
  for (auto* groups : {&column_groups, &split_groups}) {
    for (auto& [page, list] : *groups) {
      if (auto turned = layout::turned_in_margin(list); !turned.empty()) aside[page] = std::move(turned);
    }
  }

  // The columns of a page interleave by height, block by block: a run of
  // closely set lines stays together, so a caption or paragraph of one
  // column is not cut by the lines of the other.
  for (auto& [page, list] : column_groups) {
    std::vector<std::vector<TextLine>> runs;
    const auto& ranges = splits.column_ranges.at(page);
    // An item within 2 of the gutter belongs to the first band only, so its
    // text is written once; one outside every band joins the nearest.
    std::vector<std::vector<TextItem>> columns(ranges.size());
    for (auto& it : list) {
      std::size_t c = 0;
      while (c < ranges.size() && !(ranges[c].first - 2 <= it.x && it.x < ranges[c].second + 2)) ++c;
      if (c == ranges.size()) c = it.x < ranges.front().first ? 0 : ranges.size() - 1;
      columns[c].push_back(std::move(it));
    }
    for (auto& column : columns) {
      std::vector<TextLine> column_lines;
      order(std::move(column), column_lines);
      for (auto& l : column_lines) {
        bool joins = false;
        if (!runs.empty() && !runs.back().empty()) {
          const TextLine& prev = runs.back().back();
          const float size = prev.items.empty() ? 0.0f : prev.items.front().font_size;
          const float gap = prev.y - l.y;
          joins = prev.page == l.page && gap >= 0 && gap <= 2.0f * size;
        }
        if (!joins) runs.emplace_back();
        runs.back().push_back(std::move(l));
      }
      runs.emplace_back();  // a run never crosses into the next column
    }
    std::erase_if(runs, [](const auto& r) { return r.empty(); });
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& a, const auto& b) { return text::total_gt(a.front().y, b.front().y); });
    for (auto& r : runs) {
      for (auto& l : r) out.push_back(std::move(l));
    }
  }

  static const std::vector<Region> kNoRegions;
  for (auto& [page, list] : split_groups) {
    const float split = splits.side_by_side.at(page).split;
    const auto rit = regions.find(page);
    const std::vector<Region>& page_regions = rit == regions.end() ? kNoRegions : rit->second;
    if (page_regions.empty()) {
      order_split_page(std::move(list), split, out);
      continue;
    }
    std::vector<std::pair<float, float>> spans;  // (bottom, top)
    for (const auto& r : page_regions) spans.emplace_back(std::min(r.y0, r.y1) - 8, std::max(r.y0, r.y1) + 8);
    std::stable_sort(spans.begin(), spans.end(),
                     [](const auto& a, const auto& b) { return text::total_gt(a.second, b.second); });
    std::vector<std::pair<float, float>> merged;
    for (const auto& s : spans) {
      if (!merged.empty() && s.second >= merged.back().first) {
        merged.back().first = std::min(merged.back().first, s.first);
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    std::vector<TextItem> rest = std::move(list);
    for (const auto& [lo, hi] : merged) {
      std::vector<TextItem> above, strip, below;
      for (auto& it : rest) {
        const bool inside = item_in_region(it, page_regions);
        if (it.y > hi && !inside) {
          above.push_back(std::move(it));
        } else if (it.y >= lo || inside) {
          strip.push_back(std::move(it));
        } else {
          below.push_back(std::move(it));
        }
      }
      order_split_page(std::move(above), split, out);
      order(std::move(strip), out);
      rest = std::move(below);
    }
    order_split_page(std::move(rest), split, out);
  }
  for (auto& [page, turned] : aside) {
    for (auto& l : layout::turned_margin_lines(std::move(turned), line_values)) out.push_back(std::move(l));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TextLine& a, const TextLine& b) { return a.page < b.page; });
  return out;
}

}  // namespace pagesift::markdown
