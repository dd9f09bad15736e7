// Items into text lines: one column, or several columns with a verdict on
// whether they are read column by column or row by row.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout.h"
#include "layout/stacks.h"
#include "layout/text_util.h"
#include "lib/script_ranges.h"

namespace pagesift::layout {
namespace {

using text::baseline_key;
using text::right_edge;
constexpr float kInf = std::numeric_limits<float>::infinity();
// Lines of one block stand at most this far apart.
constexpr float kBlockLeading = 2.5f;  // font sizes of the larger line

std::size_t letter_count(std::string_view t) {
  std::size_t n = 0;
  for (char32_t c : text::code_points(t)) n += text::is_alpha(c);
  return n;
}

bool starts_lower(std::string_view t) {
  const char32_t c = text::first_char(text::trim(t));
  return c != 0 && text::is_lower(c);
}

bool item_is_prose(const TextItem& it) {
  const auto t = text::trim(it.text);
  return text::word_count(t) >= 3 && letter_count(t) >= 10;
}

// Running facts of the line being built, so that each joining item costs
// the same however long the line already is.
struct LineFacts {
  std::size_t words = 0, letters = 0;
  bool all_bold = true;
  void add(const TextItem& it) {
    const auto t = text::trim(it.text);
    words += text::word_count(t);
    letters += letter_count(t);
    all_bold &= it.bold;
  }
  bool prose() const { return words >= 2 && letters >= 8; }
};

// Text turned a quarter round (a margin's running head, an axis label)
// runs across the page's rows: its bottom edge meeting a row's baseline
// makes it no part of that row. A turned badge no taller than the row's
// type ("LIB" set up the line) stays in it.
bool quarter_turned(const TextItem& it) {
  float a = std::fmod(text::item_rotation(it), 360.0f);
  if (a < 0) a += 360.0f;
  return std::fabs(a - 90.0f) <= 10.0f || std::fabs(a - 270.0f) <= 10.0f;
}

bool joins(const TextLine& line, const LineFacts& facts, const TextItem& item) {
  const TextItem& last = line.items.back();
  if (quarter_turned(last) != quarter_turned(item)) {
    const TextItem& turned = quarter_turned(last) ? last : item;
    const TextItem& upright = quarter_turned(last) ? item : last;
    if (!(turned.height <= 1.5f * upright.font_size)) return false;
  }
  float m = text::fmax_nan(item.font_size, last.font_size);
  if (std::isnan(m)) m = 0;
  const float gap = item.x - (last.x + last.width);
  const char32_t first = text::first_char(text::trim(item.text));
  if (!(gap > std::max(3.0f * m, 30.0f)) || first == 0 || !text::is_alpha(first)) return true;
  const bool ip = item_is_prose(item), lp = facts.prose(), lower = starts_lower(item.text);
  if (!facts.all_bold) return !(ip && lp && lower);
  return !(ip && lp && (lower || !item.bold));
}

std::vector<TextLine> sort_lines_desc(std::vector<TextLine> lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TextLine& a, const TextLine& b) { return text::total_gt(a.y, b.y); });
  return lines;
}

// Blocks painted out of their places: where every jump up splits the
// stream into runs that stand one wholly above another (a slip painted
// before the invoice over it, a running head painted last), the runs read
// from the top down. Runs that share heights (columns) keep their order,
// and so does a stream with a lone row apart (a chart's axis labels).
void order_stacked_runs(std::vector<TextItem>& items) {
  struct Run {
    std::size_t begin, end;
    float top, bottom;
    bool lines = false;  // more than one line: a block, not a lone row
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float y = items[i].y;
    // Turned text reads along other axes.
    if (!std::isfinite(y) || items[i].rotation != 0) return;
    if (i == 0 || y - items[i - 1].y > 50.0f) {
      runs.push_back({i, i + 1, y, y});
    } else {
      runs.back().end = i + 1;
      runs.back().lines |= std::fabs(y - items[runs.back().begin].y) > kSameLine;
      runs.back().top = std::max(runs.back().top, y);
      runs.back().bottom = std::min(runs.back().bottom, y);
    }
  }
  // A running head and foot painted first, as one run framing the rest
  // and two lines clear of it, read first and last; the rest keeps its order.
  if (runs.size() >= 2 && runs.front().end - runs.front().begin <= 6) {
    const Run frame = runs.front();
    float top = -kInf, bottom = kInf;
    for (std::size_t i = frame.end; i < items.size(); ++i) {
      top = std::max(top, items[i].y);
      bottom = std::min(bottom, items[i].y);
    }
    const float clear = 2.0f * items[frame.begin].font_size;
    std::size_t split = frame.begin;
    while (split < frame.end && items[split].y > top + clear) ++split;
    bool framing = split > frame.begin && split < frame.end;
    for (std::size_t i = split; i < frame.end && framing; ++i) framing = items[i].y < bottom - clear;
    if (framing) {
      std::rotate(items.begin() + static_cast<std::ptrdiff_t>(split),
                  items.begin() + static_cast<std::ptrdiff_t>(frame.end), items.end());
      return;
    }
  }
  if (runs.size() < 2 || !std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.lines; })) return;
  std::vector<Run> sorted = runs;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) { return a.top > b.top; });
  for (std::size_t r = 1; r < sorted.size(); ++r) {
    if (!(sorted[r - 1].bottom > sorted[r].top)) return;
  }
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (const auto& r : sorted) {
    for (std::size_t i = r.begin; i < r.end; ++i) out.push_back(std::move(items[i]));
  }
  items = std::move(out);
}

bool monospace_run(const TextItem& it) { return it.monospace == 1 || it.monospace == kSpacedToPitch; }

// East-Asian letters and spaces only: a monospace face lacks them, so a
// listing's comment or label in Chinese or Japanese comes from a fallback
// face.
bool east_asian_run(const TextItem& it) {
  bool any = false;
  for (char32_t c : text::code_points(it.text)) {
    if (c == ' ') continue;
    if (!is_east_asian(c)) return false;
    any = true;
  }
  return any;
}

// Emoji (with their modifiers and joiners) and spaces only: a monospace face
// lacks them too, so a string of emoji in a listing comes from a fallback face.
bool pictograph_run(const TextItem& it) {
  bool any = false;
  for (char32_t c : text::code_points(it.text)) {
    if (c == ' ') continue;
    if (!text::is_pictograph(c)) return false;
    any = true;
  }
  return any;
}

// Items [begin, end) set as a listing: every run monospace, or East-Asian
// text or emoji in a fallback face at the listing's size (prose around
// inline code keeps the body's) on lines most of which hold monospace runs.
bool monospace_block(const std::vector<TextItem>& items, std::size_t begin, std::size_t end) {
  const auto mono_at = std::find_if(items.begin() + static_cast<std::ptrdiff_t>(begin),
                                    items.begin() + static_cast<std::ptrdiff_t>(end), monospace_run);
  if (mono_at == items.begin() + static_cast<std::ptrdiff_t>(end)) return false;
  const float size = mono_at->font_size;
  std::size_t lines = 0, mono_lines = 0;
  bool mono = false;  // the current line holds a monospace run
  for (std::size_t k = begin; k < end; ++k) {
    if (!monospace_run(items[k]) && !((east_asian_run(items[k]) || pictograph_run(items[k])) &&
                                      std::fabs(items[k].font_size - size) <= 0.05f * size))
      return false;
    if (k == begin || std::fabs(items[k].y - items[k - 1].y) > kSameLine) {
      mono_lines += mono;
      mono = false;
      ++lines;
    }
    mono = mono || monospace_run(items[k]);
  }
  mono_lines += mono;
  return 2 * mono_lines > lines;
}

// A code block painted after the text below it (a browser paints a shaded
// listing after the section it opens): where the stream jumps back up into
// white that the text painted before leaves clear across the page, the
// block of monospace lines is read at its height. Blocks beside text
// painted before (a column, a table's column) find no such white and keep
// their order; other blocks keep the stream's order too.
void set_late_blocks_in_place(std::vector<TextItem>& items, bool rtl) {
  constexpr float kJump = 50.0f;  // pt between stream neighbours that parts two blocks
  std::vector<TextItem> out;
  out.reserve(items.size());
  // Items of blocks painted late that found no place: they stay at the end
  // and stand in no later block's way.
  std::vector<char> astray;
  bool opening = true;  // only single rows so far
  std::size_t opening_rows = 0;
  // The end of the block that starts at b.
  const auto next_block = [&](std::size_t b) {
    std::size_t e = b + 1;
    while (e < items.size() && !(std::fabs(items[e].y - items[e - 1].y) > kJump)) ++e;
    return e;
  };
  // A row that reads on under a listing above it: set larger than the
  // listing and standing within a few of its lines under the listing's
  // bottom. A running foot is set smaller than the text and apart from it.
  // Not on a right-to-left page, whose rows and listings start at their right.
  const auto reads_under = [rtl](const TextItem& row, float listing_bottom, float listing_size) {
    return !rtl && row.font_size > 1.05f * listing_size && listing_bottom - row.y <= 3.0f * row.font_size;
  };
  // The single row [b, e) is followed by a listing it reads on under.
  const auto opens_under_listing = [&](std::size_t b, std::size_t e) {
    if (e >= items.size()) return false;
    const std::size_t end = next_block(e);
    if (!monospace_block(items, e, end)) return false;
    float bottom = kInf;
    for (std::size_t k = e; k < end; ++k) bottom = std::min(bottom, items[k].y);
    for (std::size_t k = b; k < e; ++k)
      if (!reads_under(items[k], bottom, items[e].font_size)) return false;
    return true;
  };
  // The stream rises back up more than a line from text into a listing: a
  // listing painted late may stand closer than a jump above the row it
  // follows in the stream (a one-line listing under a short heading).
  const auto rises_into_listing = [&](std::size_t i) {
    return items[i].y - items[i - 1].y > 1.5f * std::max(items[i].font_size, items[i - 1].font_size) &&
           !monospace_run(items[i - 1]) && monospace_run(items[i]) &&
           monospace_block(items, i, next_block(i));
  };
  std::size_t begin = 0;
  bool set_aside = false;  // a block the stream jumped up into stayed at the end
  for (std::size_t i = 1; i <= items.size(); ++i) {
    if (i < items.size() && !(std::fabs(items[i].y - items[i - 1].y) > kJump) && !rises_into_listing(i))
      continue;
    float top = -kInf, bottom = kInf;
    for (std::size_t k = begin; k < i; ++k) {
      top = std::max(top, items[k].y);
      bottom = std::min(bottom, items[k].y);
    }
    // The text painted before parts into what stands above the block and
    // what stands below it, in that order; below it stand lines of text, not
    // one row apart (a chart's axis labels painted first).
    std::size_t at = 0;
    while (at < out.size() && (astray[at] || out[at].y > top)) ++at;
    bool clear = at < out.size(), lines_below = false;
    for (std::size_t k = at; k < out.size() && clear; ++k) {
      if (astray[k]) continue;
      clear = out[k].y < bottom;
      lines_below |= std::fabs(out[k].y - out[at].y) > kSameLine;
    }
    // A block of lines of the same column: it starts where the lines on
    // either side of the white start (a code block's indent aside).
    float left = kInf;
    for (std::size_t k = begin; k < i; ++k) left = std::min(left, items[k].x);
    const bool code = monospace_block(items, begin, i);
    // The left edge of the line of out[k], among the items painted before.
    const auto line_start = [&](std::size_t k) {
      float x = kInf;
      for (const auto& o : out) {
        if (std::fabs(o.y - out[k].y) <= kSameLine) x = std::min(x, o.x);
      }
      return x;
    };
    const float indent = 1.5f * items[begin].font_size;
    // The lines on either side start at the block's left edge, or further
    // in by a list's indent (a listing set after an item's last line), or
    // further out by as much (an item's marker left of a listing under it).
    // A listing whose every line opens with spaces starts its text that many
    // cells in: up to four cells of its face are its own indent. Lines set
    // from the right have no common left edge to measure that against; after
    // a block was set aside the white around lines is not all told.
    const float cells = code && !rtl ? 4.0f * 0.6f * items[begin].font_size : 0.0f;
    const float outward = rtl || set_aside ? 0.0f : 2.0f * indent;
    const auto aligned = [&](std::size_t k) {
      const float d = line_start(k) - left;
      return d >= -indent - std::max(cells, outward) && d <= 3.0f * indent;
    };
    std::size_t above = at;
    while (above > 0 && astray[above - 1]) --above;
    // At the top of the page (a listing going on from the page before,
    // painted after the page's own text) only the lines below tell; a
    // single row below needs a line above too, or to read on under it.
    clear = clear && code &&
            (lines_below || above > 0 || reads_under(out[at], bottom, items[begin].font_size)) &&
            (above == 0 || aligned(above - 1)) && aligned(at);
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = items.begin() + static_cast<std::ptrdiff_t>(i);
    const auto where = clear ? static_cast<std::ptrdiff_t>(at) : static_cast<std::ptrdiff_t>(out.size());
    out.insert(out.begin() + where, std::make_move_iterator(first), std::make_move_iterator(last));
    // A block the stream jumped up into that stays at the end is out of
    // its place: no later block is measured against it. Nor is a running
    // foot painted first (single rows opening the stream, the next block
    // above them). A running head and foot are the page's first two rows:
    // a later row the late listing itself jumps up from is the last line
    // of the page's text.
    const bool up = begin > 0 && items[begin].y > items[begin - 1].y;
    const bool row = top - bottom <= kSameLine;
    opening = opening && row;
    opening_rows += opening;
    const bool foot = opening && i < items.size() && items[i].y > items[i - 1].y &&
                      !(opening_rows > 2 && monospace_block(items, i, next_block(i))) &&
                      !opens_under_listing(begin, i);
    set_aside = set_aside || (!clear && up);
    astray.insert(astray.begin() + where, i - begin, static_cast<char>((!clear && up) || foot));
    begin = i;
  }
  items = std::move(out);
}

// Side-by-side stacks: a block of lines (set apart from the rest by white
// space above and below) whose items fall into two or more stacks with
// white space between them, each stack of a few lines (three or more
// flush left; a page's worth is no such block), and whose baselines do not line up from one stack to the
// next: blocks set each on its own (a title, label/value pairs, an address), not rows of one table. Each
// stack reads top down, the stacks left to right, in the place of the block's first item.
void order_side_by_side_stacks(std::vector<TextItem>& items) {
  std::vector<std::size_t> idx;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.kind == ItemKind::Image || text::trim(it.text).empty()) continue;
    if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.font_size) || it.font_size <= 0 ||
        it.rotation != 0)
      continue;
    idx.push_back(i);
  }
  if (idx.size() < 6) return;
  std::vector<float> sizes;
  for (std::size_t i : idx) sizes.push_back(items[i].font_size);
  const float body = text::median(sizes);
  // Blocks: white space of two body lines apart.
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    return text::total_gt(items[a].y + items[a].font_size, items[b].y + items[b].font_size);
  });
  std::vector<std::vector<std::size_t>> blocks;
  float bottom = kInf;
  for (std::size_t i : idx) {
    const float top = items[i].y + items[i].font_size;
    if (blocks.empty() || bottom - top >= 2.0f * body) blocks.emplace_back();
    if (blocks.back().empty()) bottom = items[i].y;
    blocks.back().push_back(i);
    bottom = std::min(bottom, items[i].y);
  }
  std::vector<char> moved(items.size(), 0);
  std::vector<const std::vector<std::size_t>*> at(items.size(), nullptr);
  for (auto& block : blocks) {
    if (block.size() < 6) continue;
    std::stable_sort(block.begin(), block.end(),
                     [&](std::size_t a, std::size_t b) { return text::total_lt(items[a].x, items[b].x); });
    std::vector<std::vector<std::size_t>> stacks;
    float right = -kInf;
    for (std::size_t i : block) {
      const float gap = 3.0f * std::max(items[i].font_size, body);
      if (stacks.empty() || items[i].x - right >= gap) stacks.emplace_back();
      stacks.back().push_back(i);
      right = std::max(right, text::right_edge(items[i]));
    }
    if (stacks.size() < 2) continue;
    // Each stack's lines: its distinct baselines.
    std::vector<std::vector<float>> lines;
    std::size_t most = 0;
    for (auto& st : stacks) {
      std::vector<float> ys;
      for (std::size_t i : st) ys.push_back(items[i].y);
      std::sort(ys.begin(), ys.end(), text::total_gt);
      std::vector<float> distinct;
      for (float y : ys)
        if (distinct.empty() || distinct.back() - y > kSameLine) distinct.push_back(y);
      most = std::max(most, distinct.size());
      lines.push_back(std::move(distinct));
    }
    bool apart = most >= 3;
    for (std::size_t s = 0; s < stacks.size() && apart; ++s) {
      // A stack of three lines or more starts every line at one place: set
      // flush left as a block, not labels scattered over a drawing.
      std::vector<float> starts;
      if (lines[s].size() >= 3)
        for (std::size_t i : stacks[s]) starts.push_back(items[i].x);
      apart = lines[s].size() <= 15 && stacked_block({.starts = starts, .baselines = lines[s]});
    }
    for (std::size_t s = 1; s < stacks.size() && apart; ++s) {
      const bool fewer = lines[s - 1].size() <= lines[s].size();
      apart = stacked_block({.baselines = fewer ? lines[s - 1] : lines[s]},
                            {.baselines = fewer ? lines[s] : lines[s - 1]});
    }
    if (!apart) continue;
    std::size_t first = block.front();
    for (std::size_t i : block) first = std::min(first, i);
    std::vector<std::size_t> order;
    for (auto& st : stacks) {
      std::stable_sort(st.begin(), st.end(), [&](std::size_t a, std::size_t b) {
        const std::int32_t ka = text::round_key(baseline_key(items[a]));
        const std::int32_t kb = text::round_key(baseline_key(items[b]));
        if (ka != kb) return ka > kb;
        return text::total_lt(items[a].x, items[b].x);
      });
      order.insert(order.end(), st.begin(), st.end());
    }
    block = std::move(order);
    for (std::size_t i : block) moved[i] = 1;
    at[first] = &block;
  }
  if (std::find(moved.begin(), moved.end(), 1) == moved.end()) return;
  std::vector<TextItem> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (at[i]) {
      for (std::size_t j : *at[i]) out.push_back(std::move(items[j]));
    } else if (!moved[i]) {
      out.push_back(std::move(items[i]));
    }
  }
  items = std::move(out);
}

bool prose_line(const TextLine& l) {
  LineFacts facts;
  for (const auto& it : l.items) facts.add(it);
  return facts.prose();
}

float line_size(const TextLine& l) {
  float s = 0;
  for (const auto& it : l.items) s = text::fmax_nan(s, it.font_size);
  return s;
}

bool upright_line(const TextLine& l) {
  return std::all_of(l.items.begin(), l.items.end(), [](const TextItem& it) { return it.rotation == 0; });
}

// A block of prose painted bottom up (notes painted last first) reads top
// down: three lines of running text or more, each flush with the next at
// the left and a line's leading or two above it, a note's mark set as a
// line of its own moving with its note. Labels and numbers (a chart's
// axis), and blocks whose stream also steps down, keep its order.
// A note's mark set as a line of its own: a number or a sign of a few
// characters in a smaller size, just left of the note's first line and
// raised on it.
bool note_mark_for(const TextLine& mark, const TextLine& note) {
  if (mark.items.size() != 1 || note.items.empty() || mark.page != note.page) return false;
  const auto t = text::trim(mark.items.front().text);
  const auto chars = text::chars_of(t);
  if (chars.empty() || chars.size() > 3) return false;
  for (char32_t c : chars) {
    if (!text::is_numeric(c) && c != U'*' && c != U'\u2020' && c != U'\u2021' && c != U'\u00A7') return false;
  }
  const TextItem& m = mark.items.front();
  const float size = line_size(note), x = note.items.front().x;
  return m.font_size < 0.8f * size && m.x < x && x - m.x <= 2 * size && mark.y >= note.y &&
         mark.y - note.y <= size;
}

void order_upward_prose(std::vector<TextLine>& lines) {
  // Each note with the mark line before it, if any, moves as one.
  std::vector<std::pair<std::size_t, std::size_t>> units;  // first line, the note's line
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k + 1 < lines.size() && note_mark_for(lines[k], lines[k + 1])) {
      units.emplace_back(k, k + 1);
      ++k;
    } else {
      units.emplace_back(k, k);
    }
  }
  bool moved = false;
  std::vector<std::size_t> order;  // of units
  order.reserve(units.size());
  std::size_t i = 0;
  while (i < units.size()) {
    std::size_t j = i + 1;
    std::size_t steps = 0;
    const TextLine& first = lines[units[i].second];
    if (prose_line(first) && upright_line(first)) {
      while (j < units.size()) {
        const TextLine &a = lines[units[j - 1].second], &b = lines[units[j].second];
        const float size = std::max(line_size(a), line_size(b));
        const float step = b.y - a.y;
        if (a.page != b.page || !(step > kSameLine) || !(step <= kBlockLeading * size) ||
            !(std::fabs(a.items.front().x - b.items.front().x) <= size) || !prose_line(b) || !upright_line(b))
          break;
        ++steps;
        ++j;
      }
    }
    const std::size_t from = order.size();
    for (std::size_t u = i; u < j; ++u) order.push_back(u);
    if (steps >= 2) {
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(from), order.end(),
                       [&](std::size_t a, std::size_t b) {
                         return text::total_gt(lines[units[a].second].y, lines[units[b].second].y);
                       });
      moved = true;
    }
    i = j;
  }
  if (!moved) return;
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (std::size_t u : order) {
    for (std::size_t k = units[u].first; k <= units[u].second; ++k) out.push_back(std::move(lines[k]));
  }
  lines = std::move(out);
}

// A badge (a label in another face or size) standing in the indent that a
// note's first lines leave, on one of those lines' baselines, labels the
// note: it reads before the note's first line, not inside the line whose
// baseline it shares. The indent shows in the lines around it: the lines
// above start where the badge's line goes on, the line below starts back
// at the badge.
void lift_indent_badges(std::vector<TextLine>& lines) {
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    TextLine& line = lines[k];
    if (line.items.size() < 2 || !upright_line(line)) continue;
    // The line's text: its items in its last item's face, from the first.
    const TextItem& tail = line.items.back();
    const float size = tail.font_size;
    if (!std::isfinite(size) || size <= 0) continue;
    auto other_face = [&](const TextItem& it) {
      return it.bold != tail.bold || !(std::fabs(it.font_size - size) <= 0.2f * size);
    };
    std::size_t j = 0;
    while (j < line.items.size() && other_face(line.items[j])) ++j;
    if (j == 0 || j >= line.items.size()) continue;
    const float start = line.items[j].x;
    auto in_indent = [&](const TextItem& it) {
      return other_face(it) && right_edge(it) <= start + 0.5f && !text::trim(it.text).empty();
    };
    // The badge's word on the line is set small (a label, not a margin
    // term or a listing's code), in the indent; the line goes on in prose.
    std::size_t own_letters = 0;
    bool small = true;
    for (std::size_t b = 0; b < j; ++b) {
      small &= line.items[b].font_size <= 0.7f * size && in_indent(line.items[b]);
      own_letters += letter_count(text::trim(line.items[b].text));
    }
    LineFacts rest;
    for (std::size_t b = j; b < line.items.size(); ++b) rest.add(line.items[b]);
    if (!small || own_letters < 3 || !rest.prose()) continue;
    // Parts of the badge painted on baselines of their own just above (a
    // large "!" over a small word).
    std::size_t p = k;
    while (p > 1 && lines[p - 1].page == line.page && lines[p - 1].y - line.y <= 1.5f * size &&
           upright_line(lines[p - 1]) &&
           std::all_of(lines[p - 1].items.begin(), lines[p - 1].items.end(), in_indent))
      --p;
    float left = kInf;
    for (std::size_t q = p; q < k; ++q)
      for (const auto& it : lines[q].items) left = text::fmin_nan(left, it.x);
    for (std::size_t b = 0; b < j; ++b) left = text::fmin_nan(left, line.items[b].x);
    if (!std::isfinite(left)) continue;
    // The line below starts back at the badge, well left of the indent.
    const TextLine& below = lines[k + 1];
    const float below_start = below.items.front().x;
    if (below.page != line.page || !(line.y - below.y <= kBlockLeading * size) ||
        !(below_start < start - size) || !(below_start <= left + size))
      continue;
    // The indented lines above: the note's first lines, one or two more
    // than the badge's own.
    std::size_t first = p;
    while (first > 0 && p - first < 2) {
      const TextLine& a = lines[first - 1];
      const float b_y = first == p ? line.y : lines[first].y;
      if (a.page != line.page || !(a.y - b_y > kSameLine) || !(a.y - b_y <= kBlockLeading * size) ||
          !(std::fabs(a.items.front().x - start) <= 1.5f) || !upright_line(a))
        break;
      --first;
    }
    if (first == p) continue;
    // The note stands apart: white space wider than its leading above it
    // (not a hanging list of terms, each term beside its own lines).
    const float pitch = lines[first].y - (first + 1 == p ? line.y : lines[first + 1].y);
    if (first > 0 && lines[first - 1].page == line.page &&
        !(lines[first - 1].y - lines[first].y > 1.3f * pitch))
      continue;
    // The badge's lines go before the note's first line, on its baseline
    // (each part stays a line, so a word, of its own).
    std::vector<TextLine> label(lines.begin() + static_cast<std::ptrdiff_t>(p),
                                lines.begin() + static_cast<std::ptrdiff_t>(k));
    for (auto& l : label) l.y = lines[first].y;
    TextLine own;
    own.page = line.page;
    own.y = lines[first].y;
    own.join_reference = line.join_reference;
    own.items.assign(std::make_move_iterator(line.items.begin()),
                     std::make_move_iterator(line.items.begin() + static_cast<std::ptrdiff_t>(j)));
    line.items.erase(line.items.begin(), line.items.begin() + static_cast<std::ptrdiff_t>(j));
    label.push_back(std::move(own));
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(p),
                lines.begin() + static_cast<std::ptrdiff_t>(k));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(label.begin()),
                 std::make_move_iterator(label.end()));
    ++k;  // the badge's line moved down by one
  }
}

// 'R' for an item with right-to-left letters and no others, 'L' for one
// with letters of a left-to-right script only, 'E' for figures without
// letters, 'N' for the rest (spaces, punctuation, both kinds of letters).
char item_direction(const TextItem& item) {
  bool r = false, l = false, digit = false;
  for (char32_t c : text::code_points(item.text)) {
    if (is_rtl_char(c)) {
      r = r || text::is_alpha(c);
    } else if (text::is_alpha(c)) {
      l = l || !is_cjk_char(c);
    } else {
      digit = digit || (c >= '0' && c <= '9');
    }
  }
  if (r != l) return r ? 'R' : 'L';
  return !r && digit ? 'E' : 'N';
}

// Turns back each run of items of direction `d` (with figures when `d` is
// 'L', and the spaces and punctuation between them) in a line read the
// other way.
void turn_runs(std::vector<TextItem>& items, char d) {
  std::vector<char> dir(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) dir[k] = item_direction(items[k]);
  const auto member = [&](std::size_t k) { return dir[k] == d || (d == 'L' && dir[k] == 'E'); };
  std::size_t k = 0;
  while (k < items.size()) {
    if (!member(k)) {
      ++k;
      continue;
    }
    std::size_t last = k, lettered = dir[k] == d;
    for (std::size_t m = k + 1; m < items.size() && (member(m) || dir[m] == 'N'); ++m) {
      if (member(m)) {
        last = m;
        lettered += dir[m] == d;
      }
    }
    if (lettered > 0)
      std::reverse(items.begin() + static_cast<std::ptrdiff_t>(k),
                   items.begin() + static_cast<std::ptrdiff_t>(last + 1));
    k = last + 1;
  }
}

// Whether a Latin line's runs, each tagged as a piece of content of its
// own, were tagged from the right to the left: the print laid them out
// from the right in reading order, as Chromium does the cells of a
// right-to-left row. Untagged runs, or runs tagged from the left, read from
// the left.
bool tagged_from_right(const std::vector<TextItem>& items) {
  if (items.size() < 2) return false;
  std::vector<const TextItem*> by_x;
  for (const TextItem& it : items) {
    if (!it.mcid) return false;
    by_x.push_back(&it);
  }
  std::stable_sort(by_x.begin(), by_x.end(),
                   [](const TextItem* a, const TextItem* b) { return text::total_gt(a->x, b->x); });
  for (std::size_t k = 1; k < by_x.size(); ++k) {
    if (!(*by_x[k]->mcid > *by_x[k - 1]->mcid)) return false;
  }
  return true;
}

// A Latin run laid out in a right-to-left row shows its closing punctuation
// at its left (":Source"): it is put back after the words ("Source:").
void end_punctuation_last(TextItem& item) {
  const std::string& t = item.text;
  std::size_t n = 0;
  while (n < t.size() && n < 3 && std::string_view(":;,.!?").find(t[n]) != std::string_view::npos) ++n;
  if (n == 0 || n >= t.size() || !std::isalpha(static_cast<unsigned char>(t[n]))) return;
  for (char32_t c : text::code_points(t)) {
    if (is_rtl_char(c)) return;
  }
  item.text = t.substr(n) + t.substr(0, n);
}

}  // namespace

void apply_rtl_reading_order(std::vector<TextItem>& items, bool rtl) {
  if (!rtl) {
    // A left-to-right line holding right-to-left words as runs of their own
    // (a producer that marks each word apart) reads those runs from the
    // right, as the bidirectional rules read an embedded phrase.
    const bool in_place =
        std::is_sorted(items.begin(), items.end(),
                       [](const TextItem& a, const TextItem& b) { return text::total_lt(a.x, b.x); });
    if (in_place && std::count_if(items.begin(), items.end(),
                                  [](const TextItem& it) { return item_direction(it) == 'R'; }) >= 2)
      turn_runs(items, 'R');
    return;
  }
  // Each line of a right-to-left page reads in its own direction: an
  // English line with an Arabic word reads from the left, and a Latin word
  // of several runs in a Hebrew line keeps its runs in their order.
  std::size_t r = 0, l = 0;
  for (const TextItem& it : items) {
    for (char32_t c : text::code_points(it.text)) {
      if (!text::is_alpha(c)) continue;
      if (is_rtl_char(c)) {
        ++r;
      } else if (!is_cjk_char(c)) {
        ++l;
      }
    }
  }
  // A line with more Latin letters still reads from the right on such a
  // page when a right-to-left letter stands at either end of it.
  bool edges_ltr = true;
  const TextItem* leftmost = nullptr;
  const TextItem* rightmost = nullptr;
  const auto letters = [](const TextItem& it, bool last) {
    char32_t found = 0;
    for (char32_t c : text::code_points(it.text)) {
      if (!text::is_alpha(c)) continue;
      found = c;
      if (!last) break;
    }
    return found;
  };
  for (const TextItem& it : items) {
    if (letters(it, false) == 0) continue;
    if (leftmost == nullptr || text::total_lt(it.x, leftmost->x)) leftmost = &it;
    if (rightmost == nullptr || !text::total_lt(it.x + it.width, rightmost->x + rightmost->width))
      rightmost = &it;
  }
  if (leftmost != nullptr && rightmost != nullptr)
    edges_ltr = !is_rtl_char(letters(*leftmost, false)) && !is_rtl_char(letters(*rightmost, true));
  const bool from_left = l > 0 && l >= r && edges_ltr;
  const bool laid_from_right =
      std::all_of(items.begin(), items.end(), [](const TextItem& it) { return it.laid_from_right; });
  if (from_left && r == 0 && items.size() > 1 && (laid_from_right || tagged_from_right(items))) {
    std::stable_sort(items.begin(), items.end(),
                     [](const TextItem& a, const TextItem& b) { return text::total_gt(a.x, b.x); });
    for (TextItem& it : items) end_punctuation_last(it);
    return;
  }
  std::stable_sort(items.begin(), items.end(), [&](const TextItem& a, const TextItem& b) {
    return from_left ? text::total_lt(a.x, b.x) : text::total_gt(a.x, b.x);
  });
  if (items.size() > 1 && (r > 0 || l > 0)) turn_runs(items, from_left ? 'R' : 'L');
}

float mean_line_pitch(const std::vector<TextLine>& lines) {
  if (lines.size() < 2) return 0;
  std::vector<float> ys;
  for (const auto& l : lines) ys.push_back(l.y);
  std::stable_sort(ys.begin(), ys.end(), text::total_lt);
  return (ys.back() - ys.front()) / static_cast<float>(ys.size() - 1);
}

std::vector<TextLine> group_single_column(std::vector<TextItem> items, bool rtl, float line_value,
                                          bool stacks) {
  std::vector<TextLine> lines;
  if (items.empty()) return lines;
  if (items.size() < 5) {
    order_stacked_runs(items);
  } else {
    const bool turned = std::any_of(items.begin(), items.end(), [](const TextItem& it) {
      return it.rotation != 0 || !std::isfinite(it.y);
    });
    if (!turned) set_late_blocks_in_place(items, rtl);
    std::size_t up = 0, down = 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
      const float d = items[i].y - items[i - 1].y;
      up += d > 50.0f;
      down += d < -50.0f;
    }
    if (up + down >= 3 && static_cast<float>(up) > 0.4f * static_cast<float>(up + down)) {
      std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
        const float ka = baseline_key(a), kb = baseline_key(b);
        if (text::total_key(ka) != text::total_key(kb)) return text::total_gt(ka, kb);
        return text::total_lt(a.x, b.x);
      });
    } else {
      order_stacked_runs(items);
    }
  }
  if (stacks && !rtl) order_side_by_side_stacks(items);
  LineFacts facts;
  for (auto& item : items) {
    const float key = baseline_key(item);
    bool fresh = lines.empty() || item.page != lines.back().page;
    if (!fresh) {
      const TextLine& line = lines.back();
      const float d = std::fabs(line.y - key);
      if (!(d <= 0.5f)) {
        if (!(d < kSameLine)) {
          fresh = true;
        } else if (std::fabs(item.x - line.items.front().x) < 5.0f || item.x < line.items.back().x - 10.0f) {
          fresh = true;
        }
      }
      if (!fresh) fresh = !joins(line, facts, item);
    }
    if (fresh) {
      TextLine line;
      line.y = key;
      line.page = item.page;
      line.join_reference = line_value;
      facts = LineFacts{};
      facts.add(item);
      line.items.push_back(std::move(item));
      lines.push_back(std::move(line));
    } else {
      facts.add(item);
      lines.back().items.push_back(std::move(item));
    }
  }
  order_upward_prose(lines);
  if (!rtl) lift_indent_badges(lines);
  for (auto& l : lines) apply_rtl_reading_order(l.items, rtl);
  return lines;
}

bool row_spacing_stats(const std::vector<std::vector<TextLine>>& lists, const ColumnBounds& columns) {
  const std::size_t k = lists.size();
  if (k <= 1) return false;
  std::size_t m = std::numeric_limits<std::size_t>::max(), M = 0;
  for (const auto& l : lists) {
    m = std::min(m, l.size());
    M = std::max(M, l.size());
  }
  if (m <= 4) return false;
  if (m <= 14) {
    if (k != 2 || columns.size() != 2) return false;
    const float w0 = columns[0].second - columns[0].first, w1 = columns[1].second - columns[1].first;
    const float narrow = std::min(w0, w1), wide = std::max(w0, w1);
    if (!(narrow / wide < 0.5f) || !(static_cast<float>(m) / static_cast<float>(M) < 0.35f) || M < 20 ||
        !(narrow >= 160))
      return false;
    const std::size_t n_narrow = w0 < w1 ? lists[0].size() : lists[1].size();
    const std::size_t n_wide = w0 < w1 ? lists[1].size() : lists[0].size();
    if (!(n_wide > n_narrow)) return false;
    const float pn = mean_line_pitch(w0 < w1 ? lists[0] : lists[1]);
    const float pw = mean_line_pitch(w0 < w1 ? lists[1] : lists[0]);
    return pw > 0 && pn / pw >= 2.5f;
  }
  if (static_cast<float>(m) / static_cast<float>(M) > 0.7f) return true;
  std::size_t s = 0;
  while (lists[s].size() != m) ++s;
  // The other columns' baselines, sorted once and searched per line.
  std::vector<float> others;
  for (std::size_t o = 0; o < k; ++o) {
    if (o == s) continue;
    for (const auto& other : lists[o]) others.push_back(other.y);
  }
  std::sort(others.begin(), others.end(), text::total_lt);
  std::size_t aligned = 0;
  for (const auto& line : lists[s]) {
    const auto pos = std::upper_bound(others.begin(), others.end(), line.y - 5.0f, text::total_lt);
    aligned += pos != others.end() && *pos < line.y + 5.0f;
  }
  return static_cast<float>(aligned) / static_cast<float>(m) > 0.5f;
}

namespace {

// The median font size of the items of lines [run.first, run.second).
float median_size(const std::vector<TextLine>& lines, std::pair<std::size_t, std::size_t> run) {
  std::vector<float> sizes;
  for (std::size_t i = run.first; i < run.second; ++i) {
    for (const auto& it : lines[i].items) {
      if (std::isfinite(it.font_size)) sizes.push_back(it.font_size);
    }
  }
  return text::median(std::move(sizes));
}

// The width a line's items cover, from the leftmost to the rightmost edge.
float line_extent(const TextLine& line) {
  float lo = kInf, hi = -kInf;
  for (const auto& it : line.items) {
    lo = text::fmin_nan(lo, it.x);
    hi = text::fmax_nan(hi, right_edge(it));
  }
  return line.items.empty() ? 0.0f : hi - lo;
}

}  // namespace

std::vector<TextLine> group_multi_column(std::vector<TextItem> items, const ColumnBounds& columns,
                                         std::uint32_t, bool own, float line_value, bool rtl) {
  const std::size_t nc = columns.size();
  std::vector<bool> spanning(items.size(), false);
  if (nc >= 2 && items.size() >= 3) {
    std::vector<const TextItem*> ptrs;
    for (const auto& it : items) ptrs.push_back(&it);
    // A gutter is narrower between columns of pages printed smaller.
    const float min_gap = 5.0f * text::type_scale(ptrs);
    float wmax = 0;
    for (const auto& c : columns) wmax = std::max(wmax, c.second - c.first);
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return text::total_gt(items[a].y, items[b].y); });
    std::vector<std::vector<std::size_t>> rows;
    for (std::size_t i : order) {
      if (!rows.empty() && std::fabs(items[i].y - items[rows.back().front()].y) < 5.0f) {
        rows.back().push_back(i);
      } else {
        rows.push_back({i});
      }
    }
    for (auto& row : rows) {
      std::stable_sort(row.begin(), row.end(),
                       [&](std::size_t a, std::size_t b) { return text::total_lt(items[a].x, items[b].x); });
      float rmax = -kInf;
      for (std::size_t i : row) rmax = text::fmax_nan(rmax, right_edge(items[i]));
      if (!(rmax - items[row.front()].x > 1.3f * wmax)) continue;
      bool gutter = false;
      for (std::size_t j = 1; j < row.size() && !gutter; ++j) {
        const float ra = right_edge(items[row[j - 1]]), xb = items[row[j]].x;
        if (!(xb - ra >= min_gap)) continue;
        for (std::size_t c = 0; c + 1 < nc; ++c) {
          const float cb = columns[c].second;
          if (ra - 15 < cb && cb < xb + 15) gutter = true;
        }
      }
      if (!gutter) {
        for (std::size_t i : row) spanning[i] = true;
      }
    }
  }
  std::vector<std::vector<TextItem>> col_items(std::max<std::size_t>(nc, 1));
  std::vector<TextItem> span_items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    TextItem& it = items[i];
    const float l = it.x, r = right_edge(it);
    std::size_t covered = 0, best = 0;
    float best_overlap = 0;
    for (std::size_t c = 0; c < nc; ++c) {
      const float w = columns[c].second - columns[c].first;
      const float ov = std::max(0.0f, std::min(columns[c].second, r) - std::max(columns[c].first, l));
      if (ov > 0.1f * w || ov > 20.0f) ++covered;
      if (ov > best_overlap) {
        best_overlap = ov;
        best = c;
      }
    }
    if (spanning[i] || covered >= 2) {
      span_items.push_back(std::move(it));
    } else {
      col_items[best].push_back(std::move(it));
    }
  }
  // A column reads from its top down, whatever order the content stream
  // painted its items in (extraction may hand over rows across columns).
  auto top_down = [](std::vector<TextItem>& v) {
    // Whole units of baseline, then left to right: a strict order, so the
    // stable sort is well defined.
    std::stable_sort(v.begin(), v.end(), [](const TextItem& a, const TextItem& b) {
      const std::int32_t ka = text::round_key(baseline_key(a)), kb = text::round_key(baseline_key(b));
      if (ka != kb) return ka > kb;
      return text::total_lt(a.x, b.x);
    });
  };
  std::vector<std::vector<TextLine>> col_lines;
  for (auto& c : col_items) {
    top_down(c);
    col_lines.push_back(group_single_column(std::move(c), rtl, line_value));
  }
  std::vector<TextLine> span_lines = group_single_column(std::move(span_items), rtl, line_value);

  bool newspaper = own || row_spacing_stats(col_lines, columns);
  if (!newspaper && col_lines.size() >= 2) {
    std::size_t m = std::numeric_limits<std::size_t>::max();
    for (const auto& l : col_lines) m = std::min(m, l.size());
    if (m >= 5 && m <= 14) {
      newspaper = true;
      for (std::size_t c = 0; c < col_lines.size() && c < nc; ++c) {
        const float t = 0.6f * std::max(columns[c].second - columns[c].first, 1.0f);
        std::size_t wide = 0;
        for (const auto& line : col_lines[c]) wide += !line.items.empty() && line_extent(line) >= t;
        if (!(10 * wide >= 6 * col_lines[c].size())) newspaper = false;
      }
    }
  }

  std::vector<TextLine> out;
  if (newspaper) {
    std::vector<std::vector<TextLine>> main(col_lines.size()), detached(col_lines.size());
    for (std::size_t c = 0; c < col_lines.size(); ++c) {
      auto& lines = col_lines[c];
      if (own || lines.size() < 3) {
        main[c] = std::move(lines);
        continue;
      }
      std::vector<float> gaps;
      for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i - 1].y - lines[i].y);
      std::vector<float> sorted = gaps;
      std::stable_sort(sorted.begin(), sorted.end(), text::total_lt);
      const float T = std::max(3.0f * sorted[sorted.size() / 2], 30.0f);
      std::vector<std::pair<std::size_t, std::size_t>> runs;
      std::size_t start = 0;
      for (std::size_t i = 0; i < gaps.size(); ++i) {
        if (gaps[i] > T) {
          runs.emplace_back(start, i + 1);
          start = i + 1;
        }
      }
      runs.emplace_back(start, lines.size());
      std::size_t best = 0;
      for (std::size_t r = 1; r < runs.size(); ++r) {
        if (runs[r].second - runs[r].first >= runs[best].second - runs[best].first) best = r;
      }
      // A float (a table, a figure) that interrupts the column leaves the
      // column's text below it: text in the main run's type, several
      // lines long, goes on reading in the column, the float with it.
      // Short or smaller runs below (a footnote, a page foot) stay apart.
      const float body = median_size(lines, runs[best]);
      const float wide = c < nc ? 0.6f * (columns[c].second - columns[c].first) : kInf;
      auto reads_on = [&](std::pair<std::size_t, std::size_t> run) {
        std::size_t full = 0;
        for (std::size_t i = run.first; i < run.second; ++i) full += line_extent(lines[i]) >= wide;
        const std::size_t n = run.second - run.first;
        return n >= 3 && 2 * full >= n && median_size(lines, run) >= 0.9f * body;
      };
      std::size_t last = best;
      for (std::size_t r = best + 1; r < runs.size(); ++r) {
        if (reads_on(runs[r])) last = r;
      }
      for (std::size_t r = 0; r < runs.size(); ++r) {
        for (std::size_t i = runs[r].first; i < runs[r].second; ++i)
          (r >= best && r <= last ? main[c] : detached[c]).push_back(std::move(lines[i]));
      }
    }
    float top = kInf, highest = -kInf;
    std::vector<float> tops(main.size(), kInf);
    bool any_main = false;
    for (std::size_t c = 0; c < main.size(); ++c) {
      if (main[c].empty()) continue;
      float hi = -kInf;
      for (const auto& l : main[c]) hi = text::fmax_nan(hi, l.y);
      top = std::min(top, hi);
      highest = text::fmax_nan(highest, hi);
      tops[c] = hi;
      any_main = true;
    }
    const float limit = any_main ? top + 5.0f : kInf;
    std::vector<TextLine> header, trailing;
    for (auto& l : span_lines) (l.y > limit ? header : trailing).push_back(std::move(l));
    // A detached run above every column's text is the page's head; one above
    // its own column's text only is a float at the top of that column (a
    // table beside the abstract), read where the column begins.
    std::vector<std::vector<TextLine>> floats(detached.size());
    for (std::size_t c = 0; c < detached.size(); ++c) {
      std::vector<TextLine> stay;
      for (auto& l : detached[c]) {
        if (l.y > limit && l.y > highest + 5.0f) {
          header.push_back(std::move(l));
        } else if (l.y > limit && l.y > tops[c]) {
          floats[c].push_back(std::move(l));
        } else if (l.y > limit) {
          header.push_back(std::move(l));
        } else {
          stay.push_back(std::move(l));
        }
      }
      detached[c] = std::move(stay);
    }
    // A float among the page head's lines (an author line beside a centred
    // affiliation) is part of the head.
    float head_bottom = kInf;
    for (const auto& l : header) head_bottom = text::fmin_nan(head_bottom, l.y);
    for (auto& f : floats) {
      std::vector<TextLine> stay;
      for (auto& l : f) (l.y > head_bottom ? header : stay).push_back(std::move(l));
      f = std::move(stay);
    }
    header = sort_lines_desc(std::move(header));
    trailing = sort_lines_desc(std::move(trailing));
    for (auto& l : header) out.push_back(std::move(l));
    // The columns of a right-to-left page read from the right.
    for (std::size_t k = 0; k < main.size(); ++k) {
      const std::size_t c = rtl ? main.size() - 1 - k : k;
      for (auto& l : floats[c]) out.push_back(std::move(l));
      for (auto& l : main[c]) out.push_back(std::move(l));
    }
    for (std::size_t k = 0; k < detached.size(); ++k)
      for (auto& l : detached[rtl ? detached.size() - 1 - k : k]) out.push_back(std::move(l));
    for (auto& l : trailing) out.push_back(std::move(l));
    return out;
  }
  std::vector<TextLine> all = std::move(span_lines);
  for (auto& c : col_lines)
    for (auto& l : c) all.push_back(std::move(l));
  std::stable_sort(all.begin(), all.end(), [](const TextLine& a, const TextLine& b) {
    if (text::total_key(a.y) != text::total_key(b.y)) return text::total_gt(a.y, b.y);
    const float xa = a.items.empty() ? 0 : a.items.front().x, xb = b.items.empty() ? 0 : b.items.front().x;
    return text::total_lt(xa, xb);
  });
  for (auto& l : all) {
    if (!out.empty() && out.back().page == l.page && std::fabs(out.back().y - l.y) < kSameLine) {
      // A field's value follows its label on the label's row, though the
      // value's baseline stands a hair higher.
      auto& row = out.back().items;
      const bool before =
          !rtl && !row.empty() && !l.items.empty() &&
          std::all_of(row.begin(), row.end(), [](const TextItem& it) { return it.field_content; }) &&
          right_edge(l.items.back()) <= row.front().x;
      row.insert(before ? row.begin() : row.end(), std::make_move_iterator(l.items.begin()),
                 std::make_move_iterator(l.items.end()));
      apply_rtl_reading_order(row, rtl);
    } else {
      out.push_back(std::move(l));
    }
  }
  return out;
}

}  // namespace pagesift::layout
