/*
 * Splits Wardley source into tokens with a table of rules, then reads them by recursive descent
 * into WardleyStatements. Each token carries the index of its rule, and the Row names stand for
 * those indices, so the enum and the table in wardley_token_rules must change together. Parser
 * methods share one cursor in the token stream and append finished statements to out; the first
 * error ends the parse. Ranges and references between names are not checked here: parse_wardley
 * hands the statements to build_wardley_map for that.
 */
#include <limits>

#include "diagrams/wardley/wardley.h"
#include "util/js_number.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::wardley {
namespace {

using util::MatchState;
using util::TokenRule;
using Match = std::optional<std::size_t>;
using Fail = std::unexpected<CompileError>;

// Values are positions in the wardley_token_rules table. Inserting, removing or moving a rule
// there without the same change here makes the parser take one token for another.
enum Row : std::uint16_t {
  kOpenBracket = 0,
  kComma,
  kCloseBracket,
  kAt,
  kSlash,
  kOpenParen,
  kCloseParen,
  kDash,
  kOpenBrace,
  kCloseBrace,
  kNumber,
  kArrow,
  kLinkPort,
  kLinkArrow,
  kLinkLabel,
  kStrategy,
  kWardley,
  kSize,
  kEvolution,
  kAnchor,
  kComponent,
  kLabel,
  kInertia,
  kEvolve,
  kPipeline,
  kNote,
  kAnnotations,
  kAnnotation,
  kAccelerator,
  kDeaccelerator,
  kNameWithSpaces,
  kWs,
  kAccDescr,
  kAccTitle,
  kTitle,
  kInt,
  kString,
  kId,
  kNewline,
  kWhitespace,
  kYaml,
  kDirective,
  kComment,
};

bool digit(std::string_view s, std::size_t p) {
  return p < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[p]));
}
bool letter(std::string_view s, std::size_t p) {
  return p < s.size() && util::is_ascii_alpha(static_cast<unsigned char>(s[p]));
}
// Callers test this first, which also keeps their later s[p] and s.substr(p) in bounds.
bool on_char(std::string_view s, std::size_t p) { return p < s.size() && util::is_char_boundary(s, p); }

// State: [0] start of the last digit run + 1, [1] its end.
Match match_wardley_number(std::string_view s, std::size_t p, MatchState* state) {
  if (!on_char(s, p) || !digit(s, p)) return std::nullopt;
  std::size_t e;
  // Inside a digit run that was already measured, reuse its end. After an attempt at 0 on "12345"
  // the state is {1, 5}, so an attempt at 1 takes 5 at once, which avoids scanning a long run
  // again from each of its digits. The start is stored plus 1 so that 0 can mean nothing is
  // stored.
  if (state && (*state)[0] != 0 && p >= (*state)[0] - 1 && p < (*state)[1]) {
    e = (*state)[1];
  } else {
    e = p;
    while (digit(s, e)) ++e;
    if (state) {
      (*state)[0] = p + 1;
      (*state)[1] = e;
    }
  }
  if (e >= s.size() || s[e] != '.' || !digit(s, e + 1)) return std::nullopt;
  std::size_t f = e + 1;
  while (digit(s, f)) ++f;
  return f;
}

// A leading 0 is a token by itself, so "07" reads as 0 and then 7. A run followed by a dot gives
// back its last digit: "12." matches just "1", and "5." has no digit to spare and does not match.
Match match_int(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p) || !digit(s, p)) return std::nullopt;
  if (s[p] == '0') return p + 1;
  std::size_t q = p;
  while (digit(s, q)) ++q;
  if (q < s.size() && s[q] == '.') {
    if (q - p == 1) return std::nullopt;
    return q - 1;
  }
  return q;
}

Match match_link_port(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p)) return std::nullopt;
  // The three-character port must be tried first, or "+<>" would match as "+<" and leave a stray
  // '>'.
  if (s.substr(p, 3) == "+<>") return p + 3;
  if (s.substr(p, 2) == "+<" || s.substr(p, 2) == "+>") return p + 2;
  return std::nullopt;
}

// Matches "-->", "-.->", a bare '>' or quoted text with an end mark, such as "+'data'<>". The
// plain "->" is not matched here; it has its own row, kArrow, and link() accepts both.
Match match_wardley_link_arrow(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p)) return std::nullopt;
  if (s.substr(p, 3) == "-->") return p + 3;
  if (s.substr(p, 4) == "-.->") return p + 4;
  if (s[p] == '>') return p + 1;
  if (s.substr(p, 2) == "+'") {
    const std::size_t close = s.find('\'', p + 2);
    if (close == std::string_view::npos) return std::nullopt;
    // The index is at most s.size(), so the substr below cannot throw even when the quote is the
    // last character.
    const std::size_t q = close + 1;
    if (s.substr(q, 2) == "<>") return q + 2;
    if (q < s.size() && (s[q] == '<' || s[q] == '>')) return q + 1;
  }
  return std::nullopt;
}

// Takes ';' and the rest of the line, without the line break. At least one character must follow
// on the same line, so a ';' at the end of a line or of the input does not match.
Match match_link_label(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p) || s[p] != ';' || p + 1 >= s.size() || s[p + 1] == '\r' || s[p + 1] == '\n')
    return std::nullopt;
  const std::size_t e = s.find_first_of("\r\n", p + 1);
  return e == std::string_view::npos ? s.size() : e;
}

Match match_strategy(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p)) return std::nullopt;
  // No word here is a prefix of another, so their order does not affect the result.
  for (std::string_view w : {"build", "buy", "outsource", "market"})
    if (s.substr(p, w.size()) == w) return p + w.size();
  return std::nullopt;
}

bool name_char(std::string_view s, std::size_t q) {
  if (q >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[q]);
  if (util::is_ascii_alnum(c) || c == '&' || c == '(' || c == ')' || c == '_') return true;
  // A dash belongs to a name unless it begins "->", so "tea-pot" is one name while "A->B" stops
  // after "A".
  return c == '-' && !(q + 1 < s.size() && s[q + 1] == '>');
}

Match match_name_with_spaces(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p)) return std::nullopt;
  const std::string_view rest = s.substr(p);
  // Without these two checks, accTitle, accDescr and title statements could be read as names. A
  // title counts only when whitespace follows, so "titles" is still a name.
  if (rest.size() >= 8 && (rest.starts_with("accTitle") || rest.starts_with("accDescr"))) return std::nullopt;
  if (rest.size() >= 6 && rest.starts_with("title") && util::is_js_whitespace(util::decode_utf8(rest, 5).cp))
    return std::nullopt;
  if (!letter(s, p)) return std::nullopt;
  std::size_t q = p + 1;
  for (;;) {
    while (name_char(s, q)) ++q;
    std::size_t b = q;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    // Blanks are taken into the name only if a letter or '(' follows them. "Tea Shop [0.5" gives
    // "Tea Shop" without the trailing space, "Tea -> Cup" gives "Tea", and "Stage 2" gives "Stage"
    // because a digit follows the blank.
    if (b == q || !(letter(s, b) || (b < s.size() && s[b] == '('))) return q;
    q = b + 1;
  }
}

// Covers names that start with a digit or '_', which match_name_with_spaces refuses. Trailing
// dashes are given back, so "1a-->b" yields "1a" and leaves "-->" whole for the arrow rule. The
// first character is kept in any case, so a match is never empty.
Match match_wardley_id(std::string_view s, std::size_t p, MatchState*) {
  if (!on_char(s, p)) return std::nullopt;
  const auto c = static_cast<unsigned char>(s[p]);
  if (!util::is_ascii_alnum(c) && c != '_') return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size() &&
         (util::is_ascii_alnum(static_cast<unsigned char>(s[q])) || s[q] == '-' || s[q] == '_'))
    ++q;
  while (q > p + 1 && s[q - 1] == '-') --q;
  return q;
}

// The shared description matcher, remembering where a block brace was found
// without a closer so later attempts do not search again.
Match match_acc_descr_once(std::string_view s, std::size_t p, MatchState* state) {
  auto start = util::scan_acc_descr_start(s, p);
  if (!start) return std::nullopt;
  if (!start->block) return start->pos;
  // An earlier attempt found no '}' to the end of the input, so one that starts at or after it
  // cannot find one either. This keeps many unclosed blocks from costing a full search each.
  if (state && (*state)[0] && p >= (*state)[1]) return std::nullopt;
  const std::size_t close = s.find('}', start->pos);
  if (close != std::string_view::npos) return close + 1;
  if (state) {
    (*state)[0] = 1;
    (*state)[1] = p;
  }
  return std::nullopt;
}

// The longer list names rows whose match may start with the same text but run further, as "->"
// does for "-".
TokenRule literal(std::string_view text, std::string_view name, std::vector<std::uint16_t> longer = {}) {
  TokenRule r;
  r.kind = TokenRule::Kind::literal;
  r.text = text;
  r.name = name;
  r.longer_alternatives = std::move(longer);
  return r;
}

// The first argument lists the bytes a match can begin with, so widen it whenever the matcher
// starts to accept a new leading character.
TokenRule matcher(std::string_view name, util::Matcher m, std::string_view first, bool stateful = false) {
  TokenRule r;
  r.kind = stateful ? TokenRule::Kind::stateful : TokenRule::Kind::matcher;
  r.name = name;
  r.matcher = m;
  r.first_bytes = first;
  return r;
}

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";

// Text that does not parse becomes NaN instead of an error.
double to_number(std::string_view t) {
  return util::parse_js_number(t).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Methods expect the cursor on the first token they read. statement() steps over the keyword
// before it calls component() or pipeline(), but leaves the cursor in place for link(), whose
// first token is already the source name.
struct Parser {
  util::TokenStream st;
  WardleyStatements out;

  // Past the last token this gives kEndRule, so callers can compare rows without a bounds check.
  std::uint16_t row() const {
    return st.cursor < st.tokens.size() ? st.tokens[st.cursor].rule : util::kEndRule;
  }
  std::uint16_t row_at(std::size_t k) const {
    return st.cursor + k < st.tokens.size() ? st.tokens[st.cursor + k].rule : util::kEndRule;
  }
  // Indexes the tokens without a bounds check, so call it only after row() has shown that a token
  // is there.
  std::string_view next_token_text() { return st.text(st.tokens[st.cursor++]); }
  std::expected<std::string_view, CompileError> expect(std::uint16_t r) { return util::expect_token(st, r); }

  // Accepts the end of input or a run of line breaks, which it consumes whole, so blank lines
  // between statements need no extra handling. It follows each top-level statement and also each
  // pipeline member.
  std::expected<void, CompileError> statement_end() {
    if (row() == util::kEndRule) return {};
    if (row() != kNewline)
      return Fail(util::expected_but_found_error(st, "a line break or the end of input"));
    while (row() == kNewline) ++st.cursor;
    return {};
  }

  std::expected<std::string, CompileError> parse_name() {
    const std::uint16_t r = row();
    if (r == kNameWithSpaces || r == kId) return std::string(next_token_text());
    if (r == kString) return util::unquote_string_literal(next_token_text());
    return Fail(util::expected_but_found_error(st, "a name"));
  }

  // Chooses which tokens may supply a number: kNumber, which has a dot, kInt, or either of them.
  enum class Reader { Decimal, Integer, Either };
  std::expected<double, CompileError> number(Reader reader) {
    if (reader == Reader::Decimal) return util::expect_wardley_number(st, kNumber);
    if (reader == Reader::Either) return util::expect_wardley_number_or_int(st, kNumber, kInt);
    auto t = expect(kInt);
    if (!t) return Fail(std::move(t.error()));
    return to_number(*t);
  }

  // Returns the two numbers in source order. Callers that place something on the map read them as
  // visibility, then evolution, while size stores the pair as written.
  std::expected<std::pair<double, double>, CompileError> parse_coordinates(Reader reader) {
    if (auto t = expect(kOpenBracket); !t) return Fail(std::move(t.error()));
    auto a = number(reader);
    if (!a) return Fail(std::move(a.error()));
    if (auto t = expect(kComma); !t) return Fail(std::move(t.error()));
    auto b = number(reader);
    if (!b) return Fail(std::move(b.error()));
    if (auto t = expect(kCloseBracket); !t) return Fail(std::move(t.error()));
    return std::pair{*a, *b};
  }

  std::expected<std::optional<LabelOffsets>, CompileError> parse_label_offsets() {
    // The label is optional: without the keyword nothing is consumed and an empty optional is
    // returned as success.
    if (row() != kLabel) return std::optional<LabelOffsets>{};
    ++st.cursor;
    LabelOffsets l;
    if (auto t = expect(kOpenBracket); !t) return Fail(std::move(t.error()));
    for (int k = 0; k < 2; ++k) {
      // The sign is a token of its own, so it is kept beside the value. "label [-10, 5]" gives x
      // 10 with minus_x set and y 5, and apply_offsets later turns x into -10.
      bool minus = false;
      if (row() == kDash) {
        ++st.cursor;
        minus = true;
      }
      auto v = number(Reader::Integer);
      if (!v) return Fail(std::move(v.error()));
      (k == 0 ? l.x : l.y) = *v;
      (k == 0 ? l.minus_x : l.minus_y) = minus;
      if (auto t = expect(k == 0 ? kComma : kCloseBracket); !t) return Fail(std::move(t.error()));
    }
    return std::optional<LabelOffsets>{l};
  }

  std::expected<Stage, CompileError> parse_stage() {
    Stage s;
    auto name = parse_name();
    if (!name) return Fail(std::move(name.error()));
    s.name = std::move(*name);
    if (row() == kAt) {
      ++st.cursor;
      auto v = number(Reader::Decimal);
      if (!v) return Fail(std::move(v.error()));
      s.has_position = true;
      s.position = *v;
    }
    if (row() == kSlash) {
      ++st.cursor;
      auto second = parse_name();
      if (!second) return Fail(std::move(second.error()));
      s.second_name = std::move(*second);
    }
    return s;
  }

  // Notes pass true and need a quoted string; anchors, components and accelerators pass false and
  // may use a bare name too.
  std::expected<PlacedName, CompileError> placed(bool string_name) {
    PlacedName p;
    if (string_name) {
      auto t = expect(kString);
      if (!t) return Fail(std::move(t.error()));
      p.name = util::unquote_string_literal(*t);
    } else {
      auto n = parse_name();
      if (!n) return Fail(std::move(n.error()));
      p.name = std::move(*n);
    }
    auto c = parse_coordinates(Reader::Decimal);
    if (!c) return Fail(std::move(c.error()));
    p.visibility = c->first;
    p.evolution = c->second;
    return p;
  }

  std::expected<void, CompileError> component() {
    ComponentStatement c;
    auto p = placed(false);
    if (!p) return Fail(std::move(p.error()));
    c.name = std::move(p->name);
    c.visibility = p->visibility;
    c.evolution = p->evolution;
    auto l = parse_label_offsets();
    if (!l) return Fail(std::move(l.error()));
    c.label = *l;
    // Both the strategy and the inertia mark can stand in parentheses, so the token after '('
    // decides. "(build) (inertia)" fills both fields; "(inertia)" alone falls through to the next
    // test. In the reverse order the strategy would be left unread and rejected at the end of the
    // statement.
    if (row() == kOpenParen && row_at(1) == kStrategy) {
      ++st.cursor;
      c.strategy = std::string(next_token_text());
      if (auto t = expect(kCloseParen); !t) return Fail(std::move(t.error()));
    }
    if (row() == kOpenParen) {
      ++st.cursor;
      if (auto t = expect(kInertia); !t) return Fail(std::move(t.error()));
      if (auto t = expect(kCloseParen); !t) return Fail(std::move(t.error()));
      c.inertia = true;
    } else if (row() == kInertia) {
      ++st.cursor;
      c.inertia = true;
    }
    out.components.push_back(std::move(c));
    return {};
  }

  std::expected<void, CompileError> pipeline() {
    PipelineStatement ps;
    auto name = parse_name();
    if (!name) return Fail(std::move(name.error()));
    ps.name = std::move(*name);
    if (auto t = expect(kOpenBrace); !t) return Fail(std::move(t.error()));
    // The opening brace must end its line; blank lines after it are skipped.
    if (auto t = expect(kNewline); !t) return Fail(std::move(t.error()));
    while (row() == kNewline) ++st.cursor;
    // The body runs before the test, so an empty pipeline is an error.
    do {
      if (auto t = expect(kComponent); !t) return Fail(std::move(t.error()));
      PipelineMember m;
      auto n = parse_name();
      if (!n) return Fail(std::move(n.error()));
      m.name = std::move(*n);
      if (auto t = expect(kOpenBracket); !t) return Fail(std::move(t.error()));
      auto v = number(Reader::Decimal);
      if (!v) return Fail(std::move(v.error()));
      m.evolution = *v;
      if (auto t = expect(kCloseBracket); !t) return Fail(std::move(t.error()));
      auto l = parse_label_offsets();
      if (!l) return Fail(std::move(l.error()));
      m.label = *l;
      ps.members.push_back(std::move(m));
      // A member has to be followed by a line break, so '}' cannot stand on the same line as the
      // last member.
      if (auto e = statement_end(); !e) return Fail(std::move(e.error()));
    } while (row() == kComponent);
    if (auto t = expect(kCloseBrace); !t) return Fail(std::move(t.error()));
    out.pipelines.push_back(std::move(ps));
    return {};
  }

  std::expected<void, CompileError> link() {
    LinkStatement l;
    auto from = parse_name();
    if (!from) return Fail(std::move(from.error()));
    l.from = std::move(*from);
    if (row() == kLinkPort) l.from_port = std::string(next_token_text());
    // The arrow is optional. When it is missing, the field stays empty and the builder leaves the
    // link undashed.
    if (row() == kLinkArrow || row() == kArrow) l.arrow = std::string(next_token_text());
    auto to = parse_name();
    if (!to) return Fail(std::move(to.error()));
    l.to = std::move(*to);
    if (row() == kLinkPort) l.to_port = std::string(next_token_text());
    // The token text starts with ';', which substr drops before trimming.
    if (row() == kLinkLabel) l.label = std::string(util::js_trim(next_token_text().substr(1)));
    out.links.push_back(std::move(l));
    return {};
  }

  std::expected<void, CompileError> statement() {
    const std::uint16_t r = row();
    switch (r) {
      case kSize: {
        ++st.cursor;
        auto c = parse_coordinates(Reader::Integer);
        if (!c) return Fail(std::move(c.error()));
        // A repeated size replaces the earlier one, as do a repeated evolution, title, accTitle
        // and accDescr.
        out.size = *c;
        return {};
      }
      case kEvolution: {
        ++st.cursor;
        std::vector<Stage> stages;
        auto first = parse_stage();
        if (!first) return Fail(std::move(first.error()));
        stages.push_back(std::move(*first));
        // An arrow is required after the first stage, so an evolution has at least two. The list
        // is built locally and stored once complete.
        if (auto t = expect(kArrow); !t) return Fail(std::move(t.error()));
        for (;;) {
          auto s = parse_stage();
          if (!s) return Fail(std::move(s.error()));
          stages.push_back(std::move(*s));
          if (row() != kArrow) break;
          ++st.cursor;
        }
        out.evolution = std::move(stages);
        return {};
      }
      case kAnchor:
      case kAccelerator:
      case kDeaccelerator: {
        ++st.cursor;
        auto p = placed(false);
        if (!p) return Fail(std::move(p.error()));
        (r == kAnchor        ? out.anchors
         : r == kAccelerator ? out.accelerators
                             : out.deaccelerators)
            .push_back(std::move(*p));
        return {};
      }
      case kComponent:
        ++st.cursor;
        return component();
      case kEvolve: {
        ++st.cursor;
        auto n = parse_name();
        if (!n) return Fail(std::move(n.error()));
        auto v = number(Reader::Decimal);
        if (!v) return Fail(std::move(v.error()));
        out.evolves.emplace_back(std::move(*n), *v);
        return {};
      }
      case kPipeline:
        ++st.cursor;
        return pipeline();
      case kNote: {
        ++st.cursor;
        auto p = placed(true);
        if (!p) return Fail(std::move(p.error()));
        out.notes.push_back(std::move(*p));
        return {};
      }
      case kAnnotations: {
        ++st.cursor;
        auto c = parse_coordinates(Reader::Either);
        if (!c) return Fail(std::move(c.error()));
        // Every box is collected here; the builder uses the first.
        out.annotations_boxes.push_back(*c);
        return {};
      }
      case kAnnotation: {
        ++st.cursor;
        AnnotationStatement a;
        auto n = number(Reader::Integer);
        if (!n) return Fail(std::move(n.error()));
        a.number = *n;
        if (auto t = expect(kComma); !t) return Fail(std::move(t.error()));
        auto c = parse_coordinates(Reader::Either);
        if (!c) return Fail(std::move(c.error()));
        a.visibility = c->first;
        a.evolution = c->second;
        auto t = expect(kString);
        if (!t) return Fail(std::move(t.error()));
        a.text = util::unquote_string_literal(*t);
        out.annotations.push_back(std::move(a));
        return {};
      }
      case kTitle:
        // Title, accTitle and accDescr arrive as one token that holds the whole statement, so its
        // text is taken apart here instead of by further token reads.
        out.title = util::parse_title_statement(next_token_text());
        return {};
      case kAccTitle:
        out.acc_title = util::parse_acc_title(next_token_text());
        return {};
      case kAccDescr:
        out.acc_descr = util::parse_acc_descr(next_token_text());
        return {};
      case kNameWithSpaces:
      case kString:
      case kId:
        // A line that starts with a name and no keyword can only be a link.
        return link();
      default:
        return Fail(util::expected_but_found_error(st, "a statement"));
    }
  }
};

}  // namespace

const std::vector<TokenRule>& wardley_token_rules() {
  // Built on first use and kept for the life of the program, so the pointer to it in the token
  // stream stays valid.
  static const std::vector<TokenRule> rules = [] {
    // The order must follow Row exactly: "[" is row 0 and NAME_WITH_SPACES is row 30. The dash
    // names the arrow and front matter rows because their text can begin with a dash as well.
    std::vector<TokenRule> r{literal("[", "["),
                             literal(",", ","),
                             literal("]", "]"),
                             literal("@", "@"),
                             literal("/", "/"),
                             literal("(", "("),
                             literal(")", ")"),
                             literal("-", "-", {kArrow, kLinkArrow, kYaml}),
                             literal("{", "{"),
                             literal("}", "}"),
                             matcher("WARDLEY_NUMBER", match_wardley_number, kDigits, true),
                             literal("->", "ARROW"),
                             matcher("LINK_PORT", match_link_port, "+"),
                             matcher("LINK_ARROW", match_wardley_link_arrow, "->+"),
                             matcher("LINK_LABEL", match_link_label, ";"),
                             matcher("STRATEGY", match_strategy, "bom"),
                             literal("wardley-beta", "KW_WARDLEY"),
                             literal("size", "KW_SIZE"),
                             literal("evolution", "KW_EVOLUTION"),
                             literal("anchor", "KW_ANCHOR"),
                             literal("component", "KW_COMPONENT"),
                             literal("label", "KW_LABEL"),
                             literal("inertia", "KW_INERTIA"),
                             literal("evolve", "KW_EVOLVE"),
                             literal("pipeline", "KW_PIPELINE"),
                             literal("note", "KW_NOTE"),
                             literal("annotations", "KW_ANNOTATIONS"),
                             literal("annotation", "KW_ANNOTATION"),
                             literal("accelerator", "KW_ACCELERATOR"),
                             literal("deaccelerator", "KW_DEACCELERATOR"),
                             matcher("NAME_WITH_SPACES", match_name_with_spaces, kLetters)};
    // The whitespace rule is in the table twice, here as kWs and again as kWhitespace. Dropping
    // one would shift the rows after it away from their Row values.
    TokenRule ws = util::whitespace_rule();
    ws.name = "WS";
    r.push_back(ws);
    // The shared rule is kept, but its matcher is replaced by the one that remembers a failed
    // search for '}'; the stateful kind goes with it because that matcher uses the state.
    TokenRule descr = util::acc_descr_rule();
    descr.kind = TokenRule::Kind::stateful;
    descr.matcher = match_acc_descr_once;
    r.push_back(descr);
    r.push_back(util::acc_title_rule());
    r.push_back(util::title_rule());
    r.push_back(matcher("INT", match_int, kDigits));
    r.push_back(util::string_rule());
    r.push_back(
        matcher("ID", match_wardley_id, "_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    r.push_back(util::newline_rule());
    r.push_back(util::whitespace_rule());
    r.push_back(util::yaml_rule());
    r.push_back(util::directive_rule());
    r.push_back(util::comment_rule());
    return r;
  }();
  return rules;
}

std::expected<WardleyStatements, CompileError> parse_wardley_statements(std::string_view source) {
  auto toks = util::tokenize_with_rules(source, wardley_token_rules(), "wardley");
  if (!toks) return Fail(std::move(toks.error()));
  // The stream keeps a view of source, so the text must outlive the parser.
  Parser p{util::TokenStream{std::move(*toks), source, "wardley", &wardley_token_rules()}, {}};
  while (p.row() == kNewline) ++p.st.cursor;
  // The header must be the first token apart from line breaks. No line break is required after it,
  // so a statement may follow on the same line.
  if (auto t = p.expect(kWardley); !t) return Fail(std::move(t.error()));
  while (p.row() != util::kEndRule) {
    if (p.row() == kNewline) {
      ++p.st.cursor;
      continue;
    }
    // Two statements cannot share a line: after each one, statement_end requires a line break or
    // the end of the input.
    if (auto s = p.statement(); !s) return Fail(std::move(s.error()));
    if (auto e = p.statement_end(); !e) return Fail(std::move(e.error()));
  }
  return std::move(p.out);
}

std::expected<WardleyMap, CompileError> parse_wardley(std::string_view source,
                                                      const std::optional<std::string>& front_matter_title) {
  // Syntax errors are reported before any error in content, because the whole source is parsed
  // before the map is built.
  auto s = parse_wardley_statements(source);
  if (!s) return Fail(std::move(s.error()));
  return build_wardley_map(*s, front_matter_title);
}

}  // namespace orvane::diagrams::wardley
