// The ER lexer: a mode machine over the whole source, one token per step.
#include <array>

#include "diagrams/er/er.h"
#include "util/unicode.h"

namespace orvane::diagrams::er {

namespace {

// Turns ER source text into a flat list of tokens that hold byte offsets into that text. The loop
// in lex_er_diagram hands the current position to the rules of the current mode, which push a
// token, skip text or change mode. A '{' leads to block rules and '}' back, classDef and style
// lead to style rules until a newline, and the accessibility keywords lead to their value modes.
// The name table is indexed by token kind, so its order has to match the numeric order of the kind
// constants; the parser prints these names in its errors.
constexpr std::array<std::string_view, 46> kNames = {
    "$end",
    "INVALID",
    "ER_DIAGRAM",
    "EOF",
    "NEWLINE",
    "COLON",
    "STYLE_SEPARATOR",
    "BLOCK_START",
    "BLOCK_STOP",
    "SQS",
    "SQE",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "END",
    "SUBGRAPH",
    "direction_tb",
    "direction_bt",
    "direction_rl",
    "direction_lr",
    "CLASSDEF",
    "UNICODE_TEXT",
    "STYLE_TEXT",
    "COMMA",
    "CLASS",
    "STYLE",
    "SEMI",
    "NUM",
    "BRKT",
    "ENTITY_NAME",
    "DECIMAL_NUM",
    "ENTITY_ONE",
    "ATTRIBUTE_WORD",
    "ATTRIBUTE_KEY",
    "COMMENT",
    "ZERO_OR_ONE",
    "ZERO_OR_MORE",
    "ONE_OR_MORE",
    "ONLY_ONE",
    "MD_PARENT",
    "NON_IDENTIFYING",
    "IDENTIFYING",
    "WORD",
    "CHAR",
};

// The mode decides what a character means: in initial mode '}' can start a cardinality such as
// "}o", in block mode it closes the block, and in descr_block it ends the description.
enum class Mode : std::uint8_t { initial, block, backtick, style, title_line, descr_line, descr_block };

bool is_word_char(unsigned char c) { return c == '*' || c == '-' || c == '.' || util::is_word_byte(c); }
// Unlike is_word_char this leaves out '.', so a dot in style mode matches no rule there and
// becomes kInvalid.
bool is_style_char(unsigned char c) { return c == '*' || c == '-' || util::is_word_byte(c); }
bool is_attr_start(unsigned char c) { return c == '*' || c == '_' || util::is_ascii_alpha(c); }
// Brackets and commas are allowed after the first character, so a type like decimal(10,2) stays
// one word. They cannot start a word, which is why the comma in "PK, FK" comes out as a separate
// kChar.
bool is_attr_char(unsigned char c) {
  return c == '(' || c == ')' || c == '*' || c == ',' || c == '-' || c == '.' || c == '[' || c == ']' ||
         util::is_word_byte(c);
}

// Line terminators that end a look-ahead line: CR, LF, U+2028, U+2029.
bool is_line_end_at(std::string_view s, std::size_t p) {
  const auto c = static_cast<unsigned char>(s[p]);
  if (c == '\n' || c == '\r') return true;
  // In UTF-8 these two separators are E2 80 A8 and E2 80 A9. The length test comes first so that
  // an E2 near the end of the text does not cause a read past it.
  return c == 0xE2 && p + 2 < s.size() && static_cast<unsigned char>(s[p + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[p + 2]) == 0xA8 || static_cast<unsigned char>(s[p + 2]) == 0xA9);
}

struct Lexer {
  std::string_view src;
  std::size_t pos = 0;
  Mode mode = Mode::initial;
  std::vector<ErToken> tokens;
  // A failed direction search covers the rest of its line.
  std::size_t direction_miss_until = 0;
  bool direction_miss = false;
  // Generic-type look-aheads: each valid for positions in [from, value].
  std::size_t ws_from = 1, ws_at = 0;
  // Starting with from = 1 and at = 0 gives an empty range, since no position is both at least 1
  // and at most 0. The first look-ahead therefore has to search.
  std::size_t tilde_from = 1, tilde_at = 0;
  std::size_t line_from = 1, line_end = 0, line_last_tilde = 0;

  bool at(std::size_t p, char c) const { return p < src.size() && src[p] == c; }
  bool boundary(std::size_t p) const {
    return p >= src.size() || !util::is_word_byte(static_cast<unsigned char>(src[p]));
  }
  // The word here, ASCII case ignored, ending on a boundary.
  bool keyword(std::string_view w) const {
    // The boundary test keeps keywords from cutting names apart: "to" matches in "A to B" but not
    // at the start of "total". The length is compared by subtraction, which relies on pos not
    // being past the end of src.
    return src.size() - pos >= w.size() && util::equals_ignore_ascii_case(src.substr(pos, w.size()), w) &&
           boundary(pos + w.size());
  }
  bool prefix(std::string_view w) const {
    return src.size() - pos >= w.size() && util::equals_ignore_ascii_case(src.substr(pos, w.size()), w);
  }
  // Appends a token and moves pos to its end. A caller inside the main loop must pass an end
  // beyond start, change the mode or stop the loop; otherwise lex_er_diagram would visit the same
  // position again without end.
  void push(std::uint8_t kind, std::size_t start, std::size_t end) {
    ErToken t;
    t.kind = kind;
    t.start = static_cast<std::uint32_t>(start);
    // If either edge falls inside a multi-byte character the token text is made empty, so the
    // parser does not slice a character in half. Scanning still continues from the real end.
    t.end = static_cast<std::uint32_t>(
        util::is_char_boundary(src, start) && util::is_char_boundary(src, end) ? end : start);
    tokens.push_back(t);
    pos = end;
  }
  void emit(std::uint8_t kind, std::size_t n) { push(kind, pos, pos + n); }

  std::size_t next_ws(std::size_t p) {
    // No whitespace lies between ws_from and ws_at, so a start anywhere in that range has the same
    // answer. This keeps a long unbroken run from being rescanned for each token in it.
    if (p >= ws_from && p <= ws_at) return ws_at;
    std::size_t q = p;
    while (q < src.size() && !util::is_js_whitespace_at(src, q)) q += util::decode_utf8(src, q).len;
    ws_from = p;
    ws_at = q;
    return q;
  }
  std::size_t next_tilde(std::size_t p) {
    if (p >= tilde_from && p <= tilde_at) return tilde_at;
    const std::size_t q = src.find('~', p);
    tilde_from = p;
    // With no '~' left the result is src.size(), which makes the test tilde < ws in step_block
    // fail without a special case.
    tilde_at = q == std::string_view::npos ? src.size() : q;
    return tilde_at;
  }
  // Line end and last '~' of the line that holds p.
  void line_at(std::size_t p) {
    // The cached last '~' may lie before p when the range is reused. That does no harm, because
    // step_block uses it only if it lies after the next '~' from its own position.
    if (p >= line_from && p <= line_end) return;
    std::size_t q = p, last = std::string_view::npos;
    while (q < src.size() && !is_line_end_at(src, q)) {
      if (src[q] == '~') last = q;
      ++q;
    }
    line_from = p;
    line_end = q;
    line_last_tilde = last;
  }

  bool lex_direction();
  bool lex_digit();
  bool lex_letter();
  void step_initial();
  void step_block();
  bool step_style();
};

// Looks for "direction" plus a code anywhere in the rest of the line, not just at pos. On success
// one token covers everything from pos up to the next newline, including text in front of the
// word.
bool Lexer::lex_direction() {
  // A search that failed from an earlier position also covers each later start on that line, so it
  // is not repeated for every token.
  if (direction_miss && pos < direction_miss_until) return false;
  std::size_t le = pos;
  while (le < src.size() && !is_line_end_at(src, le)) ++le;
  constexpr std::array<std::string_view, 4> codes = {"TB", "BT", "RL", "LR"};
  // Every "direction" of the line with the code after it (0-3), or -1.
  std::vector<std::pair<std::size_t, int>> places;
  for (std::size_t p = pos; p + 9 <= le; ++p) {
    if ((src[p] | 0x20) != 'd' || !util::equals_ignore_ascii_case(src.substr(p, 9), "direction")) continue;
    const std::size_t w = util::skip_js_whitespace(src, p + 9);
    int code = -1;
    // At least one whitespace character must follow the word, so "directionLR" gets -1. The skip
    // is bounded by the source and not by the line, so the code may stand on the next line.
    if (w > p + 9 && w + 2 <= src.size())
      for (int i = 0; i < 4; ++i)
        if (util::equals_ignore_ascii_case(src.substr(w, 2), codes[static_cast<std::size_t>(i)])) code = i;
    places.emplace_back(w, code);
  }
  // TB is tried first, then BT, RL and LR, and for one code the last place wins. "direction LR
  // direction TB" therefore gives TB, although LR comes first in the text.
  for (int i = 0; i < 4; ++i)
    for (auto it = places.rbegin(); it != places.rend(); ++it)
      if (it->second == i) {
        std::size_t end = src.find('\n', it->first + 2);
        if (end == std::string_view::npos) end = src.size();
        // Adding i to kDirectionTb needs the four direction kinds to be consecutive in the order
        // of codes. Parser::run does the reverse subtraction with the same order.
        push(static_cast<std::uint8_t>(kDirectionTb + i), pos, end);
        return true;
      }
  direction_miss = true;
  direction_miss_until = le;
  return false;
}

bool Lexer::lex_digit() {
  if (prefix("0+")) return emit(kZeroOrMore, 2), true;
  if (prefix("1+")) return emit(kOneOrMore, 2), true;
  std::size_t q = pos;
  while (q < src.size() && util::is_ascii_digit(static_cast<unsigned char>(src[q]))) ++q;
  // A digit is required after the dot, so "3.14" is one kDecimalNum, while in "1..2" the dots
  // remain available as a relationship line.
  if (at(q, '.') && q + 1 < src.size() && util::is_ascii_digit(static_cast<unsigned char>(src[q + 1]))) {
    std::size_t r = q + 1;
    while (r < src.size() && util::is_ascii_digit(static_cast<unsigned char>(src[r]))) ++r;
    push(kDecimalNum, pos, r);
    return true;
  }
  // A lone 1 can be a cardinality or a name. "1 to" and "1--" give kOnlyOne, "1 :" and a 1 before
  // other punctuation give kEntityOne, "12" is a kNum, and "1a" gives a kNum "1" followed by the
  // word "a".
  if (src[pos] == '1') {
    const std::size_t n = pos + 1;
    if (util::is_js_whitespace_at(src, n)) {
      const std::size_t w = util::skip_js_whitespace(src, n);
      if (w < src.size()) {
        const auto c = static_cast<unsigned char>(src[w]);
        if (util::is_word_byte(c) || c == '\'' || c == '"') return emit(kOnlyOne, 1), true;
      }
      return emit(kEntityOne, 1), true;
    }
    if ((at(n, '-') || at(n, '.')) && (at(n + 1, '-') || at(n + 1, '.'))) return emit(kOnlyOne, 1), true;
    if (n < src.size() && util::is_ascii_digit(static_cast<unsigned char>(src[n]))) {
      push(kNum, pos, q);
      return true;
    }
    if (n < src.size() && (util::is_ascii_alpha(static_cast<unsigned char>(src[n])) || src[n] == '_'))
      return emit(kNum, 1), true;
    return emit(kEntityOne, 1), true;
  }
  push(kNum, pos, q);
  return true;
}

// Matches keywords and word-like cardinalities. When nothing fits it returns false with pos
// unchanged, and step_initial then reads the same letters as an ordinary word.
bool Lexer::lex_letter() {
  switch (src[pos] | 0x20) {
    case 'c':
      if (keyword("classDef")) return emit(kClassDef, 8), mode = Mode::style, true;
      if (keyword("class")) return emit(kClass, 5), true;
      break;
    case 'e':
      if (keyword("erDiagram")) return emit(kErDiagram, 9), true;
      if (keyword("end")) {
        // The token swallows the whitespace after "end", line breaks included, so no kNewline
        // follows it and the parser does not ask for one.
        push(kEndKeyword, pos, util::skip_js_whitespace(src, pos + 3));
        return true;
      }
      break;
    case 'm':
      if (prefix("many(0)")) return emit(kZeroOrMore, 7), true;
      if (prefix("many(1)")) return emit(kOneOrMore, 7), true;
      if (keyword("many")) return emit(kZeroOrMore, 4), true;
      break;
    case 'o':
      // The long phrases are tried before plain "one", which would otherwise match first and leave
      // "or zero" behind as separate words. The words must be separated by exactly one space.
      if (keyword("one or zero")) return emit(kZeroOrOne, 11), true;
      if (keyword("one or more")) return emit(kOneOrMore, 11), true;
      if (keyword("one or many")) return emit(kOneOrMore, 11), true;
      if (keyword("one")) return emit(kOnlyOne, 3), true;
      if (keyword("only one")) return emit(kOnlyOne, 8), true;
      if (prefix("o|")) return emit(kZeroOrOne, 2), true;
      if (prefix("o{")) return emit(kZeroOrMore, 2), true;
      if (keyword("optionally to")) return emit(kNonIdentifying, 13), true;
      break;
    case 's':
      if (keyword("style")) return emit(kStyle, 5), mode = Mode::style, true;
      if (keyword("subgraph")) return emit(kSubgraph, 8), true;
      break;
    case 't':
      if (keyword("to")) return emit(kIdentifying, 2), true;
      break;
    case 'u':
      // Only the letter is taken, and only in front of a line or bar character: "u--" gives
      // kMdParent and then kIdentifying, while "user" stays a word.
      if (at(pos + 1, '-') || at(pos + 1, '.') || at(pos + 1, '|')) return emit(kMdParent, 1), true;
      break;
    case 'z':
      if (keyword("zero or one")) return emit(kZeroOrOne, 11), true;
      if (keyword("zero or more")) return emit(kZeroOrMore, 12), true;
      if (keyword("zero or many")) return emit(kZeroOrMore, 12), true;
      break;
    default:
      break;
  }
  return false;
}

void Lexer::step_initial() {
  if (prefix("acc")) {
    if (auto m = util::match_keyword_then(src, pos, "accTitle", ':'); m.matched) {
      push(kAccTitle, pos, m.end);
      mode = Mode::title_line;
      return;
    }
    if (auto m = util::match_keyword_then(src, pos, "accDescr", ':'); m.matched) {
      push(kAccDescr, pos, m.end);
      mode = Mode::descr_line;
      return;
    }
    if (auto m = util::match_keyword_then(src, pos, "accDescr", '{'); m.matched) {
      // The braced form pushes no opening token. The parser sees just the kAccDescrMultiline that
      // lex_er_diagram pushes for the text inside.
      pos = m.end;
      mode = Mode::descr_block;
      return;
    }
  }
  if (lex_direction()) return;
  const auto c = static_cast<unsigned char>(src[pos]);
  switch (c) {
    case '\t':
    case '\r':
    case ' ':
      while (pos < src.size() && (src[pos] == '\t' || src[pos] == '\r' || src[pos] == ' ')) ++pos;
      return;
    case '\n': {
      std::size_t q = pos;
      while (q < src.size() && src[q] == '\n') ++q;
      push(kNewline, pos, q);
      return;
    }
    case '"': {
      const std::size_t q = src.find('"', pos + 1);
      if (q == std::string_view::npos) return emit(kChar, 1);
      const std::string_view inner = src.substr(pos + 1, q - pos - 1);
      // An empty string or one holding these characters becomes kWord. The parser accepts kWord as
      // a relationship role but not as an entity name, so "" works after the colon only.
      const bool plain = !inner.empty() && inner.find_first_of("\b\n\v\r%\\") == std::string_view::npos;
      push(plain ? kEntityName : kWord, pos, q + 1);
      return;
    }
    case '[':
      return emit(kSqs, 1);
    case ']':
      return emit(kSqe, 1);
    case '#':
      return emit(kBrkt, 1);
    case ',':
      return emit(kComma, 1);
    case '{':
      emit(kBlockStart, 1);
      mode = Mode::block;
      return;
    case ':':
      // The three-colon form has to be tested first, or it would split into three kColon tokens.
      if (prefix(":::")) return emit(kStyleSeparator, 3);
      return emit(kColon, 1);
    case '-':
      if (prefix("--")) return emit(kIdentifying, 2);
      if (prefix("-.")) return emit(kNonIdentifying, 2);
      break;
    case '.':
      if (prefix(".-") || prefix("..")) return emit(kNonIdentifying, 2);
      break;
    case '|':
      // The boundary test keeps "|order" from being read as a cardinality followed by "rder".
      if (prefix("|o") && boundary(pos + 2)) return emit(kZeroOrOne, 2);
      if (prefix("|{")) return emit(kOneOrMore, 2);
      if (prefix("||")) return emit(kOnlyOne, 2);
      break;
    case '}':
      if (prefix("}o") && boundary(pos + 2)) return emit(kZeroOrMore, 2);
      if (prefix("}|")) return emit(kOneOrMore, 2);
      break;
    default:
      if (util::is_ascii_digit(c)) {
        lex_digit();
        return;
      }
      if (util::is_ascii_alpha(c) && lex_letter()) return;
      break;
  }
  if (c >= 0x80 || is_word_char(c)) {
    std::size_t q = pos;
    // '-' and '.' belong to words, so "--" counts as a line only where a token starts: "A--B" is a
    // single word, while "A ||--|| B" splits as expected.
    while (q < src.size() &&
           (static_cast<unsigned char>(src[q]) >= 0x80 || is_word_char(static_cast<unsigned char>(src[q]))))
      ++q;
    push(kUnicodeText, pos, q);
    return;
  }
  emit(kChar, util::decode_utf8(src, pos).len);
}

void Lexer::step_block() {
  // Line breaks inside a block leave no token. The parser tells attribute rows apart by the
  // sequence of token kinds alone.
  if (util::is_js_whitespace_at(src, pos)) {
    pos = util::skip_js_whitespace(src, pos);
    return;
  }
  if ((prefix("PK") || prefix("FK") || prefix("UK")) && boundary(pos + 2)) return emit(kAttributeKey, 2);
  // Generic type: List~int~ is one word.
  const std::size_t ws = next_ws(pos);
  const std::size_t tilde = next_tilde(pos);
  if (tilde < ws) {
    line_at(pos);
    // Two different tildes on the line are needed. For "Map~K, V~ m" the first is at 3 and the
    // last at 8, so the word runs to the whitespace at 9 and keeps its inner space. "a~b" has one
    // tilde and falls through to the plain word rule. The npos test matters because npos would
    // compare greater than any position.
    if (line_last_tilde != std::string_view::npos && line_last_tilde > tilde) {
      push(kAttributeWord, pos, next_ws(line_last_tilde + 1));
      return;
    }
  }
  const auto c = static_cast<unsigned char>(src[pos]);
  auto wide_letter = [&](std::size_t p, std::size_t* len) {
    const auto d = util::decode_utf8(src, p);
    *len = d.len;
    return d.cp == 0xB5 || d.cp >= 0xC0;
  };
  // Stays 1 for an ASCII start, since wide_letter is then not called; otherwise wide_letter sets
  // it to the length of the whole character.
  std::size_t len = 1;
  if (is_attr_start(c) || (c >= 0x80 && wide_letter(pos, &len))) {
    std::size_t q = pos + len;
    while (q < src.size()) {
      const auto b = static_cast<unsigned char>(src[q]);
      if (is_attr_char(b)) {
        ++q;
      } else if (b >= 0x80 && wide_letter(q, &len)) {
        q += len;
      } else {
        break;
      }
    }
    push(kAttributeWord, pos, q);
    return;
  }
  if (c == '"') {
    const std::size_t q = src.find('"', pos + 1);
    if (q != std::string_view::npos) {
      push(kComment, pos, q + 1);
      return;
    }
  }
  if (c == '}') {
    emit(kBlockStop, 1);
    mode = Mode::initial;
    return;
  }
  if (c == '`') {
    // The backtick itself gives no token. The text up to the closing one is pushed by
    // lex_er_diagram as a kAttributeWord, so it may hold spaces.
    ++pos;
    mode = Mode::backtick;
    return;
  }
  emit(kChar, util::decode_utf8(src, pos).len);
}

bool Lexer::step_style() {
  const auto c = static_cast<unsigned char>(src[pos]);
  // The newline must be handled before the whitespace rule, which would also accept it; it is what
  // ends style mode and gives the parser its terminator.
  if (c == '\n') {
    std::size_t q = pos;
    while (q < src.size() && src[q] == '\n') ++q;
    push(kNewline, pos, q);
    mode = Mode::initial;
    return true;
  }
  if (util::is_js_whitespace_at(src, pos)) {
    while (pos < src.size() && src[pos] != '\n' && util::is_js_whitespace_at(src, pos))
      pos += util::decode_utf8(src, pos).len;
    return true;
  }
  switch (c) {
    case '#':
      return emit(kBrkt, 1), true;
    case ',':
      return emit(kComma, 1), true;
    case ':':
      return emit(kColon, 1), true;
    case ';':
      // A semicolon ends the statement for the parser, but the lexer stays in style mode until the
      // newline.
      return emit(kSemi, 1), true;
    default:
      break;
  }
  if (c >= 0x80 || is_style_char(c)) {
    std::size_t q = pos;
    while (q < src.size() &&
           (static_cast<unsigned char>(src[q]) >= 0x80 || is_style_char(static_cast<unsigned char>(src[q]))))
      ++q;
    push(kStyleText, pos, q);
    return true;
  }
  // An empty token marks the spot and false stops the lexing, so kInvalid is the last token and no
  // kEof or kEnd follows.
  push(kInvalid, pos, pos);
  return false;
}

}  // namespace

std::string_view er_token_name(std::uint8_t kind) { return kind < kNames.size() ? kNames[kind] : "INVALID"; }

std::vector<ErToken> lex_er_diagram(std::string_view source) {
  Lexer lx;
  lx.src = source;
  while (lx.pos < source.size()) {
    switch (lx.mode) {
      case Mode::initial:
        lx.step_initial();
        break;
      case Mode::block:
        lx.step_block();
        break;
      case Mode::backtick:
        if (source[lx.pos] == '`') {
          ++lx.pos;
          lx.mode = Mode::block;
        } else {
          // An unclosed backtick takes the rest of the source. An empty pair pushes nothing,
          // because the closing backtick is seen first.
          std::size_t q = source.find('`', lx.pos);
          if (q == std::string_view::npos) q = source.size();
          lx.push(kAttributeWord, lx.pos, q);
        }
        break;
      case Mode::style:
        if (!lx.step_style()) return std::move(lx.tokens);
        break;
      case Mode::title_line:
      case Mode::descr_line: {
        std::size_t q = source.find('\n', lx.pos);
        if (q == std::string_view::npos) q = source.size();
        lx.push(lx.mode == Mode::title_line ? kAccTitleValue : kAccDescrValue, lx.pos, q);
        lx.mode = Mode::initial;
        break;
      }
      case Mode::descr_block:
        if (source[lx.pos] == '}') {
          ++lx.pos;
          lx.mode = Mode::initial;
        } else {
          std::size_t q = source.find('}', lx.pos);
          if (q == std::string_view::npos) q = source.size();
          lx.push(kAccDescrMultiline, lx.pos, q);
        }
        break;
    }
  }
  const std::size_t n = source.size();
  // Only a source that ends in initial mode gets kEof, the one token on which Parser::run can
  // succeed. One that ends inside an open block, for example, gets just kEnd and is reported as a
  // parse error.
  switch (lx.mode) {
    case Mode::descr_line:
      lx.push(kAccDescrValue, n, n);
      break;
    case Mode::descr_block:
      lx.push(kAccDescrMultiline, n, n);
      break;
    case Mode::title_line:
      lx.push(kAccTitleValue, n, n);
      break;
    case Mode::initial:
      lx.push(kEof, n, n);
      break;
    default:
      break;
  }
  lx.push(kEnd, n, n);
  return std::move(lx.tokens);
}

}  // namespace orvane::diagrams::er
