/*
 * Builds tables for one page from a document's structure tree by matching each cell's marked
 * content ids to the page's text items. Each tagged table is cut to its rows on the page, matched
 * cell by cell, and dropped when too little matches or too many ids are claimed twice. The
 * surviving matches give two tables, one in the tags' order and one aligned under common columns;
 * the aligned one is returned when its cells had to be reordered or an untagged header line was
 * added. The flags of written items carry over from table to table, so earlier tables in the list
 * take precedence.
 */
#include "tables/struct_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include "bidi/reading_order.h"
#include "tables/heuristic_util.h"

namespace pagesift::tables {
namespace {

using heur::total_less;

constexpr std::string_view kStructTarget = "pagesift::tables::detect_struct";

// What one tagged cell yields on the page. A cell with no items here keeps empty text and unset
// positions, and still holds its place in the row.
struct CellMatch {
  std::string text;
  std::vector<std::size_t> item_indices;
  std::vector<std::size_t> repeats;  // a copy of the cell drawn again elsewhere: taken, not written
  std::optional<float> min_x, top_y;
};

// Whether the marked content `ids` of a header cell repeats the text the
// cell drew before, higher up and to its right: a header row drawn again
// where the table goes on (the top of the next column) is tagged as the
// same cells.
bool repeated_copy(const std::vector<TextItem>& items, const std::vector<std::size_t>& before,
                   const std::vector<std::size_t>& ids) {
  const auto text_of = [&](const std::vector<std::size_t>& list) {
    std::string s;
    for (auto i : list) s += trim(items[i].text);
    return s;
  };
  const std::string t = text_of(ids);
  // Blank text is no evidence of a copy, so two empty pieces are both kept.
  if (t.empty() || before.empty() || text_of(before) != t) return false;
  const TextItem& a = items[before.front()];
  const TextItem& b = items[ids.front()];
  const float size = std::max(a.font_size, b.font_size);
  // y grows upwards. At font size 10 the later piece must start more than 30 points higher and
  // more than 30 points to the right, so ordinary wrapping inside a cell does not qualify.
  return b.y > a.y + 3.0f * size && b.x > a.x + 3.0f * size;
}

// The header search in detect_struct_tables runs a binary search over a list prepared here, so the
// order matters as much as the removal of duplicates.
void sorted_unique(std::vector<std::size_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Gathers the cell's items in the order of its ids, sorts them into reading order, then joins
// their text, setting emphasis marks on the way. `index` maps an id to its items on this page.
CellMatch match_cell(const std::vector<TextItem>& items, const structure_tree::StructCell& cell,
                     std::uint32_t page,
                     const std::unordered_map<std::int64_t, std::vector<std::size_t>>& index) {
  CellMatch m;
  std::vector<std::vector<std::size_t>> pieces;  // the items of each marked content drawn
  for (const auto& [mcid, p] : cell.mcids) {
    // A cell may continue on another page, and the same id number there means different content.
    if (p != page) continue;
    const auto it = index.find(mcid);
    if (it == index.end()) continue;
    const bool copy = cell.header && std::any_of(pieces.begin(), pieces.end(), [&](const auto& before) {
                        return repeated_copy(items, before, it->second);
                      });
    if (copy) {
      // Copies stay out of item_indices, so the cell's text, min_x and top_y come from the first
      // drawing alone.
      m.repeats.insert(m.repeats.end(), it->second.begin(), it->second.end());
      continue;
    }
    pieces.push_back(it->second);
    m.item_indices.insert(m.item_indices.end(), it->second.begin(), it->second.end());
  }
  if (m.item_indices.empty()) return m;
  std::vector<heur::ItemRef> order;
  std::vector<const TextItem*> refs;
  for (auto i : m.item_indices) {
    order.emplace_back(i, &items[i]);
    refs.push_back(&items[i]);
  }
  if (heur::cell_is_rtl(refs)) {
    bidi::order_rtl_items(order);
  } else if (order.size() >= 2) {
    // Higher baselines come first and x breaks ties, which puts a wrapped cell's lines in order
    // even when its ids are listed otherwise.
    std::stable_sort(order.begin(), order.end(), [](const heur::ItemRef& a, const heur::ItemRef& b) {
      const float ya = heur::baseline(*a.second), yb = heur::baseline(*b.second);
      if (total_less(yb, ya)) return true;
      if (total_less(ya, yb)) return false;
      return total_less(a.second->x, b.second->x);
    });
  }
  // Emphasis that marks words inside a cell's text (the bold italic of an
  // amendment's changes) is kept; a cell wholly in one style (a bold header)
  // is written plain.
  const auto style = [](const TextItem& it) { return (it.bold ? 2 : 0) | (it.italic ? 1 : 0); };
  bool styled = false, plain = false;
  for (const auto& [i, it] : order) {
    if (trim(it->text).empty()) continue;
    (style(*it) ? styled : plain) = true;
  }
  // Marks are written only when the cell mixes styled and plain text; blank items were passed over
  // above because their style shows nothing.
  const bool marks = styled && plain;
  // The style's bits give the number of marks: one for italic, two for bold, three for both.
  const auto mark = [](std::string& out, int s) {
    for (int k = (s & 2 ? 2 : 0) + (s & 1); k > 0; --k) out += kCellEmphasisMark;
  };
  // The style whose marks are open in the text, 0 for none.
  int open = 0;
  // Closing marks go before trailing spaces, so that they touch the word: with bold open, "ab "
  // becomes "ab", two marks, then the space.
  const auto close = [&] {
    if (!open) return;
    std::size_t end = m.text.size();
    while (end > 0 && m.text[end - 1] == ' ') --end;
    std::string tail = m.text.substr(end);
    m.text.resize(end);
    mark(m.text, open);
    m.text += tail;
    open = 0;
  };
  const TextItem* prev = nullptr;
  for (const auto& [i, it] : order) {
    const bool blank = trim(it->text).empty();
    // The old style must be closed before the next item is joined, or a space added by the join
    // would land inside the marks.
    if (marks && !blank && style(*it) != open) close();
    const std::size_t before = m.text.size();
    heur::join_items_text(m.text, prev, *it, it->text);
    if (marks && !blank && style(*it) != open) {
      // The join may have put a space ahead of the new text; the opening marks go after it,
      // directly at the word.
      std::size_t at = before;
      while (at < m.text.size() && m.text[at] == ' ') ++at;
      std::string opening;
      mark(opening, style(*it));
      m.text.insert(at, opening);
      open = style(*it);
    }
    // NaN coordinates are passed over, so a cell can have items and still lack min_x or top_y.
    if (!std::isnan(it->x)) m.min_x = m.min_x ? std::min(*m.min_x, it->x) : it->x;
    if (!std::isnan(it->y)) m.top_y = m.top_y ? std::max(*m.top_y, it->y) : it->y;
  }
  // A cell that ends in styled text still has its marks open here.
  close();
  // A wrapped cell's lines end in their spaces: one space between them.
  for (std::size_t k; (k = m.text.find("  ")) != std::string::npos;) m.text.erase(k, 1);
  return m;
}

// The highest top among the row's matched cells, or nothing when no cell has text on the page.
std::optional<float> row_y(const std::vector<CellMatch>& row) {
  std::optional<float> y;
  for (const auto& c : row) {
    if (!c.item_indices.empty() && c.top_y) y = y ? std::max(*y, *c.top_y) : *c.top_y;
  }
  return y;
}

// A row with no text on the page (an empty row the tags keep) stands where
// the row before it does, or the first with text under it: the table's
// place among the page's lines comes from its rows.
std::vector<float> row_ys(const std::vector<std::vector<CellMatch>>& rows) {
  // For rows at none, 700, none and 650 the result is 700, 700, 700, 650.
  std::vector<float> out(rows.size(), 0.0f);
  std::optional<float> last;
  std::size_t leading = 0;  // rows above the first with text
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (const auto y = row_y(rows[r])) last = y;
    if (!last) {
      ++leading;
      continue;
    }
    out[r] = *last;
  }
  // When no row has text, `leading` equals the row count and out[leading] would lie past the end;
  // the zeros then stay.
  if (leading < rows.size())
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(leading), out[leading]);
  return out;
}

// Cells of one row in the tree's order that run right and then back left
// (or the other way): the tags list them out of their places on the page.
// Steps within this many points are one place.
constexpr float kCellOrderSlack = 1.0f;  // points

// Cells at 50, 200, 120 step both ways and give true. A row running steadily one way, such as 300,
// 200, 50, gives false, so a right-to-left row keeps its tagged order.
bool out_of_place(const std::vector<CellMatch>& row) {
  bool right = false, left = false;
  std::optional<float> last;
  for (const auto& c : row) {
    if (c.item_indices.empty() || !c.min_x) continue;
    if (last) {
      right |= *c.min_x > *last + kCellOrderSlack;
      left |= *c.min_x < *last - kCellOrderSlack;
    }
    last = c.min_x;
  }
  return right && left;
}

std::size_t matched_count(const std::vector<CellMatch>& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const CellMatch& c) { return !c.item_indices.empty(); }));
}

}  // namespace

// Assigns each position of `a` to its own entry of `b`, in order, with the least total distance,
// and returns the chosen indices of `b` ascending. For a = {10, 100} and b = {12, 50, 98} the
// result is {0, 2} at a cost of 4. When `a` is at least as long as `b`, the result is simply every
// index of `b`, so it can be shorter than `a`.
std::vector<std::size_t> align_positions(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> out;
  if (n == 0 || m == 0) return out;
  if (n >= m) {
    for (std::size_t j = 0; j < m; ++j) out.push_back(j);
    return out;
  }
  const float inf = std::numeric_limits<float>::infinity();
  // d at (i, j) is the least cost of placing the first i values of `a` among the first j of `b`.
  // Placing none costs nothing; placing some among no entries is impossible, hence the infinite
  // first column.
  std::vector<float> d((n + 1) * (m + 1), 0.0f);
  std::vector<std::uint8_t> took((n + 1) * (m + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
  for (std::size_t i = 1; i <= n; ++i) d[at(i, 0)] = inf;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      const float skip = d[at(i, j)];
      const float take = d[at(i - 1, j)] + std::fabs(a[i - 1] - b[j]);
      // On equal cost the entry is taken, so a tie goes to the later entry of `b`.
      if (skip < take) {
        d[at(i, j + 1)] = skip;
      } else {
        d[at(i, j + 1)] = take;
        took[at(i, j + 1)] = 1;
      }
    }
  }
  // Walks back from the full problem: a taken entry uses up one value on both sides, a skipped one
  // only an entry of `b`. Indices come out last first and are sorted afterwards.
  std::size_t i = n, j = m;
  while (i > 0 && j > 0) {
    if (took[at(i, j)]) {
      out.push_back(j - 1);
      --i;
    }
    --j;
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Table> detect_struct_tables(const std::vector<TextItem>& items,
                                        const std::vector<structure_tree::StructTable>& struct_tables,
                                        std::uint32_t page) {
  std::vector<Table> out;
  if (struct_tables.empty()) return out;
  // One id can cover several text items, kept here in input order.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> index;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].page == page && items[i].mcid) index[*items[i].mcid].push_back(i);
  }
  // Items an earlier table of the list took: a tree may hold the same rows
  // in two tables (a form's top rows matched three times), and each is
  // written once.
  std::vector<bool> written(items.size(), false);
  // A single item already written is enough to leave out the whole row.
  const auto row_written = [&](const structure_tree::StructRow& row) {
    return std::any_of(row.begin(), row.end(), [&](const structure_tree::StructCell& c) {
      return std::any_of(c.mcids.begin(), c.mcids.end(), [&](const auto& r) {
        if (r.second != page) return false;
        const auto it = index.find(r.first);
        return it != index.end() &&
               std::any_of(it->second.begin(), it->second.end(), [&](std::size_t i) { return written[i]; });
      });
    });
  };
  for (const auto& table : struct_tables) {
    std::vector<const structure_tree::StructRow*> rows;
    std::size_t left_out = 0;
    for (const auto& row : table.rows) {
      const bool here = std::any_of(row.begin(), row.end(), [&](const structure_tree::StructCell& c) {
        return std::any_of(c.mcids.begin(), c.mcids.end(), [&](const auto& r) { return r.second == page; });
      });
      if (!here) continue;
      if (row_written(row)) {
        ++left_out;
      } else {
        rows.push_back(&row);
      }
    }
    heur::debug(kStructTarget, "page {}: struct table has {} rows on this page (from {} total)", page,
                rows.size(), table.rows.size());
    if (left_out)
      heur::debug(kStructTarget, "page {}: {} rows an earlier table wrote are left out", page, left_out);
    // The count is taken after written rows are left out, so a table that largely repeats an
    // earlier one can end here.
    if (rows.size() < 2) continue;
    // The widest row sets the column count; shorter rows are filled up with empty cells.
    std::size_t w = 0;
    for (const auto* r : rows) w = std::max(w, r->size());
    if (w < 2) continue;

    std::vector<std::vector<CellMatch>> matches;
    std::size_t total = 0, matched = 0;
    for (const auto* r : rows) {
      auto& row = matches.emplace_back();
      for (const auto& cell : *r) {
        row.push_back(match_cell(items, cell, page, index));
        ++total;
        if (!row.back().item_indices.empty()) ++matched;
      }
    }
    const float ratio = total ? static_cast<float>(matched) / static_cast<float>(total) : 0.0f;
    heur::debug(kStructTarget, "page {}: struct table {}x{}, {}/{} cells matched ({:.0f}%)", page,
                rows.size(), w, matched, total, ratio * 100);
    // Cells without text on this page count in the total: with 20 cells, 5 matched give 0.25 and
    // the table is dropped, 7 give 0.35 and it stays.
    if (ratio < 0.3f || total == 0) continue;
    // Cells that claim the same marked content: the tags describe other
    // pages (a sheet's page printed alone keeps the whole sheet's tree), so
    // the text is read from the page instead.
    std::unordered_map<std::int64_t, std::size_t> claims;
    std::size_t claimed = 0, shared = 0;
    for (const auto* r : rows) {
      for (const auto& cell : *r) {
        for (const auto& [mcid, p] : cell.mcids) {
          if (p != page) continue;
          ++claimed;
          // An id adds to `shared` once, at its second claim, however many follow.
          shared += ++claims[mcid] == 2;
        }
      }
    }
    // More than a tenth must be shared: with 20 claims, 2 shared ids pass and 3 reject the table.
    if (10 * shared > claimed) {
      heur::debug(kStructTarget, "page {}: struct table rejected, {} of {} marked contents claimed twice",
                  page, shared, claimed);
      continue;
    }

    // Where the tree's order contradicts the cells' places, the places
    // decide: each row's cells go left to right, matched under the columns
    // of the fullest row.
    const bool by_place = std::any_of(matches.begin(), matches.end(), out_of_place);
    if (by_place) {
      heur::debug(kStructTarget, "page {}: struct table cells out of their places, read by position", page);
      for (auto& row : matches) {
        std::stable_sort(row.begin(), row.end(), [](const CellMatch& a, const CellMatch& b) {
          // Cells without a position go to the end of the row and keep their order among
          // themselves.
          if (!a.min_x || !b.min_x) return a.min_x.has_value() && !b.min_x.has_value();
          return total_less(*a.min_x, *b.min_x);
        });
      }
    }

    // Each column takes the x of the first row with a matched cell at that index, and stays at 0
    // if there is none.
    std::vector<float> col_x(w, 0.0f);
    for (std::size_t c = 0; c < w; ++c) {
      for (const auto& row : matches) {
        if (c < row.size() && !row[c].item_indices.empty() && row[c].min_x) {
          col_x[c] = *row[c].min_x;
          break;
        }
      }
    }

    // The table as tagged.
    std::vector<float> ys = row_ys(matches);
    CellRows cells;
    std::vector<std::size_t> all;
    for (const auto& row : matches) {
      auto& texts = cells.emplace_back();
      for (std::size_t c = 0; c < w; ++c) texts.push_back(c < row.size() ? row[c].text : std::string());
      for (const auto& c : row) {
        all.insert(all.end(), c.item_indices.begin(), c.item_indices.end());
        // Copies are listed among the table's items although their text is not written, so that
        // they count as taken.
        all.insert(all.end(), c.repeats.begin(), c.repeats.end());
      }
    }
    sorted_unique(all);
    Table direct = make_table(col_x, ys, std::move(cells), std::move(all));

    // The same rows lined up under common columns.
    std::size_t ref = 0, best = 0;
    for (std::size_t r = 0; r < matches.size(); ++r) {
      const std::size_t k = matched_count(matches[r]);
      // Among equally full rows the last one wins.
      if (k >= best) {
        best = k;
        ref = r;
      }
    }
    std::vector<float> anchors;
    // The matched cells of that row give the first column anchors.
    for (const auto& c : matches[ref]) {
      if (anchors.size() >= w) break;
      if (!c.item_indices.empty() && c.min_x) anchors.push_back(*c.min_x);
    }
    // Cells of other rows supply the missing anchors, tried from the left and accepted only when
    // more than 18 points from every anchor so far. With anchors 50 and 200 and one still missing,
    // 60 is refused and 120 accepted.
    if (anchors.size() < w) {
      std::vector<float> cands;
      for (const auto& row : matches) {
        for (const auto& c : row) {
          if (!c.item_indices.empty() && c.min_x) cands.push_back(*c.min_x);
        }
      }
      std::stable_sort(cands.begin(), cands.end(), total_less);
      cands.insert(cands.end(), col_x.begin(), col_x.end());
      for (float v : cands) {
        if (anchors.size() >= w) break;
        const bool near =
            std::any_of(anchors.begin(), anchors.end(), [&](float a) { return !(std::fabs(a - v) > 18.0f); });
        if (near) continue;
        anchors.push_back(v);
        std::stable_sort(anchors.begin(), anchors.end(), total_less);
      }
    }
    // Repeating the last anchor brings the count to w, so no row has more filled cells than there
    // are columns and align_positions leaves none out.
    if (anchors.empty()) anchors = col_x;
    while (anchors.size() < w) anchors.push_back(anchors.back());
    const std::size_t ncols = w;
    CellRows aligned_cells;
    std::vector<std::size_t> aligned_items;
    for (const auto& row : matches) {
      std::vector<const CellMatch*> filled;
      std::vector<float> xs;
      for (const auto& c : row) {
        // Unmatched cells are dropped here; their blanks reappear in whichever columns the
        // alignment leaves free.
        if (!c.item_indices.empty() || !c.text.empty()) {
          filled.push_back(&c);
          xs.push_back(c.min_x.value_or(0.0f));
        }
      }
      // With anchors 50, 150 and 250, cells at 52 and 248 go to columns 0 and 2. A row with w
      // filled cells maps one to one, whatever its distances.
      const auto mapping = align_positions(xs, anchors);
      std::vector<std::string> texts(ncols);
      for (std::size_t k = 0; k < mapping.size(); ++k) {
        auto& s = texts[mapping[k]];
        if (!s.empty()) s += ' ';
        s += filled[k]->text;
        aligned_items.insert(aligned_items.end(), filled[k]->item_indices.begin(),
                             filled[k]->item_indices.end());
        aligned_items.insert(aligned_items.end(), filled[k]->repeats.begin(), filled[k]->repeats.end());
      }
      aligned_cells.push_back(std::move(texts));
    }
    sorted_unique(aligned_items);
    Table aligned = make_table(anchors, std::move(ys), std::move(aligned_cells), std::move(aligned_items));

    // A header line the document left untagged, above a ragged table.
    const bool ragged =
        std::any_of(matches.begin(), matches.end(), [&](const auto& row) { return matched_count(row) < w; });
    const auto& first_row = *rows.front();
    const auto headers =
        std::count_if(first_row.begin(), first_row.end(), [](const auto& c) { return c.header; });
    bool header_added = false;
    // The search is for tables whose first row is not already tagged as a header: in a row of
    // four, two header cells are enough to skip it.
    if (ragged && 2 * static_cast<std::size_t>(headers) < first_row.size() && !aligned.rows.empty() &&
        ncols >= 3) {
      const float top = aligned.rows.front();
      // Items are tested by their left edge, so the window reaches further past the last column's
      // start than before the first.
      const float left = aligned.columns.front() - 25.0f, right = aligned.columns.back() + 120.0f;
      struct Line {
        float y;
        std::vector<std::size_t> items;
      };
      std::vector<Line> lines;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        // Text of an earlier table or of this one cannot serve as the header. The binary search
        // relies on the sorted item list.
        if (it.page != page || written[i] ||
            std::binary_search(aligned.item_indices.begin(), aligned.item_indices.end(), i)) {
          continue;
        }
        if (trim(it.text).empty() || !(top < it.y && it.y <= top + 90.0f) ||
            !(left <= it.x && it.x <= right)) {
          continue;
        }
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const Line& l) { return std::fabs(l.y - it.y) < 5.0f; });
        if (line == lines.end()) {
          lines.push_back({it.y, {i}});
        } else {
          line->items.push_back(i);
        }
      }
      for (auto& l : lines) {
        std::stable_sort(l.items.begin(), l.items.end(),
                         [&](std::size_t a, std::size_t b) { return total_less(items[a].x, items[b].x); });
      }
      // Ascending y puts the line nearest the table first.
      std::stable_sort(lines.begin(), lines.end(),
                       [](const Line& a, const Line& b) { return total_less(a.y, b.y); });
      // The nearest line must lie within 35 points of the first row, and each further one within
      // 25 of the line below it, up to three. With the first row at 700, lines at 712 and 724 are
      // taken and one at 760 is not.
      if (!lines.empty() && lines.front().y - top <= 35.0f) {
        std::vector<const Line*> taken{&lines.front()};
        for (std::size_t k = 1; k < lines.size() && taken.size() < 3; ++k) {
          if (!(lines[k].y - taken.back()->y <= 25.0f)) break;
          taken.push_back(&lines[k]);
        }
        std::vector<std::vector<std::string>> texts;
        // Columns covered by any taken line, and those covered by the lowest line alone.
        std::set<std::size_t> all_cols, lowest_cols;
        std::vector<std::size_t> header_items;
        bool too_many = false;
        for (std::size_t k = 0; k < taken.size() && !too_many; ++k) {
          const auto& l = *taken[k];
          // Alignment would leave out the surplus items, so one overfull line gives up the whole
          // header.
          if (l.items.size() > ncols) {
            too_many = true;
            break;
          }
          std::vector<float> xs;
          for (auto i : l.items) xs.push_back(items[i].x);
          const auto mapping = align_positions(xs, aligned.columns);
          auto& row = texts.emplace_back(ncols);
          std::vector<std::optional<std::size_t>> last_in(ncols);  // the run each column ends with
          for (std::size_t p = 0; p < mapping.size(); ++p) {
            auto& s = row[mapping[p]];
            const TextItem& it = items[l.items[p]];
            auto& last = last_in[mapping[p]];
            if (!s.empty() && !(last && heur::pieces_of_one_word(items[*last], it, s, it.text))) s += ' ';
            last = l.items[p];
            s += trim(it.text);
            all_cols.insert(mapping[p]);
            if (k == 0) lowest_cols.insert(mapping[p]);
            header_items.push_back(l.items[p]);
          }
        }
        // Tables of three or four columns need a header text over every column; wider ones may
        // leave one bare, so six columns need five.
        const std::size_t need = ncols < 5 ? ncols : ncols - 1;
        if (!too_many && lowest_cols.size() >= 2 && all_cols.size() >= need) {
          std::vector<std::string> header(ncols);
          for (std::size_t c = 0; c < ncols; ++c) {
            // The lines were collected from the bottom up, so counting down joins them as read:
            // "Total" above "cost" gives "Total cost".
            for (std::size_t k = texts.size(); k-- > 0;) {
              if (texts[k][c].empty()) continue;
              if (!header[c].empty()) header[c] += ' ';
              header[c] += texts[k][c];
            }
          }
          aligned.cells.insert(aligned.cells.begin(), std::move(header));
          // Cells and rows each gain an entry at the front, which keeps them parallel; the new row
          // stands at the highest line taken.
          aligned.rows.insert(aligned.rows.begin(), taken.back()->y);
          aligned.item_indices.insert(aligned.item_indices.end(), header_items.begin(), header_items.end());
          sorted_unique(aligned.item_indices);
          header_added = true;
        }
      }
    }
    out.push_back(header_added || by_place ? std::move(aligned) : std::move(direct));
    out.back().given_rows = true;
    // Marked only for tables that are returned, so the items of a rejected table stay available to
    // later ones.
    for (auto i : out.back().item_indices) written[i] = true;
  }
  return out;
}

}  // namespace pagesift::tables
