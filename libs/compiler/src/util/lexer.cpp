/*
 * Cuts a source text into tokens by trying a table of rules, in order, at the current byte offset,
 * and supplies the matchers and ready-made rows that such tables share. tokenize_with_rules owns
 * the loop and one LexState per run, and asks match_rule_at about one row at a time. A matcher
 * answers with the offset just past its match, or nothing, and that offset becomes the next start.
 * The row builders at the end pair a matcher with the bytes it can start on, which lets the loop
 * pass over rows without calling them.
 */
#include "util/lexer.h"

#include <algorithm>

#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::util {
namespace {

std::size_t skip_blanks(std::string_view s, std::size_t p) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  return p;
}

// is_char_boundary accepts offsets past the end, so the size test has to reject them here;
// match_rule_at relies on it, as substr throws for a start beyond the text.
bool on_boundary(std::string_view s, std::size_t p) { return p <= s.size() && is_char_boundary(s, p); }

// Saturates, so an offset too large for 32 bits becomes UINT32_MAX and does not wrap to a small
// one.
std::uint32_t cap32(std::size_t v) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, UINT32_MAX));
}

}  // namespace

std::optional<std::size_t> match_whitespace(std::string_view s, std::size_t p, MatchState*) {
  const std::size_t e = skip_blanks(s, p);
  if (e == p) return std::nullopt;
  return e;
}

// Accepts "\n" and "\r\n". A lone "\r" gives no match.
std::optional<std::size_t> match_newline(std::string_view s, std::size_t p, MatchState*) {
  std::size_t q = p;
  if (q < s.size() && s[q] == '\r') ++q;
  if (q < s.size() && s[q] == '\n') return q + 1;
  return std::nullopt;
}

std::optional<std::size_t> match_single_line_comment(std::string_view s, std::size_t p, MatchState*) {
  const std::size_t q = skip_blanks(s, p);
  if (s.substr(q, 2) != "%%") return std::nullopt;
  // The line break stays outside the token, so a newline row can still match it. Text that opens
  // with "%%{" matches here too, so a directive row has to stand before the comment row.
  const std::size_t e = s.find_first_of("\r\n", q + 2);
  return e == std::string_view::npos ? s.size() : e;
}

bool starts_directive(std::string_view s, std::size_t p) { return s.substr(skip_blanks(s, p), 3) == "%%{"; }

// Tells whether a closing delimiter that ends at p is complete, and where its token ends. A line
// break right after it is taken in, other white space is left: "\r\n" gives p + 2, " x" gives p,
// "x" gives nothing.
std::optional<std::size_t> is_delimiter_line_end(std::string_view s, std::size_t p) {
  if (p >= s.size()) return p;
  std::size_t q = p;
  if (s[q] == '\r') ++q;
  if (q < s.size() && s[q] == '\n') return q + 1;
  if (is_js_whitespace(decode_utf8(s, p).cp)) return p;
  return std::nullopt;
}

std::optional<std::size_t> match_directive(std::string_view s, std::size_t p, MatchState*) {
  const std::size_t q = skip_blanks(s, p);
  if (s.substr(q, 3) != "%%{") return std::nullopt;
  // A closer with other text directly behind it is passed over: in "%%{a}%%b}%%" the first one
  // fails on "b" and the second ends the token.
  for (std::size_t c = s.find("}%%", q + 3); c != std::string_view::npos; c = s.find("}%%", c + 1))
    if (auto e = is_delimiter_line_end(s, c + 3)) return *e;
  return std::nullopt;
}

bool starts_yaml_delimiter_line(std::string_view s, std::size_t p) {
  if (s.substr(p, 3) != "---") return false;
  std::size_t q = skip_blanks(s, p + 3);
  if (q < s.size() && s[q] == '\r') ++q;
  // The opening line must end in a line feed; end of text is not enough, unlike for the closing
  // line.
  return q < s.size() && s[q] == '\n';
}

std::optional<std::size_t> match_yaml_block(std::string_view s, std::size_t p, MatchState*) {
  if (!starts_yaml_delimiter_line(s, p)) return std::nullopt;
  // The find succeeds, because starts_yaml_delimiter_line has just seen the line feed.
  std::size_t line = s.find('\n', p) + 1;
  while (line <= s.size() && line != 0) {
    // Only a "---" in the first column closes the block. An indented one is content, and so is
    // "----", since a dash is no delimiter end.
    if (s.substr(line, 3) == "---")
      if (auto e = is_delimiter_line_end(s, line + 3)) return *e;
    const std::size_t nl = s.find('\n', line);
    if (nl == std::string_view::npos) break;
    line = nl + 1;
  }
  return std::nullopt;
}

std::size_t line_end_before_comment(std::string_view s, std::size_t q) {
  std::size_t e = s.find_first_of("\r\n", q);
  if (e == std::string_view::npos) e = s.size();
  // The text is cut at e but searched from its start, so c remains an offset into s. In "title a
  // %% b" with q = 6 the result is 8, and the blank before the comment stays in the token.
  const std::size_t c = s.substr(0, e).find("%%", q);
  return c == std::string_view::npos ? e : c;
}

std::optional<std::size_t> match_title(std::string_view s, std::size_t p, MatchState*) {
  const std::size_t q = skip_blanks(s, p);
  if (s.substr(q, 5) != "title") return std::nullopt;
  const std::size_t after = q + 5;
  if (after < s.size() && (s[after] == ' ' || s[after] == '\t')) return line_end_before_comment(s, after + 1);
  // Without a blank after it the word matches alone, whatever follows: "titles" gives a five-byte
  // token, for which parse_title_statement returns an empty title.
  return after;
}

std::optional<std::size_t> match_acc_title(std::string_view s, std::size_t p, MatchState*) {
  std::size_t q = skip_blanks(s, p);
  if (s.substr(q, 8) != "accTitle") return std::nullopt;
  q = skip_blanks(s, q + 8);
  if (q >= s.size() || s[q] != ':') return std::nullopt;
  return line_end_before_comment(s, q + 1);
}

std::optional<AccDescrStart> scan_acc_descr_start(std::string_view s, std::size_t p) {
  std::size_t q = skip_blanks(s, p);
  if (s.substr(q, 8) != "accDescr") return std::nullopt;
  q += 8;
  const std::size_t b = skip_blanks(s, q);
  if (b < s.size() && s[b] == ':') return AccDescrStart{false, line_end_before_comment(s, b + 1)};
  // The colon may follow tabs and spaces only, while the brace may also stand on a later line.
  // parse_acc_descr makes the same choice, so change both together.
  const std::size_t w = skip_js_whitespace(s, q);
  if (w < s.size() && s[w] == '{') return AccDescrStart{true, w + 1};
  return std::nullopt;
}

std::optional<std::size_t> match_acc_descr(std::string_view s, std::size_t p, MatchState*) {
  auto start = scan_acc_descr_start(s, p);
  if (!start) return std::nullopt;
  if (!start->block) return start->pos;
  // The first "}" ends the block; there is no nesting and no escape. If it is absent the whole
  // rule fails.
  const std::size_t close = s.find('}', start->pos);
  if (close == std::string_view::npos) return std::nullopt;
  return close + 1;
}

std::optional<std::size_t> match_string(std::string_view s, std::size_t p, MatchState*) {
  if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return std::nullopt;
  const char quote = s[p];
  for (std::size_t i = p + 1; i < s.size();) {
    const char c = s[i];
    if (c == quote) return i + 1;
    if (c == '\\') {
      if (i + 1 >= s.size()) return std::nullopt;
      const char n = s[i + 1];
      // U+2028 and U+2029 take three bytes in UTF-8, hence the three-byte compares. An escaped
      // line terminator ends the attempt, while a bare line break is ordinary content.
      if (n == '\n' || n == '\r' || s.substr(i + 1, 3) == "\u2028" || s.substr(i + 1, 3) == "\u2029")
        return std::nullopt;
      // Steps over the backslash and the whole escaped character, so an escaped quote cannot close
      // the string: in "a\"b" the index goes from 2 to 4 and the match ends at 6.
      i += 1 + decode_utf8(s, i + 1).len;
      continue;
    }
    // Single-byte steps suffice, as quotes and backslashes never occur inside a multi-byte UTF-8
    // sequence.
    ++i;
  }
  return std::nullopt;
}

std::optional<std::size_t> match_rule_at(std::string_view source, std::size_t pos,
                                         const std::vector<TokenRule>& rules, std::size_t row,
                                         LexState& state) {
  if (state.disabled[row]) return std::nullopt;
  const TokenRule& r = rules[row];
  switch (r.kind) {
    case TokenRule::Kind::keyword: {
      if (!on_boundary(source, pos) || source.substr(pos, r.text.size()) != r.text) return std::nullopt;
      const std::size_t e = pos + r.text.size();
      // A keyword counts only before the end of the text, a comment or white space; a literal row
      // has no such condition.
      if (e >= source.size() || source.substr(e, 2) == "%%" || is_js_whitespace(decode_utf8(source, e).cp))
        return e;
      return std::nullopt;
    }
    case TokenRule::Kind::literal:
      if (!on_boundary(source, pos) || source.substr(pos, r.text.size()) != r.text) return std::nullopt;
      return pos + r.text.size();
    case TokenRule::Kind::matcher: {
      auto m = r.matcher(source, pos, nullptr);
      // The matcher has failed although its opening is present. For the directive and YAML rows
      // this means that no closer follows up to the end of the text, so later openings would fail
      // too; switching the row off saves scanning the rest again each time.
      if (!m && r.disable_when && r.disable_when(source, pos)) state.disabled[row] = true;
      return m;
    }
    case TokenRule::Kind::stateful:
      // The row's own state is handed over and keeps its changes for later calls in the same run.
      return r.matcher(source, pos, &state.states[row]);
  }
  return std::nullopt;
}

std::expected<std::vector<Token>, CompileError> tokenize_with_rules(std::string_view source,
                                                                    const std::vector<TokenRule>& rules,
                                                                    std::string_view kind) {
  LexState state{std::vector<bool>(rules.size(), false), std::vector<MatchState>(rules.size(), MatchState{})};
  std::vector<Token> tokens;
  std::size_t p = 0;
  while (p < source.size()) {
    const auto b = static_cast<unsigned char>(source[p]);
    const bool ascii = b < 0x80;
    std::optional<std::size_t> taken_row;
    std::size_t end = 0;
    for (std::size_t row = 0; row < rules.size(); ++row) {
      const TokenRule& r = rules[row];
      // The byte filter applies to ASCII only; at a non-ASCII byte every row is tried. A matcher
      // row must therefore list each ASCII byte it can start on, or it is silently passed over.
      if (ascii) {
        if (r.kind == TokenRule::Kind::keyword || r.kind == TokenRule::Kind::literal) {
          if (r.text.empty() || static_cast<unsigned char>(r.text[0]) != b) continue;
        } else if (r.first_bytes && r.first_bytes->find(static_cast<char>(b)) == std::string_view::npos) {
          continue;
        }
      }
      auto m = match_rule_at(source, p, rules, row, state);
      // An empty match does not count, since p would not advance and the loop would not end.
      if (m && *m > p) {
        taken_row = row;
        end = *m;
        break;
      }
    }
    if (!taken_row) return std::unexpected(error::parse_error_at_line(kind, source, p, "", true));
    // The first alternative that is strictly longer wins, not the longest one, and its own
    // alternatives are not followed. Numbers outside the table are ignored.
    for (std::uint16_t alt : rules[*taken_row].longer_alternatives) {
      if (alt >= rules.size()) continue;
      auto m = match_rule_at(source, p, rules, alt, state);
      if (m && *m > end) {
        taken_row = alt;
        end = *m;
        break;
      }
    }
    // The row finally chosen decides about skipping, so a longer alternative brings its own flag.
    if (!rules[*taken_row].skip)
      tokens.push_back(
          Token{cap32(p), cap32(end), static_cast<std::uint16_t>(std::min<std::size_t>(*taken_row, 0xFFFF))});
    p = end;
  }
  // The list closes with an empty token at the end of the source, so even empty input yields one
  // token.
  tokens.push_back(Token{cap32(source.size()), cap32(source.size()), kEndRule});
  return tokens;
}

namespace {
TokenRule matcher_row(std::string_view name, Matcher m, std::string_view first, bool skip,
                      DisableTest disable = nullptr) {
  TokenRule r;
  r.kind = TokenRule::Kind::matcher;
  r.matcher = m;
  r.name = name;
  r.first_bytes = first;
  r.skip = skip;
  r.disable_when = disable;
  return r;
}
}  // namespace

// Tab and space are among the first bytes because the matcher steps over leading blanks itself.
TokenRule acc_descr_rule() { return matcher_row("ACC_DESCR", match_acc_descr, "\t a", false); }
TokenRule acc_title_rule() { return matcher_row("ACC_TITLE", match_acc_title, "\t a", false); }
TokenRule title_rule() { return matcher_row("TITLE", match_title, "\t t", false); }
TokenRule string_rule() { return matcher_row("STRING", match_string, "\"'", false); }
TokenRule newline_rule() { return matcher_row("NEWLINE", match_newline, "\r\n", false); }
TokenRule whitespace_rule() { return matcher_row("WHITESPACE", match_whitespace, "\t ", true); }
TokenRule yaml_rule() { return matcher_row("YAML", match_yaml_block, "-", true, starts_yaml_delimiter_line); }
TokenRule directive_rule() {
  return matcher_row("DIRECTIVE", match_directive, "\t %", true, starts_directive);
}
TokenRule comment_rule() {
  return matcher_row("SINGLE_LINE_COMMENT", match_single_line_comment, "\t %", true);
}

}  // namespace orvane::util
