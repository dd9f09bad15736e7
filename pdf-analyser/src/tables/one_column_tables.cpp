#include "tables/one_column_tables.h"

#include "layout/text_util.h"
#include "tables/rule_text_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pagesift::tables {
namespace {

using Line = RuleTextLine;

float right_of(const TextItem& it) { return it.x + std::max(it.width, 0.0f); }

// One cell: no gap of two spaces' width between its items.
bool one_piece(const std::vector<TextItem>& items, const Line& l) {
  for (std::size_t k = 1; k < l.members.size(); ++k) {
    const TextItem& a = items[l.members[k - 1]];
    if (items[l.members[k]].x - right_of(a) > 0.5f * l.size) return false;
  }
  return true;
}

struct Rule {
  float y = 0, x0 = 0, x1 = 0;
  std::size_t index = 0;
};

class Finder {
 public:
  Finder(const std::vector<TextItem>& items, const std::vector<SegmentLine>& segs, std::uint32_t page,
         float text_right)
      : items_(items), text_right_(text_right) {
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const auto& s = segs[i];
      if (s.page != page) continue;
      const float dx = std::fabs(s.x1 - s.x0), dy = std::fabs(s.y1 - s.y0);
      if (!std::isfinite(dx) || !std::isfinite(dy)) continue;
      if (dy <= 0.5f && dx >= 40.0f)
        rules_.push_back({0.5f * (s.y0 + s.y1), std::min(s.x0, s.x1), std::max(s.x0, s.x1), i});
    }
    // A page of many rules draws a form or a grid, for the other readers.
    if (!rules_.empty() && rules_.size() <= 8) lines_ = rule_text_lines(items, page);
  }

  OneColumnTables run() const {
    OneColumnTables out;
    for (const auto& r : rules_) {
      auto t = table_under(r);
      if (!t) continue;
      out.tables.push_back(std::move(*t));
      out.used_lines.push_back(r.index);
    }
    return out;
  }

 private:
  bool rule_between(const Rule& r, float lo, float hi) const {
    return std::any_of(rules_.begin(), rules_.end(), [&](const Rule& o) {
      return o.index != r.index && o.x0 < r.x1 && o.x1 > r.x0 && o.y >= lo && o.y < hi;
    });
  }

  // The right edge of the page's other lines of text in the table's size:
  // where its text measure ends. A page of the table alone (its rest after
  // a page break) has the document's.
  float measure_right(float size, std::size_t first, std::size_t last) const {
    float right = -INFINITY;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i >= first && i <= last) continue;
      if (std::fabs(lines_[i].size - size) <= 0.15f * size) right = std::max(right, lines_[i].x1);
    }
    return std::isfinite(text_right_) ? std::max(right, text_right_) : right;
  }

  std::optional<Table> table_under(const Rule& r) const {
    // The header: one line just over the rule, one cell, set in from the
    // rule's left end by a cell's padding (a rule under a paragraph starts
    // where its text does), and the rule reaching past it.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const float d = lines_[i].y - r.y;
      if (d > 0 && d <= 0.9f * lines_[i].size && (!at || lines_[i].y < lines_[*at].y)) at = i;
    }
    if (!at) return headless_under(r);
    const Line& head = lines_[*at];
    const float size = head.size, inset = head.x0 - r.x0;
    if (inset < 2.0f || inset > 0.8f * size || head.x1 > r.x1 - size || !one_piece(items_, head))
      return std::nullopt;
    // A header stands alone: a paragraph's last line has lines of its size close over it.
    if (*at > 0 && lines_[*at - 1].y - head.y < 1.7f * size &&
        std::fabs(lines_[*at - 1].size - size) <= 0.15f * size)
      return std::nullopt;
    if (rule_between(r, r.y + 0.1f, head.y + 2.0f * size)) return std::nullopt;
    // The rows: lines under the rule, each one cell starting where the
    // header does, inside the rule, in the header's size. The header stands
    // from the first row as the rows do from each other (the cells'
    // padding); a cell's wrapped lines stand closer.
    std::vector<std::vector<std::size_t>> body;
    float pitch = 0;
    for (std::size_t i = *at + 1; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      const float prev = body.empty() ? head.y : lines_[body.back().back()].y;
      const float gap = prev - l.y;
      const bool row =
          body.empty() ? gap <= 2.2f * size : std::fabs(gap - pitch) <= 0.3f * size && gap >= pitch - 2.0f;
      const bool wrap = !body.empty() && gap < pitch - 2.0f && gap >= 0.9f * size;
      if (!row && !wrap) break;
      if (std::fabs(l.x0 - head.x0) > 1.5f || l.x1 > r.x1 - 2.0f || std::fabs(l.size - size) > 0.15f * size ||
          !one_piece(items_, l) || rule_between(r, l.y, prev - 0.2f * size))
        break;
      if (body.empty()) pitch = gap;
      if (row) body.emplace_back();
      body.back().push_back(i);
    }
    if (body.empty()) return std::nullopt;
    // The table ends short of the page's text: a rule as wide as the text is
    // a paragraph's or a heading's border.
    const float measure = measure_right(size, *at, body.back().back());
    if (!std::isfinite(measure) || r.x1 > measure - 3.0f * size) return std::nullopt;
    Table t;
    t.columns.push_back(head.x0);
    body.insert(body.begin(), {*at});
    for (const auto& row : body) {
      std::vector<const TextItem*> cell;
      for (std::size_t l : row) {
        for (std::size_t m : lines_[l].members) {
          cell.push_back(&items_[m]);
          t.item_indices.push_back(m);
        }
      }
      t.rows.push_back(lines_[row.front()].y);
      t.cells.push_back({join_cell_text(cell)});
    }
    std::sort(t.item_indices.begin(), t.item_indices.end());
    Table made =
        make_table(std::move(t.columns), std::move(t.rows), std::move(t.cells), std::move(t.item_indices));
    made.given_rows = true;
    return made;
  }

  // Where a line's pieces start, split where two spaces' width parts them.
  std::vector<std::pair<float, float>> pieces(const Line& l) const {
    std::vector<std::pair<float, float>> out;
    for (std::size_t m : l.members) {
      const TextItem& it = items_[m];
      if (out.empty() || it.x - out.back().second > 0.5f * l.size)
        out.emplace_back(it.x, right_of(it));
      else
        out.back().second = std::max(out.back().second, right_of(it));
    }
    return out;
  }

  // A table with an empty header row: the rule over its first row. Rows of
  // one column alone read as a list under a rule; a second column's cell
  // beside one of them (its lines wrapped at the column's own edge, the rows
  // going on under it) shows the table.
  std::optional<Table> headless_under(const Rule& r) const {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const float d = r.y - lines_[i].y;
      if (d > 0 && d <= 2.0f * lines_[i].size && (!at || lines_[i].y > lines_[*at].y)) at = i;
    }
    if (!at) return std::nullopt;
    const Line& first = lines_[*at];
    const float size = first.size, x0 = first.x0, inset = x0 - r.x0;
    if (inset < 2.0f || inset > 0.8f * size) return std::nullopt;
    std::optional<float> x2;  // the second column's start
    struct Row {
      std::vector<std::size_t> lines;
      float y = 0;
    };
    std::vector<Row> rows;
    bool second_open = false;  // the last row's second cell goes on below
    std::size_t last = *at;
    for (std::size_t i = *at; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      const float prev = i == *at ? r.y : lines_[i - 1].y;
      if (prev - l.y > (i == *at ? 2.0f : 1.9f) * size || std::fabs(l.size - size) > 0.15f * size ||
          l.x1 > r.x1 - 2.0f || (i > *at && rule_between(r, l.y, prev - 0.2f * size)))
        break;
      const auto p = pieces(l);
      if (p.empty() || p.size() > 2) break;
      const bool opens = std::fabs(p[0].first - x0) <= 1.5f;
      const auto second_at = [&](float x) {
        if (!x2) return x > p[0].second + 2.0f * size || !opens;
        return std::fabs(x - *x2) <= 1.5f;
      };
      if (opens && p.size() == 2 && second_at(p[1].first)) {
        if (!x2) x2 = p[1].first;
      } else if (!opens && p.size() == 1 && second_open && x2 && second_at(p[0].first)) {
        rows.back().lines.push_back(i);
        last = i;
        continue;
      } else if (!opens || p.size() != 1) {
        break;
      }
      if (x2 && p[0].second > *x2 - size) break;
      second_open = p.size() == 2;
      rows.push_back({{i}, l.y});
      last = i;
    }
    if (rows.size() < 3 || !x2) return std::nullopt;
    const float measure = measure_right(size, *at, last);
    if (!std::isfinite(measure) || r.x1 > measure - 3.0f * size) return std::nullopt;
    Table t;
    t.columns = {x0, *x2};
    for (const auto& row : rows) {
      std::vector<const TextItem*> a, b;
      for (std::size_t l : row.lines) {
        for (std::size_t m : lines_[l].members) {
          (items_[m].x >= *x2 - 1.5f ? b : a).push_back(&items_[m]);
          t.item_indices.push_back(m);
        }
      }
      t.rows.push_back(row.y);
      t.cells.push_back({join_cell_text(a), join_cell_text(b)});
    }
    std::sort(t.item_indices.begin(), t.item_indices.end());
    Table made =
        make_table(std::move(t.columns), std::move(t.rows), std::move(t.cells), std::move(t.item_indices));
    made.given_rows = true;
    return made;
  }

  const std::vector<TextItem>& items_;
  float text_right_;
  std::vector<Line> lines_;
  std::vector<Rule> rules_;
};

}  // namespace

OneColumnTables detect_one_column_tables(const std::vector<TextItem>& items,
                                         const std::vector<SegmentLine>& lines, std::uint32_t page,
                                         float text_right) {
  return Finder(items, lines, page, text_right).run();
}

}  // namespace pagesift::tables
