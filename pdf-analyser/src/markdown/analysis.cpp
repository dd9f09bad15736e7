// Document measures: body size, heading sizes and the paragraph gap.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/text_util.h"
#include "markdown/internal.h"

namespace pagesift::markdown {

std::optional<float> weighted_size_mode(const std::vector<TextItem>& items) {
  if (items.empty()) return std::nullopt;
  std::map<std::int32_t, std::uint64_t> weights;
  for (const auto& it : items) {
    weights[text::round_key(it.font_size * 10.0f)] +=
        std::max<std::size_t>(text::char_count(text::trim(it.text)), 1);
  }
  std::int32_t best = 0;
  std::uint64_t w = 0;
  for (const auto& [k, v] : weights) {
    if (v >= w) {  // ascending keys: the larger key wins a tie
      best = k;
      w = v;
    }
  }
  return static_cast<float>(best) / 10.0f;
}

BodySizeStats body_size_stats(const std::vector<TextLine>& lines) {
  BodySizeStats st;
  std::map<std::int32_t, std::uint64_t> plain;  // lines not wholly bold, by size
  const auto count = [&](float floor, bool skip_code) {
    std::uint64_t sized = 0;
    for (const auto& l : lines) {
      if (l.items.empty() || holds_field(l)) continue;
      const float s = l.items.front().font_size;
      if (skip_code && is_monospace_font(l.items.front().font)) continue;
      sized += s > 0.0f && std::isfinite(s);
      if (!(s >= floor)) continue;
      ++st.histogram[text::trunc_key(s * 10.0f)];
      ++st.counted;
      if (!std::all_of(l.items.begin(), l.items.end(), [](const TextItem& it) { return it.bold; }))
        ++plain[text::trunc_key(s * 10.0f)];
    }
    return sized;
  };
  // Notes and sub-scripts below nine points are no body text; but when most
  // prose lines are that small the page itself is small (a sheet included
  // scaled down, a pocket format), and its text is measured in its own scale.
  // Code listings, often set smaller, are no measure of it.
  const std::uint64_t prose = count(9.0f, true);
  const bool small = 2 * st.counted < prose;
  st = BodySizeStats{};
  plain.clear();
  count(small ? std::numeric_limits<float>::min() : 9.0f, small);
  std::uint64_t best = 0;
  std::int32_t best_key = 0;
  for (const auto& [k, v] : st.histogram) {
    if (v > best) {  // ascending keys: the smaller key wins a tie
      best = v;
      best_key = k;
      st.body_size = static_cast<float>(k) / 10.0f;
    }
  }
  // A size set in bold on nine lines in ten is a heading's, though its
  // lines outnumber the text's (a changelog's one-line releases, each over
  // a one-line note): the body is the size most lines out of bold take,
  // when they are half as many at least. Headings stand one by one over
  // their text; bold text set in that size runs on from line to line.
  std::uint64_t run_on = 0;
  if (best > 0 && 10 * plain[best_key] <= best) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const auto key = [](const TextLine& l) {
        return l.items.empty() ? -1 : text::trunc_key(l.items.front().font_size * 10.0f);
      };
      run_on +=
          lines[i].page == lines[i + 1].page && key(lines[i]) == best_key && key(lines[i + 1]) == best_key;
    }
  }
  if (best > 0 && 10 * plain[best_key] <= best && 4 * run_on <= best) {
    std::uint64_t most = 0;
    std::int32_t key = best_key;
    for (const auto& [k, v] : plain) {
      if (v > most) {
        most = v;
        key = k;
      }
    }
    if (key < best_key && 2 * most >= best) st.body_size = static_cast<float>(key) / 10.0f;
  }
  return st;
}

float correct_base_size(const std::vector<TextLine>& lines, float base) {
  std::map<std::int32_t, std::uint64_t> large, prose;
  std::uint64_t S = 0;
  for (const auto& l : lines) {
    // A linked heading's address would count as words of prose.
    const std::string t = shown_text(l);
    std::size_t alpha = 0;
    for (char32_t c : text::code_points(t)) alpha += text::is_alpha(c);
    const auto s = weighted_size_mode(l.items);
    if (alpha < 3 || !s || holds_field(l)) continue;
    ++S;
    if (!(*s / base >= 1.2f)) continue;
    const std::int32_t k = text::round_key(*s * 10.0f);
    ++large[k];
    const auto ws = text::words(t);
    std::size_t lower = 0;
    for (auto w : ws) {
      for (char32_t c : text::code_points(w)) {
        if (text::is_alpha(c)) {
          lower += !text::is_upper(c);
          break;
        }
      }
    }
    const std::size_t n = text::char_count(t);
    const bool is_prose = n >= 30 ? (ws.size() > 5 || 2 * lower >= ws.size()) : ws.size() > 5;
    if (is_prose) ++prose[k];
  }
  std::uint64_t B = 0;
  for (const auto& [k, v] : large) B += v;
  if (S < 8 || 3 * B < S) return base;
  std::int32_t best = 0;
  std::uint64_t count = 0;
  for (const auto& [k, v] : large) {
    if (v > count) {
      count = v;
      best = k;
    }
  }
  const auto p = prose.find(best);
  if (count <= 2 * (p == prose.end() ? 0 : p->second)) return static_cast<float>(best) / 10.0f;
  return base;
}

namespace {
std::vector<float> thin_sizes(std::vector<float> c) {
  std::stable_sort(c.begin(), c.end(), text::total_gt);
  std::vector<float> kept;
  // Sorted from the largest down, so the last kept size is the nearest one;
  // only the first four kept sizes are ever used.
  for (float s : c) {
    if (kept.size() == 4) break;
    if (kept.empty() || !(std::fabs(kept.back() - s) < 0.5f)) kept.push_back(s);
  }
  return kept;
}
}  // namespace

float lead_size(const TextLine& line) {
  if (line.items.empty()) return 0.0f;
  const float front = line.items.front().font_size;
  for (const auto& it : line.items) {
    for (char32_t c : text::code_points(it.text)) {
      // Only a larger mark is passed over: a smaller one (a footnote's
      // star, a bullet) keeps the line from reading as set large.
      if (text::is_alnum(c)) return it.font_size < front ? it.font_size : front;
    }
  }
  return front;
}

std::vector<float> heading_font_sizes(const std::vector<TextLine>& lines, float base) {
  // Bold sizes a little above the body always count: a large title must not
  // push the smaller bold headings below it out of the levels.
  std::vector<float> c;
  for (const auto& l : lines) {
    if (l.items.empty() || holds_field(l)) continue;
    const float s = lead_size(l);
    const float r = s / base;
    if (!(r >= 1.2f || (l.items.front().bold && r >= 1.05f))) continue;
    // Numbers alone in large type are page or figure numbers; a release's
    // number of three parts heads a changelog's section.
    const std::string t = plain_text(l);
    if (text::has_alpha(t) || opens_with_release_number(t)) c.push_back(s);
  }
  return thin_sizes(std::move(c));
}

namespace {

// The step from a line of running text that fills its column to the next
// line in the body's size: a wrap inside a paragraph. Zero when fewer than
// three such steps stand in the document. In a document of one-line
// paragraphs most steps open a paragraph, and their median is no pitch.
float wrap_pitch(const std::vector<TextLine>& lines, const std::vector<char>& code, float base) {
  const auto edges = [](const TextLine& l) {
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const auto& it : l.items) {
      lo = std::min(lo, it.x);
      hi = std::max(hi, it.x + std::max(it.width, 0.0f));
    }
    return std::pair{lo, hi};
  };
  const auto body_sized = [base](const TextLine& l) {
    return !l.items.empty() && std::fabs(l.items.front().font_size - base) <= 0.1f * base;
  };
  float widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (code[i] || !body_sized(lines[i])) continue;
    const auto [lo, hi] = edges(lines[i]);
    if (hi > lo) widest = std::max(widest, hi - lo);
  }
  if (!(widest > 0)) return 0.0f;
  std::vector<float> steps;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].page != lines[i + 1].page || code[i] || code[i + 1] || !body_sized(lines[i]) ||
        !body_sized(lines[i + 1]))
      continue;
    const auto [lo, hi] = edges(lines[i]);
    const float g = lines[i].y - lines[i + 1].y;
    if (hi - lo >= 0.9f * widest && g > 0 && g < 3.0f * base) steps.push_back(g);
  }
  if (steps.size() < 3) return 0.0f;
  std::stable_sort(steps.begin(), steps.end(), text::total_lt);
  return steps[steps.size() / 2];
}

}  // namespace

ParagraphGaps paragraph_gaps(const std::vector<TextLine>& lines, float base) {
  if (lines.size() < 2) return {1.8f * base, 1.8f * base};
  std::vector<float> gaps;
  // The narrowest gap, with the line above it and whether that line runs
  // as wide as the widest (a wrap does).
  float narrowest = std::numeric_limits<float>::infinity(), widest = 0;
  std::size_t above = 0;
  const auto width = [](const TextLine& l) {
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const auto& it : l.items) {
      lo = std::min(lo, it.x);
      hi = std::max(hi, it.x + std::max(it.width, 0.0f));
    }
    return hi > lo ? hi - lo : 0.0f;
  };
  // The step from prose into a listing or out of it is a block's margin, not
  // a line's leading: a page with its listings read in place would otherwise
  // take its margins for the pitch and join its paragraphs.
  // An item whose text is code is written as an item, but its lines are
  // spaced as a listing's: its marker does not count here.
  const auto lone_marker = [](const TextItem& it) {
    const auto t = text::trim(it.text);
    return it.drawn_mark || t == "\u2022" || t == "\u25E6" || t == "\u25AA" || t == "\u2023" ||
           t == "\u2610" || t == "\u2611" || t == "\u2612";
  };
  std::vector<char> code(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only a line with an item in a code face or spread to a pitch can be code.
    const auto& all = lines[i].items;
    const bool marked = all.size() >= 2 && lone_marker(all.front());
    const bool coded = std::any_of(all.begin() + (marked ? 1 : 0), all.end(), [](const TextItem& it) {
      return it.monospace == kSpacedToPitch || is_monospace_font(it.font);
    });
    code[i] = coded &&
              (marked ? is_code_line(std::vector<TextItem>(all.begin() + 1, all.end())) : is_code_line(all));
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    widest = std::max(widest, width(lines[i]));
    if (lines[i].page != lines[i + 1].page || code[i] != code[i + 1]) continue;
    const float g = lines[i].y - lines[i + 1].y;
    if (g > 0 && g < 10.0f * base) {
      gaps.push_back(g);
      if (g < narrowest) {
        narrowest = g;
        above = i;
      }
    }
  }
  std::stable_sort(gaps.begin(), gaps.end(), text::total_lt);
  if (gaps.size() <= 4) {
    // A few lines: a full line set taller by the fonts of another script
    // (an Arabic word in an English line) is still a wrap when a paragraph
    // gap stands clearly wider beside it.
    const float fixed = 1.8f * base;
    if (gaps.size() >= 2 && narrowest > fixed && gaps.back() > 1.3f * narrowest && narrowest <= 2.2f * base &&
        width(lines[above]) >= 0.9f * widest && !lines[above].items.empty() &&
        !lines[above + 1].items.empty() &&
        std::fabs(lines[above].items.front().font_size - lines[above + 1].items.front().font_size) <=
            0.1f * lines[above].items.front().font_size)
      return {1.15f * narrowest, 1.15f * narrowest};
    return {fixed, fixed};
  }
  const float median = gaps[gaps.size() / 2];
  const float floor = 1.5f * base;
  const float at = std::isnan(floor) ? 1.3f * median : std::max(1.3f * median, floor);
  // The median step is itself a paragraph's gap when it stands that far
  // over the wraps' pitch: a paragraph breaks just under it, and a larger
  // face's wider pitch stays a wrap.
  float breaks = at;
  if (const float pitch = wrap_pitch(lines, code, base); pitch > 0 && median >= 1.3f * pitch)
    breaks = std::min(at, std::max({1.3f * pitch, 0.9f * median, std::isnan(floor) ? 0.0f : floor}));
  return {at, breaks};
}

float paragraph_threshold(const std::vector<TextLine>& lines, float base) {
  return paragraph_gaps(lines, base).threshold;
}

}  // namespace pagesift::markdown
