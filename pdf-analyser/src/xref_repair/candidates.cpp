// Repaired copies of damaged cross-reference containers. Every builder only
// appends or completes bytes at the end, so offsets inside the file stay valid.
#include <fmt/format.h>

#include <charconv>
#include <set>

#include "xref_repair/repair.h"

namespace pagesift::xref_repair {
namespace {

using u8 = unsigned char;

// The index is not checked here, so callers test it first. The cast keeps bytes from 0x80 up
// positive, so none of them can equal the -1 that read_section uses for "past the end".
u8 at(std::string_view b, std::size_t i) { return static_cast<u8>(b[i]); }

// A digit run at pos read as u64; nullopt when there is no digit or it overflows.
struct DigitRun {
  std::uint64_t value = 0;
  std::size_t end = 0;
  bool fits = true;
};

// An overflowing run is still returned, with fits false and end past its last digit, so a caller
// must test fits before it uses value.
std::optional<DigitRun> digit_run(std::string_view b, std::size_t pos) {
  if (pos >= b.size() || !is_digit(at(b, pos))) return std::nullopt;
  DigitRun r;
  std::size_t i = pos;
  while (i < b.size() && is_digit(at(b, i))) {
    const std::uint64_t d = at(b, i) - '0';
    // Tested before the multiplication: value * 10 + d stays within 64 bits exactly when value is
    // at most (UINT64_MAX - d) / 10.
    if (r.value > (UINT64_MAX - d) / 10) r.fits = false;
    if (r.fits) r.value = r.value * 10 + d;
    ++i;
  }
  r.end = i;
  return r;
}

std::size_t skip_white(std::string_view b, std::size_t pos) {
  while (pos < b.size() && is_white(at(b, pos))) ++pos;
  return pos;
}

// Literal string from "(" at pos; the position after its ")".
std::optional<std::size_t> skip_literal(std::string_view b, std::size_t pos) {
  int depth = 0;
  for (std::size_t i = pos; i < b.size(); ++i) {
    const u8 c = at(b, i);
    if (c == '\\') {
      // The byte after a backslash is passed over, so an escaped parenthesis does not change the
      // depth.
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return i + 1;
    }
  }
  return std::nullopt;
}

// Hex string from "<" at pos; the position after its ">". The bytes between are not checked.
std::optional<std::size_t> skip_hex(std::string_view b, std::size_t pos) {
  const std::size_t e = b.find('>', pos + 1);
  if (e == std::string_view::npos) return std::nullopt;
  return e + 1;
}

std::size_t token_end(std::string_view b, std::size_t pos) {
  while (pos < b.size() && !is_delimiter(at(b, pos))) ++pos;
  return pos;
}

struct XrefEntry {
  std::uint64_t offset = 0;
  std::uint32_t generation = 0;
  bool in_use = false;
};

struct Subsection {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  std::vector<XrefEntry> entries;
};

struct Section {
  std::vector<Subsection> subsections;
  std::string trailer;
  std::optional<std::uint64_t> prev;
  // Set once an entry ends in a lone CR or LF, which makes it 19 bytes long instead of 20.
  // rebuild_xref_tables builds nothing unless some section has this set.
  bool one_byte_line_ends = false;
};

constexpr std::size_t kWhiteWindow = 65;

// Skips white space from `offset`, looking at no more than 65 bytes.
std::optional<std::size_t> skip_window(std::string_view b, std::size_t offset) {
  std::size_t i = offset;
  while (i < b.size() && i - offset < kWhiteWindow && is_white(at(b, i))) ++i;
  // 64 white bytes before other data pass, 65 do not. Reaching the end of the bytes fails too, so
  // a returned position can be read without another check.
  if (i - offset >= kWhiteWindow || i >= b.size()) return std::nullopt;
  return i;
}

// Parses one "xref" table with its subsections and trailer, starting at an offset taken from
// startxref or /Prev. Any departure from the expected layout gives nullopt, since a half-read
// table copied out again would lose objects.
std::optional<Section> read_section(std::string_view b, std::size_t offset) {
  auto p = skip_window(b, offset);
  if (!p || b.compare(*p, 4, "xref") != 0) return std::nullopt;
  std::size_t i = skip_white(b, *p + 4);
  Section s;
  for (;;) {
    if (b.compare(i, 7, "trailer") == 0) {
      i = skip_white(b, i + 7);
      const auto end = extract_dictionary_end(b, i);
      if (!end) return std::nullopt;
      s.trailer = std::string(b.substr(i, *end - i));
      // Such a trailer names a further cross-reference stream, which this text parser does not
      // read, so the section is refused as a whole.
      if (find_dict_key(s.trailer, "/XRefStm")) return std::nullopt;
      if (const auto v = find_dict_key(s.trailer, "/Prev")) {
        const auto run = digit_run(s.trailer, *v);
        // A value below the file size can serve directly as the next offset to read.
        if (!run || !run->fits || run->value >= b.size()) return std::nullopt;
        s.prev = run->value;
      }
      return s;
    }
    if (s.subsections.size() >= 4096) return std::nullopt;
    const auto first = digit_run(b, i);
    if (!first || !first->fits || first->end >= b.size() || !is_white(at(b, first->end))) return std::nullopt;
    i = skip_white(b, first->end);
    const auto count = digit_run(b, i);
    if (!count || !count->fits) return std::nullopt;
    i = skip_white(b, count->end);
    Subsection sub;
    sub.first = first->value;
    sub.count = count->value;
    // The count comes from the file, so the reservation is capped; a false huge count then fails
    // in the loop as soon as the bytes run out.
    sub.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count->value, 65536)));
    for (std::uint64_t k = 0; k < count->value; ++k) {
      // The fixed part of an entry is 18 bytes: 10 digits, a space, 5 digits, a space, and n or f.
      // The line end after it varies and is read separately.
      if (i + 18 > b.size()) return std::nullopt;
      XrefEntry e;
      for (std::size_t d = 0; d < 10; ++d) {
        if (!is_digit(at(b, i + d))) return std::nullopt;
        e.offset = e.offset * 10 + (at(b, i + d) - '0');
      }
      if (at(b, i + 10) != ' ') return std::nullopt;
      for (std::size_t d = 0; d < 5; ++d) {
        if (!is_digit(at(b, i + 11 + d))) return std::nullopt;
        e.generation = e.generation * 10 + (at(b, i + 11 + d) - '0');
      }
      if (at(b, i + 16) != ' ') return std::nullopt;
      const u8 kind = at(b, i + 17);
      if (kind != 'n' && kind != 'f') return std::nullopt;
      e.in_use = kind == 'n';
      i += 18;
      const auto byte = [&](std::size_t k2) -> int { return k2 < b.size() ? at(b, k2) : -1; };
      // The longest ending is tested first. Otherwise " \r\n" would match as " \r" and leave the
      // LF in front of the next entry's digits.
      if (byte(i) == ' ' && byte(i + 1) == '\r' && byte(i + 2) == '\n') {
        i += 3;
      } else if ((byte(i) == ' ' && (byte(i + 1) == '\r' || byte(i + 1) == '\n')) ||
                 (byte(i) == '\r' && byte(i + 1) == '\n')) {
        i += 2;
      } else if (byte(i) == '\r' || byte(i) == '\n') {
        i += 1;
        s.one_byte_line_ends = true;
      } else {
        return std::nullopt;
      }
      sub.entries.push_back(e);
    }
    s.subsections.push_back(std::move(sub));
    i = skip_white(b, i);
  }
}

// Nothing: the offset leads to no cross-reference data, so an older startxref may be tried.
// GiveUp: something like a table or stream is there, and the rebuild stops.
enum class Unreadable { Nothing, GiveUp };

// Called after read_section has failed, so "xref" here means a table that is present but could not
// be parsed.
Unreadable classify(std::string_view b, std::size_t offset) {
  const auto p = skip_window(b, offset);
  if (!p) return Unreadable::Nothing;
  if (b.compare(*p, 4, "xref") == 0) return Unreadable::GiveUp;
  // "N G obj": how a cross-reference stream starts.
  std::size_t i = *p;
  // Advances i and returns the run's length. It stops at 65 bytes, so a result above 64 means "too
  // long" without scanning the rest.
  const auto bounded_run = [&](auto pred) {
    const std::size_t s = i;
    while (i < b.size() && pred(at(b, i)) && i - s <= 64) ++i;
    return i - s;
  };
  const std::size_t d1 = bounded_run(is_digit);
  if (d1 == 0) return Unreadable::Nothing;
  if (d1 > 64) return Unreadable::GiveUp;
  const std::size_t w1 = bounded_run(is_white);
  if (w1 == 0) return Unreadable::Nothing;
  if (w1 > 64) return Unreadable::GiveUp;
  const std::size_t d2 = bounded_run(is_digit);
  if (d2 == 0) return Unreadable::Nothing;
  if (d2 > 64) return Unreadable::GiveUp;
  const std::size_t w2 = bounded_run(is_white);
  if (w2 == 0) return Unreadable::Nothing;
  if (w2 > 64) return Unreadable::GiveUp;
  if (b.compare(i, 3, "obj") == 0) return Unreadable::GiveUp;
  return Unreadable::Nothing;
}

}  // namespace

// A comment runs to its CR or LF, and that byte is consumed as well. The result may equal
// b.size(), so callers check it before reading.
std::size_t skip_whitespace_and_comments(std::string_view b, std::size_t pos) {
  while (pos < b.size()) {
    const u8 c = at(b, pos);
    if (is_white(c)) {
      ++pos;
    } else if (c == '%') {
      while (pos < b.size() && at(b, pos) != '\r' && at(b, pos) != '\n') ++pos;
      if (pos < b.size()) ++pos;
    } else {
      break;
    }
  }
  return pos;
}

// Returns the position just after the ">>" that closes the "<<" at start. Strings and comments are
// stepped over whole, because a ">>" inside them closes nothing.
std::optional<std::size_t> extract_dictionary_end(std::string_view b, std::size_t start) {
  if (b.compare(start, 2, "<<") != 0) return std::nullopt;
  std::size_t depth = 0;
  std::size_t i = start;
  while (i < b.size()) {
    const u8 c = at(b, i);
    if (c == '<' && i + 1 < b.size() && at(b, i + 1) == '<') {
      ++depth;
      i += 2;
    } else if (c == '>' && i + 1 < b.size() && at(b, i + 1) == '>') {
      i += 2;
      // The first two bytes are known to be "<<", so depth is at least 1 here and cannot wrap
      // below zero.
      if (--depth == 0) return i;
    } else if (c == '<') {
      const auto e = skip_hex(b, i);
      if (!e) return std::nullopt;
      i = *e;
    } else if (c == '(') {
      const auto e = skip_literal(b, i);
      if (!e) return std::nullopt;
      i = *e;
    } else if (c == '%') {
      while (i < b.size() && at(b, i) != '\r' && at(b, i) != '\n') ++i;
      if (i >= b.size()) return std::nullopt;
      ++i;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// Returns the position just after the value at pos, which must not be white space. The depth limit
// bounds the recursion through nested arrays; nested dictionaries are handled by a counter in
// extract_dictionary_end instead.
std::optional<std::size_t> skip_value(std::string_view b, std::size_t pos, int depth) {
  if (depth > 32 || pos >= b.size()) return std::nullopt;
  const u8 c = at(b, pos);
  switch (c) {
    case '%':
    case ')':
    case '>':
    case ']':
    case '{':
    case '}':
      return std::nullopt;
    case '(':
      return skip_literal(b, pos);
    case '/':
      return token_end(b, pos + 1);
    case '<':
      if (pos + 1 < b.size() && at(b, pos + 1) == '<') return extract_dictionary_end(b, pos);
      return skip_hex(b, pos);
    case '[': {
      std::size_t i = pos + 1;
      for (;;) {
        i = skip_whitespace_and_comments(b, i);
        if (i >= b.size()) return std::nullopt;
        if (at(b, i) == ']') return i + 1;
        const auto e = skip_value(b, i, depth + 1);
        if (!e) return std::nullopt;
        i = *e;
      }
    }
    default:
      break;
  }
  const std::size_t end = token_end(b, pos);
  if (end == pos) return std::nullopt;
  const auto all_digits = [&](std::size_t s, std::size_t e) {
    if (s == e) return false;
    for (std::size_t k = s; k < e; ++k) {
      if (!is_digit(at(b, k))) return false;
    }
    return true;
  };
  // A number may begin a reference such as "3 0 R", which is a single value. Taking only the "3"
  // would leave find_dict_key looking at "0" where it expects a key. If no R follows, only the
  // first number is consumed.
  if (all_digits(pos, end)) {
    const std::size_t s2 = skip_whitespace_and_comments(b, end);
    const std::size_t e2 = token_end(b, s2);
    if (all_digits(s2, e2)) {
      const std::size_t r = skip_whitespace_and_comments(b, e2);
      // The R must stand alone: "1 2 R]" is a reference, "1 2 Rx" is not.
      if (r < b.size() && at(b, r) == 'R' && (r + 1 == b.size() || is_delimiter(at(b, r + 1)))) return r + 1;
    }
  }
  return end;
}

// Returns the position of the value, not of the key; key includes its slash. Values are skipped
// whole, so a key of the same name in a nested dictionary or string is not found. With duplicates
// the first one wins.
std::optional<std::size_t> find_dict_key(std::string_view dict, std::string_view key) {
  if (dict.compare(0, 2, "<<") != 0) return std::nullopt;
  std::size_t i = 2;
  // Each round consumes a key and a value, so the loop ends with the bytes.
  for (;;) {
    i = skip_whitespace_and_comments(dict, i);
    if (i >= dict.size() || dict[i] != '/') return std::nullopt;
    const std::size_t end = token_end(dict, i + 1);
    if (dict.substr(i, end - i) == key) return skip_whitespace_and_comments(dict, end);
    const std::size_t v = skip_whitespace_and_comments(dict, end);
    const auto after = skip_value(dict, v, 0);
    if (!after) return std::nullopt;
    i = *after;
  }
}

std::optional<std::string> complete_eof_marker(std::string_view b) {
  // Only the last 1024 bytes count, so a marker left further up by an earlier save does not hide a
  // cut-off one at the end.
  const std::string_view tail = b.size() > 1024 ? b.substr(b.size() - 1024) : b;
  if (tail.size() >= 5 && tail.find("%%EOF") != std::string_view::npos) return std::nullopt;
  std::size_t last = b.size();
  while (last > 0 && is_white(at(b, last - 1))) --last;
  if (last == 0) return std::nullopt;
  if (last < 4 || b.substr(last - 4, 4) != "%%EO") return std::nullopt;
  // White space after the cut marker is dropped, so the F lands directly behind "%%EO".
  std::string out(b.substr(0, last));
  out += "F\n";
  return out;
}

// Searches backwards for the last "xref" followed by two numbers, and appends a startxref that
// points at it. The table itself is not validated.
std::optional<std::string> append_startxref(std::string_view b) {
  if (b.size() < 4) return std::nullopt;
  for (std::size_t p = b.size() - 4 + 1; p-- > 0;) {
    if (b.compare(p, 4, "xref") != 0) continue;
    // Rejects the "xref" inside "startxref", which has a "t" before it.
    if (p != 0 && !is_white(at(b, p - 1))) continue;
    std::size_t i = p + 4;
    const std::size_t w1 = skip_white(b, i);
    if (w1 == i) continue;
    const auto r1 = digit_run(b, w1);
    if (!r1) continue;
    const std::size_t w2 = skip_white(b, r1->end);
    if (w2 == r1->end) continue;
    const auto r2 = digit_run(b, w2);
    if (!r2) continue;
    if (r2->end != b.size() && !is_white(at(b, r2->end))) continue;
    std::string out(b);
    if (out.back() != '\n') out += '\n';
    out += fmt::format("startxref\n{}\n%%EOF\n", p);
    return out;
  }
  return std::nullopt;
}

// Follows the newest usable startxref through the /Prev chain, then appends all tables again with
// 20-byte entries. Entry offsets are copied unchanged and stay right because the input is kept as
// the prefix of the result.
std::optional<std::string> rebuild_xref_tables(std::string_view b) {
  const std::size_t len = b.size();
  const std::size_t eof_at = b.rfind("%%EOF");
  const std::size_t eof = eof_at == std::string_view::npos ? len : eof_at;
  if (len < 9) return std::nullopt;
  // The search starts where "startxref" would end right at the last "%%EOF". The added 1 is taken
  // off again by the p-- in the loop condition.
  std::size_t p = std::min(eof >= 9 ? eof - 9 : 0, len - 9) + 1;
  std::vector<Section> sections;
  for (;;) {
    // Step 2: the next "startxref" pointer below p.
    std::optional<std::uint64_t> pointer;
    while (p-- > 0) {
      if (b.compare(p, 9, "startxref") != 0) continue;
      if (p + 9 >= len || !is_white(at(b, p + 9))) continue;
      bool line_ok = true;
      // Only spaces and tabs may stand before the word on its line.
      for (std::size_t k = p; k-- > 0;) {
        const u8 c = at(b, k);
        if (c == '\r' || c == '\n') break;
        if (c != ' ' && c != '\t') {
          line_ok = false;
          break;
        }
      }
      if (!line_ok) continue;
      const auto run = digit_run(b, skip_white(b, p + 9));
      // The number must end before the last "%%EOF" and lie inside the file; otherwise the search
      // goes on to an earlier startxref.
      if (!run || !run->fits || run->end > eof || run->value >= len) continue;
      pointer = run->value;
      break;
    }
    if (!pointer) return std::nullopt;
    sections.clear();
    std::set<std::uint64_t> visited;
    int section_budget = 64;
    std::uint64_t entry_budget = 5'000'000;
    std::uint64_t offset = *pointer;
    bool restart = false;
    for (;;) {
      // An offset seen before means the /Prev chain runs in a circle.
      if (!visited.insert(offset).second) return std::nullopt;
      auto section = read_section(b, static_cast<std::size_t>(offset));
      if (!section) {
        // Only the first section may send the search back to an older startxref. Once one table
        // has been read, a broken /Prev ends the attempt, as the chain would be incomplete.
        if (classify(b, static_cast<std::size_t>(offset)) == Unreadable::Nothing && sections.empty()) {
          restart = true;
          break;
        }
        return std::nullopt;
      }
      --section_budget;
      std::uint64_t sum = 0;
      for (const auto& sub : section->subsections) sum += sub.count;
      if (sum > entry_budget) return std::nullopt;
      entry_budget -= sum;
      // Copied out first, because the next line moves the section away.
      const auto prev = section->prev;
      sections.push_back(std::move(*section));
      if (!prev) break;
      // At most 64 sections are followed; the 64th is accepted only if it has no /Prev.
      if (section_budget == 0) return std::nullopt;
      offset = *prev;
    }
    if (!restart) break;
  }
  bool flagged = false;
  for (const auto& s : sections) flagged = flagged || s.one_byte_line_ends;
  if (!flagged) return std::nullopt;

  std::string out(b);
  if (out.back() != '\n') out += '\n';
  std::optional<std::size_t> previous_offset;
  // Sections were collected newest first, so walking backwards writes the oldest first and each
  // newer trailer can name an offset that is already known.
  for (std::size_t k = sections.size(); k-- > 0;) {
    const Section& s = sections[k];
    const std::size_t here = out.size();
    out += "xref\n";
    for (const auto& sub : s.subsections) {
      out += fmt::format("{} {}\n", sub.first, sub.count);
      for (const auto& e : sub.entries) {
        // The space before the newline brings the entry to 20 bytes: 10 + 1 + 5 + 1 + 1 + 2.
        out += fmt::format("{:010} {:05} {} \n", e.offset, e.generation, e.in_use ? 'n' : 'f');
      }
    }
    out += "trailer\n";
    std::string trailer = s.trailer;
    // Unset only for the oldest section, which has no /Prev. The others are redirected from the
    // damaged table to its new copy.
    if (previous_offset) {
      if (const auto v = find_dict_key(trailer, "/Prev")) {
        std::size_t e = *v;
        while (e < trailer.size() && is_digit(static_cast<u8>(trailer[e]))) ++e;
        trailer.replace(*v, e - *v, std::to_string(*previous_offset));
      }
    }
    out += trailer;
    out += '\n';
    previous_offset = here;
  }
  // Now the offset of the newest section, written last. It is set, since the loop above ends
  // normally only after storing a section.
  out += fmt::format("startxref\n{}\n%%EOF\n", *previous_offset);
  return out;
}

// Drops an empty result, a copy equal to the input and a repeat of an earlier candidate, so no
// bytes are loaded twice. The order of the list is the order in which load_document tries them.
void push_candidate(std::vector<std::string>& list, std::optional<std::string> candidate,
                    std::string_view input) {
  if (!candidate || *candidate == input) return;
  for (const auto& c : list) {
    if (c == *candidate) return;
  }
  list.push_back(std::move(*candidate));
}

}  // namespace pagesift::xref_repair
