// Column bounds of a page: gaps in an occupancy histogram, relative valleys
// with a prose test, and a single XY cut as the last resort.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "layout/layout.h"
#include "layout/text_util.h"

namespace pagesift::layout {
namespace {

using text::centre;
using text::effective_width;
using text::right_edge;
constexpr float kInf = std::numeric_limits<float>::infinity();

using Items = std::vector<const TextItem*>;
struct Valley {
  std::size_t start = 0, end = 0;
};

std::size_t bin_index(float v, std::size_t n) {
  const std::size_t b = ostrel::base::saturating_cast<std::size_t>(v);
  return std::min(b, n);
}

bool is_bullet_char(std::string_view t) {
  static constexpr char32_t kBullets[] = {0x2022, 0x25A0, 0x25A1, 0x25AA, 0x25AB,
                                          0x25C6, 0x25C7, 0x25CB, 0x25CF, 0x25E6};
  const std::string_view s = text::trim(t);
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(s, 0, &len);
  // One character: the first one's bytes are the whole text.
  return len != 0 && len == s.size() &&
         std::find(std::begin(kBullets), std::end(kBullets), c) != std::end(kBullets);
}

// A list item's or a heading's number set apart from its text: "3.", "2)",
// "1.0.2", or "1.2" (`two_part`). A bare number ("7") may be a line's
// number in a margin column, and "7.5" may as well be a table's figure.
bool is_section_number(std::string_view t, bool two_part) {
  const std::string_view s = text::trim(t);
  if (s.size() < 2 || s.size() > 12 || s[0] < '0' || s[0] > '9') return false;
  std::size_t dots = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') continue;
    if (c != '.' && !(c == ')' && i + 1 == s.size())) return false;
    if (s[i - 1] < '0' || s[i - 1] > '9') return false;
    ++dots;
  }
  if (dots == 1 && s.back() != '.' && s.back() != ')') return two_part;
  return dots >= 1 && !two_part;
}

// The marks a list or numbered headings set in a margin of their own.
bool is_marker_item(std::string_view t) { return is_bullet_char(t) || is_section_number(t, false); }

enum class Mode { Centre, Strict };

ColumnBounds columns_from_valleys(const std::vector<Valley>& valleys, const Items& items, float L, float b,
                                  float R, Mode mode) {
  float rmax = -kInf, lmin = kInf;
  for (const auto* it : items) {
    rmax = text::fmax_nan(rmax, right_edge(*it));
    lmin = text::fmin_nan(lmin, it->x);
  }
  float ylo = kInf, yhi = -kInf;
  for (const auto* it : items) {
    if (effective_width(*it) <= 0.6f * (rmax - lmin)) {
      ylo = text::fmin_nan(ylo, it->y);
      yhi = text::fmax_nan(yhi, it->y);
    }
  }
  const float H = yhi - ylo;
  struct Accepted {
    Valley v;
    std::size_t lc, rc;
  };
  // Each side of a boundary is a prefix or a suffix of the items sorted by
  // one measure; prefix and suffix tables answer every valley in log time.
  struct Side {
    std::vector<float> keys;  // sorted, finite
    std::vector<std::size_t> bullets;
    std::vector<std::size_t> two_part;  // "1.2": a section's number beside bullets
    std::vector<float> lo, hi;  // y range of the first k items (prefix) or of items from k on (suffix)
  };
  auto build = [&](auto measure, bool prefix) {
    std::vector<std::pair<float, const TextItem*>> v;
    for (const auto* it : items) {
      const float k = measure(*it);
      if (!std::isnan(k)) v.emplace_back(k, it);
    }
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& a, const auto& c) { return text::total_lt(a.first, c.first); });
    Side side;
    const std::size_t n = v.size();
    side.keys.resize(n);
    side.bullets.assign(n + 1, 0);
    side.two_part.assign(n + 1, 0);
    side.lo.assign(n + 1, kInf);
    side.hi.assign(n + 1, -kInf);
    for (std::size_t i = 0; i < n; ++i) side.keys[i] = v[i].first;
    if (prefix) {
      for (std::size_t i = 0; i < n; ++i) {
        side.bullets[i + 1] = side.bullets[i] + is_marker_item(v[i].second->text);
        side.two_part[i + 1] = side.two_part[i] + is_section_number(v[i].second->text, true);
        side.lo[i + 1] = text::fmin_nan(side.lo[i], v[i].second->y);
        side.hi[i + 1] = text::fmax_nan(side.hi[i], v[i].second->y);
      }
    } else {
      for (std::size_t i = n; i-- > 0;) {
        side.bullets[i] = side.bullets[i + 1] + is_marker_item(v[i].second->text);
        side.two_part[i] = side.two_part[i + 1] + is_section_number(v[i].second->text, true);
        side.lo[i] = text::fmin_nan(side.lo[i + 1], v[i].second->y);
        side.hi[i] = text::fmax_nan(side.hi[i + 1], v[i].second->y);
      }
    }
    return side;
  };
  const bool centre_mode = mode == Mode::Centre;
  const Side left_side = centre_mode ? build([](const TextItem& t) { return centre(t); }, true)
                                     : build([](const TextItem& t) { return right_edge(t); }, true);
  const Side right_side = centre_mode ? build([](const TextItem& t) { return centre(t); }, false)
                                      : build([](const TextItem& t) { return t.x; }, false);
  std::vector<Accepted> acc;
  for (const auto& v : valleys) {
    const float xb = ((static_cast<float>(v.end) * b + L) + (static_cast<float>(v.start) * b + L)) * 0.5f;
    // Left: measure <= xb (a prefix). Right: centre > xb, or x >= xb (a suffix).
    const std::size_t lc = static_cast<std::size_t>(
        std::upper_bound(left_side.keys.begin(), left_side.keys.end(), xb, text::total_lt) -
        left_side.keys.begin());
    const auto rpos =
        centre_mode ? std::upper_bound(right_side.keys.begin(), right_side.keys.end(), xb, text::total_lt)
                    : std::lower_bound(right_side.keys.begin(), right_side.keys.end(), xb, text::total_lt);
    const std::size_t rstart = static_cast<std::size_t>(rpos - right_side.keys.begin());
    const std::size_t rc = right_side.keys.size() - rstart;
    const std::size_t smaller = std::min(lc, rc), larger = std::max(lc, rc);
    if (smaller < 3 || larger < 10) continue;
    const std::size_t bullets = rc < lc ? right_side.bullets[rstart] : left_side.bullets[lc];
    const std::size_t two_part = rc < lc ? right_side.two_part[rstart] : left_side.two_part[lc];
    if (static_cast<float>(bullets) / static_cast<float>(smaller) >= 0.8f) continue;
    // Numbered headings between the bullets of their lists.
    if (static_cast<float>(bullets + two_part) / static_cast<float>(smaller) >= 0.8f &&
        static_cast<float>(bullets) / static_cast<float>(smaller) >= 0.2f)
      continue;
    if (H > 0) {
      const float lb = left_side.lo[lc], lt = left_side.hi[lc];
      const float rb = right_side.lo[rstart], rt = right_side.hi[rstart];
      const float overlap = std::max(0.0f, std::min(lt, rt) - std::max(lb, rb));
      if (overlap / H < 0.3f) continue;
    }
    acc.push_back({v, lc, rc});
  }
  if (acc.empty()) return {{L, R}};
  if (acc.size() > 3) {
    std::vector<std::size_t> order(acc.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto score = [&](std::size_t i) {
      return static_cast<double>(acc[i].v.end - acc[i].v.start) *
             static_cast<double>(std::min(acc[i].lc, acc[i].rc));
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t c) { return score(a) > score(c); });
    order.resize(3);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t c) {
      return acc[a].v.start < acc[c].v.start || (acc[a].v.start == acc[c].v.start && a < c);
    });
    std::vector<Accepted> kept;
    for (std::size_t i : order) kept.push_back(acc[i]);
    acc = std::move(kept);
  }
  ColumnBounds out;
  float prev = L;
  for (const auto& a : acc) {
    const float xb = ((static_cast<float>(a.v.end) * b + L) + (static_cast<float>(a.v.start) * b + L)) * 0.5f;
    // A column of markers alone is the bullets of a list in the column
    // after it (two lists side by side): they read with their items' text.
    std::size_t inside = 0, markers = 0;
    for (const auto* it : items) {
      const float c = centre(*it);
      if (!(c >= prev && c < xb)) continue;
      ++inside;
      markers += is_marker_item(it->text);
    }
    if (!out.empty() && inside >= 2 && markers == inside) continue;
    out.emplace_back(prev, xb);
    prev = xb;
  }
  out.emplace_back(prev, R);
  return out;
}

std::vector<Valley> find_relative_valleys(const std::vector<std::uint32_t>& h, float b, float W) {
  const std::size_t n = h.size();
  const float m = 0.05f * W;
  if (n < 10 || n < 51) return {};
  std::vector<float> s(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t lo = k >= 2 ? k - 2 : 0, hi = std::min(k + 3, n);
    double sum = 0;
    for (std::size_t j = lo; j < hi; ++j) sum += h[j];
    s[k] = static_cast<float>(sum / static_cast<double>(hi - lo));
  }
  struct Cand {
    std::size_t v;
    float depth;
  };
  std::vector<Cand> cands;
  for (std::size_t v = 25; v + 25 < n; ++v) {
    if (s[v] < 1.0f) continue;
    bool local_min = true;
    for (std::size_t j = v - 3; j < std::min(v + 4, n); ++j) local_min &= s[v] - 0.5f <= s[j];
    if (!local_min) continue;
    float lp = 0, rp = 0;
    for (std::size_t j = v - 25; j < v; ++j) lp = std::max(lp, s[j]);
    for (std::size_t j = v + 1; j < std::min(v + 26, n); ++j) rp = std::max(rp, s[j]);
    if (lp < 20 || rp < 20) continue;
    if (std::min(lp, rp) / std::max(lp, rp) < 0.4f) continue;
    const float depth = s[v] / std::min(lp, rp);
    if (!(depth < 0.6f)) continue;
    const float pos = static_cast<float>(v) * b;
    if (!(m < pos && pos < W - m)) continue;
    cands.push_back({v, depth});
  }
  std::vector<Cand> merged;
  for (const auto& c : cands) {
    if (!merged.empty() && c.v - merged.back().v <= 5) {
      if (c.depth < merged.back().depth) merged.back() = c;
      continue;
    }
    merged.push_back(c);
  }
  std::vector<Valley> out;
  for (const auto& c : merged) out.push_back({c.v >= 2 ? c.v - 2 : 0, std::min(c.v + 3, n)});
  return out;
}

std::optional<ColumnBounds> xy_cut_split(const Items& items, float L, float R, float scale) {
  if (R - L < 200 * scale) return std::nullopt;
  std::vector<std::pair<float, float>> iv;
  for (const auto* it : items) iv.emplace_back(it->x, right_edge(*it));
  std::stable_sort(iv.begin(), iv.end(),
                   [](const auto& a, const auto& b) { return text::total_lt(a.first, b.first); });
  float best = 0, cut = 0;
  float run_max = iv.empty() ? 0 : iv[0].second;
  for (std::size_t i = 1; i < iv.size(); ++i) {
    const float gap = iv[i].first - run_max;
    if (gap > best) {
      best = gap;
      cut = (iv[i].first + run_max) / 2;
    }
    run_max = text::fmax_nan(run_max, iv[i].second);
  }
  if (best < 15 * scale || cut - L < 0.1f * (R - L) || R - cut < 0.1f * (R - L)) return std::nullopt;
  Items left, right;
  for (const auto* it : items) (centre(*it) <= cut ? left : right).push_back(it);
  if (std::max(left.size(), right.size()) < 10 || std::min(left.size(), right.size()) < 3)
    return std::nullopt;
  auto range = [](const Items& s) {
    float lo = kInf, hi = -kInf;
    for (const auto* it : s) {
      lo = text::fmin_nan(lo, it->y);
      hi = text::fmax_nan(hi, it->y);
    }
    return std::pair{lo, hi};
  };
  const auto [lb, lt] = range(left);
  const auto [rb, rt] = range(right);
  const float overlap = std::min(lt, rt) - std::max(lb, rb);
  const float span = std::max(lt, rt) - std::min(lb, rb);
  if (std::max(overlap, 0.0f) / std::max(span, 1.0f) < 0.2f) return std::nullopt;
  return ColumnBounds{{L, cut}, {cut, R}};
}

struct ProseStats {
  std::size_t lines = 0, full = 0, counted = 0, run = 0, longest = 0;
  float prev_key = 0, prev_size = 0;
  bool has_prev = false;
};

void add_prose_line(ProseStats& st, const Items& line, float left, float right, float w) {
  st.lines += 1;
  for (const auto* it : line) st.counted += it->script_offset == 0.0f;
  const float key = text::baseline_key(*line.front());
  float size = 1.0f;
  for (const auto* it : line) size = text::fmax_nan(size, text::line_size(*it));
  if (st.has_prev && std::fabs(st.prev_key - key) > std::max(st.prev_size, size) * 2.5f) st.run = 0;
  st.prev_key = key;
  st.prev_size = size;
  st.has_prev = true;
  float lo = kInf, hi = -kInf;
  for (const auto* it : line) {
    lo = text::fmin_nan(lo, std::max(it->x, left));
    hi = text::fmax_nan(hi, std::min(right_edge(*it), right));
  }
  const float extent = hi - lo;
  if (std::max(extent, 0.0f) >= 0.45f * w) {
    st.full += 1;
    st.run += 1;
    st.longest = std::max(st.longest, st.run);
  } else {
    st.run = 0;
  }
}

}  // namespace

bool columns_have_prose(const ColumnBounds& columns, const Items& items) {
  const float scale = text::type_scale(items);
  for (const auto& [left, right] : columns) {
    const float w = right - left;
    if (!(w >= 120 * scale)) return false;
    Items in;
    for (const auto* it : items) {
      const float c = centre(*it);
      if (c >= left && c <= right) in.push_back(it);
    }
    if (in.size() < 8) return false;
    std::stable_sort(in.begin(), in.end(), [](const TextItem* a, const TextItem* b) {
      return text::total_gt(text::baseline_key(*a), text::baseline_key(*b));
    });
    ProseStats st;
    Items line;
    float key = 0;
    for (const auto* it : in) {
      const float k = text::baseline_key(*it);
      if (!line.empty() && std::fabs(k - key) < 3.0f) {
        line.push_back(it);
        continue;
      }
      if (!line.empty()) add_prose_line(st, line, left, right, w);
      line = {it};
      key = k;
    }
    if (!line.empty()) add_prose_line(st, line, left, right, w);
    if (st.lines < 8) return false;
    const float ratio = static_cast<float>(st.full) / static_cast<float>(st.lines);
    const float avg = static_cast<float>(st.counted) / static_cast<float>(st.lines);
    if (!((ratio >= 0.4f || st.longest > 5) && avg <= 3.5f)) return false;
  }
  return true;
}

ColumnBounds detect_columns(const std::vector<TextItem>& all, std::uint32_t page, bool no_xy_cut) {
  Items items;
  for (const auto& it : all) {
    if (it.page == page && it.kind != ItemKind::Image) items.push_back(&it);
  }
  if (items.empty()) return {};
  float L = kInf, R = -kInf;
  for (const auto* it : items) {
    if (std::isfinite(it->x) && std::isfinite(right_edge(*it))) {
      L = text::fmin_nan(L, it->x);
      R = text::fmax_nan(R, right_edge(*it));
    }
  }
  if (!(L <= R)) return {};
  if (!(R - L <= 14400.0f)) {
    std::vector<std::pair<float, float>> pairs;
    for (const auto* it : items) {
      if (std::isfinite(it->x) && std::isfinite(right_edge(*it)))
        pairs.emplace_back(it->x, effective_width(*it));
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return text::total_lt(a.first, b.first); });
    std::size_t best_start = 0, best_len = 0, start = 0;
    for (std::size_t i = 1; i <= pairs.size(); ++i) {
      if (i == pairs.size() || pairs[i].first - pairs[i - 1].first > 14400.0f) {
        if (i - start > best_len) {
          best_len = i - start;
          best_start = start;
        }
        start = i;
      }
    }
    std::size_t first = 0, last = pairs.size();
    if (pairs.size() - best_len <= pairs.size() / 10) {
      first = best_start;
      last = best_start + best_len;
    }
    if (first < last) {
      L = pairs[first].first;
      const float lastx = pairs[last - 1].first;
      R = lastx;
      for (std::size_t i = first; i < last; ++i) {
        if (pairs[i].second <= lastx - L + 14400.0f) R = std::max(R, pairs[i].first + pairs[i].second);
      }
    }
  }
  const float W = R - L;
  const float body = text::median_font_size(items);
  const float scale = text::type_scale_of(body);
  if (!std::isfinite(W) || W < 200 * scale || items.size() < 20) return {{L, R}};
  const float b = std::max(W / 65536.0f, 2.0f * scale);
  const std::size_t n =
      std::clamp<std::size_t>(ostrel::base::saturating_cast<std::size_t>(std::ceil(W / b)), 1, 65536);
  // A difference array keeps the histogram linear in items plus bins.
  std::vector<std::int64_t> diff(n + 1, 0);
  for (const auto* it : items) {
    const float ew = effective_width(*it);
    if (!(ew <= 0.6f * W)) continue;
    const std::size_t lo = bin_index(std::floor((it->x - L) / b), n);
    const std::size_t hi = bin_index(std::ceil((it->x + ew - L) / b), n);
    if (lo < hi) {
      diff[lo] += 1;
      diff[hi] -= 1;
    }
  }
  std::vector<std::uint32_t> h(n);
  std::int64_t acc = 0;
  std::uint32_t M = 0;
  for (std::size_t k = 0; k < n; ++k) {
    acc += diff[k];
    h[k] = static_cast<std::uint32_t>(std::max<std::int64_t>(acc, 0));
    M = std::max(M, h[k]);
  }
  const auto T = static_cast<std::uint32_t>(static_cast<float>(M) * 0.15f);
  // A gutter is as wide as a few letters of the page's text: eight points
  // at ten-point type, less on a sheet of pages printed smaller.
  const float min_gutter = body > 0 ? std::clamp(0.8f * body, 4.0f * scale, 8.0f) : 8.0f;
  std::vector<Valley> gaps;
  for (std::size_t k = 0; k < n;) {
    if (h[k] > T) {
      ++k;
      continue;
    }
    std::size_t e = k;
    while (e < n && h[e] <= T) ++e;
    const float c = static_cast<float>(k + e) * 0.5f * b;
    if (static_cast<float>(e - k) * b >= min_gutter && 0.05f * W < c && c < W - 0.05f * W)
      gaps.push_back({k, e});
    k = e;
  }
  if (!gaps.empty()) {
    ColumnBounds cols = columns_from_valleys(gaps, items, L, b, R, Mode::Centre);
    if (cols.size() >= 2) return cols;
    cols = columns_from_valleys(gaps, items, L, b, R, Mode::Strict);
    if (cols.size() >= 2) return cols;
  } else if (items.size() > 29) {
    const auto valleys = find_relative_valleys(h, b, W);
    if (!valleys.empty()) {
      ColumnBounds cols = columns_from_valleys(valleys, items, L, b, R, Mode::Centre);
      if (cols.size() >= 2 && columns_have_prose(cols, items)) return cols;
    }
  }
  if (!no_xy_cut) {
    if (auto cut = xy_cut_split(items, L, R, scale)) return *cut;
  }
  return {{L, R}};
}

namespace {

// Running text: sentences end inside the column's lines (a full stop,
// question or exclamation mark after a word, with more text after it or at
// the line's end), one at least every forty words. Table cells of numbers,
// labels or single phrases seldom do. A short newsletter column of three
// paragraphs holds some forty words.
constexpr std::size_t kProseColumnMinWords = 40;
constexpr std::size_t kProseColumnMinSentenceEnds = 3;
constexpr std::size_t kWordsPerSentenceEnd = 40;  // at most, on average

bool column_has_sentences(const Items& items, float left, float right) {
  std::size_t words = 0, ends = 0;
  for (const auto* it : items) {
    if (!(it->x >= left - 2 && right_edge(*it) <= right + 2)) continue;
    const auto ws = text::words(it->text);
    words += ws.size();
    for (const auto w : ws) {
      if (w.size() < 3) continue;
      const char last = w.back();
      const char before = w[w.size() - 2];
      const bool letter = (before >= 'a' && before <= 'z') || static_cast<unsigned char>(before) >= 0x80;
      ends += letter && (last == '.' || last == '?' || last == '!');
    }
  }
  return words >= kProseColumnMinWords && ends >= kProseColumnMinSentenceEnds &&
         ends * kWordsPerSentenceEnd >= words;
}

// Two baselines closer than this, in points, are one.
constexpr float kBaselineTolerancePt = 1.0f;
// White between a table's rows beyond its lines' own spacing (cell padding),
// in ems of the text's size.
constexpr float kRowGapEm = 0.4f;
// A ruled table shows this many rules between its rows at least, and a
// borderless one this many white bands.
constexpr std::size_t kMinRowBreaks = 2;
constexpr std::size_t kMinWhiteRowBreaks = 3;
// A band between rows is at most this many times the lines' own spacing.
constexpr float kMaxRowStep = 2.5f;

std::size_t column_of(const ColumnBounds& cols, const TextItem& it) {
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (it.x >= cols[c].first - 2 && right_edge(it) <= cols[c].second + 2) return c;
  }
  return cols.size();
}

// A stretch of a column this many lines tall at least, most of whose lines
// after its first open in lower case, is running prose: a sentence wraps
// onto them. A table's row is a line or three.
constexpr std::size_t kArticleStretchLines = 4;

// One column's lines, top down: each baseline with whether its leftmost
// item opens in lower case.
struct ColumnLine {
  float y;
  bool lower;
};

// Each column's lines, top down, by the leftmost item of each (the items of
// a line within the baseline tolerance of each other).
std::vector<Items> column_line_starts(const ColumnBounds& cols, const Items& items) {
  std::vector<Items> raw(cols.size());
  for (const auto* it : items) {
    const std::size_t c = column_of(cols, *it);
    if (c < cols.size() && std::isfinite(it->y) && std::isfinite(it->x)) raw[c].push_back(it);
  }
  std::vector<Items> out(cols.size());
  for (std::size_t c = 0; c < cols.size(); ++c) {
    auto& v = raw[c];
    std::sort(v.begin(), v.end(), [](const TextItem* a, const TextItem* b) {
      if (std::abs(a->y - b->y) > kBaselineTolerancePt) return a->y > b->y;
      return a->x < b->x;
    });
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i == 0 || v[i - 1]->y - v[i]->y > kBaselineTolerancePt) out[c].push_back(v[i]);
    }
  }
  return out;
}

std::vector<std::vector<ColumnLine>> column_lines(const ColumnBounds& cols, const Items& items) {
  std::vector<std::vector<ColumnLine>> out(cols.size());
  const auto starts = column_line_starts(cols, items);
  for (std::size_t c = 0; c < cols.size(); ++c) {
    for (const auto* it : starts[c])
      out[c].push_back({it->y, text::is_lower(text::first_char(text::trim(it->text)))});
  }
  return out;
}

// The lines of every column between two heights (top exclusive) read as
// running prose.
bool stretch_runs_on(const std::vector<std::vector<ColumnLine>>& lines, float top, float bottom) {
  std::size_t tallest = 0;
  for (const auto& col : lines) {
    std::size_t n = 0, lower = 0;
    for (const auto& l : col) {
      if (!(l.y < top && l.y > bottom)) continue;
      lower += n > 0 && l.lower;
      ++n;
    }
    tallest = std::max(tallest, n);
    if (n >= 2 && 2 * lower < n - 1) return false;
  }
  return tallest >= kArticleStretchLines;
}

// The breaks (heights between rows) that part a table's rows. Two with no
// column line between them are one (the two edges of a frame across the
// columns). One with running prose on both sides in every column is the
// layout of an article (a story under another, a notice framed across the
// columns): a table's rows repeat, its rows are short.
std::size_t row_breaks(const ColumnBounds& cols, const Items& items, std::vector<float> breaks) {
  const auto lines = column_lines(cols, items);
  std::sort(breaks.begin(), breaks.end(), std::greater<>());
  std::vector<float> merged;
  for (const float y : breaks) {
    const bool apart = merged.empty() || std::any_of(lines.begin(), lines.end(), [&](const auto& col) {
                         return std::any_of(col.begin(), col.end(), [&](const ColumnLine& l) {
                           return l.y < merged.back() && l.y > y;
                         });
                       });
    if (apart) merged.push_back(y);
  }
  std::size_t rows = 0;
  for (std::size_t k = 0; k < merged.size(); ++k) {
    const float above = k == 0 ? kInf : merged[k - 1];
    const float below = k + 1 == merged.size() ? -kInf : merged[k + 1];
    rows += !(stretch_runs_on(lines, above, merged[k]) && stretch_runs_on(lines, merged[k], below));
  }
  return rows;
}

// Rules drawn between the rows of cells: horizontal rules (lines, or the
// edges of rectangles) crossing every gutter between the columns with the
// columns' text both above and below. A rule between prose columns runs
// down the gutter, never across it.
bool rows_ruled_across(const ColumnBounds& cols, const Items& items, const std::vector<PageShape>& rules) {
  float lo = kInf, hi = -kInf;
  for (const auto* it : items) {
    if (column_of(cols, *it) == cols.size()) continue;
    lo = text::fmin_nan(lo, it->y);
    hi = text::fmax_nan(hi, it->y);
  }
  if (!(hi > lo)) return false;
  std::vector<float> edges;  // heights of the rules crossing every gutter
  for (const auto& r : rules) {
    const float x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
    const bool crosses =
        std::all_of(cols.begin() + 1, cols.end(), [&, k = std::size_t{0}](const auto& c) mutable {
          const float mid = (cols[k++].second + c.first) / 2;
          return x0 <= mid && mid <= x1;
        });
    if (!crosses) continue;
    for (const float y : {r.y0, r.y1}) {
      if (lo + kBaselineTolerancePt < y && y < hi - kBaselineTolerancePt) edges.push_back(y);
    }
  }
  return row_breaks(cols, items, std::move(edges)) >= kMinRowBreaks;
}

// Rows whose cells share baselines: white bands across every column, each
// as tall as the lines' own spacing plus a cell's padding, with a line of
// every column on one baseline just under (cells set at their top) or over
// it (cells set at their foot). Paragraph breaks of prose columns fall at
// heights of their own in each column; a figure or the page's foot across
// them leaves one band of another height.
bool rows_break_across(const ColumnBounds& cols, const Items& items) {
  std::vector<std::vector<float>> base(cols.size());  // per column, top down
  std::vector<float> all, sizes;
  for (const auto* it : items) {
    const std::size_t c = column_of(cols, *it);
    if (c == cols.size() || !std::isfinite(it->y)) continue;
    base[c].push_back(it->y);
    all.push_back(it->y);
    sizes.push_back(it->font_size > 0 ? it->font_size : it->height);
  }
  const auto desc = [](std::vector<float>& v) {
    std::sort(v.begin(), v.end(), std::greater<>());
    std::vector<float> out;
    for (const float y : v) {
      if (out.empty() || out.back() - y > kBaselineTolerancePt) out.push_back(y);
    }
    v = std::move(out);
  };
  std::vector<float> leading;  // steps between a column's own lines
  for (auto& b : base) {
    desc(b);
    for (std::size_t i = 1; i < b.size(); ++i) leading.push_back(b[i - 1] - b[i]);
  }
  if (leading.size() < kMinWhiteRowBreaks) return false;
  desc(all);
  std::sort(sizes.begin(), sizes.end());
  std::sort(leading.begin(), leading.end());
  const float em = sizes[sizes.size() / 2];
  const float pitch = leading[leading.size() / 4];
  const auto every_column_at = [&](float y) {
    return std::all_of(base.begin(), base.end(), [&](const auto& b) {
      return std::any_of(b.begin(), b.end(),
                         [&](float v) { return std::abs(v - y) <= kBaselineTolerancePt; });
    });
  };
  struct Gap {
    float step, mid;
  };
  std::vector<Gap> bands;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const float step = all[i - 1] - all[i];
    if (step >= pitch + kRowGapEm * em && step <= kMaxRowStep * pitch &&
        (every_column_at(all[i - 1]) || every_column_at(all[i])))
      bands.push_back({step, all[i] + step / 2});
  }
  if (bands.size() < kMinWhiteRowBreaks) return false;
  // One padding between every two rows: the bands agree in height.
  std::vector<float> steps;
  for (const auto& g : bands) steps.push_back(g.step);
  std::sort(steps.begin(), steps.end());
  const float typical = steps[steps.size() / 2];
  std::vector<float> alike;
  for (const auto& g : bands) {
    if (std::abs(g.step - typical) <= kRowGapEm * em) alike.push_back(g.mid);
  }
  return row_breaks(cols, items, std::move(alike)) >= kMinWhiteRowBreaks;
}

}  // namespace

bool columns_are_table_rows(const ColumnBounds& cols, const Items& items,
                            const std::vector<PageShape>& rules) {
  return rows_ruled_across(cols, items, rules) || rows_break_across(cols, items);
}

bool columns_run_on(const ColumnBounds& cols, const Items& items, std::size_t min_lines) {
  if (cols.empty()) return false;
  const auto lines = column_lines(cols, items);
  return std::all_of(lines.begin(), lines.end(), [&](const auto& col) {
    return static_cast<std::size_t>(std::count_if(col.begin(), col.end(),
                                                  [](const ColumnLine& l) { return l.lower; })) >= min_lines;
  });
}

// Columns of a page's text are alike: the narrowest this share of the
// widest at least, and this share of each column's lines at least opening
// flush at one x (within the tolerance, in points). A label or line-number
// column beside one text column is far narrower, and the "column" a gutter
// finds inside one text column's lines opens wherever a word falls.
constexpr float kMinColumnWidthShare = 0.6f;
constexpr float kMinFlushShare = 0.5f;
constexpr float kFlushTolerancePt = 3.0f;

bool columns_alike(const ColumnBounds& cols, const Items& items) {
  if (cols.size() < 2) return false;
  float narrow = kInf, wide = 0;
  for (const auto& [l, r] : cols) {
    narrow = text::fmin_nan(narrow, r - l);
    wide = text::fmax_nan(wide, r - l);
  }
  if (!(narrow >= kMinColumnWidthShare * wide)) return false;
  for (const auto& line_starts : column_line_starts(cols, items)) {
    std::vector<float> starts;
    for (const auto* it : line_starts) starts.push_back(it->x);
    if (starts.empty()) return false;
    std::sort(starts.begin(), starts.end());
    std::size_t best = 0;
    for (std::size_t i = 0, j = 0; i < starts.size(); ++i) {
      while (starts[i] - starts[j] > kFlushTolerancePt) ++j;
      best = std::max(best, i - j + 1);
    }
    if (!(static_cast<float>(best) >= kMinFlushShare * static_cast<float>(starts.size()))) return false;
  }
  return true;
}

ColumnBounds prose_column_bounds(const ColumnBounds& cols, const std::vector<TextItem>& all,
                                 std::uint32_t page, const std::vector<PageShape>& rules) {
  // Two columns are the text gutter's business, which weighs them more
  // carefully (labels beside values, one gutter only).
  if (cols.size() < 3) return {};
  Items items;
  for (const auto& it : all) {
    if (it.page == page && it.kind != ItemKind::Image) items.push_back(&it);
  }
  // Text across the columns (paragraphs above a table) makes no columns.
  std::size_t across = 0;
  for (const auto* it : items) {
    across += std::none_of(cols.begin(), cols.end(), [&](const auto& c) {
      return it->x >= c.first - 2 && right_edge(*it) <= c.second + 2;
    });
  }
  if (across * 10 > items.size()) return {};
  if (!columns_have_prose(cols, items)) return {};
  for (const auto& [l, r] : cols) {
    if (!column_has_sentences(items, l, r)) return {};
  }
  // Rules around cells and rows on shared baselines are a table's: prose
  // never outvotes them.
  std::vector<PageShape> page_rules;
  for (const auto& r : rules) {
    if (r.page == page) page_rules.push_back(r);
  }
  if (columns_are_table_rows(cols, items, page_rules)) return {};
  return cols;
}

bool items_read_as_prose(const Items& items) {
  std::string joined;
  for (const auto* it : items) {
    if (!joined.empty()) joined += ' ';
    joined += text::trim(it->text);
  }
  std::size_t letters = 0, east_asian = 0;
  for (char32_t c : text::code_points(joined)) {
    letters += text::is_alpha(c);
    east_asian += is_cjk_char(c);
  }
  return letters > 9 && (text::word_count(joined) > 2 || east_asian > 9);
}

std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t page,
                                         bool has_table) {
  const ColumnBounds cols = detect_columns(items, page, has_table);
  std::vector<LayoutRegion> out;
  for (const auto& [l, r] : cols) {
    LayoutRegion region;
    region.box = Region{l, 0, r, 0};
    region.kind = cols.size() > 1 ? 1 : 0;
    out.push_back(region);
  }
  return out;
}

}  // namespace pagesift::layout
