// Printed page numbers: candidates in the margins, the runs they stand in,
// label patterns, footers recurring across pages, neighbours and facing pages.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "base/utf8.h"
#include "layout/layout.h"
#include "layout/text_util.h"

namespace pagesift::layout {
namespace {

using text::trim;

bool has_letter(std::string_view s) { return text::has_alpha(s); }
bool has_digit(std::string_view s) {
  for (char32_t c : text::code_points(s)) {
    if (text::is_numeric(c)) return true;
  }
  return false;
}
bool has_non_digit_non_space(std::string_view s) {
  for (char32_t c : text::code_points(s)) {
    if (!text::is_numeric(c) && !text::is_space(c)) return true;
  }
  return false;
}
bool digits_only(std::string_view s) {
  const auto cs = text::chars_of(s);
  if (cs.empty()) return false;
  return std::all_of(cs.begin(), cs.end(), [](char32_t c) { return text::is_numeric(c); });
}

struct Extent {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
};

enum class Side { Neither, Left, Right };

Side side_of(const std::map<std::uint32_t, Extent>& extents, const TextItem& item) {
  const auto it = extents.find(item.page);
  if (it == extents.end()) return Side::Neither;
  const float l = it->second.left, r = it->second.right;
  if (26.0f * item.font_size > r - l) return Side::Neither;
  const float q = (r - l) * 0.25f;
  const float c = text::centre(item);
  if (l + q >= c) return Side::Left;
  if (c >= r - q) return Side::Right;
  return Side::Neither;
}

// Sorts a line's items by x and cuts it into runs: an item more than one
// and a half sizes past the run's right edge starts the next run.
std::vector<std::vector<std::size_t>> cut_runs(const std::vector<TextItem>& items,
                                               std::vector<std::size_t>& line) {
  std::stable_sort(line.begin(), line.end(),
                   [&](std::size_t a, std::size_t b) { return text::total_lt(items[a].x, items[b].x); });
  std::vector<std::vector<std::size_t>> runs;
  float right = 0, size = 0;
  for (std::size_t i : line) {
    const TextItem& it = items[i];
    if (!runs.empty()) {
      const float mm = std::isnan(it.font_size) ? size : text::fmax_nan(size, it.font_size);
      if (!(it.x - right > 1.5f * mm)) {
        right = text::fmax_nan(right, text::right_edge(it));
        size = mm;
        runs.back().push_back(i);
        continue;
      }
    }
    runs.push_back({i});
    right = text::right_edge(it);
    size = it.font_size;
  }
  return runs;
}

struct Occurrence {
  std::uint32_t page = 0;
  float y = 0;
  std::vector<std::pair<std::size_t, std::uint32_t>> ends;
};

// A number with the next or the previous number of a list standing below or
// above it at the same indent, a few lines away, is a list's tag ("2" atop a
// page of a man page's exit statuses), not the page's number.
void reject_list_tags(const std::vector<TextItem>& items,
                      const std::vector<std::optional<std::uint32_t>>& cands,
                      const std::vector<std::size_t>& page_items, PageNumberMasks& m) {
  struct Tag {
    std::size_t index;
    std::uint32_t value;
  };
  std::vector<Tag> numbers;
  for (std::size_t i : page_items) {
    const std::string_view t = trim(items[i].text);
    if (t.size() > 4 || !text::all_ascii_digits(t)) continue;
    std::uint32_t v = 0;
    for (char c : t) v = v * 10 + static_cast<std::uint32_t>(c - '0');
    numbers.push_back(Tag{i, v});
  }
  for (const Tag& c : numbers) {
    if (!cands[c.index] || m.rejected[c.index]) continue;
    const TextItem& a = items[c.index];
    const float fs = a.font_size;
    if (!(fs > 0)) continue;
    for (const Tag& o : numbers) {
      const TextItem& b = items[o.index];
      const float dy = std::fabs(b.y - a.y);
      if (o.index == c.index || !(std::fabs(b.x - a.x) <= 0.5f * fs) || !(dy >= 3.0f && dy < 4 * fs))
        continue;
      if (o.value + 1 == c.value || c.value + 1 == o.value) {
        m.rejected[c.index] = true;
        break;
      }
    }
  }
}

// The value of a text that is a number and nothing else ("12", "-0.5",
// "−2,5"), as an axis labels its ticks.
std::optional<double> tick_value(std::string_view raw) {
  std::string_view t = trim(raw);
  bool negative = false;
  if (t.starts_with('-')) {
    negative = true;
    t.remove_prefix(1);
  } else if (t.starts_with("\u2212")) {
    negative = true;
    t.remove_prefix(std::string_view("\u2212").size());
  }
  if (t.empty() || t.size() > 12) return std::nullopt;
  double v = 0, scale = 0;
  for (char c : t) {
    if (c == '.' || c == ',') {
      if (scale != 0) return std::nullopt;
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (scale != 0) scale *= 10;
    } else {
      return std::nullopt;
    }
  }
  if (scale == 1) return std::nullopt;  // a bare or trailing separator
  if (scale != 0) v /= scale;
  return negative ? -v : v;
}

// A number that is one of three or more lone numbers set in a row, or in a
// column one above another, at even steps and going up or down by one
// step of value or repeating one (a plot's axis, a margin's line numbers,
// the whole part of an axis's decimals set apart) labels the figure, not
// the page, wherever the plot stands on the page.
void reject_axis_ticks(const std::vector<TextItem>& items,
                       const std::vector<std::optional<std::uint32_t>>& cands,
                       const std::vector<std::size_t>& page_items, PageNumberMasks& m) {
  struct Tick {
    std::size_t index;
    double value;
  };
  std::vector<Tick> ticks;
  bool any = false;
  for (std::size_t i : page_items) {
    if (const auto v = tick_value(items[i].text)) {
      ticks.push_back(Tick{i, *v});
      any |= cands[i] && !m.rejected[i] && !m.furniture[i];
    }
  }
  if (!any || ticks.size() < 3) return;
  // Along one axis: the place of a tick, and whether another tick shares
  // its line (a row) or its edge or centre (a column).
  const auto place = [&](std::size_t i, bool row) { return row ? text::centre(items[i]) : items[i].y; };
  const auto aligned = [&](std::size_t a, std::size_t b, bool row) {
    const TextItem &p = items[a], &q = items[b];
    if (row) return std::fabs(p.y - q.y) <= 1.0f;
    return std::fabs(p.x - q.x) <= 1.0f || std::fabs(text::right_edge(p) - text::right_edge(q)) <= 1.0f ||
           std::fabs(text::centre(p) - text::centre(q)) <= 1.0f;
  };
  // A candidate's test needs only the two aligned ticks nearest it on
  // either side along the axis. Ticks go into buckets one point wide by
  // baseline (rows) or by left edge, right edge and centre (columns), each
  // bucket in order of place, ties in page order: a tick aligned with the
  // candidate stands in one of the three buckets around it under one key,
  // and the nearest ones are found without reading a whole column (a page
  // of figures holds tens of thousands).
  enum Key { kY, kLeft, kRight, kCentre };
  const auto key = [&](std::size_t t, Key k) {
    const TextItem& it = items[ticks[t].index];
    switch (k) {
      case kY:
        return it.y;
      case kLeft:
        return it.x;
      case kRight:
        return text::right_edge(it);
      case kCentre:
        return text::centre(it);
    }
    return it.y;
  };
  const auto bucket_of = [](float v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(static_cast<double>(v)), -1e15, 1e15));
  };
  std::vector<float> row_place(ticks.size()), column_place(ticks.size());
  for (std::size_t t = 0; t < ticks.size(); ++t) {
    row_place[t] = place(ticks[t].index, true);
    column_place[t] = place(ticks[t].index, false);
  }
  const auto before = [&](std::size_t a, std::size_t b, bool row) {
    const auto& pl = row ? row_place : column_place;
    return pl[a] < pl[b] || (!(pl[b] < pl[a]) && a < b);
  };
  std::array<std::map<std::int64_t, std::vector<std::size_t>>, 4> buckets;
  for (int k = kY; k <= kCentre; ++k) {
    auto& by_bucket = buckets[static_cast<std::size_t>(k)];
    const bool row = k == kY;
    for (std::size_t t = 0; t < ticks.size(); ++t)
      by_bucket[bucket_of(key(t, static_cast<Key>(k)))].push_back(t);
    for (auto& [b, list] : by_bucket)
      std::sort(list.begin(), list.end(), [&](std::size_t x, std::size_t y) { return before(x, y, row); });
  }
  std::vector<std::size_t> lower, upper;
  for (std::size_t ci = 0; ci < ticks.size(); ++ci) {
    const Tick& c = ticks[ci];
    if (!cands[c.index] || m.rejected[c.index] || m.furniture[c.index]) continue;
    const float fs = std::max(items[c.index].font_size, 1.0f);
    for (const bool row : {true, false}) {
      const auto fits = [&](std::size_t t) {
        const Tick& o = ticks[t];
        return t != ci && aligned(c.index, o.index, row) &&
               std::fabs(items[o.index].font_size - items[c.index].font_size) <= 0.2f * fs;
      };
      lower.clear();
      upper.clear();
      static constexpr std::array<Key, 1> kRowKeys{kY};
      static constexpr std::array<Key, 3> kColumnKeys{kLeft, kRight, kCentre};
      const std::span<const Key> keys =
          row ? std::span<const Key>(kRowKeys) : std::span<const Key>(kColumnKeys);
      for (const Key k : keys) {
        const auto& by_bucket = buckets[static_cast<std::size_t>(k)];
        const std::int64_t b = bucket_of(key(ci, k));
        for (std::int64_t n = b - 1; n <= b + 1; ++n) {
          const auto found = by_bucket.find(n);
          if (found == by_bucket.end()) continue;
          const auto& list = found->second;
          const auto at = std::lower_bound(list.begin(), list.end(), ci,
                                           [&](std::size_t x, std::size_t y) { return before(x, y, row); });
          std::size_t taken = 0;
          for (auto it = at; it != list.begin() && taken < 2;) {
            --it;
            if (fits(*it)) {
              lower.push_back(*it);
              ++taken;
            }
          }
          taken = 0;
          for (auto it = at; it != list.end() && taken < 2; ++it) {
            if (fits(*it)) {
              upper.push_back(*it);
              ++taken;
            }
          }
        }
      }
      const auto nearest = [&](std::vector<std::size_t>& side, bool below) {
        std::sort(side.begin(), side.end());
        side.erase(std::unique(side.begin(), side.end()), side.end());
        std::sort(side.begin(), side.end(), [&](std::size_t x, std::size_t y) {
          return below ? before(y, x, row) : before(x, y, row);
        });
        if (side.size() > 2) side.resize(2);
      };
      nearest(lower, true);
      nearest(upper, false);
      if (lower.size() + upper.size() < 2) continue;
      std::vector<std::size_t> line(lower.rbegin(), lower.rend());
      const std::size_t k = line.size();
      line.push_back(ci);
      line.insert(line.end(), upper.begin(), upper.end());
      bool axis = false;
      for (std::size_t s = k >= 2 ? k - 2 : 0; s <= k && s + 2 < line.size() && !axis; ++s) {
        const Tick &t0 = ticks[line[s]], &t1 = ticks[line[s + 1]], &t2 = ticks[line[s + 2]];
        const float d1 = place(t1.index, row) - place(t0.index, row);
        const float d2 = place(t2.index, row) - place(t1.index, row);
        const double v1 = t1.value - t0.value, v2 = t2.value - t1.value;
        axis = d1 > 0.5f * fs && d2 > 0.5f * fs && std::fabs(d1 - d2) <= 0.05f * std::max(d1, d2) + 0.5f &&
               std::fabs(v1 - v2) <= 1e-6 * std::max(std::fabs(v1), std::fabs(v2));
      }
      if (axis) {
        m.rejected[c.index] = true;
        break;
      }
    }
  }
}

// A number that stands alone in its run but in a row of three or more runs,
// with a row just above or below it of three or more runs, one of which
// starts, ends or is centred where the number does, is a cell of a table that
// reaches into the margin, not a page number: it stands in running text. So
// is one with such rows both above and below it, aligned or not. A running
// head with its page number has no such row beside it. A run of two or more
// bare numbers set close ("123 456", a diagram's labels) is weighed as one,
// and on a line of two runs too when the lines on both sides start where its
// line does.
void reject_table_cells(const std::vector<TextItem>& items,
                        const std::vector<std::optional<std::uint32_t>>& cands,
                        const std::vector<std::vector<std::vector<std::size_t>>>& line_runs,
                        PageNumberMasks& m) {
  constexpr float kAlign = 2.0f;
  for (std::size_t l = 0; l < line_runs.size(); ++l) {
    if (line_runs[l].size() < 2) continue;
    // A page's number stands once on its line: three or more numbers alone
    // in runs of their own on one line are a row of figures (a table's
    // header of hours or columns in the top margin).
    std::size_t lone_numbers = 0;
    for (const auto& run : line_runs[l]) lone_numbers += run.size() == 1 && cands[run.front()].has_value();
    if (lone_numbers >= 3) {
      for (const auto& run : line_runs[l]) {
        if (run.size() == 1 && cands[run.front()] && !m.furniture[run.front()])
          m.rejected[run.front()] = true;
      }
      continue;
    }
    for (const auto& run : line_runs[l]) {
      const bool two_runs = line_runs[l].size() < 3;
      if (two_runs && run.size() < 2) continue;
      if (!std::all_of(run.begin(), run.end(),
                       [&](std::size_t i) { return cands[i] && !m.rejected[i] && !m.furniture[i]; }))
        continue;
      const std::size_t c = run.front();
      const TextItem& it = items[c];
      float run_right = -std::numeric_limits<float>::infinity();
      for (std::size_t i : run) run_right = text::fmax_nan(run_right, text::right_edge(items[i]));
      const float reach = 2.5f * (it.font_size >= 1.0f ? it.font_size : 1.0f);
      bool cell = false;
      std::size_t rows_beside = 0, labels_beside = 0;
      const float label_x = items[line_runs[l].front().front()].x;
      for (std::size_t adj : {l - 1, l + 1}) {  // l - 1 wraps past the end for the first line
        if (adj >= line_runs.size()) continue;
        if (!(std::fabs(items[line_runs[adj].front().front()].y - it.y) <= reach)) continue;
        // Rows of a sparse table: the lines on both sides start in the
        // same label column, whatever their own cells hold.
        labels_beside += std::fabs(items[line_runs[adj].front().front()].x - label_x) < kAlign;
        if (line_runs[adj].size() < 3) continue;
        ++rows_beside;
        for (const auto& other : line_runs[adj]) {
          float right = -std::numeric_limits<float>::infinity();
          for (std::size_t i : other) right = text::fmax_nan(right, text::right_edge(items[i]));
          const float left = items[other.front()].x;
          cell |= std::fabs(left - it.x) < kAlign || std::fabs(right - run_right) < kAlign ||
                  std::fabs((left + right) - (it.x + run_right)) < 2 * kAlign;
        }
      }
      cell |= rows_beside == 2 || labels_beside == 2;
      if (two_runs) cell = labels_beside == 2;
      if (cell) {
        for (std::size_t i : run) m.rejected[i] = true;
      }
    }
  }
}

}  // namespace

bool is_page_number_token(std::string_view raw) {
  const std::string_view t = trim(raw);
  if (t.empty()) return false;
  if (t.size() <= 4 && text::all_ascii_digits(t)) return true;
  if (t.size() >= 3 && t.front() == '-' && t.back() == '-') {
    const std::string_view inner = trim(t.substr(1, t.size() - 2));
    if (!inner.empty() && text::all_ascii_digits(inner)) return true;
  }
  // Every form below starts with a number or "page" and has at most four
  // words; another line is not split.
  const char first = t.front();
  if (!(first >= '0' && first <= '9') && first != 'p' && first != 'P') return false;
  if (text::word_count(t) > 4) return false;
  const auto w = text::words(t);
  auto num = [](std::string_view s) { return text::all_ascii_digits(s); };
  if (w.size() == 3 && num(w[0]) && w[1] == "of" && num(w[2])) return true;
  if (!w.empty() && text::ascii_lower(w[0]) == "page") {
    if (w.size() == 1) return true;
    if (w.size() == 2 && num(w[1])) return true;
    if (w.size() == 3 && text::ascii_lower(w[1]) == "of" && num(w[2])) return true;
    if (w.size() == 4 && num(w[1]) && text::ascii_lower(w[2]) == "of" && num(w[3])) return true;
  }
  return false;
}

std::optional<std::uint32_t> page_number_candidate(const TextItem& item) {
  if (!text::is_text_item(item)) return std::nullopt;
  const std::string_view t = trim(item.text);
  if (t.empty() || t.size() > 4 || !text::all_ascii_digits(t)) return std::nullopt;
  if (item.y >= 100.0f && item.y <= 720.0f) return std::nullopt;
  if (std::isnan(item.y)) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : t) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v;
}

PageNumberMasks detect_page_numbers(const std::vector<TextItem>& items,
                                    const std::vector<std::optional<std::uint32_t>>& cands,
                                    std::size_t page_count) {
  const std::size_t n = std::min(items.size(), cands.size());
  PageNumberMasks m;
  m.rejected.assign(items.size(), false);
  m.furniture.assign(items.size(), false);
  if (n == 0) return m;
  const std::uint32_t max_plausible =
      page_count >= (std::size_t{1} << 30)
          ? std::numeric_limits<std::uint32_t>::max()
          : std::max<std::uint32_t>(100, static_cast<std::uint32_t>(page_count * 4));

  // 2. Non-blank text items by page.
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < n; ++i) {
    if (text::is_text_item(items[i]) && !trim(items[i].text).empty()) by_page[items[i].page].push_back(i);
  }

  std::map<std::string, std::vector<Occurrence>> occurrences;
  for (auto& [page, indices] : by_page) {
    // 3. Lines and runs.
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
      if (text::total_key(items[a].y) != text::total_key(items[b].y))
        return text::total_gt(items[a].y, items[b].y);
      return text::total_lt(items[a].x, items[b].x);
    });
    std::vector<std::vector<std::size_t>> lines;
    for (std::size_t i : indices) {
      if (!lines.empty() && std::fabs(items[i].y - items[lines.back().front()].y) < kSameLine) {
        lines.back().push_back(i);
      } else {
        lines.push_back({i});
      }
    }
    std::vector<std::vector<std::vector<std::size_t>>> line_runs;
    line_runs.reserve(lines.size());
    for (auto& line : lines) {
      const std::vector<std::vector<std::size_t>>& runs = line_runs.emplace_back(cut_runs(items, line));
      // 4. Rules of one run.
      for (const auto& run : runs) {
        bool letters = false, punctuated = false, bare = false;
        std::size_t numeric_items = 0;
        bool any_candidate = false;
        for (std::size_t i : run) {
          const std::string_view t = trim(items[i].text);
          const bool cand = cands[i].has_value();
          any_candidate |= cand;
          if (has_digit(t) && !has_letter(t)) ++numeric_items;
          if (cand) continue;
          if (has_letter(items[i].text)) letters = true;
          if (has_digit(t) && !has_letter(t) && has_non_digit_non_space(t)) punctuated = true;
          if (digits_only(t)) bare = true;
        }
        const bool numeric_row = numeric_items >= 3 && bare;
        const bool mixed = any_candidate && (letters || punctuated || numeric_row);
        if (run.size() == 3 && trim(items[run[0]].text) == "-" && trim(items[run[2]].text) == "-" &&
            cands[run[1]]) {
          for (std::size_t i : run) m.furniture[i] = true;
        }
        if (!mixed) continue;
        std::string label, other;
        for (std::size_t i : run) {
          const std::string_view t = trim(items[i].text);
          if (!label.empty()) label += ' ';
          label += t;
          if (!cands[i]) {
            if (!other.empty()) other += ' ';
            other += t;
          }
        }
        const bool label_flag = is_page_number_token(label);
        std::vector<std::pair<std::size_t, std::uint32_t>> ends;
        for (std::size_t k = 0; k < run.size(); ++k) {
          if (cands[run[k]] && (k == 0 || k + 1 == run.size())) ends.emplace_back(run[k], *cands[run[k]]);
        }
        std::size_t alnum = 0;
        for (char32_t c : text::code_points(other)) alnum += text::is_numeric(c) || text::is_alpha(c);
        if (!ends.empty() && alnum > 7) {
          std::string key;
          for (std::size_t i : run) {
            std::string part;
            if (cands[i]) {
              part = "{number}";
            } else {
              for (auto w : text::words(items[i].text)) {
                if (!part.empty()) part += ' ';
                part += w;
              }
              part = text::to_lower(part);
            }
            if (!key.empty()) key += ' ';
            key += part;
          }
          occurrences[key].push_back(Occurrence{items[run.front()].page, items[run.front()].y, ends});
        }
        auto lower_is = [&](std::size_t k, std::string_view w) {
          return text::ascii_lower(trim(items[run[k]].text)) == w;
        };
        for (std::size_t k = 0; k < run.size(); ++k) {
          const std::size_t c = run[k];
          if (!cands[c]) continue;
          const std::uint32_t v = *cands[c];
          bool rej = numeric_row || (v > max_plausible && letters);
          if (k > 0 && !cands[run[k - 1]] && has_non_digit_non_space(items[run[k - 1]].text)) rej = true;
          if (k + 1 < run.size() && !cands[run[k + 1]] && has_non_digit_non_space(items[run[k + 1]].text))
            rej = true;
          if (rej) m.rejected[c] = true;
          if (label_flag &&
              ((k > 0 && lower_is(k - 1, "page")) || (k + 1 < run.size() && lower_is(k + 1, "of")) ||
               (k > 0 && k + 1 < run.size() && trim(items[run[k - 1]].text) == "-" &&
                trim(items[run[k + 1]].text) == "-"))) {
            m.furniture[c] = true;
          }
        }
        if (label_flag && run.size() >= 4 && lower_is(0, "page") && lower_is(2, "of") && cands[run[1]] &&
            text::all_ascii_digits(trim(items[run[3]].text))) {
          for (std::size_t k = 0; k < 4; ++k) m.furniture[run[k]] = true;
        }
      }
    }
    reject_table_cells(items, cands, line_runs, m);
    reject_list_tags(items, cands, indices, m);
    reject_axis_ticks(items, cands, indices, m);
  }

  // 5. Recurring runs across pages.
  const std::size_t min_occ = std::max<std::size_t>(4, (page_count * 30 + 99) / 100);
  for (const auto& [key, occ] : occurrences) {
    const std::size_t cnt = occ.size();
    if (cnt < min_occ) continue;
    std::set<std::uint32_t> pages;
    float ylo = std::numeric_limits<float>::infinity(), yhi = -ylo;
    for (const auto& o : occ) {
      pages.insert(o.page);
      ylo = text::fmin_nan(ylo, o.y);
      yhi = text::fmax_nan(yhi, o.y);
    }
    if (pages.size() != cnt || !(yhi - ylo < 3.0f)) continue;
    const std::size_t slots = occ.front().ends.size();
    if (slots == 0 ||
        std::any_of(occ.begin(), occ.end(), [&](const Occurrence& o) { return o.ends.size() != slots; }))
      continue;
    for (std::size_t s = 0; s < slots; ++s) {
      std::vector<std::tuple<std::uint32_t, std::uint32_t, std::size_t>> tuples;
      for (const auto& o : occ) tuples.emplace_back(o.page, o.ends[s].second, o.ends[s].first);
      std::stable_sort(tuples.begin(), tuples.end(),
                       [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
      std::set<std::uint32_t> values;
      bool plausible = true;
      std::size_t consistent = 0;
      for (std::size_t i = 0; i < tuples.size(); ++i) {
        values.insert(std::get<1>(tuples[i]));
        plausible &= std::get<1>(tuples[i]) <= max_plausible;
        if (i == 0) continue;
        const std::uint64_t dp = std::get<0>(tuples[i]) - std::get<0>(tuples[i - 1]);
        const std::uint32_t a = std::get<1>(tuples[i - 1]), b = std::get<1>(tuples[i]);
        const std::uint64_t dv = b > a ? b - a : 0;
        const std::uint64_t dp2 = std::min<std::uint64_t>(dp * 2, std::numeric_limits<std::uint32_t>::max());
        if (dv == dp || dv == dp2) ++consistent;
      }
      if (plausible && 5 * values.size() >= 4 * cnt && 5 * consistent + 4 >= 4 * cnt) {
        for (const auto& t : tuples) m.furniture[std::get<2>(t)] = true;
      }
    }
  }

  // 6. Neighbouring numbers on the same page.
  std::map<std::uint32_t, Extent> extents;
  std::map<std::uint32_t, std::vector<std::size_t>> page_cands;
  for (std::size_t i = 0; i < n; ++i) {
    if (trim(items[i].text).empty()) continue;
    Extent& e = extents[items[i].page];
    e.left = text::fmin_nan(e.left, items[i].x);
    e.right = text::fmax_nan(e.right, text::right_edge(items[i]));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (cands[i]) page_cands[items[i].page].push_back(i);
  }
  for (const auto& [page, list] : page_cands) {
    const auto eit = extents.find(page);
    if (eit == extents.end()) continue;
    const float w = eit->second.right - eit->second.left;
    if (!(w > 0)) continue;
    const float q = 0.25f * w, limit = w / 40.0f;
    auto side = [&](const TextItem& it) {
      const float c = text::centre(it);
      if (c <= eit->second.left + q) return Side::Left;
      if (c >= eit->second.right - q) return Side::Right;
      return Side::Neither;
    };
    std::map<std::pair<std::uint32_t, int>, std::vector<float>> ys;
    for (std::size_t i : list) {
      const Side sd = side(items[i]);
      if ((!m.rejected[i] || m.furniture[i]) && items[i].font_size < limit && sd != Side::Neither)
        ys[{*cands[i], static_cast<int>(sd)}].push_back(items[i].y);
    }
    for (auto& [k, v] : ys) std::stable_sort(v.begin(), v.end(), text::total_lt);
    auto near = [&](std::uint32_t v, Side sd, float y) {
      const auto it = ys.find({v, static_cast<int>(sd)});
      if (it == ys.end()) return false;
      const auto pos = std::upper_bound(it->second.begin(), it->second.end(), y - 3.0f, text::total_lt);
      return pos != it->second.end() && *pos < y + 3.0f;
    };
    for (std::size_t i : list) {
      const Side sd = side(items[i]);
      if (!m.rejected[i] || m.furniture[i] || !(items[i].font_size < limit) || sd == Side::Neither) continue;
      const std::uint32_t v = *cands[i];
      if (v > 0 && near(v - 1, sd, items[i].y)) {
        m.furniture[i] = true;
      } else if (v != std::numeric_limits<std::uint32_t>::max() && near(v + 1, sd, items[i].y)) {
        m.furniture[i] = true;
      }
    }
  }

  // 7. Facing pages.
  const std::vector<bool> snapshot = m.furniture;
  using AKey = std::tuple<std::uint32_t, int, std::int64_t>;
  std::map<AKey, std::vector<std::size_t>> amap;
  std::map<std::pair<int, std::int64_t>, std::vector<std::size_t>> bmap;
  for (std::size_t i = 0; i < n; ++i) {
    if (!cands[i] || *cands[i] > max_plausible || (m.rejected[i] && !snapshot[i])) continue;
    const Side z = side_of(extents, items[i]);
    if (z == Side::Neither) continue;
    const std::int64_t off = static_cast<std::int64_t>(*cands[i]) - items[i].page;
    amap[{items[i].page, static_cast<int>(z), off}].push_back(i);
    bmap[{static_cast<int>(z), off}].push_back(i);
  }
  for (auto& [k, v] : bmap) {
    std::stable_sort(v.begin(), v.end(),
                     [&](std::size_t a, std::size_t b) { return text::total_lt(items[a].y, items[b].y); });
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!cands[i] || !m.rejected[i] || m.furniture[i] || *cands[i] > max_plausible) continue;
    const Side z = side_of(extents, items[i]);
    if (z == Side::Neither) continue;
    const int zo = z == Side::Left ? static_cast<int>(Side::Right) : static_cast<int>(Side::Left);
    const std::uint32_t p = items[i].page;
    const std::int64_t o = static_cast<std::int64_t>(*cands[i]) - p;
    const auto bit = bmap.find({zo, o});
    if (bit == bmap.end() || amap.empty()) continue;
    auto find_in = [&](std::uint32_t page) -> std::optional<std::size_t> {
      const auto it = amap.find({page, zo, o});
      if (it == amap.end()) return std::nullopt;
      for (std::size_t j : it->second) {
        if (std::fabs(items[i].y - items[j].y) < kSameLine &&
            std::fabs(items[i].font_size - items[j].font_size) < 1.0f)
          return j;
      }
      return std::nullopt;
    };
    std::optional<std::size_t> j;
    if (p > 0) j = find_in(p - 1);
    if (!j && p != std::numeric_limits<std::uint32_t>::max()) j = find_in(p + 1);
    if (!j) continue;
    const auto& list = bit->second;
    auto pos = std::upper_bound(list.begin(), list.end(), items[i].y - 3.0f,
                                [&](float y, std::size_t k) { return text::total_lt(y, items[k].y); });
    for (; pos != list.end() && items[*pos].y < items[i].y + 3.0f; ++pos) {
      const std::size_t k = *pos;
      if (items[k].page != p && items[k].page != items[*j].page &&
          std::fabs(items[i].font_size - items[k].font_size) < 1.0f) {
        m.furniture[i] = true;
        break;
      }
    }
  }
  return m;
}

namespace {

// A short number standing apart at the head or the foot of its page: the
// other items of its line (a running head across from it) and its value.
struct BandNumber {
  std::size_t item = 0;
  std::uint32_t page = 0;
  std::vector<std::size_t> line;
};

// The edge line of a page (its highest or lowest baseline) when it holds
// one number in a run of its own and stands clear of the text beside it.
std::optional<BandNumber> band_number(const std::vector<TextItem>& items,
                                      const std::vector<std::size_t>& page, float edge, bool top,
                                      float body) {
  std::vector<std::size_t> line;
  float nearest = std::numeric_limits<float>::infinity();
  for (std::size_t i : page) {
    const float d = top ? edge - items[i].y : items[i].y - edge;
    if (d < 3.0f) {
      line.push_back(i);
    } else {
      nearest = std::min(nearest, d);
    }
  }
  // One run of the line is the number alone.
  std::optional<std::size_t> number;
  for (const auto& run : cut_runs(items, line)) {
    if (run.size() != 1) continue;
    const std::string_view t = trim(items[run.front()].text);
    if (t.size() > 4 || !text::all_ascii_digits(t)) continue;
    if (number) return std::nullopt;
    number = run.front();
  }
  if (!number) return std::nullopt;
  const TextItem& n = items[*number];
  // Set like the running head across from it, the number is the page's
  // however small the type of the page's figures and code.
  const bool like_head = line.size() >= 2 && std::all_of(line.begin(), line.end(), [&](std::size_t i) {
                           return std::fabs(items[i].font_size - n.font_size) <= 0.1f * n.font_size;
                         });
  if (!(n.font_size <= 1.2f * body || like_head) || !(nearest > 2.0f * n.font_size)) return std::nullopt;
  std::erase(line, *number);
  return BandNumber{*number, n.page, std::move(line)};
}

// The letters of a text, lower-cased: a running head and the heading it
// repeats ("2 INLAND TRADE", "2 Inland trade") share it.
std::string letter_key(std::string_view text) {
  std::string letters;
  for (char32_t c : text::code_points(text)) {
    if (text::is_alpha(c)) ostrel::base::append_utf8(letters, c);
  }
  return text::to_lower(letters);
}

// How many lines of the document read as each letter key, the lines cut as
// the margin candidates' are (a baseline within three units).
std::map<std::string, std::size_t> line_key_counts(
    const std::vector<TextItem>& items, const std::map<std::uint32_t, std::vector<std::size_t>>& by_page) {
  std::map<std::string, std::size_t> counts;
  for (const auto& [page, indices] : by_page) {
    std::vector<std::size_t> order = indices;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (items[a].y != items[b].y) return text::total_gt(items[a].y, items[b].y);
      return text::total_lt(items[a].x, items[b].x);
    });
    std::size_t start = 0;
    while (start < order.size()) {
      std::size_t end = start + 1;
      while (end < order.size() && std::fabs(items[order[end]].y - items[order[start]].y) < kSameLine) ++end;
      std::vector<std::size_t> line(order.begin() + static_cast<std::ptrdiff_t>(start),
                                    order.begin() + static_cast<std::ptrdiff_t>(end));
      std::stable_sort(line.begin(), line.end(),
                       [&](std::size_t a, std::size_t b) { return text::total_lt(items[a].x, items[b].x); });
      std::string joined;
      for (std::size_t i : line) joined += items[i].text;
      if (auto key = letter_key(joined); !key.empty()) ++counts[key];
      start = end;
    }
  }
  return counts;
}

}  // namespace

// Where the page's number changes place (the outer corner of the head line
// in two-sided layouts, facing a running head or alone) or the page is not
// of the size the fixed margins assume, the number is found by its place and
// its value: alone at the head or the foot of the page, set apart from the
// text, going on with the page over three pages or more. The text across
// from it on its line is the running head and goes with it.
std::vector<bool> band_page_numbers(const std::vector<TextItem>& items) {
  std::vector<bool> flags(items.size(), false);
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (text::is_text_item(items[i]) && !trim(items[i].text).empty() && std::isfinite(items[i].y))
      by_page[items[i].page].push_back(i);
  }
  std::map<std::int64_t, std::vector<BandNumber>> by_offset;  // value minus page
  for (const auto& [page, indices] : by_page) {
    if (indices.size() < 2) continue;
    float high = -std::numeric_limits<float>::infinity(), low = std::numeric_limits<float>::infinity();
    std::vector<float> sizes;
    for (std::size_t i : indices) {
      high = std::max(high, items[i].y);
      low = std::min(low, items[i].y);
      if (std::isfinite(items[i].font_size)) sizes.push_back(items[i].font_size);
    }
    if (sizes.empty()) continue;
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const float body = sizes[sizes.size() / 2];
    for (const bool top : {true, false}) {
      auto found = band_number(items, indices, top ? high : low, top, body);
      if (!found) continue;
      std::uint32_t v = 0;
      for (char c : trim(items[found->item].text)) v = v * 10 + static_cast<std::uint32_t>(c - '0');
      by_offset[static_cast<std::int64_t>(v) - page].push_back(std::move(*found));
    }
  }
  std::optional<std::map<std::string, std::size_t>> key_counts;
  for (const auto& [offset, found] : by_offset) {
    std::set<std::uint32_t> pages;
    for (const auto& f : found) pages.insert(f.page);
    if (pages.size() < 3) continue;
    if (!key_counts) key_counts = line_key_counts(items, by_page);
    // The text across from each number, in reading order, and the first
    // word of it that holds letters.
    std::vector<std::string> texts;
    std::map<std::string, std::size_t> leads;
    for (const auto& f : found) {
      std::vector<std::size_t> rest = f.line;
      std::stable_sort(rest.begin(), rest.end(),
                       [&](std::size_t a, std::size_t b) { return text::total_lt(items[a].x, items[b].x); });
      std::string joined;
      for (std::size_t i : rest) joined += std::string(items[i].text) + " ";
      for (const auto w : text::words(joined)) {
        if (auto lead = letter_key(w); !lead.empty()) {
          ++leads[lead];
          break;
        }
      }
      texts.push_back(std::move(joined));
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
      const BandNumber& f = found[k];
      const std::vector<std::size_t>& rest = f.line;
      const std::string key = letter_key(texts[k]);
      std::string lead;
      for (const auto w : text::words(texts[k])) {
        if (lead = letter_key(w); !lead.empty()) break;
      }
      const TextItem& n = items[f.item];
      float gap = std::numeric_limits<float>::infinity();
      for (std::size_t i : rest) {
        gap = std::min(gap, std::max(items[i].x - text::right_edge(n), n.x - text::right_edge(items[i])));
      }
      const bool close = gap < 3.0f * std::max(n.font_size, 1.0f);
      // The text across from the number goes with it only as a running
      // head: a text the document sets more than once (on other pages, or
      // as the heading it repeats), or, set apart from the number, one whose
      // first word other heads share ("Chapter 3: Prerequisites" beside
      // "Chapter 4: Building"). A title that heads its page once is text,
      // and the number set close before or after it is the title's.
      const auto seen = key.empty() ? key_counts->end() : key_counts->find(key);
      const std::size_t shared = lead.empty() ? 0 : leads[lead];
      if (key.empty() || (seen != key_counts->end() && seen->second >= 2) || (!close && shared >= 3)) {
        flags[f.item] = true;
        for (std::size_t i : rest) flags[i] = true;
      } else if (!close) {
        flags[f.item] = true;
      }
    }
  }
  return flags;
}

namespace {

// At most this many lines under a folio are the page's foot (a note, an
// imprint, a copyright or a repeated footer line), not its body.
constexpr std::size_t kMaxFootLines = 3;

// A printed page number stands on its page's first or last lines (beside a
// running head, alone, or over a footer line). A number alone among the
// flagged ones of its line with text of its page's body above and below it
// is the text's: a cell's wrapped year ("September" over "2002"), a table's
// figure, an exit status opening a list item under the running head. What
// stands below the number is the page's foot, not its body, when it is a
// few lines that sit closer to the number than the text above it does: a
// folio over a note or an imprint. (A row of several, a plot's axis, is
// weighed by the rules for rows of numbers.) A folio at one place through
// the pages (`sure`) stays the page's.
void keep_numbers_inside_pages(const std::vector<TextItem>& items, std::vector<bool>& flags,
                               const std::vector<bool>& sure) {
  // Each page's text baselines, ascending.
  std::map<std::uint32_t, std::vector<float>> baselines;
  for (const auto& it : items) {
    if (!text::is_text_item(it) || trim(it.text).empty() || !std::isfinite(it.y)) continue;
    baselines[it.page].push_back(it.y);
  }
  for (auto& [page, ys] : baselines) std::sort(ys.begin(), ys.end());
  std::vector<std::size_t> flagged;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (flags[i] && std::isfinite(items[i].y)) flagged.push_back(i);
  }
  const auto is_sure = [&](std::size_t i) { return i < sure.size() && sure[i]; };
  std::stable_sort(flagged.begin(), flagged.end(), [&](std::size_t a, std::size_t b) {
    if (items[a].page != items[b].page) return items[a].page < items[b].page;
    return text::total_lt(items[a].y, items[b].y);
  });
  const auto same_line = [&](std::size_t a, std::size_t b) {
    return items[a].page == items[b].page && std::fabs(items[a].y - items[b].y) <= kSameLine;
  };
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < flagged.size(); ++k) {
    const std::size_t i = flagged[k];
    if ((k > 0 && same_line(flagged[k - 1], i)) || (k + 1 < flagged.size() && same_line(i, flagged[k + 1])))
      continue;
    const auto b = baselines.find(items[i].page);
    if (b == baselines.end()) continue;
    if (!is_sure(i) && number_over_body(b->second, items[i].y)) kept.push_back(i);
  }
  for (const std::size_t i : kept) flags[i] = false;
}

}  // namespace

bool number_over_body(const std::vector<float>& ys, float y) {
  if (ys.empty() || !(y > ys.front() + kSameLine && y < ys.back() - kSameLine)) return false;
  float above = std::numeric_limits<float>::infinity();
  for (const float v : ys) {
    if (v > y + kSameLine) above = std::min(above, v - y);
  }
  std::size_t lines = 0;
  float last = std::numeric_limits<float>::infinity();
  for (const float v : ys) {
    if (v >= y - kSameLine) break;
    if (lines == 0 || v - last > kSameLine) ++lines;
    last = v;
  }
  const float below = y - ys.front();
  return lines > kMaxFootLines || below >= above;
}

namespace {

// How far a note's number stands before its text and over its baseline, in
// the text's type sizes.
constexpr float kMarkGap = 2.5f;
constexpr float kMarkRaise = 0.75f;

// Folios in sequence stand within this many type sizes of one place, on at
// least this many pages.
constexpr float kSequencePlace = 1.0f;
constexpr std::size_t kSequencePages = 3;
// A running head that such a folio ends holds at most this many words and
// letters: a section's or a book's title, never a sentence.
constexpr std::size_t kHeadWords = 8;
constexpr std::size_t kHeadChars = 60;
// Words of one run stand at most this many type sizes apart.
constexpr float kRunGap = 1.5f;

// The superscript digits a text may end with ("floor.¹").
std::string superscript_form(std::string_view digits) {
  static constexpr const char* kForms[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074",
                                           "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  std::string out;
  for (const char c : digits) out += kForms[c - '0'];
  return out;
}

}  // namespace

namespace {

// A page's text items, in their order and by height: a test of one item
// against those near its baseline reads only those (a page of thousands of
// numbers made these tests quadratic).
struct PageRows {
  std::vector<std::size_t> indices;                 // in the items' order
  std::vector<std::pair<float, std::size_t>> by_y;  // ascending
  float max_size = 0;                               // of the items with a size

  // The items whose baseline lies in [lo, hi], in the items' order.
  std::vector<std::size_t> between(float lo, float hi) const {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return indices;
    std::vector<std::size_t> out;
    for (auto it = std::lower_bound(by_y.begin(), by_y.end(), std::pair{lo, std::size_t{0}});
         it != by_y.end() && it->first <= hi; ++it)
      out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::map<std::uint32_t, PageRows> page_rows(const std::vector<TextItem>& items, std::size_t count) {
  std::map<std::uint32_t, PageRows> pages;
  for (std::size_t i = 0; i < count; ++i) {
    const TextItem& it = items[i];
    if (!text::is_text_item(it) || trim(it.text).empty() || !std::isfinite(it.y)) continue;
    PageRows& rows = pages[it.page];
    rows.indices.push_back(i);
    rows.by_y.emplace_back(it.y, i);
    if (it.font_size > rows.max_size) rows.max_size = it.font_size;
  }
  for (auto& [page, rows] : pages) std::sort(rows.by_y.begin(), rows.by_y.end());
  return pages;
}

// The highest baseline at which each raised mark of a page stands: the
// digits of a raised run as they read, and every run of superscript digits
// that ends a text ("floor.¹²" gives "²" and "¹²").
struct RaisedMarks {
  std::map<std::string, float, std::less<>> runs, superscripts;
  static constexpr std::size_t kLongest = 8;  // superscript digits recorded

  RaisedMarks(const std::vector<TextItem>& items, const PageRows& rows) {
    const auto highest = [](std::map<std::string, float, std::less<>>& m, std::string_view key, float y) {
      auto [it, fresh] = m.emplace(std::string(key), y);
      if (!fresh && y > it->second) it->second = y;
    };
    for (const std::size_t r : rows.indices) {
      const TextItem& it = items[r];
      const std::string_view t = trim(it.text);
      if (it.script_offset > 0) highest(runs, t, it.y);
      std::size_t start = t.size();
      for (std::size_t n = 0; n < kLongest; ++n) {
        const std::string_view head = t.substr(0, start);
        std::size_t len = 0;
        if (head.size() >= 3 && head[head.size() - 3] == '\xE2' && head[head.size() - 2] == '\x81' &&
            (head.back() == '\xB0' || (head.back() >= '\xB4' && head.back() <= '\xB9')))
          len = 3;
        else if (head.size() >= 2 && head[head.size() - 2] == '\xC2' &&
                 (head.back() == '\xB9' || head.back() == '\xB2' || head.back() == '\xB3'))
          len = 2;
        if (len == 0) break;
        start -= len;
        highest(superscripts, t.substr(start), it.y);
      }
    }
  }
};

}  // namespace

std::vector<bool> note_marks(const std::vector<TextItem>& items,
                             const std::vector<std::optional<std::uint32_t>>& cands) {
  std::vector<bool> marks(items.size(), false);
  for (const auto& [page, rows] : page_rows(items, std::min(items.size(), cands.size()))) {
    std::optional<RaisedMarks> raised_marks;
    std::map<std::pair<float, float>, const TextItem*> notes_at;  // by baseline and right edge
    for (const std::size_t n : rows.indices) {
      if (!cands[n]) continue;
      const TextItem& num = items[n];
      const std::string_view digits = trim(num.text);
      // The text the number stands before: the nearest item after it, on
      // its baseline or a little under it.
      // Numbers stacked on one spot share their answer (only other texts
      // than numbers are looked at, so it is the same for each).
      const auto spot = std::pair{num.y, text::right_edge(num)};
      const auto known = std::isfinite(spot.second) ? notes_at.find(spot) : notes_at.end();
      const TextItem* note = known != notes_at.end() ? known->second : nullptr;
      if (known == notes_at.end()) {
        const float reach = kMarkRaise * rows.max_size + 1.0f;
        for (const std::size_t t : rows.between(num.y - reach, num.y + 1.5f)) {
          const TextItem& it = items[t];
          if (t == n || cands[t] || !(it.font_size > 0)) continue;
          const float rise = num.y - it.y, gap = it.x - text::right_edge(num);
          if (rise < -0.5f || rise > kMarkRaise * it.font_size || gap < -0.2f * it.font_size ||
              gap > kMarkGap * it.font_size)
            continue;
          if (note == nullptr || it.x < note->x) note = &it;
        }
        if (std::isfinite(spot.second)) notes_at.emplace(spot, note);
      }
      if (note == nullptr || num.font_size > 1.05f * note->font_size) continue;
      const char32_t first = text::first_char(trim(note->text));
      if (text::is_numeric(first)) continue;
      // The page's text refers to the note by a raised mark above it.
      const std::string raised = superscript_form(digits);
      const float above = num.y + note->font_size;
      bool referred = false;
      if (digits.size() <= RaisedMarks::kLongest) {
        if (!raised_marks) raised_marks.emplace(items, rows);
        const auto run = raised_marks->runs.find(digits);
        const auto sup = raised_marks->superscripts.find(raised);
        referred = (run != raised_marks->runs.end() && run->second > above) ||
                   (sup != raised_marks->superscripts.end() && sup->second > above);
      } else {
        referred = std::any_of(rows.indices.begin(), rows.indices.end(), [&](std::size_t r) {
          const TextItem& it = items[r];
          if (r == n || !(it.y > above)) return false;
          const std::string_view t = trim(it.text);
          return (it.script_offset > 0 && t == digits) || t.ends_with(raised);
        });
      }
      marks[n] = referred;
    }
  }
  return marks;
}

namespace {

// Where an item's ink starts: past the spaces it opens with, the item's
// width shared evenly among its characters.
float ink_left(const TextItem& it) {
  const std::size_t all = text::char_count(it.text);
  const std::size_t lead = all - text::char_count(text::trim_start(it.text));
  return all == 0 ? it.x
                  : it.x + text::effective_width(it) * static_cast<float>(lead) / static_cast<float>(all);
}

// The folio `n` with the running head it ends: the number alone, or with
// the short text set close beside it (as a run of words is) on the page's
// first or last line. Nothing when that text is the page's own (a sentence,
// a line with text above and below it): the number then reads with its
// line. Text set well apart from the number stays the page's.
std::vector<std::size_t> running_head(const std::vector<TextItem>& items, const PageRows& rows,
                                      std::size_t n) {
  const float y = items[n].y;
  std::vector<std::size_t> line;
  bool above = false, below = false;
  for (const auto& [by, k] : rows.by_y) {
    if (std::fabs(by - y) < kSameLine) {
      line.push_back(k);
    } else {
      above |= by > y;
      below |= by < y;
    }
  }
  std::stable_sort(line.begin(), line.end(), [&](std::size_t a, std::size_t b) {
    return text::total_lt(ink_left(items[a]), ink_left(items[b]));
  });
  const auto at = static_cast<std::size_t>(std::find(line.begin(), line.end(), n) - line.begin());
  const auto close = [&](std::size_t a, std::size_t b) {
    const float size = std::max({items[a].font_size, items[b].font_size, 1.0f});
    return ink_left(items[b]) - text::right_edge(items[a]) <= kRunGap * size;
  };
  std::size_t first = at, last = at;
  while (first > 0 && close(line[first - 1], line[first])) --first;
  while (last + 1 < line.size() && close(line[last], line[last + 1])) ++last;
  std::vector<std::size_t> head(line.begin() + static_cast<std::ptrdiff_t>(first),
                                line.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  if (head.size() == 1) return head;
  if (above && below) return {};
  std::string words;
  for (const std::size_t k : head) {
    if (k == n) continue;
    words += trim(items[k].text);
    words += ' ';
  }
  if (!text::has_alpha(words) || text::word_count(words) > kHeadWords ||
      text::char_count(trim(words)) > kHeadChars)
    return {};
  return head;
}

// Which outer quarter of its page's text the item stands in: -1 the left,
// 1 the right, 0 neither.
int edge_side(const std::vector<TextItem>& items, const PageRows& rows, std::size_t n) {
  float left = std::numeric_limits<float>::infinity(), right = -left;
  for (const std::size_t k : rows.indices) {
    left = std::min(left, items[k].x);
    right = std::max(right, text::right_edge(items[k]));
  }
  const float quarter = 0.25f * (right - left), centre = text::centre(items[n]);
  if (!(quarter > 0)) return 0;
  return centre <= left + quarter ? -1 : (centre >= right - quarter ? 1 : 0);
}

// The body's face: the size most characters are set in, and whether most
// of them at that size are bold.
struct BodyFace {
  float size = 0;
  bool bold = false;
};

BodyFace body_face(const std::vector<TextItem>& items) {
  std::map<int, std::pair<std::size_t, std::size_t>> by_size;  // half points: characters, bold ones
  for (const auto& it : items) {
    if (!text::is_text_item(it) || !(it.font_size > 0) || it.font_size > 1000.0f) continue;
    const std::size_t chars = text::char_count(trim(it.text));
    auto& [all, bold] = by_size[static_cast<int>(std::lround(2.0f * it.font_size))];
    all += chars;
    if (it.bold) bold += chars;
  }
  BodyFace face;
  std::size_t most = 0;
  for (const auto& [half, counts] : by_size) {
    if (counts.first <= most) continue;
    most = counts.first;
    face.size = 0.5f * static_cast<float>(half);
    face.bold = 2 * counts.second > counts.first;
  }
  return face;
}

// A number opening its line, the words after it close by in its own face
// and that face a heading's: the heading's number ("1  Introduction"
// opening page 1). Larger than the body's, the face says so; bold in the
// body's size, only with the text close under it (a running head in bold
// stands apart from the text, in its margin band).
bool heading_number(const TextItem& num, const TextItem& next, const BodyFace& body, const PageRows& rows) {
  const float size = std::max(num.font_size, next.font_size);
  if (!(size > 0) || !(body.size > 0) || num.bold != next.bold || !text::has_alpha(next.text) ||
      std::fabs(num.font_size - next.font_size) > 0.05f * size ||
      next.x - text::right_edge(num) > 3.0f * size)
    return false;
  if (size >= 1.15f * body.size) return true;
  if (!num.bold || body.bold) return false;
  const auto under =
      std::lower_bound(rows.by_y.begin(), rows.by_y.end(), std::pair{num.y - kSameLine, std::size_t{0}});
  return under != rows.by_y.begin() && num.y - std::prev(under)->first <= 2.5f * size;
}

// The candidates that open their line as a heading's number.
std::vector<bool> heading_numbers(const std::vector<TextItem>& items,
                                  const std::vector<std::optional<std::uint32_t>>& cands,
                                  const std::map<std::uint32_t, PageRows>& pages_rows) {
  std::vector<bool> heads(items.size(), false);
  const BodyFace body = body_face(items);
  for (const auto& [page, rows] : pages_rows) {
    for (const std::size_t i : rows.indices) {
      if (i >= cands.size() || !cands[i]) continue;
      bool before = false;
      const TextItem* next = nullptr;
      for (const std::size_t k : rows.between(items[i].y - kSameLine - 1.0f, items[i].y + kSameLine + 1.0f)) {
        if (k == i || !(std::fabs(items[k].y - items[i].y) < kSameLine)) continue;
        before |= items[k].x < items[i].x;
        if (items[k].x > items[i].x && (next == nullptr || items[k].x < next->x)) next = &items[k];
      }
      heads[i] = !before && next != nullptr && heading_number(items[i], *next, body, rows);
    }
  }
  return heads;
}

}  // namespace

std::vector<bool> sequence_folios(const std::vector<TextItem>& items,
                                  const std::vector<std::optional<std::uint32_t>>& cands,
                                  const std::vector<bool>& notes) {
  std::vector<bool> folios(items.size(), false);
  // The candidates that end their line (or stand alone on it) with no
  // other figure on it, by their value less their page. (A table's row holds
  // figures beside its numbers, and a code's values may be set with zeros.)
  std::map<std::int64_t, std::vector<std::size_t>> by_offset;
  const std::map<std::uint32_t, PageRows> pages_rows = page_rows(items, items.size());
  // A chapter a page numbers its headings as the pages go.
  const std::vector<bool> heads = heading_numbers(items, cands, pages_rows);
  struct Line {
    float left = std::numeric_limits<float>::infinity(), right = -std::numeric_limits<float>::infinity();
    std::size_t figures = 0, figure = 0;  // items with a digit, and one of them
  };
  for (const auto& [page, rows] : pages_rows) {
    std::map<float, Line> lines;  // by baseline
    for (const std::size_t i : rows.indices) {
      if (i >= cands.size() || !cands[i] || (i < notes.size() && notes[i]) || heads[i] ||
          trim(items[i].text).starts_with('0'))
        continue;
      // What stands on the candidate's line, found once for each baseline
      // (numbers stacked on one line would each look at all the others).
      auto line = lines.find(items[i].y);
      if (line == lines.end()) {
        Line l;
        for (const std::size_t k :
             rows.between(items[i].y - kSameLine - 1.0f, items[i].y + kSameLine + 1.0f)) {
          if (!(std::fabs(items[k].y - items[i].y) < kSameLine)) continue;
          l.left = std::min(l.left, items[k].x);
          l.right = std::max(l.right, items[k].x);
          if (has_digit(trim(items[k].text))) {
            ++l.figures;
            l.figure = k;
          }
        }
        line = lines.emplace(items[i].y, l).first;
      }
      const Line& l = line->second;
      const bool before = l.left<items[i].x, after = l.right> items[i].x;
      const bool figures = l.figures > 1 || (l.figures == 1 && l.figure != i);
      if (!(before && after) && !figures) by_offset[static_cast<std::int64_t>(*cands[i]) - page].push_back(i);
    }
  }
  // Numbers at one place, their value going on with the page.
  const auto same_place = [&](std::size_t a, std::size_t b) {
    const TextItem &p = items[a], &q = items[b];
    const float size = std::max({p.font_size, q.font_size, 1.0f});
    return std::fabs(p.y - q.y) < kSameLine &&
           (std::fabs(p.x - q.x) < kSequencePlace * size ||
            std::fabs(text::right_edge(p) - text::right_edge(q)) < kSequencePlace * size);
  };
  const auto mark = [&](std::size_t n) {
    for (const std::size_t h : running_head(items, pages_rows.at(items[n].page), n)) folios[h] = true;
  };
  for (const auto& [offset, found] : by_offset) {
    if (found.size() < 2) continue;
    // Places in `found`, by height: each number meets only those on its line.
    std::vector<std::pair<float, std::size_t>> by_y;
    for (std::size_t k = 0; k < found.size(); ++k) by_y.emplace_back(items[found[k]].y, k);
    std::sort(by_y.begin(), by_y.end());
    for (const std::size_t a : found) {
      if (folios[a]) continue;
      std::vector<std::size_t> near;
      for (auto it = std::lower_bound(by_y.begin(), by_y.end(),
                                      std::pair{items[a].y - kSameLine - 1.0f, std::size_t{0}});
           it != by_y.end() && it->first <= items[a].y + kSameLine + 1.0f; ++it)
        near.push_back(it->second);
      std::sort(near.begin(), near.end());
      std::vector<std::size_t> run;
      std::set<std::uint32_t> pages;
      for (const std::size_t k : near) {
        const std::size_t b = found[k];
        if (same_place(a, b) && pages.insert(items[b].page).second) run.push_back(b);
      }
      if (pages.size() < kSequencePages) continue;
      for (const std::size_t b : run) mark(b);
    }
    // Facing pages: a pair on following pages, on one baseline, at the outer
    // edges of their pages ("152" at the left of one, "153" at the right of
    // the next), in the same type. A page holds one folio: pages with more
    // such numbers are left to the rules above.
    std::map<std::uint32_t, std::vector<std::size_t>> on_page;
    for (const std::size_t a : found) on_page[items[a].page].push_back(a);
    for (const auto& [page, these] : on_page) {
      const auto next = on_page.find(page + 1);
      if (page + 1 == 0 || next == on_page.end() || these.size() != 1 || next->second.size() != 1) continue;
      const std::size_t a = these.front(), b = next->second.front();
      {
        const TextItem &p = items[a], &q = items[b];
        if (folios[a] || folios[b] || !(std::fabs(p.y - q.y) < kSameLine) ||
            !(std::fabs(p.font_size - q.font_size) < 1.0f))
          continue;
        const int sa = edge_side(items, pages_rows.at(p.page), a),
                  sb = edge_side(items, pages_rows.at(q.page), b);
        if (sa == 0 || sb == 0 || sa == sb) continue;
        mark(a);
        mark(b);
      }
    }
  }
  return folios;
}

namespace {

// The drop flags, and the folios that stand at one place through the pages
// (`sequence`), which no text around them makes the page's own.
std::vector<bool> page_number_flags(const std::vector<TextItem>& items, std::size_t page_count,
                                    std::vector<bool>& sequence) {
  std::vector<std::optional<std::uint32_t>> cands;
  cands.reserve(items.size());
  for (const auto& it : items) cands.push_back(page_number_candidate(it));
  const PageNumberMasks m = detect_page_numbers(items, cands, page_count);
  std::vector<bool> flags(items.size(), false);
  const std::vector<bool> band = band_page_numbers(items);
  // A number standing alone counts as the page's unless it is a note's: set
  // just before a note's text, the note referred to by a raised mark on the
  // page ("¹" in the text, "1 The contribution …" at the foot).
  const std::vector<bool> notes = note_marks(items, cands);
  // A margin number that ends its line, at the same place on other pages
  // and going on with them, is the page's wherever the text beside it
  // stands ("Contexts 13" heading page 13, "Profile access 23").
  sequence = sequence_folios(items, cands, notes);
  // A number opening a heading's line is the heading's, wherever it stands.
  const std::vector<bool> heads = heading_numbers(items, cands, page_rows(items, items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    flags[i] =
        !heads[i] && (m.furniture[i] || band[i] || sequence[i] || (cands[i] && !m.rejected[i] && !notes[i]));
  }
  return flags;
}

}  // namespace

std::vector<bool> page_number_mask(const std::vector<TextItem>& items, std::size_t page_count) {
  std::vector<bool> sequence;
  return page_number_flags(items, page_count, sequence);
}

StrippedItems strip_page_numbers(std::vector<TextItem> items, std::size_t page_count) {
  StrippedItems out;
  out.flags = page_number_mask(items, page_count);
  out.kept.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (out.flags[i]) {
      out.pages.insert(items[i].page);
    } else {
      out.kept.push_back(std::move(items[i]));
    }
  }
  return out;
}

std::expected<Extraction, PdfError> extract_items_with_retry(
    Services& services, const object::Document& document, const FontTable& fonts,
    const std::optional<std::set<std::uint32_t>>& selection, bool layout, std::size_t page_count) {
  const ExtractSwitches switches{600, false, layout};
  if (!selection) return services.extract_text_items(document, fonts, std::nullopt, switches, nullptr);
  auto first = services.extract_text_items(document, fonts, *selection, switches, nullptr);
  if (!first) return first;
  std::vector<std::optional<std::uint32_t>> cands;
  cands.reserve(first->items.size());
  for (const auto& it : first->items) cands.push_back(page_number_candidate(it));
  const PageNumberMasks m = detect_page_numbers(first->items, cands, page_count);
  bool doubt = false;
  for (std::size_t i = 0; i < cands.size() && !doubt; ++i)
    doubt = cands[i] && m.rejected[i] && !m.furniture[i];
  if (!doubt) return first;
  std::set<std::uint32_t> pages;
  for (std::uint32_t p = 1; p <= page_count && p != 0; ++p) {
    if (selection->empty() || selection->contains(p)) pages.insert(p);
  }
  return services.extract_text_items(document, fonts, pages, switches, &*selection);
}

LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t page_count) {
  // Items with non-finite positions are dropped once here, at the boundary.
  std::erase_if(items, [](const TextItem& it) {
    return !std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width) ||
           !std::isfinite(it.height) || !std::isfinite(it.font_size) || !std::isfinite(it.script_offset);
  });
  // Judged on whole pages, which this list holds, here only.
  std::vector<bool> sequence;
  std::vector<bool> flags = page_number_flags(items, page_count, sequence);
  keep_numbers_inside_pages(items, flags, sequence);
  // Kept in place: the list is the whole document's.
  LayoutInfo info;
  std::size_t w = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (flags[i]) {
      info.pages.insert(items[i].page);
    } else {
      if (w != i) items[w] = std::move(items[i]);
      ++w;
    }
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(w), items.end());
  // The marks index the list handed over, after the removals: nothing left
  // in it is to be dropped again.
  info.marks.assign(items.size(), 0);
  info.items = std::move(items);
  return info;
}

}  // namespace pagesift::layout
