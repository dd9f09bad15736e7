/*
 * Decides which page items may take part in the whitespace-table search, then rebuilds the page as
 * line runs carrying that decision. Items crossed by a rule are gathered into rows and the rows
 * into y bands; within a band's spans, other items stay eligible only where they line up as
 * columns. The run builder needs that result first, and for the same item vector, because eligible
 * flags and marked items are indices into it. Runs that hold several cells are cut up again, and
 * each piece keeps the index of its run, which leads back to the page items.
 */
#include "tables/heuristic_prep.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "base/utf8.h"
#include "extractor/merge.h"

namespace pagesift::tables {
namespace {

using heur::total_less;

// First entry whose x1 (second) is at least v; bisection over ascending ends.
template <typename T, typename End>
std::size_t first_reaching(const std::vector<T>& list, float v, End end) {
  // The test is written as a negated >= so that a NaN v matches no entry and the result is
  // list.size(), which callers treat as no hit. The ends must ascend or the bisection is
  // meaningless.
  return static_cast<std::size_t>(
      std::partition_point(list.begin(), list.end(), [&](const T& e) { return !(end(e) >= v); }) -
      list.begin());
}

// Relies on bands that ascend and do not overlap, which underline_eligibility arranges before its
// first call. Both ends are inclusive, so a y on the border shared by two bands belongs to the
// lower one.
const UnderlineBand* band_of(const std::vector<UnderlineBand>& bands, float y) {
  const std::size_t k = first_reaching(bands, y, [](const UnderlineBand& b) { return b.y1; });
  if (k < bands.size() && y >= bands[k].y0) return &bands[k];
  return nullptr;
}

// Only the first span ending at or after the item's left edge needs checking: earlier spans end
// before the item starts, and later ones start no further left.
bool overlaps_span(const UnderlineBand& b, const TextItem& it) {
  const std::size_t k = first_reaching(b.spans, it.x, [](const Span& s) { return s.second; });
  return k < b.spans.size() && it.x + it.width >= b.spans[k].first;
}

// Tests the left edge alone, unlike overlaps_span, since columns are found from left edges.
bool in_column_range(const UnderlineBand& b, float x) {
  const std::size_t k = first_reaching(b.column_ranges, x, [](const Span& s) { return s.second; });
  return k < b.column_ranges.size() && x >= b.column_ranges[k].first;
}

void widen_last(std::vector<Span>& spans, float x1) {
  if (x1 > spans.back().second) spans.back().second = x1;  // NaN keeps the old end
}

// A column needs items on three rows more than 8 apart: ys 100, 106, 120, 140 count as 100, 120,
// 140. It also needs an underline mark; in a wide band, a second mark more than 8 away in y from
// the first one met.
bool qualifies(const std::vector<const TextItem*>& run, bool wide) {
  std::vector<float> rows;
  for (const TextItem* it : run) {
    if (rows.size() >= 3) break;
    if (std::all_of(rows.begin(), rows.end(), [&](float y) { return std::fabs(it->y - y) > 8; }))
      rows.push_back(it->y);
  }
  if (rows.size() < 3) return false;
  const TextItem* first_mark = nullptr;
  for (const TextItem* it : run) {
    if (!heur::underline_mark(*it)) continue;
    if (!wide) return true;
    if (!first_mark) {
      first_mark = it;
    } else if (std::fabs(it->y - first_mark->y) > 8) {
      return true;
    }
  }
  return false;
}

// Gives a value from 0 to 3, small enough to serve as a bit position in the pairs_seen mask of
// prepare_line_runs.
unsigned flag_pair(const TextItem& t) {
  return (heur::underline_mark(t) ? 2u : 0u) | (heur::crossed_by_rule(t) ? 1u : 0u);
}

// Punctuation alone is not a figure: "(1,204)" and "-3.5%" pass, while "--" fails for want of a
// digit.
bool is_numeric_token(std::string_view t) {
  bool digit = false;
  for (char c : t) {
    if (heur::is_digit(c)) {
      digit = true;
    } else if (std::string_view("%()+,-.").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit;
}

bool is_dash_token(std::string_view t) { return t == "-" || t == "\u2014" || t == "\u2013" || t == "\u2012"; }

bool two_letters_in_a_row(std::string_view t) {
  bool prev = false;
  for (char32_t c : code_points(t)) {
    const bool letter = is_letter(c);
    if (letter && prev) return true;
    prev = letter;
  }
  return false;
}

// The tokens of a run made only of figures, dashes and dollar amounts.
std::optional<std::vector<std::string>> numeric_tokens(std::string_view text) {
  const auto pieces = words(text);
  std::vector<std::string> tokens;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto p = pieces[k];
    // A lone dollar sign is glued to the figure after it, so "$ 5 10 12" gives three tokens, "$
    // 5", "10" and "12". With no figure following, the whole run is rejected.
    if (p == "$") {
      if (k + 1 < pieces.size() && is_numeric_token(pieces[k + 1])) {
        tokens.push_back("$ " + std::string(pieces[k + 1]));
        ++k;
        continue;
      }
      return std::nullopt;
    }
    if (is_numeric_token(p) || is_dash_token(p)) {
      tokens.emplace_back(p);
      continue;
    }
    return std::nullopt;
  }
  if (tokens.size() < 3) return std::nullopt;
  return tokens;
}

}  // namespace

ItemEligibility underline_eligibility(const std::vector<TextItem>& items, float text_width) {
  ItemEligibility out;
  std::vector<std::size_t> under;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (heur::crossed_by_rule(items[i])) under.push_back(i);
  }
  std::stable_sort(under.begin(), under.end(),
                   [&](std::size_t a, std::size_t b) { return total_less(items[a].y, items[b].y); });
  struct Row {
    float y;
    std::vector<Span> spans;
  };
  std::vector<Row> rows;
  for (auto i : under) {
    const auto& it = items[i];
    // Distance is measured from the row's first item, not its latest, so a row cannot drift. The
    // negated test gives an item with a NaN y a row of its own.
    if (rows.empty() || !(std::fabs(it.y - rows.back().y) <= 8)) rows.push_back({it.y, {}});
    rows.back().spans.emplace_back(it.x, it.x + it.width);
  }
  for (std::size_t a = 0; a < rows.size();) {
    // Rows chain by the gap to the previous row: ys 100, 150 and 210 form one band although they
    // spread over 110. A row left alone makes no band.
    std::size_t b = a + 1;
    while (b < rows.size() && rows[b].y - rows[b - 1].y <= 64) ++b;
    if (b - a >= 2) {
      std::vector<Span> spans;
      for (std::size_t k = a; k < b; ++k)
        spans.insert(spans.end(), rows[k].spans.begin(), rows[k].spans.end());
      std::stable_sort(spans.begin(), spans.end(),
                       [](const Span& x, const Span& y) { return total_less(x.first, y.first); });
      UnderlineBand band;
      for (const auto& s : spans) {
        // Gaps of up to a fifth of the text width are bridged: at a width of 500, spans 50 to 120
        // and 200 to 300 become 50 to 300.
        if (!band.spans.empty() && s.first - band.spans.back().second <= 0.2f * text_width) {
          widen_last(band.spans, s.second);
        } else {
          band.spans.push_back(s);
        }
      }
      float coverage = 0;
      for (auto& s : band.spans) {
        // Coverage is summed before the span is widened, so the 12 units of margin on each side do
        // not help a band count as wide.
        coverage += s.second - s.first;
        s = {s.first - 12, s.second + 12};
      }
      band.y0 = rows[a].y - 36;
      band.y1 = rows[b - 1].y + 36;
      band.wide = coverage >= 0.35f * text_width;
      out.bands.push_back(std::move(band));
    }
    a = b;
  }
  for (std::size_t k = 0; k + 1 < out.bands.size(); ++k) {
    auto& lo = out.bands[k];
    auto& hi = out.bands[k + 1];
    // Rows more than 64 apart start separate bands, yet two margins of 36 can still overlap. With
    // rows at 200 and 270 the edges 236 and 234 both become 235, which keeps the bands in the
    // order band_of bisects.
    if (lo.y1 >= hi.y0) lo.y1 = hi.y0 = (lo.y1 + hi.y0) * 0.5f;
  }

  std::vector<std::size_t> plain;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!heur::crossed_by_rule(items[i])) plain.push_back(i);
  }
  std::stable_sort(plain.begin(), plain.end(),
                   [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
  for (auto i : plain) {
    const auto* band = band_of(out.bands, items[i].y);
    if (band && overlaps_span(*band, items[i])) {
      // The cast is sound because band points into out.bands, which is not const here. Members
      // point into the caller's items, so that vector must stay in place for as long as they are
      // used. Visiting plain by x leaves each member list ascending.
      const_cast<UnderlineBand*>(band)->members.push_back(&items[i]);
    }
  }
  for (auto& band : out.bands) {
    const auto& m = band.members;
    for (std::size_t a = 0; a < m.size();) {
      // A cluster reaches 4 from its first member: x 100, 103, 105 splits into 100 and 103, then
      // 105.
      std::size_t b = a + 1;
      while (b < m.size() && m[b]->x - m[a]->x <= 4) ++b;
      const std::vector<const TextItem*> run(m.begin() + static_cast<std::ptrdiff_t>(a),
                                             m.begin() + static_cast<std::ptrdiff_t>(b));
      if (qualifies(run, band.wide)) {
        const Span range{run.front()->x - 4, run.back()->x + 4};
        // Padded ranges that touch are merged, which keeps column_ranges disjoint and ascending
        // for in_column_range. Ranges 96 to 107 and 101 to 109 become 96 to 109.
        if (!band.column_ranges.empty() && band.column_ranges.back().second >= range.first) {
          widen_last(band.column_ranges, range.second);
        } else {
          band.column_ranges.push_back(range);
        }
      }
      a = b;
    }
  }

  out.eligible.assign(items.size(), 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    const auto* band = band_of(out.bands, it.y);
    if (heur::crossed_by_rule(it)) {
      out.eligible[i] = 0;
    } else if (band) {
      // A wide band without columns shuts out everything at its height, even items beside its
      // spans. In other bands, items clear of the spans stay eligible.
      if (band->wide && band->column_ranges.empty()) {
        out.eligible[i] = 0;
      } else if (overlaps_span(*band, it)) {
        out.eligible[i] = in_column_range(*band, it.x) ? 1 : 0;
      }
    }
    // Independent of eligibility: an item crossed by a rule can be marked too, and the marks later
    // restrict merging.
    if (band && heur::underline_mark(it) && overlaps_span(*band, it) && in_column_range(*band, it.x)) {
      out.marked_items.insert(i);
    }
  }
  return out;
}

namespace {

// A proportional run that holds its cells apart with runs of three spaces
// or more (groff's PDF output sets a table row so): its pieces, each with
// its start and its length as shares of the run's characters.
struct SpacedCell {
  std::string text;
  float start = 0, share = 0;
};

std::vector<SpacedCell> spaced_cells(const TextItem& run) {
  std::vector<SpacedCell> out;
  // Requiring a positive width also drops a NaN one, since the pieces are placed by shares of it.
  if (run.monospace == 1 || !(run.width > 0) || run.text.find("   ") == std::string::npos) return out;
  const auto cps = code_points(run.text);
  const auto total = static_cast<float>(cps.size());
  std::size_t k = 0;
  while (k < cps.size()) {
    while (k < cps.size() && cps[k] == ' ') ++k;
    if (k == cps.size()) break;
    const std::size_t start = k;
    std::size_t end = k, spaces = 0;
    std::string piece;
    for (; k < cps.size(); ++k) {
      if (cps[k] == ' ') {
        if (++spaces >= 3) break;
        continue;
      }
      // Spaces are held back until another character follows, so one or two inside a cell survive
      // and trailing ones are dropped. "ab   cd" gives "ab" at 0 and "cd" at 5/7, each with a
      // share of 2/7.
      for (; spaces > 0; --spaces) piece += ' ';
      ostrel::base::append_utf8(piece, cps[k]);
      end = k + 1;
    }
    out.push_back(
        {std::move(piece), static_cast<float>(start) / total, static_cast<float>(end - start) / total});
  }
  return out;
}

}  // namespace

PreparedItems prepare_line_runs(const std::vector<TextItem>& items, const ItemEligibility& eligibility) {
  // Lines: an item joins the first line made whose y is within 5. Line ys are
  // at least 5 apart, so at most two lines lie in an item's window.
  struct Line {
    float y;
    std::vector<std::size_t> members;
  };
  std::vector<Line> lines;
  std::multimap<float, std::size_t> by_y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float y = items[i].y;
    // lines.size() stands for "no line found" and is also the index a new line will get, so it can
    // go straight into by_y.
    std::size_t found = lines.size();
    if (!std::isnan(y)) {
      for (auto it = by_y.upper_bound(y - 5); it != by_y.end() && it->first < y + 5; ++it) {
        if (std::fabs(y - it->first) < 5) found = std::min(found, it->second);
      }
    }
    if (found == lines.size()) {
      lines.push_back({y, {}});
      // A NaN y stays out of the map, where it would break the key order; such an item always has
      // a line to itself.
      if (!std::isnan(y)) by_y.emplace(y, found);
    }
    lines[found].members.push_back(i);
  }
  for (auto& line : lines) {
    std::stable_sort(line.members.begin(), line.members.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return total_less(b.y, a.y); });

  std::vector<std::vector<std::size_t>> rows;
  for (const auto& line : lines) rows.push_back(line.members);
  // Break pairs are looked up below as left and right neighbours, so the rows must already be
  // sorted by x.
  const auto breaks = extractor::column_breaks(items, rows);
  const auto& marked = eligibility.marked_items;
  PreparedItems out;
  for (const auto& line : lines) {
    const auto& m = line.members;
    for (std::size_t a = 0; a < m.size();) {
      const TextItem& p = items[m[a]];
      std::string text = p.text;
      float right = p.x + p.width;
      std::vector<std::size_t> sources{m[a]};
      bool any_marked = marked.contains(m[a]);
      bool any_b = heur::script_mark(p), same_offset = true;
      unsigned pairs_seen = 1u << flag_pair(p);
      std::size_t b = a + 1;
      for (; b < m.size(); ++b) {
        const TextItem& q = items[m[b]];
        // Size is compared with the run's first item, so small differences cannot add up along a
        // run.
        if (!(std::fabs(q.font_size - p.font_size) <= 0.2f * p.font_size)) break;
        if (!heur::is_upright(p) || !heur::is_upright(q)) break;
        if (heur::advance_known(q) != heur::advance_known(p)) break;
        if (!marked.empty() && (any_marked || marked.contains(m[b]))) {
          // Some member's pair of flags differs from q's unless every member has q's pair.
          const unsigned mine = flag_pair(q);
          // Once a marked item is involved, all members must share one flag pair. A run with pair
          // 2 has mask 4; a q with pair 0 leaves bit 4 set, and the run ends.
          if (pairs_seen & ~(1u << mine)) break;
        }
        const float gap = q.x - right;
        // At font size 10, a gap from -5 to 5 continues the run, and one above 0.8 also puts in a
        // space.
        if (!(gap >= -0.5f * p.font_size && gap <= 0.5f * p.font_size)) break;
        if (breaks.contains({m[b - 1], m[b]})) break;
        if (gap > 0.08f * p.font_size) text += ' ';
        text += q.text;
        // An item may end inside its predecessor, so the right edge only ever grows.
        if (q.x + q.width > right) right = q.x + q.width;
        sources.push_back(m[b]);
        pairs_seen |= 1u << flag_pair(q);
        any_marked = any_marked || marked.contains(m[b]);
        any_b = any_b || heur::script_mark(q);
        same_offset = same_offset && q.script_offset == p.script_offset;
      }
      // Fields not reset below come from the leftmost item.
      TextItem run = p;
      run.text = std::move(text);
      run.width = right - p.x;
      heur::set_script_mark(run, any_b);
      if (!same_offset) run.script_offset = 0;
      // Taken before run_sources grows, so it is the index this run's sources are about to occupy.
      const std::size_t run_index = out.run_sources.size();
      bool ok = true;
      // One ineligible source makes the whole run ineligible, along with the pieces cut from it.
      for (auto s : sources) ok = ok && eligibility.eligible[s];
      out.run_sources.push_back(std::move(sources));

      std::optional<std::vector<std::string>> tokens;
      // Only runs wider than 20 font sizes are tried as figures, so a short "1 2 3" stays whole.
      // Splitting into figures takes precedence over splitting at wide spaces.
      if (!(run.width <= 20 * run.font_size) && !two_letters_in_a_row(run.text))
        tokens = numeric_tokens(run.text);
      auto cells = tokens ? std::vector<SpacedCell>{} : spaced_cells(run);
      // A single cell, as when the wide spaces only lead or trail, is no split, and the run is
      // kept whole.
      if (cells.size() >= 2) {
        for (auto& cell : cells) {
          TextItem piece = run;
          piece.text = std::move(cell.text);
          piece.x = run.x + cell.start * run.width;
          piece.width = cell.share * run.width;
          out.items.push_back(std::move(piece));
          out.run.push_back(run_index);
          out.eligible.push_back(ok ? 1 : 0);
        }
      } else if (tokens) {
        // Token widths are unknown after merging, so each figure gets an equal slot whatever its
        // length: a run 300 wide with three tokens has slots of 100.
        const float slot = run.width / static_cast<float>(tokens->size());
        for (std::size_t i = 0; i < tokens->size(); ++i) {
          TextItem piece = run;
          piece.text = std::move((*tokens)[i]);
          piece.x = run.x + static_cast<float>(i) * slot + 0.5f * slot;
          piece.width = 0.9f * slot;
          out.items.push_back(std::move(piece));
          out.run.push_back(run_index);
          out.eligible.push_back(ok ? 1 : 0);
        }
      } else {
        out.items.push_back(std::move(run));
        out.run.push_back(run_index);
        out.eligible.push_back(ok ? 1 : 0);
      }
      a = b;
    }
  }
  return out;
}

}  // namespace pagesift::tables
