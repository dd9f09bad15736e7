/*
 * Splits flowchart source into a flat token list with a scanner that keeps a stack of modes. run()
 * calls step() until the input ends or a rule fails, and step() hands over to the handler of the
 * current mode. Openers push a mode and closers pop it, so quoted strings and nested brackets
 * return to the text around them. Some delimiters change the mode without leaving a token. Token
 * text is a view into the source, or into strings held in the result, so both must outlive the
 * tokens. Look-ahead results are cached, since many rules scan the same stretch again.
 */
#include "diagrams/flowchart/lexer.h"

#include <array>

#include "util/unicode.h"

namespace orvane::diagrams::flowchart {
namespace {

using K = FlowTokenKind;
constexpr std::size_t npos = std::string_view::npos;

// Selects the handler in step(). Edge text has one mode per stroke because the closing link must
// use the stroke that opened it.
enum class Mode : std::uint8_t {
  Initial,
  String,
  MdString,
  Text,
  EllipseText,
  TrapText,
  EdgeText,
  ThickEdgeText,
  DottedEdgeText,
  Dir,
  Click,
  CallbackName,
  CallbackArgs,
  AccTitle,
  AccDescr,
  AccDescrMultiline,
  ShapeData,
  ShapeDataStr,
};

// 'o' and 'x' may stand at either end of a link, but '<' only starts one and '>' only ends one.
bool is_head(char c) { return c == '<' || c == 'o' || c == 'x'; }
bool is_tail(char c) { return c == '>' || c == 'o' || c == 'x'; }

class Lexer {
 public:
  Lexer(std::string_view s, std::size_t at, std::size_t dir) : s_(s), next_at_(at), next_dir_(dir) {}

  FlowTokens run() {
    // Each step consumes at least one byte or ends the list.
    while (pos_ < s_.size()) {
      // A failed step has already appended Invalid, so that list ends there, without End.
      if (!step()) return std::move(out_);
    }
    // Input that stops inside one of these modes still gets its value token, empty and placed at
    // the end: a trailing "accTitle:" gives AccTitle, an empty AccTitleValue and End. Eof is added
    // only in Initial mode, so an unclosed bracket or quote leaves End without Eof.
    switch (mode_) {
      case Mode::Initial:
        emit(K::Eof, pos_, pos_);
        break;
      case Mode::AccTitle:
        emit(K::AccTitleValue, pos_, pos_);
        break;
      case Mode::AccDescr:
        emit(K::AccDescrValue, pos_, pos_);
        break;
      case Mode::AccDescrMultiline:
        emit(K::AccDescrMultilineValue, pos_, pos_);
        break;
      case Mode::Click:
        emit(K::Click, pos_, pos_);
        break;
      case Mode::CallbackName:
        emit(K::CallbackName, pos_, pos_);
        break;
      case Mode::CallbackArgs:
        emit(K::CallbackArgs, pos_, pos_);
        break;
      default:
        break;
    }
    emit(K::End, pos_, pos_);
    return std::move(out_);
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  Mode mode_ = Mode::Initial;
  // Holds the modes to return to; the current one is in mode_ and not on the stack.
  std::vector<Mode> stack_;
  // Only the first graph keyword is followed by a direction; later ones yield just a Graph token.
  bool first_graph_ = true;
  FlowTokens out_;
  // Look-ahead caches.
  std::size_t ws_start_ = npos, ws_end_ = npos;
  // Position of a known '@', searched again once pos_ has passed it. npos is final: no '@'
  // remains, and link_id_rule() gives up at once.
  std::size_t next_at_;
  std::size_t next_dir_;
  std::size_t line_start_ = npos, line_end_ = npos;
  // No direction statement starts from any position below this one, so direction_rule() needn't
  // rescan the line for every token on it.
  std::size_t dir_fail_before_ = 0;
  // The last run link_id_rule() scanned, as a half-open range, and the last '@' in it that can end
  // a link id, or npos.
  std::size_t word_start_ = npos, word_end_ = npos, word_at_ = npos;

  // Returns '\0' past the end, which matches none of the delimiters tested, so look-ahead needs no
  // bounds checks.
  char at(std::size_t p) const { return p < s_.size() ? s_[p] : '\0'; }
  void push(Mode m) {
    stack_.push_back(mode_);
    mode_ = m;
  }
  void pop() {
    if (stack_.empty()) return;
    mode_ = stack_.back();
    stack_.pop_back();
  }
  // Leaves pos_ alone; emit_adv() also moves it, and returns true so that a rule can return the
  // call directly.
  void emit(K k, std::size_t b, std::size_t e) { out_.tokens.push_back({k, s_.substr(b, e - b), b}); }
  bool emit_adv(K k, std::size_t e) {
    emit(k, pos_, e);
    pos_ = e;
    return true;
  }
  bool invalid() {
    out_.tokens.push_back({K::Invalid, {}, pos_});
    return false;
  }

  // Byte length of the white space character at p, or 0 if there is none. A position inside a
  // multi-byte character gives 0 rather than being decoded.
  std::size_t ws_len(std::size_t p) const {
    if (p >= s_.size()) return 0;
    const auto c = static_cast<unsigned char>(s_[p]);
    if (c < 0x80) return (c == ' ' || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
    if (!util::is_char_boundary(s_, p)) return 0;
    const auto d = util::decode_utf8(s_, p);
    return util::is_js_whitespace(d.cp) ? d.len : 0;
  }
  // Remembers the last run found, and a query inside it returns its end at once. Without this,
  // loops that try a link at each blank would rescan a long run from every position in it. The
  // source never changes, so the cache can't go stale.
  std::size_t skip_ws(std::size_t p) {
    if (p >= ws_start_ && p < ws_end_) return ws_end_;
    const std::size_t b = p;
    while (std::size_t n = ws_len(p)) p += n;
    if (p > b) {
      ws_start_ = b;
      ws_end_ = p;
    }
    return p;
  }
  // The end of input counts as a boundary, so a keyword may be the last thing in the source.
  bool boundary(std::size_t p) const {
    return p >= s_.size() || !util::is_word_byte(static_cast<unsigned char>(s_[p]));
  }
  bool keyword(std::string_view kw) const {
    return s_.substr(pos_).starts_with(kw) && boundary(pos_ + kw.size());
  }

  // Normal or thick closing link from p: ws, head?, 3+ strokes or 2+
  // strokes and a tail, ws. Returns the end or npos.
  std::size_t solid_link(std::size_t p, char stroke) {
    std::size_t q = skip_ws(p);
    if (is_head(at(q))) ++q;
    std::size_t n = 0;
    while (at(q + n) == stroke) ++n;
    // Two strokes are enough only with a tail: "-->" has n = 2 and ends at 3, while "-- yes" has n
    // = 2 and no tail and gives npos, which lets link_rules() read it as the start of a labelled
    // link. A letter tail is taken greedily, so "---oB" ends after the 'o'.
    if (n >= 2 && is_tail(at(q + n))) return skip_ws(q + n + 1);
    if (n >= 3) return skip_ws(q + n);
    return npos;
  }
  // The first '-' is optional, so this matches a whole link such as "-.->" and also the ".->" that
  // closes a labelled one. At least one dot followed by '-' is required; the tail is not.
  std::size_t dotted_link(std::size_t p) {
    std::size_t q = skip_ws(p);
    if (is_head(at(q))) ++q;
    if (at(q) == '-') ++q;
    std::size_t n = 0;
    while (at(q + n) == '.') ++n;
    if (n == 0 || at(q + n) != '-') return npos;
    q += n + 1;
    if (is_tail(at(q))) ++q;
    return skip_ws(q);
  }
  std::size_t invisible_link(std::size_t p) {
    std::size_t q = skip_ws(p);
    std::size_t n = 0;
    while (at(q + n) == '~') ++n;
    if (n < 3) return npos;
    return skip_ws(q + n);
  }

  // Skips white space and an optional head, then picks the link family by the first stroke.
  // Failure emits nothing and leaves pos_ unchanged, so callers can go on to other rules.
  bool link_rules() {
    const std::size_t p = skip_ws(pos_);
    std::size_t q = p;
    if (is_head(at(q))) {
      ++q;
      if (q >= s_.size()) {
        const char c = at(pos_);
        if (c == '-' || c == '.' || c == '=') return false;
        return try_invisible();
      }
    }
    const char c = at(q);
    if (c == '=') {
      if (std::size_t e = solid_link(pos_, '='); e != npos) return emit_adv(K::Link, e);
      if (at(q + 1) == '=') {
        push(Mode::ThickEdgeText);
        return emit_adv(K::StartLink, skip_ws(q + 2));
      }
      return false;
    }
    if (c == '-') {
      // Complete links are tried before the start of a labelled one, because "-->" also begins
      // with "--" and would otherwise switch to edge text.
      if (std::size_t e = solid_link(pos_, '-'); e != npos) return emit_adv(K::Link, e);
      if (at(q + 1) == '-') {
        push(Mode::EdgeText);
        return emit_adv(K::StartLink, skip_ws(q + 2));
      }
      if (std::size_t e = dotted_link(pos_); e != npos) return emit_adv(K::Link, e);
      if (at(q + 1) == '.') {
        push(Mode::DottedEdgeText);
        return emit_adv(K::StartLink, skip_ws(q + 2));
      }
      return false;
    }
    if (c == '.') {
      if (std::size_t e = dotted_link(pos_); e != npos) return emit_adv(K::Link, e);
      return false;
    }
    const char cur = at(pos_);
    if (cur == '-' || cur == '.' || cur == '=') return false;
    return try_invisible();
  }
  bool try_invisible() {
    if (std::size_t e = invisible_link(pos_); e != npos) return emit_adv(K::Link, e);
    return false;
  }

  // Takes the longest run of accepted characters. An empty run returns false without a token, so
  // the caller chooses between a fallback and Invalid.
  bool node_string() {
    std::size_t p = pos_;
    while (p < s_.size() && shared::node_string_char(s_, p)) ++p;
    if (p == pos_) return false;
    return emit_adv(K::NodeString, p);
  }

  // Consumes the opening quote without a token. A quote followed by a backtick opens a Markdown
  // string instead, and both bytes are skipped.
  bool quote_rule() {
    if (at(pos_ + 1) == '`') {
      push(Mode::MdString);
      pos_ += 2;
    } else {
      push(Mode::String);
      pos_ += 1;
    }
    return true;
  }

  // Tries longer delimiters before the single bracket. There is no token for "((": the text
  // "((a))" gives Ps, Ps, Text, Pe, Pe, with two pushes undone by two pops.
  bool opener_rules() {
    const char c = at(pos_), n = at(pos_ + 1);
    if (c == '(') {
      if (n == '(' && at(pos_ + 2) == '(') return open(K::DoubleCircleStart, 3, Mode::Text);
      if (n == '-') return open(K::EllipseStart, 2, Mode::EllipseText);
      if (n == '[') return open(K::StadiumStart, 2, Mode::Text);
      return open(K::Ps, 1, Mode::Text);
    }
    if (c == '[') {
      if (n == '(') return open(K::CylinderStart, 2, Mode::Text);
      if (n == '/') return open(K::TrapStart, 2, Mode::TrapText);
      if (n == '[') return open(K::SubroutineStart, 2, Mode::Text);
      if (n == '\\') return open(K::InvTrapStart, 2, Mode::TrapText);
      return open(K::Sqs, 1, Mode::Text);
    }
    if (c == '{') return open(K::DiamondStart, 1, Mode::Text);
    if (c == '|') return open(K::Pipe, 1, Mode::Text);
    return false;
  }
  bool open(K k, std::size_t n, Mode m) {
    push(m);
    return emit_adv(k, pos_ + n);
  }

  // Lines end here at '\n', '\r', U+2028 or U+2029; the last two are matched by their bytes E2 80
  // A8 and E2 80 A9. The end is cached for later queries from the same line.
  std::size_t line_end_of(std::size_t p) {
    if (p >= line_start_ && p < line_end_) return line_end_;
    std::size_t e = p;
    while (e < s_.size()) {
      const char c = s_[e];
      if (c == '\n' || c == '\r') break;
      if (static_cast<unsigned char>(c) == 0xE2 && at(e + 1) == '\x80' &&
          (at(e + 2) == '\xA8' || at(e + 2) == '\xA9'))
        break;
      ++e;
    }
    line_start_ = p;
    line_end_ = e;
    return e;
  }

  // Looks for "direction", white space and a two-letter code anywhere in the rest of the line, not
  // just at pos_. A match becomes one token from pos_ up to the next '\n', including whatever
  // stands before the word.
  bool direction_rule() {
    if (pos_ < dir_fail_before_) return false;
    if (next_dir_ != npos && next_dir_ < pos_) {
      next_dir_ = s_.find("direction", pos_);
    }
    if (next_dir_ == npos) return false;
    const std::size_t le = line_end_of(pos_);
    if (next_dir_ >= le) {
      dir_fail_before_ = le;
      return false;
    }
    static constexpr std::array<std::pair<std::string_view, K>, 5> kPairs{{{"TB", K::DirectionTb},
                                                                           {"BT", K::DirectionBt},
                                                                           {"RL", K::DirectionRl},
                                                                           {"LR", K::DirectionLr},
                                                                           {"TD", K::DirectionTd}}};
    std::array<std::size_t, 5> last{npos, npos, npos, npos, npos};
    for (std::size_t d = next_dir_; d != npos && d < le; d = s_.find("direction", d + 1)) {
      std::size_t q = d + 9;
      const std::size_t b = q;
      while (q < le && ws_len(q)) q += ws_len(q);
      // At least one white space character must separate the word from the code, and the code must
      // fit on the line.
      if (q == b || q + 2 > le) continue;
      const std::string_view two = s_.substr(q, 2);
      for (std::size_t i = 0; i < kPairs.size(); ++i)
        if (two == kPairs[i].first) last[i] = q + 2;
    }
    // Table order decides, not position: "direction LR direction TB" on one line gives
    // DirectionTb.
    for (std::size_t i = 0; i < kPairs.size(); ++i) {
      if (last[i] == npos) continue;
      std::size_t e = s_.find('\n', last[i]);
      if (e == npos) e = s_.size();
      return emit_adv(kPairs[i].second, e);
    }
    dir_fail_before_ = le;
    return false;
  }

  // A link id is the text up to the last '@' before white space or a quote, as in "e1@-->", which
  // gives "e1@". An '@' directly before '{' or a quote doesn't count, since "@{" opens shape data.
  bool link_id_rule() {
    if (next_at_ != npos && next_at_ < pos_) next_at_ = s_.find('@', pos_);
    if (next_at_ == npos) return false;
    if (!(pos_ >= word_start_ && pos_ < word_end_)) {
      std::size_t e = pos_;
      word_at_ = npos;
      while (e < s_.size() && s_[e] != '"' && !ws_len(e)) {
        if (s_[e] == '@' && e + 1 < s_.size() && s_[e + 1] != '{' && s_[e + 1] != '"') word_at_ = e;
        ++e;
      }
      word_start_ = pos_;
      word_end_ = e;
    }
    // With no text between pos_ and the '@' there is no id to emit.
    if (word_at_ == npos || word_at_ <= pos_) return false;
    return emit_adv(K::LinkId, word_at_ + 1);
  }

  bool step() {
    switch (mode_) {
      case Mode::Initial:
        return initial();
      case Mode::String:
        return string_mode();
      case Mode::MdString:
        return md_string_mode();
      case Mode::Text:
        return text_mode();
      case Mode::EllipseText:
        return ellipse_mode();
      case Mode::TrapText:
        return trap_mode();
      case Mode::EdgeText:
        return edge_text('-');
      case Mode::ThickEdgeText:
        return edge_text('=');
      case Mode::DottedEdgeText:
        return edge_text('.');
      case Mode::Dir:
        return dir_mode();
      case Mode::Click:
        return click_mode();
      case Mode::CallbackName:
        return callback_name_mode();
      case Mode::CallbackArgs:
        return callback_args_mode();
      case Mode::AccTitle:
        return acc_line(K::AccTitleValue);
      case Mode::AccDescr:
        return acc_line(K::AccDescrValue);
      case Mode::AccDescrMultiline:
        return acc_multiline();
      case Mode::ShapeData:
        return shape_data_mode();
      case Mode::ShapeDataStr:
        return shape_data_str_mode();
    }
    return invalid();
  }

  // White space may stand before the ':' or '{', and the run after it is dropped too, line breaks
  // included. The brace form leaves no token of its own; only its text is emitted later. Without
  // either sign the result is false and the word can still become a node name.
  bool acc_keyword(std::string_view kw) {
    if (!s_.substr(pos_).starts_with(kw)) return false;
    std::size_t q = skip_ws(pos_ + kw.size());
    const char c = at(q);
    if (kw == "accTitle" && c == ':') {
      push(Mode::AccTitle);
      return emit_adv(K::AccTitle, skip_ws(q + 1));
    }
    if (kw == "accDescr" && c == ':') {
      push(Mode::AccDescr);
      return emit_adv(K::AccDescr, skip_ws(q + 1));
    }
    if (kw == "accDescr" && c == '{') {
      push(Mode::AccDescrMultiline);
      pos_ = skip_ws(q + 1);
      return true;
    }
    return false;
  }

  // Tries rules in priority order, and the first match wins. Keywords come before link ids,
  // numbers and node names, so moving a rule changes how overlapping text is read.
  bool initial() {
    const char c = s_[pos_];
    const std::string_view rest = s_.substr(pos_);
    if (c == '"') return quote_rule();
    if (c == '@' && at(pos_ + 1) == '{') {
      push(Mode::ShapeData);
      // Marks the start of shape data with an empty token; the two bytes "@{" are skipped rather
      // than included.
      emit(K::ShapeData, pos_, pos_);
      pos_ += 2;
      return true;
    }
    if (c == '_') {
      for (std::string_view t : {"_self", "_blank", "_parent", "_top"})
        if (keyword(t)) return emit_adv(K::LinkTarget, pos_ + t.size());
    }
    if (c == 'a' && (acc_keyword("accTitle") || acc_keyword("accDescr"))) return true;
    if (c == 'c') {
      // White space must follow, so a name such as "callback" is not taken for the keyword. No
      // token is emitted for the word itself; "click" below works the same way.
      if (rest.starts_with("call") && ws_len(pos_ + 4)) {
        push(Mode::CallbackName);
        pos_ = skip_ws(pos_ + 4);
        return true;
      }
      if (keyword("classDef")) return emit_adv(K::ClassDef, pos_ + 8);
      if (keyword("class")) return emit_adv(K::Class, pos_ + 5);
      if (rest.starts_with("click") && ws_len(pos_ + 5)) {
        push(Mode::Click);
        pos_ = skip_ws(pos_ + 5);
        return true;
      }
    }
    if (keyword("default")) return emit_adv(K::Default, pos_ + 7);
    // Also swallows the white space after the word, so a line break there yields no Newline token.
    if (keyword("end")) return emit_adv(K::KwEnd, skip_ws(pos_ + 3));
    // "flowchart-elk" comes before "flowchart", which is a prefix of it.
    for (std::string_view g : {"flowchart-elk", "flowchart", "graph", "swimlane-beta"}) {
      if (keyword(g)) {
        emit_adv(K::Graph, pos_ + g.size());
        if (first_graph_) {
          first_graph_ = false;
          push(Mode::Dir);
        }
        return true;
      }
    }
    if (rest.starts_with("href") && ws_len(pos_ + 4)) return emit_adv(K::Href, pos_ + 4 + ws_len(pos_ + 4));
    if (keyword("interpolate")) return emit_adv(K::Interpolate, pos_ + 11);
    if (keyword("linkStyle")) return emit_adv(K::LinkStyle, pos_ + 9);
    if (keyword("style")) return emit_adv(K::Style, pos_ + 5);
    if (keyword("subgraph")) return emit_adv(K::Subgraph, pos_ + 8);
    if (direction_rule()) return true;
    const std::size_t wl = ws_len(pos_);
    // Must run before the number rule, or an id that starts with a digit, such as "1@-->", would
    // be split into a Num and a remainder.
    if (!wl && link_id_rule()) return true;
    if (util::is_ascii_digit(static_cast<unsigned char>(c))) {
      std::size_t e = pos_;
      while (util::is_ascii_digit(static_cast<unsigned char>(at(e)))) ++e;
      return emit_adv(K::Num, e);
    }
    if (wl) {
      // Links absorb the white space around them, line breaks included. They are tried first here
      // so that an arrow at the start of the next line still joins on.
      if (link_rules()) return true;
      if (c == '\n' || (c == '\r' && at(pos_ + 1) == '\n')) {
        std::size_t e = pos_;
        while (at(e) == '\n' || (at(e) == '\r' && at(e + 1) == '\n')) e += at(e) == '\r' ? 2 : 1;
        return emit_adv(K::Newline, e);
      }
      std::size_t e = pos_;
      while (std::size_t n = ws_len(e)) {
        if (s_[e] == '\n' || s_[e] == '\r') break;
        e += n;
      }
      // Reached by a '\r' with no '\n' after it, which is neither a Newline nor a Space.
      if (e == pos_) return invalid();
      return emit_adv(K::Space, e);
    }
    const auto uc = static_cast<unsigned char>(c);
    if (uc >= 0x80) {
      if (!util::is_char_boundary(s_, pos_)) return invalid();
      const auto d = util::decode_utf8(s_, pos_);
      // Emits one token per letter, not per word.
      if (util::is_unicode_letter(d.cp)) return emit_adv(K::UnicodeText, pos_ + d.len);
      return invalid();
    }
    switch (c) {
      case '#':
        return emit_adv(K::Brkt, pos_ + 1);
      case '&':
        return emit_adv(K::Amp, pos_ + 1);
      case '*':
        return emit_adv(K::Mult, pos_ + 1);
      case ',':
        return emit_adv(K::Comma, pos_ + 1);
      case ';':
        return emit_adv(K::Semi, pos_ + 1);
      case '^':
        return emit_adv(K::Up, pos_ + 1);
      case ':':
        if (rest.starts_with(":::")) return emit_adv(K::StyleSeparator, pos_ + 3);
        return emit_adv(K::Colon, pos_ + 1);
      case '-':
        if (link_rules() || node_string()) return true;
        return emit_adv(K::Minus, pos_ + 1);
      case '.':
      case 'o':
      case 'x':
        // 'o' and 'x' are tried as link heads first, so "x--x" is one Link, while a word such as
        // "open" falls through to a node name.
        if (link_rules() || node_string()) return true;
        return invalid();
      case '<':
        if (link_rules()) return true;
        return emit_adv(K::TagStart, pos_ + 1);
      case '=':
        if (link_rules()) return true;
        return invalid();
      case '>':
        // The text opened by '>' is closed by the ordinary rules of text_mode(), such as ']'.
        push(Mode::Text);
        return emit_adv(K::TagEnd, pos_ + 1);
      case '[':
        // Pushes no mode, so what follows is read with the Initial rules until another opener
        // appears.
        if (at(pos_ + 1) == '|') return emit_adv(K::VertexWithPropsStart, pos_ + 2);
        return opener_rules();
      case '(':
      case '{':
      case '|':
        return opener_rules();
      case '\\':
        if (at(pos_ + 1) == '|') return emit_adv(K::Sep, pos_ + 2);
        if (node_string()) return true;
        return invalid();
      case 'v':
        // A lone 'v' is the down direction; followed by a word character it is the start of a
        // name.
        if (util::is_word_byte(static_cast<unsigned char>(at(pos_ + 1)))) return node_string();
        return emit_adv(K::Down, pos_ + 1);
      case '~':
        if (try_invisible()) return true;
        return invalid();
      default:
        if (node_string()) return true;
        return invalid();
    }
  }

  // Quotes leave no token, so an empty string "" produces nothing at all.
  bool string_mode() {
    const char c = s_[pos_];
    if (c == '"') {
      if (at(pos_ + 1) == '`') {
        push(Mode::MdString);
        pos_ += 2;
        return true;
      }
      pop();
      pos_ += 1;
      return true;
    }
    std::size_t e = s_.find('"', pos_);
    if (e == npos) e = s_.size();
    return emit_adv(K::Str, e);
  }

  bool md_string_mode() {
    const char c = s_[pos_];
    if (c == '"') return quote_rule();
    if (c == '`') {
      // Only a backtick followed by a quote closes the string; a backtick elsewhere in it ends
      // lexing.
      if (at(pos_ + 1) != '"') return invalid();
      pop();
      pos_ += 2;
      return true;
    }
    std::size_t e = s_.find_first_of("`\"", pos_);
    if (e == npos) e = s_.size();
    return emit_adv(K::MdStr, e);
  }

  bool text_until(std::string_view stops) {
    // The search starts one byte on, because the caller has already ruled out a delimiter at pos_.
    // This also guarantees progress.
    std::size_t e = s_.find_first_of(stops, pos_ + 1);
    if (e == npos) e = s_.size();
    return emit_adv(K::Text, e);
  }

  // Each closer pops one mode, whichever bracket opened it; pairing is not checked here. ")))"
  // pops once because "(((" pushed once.
  bool text_mode() {
    const char c = s_[pos_], n = at(pos_ + 1);
    if (c == '"') return quote_rule();
    if (c == '(' || c == '[' || c == '{') return opener_rules();
    if (c == ')') {
      pop();
      if (n == ')' && at(pos_ + 2) == ')') return emit_adv(K::DoubleCircleEnd, pos_ + 3);
      if (n == ']') return emit_adv(K::CylinderEnd, pos_ + 2);
      return emit_adv(K::Pe, pos_ + 1);
    }
    if (c == ']') {
      pop();
      if (n == ']') return emit_adv(K::SubroutineEnd, pos_ + 2);
      if (n == ')') return emit_adv(K::StadiumEnd, pos_ + 2);
      return emit_adv(K::Sqe, pos_ + 1);
    }
    if (c == '|') {
      pop();
      return emit_adv(K::Pipe, pos_ + 1);
    }
    if (c == '}') {
      pop();
      return emit_adv(K::DiamondStop, pos_ + 1);
    }
    if ((ws_len(pos_) || c == '~') && try_invisible()) return true;
    return text_until("\"()[]{}|");
  }

  bool ellipse_mode() {
    const char c = s_[pos_], n = at(pos_ + 1);
    if (c == '"') return quote_rule();
    if ((c == ')' || c == '-' || c == '/') && n == ')') {
      pop();
      return emit_adv(K::EllipseEnd, pos_ + 2);
    }
    if (c == ')') return invalid();
    if (c == '(' || c == '[' || c == '{') return opener_rules();
    if (c == ']' || c == '}') return invalid();
    if ((ws_len(pos_) || c == '~') && try_invisible()) return true;
    std::size_t e = pos_ + 1;
    while (e < s_.size()) {
      const char d = s_[e];
      if (d == '"' || d == '(' || d == ')' || d == '[' || d == ']' || d == '{' || d == '}') break;
      // '-' and '/' stop the text only before ')', so "(-a-b-)" keeps "a-b" as a single Text.
      if ((d == '-' || d == '/') && at(e + 1) == ')') break;
      if ((d == '~' || ws_len(e)) && invisible_link(e) != npos) break;
      ++e;
    }
    return emit_adv(K::Text, e);
  }

  bool trap_mode() {
    const char c = s_[pos_], n = at(pos_ + 1);
    if (c == '"') return quote_rule();
    // "/]" is left out of this list because it has its own token below.
    if (n == ']' && (c == '\\' || c == '(' || c == ')' || c == ']' || c == '?' || c == '=')) {
      pop();
      return emit_adv(K::TrapEnd, pos_ + 2);
    }
    if (c == '/' && n == ']') {
      pop();
      return emit_adv(K::InvTrapEnd, pos_ + 2);
    }
    // A slash that closes nothing becomes a one-byte Text, so "a/b" arrives as three Text tokens.
    if (c == '/' || c == '\\') return emit_adv(K::Text, pos_ + 1);
    if (c == ')' || c == ']' || c == '}') return invalid();
    if (c == '(' || c == '[' || c == '{') return opener_rules();
    if ((ws_len(pos_) || c == '~') && try_invisible()) return true;
    return text_until("()/[\\]{}");
  }

  std::size_t closing_link(std::size_t p, char stroke) {
    if (stroke == '.') return dotted_link(p);
    return solid_link(p, stroke);
  }

  // Reads a link's label up to the closing link with the same stroke: "-- yes -->" gives StartLink
  // "-- ", EdgeText "yes" and Link " -->".
  bool edge_text(char stroke) {
    const char c = s_[pos_];
    if (c == '"') return quote_rule();
    std::size_t q = skip_ws(pos_);
    if (is_head(at(q))) ++q;
    const char k = at(q);
    // A dotted closing link may begin with '-' as well as '.', hence the extra test.
    if (k == stroke || (stroke == '.' && k == '-')) {
      if (std::size_t e = closing_link(pos_, stroke); e != npos) {
        pop();
        return emit_adv(K::Link, e);
      }
    }
    // Strokes that failed to form a closing link can't be label text. A single '-' is allowed in a
    // plain label, but one '=' or '.' ends lexing in the other two.
    if (stroke == '-' ? (c == '-' && at(pos_ + 1) == '-') : c == stroke) return invalid();
    std::size_t e = pos_ + 1;
    while (e < s_.size()) {
      const char d = s_[e];
      if (d == '"') break;
      if (stroke == '-' ? (d == '-' && at(e + 1) == '-') : d == stroke) break;
      // Stops where a closing link could begin with white space or a head. An 'o' or 'x' touching
      // the strokes counts as the head: "-- no-->" gives the text "n" and the link "o-->".
      if ((ws_len(e) || is_head(d) || (stroke == '.' && d == '-')) && closing_link(e, stroke) != npos) break;
      e += ws_len(e) ? ws_len(e) : 1;
    }
    return emit_adv(K::EdgeText, e);
  }

  // Runs once, after the first graph keyword. A line feed before any direction gives NoDir, which
  // ends just after the last line feed in the blank run, so the indentation that follows is lexed
  // in Initial mode. Text that is no direction, invisible link, quote or opener is Invalid.
  bool dir_mode() {
    const char c = s_[pos_];
    if (c == '"') return quote_rule();
    const std::size_t w = skip_ws(pos_);
    std::size_t last_lf = npos;
    for (std::size_t p = pos_; p < w; p += ws_len(p))
      if (s_[p] == '\n') last_lf = p;
    if (last_lf != npos) {
      pop();
      return emit_adv(K::NoDir, last_lf + 1);
    }
    const std::string_view r = s_.substr(w);
    for (std::string_view code : {"BR", "BT", "LR", "RL", "TB", "TD"}) {
      if (r.starts_with(code) && boundary(w + 2)) {
        pop();
        return emit_adv(K::Dir, w + 2);
      }
    }
    if (!r.empty() && (r[0] == '<' || r[0] == '>' || r[0] == '^' || (r[0] == 'v' && boundary(w + 1)))) {
      pop();
      return emit_adv(K::Dir, w + 1);
    }
    if (try_invisible()) return true;
    if (opener_rules()) return true;
    return invalid();
  }

  // The first white space ends this mode, so what follows the clicked name is read with the
  // Initial rules.
  bool click_mode() {
    if (std::size_t n = ws_len(pos_)) {
      pop();
      pos_ += n;
      return true;
    }
    if (s_[pos_] == '"') return quote_rule();
    std::size_t e = pos_;
    while (e < s_.size() && !ws_len(e)) ++e;
    return emit_adv(K::Click, e);
  }

  // Empty parentheses, even with blanks inside, leave the mode without a CallbackArgs token.
  bool callback_name_mode() {
    if (s_[pos_] == '(') {
      const std::size_t q = skip_ws(pos_ + 1);
      if (at(q) == ')') {
        pop();
        pos_ = q + 1;
        return true;
      }
      // Replaces the mode instead of pushing, so the single pop at ')' leaves name and arguments
      // together.
      mode_ = Mode::CallbackArgs;
      pos_ += 1;
      return true;
    }
    std::size_t e = s_.find('(', pos_);
    if (e == npos) e = s_.size();
    return emit_adv(K::CallbackName, e);
  }

  bool callback_args_mode() {
    if (s_[pos_] == ')') {
      pop();
      pos_ += 1;
      return true;
    }
    // The first ')' ends the arguments, even a nested one: "f(g(1))" gives "g(1".
    std::size_t e = s_.find(')', pos_);
    if (e == npos) e = s_.size();
    return emit_adv(K::CallbackArgs, e);
  }

  // The value runs to '\n', so a '\r' before it stays in the text. This line always ends the mode,
  // even when the value is empty.
  bool acc_line(K k) {
    std::size_t e = s_.find('\n', pos_);
    if (e == npos) e = s_.size();
    pop();
    return emit_adv(k, e);
  }

  // Empty braces give no value token, since '}' is tested before any text is read.
  bool acc_multiline() {
    if (s_[pos_] == '}') {
      pop();
      pos_ += 1;
      return true;
    }
    std::size_t e = s_.find('}', pos_);
    if (e == npos) e = s_.size();
    return emit_adv(K::AccDescrMultilineValue, e);
  }

  bool shape_data_mode() {
    const char c = s_[pos_];
    if (c == '"') {
      // The quote is kept as its own ShapeData token, and a '}' inside the quotes is plain text
      // rather than the end of the block.
      push(Mode::ShapeDataStr);
      return emit_adv(K::ShapeData, pos_ + 1);
    }
    if (c == '}') {
      pop();
      pos_ += 1;
      return true;
    }
    if (c == '^') return invalid();
    std::size_t e = s_.find_first_of("\"^}", pos_);
    if (e == npos) e = s_.size();
    return emit_adv(K::ShapeData, e);
  }

  bool shape_data_str_mode() {
    if (s_[pos_] == '"') {
      pop();
      return emit_adv(K::ShapeData, pos_ + 1);
    }
    std::size_t e = s_.find('"', pos_);
    if (e == npos) e = s_.size();
    // The converted text is no longer a slice of the source, so the result stores the string and
    // the token views it. The stored string must stay in place while the token is in use. The
    // token's position still refers to the source.
    const std::string& owned = out_.owned.emplace_back(shared::shape_data_text(s_.substr(pos_, e - pos_)));
    out_.tokens.push_back({K::ShapeData, owned, pos_});
    pos_ = e;
    return true;
  }
};

}  // namespace

// For callers that already know the first '@' and the first "direction". Pass exact positions, or
// npos if there is none: the direction offset is used as a hit without checking the word again,
// and npos turns the matching rule off for the whole source.
FlowTokens tokenize_flowchart(std::string_view source, std::size_t first_at, std::size_t first_direction) {
  return Lexer(source, first_at, first_direction).run();
}

FlowTokens tokenize_flowchart(std::string_view source) {
  return tokenize_flowchart(source, source.find('@'), source.find("direction"));
}

}  // namespace orvane::diagrams::flowchart
