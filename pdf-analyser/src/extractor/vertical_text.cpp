#include "extractor/vertical_text.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "base/numeric.h"
#include "base/utf8.h"
#include "lib/next_char.h"

namespace pagesift::extractor {
namespace {

using ostrel::base::total_less;

// Lengths in ems of the glyphs concerned.
constexpr float kColumnAxisEm = 0.3f;    // centres of one column's glyphs
constexpr float kGlyphGapEm = 0.6f;      // most space between a glyph and the one under it
constexpr float kGlyphOverlapEm = 0.3f;  // most they may overlap
// A mark of punctuation is drawn off its cell's middle (a comma at the top
// right of the cell under the letter), its box lying over the letter above.
constexpr float kMarkGapEm = 1.1f;
constexpr float kMarkOffsetEm = 0.6f;     // how far right of its column's axis
constexpr float kRowCentreEm = 0.3f;      // a glyph beside another: centres this near in height
constexpr float kBesideMarginEm = 0.15f;  // a column's glyphs stand this much nearer than any beside
constexpr float kIndentEm = 0.5f;         // a column starting this much lower opens a paragraph
constexpr float kShortColumnEm = 1.5f;    // a column ending this much higher closes one
constexpr float kLinePitchEm = 1.3f;      // the lines set across
constexpr float kParagraphGapEm = 1.2f;   // added between paragraphs
constexpr float kLeastScale = 0.1f;       // never set smaller than this share of the size
constexpr int kFitRounds = 8;
constexpr std::size_t kWrapLetters = 20;
constexpr float kRegionMarginEm = 0.5f;     // the rules of the columns' area
constexpr float kSameSize = 0.15f;          // relative
constexpr float kBlockPitches = 1.6f;       // neighbouring columns of a block, in column pitches
constexpr std::size_t kNeighbourScan = 64;  // columns looked at beside each
constexpr std::size_t kCrowd = 256;         // most neighbours looked at in a crowd
constexpr float kVerticalScriptShare = 0.6f;
constexpr float kVerticalVoteShare = 2.0f / 3.0f;

// The characters of a text without its white space.
std::u32string chars_of(std::string_view t) {
  std::u32string out = code_points(t);
  std::erase_if(out, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); });
  return out;
}

// Scripts and marks that are set in vertical columns.
bool vertical_script(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(u, &status);
  if (U_SUCCESS(status) &&
      (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
       script == USCRIPT_BOPOMOFO || script == USCRIPT_HANGUL))
    return true;
  switch (ublock_getCode(u)) {
    case UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION:
    case UBLOCK_HIRAGANA:
    case UBLOCK_KATAKANA:
    case UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS:
    case UBLOCK_VERTICAL_FORMS:
    case UBLOCK_CJK_COMPATIBILITY_FORMS:
      return true;
    default:
      return false;
  }
}

float angle_of(const TextItem& it) { return reduced_angle(it.rotation); }

bool usable(const TextItem& it) {
  return it.kind == ItemKind::Text && it.font_size > 0 && std::isfinite(it.x) && std::isfinite(it.y) &&
         std::isfinite(it.width) && std::isfinite(it.height) && it.width > 0 && it.height > 0;
}

bool upright(const TextItem& it) {
  const float a = angle_of(it);
  return a <= 1.0f || a >= 359.0f;
}

// A piece turned to run down the page (Latin words in a column).
bool turned_down(const TextItem& it) { return std::fabs(angle_of(it) - 270.0f) <= 1.0f; }

struct Glyph {
  std::size_t item = 0;
  float cx = 0, top = 0, bottom = 0, x0 = 0, x1 = 0, em = 0;
  bool piece = false;  // a turned piece, not a single glyph
  bool mark = false;   // punctuation
};

struct Column {
  std::vector<std::size_t> glyphs;  // into the glyph list, top down
  float cx = 0, top = 0, bottom = 0, x0 = 0, x1 = 0, em = 0;
  bool bold = true, italic = true;
};

struct Block {
  std::vector<std::size_t> columns;  // right to left
  float x0 = 0, x1 = 0, top = 0, bottom = 0;
};

struct Paragraph {
  std::u32string text;
  float em = 0;
  bool bold = true, italic = true;
  TextItem model;
};

// What the passes learn of one page, each filling its part in turn.
struct PageRecord {
  explicit PageRecord(std::vector<TextItem>& page_items) : items(page_items) {}
  std::vector<TextItem>& items;
  std::uint32_t page = 0;
  std::vector<Glyph> glyphs;
  std::vector<Column> chains;  // columns of letters before the votes
  // Upright text of the page by the height of its middle.
  std::vector<std::size_t> rows;
  std::vector<float> mids;
  std::vector<bool> settled;    // items already read as columns
  std::vector<Column> columns;  // those read down, right to left once blocked
  std::vector<bool> in_column;  // by glyph
  VerticalRegion area;
  float pitch = 0;
  std::vector<Block> blocks;
  std::vector<std::size_t> order, block_of;  // columns in reading order, and their blocks
  std::vector<bool> opens;                   // by place in `order`
  float em = 0;
  std::vector<Paragraph> paragraphs;
  std::vector<TextItem> lines;
};

bool same_size(float a, float b) { return std::fabs(a - b) <= kSameSize * std::max(a, b); }

float median(std::vector<float> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end(), [](float a, float b) { return total_less(a, b); });
  return v[v.size() / 2];
}

// The single upright glyphs of such scripts and the turned pieces, of the
// first page the items hold; false with fewer than three.
bool collect_glyphs(PageRecord& r) {
  const std::vector<TextItem>& items = r.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (!usable(it)) continue;
    const bool piece = turned_down(it);
    const std::u32string t = chars_of(it.text);
    if (!piece &&
        !(upright(it) && t.size() == 1 && (vertical_script(t[0]) || u_ispunct(static_cast<UChar32>(t[0])))))
      continue;
    if (piece && t.empty()) continue;
    const bool mark = !piece && u_ispunct(static_cast<UChar32>(t[0]));
    r.glyphs.push_back(Glyph{i, it.x + 0.5f * it.width, it.y + it.height, it.y, it.x, it.x + it.width,
                             it.font_size, piece, mark});
  }
  if (r.glyphs.size() < 3) return false;
  // One page at a time: the interpreter hands over one page's items.
  r.page = items[r.glyphs.front().item].page;
  std::erase_if(r.glyphs, [&](const Glyph& g) { return items[g.item].page != r.page; });
  return true;
}

// Columns: letters on one axis, each just under the one before.
void chain_columns(PageRecord& r) {
  const std::vector<Glyph>& glyphs = r.glyphs;
  std::vector<std::size_t> by_axis;
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    if (!glyphs[k].mark) by_axis.push_back(k);
  }
  std::sort(by_axis.begin(), by_axis.end(),
            [&](std::size_t a, std::size_t b) { return total_less(glyphs[a].cx, glyphs[b].cx); });
  const auto span = [&](Column& c) {
    c.top = glyphs[c.glyphs.front()].top;
    c.bottom = glyphs[c.glyphs.back()].bottom;
    c.cx = glyphs[c.glyphs.front()].cx;
    c.em = glyphs[c.glyphs.front()].em;
  };
  for (std::size_t from = 0; from < by_axis.size();) {
    const Glyph& head = glyphs[by_axis[from]];
    std::size_t to = from + 1;
    while (to < by_axis.size() && glyphs[by_axis[to]].cx - head.cx <= kColumnAxisEm * head.em) ++to;
    std::vector<std::size_t> axis(by_axis.begin() + static_cast<std::ptrdiff_t>(from),
                                  by_axis.begin() + static_cast<std::ptrdiff_t>(to));
    from = to;
    std::stable_sort(axis.begin(), axis.end(),
                     [&](std::size_t a, std::size_t b) { return total_less(glyphs[b].top, glyphs[a].top); });
    Column open;
    for (std::size_t g : axis) {
      const Glyph& n = glyphs[g];
      if (!open.glyphs.empty()) {
        const Glyph& p = glyphs[open.glyphs.back()];
        const float gap = p.bottom - n.top;
        const float em = std::max(p.em, n.em);
        if (gap <= kGlyphGapEm * em && gap >= -kGlyphOverlapEm * em && same_size(p.em, n.em)) {
          open.glyphs.push_back(g);
          continue;
        }
        span(open);
        r.chains.push_back(std::move(open));
        open = Column{};
      }
      open.glyphs.push_back(g);
    }
    if (!open.glyphs.empty()) {
      span(open);
      r.chains.push_back(std::move(open));
    }
  }
}

// Marks go to the column on their left or under them, near its letters;
// pieces of one column that a mark's cell parts are one column.
void attach_marks(PageRecord& r) {
  const std::vector<Glyph>& glyphs = r.glyphs;
  std::vector<Column>& chains = r.chains;
  std::vector<std::vector<std::size_t>> marks_of(chains.size());
  std::vector<std::size_t> by_centre(chains.size());
  for (std::size_t k = 0; k < chains.size(); ++k) by_centre[k] = k;
  std::sort(by_centre.begin(), by_centre.end(),
            [&](std::size_t a, std::size_t b) { return total_less(chains[a].cx, chains[b].cx); });
  std::vector<float> centres(chains.size());
  for (std::size_t k = 0; k < by_centre.size(); ++k) centres[k] = chains[by_centre[k]].cx;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    const Glyph& m = glyphs[g];
    if (!m.mark) continue;
    auto k =
        static_cast<std::size_t>(std::lower_bound(centres.begin(), centres.end(), m.cx - kMarkOffsetEm * m.em,
                                                  [](float a, float b) { return total_less(a, b); }) -
                                 centres.begin());
    std::optional<std::size_t> best;
    float best_d = std::numeric_limits<float>::infinity();
    for (std::size_t seen = 0;
         k < centres.size() && centres[k] <= m.cx + kColumnAxisEm * m.em && ++seen <= kCrowd; ++k) {
      const Column& c = chains[by_centre[k]];
      if (!same_size(c.em, m.em) || m.bottom > c.top + kMarkGapEm * m.em ||
          m.top < c.bottom - kMarkGapEm * m.em)
        continue;
      const float d = std::fabs(m.cx - c.cx) + std::max({0.0f, m.bottom - c.top, c.bottom - m.top});
      if (d < best_d) {
        best_d = d;
        best = by_centre[k];
      }
    }
    if (best) marks_of[*best].push_back(g);
  }
  // Pieces on one axis, top down.
  std::vector<std::size_t> order(chains.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return total_less(chains[b].top, chains[a].top); });
  std::vector<bool> merged(chains.size(), false);
  for (std::size_t oi = 0; oi < order.size(); ++oi) {
    const std::size_t a = order[oi];
    if (merged[a]) continue;
    for (std::size_t oj = oi + 1; oj < order.size() && oj <= oi + kCrowd; ++oj) {
      const std::size_t b = order[oj];
      Column& p = chains[a];
      const Column& n = chains[b];
      if (n.top < p.bottom - kMarkGapEm * p.em - p.em) break;
      if (merged[b] || std::fabs(n.cx - p.cx) > kColumnAxisEm * p.em || !same_size(p.em, n.em)) continue;
      const float gap = p.bottom - n.top;
      if (gap < -kGlyphOverlapEm * p.em || gap > kMarkGapEm * p.em) continue;
      const bool parted =
          std::any_of(marks_of[a].begin(), marks_of[a].end(),
                      [&](std::size_t g) {
                        return glyphs[g].bottom <= p.bottom + 0.1f * p.em && glyphs[g].top >= n.top;
                      }) ||
          std::any_of(marks_of[b].begin(), marks_of[b].end(), [&](std::size_t g) {
            return glyphs[g].bottom <= p.bottom + 0.1f * p.em && glyphs[g].top >= n.top;
          });
      if (!parted) continue;
      p.glyphs.insert(p.glyphs.end(), n.glyphs.begin(), n.glyphs.end());
      marks_of[a].insert(marks_of[a].end(), marks_of[b].begin(), marks_of[b].end());
      p.bottom = n.bottom;
      merged[b] = true;
    }
  }
  std::vector<Column> kept;
  for (std::size_t k = 0; k < chains.size(); ++k) {
    if (merged[k]) continue;
    Column c = std::move(chains[k]);
    c.glyphs.insert(c.glyphs.end(), marks_of[k].begin(), marks_of[k].end());
    // A mark's box rides up over the letter before it: order by the foot.
    std::stable_sort(c.glyphs.begin(), c.glyphs.end(), [&](std::size_t x, std::size_t y) {
      return total_less(glyphs[y].bottom, glyphs[x].bottom);
    });
    kept.push_back(std::move(c));
  }
  chains = std::move(kept);
}

// The page's upright text by the height of its middle, to find what
// stands beside a glyph.
void index_rows(PageRecord& r) {
  const std::vector<TextItem>& items = r.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (usable(items[i]) && upright(items[i]) && items[i].page == r.page && !chars_of(items[i].text).empty())
      r.rows.push_back(i);
  }
  const auto mid = [&](std::size_t i) { return items[i].y + 0.5f * items[i].height; };
  std::sort(r.rows.begin(), r.rows.end(),
            [&](std::size_t a, std::size_t b) { return total_less(mid(a), mid(b)); });
  r.mids.resize(r.rows.size());
  for (std::size_t k = 0; k < r.rows.size(); ++k) r.mids[k] = mid(r.rows[k]);
  r.settled.assign(items.size(), false);
}

// The gap to the nearest unsettled text beside a glyph.
float beside_gap(const PageRecord& r, const Glyph& g) {
  const float c = 0.5f * (g.top + g.bottom), reach = kRowCentreEm * g.em;
  float best = std::numeric_limits<float>::infinity();
  auto k = static_cast<std::size_t>(std::lower_bound(r.mids.begin(), r.mids.end(), c - reach,
                                                     [](float a, float b) { return total_less(a, b); }) -
                                    r.mids.begin());
  // A crowd on one height (fields stacked on one spot) is no column's
  // neighbourhood: looked at only so far, it stands beside.
  for (std::size_t seen = 0; k < r.rows.size() && r.mids[k] <= c + reach; ++k) {
    if (++seen > kCrowd) return 0.0f;
    const std::size_t i = r.rows[k];
    if (i == g.item || r.settled[i]) continue;
    const TextItem& o = r.items[i];
    const float gap = o.x >= g.x1 ? o.x - g.x1 : (o.x + o.width <= g.x0 ? g.x0 - (o.x + o.width) : 0.0f);
    best = std::min(best, gap);
  }
  return best;
}

enum class Verdict { Vertical, Across, Open, None };

// Each letter votes by what stands nearer: the letters under and over it
// or one beside it.
Verdict judge(const PageRecord& r, const Column& c) {
  const std::vector<Glyph>& glyphs = r.glyphs;
  std::size_t upright_glyphs = 0, down = 0, across = 0, letters = 0, vertical_letters = 0;
  for (std::size_t k = 0; k < c.glyphs.size(); ++k) {
    const Glyph& g = glyphs[c.glyphs[k]];
    for (char32_t ch : chars_of(r.items[g.item].text)) {
      ++letters;
      vertical_letters += vertical_script(ch);
    }
    upright_glyphs += !g.piece && !g.mark;
  }
  if (c.glyphs.size() < 2 || upright_glyphs < 2 ||
      static_cast<float>(vertical_letters) < kVerticalScriptShare * static_cast<float>(letters))
    return Verdict::None;
  for (std::size_t k = 0; k < c.glyphs.size(); ++k) {
    const Glyph& g = glyphs[c.glyphs[k]];
    if (g.piece || g.mark) continue;
    float below = std::numeric_limits<float>::infinity();
    for (std::size_t j : {k - 1, k + 1}) {
      if (j >= c.glyphs.size() || glyphs[c.glyphs[j]].mark || glyphs[c.glyphs[j]].piece) continue;
      const Glyph& o = glyphs[c.glyphs[j]];
      below = std::min(below, std::max(0.0f, j < k ? o.bottom - g.top : g.bottom - o.top));
    }
    const float beside = beside_gap(r, g), margin = kBesideMarginEm * g.em;
    if (beside >= below + margin) {
      ++down;
    } else if (below >= beside + margin) {
      ++across;
    }
  }
  if (down + across == 0) return Verdict::Open;
  if (static_cast<float>(down) >= kVerticalVoteShare * static_cast<float>(down + across))
    return Verdict::Vertical;
  if (static_cast<float>(across) >= kVerticalVoteShare * static_cast<float>(down + across))
    return Verdict::Across;
  return Verdict::Open;
}

// The columns read down, by the votes; false when there are none.
bool vote(PageRecord& r) {
  std::vector<Column>& chains = r.chains;
  std::vector<Verdict> verdicts(chains.size(), Verdict::None);
  std::size_t clear_vertical = 0, clear_across = 0;
  for (std::size_t ci = 0; ci < chains.size(); ++ci) {
    verdicts[ci] = judge(r, chains[ci]);
    if (verdicts[ci] == Verdict::Vertical) clear_vertical += chains[ci].glyphs.size();
    if (verdicts[ci] == Verdict::Across) clear_across += chains[ci].glyphs.size();
  }
  // A column of letters touching both ways (a tight grid) goes with the
  // page's clear columns, and a column whose only neighbours beside are
  // such columns is judged again without them.
  const bool vertical_page = clear_vertical > 2 * clear_across;
  if (vertical_page) {
    for (std::size_t ci = 0; ci < chains.size(); ++ci) {
      if (verdicts[ci] != Verdict::Vertical && verdicts[ci] != Verdict::Open) continue;
      for (std::size_t g : chains[ci].glyphs) r.settled[r.glyphs[g].item] = true;
    }
    for (std::size_t ci = 0; ci < chains.size(); ++ci) {
      if (verdicts[ci] == Verdict::Across) verdicts[ci] = judge(r, chains[ci]);
    }
  }
  r.in_column.assign(r.glyphs.size(), false);
  for (std::size_t ci = 0; ci < chains.size(); ++ci) {
    if (!(verdicts[ci] == Verdict::Vertical || (verdicts[ci] == Verdict::Open && vertical_page))) continue;
    for (std::size_t g : chains[ci].glyphs) r.in_column[g] = true;
    r.columns.push_back(std::move(chains[ci]));
  }
  return !r.columns.empty();
}

// A column's box, face and size from its glyphs.
void finish(const PageRecord& r, Column& c) {
  c.x0 = std::numeric_limits<float>::infinity();
  c.x1 = -c.x0;
  c.top = -c.x0;
  c.bottom = c.x0;
  std::vector<float> sizes;
  for (std::size_t g : c.glyphs) {
    const Glyph& gl = r.glyphs[g];
    c.x0 = std::min(c.x0, gl.x0);
    c.x1 = std::max(c.x1, gl.x1);
    c.top = std::max(c.top, gl.top);
    c.bottom = std::min(c.bottom, gl.bottom);
    c.bold = c.bold && r.items[gl.item].bold;
    c.italic = c.italic && r.items[gl.item].italic;
    if (!gl.piece) sizes.push_back(gl.em);
  }
  c.em = sizes.empty() ? r.glyphs[c.glyphs.front()].em : median(sizes);
  c.cx = 0.5f * (c.x0 + c.x1);
}

// The columns' boxes and area; a lone glyph of such a script, among the
// columns and alone on its row, is a column's last one (a paragraph's end).
void complete_columns(PageRecord& r) {
  for (Column& c : r.columns) finish(r, c);
  const std::vector<Column>& columns = r.columns;
  r.area =
      VerticalRegion{columns.front().x0, columns.front().bottom, columns.front().x1, columns.front().top};
  for (const Column& c : columns) {
    r.area.x0 = std::min(r.area.x0, c.x0);
    r.area.x1 = std::max(r.area.x1, c.x1);
    r.area.y0 = std::min(r.area.y0, c.bottom);
    r.area.y1 = std::max(r.area.y1, c.top);
  }
  const VerticalRegion& area = r.area;
  for (std::size_t g = 0; g < r.glyphs.size(); ++g) {
    const Glyph& gl = r.glyphs[g];
    if (r.in_column[g] || gl.piece || gl.cx < area.x0 || gl.cx > area.x1 || gl.top > area.y1 + 0.5f * gl.em ||
        gl.bottom < area.y0 - 0.5f * gl.em)
      continue;
    const std::u32string t = chars_of(r.items[gl.item].text);
    if (t.size() != 1 || !vertical_script(t[0]) || !(beside_gap(r, gl) >= kBesideMarginEm * gl.em)) continue;
    Column c;
    c.glyphs.push_back(g);
    finish(r, c);
    r.in_column[g] = true;
    r.columns.push_back(std::move(c));
  }
}

bool share_height(const Column& a, const Column& b) {
  const float overlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  return overlap >= 0.5f * std::min(a.top - a.bottom, b.top - b.bottom);
}

// Blocks: neighbouring columns that share their height, a column pitch
// apart (from each column to the nearest on its left that shares its
// height).
void group_blocks(PageRecord& r) {
  std::vector<Column>& columns = r.columns;
  std::sort(columns.begin(), columns.end(),
            [](const Column& a, const Column& b) { return total_less(b.cx, a.cx); });
  std::vector<float> gaps;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    for (std::size_t j = i + 1; j < columns.size() && j <= i + kNeighbourScan; ++j) {
      const float d = columns[i].cx - columns[j].cx;
      if (d > kColumnAxisEm * columns[i].em && share_height(columns[i], columns[j])) {
        gaps.push_back(d);
        break;
      }
    }
  }
  r.pitch = gaps.empty() ? 1.5f * columns.front().em : median(gaps);

  std::vector<std::size_t> parent(columns.size());
  for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = k;
  const auto root = [&](std::size_t k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  };
  for (std::size_t i = 0; i < columns.size(); ++i) {
    for (std::size_t j = i + 1; j < columns.size() && j <= i + kNeighbourScan; ++j) {
      if (columns[i].cx - columns[j].cx > kBlockPitches * r.pitch) break;
      if (share_height(columns[i], columns[j])) parent[root(j)] = root(i);
    }
  }
  std::vector<Block>& blocks = r.blocks;
  std::vector<std::size_t> index(columns.size(), columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::size_t root_k = root(k);
    if (index[root_k] == columns.size()) {
      index[root_k] = blocks.size();
      blocks.push_back(Block{{}, columns[k].x0, columns[k].x1, columns[k].top, columns[k].bottom});
    }
    Block& b = blocks[index[root_k]];
    b.columns.push_back(k);
    b.x0 = std::min(b.x0, columns[k].x0);
    b.x1 = std::max(b.x1, columns[k].x1);
    b.top = std::max(b.top, columns[k].top);
    b.bottom = std::min(b.bottom, columns[k].bottom);
  }
  for (Block& b : blocks) {
    // Pieces of one column read top down.
    std::stable_sort(b.columns.begin(), b.columns.end(), [&](std::size_t x, std::size_t y) {
      const Column& p = columns[x];
      const Column& q = columns[y];
      if (std::fabs(p.cx - q.cx) <= kColumnAxisEm * p.em) return total_less(q.top, p.top);
      return total_less(q.cx, p.cx);
    });
  }
}

// Orders `set` by each block's `lead` edge, the highest first, and parts it
// before the first block whose `lead` lies at or past the `trail` edge of
// every block before it; false where none does.
bool cut(const std::vector<Block>& blocks, float Block::*lead, float Block::*trail,
         std::vector<std::size_t>& set, std::vector<std::size_t>& first, std::vector<std::size_t>& second) {
  std::stable_sort(set.begin(), set.end(), [&](std::size_t a, std::size_t b) {
    return total_less(blocks[b].*lead, blocks[a].*lead);
  });
  float reach = blocks[set.front()].*trail;
  for (std::size_t k = 1; k < set.size(); ++k) {
    if (blocks[set[k]].*lead <= reach) {
      first.assign(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(k));
      second.assign(set.begin() + static_cast<std::ptrdiff_t>(k), set.end());
      return true;
    }
    reach = std::min(reach, blocks[set[k]].*trail);
  }
  return false;
}

// Blocks in reading order: cut the page across where no block crosses,
// the upper part first; else down, the right part first.
void order_blocks(PageRecord& r) {
  const std::vector<Block>& blocks = r.blocks;
  std::vector<std::size_t> block_order;
  std::vector<std::vector<std::size_t>> work;
  std::vector<std::size_t> all(blocks.size());
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
  work.push_back(std::move(all));
  while (!work.empty()) {
    std::vector<std::size_t> set = std::move(work.back());
    work.pop_back();
    if (set.size() == 1) {
      block_order.push_back(set.front());
      continue;
    }
    std::vector<std::size_t> first, second;
    if (!cut(blocks, &Block::top, &Block::bottom, set, first, second))
      cut(blocks, &Block::x1, &Block::x0, set, first, second);
    if (first.empty()) {
      // Interlocked blocks: from the right.
      block_order.insert(block_order.end(), set.begin(), set.end());
      continue;
    }
    work.push_back(std::move(second));
    work.push_back(std::move(first));
  }
  for (std::size_t b : block_order) {
    for (std::size_t c : blocks[b].columns) {
      r.order.push_back(c);
      r.block_of.push_back(b);
    }
  }
}

// Where a paragraph starts: a column set lower than its block's top,
// after one ending short of its block's foot, after a wider gap, or in
// another face. Then the paragraphs' letters, in reading order.
void gather_paragraphs(PageRecord& r) {
  const std::vector<Column>& columns = r.columns;
  r.opens.assign(r.order.size(), false);
  for (std::size_t k = 1; k < r.order.size(); ++k) {
    const Column& c = columns[r.order[k]];
    const Column& p = columns[r.order[k - 1]];
    const Block& cb = r.blocks[r.block_of[k]];
    const Block& pb = r.blocks[r.block_of[k - 1]];
    const bool same_axis = std::fabs(c.cx - p.cx) <= kColumnAxisEm * c.em;
    r.opens[k] = (!same_axis && c.top < cb.top - kIndentEm * c.em) ||
                 (!same_axis && p.bottom > pb.bottom + kShortColumnEm * p.em) ||
                 (r.block_of[k] == r.block_of[k - 1] && p.cx - c.cx > kBlockPitches * r.pitch) ||
                 c.bold != p.bold || !same_size(c.em, p.em);
  }
  for (std::size_t k = 0; k < r.order.size(); ++k) {
    const Column& c = columns[r.order[k]];
    if (k == 0 || r.opens[k]) {
      r.paragraphs.emplace_back();
      r.paragraphs.back().em = c.em;
      r.paragraphs.back().model = r.items[r.glyphs[c.glyphs.front()].item];
    }
    Paragraph& p = r.paragraphs.back();
    for (std::size_t g : c.glyphs) p.text += chars_of(r.items[r.glyphs[g].item].text);
    p.bold = p.bold && c.bold;
    p.italic = p.italic && c.italic;
  }
}

// The paragraphs are set across the columns' area as lines of a
// horizontal page would be, wrapped at its width, a line's pitch and a
// paragraph's gap apart; where they need more room than the area has,
// all are set smaller alike.
void relayout(PageRecord& r) {
  std::vector<float> sizes;
  for (const Column& c : r.columns) sizes.push_back(c.em);
  r.em = median(sizes);
  const VerticalRegion& area = r.area;
  // Lines may reach past a narrow area (a few columns at the page's right)
  // to a line's length, to the left where the page is still empty.
  const float wide = std::max(area.x1 - area.x0, static_cast<float>(kWrapLetters) * r.em),
              room = area.y1 - area.y0;
  const float left = std::max(0.0f, std::min(area.x0, area.x1 - wide));
  // The breaks of a paragraph into lines of `per_line` letters; a line runs
  // on to the end of a word of a script set with spaces.
  const auto breaks = [&](const std::u32string& t, std::size_t per_line) {
    std::vector<std::size_t> at;
    std::size_t k = per_line;
    while (k < t.size()) {
      while (k < t.size() && !vertical_script(t[k]) && !vertical_script(t[k - 1])) ++k;
      if (k >= t.size()) break;
      at.push_back(k);
      k += per_line;
    }
    return at;
  };
  // Lines of a few words, so that most gaps between lines lie within a
  // paragraph and a paragraph's gap stands out.
  const auto letters_per_line = [&](float size) {
    return std::min(kWrapLetters, static_cast<std::size_t>(std::max(1.0f, std::floor(wide / size))));
  };
  float scale = 1.0f;
  for (int round = 0; round < kFitRounds; ++round) {
    float height = 0;
    for (const Paragraph& p : r.paragraphs) {
      const float size = p.em * scale;
      const std::size_t per_line = letters_per_line(size);
      height +=
          size * (kLinePitchEm * static_cast<float>(breaks(p.text, per_line).size() + 1) + kParagraphGapEm);
    }
    if (height <= room || !(height > 0)) break;
    scale = std::max(kLeastScale, scale * room / height);
  }
  float baseline = area.y1 - r.em * scale;
  for (const Paragraph& p : r.paragraphs) {
    const float size = p.em * scale;
    const std::size_t per_line = letters_per_line(size);
    std::vector<std::size_t> cut = breaks(p.text, per_line);
    cut.push_back(p.text.size());
    std::size_t from = 0;
    for (std::size_t to : cut) {
      TextItem line = p.model;
      line.text.clear();
      for (std::size_t k = from; k < to; ++k) ostrel::base::append_utf8(line.text, p.text[k]);
      line.x = left;
      line.width = std::min(wide, static_cast<float>(to - from) * size);
      line.y = baseline;
      line.font_size = size;
      line.height = size;
      line.rotation = 0;
      line.bold = p.bold;
      line.italic = p.italic;
      line.script_offset = 0;
      line.script_mark = false;
      line.advance_known = true;
      r.lines.push_back(std::move(line));
      baseline -= kLinePitchEm * size;
      from = to;
    }
    baseline -= kParagraphGapEm * size;
  }
}

// The lines take the place of the last glyph they hold: what the page
// draws among the columns (a heading across them) comes before them.
void replace_glyphs(PageRecord& r, std::vector<ItemClip>& clips, std::vector<bool>& protected_items) {
  std::vector<TextItem>& items = r.items;
  std::size_t first = 0;
  for (std::size_t g = 0; g < r.glyphs.size(); ++g) {
    if (r.in_column[g]) first = std::max(first, r.glyphs[g].item);
  }
  std::vector<bool> gone(items.size(), false);
  for (std::size_t g = 0; g < r.glyphs.size(); ++g) {
    if (r.in_column[g]) gone[r.glyphs[g].item] = true;
  }
  std::vector<TextItem> out;
  std::vector<ItemClip> out_clips;
  std::vector<bool> out_protected;
  out.reserve(items.size());
  const bool with_clips = !clips.empty(), with_protected = !protected_items.empty();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == first) {
      for (TextItem& line : r.lines) {
        out.push_back(std::move(line));
        if (with_clips) out_clips.push_back(ItemClip{});
        if (with_protected) out_protected.push_back(false);
      }
    }
    if (gone[i]) continue;
    out.push_back(std::move(items[i]));
    if (with_clips) out_clips.push_back(i < clips.size() ? clips[i] : ItemClip{});
    if (with_protected) out_protected.push_back(i < protected_items.size() && protected_items[i]);
  }
  items = std::move(out);
  if (with_clips) clips = std::move(out_clips);
  if (with_protected) protected_items = std::move(out_protected);
}

}  // namespace

std::vector<VerticalRegion> read_vertical_text(std::vector<TextItem>& items, std::vector<ItemClip>& clips,
                                               std::vector<bool>& protected_items) {
  PageRecord r(items);
  if (!collect_glyphs(r)) return {};
  chain_columns(r);
  attach_marks(r);
  index_rows(r);
  if (!vote(r)) return {};
  complete_columns(r);
  group_blocks(r);
  order_blocks(r);
  gather_paragraphs(r);
  relayout(r);
  replace_glyphs(r, clips, protected_items);
  const float margin = kRegionMarginEm * r.em;
  const VerticalRegion& area = r.area;
  return {VerticalRegion{area.x0 - margin, area.y0 - margin, area.x1 + margin, area.y1 + margin}};
}

}  // namespace pagesift::extractor
