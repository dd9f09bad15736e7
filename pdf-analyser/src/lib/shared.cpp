/*
 * Helpers for text, font names, table cells and page geometry that work on their arguments alone
 * and keep no state between calls. The text helpers decode UTF-8 through `chars_of` where they
 * need characters, so those counts are code points, while some cell tests look at raw bytes. A
 * search that finds nothing answers with infinity or an empty optional, which the caller has to
 * tell apart from a real value.
 */
#include "lib/shared_fonts.h"
#include "lib/shared_markdown.h"
#include "lib/shared_tables.h"
#include "lib/shared_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/utf8.h"
#include "extractor/text_string.h"
#include "lib/script_ranges.h"
#include "lib/text_stats.h"
#include "tounicode/cmap.h"

namespace pagesift {
namespace {

// Decoding ends at the first position where the decoder reports no length. Without that stop `pos`
// would not advance and the loop would never end.
std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
  return out;
}

bool trimmed_nonempty(std::string_view text) { return !is_blank(text); }

// Below U+00AA only the ASCII letters are alphabetic, so the ICU lookup is needed only from there
// up.
bool is_letter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// A line without items gives 0, and `fmax` passes over a NaN size.
float largest_size(const TextLine& line) {
  float m = 0;
  for (const auto& item : line.items) m = std::fmax(m, item.font_size);
  return m;
}

}  // namespace

bool has_c2_prefix(std::string_view name) {
  return name.size() >= 3 && (name.starts_with("C2_") || name.starts_with("C0_"));
}

bool is_cjk_char(char32_t c) { return is_east_asian(c); }

// True when two pieces may be joined without a space, judged by the characters on either side of
// the seam once emphasis marks are peeled off. "漢**" before "字" gives true, "漢*" before "*字" gives
// false, and "。" before "「" gives false because neither is Han or kana. Hangul is not in the
// tested ranges, so Korean keeps its space.
bool unspaced_seam(std::string_view before, std::string_view after) {
  constexpr std::string_view kMarks = "*_";
  const auto mark = [&](char c) { return kMarks.find(c) != std::string_view::npos; };
  // Two spans meeting would run their marks together.
  if (!before.empty() && !after.empty() && mark(before.back()) && mark(after.front())) return false;
  while (!before.empty() && mark(before.back())) before.remove_suffix(1);
  while (!after.empty() && mark(after.front())) after.remove_prefix(1);
  // A piece made only of marks has nothing left to judge. The check also keeps `size() - 1` below
  // from wrapping.
  if (before.empty() || after.empty()) return false;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the last character:
  // two steps for a three-byte kanji.
  std::size_t start = before.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(before[start]) & 0xC0) == 0x80) --start;
  std::size_t len = 0;
  const char32_t last = ostrel::base::decode_utf8(before, start, &len);
  const char32_t first = ostrel::base::decode_utf8(after, 0, &len);
  // Brackets and punctuation alone are no sign: Latin text borrows them.
  return is_unspaced_east_asian(last) && is_unspaced_east_asian(first) &&
         (is_han_or_kana(last) || is_han_or_kana(first));
}

// No space is put before the first piece. An empty piece added to non-empty text still brings its
// space.
void append_wrapped(std::string& text, std::string_view piece) {
  if (!text.empty() && !unspaced_seam(text, piece)) text += ' ';
  text += piece;
}

// Each byte is taken as the code point of the same value, so 0xE9 becomes the two bytes C3 A9 and
// bytes that are not UTF-8 still give valid text.
std::string font_name_collect(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) ostrel::base::append_utf8(out, b);
  return out;
}

std::string bytes_to_hex_upper(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Names are compared with their slash but returned without it. Fonts of other subtypes, or whose
// subtype is not a name, are left out.
std::set<std::string> outline_font_names(const object::Object& fonts) {
  std::set<std::string> out;
  for (const auto& key : fonts.keys()) {
    const object::Object subtype = fonts.get(key).get("/Subtype");
    if (!subtype.is_name()) continue;
    const std::string s = subtype.name();
    if (s == "/TrueType" || s == "/MMType1" || s == "/Type0" || s == "/Type1")
      out.insert(lossy_utf8(key.substr(1)));
  }
  return out;
}

// Lowest `y` at or below `limit` among items that do not strictly span `x`; an item whose edge
// touches `x` counts as clear. Infinity means there was none.
float min_y_clear_of_x(const std::vector<TextItem>& items, float limit, float x) {
  float best = std::numeric_limits<float>::infinity();
  for (const auto& item : items) {
    if (!(item.y <= limit)) continue;
    float width = item.width;
    // An item without a width is taken as half its font size per character: 10 characters at size
    // 12 give 60.
    if (!(width > 0)) width = static_cast<float>(chars_of(item.text).size()) * item.font_size * 0.5f;
    if (x <= item.x || x >= item.x + width) best = std::fmin(best, item.y);
  }
  return best;
}

// Strictly more than 1.2 times: against size 10, a line of 12.5 counts. Indices past the end of
// `lines` are ignored.
bool any_line_clearly_larger(const std::vector<std::size_t>& line_indices, const std::vector<TextLine>& lines,
                             float size) {
  return std::any_of(line_indices.begin(), line_indices.end(),
                     [&](std::size_t i) { return i < lines.size() && largest_size(lines[i]) > 1.2f * size; });
}

bool any_line_nearly_as_large(const std::vector<std::size_t>& line_indices,
                              const std::vector<TextLine>& lines, float size) {
  return std::any_of(line_indices.begin(), line_indices.end(), [&](std::size_t i) {
    return i < lines.size() && largest_size(lines[i]) >= 0.98f * size;
  });
}

// Cuts only between decoded characters, so `n` counts code points and no multi-byte sequence is
// split.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n && pos < text.size(); ++k) {
    std::size_t len = 0;
    ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    pos += len;
  }
  return std::string(text.substr(0, pos));
}

// Equal neighbours are no descent: 3, 5, 5 gives false and 3, 5, 4 gives true.
bool has_descent(const std::vector<std::uint32_t>& values) {
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] < values[i - 1]) return true;
  }
  return false;
}

bool cell_text_find(const CellRows& rows, std::size_t column) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const auto& row) { return column < row.size() && trimmed_nonempty(row[column]); });
}

namespace {
// A `CellGrid` is indexed column first, then row, the reverse of `CellRows`. Columns may differ in
// length; a short one has no text in the row.
bool grid_row_has_text(const CellGrid& grid, std::size_t row) {
  return std::any_of(grid.begin(), grid.end(), [&](const auto& column) {
    return row < column.size() && trimmed_nonempty(column[row]);
  });
}
}  // namespace

std::optional<std::size_t> grid_row_scan_forward(const CellGrid& grid, RowRange rows) {
  for (std::size_t r = rows.first; r < rows.second; ++r) {
    if (grid_row_has_text(grid, r)) return r;
  }
  return std::nullopt;
}

std::optional<std::size_t> grid_row_scan_back(const CellGrid& grid, RowRange rows) {
  // The test runs before the decrement, so {2, 5} visits 4, 3, 2 and a range starting at 0 ends
  // without using a wrapped index.
  for (std::size_t r = rows.second; r-- > rows.first;) {
    if (grid_row_has_text(grid, r)) return r;
  }
  return std::nullopt;
}

// Cells without a letter are skipped whole, and in the others only words holding a letter count:
// "Total 12 kg" adds one cell and two words.
CellCharStats cell_char_stats(const std::vector<std::string>& cells) {
  CellCharStats out;
  for (const auto& cell : cells) {
    const auto cs = chars_of(cell);
    if (std::none_of(cs.begin(), cs.end(), is_letter)) continue;
    ++out.cells;
    bool in_word = false;
    bool word_letter = false;
    for (char32_t c : cs) {
      if (is_unicode_space(c)) {
        if (in_word && word_letter) ++out.words;
        in_word = word_letter = false;
      } else {
        in_word = true;
        word_letter = word_letter || is_letter(c);
      }
    }
    // The last word has no space after it to close it.
    if (in_word && word_letter) ++out.words;
  }
  return out;
}

// Only the first cell of each row is counted.
std::size_t sum_text_chars(const CellRows& rows) {
  std::size_t n = 0;
  for (const auto& row : rows) {
    if (!row.empty()) n += chars_of(row[0]).size();
  }
  return n;
}

// A cell of spaces counts as filled here, unlike in `cell_text_find`. The second number is the row
// count, empty rows included.
std::pair<std::size_t, std::size_t> count_filled_cells(const CellRows& rows) {
  std::size_t filled = 0;
  for (const auto& row : rows) {
    for (const auto& cell : row) filled += cell.empty() ? 0 : 1;
  }
  return {filled, rows.size()};
}

// Empty cells pass, and so does an empty list: "7" and "42" are accepted, "100" is not.
bool all_cells_short_numbers(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) {
    return c.size() <= 2 && std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  });
}

bool all_strings_short(const std::vector<std::string>& texts) {
  return std::all_of(texts.begin(), texts.end(),
                     [](const std::string& t) { return chars_of(t).size() < 241; });
}

// A candidate needs only to overlap the box, widened by 2 sideways and 6 up and down: with `x_min`
// 100, a rule at 98 counts and one at 97 does not. Taken rules are matched by exact coordinates,
// so `taken` must hold unchanged copies of the candidates' values.
bool untaken_rule_within(const std::vector<VerticalRule>& candidates, float x_min, float x_max, float y_min,
                         float y_max, const std::vector<VerticalRule>& taken) {
  for (const auto& c : candidates) {
    if (!(c.x >= x_min - 2 && c.x <= x_max + 2 && c.y2 >= y_min - 6 && c.y1 <= y_max + 6)) continue;
    const bool already = std::any_of(taken.begin(), taken.end(), [&](const VerticalRule& t) {
      return t.x == c.x && t.y1 == c.y1 && t.y2 == c.y2;
    });
    if (!already) return true;
  }
  return false;
}

// Takes from each flagged row the `x` of its last item that is not raised or lowered, and returns
// the smallest. Items at 50, 120 and 128, the last with a script offset, give 120 for that row.
// Rows beyond the end of `flagged` count as unflagged.
float heuristic_table_metric(const std::vector<std::vector<TextItem>>& rows, const std::vector<bool>& flagged,
                             RowRange range) {
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t r = range.first; r < range.second && r < rows.size(); ++r) {
    if (r >= flagged.size() || !flagged[r]) continue;
    const auto& row = rows[r];
    for (std::size_t k = row.size(); k-- > 0;) {
      if (row[k].script_offset == 0) {
        best = std::fmin(best, row[k].x);
        break;
      }
    }
  }
  return best;
}

std::size_t widest_row(const std::vector<CellRows>& row_lists) {
  std::size_t most = 0;
  for (const auto& rows : row_lists) {
    for (const auto& row : rows) most = std::max(most, row.size());
  }
  return most;
}

SpanList collect_sorted_spans(const SpanList& records) {
  SpanList out = records;
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (ostrel::base::total_less(a.first, b.first)) return true;
    // Without this reverse test {2, 1} and {1, 5} would each sort before the other, which breaks
    // the ordering `std::sort` requires.
    if (ostrel::base::total_less(b.first, a.first)) return false;
    return ostrel::base::total_less(a.second, b.second);
  });
  return out;
}

// Picks the segment with the fewest spans and returns it sorted; on a tie the earlier one stays.
// An empty segment therefore wins, and is distinct from the empty optional given when there are no
// segments.
std::optional<SpanList> segment_list_collect(const std::vector<SpanList>& segments) {
  std::optional<SpanList> best;
  for (const auto& segment : segments) {
    if (!best || segment.size() < best->size()) best = collect_sorted_spans(segment);
  }
  return best;
}

// Codes that map to the same text collapse into one entry, so the size of the result counts
// distinct texts, not codes.
std::set<std::string> usable_code_texts(const tounicode::ToUnicodeCMap& cmap,
                                        const std::vector<std::uint8_t>& codes) {
  std::set<std::string> out;
  for (std::uint8_t code : codes) {
    if (tounicode::code_has_usable_text(cmap, code)) out.insert(*cmap.lookup(code));
  }
  return out;
}

std::optional<float> min_item_left(const std::vector<std::pair<float, TextItem>>& run) {
  if (run.empty()) return std::nullopt;
  // `fmin` ignores a NaN operand, so the first real `x` replaces this start value; NaN comes back
  // only if every `x` is NaN.
  float v = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [key, item] : run) v = std::fmin(v, item.x);
  return v;
}

std::optional<float> max_item_right(const std::vector<std::pair<float, TextItem>>& run) {
  if (run.empty()) return std::nullopt;
  float v = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [key, item] : run) v = std::fmax(v, item.x + item.width);
  return v;
}

}  // namespace pagesift
