// Headings that font size misses: numbered sections set at body size whose
// numbers form a hierarchy, and short labels in a column of their own.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "layout/text_util.h"
#include "markdown/internal.h"

namespace pagesift::markdown {
namespace {

// Picks out headings from font, column, weight and numbering, and repairs section numbers that run
// into their titles. assign_headings first measures the body font and body column, then turns
// eligible lines into Candidate records and groups them by font, column bucket and boldness. A
// group's members are accepted by two routes: numbers that nest inside each other, or a set of
// small labels away from the body column. Candidates and groups stay in line order, which the
// distance tests rely on. Separately, spaced_section_number works on one heading's text and asks
// continues_section_number whether its number follows the previous one.
struct Candidate {
  std::string font;
  std::int32_t column = 0;
  bool bold = false;
  std::size_t depth = 0;
  bool roman = false;
  std::optional<std::vector<std::uint32_t>> numbering;
  std::size_t line = 0;
  float size = 0;
};

// Columns are compared in steps of 24 units, so small differences in indent usually share a
// bucket.
std::int32_t x_bucket(float x) { return text::round_key(x / 24.0f); }
std::size_t chars(std::string_view s) { return text::char_count(text::trim(s)); }

std::optional<std::vector<std::uint32_t>> digit_numbering(std::string_view stem) {
  std::vector<std::uint32_t> out;
  std::size_t start = 0;
  // Runs one past the end so that the last part is flushed like the others: "1.2.10" gives {1, 2,
  // 10}.
  for (std::size_t i = 0; i <= stem.size(); ++i) {
    if (i == stem.size() || stem[i] == '.') {
      const auto part = stem.substr(start, i - start);
      // One to three digits per part keeps stoul from throwing or overflowing. An empty part, as
      // in "1..2", rejects the whole stem.
      if (part.empty() || part.size() > 3 || !text::all_ascii_digits(part)) return std::nullopt;
      out.push_back(static_cast<std::uint32_t>(std::stoul(std::string(part))));
      start = i + 1;
    }
  }
  return out;
}

bool has_section_reference(std::string_view w) {
  std::size_t a = w.find_first_of(".0123456789");
  if (a == std::string_view::npos) return false;
  std::size_t b = w.find_last_of(".0123456789");
  // Cuts off what surrounds the number, so "(3.2)" is judged as "3.2" and has two pieces, while
  // "v1" has one and fails.
  const auto part = w.substr(a, b - a + 1);
  std::size_t pieces = 1;
  for (char c : part) {
    if (c == '.') {
      ++pieces;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return pieces >= 2;
}

// The flag lets a font with a sum of zero still be chosen; only an empty map gives an empty name.
std::string dominant_font(const std::map<std::string, std::size_t>& sums) {
  std::string best;
  std::size_t n = 0;
  bool any = false;
  for (const auto& [f, s] : sums) {  // byte order: the first name wins a tie
    if (!any || s > n) {
      best = f;
      n = s;
      any = true;
    }
  }
  return best;
}

}  // namespace

// Keys of the result and of `excluded` are indices into `lines`. H[k] is the size of heading level
// k + 1, and `base` is the body size that other sizes are measured against.
std::map<std::size_t, unsigned> assign_headings(const std::vector<TextLine>& lines,
                                                const std::vector<float>& H, float base,
                                                const std::set<std::size_t>& excluded) {
  std::map<std::size_t, unsigned> out;
  std::map<std::string, std::size_t> body_sums;
  for (const auto& l : lines)
    for (const auto& it : l.items)
      if (!it.bold) body_sums[it.font] += chars(it.text);
  // Stays empty when no item is set in a regular weight; then no bold font can be taken for the
  // body's.
  const std::optional<std::string> body_font =
      body_sums.empty() ? std::nullopt : std::optional(dominant_font(body_sums));
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& l : lines) texts.push_back(plain_text(l));
  std::map<std::int32_t, std::size_t> columns;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.items.empty()) continue;
    std::size_t all = 0, bold = 0;
    for (const auto& it : l.items) {
      all += chars(it.text);
      if (it.bold) bold += chars(it.text);
    }
    // Lines at least half bold don't vote for the body column, so headings can't pull it towards
    // themselves. With 10 characters, 5 bold ones already keep a line out.
    if (2 * bold < all || all == 0) columns[x_bucket(l.items.front().x)] += chars(texts[i]);
  }
  std::optional<std::int32_t> body_column;
  {
    std::size_t n = 0;
    for (const auto& [b, c] : columns) {
      // The strict comparison gives a tie to the leftmost bucket, as the map runs in ascending
      // order.
      if (!body_column || c > n) {
        body_column = b;
        n = c;
      }
    }
  }
  std::vector<Candidate> cands;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (excluded.contains(i) || l.items.empty() || holds_field(l)) continue;
    const auto s = weighted_size_mode(l.items);
    // With a base of 10, anything below 7.2 is too small to be considered.
    if (!s || *s < 0.72f * base) continue;
    const std::string& t = texts[i];
    // Longer lines are never headings (the test below); they are not split
    // into words, as one line may hold a whole page of text.
    if (text::char_count(t) > 140) continue;
    const auto ws = text::words(t);
    if (ws.empty()) continue;
    Candidate c;
    const auto w1 = ws[0];
    // A number counts only with closing punctuation: "1.2. Scope" yields {1, 2}, but "1.2 Scope"
    // leaves `numbering` empty. Digits are tried before Roman numerals.
    if (w1.ends_with(')') || w1.ends_with('.') || w1.ends_with(':')) {
      std::string_view stem = w1;
      while (!stem.empty() && (stem.back() == ')' || stem.back() == '.' || stem.back() == ':'))
        stem.remove_suffix(1);
      if (!stem.empty()) {
        if (auto d = digit_numbering(stem)) {
          c.depth = d->size();
          c.numbering = std::move(d);
        } else if (auto r = roman_numeral_value(stem)) {
          c.numbering = std::vector<std::uint32_t>{*r};
          c.roman = true;
          c.depth = 1;
        }
      }
    }
    // A numbered line that mentions another section, such as "2. See 3.1", is taken as a reference
    // and dropped.
    if (c.numbering &&
        std::any_of(ws.begin() + 1, ws.end(), [](std::string_view w) { return has_section_reference(w); }))
      continue;
    std::map<std::string, std::size_t> fonts;
    std::size_t all = 0, bold = 0;
    for (const auto& it : l.items) {
      // Counting at least 1 per item gives fonts of blank items a weight too.
      fonts[it.font] += std::max<std::size_t>(chars(it.text), 1);
      all += chars(it.text);
      if (it.bold) bold += chars(it.text);
    }
    c.font = dominant_font(fonts);
    c.column = x_bucket(l.items.front().x);
    c.bold = all > 0 && 2 * bold >= all;
    const std::size_t n = text::char_count(t);
    const char32_t last = text::chars_of(t).back();
    // The list item test is applied to unnumbered lines only, because the numbering that marks a
    // heading can also look like a list marker.
    if (ws.size() > 12 || n < 4 || n > 140 || !text::has_alpha(t) || last == ';' || last == ',' ||
        last == '.' || starts_with_bullet(t) || is_caption(t) || ends_with_leader_page_number(t) ||
        looks_like_formula_text(t) || (!c.numbering && is_list_item(t)))
      continue;
    // A line with neither number nor bold must have capitals on at least half of its words that
    // contain letters. "Terms of Use" passes with 2 of 3; "Terms of use" fails with 1 of 3.
    if (!c.numbering && !c.bold) {
      std::size_t L = 0, U = 0;
      for (auto w : ws) {
        for (char32_t ch : text::code_points(w)) {
          if (text::is_alpha(ch)) {
            ++L;
            U += text::is_upper(ch);
            break;
          }
        }
      }
      if (std::max<std::size_t>(L, 1) > 2 * U) continue;
    }
    c.line = i;
    c.size = *s;
    cands.push_back(std::move(c));
  }
  // Lines by page, so the label test looks at the member's page only.
  std::map<std::uint32_t, std::vector<std::size_t>> by_page;
  for (std::size_t i = 0; i < lines.size(); ++i) by_page[lines[i].page].push_back(i);
  std::size_t E = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) E += !lines[i].items.empty() && !excluded.contains(i);
  // When over a fifth of the eligible lines are candidates, the style tests tell little, so the
  // label route is closed to every group.
  const bool too_many = 100 * cands.size() > 20 * E;
  std::map<std::tuple<std::string, std::int32_t, bool>, std::vector<const Candidate*>> groups;
  // The groups point into `cands`, which must not grow or be reordered from here on.
  for (const auto& c : cands) groups[{c.font, c.column, c.bold}].push_back(&c);
  // A style used by many lines is more likely text than headings: 100 eligible lines allow groups
  // of 20, and 15 lines still allow 4.
  const std::size_t max_group = std::max<std::size_t>(4, E / 5);
  const std::size_t n = H.size();
  for (const auto& [style, G] : groups) {
    if (G.size() < 2 || G.size() > max_group) continue;
    const Candidate& g0 = *G.front();
    // Strictness blocks only the label route; nested numbers are accepted regardless.
    const bool strict = !g0.bold || too_many || (body_font && g0.font == *body_font);
    std::set<std::size_t> hier;
    std::vector<const Candidate*> numbered;
    for (const auto* m : G) {
      if (!m->numbering) continue;
      const bool other_bold = m->bold && (!body_font || m->font != *body_font);
      // A number alone isn't enough: the line must also be 5% larger than the base, or bold in a
      // font other than the body's.
      if (m->size >= 1.05f * base || other_bold) numbered.push_back(m);
    }
    for (std::size_t a = 0; a < numbered.size(); ++a) {
      for (std::size_t b = a + 1; b < numbered.size(); ++b) {
        const auto& x = *numbered[a];
        const auto& y = *numbered[b];
        // Only numbers of different depth can be parent and descendant. Roman numerals all have
        // depth 1, so they never pair here.
        if (x.roman != y.roman || x.depth == y.depth) continue;
        const auto& s = x.numbering->size() < y.numbering->size() ? *x.numbering : *y.numbering;
        const auto& l = x.numbering->size() < y.numbering->size() ? *y.numbering : *x.numbering;
        // The shorter number must be a prefix of the longer: {2} matches {2, 1} but not {3, 1}.
        if (!std::equal(s.begin(), s.end(), l.begin())) continue;
        if (lines[x.line].page == lines[y.line].page && y.line - x.line < 3) continue;
        hier.insert(x.line);
        hier.insert(y.line);
      }
    }
    float lo = G.front()->size, hi = lo;
    std::set<std::string> distinct;
    for (const auto* m : G) {
      lo = std::min(lo, m->size);
      hi = std::max(hi, m->size);
      distinct.insert(text::to_lower(texts[m->line]));
    }
    const float spread = hi - lo;
    // Groups with varied sizes skip the checks below. Groups of nearly one size must have at least
    // two different texts and pass them; one text repeated at one size, like a running header,
    // stays ineligible.
    bool not_eligible = strict || spread < 0.4f;
    if (spread < 0.4f && distinct.size() >= 2) {
      bool failed = false;
      // A label ending in one of these words is probably the first part of a wrapped sentence. One
      // such member fails the whole group.
      static const std::set<std::string> kTail = {"a",  "an", "as",  "at",  "by",  "in",   "of",  "on",
                                                  "or", "to", "and", "for", "the", "from", "with"};
      for (const auto* m : G) {
        const std::string& t = texts[m->line];
        const auto ws = text::words(t);
        if (t.ends_with('-') || (!ws.empty() && kTail.contains(text::ascii_lower(ws.back())))) failed = true;
        if (ws.size() == 2 && text::char_count(ws[0]) == 1 && text::is_alpha(text::first_char(ws[0])) &&
            text::all_ascii_digits(ws[1]))
          failed = true;
        // Sorts a copy by x, so that gaps are measured between visual neighbours while the line
        // keeps its own order.
        auto items = lines[m->line].items;
        std::stable_sort(items.begin(), items.end(),
                         [](const TextItem& a, const TextItem& b) { return text::total_lt(a.x, b.x); });
        for (std::size_t k = 1; k < items.size(); ++k) {
          // A wide gap suggests table cells: an item at 50 with width 40 ends at 90, so a next
          // item at 114 fails the group.
          if (items[k].x - (items[k - 1].x + std::max(items[k - 1].width, 0.0f)) >= 24) failed = true;
        }
        const TextLine& ml = lines[m->line];
        for (std::size_t j : by_page[ml.page]) {
          if (failed) break;
          if (j == m->line || lines[j].items.empty()) continue;
          // Another line on about the same baseline but starting elsewhere means the label sits
          // beside other text, as in a table row.
          if (std::fabs(lines[j].y - ml.y) <= 2 &&
              std::fabs(lines[j].items.front().x - ml.items.front().x) >= 24)
            failed = true;
        }
      }
      not_eligible = strict || failed;
    }
    bool sidebar = false;
    // Four buckets put the labels roughly 96 units from the body column, on either side.
    if (!not_eligible && body_column && std::abs(g0.column - *body_column) >= 4) {
      bool same_page = true, spaced = true;
      for (std::size_t k = 0; k < G.size(); ++k) {
        same_page &= lines[G[k]->line].page == lines[g0.line].page;
        // Labels need other lines between them: indices 10 and 14 pass, 10 and 13 don't.
        if (k > 0 && !(G[k]->line >= G[k - 1]->line + 4)) spaced = false;
      }
      if (same_page && spaced) {
        // One member at 95% of the base size or more disqualifies the group.
        sidebar =
            std::none_of(G.begin(), G.end(), [&](const Candidate* m) { return m->size >= 0.95f * base; });
      }
    }
    for (const auto* m : G) {
      if (!sidebar && !hier.contains(m->line)) continue;
      unsigned level = 0;
      if (m->numbering) {
        // Depth gives the level directly, so "1.2.3." becomes level 3; Markdown has no level
        // beyond 6.
        level = static_cast<unsigned>(std::min<std::size_t>(m->depth, 6));
      } else {
        const float r = m->size / base;
        // One level below the known heading sizes, kept within 2 to 6: no sizes give 2, three give
        // 4, seven give 6.
        const unsigned lo_l =
            static_cast<unsigned>(std::min<std::size_t>(std::max<std::size_t>(n, 1), 5) + 1);
        const unsigned hi_l = static_cast<unsigned>(std::min<std::size_t>(n, 3) + 1);
        auto match = [&]() -> unsigned {
          for (std::size_t k = 0; k < n; ++k)
            if (std::fabs(m->size - H[k]) < 0.5f) return static_cast<unsigned>(k + 1);
          return 0;
        };
        if (n > 0 && r >= 1.05f && r < 1.2f && m->bold) {
          level = match();
        } else if (r < 1.2f) {
          // Unnumbered labels from the sidebar route end up here, since their size is under 0.95
          // of the base.
          level = lo_l;
        } else if (n == 0) {
          level = r >= 2.0f ? 1 : r >= 1.5f ? 2 : r >= 1.25f ? 3 : 4;
        } else {
          level = match();
          if (level == 0) level = r >= 1.5f ? hi_l : lo_l;
        }
      }
      if (level > 0) out[m->line] = level;
    }
  }
  return out;
}

// Whether `next` ("1.3.1.1") is the number a heading after the one
// numbered `previous` ("1.3.1") takes: its first subsection, its next
// sibling, or the next sibling of one of its parents.
bool continues_section_number(std::string_view previous, std::string_view next) {
  // Returns an empty list for malformed input such as "1..2" or a part of five digits. One
  // trailing point is accepted, so "1.3." reads as {1, 3}.
  auto parts = [](std::string_view s) {
    std::vector<unsigned> out;
    std::size_t i = 0;
    while (i < s.size()) {
      unsigned v = 0;
      std::size_t start = i;
      while (i < s.size() && i - start < 4 && s[i] >= '0' && s[i] <= '9') v = v * 10 + unsigned(s[i++] - '0');
      if (i == start || (i < s.size() && s[i] != '.')) return std::vector<unsigned>{};
      out.push_back(v);
      if (i < s.size()) ++i;
    }
    return out;
  };
  const std::vector<unsigned> p = parts(previous), n = parts(next);
  if (p.empty() || n.empty()) return false;
  // A level skipped in the source is numbered 0 ("4.1" then "4.1.0.1").
  if (n.size() > p.size())
    return n.back() == 1 && std::equal(p.begin(), p.end(), n.begin()) &&
           std::all_of(n.begin() + std::ptrdiff_t(p.size()), n.end() - 1, [](unsigned v) { return v == 0; });
  // Deeper parts of the previous number are ignored: after "1.3.1", both "1.4" and "2" fit, since
  // the last part is one more than its counterpart at that depth.
  return std::equal(n.begin(), n.end() - 1, p.begin()) && n.back() == p[n.size() - 1] + 1;
}

// A section number of three levels or more set hard against its title
// ("1.5.3.1Hashing OTPs": the tab after a long number left no room) reads
// as the number and its title. A letter with case starts the title with a
// capital and a small letter ("1.2.3GB" is a size); one without case
// ("1.2.3المتغيرات") cannot be a unit or a version. A number that goes on
// from the heading before it (`previous`, "1.3.1" then "1.3.1.1className")
// is the outline's whatever its title starts with.
std::string spaced_section_number(std::string text, std::string_view previous) {
  // Emphasis marks before the number are skipped for reading but stay in the result.
  std::size_t i = text.find_first_not_of("*_~");
  if (i == std::string::npos) return text;
  std::size_t levels = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    while (i < text.size() && i - start < 4 && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start || i - start > 3 || (i < text.size() && text[i] >= '0' && text[i] <= '9')) return text;
    ++levels;
    // A point belongs inside the number only when a digit follows; otherwise the number ends
    // before it.
    if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9') {
      ++i;
      continue;
    }
    break;
  }
  if (levels < 3) return text;
  // A point closing the number goes with it by default, so the title of "1.2.3.Title" is looked
  // for after the point.
  const std::size_t at = i < text.size() && text[i] == '.' ? i + 1 : i;
  std::size_t len = 0, len2 = 0;
  const char32_t first = text::char_at(text, at, &len);
  if (len == 0) return text;
  const char32_t second = text::char_at(text, at + len, &len2);
  const bool cased = text::is_upper(first) || text::is_lower(first);
  // `i` has moved to the end of the number, so its start is found again to pass on the bare number
  // without marks or closing point.
  const std::size_t lead = text.find_first_not_of("*_~");
  const bool follows = (text::is_alpha(first) || first == '_' || first == '`' || first == '[' ||
                        first == '@' || first == '\\') &&
                       continues_section_number(previous, std::string_view(text).substr(lead, i - lead));
  // A number already followed by a space fails both tests, as a space is no letter, and the text
  // comes back unchanged.
  const bool by_case = text::is_alpha(first) && !text::is_lower(first) && len2 > 0 &&
                       (cased ? text::is_lower(second) : text::is_alpha(second) && !text::is_upper(second));
  if (!follows && !by_case) return text;
  // Numbers written with no point after them leave a point to the title
  // (".fin() when things are finished").
  const std::size_t cut = follows && !by_case && at > i && !previous.ends_with('.') ? i : at;
  std::string out = text.substr(0, cut);
  out += ' ';
  out.append(text, cut, std::string::npos);
  return out;
}

}  // namespace pagesift::markdown
