// The class lexer: a state machine with a mode stack that turns the whole
// source into tokens before any statement is parsed.
#include <array>
#include <cstring>

#include "diagrams/class/class.h"
#include "util/unicode.h"

namespace orvane::diagrams::classes {

namespace {

// Row n is the name of the ClassTokenKind with value n. The size is written out, so a missing name
// shifts the rows after it and leaves the last one empty without a compile error, while one name
// too many does not compile.
constexpr std::array<std::string_view, 61> kTokenNames{"$end",
                                                       "INVALID",
                                                       "CLASS_DIAGRAM",
                                                       "NEWLINE",
                                                       "EOF",
                                                       "SQS",
                                                       "STR",
                                                       "SQE",
                                                       "DOT",
                                                       "GENERICTYPE",
                                                       "LABEL",
                                                       "acc_title",
                                                       "acc_title_value",
                                                       "acc_descr",
                                                       "acc_descr_value",
                                                       "acc_descr_multiline_value",
                                                       "STRUCT_START",
                                                       "STRUCT_STOP",
                                                       "NAMESPACE",
                                                       "STYLE_SEPARATOR",
                                                       "ANNOTATION_START",
                                                       "ANNOTATION_END",
                                                       "CLASS",
                                                       "MEMBER",
                                                       "NOTE_FOR",
                                                       "NOTE",
                                                       "CLASSDEF",
                                                       "ALPHA",
                                                       "COMMA",
                                                       "direction_tb",
                                                       "direction_bt",
                                                       "direction_rl",
                                                       "direction_lr",
                                                       "AGGREGATION",
                                                       "EXTENSION",
                                                       "COMPOSITION",
                                                       "DEPENDENCY",
                                                       "LOLLIPOP",
                                                       "LINE",
                                                       "DOTTED_LINE",
                                                       "CALLBACK",
                                                       "LINK",
                                                       "LINK_TARGET",
                                                       "CLICK",
                                                       "CALLBACK_NAME",
                                                       "CALLBACK_ARGS",
                                                       "HREF",
                                                       "STYLE",
                                                       "CSSCLASS",
                                                       "COLON",
                                                       "BRKT",
                                                       "PCT",
                                                       "MINUS",
                                                       "UNICODE_TEXT",
                                                       "BQUOTE_STR",
                                                       "EDGE_STATE",
                                                       "EOF_IN_STRUCT",
                                                       "OPEN_IN_STRUCT",
                                                       "PLUS",
                                                       "EQUALS",
                                                       "PUNCTUATION"};

// Modes nest, with kModeInitial at the bottom. "namespace N { class A {" leads through Namespace,
// NamespaceBody and Class to ClassBody, with the four outer modes waiting on the stack.
enum Mode : std::uint8_t {
  kModeAccDescr = 0,
  kModeAccDescrMultiline = 1,
  kModeAccTitle = 2,
  kModeBqString = 3,
  kModeCallbackArgs = 4,
  kModeCallbackName = 5,
  kModeClass = 6,
  kModeClassBody = 7,
  kModeGeneric = 8,
  kModeInitial = 9,
  kModeNamespace = 10,
  kModeNamespaceBody = 11,
  kModeString = 12,
};

// mode is the active mode, and stack holds only those to return to. Each step starts with pos
// inside src and has to move pos or change the mode or stack; otherwise lex_class gives up with
// kInvalid.
struct Lexer {
  std::string_view src;
  std::size_t pos = 0;
  std::uint8_t mode = kModeInitial;
  std::vector<std::uint8_t> stack;
  std::vector<ClassToken> tokens;
  bool stopped = false;
  std::size_t direction_checked_until = 0;  // the line up to here holds no direction

  void push(std::uint8_t m) {
    stack.push_back(mode);
    mode = m;
  }
  // With nothing to return to, the mode stays as it is.
  void pop() {
    if (stack.empty()) return;
    mode = stack.back();
    stack.pop_back();
  }
  void emit(std::uint8_t kind, std::size_t start, std::size_t end) {
    tokens.push_back({src.substr(start, end - start), start, kind});
  }
  // The token has empty text and marks where lexing failed. It is also the last one, since stopped
  // ends the loop in lex_class and keeps the end tokens from being added.
  void invalid() {
    tokens.push_back({{}, pos, kInvalid});
    stopped = true;
  }
  bool at(std::string_view text) const { return src.substr(pos).starts_with(text); }
  // Only the byte after the word is checked: "classDef" does not match "class", while "class" at
  // the very end of the source does.
  bool at_word(std::string_view word) const {
    if (!at(word)) return false;
    const std::size_t e = pos + word.size();
    return e >= src.size() || !util::is_word_byte(static_cast<unsigned char>(src[e]));
  }
  std::size_t until(char c) const {
    const std::size_t e = src.find(c, pos);
    return e == std::string_view::npos ? src.size() : e;
  }
  // Stops in front of c, or at the end of the source when c is missing. The delimiter is left for
  // the next step, and the token is empty if pos already stands on it.
  void read_until(std::uint8_t kind, char c) {
    const std::size_t e = until(c);
    emit(kind, pos, e);
    pos = e;
  }
  // One token of `kind` covering `len` bytes.
  void take(std::uint8_t kind, std::size_t len) {
    emit(kind, pos, pos + len);
    pos += len;
  }
  // The same, and the token opens mode m.
  void take_into(std::uint8_t kind, std::size_t len, std::uint8_t m) {
    take(kind, len);
    push(m);
  }
  // Enters mode m, or leaves the current one, over the byte c at the
  // position; false where another byte stands there.
  bool push_over(char c, std::uint8_t m) {
    // No bounds test is needed, because lex_class calls step only while pos is inside the source.
    if (src[pos] != c) return false;
    push(m);
    ++pos;
    return true;
  }
  bool pop_over(char c) {
    if (src[pos] != c) return false;
    pop();
    ++pos;
    return true;
  }

  // Blanks without a line feed vanish. Otherwise everything up to the last line feed becomes a
  // single kNewline, however many empty lines it spans, and the indentation after it waits for the
  // next step. "\n\n  A" gives one kNewline of two bytes, then the two spaces are skipped or start
  // a direction line.
  bool whitespace_run(bool pop_on_line) {
    if (!util::is_js_whitespace_at(src, pos)) return false;
    std::size_t e = pos;
    std::size_t last_lf = std::string_view::npos;
    while (e < src.size()) {
      const auto d = util::decode_utf8(src, e);
      if (!util::is_js_whitespace(d.cp)) break;
      if (src[e] == '\n') last_lf = e;
      e += d.len;
    }
    if (last_lf == std::string_view::npos) {
      pos = e;
      return true;
    }
    // In the class and namespace modes a line end also finishes the statement, so the lexer
    // returns to the mode around it.
    if (pop_on_line) pop();
    emit(kNewline, pos, last_lf + 1);
    pos = last_lf + 1;
    return true;
  }

  bool keyword() {
    if (at("<<")) return take(kAnnotationStart, 2), true;
    if (at(">>")) return take(kAnnotationEnd, 2), true;
    // "note for" stands before "note", which would otherwise match first and leave "for" to be
    // read as a name.
    static constexpr std::pair<std::string_view, std::uint8_t> kWords[] = {
        {"cssClass", kCssClass}, {"callback", kCallback}, {"click", kClick}, {"href", kHref},
        {"link", kLink},         {"note for", kNoteFor},  {"note", kNote}};
    for (const auto& [w, k] : kWords)
      if (at_word(w)) return take(k, w.size()), true;
    return false;
  }

  bool symbol() {
    const char c = src[pos];
    const char n = pos + 1 < src.size() ? src[pos + 1] : '\0';
    switch (c) {
      case '!':
      case '#':
      case '$':
      case '&':
      case '\'':
      case ',':
      case '/':
      case '?':
      case '\\':
        // "#" and "," arrive here only from other modes, since step_initial has already taken them
        // as kBrkt and kComma.
        take(kPunctuation, 1);
        return true;
      case '"':
        push(kModeString);
        ++pos;
        return true;
      case '`':
        push(kModeBqString);
        ++pos;
        return true;
      case '~':
        push(kModeGeneric);
        ++pos;
        return true;
      case '%':
        take(kPct, 1);
        return true;
      case '(':
        if (n == ')') return take(kLollipop, 2), true;
        return false;
      case '*':
        take(kComposition, 1);
        return true;
      case '+':
        take(kPlus, 1);
        return true;
      case '-':
        if (n == '-') return take(kLine, 2), true;
        take(kMinus, 1);
        return true;
      case '.':
        if (n == '.') return take(kDottedLine, 2), true;
        take(kDot, 1);
        return true;
      case ':': {
        // A label keeps its colon and runs to the next line feed, ":" or ";", so ": uses" is one
        // token of six bytes. In ":::" the second colon stops the scan at once, which leaves the
        // test for the style separator. A bare ":" or "::" matches neither and goes back to
        // common().
        std::size_t e = pos + 1;
        while (e < src.size() && src[e] != '\n' && src[e] != ':' && src[e] != ';') ++e;
        if (e > pos + 1) return take(kLabel, e - pos), true;
        if (at(":::")) return take(kStyleSeparator, 3), true;
        return false;
      }
      case '<':
        if (n == '|') return take(kExtension, 2), true;
        take(kDependency, 1);
        return true;
      case '|':
        if (n == '>') return take(kExtension, 2), true;
        return false;
      case '>':
        take(kDependency, 1);
        return true;
      case '=':
        take(kEquals, 1);
        return true;
      case '[':
        take(kSqs, 1);
        return true;
      case ']':
        take(kSqe, 1);
        return true;
      case 'o':
        // A lone "o" is an aggregation end. With a word byte after it, as in "order", it is left
        // to word().
        if (n == '\0' || !util::is_word_byte(static_cast<unsigned char>(n)))
          return take(kAggregation, 1), true;
        return false;
      case '_':
        // A longer name such as "_selfish" fails at_word and becomes an ordinary kAlpha.
        for (std::string_view t : {"_self", "_blank", "_parent", "_top"})
          if (at_word(t)) return take(kLinkTarget, t.size()), true;
        return false;
      default:
        return false;
    }
  }

  bool word() {
    std::size_t e = pos;
    while (e < src.size() && util::is_word_byte(static_cast<unsigned char>(src[e]))) ++e;
    if (e > pos) return take(kAlpha, e - pos), true;
    // Letters outside ASCII come one per token, so a name containing them is spread over several
    // kAlpha and kUnicodeText tokens that the parser has to join.
    if (static_cast<unsigned char>(src[pos]) >= 0x80) {
      const auto d = util::decode_utf8(src, pos);
      if (util::is_unicode_letter(d.cp)) return take(kUnicodeText, d.len), true;
    }
    return false;
  }

  // Keywords, symbols, words; `colon` lets an unmatched ":" through as COLON.
  void common(bool colon) {
    // The order matters: word() would take "note", "_self" or a lone "o" as kAlpha if it ran
    // before the other two.
    if (keyword() || symbol() || word()) return;
    if (colon && src[pos] == ':') return take(kColon, 1);
    invalid();
  }

  // Besides LF and CR this stops at the separators U+2028 and U+2029, compared as their three
  // UTF-8 bytes. Near the end of the source substr returns fewer bytes, so the comparison fails
  // without reading too far.
  std::size_t line_end_from(std::size_t p) const {
    while (p < src.size()) {
      const char c = src[p];
      if (c == '\n' || c == '\r') return p;
      if (src.substr(p, 3) == "\xE2\x80\xA8" || src.substr(p, 3) == "\xE2\x80\xA9") return p;
      ++p;
    }
    return p;
  }

  // A "direction X" anywhere on the rest of the line makes the whole rest
  // one direction token.
  bool direction() {
    // If the rest of the line held no direction from an earlier position, no later part of it can.
    // Without this shortcut every token would scan the line again, and long lines would take
    // quadratic time.
    if (pos < direction_checked_until) return false;
    const std::size_t end = line_end_from(pos);
    const std::string_view rest = src.substr(pos, end - pos);
    direction_checked_until = end;
    static constexpr std::pair<std::string_view, std::uint8_t> kDirs[] = {
        {"TB", kDirectionTb}, {"BT", kDirectionBt}, {"RL", kDirectionRl}, {"LR", kDirectionLr}};
    if (rest.find("direction") == std::string_view::npos) return false;
    // The kinds are tried in table order, each from the last "direction" backwards. A line with
    // both "direction LR" and "direction TB" therefore gives TB, whichever comes first.
    for (const auto& [d, kind] : kDirs) {
      std::size_t k = rest.rfind("direction");
      while (k != std::string_view::npos) {
        std::size_t e = k + 9;
        std::size_t w = e;
        while (w < rest.size() && util::is_js_whitespace_at(rest, w)) w += util::decode_utf8(rest, w).len;
        if (w > e && rest.substr(w).starts_with(d)) {
          // The search ends at the nearest line separator of any sort, but the token runs up to
          // the next line feed.
          const std::size_t lf = until('\n');
          emit(kind, pos, lf);
          pos = lf;
          return true;
        }
        // At 0, k - 1 would wrap to the largest value and start the search from the end of the
        // line again, forever.
        if (k == 0) break;
        k = rest.rfind("direction", k - 1);
      }
    }
    return false;
  }

  void step_initial() {
    // This goes first because the direction token swallows the whole rest of the line, including
    // names standing before the word.
    if (direction()) return;
    if (whitespace_run(false)) return;
    if (at("#")) return take(kBrkt, 1);
    if (at(",")) return take(kComma, 1);
    if (at("[*]")) return take(kEdgeState, 3);
    if (at("%%")) {
      // A comment takes its line end and the empty lines directly below with it, and gives no
      // kNewline.
      std::size_t e = until('\n');
      while (e < src.size() && (src[e] == '\n' || src[e] == '\r')) ++e;
      pos = e;
      return;
    }
    for (auto [word, kind, next] :
         {std::tuple<std::string_view, std::uint8_t, std::uint8_t>{"accTitle", kAccTitle, kModeAccTitle},
          {"accDescr", kAccDescr, kModeAccDescr}}) {
      // A match here is not final: without ":" after the word, or "{" in the case of accDescr, the
      // loop goes on and the text is read as a plain word further down.
      if (!at(word)) continue;
      const std::size_t w = util::skip_js_whitespace(src, pos + word.size());
      if (w < src.size() && src[w] == ':') {
        const std::size_t e = util::skip_js_whitespace(src, w + 1);
        emit(kind, pos, e);
        pos = e;
        push(next);
        return;
      }
      // The braced form gives no kAccDescr token; the parser sees only the kAccDescrMultilineValue
      // that follows.
      if (kind == kAccDescr && w < src.size() && src[w] == '{') {
        pos = util::skip_js_whitespace(src, w + 1);
        push(kModeAccDescrMultiline);
        return;
      }
    }
    // The longer spelling is tested first, so that the shorter one cannot claim its beginning and
    // leave "-v2" behind.
    if (at_word("classDiagram-v2")) return take(kClassDiagram, 15);
    if (at_word("classDiagram")) return take(kClassDiagram, 12);
    // "call" and the blanks after it leave no token. The callback name that comes next is what the
    // parser gets to see.
    if (at("call") && util::is_js_whitespace_at(src, pos + 4)) {
      pos = util::skip_js_whitespace(src, pos + 4);
      push(kModeCallbackName);
      return;
    }
    if (at_word("classDef")) return take(kClassDef, 8);
    if (at_word("class")) return take_into(kClass, 5, kModeClass);
    if (at_word("namespace")) return take_into(kNamespace, 9, kModeNamespace);
    if (at_word("style")) return take(kStyle, 5);
    common(true);
  }

  void step() {
    switch (mode) {
      case kModeInitial:
        step_initial();
        return;
      case kModeClass:
        if (whitespace_run(true)) return;
        if (at("{")) return take_into(kStructStart, 1, kModeClassBody);
        if (at("}")) {
          take(kStructStop, 1);
          // A "}" met in this mode closes the body around the class. For "namespace N { class A }"
          // the stack holds Initial, Namespace and NamespaceBody, so two pops lead back to
          // Namespace, just as a "}" read in the body itself would. With only one mode on the
          // stack, a single pop returns to it.
          const bool two = stack.size() != 1;
          pop();
          if (two) pop();
          return;
        }
        common(false);
        return;
      case kModeClassBody: {
        const char c = src[pos];
        if (c == '\n') {
          ++pos;
          return;
        }
        if (push_over('"', kModeString)) return;
        if (at("[*]")) return take(kEdgeState, 3);
        if (c == '{') return take(kOpenInStruct, 1);
        if (c == '}') {
          take(kStructStop, 1);
          pop();
          return;
        }
        // A member is the raw text up to a line feed or brace, with its blanks kept. Indentation
        // in front of a closing "}" therefore arrives as a kMember of blanks only.
        std::size_t e = pos;
        while (e < src.size() && src[e] != '\n' && src[e] != '{' && src[e] != '}') ++e;
        emit(kMember, pos, e);
        pos = e;
        return;
      }
      case kModeNamespace:
        if (whitespace_run(true)) return;
        if (at("{")) return take_into(kStructStart, 1, kModeNamespaceBody);
        // The brace is not consumed here. After an inner namespace has closed, the lexer is still
        // in that namespace's head mode, and in "namespace A { namespace B { } }" the last "}"
        // belongs to A. Popping without moving lets A's body read the same byte and emit its
        // kStructStop.
        if (at("}")) return pop();
        if (at_word("namespace")) return take_into(kNamespace, 9, kModeNamespace);
        common(false);
        return;
      case kModeNamespaceBody:
        if (whitespace_run(false)) return;
        if (at("[*]")) return take(kEdgeState, 3);
        if (at_word("class")) return take_into(kClass, 5, kModeClass);
        if (at_word("namespace")) return take_into(kNamespace, 9, kModeNamespace);
        if (at("}")) {
          take(kStructStop, 1);
          pop();
          return;
        }
        common(false);
        return;
      case kModeString:
        // An empty string "" closes right here and gives no kStr. Strings may span lines, since
        // only the quote ends them.
        if (pop_over('"')) return;
        read_until(kStr, '"');
        return;
      case kModeBqString:
        if (push_over('"', kModeString)) return;
        if (keyword()) return;
        if (pop_over('`')) return;
        if (push_over('~', kModeGeneric)) return;
        read_until(kBquoteStr, '`');
        return;
      case kModeGeneric:
        if (push_over('"', kModeString)) return;
        if (keyword()) return;
        if (pop_over('~')) return;
        read_until(kGenericType, '~');
        return;
      case kModeAccDescr:
      case kModeAccTitle:
        // The line feed is left in place for the outer mode, which turns it into kNewline.
        read_until(mode == kModeAccDescr ? kAccDescrValue : kAccTitleValue, '\n');
        pop();
        return;
      case kModeAccDescrMultiline:
        if (pop_over('}')) return;
        read_until(kAccDescrMultilineValue, '}');
        return;
      case kModeCallbackName:
        if (src[pos] == '(') {
          // The name mode is popped before the argument mode is pushed, so the single pop at ")"
          // returns to where "call" stood. "call f(a)" gives the name f and the arguments a; "call
          // f( )" skips both parentheses and gives only the name.
          pop();
          const std::size_t w = util::skip_js_whitespace(src, pos + 1);
          if (w < src.size() && src[w] == ')') {
            pos = w + 1;
          } else {
            ++pos;
            push(kModeCallbackArgs);
          }
          return;
        }
        read_until(kCallbackName, '(');
        return;
      case kModeCallbackArgs:
        if (pop_over(')')) return;
        read_until(kCallbackArgs, ')');
        return;
      default:
        invalid();
        return;
    }
  }
};

// Picks the kind of the token that marks the end of the source, so the parser can tell what was
// still open. An unclosed quote in "abc gives kStr for abc, then an empty kStr in place of kEof;
// an open class or namespace body gives kEofInStruct.
std::uint8_t end_kind(std::uint8_t mode) {
  switch (mode) {
    case kModeAccDescr:
      return kAccDescrValue;
    case kModeAccDescrMultiline:
      return kAccDescrMultilineValue;
    case kModeAccTitle:
      return kAccTitleValue;
    case kModeCallbackArgs:
      return kCallbackArgs;
    case kModeCallbackName:
      return kCallbackName;
    case kModeClassBody:
    case kModeNamespaceBody:
      return kEofInStruct;
    case kModeGeneric:
      return kGenericType;
    case kModeString:
      return kStr;
    default:
      return kEof;
  }
}

}  // namespace

// A kind past the table reads as "INVALID" instead of indexing outside it.
std::string_view class_token_name(std::uint8_t kind) {
  return kind < kTokenNames.size() ? kTokenNames[kind] : std::string_view("INVALID");
}

std::vector<ClassToken> lex_class(std::string_view source) {
  Lexer lx;
  lx.src = source;
  while (lx.pos < source.size() && !lx.stopped) {
    // A step that changes neither position, mode nor stack depth would repeat forever, so it ends
    // in kInvalid. Moving pos alone is not required: some steps only pop a mode and let the outer
    // one read the same byte.
    const std::size_t pos = lx.pos, depth = lx.stack.size();
    const std::uint8_t mode = lx.mode;
    lx.step();
    if (lx.stopped) break;
    if (lx.pos == pos && lx.mode == mode && lx.stack.size() == depth) {
      lx.invalid();
      break;
    }
  }
  // A complete run ends with two empty tokens at the source length, the end kind of the mode and
  // then kEnd. An empty source gives just kEof and kEnd.
  if (!lx.stopped) {
    lx.tokens.push_back({{}, source.size(), end_kind(lx.mode)});
    lx.tokens.push_back({{}, source.size(), kEnd});
  }
  // tokens is a member of a local object, which a plain return would copy; the move hands over the
  // vector itself.
  return std::move(lx.tokens);
}

}  // namespace orvane::diagrams::classes
