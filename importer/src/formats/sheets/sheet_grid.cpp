/*
 * Turns a sheet's sparse cell texts, checkboxes, hidden indexes and merge ranges into one dense
 * table and appends it to the document. Cell text enters through set_cell_text, which charges the
 * shared text budget before storing. build_sheet_table then orders the cells, moves merged content
 * out of hidden rows and columns, measures the visible extent, closes up long empty runs and fills
 * the grid row by row. add_sheet drives this for a sheet, carries grid_count from one sheet to the
 * next and turns a limit error into a warning. After the last sheet, nothing_left_error decides
 * whether a remembered limit error must fail the whole import.
 */
#include "formats/sheets/sheet_grid.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "importer/limits.h"
#include "model/lists.h"
#include "tables/table_builder.h"

namespace folivex::formats::sheets {

namespace {

// The sum is tested as a > max - b because a + b itself would wrap. Saturating keeps an
// overflowing total above its limit instead of letting it restart near zero.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

// How many indexes from `start` on are in the sorted list without a gap.
std::uint64_t hidden_run(const std::vector<std::uint32_t>& sorted, std::uint32_t start) {
  // The list must be ascending and free of duplicates, or value minus position would no longer
  // grow steadily and the bisection would fail. With {2, 3, 4, 7} and start 3, the values 3 and 4
  // match offsets 0 and 1 while 7 misses offset 2, so the run is 2. A start that is not listed
  // gives 0.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), start);
  std::uint64_t n = 0;
  // The run is contiguous in the list, so bisect on value - position.
  const auto base = it - sorted.begin();
  auto lo = it;
  auto hi = sorted.end();
  while (lo < hi) {
    auto mid = lo + (hi - lo) / 2;
    if (static_cast<std::uint64_t>(*mid) - start ==
        static_cast<std::uint64_t>((mid - sorted.begin()) - base)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  n = static_cast<std::uint64_t>(lo - it);
  return n;
}

bool is_hidden(const std::vector<std::uint32_t>& sorted, std::uint32_t v) {
  return std::binary_search(sorted.begin(), sorted.end(), v);
}

}  // namespace

ImportResult<void> CellTextBudget::charge(std::size_t bytes) {
  // The bytes are added before the test and stay added on failure, so once the limit is passed
  // later charges fail too.
  used_ = sat_add(used_, bytes);
  if (used_ > kImportLimits.max_expansion_text_bytes) {
    return std::unexpected(ImportError::resource_limit(
        "max_expansion_text_bytes",
        fmt::format("workbook cell text exceeds {} bytes", kImportLimits.max_expansion_text_bytes)));
  }
  return {};
}

// Leaves the cells in strictly ascending key order with one entry per key, which the binary search
// in build_sheet_table needs. Where a key was written more than once, the last write wins.
void SheetContent::compact() {
  // Readers mostly deliver cells in row order already.
  const auto not_before = [](const auto& a, const auto& b) { return a.first >= b.first; };
  // Equal neighbours count as out of order here, so the early return also proves that there are no
  // duplicates.
  if (std::adjacent_find(cells.begin(), cells.end(), not_before) == cells.end()) {
    // The threshold is at least twice the compacted size and never drops, so the list has to grow
    // considerably between compactions and their cost stays spread over many writes.
    compact_at = std::max<std::size_t>(compact_at, 2 * cells.size());
    return;
  }
  // Stability matters: it keeps equal keys in the order they were written, so the last of each
  // group is the newest.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t w = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Skips an entry while its successor has the same key. Keys 5, 5, 8 keep the second 5 and the
    // 8, leaving w at 2.
    if (i + 1 < cells.size() && cells[i + 1].first == cells[i].first) continue;
    if (w != i) cells[w] = std::move(cells[i]);
    ++w;
  }
  cells.resize(w);
  compact_at = std::max<std::size_t>(compact_at, 2 * w);
}

ImportResult<void> set_cell_text(SheetContent& sheet, CellTextBudget& budget, std::uint32_t row,
                                 std::uint32_t col, std::string text) {
  // An empty text returns early: it costs no budget and does not clear what an earlier call stored
  // at this position.
  if (text.empty()) return {};
  // Charging comes first so that text over the budget is never stored.
  if (auto r = budget.charge(text.size()); !r) return r;
  sheet.set(row, col, std::move(text));
  return {};
}

// Must run after the last add and before take or put, since both look keys up by binary search.
// Input already in order skips the sort.
void CellContent::sort() {
  const auto less = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  if (std::is_sorted(items_.begin(), items_.end(), less)) return;
  std::sort(items_.begin(), items_.end(), less);
}

CellContent::Entry* CellContent::find(std::uint64_t key) {
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const Entry& e, std::uint64_t k) { return e.key < k; });
  return it != items_.end() && it->key == key ? &*it : nullptr;
}

// Moves the content out and leaves the position empty, or returns nullopt if nothing is there.
// Content that an earlier merge moved in is looked for first, because it may sit only in the side
// map.
std::optional<model::Inlines> CellContent::take(std::uint64_t key) {
  if (auto m = moved_.find(key); m != moved_.end()) {
    model::Inlines inl = std::move(m->second);
    moved_.erase(m);
    return inl;
  }
  Entry* e = find(key);
  if (e == nullptr || !e->live) return std::nullopt;
  // The entry is marked dead rather than erased, which would shift everything behind it on each
  // relocation. release drops the dead entries in one pass.
  e->live = false;
  return std::move(e->inl);
}

// Replaces whatever the key held. A key already in the list is reused and revived; a new one goes
// to the side map so that the sorted list is not disturbed. A key therefore never ends up in both.
void CellContent::put(std::uint64_t key, model::Inlines inl) {
  if (Entry* e = find(key)) {
    e->inl = std::move(inl);
    e->live = true;
    moved_.erase(key);
    return;
  }
  moved_.insert_or_assign(key, std::move(inl));
}

// Hands over the live entries in key order and ends the use of this object, whose list is moved
// away. The second sort is needed only if relocated content was appended at the end.
std::vector<CellContent::Entry> CellContent::release() {
  std::erase_if(items_, [](const Entry& e) { return !e.live; });
  if (!moved_.empty()) {
    for (auto& [k, inl] : moved_) items_.push_back({k, std::move(inl), true});
    moved_.clear();
    std::sort(items_.begin(), items_.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
  }
  return std::move(items_);
}

// Moves the content of a merge's top-left cell to its first visible cell, replacing what was
// there. A merge over rows 3 to 6 with rows 3 and 4 hidden has dr = 2, so the content goes to row
// 5. Returns false when all its rows or all its columns are hidden, and the caller then drops the
// merge.
bool relocate_merge_anchor(const std::vector<std::uint32_t>& hidden_rows,
                           const std::vector<std::uint32_t>& hidden_cols, CellContent& content,
                           const MergeRange& m) {
  const std::uint64_t dr = hidden_run(hidden_rows, m.first_row);
  const std::uint64_t dc = hidden_run(hidden_cols, m.first_col);
  // Added in 64 bits, so an index near the 32-bit maximum cannot wrap and pass the range test.
  const std::uint64_t fr = m.first_row + dr;
  const std::uint64_t fc = m.first_col + dc;
  if (fr > m.last_row || fc > m.last_col || fr > 0xFFFFFFFFu || fc > 0xFFFFFFFFu) return false;
  if (dr == 0 && dc == 0) return true;
  if (auto moved = content.take(cell_key(m.first_row, m.first_col))) {
    content.put(cell_key(static_cast<std::uint32_t>(fr), static_cast<std::uint32_t>(fc)), std::move(*moved));
  }
  return true;
}

// Returns nullopt when there is nothing visible to show and an error only when a limit is exceeded
// or a cell cannot be added. The sheet is taken by value because its texts are moved into the
// table.
ImportResult<std::optional<model::Table>> build_sheet_table(SheetContent sheet, std::uint64_t& grid_count,
                                                            SheetNotes* notes) {
  std::vector<std::uint32_t> hrows(sheet.hidden_rows.begin(), sheet.hidden_rows.end());
  std::sort(hrows.begin(), hrows.end());
  std::sort(sheet.hidden_columns.begin(), sheet.hidden_columns.end());
  std::vector<std::uint32_t> hcols;
  {
    // Expands the column ranges into a sorted list without duplicates, as hidden_run requires.
    // next is the first column not yet covered: ranges 2-5 and 4-8 give 2 to 5, then 6 to 8.
    // Clamping last to the grid keeps a huge range from filling memory.
    std::uint64_t next = 0;
    for (auto [first, last] : sheet.hidden_columns) {
      last = std::min(last, kMaxColumns - 1);
      for (std::uint64_t c = std::max<std::uint64_t>(first, next); c <= last; ++c) {
        hcols.push_back(static_cast<std::uint32_t>(c));
      }
      next = std::max<std::uint64_t>(next, static_cast<std::uint64_t>(last) + 1);
    }
  }

  sheet.compact();
  auto find_text = [&](std::uint64_t key) -> std::string* {
    auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), key,
                               [](const auto& e, std::uint64_t k) { return e.first < k; });
    return it != sheet.cells.end() && it->first == key ? &it->second : nullptr;
  };
  CellContent content;
  content.reserve(sheet.cells.size() + sheet.checkboxes.size());
  for (auto& [key, boxes] : sheet.checkboxes) {
    const auto row = static_cast<std::uint32_t>(key >> 32);
    const auto col = static_cast<std::uint32_t>(key);
    if (row >= kMaxRows || col >= kMaxColumns) continue;
    model::Inlines inl;
    // Text in the same cell goes in front of its checkboxes. Taking it here keeps the key from
    // being added twice.
    if (std::string* t = find_text(key)) {
      inl.emplace_back(model::Text{std::move(*t)});
      t->clear();  // taken: an empty text adds nothing below
    }
    for (CheckboxControl& b : boxes) {
      if (!inl.empty()) inl.emplace_back(model::Text{" "});
      inl.emplace_back(model::Checkbox{b.checked});
      if (!b.label.empty()) inl.emplace_back(model::Text{" " + b.label});
    }
    content.add(key, std::move(inl));
  }
  for (auto& [key, text] : sheet.cells) {
    if (text.empty()) continue;
    model::Inlines inl;
    inl.emplace_back(model::Text{std::move(text)});
    content.add(key, std::move(inl));
  }
  sheet.cells = {};
  content.sort();

  // Relocation needs the sorted content and must come before the extent is measured; otherwise a
  // merged title whose first row is hidden would count as hidden content.
  std::vector<MergeRange> merges;
  for (const MergeRange& m : sheet.merges) {
    if (relocate_merge_anchor(hrows, hcols, content, m)) merges.push_back(m);
  }
  std::vector<CellContent::Entry> ordered = content.release();
  if (ordered.empty()) return std::nullopt;

  // The extent is measured from visible content alone, so hidden cells at the edges do not widen
  // the table.
  bool any = false;
  std::uint32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  for (const CellContent::Entry& e : ordered) {
    const std::uint64_t key = e.key;
    const auto row = static_cast<std::uint32_t>(key >> 32);
    const auto col = static_cast<std::uint32_t>(key);
    if (is_hidden(hrows, row) || is_hidden(hcols, col)) continue;
    if (!any) {
      r0 = r1 = row, c0 = c1 = col, any = true;
    } else {
      r0 = std::min(r0, row), r1 = std::max(r1, row), c0 = std::min(c0, col), c1 = std::max(c1, col);
    }
  }
  if (!any) {
    if (notes) {
      notes->content_hidden = true;
      notes->content_rows_hidden =
          std::all_of(ordered.begin(), ordered.end(), [&](const CellContent::Entry& e) {
            return is_hidden(hrows, static_cast<std::uint32_t>(e.key >> 32));
          });
    }
    return std::nullopt;
  }
  // Merges that do not touch the content are dropped before the extent grows, so a distant empty
  // merge cannot stretch the table.
  std::erase_if(merges, [&](const MergeRange& m) {
    return m.first_row > r1 || m.last_row < r0 || m.first_col > c1 || m.last_col < c0;
  });
  for (const MergeRange& m : merges) {
    r0 = std::min(r0, m.first_row), r1 = std::max(r1, m.last_row);
    c0 = std::min(c0, m.first_col), c1 = std::max(c1, m.last_col);
  }
  // Merges read from files stay inside the grid limits, so these lists are
  // at most 1048576 and 16384 long.
  r1 = std::min(r1, kMaxRows - 1);
  c1 = std::min(c1, kMaxColumns - 1);
  std::vector<std::uint32_t> vrows, vcols;
  // The counter is 64 bits wide so that the loop ends even if r1 were the largest 32-bit value.
  for (std::uint64_t r = r0; r <= r1; ++r) {
    if (!is_hidden(hrows, static_cast<std::uint32_t>(r))) vrows.push_back(static_cast<std::uint32_t>(r));
  }
  for (std::uint64_t c = c0; c <= c1; ++c) {
    if (!is_hidden(hcols, static_cast<std::uint32_t>(c))) vcols.push_back(static_cast<std::uint32_t>(c));
  }
  // Past this point r0 <= r1 and c0 <= c1 hold, so the size computations below cannot wrap.
  if (vrows.empty() || vcols.empty()) return std::nullopt;

  {
    // Rows and columns that hold content. Merges do not hold a run open: a
    // title merged across a whole row must not write sixteen thousand columns.
    std::vector<std::uint8_t> row_use(static_cast<std::size_t>(r1 - r0) + 1, 0);
    std::vector<std::uint8_t> col_use(static_cast<std::size_t>(c1 - c0) + 1, 0);
    for (const CellContent::Entry& e : ordered) {
      const auto row = static_cast<std::uint32_t>(e.key >> 32);
      const auto col = static_cast<std::uint32_t>(e.key);
      if (row < r0 || row > r1 || col < c0 || col > c1) continue;
      if (is_hidden(hrows, row) || is_hidden(hcols, col)) continue;
      row_use[row - r0] = 1;
      col_use[col - c0] = 1;
    }
    // Removes each run of unused indexes longer than kLongestEmptyRun completely and keeps shorter
    // runs as they are. Runs are counted in visible indexes, so hidden ones in between neither
    // lengthen nor break them.
    const auto close_up = [](std::vector<std::uint32_t>& list, const std::vector<std::uint8_t>& use,
                             std::uint32_t base) {
      std::uint64_t closed = 0;
      std::vector<std::uint32_t> kept;
      std::size_t run_start = 0;
      const auto flush = [&](std::size_t end) {
        const std::size_t run = end - run_start;
        if (run > kLongestEmptyRun) {
          closed += run;
        } else {
          kept.insert(kept.end(), list.begin() + static_cast<std::ptrdiff_t>(run_start),
                      list.begin() + static_cast<std::ptrdiff_t>(end));
        }
      };
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (use[list[i] - base] != 0) {
          flush(i);
          kept.push_back(list[i]);
          run_start = i + 1;
        }
      }
      // Handles the run after the last used index, which a merge reaching past the content can
      // leave.
      flush(list.size());
      if (closed > 0) list = std::move(kept);
      return closed;
    };
    const std::uint64_t rows_closed = close_up(vrows, row_use, r0);
    const std::uint64_t cols_closed = close_up(vcols, col_use, c0);
    if (notes) {
      notes->rows_closed = rows_closed;
      notes->columns_closed = cols_closed;
    }
  }

  // Counted after hidden and closed-up lines are gone, so only positions that will be built use
  // the budget shared by the sheets.
  grid_count = sat_add(grid_count, sat_mul(vrows.size(), vcols.size()));
  if (grid_count > kImportLimits.max_grid_slots) {
    return std::unexpected(ImportError::resource_limit(
        "max_grid_slots", fmt::format("workbook extent covers {} grid positions", grid_count)));
  }

  struct Span {
    std::uint32_t rows, cols;
  };
  std::unordered_map<std::uint64_t, Span> anchors;
  // One bit per grid position; the grid limit keeps it within 4000000 bits.
  std::vector<bool> covered;
  const std::size_t width = vcols.size();
  std::uint64_t budget = 0;
  // These two map sheet indexes to positions in the remaining lists, as a half-open range. With
  // visible rows {2, 3, 7, 8}, a merge over rows 3 to 7 gives top 1 and bottom 3, a span of 2.
  auto index_below = [](const std::vector<std::uint32_t>& v, std::uint32_t x) {
    return static_cast<std::uint64_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
  };
  auto index_upto = [](const std::vector<std::uint32_t>& v, std::uint32_t x) {
    return static_cast<std::uint64_t>(std::upper_bound(v.begin(), v.end(), x) - v.begin());
  };
  for (const MergeRange& m : merges) {
    const std::uint64_t top = index_below(vrows, m.first_row);
    const std::uint64_t bottom = index_upto(vrows, m.last_row);
    const std::uint64_t left = index_below(vcols, m.first_col);
    const std::uint64_t right = index_upto(vcols, m.last_col);
    // A merge whose rows or columns were all closed up has no position left.
    if (bottom <= top || right <= left) continue;
    const std::uint64_t rs = bottom - top;
    const std::uint64_t cs = right - left;
    const std::uint64_t product = rs * cs;
    // A merge reduced to one visible cell is an ordinary cell and needs no span.
    if (product < 2) continue;
    // Every slot besides the anchor is charged before the loop below visits it. Overlapping merges
    // pay for each slot again, so this also bounds the work.
    budget = sat_add(budget, product - 1);
    if (budget > kImportLimits.max_expansion) {
      return std::unexpected(
          ImportError::resource_limit("max_expansion", "merge region expansion exceeds the content budget"));
    }
    // Anchors are keyed by grid position, not by sheet row and column, to match gk in the fill
    // loop.
    anchors.insert_or_assign(cell_key(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(left)),
                             Span{static_cast<std::uint32_t>(rs), static_cast<std::uint32_t>(cs)});
    for (std::uint64_t i = top; i < bottom; ++i) {
      for (std::uint64_t j = left; j < right; ++j) {
        if (i == top && j == left) continue;
        if (covered.empty()) covered.resize(vrows.size() * width, false);
        covered[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j)] = true;
      }
    }
  }

  // Row-major key order is the order in which the grid is filled.
  std::size_t next = 0;

  tables::TableBuilder builder(true);
  builder.rows().reserve(vrows.size());
  for (std::size_t i = 0; i < vrows.size(); ++i) {
    builder.start_row();
    builder.rows().back().reserve(vcols.size());
    for (std::size_t j = 0; j < vcols.size(); ++j) {
      const std::uint64_t gk = cell_key(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
      // The covered test comes first, so where merges overlap, an anchor lying inside another
      // merge loses its span and its content.
      if (!covered.empty() && covered[i * width + j]) {
        tables::push_covered_cell(builder);
        continue;
      }
      model::Blocks blocks;
      std::uint32_t rs = 0, cs = 0;
      // want uses sheet coordinates and rises with every step, so one forward pass over the
      // ordered content suffices. Entries at hidden or covered positions are stepped over.
      const std::uint64_t want = cell_key(vrows[i], vcols[j]);
      while (next < ordered.size() && ordered[next].key < want) ++next;
      if (next < ordered.size() && ordered[next].key == want) {
        blocks.push_back(model::paragraph(std::move(ordered[next].inl)));
        ++next;
        rs = cs = 1;
      }
      // A merge span replaces the 1 by 1 of a content cell. An anchor without content still gets
      // its span, with no blocks.
      if (!anchors.empty()) {
        if (auto a = anchors.find(gk); a != anchors.end()) {
          rs = std::max<std::uint32_t>(a->second.rows, 1);
          cs = std::max<std::uint32_t>(a->second.cols, 1);
        }
      }
      if (auto r = tables::push_table_cell(builder, std::move(blocks), cs, rs); !r) {
        return std::unexpected(r.error());
      }
    }
  }
  model::Table table = tables::place_table_grid(std::move(builder), 0);
  if (table.rows.empty()) return std::nullopt;
  table.header_rows = tables::finish_table(table.rows, 0);
  return table;
}

std::optional<std::string_view> cell_error_text(std::uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return std::nullopt;
  }
}

// Bit 1 selects a signed 30-bit integer over the top 30 bits of a double, and bit 0 asks for
// division by 100. For example, 0x134B has both bits set: 4939 >> 2 is 1234, which gives 12.34.
// 0x3FF00000 has neither and gives 1.0. The signed shift keeps negative integers negative.
double decode_rk(std::uint32_t r) {
  double v = 0;
  if (r & 2) {
    v = static_cast<double>(static_cast<std::int32_t>(r) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(r & 0xFFFFFFFCu) << 32;
    v = std::bit_cast<double>(bits);
  }
  if (r & 1) v /= 100;
  return v;
}

void add_sheet(model::Document& doc, SheetContent sheet, std::uint64_t& grid_count, bool headings,
               const std::string& name, std::optional<ImportError>& over_limit) {
  SheetNotes notes;
  const std::string shown = model::sanitize_text(name);
  const std::uint64_t before = grid_count;
  auto table = build_sheet_table(std::move(sheet), grid_count, &notes);
  if (!table) {
    // A sheet left out does not use up the budget of the sheets after it.
    grid_count = before;
    // The warning has to be built before the error is moved into over_limit on the next line.
    doc.warnings.push_back(fmt::format("sheet {} was left out: {}", shown, describe_error(table.error())));
    // Only the first limit error is kept; later sheets add just their warnings.
    if (!over_limit) over_limit = std::move(table.error());
    return;
  }
  if (notes.content_hidden) {
    doc.warnings.push_back(notes.content_rows_hidden
                               ? fmt::format("all rows of sheet {} are hidden", shown)
                               : fmt::format("all cells of sheet {} that hold data are hidden", shown));
  }
  if (notes.rows_closed > 0 || notes.columns_closed > 0) {
    std::string what;
    if (notes.rows_closed > 0) what = fmt::format("{} empty rows", notes.rows_closed);
    if (notes.columns_closed > 0) {
      if (!what.empty()) what += " and ";
      what += fmt::format("{} empty columns", notes.columns_closed);
    }
    doc.warnings.push_back(fmt::format("sheet {}: {} between its data were closed up", shown, what));
  }
  if (*table) append_sheet_blocks(doc.blocks, headings, name, std::move(**table));
}

// Yields the stored limit error only when no sheet produced a block. If something was imported,
// the warnings already tell what was left out. The error is moved out, so call this once, after
// the last sheet.
std::optional<ImportError> nothing_left_error(const model::Document& doc,
                                              std::optional<ImportError>& over_limit) {
  if (!over_limit || !doc.blocks.empty()) return std::nullopt;
  return std::move(over_limit);
}

void append_sheet_blocks(model::Blocks& out, bool headings, const std::string& name, model::Table table) {
  if (headings) {
    model::Heading h;
    h.level = 2;
    h.inlines.emplace_back(model::Text{name});
    out.emplace_back(std::move(h));
  }
  out.emplace_back(std::move(table));
}

std::string cell_reference(std::uint32_t row, std::uint32_t col) {
  std::string letters;
  // Column letters have no zero digit, hence the c - 1 in both steps. Column 27 starts at c = 28:
  // 27 % 26 gives B, then c becomes 1 and gives A, so row 0 reads AB1. The 64-bit types keep the +
  // 1 from wrapping.
  for (std::uint64_t c = std::uint64_t{col} + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return fmt::format("{}{}", letters, std::uint64_t{row} + 1);
}

// Names at most cap items and counts the rest: five items with a cap of 3 end in "and 2 more".
std::string listed_items(const std::vector<std::string>& items, std::size_t cap) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < cap; ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  if (items.size() > cap) out += fmt::format(" and {} more", items.size() - cap);
  return out;
}

// Call this after the visible sheets have been added, since an empty block list is taken to mean
// that none of them gave any content.
void warn_hidden_sheets_left_out(model::Document& doc, const std::vector<std::string>& hidden,
                                 std::size_t visible_count) {
  if (hidden.empty()) return;
  const char* what = hidden.size() == 1 ? "sheet was" : "sheets were";
  if (!doc.blocks.empty()) {
    doc.warnings.push_back(fmt::format("the hidden {} left out: {}", what, listed_items(hidden)));
  } else if (visible_count == 0) {
    doc.warnings.push_back(
        fmt::format("every sheet is hidden; the hidden {} left out: {}", what, listed_items(hidden)));
  } else {
    doc.warnings.push_back(
        fmt::format("the visible sheets are empty; the hidden {} left out: {}", what, listed_items(hidden)));
  }
}

}  // namespace folivex::formats::sheets
