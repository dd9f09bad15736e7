#include "tables/header_rule_tables.h"

#include "layout/text_util.h"
#include "tables/heuristic_util.h"
#include "tables/rule_text_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace pagesift::tables {
namespace {

using Line = RuleTextLine;

struct Rule {
  float y = 0, x0 = 0, x1 = 0;
  std::size_t index = 0;
};

// A gap between two header cells that no line of the table crosses.
struct Corridor {
  float lo = 0, hi = 0;
};

constexpr float kMinCorridor = 2.0f;                           // pt: narrower, the columns touch
constexpr std::size_t kNoRule = static_cast<std::size_t>(-1);  // a bold header's place, no rule drawn
constexpr float kEdgeSlack = 2.0f;                             // pt: text standing out of the rule's extent

float right_of(const TextItem& it) { return it.x + std::max(it.width, 0.0f); }

// A list's marker opening the line: a bullet, a dash or an item number.
bool is_marker(std::string_view t) {
  t = trim(t);
  if (t.empty()) return false;
  static constexpr std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA", "\u25CF", "\u2013", "-", "*"};
  for (auto b : kBullets) {
    if (t == b) return true;
  }
  if (t.size() >= 2 && t.size() <= 4 && (t.back() == '.' || t.back() == ')')) {
    const auto body = t.substr(0, t.size() - 1);
    const auto digits = [](char c) { return c >= '0' && c <= '9'; };
    const auto roman = [](char c) { return c == 'i' || c == 'v' || c == 'x'; };
    // A letter or a roman numeral counts items; a short word with its stop
    // ("now.", "etc.") ends a cell's last line.
    return std::all_of(body.begin(), body.end(), digits) || std::all_of(body.begin(), body.end(), roman) ||
           (body.size() == 1 && body[0] >= 'a' && body[0] <= 'z');
  }
  return false;
}

struct Group {
  float x0 = 0, x1 = 0;
};

// Whether an item lines up with a header cell set right or centred: such a
// column's cells start left of its header.
bool set_like(const Group& g, float a, float b) {
  return std::fabs(b - g.x1) <= 1.5f || std::fabs(0.5f * (a + b) - 0.5f * (g.x0 + g.x1)) <= 1.5f;
}

// Narrows the corridors by the line's items; false when an item crosses
// one, or runs from inside one into the next column without lining up
// with that column's header.
bool narrow(std::vector<Corridor>& corridors, const std::vector<Group>& head,
            const std::vector<TextItem>& items, const Line& line, bool loose_corner = false) {
  float corner_reach = -INFINITY;  // where the line's text in the empty corner's column ends
  for (std::size_t i : line.members) {
    const float a = items[i].x, b = right_of(items[i]);
    for (std::size_t k = 0; k < corridors.size(); ++k) {
      auto& c = corridors[k];
      if (b <= c.lo || a >= c.hi) continue;
      if (a <= c.lo && b >= c.hi) return false;
      if (a <= c.lo) {
        c.lo = b;  // the column's cell reaches further right
      } else if (a - c.lo <= 0.5f * line.size && b < c.hi) {
        c.lo = b;  // the next word of the same cell
      } else if (k == 0 && loose_corner && b < c.hi &&
                 (!std::isfinite(corner_reach) || a - corner_reach <= line.size)) {
        c.lo = b;  // the empty corner's column, its cells centred or set right
      } else if (set_like(head[k + 1], a, b)) {
        c.hi = a;
      } else {
        return false;
      }
      if (c.hi - c.lo < kMinCorridor) return false;
    }
    if (!corridors.empty() && b < corridors.front().hi) corner_reach = std::max(corner_reach, b);
  }
  return true;
}

// A paragraph's lines cut into rows: a cell opening in lower case under a
// cell of its column of four words or more that ends without a stop.
bool continues_cell_above(const CellRows& cells) {
  for (std::size_t r = 1; r < cells.size(); ++r) {
    for (std::size_t c = 0; c < cells[r].size() && c < cells[r - 1].size(); ++c) {
      const auto here = text::chars_of(trim(cells[r][c]));
      const auto above = trim(cells[r - 1][c]);
      if (here.empty() || above.empty() || !text::is_lower(here.front()) || text::word_count(above) < 4)
        continue;
      const char end = above.back();
      if (end != '.' && end != ':' && end != ';' && end != '!' && end != '?') return true;
    }
  }
  return false;
}

// A line drawn through struck-through text decorates it; it rules off no row.
bool strikes_text(const SegmentLine& s, const std::vector<TextItem>& items,
                  const std::vector<std::size_t>& struck) {
  const float y = 0.5f * (s.y0 + s.y1), x0 = std::min(s.x0, s.x1), x1 = std::max(s.x0, s.x1);
  float lo = INFINITY, hi = -INFINITY, size = 0;
  for (std::size_t i : struck) {
    const TextItem& it = items[i];
    const float base = it.y - it.script_offset;
    if (y < base + 0.1f * it.font_size || y > base + 0.6f * it.font_size) continue;
    if (right_of(it) < x0 - 1.0f || it.x > x1 + 1.0f) continue;
    lo = std::min(lo, it.x);
    hi = std::max(hi, right_of(it));
    size = std::max(size, it.font_size);
  }
  const float m = std::max(0.75f * size, 4.0f);
  return size > 0 && x0 >= lo - m && x1 <= hi + m;
}

std::size_t column_of(const std::vector<Corridor>& corridors, const TextItem& it) {
  std::size_t c = 0;
  while (c < corridors.size() && it.x >= corridors[c].hi - 0.01f) ++c;
  return c;
}

class Finder {
 public:
  Finder(const std::vector<TextItem>& items, const std::vector<SegmentLine>& segs, std::uint32_t page,
         bool bold = false, const std::vector<std::string>* continued = nullptr)
      : items_(items), continued_(continued) {
    std::vector<std::size_t> struck;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].strikethrough && usable_rule_text(items[i], page)) struck.push_back(i);
    }
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const auto& s = segs[i];
      if (s.page != page) continue;
      const float dx = std::fabs(s.x1 - s.x0), dy = std::fabs(s.y1 - s.y0);
      if (!std::isfinite(dx) || !std::isfinite(dy)) continue;
      if (dy <= 0.5f && dx >= 40.0f) {
        if (!struck.empty() && strikes_text(s, items, struck)) continue;
        rules_.push_back({0.5f * (s.y0 + s.y1), std::min(s.x0, s.x1), std::max(s.x0, s.x1), i});
      } else if (dx <= 0.5f && dy >= 8.0f) {
        verticals_.push_back(s);
      }
    }
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) { return a.y > b.y; });
    // Most pages draw no rule: their lines are read only for bold headers.
    if (bold || !rules_.empty()) lines_ = rule_text_lines(items, page);
    if (bold) bold_headers();
  }

  HeaderRuleTables run() {
    HeaderRuleTables out;
    // A word processor's tables draw a few rules a page; hundreds are a
    // drawing or a form, for the other readers.
    if (rules_.size() > 200) return out;
    auto under = rules_;
    under.insert(under.end(), bare_.begin(), bare_.end());
    std::stable_sort(under.begin(), under.end(), [](const Rule& a, const Rule& b) { return a.y > b.y; });
    float below = INFINITY;  // rules from here down are free
    for (const auto& r : under) {
      if (!(r.y < below)) continue;
      auto t = table_under(r);
      if (!t) continue;
      below = t->bottom;
      if (r.index != kNoRule) out.used_lines.push_back(r.index);
      out.tables.push_back(std::move(t->table));
      out.text_columns.push_back(t->text_columns);
      out.row_rest.push_back(t->row_rest);
    }
    std::sort(out.used_lines.begin(), out.used_lines.end());
    return out;
  }

 private:
  struct Found {
    Table table;
    float bottom = 0;
    bool text_columns = false;
    bool row_rest = false;
  };

  // A table set without rules whose header row is bold: a line of bold
  // cells in a text face, two or more held apart by two ems, over a line
  // of the same size or smaller. Its place is taken as a rule's under it;
  // every line of the table below must start its cells at the header's.
  void bold_headers() {
    float right = -INFINITY;
    for (const auto& l : lines_) right = std::max(right, l.x1);
    for (std::size_t i = 0; i + 1 < lines_.size(); ++i) {
      const Line& l = lines_[i];
      const bool bold = std::all_of(l.members.begin(), l.members.end(), [&](std::size_t m) {
        return items_[m].bold && items_[m].monospace != 1;
      });
      // A header over rows in the regular weight: lines all in bold are
      // labels of their own (a timetable's times), not one header.
      const Line& next = lines_[i + 1];
      const bool plain_next = std::any_of(next.members.begin(), next.members.end(),
                                          [&](std::size_t m) { return !items_[m].bold; });
      if (!bold || !plain_next || l.size > 1.1f * next.size) continue;
      const auto g = groups_of(l);
      if (g.size() < 2) continue;
      bool apart = true;
      for (std::size_t k = 1; k < g.size(); ++k) apart = apart && g[k].x0 - g[k - 1].x1 >= 2.0f * l.size;
      if (apart) bare_.push_back({l.y - 0.25f * l.size, l.x0 - 0.5f, right + 0.5f, kNoRule});
    }
  }

  // Under a bold header without a rule, each piece of a line starts at a
  // column's left edge (or, while the columns past the header are not
  // known yet, right of the header's last cell).
  bool starts_at_columns(const std::vector<Group>& cols, const Line& l, bool past_last) const {
    for (const auto& p : groups_of(l)) {
      if (past_last && p.x0 > cols.back().x1 + l.size) continue;
      if (std::none_of(cols.begin(), cols.end(),
                       [&](const Group& h) { return std::fabs(p.x0 - h.x0) <= 1.5f; }))
        return false;
    }
    return true;
  }

  // Lines of running text in the table's size beside it on the page, a
  // run of words across its second column's start: the page is set in one
  // column.
  // Two columns of text side by side, each under a bold lead, have none.
  bool in_one_text_column(float x, float size, std::size_t first, std::size_t last) const {
    std::size_t across = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      if (i >= first && i <= last) continue;
      across += std::any_of(l.members.begin(), l.members.end(), [&](std::size_t m) {
        const TextItem& it = items_[m];
        return std::fabs(it.font_size - size) <= 0.15f * size && it.x < x - size && right_of(it) > x + size &&
               text::word_count(it.text) >= 4;
      });
    }
    return across >= 2;
  }

  bool overlaps(const Rule& r, const Rule& other) const { return other.x0 < r.x1 && other.x1 > r.x0; }

  // Another rule over the extent of r with its height in [lo, hi).
  bool rule_between(const Rule& r, float lo, float hi) const {
    return std::any_of(rules_.begin(), rules_.end(), [&](const Rule& o) {
      return o.index != r.index && overlaps(r, o) && o.y >= lo && o.y < hi;
    });
  }

  bool inside(const Rule& r, const Line& l) const {
    return l.x0 >= r.x0 - kEdgeSlack && l.x1 <= r.x1 + kEdgeSlack;
  }

  // A first column set flush right: the first row fills two columns, and
  // the first column's cells under the header start in from the rule too and
  // end where the header's first cell ends, one of them starting elsewhere
  // than that cell. The header then has no empty corner before it.
  bool set_right_under(const Line& head, std::size_t at, const Rule& r) const {
    const auto hg = groups_of(head);
    if (hg.size() < 2 || at + 1 >= lines_.size() || groups_of(lines_[at + 1]).size() < 2) return false;
    bool elsewhere = false;
    for (std::size_t k = at + 1; k < lines_.size() && k <= at + 6; ++k) {
      const Line& l = lines_[k];
      if (!(l.y < r.y) || std::fabs(l.size - head.size) > 0.5f) break;
      const auto g = groups_of(l);
      if (g.empty() || g[0].x1 >= hg[1].x0) continue;
      if (std::fabs(g[0].x1 - hg[0].x1) > 1.5f || g[0].x0 - r.x0 <= std::max(12.0f, l.size)) break;
      elsewhere = elsewhere || std::fabs(g[0].x0 - hg[0].x0) > 1.5f;
    }
    return elsewhere;
  }

  // A first column set centred: the first column's cells right under the
  // header, two or more of them narrower or wider than its first cell, each
  // centred on that cell. The header then has no empty corner before it
  // either.
  bool centred_under(const Line& head, std::size_t at, const Rule& r) const {
    const auto hg = groups_of(head);
    if (hg.size() < 2) return false;
    const float mid = 0.5f * (hg[0].x0 + hg[0].x1), width = hg[0].x1 - hg[0].x0;
    std::size_t other_widths = 0;
    for (std::size_t k = at + 1; k < lines_.size() && k <= at + 8; ++k) {
      const Line& l = lines_[k];
      if (!(l.y < r.y) || std::fabs(l.size - head.size) > 0.5f) break;
      const auto g = groups_of(l);
      if (g.empty() || g[0].x1 >= hg[1].x0) continue;  // the first cell empty, or a wrapped cell's rest
      if (std::fabs(0.5f * (g[0].x0 + g[0].x1) - mid) > 1.5f) break;
      other_widths += std::fabs(g[0].x1 - g[0].x0 - width) > 3.0f;
    }
    return other_widths >= 2;
  }

  // A table set centred throughout, its first row right under the header:
  // a piece under each header cell, each centred on it, the first wider or
  // narrower than its header cell (a one-row table gives no second such
  // cell). An empty corner's label would make a line of one piece more.
  bool centred_first_row(const Line& head, std::size_t at, const Rule& r) const {
    const auto hg = groups_of(head);
    if (hg.size() < 2 || at + 1 >= lines_.size()) return false;
    const Line& first = lines_[at + 1];
    if (!(first.y < r.y) || std::fabs(first.size - head.size) > 0.5f) return false;
    const auto g = groups_of(first);
    const auto mid = [](const Group& p) { return 0.5f * (p.x0 + p.x1); };
    if (g.size() != hg.size() || std::fabs(g[0].x1 - g[0].x0 - (hg[0].x1 - hg[0].x0)) <= 3.0f) return false;
    for (std::size_t k = 0; k < g.size(); ++k) {
      if (std::fabs(mid(g[k]) - mid(hg[k])) > 1.5f) return false;
    }
    // The rows below, up to a gap or the next table's rule.
    for (std::size_t k = at + 2; k < lines_.size() && k <= at + 8; ++k) {
      const Line& l = lines_[k];
      const float above = lines_[k - 1].y;
      if (!(l.y < r.y) || std::fabs(l.size - head.size) > 0.5f || above - l.y > 2.2f * head.size ||
          rule_between(r, l.y, above))
        break;
      if (groups_of(l).size() > hg.size()) return false;
    }
    return true;
  }

  // Every column set flush right (a right-to-left table): three lines or
  // more under the header, each piece ending where one of its cells ends,
  // the first cell's among them, and the lines starting at other places. The
  // header then has no empty corner before it.
  bool set_right_throughout(const Line& head, std::size_t at, const Rule& r) const {
    const auto hg = groups_of(head);
    if (hg.size() < 2) return false;
    std::size_t lines = 0, first_column = 0;
    float lo = INFINITY, hi = -INFINITY;
    for (std::size_t k = at + 1; k < lines_.size() && k <= at + 30; ++k) {
      const Line& l = lines_[k];
      if (!(l.y < r.y) || std::fabs(l.size - head.size) > 0.5f) break;
      const auto g = groups_of(l);
      const bool ends_at_cells = !g.empty() && std::all_of(g.begin(), g.end(), [&](const Group& p) {
        return std::any_of(hg.begin(), hg.end(),
                           [&](const Group& h) { return std::fabs(p.x1 - h.x1) <= 1.5f; });
      });
      if (!ends_at_cells) break;
      for (const auto& p : g) {
        if (std::fabs(p.x1 - hg.back().x1) > 1.5f) {
          first_column += std::fabs(p.x1 - hg[0].x1) <= 1.5f;
          continue;
        }
        lo = std::min(lo, p.x0);
        hi = std::max(hi, p.x0);
      }
      ++lines;
    }
    return lines >= 3 && first_column >= 1 && hi - lo > 3.0f;
  }

  // A table indented in a list item, its rule drawn from the margin: an
  // item's text on the page starts where the header's first cell does, and
  // the cells under the header start there too, none left of it, where an
  // empty corner's cells would stand.
  bool indented_with_head(const Line& head, std::size_t at, const Rule& r) const {
    const auto hg = groups_of(head);
    if (hg.size() < 2) return false;
    const bool item_text_there = std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
      return l.members.size() >= 2 && is_marker(items_[l.members[0]].text) &&
             items_[l.members[0]].x >= r.x0 - 1.5f && std::fabs(items_[l.members[1]].x - hg[0].x0) <= 1.5f;
    });
    if (!item_text_there) return false;
    std::size_t at_edge = 0;
    for (std::size_t k = at + 1; k < lines_.size() && k <= at + 8; ++k) {
      const Line& l = lines_[k];
      if (!(l.y < r.y) || std::fabs(l.size - head.size) > 0.5f) break;
      const auto g = groups_of(l);
      if (g.empty()) continue;
      if (g[0].x0 < hg[0].x0 - 1.5f) return false;
      at_edge += std::fabs(g[0].x0 - hg[0].x0) <= 1.5f;
    }
    return at_edge >= 2;
  }

  // The line a rule lies just under: its baseline within 0.9 of its size above.
  std::optional<std::size_t> line_over(const Rule& r) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const float d = lines_[i].y - r.y;
      if (d > 0 && d <= 0.9f * lines_[i].size && (!best || lines_[i].y < lines_[*best].y)) best = i;
    }
    return best;
  }

  // The first line under a rule that no line lies just over (a table whose
  // header row is empty): its baseline within two of its sizes below.
  std::optional<std::size_t> line_under(const Rule& r) const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const float d = r.y - lines_[i].y;
      if (d > 0 && d <= 2.0f * lines_[i].size && (!best || lines_[i].y > lines_[*best].y)) best = i;
    }
    return best;
  }

  // Columns past the header's last cell (their header cells empty): a left
  // edge shared by three lines or more, each with the last column's own
  // text before it across a gap, and no line's text running over it.
  void add_trailing_columns(std::vector<Group>& groups, std::vector<Corridor>& corridors,
                            const std::vector<std::size_t>& body, float size) const {
    while (groups.size() < 25) {
      const std::size_t last = groups.size() - 1;
      std::vector<float> starts;
      for (std::size_t b : body) {
        float reach = -INFINITY;
        for (std::size_t i : lines_[b].members) {
          const TextItem& it = items_[i];
          if (column_of(corridors, it) != last) continue;
          if (std::isfinite(reach) && it.x - reach >= 0.5f * size && it.x > groups[last].x1 + size)
            starts.push_back(it.x);
          reach = std::max(reach, right_of(it));
        }
      }
      std::sort(starts.begin(), starts.end());
      std::optional<float> at;
      for (std::size_t k = 0; k + 2 < starts.size() && !at; ++k) {
        if (starts[k + 2] - starts[k] <= 1.5f) at = starts[k];
      }
      if (!at) return;
      const float x = *at;
      float lo = groups[last].x1, hi = x, reach = x;
      for (std::size_t b : body) {
        bool first = true;
        for (std::size_t i : lines_[b].members) {
          const TextItem& it = items_[i];
          if (column_of(corridors, it) != last) continue;
          const float w = right_of(it);
          if (it.x < x - 1.5f && w > x - 0.5f * size) return;
          if (first && is_marker(it.text)) return;
          first = false;
          if (it.x < x - 1.5f)
            lo = std::max(lo, w);
          else
            reach = std::max(reach, w);
        }
      }
      if (hi - lo < kMinCorridor) return;
      groups[last].x1 = lo;
      groups.push_back({x, reach});
      corridors.push_back({lo, hi});
    }
  }

  std::vector<Group> groups_of(const Line& l) const {
    std::vector<Group> g;
    for (std::size_t i : l.members) {
      const TextItem& it = items_[i];
      if (g.empty() || it.x - g.back().x1 > 0.5f * l.size) {
        g.push_back({it.x, right_of(it)});
      } else {
        g.back().x1 = std::max(g.back().x1, right_of(it));
      }
    }
    return g;
  }

  // Whether a piece of the line after its first lines up with a header
  // cell's left or right edge, past the first column.
  bool lines_up(const std::vector<Group>& head, const Line& l) const {
    const auto pieces = groups_of(l);
    for (std::size_t p = 1; p < pieces.size(); ++p) {
      for (std::size_t c = 1; c < head.size(); ++c) {
        if (std::fabs(pieces[p].x0 - head[c].x0) <= 1.5f || std::fabs(pieces[p].x1 - head[c].x1) <= 1.5f)
          return true;
      }
    }
    return false;
  }

  // A list after the table: its marker indented from the first column's edge,
  // its item's text after it. A number alone on its line ("0.") is a cell's
  // wrapped last word, and so is a dash at a later column's edge.
  bool indented_marker(const std::vector<Group>& groups, const Line& l) const {
    const TextItem& first = items_[l.members.front()];
    const bool at_later_column = std::any_of(
        groups.begin() + 1, groups.end(), [&](const Group& g) { return std::fabs(first.x - g.x0) <= 1.5f; });
    return l.members.size() >= 2 && first.x > groups.front().x0 + 3.0f && is_marker(first.text) &&
           !at_later_column;
  }

  // A row under a taller one (Writer sets a row lower under a cell whose
  // content was taken out) stands further down than the rows' pitch but is
  // no total set apart: it opens in the first column and fills another, holds
  // no label ending in a colon, comes less than half a row lower, and the
  // table goes on under it at the rows' own pitch. A line of a paragraph
  // under the table fills one column.
  // A row left blank stands out the same way: the space of one more row
  // (the pitch the first row showed) over the line.
  bool taller_row(const Rule& r, const std::vector<Group>& groups, const std::vector<Corridor>& corridors,
                  const std::vector<std::size_t>& body, std::size_t i, float gap, float first_gap,
                  bool loose_corner) const {
    const Line& l = lines_[i];
    const bool blank_row_over = std::fabs(gap - 2.0f * first_gap) <= 0.1f * first_gap;
    if (body.empty() || r.index == kNoRule || (gap > 1.5f * first_gap && !blank_row_over) || !inside(r, l))
      return false;
    if (l.members.empty() || column_of(corridors, items_[l.members.front()]) != 0 ||
        filled_columns(corridors, l) < 2)
      return false;
    std::vector<std::string> cells(groups.size());
    for (std::size_t m : l.members) {
      auto& c = cells[column_of(corridors, items_[m])];
      c += (c.empty() ? "" : " ") + items_[m].text;
    }
    for (auto& c : cells) c = std::string(trim(c));
    if (std::any_of(cells.begin(), cells.end(), [](const std::string& c) { return c.ends_with(':'); }) ||
        heur::is_total_line(cells))
      return false;
    if (i + 1 >= lines_.size()) return false;
    const Line& next = lines_[i + 1];
    if (l.y - next.y > first_gap + 0.3f * l.size || std::fabs(next.size - l.size) > 0.5f ||
        !inside(r, next) || rule_between(r, next.y - 0.9f * next.size, l.y))
      return false;
    auto narrowed = corridors;
    return narrow(narrowed, groups, items_, next, loose_corner) && !indented_marker(groups, next);
  }

  std::size_t filled_columns(const std::vector<Corridor>& corridors, const Line& l) const {
    std::vector<bool> seen(corridors.size() + 1, false);
    for (std::size_t i : l.members) seen[column_of(corridors, items_[i])] = true;
    return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true));
  }

  std::optional<Found> table_under(const Rule& r) const {
    auto head_at = line_over(r);
    const bool bare = r.index == kNoRule;
    // No header over the rule: the first row under it gives the columns.
    const bool headless = !head_at;
    if (headless) head_at = line_under(r);
    if (!head_at) return std::nullopt;
    const Line& head = lines_[*head_at];
    const float size = head.size;
    // The rule spans the header and reaches past its last cell.
    if (!inside(r, head) || r.x0 > head.x0 + 1.0f || r.x1 < head.x1 - 1.0f) return std::nullopt;
    // A header whose first cell is empty starts a column in: checked below.
    const bool in_from_rule = !headless && head.x0 - r.x0 > std::max(12.0f, size);
    const bool indented = in_from_rule && indented_with_head(head, *head_at, r);
    const bool open_corner = in_from_rule && !set_right_under(head, *head_at, r) &&
                             !centred_under(head, *head_at, r) && !centred_first_row(head, *head_at, r) &&
                             !indented && !set_right_throughout(head, *head_at, r);
    // The corner's cells may be set anywhere in it when the header is one
    // line; a header wrapped over lines above may hold its first cells there.
    const bool wrapped_head = *head_at > 0 && std::fabs(lines_[*head_at - 1].size - size) <= 0.5f &&
                              lines_[*head_at - 1].y - head.y <= 1.5f * size;
    const bool loose_corner = open_corner && !wrapped_head;
    // A rule over the header as well (over its row, wrapped or not) draws
    // a grid or rules every row: not this kind of table.
    if (rule_between(r, r.y, head.y + 3.5f * size)) return std::nullopt;
    auto groups = groups_of(head);
    // An empty corner cell: a column of its own from the rule's start.
    if (open_corner) groups.insert(groups.begin(), Group{r.x0, r.x0 + std::max(12.0f, size)});
    if (groups.size() < 2 || groups.size() > 25) return std::nullopt;
    if (is_marker(items_[head.members.front()].text)) return std::nullopt;
    std::vector<Corridor> corridors;
    for (std::size_t g = 0; g + 1 < groups.size(); ++g) corridors.push_back({groups[g].x1, groups[g + 1].x0});
    const bool continues = !headless && !bare && continues_table(head, groups, corridors);
    bool row_rest = false;  // read only as a cut row's rest

    // The body: lines under the rule, close under each other, inside its
    // extent, in the table's type, crossing no gap between the columns, and
    // not the next table's header.
    std::vector<std::size_t> body;
    std::vector<std::size_t> taller;  // body places of rows set apart by a taller row above
    float first_gap = 0;
    for (std::size_t i = *head_at + 1; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      const float prev = body.empty() ? head.y : lines_[body.back()].y;
      const float gap = prev - l.y;
      // Rows set without rules or spacing of their own stand at the lines' pitch.
      const bool close = bare           ? gap <= 1.7f * size
                         : body.empty() ? gap <= 2.2f * size
                                        : gap <= first_gap + 0.3f * size;
      if (!(l.y < r.y) || l.size > 1.15f * size) break;
      // Indented with its header, the table ends at a line out at the margin.
      if (indented && l.x0 < head.x0 - 1.5f) break;
      // The next rule ends the table where a gap sets its header apart; at
      // the rows' own spacing it rules off rows of this table (totals), which
      // is another kind of table.
      if ((!body.empty() && rule_between(r, l.y, prev)) || rule_between(r, l.y - 0.9f * l.size, l.y)) {
        if (close) return std::nullopt;
        break;
      }
      if (bare && !starts_at_columns(groups, l, true)) break;
      auto narrowed = corridors;
      if (!narrow(narrowed, groups, items_, l, loose_corner) || indented_marker(groups, l)) {
        // A row set apart whose label runs across a column (a total) but
        // whose figure lines up with a header cell: for the other readers.
        if (!body.empty() && !close && gap <= 2.0f * first_gap && inside(r, l) && lines_up(groups, l))
          return std::nullopt;
        break;
      }
      if (!close && taller_row(r, groups, narrowed, body, i, gap, first_gap, loose_corner)) {
        corridors = std::move(narrowed);
        taller.push_back(body.size());
        body.push_back(i);
        continue;
      }
      if (!close || !inside(r, l)) {
        // Still in the columns, cells in two of them, but set apart (a total
        // row under the table) or out past the rule: where such a row
        // belongs is for the other readers.
        if (!body.empty() && (close || gap <= 2.0f * first_gap) && filled_columns(narrowed, l) >= 2)
          return std::nullopt;
        break;
      }
      corridors = std::move(narrowed);
      if (body.empty()) first_gap = gap;
      body.push_back(i);
    }
    if (body.empty()) return std::nullopt;
    const float bottom = lines_[body.back()].y;
    // Over a first row, the rule is the table's only one: another among its
    // rows draws a header or a grid, read from that one.
    if (headless && rule_between(r, bottom - 0.9f * size, r.y)) return std::nullopt;
    add_trailing_columns(groups, corridors, body, size);
    if (bare && (!std::all_of(body.begin(), body.end(), [&](std::size_t b) {
          return starts_at_columns(groups, lines_[b], false);
        }) || !in_one_text_column(groups[1].x0, size, *head_at, body.back())))
      return std::nullopt;
    for (const auto& v : verticals_) {
      const float x = 0.5f * (v.x0 + v.x1), lo = std::min(v.y0, v.y1), hi = std::max(v.y0, v.y1);
      if (x > r.x0 - 6 && x < r.x1 + 6 && lo < head.y + size && hi > bottom) return std::nullopt;
    }
    // Each column's cells line up with its header: at its left edge, its
    // right edge or its centre. A centred cell's centre may stand off by a
    // little more: an emoji is drawn wider than the advance it was set by.
    if (open_corner) {
      const bool any = std::any_of(body.begin(), body.end(), [&](std::size_t b) {
        return std::any_of(lines_[b].members.begin(), lines_[b].members.end(),
                           [&](std::size_t i) { return column_of(corridors, items_[i]) == 0; });
      });
      if (!any) return std::nullopt;
    }
    // A column empty all the way down (a header over cells left blank) is
    // no misalignment, while two others line up.
    std::size_t lined_columns = open_corner ? 1 : 0;  // the corner's cells, checked above
    bool empty_first = false;
    for (std::size_t c = open_corner ? 1 : 0; c < groups.size(); ++c) {
      const float left = groups[c].x0, right = groups[c].x1, mid = 0.5f * (left + right);
      bool lined = false, empty = true;
      for (std::size_t b : body) {
        for (std::size_t i : lines_[b].members) {
          const TextItem& it = items_[i];
          const float w = right_of(it);
          if (column_of(corridors, it) != c) continue;
          empty = false;
          if (std::fabs(it.x - left) <= 1.5f || std::fabs(w - right) <= 1.5f ||
              std::fabs(0.5f * (it.x + w) - mid) <= std::max(1.5f, 0.15f * size))
            lined = true;
        }
      }
      if (!lined && !empty) return std::nullopt;
      empty_first = empty_first || (empty && c == 0);
      lined_columns += lined;
    }
    // Two header cells over one column of text, the first column empty (its
    // pictures do not print): the rows must show themselves, below.
    const bool one_lined = lined_columns == 1 && empty_first && groups.size() == 2 && !open_corner;
    if (lined_columns < 2 && !one_lined) {
      if (!continues || lined_columns == 0) return std::nullopt;
      row_rest = true;
    }
    // Rows: a cell's wrapped lines stand closer than the rows, which are
    // spaced as the header is from the first row. Without two such pitches
    // every line is a row.
    float wrap = INFINITY, row_gap = 0;
    for (std::size_t k = 1; k < body.size(); ++k) {
      const float g = lines_[body[k - 1]].y - lines_[body[k]].y;
      wrap = std::min(wrap, g);
      if (std::find(taller.begin(), taller.end(), k) == taller.end()) row_gap = std::max(row_gap, g);
    }
    bool wraps = std::isfinite(wrap) && first_gap - wrap >= 2.0f && row_gap - wrap >= 2.0f &&
                 std::fabs(first_gap - row_gap) <= 2.0f;
    // One row wrapped over every line (the page ends under it): closer than
    // the header is spaced, each later line filling fewer of the columns.
    if (!wraps && std::isfinite(wrap) && first_gap - wrap >= 2.0f && row_gap - wrap < 2.0f) {
      const std::size_t first = filled_columns(corridors, lines_[body.front()]);
      wraps = std::all_of(body.begin() + 1, body.end(),
                          [&](std::size_t b) { return filled_columns(corridors, lines_[b]) < first; });
      row_gap = first_gap;
    }
    // A first column empty all the way down (pictures that do not print):
    // the rows must show themselves apart from their cells' wrapped lines.
    if (empty_first && !wraps) {
      if (!continues) return std::nullopt;
      // A cut row's rest: one row, however its lines stand.
      wraps = true;
      wrap = first_gap + 1.0f;
      row_gap = first_gap;
      row_rest = true;
    }
    const float row_break = 0.5f * (wrap + first_gap);
    std::vector<std::vector<std::size_t>> rows{{*head_at}};
    // A wrapped header: lines over the header at the cells' own pitch. Rows
    // that do not wrap show no such pitch: the header's own lines then stand
    // closer than the rows do, the first of them giving the pitch.
    float head_pitch = wraps && !headless && !bare ? wrap + 0.5f : 0.0f;
    if (!wraps && !headless && !bare && *head_at > 0) {
      const float p = lines_[*head_at - 1].y - head.y;
      const float rows_pitch = std::isfinite(wrap) ? std::min(first_gap, wrap) : first_gap;
      if (p > 0 && p <= 1.5f * size && p <= rows_pitch - 2.0f) head_pitch = p + 0.5f;
    }
    for (std::size_t i = *head_at; i > 0 && head_pitch > 0; --i) {
      const Line& up = lines_[i - 1];
      const Line& below_it = lines_[rows.front().front()];
      if (up.y - below_it.y > head_pitch || !inside(r, up) || up.size > 1.15f * size ||
          up.size < 0.85f * size)
        break;
      auto narrowed = corridors;
      if (!narrow(narrowed, groups, items_, up, loose_corner)) break;
      corridors = std::move(narrowed);
      rows.front().insert(rows.front().begin(), i - 1);
    }
    // A figure does not wrap under a figure: such a line is a row of its own.
    const auto line_cells = [&](std::size_t l) {
      std::vector<std::vector<const TextItem*>> cells(groups.size());
      for (std::size_t i : lines_[l].members) cells[column_of(corridors, items_[i])].push_back(&items_[i]);
      std::vector<std::string> texts;
      for (const auto& c : cells) texts.push_back(join_cell_text(c));
      return texts;
    };
    // Rows at the lines' own pitch: a line opens a row in the first column,
    // unless each of its cells goes on with the one above.
    const auto opens_row = [&](std::size_t k) {
      const auto here = line_cells(body[k]);
      if (here.front().empty()) return false;
      return continues_cell_above({line_cells(body[k - 1]), here}) == false ||
             std::any_of(here.begin(), here.end(), [](const std::string& c) {
               const auto cs = text::chars_of(trim(c));
               return !cs.empty() && !text::is_lower(cs.front());
             });
    };
    for (std::size_t k = 0; k < body.size(); ++k) {
      const bool starts = bare ? k == 0 || opens_row(k)
                               : k == 0 || !wraps || lines_[body[k - 1]].y - lines_[body[k]].y > row_break ||
                                     heur::stacks_figures(line_cells(body[k]), line_cells(body[k - 1]));
      if (starts) rows.emplace_back();
      rows.back().push_back(body[k]);
    }
    Table t;
    for (const auto& g : groups) t.columns.push_back(g.x0);
    std::size_t filled_rows = 0, any_filled = 0;
    for (const auto& row : rows) {
      std::vector<std::vector<const TextItem*>> cells(groups.size());
      for (std::size_t l : row) {
        for (std::size_t i : lines_[l].members) {
          cells[column_of(corridors, items_[i])].push_back(&items_[i]);
          t.item_indices.push_back(i);
        }
      }
      std::vector<std::string> texts;
      std::size_t filled = 0;
      for (const auto& c : cells) {
        texts.push_back(join_cell_text(c));
        filled += !texts.back().empty();
      }
      if (&row != &rows.front() && filled >= (one_lined ? 1u : 2u)) ++filled_rows;
      if (&row != &rows.front() && filled >= 1) ++any_filled;
      t.rows.push_back(lines_[row.front()].y);
      t.cells.push_back(std::move(texts));
    }
    // Without a header the rows alone show the columns: three of them filled.
    // Without a drawn rule the header's columns need three rows filled.
    const std::size_t need = bare ? 3 : headless || empty_first ? 2 : 1;
    if (filled_rows < need && continues && any_filled >= 1 && rows.size() == 2) {
      row_rest = true;
    } else if (filled_rows < need || ((headless || bare) && continues_cell_above(t.cells))) {
      return std::nullopt;
    }
    // The rest of a row whose first cell the page before ended; a rest
    // there too is the first cell's wrapped line, for the text.
    if (row_rest && (rows.size() != 2 || !t.cells[1][0].empty())) return std::nullopt;
    std::sort(t.item_indices.begin(), t.item_indices.end());
    t.item_indices.erase(std::unique(t.item_indices.begin(), t.item_indices.end()), t.item_indices.end());
    Table made =
        make_table(std::move(t.columns), std::move(t.rows), std::move(t.cells), std::move(t.item_indices));
    made.given_rows = true;
    return Found{std::move(made), bottom, headless || bare, row_rest};
  }

  // The header named for a table gone on from the page before, alone at
  // the page's top: no more than a running head's two lines stand over it,
  // each well apart.
  bool continues_table(const Line& head, const std::vector<Group>& groups,
                       const std::vector<Corridor>& corridors) const {
    if (!continued_ || continued_->size() != groups.size()) return false;
    std::size_t over = 0;
    for (const auto& l : lines_) {
      if (!(l.y > head.y)) continue;
      if (l.y - head.y < 2.5f * head.size || ++over > 2) return false;
    }
    std::vector<std::vector<const TextItem*>> cells(groups.size());
    for (std::size_t i : head.members) cells[column_of(corridors, items_[i])].push_back(&items_[i]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (join_cell_text(cells[c]) != (*continued_)[c]) return false;
    }
    return true;
  }

  const std::vector<TextItem>& items_;
  const std::vector<std::string>* continued_ = nullptr;
  std::vector<Line> lines_;
  std::vector<Rule> rules_;
  std::vector<Rule> bare_;  // under bold headers
  std::vector<SegmentLine> verticals_;
};

}  // namespace

HeaderRuleTables detect_header_rule_tables(const std::vector<TextItem>& items,
                                           const std::vector<SegmentLine>& lines, std::uint32_t page,
                                           const std::vector<std::string>* continued) {
  return Finder(items, lines, page, false, continued).run();
}

HeaderRuleTables detect_bold_header_tables(const std::vector<TextItem>& items, std::uint32_t page) {
  return Finder(items, {}, page, true).run();
}

}  // namespace pagesift::tables
