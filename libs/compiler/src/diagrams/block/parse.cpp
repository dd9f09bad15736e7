/*
 * Turns block-diagram source text into the blocks of a model. The whole text is lexed first by a
 * state machine, which pushes a state on entering quotes, brackets or a statement and pops it on
 * leaving. A character that no rule takes ends the token list with kInvalid, and the parser
 * reports it when it gets there. The parser walks the tokens once, appends blocks to the model's
 * flat vector and ties them together by index, with a stack for the composites still open. Token
 * text is a view of the source or a literal, so the source must outlive the tokens.
 */
#include <array>
#include <charconv>

#include "diagrams/block/block.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::block {
namespace {

// Indexed by token kind in block_token_name, so an entry's position must equal the number of its
// token constant. Moving or inserting a name without the constants would put wrong names into the
// "Expecting ..., got ..." messages.
constexpr std::array<std::string_view, 38> kNames{"$end",
                                                  "INVALID",
                                                  "BLOCK_DIAGRAM_KEY",
                                                  "id-block",
                                                  "COLUMNS",
                                                  "MD_STR",
                                                  "STR",
                                                  "SPACE_BLOCK",
                                                  "DEFAULT",
                                                  "LINKSTYLE",
                                                  "INTERPOLATE",
                                                  "classDef",
                                                  "DEFAULT_CLASSDEF_ID",
                                                  "CLASSDEF_ID",
                                                  "CLASSDEF_STYLEOPTS",
                                                  "class",
                                                  "CLASSENTITY_IDS",
                                                  "STYLECLASS",
                                                  "style",
                                                  "STYLE_ENTITY_IDS",
                                                  "STYLE_DEFINITION_DATA",
                                                  "acc_title",
                                                  "acc_title_value",
                                                  "acc_descr",
                                                  "acc_descr_value",
                                                  "acc_descr_multiline_value",
                                                  "end",
                                                  "NODE_DSTART",
                                                  "NODE_DEND",
                                                  "BLOCK_ARROW_START",
                                                  "BLOCK_ARROW_END",
                                                  "DIR",
                                                  "NODE_ID",
                                                  "LINK",
                                                  "START_LINK",
                                                  "LINK_LABEL",
                                                  "SIZE",
                                                  "EOF"};

// The state decides which rules step() tries. Initial is the statement level; the others last
// until their closing character, the end of their line or the end of their statement.
enum class LexState : std::uint8_t {
  Initial,
  Node,
  String,
  MdString,
  BlockArrow,
  ArrowDir,
  LinkLabelText,
  ClassDef,
  ClassDefStyle,
  Class,
  ClassStyle,
  StyleStmt,
  StyleDefinition,
  AccTitleValue,
  AccDescrValue,
  AccDescrMultiline,
};

// ASCII only. It decides where keywords end and what class and style ids may hold; node ids in
// initial() take a wider set of characters.
bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Steps by whole code points, as JavaScript whitespace includes characters of several bytes. Line
// breaks count too, so a token that takes its trailing whitespace may run onto the next line.
// Returns s.size() when nothing else follows.
std::size_t skip_whitespace_from(std::string_view s, std::size_t p) {
  while (p < s.size()) {
    const util::Decoded d = util::decode_utf8(s, p);
    if (!util::is_js_whitespace(d.cp)) break;
    p += d.len;
  }
  return p;
}

// The end of the text does not count as whitespace: a source that ends in the bare word "style"
// yields a node id, not the start of a style statement.
bool ws_at(std::string_view s, std::size_t p) {
  return p < s.size() && util::is_js_whitespace(util::decode_utf8(s, p).cp);
}

// The word must end where the keyword does: "end" matches at the end of the text or before a
// space, but not in "ending". p may equal s.size() but not exceed it, because substr would throw.
bool keyword_at(std::string_view s, std::size_t p, std::string_view w) {
  if (s.substr(p, w.size()) != w) return false;
  const std::size_t q = p + w.size();
  return q >= s.size() || !is_word(s[q]);
}

// Takes one or more dots, one dash and an optional head, and returns the offset just after them.
// From the first dot of "-.->" it covers ".->", and in "..-" it covers all three characters.
std::optional<std::size_t> match_dotted_link(std::string_view s, std::size_t p) {
  if (p >= s.size() || s[p] != '.' || p + 1 >= s.size()) return std::nullopt;
  std::size_t q = p;
  while (q < s.size() && s[q] == '.') ++q;
  if (q >= s.size() || s[q] != '-') return std::nullopt;
  ++q;
  if (q < s.size() && (s[q] == '>' || s[q] == 'o' || s[q] == 'x')) return q + 1;
  return q;
}

// Matches a complete link and returns the offset after it, without consuming anything. "-->" has a
// run of two dashes and a head, so the result is p + 3; "<-->" first skips its start head, giving
// p + 4; "-.->" has a run of one and goes on to the dotted rule.
std::optional<std::size_t> match_link_arrow(std::string_view s, std::size_t p) {
  std::size_t q = p;
  if (q < s.size() && (s[q] == '<' || s[q] == 'o' || s[q] == 'x')) ++q;
  if (q >= s.size()) return std::nullopt;
  const char c = s[q];
  if (c == '-' || c == '=') {
    std::size_t e = q;
    while (e < s.size() && s[e] == c) ++e;
    const std::size_t run = e - q;
    if (e < s.size()) {
      if (run >= 2 && (s[e] == '>' || s[e] == 'o' || s[e] == 'x')) return e + 1;
      // Three or more are a link without a head, such as "---" or "===". Two without a head give
      // nullopt, which lets link_rule read them as the opening half of a labelled link.
      if (run >= 3) return e;
      if (run == 1 && c == '-') return match_dotted_link(s, e);
      return std::nullopt;
    }
    if (run >= 3) return e;
    if (run == 1 && c == '-') return match_dotted_link(s, e);
    return std::nullopt;
  }
  if (c == '.') return match_dotted_link(s, q);
  return std::nullopt;
}

// Works for one run() only, since the token vector is moved out at the end. Each step that
// succeeds moves p_ or changes the state, which is what makes the loop in run() finish; a new rule
// has to keep to that.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  std::vector<BlockToken> run() {
    while (p_ < s_.size()) {
      if (!step()) {
        // The list stops here without a kEnd. The parser's cur() stays on the last token, so this
        // one is reported and nothing after it is read.
        tokens_.push_back({{}, p_, kInvalid});
        return std::move(tokens_);
      }
    }
    const std::size_t e = s_.size();
    // A value state still open at the end of the text gets an empty value token, so a class
    // statement that ends right after its ids still has its kStyleClass. The kEof emitted in the
    // Initial state is what the parser needs to accept the diagram.
    switch (state_) {
      case LexState::AccDescrValue:
        emit(kAccDescrValue, e, e);
        break;
      case LexState::AccDescrMultiline:
        emit(kAccDescrMultilineValue, e, e);
        break;
      case LexState::AccTitleValue:
        emit(kAccTitleValue, e, e);
        break;
      case LexState::ClassDefStyle:
        emit(kClassDefStyleOpts, e, e);
        break;
      case LexState::ClassStyle:
        emit(kStyleClass, e, e);
        break;
      case LexState::Initial:
        emit(kEof, e, e);
        break;
      case LexState::String:
        emit(kStr, e, e);
        break;
      case LexState::StyleDefinition:
        emit(kStyleDefinitionData, e, e);
        break;
      default:
        break;
    }
    emit(kEnd, e, e);
    return std::move(tokens_);
  }

 private:
  // Moves p_ to the end of the token as well. Rules whose text is a literal or leaves out part of
  // the input push the token themselves and must set p_ on their own.
  void emit(std::uint8_t kind, std::size_t from, std::size_t to) {
    tokens_.push_back({s_.substr(from, to - from), from, kind});
    p_ = to;
  }
  void push(LexState st) {
    stack_.push_back(state_);
    state_ = st;
  }
  // An empty stack leaves the state as it is, so an extra pop does no harm.
  void pop() {
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
  }
  // Gives '\0' past the end, which is neither a word character nor a digit, so lookahead needs no
  // bounds check.
  char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  std::size_t line_end(std::size_t from) const {
    const std::size_t e = s_.find('\n', from);
    return e == std::string_view::npos ? s_.size() : e;
  }

  // The quotes themselves give no token here. The current state is pushed, so the closing quote
  // leads back to wherever the string began, be it a node, a block arrow or a link label.
  bool open_string() {
    if (at(p_ + 1) == '`') {
      push(LexState::MdString);
      p_ += 2;
    } else {
      push(LexState::String);
      p_ += 1;
    }
    return true;
  }

  // Tries a complete link first, then the opening half of one with a label. In `a -- "yes" --> b`
  // the first "--" is followed by a space, so it is no complete link and becomes kStartLink;
  // LinkLabelText then reads the label and the closing "-->".
  bool link_rule() {
    if (auto e = match_link_arrow(s_, p_)) {
      emit(kLink, p_, skip_whitespace_from(s_, *e));
      return true;
    }
    std::size_t q = p_;
    if (at(q) == '<') ++q;
    const std::string_view two = s_.substr(q, 2);
    if (two == "--" || two == "-." || two == "==") {
      const std::size_t from = p_;
      push(LexState::LinkLabelText);
      emit(kStartLink, from, skip_whitespace_from(s_, q + 2));
      return true;
    }
    return false;
  }

  // Reads one token at statement level. The punctuation cases come first, then the keywords, and
  // whatever is left is tried as a node id, so a word that only begins like a keyword ("blocks",
  // "spacer") falls through to the end.
  bool initial() {
    const char c = s_[p_];
    if (ws_at(s_, p_)) {
      p_ = skip_whitespace_from(s_, p_);
      return true;
    }
    auto node_start = [&](std::size_t len) {
      emit(kNodeDStart, p_, p_ + len);
      push(LexState::Node);
      return true;
    };
    switch (c) {
      case '"':
        return open_string();
      case '(':
        // The longest bracket is tested first; otherwise "(((" would be read as "((" with a "("
        // left over.
        if (s_.substr(p_, 3) == "(((") return node_start(3);
        if (at(p_ + 1) == '(' || at(p_ + 1) == '-' || at(p_ + 1) == '[') return node_start(2);
        return node_start(1);
      case ')':
      case '{':
        return node_start(at(p_ + 1) == c ? 2 : 1);
      case '[': {
        const char n = at(p_ + 1);
        return node_start(n == '(' || n == '/' || n == '[' || n == '\\' || n == '|' ? 2 : 1);
      }
      case '>':
        return node_start(1);
      case '-':
        if (at(p_ + 1) == ')') return node_start(2);
        return link_rule();
      case '<':
        if (at(p_ + 1) == '[') {
          emit(kBlockArrowStart, p_, p_ + 2);
          push(LexState::BlockArrow);
          return true;
        }
        return link_rule();
      case '=':
        return link_rule();
      case ':': {
        std::size_t q = p_ + 1;
        while (q < s_.size() && is_digit(s_[q])) ++q;
        // A colon needs at least one digit after it. The token leaves the colon out, so "a:2"
        // gives the id "a" and the size "2".
        if (q == p_ + 1) return false;
        emit(kSize, p_ + 1, q);
        return true;
      }
      default:
        break;
    }
    if (s_.substr(p_, 8) == "accTitle") {
      const std::size_t q = skip_whitespace_from(s_, p_ + 8);
      // Without the colon the word is not a keyword here and may still end up as a node id.
      if (at(q) == ':') {
        const std::size_t from = p_;
        push(LexState::AccTitleValue);
        emit(kAccTitle, from, skip_whitespace_from(s_, q + 1));
        return true;
      }
    }
    if (s_.substr(p_, 8) == "accDescr") {
      const std::size_t q = skip_whitespace_from(s_, p_ + 8);
      if (at(q) == '{') {
        push(LexState::AccDescrMultiline);
        p_ = skip_whitespace_from(s_, q + 1);
        return true;
      }
      if (at(q) == ':') {
        const std::size_t from = p_;
        push(LexState::AccDescrValue);
        emit(kAccDescr, from, skip_whitespace_from(s_, q + 1));
        return true;
      }
    }
    // Must come before the "block" test below: '-' is no word character, so "block" would match
    // first and leave "-beta" behind.
    if (keyword_at(s_, p_, "block-beta")) {
      emit(kDiagramKey, p_, p_ + 10);
      return true;
    }
    if (s_.substr(p_, 5) == "block") {
      // "block:" opens a composite whose own node follows, while a bare "block" opens one without
      // a name.
      if (at(p_ + 5) == ':') {
        emit(kIdBlock, p_, p_ + 6);
        return true;
      }
      if (!is_word(at(p_ + 5))) {
        emit(kDiagramKey, p_, p_ + 5);
        return true;
      }
    }
    if (s_.substr(p_, 7) == "columns" && ws_at(s_, p_ + 7)) {
      const std::size_t q = skip_whitespace_from(s_, p_ + 7);
      if (s_.substr(q, 4) == "auto" && !is_word(at(q + 4))) {
        // "auto" becomes the text "-1", which the layout reads as no column limit. The text is a
        // literal, so it stays valid although it is not part of the source.
        tokens_.push_back({"-1", p_, kColumns});
        p_ = q + 4;
        return true;
      }
      std::size_t e = q;
      while (e < s_.size() && is_digit(s_[e])) ++e;
      if (e > q) {
        tokens_.push_back({s_.substr(q, e - q), p_, kColumns});
        p_ = e;
        return true;
      }
    }
    if (s_.substr(p_, 8) == "classDef" && ws_at(s_, p_ + 8)) {
      const std::size_t from = p_;
      push(LexState::ClassDef);
      emit(kClassDef, from, skip_whitespace_from(s_, p_ + 8));
      return true;
    }
    if (s_.substr(p_, 5) == "class" && ws_at(s_, p_ + 5)) {
      const std::size_t from = p_;
      push(LexState::Class);
      emit(kClass, from, skip_whitespace_from(s_, p_ + 5));
      return true;
    }
    if (keyword_at(s_, p_, "default")) {
      emit(kDefault, p_, p_ + 7);
      return true;
    }
    if (keyword_at(s_, p_, "end")) {
      emit(kEndKw, p_, skip_whitespace_from(s_, p_ + 3));
      return true;
    }
    if (keyword_at(s_, p_, "interpolate")) {
      emit(kInterpolate, p_, p_ + 11);
      return true;
    }
    if (keyword_at(s_, p_, "linkStyle")) {
      emit(kLinkStyle, p_, p_ + 9);
      return true;
    }
    if (s_.substr(p_, 5) == "space") {
      // "space:3" gives the text "3" and a bare "space" gives "1", so the parser reads a number in
      // both cases.
      if (at(p_ + 5) == ':' && is_digit(at(p_ + 6))) {
        std::size_t e = p_ + 6;
        while (e < s_.size() && is_digit(s_[e])) ++e;
        tokens_.push_back({s_.substr(p_ + 6, e - p_ - 6), p_, kSpaceBlock});
        p_ = e;
        return true;
      }
      if (!is_word(at(p_ + 5))) {
        tokens_.push_back({"1", p_, kSpaceBlock});
        p_ += 5;
        return true;
      }
    }
    if (s_.substr(p_, 5) == "style" && ws_at(s_, p_ + 5)) {
      const std::size_t from = p_;
      push(LexState::StyleStmt);
      emit(kStyle, from, skip_whitespace_from(s_, p_ + 5));
      return true;
    }
    // An id runs up to whitespace or a bracket, dash, colon or equals sign, and may hold non-ASCII
    // characters. A character that can't begin one, such as '}', leaves e at p_ and ends the
    // lexing.
    std::size_t e = p_;
    while (e < s_.size()) {
      const util::Decoded d = util::decode_utf8(s_, e);
      if (util::is_js_whitespace(d.cp)) break;
      const char b = s_[e];
      if (b == '(' || b == ')' || b == '-' || b == ':' || b == '<' || b == '=' || b == '>' || b == '[' ||
          b == '{' || b == '}')
        break;
      e += d.len;
    }
    if (e == p_) return false;
    emit(kNodeId, p_, e);
    return true;
  }

  // Between brackets only a quote or a closing bracket is accepted; a space or unquoted text
  // returns false and ends the lexing there. Which opener came before is not checked:
  // block_shape_name judges the pair later.
  bool node() {
    const char c = s_[p_];
    if (c == '"') return open_string();
    auto end = [&](std::size_t len) {
      emit(kNodeDEnd, p_, p_ + len);
      pop();
      return true;
    };
    const std::string_view rest = s_.substr(p_);
    switch (c) {
      case '(':
        if (rest.starts_with("(((")) return end(3);
        if (rest.starts_with("((") || rest.starts_with("(-")) return end(2);
        return end(1);
      case ')':
        if (rest.starts_with(")))")) return end(3);
        if (rest.starts_with("))") || rest.starts_with(")]")) return end(2);
        return end(1);
      case '-':
        return rest.starts_with("-)") && end(2);
      case '/':
      case '\\':
        return at(p_ + 1) == ']' && end(2);
      case ']':
        if (rest.starts_with("])") || rest.starts_with("]>") || rest.starts_with("]]")) return end(2);
        return end(1);
      case '}':
        return end(rest.starts_with("}}") ? 2 : 1);
      default:
        return false;
    }
  }

  bool step() {
    const char c = s_[p_];
    switch (state_) {
      case LexState::Initial:
        return initial();
      case LexState::Node:
        return node();
      case LexState::String: {
        // Empty quotes come here at once, so they produce no kStr token at all.
        if (c == '"') {
          pop();
          ++p_;
          return true;
        }
        const std::size_t e = s_.find('"', p_);
        emit(kStr, p_, e == std::string_view::npos ? s_.size() : e);
        return true;
      }
      case LexState::MdString: {
        if (c == '`' && at(p_ + 1) == '"') {
          pop();
          p_ += 2;
          return true;
        }
        const std::size_t e = s_.find_first_of("`\"", p_);
        const std::size_t to = e == std::string_view::npos ? s_.size() : e;
        // The search stops at the first backtick or quote. When that is the current character and
        // it did not close the string above, nothing can be taken, and false prevents an endless
        // loop.
        if (to == p_) return false;
        emit(kMdStr, p_, to);
        return true;
      }
      // Expects the label in quotes, then "]>" and "(", possibly with whitespace between those
      // two. ArrowDir is pushed on top of this state.
      case LexState::BlockArrow: {
        if (c == '"') return open_string();
        if (s_.substr(p_, 2) == "]>") {
          const std::size_t q = skip_whitespace_from(s_, p_ + 2);
          if (at(q) == '(') {
            push(LexState::ArrowDir);
            p_ = q + 1;
            return true;
          }
        }
        return false;
      }
      case LexState::ArrowDir: {
        if (c == ')') {
          // Two pops, one for ArrowDir and one for the BlockArrow below it, lead back to the state
          // in which the arrow began.
          pop();
          pop();
          tokens_.push_back({"]>", p_, kBlockArrowEnd});
          p_ = skip_whitespace_from(s_, p_ + 1);
          return true;
        }
        std::size_t q = p_;
        bool comma = false;
        if (c == ',') {
          comma = true;
          q = skip_whitespace_from(s_, q + 1);
        }
        // In "(right, down)" the first token is "right"; the comma and space are then skipped and
        // "down" follows. The text may keep whitespace after the word, which the renderer trims.
        for (std::string_view w : {"right", "left", "x", "y", "up", "down"}) {
          if (s_.substr(q, w.size()) == w) {
            emit(kDir, comma ? q : p_, skip_whitespace_from(s_, q + w.size()));
            return true;
          }
        }
        return false;
      }
      case LexState::LinkLabelText: {
        if (c == '"') {
          if (at(p_ + 1) == '`') return open_string();
          const std::size_t from = p_;
          push(LexState::String);
          // The token covers just the opening quote and tells the parser that a label follows. The
          // state was pushed first, so the text is read as kStr and the closing quote returns to
          // LinkLabelText.
          emit(kLinkLabel, from, from + 1);
          return true;
        }
        // The closing half may follow whitespace, which becomes part of the kLink text; chain()
        // trims it before looking at the first and last characters.
        const std::size_t q = skip_whitespace_from(s_, p_);
        if (auto e = match_link_arrow(s_, q)) {
          pop();
          emit(kLink, p_, skip_whitespace_from(s_, *e));
          return true;
        }
        return false;
      }
      case LexState::ClassDef: {
        if (s_.substr(p_, 7) == "DEFAULT" && ws_at(s_, p_ + 7)) {
          emit(kDefaultClassDefId, p_, skip_whitespace_from(s_, p_ + 7));
          // Replaces the state instead of pushing it, so the single pop after the style text ends
          // the whole statement.
          state_ = LexState::ClassDefStyle;
          return true;
        }
        std::size_t e = p_;
        while (e < s_.size() && is_word(s_[e])) ++e;
        if (e == p_ || !ws_at(s_, e)) return false;
        emit(kClassDefId, p_, skip_whitespace_from(s_, e));
        state_ = LexState::ClassDefStyle;
        return true;
      }
      case LexState::Class:
      case LexState::StyleStmt: {
        std::size_t e = p_;
        while (e < s_.size() && is_word(s_[e])) ++e;
        if (e == p_) return false;
        // Takes a list such as "a, b,c" as one token. A comma without a word after it stays
        // outside the token and begins the value that follows.
        while (at(e) == ',') {
          std::size_t q = skip_whitespace_from(s_, e + 1);
          std::size_t w = q;
          while (w < s_.size() && is_word(s_[w])) ++w;
          if (w == q) break;
          e = w;
        }
        const bool cls = state_ == LexState::Class;
        emit(cls ? kClassEntityIds : kStyleEntityIds, p_, e);
        state_ = cls ? LexState::ClassStyle : LexState::StyleDefinition;
        return true;
      }
      case LexState::ClassDefStyle:
      case LexState::ClassStyle:
      case LexState::StyleDefinition:
      case LexState::AccTitleValue:
      case LexState::AccDescrValue: {
        const std::uint8_t kind = state_ == LexState::ClassDefStyle     ? kClassDefStyleOpts
                                  : state_ == LexState::ClassStyle      ? kStyleClass
                                  : state_ == LexState::StyleDefinition ? kStyleDefinitionData
                                  : state_ == LexState::AccTitleValue   ? kAccTitleValue
                                                                        : kAccDescrValue;
        // Takes the rest of the line without its line break. On an empty rest the token is empty
        // and p_ stands still, but the pop still changes the state, so the lexer moves on.
        emit(kind, p_, line_end(p_));
        pop();
        return true;
      }
      case LexState::AccDescrMultiline: {
        if (c == '}') {
          pop();
          ++p_;
          return true;
        }
        const std::size_t e = s_.find('}', p_);
        emit(kAccDescrMultilineValue, p_, e == std::string_view::npos ? s_.size() : e);
        return true;
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t p_ = 0;
  LexState state_ = LexState::Initial;
  std::vector<LexState> stack_;
  std::vector<BlockToken> tokens_;
};

// Whitespace is dropped by code point at both ends. Text of nothing but whitespace gives an empty
// string, because the second loop stops at b.
std::string trimmed(std::string_view s) {
  std::size_t b = skip_whitespace_from(s, 0);
  std::size_t e = s.size();
  while (e > b) {
    const util::Decoded d = util::decode_utf8_before(s, e);
    if (!util::is_js_whitespace(d.cp)) break;
    e -= d.len;
  }
  return std::string(s.substr(b, e - b));
}

// Reads the leading number and ignores what follows it. Text without a number, or with one too
// large for a double, gives 0; for columns, compile_block then rejects that 0.
double read_number(std::string_view t) {
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// The tokens that may begin a statement, as listed in error messages; run() appends 'end' or 'EOF'
// where those would fit as well.
constexpr std::string_view kGeneric =
    "'NODE_ID', 'COLUMNS', 'SPACE_BLOCK', 'BLOCK_DIAGRAM_KEY', 'id-block', 'classDef', 'class', 'style'";

// Holds a view of the source for error positions and writes straight into the caller's model, so
// both must outlive it.
class Parser {
 public:
  Parser(std::string_view source, std::vector<BlockToken> tokens, BlockDiagram& m)
      : source_(source), tokens_(std::move(tokens)), m_(m) {}

  // Clamped to the last token, so reading past the end keeps returning kEnd or kInvalid. The list
  // must not be empty; the lexer adds at least one of the two.
  const BlockToken& cur() const { return tokens_[std::min(cursor_, tokens_.size() - 1)]; }

  // For kInvalid the error carries no list of expected tokens, since the text could not be lexed
  // there. At kEnd the position is the end of the source.
  std::unexpected<CompileError> fail(std::string_view expected) const {
    const BlockToken& t = cur();
    if (t.kind == kInvalid)
      return std::unexpected(error::parse_error_at_line("block", source_, t.start, {}, true));
    std::string msg =
        "Expecting " + std::string(expected) + ", got '" + std::string(block_token_name(t.kind)) + "'";
    const std::size_t pos = t.kind == kEnd ? source_.size() : t.start;
    return std::unexpected(error::parse_error_at_line("block", source_, pos, msg, false));
  }

  // Moves on only when the kind matches, so after a failure the cursor still stands on the
  // offending token.
  std::expected<std::string_view, CompileError> expect(std::uint8_t kind) {
    if (cur().kind != kind) return fail("'" + std::string(block_token_name(kind)) + "'");
    return tokens_[cursor_++].text;
  }

  // Returns an index, not a reference: the vector may reallocate on the next add, which would
  // leave references dangling.
  std::size_t add(Block b) {
    m_.blocks.push_back(std::move(b));
    return m_.blocks.size() - 1;
  }

  struct NodeParts {
    std::string id;
    std::optional<std::string> label;
    std::optional<std::vector<std::string>> directions;
    std::string shape_key;
    bool has_shape = false;
  };

  std::expected<NodeParts, CompileError> node() {
    NodeParts n;
    auto id = expect(kNodeId);
    if (!id) return std::unexpected(id.error());
    n.id = *id;
    if (cur().kind == kNodeDStart) {
      n.shape_key = cur().text;
      ++cursor_;
      auto label = expect(kStr);
      if (!label) return std::unexpected(label.error());
      n.label = std::string(*label);
      auto close = expect(kNodeDEnd);
      if (!close) return std::unexpected(close.error());
      // Opening and closing text together form the key of the shape table: "[" and "]" give "[]",
      // "((" and "))" give "(())".
      n.shape_key += *close;
      n.has_shape = true;
    } else if (cur().kind == kBlockArrowStart) {
      ++cursor_;
      auto label = expect(kStr);
      if (!label) return std::unexpected(label.error());
      n.label = std::string(*label);
      std::vector<std::string> dirs;
      // At least one direction is required, as the loop body runs before its test.
      do {
        auto d = expect(kDir);
        if (!d) return std::unexpected(d.error());
        dirs.emplace_back(*d);
      } while (cur().kind == kDir);
      if (auto e = expect(kBlockArrowEnd); !e) return std::unexpected(e.error());
      n.directions = std::move(dirs);
      n.shape_key = "<[]>";
      n.has_shape = true;
    }
    return n;
  }

  Block node_block(NodeParts&& n) {
    Block b;
    b.id = std::move(n.id);
    b.label = std::move(n.label);
    b.directions = std::move(n.directions);
    // A node written without brackets gets the type "na"; bracket pairs unknown to the table get
    // the same name.
    b.type = n.has_shape ? block_shape_name(n.shape_key) : "na";
    b.width_in_columns = 1;
    return b;
  }

  // Reads a node and the links that follow it, adding blocks in reading order: "a --> b --> c"
  // gives a, the edge "a-b", b, the edge "b-c" and c. A size is read after the first node only;
  // after a later one it ends the chain and run() fails on it.
  std::expected<std::vector<std::size_t>, CompileError> chain() {
    auto first = node();
    if (!first) return std::unexpected(first.error());
    Block fb = node_block(std::move(*first));
    if (cur().kind == kSize) {
      fb.width_in_columns = read_number(cur().text);
      ++cursor_;
    }
    // Copied before the block is moved into the model, which would empty its id.
    std::string prev_id = *fb.id;
    std::vector<std::size_t> out{add(std::move(fb))};
    while (cur().kind == kLink || cur().kind == kStartLink) {
      std::string label;
      if (cur().kind == kStartLink) {
        ++cursor_;
        if (auto l = expect(kLinkLabel); !l) return std::unexpected(l.error());
        auto s = expect(kStr);
        if (!s) return std::unexpected(s.error());
        label = *s;
      }
      auto link = expect(kLink);
      if (!link) return std::unexpected(link.error());
      const std::string arrow = trimmed(*link);
      auto next = node();
      if (!next) return std::unexpected(next.error());
      Block nb = node_block(std::move(*next));
      Block e;
      e.type = "edge";
      // The id is made of both ends alone, so two links from a to b are both called "a-b".
      e.id = prev_id + "-" + *nb.id;
      e.start = prev_id;
      e.end = *nb.id;
      e.label = label;
      // After a label only the closing half of the link is judged: `-. "x" .->` leaves ".->",
      // which still ends in '>' and contains ".-", so the edge is dotted with a pointed end.
      const char last = arrow.empty() ? '\0' : arrow.back();
      const char first_c = arrow.empty() ? '\0' : arrow.front();
      e.arrow_type_end = last == '>'   ? "arrow_point"
                         : last == 'o' ? "arrow_circle"
                         : last == 'x' ? "arrow_cross"
                                       : "";
      e.arrow_type_start = first_c == '<'   ? "arrow_point"
                           : first_c == 'o' ? "arrow_circle"
                           : first_c == 'x' ? "arrow_cross"
                                            : "arrow_open";
      e.pattern = arrow.find(".-") != std::string::npos ? "dotted" : "solid";
      e.thickness = arrow.find("==") != std::string::npos ? "thick" : "normal";
      prev_id = *nb.id;
      out.push_back(add(std::move(e)));
      out.push_back(add(std::move(nb)));
    }
    return out;
  }

  std::expected<void, CompileError> run() {
    if (cur().kind != kDiagramKey) return fail("'BLOCK_DIAGRAM_KEY'");
    ++cursor_;
    // What must be restored at the matching "end": the list of the enclosing composite, and for
    // "block:" the chain that named the new one.
    struct Open {
      std::vector<std::size_t> enclosing;
      bool by_id_block;
      std::vector<std::size_t> chain;
    };
    std::vector<Open> stack;
    // Indices of the blocks of the innermost open composite, or of the diagram itself when the
    // stack is empty.
    std::vector<std::size_t> children;
    while (true) {
      const BlockToken& t = cur();
      switch (t.kind) {
        case kDiagramKey:
          ++cursor_;
          stack.push_back({std::move(children), false, {}});
          // A moved-from vector has no guaranteed content, so it is cleared before the new
          // composite collects its children.
          children.clear();
          break;
        case kIdBlock: {
          ++cursor_;
          if (cur().kind != kNodeId) return fail("'NODE_ID'");
          auto c = chain();
          if (!c) return std::unexpected(c.error());
          stack.push_back({std::move(children), true, std::move(*c)});
          children.clear();
          break;
        }
        case kColumns: {
          Block b;
          b.type = "column-setting";
          b.columns = read_number(t.text);
          ++cursor_;
          children.push_back(add(std::move(b)));
          break;
        }
        case kSpaceBlock: {
          Block b;
          b.type = "space";
          // Spaces and composites draw on the same counter, which keeps their generated ids apart.
          b.id = "id-" + std::to_string(++m_.id_counter);
          b.space_width = read_number(t.text);
          ++cursor_;
          children.push_back(add(std::move(b)));
          break;
        }
        case kClassDef: {
          ++cursor_;
          auto id = expect(kClassDefId);
          if (!id) return std::unexpected(id.error());
          auto css = expect(kClassDefStyleOpts);
          if (!css) return std::unexpected(css.error());
          Block b;
          b.type = "classDef";
          // Lexed ids and styles may carry whitespace around them, so they are trimmed before
          // being stored.
          b.id = trimmed(*id);
          b.css = trimmed(*css);
          children.push_back(add(std::move(b)));
          break;
        }
        case kClass: {
          ++cursor_;
          auto ids = expect(kClassEntityIds);
          if (!ids) return std::unexpected(ids.error());
          auto cls = expect(kStyleClass);
          if (!cls) return std::unexpected(cls.error());
          Block b;
          b.type = "applyClass";
          b.id = trimmed(*ids);
          b.class_name = trimmed(*cls);
          children.push_back(add(std::move(b)));
          break;
        }
        case kStyle: {
          ++cursor_;
          auto ids = expect(kStyleEntityIds);
          if (!ids) return std::unexpected(ids.error());
          auto st = expect(kStyleDefinitionData);
          if (!st) return std::unexpected(st.error());
          Block b;
          b.type = "applyStyles";
          b.id = trimmed(*ids);
          b.style_text = trimmed(*st);
          children.push_back(add(std::move(b)));
          break;
        }
        case kNodeId: {
          auto c = chain();
          if (!c) return std::unexpected(c.error());
          children.insert(children.end(), c->begin(), c->end());
          break;
        }
        case kEndKw: {
          // An "end" needs an open block with at least one child; an empty block is an error.
          if (stack.empty() || children.empty()) return fail(kGeneric);
          ++cursor_;
          Open open = std::move(stack.back());
          stack.pop_back();
          ++m_.id_counter;
          std::size_t composite;
          // A single named node becomes the composite itself and so keeps its id, label and width:
          // "block:g:2" gives a composite g two columns wide. Otherwise a new block is added.
          if (open.by_id_block && open.chain.size() == 1) {
            composite = open.chain[0];
            m_.blocks[composite].type = "composite";
            m_.blocks[composite].children = std::move(children);
          } else {
            Block b;
            b.type = "composite";
            if (!open.by_id_block) {
              b.id = "id-" + std::to_string(m_.id_counter);
              b.label = "";
            }
            b.children = std::move(children);
            composite = add(std::move(b));
          }
          children = std::move(open.enclosing);
          children.push_back(composite);
          break;
        }
        case kEof:
          if (!stack.empty()) return fail(std::string(kGeneric) + ", 'end'");
          // A diagram without any statement is an error too.
          if (children.empty()) return fail(kGeneric);
          return build_block_model(m_, children);
        default:
          // With nothing collected yet neither the end of the text nor "end" would be accepted, so
          // the message names neither. Otherwise it names the one that fits the nesting.
          if (children.empty()) return fail(kGeneric);
          return fail(std::string(kGeneric) + (stack.empty() ? ", 'EOF'" : ", 'end'"));
      }
    }
  }

 private:
  std::string_view source_;
  std::vector<BlockToken> tokens_;
  std::size_t cursor_ = 0;
  BlockDiagram& m_;
};

}  // namespace

// A kind outside the table gives an empty name instead of reading past it.
std::string_view block_token_name(std::uint8_t kind) { return kind < kNames.size() ? kNames[kind] : ""; }

std::vector<BlockToken> lex_block(std::string_view source) { return Lexer(source).run(); }

// The key is the opening bracket text followed by the closing one. A pair that is not listed, such
// as "[" closed by ")", gives "na", so mixed brackets are no parse error.
std::string block_shape_name(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kShapes{{
      {"[]", "square"},
      {"()", "round"},
      {">]", "rect_left_inv_arrow"},
      {"{}", "diamond"},
      {"(())", "circle"},
      {"{{}}", "hexagon"},
      {"([])", "stadium"},
      {"[[]]", "subroutine"},
      {"[()]", "cylinder"},
      {"[//]", "lean_right"},
      {"[\\\\]", "lean_left"},
      {"[/\\]", "trapezoid"},
      {"[\\/]", "inv_trapezoid"},
      {"<[]>", "block_arrow"},
      {"((()))", "doublecircle"},
  }};
  for (const auto& [k, v] : kShapes)
    if (k == key) return std::string(v);
  return "na";
}

// Blocks are added to the model while parsing, so after an error it holds whatever was read up to
// that point.
std::expected<void, CompileError> parse_block(std::string_view source, BlockDiagram& model) {
  Parser p(source, lex_block(source), model);
  return p.run();
}

}  // namespace orvane::diagrams::block
