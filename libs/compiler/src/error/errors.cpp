/*
 * Turns byte offsets into lines and columns and builds the wording of parse, JSON and use-case
 * errors around them. Offsets come in as bytes, while columns and printed positions are in UTF-16
 * units. Two line rules live side by side: line_column_at breaks lines at line feeds and serves
 * parse_error_at_line, while crlf_line_column also breaks at a lone CR and serves the JSON and
 * use-case messages. The use-case builders that name expected tokens compose their text first,
 * then go through usecase_parse_error, which adds the position and hands over to usecase_error_at.
 */
#include "error/errors.h"

#include <algorithm>
#include <limits>

#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane {

CompileError CompileError::make(std::uint8_t code, std::string message) {
  CompileError e;
  e.code = code;
  e.message = std::move(message);
  return e;
}

}  // namespace orvane

namespace orvane::error {
namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Saturates instead of wrapping, so a huge count does not turn into a small wrong one.
std::uint32_t cap32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min(v, kU32Max)); }

std::uint64_t utf16_units_between(std::string_view s, std::size_t from, std::size_t to) {
  return util::utf16_length(s.substr(from, to - from));
}

// Line (CR, LF, CR LF one break each) and column of an offset, 1-based.
std::pair<std::uint64_t, std::uint64_t> crlf_line_column(std::string_view s, std::size_t offset) {
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (s[i] == '\n' || (s[i] == '\r' && !(i + 1 < s.size() && s[i + 1] == '\n'))) {
      ++line;
      line_start = i + 1;
    } else if (s[i] == '\r') {
      // CR of a CR LF pair: the LF counts
    }
  }
  return {line, 1 + utf16_units_between(s, line_start, offset)};
}

}  // namespace

LineColumn line_column_at(std::string_view source, std::size_t offset) {
  offset = std::min(offset, source.size());
  // The end of the text is the end of its last line that holds anything: the
  // kinds parse the source with line feeds added, on lines no one wrote.
  if (offset == source.size()) {
    while (offset > 0 && (source[offset - 1] == '\n' || source[offset - 1] == '\r')) --offset;
  }
  // An offset inside a multi-byte character moves back to its first byte, so the prefix measured
  // for the column holds whole characters.
  while (offset > 0 && offset < source.size() &&
         util::is_continuation(static_cast<unsigned char>(source[offset])))
    --offset;
  const std::size_t nl_before = offset == 0 ? std::string_view::npos : source.rfind('\n', offset - 1);
  const std::size_t line_start = nl_before == std::string_view::npos ? 0 : nl_before + 1;
  std::size_t line_end = source.find('\n', offset);
  if (line_end == std::string_view::npos) line_end = source.size();
  const auto feeds = static_cast<std::uint64_t>(std::count(source.begin(), source.begin() + offset, '\n'));
  LineColumn lc;
  lc.line = cap32(1 + feeds);
  lc.column = cap32(1 + utf16_units_between(source, line_start, offset));
  lc.excerpt.reserve(line_end - line_start + lc.column + 2);
  lc.excerpt.append(source.substr(line_start, line_end - line_start));
  lc.excerpt.push_back('\n');
  // The column is at least 1, so the count cannot underflow; one dash stands for one UTF-16 unit.
  lc.excerpt.append(lc.column - 1, '-');
  lc.excerpt.push_back('^');
  return lc;
}

CompileError parse_error_at_line(std::string_view kind, std::string_view source, std::size_t offset,
                                 std::string_view message, bool lexical) {
  LineColumn lc = line_column_at(source, offset);
  CompileError e;
  // The lexical form has its own fixed wording and ignores message.
  if (lexical) {
    e.message = "Lexical error on line ";
    util::format_u64(e.message, lc.line);
    e.message += ". Unrecognized text.\n";
    e.message += lc.excerpt;
  } else {
    e.message = "Parse error on line ";
    util::format_u64(e.message, lc.line);
    e.message += ":\n";
    e.message += lc.excerpt;
    e.message += '\n';
    e.message += message;
  }
  // Moved only now because both message forms above copy the excerpt.
  e.excerpt = std::move(lc.excerpt);
  e.kind = kind;
  e.line = lc.line;
  e.column = lc.column;
  e.code = kErrorParse;
  return e;
}

std::string json_syntax_error(std::string_view text, std::size_t position, std::string_view message) {
  position = std::min(position, text.size());
  auto [line, column] = crlf_line_column(text, position);
  std::string s(message);
  s += " in JSON at position ";
  // Printed in UTF-16 units although the argument is in bytes: a two-byte character before it
  // counts once.
  util::format_u64(s, util::utf16_length(text.substr(0, position)));
  s += " (line ";
  util::format_u64(s, line);
  s += " column ";
  util::format_u64(s, column);
  s += ')';
  return s;
}

std::string json_unexpected_token_error(std::string_view text, std::size_t position) {
  if (position >= text.size()) return "Unexpected end of JSON input";
  const char c = text[position];
  if (c == '"') return json_syntax_error(text, position, "Unexpected string");
  if (c == '-' || util::is_ascii_digit(static_cast<unsigned char>(c)))
    return json_syntax_error(text, position, "Unexpected number");
  const util::Decoded d = util::decode_utf8(text, position);
  std::string s = "Unexpected token '";
  s.append(text.substr(position, d.len));
  s += "', ";
  const std::u16string units = util::to_utf16(text);
  const std::size_t n = units.size();
  const std::size_t p = static_cast<std::size_t>(util::utf16_length(text.substr(0, position)));
  auto slice = [&](std::size_t from, std::size_t to) {
    return util::from_utf16(std::u16string_view(units).substr(from, std::min(to, n) - from));
  };
  // Up to 20 units are quoted whole; longer text is cut to a window of 10 units on either side of
  // p. With n = 30, p = 15 quotes units 5 to 24 and p = 25 quotes 15 to the end. Past the p <= 9
  // case, p - 10 cannot go below zero.
  if (n <= 20) {
    s += '"';
    s.append(text);
    s += "\" is not valid JSON";
  } else if (p <= 9) {
    s += '"';
    s += slice(0, p + 10);
    s += "\"... is not valid JSON";
  } else if (p + 10 < n) {
    s += "...\"";
    s += slice(p - 10, p + 10);
    s += "\"... is not valid JSON";
  } else {
    s += "...\"";
    s += slice(p - 10, n);
    s += "\" is not valid JSON";
  }
  return s;
}

CompileError usecase_error_at(std::string_view source, std::size_t offset, std::uint8_t code,
                              std::string message) {
  offset = std::min(offset, source.size());
  CompileError e;
  e.message = std::move(message);
  e.code = code;
  e.kind = "usecase";
  auto [line, column] = crlf_line_column(source, offset);
  e.line = cap32(line);
  // An offset inside a character gets column 1, not a count over part of a character.
  e.column = util::is_char_boundary(source, offset) ? cap32(column) : 1;
  return e;
}

CompileError usecase_parse_error(const UsecaseParserState& st, std::string_view message) {
  // With no token left, the error sits at the end of the source with an empty range.
  std::size_t start = st.source.size();
  std::size_t end = st.source.size();
  if (st.tokens && st.cursor < st.tokens->size()) {
    start = (*st.tokens)[st.cursor].start;
    end = (*st.tokens)[st.cursor].end;
  }
  start = std::min(start, st.source.size());
  end = std::min(std::max(end, start), st.source.size());
  auto [line, column] = crlf_line_column(st.source, start);
  std::string m = "Error parsing usecase diagram: ";
  m += message;
  m += " at line ";
  util::format_u64(m, line);
  m += ", column ";
  util::format_u64(m, column);
  // The range is half open and in UTF-16 units: token "def" in "abc def" prints as [4,7).
  m += " [";
  util::format_u64(m, util::utf16_length(st.source.substr(0, start)));
  m += ',';
  util::format_u64(m, util::utf16_length(st.source.substr(0, end)));
  m += ')';
  return usecase_error_at(st.source, start, kErrorParse, std::move(m));
}

namespace {
std::string_view current_token_text(const UsecaseParserState& st) {
  // A cursor past the last token yields empty text, so messages then show two bare quotes.
  // Otherwise the result is a view into the source and lives no longer than it.
  if (!st.tokens || st.cursor >= st.tokens->size()) return {};
  const auto& t = (*st.tokens)[st.cursor];
  const std::size_t a = std::min(t.start, st.source.size());
  const std::size_t b = std::min(std::max(t.end, a), st.source.size());
  return st.source.substr(a, b - a);
}
}  // namespace

CompileError usecase_token_sequences_error(const UsecaseParserState& st,
                                           const std::vector<std::string>& alts) {
  std::string m = "Expecting: one of these possible Token sequences:\n";
  for (std::size_t i = 0; i < alts.size(); ++i) {
    if (i > 0) m += '\n';
    m += "  ";
    util::format_u64(m, i + 1);
    m += ". [";
    m += alts[i];
    m += ']';
  }
  m += "\nbut found: '";
  m += current_token_text(st);
  m += '\'';
  return usecase_parse_error(st, m);
}

CompileError usecase_alternatives_error(const UsecaseParserState& st, const std::vector<std::string>& alts) {
  return usecase_token_sequences_error(st, alts);
}

CompileError expected_one_of_error(const UsecaseParserState& st, const std::vector<std::uint16_t>& kinds,
                                   UsecaseTokenName token_name) {
  std::vector<std::string> alts;
  alts.reserve(kinds.size());
  for (auto k : kinds) alts.emplace_back(token_name(k));
  return usecase_token_sequences_error(st, alts);
}

CompileError expecting_token_of_type_error(const UsecaseParserState& st, std::string_view expected) {
  std::string m = "Expecting token of type --> ";
  m += expected;
  m += " <-- but found --> '";
  m += current_token_text(st);
  m += "' <--";
  return usecase_parse_error(st, m);
}

}  // namespace orvane::error
