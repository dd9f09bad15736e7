// The C4 lexer (nine modes) and the statement parser.
#include <array>

#include "diagrams/c4/parser/c4.h"
#include "diagrams/c4/parser/model_ops.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::c4 {

namespace {

// Indexed by token kind, so kNames[13] is NEWLINE, and the rows must keep the numbering of
// C4TokenKind. Parse errors quote these names both for what was expected and for what was found.
constexpr std::array<std::string_view, 65> kNames = {
    "$end",
    "INVALID",
    "direction_tb",
    "direction_bt",
    "direction_rl",
    "direction_lr",
    "title",
    "accDescription",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "NEWLINE",
    "C4_CONTEXT",
    "C4_CONTAINER",
    "C4_COMPONENT",
    "C4_DYNAMIC",
    "C4_DEPLOYMENT",
    "PERSON",
    "PERSON_EXT",
    "SYSTEM",
    "SYSTEM_DB",
    "SYSTEM_QUEUE",
    "SYSTEM_EXT",
    "SYSTEM_EXT_DB",
    "SYSTEM_EXT_QUEUE",
    "CONTAINER",
    "CONTAINER_DB",
    "CONTAINER_QUEUE",
    "CONTAINER_EXT",
    "CONTAINER_EXT_DB",
    "CONTAINER_EXT_QUEUE",
    "COMPONENT",
    "COMPONENT_DB",
    "COMPONENT_QUEUE",
    "COMPONENT_EXT",
    "COMPONENT_EXT_DB",
    "COMPONENT_EXT_QUEUE",
    "ENTERPRISE_BOUNDARY",
    "SYSTEM_BOUNDARY",
    "BOUNDARY",
    "CONTAINER_BOUNDARY",
    "NODE",
    "NODE_L",
    "NODE_R",
    "REL",
    "BIREL",
    "REL_U",
    "REL_D",
    "REL_L",
    "REL_R",
    "REL_B",
    "REL_INDEX",
    "UPDATE_EL_STYLE",
    "UPDATE_REL_STYLE",
    "UPDATE_LAYOUT_CONFIG",
    "EOF_IN_STRUCT",
    "ATTRIBUTE_EMPTY",
    "STR",
    "STR_KEY",
    "STR_VALUE",
    "LBRACE",
    "RBRACE",
    "EOF",
};

struct Keyword {
  std::string_view word;
  std::uint8_t kind;
};
// The kinds are C4TokenKind values written as numbers. Aliases share one: Rel_U and Rel_Up both
// give 48. step_main compares whole words, so the order of the rows does not matter and System
// does not match the start of SystemDb.
constexpr std::array<Keyword, 48> kKeywords = {{
    {"C4Context", 14},
    {"C4Container", 15},
    {"C4Component", 16},
    {"C4Dynamic", 17},
    {"C4Deployment", 18},
    {"Person", 19},
    {"Person_Ext", 20},
    {"System", 21},
    {"SystemDb", 22},
    {"SystemQueue", 23},
    {"System_Ext", 24},
    {"SystemDb_Ext", 25},
    {"SystemQueue_Ext", 26},
    {"Container", 27},
    {"ContainerDb", 28},
    {"ContainerQueue", 29},
    {"Container_Ext", 30},
    {"ContainerDb_Ext", 31},
    {"ContainerQueue_Ext", 32},
    {"Component", 33},
    {"ComponentDb", 34},
    {"ComponentQueue", 35},
    {"Component_Ext", 36},
    {"ComponentDb_Ext", 37},
    {"ComponentQueue_Ext", 38},
    {"Enterprise_Boundary", 39},
    {"System_Boundary", 40},
    {"Boundary", 41},
    {"Container_Boundary", 42},
    {"Node", 43},
    {"Deployment_Node", 43},
    {"Node_L", 44},
    {"Node_R", 45},
    {"Rel", 46},
    {"BiRel", 47},
    {"Rel_U", 48},
    {"Rel_Up", 48},
    {"Rel_D", 49},
    {"Rel_Down", 49},
    {"Rel_L", 50},
    {"Rel_Left", 50},
    {"Rel_R", 51},
    {"Rel_Right", 51},
    {"Rel_Back", 52},
    {"RelIndex", 53},
    {"UpdateElementStyle", 54},
    {"UpdateRelStyle", 55},
    {"UpdateLayoutConfig", 56},
}};

// Indexed by kind minus kPerson: SYSTEM_DB is 22, and 22 - 19 = 3 gives system_db. The twenty rows
// have to stay in step with kinds 19 to 38.
constexpr std::array<std::string_view, 20> kShapeKinds = {
    "person",
    "external_person",
    "system",
    "system_db",
    "system_queue",
    "external_system",
    "external_system_db",
    "external_system_queue",
    "container",
    "container_db",
    "container_queue",
    "external_container",
    "external_container_db",
    "external_container_queue",
    "component",
    "component_db",
    "component_queue",
    "external_component",
    "external_component_db",
    "external_component_queue",
};

// A macro takes the lexer from main to macro at its keyword, to argument at the opening bracket
// and back to main at the closing one. Quoted text goes through string, and $key="value" through
// key, separator and value; both return to argument. acc_value and block read the text that
// belongs to accTitle or accDescr, then return to main.
enum class Mode : std::uint8_t { main, macro, argument, string, key, separator, value, acc_value, block };

// Besides \n and \r this accepts U+2028 and U+2029, which are E2 80 A8 and E2 80 A9 in UTF-8:
// together the four characters a dot in a JavaScript regular expression does not match. p must lie
// inside s.
bool is_line_end_at(std::string_view s, std::size_t p) {
  const auto c = static_cast<unsigned char>(s[p]);
  if (c == '\n' || c == '\r') return true;
  return c == 0xE2 && p + 2 < s.size() && static_cast<unsigned char>(s[p + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[p + 2]) == 0xA8 || static_cast<unsigned char>(s[p + 2]) == 0xA9);
}

struct Lexer {
  std::string_view src;
  std::size_t pos = 0;
  Mode mode = Mode::main;
  // The kind acc_value mode will push, kAccTitleValue or kAccDescrValue. It is set when the
  // keyword is read, before the mode changes.
  std::uint8_t pending_value = 0;
  std::vector<C4Token> tokens;
  std::size_t miss_until = 0;  // a failed direction search covers its line
  bool missed = false;

  void push(std::uint8_t kind, std::size_t start, std::size_t end) {
    tokens.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), kind});
  }
  // False past the end, so callers can look ahead without a bounds check of their own.
  bool at(std::size_t p, char c) const { return p < src.size() && src[p] == c; }

  // Looks for the word, white space and a code anywhere between pos and the line's end, and on a
  // hit takes the rest of the line as one token. The order of codes decides between several: a
  // line with both LR and TB gives kDirectionTb, whichever stands first.
  bool direction() {
    // step_main calls this for each item it reads, and a later start on the same line could only
    // find places already tried. Remembering the failure keeps a long line from being scanned
    // again for every item on it.
    if (missed && pos < miss_until) return false;
    std::size_t le = pos;
    while (le < src.size() && !is_line_end_at(src, le)) ++le;
    constexpr std::array<std::string_view, 4> codes = {"TB", "BT", "RL", "LR"};
    std::vector<std::pair<std::size_t, int>> places;
    for (std::size_t p = pos; p + 9 <= le; ++p) {
      if (src[p] != 'd' || src.substr(p, 9) != "direction") continue;
      const std::size_t w = util::skip_js_whitespace(src, p + 9);
      int code = -1;
      if (w > p + 9 && w + 2 <= src.size())
        for (int i = 0; i < 4; ++i)
          if (src.substr(w, 2) == codes[static_cast<std::size_t>(i)]) code = i;
      places.emplace_back(w, code);
    }
    for (int i = 0; i < 4; ++i)
      for (auto it = places.rbegin(); it != places.rend(); ++it)
        if (it->second == i) {
          std::size_t end = src.find('\n', pos);
          if (end == std::string_view::npos) end = src.size();
          push(static_cast<std::uint8_t>(kDirectionTb + i), pos, end);
          pos = end;
          return true;
        }
    missed = true;
    miss_until = le;
    return false;
  }
  // Keyword, one white-space character, then text up to "\n", "#" or ";".
  bool line_keyword(std::string_view word, std::uint8_t kind) {
    if (src.substr(pos, word.size()) != word || !util::is_js_whitespace_at(src, pos + word.size()))
      return false;
    // JavaScript white space can take several bytes, as U+00A0 takes two in UTF-8, so its width
    // comes from decoding. The character may also be a line break, which lets the text stand on
    // the next line.
    const std::size_t s = pos + word.size() + util::decode_utf8(src, pos + word.size()).len;
    // A keyword without text is not accepted here. A bare title then finds no match in kKeywords
    // either and ends in kInvalid.
    if (s >= src.size() || src[s] == '\n' || src[s] == '#' || src[s] == ';') return false;
    std::size_t e = src.find_first_of("\n#;", s);
    if (e == std::string_view::npos) e = src.size();
    push(kind, pos, e);
    pos = e;
    return true;
  }
  bool step_main();
  bool run();
};

// Reads one item in main mode and returns false only after pushing kInvalid. Comments and plain
// spaces are passed over without a token, so a true result promises progress but not a new token.
bool Lexer::step_main() {
  // Tried before anything else, so a line that has a direction further along is taken whole,
  // whatever it begins with.
  if (direction()) return true;
  const char c = src[pos];
  if (c == '%' && at(pos + 1, '%')) {
    // The line breaks after a comment are skipped with it and give no kNewline. For a comment on a
    // line of its own, the break before it has already given one.
    std::size_t n = src.find('\n', pos);
    if (n == std::string_view::npos) n = src.size();
    while (n < src.size() && (src[n] == '\n' || src[n] == '\r')) ++n;
    pos = n;
    return true;
  }
  if (c == 'a') {
    if (line_keyword("accDescription", kAccDescription)) return true;
    for (const auto& [word, kind] : {std::pair<std::string_view, std::uint8_t>{"accTitle", kAccTitle},
                                     std::pair<std::string_view, std::uint8_t>{"accDescr", kAccDescr}}) {
      if (src.substr(pos, 8) != word) continue;
      const std::size_t w = util::skip_js_whitespace(src, pos + 8);
      if (at(w, ':')) {
        // Skipping white space passes over line breaks too, so the value may begin on a later
        // line.
        const std::size_t e = util::skip_js_whitespace(src, w + 1);
        push(kind, pos, e);
        pos = e;
        mode = Mode::acc_value;
        pending_value = kind == kAccTitle ? kAccTitleValue : kAccDescrValue;
        return true;
      }
      // Only accDescr has the braced form. No token marks the keyword: block mode pushes the text
      // alone, and an empty pair of braces gives no token at all.
      if (kind == kAccDescr && at(w, '{')) {
        pos = util::skip_js_whitespace(src, w + 1);
        mode = Mode::block;
        return true;
      }
    }
  }
  if (c == 't' && line_keyword("title", kTitle)) return true;
  if (util::is_js_whitespace_at(src, pos)) {
    const std::size_t start = pos;
    std::size_t last_lf = std::string_view::npos;
    while (pos < src.size() && util::is_js_whitespace_at(src, pos)) {
      if (src[pos] == '\n') last_lf = pos;
      pos += util::decode_utf8(src, pos).len;
    }
    // A run of white space gives at most one kNewline, and only if it holds a \n. Two line feeds
    // and two spaces make one token of two bytes; spaces alone make none.
    if (last_lf != std::string_view::npos) push(kNewline, start, last_lf + 1);
    return true;
  }
  if (c == '{' || c == '}') {
    push(c == '{' ? kLbrace : kRbrace, pos, pos + 1);
    ++pos;
    return true;
  }
  if (util::is_word_byte(static_cast<unsigned char>(c))) {
    std::size_t w = pos;
    while (w < src.size() && util::is_word_byte(static_cast<unsigned char>(src[w]))) ++w;
    const std::string_view word = src.substr(pos, w - pos);
    for (const Keyword& k : kKeywords)
      if (k.word == word) {
        push(k.kind, pos, w);
        pos = w;
        // Kinds 14 to 18 are diagram headers, which take no arguments and stay in main mode. Every
        // later keyword must be followed by its bracket.
        if (k.kind >= kPerson) mode = Mode::macro;
        return true;
      }
  }
  // The token is empty and pos stays put, so the parser's error points at the text that could not
  // be read.
  push(kInvalid, pos, pos);
  return false;
}

// Works through the modes until the source is used up, when kEnd is the last token, or until some
// text does not fit, when kInvalid is.
bool Lexer::run() {
  while (true) {
    if (pos >= src.size()) {
      const std::size_t n = src.size();
      // What the end of the source means depends on the mode. An accTitle: with nothing after it
      // still gets its value token, an empty one. Inside an open argument list, quote or block no
      // kEof is pushed, and the parser, which needs one to finish, reports an error.
      switch (mode) {
        case Mode::main:
          push(kEof, n, n);
          break;
        case Mode::macro:
          push(kEofInStruct, n, n);
          break;
        case Mode::acc_value:
          push(pending_value, n, n);
          push(kEof, n, n);
          break;
        default:
          break;
      }
      push(kEnd, n, n);
      return true;
    }
    switch (mode) {
      case Mode::main:
        if (!step_main()) return false;
        break;
      case Mode::macro:
        // The bracket has to follow the keyword directly: Person with a space before its bracket
        // ends in kInvalid.
        if (src[pos] == '(') {
          std::size_t q = pos + 1;
          while (q < src.size() && src[q] == ' ') ++q;
          // An empty first argument is taken together with its comma: (, "Bob") gives an empty
          // argument and then Bob as the second.
          if (at(q, ',')) {
            push(kAttributeEmpty, pos, q + 1);
            pos = q + 1;
          } else {
            pos = pos + 1;
          }
          mode = Mode::argument;
        } else if (src[pos] == ')') {
          ++pos;
          mode = Mode::main;
        } else {
          push(kInvalid, pos, pos);
          return false;
        }
        break;
      case Mode::argument: {
        if (src[pos] == ')') {
          ++pos;
          mode = Mode::main;
          break;
        }
        if (src[pos] == ',') {
          // Two commas together stand for the empty argument between them: ("a",,"b") gives a, an
          // empty one and b, so b stays third.
          if (at(pos + 1, ',')) {
            push(kAttributeEmpty, pos, pos + 2);
            pos += 2;
          } else {
            ++pos;
          }
          break;
        }
        const std::size_t resume = pos;
        std::size_t q = pos;
        while (q < src.size() && src[q] == ' ') ++q;
        // An empty pair of quotes is caught here because string mode pushes nothing when it starts
        // on the closing quote. The argument would vanish and those after it would move up one
        // place.
        if (at(q, '"') && at(q + 1, '"')) {
          push(kAttributeEmpty, q, q + 2);
          pos = q + 2;
        } else if (at(q, '"')) {
          pos = q + 1;
          mode = Mode::string;
        } else if (at(q, '$')) {
          pos = q + 1;
          mode = Mode::key;
        } else {
          // Unquoted text runs to the next comma, or to the end of the source if there is none,
          // and takes line breaks and brackets along. It starts at resume, so leading spaces are
          // kept for the parser to trim.
          std::size_t e = src.find(',', resume);
          if (e == std::string_view::npos) e = src.size();
          push(kStr, resume, e);
          pos = e;
        }
        break;
      }
      case Mode::string:
      case Mode::value:
        // Quoted text takes two rounds: the first pushes everything up to the closing quote, the
        // second steps over that quote and returns to argument. There is no escape, so a quote
        // cannot be part of the text.
        if (src[pos] == '"') {
          ++pos;
          mode = Mode::argument;
        } else {
          std::size_t e = src.find('"', pos);
          if (e == std::string_view::npos) e = src.size();
          push(mode == Mode::string ? kStr : kStrValue, pos, e);
          pos = e;
        }
        break;
      case Mode::key: {
        // Spaces before the = become part of the key; the parser trims them.
        std::size_t e = src.find('=', pos);
        if (e == std::string_view::npos) e = src.size();
        push(kStrKey, pos, e);
        pos = e;
        mode = Mode::separator;
        break;
      }
      case Mode::separator: {
        std::size_t q = pos + 1;
        while (q < src.size() && src[q] == ' ') ++q;
        // Spaces may stand between = and the quote, but the value has to be quoted: $tags=v1 ends
        // in kInvalid.
        if (src[pos] == '=' && pos + 1 < src.size() && at(q, '"')) {
          pos = q + 1;
          mode = Mode::value;
        } else {
          push(kInvalid, pos, pos);
          return false;
        }
        break;
      }
      case Mode::acc_value: {
        // Unlike the text of title, this value may hold # and ; because it stops only at \n.
        std::size_t e = src.find('\n', pos);
        if (e == std::string_view::npos) e = src.size();
        push(pending_value, pos, e);
        pos = e;
        mode = Mode::main;
        break;
      }
      case Mode::block:
        // Again two rounds: the text with its line breaks first, then the brace, which therefore
        // cannot be part of the text.
        if (src[pos] == '}') {
          ++pos;
          mode = Mode::main;
        } else {
          std::size_t e = src.find('}', pos);
          if (e == std::string_view::npos) e = src.size();
          push(kAccDescrMultiline, pos, e);
          pos = e;
        }
        break;
    }
  }
}

// What the parser last finished, which decides what may come next. start follows the header line
// and opened follows a boundary's brace; both need a statement. brk follows a line break and
// allows a statement, a closing brace or the end. said follows a title or description and allows a
// macro even without a line break. done follows a complete macro or a closed boundary and needs a
// line break, a closing brace or the end.
enum class State : std::uint8_t { start, opened, brk, said, done };

// Walks the tokens once, without going back, and applies each statement to the model as soon as it
// is read. src has to be the text the tokens were cut from.
struct Parser {
  std::string_view src;
  std::vector<C4Token> tokens;
  std::size_t cursor = 0;

  std::uint8_t kind() const { return cursor < tokens.size() ? tokens[cursor].kind : std::uint8_t{kEnd}; }
  std::string_view text(std::size_t i) const {
    return i < tokens.size() ? src.substr(tokens[i].start, tokens[i].end - tokens[i].start)
                             : std::string_view();
  }
  CompileError error(std::string_view expected) const {
    // A kInvalid token outranks whatever the parser expected: the error then points at the text
    // the lexer stopped on and lists no expected tokens.
    if (cursor < tokens.size() && tokens[cursor].kind == kInvalid)
      return error::parse_error_at_line("c4", src, tokens[cursor].start, "", true);
    const std::size_t at = cursor < tokens.size() ? tokens[cursor].start : src.size();
    std::string msg = "Expecting ";
    msg += expected;
    msg += ", got '";
    msg += kNames[kind()];
    msg += "'";
    return error::parse_error_at_line("c4", src, at, msg, false);
  }
  std::expected<void, CompileError> expect(std::uint8_t k) {
    if (kind() != k || cursor >= tokens.size())
      return std::unexpected(error("'" + std::string(kNames[k]) + "'"));
    ++cursor;
    return {};
  }
  std::expected<void, CompileError> run(C4Diagram& d);
};

std::expected<void, CompileError> Parser::run(C4Diagram& d) {
  // The header has to be the very first token, so a source that opens with a blank line starts
  // with kNewline and fails here.
  if (kind() < kC4Context || kind() > kC4Deployment || cursor >= tokens.size())
    return std::unexpected(
        error("'direction_tb', 'direction_bt', 'direction_rl', 'direction_lr', 'C4_CONTEXT', "
              "'C4_CONTAINER', 'C4_COMPONENT', 'C4_DYNAMIC', 'C4_DEPLOYMENT'"));
  const std::string header(text(0));
  ++cursor;
  if (auto e = expect(kNewline); !e) return e;
  State state = State::start;
  // Boundaries opened and not yet closed. It goes up once the brace has been read and down with
  // close_boundary, and the diagram can end only at 0.
  std::size_t depth = 0;
  constexpr std::string_view kStatementStart =
      "'title', 'accDescription', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'PERSON', 'REL'";
  while (true) {
    const std::uint8_t k = kind();
    const bool macro = k >= kPerson && k <= kUpdateLayoutConfig;
    const bool said =
        k == kTitle || k == kAccDescription || k == kAccTitle || k == kAccDescr || k == kAccDescrMultiline;
    bool closing = false;
    if (state == State::said || state == State::done) {
      if (k == kNewline) {
        ++cursor;
        state = State::brk;
        continue;
      }
      // With Person("a", "A") Person("b", "B") on one line, the state is done at the second macro,
      // so closing is set and the check at the bottom of the loop rejects it.
      if (state == State::said && macro)
        state = State::opened;
      else
        closing = true;
    }
    if (!closing) {
      if (macro) {
        ++cursor;
        std::vector<C4Arg> args;
        while (true) {
          const std::uint8_t a = kind();
          if (a == kAttributeEmpty) {
            args.push_back({});
          } else if (a == kStr) {
            args.push_back({false, std::string(util::js_trim(text(cursor))), {}});
          } else if (a == kStrKey) {
            const std::string key(util::js_trim(text(cursor)));
            ++cursor;
            if (kind() != kStrValue) return std::unexpected(error("'STR_VALUE'"));
            args.push_back({true, std::string(util::js_trim(text(cursor))), key});
          } else {
            break;
          }
          ++cursor;
        }
        // Person() has no argument tokens and is refused, while Person("") has one empty argument
        // and passes.
        if (args.empty()) return std::unexpected(error("'STR', 'STR_KEY', 'ATTRIBUTE', 'ATTRIBUTE_EMPTY'"));
        bool boundary = false;
        if (k <= kComponentExtQueue) {
          declare_shape(d, kShapeKinds[k - kPerson], k >= kContainer, args);
        } else if (k >= kEnterpriseBoundary && k <= kContainerBoundary) {
          if (k != kBoundary) {
            const std::string word = k == kEnterpriseBoundary ? "ENTERPRISE"
                                     : k == kSystemBoundary   ? "SYSTEM"
                                                              : "CONTAINER";
            // The type word goes in as the third argument, or last if there are fewer than two.
            // System_Boundary("b", "Bank", "x") becomes b, Bank, SYSTEM, x, while plain Boundary
            // keeps its arguments as written.
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(args.size(), 2)),
                        C4Arg{false, word, {}});
          }
          open_boundary(d, args, k == kContainerBoundary ? "container" : "system");
          boundary = true;
        } else if (k >= kNode && k <= kNodeR) {
          open_deployment_node(d, k == kNode ? "node" : k == kNodeL ? "nodeL" : "nodeR", args);
          boundary = true;
        } else if (k >= kRel && k <= kRelIndex) {
          static constexpr std::string_view types[] = {"rel",   "birel", "rel_u", "rel_d",
                                                       "rel_l", "rel_r", "rel_b", "rel"};
          // The first argument of RelIndex is dropped so that the rest line up with those of Rel.
          // The check for empty args above makes the erase valid; with a single argument the list
          // is empty afterwards.
          if (k == kRelIndex) args.erase(args.begin());
          declare_relation(d, types[k - kRel], args);
        } else if (k == kUpdateElStyle) {
          update_element_style(d, args);
        } else if (k == kUpdateRelStyle) {
          update_rel_style(d, args);
        } else {
          update_layout_config(d, args);
        }
        if (!boundary) {
          state = State::done;
          continue;
        }
        // The brace may stand on the next line, and then a line break after it is optional. On the
        // macro's own line it must be followed by one.
        if (kind() == kNewline) {
          ++cursor;
          if (auto e = expect(kLbrace); !e) return e;
          if (kind() == kNewline) ++cursor;
        } else if (kind() == kLbrace) {
          ++cursor;
          if (auto e = expect(kNewline); !e) return e;
        } else {
          return std::unexpected(error("'NEWLINE', 'LBRACE'"));
        }
        ++depth;
        state = State::opened;
        continue;
      }
      // The first statement inside a boundary has to be a macro; a title or description is
      // accepted only after a later line break.
      if (said && state != State::opened) {
        const std::string_view t = text(cursor);
        ++cursor;
        auto after_keyword = [&](std::size_t len) {
          std::string_view rest = t.substr(len);
          // Drops exactly one white-space character, of whatever byte length, to match
          // line_keyword. A title written with two spaces after the keyword keeps the second one.
          if (!rest.empty()) rest.remove_prefix(util::decode_utf8(rest, 0).len);
          return rest;
        };
        if (k == kTitle) {
          d.title = std::string(after_keyword(5));
        } else if (k == kAccDescription) {
          set_c4_acc_descr(d, after_keyword(14));
        } else if (k == kAccTitle || k == kAccDescr) {
          const std::uint8_t want = k == kAccTitle ? kAccTitleValue : kAccDescrValue;
          if (kind() != want) return std::unexpected(error("'" + std::string(kNames[want]) + "'"));
          const std::string_view v = util::js_trim(text(cursor));
          ++cursor;
          if (k == kAccTitle)
            d.acc_title = std::string(v);
          else
            set_c4_acc_descr(d, v);
        } else {
          set_c4_acc_descr(d, util::js_trim(t));
        }
        state = State::said;
        continue;
      }
      // start and opened get this far when no statement followed, so neither a diagram nor a
      // boundary may be empty: a header and a line break alone are an error.
      if (state != State::brk) return std::unexpected(error(kStatementStart));
    }
    // Closing check.
    if (depth > 0) {
      if (k != kRbrace) return std::unexpected(error("'NEWLINE', 'RBRACE'"));
      ++cursor;
      close_boundary(d);
      --depth;
      // A closed boundary counts as a finished statement, so another closing brace may follow it
      // directly, but a new macro needs a line break first.
      state = State::done;
      continue;
    }
    if (k != kEof) return std::unexpected(error("'NEWLINE', 'EOF'"));
    ++cursor;
    if (auto e = expect(kEnd); !e) return e;
    d.diagram_type = header;
    return {};
  }
}

}  // namespace

// Kinds past the end of the table, 65 and up, read as INVALID too.
std::string_view c4_token_name(std::uint8_t kind) { return kind < kNames.size() ? kNames[kind] : "INVALID"; }

// The result of run is dropped because a failure shows in the tokens themselves, through the
// kInvalid at their end.
std::vector<C4Token> lex_c4_diagram(std::string_view source) {
  Lexer lx;
  lx.src = source;
  lx.run();
  // tokens is a member, not a local variable that return would move by itself; without std::move
  // the vector would be copied.
  return std::move(lx.tokens);
}

std::expected<void, CompileError> parse_c4_diagram(std::string_view source, C4Diagram& model) {
  Parser p;
  p.src = source;
  p.tokens = lex_c4_diagram(source);
  return p.run(model);
}

}  // namespace orvane::diagrams::c4
