#include "markdown/table_phase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "base/log.h"
#include "layout/layout.h"
#include "layout/text_util.h"
#include "markdown/writer.h"
#include "tables/column_tables.h"
#include "tables/header_rule_tables.h"
#include "tables/one_column_tables.h"
#include "tables/page_foot_rows.h"
#include "tables/struct_tables.h"
#include "tables/tables.h"

namespace pagesift::markdown {
namespace {

using tables::Table;

// Debug records of the phase; formatted only when a sink listens.
template <class... Args>
void phase_log(fmt::format_string<Args...> f, Args&&... args) {
  if (!ostrel::base::log_enabled()) return;
  ostrel::base::log(ostrel::base::LogLevel::Debug, "pagesift::markdown",
                    fmt::format(f, std::forward<Args>(args)...));
}

// ---------------------------------------------------------------------------
// Parallel prose

bool is_letter(char32_t c) { return text::is_alpha(c); }

bool letter_is_upper(char32_t c) { return c < 0x80 ? (c >= 'A' && c <= 'Z') : text::is_upper(c); }
bool letter_is_lower(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : text::is_lower(c); }

char32_t first_letter(std::string_view s) {
  for (char32_t c : text::chars_of(s)) {
    if (is_letter(c)) return c;
  }
  return 0;
}

// The last character when it is a letter, else 0.
char32_t last_letter(std::string_view s) {
  const auto cs = text::chars_of(s);
  return !cs.empty() && is_letter(cs.back()) ? cs.back() : 0;
}

std::size_t count_letters(const std::vector<char32_t>& cs) {
  return static_cast<std::size_t>(std::count_if(cs.begin(), cs.end(), is_letter));
}

bool is_long_prose(std::string_view t) {
  const auto cs = text::chars_of(t);
  std::size_t non_ws = 0;
  for (char32_t c : cs) non_ws += !text::is_space(c);
  return non_ws >= 28 && text::word_count(t) >= 5 && count_letters(cs) * 5 >= non_ws * 3;
}

bool is_label(std::string_view t) {
  if (text::word_count(t) != 1) return false;
  const auto cs = text::chars_of(t);
  return count_letters(cs) * 2 >= cs.size();
}

bool is_open_cell(std::string_view t) {
  auto cs = text::chars_of(t);
  while (!cs.empty() && (cs.back() == U'"' || cs.back() == U'\'' || cs.back() == U')' || cs.back() == U']' ||
                         cs.back() == U'\u201D'))
    cs.pop_back();
  if (cs.empty()) return false;
  const char32_t last = cs.back();
  return last != U'!' && last != U'.' && last != U':' && last != U';' && last != U'?';
}

bool starts_lower(std::string_view t) {
  const char32_t c = first_letter(t);
  return c != 0 && letter_is_lower(c);
}

std::string_view cell_at(const std::vector<std::string>& row, std::size_t c) {
  return c < row.size() ? text::trim(row[c]) : std::string_view{};
}

std::string_view first_word(std::string_view t) {
  const auto w = text::words(t);
  return w.empty() ? std::string_view{} : w.front();
}

bool is_section_number(std::string_view word, std::size_t max_groups = 4) {
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  if (word.empty()) return false;
  std::size_t groups = 0, i = 0;
  while (i <= word.size()) {
    std::size_t d = 0;
    while (i + d < word.size() && word[i + d] >= '0' && word[i + d] <= '9') ++d;
    if (d < 1 || d > 3) return false;
    ++groups;
    i += d;
    if (i == word.size()) break;
    if (word[i] != '.') return false;
    ++i;
  }
  return groups >= 1 && groups <= max_groups;
}

}  // namespace

bool is_ordinal_marker(std::string_view t) {
  t = text::trim(t);
  if (t.size() > 4 || t.size() < 2 || (t.back() != '.' && t.back() != ')')) return false;
  return text::all_ascii_digits(t.substr(0, t.size() - 1));
}

bool row_has_section_number(const std::vector<std::string>& row) {
  for (const auto& cell : row) {
    const auto t = text::trim(cell);
    const auto w = first_word(t);
    if (w.empty() || !is_section_number(w)) continue;
    const auto rest = text::trim(t.substr(static_cast<std::size_t>(w.data() + w.size() - t.data())));
    if (text::word_count(rest) < 3) continue;
    const char32_t c = first_letter(rest);
    if (c != 0 && letter_is_upper(c)) return true;
  }
  return false;
}

bool is_parallel_prose_table(const Table& table) {
  const std::size_t C = table.columns.size();
  if (table.is_toc || C < 2 || C > 6 || table.rows.size() < 3) return false;
  const auto& cells = table.cells;
  const std::size_t R = cells.size();
  std::size_t N = 0, LP = 0, PR = 0, CR = 0, L = 0, F = 0, CC = 0;
  bool S = false;
  std::set<std::string> distinct;
  for (const auto& row : cells) {
    std::size_t filled = 0, prose = 0;
    for (const auto& cell : row) {
      const auto t = text::trim(cell);
      if (t.empty()) continue;
      ++filled;
      distinct.insert(text::ascii_lower(t));
      prose += is_long_prose(t);
      L += is_label(t);
    }
    N += filled;
    LP += prose;
    PR += prose >= 2;
    CR += filled >= 1;
    S = S || row_has_section_number(row);
  }
  const std::size_t D = distinct.size();
  for (std::size_t c = 0; c < C; ++c) {
    // A column that repeats a value below its first row holds values
    // (units, states, names), not the pieces of a sentence.
    std::set<std::string_view> seen;
    bool values = false;
    for (std::size_t r = 1; r < cells.size() && !values; ++r) {
      const auto t = cell_at(cells[r], c);
      if (!t.empty()) values = !seen.insert(t).second;
    }
    if (values) continue;
    std::string_view upper;
    std::size_t here = 0;
    for (const auto& row : cells) {
      const auto t = cell_at(row, c);
      if (t.empty()) continue;
      if (!upper.empty() && is_open_cell(upper) && starts_lower(t)) ++here;
      upper = t;
    }
    F += here;
    CC += here > 0;
  }
  bool H = false;
  for (const auto& row : cells) {
    std::size_t filled = 0;
    bool short_cells = true;
    for (const auto& cell : row) {
      const auto t = text::trim(cell);
      if (t.empty()) continue;
      ++filled;
      short_cells = short_cells && text::word_count(t) <= 4 && text::char_count(t) <= 28;
    }
    if (filled == 0) continue;
    H = filled >= 2 && short_cells;
    break;
  }
  const bool H2 = H && F <= R;
  const bool full = N >= R * C;

  std::size_t O = 0, K = 0, K2 = 0;
  for (const auto& row : cells) {
    if (row.empty() || text::trim(row[0]).empty()) continue;
    const auto t = text::trim(row[0]);
    ++O;
    K += is_ordinal_marker(t) || is_ordinal_marker(first_word(t));
    K2 += is_ordinal_marker(t);
  }

  bool A = false;
  if (!H2 && C >= 4 && N >= 8) {
    bool ok = true;
    if (full) ok = 4 * D >= 3 * N && F > 2 * R;
    ok = ok && 4 * L >= 3 * N && F >= 4;
    A = ok && CC >= 2;
  }
  const bool G = H2 && (O <= 3 || 10 * K < 7 * O);
  const bool B = C == 2 && !G && R >= 4 && O > 3 && 10 * K2 >= 7 * O;
  if (!(N < 5 || H2)) {
    bool ok = !full && LP >= 4 && 5 * LP >= 3 * N;
    if (PR >= 2 && 2 * PR >= CR) {
      ok = ok && F >= 3;
    } else {
      ok = ok && PR > 0 && S && F >= 3;
    }
    if (ok && CC >= 2) A = true;
  }
  const bool E = R < 5 && !H2 && !full && LP >= 4 && F >= 2 && CC >= 2;
  const std::size_t T = R >= 8 ? R : 7;
  const bool M = !H2 && !full && LP >= 4 && 10 * LP >= N && F > T && CC >= 3;
  bool Q = false;
  if (C == 2 && !G && R >= 4) {
    std::size_t P = 0;
    std::vector<std::uint64_t> numbers;
    for (const auto& row : cells) {
      if (row.empty()) continue;
      const auto t = text::trim(row[0]);
      if (t.empty()) continue;
      ++P;
      const auto w = text::trim(first_word(t));
      if (w.size() < 2 || w.size() > 4 || (w.back() != '.' && w.back() != ')')) continue;
      const auto digits = w.substr(0, w.size() - 1);
      if (!text::all_ascii_digits(digits) || text::word_count(t) < 2) continue;
      numbers.push_back(std::stoull(std::string(digits)));
    }
    Q = P >= 4 && 10 * numbers.size() >= 7 * P && std::is_sorted(numbers.begin(), numbers.end());
  }
  return A || B || E || M || Q;
}

// A few justified lines whose word gaps happen to line up: every cell a
// word or two without figures, most of them words (not single letters)
// starting in lower case, and a sentence
// that ends inside a row or a row of six and more such pieces. Rows of a
// table start their cells with capitals or figures.
bool is_split_prose_lines(const Table& table) {
  const std::size_t C = table.columns.size();
  const auto& cells = table.cells;
  if (table.is_toc || C < 4 || cells.empty() || cells.size() > 4) return false;
  std::size_t filled = 0, lower = 0, words = 0;
  bool sentence_inside = false;
  for (const auto& row : cells) {
    std::size_t last = 0;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!text::trim(row[c]).empty()) last = c;
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      const auto t = text::trim(row[c]);
      if (t.empty()) continue;
      if (text::word_count(t) > 3 ||
          std::any_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
      ++filled;
      lower += starts_lower(t);
      words += text::char_count(t) >= 3;
      const char end = t.back();
      sentence_inside |= c < last && (end == '.' || end == ',' || end == ';' || end == ':');
    }
  }
  return filled >= 2 * C && 10 * lower >= 6 * filled && 10 * words >= 6 * filled &&
         (sentence_inside || C >= 6);
}

// Columns of running text side by side: in every column most cells are
// lines of words, and most of those run on into the cell below (no sentence
// ends there). Lines of five words or more say so alone; shorter ones (a
// wide face in a narrow column) when the line below mostly goes on in lower
// case, as a sentence runs on and a table's cells do not.
bool is_prose_columns(const Table& table) {
  constexpr std::size_t kLongLineWords = 5, kShortLineWords = 3;
  const auto& cells = table.cells;
  const std::size_t C = table.columns.size();
  if (table.is_toc || C < 2 || cells.size() < 6) return false;
  std::size_t prose = 0;  // columns of running text; a column of a cell or two is neither
  std::size_t most_lines = 0, least_other = 0;  // cells of the fullest text column, of the fullest other
  for (std::size_t c = 0; c < C; ++c) {
    std::size_t filled = 0, lines = 0, open = 0, short_lines = 0, short_open = 0, pairs = 0, run_on = 0;
    std::string_view before;  // the cell above, when it was a line
    for (const auto& row : cells) {
      const auto t = cell_at(row, c);
      if (t.empty()) {
        before = {};
        continue;
      }
      ++filled;
      if (!before.empty()) {
        ++pairs;
        run_on += starts_lower(t);
      }
      before = {};
      const auto cs = text::chars_of(t);
      const std::size_t words = text::word_count(t);
      if (words < kShortLineWords || 3 * count_letters(cs) < 2 * cs.size()) continue;
      const char end = t.back();
      const bool goes_on = end != '.' && end != '!' && end != '?' && end != ':';
      ++short_lines;
      short_open += goes_on;
      if (goes_on) before = t;
      if (words < kLongLineWords) continue;
      ++lines;
      open += goes_on;
    }
    if (filled < 3) continue;
    const bool long_lines = 10 * lines >= 7 * filled && 2 * open >= lines;
    const bool running =
        10 * short_lines >= 7 * filled && 2 * short_open >= short_lines && pairs >= 3 && 2 * run_on >= pairs;
    if (long_lines || running) {
      ++prose;
      most_lines = std::max(most_lines, filled);
    } else {
      least_other = std::max(least_other, filled);
    }
  }
  // Lines set beside a drop cap, or words a justified line spreads apart,
  // make a column of a few cells between the columns of text: a column
  // that holds a third of a text column's lines or fewer.
  return prose >= 2 && 3 * least_other <= most_lines;
}

// A first row of sentences (two cells or more, each of five words or more,
// and no short cell beside them) over rows of short cells. A term beside its
// description is a table's first row.
bool prose_over_table(const Table& table) {
  const auto& cells = table.cells;
  if (cells.size() < 3 || table.rows.size() != cells.size() || table.is_toc) return false;
  const auto long_cell = [](const std::vector<std::string>& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const std::string& c) { return is_long_prose(text::trim(c)); });
  };
  std::size_t sentences = 0;
  for (const auto& c : cells.front()) {
    const auto t = text::trim(c);
    if (t.empty()) continue;
    if (!is_long_prose(t)) return false;
    ++sentences;
  }
  return sentences >= 2 && std::none_of(cells.begin() + 1, cells.end(), long_cell);
}

// ---------------------------------------------------------------------------
// Running text

std::size_t RunningTextKeyHash::operator()(const RunningTextKey& k) const noexcept {
  std::size_t h = std::hash<std::string>{}(k.text);
  h ^= std::hash<std::int64_t>{}((static_cast<std::int64_t>(k.x2) << 32) ^ static_cast<std::uint32_t>(k.y2)) +
       0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

RunningTextKey running_text_key(const TextItem& item) {
  return {std::string(text::trim(item.text)), text::round_key(2.0f * item.x), text::round_key(2.0f * item.y)};
}

RunningTextKeys running_text_keys(const std::vector<TextItem>& texts) {
  std::map<std::uint32_t, std::pair<float, float>> extent;  // lowest, highest y
  for (const auto& it : texts) {
    if (text::trim(it.text).empty() || std::isnan(it.y)) continue;
    auto [e, fresh] = extent.try_emplace(it.page, it.y, it.y);
    if (!fresh) {
      e->second.first = std::min(e->second.first, it.y);
      e->second.second = std::max(e->second.second, it.y);
    }
  }
  std::unordered_map<RunningTextKey, std::set<std::uint32_t>, RunningTextKeyHash> pages;
  for (const auto& it : texts) {
    if (text::trim(it.text).empty()) continue;
    const auto e = extent.find(it.page);
    if (e == extent.end()) continue;
    const auto [lo, hi] = e->second;
    const float range = hi - lo;
    if (!(range > 0)) continue;
    const float band = 0.2f * range;
    if (lo + band < it.y && it.y < hi - band) continue;
    pages[running_text_key(it)].insert(it.page);
  }
  RunningTextKeys out;
  for (auto& [k, p] : pages) {
    if (p.size() >= 3) out.insert(k);
  }
  return out;
}

bool is_repeated_furniture_table(const std::vector<TextItem>& items, const std::vector<std::size_t>& indices,
                                 const RunningTextKeys& keys) {
  if (keys.empty() || indices.empty()) return false;
  std::size_t counted = 0, hits = 0;
  for (auto i : indices) {
    if (i >= items.size() || text::trim(items[i].text).empty()) continue;
    ++counted;
    hits += keys.contains(running_text_key(items[i]));
  }
  return counted > 0 && static_cast<float>(hits) >= 0.8f * static_cast<float>(counted);
}

// ---------------------------------------------------------------------------
// Grid tables from hints

namespace {

float piece_key(const TextItem& it) {
  float r = std::fmod(text::item_rotation(it), 360.0f);
  if (r < 0) r += 360.0f;
  const float base = (r >= 135.0f && r <= 225.0f) ? it.y + it.height : it.y;
  return base - it.script_offset;
}

}  // namespace

std::optional<HintGrid> build_hint_grid_table(const std::vector<TextItem>& band_items,
                                              const TableHint& hint) {
  HintGrid out;
  std::vector<const TextItem*> region;
  for (std::size_t i = 0; i < band_items.size(); ++i) {
    const auto& it = band_items[i];
    if (hint.bottom - 15 <= it.y && it.y <= hint.top + 15 && hint.left - 15 <= it.x &&
        it.x <= hint.right + 15) {
      region.push_back(&it);
      out.region.push_back(i);
    }
  }
  if (region.empty()) return std::nullopt;

  std::vector<float> lefts;
  for (const auto& r : hint.rects) lefts.push_back(r[0]);
  std::stable_sort(lefts.begin(), lefts.end(), text::total_lt);
  std::vector<float> kept;
  for (float v : lefts) {
    if (kept.empty() || v - kept.back() > 2.0f) kept.push_back(v);
  }
  if (kept.size() < 5) return std::nullopt;
  std::vector<float> gaps;
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) gaps.push_back(kept[i + 1] - kept[i]);
  std::sort(gaps.begin(), gaps.end(), text::total_lt);
  const float median = gaps[gaps.size() / 2];
  const float threshold = 1.5f * median;
  std::vector<float> bounds{kept.front()};
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const float u = kept[i - 1], v = kept[i];
    if (v - u > threshold) {
      const double k = std::round(static_cast<double>(v - u) / median);
      // The cap keeps a far outlier from filling in thousands of columns.
      if (!(k < static_cast<double>(kMaxHintColumns))) return std::nullopt;
      const auto n = static_cast<std::size_t>(k);
      for (std::size_t j = 1; j < n; ++j)
        bounds.push_back(u + static_cast<float>(j) * (v - u) / static_cast<float>(n));
    }
    bounds.push_back(v);
    if (bounds.size() > kMaxHintColumns) return std::nullopt;
  }

  struct Piece {
    TextItem item;
    std::size_t source;
  };
  std::vector<Piece> pieces;
  const auto largest_at_most = [&](float x) -> std::optional<std::size_t> {
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), x);
    if (it == bounds.begin()) return std::nullopt;
    return static_cast<std::size_t>(it - bounds.begin() - 1);
  };
  for (std::size_t s = 0; s < region.size(); ++s) {
    const TextItem& it = *region[s];
    const auto ws = text::words(it.text);
    std::size_t r = 0;
    while (r < ws.size() && text::all_ascii_digits(ws[r])) ++r;
    if (ws.size() < 2 || r == 0) {
      pieces.push_back({it, s});
      continue;
    }
    const float ww = it.width / static_cast<float>(ws.size());
    const std::size_t c0 = largest_at_most(it.x + 2.0f).value_or(0);
    float last_x = it.x;
    for (std::size_t i = 0; i < r; ++i) {
      Piece p{it, s};
      p.item.text = std::string(ws[i]);
      p.item.width = ww;
      if (c0 + i < bounds.size()) {
        p.item.x = bounds[c0 + i];
      } else {
        const float x = it.x + static_cast<float>(i) * ww + ww / 2;
        const auto b = largest_at_most(x + 2.0f);
        p.item.x = b ? bounds[*b] : x;
      }
      last_x = p.item.x;
      pieces.push_back(std::move(p));
    }
    if (ws.size() > r) {
      Piece p{it, s};
      std::string rest;
      for (std::size_t i = r; i < ws.size(); ++i) {
        if (!rest.empty()) rest += ' ';
        rest += ws[i];
      }
      p.item.text = std::move(rest);
      p.item.width = ww * static_cast<float>(ws.size() - r);
      p.item.x = last_x;
      pieces.push_back(std::move(p));
    }
  }

  std::vector<float> keys;
  for (const auto& p : pieces) keys.push_back(piece_key(p.item));
  std::stable_sort(keys.begin(), keys.end(), text::total_gt);
  std::vector<float> rows;
  for (float k : keys) {
    if (rows.empty() || std::fabs(rows.back() - k) > 5.0f) rows.push_back(k);
  }
  const float limit =
      bounds.back() + 1.5f * (bounds.back() - bounds.front()) / static_cast<float>(bounds.size() - 1);
  std::vector<std::vector<std::vector<const TextItem*>>> placed(
      rows.size(), std::vector<std::vector<const TextItem*>>(bounds.size()));
  std::vector<std::size_t> used;
  for (const auto& p : pieces) {
    if (p.item.x > limit) continue;
    const float key = piece_key(p.item);
    std::optional<std::size_t> row;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (std::fabs(rows[r] - key) <= 5.0f) {
        row = r;
        break;
      }
    }
    if (!row) continue;
    std::optional<std::size_t> col;
    for (std::size_t c = bounds.size(); c-- > 0;) {
      if (p.item.x >= bounds[c] - 4.0f) {
        col = c;
        break;
      }
    }
    if (!col) continue;
    placed[*row][*col].push_back(&p.item);
    used.push_back(p.source);
  }
  tables::CellRows cells(rows.size(), std::vector<std::string>(bounds.size()));
  bool wide_row = false;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::size_t filled = 0;
    for (std::size_t c = 0; c < bounds.size(); ++c) {
      auto& cell = cells[r][c];
      cell = tables::join_cell_text(placed[r][c]);
      if (const auto cut = cell.find("~~~"); cut != std::string::npos) {
        cell.erase(cut);
        cell = std::string(text::trim_end(cell));
      }
      filled += !text::trim(cell).empty();
    }
    wide_row = wide_row || filled >= 5;
  }
  if (!wide_row) return std::nullopt;
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  out.table = tables::make_table(std::move(bounds), std::move(rows), std::move(cells), std::move(used));
  return out;
}

TableHint table_hint_of(const tables::HintRegion& region) {
  TableHint h;
  h.rects.reserve(region.rects.size());
  for (const auto& r : region.rects) {
    const float x0 = std::min(r.x, r.x + r.width), y0 = std::min(r.y, r.y + r.height);
    h.rects.push_back({x0, y0, x0 + std::fabs(r.width), y0 + std::fabs(r.height)});
  }
  h.top = region.max_y;
  h.bottom = region.min_y;
  h.left = region.min_x;
  h.right = region.max_x;
  return h;
}

// ---------------------------------------------------------------------------
// The page's tables

namespace {

using ItemOf = std::function<const TextItem*(std::size_t)>;

// The links over the table's items (`item_of` reads an index of its list),
// each in the cell that holds its text: the nearest to where the item stands
// among the cells whose text has it.
std::vector<tables::CellLink> cell_links(const Table& table, const ItemOf& item_of) {
  std::vector<tables::CellLink> links;
  const auto& cells = table.cells;
  for (const auto i : table.item_indices) {
    const TextItem* it = item_of(i);
    if (!it || it->link_target.empty()) continue;
    const auto t = text::trim(it->text);
    if (t.empty()) continue;
    std::optional<std::size_t> row, col;
    if (table.rows.size() == cells.size()) {
      float best = std::numeric_limits<float>::max();
      for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (std::fabs(table.rows[r] - it->y) < best) best = std::fabs(table.rows[r] - it->y), row = r;
      }
    }
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      if (table.columns[c] <= it->x + 2.0f) col = c;
    }
    std::optional<std::size_t> found_row, found_col;
    std::size_t best = std::numeric_limits<std::size_t>::max();
    for (std::size_t r = 0; r < cells.size(); ++r) {
      for (std::size_t c = 0; c < cells[r].size(); ++c) {
        if (cells[r][c].find(t) == std::string::npos) continue;
        const std::size_t dr = row ? (r > *row ? r - *row : *row - r) : 0;
        const std::size_t score = (col && c != *col ? 1'000'000 : 0) + dr;
        if (score < best) best = score, found_row = r, found_col = c;
      }
    }
    if (found_row) links.push_back({*found_row, *found_col, std::string(t), it->link_target});
  }
  return links;
}

// A table that writes nothing is not taken: its items stay text.
bool push_page_table(TableCollection& out, std::uint32_t page, const Table& found, const ItemOf& item_of) {
  Table linked;
  const bool has_links =
      std::any_of(found.item_indices.begin(), found.item_indices.end(), [&](std::size_t i) {
        const TextItem* it = item_of(i);
        return it && !it->link_target.empty();
      });
  if (has_links) {
    linked = found;
    linked.links = cell_links(found, item_of);
  }
  const Table& table = has_links ? linked : found;
  auto markdown = tables::format_table_markdown(table);
  if (text::trim(markdown).empty()) return false;
  if (!table.rows.empty() && !table.cells.empty()) {
    const auto known = out.top.find(page);
    if (known == out.top.end() || table.rows[0] > known->second.y)
      out.top[page] = {table.rows[0], table.columns, table.cells[0]};
    const auto low = out.bottom.find(page);
    if (low == out.bottom.end() || table.rows.back() < low->second.y)
      out.bottom[page] = {table.rows.back(), table.columns, table.cells[0]};
  }
  std::optional<float> right;
  for (const auto i : table.item_indices) {
    const TextItem* it = item_of(i);
    if (it && std::isfinite(it->x) && std::isfinite(it->width))
      right = std::max(right.value_or(it->x), it->x + std::max(it->width, 0.0f));
  }
  out.tables[page].push_back({std::move(markdown), table.rows.empty() ? 0.0f : table.rows[0],
                              table.columns.empty() ? 0.0f : table.columns[0], std::nullopt,
                              table.rows.empty() ? std::nullopt : std::optional<float>(table.rows.back()),
                              table.columns, right});
  return true;
}

struct ItemRow {
  std::vector<std::size_t> members;  // positions, left to right
  float y = 0, size = 0;
};

// The positions grouped into rows by baseline, from the top down.
std::vector<ItemRow> item_rows(const std::vector<TextItem>& items,
                               const std::vector<std::size_t>& positions) {
  std::vector<std::size_t> order = positions;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (items[a].y != items[b].y) return text::total_gt(items[a].y, items[b].y);
    return text::total_lt(items[a].x, items[b].x);
  });
  std::vector<ItemRow> rows;
  for (std::size_t p : order) {
    const TextItem& it = items[p];
    if (rows.empty() || !(std::fabs(rows.back().y - it.y) <= 0.3f * std::max(rows.back().size, 1.0f)))
      rows.push_back({{}, it.y, it.font_size});
    rows.back().members.push_back(p);
    rows.back().size = std::max(rows.back().size, it.font_size);
  }
  return rows;
}

std::vector<TextItem> row_items(const std::vector<TextItem>& items, const ItemRow& r) {
  std::vector<TextItem> line;
  line.reserve(r.members.size());
  for (std::size_t p : r.members) line.push_back(items[p]);
  return line;
}

// Code is never a table: a text-aligned table whose rows are mostly
// monospace lines in a run (two or more, each close under the one before)
// is printed code, its columns made by aligned trailing comments; its items
// stay text, and text between two code blocks stays between them.
bool is_code_table(const std::vector<TextItem>& items, const std::vector<std::size_t>& members) {
  std::vector<std::size_t> positions;
  for (std::size_t i : members) {
    if (i < items.size()) positions.push_back(i);
  }
  const std::vector<ItemRow> rows = item_rows(items, positions);
  std::size_t code = 0, run = 0;  // run: code lines in a row so far
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool c = is_code_line(row_items(items, rows[i]));
    const bool close = i > 0 && rows[i - 1].y - rows[i].y <= 3.0f * rows[i - 1].size;
    run = c ? (run > 0 && close ? run + 1 : 1) : 0;
    if (run == 2) code += 2;
    if (run > 2) ++code;
  }
  return code >= 2 && 2 * code >= rows.size();
}

// A list is never a table: its markers (a bullet, or an item number beside
// one column of text) line up in a column of their own, and the text after a
// marker breaks where an inline code span or a wide space sets a gap. A
// table whose first column with text holds a marker in every filled cell
// is such a list; a table's own header or label cell breaks the run.
bool is_list_table(const Table& table) {
  std::size_t filled_columns = 0, first = SIZE_MAX;
  for (std::size_t c = 0; !table.cells.empty() && c < table.cells.front().size(); ++c) {
    const bool any = std::any_of(table.cells.begin(), table.cells.end(), [&](const auto& row) {
      return c < row.size() && !text::trim(row[c]).empty();
    });
    if (!any) continue;
    ++filled_columns;
    first = std::min(first, c);
  }
  if (first == SIZE_MAX) return false;
  std::size_t bullets = 0, numbers = 0, filled = 0;
  for (const auto& row : table.cells) {
    const std::string_view t = first < row.size() ? text::trim(row[first]) : std::string_view();
    if (t.empty()) continue;
    ++filled;
    bullets += starts_with_bullet(std::string(t) + " ");
    numbers += is_ordinal_marker(t);
  }
  if (filled < 2) return false;
  return bullets == filled || (numbers == filled && filled_columns == 2);
}

// A bullet alone: a dot, a circle or a square, not a dash (a table's empty value).
bool is_bullet_glyph(std::string_view t) {
  static constexpr std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA", "\u25CF",
                                                  "\u25A0", "\u00B7", "\u2023", "\u2043"};
  return std::find(std::begin(kBullets), std::end(kBullets), t) != std::end(kBullets);
}

// A right-to-left list's marker at the end of a row: a bullet alone, an
// item's number ("36."), or a bullet after the item's left-to-right text
// ("21) \u2022") where no gap parts them.
bool is_right_marker(std::string_view t) {
  if (is_bullet_glyph(t) || is_ordinal_marker(t)) return true;
  const auto space = t.rfind(' ');
  return space != std::string_view::npos && is_bullet_glyph(t.substr(space + 1));
}

// A list in a list: the first column holds only the outer items' bullets,
// alone, and the next the inner items' dashes (one row other text: the
// outer item whose text follows its bullet; two inner items are enough). A
// table's column of dashes for empty values has its row labels, not
// bullets, before it.
bool is_nested_list(const std::vector<std::vector<std::string>>& cells,
                    const std::vector<std::size_t>& filled) {
  if (filled.size() < 3) return false;
  for (const auto& row : cells) {
    const auto t = cell_at(row, filled[0]);
    if (!t.empty() && !is_bullet_glyph(t)) return false;
  }
  std::size_t dashes = 0, other = 0;
  for (const auto& row : cells) {
    const auto t = cell_at(row, filled[1]);
    if (t.empty()) continue;
    const bool dash = t == "\u2013" || t == "-" || t == "\u2014" || is_bullet_glyph(t);
    (dash ? dashes : other) += 1;
  }
  return dashes >= 2 && other <= 1;
}

// A list set in two columns whose markers stand apart on the side the
// reading starts from: the first column with text for left-to-right text,
// the last for a right-to-left list (markers at the end of their cells). One
// row without a marker is allowed when three or more carry one: the last
// line of a code block or paragraph above taken for a first row.
bool is_marker_column_list(const Table& table) {
  if (is_list_table(table)) return true;
  const auto& cells = table.cells;
  if (cells.size() < 3 || cells.front().empty()) return false;
  std::vector<std::size_t> filled_columns;
  for (std::size_t c = 0; c < cells.front().size(); ++c) {
    if (std::any_of(cells.begin(), cells.end(), [&](const auto& row) { return !cell_at(row, c).empty(); }))
      filled_columns.push_back(c);
  }
  if (filled_columns.size() < 2) return false;
  const auto marker_run = [&](std::size_t c, bool right) {
    std::size_t markers = 0, other = 0;
    for (const auto& row : cells) {
      const auto t = cell_at(row, c);
      if (t.empty()) continue;
      const bool marker =
          right ? is_right_marker(t) : starts_with_bullet(std::string(t) + " ") || is_ordinal_marker(t);
      (marker ? markers : other) += 1;
    }
    // Four rows, one of them other text; at the end of the rows, where a
    // table's last column seldom holds bullets, three rows of markers alone.
    return markers >= 3 && (cells.size() >= 4 ? other <= 1 : right && other == 0);
  };
  if (marker_run(filled_columns.front(), false) || marker_run(filled_columns.back(), true)) return true;
  return is_nested_list(cells, filled_columns);
}

// A heading's number has a group for each of its levels, six at most.
constexpr std::size_t kHeadingLevels = 6;

// Numbered headings, each over its bullet list, with the numbers and the
// bullets at one tab stop: the first column with text holds only section
// numbers ("2.1.3") and list markers, both of them. A table's column of
// clause numbers has no bullets between its rows.
bool is_numbered_heading_list(const Table& table) {
  const auto& cells = table.cells;
  if (cells.empty() || cells.front().empty()) return false;
  std::size_t first = SIZE_MAX;
  for (std::size_t c = 0; c < cells.front().size() && first == SIZE_MAX; ++c) {
    if (std::any_of(cells.begin(), cells.end(), [&](const auto& row) { return !cell_at(row, c).empty(); }))
      first = c;
  }
  if (first == SIZE_MAX) return false;
  std::size_t numbers = 0, markers = 0;
  for (const auto& row : cells) {
    const auto t = cell_at(row, first);
    if (t.empty()) continue;
    if (is_bullet_glyph(t) || is_ordinal_marker(t)) {
      ++markers;
    } else if (is_section_number(t, kHeadingLevels) && t.find('.') != std::string_view::npos &&
               t.find('.') + 1 < t.size()) {
      ++numbers;
    } else {
      return false;
    }
  }
  // One row of a number and a title alone: a numbered heading.
  return numbers >= 1 && (markers >= 1 || (cells.size() == 1 && table.columns.size() == 2));
}

// A numbered list in a numbered list: each row an outer item (its number
// in the first column, its text in the next) or an inner one (its number
// in the second column, its text in the third). A table's rows fill the
// same columns, not a step to the right and back.
bool is_nested_numbered_list(const Table& table) {
  const auto& cells = table.cells;
  if (cells.size() < 3 || cells.front().size() < 3) return false;
  std::vector<std::size_t> filled;
  for (std::size_t c = 0; c < cells.front().size(); ++c) {
    if (std::any_of(cells.begin(), cells.end(), [&](const auto& row) { return !cell_at(row, c).empty(); }))
      filled.push_back(c);
  }
  if (filled.size() != 3) return false;
  std::size_t outer = 0, inner = 0;
  for (const auto& row : cells) {
    const auto a = cell_at(row, filled[0]), b = cell_at(row, filled[1]), c = cell_at(row, filled[2]);
    if (is_ordinal_marker(a) && !b.empty() && !is_ordinal_marker(b) && c.empty()) {
      ++outer;
    } else if (a.empty() && is_ordinal_marker(b) && !c.empty()) {
      ++inner;
    } else {
      return false;
    }
  }
  return outer >= 1 && inner >= 2;
}

// Cells that go on with the sentence of the cell before them in their row:
// the one before ends without a stop and the next starts with the
// punctuation that follows a word (the one before ending in a lower-case
// letter), or in lower case and without figures after a line of four words
// or more. A table's cells are each complete; a paragraph's line cut
// at its word gaps runs on across them.
std::size_t rows_continuing_sentences(const Table& table) {
  std::size_t rows = 0;
  for (const auto& row : table.cells) {
    std::string_view before;
    bool continued = false;
    for (const auto& cell : row) {
      const auto t = text::trim(cell);
      if (t.empty()) continue;
      // A cell closed by a bracket or a quote is a note of its own.
      if (!before.empty() && is_open_cell(before) && (last_letter(before) != 0 || before.back() == ',')) {
        // A figure's point (".031") and a label's colon open cells of tables.
        const char lead = t.front();
        const bool figure = t.size() > 1 && t[1] >= '0' && t[1] <= '9';
        const bool punct = (lead == ',' || lead == ';' || lead == '.' || lead == ')') && !figure &&
                           letter_is_lower(last_letter(before));
        const bool words = !std::any_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        continued = continued || punct || (starts_lower(t) && words && text::word_count(before) >= 4);
      }
      before = t;
    }
    rows += continued;
  }
  return rows;
}

std::size_t rows_with_cells(const Table& table, std::size_t at_least) {
  return static_cast<std::size_t>(std::count_if(table.cells.begin(), table.cells.end(), [&](const auto& row) {
    return static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& c) {
             return !text::trim(c).empty();
           })) >= at_least;
  }));
}

// One line repeated down the rows: links that read the same ("Reference /
// Input / Output"), each to its own target, set one under the other. A
// table's rows differ in one cell at least; half of them alike in every
// cell, three or more, is a repeated line.
bool repeats_one_line(const Table& table) {
  std::map<std::string, std::size_t> seen;
  std::size_t filled = 0, most = 0;
  for (const auto& row : table.cells) {
    std::string key;
    std::size_t cells = 0;
    for (const auto& c : row) {
      const auto t = text::trim(c);
      cells += !t.empty();
      key += t;
      key += '\x1f';
    }
    if (cells == 0) continue;
    ++filled;
    if (cells >= 2) most = std::max(most, ++seen[key]);
  }
  return most >= 3 && 2 * most >= filled;
}

// Lines whose words cross the gap between two columns: the whitespace
// channels of a table run its whole height, but for spanning headers. Only
// pieces of prose count (see is_wordy). An item's ink is read without its leading and
// trailing spaces, and it crosses only with three ems or more on each side
// of a column's start: a figure set flush right overhangs its column's
// start by a digit or two, a line of prose runs on far into the next.
bool in_one_cell(const Table& table, std::string_view piece) {
  return std::any_of(table.cells.begin(), table.cells.end(), [&](const auto& row) {
    return std::any_of(row.begin(), row.end(),
                       [&](const std::string& c) { return c.find(piece) != std::string::npos; });
  });
}

// Three words or more, most of the characters letters: a piece of a line
// of prose, not a run of figures a detector left in one cell.
bool is_wordy(std::string_view t) {
  const auto cs = text::chars_of(t);
  std::size_t non_ws = 0;
  for (char32_t c : cs) non_ws += !text::is_space(c);
  return text::word_count(t) >= 3 && count_letters(cs) * 5 >= non_ws * 3;
}

// A table read from shapes places its columns at their middles: there a
// line crosses when its ink covers two columns' middles.
std::size_t rows_crossing_channels(const Table& table, const std::vector<TextItem>& items, bool middles) {
  if (table.columns.size() < 2) return 0;
  std::set<std::int32_t> rows;
  for (const auto& it : items) {
    const auto t = text::trim(it.text);
    if (t.empty() || !(it.width > 0) || !is_wordy(t)) continue;
    const auto all = text::char_count(it.text);
    const float per_char = it.width / static_cast<float>(std::max<std::size_t>(all, 1));
    const auto lead = text::char_count(
        std::string_view(it.text).substr(0, static_cast<std::size_t>(t.data() - it.text.data())));
    const float left = it.x + per_char * static_cast<float>(lead);
    const float right = left + per_char * static_cast<float>(text::char_count(t));
    const float reach = 3.0f * std::max(it.font_size, 1.0f);
    for (std::size_t c = 1; c < table.columns.size(); ++c) {
      const float edge = table.columns[c];
      const bool crosses =
          middles ? left < table.columns[c - 1] && right > edge : left < edge - reach && right > edge + reach;
      // A line set as one piece that the detector cut at its word gaps
      // into cells lies in no cell whole: its cells are the table's own.
      if (crosses && in_one_cell(table, t)) {
        rows.insert(text::round_key(it.y / std::max(it.font_size, 1.0f)));
        break;
      }
    }
  }
  return rows.size();
}

// The table's lines: its items' baselines, a line a size apart.
std::size_t item_lines(const std::vector<TextItem>& items) {
  std::set<std::int32_t> lines;
  for (const auto& it : items) {
    if (!text::trim(it.text).empty()) lines.insert(text::round_key(it.y / std::max(it.font_size, 1.0f)));
  }
  return lines.size();
}

// Rows holding a line of prose in a cell: a sentence, or a line of one.
std::size_t rows_with_prose(const Table& table) {
  return static_cast<std::size_t>(std::count_if(table.cells.begin(), table.cells.end(), [](const auto& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const std::string& c) { return is_long_prose(text::trim(c)); });
  }));
}

// Rows of a small candidate: a heading over a paragraph or two makes one.
// A long table keeps a title row it drew inside its own rectangles.
constexpr std::size_t kFewRows = 6;

// A row of one cell in a heading's size: larger than the body and than the
// table's own text. A heading over a paragraph, or between two, in a
// shaded box or set apart by its gap, is no row of a table.
// With `numbered`, only a numbered heading counts (on the top row, or
// further down with a dotted number): its number at a tab of its own is no
// column, however long the rows below it.
bool has_heading_row(const Table& table, const std::vector<TextItem>& items, float body, bool numbered) {
  if (items.size() < 2 || !(body > 0)) return false;
  std::vector<float> sizes;
  for (const auto& it : items) sizes.push_back(it.font_size);
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end(),
                   text::total_lt);
  const float median = sizes[sizes.size() / 2];
  std::vector<std::size_t> all(items.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  float top = -std::numeric_limits<float>::infinity();
  for (const auto& it : items) top = std::max(top, it.y);
  for (const auto& r : item_rows(items, all)) {
    const bool large = std::all_of(r.members.begin(), r.members.end(), [&](std::size_t p) {
      return items[p].font_size >= 1.3f * body && items[p].font_size >= 1.15f * median;
    });
    if (!large) continue;
    // A total in a larger face keeps its label and its figure in two columns.
    const auto column_of = [&](std::size_t p) {
      const auto& cs = table.columns;
      return std::upper_bound(cs.begin(), cs.end(), items[p].x + 2.0f) - cs.begin();
    };
    // A numbered heading's number stands at its own tab, its title in the
    // next column: one heading still.
    const auto lead = text::trim(items[r.members.front()].text);
    const bool number =
        is_section_number(first_word(lead)) && (r.members.size() >= 2 || first_word(lead) != lead);
    if (numbered && !number) continue;
    // A plain number further down may be a figure in a larger face; "1.4" is a section's.
    const auto word = first_word(lead);
    const auto dot = word.find('.');
    if (numbered && r.y < top - 1.0f && !(dot != std::string_view::npos && dot + 1 < word.size())) continue;
    auto from = r.members.begin();
    if (r.members.size() >= 2 && number && first_word(lead) == lead) ++from;
    const auto first = column_of(*from);
    if (!std::all_of(from, r.members.end(), [&](std::size_t p) { return column_of(p) == first; })) continue;
    std::string line;
    for (std::size_t p : r.members) line += items[p].text;
    // A version's number ("24 0.7.1 (2017-07-07)") is a title too.
    if ((number || text::has_alpha(line)) && text::word_count(line) <= 12) return true;
  }
  return false;
}

std::vector<std::size_t> index_list(std::size_t n) {
  std::vector<std::size_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = i;
  return out;
}

// Letters (not spaces) of the items, and those set in a monospace face.
std::pair<std::size_t, std::size_t> monospace_letters(const std::vector<TextItem>& items) {
  std::size_t all = 0, mono = 0;
  for (const auto& it : items) {
    std::size_t n = 0;
    for (char32_t c : text::chars_of(it.text)) n += !text::is_space(c);
    all += n;
    if (it.monospace == 1 || is_monospace_font(it.font)) mono += n;
  }
  return {mono, all};
}

// Nearly all the text in a monospace face: commands and listings, each line
// of its own (one-line code blocks, or code beside comments in another
// script's face), whose word gaps make the columns. Cells of a table hold
// code beside prose: a column of options beside their descriptions.
bool in_code_face(const std::vector<TextItem>& items) {
  const auto [mono, all] = monospace_letters(items);
  return all > 0 && 10 * mono >= 9 * all;
}

// Most of the page's text in a proportional face.
bool proportional_page(const std::vector<TextItem>& items) {
  const auto [mono, all] = monospace_letters(items);
  return 2 * mono < all;
}

bool any_code_face(const std::vector<TextItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const TextItem& it) {
    return !text::trim(it.text).empty() && (it.monospace == 1 || is_monospace_font(it.font));
  });
}

// Three code lines in a run, each close under the one before: a code
// block, which no borderless table holds.
bool holds_code_block(const std::vector<TextItem>& items) {
  const std::vector<ItemRow> rows = item_rows(items, index_list(items.size()));
  std::size_t run = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool code = is_code_line(row_items(items, rows[i]));
    const bool close = i > 0 && rows[i - 1].y - rows[i].y <= 3.0f * rows[i - 1].size;
    run = code ? (run > 0 && close ? run + 1 : 1) : 0;
    if (run >= 3) return true;
  }
  return false;
}

// The items with every run in the text's face whose text `takes` and that
// is `glued` to a run in a code face on its line taken into that run's face;
// none when no run moved.
template <class Takes, class Glued>
std::optional<std::vector<TextItem>> with_runs_in_code_face(const std::vector<TextItem>& items, Takes takes,
                                                            Glued glued) {
  const auto mono = [](const TextItem& it) { return it.monospace == 1 || is_monospace_font(it.font); };
  std::optional<std::vector<TextItem>> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    const auto t = text::trim(it.text);
    if (t.empty() || mono(it) || !(it.width > 0) || !(it.font_size > 0) || !takes(t)) continue;
    const auto code = std::find_if(items.begin(), items.end(),
                                   [&](const TextItem& o) { return mono(o) && o.width > 0 && glued(it, o); });
    if (code == items.end()) continue;
    if (!out) out = items;
    (*out)[i].font = code->font;
    (*out)[i].monospace = code->monospace;
  }
  return out;
}

// The text's face sets some of code's marks: a right-to-left paragraph's
// ";" glued to "let", "{ )(" to "function", a check box before an answer in
// code. The items with every item of marks alone (no letter, no figure)
// that touches a run in a code face on its line, or stands a word space
// from it, taken into that face; none when no mark moved.
std::optional<std::vector<TextItem>> with_glued_marks_in_code_face(const std::vector<TextItem>& items) {
  const auto marks = [](std::string_view t) {
    for (char32_t ch : text::code_points(t)) {
      if (text::is_alpha(ch) || (ch >= '0' && ch <= '9')) return false;
    }
    return true;
  };
  // Touching, or a word space apart: a column gap is wider.
  const auto near = [](const TextItem& it, const TextItem& o) {
    const float dy = 0.15f * it.font_size, gap = 0.4f * it.font_size;
    if (!(std::fabs(o.y - it.y) <= dy)) return false;
    const float after = o.x - (it.x + it.width), before = it.x - (o.x + o.width);
    return (after >= -dy && after <= gap) || (before >= -dy && before <= gap);
  };
  return with_runs_in_code_face(items, marks, near);
}

// Letters a code face lacks (a string or comment in Thai or Chinese) come
// from a fallback face at the code's size, touching the code before them.
// The items with every such run taken into the face of that code; none when
// no run moved. A cell's text stands a padding away from the cell before
// it, and a paragraph's is larger than its code spans.
std::optional<std::vector<TextItem>> with_other_scripts_in_code_face(const std::vector<TextItem>& items) {
  const auto other_script = [](std::string_view t) {
    bool other = false, latin = false;
    for (char32_t ch : text::code_points(t)) {
      if (!text::is_alpha(ch)) continue;
      (ch < 0x80 ? latin : other) = true;
    }
    return other && !latin;
  };
  const auto after_code = [](const TextItem& it, const TextItem& o) {
    const float dy = 0.15f * it.font_size, before = it.x - (o.x + o.width);
    return std::fabs(o.y - it.y) <= dy && std::fabs(o.font_size - it.font_size) <= 0.03f * it.font_size &&
           before >= -dy && before <= dy;
  };
  return with_runs_in_code_face(items, other_script, after_code);
}

// The column a run starts in, counted from the table's first edge.
std::ptrdiff_t column_at(const Table& table, const TextItem& it) {
  return std::upper_bound(table.columns.begin(), table.columns.end(), it.x + 2.0f) - table.columns.begin();
}

// Lines cut out of one piece of marked content: a tagged print marks each
// cell of a table on its own, so a mark that sets text in two columns of
// one line, and on no other line, is one run (a command, a comment, a list
// item's code) cut at its word gaps. A mark over many lines is a producer's
// coarse marking (a whole block or page), no evidence. Returns those lines
// and the lines that set text in two columns or more, among lines whose
// items are all marked.
std::pair<std::size_t, std::size_t> lines_cut_from_one_mark(const Table& table,
                                                            const std::vector<TextItem>& items) {
  const auto column_of = [&](const TextItem& it) { return column_at(table, it); };
  const auto rows = item_rows(items, index_list(items.size()));
  std::map<std::int64_t, std::set<std::size_t>> lines_of_mark;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t p : rows[r].members) {
      if (items[p].mcid) lines_of_mark[*items[p].mcid].insert(r);
    }
  }
  std::size_t cut = 0, spread = 0;
  for (const auto& r : rows) {
    std::map<std::int64_t, std::set<std::ptrdiff_t>> columns_of_mark;
    std::set<std::ptrdiff_t> columns;
    bool marked = true;
    for (std::size_t p : r.members) {
      const auto& it = items[p];
      if (text::trim(it.text).empty()) continue;
      if (!it.mcid) {
        marked = false;
        break;
      }
      columns.insert(column_of(it));
      columns_of_mark[*it.mcid].insert(column_of(it));
    }
    if (!marked || columns.size() < 2) continue;
    ++spread;
    cut += std::any_of(columns_of_mark.begin(), columns_of_mark.end(), [&](const auto& m) {
      return m.second.size() >= 2 && lines_of_mark[m.first].size() == 1;
    });
  }
  return {cut, spread};
}

// Code lines cut at their word spaces: lines whose runs in two columns or
// more are all in a code face, each set one code space from the next (a
// highlighted line prints its words as runs of their own, and one-line
// listings under each other line their words up). A table's columns stand
// further apart than a space, by its cells' padding. Returns such lines
// and the lines that set text in two columns or more.
std::pair<std::size_t, std::size_t> code_lines_cut_at_spaces(const Table& table,
                                                             const std::vector<TextItem>& items) {
  constexpr float kCodeSpace = 0.7f;  // font sizes: a monospace space and a little more
  const auto column_of = [&](const TextItem& it) { return column_at(table, it); };
  const auto mono = [](const TextItem& it) { return it.monospace == 1 || is_monospace_font(it.font); };
  std::size_t cut = 0, spread = 0;
  for (const auto& r : item_rows(items, index_list(items.size()))) {
    std::vector<const TextItem*> runs;
    for (std::size_t p : r.members) {
      if (!text::trim(items[p].text).empty()) runs.push_back(&items[p]);
    }
    std::set<std::ptrdiff_t> columns;
    for (const auto* it : runs) columns.insert(column_of(*it));
    if (columns.size() < 2) continue;
    ++spread;
    bool spaced = true;
    for (std::size_t k = 0; spaced && k < runs.size(); ++k) {
      const auto& it = *runs[k];
      spaced = mono(it) && it.font_size > 0;
      if (!spaced || k == 0 || column_of(*runs[k - 1]) == column_of(it)) continue;
      const auto& before = *runs[k - 1];
      const float gap = it.x - (before.x + std::max(before.width, 0.0f));
      spaced = gap <= kCodeSpace * it.font_size;
    }
    cut += spaced;
  }
  return {cut, spread};
}

// Everything the arbiter knows of a candidate besides its cells.
struct Candidate {
  const Table& table;
  tables::TableSource source;
  std::vector<TextItem> items;  // the items the table took, in its index order
  bool split_band = false;      // read from one band of a page cut into several
  bool line_regions = false;    // the page holds line-table regions (charts)
  bool merged_retry = false;    // a split page read again as one
  bool may_retry = false;       // may be read again without its first row
  // Rules drawn as thin filled rectangles, as links' underlines and boxes'
  // borders are drawn too: no evidence of a grid by themselves.
  bool thin_rect_rules = false;
  // The page sets its text in a proportional face: a code face is code.
  bool proportional_page = true;
  // The band's items, where a page's columns show beside the candidate.
  const std::vector<TextItem>* page_items = nullptr;
  // Every item of the band, the table's and the rest: what a column block left out.
  const std::vector<TextItem>* band_items = nullptr;
  // The caller reads the candidate again without code lines at its ends.
  bool may_cut_code = false;
  std::vector<std::size_t> indices{};  // the table's item index of each item
};

// The gutter of a page set in two columns: the widest strip in the middle
// of the text's span that no item crosses, at least a body size wide, with
// running text on both sides above or below the candidate's rows (`top` to
// `bottom`). None when lines run across it.
std::optional<std::pair<float, float>> page_gutter(const std::vector<TextItem>& items, float top,
                                                   float bottom, float body) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const auto inked = [](const TextItem& it) {
    return it.width > 0 && std::isfinite(it.x) && std::isfinite(it.width) && !text::trim(it.text).empty();
  };
  std::vector<std::pair<float, float>> spans;
  float lo = kInf, hi = -kInf;
  for (const auto& it : items) {
    if (!inked(it)) continue;
    spans.emplace_back(it.x, it.x + it.width);
    lo = std::min(lo, it.x);
    hi = std::max(hi, it.x + it.width);
  }
  if (spans.size() < 20 || !(body > 0) || !(hi - lo > 10 * body)) return std::nullopt;
  std::sort(spans.begin(), spans.end());
  const float from = lo + 0.3f * (hi - lo), to = lo + 0.7f * (hi - lo);
  std::optional<std::pair<float, float>> best;
  float reach = spans.front().second;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    const float a = std::max(reach, from), b = std::min(spans[i].first, to);
    if (b - a >= body && (!best || spans[i].first - reach > best->second - best->first))
      best = std::pair{reach, spans[i].first};
    reach = std::max(reach, spans[i].second);
  }
  if (!best) return std::nullopt;
  // Running text on both sides: lines that fill most of their column with
  // words at a word space from each other, as a page set in columns holds
  // and the rows of a table's cells, a title or a page number beside a date
  // do not. Lines away from the candidate show it wherever the gutter
  // stands; a candidate that takes the page's every line shows it with the
  // gutter in the middle of the text's span.
  using Rows = std::map<long, std::vector<std::pair<float, float>>>;
  Rows left, right, left_away, right_away;
  for (const auto& it : items) {
    if (!inked(it)) continue;
    const long row = std::lround(it.y / (0.5f * body));
    const bool away = it.y > top + 1 || it.y < bottom - 1;
    if (it.x + it.width <= best->first) {
      left[row].emplace_back(it.x, it.x + it.width);
      if (away) left_away[row].emplace_back(it.x, it.x + it.width);
    }
    if (it.x >= best->second) {
      right[row].emplace_back(it.x, it.x + it.width);
      if (away) right_away[row].emplace_back(it.x, it.x + it.width);
    }
  }
  const auto text_lines = [&](Rows& m, float width) {
    std::size_t n = 0;
    for (auto& [row, v] : m) {
      std::sort(v.begin(), v.end());
      float reach = v.front().second, gap = 0;
      for (const auto& [a, b] : v) {
        gap = std::max(gap, a - reach);
        reach = std::max(reach, b);
      }
      n += reach - v.front().first >= 0.6f * width && gap < body;
    }
    return n;
  };
  const float left_width = best->first - lo, right_width = hi - best->second;
  if (text_lines(left_away, left_width) >= 3 && text_lines(right_away, right_width) >= 3) return best;
  const bool whole = left_away.empty() && right_away.empty();
  const float middle = 0.5f * (best->first + best->second);
  if (whole && std::fabs(middle - 0.5f * (lo + hi)) <= 0.03f * (hi - lo) &&
      text_lines(left, left_width) >= 3 && text_lines(right, right_width) >= 3)
    return best;
  return std::nullopt;
}

// Cells on both sides of the gutter of a page set in two columns: the
// page's columns read side by side, one column's lines beside the other's.
bool spans_page_columns(const Candidate& c, float body) {
  if (c.page_items == nullptr || c.items.empty()) return false;
  float top = -std::numeric_limits<float>::infinity(), bottom = std::numeric_limits<float>::infinity();
  for (const auto& it : c.items) {
    top = std::max(top, it.y);
    bottom = std::min(bottom, it.y);
  }
  const auto gutter = page_gutter(*c.page_items, top, bottom, body);
  if (!gutter) return false;
  bool left = false, right = false;
  for (const auto& it : c.items) {
    if (!(it.width > 0) || text::trim(it.text).empty()) continue;
    left = left || it.x + it.width <= gutter->first;
    right = right || it.x >= gutter->second;
  }
  return left && right;
}

// Lines between a column block's rows that it left out, for they cross
// its columns: a page's paragraphs, each line from margin to margin, between
// the short lines (code, list items) whose gaps made the columns. A table's
// rows stand in its columns; a spanning title or note stays one line or two.
bool lines_across_columns_left_out(const Candidate& c) {
  const Table& t = c.table;
  if (c.source != tables::TableSource::Columns || c.band_items == nullptr || c.items.empty() ||
      t.columns.size() < 2)
    return false;
  float top = -std::numeric_limits<float>::infinity(), bottom = std::numeric_limits<float>::infinity();
  for (const auto& it : c.items) {
    top = std::max(top, it.y);
    bottom = std::min(bottom, it.y);
  }
  const std::set<std::size_t> members(c.indices.begin(), c.indices.end());
  std::set<long> lines;
  const auto& band = *c.band_items;
  for (std::size_t i = 0; i < band.size(); ++i) {
    const auto& it = band[i];
    if (members.contains(i) || !(it.width > 0) || text::trim(it.text).empty()) continue;
    if (!(it.y < top - 1 && it.y > bottom + 1)) continue;
    const bool crosses = std::any_of(t.columns.begin() + 1, t.columns.end(),
                                     [&](float x) { return it.x < x - 1 && it.x + it.width > x + 1; });
    if (crosses) lines.insert(std::lround(it.y / std::max(0.5f * it.font_size, 1.0f)));
  }
  return lines.size() >= 3 && 4 * lines.size() >= t.cells.size();
}

// Code lines apart from each other (one-line code blocks, each in its own
// box) on a page where code outweighs the prose but the prose keeps a
// proportional face: the code face is code there too. A page set all in a
// monospace face has no such prose, and its tables stay.
bool is_code_lines_apart(const Candidate& c) {
  if (c.proportional_page || c.page_items == nullptr || !in_code_face(c.items)) return false;
  const auto rows = item_rows(c.items, index_list(c.items.size()));
  if (rows.size() < 2) return false;
  for (const auto& r : rows) {
    if (!is_code_line(row_items(c.items, r))) return false;
  }
  const auto [mono, all] = monospace_letters(*c.page_items);
  const std::size_t prose = all - mono;
  return prose >= 100 && 10 * prose >= all;
}

// One-line code blocks between paragraphs, each on a shaded band of its
// own: the bands make rows, and a quote's indent or a sentence cut at its
// code span a column. A striped table sets its cells side by side on most
// of its lines; here the code lines and most of the paragraphs' lines
// stand alone in one column, the same one (a table's code names and their
// values, set a little apart in height, stand in columns of their own).
bool is_code_bands_between_paragraphs(const Candidate& c) {
  if (c.source != tables::TableSource::RowStripes) return false;
  const auto rows = item_rows(c.items, index_list(c.items.size()));
  std::size_t code = 0, side_by_side = 0;
  std::optional<std::ptrdiff_t> code_column;
  std::vector<std::ptrdiff_t> prose_columns;
  for (const auto& r : rows) {
    const auto line = row_items(c.items, r);
    std::set<std::ptrdiff_t> columns;
    for (const auto& it : line) {
      if (!text::trim(it.text).empty()) columns.insert(column_at(c.table, it));
    }
    if (columns.empty()) continue;
    const bool is_code = is_code_line(line);
    if (columns.size() >= 2) {
      if (is_code) return false;
      ++side_by_side;
    } else if (is_code) {
      if (code_column && *code_column != *columns.begin()) return false;
      code_column = *columns.begin();
      ++code;
    } else if (!any_code_face(line)) {
      prose_columns.push_back(*columns.begin());
    }
  }
  if (!code_column) return false;
  const std::size_t prose =
      static_cast<std::size_t>(std::count(prose_columns.begin(), prose_columns.end(), *code_column));
  return code >= 3 && prose >= 3 && prose > 2 * (prose_columns.size() - prose) &&
         3 * side_by_side < rows.size();
}

// A numbered list whose items each stand over a code line set at the
// list's margin: the numbers and the code share the first column, the
// items' text the second. Every cell of the first column opens with the
// next number, and what follows a number is code the candidate set on a
// line of its own. A table's numbered rows hold words of the cell's own.
bool is_numbered_list_over_code_lines(const Candidate& c) {
  const Table& t = c.table;
  if (t.cells.size() < 3 || t.columns.size() != 2) return false;
  std::string code;
  for (const auto& r : item_rows(c.items, index_list(c.items.size()))) {
    const auto line = row_items(c.items, r);
    if (!is_code_line(line)) continue;
    for (const auto& it : line) code += it.text;
    code += '\n';
  }
  if (code.empty()) return false;
  const auto squeezed = [](std::string_view s) {
    std::string out;
    for (char ch : s) {
      if (ch != ' ' && ch != '\t') out += ch;
    }
    return out;
  };
  code = squeezed(code);
  std::size_t expected = 0, with_code = 0;
  for (const auto& row : t.cells) {
    const std::string_view cell = cell_at(row, 0);
    const std::string_view number = first_word(cell);
    if (!is_ordinal_marker(number)) return false;
    const std::size_t n =
        static_cast<std::size_t>(std::stoul(std::string(number.substr(0, number.size() - 1))));
    if (expected != 0 && n != expected) return false;
    expected = n + 1;
    const auto rest = squeezed(
        text::trim(cell.substr(static_cast<std::size_t>(number.data() + number.size() - cell.data()))));
    if (rest.empty()) continue;
    if (code.find(rest) == std::string::npos) return false;
    ++with_code;
  }
  return with_code >= 1;
}

// Numbered headings over their lists, with a code block under a heading:
// the code's rows aside, the rows pass the numbered headings' test.
bool is_numbered_heading_list_over_code(const Candidate& c) {
  const Table& t = c.table;
  if (t.rows.size() != t.cells.size() || t.cells.size() < 3) return false;
  std::vector<bool> code(t.cells.size(), false);
  for (const auto& r : item_rows(c.items, index_list(c.items.size()))) {
    if (!is_code_line(row_items(c.items, r))) continue;
    std::size_t best = 0;
    for (std::size_t k = 1; k < t.rows.size(); ++k) {
      if (std::fabs(t.rows[k] - r.y) < std::fabs(t.rows[best] - r.y)) best = k;
    }
    if (std::fabs(t.rows[best] - r.y) <= 0.5f * std::max(r.size, 1.0f)) code[best] = true;
  }
  if (std::none_of(code.begin(), code.end(), [](bool b) { return b; })) return false;
  Table rest = t;
  rest.cells.clear();
  rest.rows.clear();
  for (std::size_t k = 0; k < t.cells.size(); ++k) {
    if (code[k]) continue;
    rest.cells.push_back(t.cells[k]);
    rest.rows.push_back(t.rows[k]);
  }
  return rest.cells.size() >= 2 && is_numbered_heading_list(rest);
}

// Every item in one colour that is not the text's black.
bool in_one_colour(const std::vector<TextItem>& items) {
  if (items.empty() || !items.front().fill_colour || *items.front().fill_colour == Rgb{0, 0, 0}) return false;
  return std::all_of(items.begin(), items.end(),
                     [&](const TextItem& it) { return it.fill_colour == items.front().fill_colour; });
}

// A heading's face on every item with a letter (on every item when none
// has one): bold, or italic in a colour of its own, as Writer sets its
// lower heading levels.
bool in_heading_face(const std::vector<TextItem>& items) {
  const bool lettered =
      std::any_of(items.begin(), items.end(), [](const TextItem& it) { return text::has_alpha(it.text); });
  std::vector<TextItem> italic;
  std::size_t seen = 0;
  for (const auto& it : items) {
    // A symbol (an emoji after a title) comes from a face of its own.
    if (lettered && !text::has_alpha(it.text)) continue;
    ++seen;
    if (it.bold || (it.font_weight && *it.font_weight >= 600)) continue;
    if (!it.italic) return false;
    italic.push_back(it);
  }
  return seen > 0 && (italic.empty() || in_one_colour(italic));
}

// A row read as a numbered heading: a section number with a point inside
// ("1.1.2") and a title of at most 12 words. A title of figures alone (a
// version and its date) is a heading's only when set apart from the text.
bool is_dotted_section_number(std::string_view number) {
  return is_section_number(number, kHeadingLevels) && number.find('.') != std::string_view::npos &&
         number.find('.') + 1 < number.size();
}

bool is_numbered_title_row(const std::vector<std::string>& row, bool apart) {
  std::size_t at = 0;
  while (at < row.size() && text::trim(row[at]).empty()) ++at;
  if (at == row.size()) return false;
  const auto number = text::trim(row[at]);
  if (!is_dotted_section_number(number)) return false;
  std::string title;
  for (std::size_t k = at + 1; k < row.size(); ++k) title += " " + row[k];
  if (text::word_count(title) > 12 || text::trim(title).empty()) return false;
  return text::has_alpha(title) || apart;
}

// Figures alone make a heading's title when set apart from the text: larger
// than it, or in a colour of their own.
bool set_apart(const std::vector<TextItem>& items, float body) {
  if (items.empty()) return false;
  return in_one_colour(items) ||
         (body > 0 && std::all_of(items.begin(), items.end(),
                                  [&](const TextItem& it) { return it.font_size >= 1.1f * body; }));
}

// Numbered headings with nothing between them (their pictures left out):
// each row a section number ("1.1.2") and a short title, in a heading's
// face. A table's rows of clause numbers are set in the text's.
bool is_numbered_heading_run(const Candidate& c, float body) {
  const Table& t = c.table;
  if (t.cells.size() < 2 || c.items.empty() || !in_heading_face(c.items)) return false;
  const bool apart = set_apart(c.items, body);
  return std::all_of(t.cells.begin(), t.cells.end(),
                     [&](const auto& row) { return is_numbered_title_row(row, apart); });
}

// A numbered heading between code blocks: every row a code line but the
// headings', which are numbered, short and in a heading's face.
bool is_numbered_heading_among_code(const Candidate& c, float body) {
  const Table& t = c.table;
  if (t.rows.size() != t.cells.size() || t.cells.size() < 2) return false;
  std::vector<bool> code(t.cells.size(), false);
  std::vector<TextItem> rest;
  for (const auto& r : item_rows(c.items, index_list(c.items.size()))) {
    auto line = row_items(c.items, r);
    std::size_t best = 0;
    for (std::size_t k = 1; k < t.rows.size(); ++k) {
      if (std::fabs(t.rows[k] - r.y) < std::fabs(t.rows[best] - r.y)) best = k;
    }
    const bool at_row = std::fabs(t.rows[best] - r.y) <= 0.5f * std::max(r.size, 1.0f);
    if (at_row && is_code_line(line))
      code[best] = true;
    else
      rest.insert(rest.end(), line.begin(), line.end());
  }
  const auto code_rows = static_cast<std::size_t>(std::count(code.begin(), code.end(), true));
  if (code_rows == 0 || code_rows == t.cells.size() || !in_heading_face(rest)) return false;
  const bool apart = set_apart(rest, body);
  for (std::size_t k = 0; k < t.cells.size(); ++k) {
    if (!code[k] && !is_numbered_title_row(t.cells[k], apart)) return false;
  }
  return true;
}

// Numbered headings with a code line or two between them (a one-line
// listing under a heading, read into its row): every row opens with a
// section number ("4.0.1"), and every line but the code is in a heading's
// face. A table's clause numbers stand in the text's face.
bool is_numbered_heading_run_over_code(const Candidate& c) {
  const Table& t = c.table;
  if (t.cells.size() < 2) return false;
  std::vector<TextItem> rest;
  std::size_t code = 0;
  for (const auto& r : item_rows(c.items, index_list(c.items.size()))) {
    auto line = row_items(c.items, r);
    if (is_code_line(line)) {
      ++code;
    } else {
      rest.insert(rest.end(), line.begin(), line.end());
    }
  }
  if (code == 0 || 2 * code > t.cells.size() || rest.empty() || !in_heading_face(rest)) return false;
  return std::all_of(t.cells.begin(), t.cells.end(), [](const auto& row) {
    std::size_t at = 0;
    while (at < row.size() && text::trim(row[at]).empty()) ++at;
    if (at == row.size()) return false;
    const auto cell = text::trim(row[at]);
    return is_dotted_section_number(cell.substr(0, std::min(cell.find(' '), cell.size())));
  });
}

// The candidate with copies of its items, read through `item_of`.
Candidate candidate_of(const Table& t, tables::TableSource source, const ItemOf& item_of) {
  Candidate c{t, source, {}};
  c.items.reserve(t.item_indices.size());
  for (auto i : t.item_indices) {
    if (const TextItem* it = item_of(i)) c.items.push_back(*it), c.indices.push_back(i);
  }
  return c;
}

enum class Verdict { Accept, Reject, RetryBelowFirstRow, RetryWithoutCode };

struct Judgement {
  Verdict verdict = Verdict::Accept;
  std::string_view reason;
  std::vector<std::size_t> cut{};  // RetryWithoutCode: the item indices to leave out
};

// A code block set right under (or over) a table lines up with its first
// column and is read into its last (first) row. The item indices of such
// code lines: a run of two or more at either end of the candidate, each
// close to the next, with two rows or more that are no code left between
// them. Empty when there is none, or nothing else.
std::vector<std::size_t> code_lines_at_ends(const Candidate& c) {
  const std::vector<ItemRow> rows = item_rows(c.items, index_list(c.items.size()));
  std::vector<bool> code(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) code[i] = is_code_line(row_items(c.items, rows[i]));
  const auto close = [&](std::size_t i) { return rows[i - 1].y - rows[i].y <= 3.0f * rows[i - 1].size; };
  std::size_t top = 0, bottom = rows.size();
  while (top < rows.size() && code[top] && (top == 0 || close(top))) ++top;
  while (bottom > top && code[bottom - 1] && (bottom == rows.size() || close(bottom))) --bottom;
  if (top == 1) top = 0;
  if (rows.size() - bottom == 1) bottom = rows.size();
  if ((top == 0 && bottom == rows.size()) || bottom < top + 2) return {};
  for (std::size_t i = top; i < bottom; ++i) {
    if (code[i]) return {};
  }
  std::vector<std::size_t> cut;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i >= top && i < bottom) continue;
    for (std::size_t p : rows[i].members) cut.push_back(c.indices[p]);
  }
  return cut;
}

// A candidate rejected as code, or read again without the code lines at its ends.
Judgement code_verdict(const Candidate& c, std::string_view reason) {
  if (c.may_cut_code) {
    if (auto cut = code_lines_at_ends(c); !cut.empty())
      return {Verdict::RetryWithoutCode, "code lines at its end", std::move(cut)};
  }
  return {Verdict::Reject, reason};
}

// Rules drawn only across (links' underlines, a heading's rule) with most
// rows one cell: lines of text between underlines. Neither the drawing nor
// the text shows a column.
bool one_cell_rows_between_underlines(const Candidate& c) {
  if (c.source != tables::TableSource::RuledLines || !c.thin_rect_rules) return false;
  const std::size_t filled = rows_with_cells(c.table, 1);
  return filled >= 3 && 2 * rows_with_cells(c.table, 2) <= filled;
}

// A list whose items wrap, its first column a bulleted list: each row opens
// with a bullet at one place and its text a step right of it, or, where an
// item's text wraps, at that text's place (the last line of an item above
// the rows among them). Such rows break the marker run; a table's bulleted
// cells and plain ones start alike at its column's edge.
bool is_wrapped_item_list(const Table& table, const std::vector<TextItem>& items) {
  if (table.columns.size() < 2) return false;
  const float next_column = table.columns[1] - 2.0f;
  std::vector<float> bullets, texts, wrapped;
  for (const auto& r : item_rows(items, index_list(items.size()))) {
    std::vector<std::size_t> first;
    for (std::size_t p : r.members) {
      if (items[p].x < next_column && !text::trim(items[p].text).empty()) first.push_back(p);
    }
    if (first.empty()) continue;
    const TextItem& lead = items[first.front()];
    if (is_bullet_glyph(text::trim(lead.text))) {
      if (first.size() < 2) return false;
      bullets.push_back(lead.x);
      texts.push_back(items[first[1]].x);
    } else {
      wrapped.push_back(lead.x);
    }
  }
  if (bullets.size() < 3 || wrapped.empty()) return false;
  const auto [b_lo, b_hi] = std::minmax_element(bullets.begin(), bullets.end());
  const auto [t_lo, t_hi] = std::minmax_element(texts.begin(), texts.end());
  if (*b_hi - *b_lo > 1.5f || *t_hi - *t_lo > 1.5f || *t_lo - *b_hi < 3.0f) return false;
  return std::all_of(wrapped.begin(), wrapped.end(),
                     [&](float x) { return x >= *t_lo - 1.5f && x <= *t_hi + 1.5f; });
}

// The one decision over every table candidate of the text-reading detectors.
//
// An invented table scrambles a page's words, headings and lists into cells;
// a missed one leaves the words in reading order. So a candidate that the
// file neither tags nor draws as a grid (tagged, rectangle grids, ruled
// lines, hint grids, merged cell backgrounds, chart grids, stacked boxes keep
// their own paths; rules drawn only as thin rectangles with fewer than two
// upright ones draw no grid) has to show a table in its text:
//  - three rows or more, when two rows hold prose or an item is in a code
//    face (a paragraph's lines, a command beside its comment), unless every
//    row fills three columns or more;
//  - whitespace channels that run the block's height: fewer than a third of
//    its lines (half of a shaded table's, and not two) set words across the
//    gap between two columns, as spanning headers do;
//  - cells that do not go on with the sentence of the cell before them (in
//    two rows, or one of a table of three);
//  - no code face: not mostly monospace lines in a run, nor nine tenths of
//    its text monospace on a page set in a proportional face, nor three
//    code lines in a run (a code block's
//    shading, aligned comments or a command's word gaps make its columns),
//    counting the marks the text's face sets glued to code as code, and
//    letters a code face lacks drawn at the code's size touching it;
//  - no list markers in the column the reading starts from (bullets alone
//    in the last column: a right-to-left list), nor numbered headings'
//    numbers between them (code blocks under the headings aside), nor a
//    numbered list's inner numbers a step right of the outer ones, nor
//    bold numbered headings alone, nor numbered items over their code lines;
//  - a column block leaves out no lines that cross its columns between
//    its rows (a page's paragraphs between short lines);
//  - columns read from the text (no cells drawn, or only a row-stripe
//    table's bands): in a tagged print, no more
//    than half its lines set in two columns by one mark found on that line
//    alone (each cell of a table is marked on its own; one run cut at its
//    word gaps is a line of code or an item), nor, on a page with text in
//    another face, half its lines in a code face with their columns a code
//    space apart (code lines cut at their word spaces), nor one-line code
//    blocks on shaded bands between paragraphs;
//  - no row in a heading's size on its own, in a candidate of six rows or
//    fewer; no numbered heading (at the top, or a dotted number lower
//    down) whatever the rows around it (its number at a tab of its own;
//    rows read from the text are read again under it);
//  - not one line repeated down half its rows (links that read the same);
//  - with rules drawn only across as thin fills, not mostly one-cell rows
//    (lines of text between links' underlines).
// Text-aligned candidates (and a split page read again as one) hold two rows
// or more, and also pass the prose tests: justified lines, prose set side by
// side, columns of running text, a page's running head or foot, and a
// paragraph's last lines over the table (read again without them). A table under a header rule is ruled
// only there: it must not be a list or code.
Judgement arbitrate(const Candidate& c, const RunningTextKeys& keys, float body) {
  using tables::TableSource;
  const Table& t = c.table;
  switch (c.source) {
    case TableSource::Tagged:
    case TableSource::RectGrid:
    case TableSource::StackedBoxes:
    case TableSource::MergedClusters:
    case TableSource::ChartCluster:
    case TableSource::RuledLines:
      if (c.thin_rect_rules) break;
      return {};
    case TableSource::HintGrid:
    case TableSource::RepeatedHeader:
    case TableSource::Unknown:
      return {};
    case TableSource::HeaderRule:
      if (c.thin_rect_rules) break;
      if (is_list_table(t)) return {Verdict::Reject, "list markers in its first column"};
      if (is_code_table(c.items, index_list(c.items.size()))) return code_verdict(c, "code lines in a run");
      return {};
    default:
      break;
  }
  if (spans_page_columns(c, body)) return {Verdict::Reject, "the columns of a two-column page"};
  const bool text_aligned = c.source == TableSource::TextAlignment;
  if (text_aligned) {
    // Bands of a split page hold half sentences; the prose test would misread them.
    const bool parallel = c.merged_retry ? c.line_regions : !c.split_band;
    if (parallel && is_parallel_prose_table(t)) return {Verdict::Reject, "prose set side by side"};
    if (is_split_prose_lines(t)) return {Verdict::Reject, "justified lines split at their word gaps"};
    if (is_prose_columns(t)) return {Verdict::Reject, "columns of running text"};
    if (is_repeated_furniture_table(c.items, index_list(c.items.size()), keys))
      return {Verdict::Reject, "a running head or foot"};
  }
  if (is_code_table(c.items, index_list(c.items.size()))) return code_verdict(c, "code lines in a run");
  if (c.proportional_page && in_code_face(c.items)) return code_verdict(c, "set in a code face");
  if (is_code_lines_apart(c)) return code_verdict(c, "code lines apart, prose in another face");
  if (holds_code_block(c.items)) return code_verdict(c, "holds a code block");
  if (const auto code = with_glued_marks_in_code_face(c.items);
      code && (is_code_table(*code, index_list(code->size())) ||
               (c.proportional_page && in_code_face(*code)) || holds_code_block(*code)))
    return {Verdict::Reject, "code with its marks in the text face"};
  if (const auto code = with_other_scripts_in_code_face(c.items);
      code && (is_code_table(*code, index_list(code->size())) || holds_code_block(*code)))
    return {Verdict::Reject, "code lines with letters in a fallback face"};
  if (is_marker_column_list(t) || is_wrapped_item_list(t, c.items))
    return {Verdict::Reject, "list markers in its first column"};
  if (is_numbered_list_over_code_lines(c)) return {Verdict::Reject, "numbered items over their code lines"};
  if (is_numbered_heading_list(t)) return {Verdict::Reject, "numbered headings over their lists"};
  if (is_nested_numbered_list(t)) return {Verdict::Reject, "a numbered list in a numbered list"};
  if (is_numbered_heading_list_over_code(c))
    return {Verdict::Reject, "numbered headings over lists and code"};
  if (lines_across_columns_left_out(c)) return {Verdict::Reject, "lines across its columns left out"};
  if (is_numbered_heading_run(c, body)) return {Verdict::Reject, "numbered headings with nothing between"};
  if (is_numbered_heading_among_code(c, body))
    return {Verdict::Reject, "a numbered heading between code lines"};
  if (is_numbered_heading_run_over_code(c))
    return {Verdict::Reject, "numbered headings with code lines between"};
  if (repeats_one_line(t)) return {Verdict::Reject, "one line repeated down its rows"};
  if (one_cell_rows_between_underlines(c))
    return {Verdict::Reject, "one-cell rows under rules drawn only across"};
  // Drawn cells are evidence of their own; columns read from the text are
  // not, nor are a row-stripe table's: its bands draw only its rows.
  const bool from_text =
      text_aligned || c.source == TableSource::Columns || c.source == TableSource::RowStripes;
  if (const auto [cut, spread] = lines_cut_from_one_mark(t, c.items);
      from_text && cut > 0 && 2 * cut >= spread)
    return {Verdict::Reject, "columns cut from one marked run"};
  // Only where the page sets some text in another face: where nearly all is
  // in a code face (a form set in one), the face tells code from nothing.
  if (const auto [cut, spread] = code_lines_cut_at_spaces(t, c.items);
      from_text && cut >= 2 && 2 * cut >= spread && !in_code_face(c.page_items ? *c.page_items : c.items))
    return {Verdict::Reject, "code lines cut at their word spaces"};
  if (is_code_bands_between_paragraphs(c))
    return {Verdict::Reject, "one-line code blocks between paragraphs"};
  if (c.may_retry && prose_over_table(t))
    return {Verdict::RetryBelowFirstRow, "a paragraph's lines over its first row"};
  const std::size_t rows = rows_with_cells(t, 2);
  // Rows that fill each of three columns or more are a table's, though
  // there be two (a table's rows carried over to the next page).
  const bool full_rows = t.columns.size() >= 3 && rows_with_cells(t, t.columns.size()) == t.cells.size();
  if (t.cells.size() < 3 && !full_rows &&
      (rows_with_prose(t) >= 2 || (c.proportional_page && any_code_face(c.items))))
    return {Verdict::Reject, "fewer than three rows, with prose or code"};
  const bool middles =
      !text_aligned && c.source != TableSource::Columns && c.source != TableSource::RuledLines;
  const std::size_t crossing = rows_crossing_channels(t, c.items, middles);
  if (crossing >= 2 && (middles ? 2 : 3) * crossing >= item_lines(c.items))
    return {Verdict::Reject, "lines cross its column gaps"};
  const std::size_t continued = rows_continuing_sentences(t);
  if (continued >= 2 || (continued == 1 && rows <= 3))
    return {Verdict::Reject, "cells continue sentences across columns"};
  if (t.cells.size() <= kFewRows && has_heading_row(t, c.items, body, false))
    return {Verdict::Reject, "a heading-sized row"};
  // Rows read from the text are read again under the heading.
  if (has_heading_row(t, c.items, body, true))
    return c.may_retry ? Judgement{Verdict::RetryBelowFirstRow, "a numbered heading over its first row"}
                       : Judgement{Verdict::Reject, "a numbered heading over its rows"};
  // Columns aligned by their text need two rows to show: one line is cut at
  // its word gaps. A contents line keeps its title and page number apart.
  if (text_aligned && t.cells.size() < 2 && !t.is_toc) return {Verdict::Reject, "one row"};
  return {};
}

// The arbiter's verdict, logged with its reason.
Judgement judge(std::uint32_t page, const Candidate& c, const RunningTextKeys& keys, float body) {
  const auto j = arbitrate(c, keys, body);
  const std::string_view whole = c.merged_retry ? " (split page read whole)" : "";
  if (j.verdict != Verdict::Accept) {
    phase_log("page {}: {} candidate {}x{} rejected: {}{}", page, tables::table_source_name(c.source),
              c.table.rows.size(), c.table.columns.size(), j.reason, whole);
  } else {
    phase_log("page {}: {} candidate {}x{} accepted{}", page, tables::table_source_name(c.source),
              c.table.rows.size(), c.table.columns.size(), whole);
  }
  return j;
}

bool judged(std::uint32_t page, const Table& t, tables::TableSource source, const ItemOf& item_of, float body,
            bool thin_rect_rules = false) {
  static const RunningTextKeys kNoKeys;
  auto c = candidate_of(t, source, item_of);
  c.thin_rect_rules = thin_rect_rules;
  return judge(page, c, kNoKeys, body).verdict == Verdict::Accept;
}

// A heading between aligned rows (a specimen's title and the headings over
// its glyph grids) belongs to no table: the positions are cut into the runs
// between such lines, which stay out of every run. A heading line is one
// piece of at most twelve words with a letter, in a heading size (1.2 x the
// body) and larger than the rows around it.
std::vector<std::vector<std::size_t>> runs_between_headings(const std::vector<TextItem>& items,
                                                            const std::vector<std::size_t>& positions,
                                                            float body) {
  const std::vector<ItemRow> rows = item_rows(items, positions);
  std::vector<float> sizes;
  for (std::size_t p : positions) sizes.push_back(items[p].font_size);
  std::vector<std::vector<std::size_t>> runs(1);
  if (sizes.empty() || !(body > 0)) {
    runs.front() = positions;
    return runs;
  }
  std::stable_sort(sizes.begin(), sizes.end(), text::total_lt);
  const float cell = sizes[sizes.size() / 2];
  for (const auto& r : rows) {
    const TextItem& it = items[r.members.front()];
    const std::string_view t = text::trim(it.text);
    const bool heading = r.members.size() == 1 && it.font_size >= 1.2f * body &&
                         it.font_size >= 1.1f * cell && text::has_alpha(t) && text::word_count(t) <= 12;
    if (heading) {
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    runs.back().insert(runs.back().end(), r.members.begin(), r.members.end());
  }
  if (runs.size() > 1 && runs.back().empty()) runs.pop_back();
  if (runs.size() == 1) runs.front() = positions;
  for (auto& run : runs) std::stable_sort(run.begin(), run.end());
  return runs;
}

// The group's items outside the masked regions, with their indices in the page's texts.
struct GroupItems {
  std::vector<TextItem> items;
  std::vector<std::size_t> index;
};

GroupItems items_outside_regions(const PageTableInput& in) {
  GroupItems out;
  for (auto ti : in.group) {
    const auto& it = (*in.texts)[ti];
    if (!in.regions.empty() && item_in_region(it, in.regions)) continue;
    out.items.push_back(it);
    out.index.push_back(ti);
  }
  return out;
}

struct BandState {
  const PageTableInput& in;
  const TableBand& band;
  TableCollection& out;
  std::vector<TextItem> items;           // band items, copies
  std::unordered_set<std::size_t> mask;  // band positions masked or taken
  bool proportional = true;              // see proportional_page

  std::size_t text_index_of(std::size_t band_pos, bool& ok) const {
    ok = band_pos < band.positions.size() && band.positions[band_pos] < in.group.size();
    return ok ? in.group[band.positions[band_pos]] : 0;
  }
  // Accepts a candidate whose indices are positions in a sub-list mapped by `sub` (null: band positions).
  bool accept(const Table& t, const std::vector<std::size_t>* sub, bool into_mask) {
    const auto item_of = [&](std::size_t i) -> const TextItem* {
      const std::size_t pos = sub ? (i < sub->size() ? (*sub)[i] : items.size()) : i;
      return pos < items.size() ? &items[pos] : nullptr;
    };
    if (!push_page_table(out, in.page, t, item_of)) return false;
    for (auto i : t.item_indices) {
      std::size_t pos = i;
      if (sub) {
        if (i >= sub->size()) continue;
        pos = (*sub)[i];
      }
      if (into_mask) mask.insert(pos);
      bool ok = false;
      const auto ti = text_index_of(pos, ok);
      if (ok) out.consumed.insert(ti);
    }
    return true;
  }
  // A table under a header rule; one with a code block read into its
  // first or last row is read again without that code.
  void accept_header_rule(const Table& t, const std::vector<tables::SegmentLine>& rules, bool underline_rules,
                          tables::TableSource source) {
    const auto band_item = [&](std::size_t i) { return i < items.size() ? &items[i] : nullptr; };
    auto c = candidate_of(t, source, band_item);
    c.thin_rect_rules = underline_rules;
    c.may_cut_code = source == tables::TableSource::HeaderRule;
    static const RunningTextKeys kNoKeys;
    const auto j = judge(in.page, c, kNoKeys, in.body_size);
    if (j.verdict == Verdict::Accept) {
      accept(t, nullptr, true);
      return;
    }
    if (j.verdict != Verdict::RetryWithoutCode || t.rows.empty()) return;
    std::vector<std::size_t> kept;
    std::vector<TextItem> sub;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (std::find(j.cut.begin(), j.cut.end(), i) != j.cut.end()) continue;
      kept.push_back(i);
      sub.push_back(items[i]);
    }
    const auto sub_item = [&](std::size_t i) { return i < sub.size() ? &sub[i] : nullptr; };
    for (const auto& again : tables::detect_header_rule_tables(sub, rules, in.page).tables) {
      if (again.rows.empty() || again.rows.front() != t.rows.front()) continue;
      if (judged(in.page, again, source, sub_item, in.body_size, underline_rules)) accept(again, &kept, true);
    }
  }
  // Tables of one column under their own rule; the rules of those taken
  // leave the list. Not on a page cut into bands: a table's other columns
  // may stand in the next band.
  void one_column_tables(std::vector<tables::SegmentLine>& rules, bool underline_rules) {
    if (in.bands.size() > 1) return;
    const auto found = tables::detect_one_column_tables(items, rules, in.page, in.text_right);
    std::vector<std::size_t> used;
    for (std::size_t k = 0; k < found.tables.size(); ++k) {
      if (shares_mask(found.tables[k])) continue;
      accept_header_rule(found.tables[k], rules, underline_rules, tables::TableSource::HeaderRule);
      if (shares_mask(found.tables[k])) used.push_back(found.used_lines[k]);
    }
    std::sort(used.begin(), used.end());
    for (auto i = used.rbegin(); i != used.rend(); ++i)
      rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(*i));
  }
  bool shares_mask(const Table& t) const {
    return std::any_of(t.item_indices.begin(), t.item_indices.end(),
                       [&](std::size_t i) { return mask.contains(i); });
  }

  // Returns whether a table was accepted.
  bool accept_heuristic(const std::vector<std::size_t>& all) {
    bool any = false;
    for (const auto& run : runs_between_headings(items, all, in.body_size)) any |= accept_heuristic_run(run);
    return any;
  }
  bool accept_heuristic_run(const std::vector<std::size_t>& positions, bool retry = true) {
    if (positions.size() < 6) return false;
    bool any = false;
    std::vector<TextItem> sub;
    sub.reserve(positions.size());
    for (auto p : positions) sub.push_back(items[p]);
    static const RunningTextKeys kNoKeys;
    const auto& keys = in.running_keys ? *in.running_keys : kNoKeys;
    const auto sub_item = [&](std::size_t i) { return i < sub.size() ? &sub[i] : nullptr; };
    for (const auto& t : tables::detect_heuristic_tables(sub, false, in.body_size, in.content_width)) {
      auto c = candidate_of(t, tables::TableSource::TextAlignment, sub_item);
      c.split_band = in.bands.size() >= 2;
      c.proportional_page = proportional;
      c.may_retry = retry;
      c.page_items = &items;
      const auto j = judge(in.page, c, keys, in.body_size);
      if (j.verdict == Verdict::Reject) continue;
      if (j.verdict == Verdict::RetryBelowFirstRow) {
        // The last lines of a paragraph above the table taken for its first
        // row: the table is read again without them, once.
        std::vector<std::size_t> below;
        const float cut = t.rows[1] + 0.6f * in.body_size;
        for (auto i : t.item_indices) {
          if (i < sub.size() && sub[i].y <= cut) below.push_back(positions[i]);
        }
        any |= accept_heuristic_run(below, false);
        continue;
      }
      any |= accept(t, &positions, false);
    }
    return any;
  }
};

// Horizontal (across y) and vertical (across x) pieces of rule: the
// position across the rule, then where it runs from and to.
struct RulePieces {
  using Piece = std::array<float, 3>;
  std::vector<Piece> across_y, across_x;
};

// A grid drawn one cell edge at a time gives short pieces end to end on one
// line: they join into the rule they make.
std::vector<tables::SegmentLine> joined_rules(RulePieces pieces, std::uint32_t page) {
  constexpr float kSameLine = 0.5f;  // pt across the rule
  constexpr float kTouching = 1.0f;  // pt along it, between pieces
  using Piece = RulePieces::Piece;
  const auto join = [](std::vector<Piece>& list) {
    std::sort(list.begin(), list.end(), [](const Piece& a, const Piece& b) {
      return text::total_lt(a[0], b[0]) || (!text::total_lt(b[0], a[0]) && text::total_lt(a[1], b[1]));
    });
    std::vector<Piece> out;
    for (const auto& p : list) {
      if (!out.empty() && std::fabs(p[0] - out.back()[0]) <= kSameLine && p[1] <= out.back()[2] + kTouching) {
        out.back()[2] = std::max(out.back()[2], p[2]);
      } else {
        out.push_back(p);
      }
    }
    list = std::move(out);
  };
  join(pieces.across_y);
  join(pieces.across_x);
  std::vector<tables::SegmentLine> segments;
  for (const auto& [y, a, b] : pieces.across_y) segments.push_back({a, y, b, y, page});
  for (const auto& [x, a, b] : pieces.across_x) segments.push_back({x, a, x, b, page});
  return segments;
}

// Two or more upright rules: a grid's column edges. Thin rectangles that
// draw only across (links' underlines, a heading's rule) or one upright
// rule (a quotation's bar) draw no grid.
bool draws_column_rules(const std::vector<tables::SegmentLine>& rules) {
  return std::count_if(rules.begin(), rules.end(), [](const tables::SegmentLine& l) {
           return std::fabs(l.x1 - l.x0) < 0.5f && std::fabs(l.y1 - l.y0) >= 10.0f;
         }) >= 2;
}

enum class UnderText { No, Underline, Unmatched };

// A thin fill or stroke just under a line's baseline, above its
// descenders, is an underline (a link's) when it starts where a run of that
// line starts and ends where one ends, or a word space past (a link's
// underline drawn across its spaces, piece by piece), the runs over it set
// a word space apart at most, or when it lies under a link's area. A rule of
// a table stands clear of its cells' text; one under text that matches no
// run is left to the rule readers.
UnderText under_text(const Rect& r, const std::vector<TextItem>& items, const std::vector<Rect>& links) {
  const float x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1), top = std::max(r.y0, r.y1);
  if (!(std::fabs(r.y1 - r.y0) < 2) || !(x1 - x0 >= 10)) return UnderText::No;
  constexpr float kEnd = 1.0f;  // pt an underline's end may stand inside its run's
  std::vector<std::pair<float, float>> runs;
  float height = 0;
  for (const auto& it : items) {
    if (it.page != r.page || !(it.height > 0) || text::trim(it.text).empty()) continue;
    if (!(top <= it.y + 0.5f && top >= it.y - 0.3f * it.height)) continue;
    if (it.x + it.width <= x0 + kEnd || it.x >= x1 - kEnd) continue;  // a neighbour, its space touching
    runs.emplace_back(it.x, it.x + it.width);
    height = std::max(height, it.height);
  }
  if (runs.empty()) return UnderText::No;
  // Under a link's area and no wider: that link's underline, wherever its
  // words start in the run the printer set them in.
  if (std::any_of(links.begin(), links.end(), [&](const Rect& l) {
        const float lx0 = std::min(l.x0, l.x1), lx1 = std::max(l.x0, l.x1);
        const float ly0 = std::min(l.y0, l.y1), ly1 = std::max(l.y0, l.y1);
        return x0 >= lx0 - kEnd && x1 <= lx1 + kEnd && top >= ly0 - kEnd && top <= ly1;
      }))
    return UnderText::Underline;
  const float space = 0.35f * height;
  std::sort(runs.begin(), runs.end());
  const float lead = runs.front().first - x0;
  bool ok = lead >= -kEnd && lead <= space;
  float reach = runs.front().second;
  for (const auto& [a, b] : runs) {
    ok = ok && a <= reach + 0.5f * height;
    reach = std::max(reach, b);
  }
  ok = ok && std::any_of(runs.begin(), runs.end(), [&](const auto& run) {
         return x1 - run.second >= -kEnd && x1 - run.second <= space;
       });
  return ok ? UnderText::Underline : UnderText::Unmatched;
}

// The page's rectangles (or lines) without those that underline text. All
// or none: with some underlines left, the rest would draw rules of their own.
std::vector<Rect> without_text_underlines(const std::vector<Rect>& rects, const std::vector<TextItem>& items,
                                          std::uint32_t page, const std::vector<Rect>& links) {
  // Each thin shape is matched against the items: past a budget they stay as they are.
  const auto thin = std::count_if(rects.begin(), rects.end(), [&](const Rect& r) {
    return r.page == page && std::fabs(r.y1 - r.y0) < 2;
  });
  if (thin == 0 || static_cast<std::size_t>(thin) * items.size() > 4'000'000) return rects;
  std::vector<Rect> kept;
  std::size_t dropped = 0;
  for (const auto& r : rects) {
    const auto under = r.page == page ? under_text(r, items, links) : UnderText::No;
    if (under == UnderText::Unmatched) {
      phase_log("page {}: a thin shape under text matches no run: all kept as rules", page);
      return rects;
    }
    if (under == UnderText::Underline) {
      ++dropped;
      continue;
    }
    kept.push_back(r);
  }
  if (dropped > 0) phase_log("page {}: {} thin shapes underline text: no rules", page, dropped);
  return kept;
}

// Thin filled rectangles, long in one direction, as the rules they draw.
std::vector<tables::SegmentLine> thin_rect_rules(const std::vector<Rect>& rects, std::uint32_t page) {
  RulePieces pieces;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    const float X = std::min(r.x0, r.x1), Y = std::min(r.y0, r.y1);
    const float W = std::fabs(r.x1 - r.x0), H = std::fabs(r.y1 - r.y0);
    if (W >= 10 && H < 2) {
      pieces.across_y.push_back({Y + H / 2, X, X + W});
    } else if (W < 2 && H >= 10) {
      pieces.across_x.push_back({X + W / 2, Y, Y + H});
    }
  }
  return joined_rules(std::move(pieces), page);
}

// Where most of the band's drawn lines are shorter than a rule the table
// detector reads (a grid stroked one cell edge at a time), the lines with
// the straight ones joined end to end; else none.
std::vector<tables::SegmentLine> joined_short_lines(const std::vector<LineSegment>& lines,
                                                    std::uint32_t page) {
  constexpr float kShortestRule = 20.0f;  // pt, as the ruled-table detector reads them
  auto segments = tables::to_segment_lines(lines);
  const auto short_ones = std::count_if(segments.begin(), segments.end(), [&](const tables::SegmentLine& l) {
    return std::hypot(l.x1 - l.x0, l.y1 - l.y0) < kShortestRule;
  });
  if (segments.size() < 10 || 2 * static_cast<std::size_t>(short_ones) < segments.size()) return {};
  RulePieces pieces;
  std::vector<tables::SegmentLine> other;
  for (const auto& l : segments) {
    if (l.page != page) {
      other.push_back(l);
    } else if (std::fabs(l.y1 - l.y0) < 0.5f) {
      pieces.across_y.push_back({(l.y0 + l.y1) / 2, std::min(l.x0, l.x1), std::max(l.x0, l.x1)});
    } else if (std::fabs(l.x1 - l.x0) < 0.5f) {
      pieces.across_x.push_back({(l.x0 + l.x1) / 2, std::min(l.y0, l.y1), std::max(l.y0, l.y1)});
    } else {
      other.push_back(l);
    }
  }
  // Only where the horizontal rules are drawn in pieces too, one a cell:
  // a grid of full-width rules and short column rules between them is
  // read as drawn.
  const std::size_t horizontal = pieces.across_y.size();
  auto out = joined_rules(std::move(pieces), page);
  const auto joined_horizontal = static_cast<std::size_t>(
      std::count_if(out.begin(), out.end(), [](const tables::SegmentLine& l) { return l.y0 == l.y1; }));
  if (2 * joined_horizontal > horizontal) return {};
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

// A drawn column of figures (a shaded year of a statement) with its row
// labels and the other years' figures set on its rows' baselines beside it,
// undrawn: one table, the labels first. Nothing when the rows carry no labels.
std::optional<Table> with_labels_beside(const Table& t, const std::vector<TextItem>& items,
                                        const std::unordered_set<std::size_t>& mask) {
  const std::size_t n = t.cells.size();
  if (n < 4 || t.rows.size() != n) return std::nullopt;
  for (std::size_t r = 1; r < n; ++r) {
    for (const auto& c : t.cells[r]) {
      if (tables::has_letter(c)) return std::nullopt;
    }
  }
  std::unordered_set<std::size_t> own(t.item_indices.begin(), t.item_indices.end());
  float left = std::numeric_limits<float>::infinity();
  for (auto i : t.item_indices) {
    if (i < items.size()) left = std::fmin(left, items[i].x);
  }
  if (!std::isfinite(left)) return std::nullopt;
  // The row whose centre is nearest, within most of the way to the next one.
  const auto row_of = [&](float y) -> std::optional<std::size_t> {
    std::size_t best = 0;
    for (std::size_t r = 1; r < n; ++r) {
      if (std::fabs(t.rows[r] - y) < std::fabs(t.rows[best] - y)) best = r;
    }
    const float side = y > t.rows[best] ? (best > 0 ? t.rows[best - 1] - t.rows[best] : 0.0f)
                                        : (best + 1 < n ? t.rows[best] - t.rows[best + 1] : 0.0f);
    const float pitch = side > 0 ? side : std::fabs(t.rows[best > 0 ? best - 1 : 1] - t.rows[best]);
    if (!(std::fabs(t.rows[best] - y) <= 0.6f * pitch)) return std::nullopt;
    return best;
  };
  struct Taken {
    std::size_t item, row;
  };
  std::vector<Taken> labels, figures;
  const std::uint32_t page = t.item_indices.empty() ? 0 : items[t.item_indices.front()].page;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (own.contains(i) || mask.contains(i) || it.page != page || text::trim(it.text).empty()) continue;
    if (!(it.x + it.width <= left + 1)) continue;
    const auto r = row_of(it.y + 0.35f * it.font_size);
    if (!r) continue;
    (tables::has_letter(it.text) ? labels : figures).push_back({i, *r});
  }
  std::set<std::size_t> labelled;
  for (const auto& l : labels) labelled.insert(l.row);
  if (2 * labelled.size() < n) return std::nullopt;
  float label_right = -std::numeric_limits<float>::infinity(), figure_left = left;
  for (const auto& l : labels) label_right = std::fmax(label_right, items[l.item].x);
  for (const auto& f : figures) figure_left = std::fmin(figure_left, items[f.item].x);
  if (!(label_right < figure_left)) return std::nullopt;
  // Figure columns: runs of overlapping extents (a year over its figures,
  // a currency sign apart).
  std::vector<std::pair<float, float>> spans;
  for (const auto& f : figures) spans.emplace_back(items[f.item].x, items[f.item].x + items[f.item].width);
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<float, float>> merged;
  for (const auto& [a, b] : spans) {
    if (merged.empty() || a > merged.back().second + 1) {
      merged.emplace_back(a, b);
    } else {
      merged.back().second = std::fmax(merged.back().second, b);
    }
  }
  std::vector<float> columns;
  for (const auto& [a, b] : merged) columns.push_back(b);
  const auto column_of = [&](float right) {
    std::size_t c = 0;
    while (c + 1 < merged.size() && right > merged[c].second + 0.5f) ++c;
    return c;
  };
  Table out = t;
  std::vector<float> xs{label_right};
  xs.insert(xs.end(), columns.begin(), columns.end());
  out.columns.insert(out.columns.begin(), xs.begin(), xs.end());
  for (auto& row : out.cells) row.insert(row.begin(), xs.size(), std::string());
  const auto by_reading = [&](const Taken& a, const Taken& b) {
    if (items[a.item].y != items[b.item].y) return items[a.item].y > items[b.item].y;
    return items[a.item].x < items[b.item].x;
  };
  std::sort(labels.begin(), labels.end(), by_reading);
  std::sort(figures.begin(), figures.end(), by_reading);
  const auto add = [&](std::string& cell, const TextItem& it) {
    if (!cell.empty()) cell += ' ';
    cell += std::string(text::trim(it.text));
  };
  for (const auto& l : labels) add(out.cells[l.row][0], items[l.item]);
  for (const auto& f : figures)
    add(out.cells[f.row][1 + column_of(items[f.item].x + items[f.item].width)], items[f.item]);
  for (const auto& l : labels) out.item_indices.push_back(l.item);
  for (const auto& f : figures) out.item_indices.push_back(f.item);
  std::sort(out.item_indices.begin(), out.item_indices.end());
  out.given_rows = true;
  return out;
}

// Tables set without rules under a bold header row, read where nothing
// drew or aligned a table: their columns stand on the text alone.
template <typename ItemOf>
void bold_header_tables(BandState& st, const ItemOf& band_item) {
  for (const auto& t : tables::detect_bold_header_tables(st.items, st.in.page).tables) {
    if (!st.shares_mask(t) &&
        judged(st.in.page, t, tables::TableSource::TextAlignment, band_item, st.in.body_size))
      st.accept(t, nullptr, true);
  }
}

void run_band(const PageTableInput& in, const TableBand& band, TableCollection& out) {
  static const RunningTextKeys kNoKeys;
  const auto& keys = in.running_keys ? *in.running_keys : kNoKeys;
  BandState st{in, band, out, {}, {}};
  st.items.reserve(band.positions.size());
  for (auto p : band.positions) st.items.push_back((*in.texts)[in.group[p]]);
  if (st.items.empty()) return;
  st.proportional = proportional_page(st.items);
  // Items of line-table regions (charts) stay out of every table.
  if (!in.regions.empty()) {
    for (std::size_t i = 0; i < st.items.size(); ++i) {
      if (item_in_region(st.items[i], in.regions)) st.mask.insert(i);
    }
  }
  const auto band_item = [&](std::size_t i) { return i < st.items.size() ? &st.items[i] : nullptr; };
  // Tables the structure tree declares come first; they need no free items.
  // The detector matched their cells, so a small table on a page of prose
  // is kept whatever share of the band it holds.
  if (in.struct_tables && !in.struct_tables->empty()) {
    for (const auto& t : tables::detect_struct_tables(st.items, *in.struct_tables, in.page))
      if (judged(in.page, t, tables::TableSource::Tagged, band_item, in.body_size))
        st.accept(t, nullptr, true);
  }
  auto rect = tables::detect_rect_tables_with_hints(st.items, tables::to_cell_rects(band.rects), in.page);
  // Stacked tables are written from the top down, whatever order their clusters came in.
  std::stable_sort(rect.tables.begin(), rect.tables.end(), [](const Table& a, const Table& b) {
    return !a.rows.empty() && !b.rows.empty() && text::total_gt(a.rows.front(), b.rows.front());
  });
  for (const auto& t : rect.tables) {
    if (st.shares_mask(t)) continue;
    auto c = candidate_of(t, t.source, band_item);
    c.proportional_page = st.proportional;
    c.page_items = &st.items;
    if (judge(in.page, c, keys, in.body_size).verdict != Verdict::Accept) continue;
    const auto wide = with_labels_beside(t, st.items, st.mask);
    st.accept(wide ? *wide : t, nullptr, true);
  }
  std::vector<TableHint> hints;
  hints.reserve(rect.hint_regions.size());
  for (const auto& h : rect.hint_regions) hints.push_back(table_hint_of(h));
  if (st.mask.empty()) {
    // A grid drawn only as thin filled rectangles, one per cell edge, is
    // ruled as much as one drawn with lines.
    // Stroked lines that only underline links draw no table either.
    const auto drawn = without_text_underlines(band.lines, st.items, in.page, in.links);
    const bool thin_rules = drawn.empty() && rect.tables.empty();
    auto rules = thin_rules ? thin_rect_rules(
                                  without_text_underlines(band.rects, st.items, in.page, in.links), in.page)
                            : tables::to_segment_lines(drawn);
    const bool underline_rules = thin_rules && !draws_column_rules(rules);
    // Tables ruled only under their header rows come first: read as a
    // grid, their rules join neighbouring tables into one.
    // A row's rest goes on from a table that runs to the foot of the page
    // before: no more lines under it there than a page's foot holds.
    const auto before = in.page > 0 ? out.bottom.find(in.page - 1) : out.bottom.end();
    const auto under = in.page > 0 ? out.lines_under_bottom.find(in.page - 1) : out.lines_under_bottom.end();
    const bool at_foot = under == out.lines_under_bottom.end() || under->second <= 2;
    const auto headed = tables::detect_header_rule_tables(
        st.items, rules, in.page,
        before != out.bottom.end() && at_foot ? &before->second.first_row : nullptr);
    for (std::size_t k = 0; k < headed.tables.size(); ++k) {
      // A cut row's rest under the header repeated: for the join with the
      // table it goes on from, past the tests a table of its own answers to.
      if (headed.row_rest[k]) {
        phase_log("page {}: cut row's rest under the repeated header", in.page);
        st.accept(headed.tables[k], nullptr, true);
        continue;
      }
      // Columns read from the rows alone answer to the text tests.
      const auto source =
          headed.text_columns[k] ? tables::TableSource::TextAlignment : tables::TableSource::HeaderRule;
      st.accept_header_rule(headed.tables[k], rules, underline_rules, source);
    }
    for (auto i = headed.used_lines.rbegin(); i != headed.used_lines.rend(); ++i)
      rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(*i));
    st.one_column_tables(rules, underline_rules);
    auto ruled = tables::detect_ruled_tables(st.items, rules, in.page);
    if (ruled.empty() && headed.tables.empty()) {
      if (const auto joined = joined_short_lines(band.lines, in.page); !joined.empty())
        ruled = tables::detect_ruled_tables(st.items, joined, in.page);
    }
    for (const auto& t : ruled) {
      if (!st.shares_mask(t) &&
          judged(in.page, t, tables::TableSource::RuledLines, band_item, in.body_size, underline_rules))
        st.accept(t, nullptr, true);
    }
  }
  if (st.mask.empty()) {
    for (const auto& h : hints) {
      if (h.rects.empty()) continue;
      if (auto g = build_hint_grid_table(st.items, h)) {
        const auto region_item = [&](std::size_t i) {
          return i < g->region.size() ? band_item(g->region[i]) : nullptr;
        };
        if (!judged(in.page, g->table, tables::TableSource::HintGrid, region_item, in.body_size)) continue;
        if (st.accept(g->table, &g->region, false)) st.mask.insert(g->region.begin(), g->region.end());
      }
    }
  }
  if (st.mask.empty() && !hints.empty()) {
    for (const auto& h : hints) {
      std::vector<std::size_t> sub;
      for (std::size_t i = 0; i < st.items.size(); ++i) {
        if (h.bottom - 15 <= st.items[i].y && st.items[i].y <= h.top + 15) sub.push_back(i);
      }
      // A drawn header band holds only the header and the first row: when
      // they make no table of their own they stay for the table below.
      if (st.accept_heuristic(sub)) st.mask.insert(sub.begin(), sub.end());
    }
  }
  std::vector<std::size_t> rest;
  for (std::size_t i = 0; i < st.items.size(); ++i) {
    if (!st.mask.contains(i)) rest.push_back(i);
  }
  const bool aligned = st.accept_heuristic(rest);
  if (!aligned && st.mask.empty()) bold_header_tables(st, band_item);
  // Column tables only where no shapes drew a table and nothing was taken.
  if (band.rects.size() > 5 || band.lines.size() > 3) return;
  for (std::size_t i = 0; i < st.items.size(); ++i) {
    bool ok = false;
    const auto ti = st.text_index_of(i, ok);
    if (ok && out.consumed.contains(ti)) return;
  }
  if (const auto t = tables::detect_column_tables(st.items, in.page)) {
    auto c = candidate_of(*t, tables::TableSource::Columns, band_item);
    c.proportional_page = st.proportional;
    c.band_items = &st.items;
    if (judge(in.page, c, keys, in.body_size).verdict == Verdict::Accept) st.accept(*t, nullptr, false);
  }
}

// Thin drawn rectangles read as rules when nothing else found a table.
void drawn_rule_fallback(const PageTableInput& in, TableCollection& out) {
  if (!in.rects || out.tables.contains(in.page)) return;
  if (thin_rect_rules(*in.rects, in.page).size() <= 9) return;
  const auto [items, index] = items_outside_regions(in);
  const auto segments =
      thin_rect_rules(without_text_underlines(*in.rects, items, in.page, in.links), in.page);
  if (segments.size() <= 9) return;
  const auto item_at = [&](std::size_t i) { return i < items.size() ? &items[i] : nullptr; };
  for (const auto& t : tables::detect_ruled_tables(items, segments, in.page)) {
    if (!judged(in.page, t, tables::TableSource::RuledLines, item_at, in.body_size,
                !draws_column_rules(segments)))
      continue;
    if (!push_page_table(out, in.page, t, item_at)) continue;
    for (auto i : t.item_indices) {
      if (i < index.size()) out.consumed.insert(index[i]);
    }
  }
}

}  // namespace

namespace {

// A split page that got no table: text-aligned detection over all its items.
void merged_band_retry(const PageTableInput& in, TableCollection& out) {
  if (in.bands.size() < 2 || out.tables.contains(in.page) || in.group.empty()) return;
  phase_log("page {}: merged-band retry ({} items, was_split={})", in.page, in.group.size(), true);
  const auto [items, index] = items_outside_regions(in);
  static const RunningTextKeys kNoKeys;
  const auto& keys = in.running_keys ? *in.running_keys : kNoKeys;
  const bool skip_body_pass = in.regions.empty() && in.unmasked_columns >= 2;
  const auto item_at = [&](std::size_t i) { return i < items.size() ? &items[i] : nullptr; };
  const bool proportional = proportional_page(items);
  for (const auto& t :
       tables::detect_heuristic_tables(items, skip_body_pass, in.body_size, in.content_width)) {
    auto c = candidate_of(t, tables::TableSource::TextAlignment, item_at);
    c.merged_retry = true;
    c.proportional_page = proportional;
    c.line_regions = !in.regions.empty();
    if (judge(in.page, c, keys, in.body_size).verdict != Verdict::Accept) continue;
    if (!push_page_table(out, in.page, t, item_at)) continue;
    for (auto i : t.item_indices) {
      if (i < index.size()) out.consumed.insert(index[i]);
    }
  }
}

// A page cut into halves at a table's column gap, the table gone on from
// the page before: its top repeats, over a rule, that page's lowest table's
// header word for word with its columns starting where they did. Two
// columns of text under a rule show no such header.
void continued_header_rule_table(const PageTableInput& in, TableCollection& out) {
  if (in.bands.size() < 2 || in.page == 0 || out.tables.contains(in.page)) return;
  const auto before = out.bottom.find(in.page - 1);
  if (before == out.bottom.end() || before->second.columns.size() < 2) return;
  const auto [items, index] = items_outside_regions(in);
  std::vector<LineSegment> lines;  // each band holds the lines crossing it
  for (const auto& b : in.bands) {
    for (const auto& l : b.lines) {
      if (std::none_of(lines.begin(), lines.end(), [&](const LineSegment& o) {
            return o.x0 == l.x0 && o.y0 == l.y0 && o.x1 == l.x1 && o.y1 == l.y1;
          }))
        lines.push_back(l);
    }
  }
  const auto rules = tables::to_segment_lines(without_text_underlines(lines, items, in.page, in.links));
  const auto item_at = [&](std::size_t i) { return i < items.size() ? &items[i] : nullptr; };
  const auto& want = before->second;
  for (const auto& t : tables::detect_header_rule_tables(items, rules, in.page).tables) {
    if (t.cells.empty() || t.cells.front() != want.first_row || t.columns.size() != want.columns.size())
      continue;
    bool same_starts = true;
    for (std::size_t c = 0; c < t.columns.size(); ++c)
      same_starts = same_starts && std::fabs(t.columns[c] - want.columns[c]) <= 1.5f;
    if (!same_starts || !judged(in.page, t, tables::TableSource::HeaderRule, item_at, in.body_size)) continue;
    if (!push_page_table(out, in.page, t, item_at)) continue;
    for (auto i : t.item_indices) {
      if (i < index.size()) out.consumed.insert(index[i]);
    }
  }
}

// The header row repeated over one row, at the foot (or the head) of a page
// whose neighbour's table is `wanted`, when nothing of the page's own tables
// stands below (above) the two lines.
void found_header_rows(const std::vector<TextItem>& texts, TableCollection& out,
                       const std::map<std::uint32_t, const TableCollection::TopTable*>& wanted, bool at_top) {
  std::map<std::uint32_t, std::vector<tables::heur::ItemRef>> free_items;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (wanted.contains(texts[i].page) && !out.consumed.contains(i))
      free_items[texts[i].page].emplace_back(i, &texts[i]);
  }
  std::vector<std::pair<std::uint32_t, tables::Table>> found;
  for (const auto& [page, items] : free_items) {
    const auto* other = wanted.at(page);
    auto t = at_top ? tables::detect_head_header_rows(items, other->columns, other->first_row)
                    : tables::detect_foot_header_rows(items, other->columns, other->first_row);
    if (!t) continue;
    const auto& own = out.tables.find(page);
    const auto beyond = [&](const PageBlock& b) {
      return at_top ? b.y > t->rows.front() : !(b.bottom.value_or(b.y) > t->rows.front());
    };
    if (own != out.tables.end() && std::any_of(own->second.begin(), own->second.end(), beyond)) continue;
    found.emplace_back(page, std::move(*t));
  }
  const auto item_at = [&](std::size_t i) { return i < texts.size() ? &texts[i] : nullptr; };
  for (auto& [page, t] : found) {
    if (!judged(page, t, tables::TableSource::RepeatedHeader, item_at, 0.0f)) continue;
    if (!push_page_table(out, page, t, item_at)) continue;
    out.consumed.insert(t.item_indices.begin(), t.item_indices.end());
  }
}

// A table whose first page holds only its header and one row, under which
// the page ends: the next page's highest table repeats that header.
void foot_header_rows(const std::vector<TextItem>& texts, TableCollection& out) {
  std::map<std::uint32_t, const TableCollection::TopTable*> wanted;  // page -> next page's table
  for (const auto& [page, top] : out.top) {
    if (page > 0) wanted[page - 1] = &top;
  }
  if (wanted.empty()) return;
  found_header_rows(texts, out, wanted, false);
}

// A table whose last row went on to the next page under its header
// repeated: the two lines at the top of that page.
void head_header_rows(const std::vector<TextItem>& texts, TableCollection& out) {
  std::map<std::uint32_t, const TableCollection::TopTable*> wanted;  // page -> previous page's table
  for (const auto& [page, low] : out.bottom) {
    if (page < std::numeric_limits<std::uint32_t>::max()) wanted[page + 1] = &low;
  }
  if (wanted.empty()) return;
  found_header_rows(texts, out, wanted, true);
}

}  // namespace

void detect_page_tables(const PageTableInput& in, TableCollection& out) {
  if (!in.texts) return;
  for (const auto& band : in.bands) run_band(in, band, out);
  drawn_rule_fallback(in, out);
  continued_header_rule_table(in, out);
  merged_band_retry(in, out);
  if (const auto low = out.bottom.find(in.page); low != out.bottom.end()) {
    std::set<long> lines;
    for (const auto i : in.group) {
      const auto& it = (*in.texts)[i];
      if (out.consumed.contains(i)) continue;  // a table's, its last row's wrapped lines among them
      if (it.y < low->second.y - 0.5f * it.font_size && !text::trim(it.text).empty())
        lines.insert(std::lround(it.y / std::max(0.5f * it.font_size, 1.0f)));
    }
    out.lines_under_bottom[in.page] = lines.size();
  }
}

namespace {

// Where the document's running text ends on the right: most of its lines
// of four words or more in the body's size end by then.
float running_text_right(const std::vector<TextItem>& texts, float body) {
  std::vector<float> rights;
  for (const auto& it : texts) {
    if (std::fabs(it.font_size - body) > 0.15f * body || !std::isfinite(it.x) || !std::isfinite(it.width) ||
        text::word_count(it.text) < 4)
      continue;
    rights.push_back(it.x + std::max(it.width, 0.0f));
  }
  if (rights.size() < 10) return NAN;
  const auto at = rights.begin() + static_cast<std::ptrdiff_t>(rights.size() * 9 / 10);
  std::nth_element(rights.begin(), at, rights.end());
  return *at;
}

}  // namespace

PageTableBands table_bands_of(const PageBandResult& result) {
  PageTableBands out;
  out.unmasked_columns = result.unmasked_columns;
  out.bands.reserve(result.bands.size());
  for (const auto& b : result.bands) out.bands.push_back({b.indices, b.rects, b.lines});
  return out;
}

TableCollection detect_document_tables(const std::vector<TextItem>& texts, const std::vector<Rect>& rects,
                                       const std::vector<LineSegment>& lines, const PageLineTables* regions,
                                       float body_size, const DocumentTableBands* bands,
                                       const std::vector<structure_tree::StructTable>* struct_tables,
                                       const std::vector<Rect>* links) {
  TableCollection out;
  if (texts.empty()) return out;
  const RunningTextKeys keys = running_text_keys(texts);
  std::map<std::uint32_t, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < texts.size(); ++i) groups[texts[i].page].push_back(i);
  // Shapes bucketed by page once, so each page reads only its own.
  std::map<std::uint32_t, std::vector<Rect>> page_rects;
  std::map<std::uint32_t, std::vector<LineSegment>> page_lines;
  for (const auto& r : rects) {
    if (groups.contains(r.page)) page_rects[r.page].push_back(r);
  }
  for (const auto& l : lines) {
    if (groups.contains(l.page)) page_lines[l.page].push_back(l);
  }
  const float text_right = running_text_right(texts, body_size);
  for (auto& [page, group] : groups) {
    PageTableInput in;
    in.page = page;
    in.text_right = text_right;
    in.texts = &texts;
    in.group = std::move(group);
    if (regions) {
      if (const auto r = regions->find(page); r != regions->end()) in.regions = r->second;
    }
    auto& pr = page_rects[page];
    in.rects = &pr;
    in.body_size = body_size;
    in.running_keys = &keys;
    in.struct_tables = struct_tables;
    if (links) {
      for (const auto& l : *links)
        if (l.page == page) in.links.push_back(l);
    }
    float lo = NAN, hi = NAN;
    for (auto ti : in.group) {
      lo = text::fmin_nan(lo, texts[ti].x);
      hi = text::fmax_nan(hi, texts[ti].x + texts[ti].width);
    }
    const float width = hi - lo;
    in.content_width = width > 1.0f ? width : 1.0f;
    const auto given = bands ? bands->find(page) : DocumentTableBands::const_iterator{};
    if (bands && given != bands->end() && !given->second.bands.empty()) {
      in.bands = given->second.bands;
      in.unmasked_columns = given->second.unmasked_columns;
    } else {
      TableBand band;
      band.positions.resize(in.group.size());
      for (std::size_t i = 0; i < band.positions.size(); ++i) band.positions[i] = i;
      band.rects = pr;
      band.lines = std::move(page_lines[page]);
      in.bands.push_back(std::move(band));
    }
    detect_page_tables(in, out);
  }
  foot_header_rows(texts, out);
  head_header_rows(texts, out);
  return out;
}

void drop_consumed_items(std::vector<TextItem>& texts, std::vector<std::uint8_t>& flags,
                         const std::unordered_set<std::size_t>& consumed) {
  if (consumed.empty()) return;
  std::size_t w = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (consumed.contains(i)) continue;
    if (w != i) {
      texts[w] = std::move(texts[i]);
      if (i < flags.size() && w < flags.size()) flags[w] = flags[i];
    }
    ++w;
  }
  texts.resize(w);
  if (flags.size() > w) flags.resize(w);
}

// ---------------------------------------------------------------------------
// Tables continued over pages

namespace {

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto end = s.find('\n', pos);
    if (end == std::string_view::npos) end = s.size();
    auto line = s.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    pos = end + 1;
  }
  return out;
}

// Text a document repeats at the head or foot of its pages: the same words,
// figures aside, at one height on three pages or more and on two in five of
// them (a running head, a "Page 2 of 9" foot). It stands between a table's
// pieces without parting them. A document of two pages shows it on both: at
// a page's foot, figures aside; over the next page's table only word for
// word, as a caption numbered on ("Table 1", "Table 2") is no running head.
class MarginRepeats {
 public:
  explicit MarginRepeats(const std::vector<TextItem>& items) : items_(items) {
    std::set<std::uint32_t> pages;
    for (std::size_t n = 0; n < items.size(); ++n) {
      pages.insert(items[n].page);
      const auto key = key_of(items[n], true);
      if (key.empty() || std::isnan(items[n].y)) continue;
      bins_[{key, bin_of(items[n].y)}].insert(items[n].page);
      bins_[{key_of(items[n], false), bin_of(items[n].y)}].insert(items[n].page);
    }
    // Two pages in five at least: a caption repeated over one table's
    // pages is no running head of a long document.
    needed_ = std::max<std::size_t>({2, std::min(kPages, pages.size()), (2 * pages.size() + 4) / 5});
  }
  bool contains(std::size_t n, bool at_foot) const {
    const bool masked = at_foot || needed_ >= kPages;
    auto key = key_of(items_[n], masked);
    if (key.empty() || std::isnan(items_[n].y)) return false;
    const std::int32_t b = bin_of(items_[n].y);
    // Each line counted once: many lines of one text cost no more.
    const auto [known, fresh] = answers_.try_emplace({std::move(key), b}, false);
    if (!fresh) return known->second;
    std::set<std::uint32_t> pages;
    for (std::int32_t d = -1; d <= 1 && !known->second; ++d) {
      const auto f = bins_.find({known->first.first, b + d});
      if (f == bins_.end()) continue;
      pages.insert(f->second.begin(), f->second.end());
      known->second = pages.size() >= needed_;
    }
    return known->second;
  }

 private:
  static constexpr std::size_t kPages = 3;
  static constexpr std::size_t kMaxWords = 10;  // a running line, not a paragraph
  static std::int32_t bin_of(float y) { return text::round_key(y / 2.0f); }
  // Masked keys start with a mark of their own, so the two kinds never meet.
  static std::string key_of(const TextItem& it, bool masked) {
    const auto t = text::trim(it.text);
    if (t.empty() || text::word_count(t) > kMaxWords) return {};
    std::string key = (masked ? "#" : "=") + std::string(t);
    if (!masked) return key;
    for (char& c : key) {
      if (c >= '0' && c <= '9') c = '#';
    }
    return key;
  }
  const std::vector<TextItem>& items_;
  std::map<std::pair<std::string, std::int32_t>, std::set<std::uint32_t>> bins_;
  mutable std::map<std::pair<std::string, std::int32_t>, bool> answers_;
  std::size_t needed_ = kPages;
};

// A continuation keeps its table's columns: as many, starting where they
// did. Starts read from the text move with a column set right or centred
// (a header word over narrower figures), so one column may stand off.
// With `shifted`, the columns may start elsewhere on the page (another
// column of the text) but keep their widths.
bool same_column_starts(const std::vector<float>& a, const std::vector<float>& b, bool shifted = false) {
  constexpr float kTolerance = 6.0f;
  if (a.empty() || a.size() != b.size()) return false;
  const float shift = shifted ? b.front() - a.front() : 0.0f;
  std::size_t off = 0;
  for (std::size_t i = 0; i < a.size(); ++i) off += !(std::fabs(a[i] + shift - b[i]) <= kTolerance);
  return off == 0 || (!shifted && off == 1 && a.size() >= 2);
}

// Where each of a table's first `count` columns starts. The rule readers
// keep every column's edges, the right one too; the text readers only the
// starts.
std::vector<float> column_starts(const std::vector<float>& edges, std::size_t count) {
  return {edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(std::min(edges.size(), count))};
}

// A header cell wrapped over two lines reads with or without a space at the
// wrap, whichever reader took it.
bool same_row_text(std::string_view a, std::string_view b) {
  const auto squeezed = [](std::string_view s) {
    std::string out;
    for (char ch : s) {
      if (ch != ' ') out += ch;
    }
    return out;
  };
  return squeezed(a) == squeezed(b);
}

}  // namespace

std::size_t table_column_count(std::string_view markdown) {
  const auto lines = split_lines(markdown);
  if (lines.size() < 2 || lines[1].find("---") == std::string_view::npos) return 0;
  const auto bars = static_cast<std::size_t>(std::count(lines[1].begin(), lines[1].end(), '|'));
  return bars > 0 ? bars - 1 : 0;
}

std::set<std::uint32_t> table_pages(const PageBlocks& tables) {
  std::set<std::uint32_t> out;
  for (const auto& [p, v] : tables) out.insert(p);
  return out;
}

namespace {

std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < s.size()) {
    const auto end = std::min(s.find_first_of(" \t|", at), s.size());
    if (end > at) out.emplace_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A page that only the table's last row goes on over: its header repeated
// word for word at the top, then lines in one of its columns alone. No
// reader finds a table there (one column of cells lines up with nothing),
// yet it is the row's rest. Returns that row; `used` gets the page's items
// it took, `to_foot` whether they reach the page's foot.
std::optional<std::string> lone_column_row(const std::vector<TextItem>& remaining,
                                           const std::vector<std::size_t>& at, const PageBlock& t,
                                           std::string_view header, std::size_t columns,
                                           std::vector<std::size_t>& used, bool& to_foot) {
  used.clear();
  to_foot = false;
  if (t.columns.size() != columns || columns < 2 || !t.right) return std::nullopt;
  // Top to bottom, then each line (baselines within 3 pt) left to right.
  std::vector<std::size_t> order(at);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return remaining[a].y > remaining[b].y; });
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    while (to < order.size() && remaining[order[to - 1]].y - remaining[order[to]].y <= 3.0f) ++to;
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(from),
              order.begin() + static_cast<std::ptrdiff_t>(to),
              [&](std::size_t a, std::size_t b) { return remaining[a].x < remaining[b].x; });
    from = to;
  }
  std::multiset<std::string> wanted;
  for (auto& w : words_of(header)) wanted.insert(std::move(w));
  const float left = t.columns.front() - 6.0f, right = *t.right + 6.0f;
  std::size_t n = 0;
  for (; n < order.size() && !wanted.empty(); ++n) {
    const auto& it = remaining[order[n]];
    if (it.x < left || it.x + std::max(it.width, 0.0f) > right) return std::nullopt;
    for (const auto& w : words_of(tables::escape_cell_text(text::trim(it.text)))) {
      const auto f = wanted.find(w);
      if (f == wanted.end()) return std::nullopt;
      wanted.erase(f);
    }
    used.push_back(order[n]);
  }
  if (!wanted.empty() || n == order.size()) return std::nullopt;
  // The cell's lines: in one column, each close under the one before.
  std::optional<std::size_t> column;
  std::string cell;
  float prev_y = remaining[order[n - 1]].y;
  const std::size_t head_end = n;
  for (; n < order.size(); ++n) {
    const auto& it = remaining[order[n]];
    const float size = it.font_size > 0 ? it.font_size : 10.0f;
    std::size_t c = 0;
    while (c + 1 < columns && it.x >= t.columns[c + 1] - 6.0f) ++c;
    const float end = c + 1 < columns ? t.columns[c + 1] : right;
    const bool fits = it.x >= t.columns[c] - 6.0f && it.x + std::max(it.width, 0.0f) <= end + 2.0f;
    if (!fits || (column && c != *column) || prev_y - it.y > 2.2f * size) break;
    column = c;
    if (!cell.empty()) cell += ' ';
    cell += text::trim(it.text);
    prev_y = it.y;
    used.push_back(order[n]);
  }
  if (n == head_end || !column || *column == 0) return std::nullopt;
  to_foot = n == order.size();
  std::string row = "|";
  for (std::size_t c = 0; c < columns; ++c) row += (c == *column ? tables::escape_cell_text(cell) : "") + "|";
  return row;
}

// A Markdown row's cells, an escaped bar kept inside its cell.
std::vector<std::string> row_cells(std::string_view row) {
  std::vector<std::string> out;
  row = text::trim(row);
  if (!row.starts_with('|') || !row.ends_with('|') || row.size() < 2) return out;
  std::string cell;
  for (std::size_t n = 1; n < row.size(); ++n) {
    if (row[n] == '\\' && n + 1 < row.size()) {
      cell += row[n];
      cell += row[++n];
    } else if (row[n] == '|') {
      out.push_back(std::string(text::trim(cell)));
      cell.clear();
    } else {
      cell += row[n];
    }
  }
  return out;
}

// A row the page break cut goes on under the repeated header with its
// first cell empty, that cell being done on the page before. It joins the
// row above when each of its filled cells goes on from a cell there that
// ends without a stop; a row of its own would end its cells.
std::optional<std::string> joined_cut_row(std::string_view above, std::string_view row) {
  const auto up = row_cells(above), down = row_cells(row);
  if (up.size() != down.size() || up.size() < 2 || !down.front().empty() || up.front().empty() ||
      up.front().find_first_not_of("-:") == std::string::npos)
    return std::nullopt;
  static constexpr std::string_view kStops[] = {".", "!", "?", ":", ";", "\u3002", "\uFF01", "\uFF1F"};
  // A dotted name's dot ("Card.types.") ends no sentence.
  const auto ends_sentence = [](std::string_view cell) {
    if (!std::any_of(std::begin(kStops), std::end(kStops),
                     [&](std::string_view e) { return cell.ends_with(e); }))
      return false;
    if (!cell.ends_with('.')) return true;
    const auto space = cell.find_last_of(' ');
    const auto word = cell.substr(space == std::string_view::npos ? 0 : space + 1);
    return word.substr(0, word.size() - 1).find('.') == std::string_view::npos;
  };
  bool any = false;
  for (std::size_t c = 1; c < down.size(); ++c) {
    if (down[c].empty()) continue;
    if (up[c].empty() || ends_sentence(up[c])) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  std::string out = "|";
  for (std::size_t c = 0; c < up.size(); ++c)
    out += up[c] + (up[c].empty() || down[c].empty() ? "" : " ") + down[c] + "|";
  return out;
}

}  // namespace

std::vector<std::size_t> merge_continued_tables(PageBlocks& tables, const std::vector<TextItem>& remaining,
                                                std::set<std::uint32_t>* beside_pages) {
  // The text left on each page, page-number tokens aside: a table goes on
  // over a page break when nothing stands below it on its page and nothing
  // above its continuation on the next.
  std::map<std::uint32_t, std::vector<std::size_t>> text_at;
  for (std::size_t n = 0; n < remaining.size(); ++n) {
    const auto& it = remaining[n];
    const auto t = text::trim(it.text);
    if (!t.empty() && !layout::is_page_number_token(t)) text_at[it.page].push_back(n);
  }
  const MarginRepeats furniture(remaining);
  std::vector<std::size_t> repeated_header;
  std::set<std::string> header_cells;  // of the run being built
  // Text below a table in a column of its own to the table's left is read
  // before it, text above its continuation in a column to its right after
  // it: the table goes on from the page's last column to the next's first.
  bool beside = false;
  const auto left_of = [&](std::size_t n, const PageBlock& b) {
    const auto& it = remaining[n];
    return !b.columns.empty() && it.x + std::max(it.width, 0.0f) < b.columns.front() - 6.0f;
  };
  const auto right_of = [&](std::size_t n, const PageBlock& b) {
    return b.right && remaining[n].x > *b.right + 6.0f;
  };
  // The page's lowest table when nothing is set below it.
  const auto last_table = [&](std::uint32_t p, bool& crossed) -> std::optional<std::size_t> {
    const auto& list = tables[p];
    if (list.empty()) return std::nullopt;
    std::size_t k = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
      if (list[i].bottom.value_or(list[i].y) < list[k].bottom.value_or(list[k].y)) k = i;
    }
    const auto at = text_at.find(p);
    if (at == text_at.end()) return k;
    const float bottom = list[k].bottom.value_or(list[k].y);
    if (!list[k].bottom) return std::nullopt;
    for (std::size_t n : at->second) {
      if (!(remaining[n].y < bottom - 2)) continue;
      if (furniture.contains(n, true)) {
        crossed = true;
      } else if (left_of(n, list[k])) {
        beside = true;
      } else {
        return std::nullopt;
      }
    }
    return k;
  };
  // The page's highest table when nothing is set above it but a repeat of
  // the run's header row (tagged exports leave it out of the table).
  std::vector<std::size_t> header_above;
  const auto first_table = [&](std::uint32_t p, bool& crossed) -> std::optional<std::size_t> {
    header_above.clear();
    const auto& list = tables[p];
    if (list.empty()) return std::nullopt;
    std::size_t k = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
      if (list[i].y > list[k].y) k = i;
    }
    if (const auto at = text_at.find(p); at != text_at.end()) {
      for (std::size_t n : at->second) {
        if (!(remaining[n].y > list[k].y + 2)) continue;
        if (furniture.contains(n, false)) {
          crossed = true;
          continue;
        }
        if (right_of(n, list[k])) {
          beside = true;
          continue;
        }
        if (!header_cells.contains(tables::escape_cell_text(text::trim(remaining[n].text))))
          return std::nullopt;
        header_above.push_back(n);
      }
    }
    return k;
  };
  std::vector<std::uint32_t> pages;
  for (const auto& [p, v] : tables) pages.push_back(p);
  std::size_t i = 0;
  while (i < pages.size()) {
    const std::uint32_t p = pages[i];
    bool foot_crossed = false;
    beside = false;
    const auto k = last_table(p, foot_crossed);
    const std::size_t c = k ? table_column_count(tables[p][*k].markdown) : 0;
    if (c == 0) {
      ++i;
      continue;
    }
    std::string tail;
    std::size_t j = i + 1;
    std::string header;
    {
      const auto head_lines = split_lines(tables[p][*k].markdown);
      header = std::string(head_lines.empty() ? std::string_view{} : head_lines[0]);
      header_cells.clear();
      std::string_view row = header;
      while (!row.empty()) {
        const auto bar = row.find('|');
        const auto cell = text::trim(row.substr(0, bar));
        if (!cell.empty()) header_cells.insert(std::string(cell));
        if (bar == std::string_view::npos) break;
        row.remove_prefix(bar + 1);
      }
    }
    // A page's first row after the header it repeats may be the rest of
    // the row the break cut.
    const auto add_first_row = [&](std::string_view row) {
      std::string& into = tail.empty() ? tables[p][*k].markdown : tail;
      std::string_view body = into;
      while (body.ends_with('\n')) body.remove_suffix(1);
      const auto from = body.rfind('\n');
      const std::size_t start = from == std::string_view::npos ? 0 : from + 1;
      if (from != std::string_view::npos || &into == &tail) {
        if (const auto joined = joined_cut_row(body.substr(start), row)) {
          into.replace(start, std::string::npos, *joined + "\n");
          return;
        }
      }
      tail += std::string(row) + "\n";
    };
    std::uint32_t last = p;
    while (true) {
      if (!(j < pages.size() && pages[j] == last + 1)) {
        // A page between holding no table: the last row going on alone.
        const auto at = text_at.find(last + 1);
        if (beside || at == text_at.end()) break;
        std::vector<std::size_t> used;
        bool to_foot = false;
        const auto row = lone_column_row(remaining, at->second, tables[p][*k], header, c, used, to_foot);
        if (!row) break;
        add_first_row(*row);
        repeated_header.insert(repeated_header.end(), used.begin(), used.end());
        ++last;
        foot_crossed = false;
        if (!to_foot) break;
        continue;
      }
      const std::uint32_t q = pages[j];
      bool head_crossed = false;
      const auto f = first_table(q, head_crossed);
      if (!f || table_column_count(tables[q][*f].markdown) != c) break;
      const auto lines = split_lines(tables[q][*f].markdown);
      const bool repeated = same_row_text(lines[0], header);
      const auto starts = column_starts(tables[p][*k].columns, c);
      const auto next_starts = column_starts(tables[q][*f].columns, c);
      // Past a running head or foot only the header repeated over the same
      // column starts shows that the same table goes on, not another one
      // set with as many columns.
      if ((foot_crossed || head_crossed) &&
          ((!repeated && header_above.empty()) || !same_column_starts(starts, next_starts)))
        break;
      // From a page's last column to the next page's first: the header
      // repeated over columns as wide as before.
      if (beside && (!repeated || !same_column_starts(starts, next_starts, true))) break;
      // A repeated header goes; a first row that differs is data and stays,
      // under columns starting where they did: a table of other columns
      // after a page break is another table, unless its first row holds
      // every word of the header (the header read twice over).
      if (!repeated && header_above.empty() && !starts.empty() && !next_starts.empty() &&
          !same_column_starts(starts, next_starts)) {
        std::multiset<std::string> first;
        for (auto& w : words_of(lines[0])) first.insert(std::move(w));
        bool repeats = true;
        for (const auto& w : words_of(header)) {
          const auto found = first.find(w);
          if (found == first.end()) {
            repeats = false;
            break;
          }
          first.erase(found);
        }
        if (!repeats) break;
      }
      bool first_row = true;
      if (!repeated) {
        add_first_row(lines[0]);
        first_row = false;
      }
      for (std::size_t r = 2; r < lines.size(); ++r) {
        if (lines[r].empty()) continue;
        if (first_row && repeated) {
          add_first_row(lines[r]);
        } else {
          tail += std::string(lines[r]) + "\n";
        }
        first_row = false;
      }
      repeated_header.insert(repeated_header.end(), header_above.begin(), header_above.end());
      if (beside && beside_pages) beside_pages->insert(q);
      foot_crossed = false;
      beside = false;
      const bool goes_on = tables[q].size() == 1 && last_table(q, foot_crossed) == f;
      tables[q].erase(tables[q].begin() + static_cast<std::ptrdiff_t>(*f));
      if (tables[q].empty()) tables.erase(q);
      ++j;
      last = q;
      if (!goes_on) break;
    }
    if (!tail.empty()) {
      auto& head = tables[p][*k].markdown;
      if (!head.ends_with('\n')) head += '\n';
      head += tail;
    }
    // A page whose first table joined the run may still hold other tables.
    i = (j > i + 1 && tables.contains(pages[j - 1])) ? j - 1 : j;
  }
  return repeated_header;
}

}  // namespace pagesift::markdown
