/*
 * Reads a token list through a cursor and turns the text of title, accessibility and string tokens
 * into their values. expect_token is the step the number readers build on: it moves the cursor on
 * a match and otherwise returns an error placed at the current token. The parse functions get the
 * whole token text, find the keyword in it again and clean what follows. One-line values go
 * through tidy_line and block descriptions through normalize_block, and both rely on
 * collapse_runs.
 */
#include "util/token_stream.h"

#include <cmath>
#include <limits>

#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::util {
namespace {

bool is_line_terminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }
bool is_cr_or_lf(char32_t c) { return c == '\n' || c == '\r'; }

std::string_view to_line_end(std::string_view s) {
  const std::size_t e = s.find_first_of("\r\n");
  return e == std::string_view::npos ? s : s.substr(0, e);
}

// Cuts at the line end before trimming, so later lines never reach the value: "  a \t b \nc" gives
// "a b".
std::string tidy_line(std::string_view s) {
  return collapse_runs(js_trim(to_line_end(s)), is_tab_or_space, U' ');
}

std::size_t skip_tabs_spaces(std::string_view s, std::size_t p) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  return p;
}

// Example: " a \n\n  b " becomes "a \nb " in step 1, which removes the empty line with its
// terminator, and "a\nb" in step 2, which removes the blanks before the line break and at the end.
std::string normalize_block(std::string_view block) {
  // 1. Drop leading white space of every line and lines of white space only.
  std::string a;
  std::size_t i = 0;
  while (i < block.size()) {
    std::size_t line_end = i;
    std::size_t term_len = 0;
    while (line_end < block.size()) {
      const Decoded d = decode_utf8(block, line_end);
      if (is_line_terminator(d.cp)) {
        term_len = d.len;
        break;
      }
      line_end += d.len;
    }
    const std::string_view line = block.substr(i, line_end - i);
    const std::string_view content = js_trim_start(line);
    if (!content.empty()) {
      a.append(content);
      a.append(block.substr(line_end, term_len));
    }
    i = line_end + term_len;
    if (term_len == 0) break;
  }
  // 2. White space runs: dropped at the end; cut to the part from their last
  // line terminator when one stands after the run's first character.
  std::string b;
  for (std::size_t p = 0; p < a.size();) {
    const Decoded d = decode_utf8(a, p);
    if (!is_js_whitespace(d.cp)) {
      b.append(a, p, d.len);
      p += d.len;
      continue;
    }
    std::size_t q = p;
    std::size_t last_term = std::string::npos;
    bool first = true;
    while (q < a.size()) {
      const Decoded e = decode_utf8(a, q);
      if (!is_js_whitespace(e.cp)) break;
      // The run's first character is left out on purpose: a run that only starts with a terminator
      // is copied whole by the branch below.
      if (!first && is_line_terminator(e.cp)) last_term = q;
      first = false;
      q += e.len;
    }
    // The run reaches the end of the text, so it is dropped by leaving the loop before the append.
    if (q >= a.size()) break;
    if (last_term != std::string::npos)
      b.append(a, last_term, q - last_term);
    else
      b.append(a, p, q - p);
    p = q;
  }
  std::string c = collapse_runs(b, is_tab_or_space, U' ');
  return collapse_runs(c, is_cr_or_lf, U'\n');
}

}  // namespace

CompileError expected_but_found_error(const TokenStream& st, std::string_view phrase) {
  std::string m = "Expecting ";
  m += phrase;
  m += " but found ";
  // Both a cursor past the list and the closing kEndRule token read as "end of input"; without a
  // token the error is placed at the end of the source.
  const Token* t = st.current();
  if (t && t->rule != kEndRule) {
    m += '`';
    m += st.text(*t);
    m += '`';
  } else {
    m += "end of input";
  }
  m += '.';
  const std::size_t offset = t ? t->start : st.source.size();
  return error::parse_error_at_line(st.kind, st.source, offset, m, false);
}

// On failure the cursor stays put, so a caller can still try another row. The returned view points
// into the source.
std::expected<std::string_view, CompileError> expect_token(TokenStream& st, std::uint16_t row) {
  const Token* t = st.current();
  if (t && t->rule == row) {
    ++st.cursor;
    return st.text(*t);
  }
  std::string phrase = "token of type '";
  // Without a table, or with a row outside it, the type name in the message stays empty.
  if (st.rules && row < st.rules->size()) phrase += (*st.rules)[row].name;
  phrase += '\'';
  return std::unexpected(expected_but_found_error(st, phrase));
}

std::expected<double, CompileError> expect_wardley_number(TokenStream& st, std::uint16_t number_row) {
  auto t = expect_token(st, number_row);
  if (!t) return std::unexpected(std::move(t.error()));
  auto v = parse_js_number(*t);
  // The token is consumed even if its text cannot be read, so callers have to expect NaN as a
  // successful result.
  return v ? *v : std::numeric_limits<double>::quiet_NaN();
}

std::expected<double, CompileError> expect_wardley_number_or_int(TokenStream& st, std::uint16_t number_row,
                                                                 std::uint16_t int_row) {
  // Looks at the token before consuming it. If neither row fits, the error therefore names the
  // type of int_row.
  if (const Token* t = st.current(); t && t->rule == number_row) return expect_wardley_number(st, number_row);
  auto t = expect_token(st, int_row);
  if (!t) return std::unexpected(std::move(t.error()));
  auto v = parse_js_number(*t);
  return v ? *v : std::numeric_limits<double>::quiet_NaN();
}

// Replaces each run of two or more matching characters by one replacement and keeps a single one
// as it is: with tabs and spaces tested, "a\t b" becomes "a b" but "a\tb" keeps its tab.
std::string collapse_runs(std::string_view text, bool (*test)(char32_t), char32_t replacement) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t p = 0; p < text.size();) {
    const Decoded d = decode_utf8(text, p);
    if (!test(d.cp)) {
      out.append(text, p, d.len);
      p += d.len;
      continue;
    }
    std::size_t q = p;
    // Counts characters, not bytes, so a single multi-byte match is not taken for a run.
    std::size_t count = 0;
    while (q < text.size()) {
      const Decoded e = decode_utf8(text, q);
      if (!test(e.cp)) break;
      q += e.len;
      ++count;
    }
    if (count >= 2)
      append_utf8(out, replacement);
    else
      out.append(text, p, q - p);
    p = q;
  }
  return out;
}

std::string parse_title_statement(std::string_view token) {
  const std::size_t k = token.find("title");
  if (k == std::string_view::npos) return {};
  const std::size_t after = k + 5;
  // The keyword needs a blank behind it, otherwise the title is empty.
  if (after >= token.size() || (token[after] != ' ' && token[after] != '\t')) return {};
  return tidy_line(token.substr(after));
}

std::string parse_acc_title(std::string_view token) {
  // An occurrence without a colon is passed over and the search goes on one byte later.
  for (std::size_t k = token.find("accTitle"); k != std::string_view::npos;
       k = token.find("accTitle", k + 1)) {
    const std::size_t p = skip_tabs_spaces(token, k + 8);
    if (p < token.size() && token[p] == ':') return tidy_line(token.substr(p + 1));
  }
  return {};
}

std::string parse_acc_descr(std::string_view token) {
  for (std::size_t k = token.find("accDescr"); k != std::string_view::npos;
       k = token.find("accDescr", k + 1)) {
    const std::size_t p = skip_tabs_spaces(token, k + 8);
    if (p < token.size() && token[p] == ':') return tidy_line(token.substr(p + 1));
    const std::size_t w = skip_js_whitespace(token, k + 8);
    if (w < token.size() && token[w] == '{') {
      const std::size_t close = token.find('}', w + 1);
      if (close == std::string_view::npos) continue;
      // The length leaves out both braces: for "{ab}" w is 0 and close is 3, which gives two bytes
      // from offset 1.
      return normalize_block(token.substr(w + 1, close - w - 1));
    }
  }
  return {};
}

// Drops the first and last character without checking that they are quotes, so the caller must
// pass a complete string token. A token of one character gives an empty string.
std::string unquote_string_literal(std::string_view token) {
  if (token.empty()) return {};
  const std::size_t first = decode_utf8(token, 0).len;
  if (first >= token.size()) return {};
  const std::size_t last = decode_utf8_before(token, token.size()).len;
  if (first + last > token.size()) return {};
  const std::string_view inner = token.substr(first, token.size() - first - last);
  if (token.find('\\') == std::string_view::npos) return std::string(inner);
  std::string out;
  for (std::size_t i = 0; i < inner.size();) {
    // Ordinary bytes are copied one by one, and so is a backslash at the very end, which has
    // nothing to escape.
    if (inner[i] != '\\' || i + 1 >= inner.size()) {
      out.push_back(inner[i++]);
      continue;
    }
    const char e = inner[i + 1];
    switch (e) {
      case '0':
        out.push_back('\0');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'v':
        out.push_back('\v');
        break;
      default: {
        const std::size_t len = decode_utf8(inner, i + 1).len;
        out.append(inner, i + 1, len);
        i += 1 + len;
        continue;
      }
    }
    i += 2;
  }
  return out;
}

}  // namespace orvane::util
