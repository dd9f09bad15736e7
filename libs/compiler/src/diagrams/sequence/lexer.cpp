/*
 * Splits the source of a sequence diagram into tokens with a scanner whose rules depend on a
 * current mode. tokenize_sequence owns the state and repeats sequence_lex_step until the input is
 * used up; each step wraps that state in a short-lived Scanner and applies one rule of the mode. A
 * rule may push a token, advance the position, and enter or leave a mode through a stack, which is
 * how the text after a keyword gets read as a name, a free line or a config block. Once the input
 * ends, the token that an unfinished mode still owes is added, followed by the end token.
 */
#include "diagrams/sequence/lexer.h"

#include <array>
#include <optional>

#include "util/unicode.h"

namespace orvane::diagrams::sequence {
namespace {

// Indexed by token kind, so the order must match the numbers in tok and those written out in the
// form tables below. For example "->>" has kind 55, and entry 55 is SOLID_ARROW.
constexpr std::array<std::string_view, 79> kTokenNames = {
    "$end",
    "INVALID",
    "INVALID",
    "NEWLINE",
    "SD",
    "create",
    "box",
    "restOfLine",
    "end",
    "autonumber",
    "NUM",
    "off",
    "activate",
    "deactivate",
    "title",
    "legacy_title",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "loop",
    "rect",
    "opt",
    "alt",
    "par",
    "par_over",
    "critical",
    "break",
    "option",
    "and",
    "else",
    "participant",
    "AS",
    "participant_actor",
    "destroy",
    "note",
    "over",
    "links",
    "link",
    "properties",
    "details",
    ",",
    "left_of",
    "right_of",
    "+",
    "-",
    "()",
    "ACTOR",
    "CONFIG_START",
    "CONFIG_CONTENT",
    "CONFIG_END",
    "TXT",
    "SOLID_OPEN_ARROW",
    "DOTTED_OPEN_ARROW",
    "SOLID_ARROW",
    "BIDIRECTIONAL_SOLID_ARROW",
    "DOTTED_ARROW",
    "BIDIRECTIONAL_DOTTED_ARROW",
    "SOLID_CROSS",
    "DOTTED_CROSS",
    "SOLID_POINT",
    "DOTTED_POINT",
    "SOLID_ARROW_TOP",
    "SOLID_ARROW_BOTTOM",
    "STICK_ARROW_TOP",
    "STICK_ARROW_BOTTOM",
    "SOLID_ARROW_TOP_DOTTED",
    "SOLID_ARROW_BOTTOM_DOTTED",
    "STICK_ARROW_TOP_DOTTED",
    "STICK_ARROW_BOTTOM_DOTTED",
    "SOLID_ARROW_TOP_REVERSE",
    "SOLID_ARROW_BOTTOM_REVERSE",
    "STICK_ARROW_TOP_REVERSE",
    "STICK_ARROW_BOTTOM_REVERSE",
    "SOLID_ARROW_TOP_REVERSE_DOTTED",
    "SOLID_ARROW_BOTTOM_REVERSE_DOTTED",
    "STICK_ARROW_TOP_REVERSE_DOTTED",
    "STICK_ARROW_BOTTOM_REVERSE_DOTTED",
};

struct Form {
  std::string_view text;  // 'x' matches either case
  std::uint8_t kind;
};

// Longest forms first.
constexpr Form kDashForms[] = {
    {"-->>", 57}, {"--//", 70}, {"--\\\\", 69}, {"--|/", 68}, {"--|\\", 67}, {"--)", 62},
    {"->>", 55},  {"-->", 54},  {"--x", 60},    {"-//", 66},  {"-\\\\", 65}, {"-|/", 64},
    {"-|\\", 63}, {"-)", 61},   {"->", 53},     {"-x", 59},
};
// The two-dash forms must come before the one-dash forms, because the first match wins: otherwise
// "/|--" would be taken as 71 with a stray minus left over.
constexpr Form kReverseForms[] = {
    {"/|--", 75}, {"//--", 77}, {"\\|--", 76}, {"\\\\--", 78},
    {"/|-", 71},  {"//-", 73},  {"\\|-", 72},  {"\\\\-", 74},
};

// pos must not exceed s.size(), or the unsigned subtraction wraps round. The same holds for
// keyword_at and letters_at.
bool form_at(std::string_view s, std::size_t pos, std::string_view form) {
  if (s.size() - pos < form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const char c = s[pos + i];
    if (form[i] == 'x' ? (c != 'x' && c != 'X') : c != form[i]) return false;
  }
  return true;
}

// Holds a reference to the lexer state, so everything a rule changes outlives this object.
class Scanner {
 public:
  explicit Scanner(SequenceLexer& lx) : lx_(lx), s_(lx.source) {}

  // Applies one rule, which need not produce a token: skipping blanks or a comment is a step too.
  // The position must be inside the source, as the rules read the current byte without checking.
  // False comes from id() alone and means that no rule fits.
  bool step() {
    switch (lx_.mode) {
      case LexMode::initial:
        initial();
        return true;
      case LexMode::id:
        return id();
      case LexMode::alias:
        alias();
        return true;
      case LexMode::line:
        line();
        return true;
      case LexMode::config:
        config();
        return true;
      case LexMode::acc_title:
        // The line feed is left in place, so after the pop initial() turns it into the newline
        // token that ends the statement.
        value_to(tok::acc_title_value, '\n');
        pop();
        return true;
      case LexMode::acc_descr:
        value_to(tok::acc_descr_value, '\n');
        pop();
        return true;
      // Takes two steps: the first reads the text up to the brace and stays in this mode, the
      // second consumes the brace and leaves. The brace itself gives no token, and a block closed
      // at once gives no value either.
      case LexMode::acc_descr_block:
        if (s_[lx_.pos] == '}') {
          ++lx_.pos;
          pop();
        } else {
          value_to(tok::acc_descr_multiline_value, '}');
        }
        return true;
    }
    return true;
  }

 private:
  SequenceLexer& lx_;
  std::string_view s_;

  std::size_t size() const { return s_.size(); }
  util::Decoded at(std::size_t p) const { return util::decode_utf8(s_, p); }
  bool ws_at(std::size_t p) const { return p < size() && util::is_js_whitespace(at(p).cp); }
  // Blanks within a line. The modes that read names and line text use this test so that they stop
  // at the line feed, which matters to them.
  bool inline_ws_at(std::size_t p) const { return p < size() && s_[p] != '\n' && ws_at(p); }
  std::size_t skip_ws(std::size_t p) const {
    while (ws_at(p)) p += at(p).len;
    return p;
  }
  std::size_t skip_inline_ws(std::size_t p) const {
    while (inline_ws_at(p)) p += at(p).len;
    return p;
  }

  void enter(LexMode m) {
    lx_.stack.push_back(lx_.mode);
    lx_.mode = m;
  }
  // With an empty stack the mode simply stays as it is.
  void pop() {
    if (lx_.stack.empty()) return;
    lx_.mode = lx_.stack.back();
    lx_.stack.pop_back();
  }
  void push(std::uint8_t kind, std::size_t start, std::size_t end) {
    lx_.tokens.push_back({s_.substr(start, end - start), start, kind});
  }
  // For text that is not the exact source span, such as a trimmed name. start remains the position
  // before trimming.
  void push_text(std::uint8_t kind, std::string_view text, std::size_t start) {
    lx_.tokens.push_back({text, start, kind});
  }

  // End of the line at p (the line feed's position or the end), remembered
  // for comments so that many comment starts on one line scan it once.
  std::size_t line_end_from(std::size_t p) {
    // Valid because the position moves forward only: when p is at or before the remembered end, no
    // other line feed can lie between them.
    if (lx_.line_end_known && p <= lx_.line_end) return lx_.line_end;
    const std::size_t nl = s_.find('\n', p);
    lx_.line_end = nl == std::string_view::npos ? size() : nl;
    lx_.line_end_known = true;
    return lx_.line_end;
  }

  // Keyword (lower case) at p, ASCII case ignored, not followed by a word
  // character.
  bool keyword_at(std::size_t p, std::string_view kw) const {
    if (size() - p < kw.size()) return false;
    for (std::size_t i = 0; i < kw.size(); ++i)
      if (util::ascii_lower(s_[p + i]) != kw[i]) return false;
    const std::size_t q = p + kw.size();
    // Keeps keywords from matching the start of a longer word: "end" is not found in "endpoint",
    // which then becomes an actor name.
    return q >= size() || !util::is_word_byte(static_cast<unsigned char>(s_[q]));
  }
  // Like keyword_at but without the check of the following character, so callers must test what
  // comes next themselves.
  bool letters_at(std::size_t p, std::string_view kw) const {
    if (size() - p < kw.size()) return false;
    for (std::size_t i = 0; i < kw.size(); ++i)
      if (util::ascii_lower(s_[p + i]) != kw[i]) return false;
    return true;
  }

  static bool ascii(unsigned char c) { return c < 0x80; }
  // Characters of an actor name outside the id mode. Blanks are allowed inside a name and trimmed
  // later, while the characters that can begin an arrow or other punctuation are not.
  bool in_n0(std::size_t p) const {
    const auto c = static_cast<unsigned char>(s_[p]);
    if (!ascii(c)) return true;
    return std::string_view("\n()+,-/:;<>\\").find(static_cast<char>(c)) == std::string_view::npos;
  }
  // The wider set used by actor_name() once a name continues past a dash or slash: it also admits
  // parentheses and both slashes.
  bool in_n1(std::size_t p) const {
    const auto c = static_cast<unsigned char>(s_[p]);
    if (!ascii(c)) return true;
    return std::string_view("\n+,-:;<>").find(static_cast<char>(c)) == std::string_view::npos;
  }
  // One word of a name in id mode, without white space. in_w3 excludes the same punctuation but
  // lets blanks through, for names of several words.
  bool in_w2(std::size_t p) const {
    const auto c = static_cast<unsigned char>(s_[p]);
    if (!ascii(c)) return !util::is_js_whitespace(at(p).cp);
    return std::string_view("\t\n\v\f\r ,:;<>@").find(static_cast<char>(c)) == std::string_view::npos;
  }
  bool in_w3(std::size_t p) const {
    const auto c = static_cast<unsigned char>(s_[p]);
    if (!ascii(c)) return true;
    return std::string_view("\n,:;<>@").find(static_cast<char>(c)) == std::string_view::npos;
  }
  // Free text runs until a line feed, a comment or the semicolon that separates statements.
  bool in_rest(std::size_t p) const {
    const char c = s_[p];
    return c != '\n' && c != '#' && c != ';';
  }
  bool in_w5(std::size_t p) const {
    const auto c = static_cast<unsigned char>(s_[p]);
    if (!ascii(c)) return !util::is_js_whitespace(at(p).cp);
    return std::string_view("\t\n\v\f\r ()+,-/:;<>\\").find(static_cast<char>(c)) == std::string_view::npos;
  }
  // Advances by whole UTF-8 characters, so pred sees the first byte of each. A result equal to p
  // means that nothing matched.
  template <class Pred>
  std::size_t run(std::size_t p, Pred pred) const {
    while (p < size() && pred(p)) p += at(p).len;
    return p;
  }

  // Reads up to the stop character without consuming it, or to the end of the source if there is
  // none. An empty value still gives a token.
  void value_to(std::uint8_t kind, char stop) {
    const std::size_t start = lx_.pos;
    const std::size_t e = s_.find(stop, start);
    lx_.pos = e == std::string_view::npos ? size() : e;
    push(kind, start, lx_.pos);
  }

  // ---- INITIAL ----
  void initial() {
    // The order of these tests matters. actor_name() accepts nearly any text, so comments, numbers
    // and keywords have to be tried before it.
    const std::size_t p = lx_.pos;
    const char c = s_[p];
    if (c == '\n') {
      // A run of line feeds becomes a single newline token.
      std::size_t q = p;
      while (q < size() && s_[q] == '\n') ++q;
      push(tok::newline, p, q);
      lx_.pos = q;
      return;
    }
    // Once a blank comes first, the line feeds after it are skipped as well: "off" followed by a
    // blank and a line feed gives no newline token.
    if (ws_at(p)) {
      lx_.pos = skip_ws(p);
      return;
    }
    if (c == '#' || (c == '%' && (p + 1 >= size() || s_[p + 1] != '{'))) {
      lx_.pos = line_end_from(p);
      return;
    }
    {
      // A comment can also begin one character before "%%", and that character is dropped with it:
      // "x%% note" disappears whole. A closing brace is exempt, and so are characters beyond
      // 0xFFFF.
      const util::Decoded d = at(p);
      if (c != '}' && d.cp < 0x10000 && p + d.len + 1 < size() && s_[p + d.len] == '%' &&
          s_[p + d.len + 1] == '%') {
        lx_.pos = line_end_from(p);
        return;
      }
    }
    if (number()) return;
    if (util::is_ascii_alpha(static_cast<unsigned char>(c)) && keyword()) return;
    if (c == ',') {
      push(tok::comma, p, p + 1);
      lx_.pos = p + 1;
      return;
    }
    if (c == ';') {
      push(tok::newline, p, p + 1);
      lx_.pos = p + 1;
      return;
    }
    if (!in_n0(p)) {
      punctuation();
      return;
    }
    actor_name();
  }

  // A number counts only when a space or line feed follows directly, so "10:" and digits at the
  // very end of the source are left to other rules. At most two decimals are read and the whole
  // part may be missing: "1.25 " and ".5 " match, "1.255 " becomes an actor name.
  bool number() {
    const std::size_t p = lx_.pos;
    std::size_t q = p;
    while (q < size() && util::is_ascii_digit(static_cast<unsigned char>(s_[q]))) ++q;
    auto ends = [&](std::size_t e) { return e < size() && (s_[e] == ' ' || s_[e] == '\n'); };
    std::size_t e = std::string_view::npos;
    if (q > p && ends(q)) {
      e = q;
    } else if (q < size() && s_[q] == '.') {
      std::size_t r = q + 1;
      while (r < size() && r < q + 3 && util::is_ascii_digit(static_cast<unsigned char>(s_[r]))) ++r;
      if (r > q + 1 && ends(r)) e = r;
    }
    if (e == std::string_view::npos) return false;
    push(tok::num, p, e);
    lx_.pos = e;
    return true;
  }

  bool simple(std::string_view kw, std::uint8_t kind, std::optional<LexMode> mode = std::nullopt) {
    if (!keyword_at(lx_.pos, kw)) return false;
    push(kind, lx_.pos, lx_.pos + kw.size());
    lx_.pos += kw.size();
    if (mode) enter(*mode);
    return true;
  }

  // Matches only if blanks and then a character that can start a name follow, so "link:" is not
  // taken as the keyword. The blanks are looked at but not consumed.
  bool link_rule(std::string_view kw, std::uint8_t kind) {
    if (!keyword_at(lx_.pos, kw)) return false;
    std::size_t q = lx_.pos + kw.size();
    const std::size_t blanks = q;
    while (q < size() && (s_[q] == ' ' || s_[q] == '\t')) ++q;
    if (q == blanks || q >= size() || !in_w5(q)) return false;
    push(kind, lx_.pos, blanks);
    lx_.pos = blanks;
    return true;
  }

  // Both words have eight letters, hence the fixed offset below. The colon form pushes a token
  // covering word, colon and blanks, then reads a value to the end of the line. The brace form
  // exists for the description alone and pushes no opening token.
  bool accessibility() {
    const std::size_t p = lx_.pos;
    const bool descr = letters_at(p, "accdescr");
    if (!descr && !letters_at(p, "acctitle")) return false;
    std::size_t q = skip_ws(p + 8);
    if (q < size() && s_[q] == ':') {
      q = skip_ws(q + 1);
      push(descr ? tok::acc_descr : tok::acc_title, p, q);
      lx_.pos = q;
      enter(descr ? LexMode::acc_descr : LexMode::acc_title);
      return true;
    }
    if (descr && q < size() && s_[q] == '{') {
      lx_.pos = skip_ws(q + 1);
      enter(LexMode::acc_descr_block);
      return true;
    }
    return false;
  }

  bool title_rule() {
    const std::size_t p = lx_.pos;
    if (!letters_at(p, "title")) return false;
    std::size_t q = p + 5;
    const bool legacy = q < size() && s_[q] == ':';
    if (legacy) ++q;
    // Needs a white space character and then some text, so "titled" falls through to an actor
    // name. Unlike the keywords that switch to line mode, the title's text is part of this one
    // token.
    if (!ws_at(q)) return false;
    q += at(q).len;
    if (q >= size() || !in_rest(q)) return false;
    q = run(q, [this](std::size_t x) { return in_rest(x); });
    push(legacy ? tok::legacy_title : tok::title, p, q);
    lx_.pos = q;
    return true;
  }

  // Each rule leaves position and tokens untouched when it fails, which is what lets the
  // alternatives be chained with ||. The mode passed along says what follows the keyword: id for a
  // participant name, line for free text, none to carry on in the initial mode.
  bool keyword() {
    switch (util::ascii_lower(s_[lx_.pos])) {
      case 'a':
        return simple("actor", tok::participant_actor, LexMode::id) ||
               simple("alt", tok::alt, LexMode::line) || simple("and", tok::and_, LexMode::line) ||
               simple("activate", tok::activate, LexMode::id) || accessibility() ||
               simple("autonumber", tok::autonumber);
      case 'b':
        return simple("box", tok::box, LexMode::line) || simple("break", tok::brk, LexMode::line);
      case 'c':
        return simple("create", tok::create) || simple("critical", tok::critical, LexMode::line);
      case 'd':
        return simple("destroy", tok::destroy, LexMode::id) || link_rule("details", tok::details) ||
               simple("deactivate", tok::deactivate, LexMode::id);
      case 'e':
        return simple("else", tok::else_, LexMode::line) || simple("end", tok::kw_end);
      case 'l':
        return simple("loop", tok::loop, LexMode::line) || simple("left of", tok::left_of) ||
               link_rule("links", tok::links) || link_rule("link", tok::link);
      case 'n':
        return simple("note", tok::note);
      case 'o':
        // Trying "opt" before "option" works because keyword_at rejects a match that is followed
        // by a letter.
        return simple("opt", tok::opt, LexMode::line) || simple("option", tok::option, LexMode::line) ||
               simple("over", tok::over) || simple("off", tok::off);
      case 'p':
        return simple("participant", tok::participant, LexMode::id) ||
               simple("par", tok::par, LexMode::line) || simple("par_over", tok::par_over, LexMode::line) ||
               link_rule("properties", tok::properties);
      case 'r':
        return simple("rect", tok::rect, LexMode::line) || simple("right of", tok::right_of);
      case 's':
        return simple("sequencediagram", tok::sd);
      case 't':
        return title_rule();
      default:
        return false;
    }
  }

  void punctuation() {
    const std::size_t p = lx_.pos;
    const char c = s_[p];
    auto one = [&](std::uint8_t kind) {
      push(kind, p, p + 1);
      lx_.pos = p + 1;
    };
    auto form = [&](std::uint8_t kind, std::size_t n) {
      push(kind, p, p + n);
      lx_.pos = p + n;
    };
    switch (c) {
      case '(':
        if (p + 1 < size() && s_[p + 1] == ')')
          form(tok::circle, 2);
        else
          one(tok::invalid);
        return;
      case ')':
      case '>':
        one(tok::invalid);
        return;
      case '<':
        if (form_at(s_, p, "<<->>"))
          form(56, 5);
        else if (form_at(s_, p, "<<-->>"))
          form(58, 6);
        else
          one(tok::invalid);
        return;
      case '+':
        one(tok::plus);
        return;
      case '-':
        // All arrows are tried before a dash is accepted as a plain minus.
        for (const Form& f : kDashForms)
          if (form_at(s_, p, f.text)) return form(f.kind, f.text.size());
        one(tok::minus);
        return;
      case '/':
      case '\\':
        for (const Form& f : kReverseForms)
          if (form_at(s_, p, f.text)) return form(f.kind, f.text.size());
        one(tok::invalid);
        return;
      case ':': {
        // The token includes the leading colon: for "A->>B: hi" it is ": hi".
        std::size_t q = p;
        while (q < size() && s_[q] != '\n' && s_[q] != '#' && s_[q] != ';') ++q;
        push(tok::txt, p, q);
        lx_.pos = q;
        return;
      }
      default:
        one(tok::invalid);
        return;
    }
  }

  void actor_name() {
    const std::size_t start = lx_.pos;
    // The caller has checked the first character, so this run takes at least one and the step
    // makes progress. The loop then decides whether a dash, slash or parenthesis belongs to the
    // name or starts something else. In "Web-App->>DB" the first dash is followed by a letter and
    // is kept, the second by '>' and ends the name at "Web-App".
    std::size_t p = run(start, [this](std::size_t x) { return in_n0(x); });
    for (;;) {
      if (p >= size()) break;
      const char c = s_[p];
      const char n1 = p + 1 < size() ? s_[p + 1] : '\0';
      const char n2 = p + 2 < size() ? s_[p + 2] : '\0';
      if (c == '(' && n1 == ')') break;
      // These pairs begin an arrow even in the middle of a word, so "A-xB" stops at "A" and the
      // cross arrow follows.
      if (c == '-' && (std::string_view(")-/Xx\\").find(n1) != std::string_view::npos && n1 != '\0')) break;
      if (c == '-' && n1 == '|' && (n2 == '/' || n2 == '\\')) break;
      // Start of a reversed arrow, as in "A/|-B", where the half head comes before the dash.
      if ((c == '/' || c == '\\') && (n1 == '|' || n1 == c) && n2 == '-') break;
      std::size_t q = p;
      while (q < size() && s_[q] == '-') ++q;
      if (q >= size() || !in_n1(q)) break;
      p = run(q + at(q).len, [this](std::size_t x) { return in_n1(x); });
    }
    lx_.pos = p;
    push_text(tok::actor, util::js_trim(s_.substr(start, p - start)), start);
  }

  // ---- ID ----
  bool id() {
    // Reads the participant name after keywords such as participant or activate. It looks ahead
    // from the first word for a config block or an alias, and otherwise takes the text as a name
    // that may contain blanks.
    const std::size_t p = lx_.pos;
    if (inline_ws_at(p)) {
      lx_.pos = skip_inline_ws(p);
      return true;
    }
    if (s_[p] == '@' && p + 1 < size() && s_[p + 1] == '{') {
      push(tok::config_start, p, p + 2);
      lx_.pos = p + 2;
      enter(LexMode::config);
      return true;
    }
    if (s_[p] == '#') {
      lx_.pos = line_end_from(p);
      return true;
    }
    const std::size_t r = run(p, [this](std::size_t x) { return in_w2(x); });
    if (r > p) {
      const std::size_t after = skip_ws(r);
      // The mode stays id, so a later step finds the "@{" and opens the config block.
      if (after + 1 < size() && s_[after] == '@' && s_[after + 1] == '{') {
        push(tok::actor, p, r);
        lx_.pos = r;
        return true;
      }
      // "as" needs white space on both sides. The word itself is not consumed here: alias() reads
      // it in a later step.
      if (after > r && letters_at(after, "as") && ws_at(after + 2)) {
        push(tok::actor, p, r);
        lx_.pos = r;
        enter(LexMode::alias);
        return true;
      }
    }
    const std::size_t e = run(p, [this](std::size_t x) { return in_w3(x); });
    if (e > p) {
      const char stop = e < size() ? s_[e] : '\0';
      // The name fills the rest of the statement, blanks included: "activate Web Server" gives
      // "Web Server".
      if (stop == '\n' || stop == ';' || e >= size()) {
        push_text(tok::actor, util::js_trim(s_.substr(p, e - p)), p);
        lx_.pos = e;
        pop();
        return true;
      }
      // Reached when the run stopped at a character such as ':' or '<'. If a '#' came before it,
      // the name ends there and the rest is a comment: "A # see: x" gives "A".
      const std::size_t hash = s_.substr(p, e - p).rfind('#');
      if (hash != std::string_view::npos && hash > 0) {
        push_text(tok::actor, util::js_trim(s_.substr(p, hash)), p);
        lx_.pos = p + hash;
        pop();
        return true;
      }
    }
    const std::size_t eol = s_.find('\n', p);
    const std::size_t line_end = eol == std::string_view::npos ? size() : eol;
    if (e < size() && s_[e] == '<') {
      // The rest of the line becomes one invalid token, and the pop lets the following lines be
      // read normally.
      push(tok::invalid, p, line_end);
      lx_.pos = line_end;
      pop();
      return true;
    }
    // The keyword has no name after it. This is the one case in which lexing gives up.
    if (s_[p] == '\n') return false;
    push_text(tok::invalid, util::js_trim(s_.substr(p, line_end - p)), p);
    lx_.pos = line_end;
    pop();
    return true;
  }

  // ---- ALIAS, LINE, CONFIG ----
  void alias() {
    const std::size_t p = lx_.pos;
    if (inline_ws_at(p)) {
      lx_.pos = skip_inline_ws(p);
      return;
    }
    if (s_[p] == '#') {
      lx_.pos = line_end_from(p);
      return;
    }
    // alias is entered on top of id, so two pops are needed to get back to the mode before the
    // keyword. For "participant A as Alice" the stack goes from initial and id back to empty, then
    // line mode reads "Alice" and returns to initial.
    pop();
    if (!lx_.stack.empty()) pop();
    if (keyword_at(p, "as")) {
      push(tok::as, p, p + 2);
      lx_.pos = p + 2;
      enter(LexMode::line);
      return;
    }
    // An empty token that ends the statement. The position does not move, but leaving the mode
    // guarantees progress.
    push(tok::newline, p, p);
  }

  void line() {
    const std::size_t p = lx_.pos;
    if (inline_ws_at(p)) {
      lx_.pos = skip_inline_ws(p);
      return;
    }
    if (s_[p] == '#') {
      lx_.pos = line_end_from(p);
      return;
    }
    // May be empty: "loop" directly before a line feed still gets its rest_of_line token, so the
    // keyword is followed by one either way.
    const std::size_t e = run(p, [this](std::size_t x) { return in_rest(x); });
    push(tok::rest_of_line, p, e);
    lx_.pos = e;
    pop();
  }

  void config() {
    const std::size_t p = lx_.pos;
    if (s_[p] == '}') {
      push(tok::config_end, p, p + 1);
      lx_.pos = p + 1;
      const std::size_t after = skip_ws(p + 1);
      // An alias may follow the block. Popping config and entering alias leaves id on the stack,
      // the same state as when id() enters alias, so the two pops there fit. Without an alias both
      // config and id are left here.
      if (after > p + 1 && letters_at(after, "as") && ws_at(after + 2)) {
        pop();
        enter(LexMode::alias);
      } else {
        pop();
        if (!lx_.stack.empty()) pop();
      }
      return;
    }
    // The content ends at the first closing brace, so nested braces are not matched up. An empty
    // block gives no content token.
    value_to(tok::config_content, '}');
  }
};

}  // namespace

std::string_view sequence_token_name(std::uint8_t kind) {
  return kind < kTokenNames.size() ? kTokenNames[kind] : std::string_view("INVALID");
}

// lx.pos must be smaller than the source size, which the loop in tokenize_sequence checks before
// the call.
bool sequence_lex_step(SequenceLexer& lx) { return Scanner(lx).step(); }

std::vector<SequenceToken> tokenize_sequence(std::string_view source) {
  SequenceLexer lx;
  lx.source = source;
  // Every rule consumes input or leaves a mode; the bound only guards
  // against a rule that would do neither.
  std::size_t budget = 4 * source.size() + 64;
  while (lx.pos < source.size()) {
    if (budget-- == 0 || !sequence_lex_step(lx)) {
      // On failure the list ends with lex_failure at the place where scanning stopped, and no end
      // token follows.
      lx.tokens.push_back({std::string_view{}, lx.pos, tok::lex_failure});
      return std::move(lx.tokens);
    }
  }
  const std::size_t e = source.size();
  auto add = [&](std::uint8_t kind) { lx.tokens.push_back({std::string_view{}, e, kind}); };
  // Supplies, as an empty token, what the open mode would still have produced. A source ending in
  // "loop" thus gets its rest_of_line, and in the initial mode a newline closes the last statement
  // even without a final line feed. In id and config modes nothing is added before the end token.
  switch (lx.mode) {
    case LexMode::initial:
    case LexMode::alias:
      add(tok::newline);
      break;
    case LexMode::line:
      add(tok::rest_of_line);
      break;
    case LexMode::acc_title:
      add(tok::acc_title_value);
      break;
    case LexMode::acc_descr:
      add(tok::acc_descr_value);
      break;
    case LexMode::acc_descr_block:
      add(tok::acc_descr_multiline_value);
      break;
    case LexMode::id:
    case LexMode::config:
      break;
  }
  add(tok::end);
  return std::move(lx.tokens);
}

}  // namespace orvane::diagrams::sequence
