// The last gate of a region table: key-value blocks, running text, number
// fragments and dot-leader indexes are no tables.
#include <unicode/uchar.h>

#include <algorithm>
#include <map>

#include "tables/region_tables.h"

namespace pagesift::tables {
namespace {

using heur::is_digit;
using heur::is_numeric_like;

bool is_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
// Plain comparison settles ASCII; ICU is asked only from 0x80 up.
bool is_upper(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0x80 && u_isUUppercase(static_cast<UChar32>(c)));
}

std::size_t nonempty(const std::vector<std::string>& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const auto& s) { return !s.empty(); }));
}

bool contains(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

// A time of day: H:MM or HH:MM, seconds optional.
bool is_clock_time(std::string_view t) {
  const auto colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
  const auto rest = t.substr(colon + 1);
  if (rest.size() != 2 && !(rest.size() == 5 && rest[2] == ':')) return false;
  // In 12:30:45 the first colon is at 2 and the rest is 30:45, so index 5 may be the second colon;
  // every other place must hold a digit.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i != colon && !(i == colon + 3 && rest.size() == 5) && !is_digit(t[i])) return false;
  }
  return true;
}

// One passing test is enough. Lengths are in bytes, so non-ASCII text reaches the limit of 10
// sooner.
bool is_data_cell(std::string_view t) {
  if (is_numeric_like(t) || is_clock_time(t)) return true;
  const std::size_t digits = static_cast<std::size_t>(std::count_if(t.begin(), t.end(), is_digit));
  if (t.size() <= 10 && digits >= 4 && (contains(t, "/") || contains(t, "-")) &&
      std::all_of(t.begin(), t.end(), [](char c) { return is_digit(c) || c == '/' || c == '-'; })) {
    return true;
  }
  // Short codes such as M12: one ASCII digit at least, otherwise letters or numerals, so a space
  // or a full stop fails.
  if (t.size() <= 10 && digits > 0) {
    const auto cps = code_points(t);
    if (std::all_of(cps.begin(), cps.end(), [](char32_t c) {
          return is_letter(c) ||
                 u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
        })) {
      return true;
    }
  }
  if (digits > 0) {
    for (std::string_view unit : {"\u00b0", "V", "A", "Hz", "mA", "\u00b5", "pin", "MHz", "kHz"}) {
      if (contains(t, unit)) return true;
    }
  }
  if (contains(t, "(") && contains(t, ")") && digits > 0) return true;
  // With a digit present the degree sign alone has matched above, so this decides only texts
  // without digits, such as "°C to °F".
  return (contains(t, "\u00b0C") || contains(t, "\u00b0F")) && contains(t, "to");
}

// Finds words set as single letters, such as "T A B L E": five letters and four spaces make the
// least length of 9, and an odd length means the text ends on a letter.
bool is_letter_spaced(std::string_view t) {
  const auto cps = code_points(t);
  if (cps.size() < 9) return false;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (i % 2 == 0 ? !is_letter(cps[i]) : cps[i] != ' ') return false;
  }
  return cps.size() % 2 == 1;
}

}  // namespace

// Ten rows need at least eight with fewer than three filled cells and six whose first cell reads
// as a label. The empty test also guards the divisions.
bool is_key_value_layout(const CellRows& cells) {
  if (cells.empty()) return false;
  const std::size_t ncols = cells.front().size();
  std::size_t sparse = 0, labels = 0;
  for (const auto& row : cells) {
    if (nonempty(row) < 3) ++sparse;
    if (row.empty()) continue;
    const auto first = trim(row.front());
    if (first.empty()) continue;
    const auto cps = code_points(first);
    // "MAX LOAD (KG)" reads as a label without a colon; a digit in it, or a length under four
    // bytes, rules that out.
    const bool caps = first.size() >= 4 && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
                        return is_upper(c) || is_space(c) || c == '(' || c == ')';
                      });
    if (first.back() == ':' || caps) ++labels;
  }
  const auto rows = static_cast<float>(cells.size());
  return ncols < 7 && static_cast<float>(sparse) / rows > 0.7f && static_cast<float>(labels) / rows > 0.5f;
}

// Takes the commonest number of filled cells and asks how many rows come near it. With four
// columns and counts 4, 4, 4, 1, 1 the mode is 4, the range 2 to 6, and three rows of five pass
// the 0.4 share.
bool has_consistent_columns(const CellRows& cells) {
  if (cells.size() < 3) return true;
  const std::size_t ncols = cells.front().size();
  std::map<std::size_t, std::size_t> freq;
  std::vector<std::size_t> counts;
  for (const auto& row : cells) {
    counts.push_back(nonempty(row));
    ++freq[counts.back()];
  }
  std::size_t mode = 0, best = 0;
  for (const auto& [count, f] : freq) {
    if (f >= best) {  // ascending keys: a tie goes to the larger count
      best = f;
      mode = count;
    }
  }
  const std::size_t tol = ncols >= 16 ? ncols / 4 : 2;
  // The lower bound stops at 0, since an unsigned 1 less 2 would wrap round to a huge number.
  const std::size_t lo = mode > tol ? mode - tol : 0, hi = mode + tol;
  const auto within =
      std::count_if(counts.begin(), counts.end(), [&](std::size_t c) { return c >= lo && c <= hi; });
  const float share = static_cast<float>(within) / static_cast<float>(cells.size());
  return ncols >= 16 ? share > 0.25f : share > 0.4f;
}

// Shares are taken over the cells with text, so blank cells do not dilute them. Three columns pass
// in both modes once any cell has text.
bool has_table_like_content(const CellRows& cells, bool strict) {
  const std::size_t ncols = cells.empty() ? 0 : cells.front().size();
  std::size_t n = 0, data = 0;
  for (const auto& row : cells) {
    for (const auto& c : row) {
      const auto t = trim(c);
      if (t.empty()) continue;
      ++n;
      if (is_data_cell(t)) ++data;
    }
  }
  if (n == 0) return false;
  const float r = static_cast<float>(data) / static_cast<float>(n);
  if (!strict) return ncols >= 3 || r > 0.2f;
  if (ncols >= 3 || r > 0.3f) return true;
  if (ncols != 2) return false;
  // A strict two-column grid can still pass on short texts: the first row is left out and the
  // average, rounded down, must be under 26 bytes. A grid of one row has nothing to count and
  // fails.
  std::size_t count = 0, bytes = 0;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    for (const auto& c : cells[i]) {
      const auto t = trim(c);
      if (t.empty()) continue;
      ++count;
      bytes += t.size();
    }
  }
  return count > 0 && bytes / count < 26;
}

bool is_paragraph_content(const CellRows& cells, const CellRows* lines) {
  const std::size_t ncols = cells.empty() ? 0 : cells.front().size();
  const std::size_t slots = cells.size() * ncols;
  std::vector<std::string_view> texts;
  for (const auto& row : cells) {
    for (const auto& c : row) {
      const auto t = trim(c);
      if (!t.empty()) texts.push_back(t);
    }
  }
  const std::size_t n = texts.size();
  if (slots == 0 || n < 4) return false;
  std::size_t hyphenated = 0, spaced = 0;
  for (auto t : texts) {
    if (is_letter_spaced(t)) ++spaced;
    // A hyphen after a letter marks a word broken at a line end; after a digit it does not count.
    if (t.size() >= 2 && t.back() == '-') {
      const auto cps = code_points(t.substr(0, t.size() - 1));
      if (!cps.empty() && is_letter(cps.back())) ++hyphenated;
    }
  }
  // Lengths are those of the lines a cell was set on: a cell of wrapped
  // lines folded into one is long without being a line of prose.
  std::size_t measured = 0, long_texts = 0, bytes = 0;
  const auto measure = [&](std::string_view t) {
    ++measured;
    bytes += t.size();
    if (t.size() > 60) ++long_texts;
  };
  if (lines) {
    for (const auto& row : *lines) {
      for (const auto& c : row) {
        if (const auto t = trim(c); !t.empty()) measure(t);
      }
    }
  } else {
    for (auto t : texts) measure(t);
  }
  const float fn = static_cast<float>(n);
  const float fm = static_cast<float>(std::max<std::size_t>(measured, 1));
  // One broken word is enough in up to 33 filled cells, since 1/33 is just over 0.03.
  if (static_cast<float>(hyphenated) / fn > 0.03f) return true;
  // Eleven rows of four columns with 19 filled cells are 57 percent empty and count as text; with
  // 20 filled they do not.
  if (cells.size() >= 11 && 1.0f - fn / static_cast<float>(slots) > 0.55f) return true;
  if (spaced > 0 && static_cast<float>(spaced) / fn > 0.08f) return true;
  if (static_cast<float>(long_texts) / fm > 0.3f) return true;
  return static_cast<float>(long_texts) / fm > 0.2f && static_cast<float>(bytes) / fm > 40.0f;
}

// The tests run in order and the first failure decides. A grid of at most five columns that
// assess_table_cells accepts skips two of them, the filled first column and the running text; the
// others still apply.
bool validate_region_table(const CellRows& cells, std::size_t columns, bool strict, const CellRows* lines) {
  using heur::debug;
  using heur::kTarget;
  const std::size_t rows = cells.size();
  std::size_t filled = 0;
  for (const auto& row : cells) filled += nonempty(row);
  if (!strict && rows <= 2 && filled > 0) {
    bool tiny = true;
    for (const auto& row : cells) {
      for (const auto& c : row) {
        if (!c.empty() && !(c.size() <= 2 && std::all_of(c.begin(), c.end(), is_digit))) tiny = false;
      }
    }
    if (tiny) {
      debug(kTarget, "  validation 0 fail: tiny all-numeric fragment ({} cells)", filled);
      return false;
    }
  }
  const bool toc = columns <= 5 && assess_table_cells(cells);
  if (!toc) {
    const auto first = static_cast<std::size_t>(std::count_if(
        cells.begin(), cells.end(), [](const auto& r) { return !r.empty() && !r.front().empty(); }));
    // Integer division: ten rows need two filled first cells, fewer than four rows need none.
    if (first < rows / 4) {
      debug(kTarget, "  validation 1 fail: {}/{} rows have first col", first, rows);
      return false;
    }
  }
  const auto multi = static_cast<std::size_t>(
      std::count_if(cells.begin(), cells.end(), [](const auto& r) { return nonempty(r) >= 2; }));
  // Strict mode wants two filled cells in every row; otherwise a third of the rows will do, three
  // of ten, and never fewer than one.
  const std::size_t need = strict ? rows : std::max<std::size_t>(1, rows / 3);
  if (multi < need) {
    debug(kTarget, "  validation 2 fail: {}/{} rows multi-col (need {})", multi, rows, need);
    return false;
  }
  if (rows > 200) return false;
  // A strict grid without rows passes the test above with 0 of 0; the average of 0 makes it fail
  // here.
  const float avg = rows ? static_cast<float>(filled) / static_cast<float>(rows) : 0.0f;
  if (avg < 1.5f) {
    debug(kTarget, "  validation 4 fail: avg_cells={:.1f} < {:.1f}", avg, 1.5f);
    return false;
  }
  if (is_key_value_layout(cells)) {
    debug(kTarget, "  validation 5 fail: key-value layout");
    return false;
  }
  if (!has_consistent_columns(cells)) {
    debug(kTarget, "  validation 6 fail: inconsistent columns");
    return false;
  }
  if (!has_table_like_content(cells, strict)) {
    debug(kTarget, "  validation 7 fail: no table-like content");
    return false;
  }
  if (!toc && is_paragraph_content(cells, lines)) {
    debug(kTarget, "  validation 9 fail: paragraph content");
    return false;
  }
  if (is_inline_leader_index(cells)) {
    debug(kTarget, "  validation 9 fail: inline-leader index");
    return false;
  }
  return true;
}

}  // namespace pagesift::tables
