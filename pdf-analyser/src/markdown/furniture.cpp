// Running heads and footers: texts repeated at the edges of many pages, and
// in short documents the set-apart first and last lines of a page.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "base/utf8.h"
#include "layout/layout.h"
#include "layout/text_util.h"
#include "markdown/internal.h"
#include "markdown/line_text.h"

namespace pagesift::markdown {

using text::chars_of;

std::string furniture_key(std::string_view t) {
  std::string joined;
  for (auto w : text::words(t)) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  auto cs = chars_of(joined);
  std::size_t a = 0, b = cs.size();
  while (a < b && text::is_numeric(cs[a])) ++a;
  while (a < b && text::is_space(cs[a])) ++a;
  while (b > a && text::is_numeric(cs[b - 1])) --b;
  while (b > a && text::is_space(cs[b - 1])) --b;
  std::string out;
  for (std::size_t i = a; i < b; ++i) ostrel::base::append_utf8(out, cs[i]);
  return out;
}

namespace {

// The text of a footer set as one string with its page number, the number
// taken off: "GNU grep 3.8 2019-12-29 1" and "Prepared by Finance - Page 2
// of 3" (the page and the count). Empty when the text ends in no number.
std::string numbered_footer_stem(std::string_view t) {
  auto words = text::words(t);
  const auto num = [](std::string_view w) { return text::all_ascii_digits(w); };
  const std::size_t n = words.size();
  if (n >= 3 && num(words[n - 3]) && text::ascii_lower(words[n - 2]) == "of" && num(words[n - 1])) {
    words.resize(n - 2);
  } else if (n == 0 || !layout::is_page_number_token(words.back())) {
    return {};
  }
  std::string joined;
  for (auto w : words) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  return furniture_key(joined);
}

}  // namespace

bool starts_with_paren_marker(std::string_view t) {
  if (!t.starts_with('(')) return false;
  const auto cs = chars_of(t.substr(1));
  std::size_t n = 0;
  while (n < cs.size() && ((cs[n] < 0x80 && std::isalnum(static_cast<int>(cs[n]))) ||
                           (cs[n] >= 0xAA && (text::is_alpha(cs[n]) || text::is_numeric(cs[n])))))
    ++n;
  if (n < 1 || n > 3 || n >= cs.size() || cs[n] != ')') return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!text::is_numeric(cs[i]) && !text::is_lower(cs[i])) return false;
  }
  return true;
}

bool is_structural_line(std::string_view raw) {
  const auto t = text::trim_start(raw);
  if (t.empty()) return false;
  if (text::is_numeric(text::first_char(t)) &&
      (t.find(". ") != std::string_view::npos || t.find(") ") != std::string_view::npos))
    return true;
  if (t.starts_with('#') || t.starts_with("- ") || t.starts_with("* ") || t.starts_with("\u2022 "))
    return true;
  return starts_with_paren_marker(t);
}

namespace {

bool is_single_char_run(std::string_view t) {
  const auto cs = chars_of(t);
  return !cs.empty() && std::all_of(cs.begin(), cs.end(), [&](char32_t c) { return c == cs[0]; });
}

bool is_single_lowercase_letter(std::string_view w) {
  const auto cs = chars_of(w);
  return cs.size() == 1 && text::is_lower(cs[0]);
}

// Words beyond a date's: a word of three letters or more that names no
// month or weekday.
bool carries_words(std::string_view t) {
  static const std::set<std::string> kDateWords = {
      "jan",     "feb",       "mar",      "apr",    "may",       "jun",     "jul",      "aug",
      "sep",     "sept",      "oct",      "nov",    "dec",       "january", "february", "march",
      "april",   "june",      "july",     "august", "september", "october", "november", "december",
      "mon",     "tue",       "wed",      "thu",    "fri",       "sat",     "sun",      "monday",
      "tuesday", "wednesday", "thursday", "friday", "saturday",  "sunday",  "page"};
  for (const auto w : text::words(t)) {
    const auto cs = chars_of(w);
    const auto letters = static_cast<std::size_t>(std::count_if(cs.begin(), cs.end(), text::is_alpha));
    if (letters >= 3 && letters == cs.size() && !kDateWords.contains(text::to_lower(w))) return true;
  }
  return false;
}

struct GroupText {
  std::vector<std::size_t> indices;
  std::string text, key;
};

GroupText group_text(const std::vector<TextLine>& lines, std::vector<std::size_t> idx,
                     const std::vector<std::string>& texts) {
  std::sort(idx.begin(), idx.end());
  GroupText g;
  for (std::size_t i : idx) {
    if (!g.text.empty()) g.text += ' ';
    g.text += texts[i];
  }
  (void)lines;
  g.key = furniture_key(g.text);
  g.indices = std::move(idx);
  return g;
}

bool positions_consistent(float span, const std::string& key,
                          const std::map<std::string, std::vector<float>>& h) {
  const auto it = h.find(key);
  if (h.empty() || it == h.end() || it->second.size() < 2) return true;
  double sum = 0;
  for (float v : it->second) sum += v;
  const double n = static_cast<double>(it->second.size());
  const double mean = sum / n;
  double sq = 0;
  for (float v : it->second) sq += (v - mean) * (v - mean);
  return std::sqrt(sq / n) / span < 0.05;
}

std::vector<TextLine> strip_repeated(std::vector<TextLine> lines, std::uint32_t page_count) {
  if (lines.empty()) return lines;
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& l : lines) texts.push_back(line_text(l, false, false, false));
  std::map<std::uint32_t, std::pair<float, float>> spans;
  std::map<std::uint32_t, std::vector<float>> heights;
  // The largest type at each height of a page, whether all of it is bold,
  // and the page's usual size.
  std::map<std::pair<std::uint32_t, float>, std::pair<float, bool>> height_type;
  std::map<std::uint32_t, std::vector<float>> sizes;
  for (const auto& l : lines) {
    float size = 0;
    bool bold = !l.items.empty();
    for (const auto& it : l.items) {
      size = text::fmax_nan(size, std::fabs(it.font_size));
      bold = bold && it.bold;
    }
    auto [at, fresh] = height_type.try_emplace({l.page, l.y}, size, bold);
    if (!fresh) at->second = {std::max(at->second.first, size), at->second.second && bold};
    sizes[l.page].push_back(size);
  }
  for (const auto& l : lines) {
    auto [it, fresh] = spans.try_emplace(l.page, l.y, l.y);
    if (!fresh) {
      it->second.first = text::fmin_nan(it->second.first, l.y);
      it->second.second = text::fmax_nan(it->second.second, l.y);
    }
    heights[l.page].push_back(l.y);
  }
  for (auto& [p, h] : heights) {
    std::stable_sort(h.begin(), h.end(), text::total_lt);
    h.erase(std::unique(h.begin(), h.end(), [](float a, float b) { return a == b; }), h.end());
  }
  double span_sum = 0;
  for (const auto& [p, s] : spans) span_sum += s.second - s.first;
  float avg_span = spans.empty() ? 1.0f : static_cast<float>(span_sum / static_cast<double>(spans.size()));
  if (!(avg_span > 1.0f)) avg_span = 1.0f;

  // The margin bands of a page: at most three heights at its top (bottom)
  // set apart from the rest by a gap well above the page's usual line gap.
  // Text repeated inside the body (an exam's instructions) is not furniture.
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> bands;  // heights in the bottom, top band
  for (const auto& [p, h] : heights) {
    if (h.size() <= 3) {
      bands[p] = {h.size(), h.size()};
      continue;
    }
    std::vector<float> gaps;
    for (std::size_t i = 1; i < h.size(); ++i) gaps.push_back(h[i] - h[i - 1]);
    std::vector<float> sorted = gaps;
    std::stable_sort(sorted.begin(), sorted.end(), text::total_lt);
    const float usual = std::max(sorted[(sorted.size() - 1) / 2], 1.0f);
    std::vector<float>& ps = sizes[p];
    std::nth_element(ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(ps.size() / 2), ps.end(),
                     text::total_lt);
    const float body = ps[ps.size() / 2];
    // The outermost line needs less space when it is set like the text, not
    // larger nor bold: a running head close above the text is still apart
    // from it by more than a line's step, where a slide's title is no
    // furniture.
    const auto apart = [&](std::size_t i, float gap, float y) {
      const auto& [size, bold] = height_type[{p, y}];
      return gap >= (i == 0 && size <= 1.05f * body && !bold ? 1.5f : 1.8f) * usual;
    };
    std::size_t bottom = 0, top = 0;
    for (std::size_t i = 0; i < 3 && i < gaps.size(); ++i) {
      if (apart(i, gaps[i], h[i])) {
        bottom = i + 1;
        break;
      }
    }
    for (std::size_t i = 0; i < 3 && i < gaps.size(); ++i) {
      if (apart(i, gaps[gaps.size() - 1 - i], h[h.size() - 1 - i])) {
        top = i + 1;
        break;
      }
    }
    bands[p] = {bottom, top};
  }
  // The edge zone: the five lowest and five highest heights of a page that
  // lie in its margin bands, found by binary search in its sorted heights.
  // Which of the page's heights the line stands at, counted from the bottom.
  auto height_index = [&](std::uint32_t page, float y) -> std::optional<std::size_t> {
    const auto& h = heights[page];
    auto pos = std::lower_bound(h.begin(), h.end(), y - 0.1f, text::total_lt);
    while (pos != h.end() && *pos <= y - 0.1f) ++pos;
    if (pos == h.end() || !(std::fabs(*pos - y) < 0.1f)) return std::nullopt;
    return static_cast<std::size_t>(pos - h.begin());
  };
  auto in_edge = [&](std::uint32_t page, float y) {
    const auto i = height_index(page, y);
    const auto [bottom, top] = bands[page];
    return i && (*i < bottom || *i + top >= heights[page].size());
  };
  auto in_top = [&](std::uint32_t page, float y) {
    const auto i = height_index(page, y);
    return i && *i + bands[page].second >= heights[page].size();
  };
  auto ykey = [](float y) { return text::round_key(y * 10.0f); };
  std::map<std::pair<std::uint32_t, std::int32_t>, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < lines.size(); ++i) groups[{lines[i].page, ykey(lines[i].y)}].push_back(i);
  std::set<std::pair<std::uint32_t, std::int32_t>> protect;
  for (const auto& [k, idx] : groups) {
    // Three or more numbers alone in runs of their own at one height are a
    // row of figures (a chart's axis labels), not a running head or footer,
    // however often the row repeats.
    std::size_t lone_numbers = 0;
    for (std::size_t i : idx) {
      for (const auto& it : lines[i].items) {
        const std::string_view t = text::trim(it.text);
        lone_numbers += !t.empty() && t.size() <= 4 && text::all_ascii_digits(t);
      }
    }
    if (lone_numbers >= 3) protect.insert(k);
    for (std::size_t i : idx) {
      if (is_structural_line(text::trim(texts[i]))) {
        for (int d = -1; d <= 1; ++d) protect.insert({k.first, k.second + d});
        break;
      }
    }
  }
  std::map<std::string, std::set<std::uint32_t>> single_pages, group_pages;
  std::map<std::string, std::vector<float>> single_h, group_h;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!in_edge(lines[i].page, lines[i].y) || is_structural_line(text::trim(texts[i]))) continue;
    const std::string key = furniture_key(texts[i]);
    if (text::char_count(key) < 10 || text::char_count(key) > 100 || is_single_char_run(key)) continue;
    single_pages[key].insert(lines[i].page);
    single_h[key].push_back(lines[i].y);
  }
  for (const auto& [k, idx] : groups) {
    if (idx.size() < 2 || !in_edge(k.first, lines[idx.front()].y)) continue;
    const GroupText g = group_text(lines, idx, texts);
    if (is_structural_line(text::trim(g.text)) || text::char_count(g.key) < 10 || is_single_char_run(g.key))
      continue;
    group_pages[g.key].insert(k.first);
    group_h[g.key].push_back(lines[idx.front()].y);
  }
  std::uint32_t min_pages = static_cast<std::uint32_t>(static_cast<std::uint64_t>(page_count) * 30 / 100);
  if (min_pages < 4) min_pages = 3;
  std::set<std::string> single_keys, group_keys;
  for (const auto& [k, p] : single_pages) {
    if (p.size() >= min_pages && !is_structural_line(k) && positions_consistent(avg_span, k, single_h))
      single_keys.insert(k);
  }
  for (const auto& [k, p] : group_pages) {
    if (p.size() >= min_pages && !is_structural_line(k) && positions_consistent(avg_span, k, group_h))
      group_keys.insert(k);
  }
  // Runs repeated at the same place on most pages (a slide's navigation bar,
  // whose highlighted entry changes from page to page): a margin line made
  // of two or more such runs goes on every page.
  const auto run_key = [&](const TextItem& it) {
    return fmt::format("{}|{}|{}", text::round_key(it.x), ykey(it.y), text::trim(it.text));
  };
  std::map<std::string, std::set<std::uint32_t>> run_pages;
  for (const auto& l : lines) {
    if (!in_edge(l.page, l.y)) continue;
    for (const auto& it : l.items) run_pages[run_key(it)].insert(l.page);
  }
  // A running head whose chapter title changes ("User Guide  Chapter 2 ..."):
  // a run at the same place on most pages, and the whole line repeated at
  // that height on other pages of the chapter.
  std::map<std::pair<std::string, std::int32_t>, std::set<std::uint32_t>> line_pages;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.size() >= 2 && in_edge(lines[i].page, lines[i].y))
      line_pages[{furniture_key(texts[i]), ykey(lines[i].y)}].insert(lines[i].page);
  }
  // A footer set as one string with its page number ("GNU grep 3.8
  // 2019-12-29 1"): the same text at the same place on most pages, only the
  // number changing, goes on every page, the first included.
  const auto numbered_key = [&](std::size_t i) {
    const TextItem& it = lines[i].items.front();
    return fmt::format("{}|{}|{}", text::round_key(it.x), ykey(lines[i].y), numbered_footer_stem(texts[i]));
  };
  std::map<std::string, std::set<std::uint32_t>> numbered_pages;
  std::map<std::string, std::set<std::string>> numbered_texts;
  std::vector<bool> numbered(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    if (l.items.size() != 1 || !in_edge(l.page, l.y) || is_structural_line(text::trim(texts[i]))) continue;
    const std::string key = numbered_footer_stem(texts[i]);
    if (text::char_count(key) < 10 || key.size() + 1 >= std::string(text::trim(texts[i])).size()) continue;
    numbered[i] = true;
    numbered_pages[numbered_key(i)].insert(l.page);
    numbered_texts[numbered_key(i)].insert(std::string(text::trim(texts[i])));
  }
  std::set<std::size_t> removal;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!numbered[i] || protect.contains({lines[i].page, ykey(lines[i].y)})) continue;
    const std::string k = numbered_key(i);
    if (numbered_pages[k].size() >= min_pages && numbered_texts[k].size() >= min_pages) removal.insert(i);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    if (l.items.size() < 2 || !in_edge(l.page, l.y) || protect.contains({l.page, ykey(l.y)}) ||
        text::char_count(texts[i]) > 100 || is_structural_line(text::trim(texts[i])))
      continue;
    const auto repeated = [&](const TextItem& it) {
      return !text::trim(it.text).empty() && run_pages[run_key(it)].size() >= min_pages;
    };
    if (std::all_of(l.items.begin(), l.items.end(),
                    [&](const TextItem& it) { return text::trim(it.text).empty() || repeated(it); }) ||
        (std::any_of(l.items.begin(), l.items.end(), repeated) &&
         line_pages[{furniture_key(texts[i]), ykey(l.y)}].size() >= 2))
      removal.insert(i);
  }
  if (single_keys.empty() && group_keys.empty() && removal.empty()) return lines;
  std::map<std::string, std::uint32_t> first_single, first_group;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!in_edge(lines[i].page, lines[i].y) || protect.contains({lines[i].page, ykey(lines[i].y)})) continue;
    const std::string key = furniture_key(texts[i]);
    if (!single_keys.contains(key)) continue;
    const auto [it, fresh] = first_single.try_emplace(key, lines[i].page);
    if (it->second < lines[i].page) removal.insert(i);
  }
  for (const auto& [k, idx] : groups) {
    if (idx.size() < 2 || !in_edge(k.first, lines[idx.front()].y)) continue;
    const GroupText g = group_text(lines, idx, texts);
    if (!group_keys.contains(g.key)) continue;
    auto [it, fresh] = first_group.try_emplace(g.key, k.first);
    if (!fresh) it->second = std::min(it->second, k.first);
  }
  for (const auto& [k, idx] : groups) {
    if (idx.size() < 2 || protect.contains(k) || !in_edge(k.first, lines[idx.front()].y)) continue;
    const GroupText g = group_text(lines, idx, texts);
    if (is_structural_line(text::trim(g.text)) || !group_keys.contains(g.key)) continue;
    const auto it = first_group.find(g.key);
    if (k.first > (it == first_group.end() ? 0 : it->second))
      removal.insert(g.indices.begin(), g.indices.end());
  }
  if (!removal.empty()) {
    for (const auto& [k, idx] : groups) {
      if (protect.contains(k) || !in_edge(k.first, lines[idx.front()].y)) continue;
      if (std::any_of(idx.begin(), idx.end(), [&](std::size_t i) { return removal.contains(i); }))
        removal.insert(idx.begin(), idx.end());
    }
  }
  // A running header that carries words (a sheet's title printed atop
  // every page) keeps its first copy, as a repeated line of one run does:
  // else the document loses its title. Page numbers and dates carry none.
  // The same words atop most of the pages (not a chapter's running head);
  // its first copy stays when removed.
  struct Header {
    std::set<std::uint32_t> pages;
    std::uint32_t first = 0;
    std::vector<std::size_t> first_lines;
    bool first_removed = false;
    bool numbered = false;
    std::set<std::string> texts;
  };
  std::map<std::string, Header> headers;
  // A title is set at least in the text's own size; a navigation bar in small
  // type above every slide is furniture, first copy and all.
  std::vector<float> line_sizes;
  for (const auto& [p, s] : sizes) line_sizes.insert(line_sizes.end(), s.begin(), s.end());
  float usual = 0;
  if (!line_sizes.empty()) {
    std::nth_element(line_sizes.begin(),
                     line_sizes.begin() + static_cast<std::ptrdiff_t>(line_sizes.size() / 2),
                     line_sizes.end(), text::total_lt);
    usual = line_sizes[line_sizes.size() / 2];
  }
  for (const auto& [k, idx] : groups) {
    if (!in_top(k.first, lines[idx.front()].y)) continue;
    float size = 0;
    for (std::size_t i : idx)
      for (const auto& it : lines[i].items) size = text::fmax_nan(size, std::fabs(it.font_size));
    if (size < 0.8f * usual) continue;
    const GroupText g = group_text(lines, idx, texts);
    // A number at either end is a page's own (a page number, a date) unless
    // every copy prints the same one (the day the sheet was printed).
    const auto ws = text::words(g.text);
    if (ws.empty() || !carries_words(g.text)) continue;
    Header& h = headers[g.key];
    h.numbered |=
        text::is_numeric(text::first_char(ws.front())) || text::is_numeric(text::chars_of(ws.back()).back());
    h.texts.insert(g.text);
    if (h.pages.empty() || k.first < h.first) {
      h.first = k.first;
      h.first_lines = g.indices;
      h.first_removed =
          std::all_of(idx.begin(), idx.end(), [&](std::size_t i) { return removal.contains(i); });
    }
    h.pages.insert(k.first);
  }
  for (const auto& [key, h] : headers) {
    if (h.numbered && h.texts.size() > 1) continue;
    if (h.first_removed && h.pages.size() >= min_pages && 2 * h.pages.size() > page_count)
      for (std::size_t i : h.first_lines) removal.erase(i);
  }
  if (removal.empty()) return lines;
  std::vector<TextLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!removal.contains(i)) out.push_back(std::move(lines[i]));
  }
  return out;
}

std::optional<std::vector<std::size_t>> detect_edge_furniture(const std::vector<TextLine>& lines,
                                                              const std::vector<std::string>& texts,
                                                              float thr, float body,
                                                              const std::vector<std::size_t>& order) {
  const std::size_t n = order.size();
  auto gap = [&](std::size_t a, std::size_t b) { return std::fabs(lines[order[a]].y - lines[order[b]].y); };
  std::size_t k = 1;
  if (n >= 2 && gap(0, 1) < thr) {
    k = 2;
    if (n >= 3 && gap(1, 2) < thr) k = 3;
  }
  if (k >= 3 || k >= n) return std::nullopt;
  if (gap(k - 1, k) < thr) return std::nullopt;
  std::string joined;
  for (std::size_t i = 0; i < k; ++i) {
    if (!joined.empty()) joined += ' ';
    joined += texts[order[i]];
  }
  const std::string t(text::trim(joined));
  if (t.empty() || text::char_count(t) > 90) return std::nullopt;
  std::size_t max_segments = 0;
  float max_font = 0;
  std::vector<float> fonts;
  for (std::size_t i = 0; i < k; ++i) {
    const TextLine& l = lines[order[i]];
    std::vector<std::pair<float, float>> ext;
    float m = 0;
    for (const auto& it : l.items) {
      ext.emplace_back(it.x, it.x + it.width);
      m = text::fmax_nan(m, it.font_size);
    }
    std::stable_sort(ext.begin(), ext.end(),
                     [](const auto& a, const auto& b) { return text::total_lt(a.first, b.first); });
    const float seg_gap = 2.0f * std::max(m, 6.0f);
    std::size_t segs = 0;
    float right = -std::numeric_limits<float>::infinity();
    for (const auto& [x0, x1] : ext) {
      if (segs == 0 || x0 > right + seg_gap) ++segs;
      right = text::fmax_nan(right, x1);
    }
    if (segs > 2) return std::nullopt;
    max_segments = std::max(max_segments, segs);
    fonts.push_back(m);
    max_font = std::max(max_font, m);
  }
  std::vector<std::size_t> block(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
  if (!text::has_alpha(t)) {
    if (max_segments <= 1 && text::char_count(t) <= 20 && !(max_font > body * 1.2f)) return block;
    return std::nullopt;
  }
  if (max_font >= body * 0.98f) return std::nullopt;
  if (is_structural_line(t) || text::is_numeric(text::first_char(t)) || starts_with_paren_marker(t))
    return std::nullopt;
  const char32_t c0 = text::first_char(t);
  if (c0 == '*' || c0 == 0xA7 || c0 == 0xB6 || c0 == 0x2020 || c0 == 0x2021) return std::nullopt;
  const auto ws = text::words(t);
  if (!ws.empty() && is_single_lowercase_letter(ws[0])) return std::nullopt;
  return block;
}

// An edge line set in the monospace face and size of the document's
// listings is a listing's line (a one-line command at a column's head, or
// a listing running on over a column or page break). A running head is set
// apart from them.
bool listing_line_at_edge(const std::vector<TextLine>& lines, const std::vector<std::size_t>& block) {
  const auto size_of = [](const TextLine& l) {
    float s = 0;
    for (const auto& it : l.items) s = text::fmax_nan(s, it.font_size);
    return s;
  };
  float size = 0;
  for (std::size_t i : block) {
    if (!monospace_line(lines[i])) return false;
    size = text::fmax_nan(size, size_of(lines[i]));
  }
  if (!(size > 0)) return false;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (std::find(block.begin(), block.end(), j) != block.end()) continue;
    if (monospace_line(lines[j]) && std::fabs(size_of(lines[j]) - size) <= 0.5f) return true;
  }
  return false;
}

std::vector<TextLine> strip_small_document(std::vector<TextLine> lines) {
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(line_text(l, false, false, false));
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < lines.size(); ++i) pages[lines[i].page].push_back(i);
  std::set<std::size_t> removal;
  for (auto& [p, idx] : pages) {
    std::stable_sort(idx.begin(), idx.end(),
                     [&](std::size_t a, std::size_t b) { return text::total_gt(lines[a].y, lines[b].y); });
    if (idx.size() < 9) continue;
    std::vector<std::pair<float, std::size_t>> sizes;
    std::size_t total = 0;
    // A code listing's font is no measure of the prose around it, unless
    // the page has nothing else.
    for (bool skip_code : {true, false}) {
      for (std::size_t i : idx) {
        for (const auto& it : lines[i].items) {
          if (skip_code && is_monospace_font(it.font)) continue;
          const std::size_t c = text::char_count(it.text);
          sizes.emplace_back(it.font_size, c);
          total += c;
        }
      }
      if (total > 0) break;
      sizes.clear();
    }
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return text::total_lt(a.first, b.first); });
    float body = 12.0f;
    std::size_t run = 0;
    for (const auto& [s, c] : sizes) {
      run += c;
      if (2 * run >= total) {
        body = s;
        break;
      }
    }
    std::vector<float> gaps;
    for (std::size_t i = 1; i < idx.size(); ++i) {
      const float g = lines[idx[i - 1]].y - lines[idx[i]].y;
      if (g > 1.0f) gaps.push_back(g);
    }
    float thr = 21.6f;
    if (!gaps.empty()) {
      std::stable_sort(gaps.begin(), gaps.end(), text::total_lt);
      thr = 1.8f * gaps[gaps.size() / 2];
    }
    // A sentence of six words or more at the edge that no other page
    // repeats (an invoice's registered office) is the document's own text.
    const auto own_text = [&](const std::vector<std::size_t>& block) {
      std::string t;
      for (std::size_t i : block) t += texts[i] + ' ';
      if (text::word_count(t) < 6) return false;
      // A running head that names its page. One naming this very page
      // ("…, page 1" on the first) shows no folio of a longer work: with no
      // other page to repeat it, it is the page's own line (a stamp's).
      const auto ws = text::words(t);
      for (std::size_t k = 0; k < ws.size(); ++k) {
        if (text::ascii_lower(ws[k]) != "page") continue;
        const bool this_page = k + 1 < ws.size() && ws[k + 1] == std::to_string(p);
        if (!this_page) return false;
      }
      const std::string key = furniture_key(t);
      for (std::size_t j = 0; j < lines.size(); ++j) {
        if (lines[j].page != p && furniture_key(texts[j]) == key) return false;
      }
      return true;
    };
    // Figures with no words that hold more numbers than a folio ("3",
    // "3 / 10") do (a print date and time) and that no other page repeats
    // are the page's own: nothing shows them to be furniture.
    const auto own_figures = [&](const std::vector<std::size_t>& block) {
      std::string t;
      for (std::size_t i : block) t += texts[i] + ' ';
      if (text::has_alpha(t)) return false;
      std::size_t numbers = 0;
      bool in_number = false;
      for (const char c : t) {
        const bool digit = c >= '0' && c <= '9';
        numbers += digit && !in_number;
        in_number = digit;
      }
      if (numbers <= 2) return false;
      const auto repeated = [&](std::size_t i) {
        for (std::size_t j = 0; j < lines.size(); ++j) {
          if (lines[j].page != p && text::trim(texts[j]) == text::trim(texts[i])) return true;
        }
        return false;
      };
      return !std::all_of(block.begin(), block.end(), repeated);
    };
    const auto furniture = [&](const std::vector<std::size_t>& block) {
      return !own_text(block) && !own_figures(block);
    };
    if (auto top = detect_edge_furniture(lines, texts, thr, body, idx);
        top && furniture(*top) && !listing_line_at_edge(lines, *top))
      removal.insert(top->begin(), top->end());
    std::vector<std::size_t> rev(idx.rbegin(), idx.rend());
    if (auto bottom = detect_edge_furniture(lines, texts, thr, body, rev);
        bottom && furniture(*bottom) && !listing_line_at_edge(lines, *bottom))
      removal.insert(bottom->begin(), bottom->end());
  }
  if (removal.empty()) return lines;
  std::vector<TextLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!removal.contains(i)) out.push_back(std::move(lines[i]));
  }
  return out;
}

}  // namespace

std::optional<std::uint32_t> is_roman_numeral(std::string_view word) {
  const std::string w = text::ascii_lower(text::trim(word));
  if (w.empty() || w.size() > 8) return std::nullopt;
  auto val = [](char c) {
    switch (c) {
      case 'i':
        return 1;
      case 'v':
        return 5;
      case 'x':
        return 10;
      case 'l':
        return 50;
      case 'c':
        return 100;
      default:
        return 0;
    }
  };
  int total = 0, largest = 0;
  for (auto it = w.rbegin(); it != w.rend(); ++it) {
    const int v = val(*it);
    if (v == 0) return std::nullopt;
    if (v < largest) {
      total -= v;
    } else {
      total += v;
      largest = v;
    }
  }
  if (total < 1) return std::nullopt;
  static constexpr std::pair<int, std::string_view> kPairs[] = {
      {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
  std::string back;
  int rest = total;
  for (const auto& [v, s] : kPairs) {
    while (rest >= v) {
      back += s;
      rest -= v;
    }
  }
  if (back != w) return std::nullopt;
  return static_cast<std::uint32_t>(total);
}

namespace {

// A line's largest font size (1 at least) and its horizontal span.
float line_size_of(const TextLine& line) {
  float size = 1.0f;
  for (const auto& it : line.items) {
    if (std::isfinite(it.font_size)) size = std::max(size, it.font_size);
  }
  return size;
}

std::pair<float, float> line_span(const TextLine& line) {
  float left = std::numeric_limits<float>::infinity(), right = -left;
  for (const auto& it : line.items) {
    left = text::fmin_nan(left, it.x);
    right = text::fmax_nan(right, it.x + it.width);
  }
  return {left, right};
}

}  // namespace

std::vector<TextLine> drop_edge_page_numbers(std::vector<TextLine> lines, const PageBlocks& tables) {
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;  // lines with text
  std::vector<bool> number(lines.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = plain_text(lines[i]);
    if (t.empty() || !std::isfinite(lines[i].y)) continue;
    number[i] = is_page_number_line(t);
    any |= number[i];
    by_page[lines[i].page].push_back(i);
  }
  if (!any) return lines;
  std::vector<bool> drop(lines.size(), false);
  any = false;
  for (const auto& [page, indices] : by_page) {
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (std::size_t i : indices) {
      low = std::min(low, lines[i].y);
      high = std::max(high, lines[i].y);
    }
    for (std::size_t k : indices) {
      if (!number[k] || !(lines[k].y <= low + 0.5f || lines[k].y >= high - 0.5f)) continue;
      // Alone on its row and set apart from the rows beside it: a number
      // that ends a paragraph at the foot stands close below it, and a
      // code line's number beside its line.
      const float size = line_size_of(lines[k]);
      const auto [left, right] = line_span(lines[k]);
      bool apart = true;
      float nearest = std::numeric_limits<float>::infinity();
      std::optional<std::size_t> next_row;  // the nearest line of another row
      for (std::size_t i : indices) {
        if (i == k) continue;
        const float dy = std::fabs(lines[i].y - lines[k].y);
        const float near = std::max(size, line_size_of(lines[i]));
        if (dy >= 3.0f) {
          apart &= dy > 1.6f * near;
          if (dy < nearest) {
            nearest = dy;
            next_row = i;
          }
        } else {
          const auto [l, r] = line_span(lines[i]);
          apart &= std::max(l - right, left - r) > 6.0f * near;
        }
      }
      // A chart's axis: the next row's line is a number under this one.
      if (next_row && number[*next_row]) {
        const auto [l, r] = line_span(lines[*next_row]);
        apart &= !(std::fabs(l - left) < 2 * size || std::fabs(r - right) < 2 * size);
      }
      // A row of a table beside it (the table's rows left the lines).
      if (const auto t = tables.find(page); t != tables.end()) {
        for (const auto& b : t->second) {
          const float top = b.y, bottom = b.bottom.value_or(b.y);
          apart &= !(lines[k].y > bottom - 1.6f * size - 3.0f && lines[k].y < top + 1.6f * size + 3.0f);
        }
      }
      if (apart) drop[k] = any = true;
    }
  }
  if (!any) return lines;
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!drop[i]) out.push_back(std::move(lines[i]));
  }
  return out;
}

std::vector<TextLine> remove_page_furniture(std::vector<TextLine> lines, std::uint32_t page_count) {
  if (lines.empty()) return lines;
  return page_count >= 3 ? strip_repeated(std::move(lines), page_count)
                         : strip_small_document(std::move(lines));
}

}  // namespace pagesift::markdown
