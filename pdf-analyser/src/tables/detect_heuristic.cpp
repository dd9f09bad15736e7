#include "tables/detect_heuristic.h"

#include <algorithm>
#include <cmath>

#include "tables/grid.h"

namespace pagesift::tables {
namespace {

bool is_vertical(const TextItem&) { return false; }  // extraction keeps upright runs only

struct Group {
  float x0, x1;
};

// A line's runs of items split at gaps wider than `gap`.
std::vector<Group> line_groups(const std::vector<TextItem>& items, const std::vector<std::size_t>& line,
                               float gap) {
  std::vector<Group> out;
  for (auto i : line) {
    const float a = items[i].x, b = items[i].x + std::max(items[i].width, 0.0f);
    if (out.empty() || a > out.back().x1 + gap) {
      out.push_back({a, b});
    } else {
      out.back().x1 = std::max(out.back().x1, b);
    }
  }
  return out;
}

// Gutters: x ranges that no group of the block covers, between its first and last group.
std::vector<float> gutter_edges(const std::vector<std::vector<Group>>& block, float min_gutter) {
  std::vector<Group> spans;
  for (const auto& line : block) spans.insert(spans.end(), line.begin(), line.end());
  std::sort(spans.begin(), spans.end(), [](const Group& a, const Group& b) { return a.x0 < b.x0; });
  std::vector<float> edges{spans.front().x0 - 2};
  float right = spans.front().x1;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].x0 > right + min_gutter) edges.push_back((right + spans[i].x0) / 2);
    right = std::max(right, spans[i].x1);
  }
  edges.push_back(right + 2);
  return edges;
}

std::optional<Table> block_table(const std::vector<TextItem>& items,
                                 const std::vector<std::vector<std::size_t>>& lines, std::size_t first,
                                 std::size_t last, float gap, std::uint32_t page) {
  // A grid is at most this many rows; a longer run of aligned lines is a listing, not one table.
  constexpr std::size_t kMaxRows = 500;
  if (last - first < 3 || last - first > kMaxRows) return std::nullopt;
  std::vector<std::vector<Group>> groups;
  for (std::size_t k = first; k < last; ++k) groups.push_back(line_groups(items, lines[k], gap));
  const auto ce = gutter_edges(groups, gap);
  if (ce.size() < 3 || ce.size() > 65) return std::nullopt;
  // Row edges halfway between the lines' baselines.
  std::vector<float> ys;
  for (std::size_t k = first; k < last; ++k) ys.push_back(item_baseline(items[lines[k].front()]));
  std::vector<float> re{ys.front() + gap * 2};
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) re.push_back((ys[k] + ys[k + 1]) / 2);
  re.push_back(ys.back() - gap);
  auto g = fill_grid_cells(items, ce, re, page);
  const std::size_t nonempty = count_nonempty_cells(g.cells);
  const std::size_t total = g.cells.size() * g.cells[0].size();
  if (static_cast<float>(nonempty) / static_cast<float>(total) < 0.5f) return std::nullopt;
  // Columns of running text side by side are prose, not a table.
  if (count_prose_cells(g.cells) * 3 > nonempty) return std::nullopt;
  if (count_nonempty_columns(g.cells) < 2) return std::nullopt;
  return make_table(ce, ys, std::move(g.cells), std::move(g.item_indices));
}

}  // namespace

std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, bool small_font_only,
                                           float body_font_size, float) {
  std::vector<Table> out;
  if (items.size() < 6 || small_font_only) return out;
  const float size = body_font_size > 0 && std::isfinite(body_font_size) ? body_font_size : 10.0f;
  // Wider than a word space, narrower than the gutters of a compact table.
  const float gap = std::max(0.8f * size, 6.0f);
  std::vector<std::size_t> indices;
  const std::uint32_t page = items.front().page;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || trim(it.text).empty() || is_vertical(it) || !std::isfinite(it.x) ||
        !std::isfinite(it.y)) {
      continue;
    }
    indices.push_back(i);
  }
  const auto lines = text_lines(items, indices);
  // Blocks: runs of consecutive lines of two or more groups at a row's pitch.
  std::size_t start = 0;
  const auto pitch = [&](std::size_t a) {
    return item_baseline(items[lines[a - 1].front()]) - item_baseline(items[lines[a].front()]);
  };
  // Rows keep the pitch of the block's first two lines (padded cells space them out).
  const auto pitch_ok = [&](std::size_t a) {
    const float step = pitch(a);
    const float first_step = a > start + 1 ? pitch(start + 1) : step;
    return step <= 4.0f * size && step <= std::max(1.3f * first_step, 1.5f * size);
  };
  for (std::size_t k = 0; k <= lines.size(); ++k) {
    bool breaks = k == lines.size();
    if (!breaks) {
      const auto is_multi = [&](std::size_t a) { return line_groups(items, lines[a], gap).size() >= 2; };
      // A one-group line between rows of the block is a wrapped cell, not the block's end.
      const bool multi = is_multi(k) || (k > start && k + 1 < lines.size() && is_multi(k + 1) &&
                                         pitch_ok(k) && pitch_ok(k + 1));
      // Rows keep the pitch of the block's first two lines (padded cells space them out).
      const auto pitch = [&](std::size_t a) {
        return item_baseline(items[lines[a - 1].front()]) - item_baseline(items[lines[a].front()]);
      };
      const float step = k == start ? 0 : pitch(k);
      const float first_step = k > start + 1 ? pitch(start + 1) : step;
      const bool near =
          k == start || (step <= 4.0f * size && step <= std::max(1.3f * first_step, 1.5f * size));
      if (!multi) {
        breaks = true;
      } else if (!near) {
        if (auto t = block_table(items, lines, start, k, gap, page)) out.push_back(std::move(*t));
        start = k;
        continue;
      }
    }
    if (breaks) {
      if (auto t = block_table(items, lines, start, k, gap, page)) out.push_back(std::move(*t));
      start = k + 1;
    }
  }
  std::reverse(out.begin(), out.end());  // bottom of the page first
  return out;
}

}  // namespace pagesift::tables
