// The state lexer: in every mode a fixed list of rules is tried in order
// and the first that matches wins. Rest-of-line scans (direction keywords,
// markers) are computed once per line.
#include <algorithm>
#include <array>

#include "diagrams/state/state.h"
#include "util/unicode.h"

namespace orvane::diagrams::state {

namespace {

// Indexed by token kind, so the order here must follow the numbering of the kinds. "INVALID"
// stands at two places, so a name does not lead back to a single kind.
constexpr std::array<std::string_view, 50> kNames{"acc_descr",
                                                  "acc_descr_multiline_value",
                                                  "acc_descr_value",
                                                  "acc_title",
                                                  "acc_title_value",
                                                  "-->",
                                                  "AS",
                                                  "CHOICE",
                                                  "class",
                                                  "classDef",
                                                  "CLASSDEF_ID",
                                                  "CLASSDEF_STYLEOPTS",
                                                  "CLASSENTITY_IDS",
                                                  "CLICK",
                                                  "COMPOSIT_STATE",
                                                  "CONCURRENT",
                                                  "DEFAULT",
                                                  "DEFAULT_CLASSDEF_ID",
                                                  "DESCR",
                                                  "direction_bt",
                                                  "direction_lr",
                                                  "direction_rl",
                                                  "direction_tb",
                                                  "EDGE_STATE",
                                                  "$end",
                                                  "INVALID",
                                                  "FORK",
                                                  "HIDE_EMPTY",
                                                  "HREF",
                                                  "ID",
                                                  "INVALID",
                                                  "JOIN",
                                                  "left_of",
                                                  "NL",
                                                  "note",
                                                  "NOTE_TEXT",
                                                  "right_of",
                                                  "scale",
                                                  "SD",
                                                  "STATE_DESCR",
                                                  "STRING",
                                                  "STRUCT_START",
                                                  "STRUCT_STOP",
                                                  "style",
                                                  "STYLE_IDS",
                                                  "STYLE_SEPARATOR",
                                                  "STYLECLASS",
                                                  "STYLEDEF_STYLEOPTS",
                                                  "WIDTH",
                                                  ""};

// The lexer's modes. Lexer::mode holds the current one and Lexer::stack those to return to; step()
// picks the rules by it, and finish() decides by it whether an empty closing token is due.
enum Mode : std::uint8_t {
  kDocument,
  kCompositeBody,
  kStateDecl,
  kStateAlias,
  kStateString,
  kNotePosition,
  kNoteId,
  kNoteTextMode,
  kFloatingNoteText,
  kFloatingNoteId,
  kAccTitleLine,
  kAccDescrLine,
  kAccDescrBlock,
  kClassDefName,
  kClassDefStyles,
  kClassIds,
  kClassName,
  kStyleIdsMode,
  kStyleOpts,
  kScaleMode,
};

bool is_word(char c) { return util::is_word_byte(static_cast<unsigned char>(c)); }

// What the whole-line scans found on one line, kept so that rules asking about the rest of the
// line need not rescan it at every position. Storing the last hit is enough: if it lies before
// pos, no hit is left ahead.
struct LineMemo {
  // No position is both at least 1 and at most 0, so the first lookup always computes.
  std::size_t start = 1, end = 0;  // empty: nothing computed
  // Per direction (TB, BT, RL, LR): the last "direction" start on the line
  // that is followed by white space and the letters, and the letters' end.
  std::array<std::size_t, 4> dir_start{}, dir_letters{};
  std::array<bool, 4> dir_found{};
  // Indexed by the result of find_state_marker, 0 to 5.
  std::array<std::size_t, 6> marker_last{};
  std::array<bool, 6> marker_found{};
  std::vector<std::size_t> braces;  // positions of "{" on the line
};

// Holds the position, the mode and the tokens so far. Each step() applies one rule at pos, which
// may add tokens, move pos or change the mode; lex_state_source repeats it until the source is
// used up or a step returns false.
struct Lexer {
  std::string_view src;
  std::size_t pos = 0;
  std::uint8_t mode = kDocument;
  std::vector<std::uint8_t> stack;
  std::vector<StateToken> tokens;
  std::optional<std::string> error;
  LineMemo memo;
  // The next "%%" at or after pct_from (npos: none); positions only grow.
  std::size_t pct_from = std::string_view::npos, pct_at = 0;

  // Saves the current mode for pop(). Calling pop() and then push_mode() replaces the current mode
  // and keeps the one to return to, which is how multi-part statements move from part to part.
  void push_mode(std::uint8_t m) {
    stack.push_back(mode);
    mode = m;
  }
  void pop() {
    // With nothing saved, the current mode stays.
    if (stack.empty()) return;
    mode = stack.back();
    stack.pop_back();
  }
  void push_token(std::uint8_t kind, std::size_t from, std::size_t to) {
    StateToken t;
    t.start = from;
    t.kind = kind;
    // A range that cuts through a UTF-8 character gives a token with empty text, though pos still
    // moves to its end.
    if (util::is_char_boundary(src, from) && util::is_char_boundary(src, to))
      t.text = src.substr(from, to - from);
    tokens.push_back(t);
    pos = to;
  }
  // Trims the text alone: start and pos still cover the untrimmed range.
  void push_trimmed(std::uint8_t kind, std::size_t from, std::size_t to) {
    push_token(kind, from, to);
    tokens.back().text = util::js_trim(tokens.back().text);
  }
  void push_empty(std::uint8_t kind) { tokens.push_back({{}, pos, kind}); }
  // Adds the failure token and returns false, so that "return fail()" ends the lexing. finish() is
  // not run then, and the token list has no kEnd.
  bool fail() {
    push_empty(kLexFailure);
    return false;
  }
  std::size_t next_comment(std::size_t from) {
    // Search again only if nothing is cached, from lies before the cached search, or the found
    // "%%" is already behind. A cached "none" holds for every later position, so long sources are
    // not rescanned for each id.
    if (pct_from == std::string_view::npos || from < pct_from ||
        (pct_at != std::string_view::npos && pct_at < from)) {
      pct_from = from;
      pct_at = src.find("%%", from);
    }
    return pct_at;
  }
  // Adds an id that ends where a "%%" comment starts: "ab%%cd" gives "ab" and leaves pos at the
  // "%%". When the range itself starts with "%%" it is skipped without a token and the result is
  // false, which lets callers stay in their mode and wait for a real id.
  bool push_id_token(std::size_t from, std::size_t to) {
    const std::size_t c = next_comment(from);
    if (c != std::string_view::npos && c + 2 <= to) {
      if (c == from) {
        pos = to;
        return false;
      }
      push_token(kId, from, c);
      return true;
    }
    push_token(kId, from, to);
    return true;
  }
  bool space_at(std::size_t p) const { return util::is_js_whitespace_at(src, p); }
  std::size_t skip_space(std::size_t p) const { return util::skip_js_whitespace(src, p); }
  // Stops at a line feed only; other line ends that count as white space, such as a carriage
  // return, are skipped.
  std::size_t skip_space_no_lf(std::size_t p) const {
    while (p < src.size() && src[p] != '\n' && space_at(p)) p += util::decode_utf8(src, p).len;
    return p;
  }
  // Tests for the four JavaScript line ends: LF, CR, U+2028 and U+2029, the last two as their
  // three UTF-8 bytes. Reads src[p] directly, so p must be inside the source.
  bool is_line_end(std::size_t p) const {
    const char c = src[p];
    return c == '\n' || c == '\r' || src.substr(p, 3) == "\xE2\x80\xA8" || src.substr(p, 3) == "\xE2\x80\xA9";
  }
  std::size_t line_end(std::size_t p) const {
    while (p < src.size() && !is_line_end(p)) ++p;
    return p;
  }
  // Gives the end of the source when c is not found, so an unclosed string or block runs to the
  // end.
  std::size_t until(std::size_t p, char c) const {
    const std::size_t e = src.find(c, p);
    return e == std::string_view::npos ? src.size() : e;
  }
  bool keyword_ci(std::size_t p, std::string_view kw) const {
    if (p + kw.size() > src.size()) return false;
    for (std::size_t i = 0; i < kw.size(); ++i)
      if (util::ascii_lower(src[p + i]) != util::ascii_lower(kw[i])) return false;
    return true;
  }
  // The keyword must not run on into a longer word: "default" matches before a space or at the end
  // of the source, but not in "defaults".
  bool keyword_boundary(std::size_t p, std::string_view kw) const {
    return keyword_ci(p, kw) && (p + kw.size() >= src.size() || !is_word(src[p + kw.size()]));
  }
  // Keyword followed by one or more white-space characters; the end of it.
  std::optional<std::size_t> keyword_space(std::size_t p, std::string_view kw) const {
    if (!keyword_ci(p, kw) || !space_at(p + kw.size())) return std::nullopt;
    return skip_space(p + kw.size());
  }

  // Returns the facts about the line that holds pos, computing them when pos has left the
  // remembered line. The reference is to memo itself, so a later call from another line overwrites
  // what it shows.
  const LineMemo& line_memo() {
    if (pos >= memo.start && pos <= memo.end) return memo;
    std::size_t ls = pos;
    while (ls > 0 && !is_line_end(ls - 1)) --ls;
    LineMemo m;
    m.start = ls;
    m.end = line_end(pos);
    static constexpr std::string_view kDirs[] = {"TB", "BT", "RL", "LR"};
    // The keyword has to fit on this line, but the white space after it may include line ends, so
    // the two letters may stand on a later line.
    for (std::size_t p = ls; p + 9 <= m.end; ++p) {
      if (!keyword_ci(p, "direction")) continue;
      const std::size_t w = skip_space(p + 9);
      if (w == p + 9 || w + 2 > src.size()) continue;
      for (int d = 0; d < 4; ++d)
        if (keyword_ci(w, kDirs[d])) {
          m.dir_found[d] = true;
          m.dir_start[d] = p;
          m.dir_letters[d] = w + 2;
        }
    }
    for (std::size_t p = ls; p < m.end; ++p)
      if (src[p] == '{') m.braces.push_back(p);
    // The text is cut at the line end so that a marker cannot run past it; it still starts at 0,
    // so positions stay those of the source.
    for (std::size_t p = ls; p < m.end; ++p)
      if (auto k = find_state_marker(src.substr(0, m.end), p)) {
        m.marker_found[*k] = true;
        m.marker_last[*k] = p;
      }
    memo = m;
    return memo;
  }

  // The token runs from pos, not from the keyword, to the line feed after the letters. Directions
  // are tried as TB, BT, RL, LR whatever their place on the line, so "direction LR direction TB"
  // read from its start gives kDirectionTb.
  bool direction_rule() {
    const LineMemo& m = line_memo();
    static constexpr std::uint8_t kKinds[] = {kDirectionTb, kDirectionBt, kDirectionRl, kDirectionLr};
    for (int d = 0; d < 4; ++d)
      if (m.dir_found[d] && m.dir_start[d] >= pos) {
        push_token(kKinds[d], pos, until(m.dir_letters[d], '\n'));
        return true;
      }
    return false;
  }

  // The description after ":" (rule 27); the end, or nothing.
  std::optional<std::size_t> description_end(std::size_t colon) const {
    std::size_t p = colon + 1;
    while (p < src.size() && src[p] != ';' && src[p] != '\n') {
      // A colon may be part of the description if an ordinary character follows, and the two are
      // taken together: ":a:b" is one description, while ":a::b" ends after "a".
      if (src[p] == ':') {
        if (p + 1 >= src.size() || src[p + 1] == ':' || src[p + 1] == ';' || src[p + 1] == '\n') break;
        p += 2;
        continue;
      }
      ++p;
    }
    // Nothing after the colon means no description. This is also the result for ":::", which
    // leaves it to the style separator rule.
    if (p == colon + 1) return std::nullopt;
    return p;
  }

  // One step of document mode, or with body set, of the inside of a composite state's braces. The
  // order of the rules matters: the id rule near the end takes almost any text, so keywords and
  // "[*]" have to be tried before it. Returns false only through fail().
  bool step_document(bool body) {
    const char c = src[pos];
    if (!body) {
      if (keyword_boundary(pos, "click")) return push_token(kClick, pos, pos + 5), true;
      if (keyword_boundary(pos, "href")) return push_token(kHref, pos, pos + 4), true;
      if (c == '"') {
        const std::size_t q = src.find('"', pos + 1);
        if (q != std::string_view::npos) return push_token(kString, pos, q + 1), true;
      }
      if (keyword_boundary(pos, "default")) return push_token(kDefault, pos, pos + 7), true;
      if (direction_rule()) return true;
      // A run of line feeds becomes a single kNl token here, while a body skips line feeds without
      // a token.
      if (c == '\n') {
        std::size_t e = pos;
        while (e < src.size() && src[e] == '\n') ++e;
        return push_token(kNl, pos, e), true;
      }
      if (space_at(pos)) {
        // This skip also crosses line feeds, so a run of white space that starts with a blank
        // gives no kNl.
        pos = skip_space(pos);
        return true;
      }
    } else {
      if (c == '\n') {
        if (direction_rule()) return true;
        ++pos;
        return true;
      }
      if (space_at(pos)) {
        pos = skip_space_no_lf(pos);
        return true;
      }
    }
    if (c == '#') {
      pos = until(pos, '\n');
      return true;
    }
    // Stops before the line feed, which the next step handles. Text starting with "%%{" is left to
    // the later rules.
    if (src.substr(pos, 2) == "%%" && src.substr(pos, 3) != "%%{") {
      pos = until(pos, '\n');
      return true;
    }
    if (auto e = keyword_space(pos, "classDef")) {
      push_token(kClassDef, pos, *e);
      push_mode(kClassDefName);
      return true;
    }
    if (auto e = keyword_space(pos, "class")) {
      push_token(kClass, pos, *e);
      push_mode(kClassIds);
      return true;
    }
    if (!body)
      if (auto e = keyword_space(pos, "scale")) {
        push_token(kScale, pos, *e);
        push_mode(kScaleMode);
        return true;
      }
    if (auto e = keyword_space(pos, "style")) {
      push_token(kStyle, pos, *e);
      push_mode(kStyleIdsMode);
      return true;
    }
    if (auto e = keyword_space(pos, "state")) {
      // The keyword gives no token of its own. Pushing the mode makes the end of the declaration
      // return to the document or body it started in.
      pos = *e;
      push_mode(kStateDecl);
      return true;
    }
    if (!body) {
      if (keyword_ci(pos, "stateDiagram")) {
        // 12 is the length of "stateDiagram". The suffix is optional, but white space must follow,
        // or the text falls through to the later rules.
        std::size_t e = pos + 12;
        if (src.substr(e, 3) == "-v2") e += 3;
        if (space_at(e)) return push_token(kSd, pos, skip_space(e)), true;
      }
      for (auto [kw, kind, next] :
           {std::tuple<std::string_view, std::uint8_t, std::uint8_t>{"accTitle", kAccTitle, kAccTitleLine},
            {"accDescr", kAccDescr, kAccDescrLine}}) {
        if (!keyword_ci(pos, kw)) continue;
        const std::size_t w = skip_space(pos + kw.size());
        if (w < src.size() && src[w] == ':') {
          push_token(kind, pos, skip_space(w + 1));
          push_mode(next);
          return true;
        }
        // The block form gives no token for its opening; its text comes from kAccDescrBlock.
        if (kind == kAccDescr && w < src.size() && src[w] == '{') {
          pos = skip_space(w + 1);
          push_mode(kAccDescrBlock);
          return true;
        }
      }
    } else {
      // In a body, class, style and state are tried before this, so such a line keeps its meaning
      // even with "direction LR" further on. In document mode the direction rule comes first and
      // would take that line.
      if (direction_rule()) return true;
    }
    if (body && c == '}') {
      // Returns to the mode saved when this body was opened, so nested bodies close one at a time.
      push_token(kStructStop, pos, pos + 1);
      pop();
      return true;
    }
    if (!body && c == '{') {
      push_token(kStructStart, pos, pos + 1);
      push_mode(kCompositeBody);
      return true;
    }
    if (auto e = keyword_space(pos, "note")) {
      push_token(kNote, pos, *e);
      push_mode(kNotePosition);
      return true;
    }
    if (!body && keyword_boundary(pos, "hide empty description"))
      return push_token(kHideEmpty, pos, pos + 22), true;
    if (src.substr(pos, 3) == "[*]") return push_token(kEdgeState, pos, pos + 3), true;
    {
      std::size_t e = pos;
      // An id stops at ":", "-", "{" or white space, so "a-->b" gives "a" and leaves the arrow for
      // the next step.
      while (e < src.size() && src[e] != ':' && src[e] != '-' && src[e] != '{' && !space_at(e))
        e += util::decode_utf8(src, e).len;
      if (e > pos) {
        // The result can be ignored: with or without a token, pos has moved on.
        push_id_token(pos, e);
        return true;
      }
    }
    // Has to come before the "--" test below, which would match the first two characters of an
    // arrow.
    if (src.substr(pos, 3) == "-->") return push_token(kArrow, pos, pos + 3), true;
    if (body && src.substr(pos, 2) == "--") return push_token(kConcurrent, pos, pos + 2), true;
    if (c == ':') {
      if (auto e = description_end(pos)) return push_trimmed(kDescr, pos, *e), true;
      if (src.substr(pos, 3) == ":::") return push_token(kStyleSeparator, pos, pos + 3), true;
    }
    // Only ":" or "-" can get this far in document mode, so one byte is a whole character. The
    // document goes on after a kInvalid token, while a body stops.
    if (!body) return push_token(kInvalid, pos, pos + 1), true;
    return fail();
  }

  // Reports two words before a "{" on the same line, as in "foo bar {". It only sets the message
  // and returns true; the caller adds the failure token. Without a brace ahead there is no error,
  // and the two words become separate tokens.
  bool single_word_error() {
    std::size_t e = pos;
    while (e < src.size() && is_word(src[e])) ++e;
    if (e == pos || !space_at(e)) return false;
    const std::size_t w = skip_space_no_lf(e);
    if (w >= src.size() || !is_word(src[w])) return false;
    const LineMemo& m = line_memo();
    // The braces were collected from left to right, so they are sorted and a binary search finds
    // the first at or after the second word.
    const auto it = std::lower_bound(m.braces.begin(), m.braces.end(), w);
    if (it == m.braces.end()) return false;
    const std::size_t brace = *it;
    error = "Error: State name must be a single word. Found: \"" +
            std::string(util::js_trim(src.substr(pos, brace + 1 - pos))) + "\"";
    return true;
  }

  // One step after the keyword "state". The mode stays while names, aliases and quoted
  // descriptions are read, and ends at a marker, a line feed or "{".
  bool step_state_decl() {
    const char c = src[pos];
    if (c != '\n' && space_at(pos)) {
      pos = skip_space_no_lf(pos);
      return true;
    }
    if (c == '#' || (src.substr(pos, 2) == "%%" && src.substr(pos, 3) != "%%{")) {
      pos = until(pos, '\n');
      return true;
    }
    {
      const LineMemo& m = line_memo();
      static constexpr std::uint8_t kKinds[] = {kFork, kJoin, kChoice, kFork, kJoin, kChoice};
      static constexpr std::size_t kLen[] = {8, 8, 10, 8, 8, 10};
      // A marker anywhere ahead on the line takes all the text before it as the token's text: "f1
      // <<fork>>" gives kFork with "f1". This has to come before the name rule, which would take
      // "f1" as a composite state.
      for (int k = 0; k < 6; ++k)
        if (m.marker_found[k] && m.marker_last[k] >= pos) {
          const std::size_t at = m.marker_last[k];
          push_trimmed(kKinds[k], pos, at);
          // push_trimmed left pos at the marker; step over it, 8 characters for fork and join and
          // 10 for choice, brackets included.
          pos = at + kLen[k];
          pop();
          return true;
        }
    }
    if (c == '"') {
      ++pos;
      push_mode(kStateString);
      return true;
    }
    {
      // Looks past line feeds, and so has to come before the line feed rule: after a quoted
      // description, "as" may stand on the next line and still belong to the declaration.
      const std::size_t w = skip_space(pos);
      if (keyword_ci(w, "as") && space_at(w + 2)) {
        push_token(kAs, pos, skip_space(w + 2));
        push_mode(kStateAlias);
        return true;
      }
    }
    if (c == '\n') {
      ++pos;
      pop();
      return true;
    }
    if (c == '{') {
      push_token(kStructStart, pos, pos + 1);
      // Leave the declaration before entering the body, so that "}" returns to the mode around the
      // declaration and not into it.
      pop();
      push_mode(kCompositeBody);
      return true;
    }
    if (single_word_error()) return fail();
    std::size_t e = pos;
    while (e < src.size() && src[e] != '{' && !space_at(e)) e += util::decode_utf8(src, e).len;
    push_token(kCompositState, pos, e);
    return true;
  }

  bool step() {
    const char c = src[pos];
    switch (mode) {
      case kDocument:
        return step_document(false);
      case kCompositeBody:
        return step_document(true);
      case kStateDecl:
        return step_state_decl();
      case kStateAlias: {
        std::size_t e = pos;
        while (e < src.size() && src[e] != '{' && src[e] != '\n') ++e;
        // The alias runs to "{" or the line feed, inner and trailing blanks included. If only a
        // comment was there, the mode stays and the next step tries again.
        if (push_id_token(pos, e)) pop();
        return true;
      }
      case kStateString:
        if (c == '"') {
          ++pos;
          pop();
          return true;
        }
        // Takes all up to the closing quote, which the next step consumes. An empty string gives
        // no kStateDescr.
        push_token(kStateDescr, pos, until(pos, '"'));
        return true;
      case kNotePosition:
        if (keyword_boundary(pos, "left of") || keyword_boundary(pos, "right of")) {
          const bool left = util::ascii_lower(c) == 'l';
          push_token(left ? kLeftOf : kRightOf, pos, pos + (left ? 7 : 8));
          pop();
          push_mode(kNoteId);
          return true;
        }
        if (c == '"') {
          ++pos;
          pop();
          push_mode(kFloatingNoteText);
          return true;
        }
        return fail();
      case kNoteId: {
        // Leading white space is skipped only to find the id's end; the token starts at pos and so
        // includes it.
        const std::size_t w = skip_space(pos);
        std::size_t e = w;
        while (e < src.size() && src[e] != ':' && src[e] != '-' && !space_at(e))
          e += util::decode_utf8(src, e).len;
        if (e == w) return fail();
        if (push_id_token(pos, e)) {
          pop();
          push_mode(kNoteTextMode);
        }
        return true;
      }
      case kNoteTextMode: {
        const std::size_t w = skip_space(pos);
        if (w < src.size() && src[w] == ':') {
          std::size_t e = w + 1;
          while (e < src.size() && src[e] != ':' && src[e] != ';' && src[e] != '\n') ++e;
          if (e > w + 1) {
            // The first two characters of the match go, whatever they are.
            std::size_t cut = pos;
            // Steps by whole UTF-8 characters, so the cut cannot split one: ": hi" leaves "hi".
            for (int i = 0; i < 2 && cut < e; ++i) cut += util::decode_utf8(src, cut).len;
            push_token(kNoteText, pos, e);
            tokens.back().text = util::js_trim(src.substr(cut, e - cut));
            pop();
            return true;
          }
        }
        // Block form: the note runs up to a line whose first words are "end note". If no line has
        // them, the lexing fails.
        for (std::size_t lf = src.find('\n', pos); lf != std::string_view::npos;
             lf = src.find('\n', lf + 1)) {
          const std::size_t s = skip_space(lf + 1);
          if (keyword_boundary(s, "end note")) {
            const std::size_t from = pos;
            push_token(kNoteText, from, s);
            tokens.back().text = util::js_trim(src.substr(from, s - from));
            // push_token stopped before "end note"; step over its 8 characters.
            pos = s + 8;
            pop();
            return true;
          }
          // Continue from the first character that is not white space, so blank lines already
          // skipped are not scanned again.
          lf = s > lf ? s - 1 : lf;
        }
        return fail();
      }
      case kFloatingNoteText: {
        const std::size_t w = skip_space(pos);
        if (keyword_ci(w, "as")) {
          push_token(kAs, pos, skip_space(w + 2));
          pop();
          push_mode(kFloatingNoteId);
          return true;
        }
        // The closing quote is stepped over without leaving the mode, which ends when the "as"
        // after it is read.
        if (c == '"') {
          ++pos;
          return true;
        }
        push_token(kNoteText, pos, until(pos, '"'));
        return true;
      }
      case kFloatingNoteId:
        if (push_id_token(pos, until(pos, '\n'))) pop();
        return true;
      case kAccTitleLine:
      case kAccDescrLine:
        push_token(mode == kAccTitleLine ? kAccTitleValue : kAccDescrValue, pos, until(pos, '\n'));
        pop();
        return true;
      case kAccDescrBlock:
        if (c == '}') {
          ++pos;
          pop();
          return true;
        }
        push_token(kAccDescrMultilineValue, pos, until(pos, '}'));
        return true;
      case kClassDefName: {
        // "default" followed by white space gets its own token kind; any other name must be made
        // of word characters and also have white space after it.
        if (auto e = keyword_space(pos, "default")) {
          push_token(kDefaultClassDefId, pos, *e);
        } else {
          std::size_t w = pos;
          while (w < src.size() && is_word(src[w])) ++w;
          if (w == pos || !space_at(w)) return fail();
          push_token(kClassDefId, pos, skip_space(w));
        }
        pop();
        push_mode(kClassDefStyles);
        return true;
      }
      case kClassDefStyles:
      case kClassName:
      case kStyleOpts: {
        // These modes all take the rest of the line as one token and differ only in its kind.
        const std::uint8_t kind = mode == kClassDefStyles ? kClassDefStyleOpts
                                  : mode == kClassName    ? kStyleClass
                                                          : kStyleDefStyleOpts;
        push_token(kind, pos, until(pos, '\n'));
        pop();
        return true;
      }
      case kClassIds: {
        std::size_t e = pos;
        while (e < src.size() && is_word(src[e])) ++e;
        if (e == pos) return fail();
        while (e < src.size() && src[e] == ',') {
          std::size_t w = e + 1;
          while (w < src.size() && space_at(w)) w += util::decode_utf8(src, w).len;
          std::size_t v = w;
          while (v < src.size() && is_word(src[v])) ++v;
          // A comma with no name after it stays out of the list. For "a, b, " the token is "a, b".
          if (v == w) break;
          e = v;
        }
        push_token(kClassEntityIds, pos, e);
        pop();
        push_mode(kClassName);
        return true;
      }
      case kStyleIdsMode: {
        // Unlike the class list, this one allows no blanks after commas, since the first white
        // space ends it.
        std::size_t e = pos;
        while (e < src.size() && (is_word(src[e]) || src[e] == ',')) ++e;
        if (e == pos || !space_at(e)) return fail();
        push_token(kStyleIds, pos, skip_space(e));
        pop();
        push_mode(kStyleOpts);
        return true;
      }
      case kScaleMode: {
        std::size_t e = pos;
        while (e < src.size() && util::is_ascii_digit(static_cast<unsigned char>(src[e]))) ++e;
        // The mode stays after the number. For "350 width" this gives kWidth with "350", and the
        // next step consumes " width" without a token and leaves the mode.
        if (e > pos) return push_token(kWidth, pos, e), true;
        if (space_at(pos)) {
          const std::size_t w = skip_space(pos);
          if (keyword_boundary(w, "width")) {
            pos = w + 5;
            pop();
            return true;
          }
        }
        return fail();
      }
      default:
        return fail();
    }
  }

  // Closes the token list at the end of the source. A mode in the table first gets its token with
  // empty text, so a last document statement without a line feed is still followed by kNl; other
  // modes get just kEnd.
  void finish() {
    static constexpr std::pair<std::uint8_t, std::uint8_t> kEndTokens[] = {
        {kAccDescrLine, kAccDescrValue},
        {kAccDescrBlock, kAccDescrMultilineValue},
        {kAccTitleLine, kAccTitleValue},
        {kClassDefStyles, kClassDefStyleOpts},
        {kClassName, kStyleClass},
        {kFloatingNoteText, kNoteText},
        {kFloatingNoteId, kId},
        {kStateAlias, kId},
        {kDocument, kNl},
        {kStateString, kStateDescr},
        {kStyleOpts, kStyleDefStyleOpts}};
    for (auto [m, k] : kEndTokens)
      if (mode == m) push_empty(k);
    push_empty(kEnd);
  }
};

}  // namespace

std::string_view state_token_name(std::uint8_t kind) {
  return kind < kNames.size() ? kNames[kind] : std::string_view("INVALID");
}

// Finds a marker that starts exactly at pos: fork, join and choice are 0 to 2 in angle brackets
// and 3 to 5 in square ones, so "[[join]]" gives 4. Letters match in either case, and both bracket
// pairs must be of the same sort.
std::optional<int> find_state_marker(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || (text[pos] != '<' && text[pos] != '[')) return std::nullopt;
  const char open = text[pos];
  const char close = open == '<' ? '>' : ']';
  if (pos + 1 >= text.size() || text[pos + 1] != open) return std::nullopt;
  static constexpr std::string_view kWords[] = {"fork", "join", "choice"};
  for (int k = 0; k < 3; ++k) {
    const std::size_t n = kWords[k].size();
    // Room is needed for two opening brackets, the word and two closing ones, which keeps the
    // reads below inside the text.
    if (pos + 2 + n + 2 > text.size()) continue;
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; ++i) ok = util::ascii_lower(text[pos + 2 + i]) == kWords[k][i];
    if (ok && text[pos + 2 + n] == close && text[pos + 3 + n] == close) return open == '<' ? k : k + 3;
  }
  return std::nullopt;
}

StateLexResult lex_state_source(std::string_view source) {
  Lexer lx;
  lx.src = source;
  while (true) {
    if (lx.pos >= source.size()) {
      lx.finish();
      break;
    }
    // A step may leave pos where it is if the mode or the stack depth changes: an empty alias
    // before "{" adds an empty kId and pops.
    const std::size_t before = lx.pos, depth = lx.stack.size();
    const std::uint8_t mode = lx.mode;
    if (!lx.step()) break;
    // A rule that neither moved nor changed mode would repeat forever.
    if (lx.pos == before && lx.mode == mode && lx.stack.size() == depth) {
      lx.fail();
      break;
    }
  }
  return {std::move(lx.tokens), std::move(lx.error)};
}

}  // namespace orvane::diagrams::state
