/*
 * Provides the lexing steps from which the journey and timeline token lists are built. The
 * lex_token_list template skips trivia, then takes a line-feed run or hands over to the caller's
 * rule, and finishes the list with its end tokens. Positions are byte offsets into the source, and
 * token texts are views into it, so the source must outlive the list. Matchers report failure
 * through their return value: the unchanged position or 0.
 */
#include "util/journey_lexer.h"

#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::util {
namespace {

// Stops on the line feed without consuming it, so the caller can still see it as a token.
std::size_t to_line_feed(std::string_view s, std::size_t end, std::size_t p) {
  const std::size_t nl = s.substr(0, end).find('\n', p);
  return nl == std::string_view::npos ? end : nl;
}

std::size_t skip_ws_to(std::string_view s, std::size_t end, std::size_t p) {
  while (p < end) {
    const Decoded d = decode_utf8(s.substr(0, end), p);
    if (!is_js_whitespace(d.cp)) break;
    p += d.len;
  }
  return p;
}

}  // namespace

// The order of the tests matters: '}' is returned before the "%%" lookahead can swallow it, and a
// line feed is returned before the white-space test. "%{" is not a comment and ends the skipping.
std::size_t skip_lexer_trivia(std::string_view s, std::size_t end, std::size_t p) {
  const std::string_view src = s.substr(0, end);
  while (true) {
    if (p >= end) return end;
    const Decoded d = decode_utf8(src, p);
    const std::size_t q = p + d.len;
    if (d.cp == '%' && (q >= end || src[q] != '{')) {
      p = to_line_feed(src, end, p);
      if (p >= end) return end;
      continue;
    }
    if (d.cp == '}') return p;
    // A "%%" comment also takes the one character before it: in "a%% note\nb" the "a" is dropped
    // and the result is 8, the line feed. Characters above U+FFFF are not dropped this way.
    if (d.cp < 0x10000 && src.substr(q, 2) == "%%") {
      // From the character on: a line feed before "%%" must not stop here.
      p = to_line_feed(src, end, q);
      if (p >= end) return end;
      continue;
    }
    if (d.cp == '\n') return p;
    if (is_js_whitespace(d.cp)) {
      // Takes line feeds too, so a run that begins with a space yields no newline token; only a
      // line feed met first does.
      p = skip_ws_to(src, end, p);
      continue;
    }
    if (d.cp == '#') {
      p = to_line_feed(src, end, p);
      if (p >= end) return end;
      continue;
    }
    return p;
  }
}

// Returns pos, with no token pushed, when no statement matches. From base on, the kinds are title
// keyword, title value, description keyword, description value and braced description text.
std::size_t lex_acc_statement(std::string_view s, std::size_t end, std::size_t pos, TokenList& tokens,
                              std::uint16_t base) {
  const std::string_view src = s.substr(0, end);
  if (end < pos + 8) return pos;
  std::string folded(src.substr(pos, 8));
  // Setting this bit lowers ASCII letters, and no other byte can turn into a letter by it, so the
  // comparisons below have no false matches.
  for (char& c : folded) c = static_cast<char>(c | 0x20);
  const bool descr = folded == "accdescr";
  if (!descr && folded != "acctitle") return pos;
  std::size_t p = skip_ws_to(src, end, pos + 8);
  if (p >= end) return pos;
  if (src[p] == ':') {
    // White space here includes line feeds, so a value may begin on a following line.
    const std::size_t v = skip_ws_to(src, end, p + 1);
    const std::size_t e = to_line_feed(src, end, v);
    tokens.push(pos, src.substr(pos, v - pos), static_cast<std::uint16_t>(descr ? base + 2 : base));
    tokens.push(v, src.substr(v, e - v), static_cast<std::uint16_t>(descr ? base + 3 : base + 1));
    return e;
  }
  if (descr && src[p] == '{') {
    const std::size_t v = skip_ws_to(src, end, p + 1);
    const std::size_t close = src.find('}', v);
    if (close == std::string_view::npos) {
      tokens.push(v, src.substr(v, end - v), static_cast<std::uint16_t>(base + 4));
      // An unclosed brace adds an empty token at the end, which makes finish_token_list leave out
      // EOF.
      tokens.push(end, src.substr(end, 0), static_cast<std::uint16_t>(base + 4));
      return end;
    }
    if (close > v) tokens.push(v, src.substr(v, close - v), static_cast<std::uint16_t>(base + 4));
    return close + 1;
  }
  return pos;
}

bool keyword_at(std::string_view s, std::size_t p, std::string_view kw) {
  return p + kw.size() <= s.size() && equals_ignore_ascii_case(s.substr(p, kw.size()), kw);
}

std::size_t whitespace_len(std::string_view s, std::size_t p) {
  if (p >= s.size()) return 0;
  const Decoded d = decode_utf8(s, p);
  return is_js_whitespace(d.cp) ? d.len : 0;
}

std::size_t find_any(std::string_view s, std::size_t from, std::string_view set) {
  const std::size_t p = s.find_first_of(set, from);
  return p == std::string_view::npos ? s.size() : p;
}

std::size_t keyword_line(std::string_view s, std::size_t p, std::string_view kw, std::string_view stop) {
  if (!keyword_at(s, p, kw)) return 0;
  const std::size_t ws = whitespace_len(s, p + kw.size());
  if (ws == 0) return 0;
  const std::size_t body = p + kw.size() + ws;
  // The white space may itself be a line feed, and then the body starts on the next line. For
  // "section A\n" with stop "\n", body is 8 and the result is 9.
  if (body >= s.size() || stop.find(s[body]) != std::string_view::npos) return 0;
  return find_any(s, body, stop);
}

std::string after_keyword(std::string_view token, std::size_t keyword_len) {
  if (token.size() <= keyword_len) return {};
  // The separator is measured by decoding, so a multi-byte space is removed whole.
  const std::size_t skip = decode_utf8(token, keyword_len).len;
  return std::string(token.substr(keyword_len + skip));
}

std::size_t lex_newline_run(std::string_view s, std::size_t p, TokenList& tokens) {
  std::size_t q = p;
  while (q < s.size() && s[q] == '\n') ++q;
  if (q > p) tokens.push(p, s.substr(p, q - p), kListNewline);
  return q;
}

void finish_token_list(std::string_view s, TokenList& tokens) {
  const std::size_t end = s.size();
  if (tokens.starts.empty() || tokens.starts.back() != end) tokens.push(end, s.substr(end), kListEof);
  tokens.push(end, s.substr(end), kListEnd);
}

CompileError token_list_error(std::string_view kind, std::string_view source, const TokenList& tokens,
                              std::size_t i, std::string_view expected,
                              std::string_view (*name)(std::uint16_t)) {
  // An index past the list is reported as $end at the end of the source, and name is not called
  // for that kind.
  const bool past = i >= tokens.kinds.size();
  const std::uint16_t k = past ? kListEnd : tokens.kinds[i];
  std::string msg = "Expecting ";
  msg += expected;
  msg += ", got '";
  msg += k == kListEnd ? std::string_view("1") : name(k);
  msg += "'";
  return error::parse_error_at_line(kind, source, past ? source.size() : tokens.starts[i], msg, false);
}

}  // namespace orvane::util
