// Line rewrites before classification: drop caps back into their words,
// wrapped headings and bold lines joined, short bold runs merged.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "base/utf8.h"
#include "layout/text_util.h"
#include "lib/shared_text.h"
#include "markdown/internal.h"
#include "markdown/line_text.h"
#include "markdown/tolerances.h"

namespace pagesift::markdown {
namespace {

bool starts_lower(std::string_view t) {
  const char32_t c = text::first_char(t);
  return c != 0 && text::is_lower(c);
}

std::optional<unsigned> role_level(const structure_tree::StructRole& r) {
  if (r.other) return std::nullopt;
  if (r.name == "H" || r.name == "H1") return 1;
  if (r.name.size() == 2 && r.name[0] == 'H' && r.name[1] >= '2' && r.name[1] <= '6')
    return static_cast<unsigned>(r.name[1] - '0');
  return std::nullopt;
}

bool bold_majority(const TextLine& line) {
  std::size_t all = 0, bold = 0;
  for (const auto& it : line.items) {
    const std::size_t n = text::char_count(text::trim(it.text));
    all += n;
    if (it.bold) bold += n;
  }
  if (line.items.empty() || all == 0) return false;
  return all - 1 < 2 * bold;
}

std::optional<unsigned> level_from_sizes(float s, float b, const std::vector<float>& H, bool majority) {
  const float r = s / b;
  const std::size_t n = H.size();
  auto match = [&]() -> std::optional<unsigned> {
    for (std::size_t k = 0; k < n; ++k) {
      if (std::fabs(s - H[k]) < 0.5f) return static_cast<unsigned>(k + 1);
    }
    return std::nullopt;
  };
  if (n > 0 && r >= 1.05f && r < 1.2f && majority) return match();
  if (!(r >= 1.2f)) return std::nullopt;
  if (n > 0) {
    if (auto k = match()) return k;
    if (r >= 1.5f) return static_cast<unsigned>(std::min<std::size_t>(n + 1, 4));
    return std::nullopt;
  }
  if (r >= 2.0f) return 1;
  if (r >= 1.5f) return 2;
  if (r >= 1.25f) return 3;
  return 4;
}

}  // namespace

std::optional<unsigned> heading_level_for_line(const TextLine& line, const std::vector<float>& H,
                                               const McidRoles* roles, float b) {
  if (roles) {
    const auto page = roles->find(line.page);
    if (page != roles->end()) {
      for (const auto& it : line.items) {
        const auto id = text::item_mcid(it);
        if (!id) continue;
        const auto r = page->second.find(*id);
        if (r == page->second.end()) continue;
        if (auto lvl = role_level(r->second)) return lvl;
      }
    }
  }
  const float s = line.items.empty() ? b : line.items.front().font_size;
  return level_from_sizes(s, b, H, bold_majority(line));
}

namespace {

// The highest of the lines already written above the cap's baseline on its
// page, within the letter's height, in type under half the letter's size,
// whose first item `starts_beside` takes.
template <typename StartsBeside>
std::optional<std::size_t> highest_beside(const TextLine& q, const TextItem& cap,
                                          const std::vector<TextLine>& out, StartsBeside starts_beside) {
  std::optional<std::size_t> best;
  for (std::size_t k = out.size(), seen = 0; k-- > 0 && seen < 40; ++seen) {
    const TextLine& l = out[k];
    if (l.page != q.page) break;
    if (l.items.empty() || !(l.y > q.y + 0.5f) || !(l.y <= q.y + cap.font_size)) continue;
    const TextItem& first = l.items.front();
    if (!starts_beside(first) || !(first.font_size <= 0.5f * cap.font_size)) continue;
    if (!best || l.y > out[*best].y) best = k;
  }
  return best;
}

// A drop cap that the line grouping set on the line its baseline shares
// (the paragraph's second or third line, beside the letter): the letter
// and the paragraph's first line, the highest of the lines indented beside
// it above that baseline. Nothing when the line does not start so.
std::optional<std::size_t> glued_cap_target(const TextLine& q, const std::vector<TextLine>& out, float b) {
  if (q.items.size() < 2) return std::nullopt;
  const TextItem& cap = q.items[0];
  const TextItem& next = q.items[1];
  const auto letter = text::trim(cap.text);
  // A cap over two lines is barely 2.4 times the body size; the lines
  // indented beside it above are the surer sign.
  if (text::char_count(letter) != 1 || !text::is_upper(text::first_char(letter)) ||
      !(cap.font_size >= 2.0f * b) || !(next.font_size <= 0.5f * cap.font_size) ||
      !(next.x >= cap.x + 0.5f * cap.width))
    return std::nullopt;
  // Lines beside a slanted letter (a "V") start the nearer to it the wider
  // it is there.
  const float indent = next.x, tolerance = std::max(2.0f, 0.3f * next.font_size);
  const float nearer = std::max(tolerance, 0.15f * cap.width);
  return highest_beside(q, cap, out, [&](const TextItem& first) {
    return first.x >= indent - nearer && first.x <= indent + tolerance;
  });
}

// A drop cap on a line of its own, its baseline between the lines beside
// it (a browser's floated first letter): the highest line above that
// baseline, within the letter's height, that starts just right of it.
std::optional<std::size_t> beside_cap_target(const TextLine& q, const std::vector<TextLine>& out,
                                             const std::vector<std::string>& texts) {
  const TextItem& cap = q.items.front();
  const auto best = highest_beside(q, cap, out, [&](const TextItem& first) {
    return first.x >= cap.x + 0.5f * cap.width && first.x <= cap.x + cap.width + 1.5f * first.font_size;
  });
  if (best && starts_lower(texts[*best])) return best;
  return std::nullopt;
}

}  // namespace

std::vector<TextLine> merge_drop_caps(std::vector<TextLine> lines, float b, std::vector<CapLine>* cap_lines) {
  std::vector<TextLine> out;
  std::vector<std::string> texts;
  for (auto& q : lines) {
    std::string t = plain_text(q);
    const bool cap = !q.items.empty() && t.size() >= 1 && t.size() <= 2 &&
                     q.items.front().font_size >= 2.5f * b && text::is_upper(text::first_char(t));
    if (!cap) {
      // A drop cap is the first letter of its paragraph's first line, not
      // of the line whose baseline it shares.
      if (const auto target = glued_cap_target(q, out, b)) {
        const TextItem letter = q.items.front();
        q.items.erase(q.items.begin());
        TextItem& first = out[*target].items.front();
        const float gap = first.x - (letter.x + letter.width);
        // A cap is set off by some padding; a word's gap is wider.
        first.text = std::string(text::trim(letter.text)) + (gap > 0.5f * first.font_size ? " " : "") +
                     std::string(text::trim_start(first.text));
        if (letter.script_mark) first.script_mark = true;
        texts[*target] = plain_text(out[*target]);
        if (cap_lines) cap_lines->push_back({out[*target].page, out[*target].y, first.x});
        t = plain_text(q);
      }
      texts.push_back(std::move(t));
      out.push_back(std::move(q));
      continue;
    }
    // The line beside the letter, where one is; else the page's first
    // paragraph that reads as if its initial were missing.
    std::optional<std::size_t> target;
    if (q.items.front().width > 0 && std::isfinite(q.items.front().x))
      target = beside_cap_target(q, out, texts);
    if (!target && !out.empty() && out[0].page == q.page && starts_lower(texts[0])) target = 0;
    for (std::size_t i = 1; !target && i < out.size(); ++i) {
      if (out[i].page == q.page && starts_lower(texts[i]) && !texts[i - 1].empty() &&
          !starts_lower(texts[i - 1]))
        target = i;
    }
    if (!target || out[*target].items.empty()) continue;
    TextItem& first = out[*target].items.front();
    first.text = t + std::string(text::trim(first.text));
    // The extraction's first style flag travels with the letter.
    if (std::any_of(q.items.begin(), q.items.end(), [](const TextItem& it) { return it.script_mark; }))
      first.script_mark = true;
    texts[*target] = plain_text(out[*target]);
    if (cap_lines) cap_lines->push_back({out[*target].page, out[*target].y, first.x});
  }
  return out;
}

std::vector<TextLine> join_continuation_lines(std::vector<TextLine> lines, const std::vector<float>& H,
                                              const McidRoles* roles, float b) {
  std::vector<TextLine> out;
  // Text and level of the last output line, measured again only when it grows.
  std::string pt;
  std::optional<unsigned> lp;
  // Baseline of the last line joined into it: a title wrapped over three
  // lines is as far from its third line as the second is from the first.
  float last_y = 0;
  // Left and right edge of that line.
  float last_left = 0, last_right = 0;
  const auto edges_of = [](const TextLine& l) {
    return l.items.empty() ? std::pair{0.0f, 0.0f} : std::pair{l.items.front().x, right_edge(l)};
  };
  // Four or more bold lines set close together are a bold paragraph (an
  // abstract), not a wrapped bold heading; joining part of them would cut
  // the paragraph where the join stops.
  const auto all_bold = [](const TextLine& l) {
    return !l.items.empty() &&
           std::all_of(l.items.begin(), l.items.end(), [](const TextItem& i) { return i.bold; });
  };
  std::vector<bool> in_bold_paragraph(lines.size(), false);
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    if (all_bold(lines[i])) {
      while (j < lines.size() && all_bold(lines[j]) && lines[j].page == lines[j - 1].page &&
             lines[j - 1].y - lines[j].y > 0 &&
             lines[j - 1].y - lines[j].y < 1.6f * lines[j].items.front().font_size)
        ++j;
      if (j - i >= 4)
        std::fill(in_bold_paragraph.begin() + static_cast<std::ptrdiff_t>(i),
                  in_bold_paragraph.begin() + static_cast<std::ptrdiff_t>(j), true);
    }
    i = j;
  }
  std::size_t index = 0;
  for (auto& c : lines) {
    const bool bold_paragraph = in_bold_paragraph[index++];
    std::string ct = plain_text(c);
    const auto lc = heading_level_for_line(c, H, roles, b);
    if (out.empty()) {
      last_y = c.y;
      std::tie(last_left, last_right) = edges_of(c);
      out.push_back(std::move(c));
      pt = std::move(ct);
      lp = lc;
      continue;
    }
    TextLine& p = out.back();
    const float dy = last_y - c.y;
    const float z = c.items.empty() ? b : c.items.front().font_size;
    const std::size_t w = text::word_count(pt) + text::word_count(ct);
    bool join = lp && lc && *lp == *lc && p.page == c.page && dy > 0 && dy < 2 * z && w < 21;
    // Bold code (highlighted keywords) is not a wrapped bold line.
    if (!join && !lp && !lc && !bold_paragraph && p.page == c.page && !p.items.empty() &&
        !monospace_line(p) && !monospace_line(c)) {
      const bool all_bold =
          std::all_of(p.items.begin(), p.items.end(), [](const TextItem& i) { return i.bold; }) &&
          std::all_of(c.items.begin(), c.items.end(), [](const TextItem& i) { return i.bold; });
      const bool ends = !pt.empty() && (pt.back() == ':' || pt.back() == ';' || pt.back() == '!' ||
                                        pt.back() == '.' || pt.back() == '?');
      join = all_bold && dy > 0 && dy < 1.6f * z && !ct.empty() && starts_lower(ct) && !ends && w < 21;
    }
    if (join && !c.items.empty()) {
      TextItem first = c.items.front();
      // A title wrapped inside Chinese or Japanese text has no word gap at
      // its wrap: its line runs on as far as the next, or further, and the
      // next starts under it or is centred on it (lines set right, as names
      // are, break where the author broke them). A line of a few characters
      // shows no measure: lines of one short length stacked (forms of a few
      // characters shown one under another) keep their spaces.
      const std::string_view head = text::trim(first.text);
      const auto [left, right] = edges_of(c);
      const bool aligned =
          left <= last_left + tolerance::kMeasureShared * z ||
          std::fabs((left + right) - (last_left + last_right)) <= tolerance::kMeasureShared * z;
      const bool wrap = aligned && unspaced_seam(pt, head) &&
                        last_right >= right - tolerance::kWrapReach * z &&
                        last_right - last_left >= tolerance::kMeasureLeast * z;
      first.text = (wrap ? "" : " ") + std::string(head);
      last_left = left;
      last_right = right;
      p.items.push_back(std::move(first));
      for (std::size_t i = 1; i < c.items.size(); ++i) p.items.push_back(std::move(c.items[i]));
      pt = plain_text(p);
      lp = heading_level_for_line(p, H, roles, b);
      last_y = c.y;
    } else if (!join) {
      last_y = c.y;
      std::tie(last_left, last_right) = edges_of(c);
      out.push_back(std::move(c));
      pt = std::move(ct);
      lp = lc;
    }
  }
  return out;
}

bool is_numbered_subheading(std::string_view raw) {
  const auto t = text::trim(raw);
  std::size_t i = 0, groups = 0;
  while (true) {
    std::size_t d = 0;
    while (i + d < t.size() && t[i + d] >= '0' && t[i + d] <= '9') ++d;
    if (d == 0 || d > 3) {
      if (groups >= 2) break;
      return false;
    }
    i += d;
    ++groups;
    if (i < t.size() && t[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  if (groups < 2) return false;
  const auto rest = t.substr(i);
  const auto after = text::trim_start(rest);
  if (after.size() == rest.size() || after.empty()) return false;
  const char32_t c = text::first_char(after);
  return (c < 0x80 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) || (c > 0xA9 && text::is_alpha(c));
}

namespace {

// Bold code is code, not a heading or text to run together.
bool bold_body_line(const TextLine& l, float b) { return bold_body_size_line(l, b) && !monospace_line(l); }

// A bold line that starts with a dash names an option: it starts a tagged
// paragraph, it does not go on a bold line above.
bool starts_with_dash(const TextLine& l) {
  const char32_t c =
      text::first_char(text::trim(l.items.empty() ? std::string_view() : l.items.front().text));
  return c == '-' || c == 0x2212;
}

// The section number a line opens with ("1.3" of "1.3 Develop"), or none.
std::string_view opening_section_number(std::string_view t) {
  t = text::trim(t);
  const std::size_t n = t.find_first_not_of("0123456789.");
  if (n == 0 || n == std::string_view::npos || t[n] != ' ' || t.front() == '.') return {};
  return t.substr(0, t[n - 1] == '.' ? n - 1 : n);
}

// Two headings in a row whose numbers go on one from the other ("1.2
// Usage" over "1.3 Develop", an empty section) are two headings, not one
// title wrapped.
bool numbered_in_turn(std::string_view above, std::string_view below) {
  const std::string_view a = opening_section_number(above), b = opening_section_number(below);
  return b.find('.') != std::string_view::npos && !a.empty() && continues_section_number(a, b);
}

std::size_t run_end(const std::vector<TextLine>& lines, std::size_t i, float b, float T) {
  std::size_t j = i + 1;
  while (j < lines.size() && bold_body_line(lines[j], b) && lines[j].page == lines[j - 1].page &&
         !starts_with_dash(lines[j])) {
    const float dy = lines[j - 1].y - lines[j].y;
    const float dx = std::fabs(lines[j - 1].items.front().x - lines[j].items.front().x);
    if (!(dy > 0 && dy <= T && dx <= 40)) break;
    // A wrapped line keeps its size: a bold line in another size under a
    // heading (a man page's example command) is text of its own.
    if (!(std::fabs(lines[j - 1].items.front().font_size - lines[j].items.front().font_size) < 0.5f)) break;
    if (numbered_in_turn(plain_text(lines[j - 1]), plain_text(lines[j]))) break;
    ++j;
  }
  return j;
}

std::pair<float, float> extent(const std::vector<TextLine>& lines, std::size_t a, std::size_t e) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (std::size_t i = a; i < e; ++i) {
    for (const auto& it : lines[i].items) {
      lo = text::fmin_nan(lo, it.x);
      hi = text::fmax_nan(hi, it.x + it.width);
    }
  }
  return {lo, hi};
}

}  // namespace

bool merge_step_disabled() {
  const char* v = std::getenv("PAGESIFT_NO_MERGE");
  return v != nullptr && ostrel::base::is_valid_utf8(v);
}

std::vector<TextLine> merge_bold_runs(std::vector<TextLine> lines, float body, float threshold) {
  // Lines by page, so the neighbour test looks at one page only.
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < lines.size(); ++i) by_page[lines[i].page].push_back(i);
  // Measured before any line is moved to the output.
  std::vector<std::pair<float, float>> extents(lines.size());
  std::vector<bool> has_items(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    extents[i] = extent(lines, i, i + 1);
    has_items[i] = !lines[i].items.empty();
  }
  std::vector<TextLine> out;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (!bold_body_line(lines[i], body)) {
      out.push_back(std::move(lines[i]));
      ++i;
      continue;
    }
    const std::size_t e = run_end(lines, i, body, threshold);
    const std::size_t n = e - i;
    std::size_t words = 0;
    for (std::size_t k = i; k < e; ++k) words += text::word_count(plain_text(lines[k]));
    bool merge = n >= 2 && n <= 3 && words <= 15;
    if (merge) {
      const auto E = extent(lines, i, e);
      bool above = false, below = false;
      for (std::size_t k : by_page[lines[i].page]) {
        if (!has_items[k]) continue;
        const auto& X = extents[k];
        const bool overlaps = E.second > X.first && E.first < X.second;
        if (!overlaps) continue;
        if (lines[k].y > lines[i].y && lines[k].y - lines[i].y <= threshold) above = true;
        if (lines[k].y < lines[e - 1].y && lines[e - 1].y - lines[k].y <= threshold) below = true;
      }
      const bool numbered = is_numbered_subheading(plain_text(lines[i]));
      merge = above ? numbered : (!below || numbered);
    }
    if (merge) {
      TextLine m;
      m.y = lines[i].y;
      m.page = lines[i].page;
      m.join_reference = lines[i].join_reference;
      for (std::size_t k = i; k < e; ++k)
        for (auto& it : lines[k].items) m.items.push_back(std::move(it));
      out.push_back(std::move(m));
    } else {
      for (std::size_t k = i; k < e; ++k) out.push_back(std::move(lines[k]));
    }
    i = e;
  }
  return out;
}

}  // namespace pagesift::markdown
