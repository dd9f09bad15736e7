/*
 * Supplies the token rules for four railroad grammar notations and decodes quoted strings.
 * railroad_rules picks one of four tables, each built once from literals, shared utility rules and
 * the matchers defined here. A matcher looks at the text from position p and returns the position
 * after its match, or nullopt. Rules refer to one another by row number within their own table, so
 * the order of rows is part of the data.
 */
#include "diagrams/railroad/railroad.h"
#include "util/unicode.h"

namespace orvane::diagrams::railroad {
namespace {

using util::MatchState;
using util::TokenRule;
using Match = std::optional<std::size_t>;

// Also refuses a position inside a multi-byte UTF-8 character.
bool at_char_start(std::string_view s, std::size_t p) { return p < s.size() && util::is_char_boundary(s, p); }

std::size_t skip_blanks(std::string_view s, std::size_t p) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  return p;
}

// The end of a line-long token: the first CR, LF or "%%", or the end.
std::size_t line_end(std::string_view s, std::size_t p) {
  for (std::size_t q = p; q < s.size(); ++q) {
    if (s[q] == '\r' || s[q] == '\n') return q;
    // A single percent sign stays in the text: "50% done %% note" ends before the "%%".
    if (s[q] == '%' && q + 1 < s.size() && s[q + 1] == '%') return q;
  }
  return s.size();
}

// Hyphens are part of a name, even at its end, so "a-b" is one name and not a subtraction.
Match match_grammar_name(std::string_view s, std::size_t p, MatchState*) {
  if (p >= s.size()) return std::nullopt;
  const auto c = static_cast<unsigned char>(s[p]);
  if (!util::is_ascii_alpha(c) && c != '_') return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size()) {
    const auto d = static_cast<unsigned char>(s[q]);
    if (!util::is_ascii_alnum(d) && d != '-' && d != '_') break;
    ++q;
  }
  return q;
}

Match match_grammar_blank(std::string_view s, std::size_t p, MatchState*) {
  std::size_t q = p;
  while (q < s.size() && (s[q] == '\t' || s[q] == '\n' || s[q] == '\r' || s[q] == ' ')) ++q;
  if (q == p) return std::nullopt;
  return q;
}

// Takes the rest of the line only if a blank follows the word. Otherwise just the five bytes of
// "title" match, whatever comes next.
Match match_title_line(std::string_view s, std::size_t p, MatchState*) {
  if (!at_char_start(s, p) || s.substr(p, 5) != "title") return std::nullopt;
  const std::size_t a = p + 5;
  if (a < s.size() && (s[a] == ' ' || s[a] == '\t')) return line_end(s, a);
  return a;
}

// The colon is required, with blanks allowed before it; the bare word does not match.
Match match_acc_title_line(std::string_view s, std::size_t p, MatchState*) {
  if (!at_char_start(s, p) || s.substr(p, 8) != "accTitle" || p + 8 >= s.size()) return std::nullopt;
  const std::size_t q = skip_blanks(s, p + 8);
  if (q >= s.size() || s[q] != ':') return std::nullopt;
  return line_end(s, q + 1);
}

// State: [0] set when a brace was found unclosed, [1] the position then.
Match match_acc_descr_stateful(std::string_view s, std::size_t p, MatchState* state) {
  if (!at_char_start(s, p) || s.substr(p, 8) != "accDescr") return std::nullopt;
  std::size_t q = skip_blanks(s, p + 8);
  if (q < s.size() && s[q] == ':') return line_end(s, q + 1);
  // Once a search has found no closing brace, none exists further on either, so later positions
  // skip the search instead of scanning to the end again. The colon form is tested first and is
  // not affected. The state holds for one input only.
  if (state && (*state)[0] && p >= (*state)[1]) return std::nullopt;
  q = util::skip_js_whitespace(s, q);
  if (q >= s.size() || s[q] != '{') return std::nullopt;
  const std::size_t close = s.find('}', q + 1);
  if (close == std::string_view::npos) {
    if (state) {
      (*state)[0] = 1;
      (*state)[1] = p;
    }
    return std::nullopt;
  }
  return close + 1;
}

// Unlike match_grammar_name, an underscore is not allowed here.
Match match_abnf_rulename(std::string_view s, std::size_t p, MatchState*) {
  if (p >= s.size() || !util::is_ascii_alpha(static_cast<unsigned char>(s[p]))) return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size() && (util::is_ascii_alnum(static_cast<unsigned char>(s[q])) || s[q] == '-')) ++q;
  return q;
}

// A backslash has no special meaning, so the next quote always ends the string. The string may
// cross line breaks, and an unclosed one does not match.
Match match_abnf_string(std::string_view s, std::size_t p, MatchState*) {
  if (p >= s.size() || s[p] != '"') return std::nullopt;
  const std::size_t close = s.find('"', p + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return close + 1;
}

std::size_t skip_hex(std::string_view s, std::size_t q) {
  while (q < s.size() && util::is_hex_digit(static_cast<unsigned char>(s[q]))) ++q;
  return q;
}

// Matches a percent sign, a base letter and digits, followed by parts joined with "-" or ".":
// "%x41-5A" and "%d13.10" match whole. The digits are scanned as hex whatever the base.
Match match_abnf_numval(std::string_view s, std::size_t p, MatchState*) {
  if (p + 2 >= s.size() || s[p] != '%') return std::nullopt;
  // Setting this bit lowers an ASCII letter, so "%X41" works as well as "%x41".
  const char base = static_cast<char>(s[p + 1] | 0x20);
  if (base != 'b' && base != 'd' && base != 'x') return std::nullopt;
  std::size_t q = skip_hex(s, p + 2);
  if (q == p + 2) return std::nullopt;
  // A separator is taken only if a digit follows it, so "%x41-" stops before the hyphen.
  while (q + 1 < s.size() && (s[q] == '-' || s[q] == '.') &&
         util::is_hex_digit(static_cast<unsigned char>(s[q + 1])))
    q = skip_hex(s, q + 1);
  return q;
}

std::size_t skip_digits(std::string_view s, std::size_t q) {
  while (q < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[q]))) ++q;
  return q;
}

// Needs the star, with digits optional on both sides: "*", "2*", "*5" and "2*5" match. A plain "2"
// is left to match_abnf_exact_repeat.
Match match_abnf_repeat(std::string_view s, std::size_t p, MatchState*) {
  const std::size_t q = skip_digits(s, p);
  if (q >= s.size() || s[q] != '*') return std::nullopt;
  return skip_digits(s, q + 1);
}

Match match_abnf_exact_repeat(std::string_view s, std::size_t p, MatchState*) {
  const std::size_t q = skip_digits(s, p);
  if (q == p) return std::nullopt;
  return q;
}

// Stops before the line break, which is left for the whitespace rule.
Match line_comment(std::string_view s, std::size_t p, char opener) {
  if (p >= s.size() || s[p] != opener) return std::nullopt;
  const std::size_t e = s.find_first_of("\r\n", p);
  return e == std::string_view::npos ? s.size() : e;
}
Match match_hash_comment(std::string_view s, std::size_t p, MatchState*) { return line_comment(s, p, '#'); }
Match match_abnf_comment(std::string_view s, std::size_t p, MatchState*) { return line_comment(s, p, ';'); }

Match delimited(std::string_view s, std::size_t p, std::string_view open, std::string_view close) {
  if (s.substr(p, 2) != open) return std::nullopt;
  const std::size_t e = s.find(close, p + 2);
  if (e == std::string_view::npos) return std::nullopt;
  return e + 2;
}
Match match_block_comment(std::string_view s, std::size_t p, MatchState*) {
  return delimited(s, p, "/*", "*/");
}
Match match_iso_comment(std::string_view s, std::size_t p, MatchState*) {
  return delimited(s, p, "(*", "*)");
}
// Used as the disable_when test of the block comment rows. It is true at any opener, closed or
// not.
bool starts_block_comment(std::string_view s, std::size_t p) { return s.substr(p, 2) == "/*"; }
bool starts_iso_comment(std::string_view s, std::size_t p) { return s.substr(p, 2) == "(*"; }

// Tells a special sequence such as "? any letter ?" from "?" as an operator. There must be
// something other than whitespace between the marks, and a ";" before the second mark rules it
// out, so in "a?;" the mark stays an operator.
Match match_special_sequence(std::string_view s, std::size_t p, MatchState*) {
  if (p >= s.size() || s[p] != '?') return std::nullopt;
  bool content = false;
  for (std::size_t q = p + 1; q < s.size();) {
    if (s[q] == ';') return std::nullopt;
    if (s[q] == '?') return content ? Match(q + 1) : std::nullopt;
    // Decodes whole characters because some JavaScript whitespace, such as the no-break space,
    // takes several bytes in UTF-8.
    const util::Decoded d = util::decode_utf8(s, q);
    if (!util::is_js_whitespace(d.cp)) content = true;
    q += d.len;
  }
  return std::nullopt;
}

// Must list exactly the bytes that match_grammar_name accepts first; kBlankBytes does the same for
// match_grammar_blank.
constexpr std::string_view kNameStart = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
constexpr std::string_view kBlankBytes = "\t \r\n";

// longer holds row numbers in the table this rule goes into, naming rows that can match more text
// from the same start.
TokenRule literal(std::string_view text, std::vector<std::uint16_t> longer = {}) {
  TokenRule r;
  r.kind = TokenRule::Kind::literal;
  r.text = text;
  r.name = text;
  r.longer_alternatives = std::move(longer);
  return r;
}

// name_row is the table's name rule, since a keyword can also be the beginning of a name.
TokenRule keyword(std::string_view text, std::uint16_t name_row) {
  TokenRule r = literal(text, {name_row});
  r.kind = TokenRule::Kind::keyword;
  return r;
}

TokenRule matcher(std::string_view name, util::Matcher m, std::string_view first, bool skip = false,
                  util::DisableTest give_up = nullptr) {
  TokenRule r;
  r.kind = TokenRule::Kind::matcher;
  r.name = name;
  r.matcher = m;
  r.first_bytes = first;
  r.skip = skip;
  r.disable_when = give_up;
  return r;
}

// Renames a utility rule for one table and leaves its matching as it is.
TokenRule shared(TokenRule r, std::string_view name) {
  r.name = name;
  return r;
}

// The title and accessibility rows every table has, in its order.
void statement_rows(std::vector<TokenRule>& rows) {
  rows.push_back(matcher("TITLE", match_title_line, "t"));
  rows.push_back(matcher("ACC_TITLE", match_acc_title_line, "a"));
  TokenRule descr = matcher("ACC_DESCR", match_acc_descr_stateful, "a");
  // This is the one matcher here that uses its MatchState, so it needs the stateful kind.
  descr.kind = TokenRule::Kind::stateful;
  rows.push_back(descr);
}

// Row 17 is RR_ID: 14 literal rows, then three from statement_rows. Adding or removing a row
// before it means changing each 17.
std::vector<TokenRule> railroad_table() {
  std::vector<TokenRule> rows{keyword("railroad-beta", 17),
                              literal("nonterminal", {17}),
                              literal("zeroOrMore", {17}),
                              literal("oneOrMore", {17}),
                              literal("sequence", {17}),
                              literal("optional", {17}),
                              literal("terminal", {17}),
                              literal("special", {17}),
                              literal("choice", {17}),
                              literal("="),
                              literal(";"),
                              literal("("),
                              literal(","),
                              literal(")")};
  statement_rows(rows);
  rows.push_back(matcher("RR_ID", match_grammar_name, kNameStart));
  rows.push_back(shared(util::string_rule(), "RR_STRING"));
  rows.push_back(matcher("RR_WHITESPACE", match_grammar_blank, kBlankBytes, true));
  rows.push_back(shared(util::yaml_rule(), "RR_YAML"));
  rows.push_back(shared(util::directive_rule(), "RR_DIRECTIVE"));
  rows.push_back(shared(util::comment_rule(), "RR_SINGLE_LINE_COMMENT"));
  rows.push_back(matcher("RR_BLOCK_COMMENT", match_block_comment, "/", true, starts_block_comment));
  return rows;
}

// Row 15 is PEG_ID, after 12 literal rows and the three shared ones.
std::vector<TokenRule> peg_table() {
  std::vector<TokenRule> rows{keyword("railroad-peg-beta", 15),
                              literal("<-"),
                              literal(";"),
                              literal("/"),
                              literal("&"),
                              literal("!"),
                              literal("?"),
                              literal("*"),
                              literal("+"),
                              literal("("),
                              literal(")"),
                              literal(".")};
  statement_rows(rows);
  rows.push_back(matcher("PEG_ID", match_grammar_name, kNameStart));
  rows.push_back(shared(util::string_rule(), "PEG_STRING"));
  rows.push_back(matcher("PEG_WHITESPACE", match_grammar_blank, kBlankBytes, true));
  rows.push_back(shared(util::yaml_rule(), "PEG_YAML"));
  rows.push_back(shared(util::directive_rule(), "PEG_DIRECTIVE"));
  rows.push_back(shared(util::comment_rule(), "PEG_SINGLE_LINE_COMMENT"));
  rows.push_back(matcher("PEG_LINE_COMMENT", match_hash_comment, "#", true));
  return rows;
}

// Row 11 is ABNF_RULENAME. Row 20 is ABNF_COMMENT, listed for ";" because the same byte opens a
// comment.
std::vector<TokenRule> abnf_table() {
  std::vector<TokenRule> rows{keyword("railroad-abnf-beta", 11),
                              literal("="),
                              literal(";", {20}),
                              literal("/"),
                              literal("("),
                              literal(")"),
                              literal("["),
                              literal("]")};
  statement_rows(rows);
  rows.push_back(
      matcher("ABNF_RULENAME", match_abnf_rulename, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  rows.push_back(matcher("ABNF_STRING", match_abnf_string, "\""));
  rows.push_back(matcher("ABNF_NUMVAL", match_abnf_numval, "%"));
  rows.push_back(matcher("ABNF_REPEAT", match_abnf_repeat, "0123456789*"));
  rows.push_back(matcher("ABNF_EXACT_REPEAT", match_abnf_exact_repeat, "0123456789"));
  rows.push_back(matcher("ABNF_WHITESPACE", match_grammar_blank, kBlankBytes, true));
  rows.push_back(shared(util::yaml_rule(), "ABNF_YAML"));
  rows.push_back(shared(util::directive_rule(), "ABNF_DIRECTIVE"));
  rows.push_back(shared(util::comment_rule(), "ABNF_SINGLE_LINE_COMMENT"));
  rows.push_back(matcher("ABNF_COMMENT", match_abnf_comment, ";", true));
  return rows;
}

// Row 19 is EBNF_ID. The symbols with alternatives begin longer tokens: "(" the ISO comment in row
// 27, "?" the special sequence in row 21 and "-" the YAML block in row 23.
std::vector<TokenRule> ebnf_table() {
  std::vector<TokenRule> rows{keyword("railroad-ebnf-beta", 19),
                              literal("::="),
                              literal("="),
                              literal(";"),
                              literal("|"),
                              literal(","),
                              literal("(", {27}),
                              literal(")"),
                              literal("["),
                              literal("]"),
                              literal("{"),
                              literal("}"),
                              literal("?", {21}),
                              literal("*"),
                              literal("+"),
                              literal("-", {23})};
  statement_rows(rows);
  rows.push_back(matcher("EBNF_ID", match_grammar_name, kNameStart));
  rows.push_back(shared(util::string_rule(), "EBNF_STRING"));
  rows.push_back(matcher("EBNF_SPECIAL_SEQUENCE", match_special_sequence, "?"));
  rows.push_back(matcher("EBNF_WHITESPACE", match_grammar_blank, kBlankBytes, true));
  rows.push_back(shared(util::yaml_rule(), "EBNF_YAML"));
  rows.push_back(shared(util::directive_rule(), "EBNF_DIRECTIVE"));
  rows.push_back(shared(util::comment_rule(), "EBNF_SINGLE_LINE_COMMENT"));
  rows.push_back(matcher("EBNF_BLOCK_COMMENT", match_block_comment, "/", true, starts_block_comment));
  rows.push_back(matcher("EBNF_ISO_COMMENT", match_iso_comment, "(", true, starts_iso_comment));
  return rows;
}

}  // namespace

// The first call builds all four tables, whichever is asked for. They are static, so callers may
// keep the returned reference.
const std::vector<TokenRule>& railroad_rules(RailroadNotation notation) {
  static const std::vector<TokenRule> abnf = abnf_table();
  static const std::vector<TokenRule> ebnf = ebnf_table();
  static const std::vector<TokenRule> peg = peg_table();
  static const std::vector<TokenRule> rr = railroad_table();
  switch (notation) {
    case RailroadNotation::Abnf:
      return abnf;
    case RailroadNotation::Ebnf:
      return ebnf;
    case RailroadNotation::Peg:
      return peg;
    case RailroadNotation::Railroad:
      break;
  }
  return rr;
}

// Drops the first byte and the last character without checking that they are quotes, then resolves
// escapes. Text shorter than two bytes gives an empty string.
std::string unquote_string(std::string_view text) {
  std::string out;
  if (text.size() < 2) return out;
  std::string_view inner = text.substr(1);
  // The last character may be multi-byte only when the text was not quoted.
  std::size_t last = inner.size() - 1;
  while (last > 0 && util::is_continuation(static_cast<unsigned char>(inner[last]))) --last;
  inner = inner.substr(0, last);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (c != '\\' || i + 1 >= inner.size()) {
      out.push_back(c);
      continue;
    }
    const char n = inner[++i];
    // n, t and r become control characters; before anything else only the backslash is dropped, so
    // an escaped quote yields the quote.
    out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n);
  }
  return out;
}

}  // namespace orvane::diagrams::railroad
