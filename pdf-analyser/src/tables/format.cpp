/*
 * Turns a detected table into Markdown text. A table of contents becomes one line per entry, while
 * other tables go through one pass over their rows that sets notes aside, folds continuation rows
 * into the row above and keeps the rest as rows of their own. Output rows and their link runs grow
 * side by side, so a fold has to shift the link offsets along with the text. Escaping comes last,
 * when the pipe rows are written, because the offsets count unescaped bytes. The small text tests
 * at the top supply the evidence for the folding decisions.
 */
#include "tables/format.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>

#include "layout/text_util.h"
#include "tables/heuristic_util.h"

namespace pagesift::tables {
namespace {

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Bytes outside A to Z pass unchanged, so multi-byte UTF-8 characters stay intact.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Words made only of digits or signs do not count: "3 Net sales" gives 2.
std::size_t letter_word_count(std::string_view s) {
  std::size_t n = 0;
  for (const auto w : words(s)) n += has_letter(w) ? 1 : 0;
  return n;
}

// The first letter's case: 1 upper, -1 lower, 0 none.
int first_letter_case(std::string_view s) {
  for (char32_t c : code_points(s)) {
    // Digits and signs before the first letter are passed over, so "12. Cash" gives 1.
    if (!is_letter(c)) continue;
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? 1 : -1;
    // A letter without case, such as a Chinese character, is not upper and so gives -1 like a
    // lower-case one; 0 is left for text with no letter.
    return u_isupper(static_cast<UChar32>(c)) ? 1 : -1;
  }
  return 0;
}

// One to three digits and then a mark: "12. Cash" and "3) Loans" pass, and so does "1.5". "2024."
// fails with four digits, and a bare "12" fails because nothing follows it.
bool starts_with_note_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  std::size_t d = 0;
  while (i + d < s.size() && s[i + d] >= '0' && s[i + d] <= '9') ++d;
  if (d < 1 || d > 3 || i + d >= s.size()) return false;
  const char c = s[i + d];
  return c == ')' || c == '-' || c == '.' || c == ':';
}

// The length limits count bytes, not characters. "Net sales" passes; "net sales" fails on its
// small first letter unless a number leads it, as in "1. net sales". A closing comma, stop, colon
// or semicolon marks running text and fails.
bool is_title_like(std::string_view text) {
  const auto t = trim(text);
  if (t.size() < 3 || t.size() > 80) return false;
  const int fc = first_letter_case(t);
  if (fc != 1 && !starts_with_note_number(t)) return false;
  const char last = t.back();
  if (last == ',' || last == '.' || last == ':' || last == ';') return false;
  const auto n = letter_word_count(t);
  return n >= 1 && n <= 6;
}

// Spaces between the dots are allowed, so ". . . ." is a leader. Fewer than three dots, and thus
// an empty cell, are not.
bool is_leader_cell(std::string_view t) {
  std::size_t dots = 0;
  for (char c : t) {
    if (c == '.') {
      ++dots;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  return dots >= 3;
}

// Lets the length and digit tests see the text without its script markup: "10<sup>2</sup>" is
// measured as "102".
std::string strip_tags(std::string_view s) {
  std::string out(s);
  for (const char* tag : {"<sup>", "</sup>", "<sub>", "</sub>"}) {
    std::size_t p;
    while ((p = out.find(tag)) != std::string::npos) out.erase(p, std::char_traits<char>::length(tag));
  }
  return out;
}

// Every word must pass, so "A-12 14" does but "12 pages" does not. A word of more than 8 bytes
// fails at once; otherwise it needs digits, alone or with dashes and capitals, or a value from
// roman_value.
bool is_page_ref_cell(std::string_view text) {
  const auto plain = strip_tags(text);
  const auto ws = words(plain);
  if (ws.empty()) return false;
  for (const auto w : ws) {
    if (w.size() > 8) return false;
    const bool digits =
        w.size() <= 4 && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    bool code = std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                std::all_of(w.begin(), w.end(), [](char c) {
                  return (c >= '0' && c <= '9') || c == '-' || (c >= 'A' && c <= 'Z');
                });
    if (!digits && !code && !roman_value(w)) return false;
  }
  return true;
}

// No digit is required: a lone "-" counts as a figure, and so does an empty string, since all_of
// holds over nothing. A percent or currency sign makes the text non-numeric.
bool is_numeric_text(std::string_view s) {
  const auto t = trim(s);
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.' || c == ' ';
  });
}

// Accepts a reference mark before an ASCII or full-width digit, "(1)", "1)" and "Note:" in any
// case. "(1,200)" is no note, because the comma breaks the run of digits.
bool is_note_row(std::string_view c0) {
  const auto cps = code_points(c0);
  if (cps.size() >= 2 && cps[0] == 0x203B && (is_digit(cps[1]) || (cps[1] >= 0xFF10 && cps[1] <= 0xFF19))) {
    return true;
  }
  if (c0.starts_with("(")) {
    const auto close = c0.find(')');
    if (close != std::string_view::npos &&
        std::all_of(c0.begin() + 1, c0.begin() + static_cast<std::ptrdiff_t>(close),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  std::size_t d = 0;
  while (d < c0.size() && c0[d] >= '0' && c0[d] <= '9') ++d;
  if (d > 0 && d < c0.size() && c0[d] == ')') return true;
  const auto low = lower_ascii(c0);
  return low.starts_with("note:") || low.starts_with("notes:");
}

}  // namespace

// A cell's text made safe for one pipe-table cell, escaped as paragraph
// text is: a "<Scale>" written raw reads as an HTML tag and vanishes. The
// script tags the cell builder set stay markup.
std::string escape_cell_text(std::string_view s) { return escape_cell_text(s, {}); }

std::string escape_cell_text(std::string_view s, const std::vector<LinkSpan>& runs) {
  // Runs of one link with only spaces between (its words, or its lines
  // folded into one row) are one link.
  std::vector<LinkSpan> spans;
  for (const auto& sp : runs) {
    // The test that the run begins at or after the last end must come before substr, or the
    // unsigned difference would wrap. In "see page", the runs [0,3) and [4,8) of one target become
    // [0,8).
    if (!spans.empty() && spans.back().target == sp.target && sp.begin >= spans.back().end &&
        s.substr(spans.back().end, sp.begin - spans.back().end).find_first_not_of(' ') ==
            std::string_view::npos) {
      spans.back().end = sp.end;
    } else {
      spans.push_back(sp);
    }
  }
  std::string out;
  out.reserve(s.size());
  std::size_t next = 0;  // the next span to open
  // Points into spans, which must not grow from here on, or the pointer would dangle.
  const LinkSpan* open = nullptr;
  const auto close_link = [&] {
    out += "](";
    // A pipe would end the cell; GitHub tables read "\|" as "|" in a link too.
    for (const char c : open->target) {
      if (c == '|') out += '\\';
      out += c;
    }
    out += ')';
    open = nullptr;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Closing comes before opening, so two links that touch, [0,3) and [3,6), are written one
    // after the other. Testing for at or past the end also closes a link when a tag or mark made i
    // jump over its last byte.
    if (open && i >= open->end) close_link();
    if (!open && next < spans.size() && i >= spans[next].begin) {
      open = &spans[next++];
      out += '[';
    }
    const char c = s[i];
    // The mark becomes a bare asterisk that acts as markup, whereas an asterisk in the text itself
    // goes to append_inline_escaped. The index moves one byte short because the loop adds the last
    // step.
    if (s.substr(i).starts_with(kCellEmphasisMark)) {
      out += '*';
      i += kCellEmphasisMark.size() - 1;
    } else if (c == '|') {
      out += "\\|";
    } else if (c == '\r' || c == '\n') {
      // A carriage return and line feed together make one break, not two.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += "<br>";
    } else if (c == '<') {
      // The cell builder's own script tags stay markup.
      const std::string_view rest = s.substr(i);
      const char* tag = nullptr;
      for (const char* t : {"<sup>", "</sup>", "<sub>", "</sub>"}) {
        if (rest.starts_with(t)) tag = t;
      }
      if (tag) {
        out += tag;
        i += std::char_traits<char>::length(tag) - 1;
      } else {
        text::append_inline_escaped(out, s, i);
      }
    } else {
      text::append_inline_escaped(out, s, i);
    }
  }
  // A link that reaches the end of the text never meets its end inside the loop.
  if (open) close_link();
  return out;
}

namespace {

std::size_t count_nonempty(const std::vector<std::string>& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const std::string& s) { return !trim(s).empty(); }));
}

// The last filled cell is taken as the page when it looks like one, and the cells before it form
// the title. A row of "1", "Scope", "....." and "7" gives "1 Scope", a tab and "7".
std::string format_contents(const Table& table) {
  std::string out;
  for (const auto& row : table.cells) {
    std::size_t k = row.size();
    while (k > 0 && trim(row[k - 1]).empty()) --k;
    if (k == 0) continue;
    // From here k is the index of the last filled cell, no longer a count.
    --k;
    std::string p(trim(row[k]));
    // Leader dots may share a cell with the page: "..... 12" is cut to "12". If the remainder is
    // no page reference, p keeps its dots and the cell goes into the title as it stands.
    if (p.starts_with(".") || p.starts_with("\u2026")) {
      std::string_view v = p;
      while (!v.empty() && (v[0] == ' ' || v[0] == '.' || v.starts_with("\u2026"))) {
        // The ellipsis character takes three bytes in UTF-8.
        v.remove_prefix(v[0] == ' ' || v[0] == '.' ? 1 : 3);
      }
      if (!v.empty() && is_page_ref_cell(v)) p = std::string(v);
    }
    // A lone filled first cell is a title even when it is a number, since no title would be left
    // beside it.
    const bool valid = k > 0 && is_page_ref_cell(p);
    std::string title;
    for (std::size_t i = 0; i < (valid ? k : k + 1); ++i) {
      const auto t = trim(row[i]);
      if (t.empty() || is_leader_cell(t)) continue;
      if (!title.empty()) title += ' ';
      title += t;
    }
    if (!title.empty()) {
      // The cell builder's emphasis marks become the markup they stand for.
      for (std::size_t at; (at = title.find(kCellEmphasisMark)) != std::string::npos;)
        title.replace(at, kCellEmphasisMark.size(), "*");
      out += title;
      if (valid) {
        out += '\t';
        out += p;
      }
      out += '\n';
    } else if (valid) {
      out += p;
      out += '\n';
    }
  }
  return out;
}

}  // namespace

namespace {

// The link runs of cell (row, col), whose trimmed text is `text`: each
// link's text at its first place no other link took.
std::vector<LinkSpan> cell_link_spans(const Table& table, std::size_t row, std::size_t col,
                                      std::string_view text) {
  // Two links with the text "here" in "here and here" take [0,4) and [9,13). A link whose text is
  // not found, or has no free place left, gets no run and its text stays plain.
  std::vector<LinkSpan> spans;
  for (const auto& l : table.links) {
    if (l.row != row || l.col != col || l.text.empty()) continue;
    for (std::size_t at = text.find(l.text); at != std::string_view::npos; at = text.find(l.text, at + 1)) {
      const std::size_t end = at + l.text.size();
      if (std::none_of(spans.begin(), spans.end(),
                       [&](const LinkSpan& o) { return at < o.end && o.begin < end; })) {
        spans.push_back({at, end, l.target});
        break;
      }
    }
  }
  // Links were placed in the table's order, but escape_cell_text walks the runs from left to
  // right.
  std::sort(spans.begin(), spans.end(),
            [](const LinkSpan& a, const LinkSpan& b) { return a.begin < b.begin; });
  return spans;
}

}  // namespace

std::string format_table_markdown(const Table& table) {
  if (table.cells.empty() || table.cells[0].empty()) return {};
  if (table.is_toc) return format_contents(table);

  std::vector<std::vector<std::string>> out_rows;
  // Must gain a row whenever out_rows does and have as many cells in it, because both are read
  // with the same indices when the table is written.
  std::vector<std::vector<std::vector<LinkSpan>>> out_links;  // by out_rows' cells
  std::vector<std::string> notes;
  // A header over blank rows drawn by rules (a table still to be filled
  // in) keeps them: they are all it holds besides the header.
  const bool blank_rows =
      table.given_rows && table.cells.size() >= 2 && count_nonempty(table.cells.front()) >= 2 &&
      std::all_of(table.cells.begin() + 1, table.cells.end(),
                  [](const std::vector<std::string>& r) { return count_nonempty(r) == 0; });
  for (std::size_t row_index = 0; row_index < table.cells.size(); ++row_index) {
    const auto& row = table.cells[row_index];
    const std::size_t ne = count_nonempty(row);
    // Besides dropping blank rows, this protects the read of row[0] below, as a row without cells
    // also counts 0.
    if (ne == 0) {
      if (blank_rows && !out_rows.empty()) {
        out_rows.emplace_back(row.size());
        out_links.emplace_back(row.size());
      }
      continue;
    }
    const std::string c0(trim(row[0]));
    // Notes are held back until after the table. The next row is then compared with the last row
    // kept, so a continuation after a note can still join the row before that note.
    if (is_note_row(c0)) {
      std::string line;
      for (const auto& c : row) {
        const auto t = trim(c);
        if (t.empty()) continue;
        if (!line.empty()) line += ' ';
        line += t;
      }
      for (std::size_t at; (at = line.find(kCellEmphasisMark)) != std::string::npos;)
        line.replace(at, kCellEmphasisMark.size(), "*");
      notes.push_back(std::move(line));
      continue;
    }
    const std::size_t n = row.size();
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < n; ++i) {
      const auto t = trim(row[i]);
      if (!t.empty()) rest.emplace_back(t);
    }
    const std::size_t r = rest.size();
    std::size_t f = 0;
    while (f < n && trim(row[f]).empty()) ++f;
    // One value beyond the first column, under 6 bytes without its tags, such as "12.50". Such a
    // row is never folded away.
    const bool short_value = r == 1 && strip_tags(rest[0]).size() < 6;
    // A label with figures beside it is a row of data, also with one figure.
    bool data_row = false;
    if (r >= 2 || (r == 1 && !c0.empty())) {
      std::size_t len = 0, numeric = 0;
      for (const auto& s : rest) {
        const auto plain = strip_tags(s);
        len += plain.size();
        numeric += is_numeric_text(plain) ? 1 : 0;
      }
      // Short cells on average and more than half of them figures: "1,200", "980" and "n/a"
      // average under 4 bytes with two figures of three, so the row is data.
      data_row = static_cast<float>(len) / static_cast<float>(r) <= 10.0f && numeric * 2 > r;
    }
    bool capitalised_after = false;
    if (r >= 2) {
      for (std::size_t i = f + 1; i < n; ++i) capitalised_after |= first_letter_case(row[i]) == 1;
    }
    const std::size_t rows = out_rows.size();
    const std::size_t hdr = rows == 0 ? n : count_nonempty(out_rows[0]);
    // The most filled cells a continuation may have: half of a header with more than four,
    // otherwise one less than the header. A header of 6 allows 3, one of 4 also 3, one of 2 allows
    // 1. The zero test keeps the unsigned subtraction from wrapping.
    const std::size_t thr = hdr > 4 ? hdr / 2 : (hdr > 0 ? hdr - 1 : 0);
    const std::size_t pne = rows == 0 ? 0 : count_nonempty(out_rows.back());
    bool heading = false, merge = false;
    if (!c0.empty()) {
      // A capital or a note number in the first cell with a title beside it starts a new entry,
      // which must not join the row above.
      if ((starts_with_note_number(c0) || first_letter_case(c0) == 1) && ne >= 2 &&
          std::any_of(rest.begin(), rest.end(), [](const std::string& s) { return is_title_like(s); })) {
        heading = true;
      }
    } else {
      // With a blank first cell, a row still stands alone when all its other cells are filled and
      // at most one of them lacks a capital.
      bool wide = n >= 4 && r == n - 1;
      if (wide) {
        std::size_t caps = 0;
        for (const auto& s : rest) caps += first_letter_case(s) == 1 ? 1 : 0;
        wide = caps + 1 >= r;
      }
      bool second = false;
      if (f == 1 && is_title_like(row[1])) {
        // In two columns, a section number of two to four parts, each of one to three digits,
        // marks a heading. "2.1 Scope" passes with the parts 2 and 1; "2 Scope" has one part and
        // "2024.1 Scope" has a part too long.
        if (n == 2) {
          const auto ws = words(row[1]);
          std::string w0(ws.empty() ? std::string_view{} : ws[0]);
          while (!w0.empty() &&
                 (w0.back() == ')' || w0.back() == '-' || w0.back() == '.' || w0.back() == ':')) {
            w0.pop_back();
          }
          std::size_t parts = 1;
          bool ok = !w0.empty();
          std::size_t run = 0;
          for (char c : w0) {
            if (c == '.') {
              ok &= run >= 1 && run <= 3;
              ++parts;
              run = 0;
            } else if (c >= '0' && c <= '9') {
              ++run;
            } else {
              ok = false;
            }
          }
          ok &= run >= 1 && run <= 3;
          second = ok && parts >= 2 && parts <= 4;
        } else {
          second = capitalised_after || (r == 1 && is_numeric_text(row[1]) && letter_word_count(row[1]) >= 2);
        }
      }
      heading = wide || second;
      // A blank first cell suggests text wrapped from the row above. Two rows must already be out,
      // so nothing is folded into the header this way.
      merge = rows >= 2 && !heading && !short_value && !data_row;
    }
    bool candidate = rows >= 2 && ne <= thr && !heading && !data_row;
    if (candidate) {
      bool joins = pne > ne;
      // With equally many filled cells, the wording decides: "equipment" joins a row whose first
      // cell reads "Property, plant and". The space in " and" and " or" keeps words such as
      // "brand" from matching.
      if (!joins && first_letter_case(c0) == -1 && pne == ne) {
        const auto prev = lower_ascii(trim(out_rows.back()[0]));
        joins = prev.ends_with(" and") || prev.ends_with(" or") || prev.ends_with(",") ||
                prev.ends_with("-") || prev.ends_with("/");
      }
      candidate = joins;
    }
    // Rows given by the table are never folded, and a short lone value is refused on both paths,
    // since merge already excludes it. The heur checks can still veto a fold; rows > 0 is tested
    // first because out_rows.back() needs a row.
    const bool fold = !table.given_rows && (candidate ? (!short_value || merge) : merge) &&
                      !(rows > 0 && (heur::stacks_figures(row, out_rows.back()) || heur::is_total_line(row) ||
                                     heur::stacks_marks(row, out_rows.back())));
    if (fold && !out_rows.empty()) {
      auto& prev = out_rows.back();
      auto& prev_links = out_links.back();
      for (std::size_t i = 0; i < n && i < prev.size(); ++i) {
        const auto t = trim(row[i]);
        if (t.empty()) continue;
        if (!prev[i].empty()) prev[i] += ' ';
        // Taken after the joining space and before the text. Adding "report" to "Annual" gives an
        // offset of 7, so its link run [0,6) becomes [7,13).
        const std::size_t offset = prev[i].size();
        prev[i] += t;
        if (table.links.empty()) continue;
        for (auto sp : cell_link_spans(table, row_index, i, t)) {
          sp.begin += offset;
          sp.end += offset;
          prev_links[i].push_back(std::move(sp));
        }
      }
    } else {
      std::vector<std::string> cells;
      // Sized even when the table has no links, because the writing loop reads an entry for every
      // cell.
      std::vector<std::vector<LinkSpan>> links(row.size());
      for (std::size_t i = 0; i < row.size(); ++i) {
        cells.emplace_back(trim(row[i]));
        if (!table.links.empty()) links[i] = cell_link_spans(table, row_index, i, cells.back());
      }
      out_rows.push_back(std::move(cells));
      out_links.push_back(std::move(links));
    }
  }

  if (out_rows.empty()) {
    // A table of only note rows keeps its text as plain lines rather than losing it.
    std::string out;
    for (const auto& line : notes) out += line + "\n";
    return out;
  }
  // Every row gets the widest row's cell count so no renderer drops cells.
  std::size_t width = 0;
  for (const auto& row : out_rows) width = std::max(width, row.size());
  std::string out;
  for (std::size_t ri = 0; ri < out_rows.size(); ++ri) {
    out += '|';
    for (std::size_t i = 0; i < width; ++i) {
      if (i < out_rows[ri].size()) out += escape_cell_text(out_rows[ri][i], out_links[ri][i]);
      out += '|';
    }
    out += '\n';
    // A pipe table needs this delimiter line after its first row, which makes that row the header.
    if (ri == 0) {
      out += '|';
      for (std::size_t i = 0; i < width; ++i) out += "---|";
      out += '\n';
    }
  }
  if (!notes.empty()) {
    // The blank line ends the pipe table; without it the notes would be read as further rows.
    out += '\n';
    for (const auto& line : notes) out += line + "\n";
  }
  return out;
}

}  // namespace pagesift::tables
