// The line converter: every line becomes a heading, list item, quotation,
// caption, code or paragraph text, with tables and images in place.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "bidi/bidi.h"
#include "layout/text_util.h"
#include "lib/script_ranges.h"
#include "lib/shared_text.h"
#include "markdown/convert_passes.h"
#include "markdown/internal.h"
#include "markdown/line_text.h"
#include "markdown/tolerances.h"
#include "markdown/writer.h"

namespace pagesift::markdown {
namespace {

constexpr float kTop = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Words of running text: a script written without spaces counts each of
// its characters as a word, so a Chinese sentence is as long as it reads.
// Scripts written without spaces lie past U+0800: none in a text of bytes
// under 0xE0 (Latin, Greek, Cyrillic, Arabic...).
bool may_hold_unspaced(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

std::size_t running_words(std::string_view t) {
  const std::size_t words = text::word_count(t);
  if (words >= 8 || !may_hold_unspaced(t)) return words;
  std::size_t unspaced = 0;
  for (char32_t c : text::code_points(t)) unspaced += is_unspaced_east_asian(c);
  return words + unspaced;
}

// Most of the line's letters are of a script written without spaces.
bool mostly_unspaced(std::string_view t) {
  if (!may_hold_unspaced(t)) return false;
  std::size_t unspaced = 0, letters = 0;
  for (char32_t c : text::code_points(t)) {
    const bool u = is_unspaced_east_asian(c);
    unspaced += u;
    letters += u || text::is_alpha(c);
  }
  return 2 * unspaced > letters;
}

const structure_tree::StructRole* line_struct_role(const TextLine& line, const McidRoles* roles) {
  if (!roles) return nullptr;
  const auto page = roles->find(line.page);
  if (page == roles->end()) return nullptr;
  for (const auto& it : line.items) {
    const auto id = text::item_mcid(it);
    if (!id) continue;
    const auto r = page->second.find(*id);
    if (r == page->second.end()) continue;
    const auto& role = r->second;
    if (!role.other &&
        (role.name == "Document" || role.name == "Part" || role.name == "Art" || role.name == "Sect" ||
         role.name == "Div" || role.name == "NonStruct" || role.name == "Private" || role.name == "Span"))
      continue;
    return &role;
  }
  return nullptr;
}

bool role_is(const structure_tree::StructRole* r, std::string_view name) { return r && r->is(name); }

// The right end of a line's furthest item.
float line_reach(const TextLine& line) {
  float r = -std::numeric_limits<float>::infinity();
  for (const auto& it : line.items) r = std::max(r, text::right_edge(it));
  return r;
}

// A bullet, or up to nine digits and "." or ")", then a space.
bool opens_markdown_item(std::string_view item) {
  if (item.starts_with("- ") || item.starts_with("* ") || item.starts_with("+ ")) return true;
  std::size_t d = 0;
  while (d < item.size() && d < 10 && item[d] >= '0' && item[d] <= '9') ++d;
  return d > 0 && d < 10 && item.size() > d + 1 && (item[d] == '.' || item[d] == ')') && item[d + 1] == ' ';
}

// A letter's enumerator with no space after it ("r.Mutex.Lock()",
// "c.Assert(ok)", "(() => {"), or dots with none before them ("... 10
// ms"): in a code line every space is a cell of its own, so a marker that
// stands before none is the code's text. Numbers ("3.1", "1.5e3") may be
// a section's.
bool glued_enumerator(std::string_view plain) {
  const auto t = text::trim_start(plain);
  if (t.starts_with('.') || t.starts_with(')')) return true;
  const auto letter = [&](std::size_t i) {
    return i < t.size() && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z'));
  };
  if (t.size() >= 3 && t[0] == '(' && t[2] == ')')
    return !(letter(1) || (t[1] >= '0' && t[1] <= '9')) || (t.size() > 3 && t[3] != ' ');
  return letter(0) && t.size() >= 3 && (t[1] == '.' || t[1] == ')') && t[2] != ' ';
}

// An empty drawn box between a line and the one above it (an answer box
// under its question): text does not run on across it.
bool box_between(const TextLine& line, float above_y, const layout::PageBoxes* boxes) {
  if (!boxes || line.items.empty()) return false;
  const auto p = boxes->find(line.page);
  if (p == boxes->end()) return false;
  const float base = line.items.front().y, fs = line.items.front().font_size;
  float left = line.items.front().x, right = left;
  for (const auto& it : line.items) {
    left = std::min(left, it.x);
    right = std::max(right, it.x + it.width);
  }
  return std::any_of(p->second.begin(), p->second.end(), [&](const layout::PageBox& b) {
    return b.bottom >= base + 0.5f * fs && b.top <= above_y && b.left <= right && b.right >= left;
  });
}

// A rule drawn between a line and the one above, across both (a paragraph's
// bottom border), ends the paragraph. An underline sits too close under its
// own baseline, a fraction's bar is short and no wider than its terms.
bool rule_between(const TextLine& line, const TextLine& above, const layout::PageBoxes* rules) {
  if (!rules || line.items.empty() || above.items.empty() || above.page != line.page) return false;
  const auto p = rules->find(line.page);
  if (p == rules->end()) return false;
  const float base = line.items.front().y, fs = line.items.front().font_size;
  const float above_base = above.items.front().y, above_fs = above.items.front().font_size;
  if (!(fs > 0) || !(above_fs > 0)) return false;
  const auto span = [](const TextLine& l) {
    float left = l.items.front().x, right = left;
    for (const auto& it : l.items) {
      left = std::min(left, it.x);
      right = std::max(right, it.x + it.width);
    }
    return std::pair{left, right};
  };
  const auto [left, right] = span(line);
  const auto [above_left, above_right] = span(above);
  return std::any_of(p->second.begin(), p->second.end(), [&](const layout::PageBox& r) {
    return r.top < above_base - 0.3f * above_fs && r.top > base + 0.8f * fs && r.right - r.left >= 10 * fs &&
           r.left <= std::min(left, above_left) + fs && r.right >= std::max(right, above_right) - fs;
  });
}

// A line set just above an empty drawn box that starts where it starts, or
// with one a little to its right on its own row, labels an answer box of a
// form: no heading. A panel beside a column, reaching far above the line, is
// no field of that line, nor is a tall float beside a full line of text
// (a label is short).
bool labels_empty_box(const TextLine& line, const layout::PageBoxes* boxes) {
  if (!boxes || line.items.empty()) return false;
  const auto p = boxes->find(line.page);
  if (p == boxes->end()) return false;
  const float base = line.items.front().y, fs = line.items.front().font_size;
  if (!(fs > 0)) return false;
  float left = line.items.front().x, right = left;
  for (const auto& it : line.items) {
    left = std::min(left, it.x);
    right = std::max(right, it.x + it.width);
  }
  const float mid = base + 0.3f * fs;
  return std::any_of(p->second.begin(), p->second.end(), [&](const layout::PageBox& b) {
    const bool below = b.top <= base && b.top >= base - 2 * fs && b.top - b.bottom >= 1.2f * fs &&
                       std::fabs(b.left - left) <= fs && b.right >= right;
    const bool beside = b.bottom <= mid && b.top >= mid && b.top <= base + 2 * fs && b.left >= right - 1 &&
                        b.left - right <= 10 * fs && !(right - left > 12 * fs && b.top - b.bottom > 4 * fs);
    return below || beside;
  });
}

// A code span that begins a sentence gives the line's first item the Code
// role; the line is code only when every item with a role has that role.
bool code_role_line(const TextLine& line, const McidRoles* roles) {
  if (!roles) return false;
  const auto page = roles->find(line.page);
  if (page == roles->end()) return false;
  bool any = false;
  for (const auto& it : line.items) {
    const auto id = text::item_mcid(it);
    if (!id) continue;
    const auto r = page->second.find(*id);
    if (r == page->second.end()) continue;
    if (!r->second.is("Code")) return false;
    any = true;
  }
  return any;
}

bool excluding_role(const structure_tree::StructRole* r) {
  if (!r || r->other) return false;
  static const std::set<std::string> kEx = {"BlockQuote", "Caption",  "TOC",   "TOCI",    "Index", "L",
                                            "LI",         "Lbl",      "LBody", "Table",   "TR",    "TH",
                                            "TD",         "THead",    "TBody", "TFoot",   "Quote", "Note",
                                            "Reference",  "BibEntry", "Code",  "Formula", "Form"};
  return kEx.contains(r->name);
}

// The text with its spaces (and no-break spaces) taken out.
std::string without_spaces(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') continue;
    if (s.compare(i, 2, "\xC2\xA0") == 0) {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

float largest_size(const TextLine& line) {
  float s = 0;
  for (const auto& it : line.items) s = std::max(s, it.font_size);
  return s;
}

std::optional<unsigned> heading_role_level(const structure_tree::StructRole* r) {
  if (!r || r->other) return std::nullopt;
  if (r->name == "H" || r->name == "H1") return 1;
  if (r->name.size() == 2 && r->name[0] == 'H' && r->name[1] >= '2' && r->name[1] <= '6')
    return static_cast<unsigned>(r->name[1] - '0');
  return std::nullopt;
}

bool quotation_test(const std::string& joined) {
  const std::string t(text::trim(joined));
  const auto cs = text::chars_of(t);
  for (auto [open, close] : {std::pair<char32_t, char32_t>{0x201C, 0x201D}, {'"', '"'}}) {
    if (cs.empty() || cs[0] != open) continue;
    std::size_t k = 1;
    bool bad = false;
    while (k < cs.size() && cs[k] != close) {
      if (cs[k] == open) bad = true;
      ++k;
    }
    if (bad || k >= cs.size()) continue;
    ++k;
    bool ok = true;
    while (k < cs.size() && ok) {
      const char32_t c = cs[k];
      static const std::u32string kPunct =
          U"!*,.:;?\u2020\u2021\u2026\u00B9\u00B2\u00B3\u2070\u2074\u2075\u2076\u2077\u2078\u2079";
      if (text::is_space(c) || kPunct.find(c) != std::u32string::npos) {
        ++k;
      } else if (c == '(') {
        std::size_t j = k + 1;
        while (j < cs.size() && cs[j] >= '0' && cs[j] <= '9') ++j;
        if (j == k + 1 || j >= cs.size() || cs[j] != ')') ok = false;
        k = j + 1;
      } else if (c == '[') {
        std::size_t j = k + 1;
        bool digit = false;
        while (j < cs.size() && ((cs[j] >= '0' && cs[j] <= '9') || cs[j] == ',' || cs[j] == '-' ||
                                 cs[j] == 0x2013 || text::is_space(cs[j]))) {
          digit |= cs[j] >= '0' && cs[j] <= '9';
          ++j;
        }
        if (!digit || j >= cs.size() || cs[j] != ']') ok = false;
        k = j + 1;
      } else {
        ok = false;
      }
    }
    if (ok) return true;
  }
  return false;
}

// A tagged paragraph of a man page: a bold tag at the left and its
// description indented by at least `indent` body sizes, beside the tag or
// from the next line on.
bool tag_line(const std::vector<TextLine>& lines, std::size_t li, float body, float T, float indent) {
  const auto& items = lines[li].items;
  if (items.empty() || !items.front().bold || monospace_line(lines[li])) return false;
  const float x = items.front().x;
  for (std::size_t k = 1; k < items.size(); ++k) {
    const float gap = items[k].x - (items[k - 1].x + std::max(items[k - 1].width, 0.0f));
    if (items[k].x >= x + std::max(indent, 2.0f) * body && gap >= body) return !items[k].bold;
  }
  if (li + 1 >= lines.size() || lines[li + 1].items.empty()) return false;
  // A tag at the foot of a page has its description atop the next.
  const bool turned = lines[li + 1].page == lines[li].page + 1;
  if (lines[li + 1].page != lines[li].page && !turned) return false;
  const float dy = lines[li].y - lines[li + 1].y;
  return (turned || (dy > 0 && dy <= T)) && lines[li + 1].items.front().x >= x + indent * body;
}

// A bold line in the body's size that starts with a dash names an option.
bool option_line(const TextLine& line, std::string_view plain, float body) {
  if (line.items.empty() || !line.items.front().bold || !(line.items.front().font_size < 1.2f * body))
    return false;
  const char32_t c = text::first_char(plain);
  return c == '-' || c == 0x2212;
}

// A line whose pieces stand apart like cells, two or more gaps of more
// than 1.2 type sizes between them, is a table's row (the column heads of
// an invoice's item table), not a heading: a heading's words are a space
// apart. The gap after a section number ("1  Left") is the heading's own,
// and so are the gaps of a justified line that wraps (a heading in a
// narrow column): single words all alike apart, to a tenth of the type
// size, the last broken with a hyphen. Names in a row of authors stand
// alike apart too, but each holds a space and none is broken.
constexpr float kCellGapEm = 1.2f;
constexpr float kEvenGapEm = 0.1f;
bool spread_as_cells(const TextLine& line, float body) {
  std::vector<const TextItem*> items;
  for (const auto& it : line.items) {
    if (!text::trim(it.text).empty()) items.push_back(&it);
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const TextItem* a, const TextItem* b) { return text::total_lt(b->y, a->y); });
  // Pieces by baseline: a grouped line may hold two rows of heads.
  for (std::size_t from = 0; from < items.size();) {
    std::size_t to = from + 1;
    while (to < items.size() && std::fabs(items[to - 1]->y - items[to]->y) <= 2.0f) ++to;
    std::vector<const TextItem*> row(items.begin() + static_cast<std::ptrdiff_t>(from),
                                     items.begin() + static_cast<std::ptrdiff_t>(to));
    std::stable_sort(row.begin(), row.end(),
                     [](const TextItem* a, const TextItem* b) { return text::total_lt(a->x, b->x); });
    std::size_t gaps = 0;
    float narrowest = std::numeric_limits<float>::infinity(), widest = -narrowest, size = body;
    for (std::size_t k = 1; k < row.size(); ++k) {
      const std::string_view before = text::trim(row[k - 1]->text);
      const bool number = std::all_of(before.begin(), before.end(),
                                      [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) ||
                          roman_numeral_value(before).has_value();
      const float sz = std::max({row[k - 1]->font_size, row[k]->font_size, body});
      const float gap = row[k]->x - (row[k - 1]->x + std::max(row[k - 1]->width, 0.0f));
      gaps += !number && gap > kCellGapEm * sz;
      if (number || !std::isfinite(gap)) continue;
      narrowest = std::min(narrowest, gap);
      widest = std::max(widest, gap);
      size = std::max(size, sz);
    }
    const auto single_word = [](const TextItem* it) {
      return text::trim(it->text).find(' ') == std::string_view::npos;
    };
    const std::string_view last = text::trim(row.back()->text);
    char32_t before_hyphen = 0;
    if (last.ends_with('-')) {
      for (const char32_t c : text::code_points(last.substr(0, last.size() - 1))) before_hyphen = c;
    }
    const bool justified = widest - narrowest <= kEvenGapEm * size &&
                           std::all_of(row.begin(), row.end(), single_word) && text::is_alpha(before_hyphen);
    // The contents' title beside the list's first entries in the next
    // column is the title's line.
    if (gaps >= 2 && !justified && !is_contents_heading(row.front()->text)) return true;
    from = to;
  }
  return false;
}

// A line naming an address, in the body's type or a little larger and not
// bold (the authors' e-mail line of a paper, "Report bugs to x@y.org"), is
// text: a heading names a part of the document, not a mailbox.
bool address_line(const TextLine& line, std::string_view plain, float body) {
  std::size_t all = 0, bold = 0;
  for (const auto& it : line.items) {
    const std::size_t c = text::char_count(text::trim(it.text));
    all += c;
    if (it.bold) bold += c;
  }
  if (all == 0 || 2 * bold >= all || !(lead_size(line) < 1.5f * body)) return false;
  for (std::string_view w : text::words(plain)) {
    const auto at = w.find('@');
    if (at == 0 || at == std::string_view::npos) continue;
    const std::string_view domain = w.substr(at + 1);
    const auto dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    std::size_t letters = 0;
    for (char c : domain.substr(dot + 1)) {
      if (c >= 'a' && c <= 'z')
        ++letters;
      else if (c >= 'A' && c <= 'Z')
        ++letters;
      else
        break;
    }
    if (letters >= 2) return true;
  }
  return false;
}

// Depth of the section number that starts a heading ("2." 1, "2.1." 2,
// "2.1.1" 3), 0 without one.
std::size_t section_depth(std::string_view plain) {
  const auto words = text::words(plain);
  if (words.empty()) return 0;
  std::string_view w = words.front();
  const bool dot = w.ends_with('.');
  if (dot) w.remove_suffix(1);
  std::size_t depth = 0;
  while (!w.empty()) {
    std::size_t d = 0;
    while (d < w.size() && w[d] >= '0' && w[d] <= '9') ++d;
    if (d == 0 || d > 3) return 0;
    ++depth;
    w.remove_prefix(d);
    if (w.empty()) break;
    if (w.front() != '.' || w.size() == 1) return 0;
    w.remove_prefix(1);
  }
  return dot || depth >= 2 ? depth : 0;
}

// Why a line is kept from the headings before its size and weight are
// weighed.
enum class HeadingBar {
  None,
  TooShort,
  Code,
  Rotated,
  InTable,
  StackedLabel,
  Option,
  MailAddress,
  PostalAddress,
  Cells,
  TagInText,
  IndentedInText,
  ListContinuation,
  TooManyWords,
  Bullet,
  ContentsEntry,
  Formula,
  ContentsPage,
};

const char* heading_bar_name(HeadingBar b) {
  switch (b) {
    case HeadingBar::None:
      return "none";
    case HeadingBar::TooShort:
      return "too short";
    case HeadingBar::Code:
      return "code";
    case HeadingBar::Rotated:
      return "rotated";
    case HeadingBar::InTable:
      return "in a table's region";
    case HeadingBar::StackedLabel:
      return "stacked label";
    case HeadingBar::Option:
      return "option line";
    case HeadingBar::MailAddress:
      return "mail address";
    case HeadingBar::PostalAddress:
      return "postal address";
    case HeadingBar::Cells:
      return "spread as cells";
    case HeadingBar::TagInText:
      return "tag in the text";
    case HeadingBar::IndentedInText:
      return "indented in the text";
    case HeadingBar::ListContinuation:
      return "list item's continuation";
    case HeadingBar::TooManyWords:
      return "too many words";
    case HeadingBar::Bullet:
      return "bullet";
    case HeadingBar::ContentsEntry:
      return "contents entry";
    case HeadingBar::Formula:
      return "formula";
    case HeadingBar::ContentsPage:
      return "on the contents page";
  }
  return "none";
}

struct LineFacts {
  std::set<std::size_t> bold_paragraph, bold_quotation, isolated, excluded, own_font, region_lines;
  std::set<std::size_t> stacked_labels, postal_address;
  std::set<unsigned> suppressed;
};

LineFacts line_facts(const std::vector<TextLine>& lines, const std::vector<std::string>& texts, float b,
                     float T, const PageLineTables* regions, const McidRoles* roles) {
  LineFacts f;
  for (std::size_t i = 0; i < lines.size();) {
    if (!bold_body_size_line(lines[i], b)) {
      ++i;
      continue;
    }
    std::size_t e = i + 1;
    while (e < lines.size() && bold_body_size_line(lines[e], b) && lines[e].page == lines[e - 1].page) {
      const float dy = lines[e - 1].y - lines[e].y;
      if (!(dy > 0 && dy <= T && std::fabs(lines[e - 1].items.front().x - lines[e].items.front().x) <= 40))
        break;
      ++e;
    }
    std::size_t w = 0;
    std::string joined;
    for (std::size_t k = i; k < e; ++k) {
      w += text::word_count(texts[k]);
      if (!joined.empty()) joined += ' ';
      joined += texts[k];
    }
    const bool quote = quotation_test(joined);
    if (e - i >= 2 && w > 20 && (e - i >= 3 || quote)) {
      for (std::size_t k = i; k < e; ++k) {
        f.bold_paragraph.insert(k);
        if (quote) f.bold_quotation.insert(k);
      }
    }
    i = e;
  }
  static const std::set<std::string> kStop = {"the", "a",    "an",   "and",  "or",   "of",   "in",    "to",
                                              "for", "with", "by",   "on",   "at",   "from", "as",    "is",
                                              "are", "was",  "were", "be",   "that", "this", "their", "its",
                                              "our", "your", "has",  "have", "had",  "not"};
  std::map<std::uint32_t, std::pair<std::size_t, std::vector<std::size_t>>> per_page;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    per_page[lines[i].page].first += 1;
    const std::string& t = texts[i];
    const auto ws = text::words(t);
    if (ws.empty() || ws.size() > 6 || t.size() <= 3) continue;
    const float s = lines[i].items.empty() ? 0 : lines[i].items.front().font_size;
    if (!(s >= 0.95f * b) || is_list_item(t) || is_caption(t)) continue;
    if (t.ends_with(';') || t.ends_with(',') || t.ends_with('-')) continue;
    if (kStop.contains(text::to_lower(ws[0]))) continue;
    const bool prev_apart =
        i == 0 || lines[i - 1].page != lines[i].page || std::fabs(lines[i - 1].y - lines[i].y) > T;
    const bool next_apart = i + 1 >= lines.size() || lines[i + 1].page != lines[i].page ||
                            std::fabs(lines[i].y - lines[i + 1].y) > T;
    if (prev_apart && next_apart) per_page[lines[i].page].second.push_back(i);
  }
  for (const auto& [p, v] : per_page) {
    if (v.first > 9 && static_cast<float>(v.second.size()) > 0.25f * static_cast<float>(v.first)) continue;
    f.isolated.insert(v.second.begin(), v.second.end());
  }
  // A heading style may differ from the body by family or slant only: a
  // short line set wholly in fonts that no running text uses, starting at
  // the left edge of running text on its page, stands out as a heading.
  std::set<std::string> prose_fonts;
  std::map<std::uint32_t, std::vector<float>> prose_starts;
  std::size_t prose_lines = 0, rtl_prose = 0, unspaced_prose = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.empty() || running_words(texts[i]) < 8) continue;
    for (const auto& it : lines[i].items) prose_fonts.insert(it.font);
    prose_starts[lines[i].page].push_back(lines[i].items.front().x);
    ++prose_lines;
    rtl_prose += bidi::mostly_rtl(texts[i]);
    unspaced_prose += mostly_unspaced(texts[i]);
  }
  // A line in another script than the prose takes the font that has its
  // letters (Arabic or Chinese in a Latin document, a formula in a Chinese
  // one): that font is no heading style.
  const bool rtl_document = 2 * rtl_prose > prose_lines;
  const bool unspaced_document = 2 * unspaced_prose > prose_lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& items = lines[i].items;
    const std::size_t words = text::word_count(texts[i]);
    if (items.empty() || words == 0 || words > 10 || !(items.front().font_size >= 0.95f * b)) continue;
    if (prose_lines > 0 && bidi::mostly_rtl(texts[i]) != rtl_document) continue;
    if (prose_lines > 0 && mostly_unspaced(texts[i]) != unspaced_document) continue;
    if (std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
          return prose_fonts.contains(it.font) || is_monospace_font(it.font);
        }))
      continue;
    const auto starts = prose_starts.find(lines[i].page);
    if (starts == prose_starts.end()) continue;
    const float x = items.front().x;
    if (std::any_of(starts->second.begin(), starts->second.end(),
                    [&](float px) { return std::fabs(px - x) <= 3.0f; }))
      f.own_font.insert(i);
  }
  f.stacked_labels = stacked_label_lines(lines, texts, b, T);
  for (const auto& block : postal_address_blocks(lines, texts))
    f.postal_address.insert(block.begin(), block.end());
  std::size_t with_role = 0;
  std::map<unsigned, std::size_t> level_counts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (regions && !regions->empty() && !lines[i].items.empty()) {
      const auto r = regions->find(lines[i].page);
      if (r != regions->end()) {
        for (const auto& it : lines[i].items) {
          if (item_in_region(it, r->second)) {
            f.excluded.insert(i);
            f.region_lines.insert(i);
            break;
          }
        }
      }
    }
    const auto* role = line_struct_role(lines[i], roles);
    if (excluding_role(role)) f.excluded.insert(i);
    if (role) {
      ++with_role;
      // Only lines tagged a heading themselves tell of a producer that
      // tags its text as headings.
      if (auto l = heading_role_level(role); l && !role->held) ++level_counts[*l];
    }
  }
  if (with_role >= 20) {
    for (const auto& [l, c] : level_counts) {
      if (static_cast<float>(c) / static_cast<float>(with_role) > 0.15f) f.suppressed.insert(l);
    }
  }
  return f;
}

std::string longest_fence(const std::string& code) {
  std::size_t run = 0, best = 0;
  for (char c : code) {
    run = c == '`' ? run + 1 : 0;
    best = std::max(best, run);
  }
  return std::string(std::max<std::size_t>(3, best + 1), '`');
}

void flush_code_block(std::string& out, std::string& buffer) {
  const std::string_view t = text::trim(buffer);
  if (text::char_count(t) > 2) {
    // A fence longer than any backtick run inside keeps the code intact.
    const std::string fence = longest_fence(buffer);
    if (!out.empty() && !out.ends_with('\n')) out += '\n';
    if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
    out += fence + "\n" + buffer + fence + "\n";
  } else if (!t.empty()) {
    out += std::string(t) + "\n\n";
  }
  buffer.clear();
}

bool attach_dot_leader_line(std::string& out, std::string_view dots) {
  std::size_t end = out.size();
  while (end > 0 && out[end - 1] == '\n') --end;
  const std::size_t nl = out.rfind('\n', end == 0 ? 0 : end - 1);
  const std::size_t start = (nl == std::string::npos || nl >= end) ? 0 : nl + 1;
  std::string_view line(out.data() + start, end - start);
  std::size_t insert = end;
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view c : {"**", "*", "</u>", "</s>", "</sup>", "</sub>"}) {
      if (line.substr(0, insert - start).ends_with(c)) {
        insert -= c.size();
        cut = true;
        break;
      }
    }
  }
  std::string cleaned(out.substr(start, insert - start));
  for (std::string_view tok :
       {"**", "*", "<u>", "</u>", "<s>", "</s>", "<sup>", "</sup>", "<sub>", "</sub>"}) {
    // One pass per token: a token that an earlier removal brings together
    // goes too, as it would by erasing the first one again and again (each
    // token's removals lead to one result whatever their order).
    std::string kept;
    kept.reserve(cleaned.size());
    for (char c : cleaned) {
      kept += c;
      if (kept.ends_with(tok)) kept.resize(kept.size() - tok.size());
    }
    cleaned = std::move(kept);
  }
  std::size_t tail = cleaned.size();
  while (tail > 0 && (cleaned[tail - 1] == '.' || cleaned[tail - 1] == ' ')) --tail;
  const std::string_view run(cleaned.data() + tail, cleaned.size() - tail);
  if (std::count(run.begin(), run.end(), '.') < 4) return false;
  bool alnum = false;
  for (char32_t c : text::code_points(cleaned)) alnum |= text::is_alnum(c);
  if (!has_dot_leaders(cleaned) || !alnum) return false;
  const auto ndots = static_cast<std::size_t>(std::count(dots.begin(), dots.end(), '.'));
  const bool spaced = text::trim(run).find(' ') != std::string_view::npos;
  std::string built;
  for (std::size_t i = 0; i < ndots; ++i) built += spaced ? " ." : ".";
  out.insert(insert, built);
  return true;
}

// The text of a code line from its items' places: in a monospace font the
// gap between two items is a whole number of character cells, and every
// one of them is a space (the prose rules of the line text would glue an
// option to its command).
// An emoji comes from a fallback face at its own width; the gaps beside
// it are still measured in the line's cells.
std::string code_text(const TextLine& line, const std::string& plain) {
  float line_cell = 0;
  for (const TextItem& it : line.items) {
    const std::size_t n = text::char_count(it.text);
    if (n > 0 && it.width > 0 && is_monospace_font(it.font)) {
      line_cell = it.width / static_cast<float>(n);
      break;
    }
  }
  if (!(line_cell > 0)) return plain;
  std::string out;
  float right = 0;
  bool fallback = false;  // the item before was in another face
  for (std::size_t k = 0; k < line.items.size(); ++k) {
    const TextItem& it = line.items[k];
    const std::size_t n = text::char_count(it.text);
    if (n == 0 || !(it.width > 0) || !std::isfinite(it.x)) return plain;
    const bool mono = is_monospace_font(it.font);
    // Text in another face is prose (a comma between code spans, an
    // Arabic word): its gaps are no cells.
    if (!mono && !is_pictographs(text::trim(it.text))) return plain;
    const float cell = mono ? it.width / static_cast<float>(n) : line_cell;
    if (k > 0) {
      const float gap = (it.x - right) / cell;
      if (!(gap > -0.5f && gap < 200.0f)) return plain;
      std::size_t spaces = ostrel::base::saturating_cast<std::size_t>(std::round(gap));
      if (spaces == 0 && gap > 0.3f && mono && !fallback) spaces = 1;
      out.append(spaces, ' ');
    }
    out += it.text;
    right = it.x + it.width;
    fallback = !mono;
  }
  return std::string(text::trim(out));
}

TextLine escaped_copy(const TextLine& line) {
  TextLine c = line;
  for (auto& it : c.items) it.text = escape_inline(it.text);
  return c;
}

struct Block {
  std::size_t index = 0;
  bool table = true;
  const PageBlock* block = nullptr;
};

// Where a block or a line stands against a side-by-side record: above the
// region's band (0), in it (1) or below it (2), and in which half (0 left,
// 1 right; always 0 in the band). Page assembly reads such a page as the
// part above (left half, then right), the band, then the part below.
struct SidePlace {
  int cls = 0;
  int side = 0;
  auto operator<=>(const SidePlace&) const = default;
};

struct RecordBand {
  float lo = 0, hi = 0;
};

RecordBand band_of(const SideBySide& r) {
  return {text::fmin_nan(r.bottom, r.top) - 8.0f, text::fmax_nan(r.bottom, r.top) + 8.0f};
}

SidePlace place_at(bool in_band, float y, float x, const SideBySide& r, const RecordBand& band) {
  if (in_band) return {1, 0};
  return {y > band.hi ? 0 : 2, x >= r.split ? 1 : 0};
}

SidePlace block_place(const PageBlock& b, const SideBySide& r) {
  const RecordBand band = band_of(r);
  return place_at(band.lo <= b.y && b.y <= band.hi, b.y, b.x, r, band);
}

SidePlace line_place(const TextLine& line, const SideBySide& r) {
  const RecordBand band = band_of(r);
  const std::vector<Region> rect = {Region{r.left, r.bottom, r.right, r.top}};
  bool in_band = band.lo <= line.y && line.y <= band.hi;
  for (std::size_t i = 0; i < line.items.size() && !in_band; ++i)
    in_band = item_in_region(line.items[i], rect);
  return place_at(in_band, line.y, line.items.empty() ? 0.0f : line.items.front().x, r, band);
}

// A block goes before a line that follows it in the page's reading order:
// without a record, the line stands lower; with one, the line's place comes
// later, or it is the same place and the line stands lower.
// The blocks of a page share its record, so a line's place is worked out
// once per line and record.
struct LinePlaceCache {
  const TextLine* line = nullptr;
  SideBySide record;
  SidePlace place;
};

bool same_record(const SideBySide& a, const SideBySide& b) {
  return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top &&
         a.split == b.split;
}

// Pages whose lines stand in two columns side by side: several lines end
// left of the text's middle and several start right of it, level with them.
std::set<std::uint32_t> column_pages(const std::vector<TextLine>& lines) {
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> spans;  // page: (left, right)
  std::map<std::uint32_t, std::vector<float>> ys;
  for (const auto& l : lines) {
    if (l.items.empty()) continue;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const auto& it : l.items) {
      lo = text::fmin_nan(lo, it.x);
      hi = text::fmax_nan(hi, it.x + std::max(it.width, 0.0f));
    }
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(l.y)) continue;
    spans[l.page].emplace_back(lo, hi);
    ys[l.page].push_back(l.y);
  }
  std::set<std::uint32_t> out;
  for (const auto& [p, v] : spans) {
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const auto& [a, b] : v) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
    const float mid = 0.5f * (lo + hi);
    const auto& y = ys[p];
    float left_top = -std::numeric_limits<float>::infinity(), left_bottom = -left_top;
    float right_top = left_top, right_bottom = left_bottom;
    std::size_t left = 0, right = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i].second < mid) {
        ++left;
        left_top = std::max(left_top, y[i]);
        left_bottom = std::min(left_bottom, y[i]);
      } else if (v[i].first > mid) {
        ++right;
        right_top = std::max(right_top, y[i]);
        right_bottom = std::min(right_bottom, y[i]);
      }
    }
    const float overlap = std::min(left_top, right_top) - std::max(left_bottom, right_bottom);
    if (left >= 5 && right >= 5 &&
        overlap > 0.5f * std::min(left_top - left_bottom, right_top - right_bottom))
      out.insert(p);
  }
  return out;
}

// A byline: initials and capitalised names ("A. Author", "J.-P. Martin",
// "Ada B. Byron"), at least one of each.
bool person_name(std::string_view plain) {
  const auto ws = text::words(plain);
  if (ws.size() < 2 || ws.size() > 5) return false;
  std::size_t initials = 0, names = 0;
  for (std::string_view w : ws) {
    const auto cs = text::chars_of(w);
    bool initial = cs.size() >= 2 && cs.back() == U'.';
    for (std::size_t k = 0; initial && k + 1 < cs.size(); ++k) {
      // "J.-P.": a capital, then a full stop, a hyphen before the next capital.
      const char32_t want = k % 3 == 0 ? U'\0' : k % 3 == 1 ? U'.' : U'-';
      initial = want == U'\0' ? text::is_upper(cs[k]) : cs[k] == want;
    }
    if (initial) {
      ++initials;
      continue;
    }
    if (cs.size() < 2 || !text::is_upper(cs[0])) return false;
    bool lower = false;
    for (std::size_t k = 1; k < cs.size(); ++k) {
      if (cs[k] == U'-' || cs[k] == U'\'' || cs[k] == U'\u2019') continue;
      if (!text::is_alpha(cs[k])) return false;
      lower |= text::is_lower(cs[k]);
    }
    if (!lower) return false;  // "A. INTRODUCTION" is a section
    ++names;
  }
  return initials >= 1 && names >= 1;
}

bool placed_before(const PageBlock& b, const TextLine& line, LinePlaceCache& cache, bool columns) {
  if (!b.side_by_side) {
    // On a page read in columns a block waits for the lines of its own
    // column: a float at the top of the right column follows the left one.
    if (columns && !line.items.empty()) {
      float right = -std::numeric_limits<float>::infinity();
      for (const auto& it : line.items) right = std::max(right, it.x + std::max(it.width, 0.0f));
      if (b.x > right) return false;
    }
    return b.y > line.y;
  }
  const SideBySide& r = *b.side_by_side;
  if (cache.line != &line || !same_record(cache.record, r)) cache = {&line, r, line_place(line, r)};
  const SidePlace bp = block_place(b, r), lp = cache.place;
  return bp < lp || (bp == lp && b.y > line.y);
}

// A page's blocks in output order. Built tables first, then images, each in
// recording order; when every block carries a record they are ordered by
// place and then from the top down, ties keeping that order. A page whose
// blocks do not all carry one keeps the recording order, which is what the
// pairwise rule gives for any pair lacking a record; on a page read as one
// column its built tables without one go top down (tables are found from
// the foot of a run up: an address block over the item table it was cut
// from).
void order_page_blocks(std::vector<Block>& list, bool columns) {
  if (!std::all_of(list.begin(), list.end(),
                   [](const Block& b) { return b.block->side_by_side.has_value(); })) {
    const auto tables_end = std::find_if(list.begin(), list.end(), [](const Block& b) { return !b.table; });
    if (!columns && std::none_of(list.begin(), tables_end,
                                 [](const Block& b) { return b.block->side_by_side.has_value(); }))
      std::stable_sort(list.begin(), tables_end,
                       [](const Block& a, const Block& b) { return text::total_gt(a.block->y, b.block->y); });
    return;
  }
  std::vector<std::pair<SidePlace, const Block*>> keyed;
  keyed.reserve(list.size());
  for (const auto& b : list) keyed.emplace_back(block_place(*b.block, *b.block->side_by_side), &b);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return text::total_gt(a.second->block->y, b.second->block->y);
  });
  std::vector<Block> sorted;
  sorted.reserve(list.size());
  for (const auto& [k, b] : keyed) sorted.push_back(*b);
  list = std::move(sorted);
}

// Each page's tables and images, in output order.
std::map<std::uint32_t, std::vector<Block>> page_blocks(const PageBlocks& tables, const PageBlocks& images,
                                                        const std::set<std::uint32_t>& block_pages,
                                                        const std::set<std::uint32_t>& in_columns) {
  std::map<std::uint32_t, std::vector<Block>> blocks;
  for (std::uint32_t p : block_pages) {
    auto& list = blocks[p];
    if (auto t = tables.find(p); t != tables.end())
      for (std::size_t i = 0; i < t->second.size(); ++i) list.push_back({i, true, &t->second[i]});
    if (auto im = images.find(p); im != images.end())
      for (std::size_t i = 0; i < im->second.size(); ++i) list.push_back({i, false, &im->second[i]});
    order_page_blocks(list, in_columns.contains(p));
  }
  return blocks;
}

// The lines a drop cap was merged into.
std::vector<bool> drop_cap_starts(const std::vector<TextLine>& lines, const std::vector<CapLine>& cap_lines) {
  std::vector<bool> cap_starts(lines.size(), false);
  for (std::size_t i = 0; i < lines.size() && !cap_lines.empty(); ++i) {
    const TextLine& l = lines[i];
    if (l.items.empty()) continue;
    cap_starts[i] = std::any_of(cap_lines.begin(), cap_lines.end(), [&](const CapLine& c) {
      return c.page == l.page && std::fabs(c.y - l.y) < 0.5f && std::fabs(c.x - l.items.front().x) < 0.5f;
    });
  }
  return cap_starts;
}

// A line of a code block with its indent: the text's leading spaces and
// its step right of the block's first line in character widths.
std::string indented_code_line(const TextLine& line, const std::string& plain, float x, float code_x0,
                               float body) {
  const std::string raw = line_text(line, false, false, false);
  std::size_t lead = raw.size() - text::trim_start(raw).size();
  const float cw = 0.6f * (line.items.empty() ? body : line.items.front().font_size);
  if (x > code_x0 && cw > 0)
    lead += ostrel::base::saturating_cast<std::size_t>(std::round((x - code_x0) / cw));
  return std::string(std::min<std::size_t>(lead, 80), ' ') + code_text(line, plain) + "\n";
}

}  // namespace

std::string escape_inline(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) text::append_inline_escaped(out, s, i);
  return out;
}

std::string escape_line_start(std::string t) {
  if (t.empty()) return t;
  const char c = t[0];
  if (c == '#' || c == '>' || c == '|' || c == '=' || c == '~') return "\\" + t;
  if ((c == '+' || c == '-') && (t.size() == 1 || t[1] == ' ' || t[1] == '\t' || t.starts_with("---")))
    return "\\" + t;
  std::size_t d = 0;
  while (d < t.size() && d < 9 && t[d] >= '0' && t[d] <= '9') ++d;
  if (d > 0 && d < t.size() && (t[d] == '.' || t[d] == ')') && (d + 1 == t.size() || t[d + 1] == ' '))
    t.insert(d, "\\");
  return t;
}

SectionDepths section_depths(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                             const std::vector<float>& H, float body) {
  SectionDepths d;
  std::map<long, std::size_t> offsets;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].items.empty() || text::word_count(plains[i]) > 15) continue;
    const std::size_t depth = section_depth(plains[i]);
    if (depth == 0) continue;
    if (bold_body_size_line(lines[i], body)) d.min_body_depth = std::min(d.min_body_depth, depth);
    if (!(lines[i].items.front().font_size >= 1.05f * body)) continue;
    if (const auto level = heading_level_for_line(lines[i], H, nullptr, body))
      ++offsets[static_cast<long>(*level) - static_cast<long>(depth)];
  }
  std::size_t best = 0;
  for (const auto& [o, c] : offsets) {
    if (c > best) {
      best = c;
      d.depth_offset = o;
    }
  }
  return d;
}

SizeDecision heading_by_size(float s, float body, const std::vector<float>& H, bool majority) {
  const float r = s / body;
  const std::size_t n = H.size();
  auto match = [&]() -> std::optional<unsigned> {
    for (std::size_t k = 0; k < n; ++k)
      if (std::fabs(s - H[k]) < 0.5f) return static_cast<unsigned>(k + 1);
    return std::nullopt;
  };
  SizeDecision d;
  if (n > 0 && r >= 1.05f && r < 1.2f && majority) {
    d = {true, match()};
  } else if (r >= 1.2f && n > 0) {
    d = {true, match()};
    if (!d.level && r >= 1.5f) d.level = static_cast<unsigned>(std::min<std::size_t>(n + 1, 4));
  } else if (r >= 1.2f) {
    d = {true, r >= 2.0f ? 1u : r >= 1.5f ? 2u : r >= 1.25f ? 3u : 4u};
  }
  return d;
}

bool continues_sentence(const std::vector<TextLine>& lines, std::size_t li, std::string_view plain, float x,
                        float gap, std::string_view written, float body, float paragraph_gap) {
  const TextLine& line = lines[li];
  if (li == 0 || lines[li - 1].page != line.page || !(gap > 0) || gap > paragraph_gap) return false;
  // A bullet or a number set in from the line before and further below
  // it than a line's pitch is an item after a paragraph, not a wrapped line
  // (a box marks an answer to tick, which the item's form would drop).
  const char32_t lead = text::first_char(text::trim_start(plain));
  const bool marker = (starts_with_bullet(plain) && lead != U'\u25A1') || (lead >= U'0' && lead <= U'9');
  if (marker && !lines[li - 1].items.empty() && x > lines[li - 1].items.front().x + 0.5f * body &&
      gap > tolerance::kItemAfterParagraphGap * body)
    return false;
  const std::string_view tail = text::trim_end(written);
  if (tail.empty()) return false;
  const char last = tail.back();
  if (last == '.' || last == '!' || last == '?' || last == ':' || last == ';') return false;
  const auto right = [](const TextLine& l) {
    float r = -std::numeric_limits<float>::infinity();
    for (const auto& it : l.items) r = std::max(r, it.x + std::max(it.width, 0.0f));
    return r;
  };
  float margin = std::max(right(lines[li - 1]), right(line));
  if (li + 1 < lines.size() && lines[li + 1].page == line.page)
    margin = std::max(margin, right(lines[li + 1]));
  return right(lines[li - 1]) >= margin - 0.5f * body;
}

std::vector<bool> lines_at_measure(const std::vector<TextLine>& lines, const PageSpans* page_spans) {
  using namespace tolerance;
  struct Row {
    std::uint32_t page = 0;
    float left = 0, right = 0, reach = 0, size = 0, y = 0;
    std::size_t index = 0;
  };
  std::vector<Row> rows;
  rows.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& items = lines[i].items;
    if (items.empty()) continue;
    Row r{lines[i].page, kInf, -kInf, 0, 0, lines[i].y, i};
    const TextItem* last = nullptr;
    for (const auto& it : items) {
      r.left = text::fmin_nan(r.left, it.x);
      r.size = text::fmax_nan(r.size, it.font_size);
      const float edge = text::right_edge(it);
      if (last == nullptr || edge > r.right) {
        r.right = edge;
        last = &it;
      }
    }
    if (!std::isfinite(r.left) || !std::isfinite(r.right) || !(r.size > 0) || !std::isfinite(r.size))
      continue;
    // An ideographic stop or comma may hang past the measure.
    const auto chars = text::chars_of(text::trim_end(last->text));
    const char32_t c = chars.empty() ? 0 : chars.back();
    const bool hangs = c == U'\u3001' || c == U'\u3002' || c == U'\uFF0C' || c == U'\uFF0E';
    r.reach = hangs ? r.right - r.size : r.right;
    rows.push_back(r);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.page != b.page ? a.page < b.page : text::total_lt(a.left, b.left);
  });
  std::vector<bool> out(lines.size(), false);
  for (std::size_t a = 0; a < rows.size();) {
    std::size_t end = a + 1;
    while (end < rows.size() && rows[end].page == rows[a].page) ++end;
    // The page's measure, where its margins are alike: as far from the
    // page's right edge as its text starts from the left. A line that runs
    // on to it spans most of it (a line set right or centred runs short).
    if (page_spans != nullptr) {
      if (const auto span = page_spans->find(rows[a].page); span != page_spans->end()) {
        const float text_left = rows[a].left;
        const float measure = span->second.second - (text_left - span->second.first);
        for (std::size_t k = a; k < end; ++k) {
          const Row& r = rows[k];
          if (r.right - r.left >= kMeasureSpan * (measure - text_left) &&
              r.right >= measure - kWrapReach * r.size)
            out[r.index] = true;
        }
      }
    }
    // Each column's measure: its lines chain from left edge to left edge.
    for (std::size_t b = a; b < end;) {
      std::size_t e = b + 1;
      while (e < end && rows[e].left - rows[e - 1].left <= kColumnEdge * rows[e - 1].size) ++e;
      std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(b),
                       rows.begin() + static_cast<std::ptrdiff_t>(e),
                       [](const Row& x, const Row& y) { return x.size < y.size; });
      for (std::size_t c = b; c < e;) {
        std::size_t d = c + 1;
        while (d < e && rows[d].size <= kColumnSizeRatio * rows[d - 1].size) ++d;
        // Its lines of one size: the full ones start at its left edge.
        float edge = kInf;
        for (std::size_t k = c; k < d; ++k) edge = std::fmin(edge, rows[k].left);
        const auto full = [&](const Row& r) { return r.left <= edge + kMeasureShared * r.size; };
        const Row* longest = nullptr;
        for (std::size_t k = c; k < d; ++k) {
          if (full(rows[k]) && (longest == nullptr || rows[k].reach > longest->reach)) longest = &rows[k];
        }
        std::size_t ending = 0;
        for (std::size_t k = c; k < d; ++k)
          ending += full(rows[k]) && rows[k].reach >= longest->reach - kMeasureShared * longest->size;
        if (ending >= 2 && longest->reach - edge >= kMeasureLeast * longest->size) {
          for (std::size_t k = c; k < d; ++k) {
            if (rows[k].right >= longest->reach - kWrapReach * rows[k].size) out[rows[k].index] = true;
          }
        }
        c = d;
      }
      b = e;
    }
    a = end;
  }
  // A float beside the text narrows its block: lines one under another at
  // one left edge, flush at a right edge short of the column's measure,
  // where the text goes on at the full measure just over or under them, end
  // at their own block's measure (the float's edge). Labels and short cells
  // are narrower than a block of text.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.page != b.page ? a.page < b.page : text::total_gt(a.y, b.y);
  });
  for (std::size_t s = 0; s < rows.size(); ++s) {
    const Row& first = rows[s];
    if (out[first.index] || !std::isfinite(first.y)) continue;
    // The next line down at this edge and size, a line's pitch away.
    const auto next = [&](std::size_t from, const Row& of) -> std::optional<std::size_t> {
      for (std::size_t k = from + 1; k < rows.size() && rows[k].page == of.page; ++k) {
        const Row& r = rows[k];
        if (!(of.y - r.y > 0)) continue;
        if (of.y - r.y > kFloatPitch * of.size) return std::nullopt;
        if (std::fabs(r.left - of.left) <= kMeasureShared * of.size &&
            std::max(r.size, of.size) <= kColumnSizeRatio * std::min(r.size, of.size))
          return k;
      }
      return std::nullopt;
    };
    std::vector<std::size_t> block{s};
    for (auto k = next(s, first);
         k && !out[rows[*k].index] && std::fabs(rows[*k].right - first.right) <= kMeasureShared * first.size;
         k = next(*k, rows[*k]))
      block.push_back(*k);
    if (block.size() < 2 || first.right - first.left < kMeasureLeast * first.size) continue;
    const auto wider = [&](std::optional<std::size_t> k) {
      return k && out[rows[*k].index] && rows[*k].right > first.right + kWrapReach * first.size;
    };
    std::optional<std::size_t> over;
    for (std::size_t k = s; k-- > 0 && rows[k].page == first.page;) {
      if (const auto n = next(k, rows[k]); n && *n == s) {
        over = k;
        break;
      }
      if (rows[k].y - first.y > kFloatPitch * first.size) break;
    }
    if (!wider(over) && !wider(next(block.back(), rows[block.back()]))) continue;
    for (const std::size_t k : block) out[rows[k].index] = true;
    s = block.back();
  }
  return out;
}

TextEdges text_edges(const std::vector<TextLine>& lines, const std::vector<std::string>& plains, float body,
                     float paragraph_gap) {
  TextEdges e;
  // Left edges of running text on each page: a tag in the body's size set
  // where three or more lines of text start, its description indented well
  // under it, stands in the text and is no heading (a section heading
  // stands out to the left).
  std::map<std::uint32_t, std::vector<float>>& text_starts = e.text_starts;
  // Running text of each page, left and right edge: a line in the body's
  // size set in from where text starts, under lines that span it, and not
  // centred on them is an indented example or note, no heading (a heading
  // stands at the text's edge, out to the left of it, or centred).
  std::map<std::uint32_t, std::vector<std::pair<float, float>>>& running = e.running;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].items.empty() && !lines[i].items.front().bold && text::word_count(plains[i]) >= 5) {
      text_starts[lines[i].page].push_back(lines[i].items.front().x);
      running[lines[i].page].emplace_back(lines[i].items.front().x, right_edge(lines[i]));
    }
  }
  for (auto& [p, v] : text_starts) std::stable_sort(v.begin(), v.end(), text::total_lt);
  // Tagged paragraphs come in lists: a tag counts where the page has another
  // at its x.
  std::vector<bool>& tag_lines = e.tag_lines;
  tag_lines.assign(lines.size(), false);
  {
    std::map<std::uint32_t, std::vector<float>> tag_xs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!tag_line(lines, i, body, paragraph_gap, 1.5f)) continue;
      tag_lines[i] = true;
      tag_xs[lines[i].page].push_back(lines[i].items.front().x);
    }
    for (auto& [p, v] : tag_xs) std::stable_sort(v.begin(), v.end(), text::total_lt);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!tag_lines[i]) continue;
      const auto& v = tag_xs[lines[i].page];
      const float x = lines[i].items.front().x;
      const auto lo = std::lower_bound(v.begin(), v.end(), x - 1.0f, text::total_lt);
      const auto hi = std::upper_bound(lo, v.end(), x + 1.0f, text::total_lt);
      // A tag of its own stands out to the left of the text above and under
      // it (a man page's subsection heading over its first paragraph).
      const auto start = [&](std::size_t k) { return lines[k].items.front().x; };
      const bool outdented = i > 0 && i + 1 < lines.size() && lines[i - 1].page == lines[i].page &&
                             lines[i + 1].page == lines[i].page && !lines[i - 1].items.empty() &&
                             !lines[i + 1].items.empty() && lines[i - 1].y - lines[i].y <= paragraph_gap &&
                             start(i - 1) >= x + 1.5f * body &&
                             std::fabs(start(i - 1) - start(i + 1)) <= 1.0f;
      tag_lines[i] = std::isfinite(x) && (hi - lo >= 2 || outdented);
    }
  }
  // The same over the whole document, for pages of nothing but tagged
  // paragraphs (a list of environment variables).
  std::vector<float>& doc_starts = e.doc_starts;
  for (const auto& [p, v] : text_starts) doc_starts.insert(doc_starts.end(), v.begin(), v.end());
  std::stable_sort(doc_starts.begin(), doc_starts.end(), text::total_lt);
  return e;
}

namespace {

// The lines of one column run down its page; the next column's, or the
// next page's, start higher up. A column's edge is where its lines start
// furthest left, or a little further left where most other columns start:
// a column of nothing but nested items stands in from the edge it shares.
struct ColumnEdges {
  std::vector<float> left;  // of each line's column
  std::vector<bool> opens;  // the line opens a column that stands clear of the one before
};

ColumnEdges column_left_edges(const std::vector<TextLine>& lines, float body) {
  std::vector<std::size_t> run(lines.size(), 0);
  std::vector<float> run_left, run_right;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool rises =
        i > 0 && (lines[i].page != lines[i - 1].page || lines[i].y > lines[i - 1].y + 2 * body);
    if (i == 0 || rises) {
      run_left.push_back(kInf);
      run_right.push_back(-kInf);
    }
    run[i] = run_left.size() - 1;
    if (!lines[i].items.empty() && std::isfinite(lines[i].items.front().x))
      run_left.back() = std::min(run_left.back(), lines[i].items.front().x);
    for (const auto& it : lines[i].items)
      if (std::isfinite(it.x)) run_right.back() = std::max(run_right.back(), it.x + std::max(it.width, 0.0f));
  }
  // Edges within a point of each other are one edge; it counts its columns.
  std::vector<float> sorted;
  for (float m : run_left)
    if (std::isfinite(m)) sorted.push_back(m);
  std::stable_sort(sorted.begin(), sorted.end(), text::total_lt);
  std::vector<std::pair<float, std::size_t>> shared;
  for (float m : sorted) {
    if (!shared.empty() && m - shared.back().first <= 1.0f)
      ++shared.back().second;
    else
      shared.emplace_back(m, 1);
  }
  std::vector<float> run_edge(run_left.size(), 0);
  for (std::size_t r = 0; r < run_left.size(); ++r) {
    const float m = run_left[r];
    if (!std::isfinite(m)) continue;
    auto it = std::lower_bound(shared.begin(), shared.end(), m - 3 * body,
                               [](const auto& e, float v) { return text::total_lt(e.first, v); });
    std::size_t best = 0;
    float edge = m;
    for (; it != shared.end() && it->first <= m; ++it) {
      if (it->second > best) {
        best = it->second;
        edge = it->first;
      }
    }
    run_edge[r] = edge;
  }
  ColumnEdges out;
  out.left.assign(lines.size(), 0);
  out.opens.assign(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t r = run[i];
    const bool known = std::isfinite(run_left[r]);
    out.left[i] = known ? run_edge[r] : i > 0 ? out.left[i - 1] : 0;
    // Columns side by side do not overlap: the next one starts right of
    // the last one's text, or (on the next page) ends left of it.
    if (i > 0 && r != run[i - 1] && known && std::isfinite(run_left[r - 1]))
      out.opens[i] = run_left[r] >= run_right[r - 1] - 1 || run_right[r] <= run_left[r - 1] + 1;
  }
  return out;
}

// Items of a list whose markers were not painted (a checkbox the printer
// leaves out): indented lines a line's pitch apart, each item's first line
// opening with the space set after the missing box, so its words stand a
// space further in than its wrapped rest. Each line before an item ends
// where the item's first word would have fitted, and each line before a
// wrap ran to the measure. Lines of a poem, an address or a quoted
// paragraph open with no such space.
std::vector<bool> unmarked_item_starts(const std::vector<TextLine>& lines,
                                       const std::vector<std::string>& plains, float body) {
  std::vector<bool> starts(lines.size(), false);
  const auto left = [&](std::size_t i) { return lines[i].items.front().x; };
  const auto size = [&](std::size_t i) { return lines[i].items.front().font_size; };
  // The space may be a piece of its own before a link's words.
  const auto opens_with_space = [&](std::size_t i) {
    const auto& items = lines[i].items;
    std::string t = items.front().text;
    if (t == " " && items.size() >= 2) t += items[1].text;
    return t.size() >= 2 && t[0] == ' ' && t[1] != ' ';
  };
  const auto usable = [&](std::size_t i) {
    const TextLine& l = lines[i];
    return !l.items.empty() && std::isfinite(l.items.front().x) && std::fabs(size(i) - body) <= 0.1f * body &&
           !monospace_line(l) && !holds_field(l) && !is_list_item(plains[i]) &&
           !starts_with_bullet(plains[i]);
  };
  // The measure: the right edge of the page's widest line, bold ones too.
  std::map<std::uint32_t, float> measure;
  for (const TextLine& l : lines) {
    if (l.items.empty()) continue;
    const auto [at, fresh] = measure.try_emplace(l.page, line_reach(l));
    if (!fresh) at->second = std::max(at->second, line_reach(l));
  }
  // The next line's first word would have fitted after line i.
  const auto next_fits = [&](std::size_t i) {
    const float edge = measure[lines[i].page];
    const auto& items = lines[i + 1].items;
    const TextItem& next =
        text::trim(items.front().text).empty() && items.size() >= 2 ? items[1] : items.front();
    const std::string_view t = text::trim(next.text);
    const std::size_t chars = text::char_count(t);
    if (!std::isfinite(edge) || chars == 0 || !(next.width > 0)) return false;
    const float word = next.width * static_cast<float>(text::char_count(t.substr(0, t.find(' ')))) /
                       static_cast<float>(chars);
    return line_reach(lines[i]) + 0.3f * next.font_size + word <= edge;
  };
  struct Run {
    std::size_t from, to, items = 0;
    float base;
    bool reads = true, spaced = false;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < lines.size();) {
    if (!usable(i)) {
      ++i;
      continue;
    }
    std::size_t e = i + 1;
    float base = left(i);
    while (e < lines.size() && usable(e) && lines[e].page == lines[i].page) {
      const float dy = lines[e - 1].y - lines[e].y;
      if (!(dy > 0 && dy <= 1.6f * size(e - 1)) || std::fabs(size(e) - size(i)) > 0.05f * size(i) ||
          std::fabs(left(e) - left(i)) > 0.5f * size(i))
        break;
      base = std::min(base, left(e));
      ++e;
    }
    Run r{i, e, 0, base};
    // An item opens with the space at the run's edge, or where the space
    // was not drawn (before a link) with its words a space further in.
    const float sz = size(i);
    const auto opens = [&](std::size_t k) {
      const float in = left(k) - base;
      return opens_with_space(k) ? in <= 0.5f : in >= 0.15f * sz && in <= 0.45f * sz;
    };
    for (std::size_t k = i; r.reads && k < e; ++k) {
      if (!opens(k) && (opens_with_space(k) || left(k) - base > 0.5f)) r.reads = false;
      if (k == i && !opens(k)) r.reads = false;
      r.items += opens(k);
      r.spaced = r.spaced || opens_with_space(k);
      if (k + 1 < e) r.reads = r.reads && opens(k + 1) == next_fits(k);
    }
    if (r.reads) {
      for (std::size_t k = i; k < e; ++k) starts[k] = opens(k);
    }
    runs.push_back(r);
    i = e;
  }
  // Runs a paragraph's gap apart at one edge, or the next page's first at
  // that edge, are the items of a loose list; the list stands in from the
  // line before its first item (an item's bullet or the text's edge).
  struct Chain {
    std::size_t from, to, items;
  };
  std::vector<Chain> chains;
  for (std::size_t r = 0; r < runs.size();) {
    const Run& first = runs[r];
    const std::size_t i = first.from;
    // A block of its own: a gap wider than a line's pitch above it.
    const bool indented = i > 0 && !lines[i - 1].items.empty() && lines[i - 1].page == lines[i].page &&
                          left(i - 1) <= first.base - 0.5f * size(i) &&
                          lines[i - 1].y - lines[i].y > 1.6f * size(i);
    const auto goes_on = [&](const Run& prev, const Run& next) {
      const TextLine& above = lines[next.from - 1];
      const TextLine& line = lines[next.from];
      const bool gap = line.page == above.page && above.y - line.y <= 3.0f * size(i);
      return next.reads && next.from == prev.to && (gap || line.page == above.page + 1) &&
             std::fabs(next.base - first.base) <= 0.5f &&
             std::fabs(size(next.from) - size(i)) <= 0.05f * size(i);
    };
    std::size_t e = r + 1;
    if (first.reads && indented) {
      while (e < runs.size() && goes_on(runs[e - 1], runs[e])) ++e;
      std::size_t items = 0, all = 0, worded = 0;
      bool spaced = false;
      for (std::size_t k = r; k < e; ++k) {
        for (std::size_t l = runs[k].from; l < runs[k].to; ++l)
          worded += starts[l] && std::any_of(plains[l].begin(), plains[l].end(), [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             static_cast<unsigned char>(c) >= 0x80;
                    });
        items += runs[k].items;
        all += runs[k].to - runs[k].from;
        spaced = spaced || runs[k].spaced;
      }
      // Items name things; a column of bare numbers is no task list.
      if (spaced && 2 * worded >= items && (items >= 2 || (items == 1 && all >= 2)))
        chains.push_back({i, runs[e - 1].to, items});
    }
    r = e;
  }
  // A list of two items, or one that wraps, could be a note or a form's
  // pair of lines set with a leading space: it counts where the document
  // holds another such list, or the list has three items or more.
  std::vector<bool> keep(lines.size(), false);
  for (const Chain& c : chains) {
    if (c.items < 3 && chains.size() < 2) continue;
    for (std::size_t k = c.from; k < c.to; ++k) keep[k] = true;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) starts[k] = starts[k] && keep[k];
  return starts;
}

// The step most paragraphs of running text in the body's size stand apart
// by, or zero when fewer than three do. A step of more than 1.8 sizes is no
// wrap in a face set at a common leading, even where the paragraph break's
// gap stands higher (a document of short items and few wraps).
float paragraph_step(const std::vector<TextLine>& lines, float body, float breaks) {
  const auto prose = [body](const TextLine& l) {
    return !l.items.empty() && std::fabs(lead_size(l) - body) <= 0.1f * body &&
           std::none_of(l.items.begin(), l.items.end(),
                        [](const TextItem& it) { return is_monospace_font(it.font); });
  };
  std::map<int, std::vector<float>> steps;  // by half a point
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].page != lines[i + 1].page || !prose(lines[i]) || !prose(lines[i + 1])) continue;
    const float g = lines[i].y - lines[i + 1].y;
    if (g > std::min(breaks, 1.8f * body) && g < 3.0f * body) steps[text::round_key(2.0f * g)].push_back(g);
  }
  const std::vector<float>* most = nullptr;
  for (const auto& [k, v] : steps)
    if (!most || v.size() > most->size()) most = &v;
  if (!most || most->size() < 3) return 0.0f;
  return (*most)[most->size() / 2];
}

// Writes a document's lines as Markdown, one line at a time, with its
// tables and images set between them. The document's measures come first;
// below them is the state each line leaves for the next.
struct LineWriter {
  explicit LineWriter(const ConvertInput& input)
      : in(input), options(*input.options), sw(switches_of(options)) {}

  const ConvertInput& in;
  const MarkdownOptions& options;
  const Switches sw;

  std::vector<TextLine> lines;
  std::vector<std::string> plains;
  BodySizeStats stats;
  float body = 0, T = 0;
  float T_break = 0;    // the gap that breaks a paragraph
  float para_step = 0;  // the step between paragraphs of running text
  mutable std::optional<std::string> body_family;
  float prose_size = 0;  // the size most text outside a code face takes
  std::vector<CapLine> cap_lines;
  std::vector<float> H;
  LineFacts facts;
  std::map<std::size_t, unsigned> assigned;

  std::set<std::uint32_t> block_pages;
  std::set<std::uint32_t> in_columns;
  std::map<std::uint32_t, std::vector<Block>> blocks;
  std::set<std::tuple<std::uint32_t, bool, std::size_t>> emitted;

  std::size_t min_body_depth = 6;
  std::optional<long> depth_offset;
  std::map<std::uint32_t, std::vector<float>> text_starts;
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> running;
  std::vector<float> doc_starts;
  std::vector<bool> tag_lines;
  std::vector<bool> at_measure;
  std::vector<bool> indent_starts;
  std::vector<bool> unmarked_items;
  std::vector<bool> cap_starts;
  std::vector<bool> bold_starts;
  bool justified = false;
  bool indent_marked = false;
  std::vector<float> measures;
  std::vector<float> hanging_code;
  std::set<std::uint32_t> rtl_pages;
  RtlCode rtl_code;  // code lines of right-to-left pages, in reading order
  PaintedEnds painted;
  std::vector<float> column_edges;  // left edge of the column each line stands in
  std::vector<bool> column_opens;
  bool column_moved = false;  // the line opened the next column and its list or listing followed
  bool code_set_apart = false;
  bool some_prose = false;
  std::size_t title_end = 0;

  std::string out, code;
  std::string code_spread_font;  // of the open code block
  bool code_open = false, paragraph_open = false, bold_paragraph = false, last_dot = false, list_open = false;
  bool list_x_known = false;
  float list_x = 0, list_size = 0;       // the open item's indent and largest font size
  std::optional<float> item_marker_x;    // the marker's x of the open list's last Markdown item
  std::optional<std::size_t> item_line;  // the line that opened that item
  float list_reach = 0;                  // the open item's right end, and whether it reads right to left
  bool list_rtl = false;
  bool form_item = false;  // the open item is a check box's or a radio's
  // The last line read as the rest of the open item's code text.
  std::size_t item_rest_last = std::numeric_limits<std::size_t>::max();
  std::uint32_t current_page = 0;
  float prev_y = kTop, prev_x = 0, code_x0 = 0;
  bool code_from_right = false;  // the open block is laid out from the right
  float code_right0 = 0;         // and its right edge
  bool prev_at_measure = false;  // the line before ran on to its column's measure
  std::optional<std::uint32_t> contents_page;
  std::set<std::string> contents_entries;  // the items listed under its heading
  // Nesting of list items: the marker x of each open level and the column
  // its text starts at.
  std::vector<std::pair<float, std::size_t>> list_levels;
  // A paragraph cut mid-sentence by a float (a table or figure with its
  // caption set between the column's foot and the text that goes on) is
  // joined across it; the float follows the joined paragraph.
  struct Cut {
    std::size_t end = 0;     // end of the cut paragraph's text in out
    std::uint32_t page = 0;  // page whose text may take it up
    bool bold = false;
    bool block = false;  // a table or image was written after it
    bool caption = false;
  };
  std::optional<Cut> cut;
  std::string held;            // the float, written after the joined paragraph
  std::size_t held_from = 0;   // where the joined paragraph goes on
  std::size_t code_last = 0;   // the open code block's last line
  std::size_t code_first = 0;  // and its first
  bool after_label = false;    // the last line labels an answer box
  std::optional<float> tag_x;  // the tag's x when the open paragraph is a tagged one

  // What the line being written shows, for the steps after the one that
  // finds it.
  bool page_join = false, code_carry = false;
  float x = 0, gap = 0, agap = 0;
  bool column_jump = false, not_all_bold = false;
  float saved_y = 0, saved_x = 0;
  bool saved_at_measure = false;
  bool box_label = false, tagged = false;
  TextLine shown;
  std::string display;
  const structure_tree::StructRole* role = nullptr;
  std::optional<unsigned> role_level, outline_depth;
  bool outline_heading = false;
  // A heading's level less its outline depth, as the last heading that has
  // both gave it.
  std::optional<int> outline_offset;
  // The section number the last numbered heading opened with ("1.3.1").
  std::string section_number;
  bool heading_role = false, code_line = false, continuation_geom = false;
  std::optional<std::string> code_seam;

  // Bullets, the body size, drop caps, joined lines and the facts of each
  // line that the writing steps look up.
  void prepare_lines(std::vector<TextLine> input_lines) {
    lines = std::move(input_lines);
    mark_glyph_bullets(lines);
    stats = body_size_stats(lines);
    const float base = options.body_font_size.value_or(stats.body_size);
    body = correct_base_size(lines, base);
    prose_size = prose_face_size(lines);
    lines = merge_drop_caps(std::move(lines), body, &cap_lines);
    H = heading_font_sizes(lines, body);
    lines = join_continuation_lines(std::move(lines), H, in.roles, body);
    const ParagraphGaps gaps = paragraph_gaps(lines, body);
    T = gaps.threshold;
    T_break = gaps.breaks;
    if (!in.no_merge) lines = merge_bold_runs(std::move(lines), body, T);
    plains.reserve(lines.size());
    for (const auto& l : lines) plains.push_back(plain_text(l));
    if (gather_address_blocks(lines, plains)) {
      plains.clear();
      for (const auto& l : lines) plains.push_back(plain_text(l));
    }
    facts = line_facts(lines, plains, body, T, in.regions, in.roles);
    assigned = assign_headings(lines, H, body, facts.excluded);
  }

  // Which page each table and image goes on, in the order they are written.
  void place_blocks(const PageBlocks& tables, const PageBlocks& images) {
    in_columns = in.layout_pages;
    for (std::uint32_t p : column_pages(lines)) in_columns.insert(p);
    for (const auto& [p, v] : tables) block_pages.insert(p);
    for (const auto& [p, v] : images) block_pages.insert(p);
    blocks = page_blocks(tables, images, block_pages, in_columns);
  }

  // The measures of the text as a whole that decide breaks, headings and code.
  void measure_text() {
    ColumnEdges columns = column_left_edges(lines, body);
    column_edges = std::move(columns.left);
    column_opens = std::move(columns.opens);
    // Section numbers of headings in the body's size give their levels: one
    // level deeper than a larger numbered heading per extra number ("3.1" at
    // level 3, so "3.1.2" at 4); without such a heading the shallowest number
    // among the bold body-size lines takes the first body-size level.
    const SectionDepths depths = section_depths(lines, plains, H, body);
    min_body_depth = depths.min_body_depth;
    depth_offset = depths.depth_offset;
    TextEdges edges = text_edges(lines, plains, body, T);
    at_measure = lines_at_measure(lines, in.page_spans);
    text_starts = std::move(edges.text_starts);
    running = std::move(edges.running);
    unmarked_items = unmarked_item_starts(lines, plains, body);
    para_step = paragraph_step(lines, body, T_break);
    doc_starts = std::move(edges.doc_starts);
    tag_lines = std::move(edges.tag_lines);
    // A paragraph marked only by its first line's indent.
    indent_starts = first_line_indent_starts(lines, plains, tag_lines, body, T);
    // A line opened by a drop cap begins its paragraph.
    cap_starts = drop_cap_starts(lines, cap_lines);
    bold_starts = bold_openings_after_sentences(lines, plains, body, T);
    // Justified text whose paragraphs open with an indent: a full line at a
    // break with an unindented line after it goes on in the same paragraph,
    // even where a sentence ends at the break.
    justified = justified_text(lines, plains);
    indent_marked = std::count(indent_starts.begin(), indent_starts.end(), true) >= 2 && justified;
    measures = line_measures(lines, in.page_spans, column_pages(lines));
    hanging_code = hanging_code_runs(lines, plains, measures);
    rtl_pages = rtl_prose_pages(lines, plains);
    rtl_code = rtl_code_readings(lines, plains, rtl_pages,
                                 [&](std::size_t i) { return code_text(lines[i], plains[i]); });
    painted = painted_line_ends(lines, in.painted_spaces, &column_edges);
    // A document set wholly in a monospace face (a typescript, a dump of a
    // listing) breaks its lines itself: only code set apart from running text
    // in another face was wrapped by a print style.
    std::size_t mono_chars = 0, all_chars = 0;
    for (const auto& l : lines) {
      for (const auto& it : l.items) {
        const std::size_t n = text::char_count(text::trim(it.text));
        all_chars += n;
        if (is_monospace_font(it.font)) mono_chars += n;
      }
    }
    code_set_apart = 5 * (all_chars - mono_chars) >= all_chars;
    // A hanging indent marks a print style's wrap where any running text
    // stands in another face (a page of code under a title); a typescript
    // has next to none.
    some_prose = 40 * (all_chars - mono_chars) >= all_chars;
    code_last = lines.size();
    // The title block, where the authors' names stand.
    title_end = title_block_end(lines, plains, body);
  }

  // An item whose marker stands clearly right of the previous item's goes
  // one level down; one further left goes back up.
  std::string list_indent(float mx, std::size_t marker_width) {
    const float step = 0.6f * body;
    if (!list_open) list_levels.clear();
    while (!list_levels.empty() && mx < list_levels.back().first - step) list_levels.pop_back();
    std::size_t column = 0;
    if (!list_levels.empty() && mx > list_levels.back().first + step && list_levels.size() < 8) {
      column = list_levels.back().second;
      list_levels.emplace_back(mx, column + marker_width);
    } else if (!list_levels.empty()) {
      const std::size_t above = list_levels.size() >= 2 ? list_levels[list_levels.size() - 2].second : 0;
      column = above;
      list_levels.back() = {mx, above + marker_width};
    } else {
      list_levels.emplace_back(mx, marker_width);
    }
    return std::string(column, ' ');
  }
  void close_paragraph() {
    if (paragraph_open) {
      out += "\n\n";
      paragraph_open = false;
      bold_paragraph = false;
    }
  }
  bool open_mid_sentence() const {
    if (!paragraph_open || !code.empty() || code_open) return false;
    const std::string_view tail = text::trim_end(out);
    if (tail.empty()) return false;
    const char last = tail.back();
    return last != '.' && last != '!' && last != '?' && last != ':' && last != ';';
  }
  void note_cut(std::uint32_t page) {
    if (!cut && open_mid_sentence()) cut = Cut{text::trim_end(out).size(), page, bold_paragraph};
  }
  // Only a caption, in the float's own small type, stands between.
  void keep_cut_over(std::size_t li) {
    const auto& items = lines[li].items;
    const bool small = !items.empty() && items.front().font_size < 0.95f * body;
    if (small || (!cut->caption && is_caption(plains[li]))) {
      cut->caption = true;
    } else {
      cut.reset();
    }
  }
  void place_held() {
    if (held.empty() || paragraph_open) return;
    const std::size_t at = out.find("\n\n", held_from);
    if (at == std::string::npos) return;
    out.insert(at + 2, held + "\n\n");
    held.clear();
  }
  // Blocks after a list item stand apart from it by a blank line.
  void block_gap() {
    if (!out.empty() && out.ends_with('\n') && !out.ends_with("\n\n")) out += '\n';
  }
  void flush_page_blocks(std::uint32_t page) {
    const auto it = blocks.find(page);
    if (it == blocks.end()) return;
    for (const auto& b : it->second) {
      if (emitted.contains({page, b.table, b.index})) continue;
      close_paragraph();
      out += "\n" + b.block->markdown + "\n";
      emitted.insert({page, b.table, b.index});
      if (cut) cut->block = true;
    }
  }
  bool runs_on(std::size_t li) const {
    const std::string_view plain = plains[li];
    return indent_marked && li > 0 && !is_list_item(plain) && !starts_with_bullet(plain) &&
           runs_on_unindented(lines, li - 1, li, body, T);
  }
  static std::size_t starts_at(const std::vector<float>& v, float x) {
    const auto lo = std::lower_bound(v.begin(), v.end(), x - 1.0f, text::total_lt);
    return static_cast<std::size_t>(std::upper_bound(lo, v.end(), x + 1.0f, text::total_lt) - lo);
  }
  bool indented_in_text(std::size_t i) const {
    const auto& items = lines[i].items;
    if (items.empty() || !(items.front().font_size < 1.2f * body)) return false;
    const float x = items.front().x, r = right_edge(lines[i]);
    if (!std::isfinite(x) || !std::isfinite(r)) return false;
    const auto page = running.find(lines[i].page);
    const auto starts = text_starts.find(lines[i].page);
    if (page == running.end() || starts == text_starts.end() || starts_at(starts->second, x) >= 3)
      return false;
    std::vector<float> mids;
    float text_right = -kInf;
    for (const auto& [a, b] : page->second) {
      if (a <= x - 1.5f * body && b >= r) mids.push_back(0.5f * (a + b));
      text_right = std::max(text_right, b);
    }
    if (mids.size() < 3) return false;
    // Right-to-left text starts at the right: a line flush with the text's
    // right edge stands at its edge, however far its words reach.
    float reach = r;
    for (const auto& it : items) reach = std::max(reach, text::right_edge(it));
    if (std::fabs(reach - text_right) <= 0.25f * body && bidi::mostly_rtl(plains[i])) return false;
    // Where text starts elsewhere in the document is the text's edge
    // (a page of margin notes or code has few lines that start there).
    if (starts_at(doc_starts, x) >= std::max<std::size_t>(3, doc_starts.size() / 20)) return false;
    std::nth_element(mids.begin(), mids.begin() + mids.size() / 2, mids.end(), text::total_lt);
    return std::fabs(0.5f * (x + r) - mids[mids.size() / 2]) > body;
  }
  // A line as wide as most of the page's widest running lines.
  bool ran_to_measure(std::size_t i) const {
    if (i + 1 >= lines.size() || lines[i].page != lines[i + 1].page || lines[i].items.empty()) return false;
    const auto page = running.find(lines[i].page);
    if (page == running.end()) return false;
    float widest = 0;
    for (const auto& [a, b] : page->second) widest = std::max(widest, b - a);
    float left = kInf;
    for (const auto& it : lines[i].items) left = std::min(left, it.x);
    return widest > 0 && line_reach(lines[i]) - left >= 0.7f * widest;
  }
  // How far the right edge of the running lines that line i's text lies
  // within stands past its end (NaN where no such line is known).
  float room_after(std::size_t i) const {
    if (i + 1 >= lines.size() || lines[i].page != lines[i + 1].page || lines[i].items.empty() ||
        lines[i + 1].items.empty())
      return kNaN;
    const auto page = running.find(lines[i].page);
    if (page == running.end()) return kNaN;
    float left = kInf;
    for (const auto& it : lines[i].items) left = std::min(left, it.x);
    const float reach = line_reach(lines[i]);
    float edge = -kInf;
    for (const auto& [a, b] : page->second) {
      if (a <= left + 1 && b >= reach - 1 && b > edge) edge = b;
    }
    return std::isfinite(edge) ? edge - reach : kNaN;
  }
  // Line i + 1 opens with a word that did not fit at the end of line i: the
  // room left there is short of the word's width after a space.
  bool broke_before_next(std::size_t i) const {
    const float room = room_after(i);
    if (std::isnan(room)) return false;
    const TextItem& next = lines[i + 1].items.front();
    const std::string_view t = text::trim(next.text);
    const std::size_t chars = text::char_count(t);
    if (chars == 0 || !(next.width > 0)) return false;
    const std::size_t word = text::char_count(t.substr(0, t.find(' ')));
    const float word_width = next.width * static_cast<float>(word) / static_cast<float>(chars);
    return 0.25f * next.font_size + word_width > room;
  }
  // The same where line i + 1 opens in a code face: the space is one of
  // its cells, and no break follows an opening bracket, however many
  // spaces stand after it ("{ or }").
  bool code_broke_before_next(std::size_t i) const {
    const float room = room_after(i);
    if (std::isnan(room)) return false;
    const TextItem& next = lines[i + 1].items.front();
    const std::vector<char32_t> cs = text::chars_of(text::trim(next.text));
    if (cs.empty() || !(next.width > 0)) return false;
    const float cell = next.width / static_cast<float>(text::char_count(next.text));
    std::size_t word = 0;
    for (bool open = false; word < cs.size() && (cs[word] != U' ' || open); ++word)
      open = cs[word] == U'(' || cs[word] == U'[' || cs[word] == U'{' || (open && cs[word] == U' ');
    return cell * static_cast<float>(word + 1) > room;
  }
  // Where an item line's text starts after a marker in a run of its own
  // in a text face (or drawn): the list's marker, not a listing line's
  // typed one.
  static std::optional<float> text_after_marker(const TextLine& l) {
    if (l.items.size() < 2) return std::nullopt;
    const TextItem& m = l.items.front();
    const std::string_view t = text::trim(m.text);
    if (t.empty() || text::char_count(t) > 4 || !std::isfinite(l.items[1].x) ||
        (!m.drawn_mark && (m.monospace == kSpacedToPitch || is_monospace_font(m.font))) ||
        !is_list_item(std::string(t) + " x"))
      return std::nullopt;
    return l.items[1].x;
  }
  // Line k is the rest of the open item's text that the print wrapped in
  // its code: it stands at the item's text indent a line's pitch under a
  // line of code, or one that ended in the code face, that broke before
  // its first word. A listing in the item is set off the text's edge by
  // its padding or below it by its margin.
  bool wrapped_code_rest(std::size_t k) const {
    if (!item_line || k == 0 || k >= lines.size() || lines[k].page != lines[k - 1].page ||
        lines[k].items.empty() || lines[k - 1].items.empty())
      return false;
    const std::optional<float> tx = text_after_marker(lines[*item_line]);
    const TextItem& last = lines[k - 1].items.back();
    const TextItem& first = lines[k].items.front();
    const auto in_code_face = [](const TextItem& it) {
      return it.monospace == kSpacedToPitch || is_monospace_font(it.font);
    };
    const float size = largest_size(lines[k]), drop = lines[k - 1].y - lines[k].y;
    return tx && std::fabs(first.x - *tx) <= 0.1f * size && drop > 0 && drop <= 1.8f * size &&
           (in_code_face(last) || is_code_line(lines[k - 1].items)) &&
           (in_code_face(first) ? code_broke_before_next(k - 1) : broke_before_next(k - 1)) &&
           !starts_with_bullet(plains[k]);
  }
  // Line k opens the open item's next sibling: its marker stands where the
  // item's does, in a text face of its size and weight (a numbered
  // heading's is larger or bold), and its text at the item's text indent.
  bool opens_sibling_item(std::size_t k) const {
    if (!item_line || !item_marker_x || k >= lines.size() || lines[k].items.empty() ||
        lines[k].page != lines[k - 1].page)
      return false;
    const std::optional<float> own = text_after_marker(lines[*item_line]), tx = text_after_marker(lines[k]);
    const TextItem &mark = lines[k].items.front(), &own_mark = lines[*item_line].items.front();
    return own && tx && std::fabs(*tx - *own) <= 0.1f * largest_size(lines[k]) &&
           std::fabs(mark.x - *item_marker_x) <= 0.6f * body &&
           std::fabs(mark.font_size - own_mark.font_size) <= 0.05f * own_mark.font_size &&
           mark.bold == own_mark.bold;
  }
  bool tag_in_text(std::size_t i) const {
    const auto& items = lines[i].items;
    if (items.empty() || !(items.front().font_size < 1.2f * body) || !std::isfinite(items.front().x))
      return false;
    const float x = items.front().x;
    // A description indented less than three body sizes must hang: a
    // paragraph's first-line indent or a list under a bold line is a
    // section's content.
    const bool wide = tag_line(lines, i, body, T, 3.0f);
    const auto hangs = [&] {
      if (i + 2 >= lines.size() || lines[i + 2].page != lines[i + 1].page) return true;
      if (lines[i + 2].items.empty()) return false;
      return std::fabs(lines[i + 2].items.front().x - lines[i + 1].items.front().x) <= 1.0f ||
             tag_line(lines, i + 2, body, T, 1.5f);
    };
    if (!wide && (!tag_line(lines, i, body, T, 1.5f) || i + 1 >= lines.size() ||
                  starts_with_bullet(plains[i + 1]) || is_list_item(plains[i + 1]) || !hangs()))
      return false;
    const auto starts = text_starts.find(lines[i].page);
    if (starts != text_starts.end() && starts_at(starts->second, x) >= 3) return true;
    return tag_lines[i] && starts_at(doc_starts, x) >= std::max<std::size_t>(3, doc_starts.size() / 10);
  }
  // A numbered section title in the body's size centred over the text
  // below it ("IV. EVALUATION", "II. Related Work"): the numbering and the
  // capitals make it a heading, the centring sets it apart from a
  // numbered paragraph.
  bool centred_section(std::size_t i) const {
    const auto ws = text::words(plains[i]);
    if (ws.size() < 2 || ws.size() > 8 || lines[i].items.empty()) return false;
    std::string_view stem = ws.front();
    if (!stem.ends_with('.')) return false;
    stem.remove_suffix(1);
    const bool digits = !stem.empty() && stem.size() <= 3 &&
                        std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits && !roman_numeral_value(stem)) return false;
    for (std::size_t k = 1; k < ws.size(); ++k) {
      const char32_t c = text::first_char(ws[k]);
      if (text::is_alpha(c) && !text::is_upper(c)) return false;
    }
    const char last = plains[i].back();
    if (last == '.' || last == ',' || last == ';' || last == ':') return false;
    if (i + 1 >= lines.size() || lines[i + 1].page != lines[i].page || lines[i + 1].items.empty())
      return false;
    const float x = lines[i].items.front().x, r = right_edge(lines[i]);
    const float nx = lines[i + 1].items.front().x, nr = right_edge(lines[i + 1]);
    if (!std::isfinite(x) || !std::isfinite(r) || !std::isfinite(nx) || !std::isfinite(nr)) return false;
    return x - nx > 2 * body && nr - r > 2 * body && std::fabs((x + r) - (nx + nr)) < 3 * body;
  }
  // A block left on the current page, or one at the top of the next page
  // before `line`, stands between the text on either side of the break.
  bool blocks_stand_between(const TextLine& line) const {
    bool left = false;
    if (const auto pending = blocks.find(current_page); pending != blocks.end()) {
      for (const auto& b : pending->second) left |= !emitted.contains({current_page, b.table, b.index});
    }
    // A table or image at the top of the new page stands between; one
    // lower down waits for its place.
    if (const auto next = blocks.find(line.page); next != blocks.end()) {
      LinePlaceCache place_cache;
      for (const auto& b : next->second)
        left |= placed_before(*b.block, line, place_cache, in_columns.contains(line.page));
    }
    return left;
  }

  void write_line(std::size_t li) {
    move_to_column(li);
    turn_page(li);
    write_blocks_before(lines[li]);
    take_up_cut(li);
    place_held();
    follow_line(li);
    join_columns(li);
    break_paragraph(li);
    if (!read_line(li)) return;
    if (end_code_or_attach_leader(li)) return;
    if (write_caption_or_role_heading(li)) return;
    if (write_size_heading(li)) return;
    if (write_outline_heading(li)) return;
    find_code_seam(li);
    if (write_list_line(li)) return;
    if (write_quote(li)) return;
    if (write_code_line(li)) return;
    write_text_line(li);
  }

  // A list or listing that goes on in the next column keeps its indents
  // against that column's edge, not against the one it began in.
  void move_to_column(std::size_t li) {
    column_moved = false;
    if (li == 0 || li >= column_edges.size() || !column_opens[li]) return;
    const float shift = column_edges[li] - column_edges[li - 1];
    if (!(std::fabs(shift) >= 10 * body)) return;
    column_moved = true;
    for (auto& level : list_levels) level.first += shift;
    list_x += shift;
    if (item_marker_x) *item_marker_x += shift;
    code_x0 += shift;
    // A column of nothing but the listing has its edge at the listing's
    // padding: less than a character off is no indent.
    if (!code_open || code.empty() || lines[li].items.empty()) return;
    const float cw = 0.6f * lines[li].items.front().font_size;
    float left = kInf;
    for (std::size_t k = li;
         k < lines.size() && column_edges[k] == column_edges[li] && lines[k].page == lines[li].page &&
         !lines[k].items.empty() && is_monospace_font(lines[k].items.front().font);
         ++k)
      left = std::min(left, lines[k].items.front().x);
    if (left > code_x0 && left < code_x0 + cw) code_x0 = left;
  }

  // Ends the page before the line's, writing its left blocks, unless the
  // line goes on with a sentence or a code block cut by the page break.
  void turn_page(std::size_t li) {
    const TextLine& line = lines[li];
    page_join = false;
    // A code block cut by the page break goes on at the next page's top.
    code_carry = line.page != current_page && current_page != 0 && !sw.page_markers && code_open &&
                 !code.empty() && sw.detect_code && line.page == current_page + 1 &&
                 !blocks_stand_between(line) && is_code_line(line.items, true, code_spread_font) &&
                 code_runs_over_page(lines, code_last, li, code_x0);
    if (line.page != current_page && !code_carry) {
      // A sentence cut by the page break goes on in the same paragraph.
      if (current_page != 0 && paragraph_open && !sw.page_markers && code.empty() &&
          line.page == current_page + 1) {
        const std::string_view tail = text::trim_end(out);
        const char last = tail.empty() ? '.' : tail.back();
        page_join =
            !blocks_stand_between(line) && ((last != '.' && last != '!' && last != '?' && last != ':' &&
                                             text::is_lower(text::first_char(plains[li]))) ||
                                            (lines[li - 1].page == current_page && runs_on(li)));
      }
    }
    if (line.page != current_page && (page_join || code_carry)) {
      current_page = line.page;
      prev_x = 0;
      prev_y = kTop;
    } else if (line.page != current_page) {
      cut.reset();
      if (current_page != 0) {
        if (line.page == current_page + 1) note_cut(line.page);
        if (code_open || !code.empty()) flush_code_block(out, code);
        flush_page_blocks(current_page);
        close_paragraph();
        out += "\n\n";
        code_open = false;
      }
      for (std::uint32_t p : block_pages) {
        if (p > current_page && p < line.page) {
          flush_page_blocks(p);
          close_paragraph();
          out += "\n\n";
        }
      }
      current_page = line.page;
      prev_x = 0;
      if (sw.page_markers) out += "<!-- Page " + std::to_string(line.page) + " -->\n\n";
      prev_y = kTop;
      bold_paragraph = false;
    }
  }

  // The page's tables and images that stand above the line.
  void write_blocks_before(const TextLine& line) {
    if (auto it = blocks.find(line.page); it != blocks.end()) {
      LinePlaceCache place_cache;
      bool wrote = false;
      for (const auto& b : it->second) {
        if (emitted.contains({line.page, b.table, b.index})) continue;
        if (!placed_before(*b.block, line, place_cache, in_columns.contains(line.page))) continue;
        if (code_open || !code.empty()) {
          flush_code_block(out, code);
          code_open = false;
        }
        note_cut(line.page);
        close_paragraph();
        out += "\n" + b.block->markdown + "\n";
        emitted.insert({line.page, b.table, b.index});
        if (cut) cut->block = true;
        wrote = true;
      }
      if (wrote) paragraph_open = false;
    }
  }

  // Text in lower case after the float takes up the cut sentence, unless
  // an earlier float still waits for its place (it would be lost).
  void take_up_cut(std::size_t li) {
    const TextLine& line = lines[li];
    if (cut && cut->block && held.empty() && !paragraph_open && cut->page == line.page && code.empty() &&
        !code_open && text::is_lower(text::first_char(plains[li]))) {
      held = std::string(text::trim(std::string_view(out).substr(cut->end)));
      out.resize(cut->end);
      held_from = cut->end;
      paragraph_open = true;
      bold_paragraph = cut->bold;
      list_open = false;
      page_join = true;
      cut.reset();
    } else if (cut && cut->page == line.page) {
      keep_cut_over(li);
    } else {
      cut.reset();
    }
  }

  // Where the line stands against the one before.
  void follow_line(std::size_t li) {
    const TextLine& line = lines[li];
    x = line.items.empty() ? 0 : line.items.front().x;
    gap = prev_y - line.y;
    agap = std::fabs(gap);
    column_jump =
        in.layout_pages.contains(line.page) && agap <= T && std::fabs(prev_x - x) > 50 && prev_y < kTop;
    not_all_bold = line.items.empty() || std::any_of(line.items.begin(), line.items.end(),
                                                     [](const TextItem& i) { return !i.bold; });
    saved_y = prev_y;
    saved_x = prev_x;
    saved_at_measure = prev_at_measure;
    prev_y = line.y;
    prev_x = x;
    prev_at_measure = at_measure[li];
  }
  // A wrap inside Chinese or Japanese text is no word gap: the line before
  // ran on to the measure (a label or an address line ends before it).
  const char* join_space(std::string_view next) const {
    return saved_at_measure && unspaced_seam(out, next) ? "" : " ";
  }

  // A line higher up than the one before starts the next column: a
  // sentence left open at the foot of a column goes on there.
  void join_columns(std::size_t li) {
    const TextLine& line = lines[li];
    if (paragraph_open && gap < 0 && !page_join) {
      const std::string_view tail = text::trim_end(out);
      const char last = tail.empty() ? '.' : tail.back();
      page_join = (last != '.' && last != '!' && last != '?' && last != ':' &&
                   text::is_lower(text::first_char(plains[li]))) ||
                  runs_on(li);
      if (!page_join && !cut) {
        note_cut(line.page);
        if (cut) keep_cut_over(li);
      }
    }
  }

  void break_paragraph(std::size_t li) {
    const TextLine& line = lines[li];
    // A label of an answer box stands apart from the text around it.
    box_label = labels_empty_box(line, in.empty_boxes);
    const bool label_break =
        box_label || after_label ||
        (gap > 0 && saved_y < kTop &&
         (box_between(line, saved_y, in.empty_boxes) ||
          (li > 0 && lines[li - 1].y == saved_y && rule_between(line, lines[li - 1], in.rules))));
    after_label = box_label;
    // A tag ends the tagged paragraph before it, and so does text back at
    // the tag's column.
    tagged = tag_lines[li];
    const bool tag_break = tagged || (tag_x && gap > 0 && x <= *tag_x + 0.5f * body);
    if (paragraph_open && !page_join &&
        (agap > T_break || column_jump || label_break || tag_break || indent_starts[li] || cap_starts[li] ||
         bold_starts[li] || facts.stacked_labels.contains(li) ||
         (!facts.bold_paragraph.contains(li) && bold_paragraph && not_all_bold && gap > 1.2f * body))) {
      out += "\n\n";
      paragraph_open = false;
      bold_paragraph = false;
    }
  }

  // The line's text, its structure role and whether it is code; false for
  // a line that shows nothing.
  bool read_line(std::size_t li) {
    const TextLine& line = lines[li];
    shown = escaped_copy(line);
    display = std::string(
        text::trim(line_text(shown, sw.bold_markup, sw.italic_markup, sw.decoration_markup, true)));
    if (display.empty()) return false;
    role = line_struct_role(line, in.roles);
    // A paragraph that ends in a colon right above monospace lines
    // introduces them ("Run this:"), it does not go on in them; nor does a
    // paragraph go on in two monospace lines in a row, which are a block
    // set close under it rather than code words of its sentence.
    auto introduces_code = [&] {
      if (!paragraph_open) return false;
      const std::string_view before = text::trim_end(out);
      if (before.ends_with(':')) return true;
      // A line wholly in a monospace font set well below a finished
      // sentence (a one-line install command in its box) starts code.
      if ((before.ends_with('.') || before.ends_with('!') || before.ends_with('?')) && gap > 1.5f * body)
        return true;
      // Wholly monospace and set a paragraph's gap below: a listing of its
      // own. Wholly bold it is a heading's signature ("### `query(name)`");
      // bold words among others are a highlighted listing's keywords.
      bool all_mono = true, all_bold = true;
      for (const auto& it : line.items) {
        if (text::trim(it.text).empty()) continue;
        all_mono = all_mono && (it.monospace == kSpacedToPitch || is_monospace_font(it.font));
        all_bold = all_bold && it.bold;
      }
      if (li > 0 && lines[li - 1].page == line.page && gap > 1.6f * body && all_mono && !all_bold)
        return true;
      return li + 1 < lines.size() && lines[li + 1].page == line.page && is_code_line(lines[li + 1].items) &&
             line.y - lines[li + 1].y <= T;
    };
    role_level = heading_role_level(role);
    heading_role = role_level && !facts.suppressed.contains(*role_level);
    outline_depth = outline_level(li);
    outline_heading = !heading_role && outline_depth;
    // A line in a code face one pitch under an item's line of text that
    // broke before its first word, and led by no bullet of its own, is that
    // item's text wrapped; a listing in an item is
    // set apart by its margin or goes on in more code lines, and a listing's
    // line that reads as an item goes on in the listing.
    const auto code_follows = [&] {
      return li + 1 < lines.size() && lines[li + 1].page == line.page && is_code_line(lines[li + 1].items) &&
             line.y - lines[li + 1].y <= 1.8f * largest_size(line);
    };
    // An item whose text is mostly code spans reads as code on its own
    // line and on each line its rest wraps onto; what follows such a rest
    // may be its next rest or the list's next item. That item stands a
    // line's pitch below, as the rest stands below its line: a listing
    // set in the item is set apart from the item after it as well.
    const bool sibling = opens_sibling_item(li + 1);
    const bool sibling_close = sibling && line.y - lines[li + 1].y <= gap + 0.4f * largest_size(line);
    const bool item_rest = list_open && item_marker_x && !code_open && list_x_known && list_x - 5 <= x &&
                           x <= list_x + 50 && gap > 0 && gap <= 1.8f * largest_size(line) && li > 0 &&
                           !starts_with_bullet(plains[li]);
    const bool after_code = item_line && (li - 1 == *item_line || li - 1 == item_rest_last) &&
                            wrapped_code_rest(li) && (!sibling || sibling_close);
    const bool wraps_item =
        item_rest && ((broke_before_next(li - 1) && !is_code_line(lines[li - 1].items)) || after_code) &&
        (!code_follows() || sibling_close || wrapped_code_rest(li + 1));
    if (wraps_item) item_rest_last = li;
    code_line = (role_is(role, "Code") && code_role_line(line, in.roles)) ||
                (!heading_role && !outline_heading && sw.detect_code && !wraps_item &&
                 (code_open || !paragraph_open || introduces_code()) &&
                 (is_code_line(line.items, code_open, code_spread_font) ||
                  is_code_line_with_cjk(line.items, prose_size, code_open, code_spread_font)));
    return true;
  }

  // Closes the code block a line of text follows; a line of dots alone is
  // taken as the leader of the entry before it (true).
  bool end_code_or_attach_leader(std::size_t li) {
    const std::string& plain = plains[li];
    if (code_open || code_line || column_jump || agap > T) {
      if (code_open && !code_line) {
        flush_code_block(out, code);
        // The text after the fence is a block of its own.
        if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
        code_open = false;
        list_open = false;
      }
    } else if (plain.find_first_not_of(". ") == std::string::npos &&
               std::count(plain.begin(), plain.end(), '.') >= 2) {
      if (attach_dot_leader_line(out, plain)) {
        prev_y = saved_y;
        prev_x = saved_x;
        prev_at_measure = saved_at_measure;
        return true;
      }
    }
    return false;
  }

  // A line that goes anywhere but the code buffer ends the open block
  // first, so that nothing is written inside or after its closing fence.
  void end_code() {
    if (code_open || !code.empty()) {
      flush_code_block(out, code);
      code_open = false;
      list_open = false;
    }
  }
  void write_heading(std::size_t li, unsigned level) {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    end_code();
    close_paragraph();
    block_gap();
    std::string htext = sw.decoration_markup
                            ? std::string(text::trim(line_text(shown, false, false, true, true)))
                            : escape_inline(plain);
    htext = spaced_section_number(std::move(htext), section_number);
    const std::size_t lead = std::min(htext.find_first_not_of("*_~"), htext.size());
    if (const std::size_t n = htext.find_first_not_of("0123456789.", lead);
        n > lead && n != std::string::npos && htext[n] == ' ' && htext[lead] != '.')
      section_number = htext.substr(lead, n - lead);
    if (htext.ends_with('#')) htext.insert(htext.size() - 1, "\\");
    if (outline_depth) outline_offset = static_cast<int>(level) - static_cast<int>(*outline_depth);
    out += std::string(level, '#') + " " + htext + "\n\n";
    list_open = false;
    if (is_contents_heading(plain)) {
      contents_page = line.page;
      contents_entries.clear();
    }
  }

  bool write_caption_or_role_heading(std::size_t li) {
    const std::string& plain = plains[li];
    // Captions.
    if (role_is(role, "Caption") || is_caption(plain)) {
      end_code();
      close_paragraph();
      out += escape_line_start(display) + "\n\n";
      return true;
    }
    if (heading_role) {
      write_heading(li, *role_level);
      return true;
    }
    return false;
  }

  // The depth of the outline entry that names the line's text and opens at
  // it. Such a line is a heading whatever its type: a heading that is a
  // code span prints in the body's code face and size.
  std::optional<unsigned> outline_level(std::size_t li) const {
    if (!in.outline || in.outline->empty() || !sw.detect_headings || lines[li].items.empty())
      return std::nullopt;
    const TextLine& line = lines[li];
    const auto page = in.outline->find(line.page);
    if (page == in.outline->end() || facts.excluded.contains(li)) return std::nullopt;
    const float s = largest_size(line);
    std::optional<std::string> text;  // taken only when an entry opens near
    for (const auto& e : page->second) {
      if (!(e.top >= line.y - 0.5f * s && e.top <= line.y + 3 * s)) continue;
      if (!text) text = without_spaces(shown_of(li));
      if (text->empty()) return std::nullopt;
      if (e.title.size() >= text->size() && without_spaces(e.title) == *text) return std::min(e.depth, 6u);
    }
    return std::nullopt;
  }

  // At the level the headings around it take for its depth.
  bool write_outline_heading(std::size_t li) {
    if (!outline_heading) return false;
    write_heading(li, static_cast<unsigned>(
                          std::clamp(static_cast<int>(*outline_depth) + outline_offset.value_or(0), 1, 6)));
    return true;
  }

  // A heading by its type: a size among the document's heading sizes, or
  // a line in the body's size that stands out enough from the text.
  bool write_size_heading(std::size_t li) {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    // Right-to-left items hang from the right: the marker stands right of
    // the text, and the item's next lines end under the text's start, short
    // of the marker, one line's pitch below a line that ran on to the
    // measure's left (a paragraph after the list may end where the item's
    // text ends, a paragraph's gap below; a short item ends its line).
    const bool rtl_hang = list_rtl && !line.items.empty() && bidi::mostly_rtl(plain) &&
                          list_reach - 50 <= line_reach(line) &&
                          line_reach(line) <= list_reach - 0.5f * body && gap <= 1.8f * largest_size(line) &&
                          li > 0 && ran_to_measure(li - 1);
    // At the next column's top an item's text goes on at its text's indent,
    // after a line that broke for want of room, unless a sentence ended
    // there and a capital opens the line; a line level with the marker or
    // left of it, or after a line that ended short, opens a paragraph.
    bool column_top = false;
    if (column_moved && li > 0) {
      const std::string_view tail = text::trim_end(out);
      const char last = tail.empty() ? '.' : tail.back();
      const bool new_sentence = (last == '.' || last == '!' || last == '?' || last == ':') &&
                                !text::is_lower(text::first_char(plain));
      // A line wholly in bold there is a label or heading of its own.
      column_top = x < list_x + 0.5f * body || !broke_before_next(li - 1) || new_sentence || !not_all_bold;
    }
    continuation_geom = list_open && !line.items.empty() && list_x_known && !column_top &&
                        ((list_x - 5 <= x && x <= list_x + 50) || rtl_hang);
    bool size_filters_pass = false;
    std::optional<unsigned> size_level;
    if (sw.detect_headings && !excluding_role(role) && !facts.bold_quotation.contains(li)) {
      // Rotated text (watermarks, side labels) and lines inside a table's
      // rules are never headings.
      const bool rotated = std::any_of(line.items.begin(), line.items.end(),
                                       [](const TextItem& i) { return text::item_rotation(i) != 0.0f; });
      // Set in a heading's type, a short word ("API") and a lower-case name
      // ("dns-cache", a package's title) are headings; in the body's type
      // they read as a label or a formula's terms.
      const float lead = lead_size(line);
      const bool bold =
          std::all_of(line.items.begin(), line.items.end(), [](const TextItem& i) { return i.bold; });
      // Lower case needs bold as well: a running head's last word in its
      // own larger type is no title.
      bool upper = false;
      for (char32_t c : text::code_points(plain)) upper = upper || text::is_upper(c);
      // A link's address is not printed: it makes no name a formula or a URL.
      const std::string shown = shown_of(li);
      const bool large_type =
          (lead >= 1.2f * body || (lead >= 1.05f * body && bold)) && heading_name(shown) && (bold || upper);
      // A title the contents listed, set again in a heading's type and not
      // as an entry, opens its section: the contents end there.
      if (large_type && contents_page && *contents_page == line.page && !is_list_item(plain) &&
          contents_entries.contains(text::to_lower(text::trim(plain))))
        contents_page.reset();
      const HeadingBar bar = heading_bar(li, shown, large_type, rotated);
      if (bar != HeadingBar::None && bar != HeadingBar::TooShort && ostrel::base::log_enabled())
        ostrel::base::log(
            ostrel::base::LogLevel::Debug, "pagesift::markdown",
            fmt::format("page {}: no heading ({}): {}", line.page, heading_bar_name(bar), plain));
      const bool skip = bar != HeadingBar::None;
      if (!skip) {
        size_filters_pass = true;
        size_level = heading_level_by_size(li);
      }
    }
    if (size_level) {
      write_heading(li, *size_level);
      return true;
    }
    if (size_filters_pass && !box_label) {
      if (auto a = assigned.find(li); a != assigned.end()) {
        write_heading(li, a->second);
        return true;
      }
    }
    return false;
  }

  // The first reason the line is no heading, in the order the tests are
  // cheapest; the debug log names it.
  HeadingBar heading_bar(std::size_t li, std::string_view shown, bool large_type, bool rotated) const {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    using enum HeadingBar;
    if (shown.size() < 4 && !large_type) return TooShort;
    if (code_line) return Code;
    if (rotated) return Rotated;
    if (facts.region_lines.contains(li)) return InTable;
    if (facts.stacked_labels.contains(li)) return StackedLabel;
    if (option_line(line, plain, body)) return Option;
    if (address_line(line, plain, body)) return MailAddress;
    if (facts.postal_address.contains(li)) return PostalAddress;
    if (spread_as_cells(line, body)) return Cells;
    if (tag_in_text(li)) return TagInText;
    if (indented_in_text(li)) return IndentedInText;
    if (continuation_geom && gap >= 0 && gap <= T && !is_list_item(plain) &&
        !(list_size > 0 && line.items.front().font_size >= 1.05f * list_size))
      return ListContinuation;
    if (text::word_count(shown) > 15) return TooManyWords;
    if (starts_with_bullet(plain)) return Bullet;
    if (ends_with_leader_page_number(plain)) return ContentsEntry;
    if (looks_like_formula_text(shown) && !large_type) return Formula;
    if (contents_page && *contents_page == line.page) return ContentsPage;
    return None;
  }

  // The level a line passed as no other thing takes by its size.
  std::optional<unsigned> heading_level_by_size(std::size_t li) const {
    const TextLine& line = lines[li];
    std::optional<unsigned> size_level;
    const float s = lead_size(line);
    std::size_t all = 0, boldc = 0;
    for (const auto& it : line.items) {
      const std::size_t c = text::char_count(text::trim(it.text));
      all += c;
      if (it.bold) boldc += c;
    }
    const bool majority = all > 0 && all - 1 < 2 * boldc;
    if (const SizeDecision by_size = heading_by_size(s, body, H, majority); by_size.decided) {
      size_level = by_size.level;
    } else if (s >= 0.95f * body && !facts.bold_paragraph.contains(li)) {
      size_level = body_size_level(li, s);
    }
    return size_level;
  }

  // A line in about the body's size is a heading by how rare its size is,
  // bold, a font of its own, standing alone or a section number.
  std::optional<unsigned> body_size_level(std::size_t li, float s) const {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    const std::size_t n = H.size();
    // A link's address is not printed: the line's own words tell.
    const std::string shown = shown_of(li);
    const std::size_t words = text::word_count(shown);
    const auto cnt = stats.histogram.find(text::trunc_key(s * 10.0f));
    const float c = stats.counted == 0
                        ? 0.0f
                        : 1.0f - static_cast<float>(cnt == stats.histogram.end() ? 0 : cnt->second) /
                                     static_cast<float>(stats.counted);
    const bool all_bold =
        std::all_of(line.items.begin(), line.items.end(), [](const TextItem& i) { return i.bold; });
    const bool isolated = facts.isolated.contains(li);
    // A page's first line in much smaller type just above (a slide's
    // headline naming the section) opens no paragraph a title of
    // words goes on in.
    const bool under_headline =
        li > 0 && lines[li - 1].page == line.page && (li == 1 || lines[li - 2].page != line.page) &&
        largest_size(lines[li - 1]) < 0.8f * body && text::word_count(plain) >= 2 && text::has_alpha(plain);
    const bool open_para = paragraph_open && !under_headline;
    float score = 0.5f * c + (all_bold ? 0.3f : 0.0f) + (!open_para ? 0.2f : 0.0f) + (isolated ? 0.3f : 0.0f);
    bool heading = false;
    // A short line in the body's size and font is no heading for
    // standing alone: dates, closings and notes do that too. Without
    // bold it needs a rare size or a font of its own, and a line that
    // ends a sentence or a clause is text.
    std::size_t tail = shown.size();
    while (tail > 0 && (static_cast<unsigned char>(shown[tail - 1]) & 0xC0) == 0x80) --tail;
    std::size_t len = 0;
    const char32_t last = tail == 0 ? U' ' : text::char_at(shown, tail - 1, &len);
    const bool sentence_end = last == '.' || last == ',' || last == ';' || last == ':' || last == U'\u3002' ||
                              last == U'\uFF0C' || last == U'\uFF1B' || last == U'\uFF1A';
    const bool own_font = facts.own_font.contains(li);
    // A line in a font of its own set close under a finished sentence
    // still starts a section.
    const std::string_view before = text::trim_end(out);
    const char end = before.empty() ? '.' : before.back();
    const bool own_after_sentence = own_font && !sentence_end && (end == '.' || end == '!' || end == '?');
    if (words >= 1 && words <= 15) {
      if (all_bold) {
        heading = is_numbered_subheading(plain) || (score >= 0.5f && !open_para) || own_after_sentence;
      } else if (sentence_end) {
        heading = false;
      } else if (own_font) {
        heading = !open_para || own_after_sentence;
      } else if (isolated) {
        heading = words >= 2 && c >= 0.5f && score >= 0.5f && !open_para;
      } else {
        heading = c >= 0.97f && words >= 2 && words <= 8 && score >= 0.5f && !open_para;
      }
    }
    if (!heading && centred_section(li)) heading = true;
    if (heading && li < title_end && person_name(plain)) heading = false;
    // A line that begins in lower case continues a sentence.
    if (text::is_lower(text::first_char(shown))) heading = false;
    if (box_label) heading = false;
    if (heading && all_bold && introducing_label(li)) heading = false;
    // Section numbers in the body's size give the levels, the
    // shallowest of them taking the first body-size level.
    const std::size_t depth = section_depth(plain);
    const std::size_t deeper = depth > min_body_depth ? depth - min_body_depth : 0;
    std::size_t level = std::max<std::size_t>(n, 1) + 1 + deeper;
    if (depth > 0 && depth_offset && static_cast<long>(depth) + *depth_offset >= 1)
      level = static_cast<std::size_t>(static_cast<long>(depth) + *depth_offset);
    if (!heading) return std::nullopt;
    return static_cast<unsigned>(std::min<std::size_t>(level, 6));
  }

  // A bold line in the body's face and size that ends in a colon and stands
  // a paragraph's step over the list or text it introduces is their label
  // ("Merged pull requests:"): a heading's style sets it apart by more
  // space under it or by a face of its own.
  bool introducing_label(std::size_t li) const {
    const TextLine& line = lines[li];
    const std::string_view t = text::trim_end(plains[li]);
    if (!(t.ends_with(':') || t.ends_with("\uFF1A")) || !(para_step > 0) || li + 1 >= lines.size() ||
        lines[li + 1].page != line.page || lines[li + 1].items.empty())
      return false;
    if (std::fabs(lead_size(line) - body) > 0.05f * body) return false;
    // Under it, its list or the paragraph it introduces, in the body's size.
    const TextLine& under = lines[li + 1];
    const std::string& next = plains[li + 1];
    const bool text_under =
        std::fabs(lead_size(under) - body) <= 0.05f * body &&
        !std::all_of(under.items.begin(), under.items.end(), [](const TextItem& i) { return i.bold; });
    if (!(text_under || is_list_item(next) || starts_with_bullet(next) ||
          (li + 1 < unmarked_items.size() && unmarked_items[li + 1])))
      return false;
    if (std::fabs(line.y - lines[li + 1].y - para_step) > 0.07f * para_step) return false;
    if (!body_family) {
      // The face most running text is set in, taken once where it is asked.
      std::map<std::string, std::size_t> faces;
      for (std::size_t k = 0; k < lines.size(); ++k)
        if (running_words(plains[k]) >= 8)
          for (const auto& it : lines[k].items)
            if (!it.bold) faces[std::string(font_family(it.font))] += it.text.size();
      body_family.emplace();
      std::size_t most = 0;
      for (const auto& [f, n] : faces)
        if (n > most) {
          most = n;
          *body_family = f;
        }
    }
    return !body_family->empty() &&
           std::all_of(line.items.begin(), line.items.end(),
                       [&](const TextItem& it) { return font_family(it.font) == *body_family; });
  }

  // The rest of a code line that the print wrapped at the block's width.
  void find_code_seam(std::size_t li) {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    code_seam.reset();
    // A hanging indent is the print style's own mark of a wrap, on a page
    // nearly all code too, and so are the spaces a page shows at its wraps.
    const bool hangs = some_prose && !std::isnan(hanging_code[li]);
    if ((code_set_apart || hangs || (some_prose && painted.pages.contains(line.page))) && code_open &&
        code_line && !code.empty() && code_last + 1 == li) {
      const TextLine& before = lines[code_last];
      // Over a page break into another column no gap tells a wrap from a
      // blank line lost at the break.
      const bool next_line = before.page == line.page ? gap > 0 && gap <= 2.0f * line.items.front().font_size
                                                      : code_carry && !column_moved;
      if (next_line && hangs)
        code_seam = hanging_rest_seam(before, plains[code_last], line, plain, hanging_code[li], measures[li]);
      else if (next_line && code_set_apart && std::isfinite(measures[code_last]))
        code_seam =
            wrapped_code_seam(before, plains[code_last], line, plain, code_x0, measures[code_last], false);
      // Where the page shows the spaces its wraps leave, they decide (as
      // measured from the left: not on a page read from the right, whose
      // code lines the bidirectional layout may have moved).
      bool witnessed = false;
      if (next_line && painted.pages.contains(before.page) && !code_from_right &&
          !rtl_pages.contains(before.page)) {
        code_seam =
            painted_wrap_seam(before, plains[code_last], painted.at_end[code_last], line, plain, code_x0,
                              hanging_code[li], painted.reach[code_last], code_seam, !painted.slashes_kept);
        witnessed = code_seam && painted.at_end[code_last];
      }
      // A line that opens as the line above it opened ("apt-get install",
      // "assert.equal(") repeats a statement: it is a line of its own. Not
      // off the cell grid at the hang, where no source line starts; after a
      // wrap's painted space a rule's or a diagram's marks ("|") may run on.
      if (code_seam && !at_hanging_indent(line, hanging_code[li], code_x0) &&
          repeats_line_start(code, plain, !witnessed))
        code_seam.reset();
    }
  }

  // A line wholly in the code face, its opening dash typed in that face.
  bool dash_in_code_face(std::size_t li) const {
    const TextLine& line = lines[li];
    const std::string_view start = text::trim_start(plains[li]);
    const std::string_view typed = text::trim_start(line.items.front().text);
    return (start.starts_with("- ") || start.starts_with("* ")) && !line.items.front().drawn_mark &&
           (typed.starts_with('-') || typed.starts_with('*')) &&
           std::all_of(line.items.begin(), line.items.end(), [](const TextItem& it) {
             return text::trim(it.text).empty() || is_monospace_font(it.font);
           });
  }

  // A code line that reads as an item only by its text: its enumerator
  // stands before no space, or its typed dash in the code face stands
  // between code lines, the open block's last a line or a blank line above
  // it (an item in the code face has its text go on in the text face; a
  // bullet glyph or a drawn mark may be a list's, in its text's face).
  // A block may hold only such lines ("- npm install" / "- npm test"): one
  // wholly in the code face at its column's edge, where a block stands and
  // a list is set in from, opens a block over a code line a listing's pitch
  // below; one a pitch under the block's last line, in line with it, goes
  // on in a block whose first or last line is such a line. A single one
  // under other code may be an item, and one right of an open item's
  // marker its wrapped code span.
  bool code_line_not_item(std::size_t li) const {
    // A page all in a typewriter face says nothing of code by its face.
    if (!code_line || !some_prose) return false;
    // Right of an open item's marker the line may be its code span's rest.
    const bool in_item = list_open && item_marker_x && x > *item_marker_x + 0.5f * body;
    if (glued_enumerator(plains[li])) return !in_item;
    const TextLine& line = lines[li];
    const std::string_view start = text::trim_start(plains[li]);
    const bool typed_dash = start.starts_with("- ") || start.starts_with("* ");
    if (!typed_dash || line.items.front().drawn_mark || !is_monospace_font(line.items.front().font))
      return false;
    const float size = largest_size(line);
    const bool whole = dash_in_code_face(li) && !in_item;
    const bool under_block =
        code_open && !code.empty() && code_last + 1 == li && lines[code_last].page == line.page && gap > 0;
    // Under such a line a link in the code face goes on in its block.
    const bool code_below =
        li + 1 < lines.size() && lines[li + 1].page == line.page && is_code_line(lines[li + 1].items, whole);
    if (under_block && gap <= 3.0f * size && code_below) return true;
    if (!whole) return false;
    if (under_block)
      return gap <= 1.8f * size && (dash_in_code_face(code_last) || dash_in_code_face(code_first)) &&
             std::fabs(lines[code_last].items.front().x - line.items.front().x) <= 1.0f;
    const float below = code_below ? line.y - lines[li + 1].y : 0.0f;
    return !code_open && below > 0 && below <= 1.8f * size && li < column_edges.size() &&
           line.items.front().x - column_edges[li] <= 0.5f * size;
  }

  // The line's text without its links' addresses, as it is printed.
  std::string shown_of(std::size_t li) const {
    return has_links(lines[li]) ? shown_text(lines[li]) : plains[li];
  }

  // A typed dash at the open item's own text, under a line of it that ran
  // to the measure and ended no sentence, is the item's text wrapped at a
  // dash ("… return types - LG-5354"): an item nested there is set in from
  // its parent's text, or marked by a glyph.
  bool dash_wrapped_in_item(std::size_t li) const {
    if (!list_open || !item_marker_x || li == 0 || !text::trim_start(plains[li]).starts_with("- "))
      return false;
    const TextLine& line = lines[li];
    const TextLine& prev = lines[li - 1];
    if (prev.page != line.page || prev.items.empty() || line.items.front().drawn_mark ||
        !(x > *item_marker_x + 0.5f * body) || !(gap <= 1.8f * largest_size(line)) || !ran_to_measure(li - 1))
      return false;
    // The previous line's text starts after its marker, if it has one.
    const bool marked = prev.items.size() > 1 && text::char_count(text::trim(prev.items.front().text)) <= 3 &&
                        starts_with_bullet(plains[li - 1]);
    const float text_x = prev.items[marked ? 1 : 0].x;
    const std::string_view tail = text::trim_end(plains[li - 1]);
    return std::fabs(x - text_x) <= 1.0f && !tail.empty() &&
           std::string_view(".:!?;").find(tail.back()) == std::string_view::npos;
  }

  // A list item, by its structure role or its marker, or a line that goes
  // on in the open item.
  bool write_list_line(std::size_t li) {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    // Inside a code block a list-like line indented under the block's first
    // line ("  - id: 1") is a line of the listing, not an item.
    const bool in_listing = code_open && code_line && !code.empty() &&
                            (x > code_x0 + 1.0f || text::trim_start(line.items.front().text).size() <
                                                       line.items.front().text.size());
    const bool list_text = !code_seam && is_list_item(plain) &&
                           !(paragraph_open && continues_sentence(lines, li, plain, x, gap, out, body, T)) &&
                           !in_listing && !code_line_not_item(li) && !dash_wrapped_in_item(li);
    if ((role_is(role, "LI") && !list_text && !list_open) ||
        (li < unmarked_items.size() && unmarked_items[li] && !list_text && !code_line)) {
      end_code();
      close_paragraph();
      out += list_indent(x, 2) + "- " + escape_line_start(display) + "\n";
      list_open = true;
      list_x = x;
      list_x_known = true;
      list_reach = line_reach(line);
      list_rtl = bidi::mostly_rtl(plain);
      list_size = largest_size(line);
      return true;
    }
    if (sw.detect_lists && list_text) {
      end_code();
      close_paragraph();
      std::string item = format_list_item(display);
      if (item.starts_with("\\* ")) item = "- " + item.substr(3);
      const std::size_t marker = item.find(' ');
      // A line that only reads as an item here ("1.2.0.1 Title", "a) …") is
      // no list item in the Markdown: set left of the open item's marker it
      // does not go on that item, and items set right of it do not nest in it.
      const bool markdown_item = opens_markdown_item(item);
      if (!list_open) {
        item_marker_x.reset();
        item_line.reset();
      }
      if (!markdown_item && list_open && item_marker_x && x < *item_marker_x - 0.6f * body &&
          out.ends_with('\n') && !out.ends_with("\n\n"))
        out += '\n';
      if (markdown_item) {
        item_marker_x = x;
        item_line = li;
      }
      if (contents_page && *contents_page == line.page && marker != std::string::npos) {
        const std::size_t title = std::min(plain.find(' '), plain.size());
        contents_entries.insert(text::to_lower(text::trim(std::string_view(plain).substr(title))));
      }
      out += list_indent(x, marker == std::string::npos ? 2 : marker + 1) + item + "\n";
      if (!markdown_item) list_levels.pop_back();
      list_open = true;
      list_x = x;
      list_x_known = true;
      list_reach = line_reach(line);
      list_rtl = bidi::mostly_rtl(plain);
      list_size = largest_size(line);
      form_item = false;
      for (const char* mark : {"- \u2612 ", "- \u2610 ", "- \u25C9 ", "- \u25CB "})
        form_item |= item.starts_with(mark);
      return true;
    }
    // A continuation stays within the paragraph gap: a paragraph or code set
    // after a list at the bullet's indent is no part of the last item, nor
    // is a line set at a form mark's indent (a label wraps under its text),
    // unless the line above ran on to the measure and this one follows a
    // line's pitch below: a browser wraps a task item under its box.
    const bool wraps_under_mark =
        li > 0 && gap <= 1.8f * largest_size(line) && ran_to_measure(li - 1) && broke_before_next(li - 1);
    if (continuation_geom && gap < 7 * body && gap <= T && !code_line && !list_text &&
        !has_dot_leaders(plain) && !(form_item && x < list_x + 2 && !wraps_under_mark)) {
      if (out.ends_with('\n')) out.pop_back();
      // Code is never hyphenated: code wrapped after a hyphen of its own
      // goes on with no space, so the hyphen stays.
      const auto in_code_face = [](const TextItem& it) {
        return it.monospace == 1 || is_monospace_font(it.font);
      };
      // Emphasis that closes at the hyphen and opens again on the rest
      // ("vue-**" / "**router") is one run of the word.
      const std::string_view tail = text::trim_end(out);
      std::size_t marks = 0;
      while (marks < tail.size() &&
             std::string_view("*_~").find(tail[tail.size() - 1 - marks]) != std::string::npos)
        ++marks;
      const std::string_view rest = text::trim_start(display);
      const bool reopened =
          marks == 0 || (rest.size() > marks && rest.starts_with(tail.substr(tail.size() - marks)) &&
                         std::string_view(" *_~").find(rest[marks]) == std::string::npos);
      const bool code_hyphen_wrap = li > 0 && !lines[li - 1].items.empty() && !line.items.empty() &&
                                    in_code_face(lines[li - 1].items.back()) &&
                                    in_code_face(line.items.front()) &&
                                    text::trim_end(lines[li - 1].items.back().text).ends_with('-') &&
                                    reopened && tail.substr(0, tail.size() - marks).ends_with('-');
      if (code_hyphen_wrap) {
        out.resize(tail.size() - marks);
        out += rest.substr(marks);
      } else {
        out += join_space(display) + display;
      }
      out += "\n";
      return true;
    }
    return false;
  }

  bool write_quote(std::size_t) {
    if (list_open) list_x_known = false;
    if (role_is(role, "BlockQuote")) {
      close_paragraph();
      out += "> " + display + "\n";
      list_open = false;
      return true;
    }
    return false;
  }

  // A block that goes on at the top of the next column: its edge moves
  // right by as far as that column's text stands right of the column the
  // block began in.
  void follow_column(std::uint32_t page, float x) {
    const auto starts = text_starts.find(page);
    if (starts == text_starts.end() || starts->second.empty() || x - code_x0 < 10 * body) return;
    const float left = starts->second.front();
    for (float s : starts->second) {
      if (s > code_x0 + 0.5f * (x - code_x0) && s <= x + 0.5f * body) {
        if (left <= code_x0 + 0.5f * body) code_x0 += s - left;
        return;
      }
    }
  }

  static float line_right(const TextLine& line) {
    float r = -kInf;
    for (const TextItem& it : line.items) r = std::max(r, it.x + std::max(it.width, 0.0f));
    return r;
  }

  // A line of a block laid out from the right: its leading spaces stand at
  // its right end, so its indent is its step in from the block's right edge.
  std::string right_set_code_line(std::size_t li) {
    const TextLine& line = lines[li];
    const float right = line_right(line);
    float cw = 0.6f * (line.items.empty() ? body : line.items.front().font_size);
    for (const TextItem& it : line.items) {
      const std::size_t n = text::char_count(it.text);
      if (n > 0 && it.width > 0 && is_monospace_font(it.font)) {
        cw = it.width / static_cast<float>(n);
        break;
      }
    }
    if (!(right <= code_right0)) code_right0 = right;
    std::size_t lead = 0;
    if (cw > 0) lead = ostrel::base::saturating_cast<std::size_t>(std::round((code_right0 - right) / cw));
    // A step in of half a line's measure is a line of another column.
    if (lead > 24) lead = 0;
    const std::string text = rtl_code.text[li].empty() ? code_text(line, plains[li]) : rtl_code.text[li];
    return std::string(std::min<std::size_t>(lead, 80), ' ') + text + "\n";
  }

  bool write_code_line(std::size_t li) {
    const TextLine& line = lines[li];
    const std::string& plain = plains[li];
    if (code_line) {
      close_paragraph();
      // Indentation is layout in a PDF: leading spaces of the text, and the
      // step right of the block's first line in character widths.
      if (code.empty()) {
        code_x0 = x;
        code_first = li;
        code_spread_font.clear();
        const std::optional<float> right = rtl_pages.contains(line.page) && !rtl_code.cut[li]
                                               ? block_set_from_right(lines, li)
                                               : std::nullopt;
        code_from_right = right.has_value();
        code_right0 = right.value_or(line_right(line));
      } else if (lines[code_last].page == line.page &&
                 line.y > lines[code_last].y + line.items.front().font_size) {
        follow_column(line.page, x);
      }
      if (code_spread_font.empty()) code_spread_font = spread_font(line.items);
      code_from_right = code_from_right || !rtl_code.text[li].empty();
      if (code_seam) {
        code.pop_back();
        code += *code_seam + code_text(line, plain) + "\n";
      } else if (code_from_right) {
        code += right_set_code_line(li);
      } else {
        code += indented_code_line(line, plain, x, code_x0, body);
      }
      code_last = li;
      code_open = true;
      list_open = false;
      return true;
    }
    return false;
  }

  // Running text: a paragraph's first line or one that goes on in it.
  void write_text_line(std::size_t li) {
    const std::string& plain = plains[li];
    const bool dots = has_dot_leaders(plain);
    if (paragraph_open) {
      // The lines of a bold paragraph make one bold span.
      const bool bold_on = !last_dot && !dots && out.size() > 2 && out.ends_with("**") &&
                           out[out.size() - 3] != '*' && display.size() > 4 && display.starts_with("**") &&
                           display[2] != '*' && display[2] != ' ';
      if (bold_on) {
        out.resize(out.size() - 2);
        out += join_space(display) + display.substr(2);
      } else if (last_dot || dots) {
        out += "\n" + escape_line_start(display);
      } else {
        out += join_space(display) + display;
      }
    } else {
      if (list_open && out.ends_with('\n') && !out.ends_with("\n\n")) out += '\n';
      out += escape_line_start(display);
      tag_x = tagged ? std::optional<float>(x) : std::nullopt;
    }
    bold_paragraph = (bold_paragraph && paragraph_open) ||
                     (!paragraph_open && facts.bold_paragraph.contains(li)) ||
                     (paragraph_open && bold_paragraph);
    if (!paragraph_open) bold_paragraph = facts.bold_paragraph.contains(li);
    paragraph_open = true;
    last_dot = dots;
    list_open = false;
  }

  // The open code block, a float still held and the blocks of the pages
  // after the last line.
  std::string finish() {
    if (code_open || !code.empty()) flush_code_block(out, code);
    if (!held.empty()) {
      close_paragraph();
      place_held();
    }
    flush_page_blocks(current_page);
    for (std::uint32_t p : block_pages) {
      if (p > current_page) flush_page_blocks(p);
    }
    if (paragraph_open) out += "\n";
    return postprocess_markdown(std::move(out), options, justified);
  }
};

}  // namespace

std::string convert_lines_to_markdown(std::vector<TextLine> lines, const ConvertInput& in) {
  static const PageBlocks kNoBlocks;
  const PageBlocks& tables = in.tables ? *in.tables : kNoBlocks;
  const PageBlocks& images = in.images ? *in.images : kNoBlocks;
  if (lines.empty() && tables.empty() && images.empty()) return {};
  LineWriter w(in);
  w.prepare_lines(std::move(lines));
  w.place_blocks(tables, images);
  w.measure_text();
  for (std::size_t li = 0; li < w.lines.size(); ++li) w.write_line(li);
  return w.finish();
}

}  // namespace pagesift::markdown
