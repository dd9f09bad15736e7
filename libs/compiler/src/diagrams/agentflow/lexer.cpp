// The agent-flow lexer: one pass with a stack of modes; a character that no
// rule of the current mode takes ends the list with INVALID.
#include <array>

#include "diagrams/agentflow/agentflow.h"
#include "util/unicode.h"

namespace orvane::diagrams::agentflow {
namespace {

// A mode decides which rules apply at the current byte. Lexer::run picks the rule set by mode
// until the source ends or a rule fails; push enters a nested mode and pop returns to the one
// before. Modes nest because a label can hold a quoted string or a further bracket: in A["x"], '['
// enters ShapeText, the quote enters String, and the two closers lead back to Initial. The parser
// tells apart what an opener meant by the token kind, not by the mode.
enum class Mode : std::uint8_t {
  Initial,
  Direction,
  AccTitle,
  AccDescr,
  AccDescrMultiline,
  Click,
  CallbackName,
  CallbackArgs,
  EdgeText,
  EllipseText,
  ShapeText,
  TrapText,
  String,
  MarkdownString,
  ShapeData,
  ShapeDataString,
};

struct Lexer {
  // A view of the caller's text. Tokens made by emit point into it, so it must outlive them.
  std::string_view s;
  Tokens out;
  Mode mode = Mode::Initial;
  // Modes to return to. The current mode is not on it, so an empty stack means that nothing is
  // open.
  std::vector<Mode> stack;
  // Byte offset of the next unread character. A rule must move p, change the mode or set done, or
  // run would loop forever.
  std::size_t p = 0;
  bool graph_seen = false;
  bool done = false;

  // Must be matched by one pop at the closer, even when the opener is several characters long.
  void push(Mode m) {
    stack.push_back(mode);
    mode = m;
  }
  void pop() {
    if (stack.empty()) return;
    mode = stack.back();
    stack.pop_back();
  }
  // The token covers p up to end, and p moves to end, so anything that tests the text at p must
  // come before this call.
  void emit(Tok k, std::size_t end) {
    out.tokens.push_back({k, s.substr(p, end - p), p, end});
    p = end;
  }
  // For text that is not a slice of the source. The token views the string held in out.owned, so
  // that string must stay in place as long as the token is used; start and end still refer to the
  // source.
  void emit_owned(Tok k, std::size_t end, std::string text) {
    out.owned.push_back(std::move(text));
    out.tokens.push_back({k, out.owned.back(), p, end});
    p = end;
  }
  // The token is empty and sits at p, which lets Parser::error report the place where lexing
  // stopped.
  void invalid() {
    out.tokens.push_back({Tok::Invalid, {}, p, p});
    done = true;
  }
  // substr throws when i is beyond s.size(), so callers may pass s.size() at most. A word that
  // would run over the end just does not match.
  bool at(std::string_view w, std::size_t i) const { return s.substr(i, w.size()) == w; }
  bool word_end(std::size_t i) const {
    return i >= s.size() || !util::is_word_byte(static_cast<unsigned char>(s[i]));
  }
  // Checks the right-hand border only; what stands to the left of p already belongs to an earlier
  // token.
  bool keyword(std::string_view w) const { return at(w, p) && word_end(p + w.size()); }
  // Line feeds count as white space here, so the result can lie on a later line. Returns i itself
  // when no white space starts there.
  std::size_t ws_end(std::size_t i) const {
    while (i < s.size()) {
      const auto d = util::decode_utf8(s, i);
      if (!util::is_js_whitespace(d.cp)) break;
      i += d.len;
    }
    return i;
  }
  bool is_ws(std::size_t i) const {
    return i < s.size() && util::is_js_whitespace(util::decode_utf8(s, i).cp);
  }
  // Stops before the line feed, so a '\r' in front of it stays in the token.
  std::size_t line_end(std::size_t i) const {
    const std::size_t e = s.find('\n', i);
    return e == std::string_view::npos ? s.size() : e;
  }
  // A byte search is enough: the sets used are ASCII, and those bytes do not occur inside a
  // multi-byte UTF-8 character.
  std::size_t until_any(std::size_t i, std::string_view set) const {
    const std::size_t e = s.find_first_of(set, i);
    return e == std::string_view::npos ? s.size() : e;
  }
  // "%%{" does not count as a comment.
  bool comment_at(std::size_t i) const { return at("%%", i) && !at("{", i + 2); }

  // Drops the opening mark without a token; the kind of the text token, Str or MdStr, tells the
  // parser which form it was.
  void begin_string() {
    if (at("`", p + 1)) {
      push(Mode::MarkdownString);
      p += 2;
    } else {
      push(Mode::String);
      p += 1;
    }
  }

  // End of a closed link ("--" "-"* ">"|"x", or "-." "."* "-") at i, after
  // the white space that follows it; npos when none starts there.
  std::size_t link_end(std::size_t i, bool dotted_too) const {
    if (at("--", i)) {
      std::size_t j = i + 2;
      while (j < s.size() && s[j] == '-') ++j;
      // The blanks after the link join its token: for "--> B" the token ends at offset 4 and the
      // parser sees B next.
      if (j < s.size() && (s[j] == '>' || s[j] == 'x')) return ws_end(j + 1);
      // A run of dashes without a head is not closed; link_rule may still take it as the start of
      // a link with text.
      return std::string_view::npos;
    }
    // edge_text passes false, so text inside a link is ended by a dashed link and not by a dotted
    // one.
    if (dotted_too && at("-.", i)) {
      std::size_t j = i + 2;
      while (j < s.size() && s[j] == '.') ++j;
      if (j < s.size() && s[j] == '-') return ws_end(j + 1);
    }
    return std::string_view::npos;
  }

  // Tries a link after optional blanks. The blanks become part of the token, so no Space token
  // stands between a node and its link; node_group relies on this after metadata, where a Space
  // must lead to '&'.
  bool link_rule() {
    const std::size_t q = ws_end(p);
    if (const std::size_t e = link_end(q, true); e != std::string_view::npos) {
      emit(Tok::Link, e);
      return true;
    }
    // A closed link was ruled out above, so "--" starts the form A -- text --> B.
    if (at("--", q)) {
      push(Mode::EdgeText);
      emit(Tok::StartLink, ws_end(q + 2));
      return true;
    }
    return false;
  }

  // Longer openers are tested before their prefixes: with "(" first, "(((" and "([" could not be
  // reached. "((" and "{{" have no entry and come out as two tokens, which Parser::vertex pairs
  // up. A successful opener pushes one mode, whatever its length.
  void bracket_rule() {
    auto open = [&](Tok k, std::size_t n, Mode m) {
      push(m);
      emit(k, p + n);
    };
    if (at("(((", p)) return open(Tok::DoubleCircleStart, 3, Mode::ShapeText);
    if (at("(-", p)) return open(Tok::EllipseStart, 2, Mode::EllipseText);
    if (at("([", p)) return open(Tok::StadiumStart, 2, Mode::ShapeText);
    if (at("(", p)) return open(Tok::Ps, 1, Mode::ShapeText);
    if (at("[(", p)) return open(Tok::CylinderStart, 2, Mode::ShapeText);
    if (at("[/", p)) return open(Tok::TrapStart, 2, Mode::TrapText);
    if (at("[[", p)) return open(Tok::SubroutineStart, 2, Mode::ShapeText);
    if (at("[\\", p)) return open(Tok::InvTrapStart, 2, Mode::TrapText);
    if (at("[", p)) return open(Tok::Sqs, 1, Mode::ShapeText);
    if (at("{", p)) return open(Tok::DiamondStart, 1, Mode::ShapeText);
    if (at("|", p)) return open(Tok::Pipe, 1, Mode::ShapeText);
    // Reached from direction() when no bracket stands at p.
    invalid();
  }

  // Returns i when the first character is not allowed, which callers read as an empty run.
  std::size_t node_run(std::size_t i) const {
    while (i < s.size() && shared::node_string_char(s, i)) ++i;
    return i;
  }
  void node_string_or_invalid() {
    const std::size_t e = node_run(p);
    if (e > p)
      emit(Tok::NodeString, e);
    else
      invalid();
  }

  // Kept between calls of initial(), so that a long run without blanks is scanned once and not
  // again for each token in it.
  std::size_t run_end = 0, run_last_at = std::string_view::npos;
  std::size_t next_direction = 0;  // cached: first "direction" at or after it
  // npos is a valid cached answer, meaning no further "direction", so a flag has to tell whether
  // the search has run. line_known serves line_feed in the same way.
  bool direction_known = false;
  std::size_t line_feed = 0;  // cached: the next line feed at or after it
  bool line_known = false;

  // Looks for "direction", white space and a two-letter code in the rest of the line, not just at
  // p. For "direction LR" the word is at 0, the code at 10, and the whole line becomes one
  // DirectionLr token.
  bool direction_line() {
    // p only moves forward, so the cached place holds until p passes it, and npos holds to the
    // end.
    if (!direction_known || (next_direction != std::string_view::npos && next_direction < p)) {
      next_direction = s.find("direction", p);
      direction_known = true;
    }
    if (next_direction == std::string_view::npos) return false;
    if (!line_known || p > line_feed) {
      line_feed = s.find('\n', p);
      line_known = true;
    }
    // Cheap exit for the common line without the word. When there is no further line feed,
    // line_feed is npos and this test is false.
    if (line_feed < next_direction) return false;
    // The match may not cross a line terminator, and '\r', U+2028 and U+2029 count as well as
    // '\n', so the line is walked by code point.
    const std::size_t le = [&] {
      std::size_t i = p;
      while (i < s.size()) {
        const auto d = util::decode_utf8(s, i);
        if (d.cp == '\n' || d.cp == '\r' || d.cp == 0x2028 || d.cp == 0x2029) break;
        i += d.len;
      }
      return i;
    }();
    // The 9 is the length of "direction". A hit without a code behind it does not end the search:
    // in "direction x direction LR" the second one counts.
    for (std::size_t f = next_direction; f != std::string_view::npos && f + 9 <= le;
         f = s.find("direction", f + 1)) {
      const std::size_t w = ws_end(f + 9);
      // At least one blank must follow the word, and the blanks may not run over the end of the
      // line.
      if (w == f + 9 || w > le) continue;
      static constexpr std::pair<std::string_view, Tok> kDirs[] = {{"TB", Tok::DirectionTb},
                                                                   {"BT", Tok::DirectionBt},
                                                                   {"RL", Tok::DirectionRl},
                                                                   {"LR", Tok::DirectionLr},
                                                                   {"TD", Tok::DirectionTd}};
      for (const auto& [word, kind] : kDirs)
        if (at(word, w)) {
          // The rest of the line goes into the token; the parser uses its kind, not its text.
          emit(kind, line_end(p));
          return true;
        }
    }
    return false;
  }

  // The order of the tests is the priority of the rules, and the first hit wins. Keywords stand
  // before the link id and node text rules, which could otherwise take the same letters.
  void initial() {
    const char c = s[p];
    if (at("@{", p)) {
      push(Mode::ShapeData);
      // The text is empty because the parser joins ShapeData texts and "@{" must not end up in the
      // YAML. The token is still needed so that "@{}" is seen as metadata.
      return emit_owned(Tok::ShapeData, p + 2, "");
    }
    for (std::string_view t : {"_self", "_blank", "_parent", "_top"})
      if (keyword(t)) return emit(Tok::LinkTarget, p + t.size());
    for (auto [w, m, k] : {std::tuple{std::string_view("accTitle"), Mode::AccTitle, Tok::AccTitle},
                           std::tuple{std::string_view("accDescr"), Mode::AccDescr, Tok::AccDescr}}) {
      if (!at(w, p)) continue;
      // Blanks may stand before the ':' or '{'. Without either sign the word falls through to the
      // rules below.
      const std::size_t a = ws_end(p + w.size());
      if (at(":", a)) {
        push(m);
        return emit(k, ws_end(a + 1));
      }
      if (k == Tok::AccDescr && at("{", a)) {
        // The opener gives no token here, so for the parser this statement starts with the value
        // itself.
        push(Mode::AccDescrMultiline);
        p = ws_end(a + 1);
        return;
      }
    }
    if (keyword("agentflow-beta")) {
      // Only the first header reads a direction. A later "agentflow-beta" is a plain Graph token,
      // which block names may contain.
      if (!graph_seen) {
        graph_seen = true;
        push(Mode::Direction);
      }
      return emit(Tok::Graph, p + 14);
    }
    // The word and its blanks give no token; the parser sees CallbackName first.
    if (at("call", p) && is_ws(p + 4)) {
      push(Mode::CallbackName);
      p = ws_end(p + 4);
      return;
    }
    if (keyword("classDef")) return emit(Tok::ClassDef, p + 8);
    if (keyword("class")) return emit(Tok::Class, p + 5);
    // For "click A call f(x)" the tokens are Click "A", CallbackName "f" and CallbackArgs "x".
    if (at("click", p) && is_ws(p + 5)) {
      push(Mode::Click);
      p = ws_end(p + 5);
      return;
    }
    if (keyword("connector")) return emit(Tok::Connector, p + 9);
    if (keyword("default")) return emit(Tok::Default, p + 7);
    // Blanks after "global" join its token, because parse_agentflow wants a separator directly
    // after Global.
    auto blanks = [&](std::size_t i) {
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
      return i;
    };
    if (keyword("end")) return emit(Tok::KwEnd, blanks(p + 3));
    if (keyword("flow")) return emit(Tok::Flow, p + 4);
    if (keyword("global")) return emit(Tok::Global, blanks(p + 6));
    // Takes one white-space character along, since click() expects the string right after Href.
    if (at("href", p) && is_ws(p + 4)) return emit(Tok::Href, p + 4 + util::decode_utf8(s, p + 4).len);
    if (keyword("interpolate")) return emit(Tok::Interpolate, p + 11);
    if (keyword("linkStyle")) return emit(Tok::LinkStyle, p + 9);
    if (keyword("style")) return emit(Tok::Style, p + 5);
    if (c == '"') return begin_string();
    // Has to follow the keywords: it looks ahead over the line and would swallow a keyword
    // standing in front of "direction LR".
    if (direction_line()) return;
    if (!is_ws(p)) {
      // The run up to the next blank or quote and its last "@" are kept
      // while the position stays inside the run.
      if (p >= run_end) {
        run_end = p;
        while (run_end < s.size() && s[run_end] != '"' && !is_ws(run_end)) ++run_end;
        run_last_at = std::string_view::npos;
        // Starts at p + 1 so that a link id has at least one character. An '@' before '{' or a
        // quote is skipped: it opens metadata, not a link id.
        for (std::size_t i = p + 1; i < run_end; ++i)
          if (s[i] == '@' && !(i + 1 < s.size() && (s[i + 1] == '{' || s[i + 1] == '"'))) run_last_at = i;
      }
      // After earlier tokens of the same run the cached '@' may lie behind p and must not be used
      // again. For "e1@-->" the '@' is at 2 and the token is "e1@".
      const std::size_t last =
          run_last_at != std::string_view::npos && run_last_at > p ? run_last_at : std::string_view::npos;
      if (last != std::string_view::npos) return emit(Tok::LinkId, last + 1);
    }
    const auto u = static_cast<unsigned char>(c);
    if (util::is_ascii_digit(u)) {
      std::size_t e = p;
      while (e < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[e]))) ++e;
      return emit(Tok::Num, e);
    }
    if (u >= 0x80 && !is_ws(p)) {
      const auto d = util::decode_utf8(s, p);
      // One letter per token; id_string and parse_text join neighbours again.
      if (util::is_unicode_letter(d.cp)) return emit(Tok::UnicodeText, p + d.len);
      return invalid();
    }
    switch (c) {
      case '#':
        return emit(Tok::Brkt, p + 1);
      case '%':
        if (comment_at(p)) return emit(Tok::Comment, line_end(p));
        return node_string_or_invalid();
      case '&':
        return emit(Tok::Amp, p + 1);
      case '(':
      case '{':
      case '|':
        return bracket_rule();
      case '*':
        return emit(Tok::Mult, p + 1);
      case ',':
        return emit(Tok::Comma, p + 1);
      case '-':
        // A link has priority over node text, and a lone Minus is the last choice.
        if (link_rule()) return;
        if (node_run(p) > p) return emit(Tok::NodeString, node_run(p));
        return emit(Tok::Minus, p + 1);
      case ':':
        return emit(at(":::", p) ? Tok::StyleSeparator : Tok::Colon, p + (at(":::", p) ? 3 : 1));
      case ';':
        return emit(Tok::Semi, p + 1);
      case '<':
        return emit(Tok::TagStart, p + 1);
      case '>':
        // Opens the label form A>text], which ']' closes in shape_text.
        push(Mode::ShapeText);
        return emit(Tok::TagEnd, p + 1);
      case '[':
        // No mode is pushed: the name, ':' and value are read by the Initial rules, and the next
        // '|' opens the label. In A[|borders:lt|text] the ']' then closes that mode.
        if (at("[|", p)) return emit(Tok::VertexWithPropsStart, p + 2);
        return bracket_rule();
      case '\\':
        if (at("\\|", p)) return emit(Tok::Sep, p + 2);
        return node_string_or_invalid();
      case '^':
        return emit(Tok::Up, p + 1);
      case 'v':
        // A single "v" is a direction sign; in a longer word it is node text.
        if (word_end(p + 1)) return emit(Tok::Down, p + 1);
        return node_string_or_invalid();
      default:
        break;
    }
    if (!is_ws(p)) return node_string_or_invalid();
    // Only white space gets this far. A link behind it is tried before Space is given out.
    if (link_rule()) return;
    if (c == ' ' || c == '\t') {
      std::size_t b = p;
      while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
      // The blanks join the comment, so a statement followed by a comment meets its separator at
      // once.
      if (comment_at(b)) return emit(Tok::Comment, line_end(b));
    }
    // A run of line ends gives one Newline token. A '\r' without '\n' ends the run and is a Space.
    if (c == '\n' || at("\r\n", p)) {
      std::size_t e = p;
      while (e < s.size()) {
        if (s[e] == '\n')
          ++e;
        else if (at("\r\n", e))
          e += 2;
        else
          break;
      }
      return emit(Tok::Newline, e);
    }
    emit(Tok::Space, p + util::decode_utf8(s, p).len);
  }

  void direction() {
    const std::size_t w = ws_end(p);
    // A line feed before the direction means none was given. The token ends after the last such
    // line feed: for "\n  A" it is one byte long and the indent is left to Initial.
    const std::size_t nl = s.substr(p, w - p).rfind('\n');
    if (nl != std::string_view::npos) {
      pop();
      return emit(Tok::NoDir, p + nl + 1);
    }
    for (std::string_view d : {"BR", "BT", "LR", "RL", "TB", "TD"})
      if (at(d, w) && word_end(w + 2)) {
        pop();
        return emit(Tok::Dir, w + 2);
      }
    if (w < s.size() && (s[w] == '<' || s[w] == '>' || s[w] == '^' || (s[w] == 'v' && word_end(w + 1)))) {
      pop();
      return emit(Tok::Dir, w + 1);
    }
    bracket_rule();
  }

  // In "A -- text --> B" this gives EdgeText "text" and then Link " --> ", which ends the mode.
  void edge_text() {
    const std::size_t q = ws_end(p);
    if (const std::size_t e = link_end(q, false); e != std::string_view::npos) {
      pop();
      return emit(Tok::Link, e);
    }
    if (at("--", p)) return invalid();
    // The first character is taken untested, so the token is not empty and p moves on.
    std::size_t i = p + util::decode_utf8(s, p).len;
    while (i < s.size()) {
      if (s[i] == '"' || at("--", i)) break;
      // Stops before blanks that lead to the closing link; they belong to the link and not to the
      // text.
      if (is_ws(i) && link_end(ws_end(i), false) != std::string_view::npos) break;
      i += util::decode_utf8(s, i).len;
    }
    emit(Tok::EdgeText, i);
  }

  void ellipse_text() {
    if (at("-)", p) || at("/)", p) || at("))", p)) {
      pop();
      return emit(Tok::EllipseEnd, p + 2);
    }
    const char c = s[p];
    if (c == ')' || c == ']' || c == '}') return invalid();
    if (c == '(' || c == '[' || c == '{') return bracket_rule();
    // A comment inside a label is dropped without a token.
    if (comment_at(p)) {
      p = line_end(p);
      return;
    }
    std::size_t i = p + util::decode_utf8(s, p).len;
    while (i < s.size()) {
      const char d = s[i];
      if (d == '"' || d == '(' || d == ')' || d == '[' || d == ']' || d == '{' || d == '}' || comment_at(i) ||
          ((d == '-' || d == '/') && at(")", i + 1)))
        break;
      ++i;
    }
    emit(Tok::Text, i);
  }

  void shape_text() {
    const char c = s[p];
    if (c == '%') {
      if (!comment_at(p)) return invalid();
      p = line_end(p);
      return;
    }
    if (c == '(' || c == '[' || c == '{') return bracket_rule();
    // pop changes the mode and not p, so the closers can still be compared afterwards, longest
    // first. Whether the closer fits the opener is checked by the parser.
    if (c == ')') {
      pop();
      if (at(")))", p)) return emit(Tok::DoubleCircleEnd, p + 3);
      if (at(")]", p)) return emit(Tok::CylinderEnd, p + 2);
      return emit(Tok::Pe, p + 1);
    }
    if (c == ']') {
      pop();
      if (at("]]", p)) return emit(Tok::SubroutineEnd, p + 2);
      if (at("])", p)) return emit(Tok::StadiumEnd, p + 2);
      return emit(Tok::Sqe, p + 1);
    }
    if (c == '|') {
      pop();
      return emit(Tok::Pipe, p + 1);
    }
    if (c == '}') {
      pop();
      return emit(Tok::DiamondStop, p + 1);
    }
    // Every stop character is handled above or, for the quote, in run, so at least one byte is
    // taken.
    emit(Tok::Text, until_any(p, "\"%()[]{|}"));
  }

  void trap_text() {
    const char c = s[p];
    if (c == '%') {
      if (!comment_at(p)) return invalid();
      p = line_end(p);
      return;
    }
    // What ends the label is a pair with ']' second, so the pairs must be tested before single
    // brackets are judged.
    if (at("]", p + 1)) {
      if (c == '\\' || c == '(' || c == '?' || c == '=' || c == ']' || c == ')') {
        pop();
        return emit(Tok::TrapEnd, p + 2);
      }
      if (c == '/') {
        pop();
        return emit(Tok::InvTrapEnd, p + 2);
      }
    }
    if (c == '(' || c == '[' || c == '{') return bracket_rule();
    if (c == ')' || c == ']' || c == '}') return invalid();
    // A slash that closes nothing is a one-character Text, which parse_text joins to its
    // neighbours.
    if (c == '\\' || c == '/') return emit(Tok::Text, p + 1);
    emit(Tok::Text, until_any(p, "\"%()/[\\]{}"));
  }

  void run() {
    while (!done && p < s.size()) {
      const char c = s[p];
      switch (mode) {
        case Mode::Initial:
          initial();
          break;
        case Mode::Direction:
          direction();
          break;
        case Mode::AccTitle:
        case Mode::AccDescr: {
          // Must be worked out before pop changes the mode.
          const Tok k = mode == Mode::AccTitle ? Tok::AccTitleValue : Tok::AccDescrValue;
          pop();
          emit(k, line_end(p));
          break;
        }
        case Mode::AccDescrMultiline:
          if (c == '}') {
            pop();
            ++p;
          } else {
            emit(Tok::AccDescrMultilineValue, until_any(p, "}"));
          }
          break;
        case Mode::Click:
          if (is_ws(p)) {
            pop();
            p += util::decode_utf8(s, p).len;
          } else {
            std::size_t e = p;
            while (e < s.size() && !is_ws(e)) e += util::decode_utf8(s, e).len;
            emit(Tok::Click, e);
          }
          break;
        case Mode::CallbackName:
          if (c == '(') {
            const std::size_t w = ws_end(p + 1);
            if (at(")", w)) {
              pop();
              p = w + 1;
            } else {
              // Replaces the mode instead of pushing, so the one pop at ')' leaves both callback
              // modes.
              mode = Mode::CallbackArgs;
              ++p;
            }
          } else {
            emit(Tok::CallbackName, until_any(p, "("));
          }
          break;
        case Mode::CallbackArgs:
          if (c == ')') {
            pop();
            ++p;
          } else {
            emit(Tok::CallbackArgs, until_any(p, ")"));
          }
          break;
        case Mode::EdgeText:
          if (c == '"') {
            begin_string();
            break;
          }
          edge_text();
          break;
        case Mode::EllipseText:
          if (c == '"') {
            begin_string();
            break;
          }
          ellipse_text();
          break;
        case Mode::ShapeText:
          if (c == '"') {
            begin_string();
            break;
          }
          shape_text();
          break;
        case Mode::TrapText:
          if (c == '"') {
            begin_string();
            break;
          }
          trap_text();
          break;
        case Mode::String:
          if (at("\"`", p)) {
            // Replaces String, so the closing mark of the Markdown text pops straight to the mode
            // outside the string.
            mode = Mode::MarkdownString;
            p += 2;
          } else if (c == '"') {
            // An empty string gives no Str token at all.
            pop();
            ++p;
          } else {
            emit(Tok::Str, until_any(p, "\""));
          }
          break;
        case Mode::MarkdownString:
          if (at("`\"", p)) {
            pop();
            p += 2;
          } else if (c == '`') {
            invalid();
          } else if (c == '"') {
            begin_string();
          } else {
            emit(Tok::MdStr, until_any(p, "`\""));
          }
          break;
        case Mode::ShapeData:
          if (c == '"') {
            push(Mode::ShapeDataString);
            // The quote is kept in the text because the YAML reader needs it.
            emit(Tok::ShapeData, p + 1);
          } else if (c == '}') {
            pop();
            ++p;
          } else if (c == '^') {
            invalid();
          } else {
            emit(Tok::ShapeData, until_any(p, "\"^}"));
          }
          break;
        case Mode::ShapeDataString:
          if (c == '"') {
            pop();
            emit(Tok::ShapeData, p + 1);
          } else {
            const std::size_t e = until_any(p, "\"");
            // shape_data_text returns a new string, so the token cannot view the source.
            emit_owned(Tok::ShapeData, e, shared::shape_data_text(s.substr(p, e - p)));
          }
          break;
      }
    }
    // After a failure Invalid stays the last token; Parser::kind answers End beyond it.
    if (done) return;
    std::optional<Tok> last;
    // Source may stop inside a construct. These modes give the value that is still due as an empty
    // token, and Initial gives Eof, which serves as the separator of the last statement. An open
    // label or string gets none, so the parser then fails on the missing closer.
    switch (mode) {
      case Mode::AccDescr:
        last = Tok::AccDescrValue;
        break;
      case Mode::AccDescrMultiline:
        last = Tok::AccDescrMultilineValue;
        break;
      case Mode::AccTitle:
        last = Tok::AccTitleValue;
        break;
      case Mode::CallbackArgs:
        last = Tok::CallbackArgs;
        break;
      case Mode::CallbackName:
        last = Tok::CallbackName;
        break;
      case Mode::Click:
        last = Tok::Click;
        break;
      case Mode::Initial:
        last = Tok::Eof;
        break;
      default:
        break;
    }
    if (last) out.tokens.push_back({*last, {}, p, p});
    out.tokens.push_back({Tok::End, {}, p, p});
  }
};

}  // namespace

// The tokens view source, so the caller keeps it alive. The move is written out because a member
// of a local object is not moved on return by itself.
Tokens tokenize_agentflow(std::string_view source) {
  Lexer lx;
  lx.s = source;
  lx.run();
  return std::move(lx.out);
}

}  // namespace orvane::diagrams::agentflow
