// A table of contents inside a candidate region: lines ending in a page
// reference on one shared right edge, with text labels and pages that run
// forward.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "tables/region_tables.h"

namespace pagesift::tables {
namespace {

using heur::baseline;
using heur::debug;
using heur::is_digit;
using heur::kTarget;
using heur::total_less;

// Counts code points, so an accented letter counts once however many bytes it takes.
std::size_t count_letters(std::string_view s) {
  std::size_t n = 0;
  for (char32_t c : code_points(s)) n += is_letter(c) ? 1 : 0;
  return n;
}
std::size_t count_digits(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), is_digit));
}

// ASCII capitals are tested directly and ICU is asked only from 0x80 up. An empty word gives
// false.
bool is_upper_start(std::string_view w) {
  const auto cps = code_points(w);
  if (cps.empty()) return false;
  const char32_t c = cps.front();
  return (c >= 'A' && c <= 'Z') || (c >= 0x80 && u_isUUppercase(static_cast<UChar32>(c)));
}

// Compares letters with digits once a leading section number is set aside. "2.1 Act" leaves "Act",
// 3 letters to 0 digits, and passes. A label that is nothing but such a number leaves an empty
// rest and fails.
bool label_reads_as_text(std::string_view label) {
  const auto sp = std::find_if(label.begin(), label.end(), [](char c) { return c == ' '; });
  const std::string_view first = label.substr(0, static_cast<std::size_t>(sp - label.begin()));
  bool leading_number =
      first.size() < 11 && count_digits(first) > 0 && std::all_of(first.begin(), first.end(), [](char c) {
        return is_digit(c) || c == '(' || c == ')' || c == '.' || c == ':';
      });
  // Four digits in a row are no section number, so they stay in the label and count against it:
  // "1998 Act" has 3 letters to 4 digits and fails.
  if (leading_number) {
    std::size_t run = 0;
    for (char c : first) {
      run = is_digit(c) ? run + 1 : 0;
      if (run >= 4) leading_number = false;
    }
  }
  const std::string_view rest = leading_number ? trim(label.substr(first.size())) : label;
  if (rest.empty()) return false;
  return count_letters(rest) > count_digits(rest);
}

bool is_leader_char(char32_t c) { return c == ' ' || c == '.' || c == 0xB7 || c == 0x2024 || c == 0x2026; }

// Cuts a run of dots or the like from the label's end, together with the spaces in it. Up to two
// plain marks are kept as punctuation, so "etc." survives. An ellipsis weighs three (one mark plus
// two), so a single one is enough to cut. A label made of leader alone comes back empty.
std::string strip_trailing_leader(const std::string& label) {
  const auto cps = code_points(label);
  std::size_t k = cps.size(), marks = 0, ellipses = 0;
  while (k > 0 && is_leader_char(cps[k - 1])) {
    --k;
    if (cps[k] != ' ') ++marks;
    if (cps[k] == 0x2026) ++ellipses;
  }
  if (marks + 2 * ellipses <= 2) return label;
  // Cut at the byte offset of code point k.
  std::size_t bytes = 0;
  // `k` counts code points but substr wants bytes, so the UTF-8 lengths are added up: "Résumé" is
  // 6 code points and 8 bytes.
  for (std::size_t i = 0; i < k; ++i) {
    const char32_t c = cps[i];
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  return label.substr(0, bytes);
}

std::string join_trimmed(const std::vector<const TextItem*>& items) {
  std::string s;
  for (const TextItem* it : items) {
    const auto t = trim(it->text);
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

// One per row, at the same index as in `rows`. The other fields hold values only where `entry` is
// true, and `page_pos` relies on the row keeping its left-to-right order.
struct Entry {
  bool entry = false;
  std::size_t page_pos = 0;  // position of the page item in the row
  std::uint32_t value = 0;
  float edge = 0;
  std::string label;
};

}  // namespace

namespace {

// "3", "2.1", "4.2.1.", "(a)", "IV.", "B." and the like.
bool is_section_marker(std::string_view t) {
  t = trim(t);
  if (t.empty() || t.size() > 10) return false;
  // Punctuation alone, such as "()", is no marker: at least one digit is needed.
  if (std::all_of(t.begin(), t.end(),
                  [](char c) { return is_digit(c) || c == '.' || c == ')' || c == '(' || c == ':'; }))
    return std::any_of(t.begin(), t.end(), is_digit);
  std::string_view stem = t;
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ')')) stem.remove_suffix(1);
  // Without digits, a closing dot or parenthesis is what marks a section: "IV." passes, while a
  // bare "IV" loses nothing here and is refused.
  if (stem.size() == t.size() || stem.empty()) return false;
  if (stem.size() == 1 && std::isalpha(static_cast<unsigned char>(stem[0]))) return true;
  return std::all_of(stem.begin(), stem.end(),
                     [](char c) { return std::string_view("IVXLC").find(c) != std::string_view::npos; });
}

}  // namespace

// Groups the items into rows, tries to read each row as a label plus a page number, then puts the
// rows through a series of tests on the whole list. A failed test returns nullopt. Only the rows
// from the first entry to the last go into the table, including those between them without a page
// number.
std::optional<Table> detect_contents_list(const std::vector<ItemRef>& items) {
  const auto centres = find_row_centres(items);
  // The list needs more than three entries further down, so fewer rows can't succeed.
  if (centres.size() < 4) return std::nullopt;
  std::vector<std::vector<ItemRef>> rows(centres.size());
  for (const auto& ref : items) {
    const float b = baseline(*ref.second);
    const std::size_t best = heur::nearest_index(centres, b, true);
    // An item 15 or more from its nearest centre joins no row, and so is missing from the table's
    // item indices too.
    if (std::fabs(b - centres[best]) < 15) rows[best].push_back(ref);
  }
  // The page search, the gap test and `page_pos` below all depend on this left-to-right order.
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const ItemRef& a, const ItemRef& b) { return total_less(a.second->x, b.second->x); });
  }

  std::vector<Entry> entries(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    auto& e = entries[r];
    std::size_t page = row.size();
    // The page number is the rightmost item with no script offset. Items with an offset are passed
    // over here and in the geometry tests, but `others` keeps them for the label text.
    for (std::size_t k = row.size(); k-- > 0;) {
      if (row[k].second->script_offset == 0) {
        page = k;
        break;
      }
    }
    if (page == row.size()) continue;
    const TextItem& p = *row[page].second;
    std::vector<const TextItem*> labels, others;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k == page) continue;
      others.push_back(row[k].second);
      if (row[k].second->script_offset == 0) labels.push_back(row[k].second);
    }
    // Minus infinity lets a row without labels past the overlap test. If the page item stands
    // alone, its empty label fails label_reads_as_text instead.
    float right = -std::numeric_limits<float>::infinity();
    std::vector<float> sizes;
    for (const TextItem* l : labels) {
      right = std::max(right, l->x + l->width);
      sizes.push_back(l->font_size);
    }
    if (right - 1 > p.x) continue;
    if (!sizes.empty()) {
      std::stable_sort(sizes.begin(), sizes.end(), total_less);
      // With a median label size of 12 the page number must be at least 9.
      if (!(p.font_size >= 0.75f * sizes[sizes.size() / 2])) continue;
    }
    const auto value = parse_page_ref(trim(p.text));
    if (!value) continue;
    std::size_t gaps = 0, split = 0;
    for (std::size_t k = 1; k < labels.size(); ++k) {
      if (labels[k]->x - (labels[k - 1]->x + labels[k - 1]->width) > 20) {
        ++gaps;
        split = k;
      }
    }
    if (gaps >= 2) continue;
    // One wide gap parts a section number from its title; parting two texts
    // it makes the row a table's (a name, a description and a number).
    if (gaps == 1) {
      const auto at = labels.begin() + static_cast<std::ptrdiff_t>(split);
      const std::string lead = join_trimmed(std::vector<const TextItem*>(labels.begin(), at));
      const std::string rest = join_trimmed(std::vector<const TextItem*>(at, labels.end()));
      // A wide gap before a rest of leader dots alone is harmless: it merely parts the title from
      // its dots.
      const bool leader = rest.find_first_not_of(". \u00B7\u2024\u2026") == std::string::npos;
      if (!leader && !is_section_marker(lead)) continue;
    }
    std::string label = join_trimmed(others);
    if (!label_reads_as_text(label)) continue;
    e.entry = true;
    e.page_pos = page;
    e.value = *value;
    e.edge = p.x + p.width;
    e.label = std::move(label);
  }

  // A second column of numbered titles inside the lines makes them no contents lines.
  std::vector<std::uint32_t> inner;
  // Looks through all rows, entries or not, for a short number inside the line with a capitalised
  // word after it. "Scope 4 Methods 9" gives 4. The first and last words are left out, since a
  // section number or the row's own page may stand there.
  for (const auto& row : rows) {
    std::vector<const TextItem*> refs;
    for (const auto& ref : row) refs.push_back(ref.second);
    const std::string text = join_trimmed(refs);
    if (std::none_of(text.begin(), text.end(), is_digit)) continue;  // no number to look for
    const auto ws = words(text);
    for (std::size_t k = 1; k + 1 < ws.size(); ++k) {
      const auto w = ws[k];
      if (w.size() >= 1 && w.size() <= 4 && std::all_of(w.begin(), w.end(), is_digit) &&
          is_upper_start(ws[k + 1])) {
        inner.push_back(static_cast<std::uint32_t>(std::stoul(std::string(w))));
        break;
      }
    }
  }
  if (inner.size() >= 3) {
    // Numbers such as 12, 15, 21 climb like the pages of a second column and reject the list. A
    // strict 1, 2, 3 is let through, as in "Chapter 1 Scope", and so are numbers that fall
    // somewhere.
    bool never_down = true, all_step = true;
    for (std::size_t k = 1; k < inner.size(); ++k) {
      if (inner[k] < inner[k - 1]) never_down = false;
      if (inner[k] != inner[k - 1] + 1) all_step = false;
    }
    if (never_down && !all_step) {
      debug(kTarget, "  contents list rejected: {} rows hold a second column's entry", inner.size());
      return std::nullopt;
    }
  }

  std::size_t n_entries = 0, years = 0, first = rows.size(), last = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!entries[r].entry) continue;
    ++n_entries;
    first = std::min(first, r);
    last = r;
    // An entry row always has items, so front() is valid here.
    const auto t = trim(rows[r].front().second->text);
    if (t.size() >= 4 && (t[0] == '1' || t[0] == '2') && std::all_of(t.begin(), t.begin() + 4, is_digit) &&
        (t.size() == 4 || !is_digit(t[4]))) {
      ++years;
    }
  }
  // Rejects when more than half the entries open with a year: 3 of 5 fails, 3 of 6 passes.
  if (years > 0 && n_entries < 2 * years) {
    debug(kTarget, "  contents list rejected: {} of {} entries start with a year", years, n_entries);
    return std::nullopt;
  }
  // Must come before the span: with no entry, `first` is still rows.size() and the subtraction
  // would wrap.
  if (n_entries == 0) return std::nullopt;
  const std::size_t span = last - first + 1;
  // Entries must make up at least two fifths of the rows they span: 4 entries may spread over 10
  // rows but not 11.
  if (!(n_entries > 3 && 2 * span <= 5 * n_entries)) {
    debug(kTarget, "  contents list rejected: {} numbered rows of {}", n_entries, span);
    return std::nullopt;
  }
  std::vector<std::uint32_t> values;
  std::vector<float> edges, page_xs;
  for (std::size_t r = first; r <= last; ++r) {
    if (!entries[r].entry) continue;
    values.push_back(entries[r].value);
    edges.push_back(entries[r].edge);
    page_xs.push_back(rows[r][entries[r].page_pos].second->x);
  }
  const std::set<std::uint32_t> distinct(values.begin(), values.end());
  // Only the ends are compared, so a page out of order in the middle is tolerated.
  if (!(values.back() > values.front()) || distinct.size() < 3) {
    std::string list;
    for (auto v : distinct) list += (list.empty() ? "" : ", ") + std::to_string(v);
    debug(kTarget, "  contents list rejected: page values [{}] do not run through a document", list);
    return std::nullopt;
  }
  auto sorted_edges = edges;
  std::stable_sort(sorted_edges.begin(), sorted_edges.end(), total_less);
  const float median_edge = sorted_edges[sorted_edges.size() / 2];
  const auto on_edge = static_cast<std::size_t>(
      std::count_if(edges.begin(), edges.end(), [&](float e) { return std::fabs(e - median_edge) <= 8; }));
  // At least four fifths must lie within 8 of the median right edge: 4 of 5 passes, 3 of 4 fails.
  if (4 * n_entries > 5 * on_edge) {
    debug(kTarget, "  contents list rejected: {} of {} page numbers on the shared edge", on_edge, n_entries);
    return std::nullopt;
  }
  // Pages 4, 5, 6, 7 fill their range without a gap (7 - 4 + 1 = 4). With text standing over the
  // number column in the row before, that is a table's counting column. `first > 0` guards the
  // access to that row.
  if (distinct.size() == values.size() && *distinct.rbegin() - *distinct.begin() + 1 == values.size() &&
      first > 0) {
    const float min_page_x = *std::min_element(page_xs.begin(), page_xs.end(), total_less);
    for (const auto& ref : rows[first - 1]) {
      const TextItem& it = *ref.second;
      if (it.script_offset == 0 && it.x <= median_edge + 2 && it.x + it.width >= min_page_x - 2) {
        std::string list;
        for (auto v : values) list += (list.empty() ? "" : ", ") + std::to_string(v);
        debug(kTarget, "  contents list rejected: dense run [{}] under a header row", list);
        return std::nullopt;
      }
    }
  }

  auto sorted_xs = page_xs;
  std::stable_sort(sorted_xs.begin(), sorted_xs.end(), total_less);
  float left = std::numeric_limits<float>::infinity();
  std::vector<float> row_ys;
  CellRows cells;
  std::vector<std::size_t> used;
  for (std::size_t r = first; r <= last; ++r) {
    const auto& row = rows[r];
    const auto& e = entries[r];
    row_ys.push_back(centres[r]);
    // Stops at the leftmost item that is not the page number.
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (e.entry && k == e.page_pos) continue;
      left = std::min(left, row[k].second->x);
      break;
    }
    for (const auto& ref : row) used.push_back(ref.first);
    if (e.entry) {
      // The page cell takes the text as printed, not the parsed value.
      cells.push_back({strip_trailing_leader(e.label), std::string(trim(row[e.page_pos].second->text))});
    } else {
      // A row without a page number, such as a wrapped title, keeps its text in the first cell and
      // an empty second one, so that each row has two cells.
      std::vector<const TextItem*> refs;
      for (const auto& ref : row) refs.push_back(ref.second);
      cells.push_back({join_trimmed(refs), ""});
    }
  }
  if (!std::isfinite(left)) left = sorted_xs.front();
  auto t = make_table({left, sorted_xs[sorted_xs.size() / 2]}, std::move(row_ys), std::move(cells),
                      std::move(used));
  // The finished table has the last word: unless it is flagged as a contents table, it is dropped
  // despite passing the tests above.
  if (!t.is_toc) {
    debug(kTarget, "  contents list rejected: {} rows do not classify as a contents table", t.rows.size());
    return std::nullopt;
  }
  debug(kTarget, "contents list detected: {} rows, {} numbered", span, n_entries);
  return t;
}

}  // namespace pagesift::tables
