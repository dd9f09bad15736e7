/*
 * Judges whether a grid of cell strings reads as a contents list or an index, and builds cell text
 * from separate text pieces. make_table is where the two sides meet: it runs the judgement on the
 * finished cells and stores the answer with them in the record. The judgement goes from cheap,
 * clear signs (leader dots, section numbers) to statistics over the last column's page numbers.
 * Underneath lie UTF-8 helpers that decode in place and mostly return views into the caller's
 * string, so that string must outlive them. No state is kept between calls.
 */
#include "tables/table.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "tables/heuristic_util.h"

namespace pagesift::tables {
namespace {

bool is_space_cp(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');  // the ASCII white space, without the lookup
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A reference cell: 12, A-4, 3B, or "12, 47, 103".
bool is_reference_cell(std::string_view t) {
  if (t.empty()) return false;
  bool digit = false, ok = true;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!((c >= 'A' && c <= 'Z') || c == '-')) {
      ok = false;
      break;
    }
  }
  // A single code has no length limit, so 12345 passes here; in the comma list below each number
  // may have at most four digits.
  if (ok && digit) return true;
  std::size_t start = 0;
  while (true) {
    const auto p = t.find(", ", start);
    const auto part = t.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
    if (part.empty() || part.size() > 4 || !all_digits(part)) return false;
    if (p == std::string_view::npos) return true;
    start = p + 2;
  }
}

// Counts full stops against the length in bytes: ". . ." has 3 dots in 5 bytes and passes as 6 >
// 5, while dots set two spaces apart (3 in 7 bytes) do not. A character other than white space or
// a full stop, an ellipsis included, fails the text.
bool is_leader_text(std::string_view t) {
  std::size_t dots = 0;
  for (char32_t c : code_points(t)) {
    if (c == '.') {
      ++dots;
    } else if (!is_space_cp(c)) {
      return false;
    }
  }
  return dots >= 3 && dots * 2 > t.size();
}

bool has_trailing_leader(std::string_view t) {
  std::size_t i = t.size();
  while (i > 0 && t[i - 1] == '.') --i;
  // The dots need a space before them, so "Scope ...." is a title with its leader but "and so
  // on..." is ordinary text.
  if (t.size() - i < 3 || i == 0 || t[i - 1] != ' ') return false;
  return has_letter(trim(t.substr(0, i)));
}

// An entry needs a reference cell somewhere in the row and a leader tied to words: either a cell
// of dots with letters in some cell before it, as in "Scope", ".....", "12", or one cell that
// holds title and dots together.
bool is_entry_row(const std::vector<std::string>& row) {
  bool ref = false;
  for (const auto& c : row) {
    if (is_reference_cell(trim(c))) {
      ref = true;
      break;
    }
  }
  if (!ref) return false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto t = trim(row[i]);
    if (t.empty()) continue;
    if (is_leader_text(t)) {
      for (std::size_t j = 0; j < i; ++j) {
        if (has_letter(row[j])) return true;
      }
      continue;
    }
    if (has_trailing_leader(t)) return true;
  }
  return false;
}

// Strips leading spaces, dots and ellipses.
std::string_view strip_leaders(std::string_view s) {
  while (!s.empty()) {
    if (s[0] == ' ' || s[0] == '.') {
      s.remove_prefix(1);
    } else if (s.starts_with("\u2026")) {
      s.remove_prefix(3);
    } else {
      break;
    }
  }
  return s;
}

// Each part must be one to three digits, so "1.2.3" counts three parts. A trailing dot leaves an
// empty last part and fails, which is why callers strip it first.
bool dotted_number(std::string_view w, std::size_t min_parts, std::size_t max_parts) {
  std::size_t parts = 0, start = 0;
  while (true) {
    const auto p = w.find('.', start);
    const auto part = w.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
    if (part.empty() || part.size() > 3 || !all_digits(part)) return false;
    ++parts;
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return parts >= min_parts && parts <= max_parts;
}

}  // namespace

namespace {

// The code point at byte `i` of `s` (not past its end) and its length in bytes.
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t* len) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length; a stray continuation byte counts as one byte, so
  // the length is at least 1 and loops over the text advance.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the view is read as a single byte, which keeps the loop below
  // inside the view.
  if (i + n > s.size()) n = 1;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  // Each further byte adds six bits: E2 80 A6 starts as 2, becomes 0x80, then 0x2026, the
  // ellipsis.
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  *len = n;
  return c;
}

// Whether the first code point of non-empty `s` is white space; read in place,
// as these run once per character.
bool starts_with_space(std::string_view s) {
  std::size_t n = 0;
  return is_space_cp(code_point_at(s, 0, &n));
}

}  // namespace

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    out.push_back(code_point_at(s, i, &n));
    i += n;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  // Unicode white space: decode at both ends.
  auto lead = [](std::string_view v) -> std::size_t {
    const auto b = static_cast<unsigned char>(v[0]);
    return b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
  };
  while (!s.empty()) {
    const auto n = std::min(lead(s), s.size());
    if (!starts_with_space(s.substr(0, n))) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Bytes of the form 10xxxxxx continue a code point, so step back to its lead byte before
    // testing; a no-break space (C2 A0) then goes as a whole and no half character stays behind.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    if (!starts_with_space(s.substr(i))) break;
    s.remove_suffix(s.size() - i);
  }
  return s;
}

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // U+00AA is the first alphabetic code point above ASCII, so the ones below it need no lookup.
  return c >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(c));
}

bool has_letter(std::string_view s) {
  for (std::size_t i = 0, n = 0; i < s.size(); i += n) {
    if (is_letter(code_point_at(s, i, &n))) return true;
  }
  return false;
}

// `start` is npos between words and the word's first byte inside one. White space closes a word,
// so a word that runs to the end is added after the loop. The views point into `s`.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = std::min<std::size_t>(b < 0x80         ? 1
                                                : (b >> 5) == 6  ? 2
                                                : (b >> 4) == 14 ? 3
                                                                 : 4,
                                                s.size() - i);
    const bool sp = starts_with_space(s.substr(i, n));
    if (sp && start != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!sp && start == std::string_view::npos) {
      start = i;
    }
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

std::optional<std::uint32_t> roman_value(std::string_view text) {
  std::string t(trim(text));
  if (t.empty() || t.size() > 16) return std::nullopt;
  for (auto& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto val = [](char c) -> int {
    switch (c) {
      case 'i':
        return 1;
      case 'v':
        return 5;
      case 'x':
        return 10;
      case 'l':
        return 50;
      case 'c':
        return 100;
      default:
        return -1;
    }
  };
  int total = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const int v = val(t[i]);
    if (v < 0) return std::nullopt;
    const int next = i + 1 < t.size() ? val(t[i + 1]) : 0;
    // A smaller numeral before a larger one is subtracted: xiv gives 10 - 1 + 5 = 14. An unknown
    // next letter reads as -1 here and ends the parse on its own turn.
    total += next > v ? -v : v;
  }
  // The upper limit also keeps total / 100 within the four entries of `hundreds`. The check after
  // it refuses loose spellings: iiii sums to 4, is written back as iv, and fails.
  if (total <= 0 || total > 399) return std::nullopt;
  // Canonical form only: writing the value back must give the same text.
  static const char* const hundreds[] = {"", "c", "cc", "ccc"};
  static const char* const tens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
  static const char* const ones[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  const std::string back = std::string(hundreds[total / 100]) + tens[(total / 10) % 10] + ones[total % 10];
  if (back != t) return std::nullopt;
  return static_cast<std::uint32_t>(total);
}

std::optional<std::uint32_t> parse_page_ref(std::string_view text) {
  const auto t = trim(text);
  if (t.empty()) return std::nullopt;
  // At most four digits are taken as a number; a longer run falls through to the Roman reader,
  // which refuses digits.
  if (all_digits(t) && t.size() <= 4) {
    std::uint32_t v = 0;
    for (char c : t) v = v * 10 + static_cast<std::uint32_t>(c - '0');
    return v;
  }
  return roman_value(t);
}

// Looks for entries held whole in one cell, such as "Scope ... 12". The dots must stand apart from
// the text on both sides, and only figures and their punctuation may follow. Blank cells are not
// counted; of at least four filled cells a quarter must match, so one in four is just enough.
bool is_inline_leader_index(const CellRows& cells) {
  std::size_t n = 0, count = 0;
  for (const auto& row : cells) {
    for (const auto& cell : row) {
      const auto t = trim(cell);
      if (t.empty()) continue;
      ++n;
      const auto p = t.find("...");
      if (p == std::string_view::npos) continue;
      std::size_t e = p;
      while (e < t.size() && t[e] == '.') ++e;
      if (p > 0 && t[p - 1] != ' ') continue;
      if (e < t.size() && t[e] != ' ') continue;
      const auto rest = trim(t.substr(e));
      const bool rest_ok = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == ' ' || c == '$' || c == ',' || c == '-' || c == '.';
      }) && std::any_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
      const auto before = t.substr(0, p);
      if (rest_ok && (has_letter(before) || trim(before).empty())) ++count;
    }
  }
  return n >= 4 && static_cast<float>(count) / static_cast<float>(n) >= 0.25f;
}

bool assess_table_cells(const CellRows& cells) {
  const std::size_t n = cells.size();
  if (n == 0) return false;
  const std::size_t w = cells[0].size();
  std::size_t entries = 0;
  for (const auto& row : cells) entries += is_entry_row(row) ? 1 : 0;
  // Enough entry rows settle it whatever the width: 2 of 6 rows pass, 1 of 4 does not.
  if (0.3f <= static_cast<float>(entries) / static_cast<float>(n)) return true;
  if (is_inline_leader_index(cells)) return true;
  if (w < 2) return false;
  const std::size_t last = w - 1;
  if (n >= 4) {
    std::size_t s = 0, k = 0, d = 0;
    for (const auto& row : cells) {
      // Only the first filled cell of each row is looked at, hence the break: its first word,
      // without closing dots, must be a section number, so "1.2." counts as "1.2".
      for (const auto& c : row) {
        const auto t = trim(c);
        if (t.empty()) continue;
        auto ws = words(t);
        auto first = ws.empty() ? std::string_view{} : ws[0];
        while (!first.empty() && first.back() == '.') first.remove_suffix(1);
        if (!first.empty() && dotted_number(first, 2, 6)) ++s;
        break;
      }
      if (row.size() < w) continue;
      const auto t = trim(row[last]);
      if (t.empty()) continue;
      ++k;
      const auto ws = words(t);
      if (std::all_of(ws.begin(), ws.end(), [](std::string_view x) { return all_digits(x); })) ++d;
    }
    // Section numbers are measured against all rows, whole-number last cells against the filled
    // ones alone. With five full rows, three numbered ones and four numeric last cells pass (0.6
    // and 0.8).
    if (k >= 3 && 0.6f <= static_cast<float>(s) / static_cast<float>(n) &&
        0.7f <= static_cast<float>(d) / static_cast<float>(k)) {
      return true;
    }
  }
  // The looser tests below rest on page numbers in the last of two or three columns, and a single
  // row shows no order.
  if (w >= 4 || n == 1) return false;
  bool leaders = false;
  for (const auto& row : cells) {
    if (row.empty()) continue;
    if (row.size() > last) {
      const auto t = trim(row[last]);
      if (t.starts_with("..") || t.starts_with("\u2026")) leaders = true;
    }
    for (const auto& c : row) {
      auto t = trim(c);
      if (t.size() < 2) continue;
      while (!t.empty() && (t[0] == '.' || t.starts_with("\u2026"))) t.remove_prefix(t[0] == '.' ? 1 : 3);
      if (t.empty()) leaders = true;
    }
  }
  // With leaders present, a last cell such as "..... 12" has to lose its dots before it can be
  // read as page 12.
  auto page_text = [&](std::string_view cell) { return leaders ? strip_leaders(cell) : trim(cell); };
  // Two to four rows are too few for shares, so every row must fit: a page number in each,
  // strictly rising, and first cells of two words or more. Without leaders each first cell also
  // needs a list or section number: "1. Scope of work" on 3 and "2. Terms of use" on 7 pass.
  if (n <= 4) {
    std::vector<std::uint32_t> values;
    for (const auto& row : cells) {
      const auto v = parse_page_ref(row.size() > last ? page_text(row[last]) : std::string_view{});
      if (v) values.push_back(*v);
    }
    std::vector<std::string_view> firsts;
    for (const auto& row : cells) {
      if (!row.empty() && !trim(row[0]).empty()) firsts.push_back(trim(row[0]));
    }
    if (firsts.size() < 2) return false;
    for (const auto f : firsts) {
      const auto ws = words(f);
      if (ws.size() < 2 || !has_letter(f)) return false;
      if (!leaders) {
        const auto w0 = ws[0];
        const bool list_number = w0.size() >= 2 && w0.size() <= 4 && (w0.back() == '.' || w0.back() == ')') &&
                                 all_digits(w0.substr(0, w0.size() - 1));
        bool section = false;
        for (auto x : ws) {
          while (!x.empty() && (x.back() == ':' || x.back() == '.')) x.remove_suffix(1);
          if (!x.empty() && x.find('.') != std::string_view::npos && dotted_number(x, 2, 64)) section = true;
        }
        if (!list_number && !section) return false;
      }
    }
    if (values.size() != n) return false;
    for (std::size_t i = 1; i < values.size(); ++i) {
      if (values[i] <= values[i - 1]) return false;
    }
    return true;
  }
  // A first row whose last cell is no page number, such as a heading "Total" over a column of
  // figures, rules the grid out.
  if (cells[0].size() <= last || !parse_page_ref(page_text(trim(cells[0][last])))) return false;
  std::size_t t = 0;
  std::vector<std::uint32_t> values;
  for (const auto& row : cells) {
    if (row.size() <= last || trim(row[last]).empty()) continue;
    ++t;
    if (const auto v = parse_page_ref(page_text(trim(row[last])))) values.push_back(*v);
  }
  const std::size_t j = values.size();
  // Blank last cells are left out of the share: of five filled ones four must parse, as three fall
  // short of 3.5.
  if (t < 4 || static_cast<float>(j) < 0.7f * static_cast<float>(t)) return false;
  std::size_t letter_rows = 0, letter_words = 0;
  for (const auto& row : cells) {
    if (row.empty() || !has_letter(row[0])) continue;
    ++letter_rows;
    for (const auto x : words(row[0])) letter_words += has_letter(x) ? 1 : 0;
  }
  if (static_cast<float>(letter_rows) < 0.6f * static_cast<float>(n)) return false;
  if (j < 2) return false;
  std::size_t up = 0;
  // Equal neighbours count as rising, since several entries can start on one page.
  for (std::size_t i = 1; i < j; ++i) up += values[i] >= values[i - 1] ? 1 : 0;
  if (static_cast<float>(up) < 0.7f * static_cast<float>(j - 1)) return false;
  const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
  auto sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const bool dup = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  // Gaps or repeats are what page numbers show: 3, 7, 9, 12, 15 span 13 values for 5 entries and
  // pass. An unbroken run such as 1 to 5 could as well be a count or ranking, so it must also have
  // wordy titles, 1.8 words with letters on average.
  if (static_cast<std::size_t>(*mx - *mn) + 1 != j || dup) return true;
  if (letter_rows == 0) return false;
  return static_cast<float>(letter_words) / static_cast<float>(letter_rows) >= 1.8f;
}

Table make_table(std::vector<float> columns, std::vector<float> rows, CellRows cells,
                 std::vector<std::size_t> item_indices) {
  Table t;
  // Must come before the cells are moved into the record, which leaves `cells` without its
  // contents. The source, links and given_rows keep their defaults.
  t.is_toc = assess_table_cells(cells);
  t.columns = std::move(columns);
  t.rows = std::move(rows);
  t.cells = std::move(cells);
  t.item_indices = std::move(item_indices);
  return t;
}

std::string_view table_source_name(TableSource source) {
  switch (source) {
    case TableSource::Tagged:
      return "tagged";
    case TableSource::RectGrid:
      return "rectangle-grid";
    case TableSource::RowStripes:
      return "row-stripe";
    case TableSource::StackedBoxes:
      return "stacked-box";
    case TableSource::MergedClusters:
      return "merged-cluster";
    case TableSource::CellRects:
      return "cell-rectangle";
    case TableSource::ChartCluster:
      return "chart-cluster";
    case TableSource::RuledLines:
      return "ruled";
    case TableSource::HeaderRule:
      return "header-rule";
    case TableSource::HintGrid:
      return "hint-grid";
    case TableSource::TextAlignment:
      return "text-aligned";
    case TableSource::Columns:
      return "column-block";
    case TableSource::RepeatedHeader:
      return "repeated-header";
    case TableSource::Unknown:
      break;
  }
  return "unknown";
}

// Decides for each piece whether a space goes before it. Between two pieces on the baseline a
// space is the default and the checks below only take it away; two script runs in a row are joined
// without one.
std::string join_cell_text(const std::vector<const TextItem*>& items) {
  std::string s;
  const TextItem* prev = nullptr;
  for (const TextItem* it : items) {
    const auto t = trim(it->text);
    if (t.empty()) continue;
    if (prev) {
      const bool ps = prev->script_offset != 0, cs = it->script_offset != 0;
      bool space = true;
      if (ps != cs) {
        space = !cs;  // a script run attaches to the text before it
      } else if (!ps) {
        // The two ratios catch a size change of more than 15 percent either way; a missing size
        // gives 1, no change. Sizes 12 then 8 with baselines 100 and 104 overlap and are joined.
        const float a = prev->font_size > 0 ? it->font_size / prev->font_size : 1;
        const float b = it->font_size > 0 ? prev->font_size / it->font_size : 1;
        // A smaller run raised or lowered against the one before is its
        // script; one wholly under the other's baseline or over its top (a
        // label under a headline) is the cell's next line.
        const bool overlap = it->y < prev->y + prev->font_size && prev->y < it->y + it->font_size;
        if ((a < 0.85f || b < 0.85f) && std::fabs(it->y - prev->y) > 1.0f && overlap) space = false;
        if (!s.empty() && (s.back() == '(' || s.back() == '[' || s.back() == '{' || s.back() == '-'))
          space = false;
        // Together with the check on the text so far, this closes up a hyphen on both sides: the
        // pieces 10, - and 20 become 10-20.
        if (t[0] == '-' || t[0] == ')' || t[0] == ']' || t[0] == '}') space = false;
        if (space && heur::pieces_of_one_word(*prev, *it, s, it->text)) space = false;
        // A figure cut where its column ran out goes on on the next line.
        if (space && it->y < prev->y - 0.5f * prev->font_size) {
          // Only the last word so far is compared, or the whole text when it has no space yet.
          const auto word = s.find_last_of(' ');
          if (heur::cut_grouped_figure(std::string_view(s).substr(word == std::string::npos ? 0 : word + 1),
                                       t))
            space = false;
        }
      } else {
        space = false;
      }
      if (space) s += ' ';
    }
    if (it->script_offset > 0) {
      s += "<sup>";
      s += t;
      s += "</sup>";
    } else if (it->script_offset < 0) {
      s += "<sub>";
      s += t;
      s += "</sub>";
    } else {
      s += t;
    }
    // Blank pieces never get here, so spacing is measured from the last piece that gave text.
    prev = it;
  }
  return s;
}

}  // namespace pagesift::tables
