/*
 * Measures text runs and rectangles by their coordinates and scores grids of cell texts by their
 * words and characters, keeping no state between calls. Columns come in two steps:
 * cluster_text_columns turns left edges of items, such as window_items picks, into column means,
 * and text_column_edges turns those means into cell borders. The prose, numbering and continuation
 * counters read just the first cell of a row, while the other counters read the whole grid. Sorts
 * go through float_total_less, because a plain < breaks the ordering that sorting needs once a NaN
 * appears.
 */
#include "tables/rect_measures.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"

namespace pagesift::tables {
namespace {

// Entries must be lower case: count_prose_rows lower-cases a word before looking it up here.
constexpr std::array<std::string_view, 37> kFunctionWords = {
    "a",    "an",   "the",  "of",  "to",  "is",  "was", "are",   "were", "be",    "been",  "in",    "on",
    "at",   "with", "for",  "by",  "as",  "and", "or",  "but",   "this", "that",  "these", "those", "from",
    "into", "has",  "have", "had", "not", "it",  "its", "their", "such", "shall", "which"};

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_alnum(char c) { return ascii_letter(c) || (c >= '0' && c <= '9'); }

// Relies on trim returning a view into s: the pointer difference is the length of the leading
// space. For "  ab " that is 2, plus 2 kept bytes, giving "  ab". An empty result returns before
// the subtraction.
std::string_view trim_end(std::string_view s) {
  const auto t = trim(s);
  if (t.empty()) return t;
  return s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

std::string_view trim_start(std::string_view s) {
  const auto t = trim(s);
  if (t.empty()) return t;
  return s.substr(static_cast<std::size_t>(t.data() - s.data()));
}

}  // namespace

bool float_total_less(float a, float b) { return ostrel::base::total_less(a, b); }

// Takes a copy, so the caller's order survives the sort. An even count gives the upper middle
// value: 1, 2, 3, 4 yields 3.
float median_of(std::vector<float> values) {
  if (values.empty()) return 0;
  std::stable_sort(values.begin(), values.end(), float_total_less);
  return values[values.size() / 2];
}

std::size_t char_count(std::string_view s) { return code_points(s).size(); }

std::size_t longest_cell_bytes(const CellRows& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) n = std::max(n, c.size());
  }
  return n;
}

// The result points into `items`, so that vector must outlive it and not reallocate.
std::vector<ItemRef> window_items(const std::vector<TextItem>& items, std::uint32_t page, float y_lo,
                                  float y_hi, float x_lo, float right_hi) {
  std::vector<ItemRef> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page) continue;
    // A NaN coordinate fails these comparisons, which leaves the item out.
    if (it.y >= y_lo && it.y <= y_hi && it.x >= x_lo && it.x + std::max(it.width, 0.0f) <= right_hi)
      out.emplace_back(i, &it);
  }
  return out;
}

std::vector<float> cluster_text_columns(const std::vector<ItemRef>& items) {
  if (items.empty()) return {};
  std::vector<const TextItem*> sorted;
  sorted.reserve(items.size());
  for (const auto& [i, it] : items) sorted.push_back(it);
  std::stable_sort(sorted.begin(), sorted.end(), [](const TextItem* a, const TextItem* b) {
    if (float_total_less(a->y, b->y)) return true;
    if (float_total_less(b->y, a->y)) return false;
    return float_total_less(a->x, b->x);
  });
  std::vector<float> starts{sorted.front()->x};
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    const auto& prev = *sorted[k - 1];
    const auto& next = *sorted[k];
    const float gap = next.x - (prev.x + prev.width);
    // A piece that carries on the run before it adds no column start. After a run at x 100 of
    // width 30, a piece at 131 on the same line continues it (gap 1), while one at 140 opens a new
    // start.
    const bool continues = next.x >= prev.x && gap > -4 && gap < 2 && std::fabs(prev.y - next.y) <= 2;
    if (!continues) starts.push_back(next.x);
  }
  std::stable_sort(starts.begin(), starts.end(), float_total_less);
  float threshold = 60;
  if (starts.size() > 1) {
    // Average distance between neighbouring starts: 50, 52, 200, 203 give 153 / 3 = 51, clamped to
    // 50 below.
    threshold = (starts.back() - starts.front()) / static_cast<float>(starts.size() - 1);
  }
  threshold = std::clamp(threshold, 15.0f, 50.0f);
  // std::clamp passes NaN through, and a NaN threshold would make every later comparison false,
  // leaving no column supported.
  if (std::isnan(threshold)) threshold = 15;
  std::vector<float> means;
  float sum = starts.front();
  std::size_t count = 1;
  for (std::size_t k = 1; k < starts.size(); ++k) {
    const float s = starts[k];
    // Measured from the cluster's running mean, not its last start, so a slow drift still splits.
    // At threshold 15, starts 100, 110, 118 join (mean 109.3), but 125 opens a new cluster.
    if (s - sum / static_cast<float>(count) > threshold) {
      means.push_back(sum / static_cast<float>(count));
      sum = s;
      count = 1;
    } else {
      sum += s;
      ++count;
    }
  }
  means.push_back(sum / static_cast<float>(count));
  // A column needs a quarter of the average items per cluster, and at least 2: 48 items in 3
  // clusters require 4.
  const std::size_t m = std::max<std::size_t>(2, (items.size() / means.size()) / 4);
  std::vector<float> out;
  for (float mean : means) {
    std::size_t support = 0;
    for (const auto* it : sorted) support += std::fabs(it->x - mean) < threshold ? 1 : 0;
    if (support >= m) out.push_back(mean);
  }
  return out;
}

// Gives one edge more than there are columns: columns 100 and 200 with text from 95 to 260 yield
// 90, 150, 265. An empty region leaves infinite outer edges.
std::vector<float> text_column_edges(const std::vector<ItemRef>& region, const std::vector<float>& columns) {
  float lo = INFINITY, hi = -INFINITY;
  for (const auto& [i, it] : region) {
    lo = std::fmin(lo, it->x);
    hi = std::fmax(hi, it->x + std::max(it->width, 0.0f));
  }
  std::vector<float> ce{lo - 5};
  for (std::size_t i = 0; i + 1 < columns.size(); ++i) ce.push_back((columns[i] + columns[i + 1]) / 2);
  ce.push_back(hi + 5);
  return ce;
}

std::vector<CellRect> drop_page_background_rects(const std::vector<CellRect>& rects, bool require_majority) {
  float max_right = 0;
  float max_top = 0;
  for (const auto& r : rects) {
    const float right = r.x + r.width;
    const float top = r.y + r.height;
    if (!std::isnan(right)) max_right = std::max(max_right, right);
    if (!std::isnan(top)) max_top = std::max(max_top, top);
  }
  const auto background = [&](const CellRect& r) {
    // The extents include the backgrounds themselves; with a drawn area of 600 by 800 a background
    // is at least 540 wide and 720 high.
    return r.x < 5 && r.y < 5 && r.width >= 0.9f * max_right && r.height >= 0.9f * max_top;
  };
  const auto b = static_cast<std::size_t>(std::count_if(rects.begin(), rects.end(), background));
  // Fewer than 8 backgrounds change nothing. With require_majority they must also be three
  // quarters of all rectangles: 8 of 10 are dropped, 8 of 11 stay.
  if (b < 8 || (require_majority && 4 * b < 3 * rects.size())) return rects;
  std::vector<CellRect> out;
  for (const auto& r : rects) {
    if (!background(r)) out.push_back(r);
  }
  return out;
}

bool has_dominant_prose_cell(const CellRows& cells) {
  std::size_t max = 0;
  std::size_t total = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) {
      const auto n = words(c).size();
      max = std::max(max, n);
      total += n;
    }
  }
  // The longest cell must also hold a third of all words: 60 of 180 passes, 60 of 181 does not.
  return max >= 60 && 3 * max >= total;
}

std::size_t nonempty_cell_count(const CellRows& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) n += trim(c).empty() ? 0 : 1;
  }
  return n;
}

std::size_t nonempty_row_count(const CellRows& cells) {
  std::size_t n = 0;
  for (const auto& row : cells) {
    n += std::any_of(row.begin(), row.end(), [](const std::string& c) { return !trim(c).empty(); }) ? 1 : 0;
  }
  return n;
}

std::size_t count_prose_rows(const CellRows& rows) {
  std::size_t n = 0;
  for (const auto& row : rows) {
    if (row.empty()) continue;
    const std::string& text = row.front();
    bool found = false;
    std::string word;
    for (std::size_t i = 0; i <= text.size() && !found; ++i) {
      const char c = i < text.size() ? text[i] : ' ';
      // An apostrophe stays in the word, so "it's" does not match "it".
      if (ascii_letter(c) || c == '\'') {
        word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        continue;
      }
      if (!word.empty()) {
        found = std::find(kFunctionWords.begin(), kFunctionWords.end(), word) != kFunctionWords.end();
        word.clear();
      }
    }
    n += found ? 1 : 0;
  }
  return n;
}

std::size_t count_numbered_rows(const CellRows& rows) {
  std::size_t n = 0;
  for (const auto& row : rows) {
    if (row.empty()) continue;
    std::string_view t = trim_start(row.front());
    if (!t.empty() && t.front() == '(') t.remove_prefix(1);
    std::size_t k = 0;
    while (k < t.size() && ascii_alnum(t[k])) ++k;
    // "(iv) Scope" counts, with k = 2 at the closing bracket; "2024." has four characters before
    // the mark and does not.
    if (k >= 1 && k <= 3 && k < t.size() && (t[k] == '.' || t[k] == ')')) ++n;
  }
  return n;
}

std::size_t count_sentence_continuations(const CellRows& rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i].empty() || rows[i + 1].empty()) continue;
    const auto first = code_points(trim_end(rows[i].front()));
    const auto second = code_points(trim_start(rows[i + 1].front()));
    // Stays true when the first cell is blank, so a lower-case start below it still counts.
    bool continues = true;
    if (!first.empty()) {
      const char32_t last = first.back();
      for (char32_t stop : {U'.', U':', U';', U'!', U'?', U'%', U'"', U')'}) continues &= last != stop;
    }
    if (second.empty()) {
      continues = false;
    } else {
      const char32_t c = second.front();
      const bool lower = (c >= 'a' && c <= 'z') || (c >= 0xAA && u_isULowercase(static_cast<UChar32>(c)));
      if (!lower) continues = false;
    }
    // Must come last: a trailing comma overrides the tests above, so "steel," counts even before
    // "Grade" or a blank cell.
    if (!first.empty() && first.back() == U',') continues = true;
    n += continues ? 1 : 0;
  }
  return n;
}

std::vector<float> edge_midpoints(const std::vector<float>& edges) {
  std::vector<float> out;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) out.push_back((edges[i] + edges[i + 1]) / 2);
  return out;
}

std::vector<float> rect_center_ys(const std::vector<CellRect>& rects) {
  std::vector<float> out;
  out.reserve(rects.size());
  for (const auto& r : rects) out.push_back(r.y + r.height * 0.5f);
  return out;
}

// fmin and fmax ignore a NaN operand, so one bad rectangle does not spoil the box.
RectBounds rect_bounds(const std::vector<CellRect>& rects) {
  RectBounds b;
  for (const auto& r : rects) {
    b.min_x = std::fmin(b.min_x, r.x);
    b.max_x = std::fmax(b.max_x, r.x + r.width);
    b.min_y = std::fmin(b.min_y, r.y);
    b.max_y = std::fmax(b.max_y, r.y + r.height);
  }
  return b;
}

}  // namespace pagesift::tables
