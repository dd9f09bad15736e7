/*
 * Turns xychart source text into an XyChart and hands it on to the renderer. The Lexer first scans
 * the whole source into tokens that mark spans of it, using a state to decide how the next
 * characters read; the Parser then walks the tokens and writes each statement straight into the
 * model. Statement order matters, because a plot builds its points from the x axis as it stands at
 * that moment. The first error ends parsing and leaves the model partly filled, so compile_xychart
 * renders only after a successful parse.
 */
#include <array>
#include <limits>

#include "diagrams/chart_scan.h"
#include "diagrams/chart_text.h"
#include "diagrams/xychart/xychart.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::xychart {
namespace {

// The enumerators match kNames entry by entry, from kEnd at 0 to kEof at 33. A new kind needs its
// name at the same place in that array, or later kinds would pair with the wrong name.
enum K : std::uint8_t {
  kEnd = 0,
  kInvalid,
  kNewline,
  kTitle,
  kAccTitle,
  kAccTitleValue,
  kAccDescr,
  kAccDescrValue,
  kAccDescrMultiline,
  kXyChart,
  kOrientation,
  kXAxis,
  kYAxis,
  kArrow,
  kLine,
  kBar,
  kNumber,
  kOpen,
  kClose,
  kStr,
  kAlpha,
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
  kSemi,
  kEof,
};

constexpr std::array<std::string_view, 34> kNames{
    "$end",
    "INVALID",
    "NEWLINE",
    "title",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "XYCHART",
    "CHART_ORIENTATION",
    "X_AXIS",
    "Y_AXIS",
    "ARROW_DELIMITER",
    "LINE",
    "BAR",
    "NUMBER_WITH_DECIMAL",
    "SQUARE_BRACES_START",
    "SQUARE_BRACES_END",
    "STR",
    "ALPHA",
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
    "SEMI",
    "EOF",
};

constexpr std::string_view kStatementStart =
    "'title', 'X_AXIS', 'Y_AXIS', 'LINE', 'BAR', 'acc_title', 'acc_descr', 'acc_descr_multiline_value'";
constexpr std::string_view kTextStart = "'STR', 'ALPHA', 'NUM'";

// The axis and plot states last to the end of their line, and the two list states from '[' to ']'.
// They matter because digits become kNumber only in axis and plot_list; in axis_list they stay
// text, so categories such as [2020, 2021] read as names.
enum class S : std::uint8_t {
  initial,
  axis,
  axis_list,
  plot,
  plot_list,
  string,
  acc_title,
  acc_descr,
  acc_descr_multiline
};

using Token = chart::SpanToken<K>;

// Lists the kinds that text() joins into one unquoted text. Comma and semicolon are absent, so
// they end a text, and kStr is absent because a quoted string stands alone.
bool is_text_token(K k) {
  switch (k) {
    case kAlpha:
    case kPlus:
    case kEquals:
    case kMult:
    case kBrkt:
    case kUnderscore:
    case kDot:
    case kAmp:
    case kMinus:
    case kNum:
      return true;
    default:
      return false;
  }
}

class Lexer : chart::ScanState<S, K> {
 public:
  explicit Lexer(std::string_view s) : ScanState(s) {}

  // Scans to the end of the source or to the first character that fits no token. In that case
  // kInvalid is the last token and no kEnd follows.
  std::vector<Token> run() {
    const std::size_t n = s_.size();
    while (p_ < n)
      if (!step()) {
        push(kInvalid, p_, p_);
        return std::move(out_);
      }
    // An accTitle or accDescr whose source ends right after the colon still owes the parser a
    // value, so an empty one is added here. In the main states kEof is added, which the parser
    // skips like a line break.
    switch (state_) {
      case S::string:
        push(kStr, n, n);
        break;
      case S::acc_title:
        push(kAccTitleValue, n, n);
        break;
      case S::acc_descr:
        push(kAccDescrValue, n, n);
        break;
      case S::acc_descr_multiline:
        push(kAccDescrMultiline, n, n);
        break;
      default:
        push(kEof, n, n);
        break;
    }
    push(kEnd, n, n);
    return std::move(out_);
  }

 private:
  bool digit(std::size_t i) const { return util::is_ascii_digit(byte(i)); }
  bool keyword(std::size_t i, std::string_view w) const {
    return word_at(i, w) && !util::is_word_byte(byte(i + w.size()));
  }
  std::size_t until(std::size_t i, char c) const {
    const std::size_t e = s_.find(c, i);
    return e == std::string_view::npos ? s_.size() : e;
  }

  // Returns the end of a number starting at i, or nullopt. A dot counts only with a digit after
  // it, so "5." ends after the 5 while ".5" and "-1.5" are taken whole. A lone sign is no number
  // and is left for the punctuation step.
  std::optional<std::size_t> number(std::size_t i) const {
    std::size_t q = i;
    if (byte(q) == '+' || byte(q) == '-') ++q;
    const std::size_t d0 = q;
    while (digit(q)) ++q;
    if (q > d0) {
      if (byte(q) == '.' && digit(q + 1)) {
        q += 1;
        while (digit(q)) ++q;
      }
      return q;
    }
    if (byte(q) == '.' && digit(q + 1)) {
      q += 1;
      while (digit(q)) ++q;
      return q;
    }
    return std::nullopt;
  }

  bool step() {
    switch (state_) {
      case S::string: {
        // A closing quote yields no token of its own, so an empty pair of quotes puts nothing in
        // the token list.
        if (s_[p_] == '"') {
          ++p_;
          pop();
          return true;
        }
        const std::size_t e = until(p_, '"');
        push(kStr, p_, e);
        p_ = e;
        return true;
      }
      case S::acc_title:
      case S::acc_descr: {
        // The line break is left in place, so the main state turns it into the kNewline that ends
        // the statement.
        const std::size_t e = until(p_, '\n');
        push(state_ == S::acc_title ? kAccTitleValue : kAccDescrValue, p_, e);
        p_ = e;
        pop();
        return true;
      }
      case S::acc_descr_multiline: {
        if (s_[p_] == '}') {
          ++p_;
          pop();
          return true;
        }
        const std::size_t e = until(p_, '}');
        push(kAccDescrMultiline, p_, e);
        p_ = e;
        return true;
      }
      default:
        return step_main();
    }
  }

  bool step_main() {
    const std::size_t p = p_;
    const unsigned char c = byte(p);
    const util::Decoded d = util::decode_utf8(s_, p);
    const std::size_t after = p + d.len;
    const bool line_state = state_ == S::axis || state_ == S::plot;
    if (after < s_.size()) {
      if (c == '%' && byte(p + 1) == '%') {
        p_ = until(p, '\n');
        return true;
      }
      // One character in front of "%%" is taken together with the comment. When that is a line
      // break, no kNewline comes out here, and the break after the comment ends the open axis or
      // plot line instead.
      if (c != '}' && byte(after) == '%' && byte(after + 1) == '%') {
        p_ = until(after, '\n');
        return true;
      }
    }
    if (c == '\n' || c == '\r') {
      // Takes exactly one line break and leaves the axis or plot state. Without this pop the next
      // line would still read digits as kNumber and "-->" as an arrow.
      if (line_state && (c == '\n' || byte(p + 1) == '\n')) {
        const std::size_t e = p + (c == '\n' ? 1 : 2);
        push(kNewline, p, e);
        p_ = e;
        pop();
        return true;
      }
      std::size_t e = p;
      while (byte(e) == '\n' || byte(e) == '\r') ++e;
      push(kNewline, p, e);
      p_ = e;
      return true;
    }
    if (word_at(p, "acc") && (word_at(p + 3, "title") || word_at(p + 3, "descr"))) {
      const bool title = word_at(p + 3, "title");
      // The 8 skips "acc" and the five letters after it. If neither a colon nor, for descr, a
      // brace follows, nothing has been consumed and the text is read as ordinary words below.
      const std::size_t q = util::skip_js_whitespace(s_, p + 8);
      if (byte(q) == ':') {
        const std::size_t e = util::skip_js_whitespace(s_, q + 1);
        push(title ? kAccTitle : kAccDescr, p, e);
        p_ = e;
        begin(title ? S::acc_title : S::acc_descr);
        return true;
      }
      // The brace form emits no opening token, so the kAccDescrMultiline value is itself the start
      // of the statement.
      if (!title && byte(q) == '{') {
        p_ = util::skip_js_whitespace(s_, q + 1);
        begin(S::acc_descr_multiline);
        return true;
      }
    }
    struct Word {
      std::string_view text;
      K kind;
      bool word_end;
      S enter;
      bool push_state;
    };
    // The first match wins, so "xychart-beta" has to come before "xychart". The enter state counts
    // only where push_state is true.
    static constexpr Word kWords[] = {
        {"bar", kBar, true, S::plot, true},
        {"horizontal", kOrientation, false, S::initial, false},
        {"line", kLine, true, S::plot, true},
        {"title", kTitle, true, S::initial, false},
        {"vertical", kOrientation, false, S::initial, false},
        {"xychart-beta", kXyChart, true, S::initial, false},
        {"xychart", kXyChart, true, S::initial, false},
        {"x-axis", kXAxis, true, S::axis, true},
        {"y-axis", kYAxis, true, S::axis, true},
    };
    // Keywords are tried before plain words in titles and lists too, so a category called bar must
    // be quoted to be read as text. Entries with word_end set do not match inside a longer word:
    // "barn" stays text.
    for (const Word& w : kWords) {
      if (!(w.word_end ? keyword(p, w.text) : word_at(p, w.text))) continue;
      push(w.kind, p, p + w.text.size());
      p_ = p + w.text.size();
      if (w.push_state) begin(w.enter);
      return true;
    }
    if (c == '[') {
      push(kOpen, p, p + 1);
      p_ = p + 1;
      // A list state is entered only from its own line state, so a bracket elsewhere is a plain
      // token and does not change how digits are read.
      if (state_ == S::plot)
        begin(S::plot_list);
      else if (state_ == S::axis)
        begin(S::axis_list);
      return true;
    }
    if (c == ']') {
      push(kClose, p, p + 1);
      p_ = p + 1;
      if (state_ == S::axis_list || state_ == S::plot_list) pop();
      return true;
    }
    // This has to come before the punctuation below, which would split the arrow into two kMinus
    // tokens and an unknown '>'.
    if (state_ == S::axis && c == '-' && byte(p + 1) == '-' && byte(p + 2) == '>') {
      push(kArrow, p, p + 3);
      p_ = p + 3;
      return true;
    }
    if (state_ == S::axis || state_ == S::plot_list) {
      if (auto e = number(p)) {
        push(kNumber, p, *e);
        p_ = *e;
        return true;
      }
    }
    if (c == '"') {
      p_ = p + 1;
      begin(S::string);
      return true;
    }
    if (util::is_ascii_alpha(c) || util::is_ascii_digit(c)) {
      // Letters and digits form separate runs, so "Q1" in a category list becomes kAlpha and kNum,
      // which text() joins again.
      const bool alpha = util::is_ascii_alpha(c);
      std::size_t e = p;
      while (alpha ? util::is_ascii_alpha(byte(e)) : util::is_ascii_digit(byte(e))) ++e;
      push(alpha ? kAlpha : kNum, p, e);
      p_ = e;
      return true;
    }
    if (util::is_js_whitespace(d.cp)) {
      p_ = util::skip_js_whitespace(s_, p);
      return true;
    }
    K k;
    switch (c) {
      case ':':
        k = kColon;
        break;
      case '+':
        k = kPlus;
        break;
      case ',':
        k = kComma;
        break;
      case '=':
        k = kEquals;
        break;
      case '*':
        k = kMult;
        break;
      case '#':
        k = kBrkt;
        break;
      case '_':
        k = kUnderscore;
        break;
      case '.':
        k = kDot;
        break;
      case '&':
        k = kAmp;
        break;
      case '-':
        k = kMinus;
        break;
      case ';':
        k = kSemi;
        break;
      default:
        return false;
    }
    push(k, p, p + 1);
    p_ = p + 1;
    return true;
  }
};

// Text that does not parse becomes NaN, which the renderer passes over as a missing value.
double to_number(std::string_view t) {
  return util::parse_js_number(t).value_or(std::numeric_limits<double>::quiet_NaN());
}

struct Entry {
  double value;
  std::string label;
};

// Recursive descent over the token list, with c_ as the read position. It keeps a reference to the
// model, which must outlive the parser.
class Parser : chart::TokenCursor<K, kEnd, kInvalid> {
 public:
  Parser(std::string_view s, std::vector<Token> t, XyChart& m)
      : TokenCursor(s, std::move(t), "xychart", kNames), m_(m) {}

  // The header loop accepts separators and xychart keywords in any number, including none. An
  // orientation is read only directly after the keyword.
  std::expected<void, CompileError> run() {
    for (;;) {
      const K k = kind();
      if (k == kNewline || k == kSemi || k == kEof) {
        ++c_;
      } else if (k == kXyChart) {
        ++c_;
        if (is(kOrientation)) {
          m_.orientation = text_of(c_) == "horizontal" ? XyOrientation::horizontal : XyOrientation::vertical;
          ++c_;
        }
      } else {
        break;
      }
    }
    // Each successful statement consumes at least its first token and any other start token is an
    // error, so the loop cannot stall. Separators between statements are optional.
    while (!is(kEnd)) {
      if (auto r = statement(); !r) return r;
      while (is(kNewline) || is(kSemi) || is(kEof)) ++c_;
    }
    return {};
  }

 private:
  bool at_text() const { return is(kStr) || is_text_token(kind()); }

  // Returns one quoted string, or the joined run of unquoted text tokens. The lexer drops
  // whitespace between tokens, so unquoted Net Sales gives "NetSales" and only quotes keep the
  // space.
  std::expected<std::string, CompileError> text() {
    if (is(kStr)) return std::string(text_of(c_++));
    if (!is_text_token(kind())) return std::unexpected(error(kTextStart));
    std::string out;
    while (is_text_token(kind())) out += text_of(c_++);
    return out;
  }

  std::expected<std::pair<double, double>, CompileError> range() {
    auto a = expect(kNumber);
    if (!a) return std::unexpected(a.error());
    if (auto r = expect(kArrow); !r) return std::unexpected(r.error());
    auto b = expect(kNumber);
    if (!b) return std::unexpected(b.error());
    return std::pair{to_number(*a), to_number(*b)};
  }

  // Clears the categories, so a later range fully replaces an earlier category list.
  void set_x_range(double from, double to) {
    m_.x_axis.linear = true;
    m_.x_axis.categories.clear();
    m_.x_axis.from = from;
    m_.x_axis.to = to;
    m_.x_axis_set = true;
  }

  std::expected<void, CompileError> statement() {
    const K k = kind();
    switch (k) {
      case kTitle: {
        ++c_;
        auto t = text();
        if (!t) return std::unexpected(t.error());
        m_.title = std::string(util::js_trim(*t));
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
        m_.acc_description = chart::finish_acc_descr(util::js_trim(*v));
        return {};
      }
      case kAccDescrMultiline:
        m_.acc_description = chart::finish_acc_descr(util::js_trim(text_of(c_++)));
        return {};
      case kXAxis:
      case kYAxis:
        ++c_;
        return axis(k == kXAxis);
      case kLine:
      case kBar:
        ++c_;
        return plot(k == kLine ? XyPlotKind::line : XyPlotKind::bar);
      default:
        return std::unexpected(error(kStatementStart));
    }
  }

  // Accepts an optional title followed by a category list (x only), a range, or nothing if there
  // was a title. A list or range without a title resets the title to empty.
  std::expected<void, CompileError> axis(bool x) {
    std::optional<std::string> title;
    if (at_text()) {
      auto t = text();
      if (!t) return std::unexpected(t.error());
      title = std::string(util::js_trim(*t));
    }
    if (x && is(kOpen)) {
      ++c_;
      std::vector<std::string> cats;
      for (;;) {
        auto t = text();
        if (!t) return std::unexpected(t.error());
        cats.emplace_back(util::js_trim(*t));
        if (!is(kComma)) break;
        ++c_;
      }
      if (auto r = expect(kClose); !r) return std::unexpected(r.error());
      m_.x_axis.linear = false;
      m_.x_axis.categories = std::move(cats);
      m_.x_axis.title = title.value_or("");
      m_.x_axis_set = true;
      return {};
    }
    // With neither a title nor a number, range() is still called so that it reports the missing
    // number. A title alone changes only the title and leaves x_axis_set as it was, so the first
    // plot can still supply the x range.
    if (is(kNumber) || !title) {
      auto r = range();
      if (!r) return std::unexpected(r.error());
      if (x) {
        set_x_range(r->first, r->second);
        m_.x_axis.title = title.value_or("");
      } else {
        m_.y_min = r->first;
        m_.y_max = r->second;
        m_.y_range_set = true;
        m_.y_title = title.value_or("");
      }
      return {};
    }
    (x ? m_.x_axis.title : m_.y_title) = std::move(*title);
    return {};
  }

  std::expected<void, CompileError> plot(XyPlotKind kind) {
    std::string title;
    if (!is(kOpen)) {
      auto t = text();
      if (!t) return std::unexpected(t.error());
      title = std::string(util::js_trim(*t));
    }
    if (auto r = expect(kOpen); !r) return std::unexpected(r.error());
    std::vector<Entry> entries;
    for (;;) {
      auto n = expect(kNumber);
      if (!n) return std::unexpected(n.error());
      Entry e{to_number(*n), {}};
      if (is(kStr)) e.label = std::string(text_of(c_++));
      entries.push_back(std::move(e));
      if (!is(kComma)) break;
      ++c_;
    }
    if (auto r = expect(kClose); !r) return std::unexpected(r.error());
    // Counts what add_plot will create: on a category axis that is one point per category,
    // whatever the number of values. With 5 categories and 3 values the plot costs 5.
    const std::size_t adds =
        m_.x_axis_set && !m_.x_axis.linear ? m_.x_axis.categories.size() : entries.size();
    // points_ never exceeds max_points, so the subtraction cannot wrap, while adding first could.
    if (adds > kXyChartLimits.max_points - points_) return std::unexpected(points_limit_error());
    points_ += adds;
    add_plot(kind, std::move(title), entries);
    return {};
  }

  static CompileError points_limit_error() {
    std::string m = "The xychart has more data points than the limit of ";
    util::format_u64(m, kXyChartLimits.max_points);
    m += ".";
    CompileError e = CompileError::make(kErrorRefused, std::move(m));
    e.kind = "xychart";
    return e;
  }

  // Turns the parsed values into points on the current x axis. The list grammar requires a first
  // number, so entries is never empty here.
  void add_plot(XyPlotKind kind, std::string title, const std::vector<Entry>& entries) {
    XyPlot p;
    p.kind = kind;
    p.title = std::move(title);
    const std::size_t n = entries.size();
    if (kind == XyPlotKind::line) {
      bool any = false;
      for (const Entry& e : entries) any = any || !util::js_trim(e.label).empty();
      // Once one label has text, every entry gets one, blank or not, so that labels and entries
      // share an index.
      if (any) {
        p.point_labels.emplace();
        for (const Entry& e : entries) p.point_labels->emplace_back(util::js_trim(e.label));
      }
    }
    // The first plot without an x axis fixes the range for those after it. Three values set 1 to
    // 3, and a later plot of five values then lands on 1, 1.5, 2, 2.5 and 3.
    if (!m_.x_axis_set) set_x_range(1, static_cast<double>(n));
    const XyXAxis& ax = m_.x_axis;
    if (!ax.linear) {
      // Values beyond the last category are dropped, and categories without a value get a point
      // with has_value false, which the renderer leaves blank.
      const std::size_t m = std::min(n, ax.categories.size());
      for (std::size_t i = 0; i < ax.categories.size(); ++i)
        p.points.push_back({ax.categories[i], i < m, i < m ? entries[i].value : 0});
    } else if (n == 1) {
      // A single value sits at the start of the range; the general formula would divide by n - 1,
      // which is 0.
      p.points.push_back({util::js_number_string(ax.from), true, entries[0].value});
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        const double x = ax.from + static_cast<double>(i) * (ax.to - ax.from) / static_cast<double>(n - 1);
        p.points.push_back({util::js_number_string(x), true, entries[i].value});
      }
    }
    m_.plots.push_back(std::move(p));
  }

  XyChart& m_;
  std::size_t points_ = 0;
};

}  // namespace

std::expected<void, CompileError> parse_xychart(std::string_view source, XyChart& model) {
  Lexer lx(source);
  Parser p(source, lx.run(), model);
  return p.run();
}

CompileResult compile_xychart(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  XyChart model;
  // Set before parsing, so a title statement in the source replaces the front matter title.
  model.title = ctx.front_matter_title;
  if (auto r = parse_xychart(ctx.source, model); !r) return std::unexpected(r.error());
  return render_xychart(model, ctx.config, options);
}

}  // namespace orvane::diagrams::xychart
