// Code blocks that the print broke up: long lines wrapped by the print
// style, and blocks whose rest stands at the top of the next page.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "base/utf8.h"
#include "bidi/bidi.h"
#include "layout/text_util.h"
#include "markdown/convert_passes.h"
#include "markdown/internal.h"

namespace pagesift::markdown {

std::string_view font_family(std::string_view name) {
  if (const auto plus = name.find('+'); plus != std::string_view::npos && plus == 6) name.remove_prefix(7);
  if (const auto cut = name.find_first_of("-,"); cut != std::string_view::npos && cut > 0)
    name = name.substr(0, cut);
  return name;
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The width of one character cell of a monospace run.
float cell_width(const TextItem& it) {
  const std::size_t n = text::char_count(it.text);
  if (n > 0 && it.width > 0 && std::isfinite(it.width)) return it.width / static_cast<float>(n);
  return 0.6f * it.font_size;
}

// The columns (in cells from `x0`) where a word starts after a run of two
// or more spaces: where an aligned listing or a table of cells starts its
// columns.
std::set<long> column_starts(const TextLine& line, float x0) {
  std::set<long> out;
  float right = -kInf;
  std::size_t spaces = 0;  // a run of spaces may end one item and go on between two
  for (const TextItem& it : line.items) {
    const float cw = cell_width(it);
    if (!(cw > 0)) continue;
    const std::string_view t = it.text;
    long col = std::lround((it.x - x0) / cw);
    if (std::isfinite(right) && it.x - right >= 1.5f * cw) spaces = std::max<std::size_t>(spaces, 2);
    for (char32_t c : text::code_points(t)) {
      if (c == U' ') {
        ++spaces;
      } else {
        if (spaces >= 2 && col > 0) out.insert(col);
        spaces = 0;
      }
      ++col;
    }
    right = it.x + it.width;
  }
  return out;
}

bool same_face(const TextItem& a, const TextItem& b) {
  return font_family(a.font) == font_family(b.font) &&
         std::fabs(a.font_size - b.font_size) <= 0.05f * std::max(a.font_size, b.font_size);
}

// A step right of a block's edge by a part of a cell: no run of spaces
// sets a monospace line there. A style's hanging indent is a few cells.
bool hanging_step(float cells) {
  const float part = cells - std::floor(cells);
  return cells > 1.0f && cells <= 12.0f && part >= 0.2f && part <= 0.8f;
}

// Whether `prev`, a line of 30 cells or more from `code_x0`, past half the
// box and not beyond it, would run past `measure` with the first word of
// `next_text` (up to a space, or a hyphen or slash inside it) and a space:
// what makes a print wrap.
bool rest_overflows(const TextLine& prev, const std::string& next_text, float code_x0, float measure) {
  if (prev.items.empty()) return false;
  const float cw = cell_width(prev.items.back());
  const float right = right_edge(prev);
  if (!(cw > 0) || !std::isfinite(right) || !std::isfinite(measure)) return false;
  if (right - code_x0 < std::max(0.5f * (measure - code_x0), 30 * cw) || right > measure + 2 * cw)
    return false;
  std::size_t seg = 0;
  const std::vector<char32_t> head = text::chars_of(next_text);
  for (std::size_t k = 0; k < head.size() && head[k] != U' '; ++k) {
    ++seg;
    if ((head[k] == U'-' || head[k] == U'/') && k > 0 && k + 1 < head.size() && head[k + 1] != U' ') break;
  }
  // A long word after a line ending well short of the box says little.
  if (seg > 16 && right + 4 * cw < measure) return false;
  return right + cw * static_cast<float>(seg + 1) > measure - 0.6f * cw;
}

// Whether a print's wrap between `tail` and `next_text` fell inside a
// word, where a browser breaks with no space: after a hyphen or a slash
// inside a word, after the hyphen of an arrow ("- >" is no operator) and
// after the question mark of a link's query.
bool glued_break(const std::vector<char32_t>& tail, std::string_view next_text) {
  if (tail.size() < 2) return false;
  const char32_t last = tail.back(), before = tail[tail.size() - 2];
  if ((last == U'-' || last == U'/') && text::is_alnum(before)) return true;
  if (last == U'-' && before != U' ' && next_text.starts_with('>')) return true;
  if (last == U'?' && before != U' ') {
    for (std::size_t k = tail.size(); k-- > 0 && tail[k] != U' ';)
      if (tail[k] == U'/') return !next_text.empty() && next_text.front() != ' ';
  }
  return false;
}

// Whether a line is one of code set in a code face with no right-to-left
// letters, its runs drawn left to right as they stand. `lead` tells
// whether its leftmost run is punctuation alone: a browser draws a
// closing neutral that the bidirectional layout put at the left end of the
// line as a run of its own. Runs drawn from the right hold their text in
// reading order already.
bool drawn_left_to_right_code(const TextLine& line, bool& lead) {
  const auto& items = line.items;
  bool letters = false;
  lead = false;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const TextItem& it = items[k];
    if (!std::isfinite(it.x) || it.laid_from_right || it.rotation != 0) return false;
    if (k > 0 && !(it.x >= items[k - 1].x)) return false;
    bool alnum = false;
    for (char32_t c : text::code_points(it.text)) alnum = alnum || text::is_alnum(c);
    if (alnum && !(it.monospace == kSpacedToPitch || is_monospace_font(it.font))) return false;
    if (k == 0) lead = !alnum && !text::trim(it.text).empty();
    letters = letters || alnum;
  }
  return letters;
}

// Brackets out of place in a code line: a closing one after text with none
// open, and an opening one never closed with a word after it. Which way a
// print's brackets of the line's ends came out (as seen, or as meant) is
// the way that leaves fewer.
std::size_t stray_brackets(std::u32string_view line) {
  std::vector<char32_t> open;
  std::size_t stray = 0;
  bool text_seen = false;
  std::vector<std::size_t> unclosed_at;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char32_t c = line[i];
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(c);
      unclosed_at.push_back(i);
    } else if (c == ')' || c == ']' || c == '}') {
      if (open.empty()) {
        // ")(" with none open is a pair turned round.
        const bool turned = i + 1 < line.size() && line[i + 1] == bidi::bidi_mirror_char(c);
        stray += text_seen + turned;
      } else {
        open.pop_back();
        unclosed_at.pop_back();
      }
    } else if (c != ' ') {
      text_seen = true;
    }
  }
  for (std::size_t at : unclosed_at) {
    for (std::size_t j = at + 1; j < line.size(); ++j) {
      if (text::is_alnum(line[j])) {
        ++stray;
        break;
      }
    }
  }
  return stray;
}

}  // namespace

std::set<std::uint32_t> rtl_prose_pages(const std::vector<TextLine>& lines,
                                        const std::vector<std::string>& plains) {
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> count;  // right-to-left, other
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.empty() || monospace_line(lines[i]) || text::word_count(plains[i]) < 4) continue;
    auto& [rtl, other] = count[lines[i].page];
    (bidi::mostly_rtl(plains[i]) ? rtl : other) += 1;
  }
  std::set<std::uint32_t> out;
  for (const auto& [page, c] : count) {
    if (c.first > c.second) out.insert(page);
  }
  return out;
}

RtlCode rtl_code_readings(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                          const std::set<std::uint32_t>& pages,
                          const std::function<std::string(std::size_t)>& visual) {
  RtlCode out;
  out.text.resize(lines.size());
  out.cut.assign(lines.size(), false);
  if (pages.empty()) return out;
  struct Guess {
    std::size_t line;
    std::optional<std::u32string> seen, meant;  // brackets mirrored, or kept
  };
  std::vector<Guess> guesses;
  std::size_t stray_seen = 0, stray_meant = 0;
  // A print in visual order shows the separators that end code lines
  // (";", ",", ":") at their left ends, and draws such a closing run apart;
  // one in reading order shows them at the right.
  const auto separator = [](char c) { return std::string_view(":;,").find(c) != std::string_view::npos; };
  const auto right_of = [](const TextLine& l) {
    float r = -kInf;
    for (const TextItem& it : l.items) r = std::max(r, it.x + std::max(it.width, 0.0f));
    return r;
  };
  // A print that sets a code line's start out past the block's right edge
  // (a hanging indent turned round) cuts it there, and lets the glyph that
  // straddles the edge stand out past the running text's edge: the lines
  // of such a block lost their starts, and their ends cannot be told. The
  // edges are where two lines of running text or more end on the page.
  std::map<std::uint32_t, std::vector<float>> ends;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!pages.contains(lines[i].page) || lines[i].items.empty() || monospace_line(lines[i]) ||
        text::word_count(plains[i]) < 4 || !bidi::mostly_rtl(plains[i]))
      continue;
    ends[lines[i].page].push_back(right_of(lines[i]));
  }
  const auto edges_of = [](std::vector<float> v) {
    std::vector<float> out;
    std::sort(v.begin(), v.end());
    for (std::size_t k = 0; k + 1 < v.size(); ++k) {
      if (v[k + 1] - v[k] <= 1.0f && (out.empty() || v[k] - out.back() > 1.0f)) out.push_back(v[k + 1]);
      // A page has a few columns: more edges are no text's.
      if (out.size() >= 64) break;
    }
    return out;
  };
  std::map<std::uint32_t, std::vector<float>> edges;
  std::vector<float> every_end;
  for (const auto& [page, v] : ends) {
    edges[page] = edges_of(v);
    every_end.insert(every_end.end(), v.begin(), v.end());
  }
  // A page of code alone takes the edges of the whole text.
  const std::vector<float> all_edges = edges_of(std::move(every_end));
  // The edge a line's end stands at: the first one right of it, less a cell.
  const auto edge_at = [&](std::size_t i) -> std::optional<float> {
    const auto e = edges.find(lines[i].page);
    const std::vector<float>& near = e == edges.end() || e->second.empty() ? all_edges : e->second;
    const float r = right_of(lines[i]);
    const float cell = 0.6f * std::max(lines[i].items.front().font_size, 1.0f);
    for (float x : near) {
      if (x >= r - cell) return x;
    }
    return std::nullopt;
  };
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool lead = false;
    if (pages.contains(lines[i].page) && drawn_left_to_right_code(lines[i], lead)) candidates.push_back(i);
  }
  // A block: candidates one after another on a page, their ends near.
  for (std::size_t from = 0; from < candidates.size();) {
    std::size_t to = from + 1;
    const TextLine& first = lines[candidates[from]];
    const float span = 12 * 0.6f * std::max(first.items.front().font_size, 1.0f);
    while (to < candidates.size() && candidates[to] <= candidates[to - 1] + 2 &&
           lines[candidates[to]].page == first.page &&
           std::fabs(right_of(lines[candidates[to]]) - right_of(lines[candidates[to - 1]])) <= span)
      ++to;
    bool cut = false;
    for (std::size_t k = from; k < to && !cut; ++k) {
      const std::optional<float> e = edge_at(candidates[k]);
      cut = e && right_of(lines[candidates[k]]) > *e + 0.5f;
    }
    for (std::size_t k = from; k < to; ++k) out.cut[candidates[k]] = cut;
    from = to;
  }
  std::size_t left_ends = 0, right_ends = 0;
  for (std::size_t i : candidates) {
    bool lead = false;
    drawn_left_to_right_code(lines[i], lead);
    const std::string shown = visual(i);
    if (shown.empty()) continue;
    left_ends += lead || separator(shown.front());
    right_ends += separator(shown.back());
    // A wide gap parts two columns or cells, not one line's words.
    if (shown.find("    ") != std::string::npos || out.cut[i]) continue;
    std::u32string drawn;
    for (char32_t c : text::code_points(shown)) drawn.push_back(c);
    Guess g{i, bidi::ltr_line_of_rtl_paragraph(drawn, true), bidi::ltr_line_of_rtl_paragraph(drawn, false)};
    // Only the punctuation at the left end moves to the line's end: what
    // the layout would move from the right end is no line's start but the
    // cut of a wrap (the layout orders a paragraph, not each of its lines)
    // or of the page's edge, or a leading mark that stays as drawn.
    std::size_t moved = 0;
    while (moved < drawn.size() && !text::is_alnum(drawn[moved])) ++moved;
    const std::u32string_view rest = std::u32string_view(drawn).substr(moved);
    for (std::optional<std::u32string>* r : {&g.seen, &g.meant}) {
      if (*r && !std::u32string_view(**r).starts_with(rest)) r->reset();
    }
    if (!g.seen && !g.meant) continue;
    if (g.seen && g.meant && *g.seen != *g.meant) {
      stray_seen += stray_brackets(*g.seen);
      stray_meant += stray_brackets(*g.meant);
    }
    guesses.push_back(std::move(g));
  }
  if (!(left_ends > right_ends)) return out;
  // A line whose brackets tell goes its own way; the rest go the way most
  // of the print's lines went.
  const bool seen = stray_seen <= stray_meant;
  for (const Guess& g : guesses) {
    bool take_seen = g.seen.has_value();
    if (g.seen && g.meant) {
      const std::size_t a = stray_brackets(*g.seen), b = stray_brackets(*g.meant);
      take_seen = a != b ? a < b : seen;
    }
    for (char32_t c : take_seen ? *g.seen : *g.meant) ostrel::base::append_utf8(out.text[g.line], c);
  }
  return out;
}

std::vector<float> line_measures(const std::vector<TextLine>& lines, const PageSpans* spans,
                                 const std::set<std::uint32_t>& column_pages) {
  struct Page {
    float left = kInf, right = -kInf;  // text's left and right edge
    float lo = kInf, hi = -kInf;       // the extent of its lines, items and all
    float left_column = -kInf;         // where the lines of the left column end
  };
  std::map<std::uint32_t, Page> pages;
  const auto extent = [](const TextLine& l) {
    float lo = kInf, hi = -kInf;
    for (const auto& it : l.items) {
      lo = text::fmin_nan(lo, it.x);
      hi = text::fmax_nan(hi, it.x + std::max(it.width, 0.0f));
    }
    return std::pair{lo, hi};
  };
  for (const auto& l : lines) {
    if (l.items.empty()) continue;
    const float x = l.items.front().x, r = right_edge(l);
    if (!std::isfinite(x) || !std::isfinite(r)) continue;
    Page& pg = pages[l.page];
    pg.left = std::min(pg.left, x);
    pg.right = std::max(pg.right, r);
    const auto [lo, hi] = extent(l);
    if (std::isfinite(lo) && std::isfinite(hi)) {
      pg.lo = std::min(pg.lo, lo);
      pg.hi = std::max(pg.hi, hi);
    }
  }
  std::map<std::uint32_t, float> measure;
  for (auto& [page, pg] : pages) {
    float m = pg.right;
    if (spans != nullptr) {
      if (const auto s = spans->find(page); s != spans->end()) {
        const float mirrored = s->second.second - (pg.left - s->second.first);
        if (mirrored > pg.left && mirrored <= s->second.second) m = std::max(m, mirrored);
      }
    }
    measure[page] = m;
  }
  // On a page set in two columns a line of the left column runs on to
  // where that column's lines end, not to the page's right edge.
  const auto in_left = [&](const TextLine& l, const Page& pg) {
    const auto [lo, hi] = extent(l);
    return std::isfinite(hi) && hi < 0.5f * (pg.lo + pg.hi);
  };
  for (const auto& l : lines) {
    if (l.items.empty() || !column_pages.contains(l.page)) continue;
    const auto pg = pages.find(l.page);
    if (pg != pages.end() && in_left(l, pg->second))
      pg->second.left_column = std::max(pg->second.left_column, right_edge(l));
  }
  std::vector<float> out(lines.size(), kInf);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto pg = pages.find(lines[i].page);
    if (pg == pages.end()) continue;
    out[i] = measure[lines[i].page];
    if (column_pages.contains(lines[i].page) && std::isfinite(pg->second.left_column) &&
        in_left(lines[i], pg->second))
      out[i] = pg->second.left_column;
  }
  return out;
}

std::optional<std::string> wrapped_code_seam(const TextLine& prev, const std::string& prev_text,
                                             const TextLine& next, const std::string& next_text,
                                             float code_x0, float measure, bool hanging) {
  if (prev.items.empty() || next.items.empty() || prev_text.empty() || next_text.empty()) return std::nullopt;
  const TextItem& last = prev.items.back();
  const TextItem& first = next.items.front();
  if (!is_monospace_font(first.font) || !same_face(last, first)) return std::nullopt;
  const float cw = cell_width(last);
  const float right = right_edge(prev);
  if (!(cw > 0) || !std::isfinite(right) || !std::isfinite(measure) || !std::isfinite(first.x))
    return std::nullopt;
  // The print starts a wrapped line's rest at the block's left edge, or
  // in a block whose wraps hang, at the hanging indent: a step right that
  // no number of spaces makes. Any other indented line is one of its own.
  const float cells = (first.x - code_x0) / cw;
  const bool at_edge = std::fabs(cells) <= 0.3f && text::trim_start(first.text).size() == first.text.size() &&
                       !text::trim(first.text).empty();
  if (hanging ? !hanging_step(cells) : !at_edge) return std::nullopt;
  // The line before ran on to the block's width: the next line's text up
  // to its first break (a space, or a hyphen or slash inside a word) would
  // not have fitted after it. A line of half the width or less ended where
  // its source line ended, whatever comes next.
  const std::vector<char32_t> tail = text::chars_of(prev_text);
  // A rule of dashes or equals signs ends its line: the last word of a
  // wrapped line holds a letter or digit.
  bool alnum = false;
  for (std::size_t k = tail.size(); k-- > 0 && tail[k] != U' ';) alnum = alnum || text::is_alnum(tail[k]);
  if (!alnum) return std::nullopt;
  // A line that closes a bracket, ends a statement or escapes its own end
  // (a shell's backslash, TeX's percent sign) ends its source line more
  // often than a wrap happens to break there.
  if (std::u32string_view(U")]};>%\\").find(tail.back()) != std::u32string_view::npos) return std::nullopt;
  const bool glued = glued_break(tail, next_text);
  std::size_t seg = 0;
  const std::vector<char32_t> head = text::chars_of(next_text);
  for (std::size_t k = 0; k < head.size() && head[k] != U' '; ++k) {
    ++seg;
    const bool digit_next = k + 1 < head.size() && head[k + 1] >= U'0' && head[k + 1] <= U'9';
    if ((head[k] == U'-' || head[k] == U'/') && k > 0 && k + 1 < head.size() && head[k + 1] != U' ' &&
        !digit_next)
      break;
  }
  const float word = cw * static_cast<float>(seg + (glued ? 0 : 1));
  // A long word that would not fit after a line ending well short of the
  // box says little: source lines end anywhere before one.
  if (seg > 16 && right + 4 * cw < measure) return std::nullopt;
  // A box narrower than 30 cells holds no listing that a print wraps.
  if (right - code_x0 < std::max(0.5f * (measure - code_x0), 30 * cw) ||
      right + word <= measure - 0.6f * cw || right > measure + 2 * cw)
    return std::nullopt;
  // Rows of a table in monospace cells, or of a listing with its comments
  // aligned in a column, set words apart in columns: such a listing was
  // laid out to fit its width.
  if (!column_starts(prev, code_x0).empty()) return std::nullopt;
  // A break after a hyphen or a slash inside a word leaves no space.
  if (glued) return std::string();
  return std::string(" ");
}

std::optional<std::string> hanging_rest_seam(const TextLine& prev, const std::string& prev_text,
                                             const TextLine& next, const std::string& next_text, float hang_x,
                                             float measure) {
  if (prev.items.empty() || next.items.empty() || prev_text.empty() || next_text.empty()) return std::nullopt;
  const TextItem& last = prev.items.back();
  const TextItem& first = next.items.front();
  if (!is_monospace_font(first.font) || !same_face(last, first)) return std::nullopt;
  const float cw = cell_width(last);
  if (!(cw > 0) || !std::isfinite(first.x) || !std::isfinite(hang_x)) return std::nullopt;
  // No run of spaces sets a line of the listing at the hanging indent, so
  // where the line before ends says nothing more: a wrap ends short of
  // the box when the next word is long, or on a bracket or a column gap.
  if (std::fabs(first.x - hang_x) > 0.15f * cw || text::trim_start(first.text).size() != first.text.size())
    return std::nullopt;
  // The line above ran in the same box, over the indent: not a line read
  // across both columns of the page, nor one of the other column.
  if (const float right = right_edge(prev);
      !(right > first.x) || (std::isfinite(measure) && right > measure + 2 * cw))
    return std::nullopt;
  const std::vector<char32_t> tail = text::chars_of(prev_text);
  return std::string(glued_break(tail, next_text) ? "" : " ");
}

std::vector<float> hanging_code_runs(const std::vector<TextLine>& lines,
                                     const std::vector<std::string>& plains,
                                     const std::vector<float>& measures) {
  std::vector<float> out(lines.size(), kNaN);
  std::size_t start = 0;
  float left = kInf;
  float hang = kNaN;  // where the run's wrapped rests stand
  // A run hangs where one of its lines passes for a wrap at a hanging
  // step (below), or where every line of it off the cell grid of its edge
  // stands in by the same step, one of them after a long line its first
  // word would not have fitted after: a style's hanging indent is one
  // length for a block, while lines misplaced for other reasons (or a cell
  // width that glyph boxes mismeasure) stand anywhere. A hanging space run
  // hides how far the others' lines above ran.
  // `known` is a step (in cells) that runs of the same face elsewhere have
  // shown; a run that stands its off-grid lines at it needs no witness, and
  // may open below a blank line at an indented line: its edge is then the
  // hang less the step, if its other lines stand on that edge's grid and
  // some code line of the page starts there.
  std::map<std::uint32_t, std::vector<float>> starts;  // where code lines start, by page
  const auto one_step = [&](std::size_t from, std::size_t to, float edge, float known) {
    float step = known, at = kNaN;
    bool witness = std::isfinite(known);
    if (witness) {
      for (std::size_t k = from; k < to && std::isnan(at); ++k) {
        const TextItem& it = lines[k].items.front();
        const float cw = cell_width(it);
        if (!(cw > 0)) return kNaN;
        const float cells = (it.x - edge) / cw;
        const float part = cells - std::floor(cells);
        if (part < 0.2f || part > 0.8f) continue;
        const float e = it.x - known * cw;
        const float in = (edge - e) / cw;
        if (in < -0.15f || std::fabs(in - std::round(in)) > 0.15f) return kNaN;
        const auto pg = starts.find(lines[k].page);
        if (pg == starts.end()) return kNaN;
        const auto near = std::lower_bound(pg->second.begin(), pg->second.end(), e - 0.15f * cw);
        if (near == pg->second.end() || *near > e + 0.15f * cw) return kNaN;
        edge = e;
        at = it.x;
      }
      at = kNaN;
    }
    for (std::size_t k = from; k < to; ++k) {
      const TextItem& it = lines[k].items.front();
      const float cw = cell_width(it);
      if (!(cw > 0)) return kNaN;
      const float cells = (it.x - edge) / cw;
      const float part = cells - std::floor(cells);
      if (part < 0.2f || part > 0.8f) continue;
      if (!hanging_step(cells) || (std::isfinite(step) && std::fabs(cells - step) > 0.15f)) return kNaN;
      if (k == from) return kNaN;
      witness = witness || rest_overflows(lines[k - 1], plains[k], edge, measures[k - 1]);
      step = cells;
      at = it.x;
    }
    return witness ? at : kNaN;
  };
  struct Run {
    std::size_t start, end;
    float left, hang;
  };
  std::vector<Run> runs;
  const auto close = [&](std::size_t end) {
    // A run that opens below a gap may open at a rest, so its edge is known
    // only at its end: a hang that stands on the cell grid of that edge is
    // a line indented by spaces.
    if (!std::isnan(hang) && end > start) {
      const float cw = cell_width(lines[start].items.front());
      if (!(cw > 0) || !hanging_step((hang - left) / cw)) hang = kNaN;
    }
    if (std::isnan(hang) && end > start + 1) hang = one_step(start, end, left, kNaN);
    if (end > start) runs.push_back({start, end, left, hang});
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    const bool code = !l.items.empty() && is_code_line(l.items) && std::isfinite(l.items.front().x);
    const bool joins = code && i > start && i > 0 && !lines[i - 1].items.empty() &&
                       lines[i - 1].page == l.page && lines[i - 1].y - l.y > 0 &&
                       lines[i - 1].y - l.y <= 2.0f * l.items.front().font_size;
    if (!joins) {
      close(i);
      start = i;
      left = code ? l.items.front().x : kInf;
      hang = kNaN;
      if (!code) start = i + 1;
      continue;
    }
    left = std::min(left, l.items.front().x);
    if (std::isnan(hang) &&
        wrapped_code_seam(lines[i - 1], plains[i - 1], l, plains[i], left, measures[i - 1], true))
      hang = l.items.front().x;
  }
  close(lines.size());
  // A style sets every highlighted block of a document with one hanging
  // indent, so a run split off by a blank line, or whose long lines end
  // before a long word, hangs at the step its face's other runs showed.
  std::vector<std::pair<float, const TextItem*>> shown;
  for (const Run& r : runs) {
    if (std::isnan(r.hang)) continue;
    const TextItem& it = lines[r.start].items.front();
    if (const float cw = cell_width(it); cw > 0) shown.emplace_back((r.hang - r.left) / cw, &it);
  }
  // The step most runs showed, if more than half of them did (a run that
  // opens at an indented line measures its hang from there).
  float known = kNaN;
  const TextItem* face = nullptr;
  std::size_t best = 0;
  for (const auto& [step, it] : shown) {
    std::size_t n = 0;
    for (const auto& [other, o] : shown) n += std::fabs(other - step) <= 0.15f && same_face(*it, *o);
    if (n > best) best = n, known = step, face = it;
  }
  if (2 * best <= shown.size()) known = kNaN;
  if (std::isfinite(known)) {
    for (const TextLine& l : lines)
      if (!l.items.empty() && is_code_line(l.items) && std::isfinite(l.items.front().x))
        starts[l.page].push_back(l.items.front().x);
    for (auto& [page, xs] : starts) std::sort(xs.begin(), xs.end());
  }
  for (Run& r : runs) {
    if (std::isnan(r.hang) && std::isfinite(known) && r.end > r.start + 1 &&
        same_face(*face, lines[r.start].items.front()))
      r.hang = one_step(r.start, r.end, r.left, known);
    for (std::size_t k = r.start; k < r.end; ++k) out[k] = r.hang;
  }
  return out;
}

namespace {

// Whether the code line under `lines[i]` in its column, directly below,
// opens with a word (up to a space, or a hyphen inside it) that would not
// have fitted after it and a space within `reach` less a cell; `left` is
// where the column's code starts, as far as hangs go. `slash_kept` tells
// whether the word's head up to a slash inside it would have fitted.
bool next_word_overflows(const std::vector<TextLine>& lines, const std::vector<std::size_t>& column,
                         std::size_t i, float left, float reach, bool& slash_kept) {
  slash_kept = false;
  const auto at = std::upper_bound(column.begin(), column.end(), i);
  if (at == column.end() || !std::isfinite(reach)) return false;
  const TextLine& prev = lines[i];
  const TextLine& next = lines[*at];
  const TextItem& last = prev.items.back();
  const float cw = cell_width(last), right = right_edge(prev);
  if (next.items.empty() || !(cw > 0) || !std::isfinite(right) || !is_code_line(next.items) ||
      !same_face(last, next.items.front()))
    return false;
  const float drop = prev.y - next.y;
  if (!(drop > 0) || drop > 2.0f * std::fabs(last.font_size)) return false;
  // A wrap's rest opens at the code's edge or at a hanging indent, a step
  // off the cell grid: never on the grid right of its line.
  const float x = next.items.front().x, step = (x - prev.items.front().x) / cw;
  if (!(step <= 0.3f) && !hanging_step(step) && !hanging_step((x - left) / cw)) return false;
  // The word may run over several runs of a highlighted line.
  std::string head;
  float end = kNaN;
  for (const TextItem& it : next.items) {
    if (!head.empty() && !(it.x <= end + 0.3f * cw)) break;
    head += it.text;
    end = it.x + it.width;
    if (text::trim_start(head).find(' ') != std::string_view::npos) break;
  }
  const std::vector<char32_t> word = text::chars_of(text::trim_start(head));
  std::size_t seg = 0, slash = 0;
  for (std::size_t k = 0; k < word.size() && word[k] != U' '; ++k) {
    ++seg;
    if (word[k] == U'/' && slash == 0 && k > 0 && k + 1 < word.size() && text::is_alnum(word[k + 1]))
      slash = seg;
    if (word[k] == U'-' && k > 0 && k + 1 < word.size() && word[k + 1] != U' ') break;
  }
  const auto fits = [&](std::size_t n) { return right + cw * static_cast<float>(n + 1) <= reach - cw; };
  if (seg == 0 || fits(seg)) return false;
  slash_kept = slash > 0 && fits(slash);
  return true;
}

}  // namespace

PaintedEnds painted_line_ends(const std::vector<TextLine>& lines, const std::vector<Rect>* spaces,
                              const std::vector<float>* column_edges) {
  PaintedEnds out;
  out.at_end.assign(lines.size(), false);
  out.reach.assign(lines.size(), kNaN);
  std::vector<Rect> sorted = spaces != nullptr ? *spaces : std::vector<Rect>{};
  const auto key = [](const Rect& r) { return std::pair{r.page, r.x0}; };
  std::sort(sorted.begin(), sorted.end(), [&](const Rect& a, const Rect& b) { return key(a) < key(b); });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    if (l.items.empty()) continue;
    const TextItem& last = l.items.back();
    const float right = last.x + last.width, s = std::fabs(last.font_size);
    if (!is_monospace_font(last.font) || !std::isfinite(right) || !(s > 0)) continue;
    // A space drawn within the run (no run of its own) counts alike.
    if (last.text.ends_with(' ')) {
      out.at_end[i] = true;
      out.pages.insert(l.page);
      continue;
    }
    // Spaces painted within the text of the line sit at earlier items'
    // ends; only the one at the last item's end marks where the line stops.
    auto at =
        std::lower_bound(sorted.begin(), sorted.end(), std::pair{l.page, right - 0.1f * s},
                         [&](const Rect& r, const std::pair<std::uint32_t, float>& k) { return key(r) < k; });
    for (; at != sorted.end() && at->page == l.page && at->x0 <= right + 0.3f * s; ++at) {
      if (std::fabs(at->y0 - last.y) <= 0.2f * s) {
        out.at_end[i] = true;
        out.pages.insert(l.page);
        break;
      }
    }
  }
  // How far the code of each line's column reaches on its page: its
  // lines in the face, short of the next column's edge (a line read
  // across the gutter runs past it).
  const bool columns = column_edges != nullptr && column_edges->size() == lines.size();
  std::map<std::uint32_t, std::map<float, std::vector<std::size_t>>> by_column;
  // Per page: code lines short of half their column's reach, how many of
  // them end in a space, and how many longer ones do.
  std::map<std::uint32_t, std::array<std::size_t, 3>> shown;
  std::set<std::uint32_t> slash_pages;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    if (out.pages.contains(l.page) && !l.items.empty() && is_monospace_font(l.items.back().font) &&
        std::isfinite(right_edge(l)))
      by_column[l.page][columns && std::isfinite((*column_edges)[i]) ? (*column_edges)[i] : 0.0f].push_back(
          i);
  }
  for (const auto& [page, cols] : by_column) {
    for (auto c = cols.begin(); c != cols.end(); ++c) {
      const float cw = cell_width(lines[c->second.front()].items.back());
      const auto next = cols.upper_bound(c->first + 10 * cw);
      const float cap = next == cols.end() ? kInf : next->first;
      // By face and size: code of another size is another block.
      const auto face = [&](std::size_t i) {
        const TextItem& it = lines[i].items.back();
        return std::pair{std::string(font_family(it.font)), std::lround(it.font_size * 10)};
      };
      std::map<std::pair<std::string, long>, float> furthest;
      float left = kInf;
      for (std::size_t k : c->second) {
        const float rk = right_edge(lines[k]);
        if (rk < cap && is_code_line(lines[k].items)) {
          auto [f, fresh] = furthest.try_emplace(face(k), rk);
          if (!fresh) f->second = std::max(f->second, rk);
          left = text::fmin_nan(left, lines[k].items.front().x);
        }
      }
      float edge = c->first;
      if (!columns) {
        edge = kInf;
        for (std::size_t i : c->second) edge = text::fmin_nan(edge, lines[i].items.front().x);
      }
      for (std::size_t i : c->second) {
        const auto f = furthest.find(face(i));
        if (f == furthest.end()) continue;
        out.reach[i] = std::max(right_edge(lines[i]), f->second);
        if (!is_code_line(lines[i].items)) continue;
        auto& [short_lines, short_painted, long_painted] = shown[page];
        const bool long_line = right_edge(lines[i]) - edge >= 0.5f * (out.reach[i] - edge);
        // A short line wraps too where the word under it is long: its space
        // witnesses a wrap as a long line's does.
        bool slash_kept = false;
        const bool overflows =
            out.at_end[i] && next_word_overflows(lines, c->second, i, left, out.reach[i], slash_kept);
        const bool wrapped = !long_line && overflows;
        // A print that broke there rather than after a slash inside the
        // word keeps such words whole.
        if (slash_kept) slash_pages.insert(page);
        short_lines += !long_line;
        short_painted += !long_line && out.at_end[i] && !wrapped;
        long_painted += (long_line || wrapped) && out.at_end[i];
      }
    }
  }
  // A print that paints the space where it wraps leaves none after a
  // line that ends well short of the box (that ended its source line):
  // a page whose short lines end in spaces too (a producer that sets a
  // space after every run) shows nothing.
  for (const auto& [page, n] : shown) {
    const auto& [short_lines, short_painted, long_painted] = n;
    if (long_painted == 0 || short_lines < 3 || 5 * short_painted > short_lines) out.pages.erase(page);
  }
  for (auto it = out.pages.begin(); it != out.pages.end();)
    it = shown.contains(*it) ? std::next(it) : out.pages.erase(it);
  for (std::uint32_t page : slash_pages) out.slashes_kept = out.slashes_kept || out.pages.contains(page);
  return out;
}

std::optional<std::string> painted_wrap_seam(const TextLine& prev, const std::string& prev_text,
                                             bool prev_painted, const TextLine& next,
                                             const std::string& next_text, float code_x0, float hang_x,
                                             float reach, const std::optional<std::string>& fitted,
                                             bool slash_breaks) {
  if (prev.items.empty() || next.items.empty() || prev_text.empty() || next_text.empty()) return fitted;
  const TextItem& last = prev.items.back();
  const TextItem& first = next.items.front();
  const float cw = cell_width(last);
  const float right = right_edge(prev);
  if (!(cw > 0) || !std::isfinite(right) || !std::isfinite(reach) || !std::isfinite(first.x)) return fitted;
  // A line that runs as far as any of the block's lines may have wrapped
  // at a space that hung past the box unpainted: the page says nothing.
  if (!prev_painted && right >= reach - 0.5f * cw) return fitted;
  const std::vector<char32_t> tail = text::chars_of(prev_text);
  const bool glued = !prev_painted && glued_break(tail, next_text) && (slash_breaks || tail.back() != U'/');
  // At a known hanging indent the rest is a wrap whatever the line above
  // ended on; without a painted space the print broke inside a word.
  if (fitted && std::isfinite(hang_x) && std::fabs(first.x - hang_x) <= 0.15f * cw)
    return std::string(prev_painted ? " " : "");
  if (!is_monospace_font(first.font) || !same_face(last, first)) return std::nullopt;
  // Otherwise the rest stands at the block's edge, or where the block
  // shows no hang, a step of a part of a cell that no run of spaces makes.
  const float cells = (first.x - code_x0) / cw;
  // Or whole cells left of where the block's first line stood: that line
  // was indented.
  const bool at_edge = std::fabs(cells) <= 0.3f ||
                       (cells < 0 && cells >= -12.0f && std::fabs(cells - std::round(cells)) <= 0.15f);
  const bool at_hang = std::isnan(hang_x) && hanging_step(cells);
  if ((!at_edge && !at_hang) || text::trim_start(first.text).size() != first.text.size()) return std::nullopt;
  if (!prev_painted && !glued) return std::nullopt;
  // The print breaks only where the next word, up to a break, would not
  // have fitted: a painted space after a line it would have fitted on, as
  // far as the block's lines reach, was the source line's own trailing
  // space. After a space the word runs to its first hyphen: a print that
  // breaks after a slash too would have kept the word's head on the line.
  std::size_t seg = 0;
  const std::vector<char32_t> head = text::chars_of(next_text);
  for (std::size_t k = 0; k < head.size() && head[k] != U' '; ++k) {
    ++seg;
    if ((head[k] == U'-' || (glued && head[k] == U'/')) && k > 0 && k + 1 < head.size() &&
        head[k + 1] != U' ')
      break;
  }
  const float word = cw * static_cast<float>(seg + (glued ? 0 : 1));
  if (right + word <= reach - cw) return std::nullopt;
  return std::string(glued ? "" : " ");
}

bool at_hanging_indent(const TextLine& line, float hang_x, float code_x0) {
  if (line.items.empty() || !std::isfinite(hang_x)) return false;
  const TextItem& first = line.items.front();
  const float cw = cell_width(first);
  return cw > 0 && is_monospace_font(first.font) && std::fabs(first.x - hang_x) <= 0.15f * cw &&
         hanging_step((first.x - code_x0) / cw) && text::trim_start(first.text).size() == first.text.size();
}

bool repeats_line_start(std::string_view buffer, std::string_view next, bool marks) {
  if (buffer.ends_with('\n')) buffer.remove_suffix(1);
  const auto nl = buffer.rfind('\n');
  const std::string_view last = text::trim(nl == std::string_view::npos ? buffer : buffer.substr(nl + 1));
  next = text::trim(next);
  // Or opens with the same marker of punctuation ("//", "#", "--"): a new
  // comment line, not the rest of the one above.
  const auto first_word = [](std::string_view t) { return t.substr(0, t.find(' ')); };
  const std::string_view mark = first_word(last);
  bool punct = !mark.empty();
  for (char32_t c : text::code_points(mark)) punct = punct && !text::is_alnum(c);
  if (marks && punct && first_word(next) == mark) return true;
  constexpr std::size_t kStart = 6;
  if (last.size() < kStart || next.size() < kStart) return false;
  return last.substr(0, kStart) == next.substr(0, kStart);
}

bool code_runs_over_page(const std::vector<TextLine>& lines, std::size_t last_code, std::size_t next,
                         float code_x0) {
  if (last_code >= lines.size() || next >= lines.size()) return false;
  const TextLine& prev = lines[last_code];
  const TextLine& line = lines[next];
  if (prev.items.empty() || line.items.empty() || line.page != prev.page + 1) return false;
  // The block ran to the foot of its page: nothing follows it there and
  // no line of the page stands lower.
  for (std::size_t i = next; i-- > 0 && lines[i].page == prev.page;) {
    if (lines[i].items.empty() || i == last_code) continue;
    if (i > last_code || lines[i].y < prev.y - 0.5f) return false;
  }
  // The next page opens with a line in the block's face, at its left edge
  // or set in under it.
  const TextItem* face = nullptr;
  for (const auto& it : prev.items) {
    if (is_monospace_font(it.font)) {
      face = &it;
      break;
    }
  }
  const TextItem& first = line.items.front();
  if (face == nullptr || !same_face(*face, first) || !std::isfinite(first.x)) return false;
  const float cw = cell_width(*face);
  return first.x >= code_x0 - 0.5f * cw && first.x <= code_x0 + 16 * cw;
}

std::optional<float> block_set_from_right(const std::vector<TextLine>& lines, std::size_t first) {
  if (first >= lines.size() || lines[first].items.empty()) return std::nullopt;
  const float cw = 0.6f * lines[first].items.front().font_size;
  if (!(cw > 0)) return std::nullopt;
  float right = -kInf, first_lo = 0;
  std::set<long> lefts, rights;
  std::size_t n = 0;
  float y = lines[first].y;
  // A block of a few hundred lines shows its edges.
  for (std::size_t k = first; k < lines.size() && n < 200; ++k, ++n) {
    const TextLine& l = lines[k];
    if (l.page != lines[first].page || l.items.empty() || !is_code_line(l.items) ||
        (k > first && !(std::fabs(y - l.y) <= 2.5f * l.items.front().font_size)))
      break;
    y = l.y;
    float lo = kInf, hi = -kInf;
    for (const TextItem& it : l.items) {
      lo = std::min(lo, it.x);
      hi = std::max(hi, it.x + std::max(it.width, 0.0f));
    }
    if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
    // A line ending far off stands in another column.
    if (k > first && std::fabs(hi - right) > 16 * cw && std::fabs(lo - first_lo) > 16 * cw) break;
    if (k == first) first_lo = lo;
    right = std::max(right, hi);
    lefts.insert(std::lround(lo / cw));
    rights.insert(std::lround(hi / cw));
  }
  if (n >= 2 && rights.size() < lefts.size()) return right;
  return std::nullopt;
}

}  // namespace pagesift::markdown
