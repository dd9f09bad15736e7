#include "tables/heuristic_util.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "extractor/text_join.h"
#include "extractor/text_utils.h"
#include "layout/text_util.h"
#include "lib/script_ranges.h"

namespace pagesift::tables::heur {

bool cell_is_rtl(const std::vector<const TextItem*>& items) {
  std::size_t rtl = 0, ltr = 0;
  for (const TextItem* it : items) {
    // ASCII letters are left to right and the rest of ASCII no letter:
    // most cells never reach the Unicode tables.
    const std::string_view text = it->text;
    if (std::all_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
      ltr += static_cast<std::size_t>(std::count_if(
          text.begin(), text.end(), [](char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }));
      continue;
    }
    for (char32_t c : code_points(text)) {
      const auto u = static_cast<UChar32>(c);
      if (!u_isUAlphabetic(u)) continue;
      const auto mask = U_GET_GC_MASK(u);
      if (mask & (U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ME_MASK)) continue;
      if (is_rtl_char(c)) {
        ++rtl;
      } else if (!is_east_asian(c)) {
        ++ltr;
      }
    }
  }
  return rtl > 0 && rtl > ltr;
}

namespace {
// A figure drawn in pieces ("2,22" and "0"): the written end is a thousands
// group short of three digits and the next run's leading digits fill it.
// Whole groups abutting ("3,462" then "4,704") are two figures.
bool completes_thousands_group(std::string_view end, std::string_view text) {
  const auto comma = end.rfind(',');
  if (comma == std::string_view::npos || comma == 0 || !is_digit(end[comma - 1])) return false;
  const std::size_t have = end.size() - comma - 1;
  if (have == 0 || have >= 3) return false;
  for (std::size_t i = comma + 1; i < end.size(); ++i)
    if (!is_digit(end[i])) return false;
  std::size_t lead = 0;
  while (lead < text.size() && is_digit(text[lead])) ++lead;
  return lead > 0 && have + lead == 3;
}
}  // namespace

bool pieces_of_one_word(const TextItem& previous, const TextItem& item, std::string_view written,
                        std::string_view text) {
  constexpr float kSameBaseline = 0.1f;  // font sizes
  constexpr float kSameSize = 0.05f;     // share of the first run's size
  const float fs = previous.font_size;
  if (previous.kind != ItemKind::Text || item.kind != ItemKind::Text || !(fs > 0) ||
      previous.script_offset != 0 || item.script_offset != 0 || written.ends_with(' ') ||
      previous.text.ends_with(' ') || text.starts_with(' ') ||
      !(std::fabs(item.font_size - fs) <= kSameSize * fs) ||
      !(std::fabs(item.y - previous.y) <= kSameBaseline * fs) || !(item.x >= previous.x)) {
    return false;
  }
  // The seam's letters: the last of what is written, the first to come.
  const std::string_view end =
      trim(written.substr(written.size() - std::min<std::size_t>(written.size(), 8)));
  char32_t last = 0, first = 0;
  for (char32_t c : code_points(end)) last = c;
  for (char32_t c : code_points(trim(text))) {
    first = c;
    break;
  }
  // Right-to-left letters stand in drawing order here: their cells are
  // read by the bidirectional rules, not joined in pieces.
  const bool letters = u_isalpha(static_cast<UChar32>(last)) && u_isalpha(static_cast<UChar32>(first));
  if (!(letters || completes_thousands_group(end, trim(text))) || is_rtl_char(last) || is_rtl_char(first))
    return false;
  return joins_without_space(previous, item, 0);
}

void join_items_text(std::string& buffer, const TextItem*& previous, const TextItem& item,
                     std::string_view text) {
  if (trim(text).empty()) return;
  if (!buffer.empty()) {
    if (!previous) {
      buffer += ' ';
    } else {
      const auto d = script_join_decision(*previous, item, buffer, text).decision;
      if (d != JoinDecision::Join && !pieces_of_one_word(*previous, item, buffer, text)) buffer += ' ';
      if (stacked_script_digits(*previous, item).stacked) buffer += '/';
    }
  }
  push_text_with_script_markup(buffer, text, item.script_offset);
  previous = &item;
}

std::size_t nearest_index(const std::vector<float>& sorted, float v, bool descending) {
  if (sorted.empty() || std::isnan(v)) return 0;
  const auto before = [&](float a, float b) { return descending ? total_less(b, a) : total_less(a, b); };
  const auto p =
      static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), v, before) - sorted.begin());
  std::size_t best = 0;
  float dist = std::numeric_limits<float>::infinity();
  // The first of the values equal to sorted[k]: sorted[p] is the first not
  // before v, so only a run ending at p - 1 needs a search.
  const auto first_equal = [&](std::size_t k) -> std::size_t {
    if (k == p || k == 0 || before(sorted[k - 1], sorted[k])) return k;
    return static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted[k], before) -
        sorted.begin());
  };
  // The nearest value is one of the two neighbours of v; of equal values the first counts.
  for (std::size_t k : {p == 0 ? sorted.size() : p - 1, p}) {
    if (k >= sorted.size()) continue;
    const std::size_t first = first_equal(k);
    const float d = std::fabs(v - sorted[first]);
    if (d < dist || (d == dist && first < best)) {
      dist = d;
      best = first;
    }
  }
  return best;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_numeric_like(std::string_view text) {
  const auto t = trim(text);
  bool digit = false;
  for (char c : t) {
    if (is_digit(c)) {
      digit = true;
    } else if (c != '+' && c != ',' && c != '-' && c != '.') {
      return false;
    }
  }
  return digit;
}

// A figure in digit groups cut where its column ran out ("71,1" over
// "77,8" over "01" is 71,177,801; "1,538" over ",166"): the line above ends
// in a group short of three digits or the line under it opens with the
// comma, and joined the two still read as one grouped figure, each group
// after the first of three digits but the last. A decimal comma ("3,5" over
// "2,7") makes no such figure.
bool cut_grouped_figure(std::string_view above, std::string_view below) {
  const auto up = trim(above), down = trim(below);
  const auto comma = up.rfind(',');
  if (up.empty() || down.empty()) return false;
  if (!down.starts_with(',') && (comma == std::string_view::npos || up.size() - comma - 1 >= 3)) return false;
  const std::string joined = std::string(up) + std::string(down);
  std::size_t start = 0, group = 0;
  while (true) {
    const auto end = joined.find(',', start);
    const auto part = std::string_view(joined).substr(start, end == std::string::npos ? end : end - start);
    if (!std::all_of(part.begin(), part.end(), is_digit)) return false;
    const bool last = end == std::string::npos;
    if (group == 0 ? part.empty() || part.size() > 3 : last ? part.size() > 3 : part.size() != 3)
      return false;
    if (last) return true;
    start = end + 1;
    ++group;
  }
}

bool stacks_figures(const std::vector<std::string>& row, const std::vector<std::string>& above) {
  for (std::size_t i = 1; i < row.size() && i < above.size(); ++i) {
    if (is_numeric_like(row[i]) && is_numeric_like(above[i]) && !cut_grouped_figure(above[i], row[i]))
      return true;
  }
  return false;
}

bool is_amount(std::string_view t) {
  const auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
  std::string digits;
  const auto cs = text::chars_of(text::trim(t));
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (cs[i] == ' ' || cs[i] == 0xA0 || cs[i] == 0x202F) {
      if (i == 0 || !digit(cs[i - 1])) return false;
      std::size_t group = 0;
      while (i + 1 + group < cs.size() && digit(cs[i + 1 + group])) ++group;
      if (group != 3) return false;
      continue;
    }
    if (cs[i] >= 0x80) return false;
    digits += static_cast<char>(cs[i]);
  }
  return heur::is_numeric_like(digits);
}

bool is_total_line(const std::vector<std::string>& row) {
  std::vector<std::string_view> filled;
  for (const auto& cell : row) {
    if (!text::trim(cell).empty()) filled.push_back(text::trim(cell));
  }
  // The label opens with a letter and the figure ends in a digit: not a
  // listing's key and value ("'no-shadow':" … "0,").
  if (filled.size() != 2 || !filled[0].ends_with(':') || !text::is_alpha(text::chars_of(filled[0]).front()))
    return false;
  const char last = filled[1].back();
  return last >= '0' && last <= '9' && is_amount(filled[1]);
}

bool stacks_marks(const std::vector<std::string>& row, const std::vector<std::string>& above) {
  const auto mark = [](std::string_view t) {
    const auto cs = text::chars_of(trim(t));
    return cs.size() == 1 && !text::is_alnum(cs[0]) && !text::is_space(cs[0]);
  };
  for (std::size_t i = 1; i < row.size() && i < above.size(); ++i) {
    if (mark(row[i]) && mark(above[i])) return true;
  }
  return false;
}

}  // namespace pagesift::tables::heur
