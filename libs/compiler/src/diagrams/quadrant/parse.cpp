/*
 * Turns quadrant chart source into a QuadrantModel in two passes and hands that model to
 * render_quadrant. Scanner walks the source once with nested states and leaves tokens made of a
 * kind and a span, ended by kEnd or, when no rule fits, by kInvalid. Parser then reads them
 * statement by statement, takes the text back out of the same source and writes straight into the
 * caller's model. Style lists for classes and for single points both go through
 * parse_point_styles. The first error ends the work, and compile_quadrant returns it in place of a
 * drawing.
 */
#include <array>

#include "diagrams/chart_scan.h"
#include "diagrams/chart_text.h"
#include "diagrams/quadrant/quadrant.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::quadrant {
namespace {

// kNames lists these in the same order, so a new kind needs its name at the same place there.
// kQuadrant1 to kQuadrant4 must stay consecutive: spaced_keyword adds the digit's offset to
// kQuadrant1, and statement subtracts kQuadrant1 to get an array index.
enum K : std::uint8_t {
  kEnd = 0,
  kInvalid,
  kNewline,
  kTitle,
  kTitleValue,
  kAccTitle,
  kAccTitleValue,
  kAccDescr,
  kAccDescrValue,
  kAccDescrMultiline,
  kXAxis,
  kYAxis,
  kAxisDelimiter,
  kQuadrant1,
  kQuadrant2,
  kQuadrant3,
  kQuadrant4,
  kClassDef,
  kMdStr,
  kStr,
  kClassName,
  kPointStart,
  kPointX,
  kPointY,
  kQuadrant,
  kAlpha,
  kUnicodeText,
  kColon,
  kPlus,
  kComma,
  kEquals,
  kMult,
  kBrkt,
  kUnderscore,
  kDot,
  kAmp,
  kMinus,
  kNum,
  kSpace,
  kSemi,
  kPunctuation,
  kEof,
};

// Ordered by the values of K: kTitle is 3, and index 3 here is its name. An entry left out would
// shift the names of the kinds after it.
constexpr std::array<std::string_view, 42> kNames{
    "$end",
    "INVALID",
    "NEWLINE",
    "title",
    "title_value",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "X-AXIS",
    "Y-AXIS",
    "AXIS-TEXT-DELIMITER",
    "QUADRANT_1",
    "QUADRANT_2",
    "QUADRANT_3",
    "QUADRANT_4",
    "CLASSDEF",
    "MD_STR",
    "STR",
    "class_name",
    "point_start",
    "point_x",
    "point_y",
    "QUADRANT",
    "ALPHA",
    "UNICODE_TEXT",
    "COLON",
    "PLUS",
    "COMMA",
    "EQUALS",
    "MULT",
    "BRKT",
    "UNDERSCORE",
    "DOT",
    "AMP",
    "MINUS",
    "NUM",
    "SPACE",
    "SEMI",
    "PUNCTUATION",
    "EOF",
};

// The states besides initial read constructs whose characters must not be split into ordinary
// tokens, such as the text after title, where a semicolon or a quote is plain text. begin enters a
// state and pop goes back to the one before.
enum class S : std::uint8_t {
  initial,
  title_text,
  acc_title_text,
  acc_descr_text,
  acc_descr_block,
  quoted,
  md_quoted,
  class_ref,
  point_open,
  point_after_x,
  point_after_comma,
};

using Token = chart::SpanToken<K>;

// Kinds that may open a label. kMinus and kSpace count only once a label is under way, and kColon
// and kSemi never belong to one, so a label holding those signs has to be quoted.
bool is_text_start(K k) {
  switch (k) {
    case kMdStr:
    case kStr:
    case kAlpha:
    case kUnicodeText:
    case kPlus:
    case kComma:
    case kEquals:
    case kMult:
    case kBrkt:
    case kUnderscore:
    case kDot:
    case kAmp:
    case kNum:
    case kPunctuation:
      return true;
    default:
      return false;
  }
}

// Strings are barred after the first token, so a second quoted string ends the label and the
// caller then fails on it.
bool is_text_continuation(K k) {
  return (is_text_start(k) && k != kMdStr && k != kStr) || k == kMinus || k == kSpace;
}

// kComma is absent since it parts the items in style_list. kDot is absent too, so radius: 1.5 is
// cut to radius: 1 and the dot then fails the separator check in run.
bool is_style_item(K k) {
  return k == kAlpha || k == kColon || k == kBrkt || k == kMinus || k == kNum || k == kSpace;
}

// kSpace is left out, which is what ends the name in a classDef statement.
bool is_class_name_part(K k) {
  switch (k) {
    case kAlpha:
    case kUnicodeText:
    case kColon:
    case kComma:
    case kMult:
    case kBrkt:
    case kAmp:
    case kMinus:
    case kNum:
      return true;
    default:
      return false;
  }
}

// Good for one run only, since run moves the token list out of the object.
class Scanner : chart::ScanState<S, K> {
 public:
  explicit Scanner(std::string_view s) : ScanState(s) {}

  std::vector<Token> run() {
    const std::size_t n = s_.size();
    // Every rule moves the position on or stops, so the walk ends.
    while (p_ < n) {
      if (!step()) {
        // The empty span marks where the scan stopped. No kEnd follows, so this is the last token
        // the parser can meet.
        push(kInvalid, p_, p_);
        return std::move(out_);
      }
    }
    // Only the initial state yields kEof, which the parser accepts as a separator. Source that
    // stops inside an open quote, brace or point therefore has nothing to close its last statement
    // and is rejected.
    switch (state_) {
      case S::initial:
        push(kEof, n, n);
        break;
      case S::title_text:
        push(kTitleValue, n, n);
        break;
      case S::acc_title_text:
        push(kAccTitleValue, n, n);
        break;
      case S::acc_descr_text:
        push(kAccDescrValue, n, n);
        break;
      case S::acc_descr_block:
        push(kAccDescrMultiline, n, n);
        break;
      case S::quoted:
        push(kStr, n, n);
        break;
      default:
        break;
    }
    push(kEnd, n, n);
    return std::move(out_);
  }

 private:
  std::size_t skip_ws(std::size_t i) const { return util::skip_js_whitespace(s_, i); }
  std::size_t skip_spaces(std::size_t i) const {
    while (i < s_.size() && s_[i] == ' ') ++i;
    return i;
  }
  // True at the end of the input as well, so a keyword may be the last thing in the source.
  bool word_end(std::size_t i) const { return i >= s_.size() || !util::is_word_byte(byte(i)); }
  // Stops before the line break and not past it, so that the break is still scanned as kNewline
  // and can end the statement.
  std::size_t line_end(std::size_t i) const {
    const std::size_t e = s_.find('\n', i);
    return e == std::string_view::npos ? s_.size() : e;
  }

  // Returns the offset just past a coordinate at i, or nothing if none starts there. A 1 is taken
  // alone; a 0 takes a fraction only if one character and then a digit follow. For 0.75 the dot is
  // decoded at q, the digits run on and the result is i + 4, while 0. gives i + 1 and leaves the
  // dot unread.
  std::optional<std::size_t> coordinate(std::size_t i) const {
    if (byte(i) == '1') return i + 1;
    if (byte(i) != '0') return std::nullopt;
    const std::size_t q = i + 1;
    if (q < s_.size()) {
      const util::Decoded d = util::decode_utf8(s_, q);
      if (d.cp != '\n' && d.cp != '\r' && d.cp != 0x2028 && d.cp != 0x2029 && d.cp < 0x10000 &&
          util::is_ascii_digit(byte(q + d.len))) {
        std::size_t e = q + d.len;
        while (util::is_ascii_digit(byte(e))) ++e;
        return e;
      }
    }
    return q;
  }

  // Applies one rule of the current state. False means that the text at p_ fits no rule, and run
  // then ends the scan.
  bool step() {
    switch (state_) {
      case S::initial:
        return step_initial();
      case S::title_text:
      case S::acc_title_text:
      case S::acc_descr_text: {
        // The rest of the line is the value, even if it is empty. The state is popped either way,
        // so a title with nothing after it still makes progress although p_ stays put.
        const std::size_t e = line_end(p_);
        push(state_ == S::title_text       ? kTitleValue
             : state_ == S::acc_title_text ? kAccTitleValue
                                           : kAccDescrValue,
             p_, e);
        p_ = e;
        pop();
        return true;
      }
      case S::acc_descr_block: {
        // The text and the closing brace take separate steps, and this test handles the second. An
        // empty block yields no token at all, so the description in the model stays as it was.
        if (s_[p_] == '}') {
          ++p_;
          pop();
          return true;
        }
        std::size_t e = s_.find('}', p_);
        if (e == std::string_view::npos) e = s_.size();
        push(kAccDescrMultiline, p_, e);
        p_ = e;
        return true;
      }
      case S::quoted: {
        // There is no escape sign: the first quote after the opening one ends the string.
        if (s_[p_] == '"') {
          ++p_;
          pop();
          return true;
        }
        std::size_t e = s_.find('"', p_);
        if (e == std::string_view::npos) e = s_.size();
        push(kStr, p_, e);
        p_ = e;
        return true;
      }
      case S::md_quoted: {
        if (s_[p_] == '`' && byte(p_ + 1) == '"') {
          p_ += 2;
          pop();
          return true;
        }
        const std::size_t e0 = s_.find_first_of("\"`", p_);
        const std::size_t e = e0 == std::string_view::npos ? s_.size() : e0;
        // Text runs to the next quote or backtick. Either sign on its own inside the string leaves
        // nothing to read here and stops the scan, since only a backtick followed by a quote
        // closes the string.
        if (e == p_) return false;
        push(kMdStr, p_, e);
        p_ = e;
        return true;
      }
      case S::class_ref: {
        std::size_t e = p_;
        while (util::is_word_byte(byte(e))) ++e;
        if (e == p_) return false;
        push(kClassName, p_, e);
        p_ = e;
        pop();
        return true;
      }
      case S::point_open: {
        if (auto e = coordinate(p_)) {
          push(kPointX, p_, *e);
          p_ = *e;
          // Nested on top of point_open, which is needed again to read the closing bracket once y
          // is done.
          begin(S::point_after_x);
          return true;
        }
        // Reached after y, or at once for empty brackets, where the parser then misses its
        // kPointX. Spaces after the bracket are dropped with it, so the next token is a style or a
        // separator.
        const std::size_t q = skip_ws(p_);
        if (byte(q) != ']') return false;
        p_ = skip_spaces(q + 1);
        pop();
        return true;
      }
      case S::point_after_x: {
        const std::size_t q = skip_ws(p_);
        if (byte(q) != ',') return false;
        p_ = skip_ws(q + 1);
        // Replaces the state instead of nesting it, so the single pop after y leads back to
        // point_open.
        state_ = S::point_after_comma;
        return true;
      }
      case S::point_after_comma: {
        auto e = coordinate(p_);
        if (!e) return false;
        push(kPointY, p_, *e);
        p_ = *e;
        pop();
        return true;
      }
    }
    return false;
  }

  bool step_initial() {
    const std::size_t p = p_;
    const unsigned char c = byte(p);
    const util::Decoded d = util::decode_utf8(s_, p);
    const std::size_t after = p + d.len;
    if (c == '%' && byte(p + 1) == '%') {
      p_ = line_end(p);
      return true;
    }
    // One character in front of a comment is dropped along with it. For a comment on its own line
    // that is the line break before it, so a break, a comment and another break come out as one
    // kNewline. This has to run before the line break rule. A closing brace is exempt.
    if (c != '}' && after + 1 < s_.size() + 1 && byte(after) == '%' && byte(after + 1) == '%') {
      p_ = line_end(after);
      return true;
    }
    if (c == '\n' || c == '\r') {
      std::size_t e = p;
      while (byte(e) == '\n' || byte(e) == '\r') ++e;
      // Adjacent breaks become one token, so blank lines add no statements.
      push(kNewline, p, e);
      p_ = e;
      return true;
    }
    // The boundary test keeps out words such as titles, which scan as kAlpha. The blank after the
    // keyword stays in the value, and statement trims it.
    if (word_at(p, "title") && word_end(p + 5)) {
      push(kTitle, p, p + 5);
      p_ = p + 5;
      begin(S::title_text);
      return true;
    }
    // Three letters plus five make the eight skipped before looking for the colon. Without a colon
    // or brace nothing is consumed, and the word falls through to kAlpha, so it can still begin a
    // point name.
    if (word_at(p, "acc")) {
      const bool title = word_at(p + 3, "title"), descr = word_at(p + 3, "descr");
      if (title || descr) {
        const std::size_t q = skip_ws(p + 8);
        if (byte(q) == ':') {
          const std::size_t e = skip_ws(q + 1);
          push(title ? kAccTitle : kAccDescr, p, e);
          p_ = e;
          begin(title ? S::acc_title_text : S::acc_descr_text);
          return true;
        }
        if (descr && byte(q) == '{') {
          // No kAccDescr is pushed for the braced form; the token of the block itself starts the
          // statement.
          p_ = skip_ws(q + 1);
          begin(S::acc_descr_block);
          return true;
        }
      }
    }
    // Runs before the whitespace rules because the keyword token takes its leading spaces with it.
    // Low --> High gives kAlpha, kAxisDelimiter and kAlpha, with no kSpace between them.
    if (auto e = spaced_keyword(p)) {
      push(e->second, p, e->first);
      p_ = e->first;
      return true;
    }
    if (word_at(p, "classDef") && word_end(p + 8)) {
      push(kClassDef, p, p + 8);
      p_ = p + 8;
      return true;
    }
    if (c == '"') {
      if (byte(p + 1) == '`') {
        p_ = p + 2;
        begin(S::md_quoted);
      } else {
        p_ = p + 1;
        begin(S::quoted);
      }
      return true;
    }
    // Must come before the single colon rule, or the marker would split into three kColon tokens.
    if (c == ':' && byte(p + 1) == ':' && byte(p + 2) == ':') {
      p_ = p + 3;
      begin(S::class_ref);
      return true;
    }
    // Joins colon, bracket and the whitespace around them into one token, so blanks before the
    // colon stay out of the point name. Name : [0.3, 0.6] gives kAlpha and then a kPointStart that
    // reaches up to the 0. If the pattern fails, nothing is consumed and the blank or colon is
    // scanned by the rules below.
    if (c == ':' || util::is_js_whitespace(d.cp)) {
      const std::size_t q = skip_ws(p);
      if (byte(q) == ':') {
        const std::size_t r = skip_ws(q + 1);
        if (byte(r) == '[') {
          const std::size_t e = skip_ws(r + 1);
          push(kPointStart, p, e);
          p_ = e;
          begin(S::point_open);
          return true;
        }
      }
    }
    if (util::is_ascii_alpha(c)) {
      std::size_t e = p;
      while (util::is_ascii_alpha(byte(e))) ++e;
      push(kAlpha, p, e);
      p_ = e;
      return true;
    }
    if (c >= 0x80) {
      // Steps by the decoded length, so the run ends between characters and not inside one.
      std::size_t e = p;
      while (e < s_.size() && byte(e) >= 0x80) e += util::decode_utf8(s_, e).len;
      push(kUnicodeText, p, e);
      p_ = e;
      return true;
    }
    if (util::is_ascii_digit(c)) {
      std::size_t e = p;
      while (util::is_ascii_digit(byte(e))) ++e;
      push(kNum, p, e);
      p_ = e;
      return true;
    }
    K k;
    switch (c) {
      case '\t':
      case '\v':
      case '\f':
      case ' ':
        k = kSpace;
        break;
      case '!':
      case '$':
      case '%':
      case '\'':
      case '/':
      case '?':
      case '\\':
      case '`':
        k = kPunctuation;
        break;
      case '#':
        k = kBrkt;
        break;
      case '&':
        k = kAmp;
        break;
      case '*':
        k = kMult;
        break;
      case '+':
        k = kPlus;
        break;
      case ',':
        k = kComma;
        break;
      case '-':
        k = kMinus;
        break;
      case '.':
        k = kDot;
        break;
      case ':':
        k = kColon;
        break;
      case ';':
        k = kSemi;
        break;
      case '=':
        k = kEquals;
        break;
      case '_':
        k = kUnderscore;
        break;
      default:
        // A sign without a kind, such as a parenthesis in an unquoted name, ends up here and stops
        // the scan.
        return false;
    }
    push(k, p, p + 1);
    p_ = p + 1;
    return true;
  }

  // x-axis, y-axis, the arrow, quadrant-N and the header, spaces on both
  // sides included.
  std::optional<std::pair<std::size_t, K>> spaced_keyword(std::size_t p) const {
    const std::size_t q = skip_spaces(p);
    std::size_t e = 0;
    K k{};
    if (word_at(q, "x-axis")) {
      e = q + 6;
      k = kXAxis;
    } else if (word_at(q, "y-axis")) {
      e = q + 6;
      k = kYAxis;
    } else if (byte(q) == '-' && byte(q + 1) == '-') {
      // Two or more hyphens and a > make the arrow, so ---> works like -->. Hyphens without the >
      // are given up here and scanned one by one as kMinus.
      std::size_t r = q;
      while (byte(r) == '-') ++r;
      if (byte(r) != '>') return std::nullopt;
      e = r + 1;
      k = kAxisDelimiter;
    } else if (word_at(q, "quadrant-") && byte(q + 9) >= '1' && byte(q + 9) <= '4') {
      e = q + 10;
      // For quadrant-3, '3' - '1' is 2 and kQuadrant1 + 2 is kQuadrant3. The range test above
      // keeps the cast within the four kinds.
      k = static_cast<K>(kQuadrant1 + (byte(q + 9) - '1'));
    } else if (word_at(q, "quadrantChart")) {
      e = q + 13;
      k = kQuadrant;
    } else {
      return std::nullopt;
    }
    return std::pair{skip_spaces(e), k};
  }
};

// For errors about a value and not about syntax. parse_point_styles works without a token cursor,
// so the chart kind is set by hand.
CompileError content_error(std::string m) {
  CompileError e = CompileError::make(kErrorContent, std::move(m));
  e.kind = "quadrantChart";
  return e;
}

CompileError invalid_value_error(std::string_view key, std::string_view value, std::string_view kind) {
  return content_error("value for " + std::string(key) + " " + std::string(value) +
                       " is invalid, please use a valid " + std::string(kind));
}

// The # is optional, and 3 or 6 hex digits must follow: #f30 and ff3300 pass, red fails. The value
// is stored as written, and with_hash in the renderer adds a missing #.
bool is_hex_colour(std::string_view v) {
  if (v.starts_with('#')) v.remove_prefix(1);
  if (v.size() != 3 && v.size() != 6) return false;
  for (char c : v)
    if (!util::is_hex_digit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Needs at least one digit and then exactly px: 10px passes, px and 1.5px do not. leading_number
// in the renderer builds on these leading digits.
bool is_pixels(std::string_view v) {
  std::size_t d = 0;
  while (d < v.size() && util::is_ascii_digit(static_cast<unsigned char>(v[d]))) ++d;
  return d > 0 && v.substr(d) == "px";
}

// Accepts whole numbers only, which also keeps out a sign. An empty value fails.
bool all_digits(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (!util::is_ascii_digit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string finish_description(std::string_view text) {
  return std::string(util::js_trim(chart::finish_acc_descr(text)));
}

// c_ is the index of the next unread token. A statement moves it up to its separator, and run
// steps over that.
class Parser : chart::TokenCursor<K, kEnd, kInvalid> {
 public:
  Parser(std::string_view source, std::vector<Token> tokens, QuadrantModel& model)
      : TokenCursor(source, std::move(tokens), "quadrantChart", kNames), m_(model) {}

  std::expected<void, CompileError> run() {
    while (is(kNewline) || is(kSpace) || is(kSemi) || is(kEof)) ++c_;
    if (auto r = expect(kQuadrant); !r) return std::unexpected(r.error());
    // Each round reads one statement and then demands a separator. kEof counts as one, so a last
    // line without a break ends properly and the next round meets kEnd. On an empty line statement
    // returns without moving, and the break is consumed here.
    for (;;) {
      while (is(kSpace)) ++c_;
      const K k = kind();
      if (k == kEnd) return {};
      if (auto r = statement(k); !r) return r;
      const K sep = kind();
      if (sep != kNewline && sep != kSemi && sep != kEof)
        return std::unexpected(error("'NEWLINE', 'SEMI', 'EOF'"));
      ++c_;
    }
  }

 private:
  std::expected<QuadrantText, CompileError> text() {
    if (!is_text_start(kind()))
      return std::unexpected(error("'STR', 'MD_STR', 'ALPHA', 'NUM', 'UNICODE_TEXT', 'PUNCTUATION'"));
    // Built before c_ moves on: the markdown flag comes from the first token, and tokens joined on
    // later never change it.
    QuadrantText out{std::string(text_of(c_)), is(kMdStr)};
    ++c_;
    while (is_text_continuation(kind())) out.text += text_of(c_++);
    return out;
  }

  static QuadrantText trimmed(QuadrantText t) { return {std::string(util::js_trim(t.text)), t.markdown}; }

  // Glues tokens back into items parted by commas. From radius: 12, color: #ff3300 come two
  // trimmed strings, each still holding key and value. An item needs at least one token, so a
  // comma right before a line break is an error.
  std::expected<std::vector<std::string>, CompileError> style_list() {
    std::vector<std::string> items;
    for (;;) {
      if (!is_style_item(kind()))
        return std::unexpected(error("'ALPHA', 'NUM', 'COLON', 'SPACE', 'BRKT', 'MINUS'"));
      std::string item;
      while (is_style_item(kind())) item += text_of(c_++);
      items.emplace_back(util::js_trim(item));
      if (!is(kComma)) return items;
      ++c_;
    }
  }

  // k is the kind of the current token. A repeated title or description overwrites the earlier
  // one, while points are appended.
  std::expected<void, CompileError> statement(K k) {
    switch (k) {
      case kTitle: {
        ++c_;
        auto v = expect(kTitleValue);
        if (!v) return std::unexpected(v.error());
        m_.title = std::string(util::js_trim(*v));
        return {};
      }
      case kAccTitle: {
        ++c_;
        auto v = expect(kAccTitleValue);
        if (!v) return std::unexpected(v.error());
        m_.acc_title = std::string(util::js_trim(*v));
        return {};
      }
      case kAccDescr: {
        ++c_;
        auto v = expect(kAccDescrValue);
        if (!v) return std::unexpected(v.error());
        m_.acc_descr = finish_description(*v);
        return {};
      }
      case kAccDescrMultiline:
        m_.acc_descr = finish_description(text_of(c_++));
        return {};
      case kXAxis:
      case kYAxis: {
        ++c_;
        auto first = text();
        if (!first) return std::unexpected(first.error());
        std::optional<QuadrantText> second;
        // An axis takes one label, two labels with an arrow between them, or a label with a bare
        // arrow. The last form sets only the low end and adds a mark to it, whose trailing blank
        // is trimmed off below.
        if (is(kAxisDelimiter)) {
          ++c_;
          if (is_text_start(kind())) {
            auto t = text();
            if (!t) return std::unexpected(t.error());
            second = trimmed(std::move(*t));
          } else {
            first->text += " \xE2\x9F\xB6 ";
          }
        }
        auto& low = k == kXAxis ? m_.x_axis_left : m_.y_axis_bottom;
        auto& high = k == kXAxis ? m_.x_axis_right : m_.y_axis_top;
        low = trimmed(std::move(*first));
        // Assigned only when given, so a later line with a single label replaces the low end and
        // keeps an earlier high end.
        if (second) high = std::move(second);
        return {};
      }
      case kQuadrant1:
      case kQuadrant2:
      case kQuadrant3:
      case kQuadrant4: {
        ++c_;
        auto t = text();
        if (!t) return std::unexpected(t.error());
        // kQuadrant3 minus kQuadrant1 is 2, the slot of the third quadrant.
        m_.quadrant_texts[k - kQuadrant1] = trimmed(std::move(*t));
        return {};
      }
      case kClassDef: {
        ++c_;
        // Each blank is a token of its own, so just one may stand before the name. Extra blanks
        // before the styles go into the first item and are trimmed there.
        if (auto r = expect(kSpace); !r) return std::unexpected(r.error());
        if (!is_class_name_part(kind())) return std::unexpected(error("'ALPHA', 'NUM', 'UNICODE_TEXT'"));
        std::string name;
        while (is_class_name_part(kind())) name += text_of(c_++);
        if (auto r = expect(kSpace); !r) return std::unexpected(r.error());
        auto items = style_list();
        if (!items) return std::unexpected(items.error());
        auto style = parse_point_styles(*items);
        if (!style) return std::unexpected(style.error());
        // A repeated class name replaces the whole earlier style without merging fields, so names
        // in m_.classes stay unique.
        for (PointClass& pc : m_.classes) {
          if (pc.name == name) {
            pc.style = std::move(*style);
            return {};
          }
        }
        m_.classes.push_back({std::move(name), std::move(*style)});
        return {};
      }
      case kNewline:
      case kSemi:
      case kEof:
        return {};
      default:
        break;
    }
    // A token that begins no statement is left unread and raises no error here; the separator
    // check in run reports it.
    if (!is_text_start(k)) return {};
    auto name = text();
    if (!name) return std::unexpected(name.error());
    // Built locally and appended at the very end, so a point with a bad coordinate or style never
    // reaches the model.
    QuadrantPoint pt;
    pt.name = trimmed(std::move(*name));
    if (is(kClassName)) pt.class_name = std::string(text_of(c_++));
    if (auto r = expect(kPointStart); !r) return std::unexpected(r.error());
    auto x = expect(kPointX);
    if (!x) return std::unexpected(x.error());
    auto y = expect(kPointY);
    if (!y) return std::unexpected(y.error());
    std::vector<std::string> items;
    if (is_style_item(kind())) {
      auto list = style_list();
      if (!list) return std::unexpected(list.error());
      items = std::move(*list);
    }
    // With no items this gives a style without any field set, and the renderer falls back to the
    // class or the defaults.
    auto style = parse_point_styles(items);
    if (!style) return std::unexpected(style.error());
    pt.style = std::move(*style);
    pt.x = util::js_string_to_number(*x);
    pt.y = util::js_string_to_number(*y);
    m_.points.push_back(std::move(pt));
    return {};
  }

  // Belongs to the caller and must outlive the parser.
  QuadrantModel& m_;
};

}  // namespace

// Stops at the first bad item. A key given twice keeps its last value, and fields not named stay
// unset.
std::expected<PointStyle, CompileError> parse_point_styles(const std::vector<std::string>& items) {
  PointStyle st;
  for (const std::string& raw : items) {
    const std::string_view item = util::js_trim(raw);
    // An item without a colon keeps this value, which no check below accepts, so color on its own
    // is reported as an invalid value.
    std::string_view key = item, value = "undefined";
    if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
      key = util::js_trim_end(item.substr(0, colon));
      // Only the part between the first and second colon counts: color: #fff: x gives #fff.
      value = util::js_trim_start(item.substr(colon + 1));
      if (const std::size_t more = value.find(':'); more != std::string_view::npos)
        value = util::js_trim_end(value.substr(0, more));
    }
    if (key == "color" || key == "stroke-color") {
      if (!is_hex_colour(value)) return std::unexpected(invalid_value_error(key, value, "hex code"));
      (key == "color" ? st.color : st.stroke_color) = std::string(value);
    } else if (key == "stroke-width") {
      if (!is_pixels(value))
        return std::unexpected(invalid_value_error(key, value, "number of pixels (eg. 10px)"));
      st.stroke_width = std::string(value);
    } else if (key == "radius") {
      if (!all_digits(value)) return std::unexpected(invalid_value_error(key, value, "number"));
      st.radius = util::js_string_to_number(value);
    } else {
      return std::unexpected(content_error("style named " + std::string(key) + " is not supported."));
    }
  }
  return st;
}

std::expected<void, CompileError> parse_quadrant(std::string_view source, QuadrantModel& model) {
  Scanner sc(source);
  // Both sides need the same source, because the token spans are offsets into it.
  Parser p(source, sc.run(), model);
  return p.run();
}

CompileResult compile_quadrant(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&) {
  QuadrantModel model;
  // Set before parsing so that a title statement in the source overrides the front matter.
  model.title = ctx.front_matter_title;
  if (auto r = parse_quadrant(ctx.source, model); !r) return std::unexpected(r.error());
  return render_quadrant(model, options, ctx.config);
}

}  // namespace orvane::diagrams::quadrant
