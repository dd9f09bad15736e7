/*
 * Decides how many header rows a table has, by judging what its cell texts look like.
 * header_row_count takes a declared count as it comes; without one it turns the first rows into
 * plain texts with row_cell_texts and hands them to header_row_count_of_texts. There the first row
 * must pass shape checks, after which columns vote by comparing the value kind of their body
 * cells, found by classify_cell_value, with that of their heading. Only a table without typed
 * columns is judged by repeated headings and heading length.
 */
#include <algorithm>
#include <map>
#include <span>
#include <unordered_set>

#include "tables/table_builder.h"
#include "text/unicode.h"

namespace folivex::tables {

using model::CellSlot;
using model::TableRow;

namespace {

// Decimal floating-point literal: sign, digits with an optional fraction,
// optional exponent (the forms a standard float parser accepts, minus inf/nan,
// which hold no digit anyway).
bool parses_as_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && text::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && text::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && text::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return false;
  }
  // Left-over characters mean the text is not one number: "2024-01-15" stops at the first inner
  // '-' and fails here, which leaves it for the date check.
  return i == s.size();
}

std::string lower(std::string_view s) {
  std::string out;
  std::size_t pos = 0;
  while (pos < s.size()) text::append_lower(out, text::next_char(s, pos));
  return out;
}

std::string norm(std::string_view s) { return lower(text::trim(s)); }

// Whether norm(s) is `normed`, without building norm(s): a long cell stops
// at its first difference instead of being copied.
bool norm_equals(std::string_view s, std::string_view normed) {
  s = text::trim(s);
  std::string piece;
  std::size_t pos = 0;
  std::size_t at = 0;
  while (pos < s.size()) {
    piece.clear();
    text::append_lower(piece, text::next_char(s, pos));
    // at cannot pass the end of normed, since a piece is added only after it matched in full; at
    // the end, compare sees an empty range and a further non-empty piece differs.
    if (normed.compare(at, piece.size(), piece) != 0) return false;
    at += piece.size();
  }
  return at == normed.size();
}

}  // namespace

// Splits at the first of separators, in their given order, that occurs in text, and returns the
// number of parts, or 0 if a part is not one to four digits. "2024-01-15" with "-/." gives 3,
// while "1.2-3" splits at '-' and gives 0 because of the '.'.
std::size_t count_numeric_parts(std::string_view text, std::string_view separators) {
  char sep = 0;
  for (char c : separators) {
    if (text.find(c) != std::string_view::npos) {
      sep = c;
      break;
    }
  }
  if (sep == 0) return 0;
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find(sep, start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part.size() > 4) return 0;
    for (char c : part) {
      if (!text::is_ascii_digit(static_cast<unsigned char>(c))) return 0;
    }
    ++parts;
    if (end == text.size()) break;
    start = end + 1;
  }
  return parts;
}

CellValueKind classify_cell_value(std::string_view raw) {
  const std::string_view t = text::trim(raw);
  if (t.empty()) return CellValueKind::Blank;
  {
    std::string_view n = t;
    if (!n.empty() && n.back() == '%') n.remove_suffix(1);
    std::string cleaned;
    std::size_t pos = 0;
    bool digit = false;
    bool decimal_chars = true;
    while (pos < n.size()) {
      const char32_t c = text::next_char(n, pos);
      // Grouping marks are dropped wherever they stand, so "1,234.5" and "1 234.5" both become
      // "1234.5".
      if (c == ' ' || c == ',' || c == '_' || c == 0xA0) continue;
      if (text::is_ascii_digit(c)) digit = true;
      // No other character can be part of a decimal: a long text stops here
      // instead of being copied whole.
      if (!text::is_ascii_digit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
        decimal_chars = false;
        break;
      }
      text::append_utf8(cleaned, c);
    }
    if (decimal_chars && digit && parses_as_decimal(cleaned)) return CellValueKind::Number;
  }
  if (t.size() <= 5) {
    const std::string low = text::ascii_lower(t);
    if (low == "yes" || low == "no" || low == "true" || low == "false") return CellValueKind::Boolean;
  }
  // Cuts a date from a time: "2024-01-15T10:30:00.250Z" gives the date "2024-01-15" and, without
  // fraction and Z, the time "10:30:00". A phrase with a T or space in it fails the date count and
  // ends as Text.
  const std::size_t split = t.find_first_of("T ");
  std::string_view date = t;
  std::optional<std::string_view> time;
  if (split != std::string_view::npos) {
    date = t.substr(0, split);
    std::string_view tm = t.substr(split + 1);
    while (!tm.empty() && tm.back() == 'Z') tm.remove_suffix(1);
    if (auto dot = tm.find('.'); dot != std::string_view::npos) tm = tm.substr(0, dot);
    time = tm;
  }
  if (count_numeric_parts(date, "-/.") == 3) {
    if (!time) return CellValueKind::Date;
    const std::size_t n = count_numeric_parts(*time, ":");
    return (n == 2 || n == 3) ? CellValueKind::Date : CellValueKind::Text;
  }
  if (time) return CellValueKind::Text;
  // A bare time such as "10:30" counts as Date too.
  const std::size_t n = count_numeric_parts(t, ":");
  return (n == 2 || n == 3) ? CellValueKind::Date : CellValueKind::Text;
}

// Gives one text per slot so that an index stays a column number. Covered slots and cells holding
// anything but paragraphs give an empty text, which later counts as blank.
std::vector<std::string> row_cell_texts(const TableRow& row) {
  std::vector<std::string> out;
  out.reserve(row.size());
  for (const model::TableSlot& s : row) {
    std::string t;
    if (const auto* cell = std::get_if<CellSlot>(&s)) {
      bool only_paragraphs = true;
      for (const model::Block& b : cell->blocks) only_paragraphs &= b.get_if<model::Paragraph>() != nullptr;
      if (only_paragraphs) {
        bool first = true;
        for (const model::Block& b : cell->blocks) {
          if (!first) t += '\n';
          first = false;
          model::inlines_plain_text(b.get_if<model::Paragraph>()->inlines, t);
        }
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::size_t header_row_count(const std::vector<TableRow>& rows, std::size_t declared) {
  if (declared > 0) return std::min(declared, rows.size());
  if (rows.size() < 2) return 0;
  const TableRow& first = rows.front();
  for (const model::TableSlot& s : first) {
    const auto* cell = std::get_if<CellSlot>(&s);
    // A covered slot, a span or a filler cell with spans 0 in the first row rules out an inferred
    // header.
    if (cell == nullptr || cell->colspan != 1 || cell->rowspan != 1) return 0;
  }
  const std::size_t sample_end = std::min<std::size_t>(rows.size(), 51);
  std::vector<std::vector<std::string>> texts;
  texts.reserve(sample_end);
  for (std::size_t i = 0; i < sample_end; ++i) texts.push_back(row_cell_texts(rows[i]));
  return header_row_count_of_texts(texts);
}

std::size_t header_row_count_of_texts(const std::vector<std::vector<std::string>>& rows) {
  if (rows.size() < 2) return 0;
  const std::size_t sample_end = std::min<std::size_t>(rows.size(), 51);
  std::map<std::size_t, std::size_t> freq;
  for (std::size_t i = 1; i < sample_end; ++i) ++freq[rows[i].size()];
  std::size_t mode = 0;
  std::size_t best = 0;
  for (const auto& [len, n] : freq) {
    if (n >= best) {  // ascending keys: ties go to the larger length
      best = n;
      mode = len;
    }
  }
  const std::vector<std::string>& header = rows.front();
  // The first row must be as wide as the most common body row; with body lengths 3, 3, 4, 4 that
  // is 4.
  if (mode != header.size()) return 0;
  const std::span<const std::vector<std::string>> sample(rows.data() + 1, sample_end - 1);
  auto used = [](const std::vector<std::string>& texts) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (!text::is_blank(texts[i])) k = i + 1;
    }
    return k;
  };
  // k is the number of columns up to the last one holding text in the header or the sample, so
  // blank columns on the right do not count.
  std::size_t k = used(header);
  for (const auto& r : sample) k = std::max(k, used(r));
  const std::size_t n = header.size();
  if (k == 0 || k > n) return 0;
  // A hash set: a header can be a million cells wide.
  std::unordered_set<std::string> seen;
  seen.reserve(k);
  for (std::size_t i = 0; i < k; ++i) {
    if (text::is_blank(header[i])) {
      // Only the first cell may be blank; a blank heading further right rules the header out.
      if (i != 0) return 0;
    }
    if (header[i].find('\n') != std::string::npos) return 0;
    if (!seen.insert(norm(header[i])).second) return 0;
  }
  std::size_t votes_for = 0;
  std::size_t votes_against = 0;
  bool repeat = false;
  for (std::size_t col = 0; col < k; ++col) {
    std::vector<std::string_view> values;
    for (const auto& r : sample) {
      if (col < r.size() && !text::is_blank(r[col])) values.push_back(r[col]);
    }
    if (values.empty()) continue;
    std::size_t nums = 0, bools = 0, dates = 0;
    for (std::string_view v : values) {
      switch (classify_cell_value(v)) {
        case CellValueKind::Number:
          ++nums;
          break;
        case CellValueKind::Boolean:
          ++bools;
          break;
        case CellValueKind::Date:
          ++dates;
          break;
        default:
          break;
      }
    }
    const std::size_t m = values.size();
    // A column is typed when one kind fills at least nine tenths of its non-blank cells: 9 of 10
    // pass (90 >= 90), 8 of 9 do not (80 < 81), so fewer than ten values must all agree.
    const bool typed = nums * 10 >= m * 9 || bools * 10 >= m * 9 || dates * 10 >= m * 9;
    if (typed) {
      // A blank heading over a typed column is not Text either and votes against.
      if (classify_cell_value(header[col]) == CellValueKind::Text) {
        ++votes_for;
      } else {
        ++votes_against;
      }
    } else {
      const std::string h = norm(header[col]);
      for (std::string_view v : values) {
        if (norm_equals(v, h)) {
          repeat = true;
          break;
        }
      }
    }
  }
  // Typed columns settle the matter alone, and a tie gives 0; repeat matters only when no column
  // is typed.
  if (votes_for + votes_against > 0) return votes_for > votes_against ? 1 : 0;
  if (repeat) return 0;
  for (std::size_t i = 0; i < k; ++i) {
    if (text::count_chars(header[i]) > 64) return 0;
  }
  return 1;
}

}  // namespace folivex::tables
