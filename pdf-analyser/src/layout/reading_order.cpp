// Reading order of pages: one block, the page's columns, or horizontal bands
// with columns of their own.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "layout/layout.h"
#include "layout/stacks.h"
#include "layout/text_util.h"
#include "lib/script_ranges.h"

namespace pagesift::layout {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// A line starting this close to a column's left edge, in points, starts it.
constexpr float kColumnEdgePt = 2.0f;

bool page_is_rtl(const std::vector<TextItem>& items) {
  std::size_t rtl = 0, other = 0;
  for (const auto& it : items) {
    // ASCII letters only count for the left-to-right side.
    if (std::all_of(it.text.begin(), it.text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      for (char c : it.text) other += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      continue;
    }
    for (char32_t c : text::code_points(it.text)) {
      if (!text::is_alpha(c)) continue;
      if (c >= 0x300 && c <= 0x36F) continue;
      if (is_rtl_char(c)) {
        ++rtl;
      } else if (!is_cjk_char(c)) {
        ++other;
      }
    }
  }
  return rtl > 0 && rtl > other;
}

void group_whole(std::vector<TextLine>& out, std::vector<TextItem> items, const ColumnBounds& cols,
                 std::uint32_t page, float value, bool rtl, bool own = false) {
  std::vector<TextLine> lines = cols.size() < 2
                                    ? group_single_column(std::move(items), rtl, value, true)
                                    : group_multi_column(std::move(items), cols, page, own, value, rtl);
  for (auto& l : lines) out.push_back(std::move(l));
}

// Above the stretch, its left and right columns, then below it; each block
// forms its lines on its own.
void order_image_regions(std::vector<TextLine>& out, std::vector<TextItem> items, const ImageStretch& s,
                         float value, bool page_rtl) {
  std::vector<TextItem> above, left, right, below;
  for (auto& it : items) {
    const float k = text::baseline_key(it);
    if (k > s.upper) {
      above.push_back(std::move(it));
    } else if (k < s.lower) {
      below.push_back(std::move(it));
    } else {
      (text::centre(it) < s.split ? left : right).push_back(std::move(it));
    }
  }
  // The columns swap when their own letters read right to left.
  std::vector<TextItem> sides = left;
  sides.insert(sides.end(), right.begin(), right.end());
  const bool rtl = page_is_rtl(sides);
  std::vector<TextItem>* order[] = {&above, rtl ? &right : &left, rtl ? &left : &right, &below};
  for (auto* region : order) {
    if (region->empty()) continue;
    for (auto& l : group_single_column(std::move(*region), page_rtl, value)) out.push_back(std::move(l));
  }
}

struct Band {
  std::vector<TextItem> items;
  ColumnBounds own;
  ColumnBounds cols;
  float upper = kInf, lower = -kInf;
  bool joined = false;  // its columns were found only with the band above
};

// Two gutters this close, in points, part the same columns.
constexpr float kSameGutterPt = 25.0f;
// Bands are joined while they hold this many items together at most: each
// join measures the columns again.
constexpr std::size_t kMaxJoinedItems = 4000;
// Prose columns judged without a band of their own show this many wrapped
// lines (opening in lower case) in each column: a label or code column of
// a table shows none.
constexpr std::size_t kRunOnLines = 2;
// A two-column page's gutter is at least this many body sizes wide, and its
// columns' first lines stand within this many of each other; each column
// holds this many lines at least.
constexpr float kGutterBodies = 1.0f;
constexpr float kTopsApartBodies = 3.0f;
constexpr std::size_t kMinColumnRows = 3;
// A column's line opens at its edge within this many body sizes (a code
// block's padding).
constexpr float kFlushBodies = 0.5f;
// At most this share of a column's lines break at a gap as wide as the
// gutter, or open past this share of its width.
constexpr float kPartedShare = 0.1f;
constexpr float kDeepShare = 0.4f;
// A table's rows, or columns on one baseline grid: this share of the shorter
// column's lines at least stand level with lines of the other.
constexpr float kLevelShare = 0.75f;
// At most this share of the left column's lines run on over the gutter.
constexpr float kMaxOverflowShare = 0.25f;
// A run set on right after another starts within this many ems of its end
// and stands on its baseline within this many (the other column's words a
// line runs on over start under it, on a baseline of their own).
constexpr float kRunTouchEm = 0.15f;
constexpr float kRunBaselineEm = 0.05f;
// A number on the page's first or last line this many of its type sizes
// from the text beside it is the line's folio.
constexpr float kFolioApart = 3.0f;

bool same_gutters(const ColumnBounds& a, const ColumnBounds& c) {
  if (a.size() != c.size()) return false;
  for (std::size_t k = 0; k + 1 < a.size(); ++k) {
    const float ba = (a[k].second + a[k + 1].first) * 0.5f, bc = (c[k].second + c[k + 1].first) * 0.5f;
    if (!(std::fabs(ba - bc) <= kSameGutterPt)) return false;
  }
  return true;
}

// A band too short to show columns of its own (a heading, a few lines and a
// list in each column, as a column break sets modules side by side) goes on
// with the band above it when the two together are prose columns at the
// page's two gutters, with nothing in the white between them: each module
// goes on in its own column, so the page reads column by column. A table's
// short cells never make prose columns, and its rows stay a band each.
// Three columns or more have rules of their own (stories under one another).
std::optional<ColumnBounds> columns_joined(const Band& prev, const Band& band, const ColumnBounds& page_cols,
                                           const std::pair<float, float>& cut,
                                           const std::vector<TextItem>& reduced, std::uint32_t page) {
  if (page_cols.size() != 2 || !band.own.empty() || !(prev.own.empty() || prev.joined)) return std::nullopt;
  if (prev.items.empty() || band.items.empty() || prev.items.size() + band.items.size() > kMaxJoinedItems)
    return std::nullopt;
  for (const auto& it : reduced) {
    if (it.kind != ItemKind::Image && it.y < cut.first && it.y > cut.second) return std::nullopt;
  }
  std::vector<TextItem> both = prev.items;
  both.insert(both.end(), band.items.begin(), band.items.end());
  ColumnBounds c = detect_columns(both, page, false);
  if (!same_gutters(c, page_cols)) return std::nullopt;
  std::vector<const TextItem*> ptrs;
  for (const auto& it : both) {
    if (it.kind != ItemKind::Image) ptrs.push_back(&it);
  }
  if (!columns_have_prose(c, ptrs) || !columns_run_on(c, ptrs, kRunOnLines) || !columns_alike(c, ptrs))
    return std::nullopt;
  return c;
}

// A one-column band that only goes on with one column of the multi-column
// band above it, whose other columns ended at least a gap higher: the gap
// is that column's own (a heading, a paragraph break), and reading the band
// on its own would put the other columns' text before it.
bool continues_one_column(const Band& prev, const Band& band, const std::pair<float, float>& cut,
                          const std::vector<TextItem>& reduced, float gap) {
  const ColumnBounds& cols = prev.cols;
  if (prev.own.size() < 2 || band.own.size() >= 2) return false;
  auto column_of = [&](const TextItem& it) -> std::optional<std::size_t> {
    for (std::size_t c = 0; c < cols.size(); ++c) {
      if (it.x >= cols[c].first - 2 && text::right_edge(it) <= cols[c].second + 2) return c;
    }
    return std::nullopt;
  };
  std::optional<std::size_t> col;
  for (const auto& it : band.items) {
    if (it.kind == ItemKind::Image) continue;
    const auto k = column_of(it);
    if (!k || (col && *col != *k)) return false;
    col = k;
  }
  if (!col) return false;
  for (const auto& it : reduced) {
    if (it.kind != ItemKind::Image && it.y < cut.first && it.y > cut.second) return false;
  }
  std::vector<float> lowest(cols.size(), kInf);
  for (const auto& it : prev.items) {
    if (it.kind == ItemKind::Image) continue;
    if (const auto k = column_of(it)) lowest[*k] = std::min(lowest[*k], it.y);
  }
  if (!std::isfinite(lowest[*col])) return false;
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (c != *col && std::isfinite(lowest[c]) && !(lowest[c] > lowest[*col] + gap)) return false;
  }
  return true;
}

// Every column holds lines of its own, set within it on rows that no item
// runs across a gutter on: a column made of the ends of lines that run
// across the gutter (long lines beside short ones, with a running head at
// the right) is no column.
bool columns_hold_own_lines(const ColumnBounds& cols, const std::vector<const TextItem*>& items) {
  std::vector<float> across;
  for (const auto* it : items) {
    for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
      const float g = cols[k].second;
      if (it->x < g - 2.0f && text::right_edge(*it) > g + 2.0f) across.push_back(text::baseline_key(*it));
    }
  }
  std::sort(across.begin(), across.end(), text::total_lt);
  for (const auto& [left, right] : cols) {
    std::vector<float> ys;
    for (const auto* it : items) {
      if (!(it->x >= left - 2.0f && text::right_edge(*it) <= right + 2.0f)) continue;
      const float y = text::baseline_key(*it);
      const auto near = std::lower_bound(across.begin(), across.end(), y - kSameLine, text::total_lt);
      if (near == across.end() || !(*near - y < kSameLine)) ys.push_back(y);
    }
    std::stable_sort(ys.begin(), ys.end(), text::total_gt);
    std::size_t rows = 0;
    for (std::size_t i = 0; i < ys.size(); ++i) rows += i == 0 || ys[i - 1] - ys[i] > kSameLine;
    if (rows < kMinColumnRows) return false;
  }
  return true;
}

// Horizontal cuts of a page; false when the page is not banded.
bool order_bands(std::vector<TextLine>& out, const std::vector<TextItem>& reduced,
                 const ColumnBounds& page_cols, std::uint32_t page, float value, bool rtl) {
  float lo = kInf, hi = -kInf;
  for (const auto& it : reduced) {
    if (it.kind == ItemKind::Image) continue;
    lo = text::fmin_nan(lo, it.x);
    hi = text::fmax_nan(hi, text::right_edge(it));
  }
  const float W = hi - lo;
  if (!std::isfinite(W)) return false;
  // Three columns or more of running prose over the page read column by
  // column in every band, however short (stories under one another).
  const bool prose_page = page_cols.size() >= 3 && !prose_column_bounds(page_cols, reduced, page, {}).empty();
  // There a story's heading, set at a column's left edge with the other
  // columns white beside it, stands in the white that parts it from the
  // story above: it makes no line for the cuts. A masthead centred over
  // the columns does, and so does a heading beside a panel.
  float heading_size = kInf;
  if (prose_page) {
    std::vector<float> sizes;
    for (const auto& it : reduced) {
      if (it.kind != ItemKind::Image && std::isfinite(text::line_size(it)))
        sizes.push_back(text::line_size(it));
    }
    if (!sizes.empty()) {
      std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2),
                       sizes.end());
      heading_size = kHeadingSizeRatio * sizes[sizes.size() / 2];
    }
  }
  const auto starts_column = [&](const TextItem& it) {
    return std::any_of(page_cols.begin(), page_cols.end(),
                       [&](const auto& c) { return std::fabs(it.x - c.first) <= kColumnEdgePt; });
  };
  // Nothing beside it: the other columns are white at its height.
  const auto alone_at_its_height = [&](const TextItem& h) {
    const float top = h.y + text::line_size(h), right = text::right_edge(h);
    return std::none_of(reduced.begin(), reduced.end(), [&](const TextItem& o) {
      return &o != &h && o.kind != ItemKind::Image && o.y < top && o.y + text::line_size(o) > h.y &&
             (o.x > right || text::right_edge(o) < h.x);
    });
  };
  std::vector<std::pair<float, float>> iv;  // (top, bottom)
  for (const auto& it : reduced) {
    if (it.kind == ItemKind::Image || !(text::effective_width(it) <= 0.6f * W)) continue;
    if (text::line_size(it) > heading_size && starts_column(it) && alone_at_its_height(it)) continue;
    const float top = it.y + std::max(text::line_size(it), 0.0f);
    if (std::isfinite(top) && std::isfinite(it.y)) iv.emplace_back(top, it.y);
  }
  if (iv.size() < 10) return false;
  std::stable_sort(iv.begin(), iv.end(),
                   [](const auto& a, const auto& b) { return text::total_gt(a.first, b.first); });
  std::vector<float> bottoms;
  for (const auto& v : iv) bottoms.push_back(v.second);
  std::stable_sort(bottoms.begin(), bottoms.end(), text::total_gt);
  std::vector<float> diffs;
  for (std::size_t i = 1; i < bottoms.size(); ++i) {
    const float d = bottoms[i - 1] - bottoms[i];
    if (d > 1.0f) diffs.push_back(d);
  }
  float leading = 12.0f;
  if (diffs.size() == 1) {
    leading = diffs[0];
  } else if (diffs.size() > 1) {
    std::stable_sort(diffs.begin(), diffs.end(), text::total_lt);
    leading = diffs[diffs.size() / 2];
  }
  const float T = std::max(1.4f * leading, 14.0f);
  std::vector<std::pair<float, float>> cuts;
  float running = iv[0].second;
  for (std::size_t i = 1; i < iv.size(); ++i) {
    const float gap = running - iv[i].first;
    if (gap >= T) {
      cuts.emplace_back(running, iv[i].first);
      running = iv[i].second;
    } else {
      running = std::min(running, iv[i].second);
    }
  }
  if (cuts.empty()) return false;
  std::vector<float> mids;
  for (const auto& c : cuts) mids.push_back((c.first + c.second) * 0.5f);
  auto band_of = [&](float y) {
    std::size_t b = 0;
    while (b < mids.size() && !(y > mids[b])) ++b;
    return b;
  };
  std::vector<Band> bands(mids.size() + 1);
  for (std::size_t b = 0; b < bands.size(); ++b) {
    bands[b].upper = b == 0 ? kInf : mids[b - 1];
    bands[b].lower = b == mids.size() ? -kInf : mids[b];
  }
  for (const auto& it : reduced) bands[band_of(it.y)].items.push_back(it);
  for (auto& band : bands) {
    if (band.items.empty()) {
      band.own = {};
    } else {
      ColumnBounds c = detect_columns(band.items, page, false);
      std::vector<const TextItem*> ptrs;
      for (const auto& it : band.items) {
        if (it.kind != ItemKind::Image) ptrs.push_back(&it);
      }
      if (c.size() >= 2 && columns_have_prose(c, ptrs) && columns_hold_own_lines(c, ptrs))
        band.own = std::move(c);
    }
    band.cols = band.own;
  }
  // Merge neighbouring bands that continue the same columns.
  const std::size_t page_n = std::max<std::size_t>(page_cols.size(), 1);
  bool item_test = false;
  for (const auto& band : bands) item_test |= band.own.size() >= 2 && band.own.size() != page_n;
  std::vector<Band> merged;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    if (!merged.empty()) {
      Band& prev = merged.back();
      const ColumnBounds& a = prev.own;
      const ColumnBounds& c = bands[b].own;
      bool merge = a.size() >= 2 && same_gutters(a, c);
      if (merge && item_test) {
        const auto& cut = cuts[b - 1];
        for (const auto& it : reduced) {
          if (it.kind != ItemKind::Image && it.y < cut.first && it.y > cut.second) merge = false;
        }
      }
      if (!merge) {
        if (auto joined = columns_joined(prev, bands[b], page_cols, cuts[b - 1], reduced, page)) {
          prev.lower = bands[b].lower;
          prev.own = *joined;
          prev.cols = std::move(*joined);
          prev.joined = true;
          for (auto& it : bands[b].items) prev.items.push_back(std::move(it));
          continue;
        }
      }
      if (!merge && continues_one_column(prev, bands[b], cuts[b - 1], reduced, T)) {
        prev.lower = bands[b].lower;
        for (auto& it : bands[b].items) prev.items.push_back(std::move(it));
        continue;
      }
      if (merge) {
        prev.lower = bands[b].lower;
        for (std::size_t k = 0; k < prev.cols.size(); ++k) {
          prev.cols[k].first = std::min(prev.cols[k].first, c[k].first);
          prev.cols[k].second = std::max(prev.cols[k].second, c[k].second);
        }
        for (auto& it : bands[b].items) prev.items.push_back(std::move(it));
        continue;
      }
    }
    merged.push_back(std::move(bands[b]));
  }
  for (auto& band : merged) {
    if (band.items.empty()) continue;
    // Items keep their page order within the merged band.
    std::vector<TextLine> lines;
    if (band.cols.size() >= 2) {
      lines = group_multi_column(std::move(band.items), band.cols, page, true, value, rtl);
    } else if (page_cols.size() >= 2) {
      // A band reads column by column where each of the page's prose
      // columns holds lines of it (a story's), not a panel over some.
      const bool spread =
          prose_page && std::all_of(page_cols.begin(), page_cols.end(), [&](const auto& c) {
            return std::count_if(band.items.begin(), band.items.end(), [&](const TextItem& it) {
                     return it.kind != ItemKind::Image && it.x >= c.first - 2 &&
                            text::right_edge(it) <= c.second + 2;
                   }) >= 2;
          });
      lines = group_multi_column(std::move(band.items), page_cols, page, spread, value, rtl);
    } else {
      lines = group_single_column(std::move(band.items), rtl, value);
    }
    for (auto& l : lines) out.push_back(std::move(l));
  }
  return true;
}

// A sidebar: a narrow block of short lines at the page's left edge beside a
// body of one column, parted from it by a clear gutter, whose lines keep a
// pitch of their own (at most half of them on a baseline of the body
// beside it). Read by rows, its labels took the body's lines for their
// values; it is taken out of `items` and read as a block of its own. A
// form's labels and a table's first column share their rows' baselines,
// and prose columns are wider: those stay.
struct SideBlock {
  std::vector<TextItem> items;
  float top = 0, bottom = 0;
};

// Rows from the top down (baselines within a line's reach of the row's
// highest one), each row's items in their painted order.
void top_down(std::vector<TextItem>& items) {
  std::vector<float> keys;
  for (const auto& it : items) keys.push_back(text::baseline_key(it));
  std::vector<float> sorted = keys;
  std::sort(sorted.begin(), sorted.end(), text::total_gt);
  std::vector<float> rows;  // each row's highest key
  for (float k : sorted)
    if (rows.empty() || !(rows.back() - k < kSameLine)) rows.push_back(k);
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (row, position)
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto at = std::upper_bound(rows.begin(), rows.end(), keys[i], text::total_gt);
    order.emplace_back(static_cast<std::size_t>(at - rows.begin()), i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (const auto& [row, i] : order) out.push_back(std::move(items[i]));
  items = std::move(out);
}

std::optional<SideBlock> side_block(std::vector<TextItem>& items) {
  constexpr float kNarrow = 0.3f;      // of the page's text width, at most
  constexpr float kGutterEm = 1.5f;    // the gutter, in the body's type sizes, at least
  constexpr float kPitchApart = 3.5f;  // a gap between its lines of this many sizes ends the block
  constexpr std::size_t kMinLines = 3;
  const auto usable = [](const TextItem& it) {
    return it.kind == ItemKind::Text && it.rotation == 0 && std::isfinite(it.x) && std::isfinite(it.y) &&
           std::isfinite(it.width) && it.font_size > 0 && !text::trim(it.text).empty();
  };
  float L = kInf, R = -kInf;
  std::vector<float> sizes;
  for (const auto& it : items) {
    if (!usable(it)) continue;
    L = std::min(L, it.x);
    R = std::max(R, text::right_edge(it));
    sizes.push_back(it.font_size);
  }
  if (sizes.size() < 2 * kMinLines || !(R > L)) return std::nullopt;
  const float W = R - L, body = text::median(sizes), gutter = kGutterEm * body;
  {
    // Distances from the page's left text edge: to an item's left and right.
    const auto near = [&](const TextItem& it) { return it.x - L; };
    const auto far = [&](const TextItem& it) { return text::right_edge(it) - L; };
    // Runs of short lines no larger than the body's at the edge, top down:
    // a line across the page there, or a wide gap, ends a run.
    std::vector<std::size_t> at_edge;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (usable(items[i]) && near(items[i]) <= kColumnEdgePt) at_edge.push_back(i);
    }
    std::stable_sort(at_edge.begin(), at_edge.end(),
                     [&](std::size_t a, std::size_t b) { return text::total_gt(items[a].y, items[b].y); });
    std::vector<std::vector<std::size_t>> runs(1);
    for (std::size_t i : at_edge) {
      const auto& it = items[i];
      // A heading over the sidebar at the same edge is the body's.
      const bool short_line = far(it) <= kNarrow * W && it.font_size <= kHeadingSizeRatio * body;
      if (!short_line ||
          (!runs.back().empty() && !(items[runs.back().back()].y - it.y <= kPitchApart * body))) {
        if (!runs.back().empty()) runs.emplace_back();
      }
      if (short_line) runs.back().push_back(i);
    }
    for (auto& block : runs) {
      if (block.size() < kMinLines) continue;
      float edge = -kInf, top = -kInf, bottom = kInf;
      for (std::size_t i : block) {
        edge = std::max(edge, far(items[i]));
        top = std::max(top, items[i].y + items[i].font_size);
        bottom = std::min(bottom, items[i].y);
      }
      // Items at its heights stand wholly in it or past the gutter; the lines
      // in it are stacked closely, one block.
      std::vector<float> own, beside;
      std::size_t body_items = 0;
      float body_near = kInf, body_far = -kInf;
      bool clear = true;
      std::vector<char> in(items.size(), 0);
      for (std::size_t i : block) in[i] = 1;
      for (std::size_t i = 0; i < items.size() && clear; ++i) {
        const auto& it = items[i];
        if (!usable(it) || in[i] || !(it.y < top) || !(it.y + it.font_size > bottom)) continue;
        if (far(it) <= edge) {
          in[i] = 1;
          block.push_back(i);
        } else if (near(it) >= edge + gutter) {
          ++body_items;
          beside.push_back(it.y);
          body_near = std::min(body_near, near(it));
          body_far = std::max(body_far, far(it));
        } else {
          clear = false;
        }
      }
      if (!clear || body_items < kMinLines || !(body_far - body_near >= 2.0f * edge)) continue;
      // The body beside is a column of text: most of its lines open at one
      // edge (labels scattered over a figure do not).
      std::vector<std::pair<float, float>> body_rows;  // (baseline, its lines' start)
      for (const auto& it : items) {
        if (!usable(it) || !(it.y < top) || !(it.y + it.font_size > bottom) || !(near(it) >= edge + gutter))
          continue;
        auto row = std::find_if(body_rows.begin(), body_rows.end(),
                                [&](const auto& r) { return std::fabs(r.first - it.y) <= kStackBaseline; });
        if (row == body_rows.end()) {
          body_rows.emplace_back(it.y, near(it));
        } else {
          row->second = std::min(row->second, near(it));
        }
      }
      const auto flush =
          static_cast<std::size_t>(std::count_if(body_rows.begin(), body_rows.end(), [&](const auto& r) {
            return r.second - body_near <= kColumnEdgePt;
          }));
      if (body_rows.size() < kMinLines || 4 * flush < 3 * body_rows.size()) continue;
      // Its lines hold words: a column of line numbers or figures is no sidebar.
      std::size_t worded = 0;
      for (std::size_t i : block) {
        std::size_t letters = 0;
        for (char32_t c : text::code_points(items[i].text)) letters += text::is_alpha(c);
        worded += letters >= 2;
      }
      if (2 * worded < block.size()) continue;
      for (std::size_t i : block) own.push_back(items[i].y);
      std::sort(own.begin(), own.end(), text::total_gt);
      std::vector<float> rows;
      for (float y : own)
        if (rows.empty() || rows.back() - y > kStackBaseline) rows.push_back(y);
      if (rows.size() < kMinLines) continue;
      bool compact = true;
      for (std::size_t k = 1; k < rows.size(); ++k) compact &= rows[k - 1] - rows[k] <= kPitchApart * body;
      if (!compact) continue;
      std::size_t shared = 0;
      for (float y : rows) {
        shared += std::any_of(beside.begin(), beside.end(),
                              [&](float o) { return std::fabs(o - y) <= kStackBaseline; });
      }
      if (2 * shared > rows.size()) continue;
      SideBlock out{{}, top, bottom};
      std::vector<TextItem> kept;
      for (std::size_t i = 0; i < items.size(); ++i)
        (in[i] ? out.items : kept).push_back(std::move(items[i]));
      items = std::move(kept);
      return out;
    }
  }
  return std::nullopt;
}

// The page's items without the margin numbers that stand on its first or
// last line set well apart from the text beside them (a running head's
// number the page-number rules left as text, "Contexts      13"). Margin
// numbers elsewhere are text: a note's number, a formula's last digit, a
// section's number before its heading.
std::vector<TextItem> without_edge_folios(const std::vector<TextItem>& items) {
  float top = -kInf, bottom = kInf;
  for (const auto& it : items) {
    if (it.kind == ItemKind::Image || !std::isfinite(it.y) || text::trim(it.text).empty()) continue;
    top = std::max(top, it.y);
    bottom = std::min(bottom, it.y);
  }
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (const auto& it : items) {
    const bool edge = std::fabs(it.y - top) < kSameLine || std::fabs(it.y - bottom) < kSameLine;
    if (edge && page_number_candidate(it)) {
      float gap = kInf;
      for (const auto& other : items) {
        if (&other == &it || other.kind == ItemKind::Image || text::trim(other.text).empty() ||
            !(std::fabs(other.y - it.y) < kSameLine))
          continue;
        gap = std::min(gap, std::max(other.x - text::right_edge(it), it.x - text::right_edge(other)));
      }
      if (gap > kFolioApart * std::max(it.font_size, 1.0f)) continue;
    }
    out.push_back(it);
  }
  return out;
}

// A white run down one side of a gutter that no line crosses: a third
// column, a form's boxes, a grid of figures (`side` sorted by x). A
// listing's indent is none: the lines on either side of it are set in a
// monospace face and none stands level with a line across it (an outdented
// closing brace under the indented body), where a third column's lines
// stand beside the others'.
bool white_runs_down(const std::vector<const TextItem*>& side, float body) {
  constexpr int kMaxIndents = 16;  // steps of indent looked at, at most
  int indents = 0;
  const TextItem* reached = side.front();
  float far = side.front()->x + side.front()->width;
  for (std::size_t i = 1; i < side.size(); ++i) {
    if (side[i]->x - far >= kGutterBodies * body) {
      if (side[i]->monospace != 1 || reached->monospace != 1 || ++indents > kMaxIndents) return true;
      std::set<long> before;
      for (std::size_t k = 0; k < i; ++k) before.insert(std::lround(text::baseline_key(*side[k])));
      for (std::size_t k = i; k < side.size(); ++k) {
        if (before.contains(std::lround(text::baseline_key(*side[k])))) return true;
      }
    }
    if (side[i]->x + side[i]->width > far) {
      far = side[i]->x + side[i]->width;
      reached = side[i];
    }
  }
  return false;
}

// A listing's run that opens left of `x` and runs on past it.
bool overflows_into(const TextItem& it, float x) {
  return it.monospace == 1 && it.x < x && it.x + it.width > x;
}

// The runs of listing lines that run on past `x`: the run across it and
// those set on right after it on its line (a string's closing quote). Each
// such run's (start, end) is that of its line's runs from the one across
// `x`; the others' are none.
std::vector<std::optional<std::pair<float, float>>> overflow_runs(const std::vector<const TextItem*>& items,
                                                                  float x) {
  std::vector<std::optional<std::pair<float, float>>> out(items.size());
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return text::total_gt(text::baseline_key(*items[a]), text::baseline_key(*items[b]));
  });
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    while (to < order.size() && std::fabs(text::baseline_key(*items[order[to - 1]]) -
                                          text::baseline_key(*items[order[to]])) <= 1.0f)
      ++to;
    std::stable_sort(order.begin() + from, order.begin() + to,
                     [&](std::size_t a, std::size_t b) { return text::total_lt(items[a]->x, items[b]->x); });
    std::vector<std::size_t> chain;  // the run across `x` and those set on after it
    float reach = -kInf;
    for (std::size_t k = from; k <= to; ++k) {
      const TextItem* it = k < to ? items[order[k]] : nullptr;
      if (it && !chain.empty() && it->monospace == 1 && it->x >= x &&
          std::fabs(it->x - reach) <= kRunTouchEm * it->font_size &&
          std::fabs(text::baseline_key(*it) - text::baseline_key(*items[chain.front()])) <=
              kRunBaselineEm * it->font_size) {
        chain.push_back(order[k]);
        reach = std::max(reach, it->x + it->width);
        continue;
      }
      // The other column's words that the line runs on over stand under it.
      if (it && !chain.empty() && it->x >= x && it->x < reach) continue;
      for (std::size_t m : chain) out[m] = std::pair{items[chain.front()]->x, reach};
      chain.clear();
      if (it && overflows_into(*it, x)) {
        chain.push_back(order[k]);
        reach = it->x + it->width;
      }
    }
    from = to;
  }
  return out;
}

// Runs of a listing's lines that run on over the gutter (from its left
// edge, past its middle) are read with the column they open in: each such
// line's runs are drawn in to end where the column's other lines do.
void keep_overflow_in_column(std::vector<TextItem>& items, float gutter_left, float split) {
  std::vector<const TextItem*> ptrs;
  for (const auto& it : items) ptrs.push_back(&it);
  const auto over = overflow_runs(ptrs, gutter_left);
  if (std::none_of(over.begin(), over.end(), [](const auto& o) { return o.has_value(); })) return;
  // The column's edge: where its other lines end.
  float edge = -kInf;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!over[i] && items[i].kind == ItemKind::Text && text::right_edge(items[i]) < split)
      edge = std::max(edge, text::right_edge(items[i]));
  }
  const float cut = std::isfinite(edge) ? edge : std::nextafter(split, -kInf);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!over[i] || items[i].kind != ItemKind::Text) continue;
    const auto [start, end] = *over[i];
    const float scale = (cut - start) / (end - start);
    if (!(scale > 0 && scale < 1)) continue;
    auto& it = items[i];
    it.x = start + (it.x - start) * scale;
    it.width *= scale;
  }
}

// A page set in two columns: a white gutter in the middle of the text's
// span that no line crosses, with lines on both sides that start at about
// one height (each column opens at the page's top) and stand on baselines
// of their own. A table's cells, or columns on one baseline grid, sit
// level with each other: those are left to the rules above. The gutter's
// middle and its left edge, or none.
std::optional<std::pair<float, float>> two_column_gutter(const std::vector<TextItem>& items) {
  std::vector<const TextItem*> inked;
  for (const auto& it : items) {
    if (it.kind == ItemKind::Text && it.rotation == 0 && it.width > 0 && std::isfinite(it.x) &&
        std::isfinite(it.y) && std::isfinite(it.width) && !text::trim(it.text).empty())
      inked.push_back(&it);
  }
  if (inked.size() < 6) return std::nullopt;
  const float body = text::median_font_size(inked);
  if (!(body > 0)) return std::nullopt;
  std::stable_sort(inked.begin(), inked.end(),
                   [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
  float lo = inked.front()->x, hi = -kInf;
  for (const auto* it : inked) hi = std::max(hi, it->x + it->width);
  const float from = lo + 0.3f * (hi - lo), to = lo + 0.7f * (hi - lo);
  const auto widest_gap = [&](const std::vector<const TextItem*>& v) {
    std::optional<std::pair<float, float>> best;
    float reach = v.front()->x + v.front()->width;
    for (std::size_t i = 1; i < v.size(); ++i) {
      const float a = std::max(reach, from), b = std::min(v[i]->x, to);
      if (b - a >= kGutterBodies * body && (!best || v[i]->x - reach > best->second - best->first))
        best = std::pair{reach, v[i]->x};
      reach = std::max(reach, v[i]->x + v[i]->width);
    }
    return best;
  };
  auto best = widest_gap(inked);
  if (!best) {
    // A listing's line too long to wrap runs on past its column's edge,
    // over the gutter: the gutter is looked for without the listings' runs
    // in the page's middle, then again without only the lines that run on
    // over it, and stands where it did; few lines cross it.
    std::vector<const TextItem*> rest;
    for (const auto* it : inked) {
      if (!(it->monospace == 1 && it->x < to && it->x + it->width > from)) rest.push_back(it);
    }
    if (rest.size() < 6 || rest.size() == inked.size()) return std::nullopt;
    best = widest_gap(rest);
    bool settled = false;
    for (int pass = 0; pass < 2 && best && !settled; ++pass) {
      const std::pair<float, float> gap = *best;
      const auto runs = overflow_runs(inked, gap.first);
      std::vector<const TextItem*> kept;
      std::size_t over = 0;
      std::set<long> left_rows;
      for (std::size_t i = 0; i < inked.size(); ++i) {
        if (!runs[i]) kept.push_back(inked[i]);
        over += runs[i] && overflows_into(*inked[i], gap.first);
        if (inked[i]->x < gap.first) left_rows.insert(std::lround(text::baseline_key(*inked[i])));
      }
      if (kept.size() < 6) return std::nullopt;
      const auto again = widest_gap(kept);
      settled = again && *again == gap;
      if (settled) {
        if (kMaxOverflowShare * static_cast<float>(left_rows.size()) < static_cast<float>(over))
          return std::nullopt;
        // The evidence: a line runs on over the gutter only where it could
        // not break, its text from the word across the column's edge on
        // holding no space. A page in one column whose listing lines span
        // it breaks nowhere there either, but sets more words after.
        for (std::size_t k = 0; k < inked.size(); ++k) {
          if (!runs[k] || !overflows_into(*inked[k], gap.first)) continue;
          const auto cs = text::chars_of(text::trim(inked[k]->text));
          if (cs.empty() || !(inked[k]->width > 0)) return std::nullopt;
          const float advance = inked[k]->width / static_cast<float>(cs.size());
          auto at = static_cast<std::size_t>(
              std::clamp((gap.first - inked[k]->x) / advance, 0.0f, static_cast<float>(cs.size() - 1)));
          while (at > 0 && cs[at - 1] != ' ') --at;  // the crossing word's start
          if (std::find(cs.begin() + static_cast<std::ptrdiff_t>(at), cs.end(), U' ') != cs.end())
            return std::nullopt;
        }
        inked = std::move(kept);
      }
      best = again;
    }
    if (!settled) return std::nullopt;
  }
  const float split = 0.5f * (best->first + best->second);
  // Each side is one column: no white runs down it that no line crosses
  // (a third column, a form's boxes, a grid of figures), and most of its
  // lines open at its left edge or at an indent.
  for (const bool right : {false, true}) {
    std::vector<const TextItem*> side;
    for (const auto* it : inked) {
      if ((it->x > split) == right) side.push_back(it);
    }
    if (side.empty()) return std::nullopt;
    const float left = side.front()->x;
    float end = -kInf;
    for (const auto* it : side) end = std::max(end, it->x + it->width);
    if (white_runs_down(side, body)) return std::nullopt;
    std::map<long, float> starts;  // row -> its first item's x
    std::map<long, std::vector<std::pair<float, float>>> spans;
    for (const auto* it : side) {
      const long row = std::lround(text::baseline_key(*it));
      const auto at = starts.find(row);
      if (at == starts.end() || it->x < at->second) starts[row] = it->x;
      spans[row].emplace_back(it->x, it->x + it->width);
    }
    // Nor do its lines break in two at a gutter's width (cells, a third
    // column beside a box that spans two).
    std::size_t parted = 0;
    for (auto& [row, v] : spans) {
      std::sort(v.begin(), v.end());
      float reach = v.front().second;
      bool wide = false;
      for (const auto& [a, b] : v) {
        wide = wide || a - reach >= best->second - best->first;
        reach = std::max(reach, b);
      }
      parted += wide;
    }
    if (kPartedShare * static_cast<float>(spans.size()) < static_cast<float>(parted)) return std::nullopt;
    // At its edge, or at an indent another line shares (a list's marks).
    std::vector<float> xs;
    for (const auto& r : starts) xs.push_back(r.second);
    std::sort(xs.begin(), xs.end());
    std::size_t flush = 0;
    for (std::size_t k = 0; k < xs.size(); ++k) {
      flush += xs[k] - left <= kFlushBodies * body || (k > 0 && xs[k] - xs[k - 1] <= kStackEdge) ||
               (k + 1 < xs.size() && xs[k + 1] - xs[k] <= kStackEdge);
    }
    if (2 * flush < xs.size() || !(end - left > 0)) return std::nullopt;
    // Few open far into it, as the lines of a second column inside it would.
    const auto deep =
        std::count_if(xs.begin(), xs.end(), [&](float x) { return x - left > kDeepShare * (end - left); });
    if (kPartedShare * static_cast<float>(xs.size()) < static_cast<float>(deep)) return std::nullopt;
  }
  // Each side's baselines, and the top of its first line.
  std::vector<float> rows[2];
  float tops[2] = {-kInf, -kInf}, first_size[2] = {0, 0};
  for (const auto* it : inked) {
    const int side = it->x > split;
    rows[side].push_back(text::baseline_key(*it));
    const float size = std::max(text::line_size(*it), 0.0f);
    if (it->y + size > tops[side]) {
      tops[side] = it->y + size;
      first_size[side] = size;
    }
  }
  for (auto& r : rows) {
    std::sort(r.begin(), r.end(), text::total_gt);
    r.erase(
        std::unique(r.begin(), r.end(), [](float a, float b) { return std::fabs(a - b) <= kStackBaseline; }),
        r.end());
  }
  const std::size_t fewer = std::min(rows[0].size(), rows[1].size());
  // A heading opening the lower column stands lower by its own margin.
  const float apart = kTopsApartBodies * body + first_size[tops[0] < tops[1] ? 0 : 1];
  if (fewer < kMinColumnRows || !(std::fabs(tops[0] - tops[1]) <= apart)) return std::nullopt;
  const std::vector<float>& small = rows[0].size() <= rows[1].size() ? rows[0] : rows[1];
  std::vector<float> other = rows[0].size() <= rows[1].size() ? rows[1] : rows[0];
  std::sort(other.begin(), other.end());
  std::size_t level = 0;
  for (float y : small) {
    const auto at = std::lower_bound(other.begin(), other.end(), y - kStackBaseline);
    level += at != other.end() && *at <= y + kStackBaseline;
  }
  if (static_cast<float>(level) >= kLevelShare * static_cast<float>(small.size())) return std::nullopt;
  return std::pair{split, best->first};
}

}  // namespace

// Text set sideways (a quarter turn either way) in the margin beside the
// page's upright text, wholly left or right of all of it (a download stamp
// up the page's edge), is taken out of `items` and returned: it never joins
// a line of the body. Pages with little upright text keep everything.
std::vector<TextItem> turned_in_margin(std::vector<TextItem>& items) {
  constexpr std::size_t kMinUpright = 5;  // upright runs that make a body
  const auto reduced = [](const TextItem& it) {
    float a = std::fmod(text::item_rotation(it), 360.0f);
    if (a < 0) a += 360.0f;
    return a;
  };
  const auto upright = [&](const TextItem& it) {
    const float a = reduced(it);
    return a <= 45.0f || a >= 315.0f;
  };
  const auto sideways = [&](const TextItem& it) {
    const float a = reduced(it);
    return it.kind == ItemKind::Text && ((a > 45.0f && a < 135.0f) || (a > 225.0f && a < 315.0f));
  };
  std::size_t count = 0;
  float left = kInf, right = -kInf;
  for (const TextItem& it : items) {
    if (it.kind != ItemKind::Text || !upright(it) || !std::isfinite(it.x) || !std::isfinite(it.width) ||
        it.text.find_first_not_of(" \t") == std::string::npos)
      continue;
    ++count;
    left = std::min(left, it.x);
    right = std::max(right, it.x + it.width);
  }
  if (count < kMinUpright) return {};
  const auto in_margin = [&](const TextItem& it) {
    return sideways(it) && std::isfinite(it.x) && std::isfinite(it.width) &&
           (it.x + it.width <= left || it.x >= right);
  };
  if (std::none_of(items.begin(), items.end(), in_margin)) return {};
  std::vector<TextItem> turned, kept;
  for (TextItem& it : items) (in_margin(it) ? turned : kept).push_back(std::move(it));
  items = std::move(kept);
  return turned;
}

std::vector<TextLine> turned_margin_lines(std::vector<TextItem> turned,
                                          const std::map<std::uint32_t, float>& line_values) {
  if (turned.empty()) return {};
  const auto lv = line_values.find(turned.front().page);
  const float value = lv == line_values.end() ? 0.1f : lv->second;
  return group_single_column(std::move(turned), false, value);
}

std::vector<TextLine> reading_order(std::vector<TextItem> items,
                                    const std::map<std::uint32_t, float>& line_values,
                                    const std::set<std::uint32_t>& xy_cut_free, const PageBoxes& charts,
                                    const PageBoxes& images, bool drop_page_numbers) {
  std::vector<TextLine> out;
  if (items.empty()) return out;
  if (drop_page_numbers) {
    std::size_t pages = 0;
    for (const auto& it : items) pages = std::max<std::size_t>(pages, it.page);
    items = strip_page_numbers(std::move(items), pages).kept;
  }
  std::map<std::uint32_t, std::vector<TextItem>> by_page;
  for (auto& it : items) by_page[it.page].push_back(std::move(it));
  items = {};  // the whole document's: its room goes before the pages are read
  std::map<std::uint32_t, std::vector<TextItem>> aside;
  for (auto& [page, page_items] : by_page) {
    if (auto turned = turned_in_margin(page_items); !turned.empty()) aside[page] = std::move(turned);
  }
  std::map<std::uint32_t, SideBlock> sidebars;
  for (auto& [page, stored] : by_page) {
    std::vector<TextItem> page_items = std::move(stored);  // and each page's once it is read
    if (auto side = side_block(page_items)) {
      // The body beside it is one column, read top down where a browser
      // painted the lines over a float after those beside it; a block
      // beside one of several columns (a boxed caution) stays where it
      // stands.
      if (detect_columns(page_items, page, xy_cut_free.contains(page)).size() < 2) {
        // Only where lines over it were painted after lines beside it.
        bool late = false;
        std::optional<std::size_t> beside;
        for (std::size_t i = 0; i < page_items.size() && !late; ++i) {
          const float y = page_items[i].y;
          if (y < side->top && y > side->bottom) beside = beside.value_or(i);
          late = beside && y >= side->top;
        }
        if (late) top_down(page_items);
        sidebars[page] = std::move(*side);
      } else {
        page_items.insert(page_items.end(), std::make_move_iterator(side->items.begin()),
                          std::make_move_iterator(side->items.end()));
      }
    }
    std::vector<TextItem> reduced;
    for (const auto& it : page_items) {
      if (!page_number_candidate(it)) reduced.push_back(it);
    }
    const auto lv = line_values.find(page);
    const float value = lv == line_values.end() ? 0.1f : lv->second;
    const bool no_cut = xy_cut_free.contains(page);
    const bool rtl = page_is_rtl(page_items);
    const auto image = images.find(page);
    if (image != images.end() && !image->second.empty()) {
      const ColumnBounds cols = detect_columns(reduced, page, no_cut);
      if (const auto stretch = image_anchored_stretch(page_items, image->second, cols)) {
        order_image_regions(out, std::move(page_items), *stretch, value, rtl);
        continue;
      }
    }
    const auto chart = charts.find(page);
    if (chart != charts.end() && !chart->second.empty()) {
      std::vector<TextItem> free;
      for (const auto& it : reduced) {
        const float px = it.x + it.width * 0.5f, py = it.y;
        bool inside = false;
        for (const auto& r : chart->second) {
          inside |= r.left - 2 <= px && px <= r.right + 2 && r.bottom - 2 <= py && py <= r.top + 2;
        }
        if (!inside) free.push_back(it);
      }
      const ColumnBounds cols = detect_columns(free, page, no_cut);
      group_whole(out, std::move(page_items), cols, page, value, rtl);
      continue;
    }
    // A page set in two columns reads down each, however short or broken up
    // by headings and listings its columns are.
    if (const auto gutter = two_column_gutter(reduced)) {
      const auto [split, gutter_left] = *gutter;
      float lo = kInf, hi = -kInf;
      for (const auto& it : page_items) {
        lo = text::fmin_nan(lo, it.x);
        hi = text::fmax_nan(hi, text::right_edge(it));
      }
      keep_overflow_in_column(page_items, gutter_left, split);
      group_whole(out, std::move(page_items), {{lo, split}, {split, hi}}, page, value, rtl, true);
      continue;
    }
    const ColumnBounds cols = detect_columns(reduced, page, no_cut);
    bool finite = true;
    for (const auto& it : page_items) finite &= std::isfinite(it.y);
    // A short page is one block, unless it holds three columns of running
    // prose (a newsletter page of few, long lines).
    const bool short_page =
        reduced.size() < 40 && !(cols.size() >= 3 && !prose_column_bounds(cols, reduced, page, {}).empty());
    if (no_cut || short_page || !finite) {
      group_whole(out, std::move(page_items), cols, page, value, rtl);
      continue;
    }
    if (!order_bands(out, without_edge_folios(page_items), cols, page, value, rtl)) {
      // A page no white band cuts is one band: two prose columns read column
      // by column there, as they do in a band of their own, however many of
      // their lines are short (headings, list items).
      std::vector<const TextItem*> ptrs;
      for (const auto& it : reduced) {
        if (it.kind != ItemKind::Image) ptrs.push_back(&it);
      }
      const bool prose = cols.size() == 2 && columns_have_prose(cols, ptrs) &&
                         columns_run_on(cols, ptrs, kRunOnLines) && columns_alike(cols, ptrs);
      group_whole(out, std::move(page_items), cols, page, value, rtl, prose);
    }
  }
  // A sidebar reads before the body lines beside it.
  for (auto& [page, side] : sidebars) {
    const auto lv = line_values.find(page);
    const float value = lv == line_values.end() ? 0.1f : lv->second;
    const bool rtl = page_is_rtl(side.items);
    // Its short lines read top down, whatever order they were painted in.
    top_down(side.items);
    std::vector<TextLine> lines = group_single_column(std::move(side.items), rtl, value);
    auto at = std::find_if(out.begin(), out.end(), [&](const TextLine& l) {
      return l.page > page || (l.page == page && l.y <= side.top);
    });
    out.insert(at, std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
  // Each page's text set sideways in its margin is a block of its own,
  // after the page's lines: a sentence that runs on from one column or page
  // to the next is not cut by it.
  for (auto& [page, turned] : aside) {
    std::vector<TextLine> lines = turned_margin_lines(std::move(turned), line_values);
    const auto at = std::find_if(out.begin(), out.end(), [&](const TextLine& l) { return l.page > page; });
    out.insert(at, std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
  return out;
}

std::vector<TextLine> order_region_items(std::vector<TextItem> items,
                                         const std::map<std::uint32_t, float>& line_values,
                                         const std::set<std::uint32_t>& xy_cut_free) {
  return reading_order(std::move(items), line_values, xy_cut_free, {}, {}, true);
}

}  // namespace pagesift::layout
