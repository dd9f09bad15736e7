/*
 * Decides which thin horizontal rules of a page decorate its text and sets the underline,
 * strikethrough and crossed_by_rule flags of the items. Strokes and filled rectangles are first
 * reduced to Line values; with three or more of them, a filter drops lines along no text, lines of
 * broken rows and stacked lines that fail a stricter test. Each survivor is then tested against
 * the items near its height, which BandIndex finds as candidates. An index must be finished before
 * it is queried, and its result list is overwritten by its next query. Findings gather in per-item
 * arrays and reach the items at the very end.
 */
#include "extractor/underline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include <unicode/uchar.h>

#include "base/numeric.h"
#include "base/utf8.h"

namespace pagesift::extractor {
namespace {

struct Line {
  float x0, x1, y;
  // 0 lets the line underline and strike text. 1 is given to a stacked line that runs through
  // text: it can set crossed_by_rule but neither strikethrough nor underline.
  std::uint8_t flag;
};

bool eligible(const TextItem& it) {
  // The negated comparison rejects a NaN width as well as zero or less. Later tests weigh overlaps
  // against the width, so it has to be positive and based on a known advance.
  if (it.kind != ItemKind::Text || !(it.width > 0) || !it.advance_known) return false;
  if (it.text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  const float r = it.rotation;
  return r <= 5 || r >= 355 || std::fabs(r - 180) <= 5;
}

// Gives the baseline height and, in d, the direction in which the glyphs rise from it. For
// upside-down text the baseline is the top edge of the box and d is -1, so the band formulas serve
// both cases.
float reference(const TextItem& it, float& d) {
  const float a = reduced_angle(it.rotation);
  if (a >= 135 && a <= 225) {
    d = -1;
    return it.y + it.height;
  }
  d = 1;
  return it.y;
}

// The bounds may come in either order, since d = -1 swaps them.
bool in_band(float y, float a, float b) { return y >= std::min(a, b) && y <= std::max(a, b); }

bool in_underline_band(const TextItem& it, float y) {
  float d = 1;
  const float r = reference(it, d);
  // From 1 unit into the letters to 0.72 em below the baseline, at least 3 units. With size 10 and
  // baseline 100 the band is 92.8 to 101; upside down with baseline 110 it is 109 to 117.2.
  return in_band(y, r + d, r - d * std::max(0.72f * it.font_size, 3.0f));
}

bool in_strike_band(const TextItem& it, float y) {
  float d = 1;
  const float r = reference(it, d);
  // With size 10 and baseline 100 the band is 101.2 to 105.5. Below a size of about 8.3 it
  // overlaps the underline band, because that one reaches a fixed unit into the letters, so a line
  // can pass both tests.
  return in_band(y, r + 0.12f * it.font_size * d, r + 0.55f * it.font_size * d);
}

bool covers(const Line& l, const TextItem& it) {
  // An item from 100 to 200 needs 60 units of overlap: a line from 130 to 300 covers it with 70,
  // one from 150 to 300 does not. Disjoint spans give a negative overlap and fail, given a
  // positive item width.
  return std::min(l.x1, it.x + it.width) - std::max(l.x0, it.x) >= 0.6f * it.width;
}

bool is_list_bullet(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return false;
  // The whole trimmed text must equal a bullet: " - " matches, "- item" does not.
  t = t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
  for (std::string_view b : {"-", "*", "\u2022", "\u25E6", "\u25AA", "\u25AB", "\u2023", "\u2043", "\u25CF",
                             "\u25CB", "\u25A0", "\u25A1"}) {
    if (t == b) return true;
  }
  return false;
}

// Items by the vertical interval in which a line can decorate them, so each
// line looks only at the items near its height. A lookup returns a superset
// of the matches, in item order; the callers apply the exact tests.
class BandIndex {
 public:
  void add(std::size_t item, float lo, float hi) {
    // NaN bounds would break the ordering that the sort and the binary searches rely on.
    if (std::isnan(lo) || std::isnan(hi)) return;
    const float span = hi - lo;
    if (std::isfinite(span)) {
      max_span_ = std::max(max_span_, span);
    } else {
      // One interval without a finite length makes max_span_ useless as a bound, so lookups then
      // scan from the first entry.
      unbounded_ = true;
    }
    entries_.push_back({lo, item});
  }
  // Must run after the last add and before the first near, whose binary searches need entries
  // sorted by lo.
  void finish() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.lo < b.lo || (a.lo == b.lo && a.item < b.item);
    });
  }
  // The returned reference is to a shared buffer: the next call on the same index overwrites it,
  // so a caller must not query this index again while still walking the result.
  const std::vector<std::size_t>& near(float y) {
    found_.clear();
    if (std::isnan(y)) return found_;
    // Entries from here on start above y and cannot contain it.
    const auto end = std::upper_bound(entries_.begin(), entries_.end(), y,
                                      [](float v, const Entry& e) { return v < e.lo; });
    auto begin = entries_.begin();
    if (!unbounded_) {
      // An interval starting more than the longest span below y ends before y. With a longest span
      // of 13 and y = 100, only entries with lo from 87 to 100 are collected.
      const float from = y - max_span_;
      begin = std::lower_bound(entries_.begin(), end, from, [](const Entry& e, float v) { return e.lo < v; });
    }
    for (auto it = begin; it != end; ++it) found_.push_back(it->item);
    // Back to item order, which the grouping into rows and the stable sorts of the callers build
    // on.
    std::sort(found_.begin(), found_.end());
    return found_;
  }

 private:
  struct Entry {
    float lo;
    std::size_t item;
  };
  std::vector<Entry> entries_;
  std::vector<std::size_t> found_;
  float max_span_ = 0;
  bool unbounded_ = false;
};

// Both bands of an eligible item, bounds computed as the band tests do.
void add_bands(BandIndex& index, const TextItem& it, std::size_t i) {
  float d = 1;
  const float r = reference(it, d);
  // These expressions must stay the same as in in_underline_band and in_strike_band; if a band
  // there grew and this one did not, the index would miss items that the exact test accepts.
  const float ua = r + d, ub = r - d * std::max(0.72f * it.font_size, 3.0f);
  const float sa = r + 0.12f * it.font_size * d, sb = r + 0.55f * it.font_size * d;
  const float ulo = std::min(ua, ub), uhi = std::max(ua, ub);
  const float slo = std::min(sa, sb), shi = std::max(sa, sb);
  const bool u_ok = !std::isnan(ulo) && !std::isnan(uhi);
  const bool s_ok = !std::isnan(slo) && !std::isnan(shi);
  if (u_ok && s_ok) {
    // One entry spans both bands, so an item is listed once per lookup. Size 10 on baseline 100
    // gives 92.8 to 105.5, including the sliver between the bands, which the exact tests sort out.
    index.add(i, std::min(ulo, slo), std::max(uhi, shi));
  } else if (u_ok) {
    index.add(i, ulo, uhi);
  } else if (s_ok) {
    index.add(i, slo, shi);
  }
}

// Whether the items accepted by the test form one continuous run of text that the line matches
// closely at both ends. This is the stricter proof asked of a line that belongs to a stack.
template <class Test>
bool run_under_line(const Line& c, const std::vector<TextItem>& items, BandIndex& bands, Test test) {
  // Collected before anything else is looked up, so the index buffer is free again afterwards.
  std::vector<const TextItem*> run;
  for (std::size_t i : bands.near(c.y)) {
    if (test(items[i])) run.push_back(&items[i]);
  }
  if (run.empty()) return false;
  float minx = run[0]->x, maxr = run[0]->x + run[0]->width, f = 0, widths = 0;
  for (const TextItem* it : run) {
    minx = std::min(minx, it->x);
    maxr = std::max(maxr, it->x + it->width);
    f = std::max(f, it->font_size);
    widths += it->width;
  }
  const float m = std::max(0.75f * f, 4.0f);
  // At size 10 the margin is 7.5: for a run from 100 to 200 the line must start at 92.5 or later
  // and end at 207.5 or earlier. The summed widths must also fill 60% of the line, which sparse
  // table cells do not.
  if (c.x0 < minx - m || c.x1 > maxr + m || widths < 0.6f * (c.x1 - c.x0)) return false;
  // Nor may the run reach far past the line: a rule that stops well inside a
  // text line (the top rule of a table under a sentence) runs along no text.
  if (c.x0 > minx + m || c.x1 < maxr - m) return false;
  std::stable_sort(run.begin(), run.end(), [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
  for (std::size_t i = 1; i < run.size(); ++i) {
    // A gap over two ems, or over 12 units for small text, means separate cells rather than words
    // of one sentence.
    if (run[i]->x - (run[i - 1]->x + run[i - 1]->width) > std::max(2 * f, 12.0f)) return false;
  }
  return true;
}

// Whether the last character of a text is a letter (any script).
bool is_letter_at_end(const std::string& text) {
  // Steps back over UTF-8 continuation bytes so that decoding starts at the lead byte: for a text
  // ending in the bytes C3 A9 it starts at C3, not at A9.
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) --start;
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(text, start, &len);
  return len != 0 && u_isalpha(static_cast<UChar32>(c));
}

bool upright_item(const TextItem& it) {
  const float a = reduced_angle(it.rotation);
  return a <= 45 || a >= 315;
}

// Small digit items that may continue a struck row: a footnote marker set
// against a struck word. By baseline, so that a row looks only near itself.
struct MarkerIndex {
  std::vector<std::pair<float, std::size_t>> by_y;

  MarkerIndex(const std::vector<TextItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TextItem& it = items[i];
      if (!eligible(it) || !upright_item(it) || is_list_bullet(it.text) || !(it.font_size > 0)) continue;
      // At most four bytes, each an ASCII digit, so "12" qualifies and "12)" does not. The height
      // must be finite because the list is sorted and searched by it.
      if (it.text.size() > 4 || !std::isfinite(it.y) ||
          !std::all_of(it.text.begin(), it.text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      by_y.emplace_back(it.y, i);
    }
    std::sort(by_y.begin(), by_y.end());
  }
};

// The digits that extend a row of struck items (sorted by x): each one just
// right of a row item that ends in a letter, smaller than it and covered by
// the line.
std::vector<std::size_t> marker_digits_on_line(const Line& l, const std::vector<TextItem>& items,
                                               const std::vector<std::size_t>& row,
                                               const MarkerIndex& markers) {
  std::vector<std::size_t> found;
  if (markers.by_y.empty() || row.empty()) return found;
  float lo = items[row[0]].y, hi = lo;
  for (std::size_t i : row) {
    lo = std::min(lo, items[i].y);
    hi = std::max(hi, items[i].y);
  }
  // The pair with index 0 sorts before any entry of the same height, so the scan starts at the
  // first marker no more than 5 below the lowest row item.
  auto it =
      std::lower_bound(markers.by_y.begin(), markers.by_y.end(), std::make_pair(lo - 5, std::size_t{0}));
  std::vector<std::size_t> near;
  for (; it != markers.by_y.end() && it->first <= hi + 5; ++it) near.push_back(it->second);
  std::sort(near.begin(), near.end());
  for (std::size_t pi : near) {
    const TextItem& p = items[pi];
    const TextItem* n = nullptr;
    for (std::size_t i : row) {
      // The row item with the greatest x at or left of the digit. A digit that is already in the
      // row can find itself here, which the next check skips.
      if (items[i].x <= p.x && (n == nullptr || items[i].x > n->x)) n = &items[i];
    }
    if (n == nullptr || n == &p || !upright_item(*n) || n->text.empty()) continue;
    const bool ends_in_letter = is_letter_at_end(n->text);
    const float gap = p.x - (n->x + n->width);
    // Beside a word of size 12 the digit must be smaller than 9, within 5 units of its baseline,
    // and start between 3.6 units before the word's end and 2.4 after it. The slight overlap
    // allows for tight kerning.
    if (p.font_size < 0.75f * n->font_size && std::fabs(p.y - n->y) <= 5 && ends_in_letter &&
        gap > -0.3f * n->font_size && gap < 0.2f * n->font_size && covers(l, p)) {
      found.push_back(pi);
    }
  }
  return found;
}

// Lines of a broken row: among the lines within 2 of its height (itself
// included), when there are at least 3, two or more gaps wider than 12
// between x-neighbours. The lines in y order pass a sliding window kept in x
// order, so the whole page costs n log n.
std::vector<bool> broken_rows(const std::vector<Line>& lines) {
  std::vector<bool> broken(lines.size(), false);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines with a NaN height cannot be ordered; they stay out of the window and count as not
    // broken.
    if (!std::isnan(lines[i].y)) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return lines[a].y < lines[b].y; });
  const auto before = [&](std::size_t a, std::size_t b) {
    const Line& p = lines[a];
    const Line& q = lines[b];
    if (ostrel::base::total_less(p.x0, q.x0)) return true;
    if (ostrel::base::total_less(q.x0, p.x0)) return false;
    if (ostrel::base::total_less(p.x1, q.x1)) return true;
    if (ostrel::base::total_less(q.x1, p.x1)) return false;
    // The index settles ties, so lines with identical ends remain separate members. Without it the
    // set would drop duplicates and erase would look for lines that were never stored.
    return a < b;
  };
  std::set<std::size_t, decltype(before)> window(before);
  // Pieces from 0 to 100, 120 to 200 and 220 to 300 at one height leave two gaps of 20, so all
  // three count as broken.
  const auto wide = [&](std::size_t a, std::size_t b) { return lines[b].x0 - lines[a].x1 > 12; };
  int gaps = 0;
  // Keeps gaps equal to the number of wide gaps between neighbours in the window: the pair that
  // the new line parts is taken out and the two pairs it forms are added.
  const auto insert = [&](std::size_t i) {
    const auto it = window.insert(i).first;
    const bool has_prev = it != window.begin();
    const auto next = std::next(it);
    const bool has_next = next != window.end();
    if (has_prev && has_next) gaps -= wide(*std::prev(it), *next);
    if (has_prev) gaps += wide(*std::prev(it), i);
    if (has_next) gaps += wide(i, *next);
  };
  // The reverse of insert. The neighbours are read before the line leaves the set, since its
  // iterator is invalid afterwards.
  const auto erase = [&](std::size_t i) {
    const auto it = window.find(i);
    const bool has_prev = it != window.begin();
    const auto next = std::next(it);
    const bool has_next = next != window.end();
    if (has_prev) gaps -= wide(*std::prev(it), i);
    if (has_next) gaps -= wide(i, *next);
    if (has_prev && has_next) gaps += wide(*std::prev(it), *next);
    window.erase(it);
  };
  // Both bounds only move forward because the heights ascend, so each line is inserted once and
  // erased at most once.
  std::size_t lo = 0, hi = 0;
  for (std::size_t i : order) {
    const float y = lines[i].y;
    while (hi < order.size() && lines[order[hi]].y - y <= 2) insert(order[hi++]);
    while (lo < hi && y - lines[order[lo]].y > 2) erase(order[lo++]);
    broken[i] = window.size() >= 3 && gaps >= 2;
  }
  return broken;
}

// Whether a line belongs to a stack of three or more similar parallel lines:
// the lines of similar length that overlap it mostly in x, at three or more
// heights (heights within 2 of each other counting as one). The answer
// depends on the line's ends only; lines are looked up by their left end.
class StackLevels {
 public:
  explicit StackLevels(const std::vector<Line>& lines) : lines_(lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!std::isnan(lines[i].x0)) by_x0_.push_back(i);
    }
    std::sort(by_x0_.begin(), by_x0_.end(),
              [&](std::size_t a, std::size_t b) { return lines[a].x0 < lines[b].x0; });
  }

  bool ruled(const Line& c) {
    // Keyed by the bit patterns of the ends, which order strictly even for NaN, where float keys
    // would break the map.
    const auto key = std::make_pair(std::bit_cast<std::uint32_t>(c.x0), std::bit_cast<std::uint32_t>(c.x1));
    if (const auto it = memo_.find(key); it != memo_.end()) return it->second;
    const float len = c.x1 - c.x0;
    std::vector<float> levels;
    // A match starts less than its own length (at most 1.5 times this one)
    // left of this line and before its right end; the margin absorbs rounding.
    auto it = by_x0_.begin();
    if (std::isfinite(len) && std::isfinite(c.x0)) {
      const float from = c.x0 - 1.5f * len - 1.0f - 0.001f * std::fabs(c.x0);
      it = std::lower_bound(by_x0_.begin(), by_x0_.end(), from,
                            [&](std::size_t i, float v) { return lines_[i].x0 < v; });
    }
    const bool bounded = std::isfinite(c.x1);
    const float to = c.x1 + 1.0f + 0.001f * std::fabs(c.x1);
    // The line meets itself in this scan, so its own height is one of the three levels needed.
    for (; it != by_x0_.end(); ++it) {
      const Line& o = lines_[*it];
      if (bounded && o.x0 > to) break;
      const float ol = o.x1 - o.x0;
      if (!(ol > 1.0f)) continue;
      const float ratio = std::max(ol, len) / std::min(ol, len);
      const float overlap = std::min(o.x1, c.x1) - std::max(o.x0, c.x0);
      // A line of length 100 matches lengths of about 67 to 150 that share at least 80% of the
      // shorter one.
      if (ratio <= 1.5f && overlap >= 0.8f * std::min(ol, len)) levels.push_back(o.y);
    }
    std::sort(levels.begin(), levels.end());
    std::size_t distinct = 0;
    // Each height is compared with the one just before it, so close heights chain: 10, 11.5 and 13
    // count as one level although the outer two are 3 apart.
    for (std::size_t i = 0; i < levels.size(); ++i) distinct += i == 0 || levels[i] - levels[i - 1] > 2.0f;
    const bool stack = distinct >= 3;
    memo_.emplace(key, stack);
    return stack;
  }

 private:
  // Held by reference: the vector must outlive this object and stay unchanged while ruled is being
  // called.
  const std::vector<Line>& lines_;
  std::vector<std::size_t> by_x0_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, bool> memo_;
};

}  // namespace

// The page number filters the strokes and rectangles but not the items, so items has to hold the
// text of that page alone.
void mark_decorations(std::vector<TextItem>& items, std::uint32_t page,
                      const std::vector<StrokedSegment>& stroked, const std::vector<PageRect>& filled) {
  std::vector<Line> lines;
  for (const StrokedSegment& s : stroked) {
    // The negated comparisons also drop NaN. A slightly sloping stroke counts as horizontal while
    // its ends differ by no more than 2, and is placed at their mean height.
    if (s.page != page || !(s.width <= 2.0f) || !(std::fabs(s.y0 - s.y1) <= 2.0f)) continue;
    const Line l{std::min(s.x0, s.x1), std::max(s.x0, s.x1), (s.y0 + s.y1) * 0.5f, 0};
    if (l.x1 - l.x0 > 1.0f) lines.push_back(l);
  }
  for (const PageRect& r : filled) {
    if (r.page != page || !(std::fabs(r.height) <= 2.0f)) continue;
    // Width and height may be negative; the ends are sorted, and y plus half the height is the
    // middle either way.
    const Line l{std::min(r.x, r.x + r.width), std::max(r.x, r.x + r.width), r.y + r.height * 0.5f, 0};
    if (l.x1 - l.x0 > 1.0f) lines.push_back(l);
  }
  BandIndex bands, tops;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (!eligible(it)) continue;
    add_bands(bands, it, i);
    const float a = reduced_angle(it.rotation);
    // For upright items only, the strip just above the box, 0.3 em high, where a fraction bar over
    // a denominator would lie.
    if (a <= 45 || a >= 315) tops.add(i, it.y + it.height, it.y + it.height + 0.3f * it.font_size);
  }
  bands.finish();
  tops.finish();
  const MarkerIndex markers(items);
  // Only these shapes can drop a line of a stack or stop a strike-through.
  std::vector<PageRect> boxes, bars;
  for (const PageRect& r : filled) {
    if (r.page != page) continue;
    const float w = std::fabs(r.width), h = std::fabs(r.height);
    // The first kind can enclose a line as a cell or panel does; the second is a vertical rule
    // drawn as a narrow filled shape.
    if (h > 6 && w > 10) boxes.push_back(r);
    if (w > 0 && w <= 4 && h > 2 * w) bars.push_back(r);
  }
  std::vector<StrokedSegment> verticals, slanted;
  for (const StrokedSegment& s : stroked) {
    if (s.page != page) continue;
    if (std::fabs(s.x0 - s.x1) <= 2) verticals.push_back(s);
    // Everything here rises by more than 2, so the later division by y1 - y0 cannot be by zero,
    // and no stroke that became a Line can cross itself. A vertical stroke longer than 2 is in
    // both lists.
    if (std::fabs(s.y1 - s.y0) > 2) slanted.push_back(s);
  }
  // Broken rows and stacks both take three lines, so fewer cannot form either. Skipping the check
  // for nearby text is harmless, as a line that covers no item marks nothing below.
  if (lines.size() >= 3) {
    const std::vector<bool> broken = broken_rows(lines);
    StackLevels stacks(lines);
    std::vector<Line> kept;
    for (std::size_t ci = 0; ci < lines.size(); ++ci) {
      Line c = lines[ci];
      // This reference is used up by the touch test before run_under_line queries the same index
      // again.
      const auto& near = bands.near(c.y);
      const bool touch = std::any_of(near.begin(), near.end(), [&](std::size_t i) {
        const TextItem& it = items[i];
        return covers(c, it) && (in_underline_band(it, c.y) || in_strike_band(it, c.y));
      });
      if (!touch || broken[ci]) continue;
      // A stack may be a table's rules or several underlined lines of a paragraph. Lines inside a
      // filled box or ending near a vertical rule are dropped; the others must run closely along
      // text.
      if (stacks.ruled(c)) {
        const bool boxed = std::any_of(boxes.begin(), boxes.end(), [&](const PageRect& r) {
          const float l = std::min(r.x, r.x + r.width), rr = std::max(r.x, r.x + r.width);
          const float b = std::min(r.y, r.y + r.height), t = std::max(r.y, r.y + r.height);
          return l <= c.x0 + 2 && rr >= c.x1 - 2 && b <= c.y + 2 && t >= c.y - 2;
        });
        const bool ends_on_rule =
            std::any_of(verticals.begin(), verticals.end(), [&](const StrokedSegment& s) {
              const float mx = (s.x0 + s.x1) / 2;
              return (std::fabs(mx - c.x0) <= 6 || std::fabs(mx - c.x1) <= 6) &&
                     c.y >= std::min(s.y0, s.y1) - 2 && c.y <= std::max(s.y0, s.y1) + 2;
            });
        if (boxed || ends_on_rule) continue;
        // Underline is tried first, so where the bands of small text overlap, a line that fits
        // both is kept as an underline.
        if (run_under_line(c, items, bands,
                           [&](const TextItem& it) { return in_underline_band(it, c.y) && covers(c, it); })) {
          c.flag = 0;
        } else if (run_under_line(c, items, bands, [&](const TextItem& it) {
                     return in_strike_band(it, c.y) && covers(c, it);
                   })) {
          c.flag = 1;
        } else {
          continue;
        }
      }
      kept.push_back(c);
    }
    // The stack lookup refers to the old contents of lines, so the swap has to wait until the loop
    // is done.
    lines = std::move(kept);
  }
  std::vector<bool> underline(items.size(), false), struck(items.size(), false), strike(items.size(), false);
  for (const Line& l : lines) {
    // A rule under several items with wide gaps between them belongs to a table row.
    std::vector<std::size_t> under;
    for (std::size_t i : bands.near(l.y)) {
      if (in_underline_band(items[i], l.y) && covers(l, items[i])) under.push_back(i);
    }
    std::sort(under.begin(), under.end(),
              [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
    int gaps = 0;
    for (std::size_t k = 1; k < under.size(); ++k) {
      const TextItem& p = items[under[k - 1]];
      const TextItem& n = items[under[k]];
      gaps += n.x - (p.x + p.width) > 2 * std::max({p.font_size, n.font_size, 1.0f});
    }
    // Two gaps wider than twice the larger neighbouring size, so at least three separate items.
    // The line is then given up for strike-through as well as for underline.
    if (gaps >= 2) continue;
    const float len = l.x1 - l.x0;
    bool fraction = false;
    if (len <= 60) {
      for (std::size_t i : tops.near(l.y)) {
        const TextItem& it = items[i];
        const float below = l.y - (it.y + it.height);
        const float cover = std::min(l.x1, it.x + it.width) - std::max(l.x0, it.x);
        // The line lies just above the item, is at least two thirds as wide, and has over half its
        // length over it. This bars only the underline for whatever stands above; strike-through
        // is still tested.
        if (below > 0 && below <= 0.3f * it.font_size && 1.5f * len >= it.width && cover > 0.5f * len) {
          fraction = true;
          break;
        }
      }
    }
    // Strike-through, unless the line crosses another drawn line.
    const bool crosses = std::any_of(slanted.begin(), slanted.end(),
                                     [&](const StrokedSegment& s) {
                                       if (l.y < std::min(s.y0, s.y1) - 2 || l.y > std::max(s.y0, s.y1) + 2)
                                         return false;
                                       // Where the slanted stroke reaches the line's height: from
                                       // (0,0) to (20,20) with the line at 10, t is 0.5 and x is
                                       // 10. The slack in t and x catches strokes that stop just
                                       // short.
                                       const float t = (l.y - s.y0) / (s.y1 - s.y0);
                                       const float x = s.x0 + t * (s.x1 - s.x0);
                                       return t >= -0.05f && t <= 1.05f && x >= l.x0 - 2 && x <= l.x1 + 2;
                                     }) ||
                         std::any_of(bars.begin(), bars.end(), [&](const PageRect& r) {
                           const float b = std::min(r.y, r.y + r.height), t = std::max(r.y, r.y + r.height);
                           const float x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
                           return l.y >= b - 2 && l.y <= t + 2 && x1 >= l.x0 - 2 && x0 <= l.x1 + 2;
                         });
    if (!crosses) {
      std::vector<std::vector<std::size_t>> rows;
      // Items come in item order and are compared with the first item of the latest row only. One
      // that does not fit opens a new row, even if an earlier row would have suited it.
      for (std::size_t i : bands.near(l.y)) {
        const TextItem& it = items[i];
        if (is_list_bullet(it.text) || !in_strike_band(it, l.y) || !covers(l, it)) continue;
        float d = 1;
        const float r = reference(it, d);
        if (!rows.empty()) {
          const TextItem& first = items[rows.back().front()];
          float d0 = 1;
          const float r0 = reference(first, d0);
          if (text_rotation(first.rotation) == text_rotation(it.rotation) && d0 == d &&
              std::fabs(r - r0) <= std::max(0.15f * std::max(first.font_size, it.font_size), 5.0f)) {
            rows.back().push_back(i);
            continue;
          }
        }
        rows.push_back({i});
      }
      for (auto& row : rows) {
        std::sort(row.begin(), row.end(),
                  [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
        const std::vector<std::size_t> digits = marker_digits_on_line(l, items, row, markers);
        if (!digits.empty()) {
          row.insert(row.end(), digits.begin(), digits.end());
          // Sorting by index first lets unique remove digits that were already in the row; the
          // stable sort then restores the x order that the gap check needs.
          std::sort(row.begin(), row.end());
          row.erase(std::unique(row.begin(), row.end()), row.end());
          std::stable_sort(row.begin(), row.end(),
                           [&](std::size_t a, std::size_t b) { return items[a].x < items[b].x; });
        }
        float minx = items[row[0]].x, maxr = minx, f = 0;
        bool wide_gap = false;
        for (std::size_t k = 0; k < row.size(); ++k) {
          const TextItem& it = items[row[k]];
          minx = std::min(minx, it.x);
          maxr = std::max(maxr, it.x + it.width);
          f = std::max(f, it.font_size);
        }
        for (std::size_t k = 1; k < row.size(); ++k) {
          const TextItem& p = items[row[k - 1]];
          wide_gap = wide_gap || items[row[k]].x - (p.x + p.width) > std::max(2 * f, 12.0f);
        }
        const float m = std::max(0.75f * f, 4.0f);
        // A line that overshoots the row by more than the margin, or a row with a wide gap, is no
        // strike-through. Stopping short is allowed here, as each item has already been found
        // covered.
        if (l.x0 < minx - m || l.x1 > maxr + m || wide_gap) continue;
        for (std::size_t i : row) {
          struck[i] = true;
          if (l.flag == 0) strike[i] = true;
        }
      }
    }
    // Past this point only underlines are decided, so a fraction bar or a stacked line through
    // text ends here, after any strike marks have been set.
    if (fraction || l.flag != 0) continue;
    // A rule that reaches far past the text along it is a border (a title
    // style's rule across the column), not an underline.
    float minx = std::numeric_limits<float>::infinity(), maxr = -minx, f = 0;
    for (std::size_t i : bands.near(l.y)) {
      const TextItem& it = items[i];
      // Any overlap counts here, not the 60% that covers asks for, so words the line only grazes
      // still widen the extent of the text.
      if (!in_underline_band(it, l.y) || std::min(l.x1, it.x + it.width) <= std::max(l.x0, it.x)) continue;
      minx = std::min(minx, it.x);
      maxr = std::max(maxr, it.x + it.width);
      f = std::max(f, it.font_size);
    }
    const float reach = std::max(2 * f, 12.0f);
    // At size 10 the line may reach 20 units past the text on either side.
    if (l.x0 < minx - reach || l.x1 > maxr + reach) continue;
    for (std::size_t i : bands.near(l.y)) {
      if (in_underline_band(items[i], l.y) && covers(l, items[i])) underline[i] = true;
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Flags that are already set are kept; this only adds to them. Each strikethrough set here
    // comes with crossed_by_rule, but not the reverse.
    items[i].underline = items[i].underline || underline[i];
    items[i].crossed_by_rule = items[i].crossed_by_rule || struck[i];
    items[i].strikethrough = items[i].strikethrough || strike[i];
  }
}

}  // namespace pagesift::extractor
