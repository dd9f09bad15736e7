// Where images interrupt a two-column page: the stretch of the page beside
// which the two columns are read apart, found from pairs of stacked images
// or from one large image with two columns of prose under it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout.h"
#include "layout/text_util.h"

namespace pagesift::layout {
namespace {

// The horizontal span that text and image boxes cover together, not the paper's width; the
// fractions of W below are measured on it.
struct Extent {
  float left, width;
};

float width_of(const PageBox& b) { return b.right - b.left; }
float height_of(const PageBox& b) { return b.top - b.bottom; }
float centre_x(const PageBox& b) { return (b.left + b.right) * 0.5f; }
float centre_y(const PageBox& b) { return (b.bottom + b.top) * 0.5f; }

// Rows of baselines: sorted values with neighbours no more than 3 apart counted once.
std::size_t count_rows(std::vector<float> ys) {
  std::sort(ys.begin(), ys.end(), text::total_lt);
  std::size_t rows = 0;
  // Each value is compared with its neighbour, not with the row's first, so rows can chain: 100,
  // 102, 104 count as one, 100, 102, 106 as two.
  for (std::size_t i = 0; i < ys.size(); ++i) rows += i == 0 || ys[i] - ys[i - 1] > 3.0f;
  return rows;
}

std::optional<ImageStretch> paired_images(const std::vector<const TextItem*>& items,
                                          const std::vector<PageBox>& images, const ColumnBounds& cols,
                                          Extent e) {
  if (cols.size() != 2) return std::nullopt;
  const float split = cols[0].second;
  const float W = e.width;
  // The split is the first column's right edge and must lie in the middle fifth of the content.
  // The negated test also turns away a NaN.
  if (!(split >= e.left + 0.4f * W && split <= e.left + 0.6f * W)) return std::nullopt;
  std::vector<PageBox> qualifying, wide;
  bool left_side = false, right_side = false;
  for (const auto& im : images) {
    // An image across the split belongs to neither column and is no evidence here.
    if (!(im.right <= split || im.left >= split)) continue;
    if (!(width_of(im) >= 60 && height_of(im) >= 40)) continue;
    qualifying.push_back(im);
    (centre_x(im) < split ? left_side : right_side) = true;
    if (width_of(im) >= 0.35f * W) wide.push_back(im);
  }
  if (qualifying.size() < 3 || wide.size() < 3 || !left_side || !right_side) return std::nullopt;
  // A page of thousands of wide images is not looked at pair by pair to the end.
  constexpr std::size_t kPairBudget = std::size_t{1} << 22;
  std::size_t pairs = 0;
  bool stacked = false;
  // The budget is spent on pairs from opposite sides too, since continue still advances the
  // counter; it can run out only with more than 2896 wide images, and the search then ends as if
  // none were stacked.
  for (std::size_t i = 0; i < wide.size() && !stacked && pairs < kPairBudget; ++i) {
    for (std::size_t j = i + 1; j < wide.size() && !stacked && pairs < kPairBudget; ++j, ++pairs) {
      const PageBox &a = wide[i], &b = wide[j];
      if ((centre_x(a) < split) != (centre_x(b) < split)) continue;
      const float ha = height_of(a), hb = height_of(b);
      // White space between the two boxes, zero where their heights overlap. Boxes spanning 600 to
      // 700 and 460 to 560 leave 40; with centres 140 apart and heights of 100 they pass both
      // tests below, which ask for at least 50 and at most 50.
      const float gap = std::max(0.0f, std::max(a.bottom, b.bottom) - std::min(a.top, b.top));
      stacked =
          std::fabs(centre_y(a) - centre_y(b)) >= 0.5f * std::min(ha, hb) && gap <= 0.5f * std::max(ha, hb);
    }
  }
  if (!stacked) return std::nullopt;
  float top = -std::numeric_limits<float>::infinity(), bottom = -top;
  for (const auto& im : wide) {
    top = std::max(top, im.top);
    bottom = std::min(bottom, im.bottom);
  }
  // The wide images must together reach over a height of nearly half the content's width.
  if (!(top - bottom >= 0.45f * W)) return std::nullopt;
  float level = -std::numeric_limits<float>::infinity();
  for (const auto& im : qualifying) level = std::max(level, im.top);
  level += 3.0f;
  std::optional<float> lower;
  std::vector<float> left_ys, right_ys;
  for (const TextItem* it : items) {
    if (!(it->y <= level)) continue;
    // The stretch goes down to the lowest item that runs across the split; without such an item
    // there is no stretch. A crossing item still counts as a row on the side of its centre.
    if (it->x < split && split < text::right_edge(*it)) lower = lower ? std::min(*lower, it->y) : it->y;
    (text::centre(*it) < split ? left_ys : right_ys).push_back(it->y);
  }
  if (!lower) return std::nullopt;
  const std::size_t l = count_rows(std::move(left_ys)), r = count_rows(std::move(right_ys));
  if (l < 5 || r < 5) return std::nullopt;
  // One side must have clearly fewer rows than the other: 10 against 20 passes, 12 against 20 does
  // not.
  if (!(static_cast<float>(std::min(l, r)) / static_cast<float>(std::max(l, r)) < 0.55f)) return std::nullopt;
  return ImageStretch{split, *lower - 3.0f, level};
}

std::optional<ImageStretch> full_width_image(const std::vector<const TextItem*>& items,
                                             const std::vector<PageBox>& images, Extent e) {
  const float W = e.width;
  std::vector<PageBox> full;
  for (const auto& im : images) {
    if (width_of(im) >= 0.65f * W && height_of(im) >= 60) full.push_back(im);
  }
  // This width limit is looser than the one below, so a second fairly wide image rules the page
  // out even if it could not qualify itself.
  if (full.size() != 1) return std::nullopt;
  const PageBox& im = full.front();
  const float w = width_of(im), h = height_of(im);
  if (!(w >= 0.85f * W && h >= 0.85f * w && h <= 1.2f * w)) return std::nullopt;
  const float b = std::min(im.bottom, im.top);
  std::vector<const TextItem*> near;
  for (const TextItem* it : items) {
    if (b - 220 <= it->y && it->y < b) near.push_back(it);
  }
  // Descending baselines let the grouping below compare an item with the last row only.
  std::stable_sort(near.begin(), near.end(), [](const TextItem* a, const TextItem* c) {
    return text::total_gt(text::baseline_key(*a), text::baseline_key(*c));
  });
  struct Row {
    std::vector<const TextItem*> items;
    float sum = 0;
    float mean() const { return sum / static_cast<float>(items.size()); }
  };
  std::vector<Row> rows;
  for (const TextItem* it : near) {
    const float k = text::baseline_key(*it);
    // Measured against the row's running mean: after 500 and 498 the mean is 499, so 496 still
    // joins and 495 opens a new row.
    if (rows.empty() || !(std::fabs(k - rows.back().mean()) <= 3.0f)) rows.emplace_back();
    rows.back().items.push_back(it);
    rows.back().sum += k;
  }
  struct Candidate {
    float g, key;
  };
  std::vector<Candidate> cands;
  for (auto& row : rows) {
    if (row.items.size() < 2) continue;
    auto sorted = row.items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TextItem* a, const TextItem* c) { return text::total_lt(a->x, c->x); });
    std::optional<float> best_g;
    float best_gap = 0;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
      const float gap = sorted[i + 1]->x - text::right_edge(*sorted[i]);
      if (!(gap >= 8)) continue;
      // The candidate split is the middle of the gap: an edge at 290 and a next item at 310 give
      // 300.
      const float g = text::right_edge(*sorted[i]) + gap * 0.5f;
      if (!(g >= e.left + 0.25f * W && g <= e.left + 0.75f * W)) continue;
      std::vector<const TextItem*> left, right;
      for (const TextItem* it : row.items) (text::centre(*it) < g ? left : right).push_back(it);
      if (!items_read_as_prose(left) || !items_read_as_prose(right)) continue;
      // A row offers at most one candidate, its widest gap with prose on both sides; of equal gaps
      // the rightmost wins.
      if (!best_g || gap >= best_gap) {
        best_g = g;
        best_gap = gap;
      }
    }
    if (best_g) cands.push_back({*best_g, row.mean()});
  }
  struct Cluster {
    std::vector<Candidate> members;
    float sum = 0;
    float mean() const { return sum / static_cast<float>(members.size()); }
  };
  std::vector<Cluster> clusters;
  for (const auto& c : cands) {
    // A candidate joins the first cluster whose mean is within 20, and moves that mean, so the
    // result depends on the rows' top-down order.
    auto it = std::find_if(clusters.begin(), clusters.end(),
                           [&](const Cluster& cl) { return std::fabs(cl.mean() - c.g) <= 20; });
    if (it == clusters.end()) it = clusters.emplace(clusters.end());
    it->members.push_back(c);
    it->sum += c.g;
  }
  const Cluster* best = nullptr;
  for (const auto& cl : clusters) {
    // Of clusters equal in size the later one wins. The pointer stays valid because the vector no
    // longer grows.
    if (!best || cl.members.size() >= best->members.size()) best = &cl;
  }
  if (!best || best->members.size() < 4) return std::nullopt;
  float highest = -std::numeric_limits<float>::infinity(), lowest = -highest;
  for (const auto& m : best->members) {
    highest = std::max(highest, m.key);
    lowest = std::min(lowest, m.key);
  }
  const float below = b - highest;
  // The topmost agreeing row must start a moderate way under the image. With the image's bottom at
  // 400 and rows from 320 down to 230, below is 80 and the stretch runs from 227 to 320.
  if (!(below >= 60 && below <= 120)) return std::nullopt;
  const float lower = lowest - 3.0f;
  if (!(highest - lower <= 130)) return std::nullopt;
  return ImageStretch{best->mean(), lower, highest};
}

}  // namespace

std::optional<ImageStretch> image_anchored_stretch(const std::vector<TextItem>& page_items,
                                                   const std::vector<PageBox>& images,
                                                   const ColumnBounds& cols) {
  std::vector<const TextItem*> items;
  float left = std::numeric_limits<float>::infinity(), right = -left;
  for (const auto& it : page_items) {
    // Only text is kept as items; pictures count through the images argument. The pointers refer
    // to page_items, which outlives them here.
    if (it.kind == ItemKind::Image) continue;
    items.push_back(&it);
    left = text::fmin_nan(left, it.x);
    right = text::fmax_nan(right, text::right_edge(it));
  }
  std::vector<PageBox> boxes;
  for (const auto& im : images) {
    // Corners may come in either order; sorted, they give the non-negative widths and heights the
    // size tests rely on.
    boxes.push_back({std::min(im.left, im.right), std::min(im.bottom, im.top), std::max(im.left, im.right),
                     std::max(im.bottom, im.top)});
    left = text::fmin_nan(left, boxes.back().left);
    right = text::fmax_nan(right, boxes.back().right);
  }
  const float W = right - left;
  // With no items and no images the bounds are still infinite, and the page is turned away here.
  if (!std::isfinite(W) || !(W > 0)) return std::nullopt;
  // Paired images take precedence; the single large image is tried only when they give nothing,
  // and it finds its own split without cols.
  if (auto s = paired_images(items, boxes, cols, {left, W})) return s;
  return full_width_image(items, boxes, {left, W});
}

}  // namespace pagesift::layout
