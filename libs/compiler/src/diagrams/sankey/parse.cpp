/*
 * Turns diagram text into a SankeyModel and drives its rendering. The text is first trimmed and
 * its runs of line breaks joined, then lex splits it by state, and Parser reads rows of source,
 * target and value, creating nodes as names turn up. An offset table made during preparation lets
 * errors point into the source as written. compile_sankey runs the whole path and renders again at
 * smaller widths if the result is too wide.
 */
#include <array>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/sankey/sankey.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::sankey {
namespace {

enum K : std::uint8_t { kEnd = 0, kStuck, kSankey, kNewline, kComma, kDquote, kText, kEscaped, kEof };

// Indexed by K, so entries must follow the enumerator order: kText is 6 and gives
// NON_ESCAPED_TEXT.
constexpr std::array<std::string_view, 9> kNames{
    "$end", "STUCK", "SANKEY", "NEWLINE", "COMMA", "DQUOTE", "NON_ESCAPED_TEXT", "ESCAPED_TEXT", "EOF"};

// Holds byte positions, not characters, so it only makes sense with the exact string given to lex.
struct Token {
  K kind;
  std::uint32_t start;
  std::uint32_t length;
};

bool is_line_break(char32_t c) { return c == '\r' || c == '\n'; }

// ECMAScript white space without CR and LF.
bool is_blank(char32_t c) { return util::is_js_whitespace(c) && !is_line_break(c); }

// A tab falls outside this range, so one left inside the text makes lex stop with kStuck, even in
// quotes.
bool printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Names are Unicode text: a well-formed non-ASCII character belongs to a
// field as a printable ASCII byte does. Its length, or 0 for anything else.
std::size_t unicode_char_at(std::string_view s, std::size_t p) {
  if (p >= s.size() || static_cast<unsigned char>(s[p]) < 0x80) return 0;
  const util::Decoded d = util::decode_utf8(s, p);
  // Length 1 marks a failed decode. A U+FFFD really written in the text takes three bytes and is
  // accepted.
  return d.cp == 0xFFFD && d.len == 1 ? 0 : d.len;
}

// Case-insensitive keyword with a word end; the Kelvin sign counts as "k".
std::optional<std::size_t> match_keyword_ci(std::string_view s, std::size_t p, std::string_view kw) {
  // kw must be lower-case ASCII. p advances by the decoded length, so a Kelvin sign uses up three
  // bytes for one letter.
  for (char want : kw) {
    if (p >= s.size()) return std::nullopt;
    const util::Decoded d = util::decode_utf8(s, p);
    char32_t c = d.cp;
    if (c >= 'A' && c <= 'Z') c += 32;
    if (c == 0x212A) c = 'k';
    if (c != static_cast<unsigned char>(want)) return std::nullopt;
    p += d.len;
  }
  if (p < s.size() && util::is_word_byte(static_cast<unsigned char>(s[p]))) return std::nullopt;
  return p;
}

// Never fails itself: the list ends either in kEof and kEnd or in kStuck, which Parser turns into
// an error.
std::vector<Token> lex(std::string_view s) {
  std::vector<Token> out;
  enum class S : std::uint8_t { initial, rows, quoted };
  S state = S::initial;
  std::vector<S> stack;
  auto push = [&](K k, std::size_t a, std::size_t b) {
    out.push_back({k, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b - a)});
  };
  auto byte = [&](std::size_t i) -> unsigned char {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
  };
  std::size_t p = 0;
  const std::size_t n = s.size();
  for (;;) {
    if (p >= n) {
      push(kEof, n, n);
      push(kEnd, n, n);
      return out;
    }
    const unsigned char c = byte(p);
    if (state == S::initial && (c == 's' || c == 'S')) {
      // The longer keyword goes first, or "sankey" would match and leave "-beta" behind as text.
      auto e = match_keyword_ci(s, p, "sankey-beta");
      if (!e) e = match_keyword_ci(s, p, "sankey");
      if (e) {
        stack.push_back(state);
        push(kSankey, p, *e);
        state = S::rows;
        p = *e;
        continue;
      }
    }
    if (state != S::quoted) {
      // A lone CR is no line break here and ends in kStuck; prepared text has none, since each
      // break run became one LF.
      if (c == '\n' || (c == '\r' && byte(p + 1) == '\n')) {
        const std::size_t e = p + (c == '\n' ? 1 : 2);
        push(kNewline, p, e);
        p = e;
        continue;
      }
      if (c == '"') {
        stack.push_back(state);
        push(kDquote, p, p + 1);
        state = S::quoted;
        ++p;
        continue;
      }
      if (c == ',') {
        push(kComma, p, p + 1);
        ++p;
        continue;
      }
      std::size_t e = p;
      for (;;) {
        if (e < n && printable(byte(e)) && byte(e) != '"' && byte(e) != ',') {
          ++e;
        } else if (const std::size_t len = unicode_char_at(s, e)) {
          e += len;
        } else {
          break;
        }
      }
      if (e == p) {
        push(kStuck, p, p);
        return out;
      }
      push(kText, p, e);
      p = e;
      continue;
    }
    // Past the end, byte gives 0, so a quote as the last character closes the field. Closing
    // returns to the state saved at the opening quote.
    if (c == '"' && byte(p + 1) != '"') {
      push(kDquote, p, p + 1);
      if (!stack.empty()) {
        state = stack.back();
        stack.pop_back();
      }
      ++p;
      continue;
    }
    std::size_t e = p;
    for (;;) {
      const unsigned char b = byte(e);
      if (e >= n) break;
      if (b == '"') {
        // A doubled quote is content and keeps both characters in the token; field reduces them to
        // one. Commas and line breaks are content here as well.
        if (byte(e + 1) != '"') break;
        e += 2;
      } else if ((printable(b) && b != '"') || b == '\n' || b == '\r') {
        ++e;
      } else if (const std::size_t len = unicode_char_at(s, e)) {
        e += len;
      } else {
        break;
      }
    }
    if (e == p) {
      push(kStuck, p, p);
      return out;
    }
    push(kEscaped, p, e);
    p = e;
  }
}

class Parser {
 public:
  // The views and the offsets pointer are not owned and must outlive the parser. With null
  // offsets, errors refer to s itself.
  Parser(std::string_view s, std::vector<Token> t, std::string_view source = {},
         const std::vector<std::size_t>* offsets = nullptr)
      : s_(s), t_(std::move(t)), source_(source), offsets_(offsets) {}

  // Needs the keyword, a line break and at least one row. A line break must be followed by another
  // row, which works because prepared text is trimmed at its end.
  std::expected<SankeyModel, CompileError> run() {
    SankeyModel m;
    if (auto r = expect(kSankey, ""); !r) return std::unexpected(r.error());
    if (auto r = expect(kNewline, ""); !r) return std::unexpected(r.error());
    for (;;) {
      auto source = field();
      if (!source) return std::unexpected(source.error());
      if (auto r = expect(kComma, ", 'NEWLINE', 'EOF'"); !r) return std::unexpected(r.error());
      auto target = field();
      if (!target) return std::unexpected(target.error());
      if (auto r = expect(kComma, ", 'NEWLINE', 'EOF'"); !r) return std::unexpected(r.error());
      auto value = raw_field();
      if (!value) return std::unexpected(value.error());
      // Nodes are created only once the row has parsed, source first, so indices follow first
      // appearance.
      const std::uint32_t a = find_or_create_node(m, *source);
      const std::uint32_t b = find_or_create_node(m, *target);
      // The number is stored as it comes; layout_sankey turns non-finite or non-positive values
      // into 0.
      m.links.push_back({util::js_parse_float(util::js_trim(*value)), a, b});
      if (is(kNewline)) {
        ++c_;
        continue;
      }
      if (is(kEof)) ++c_;
      if (!is(kEnd)) return std::unexpected(error("'NEWLINE', 'EOF'"));
      return m;
    }
  }

 private:
  K kind() const { return c_ < t_.size() ? t_[c_].kind : kEnd; }
  bool is(K k) const { return c_ < t_.size() && t_[c_].kind == k; }
  std::string_view text_of(std::size_t i) const { return s_.substr(t_[i].start, t_[i].length); }

  CompileError error(std::string_view expected) const {
    std::string_view found = "undefined";
    std::size_t pos = s_.size();
    if (c_ < t_.size()) {
      pos = t_[c_].start;
      // For a stuck token the message names the token before it, while the position stays at the
      // character that stopped lex.
      if (t_[c_].kind != kStuck)
        found = kNames[t_[c_].kind];
      else if (c_ > 0)
        found = kNames[t_[c_ - 1].kind];
    }
    const std::string m = "Expecting " + std::string(expected) + ", got '" + std::string(found) + "'";
    // Lines and excerpt of the text as written, not of the joined one.
    if (offsets_ && pos < offsets_->size())
      return error::parse_error_at_line("sankey", source_, (*offsets_)[pos], m, false);
    return error::parse_error_at_line("sankey", s_, pos, m, false);
  }

  std::expected<std::string_view, CompileError> expect(K k, std::string_view extra) {
    if (!is(k)) return std::unexpected(error("'" + std::string(kNames[k]) + "'" + std::string(extra)));
    // The cursor moves only on a match, so a failed call reports the offending token.
    return text_of(c_++);
  }

  std::expected<std::string_view, CompileError> raw_field() {
    if (is(kText)) return text_of(c_++);
    if (!is(kDquote)) return std::unexpected(error("'DQUOTE', 'NON_ESCAPED_TEXT'"));
    ++c_;
    // Empty quotes yield no kEscaped token and are therefore an error.
    auto inner = expect(kEscaped, "");
    if (!inner) return inner;
    if (auto r = expect(kDquote, ""); !r) return std::unexpected(r.error());
    return inner;
  }

  std::expected<std::string, CompileError> field() {
    auto raw = raw_field();
    if (!raw) return std::unexpected(raw.error());
    // Trimming also applies inside quotes, so " A " and A name the same node.
    const std::string_view t = util::js_trim(*raw);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      out.push_back(t[i]);
      // Skips the second quote of a pair: a ""b"" becomes a "b".
      if (t[i] == '"' && i + 1 < t.size() && t[i + 1] == '"') ++i;
    }
    return out;
  }

  std::string_view s_;
  std::vector<Token> t_;
  std::string_view source_;
  const std::vector<std::size_t>* offsets_;
  std::size_t c_ = 0;
};

}  // namespace

// When offsets is given, entry i is the source position of byte i of the result, plus one entry
// for the end.
std::string prepare_sankey_text(std::string_view s, std::vector<std::size_t>* offsets) {
  std::size_t a = 0, b = s.size();
  while (a < b) {
    const util::Decoded d = util::decode_utf8(s, a);
    if (!is_blank(d.cp)) break;
    a += d.len;
  }
  while (b > a) {
    const util::Decoded d = util::decode_utf8_before(s, b);
    if (!is_blank(d.cp)) break;
    b -= d.len;
  }
  std::string joined;
  std::vector<std::size_t> from;  // the source offset of each joined byte
  joined.reserve(b - a);
  for (std::size_t i = a; i < b; ++i) {
    // Recorded before the rest of a break run is skipped, so the joined LF maps to the first
    // break. For "a", CR, LF, "b" the entries are 0, 1 and 3.
    if (offsets) from.push_back(i);
    if (s[i] == '\r' || s[i] == '\n') {
      while (i + 1 < b && (s[i + 1] == '\r' || s[i + 1] == '\n')) ++i;
      joined.push_back('\n');
    } else {
      joined.push_back(s[i]);
    }
  }
  const std::string_view trimmed = util::js_trim(joined);
  if (offsets) {
    // trimmed is a view into joined, so the pointer difference is the number of bytes cut from the
    // front.
    const auto lead = static_cast<std::size_t>(trimmed.data() - joined.data());
    offsets->assign(from.begin() + static_cast<std::ptrdiff_t>(lead),
                    from.begin() + static_cast<std::ptrdiff_t>(lead + trimmed.size()));
    // Errors at the end of the text look up this extra entry; for empty text it is a.
    offsets->push_back(offsets->empty() ? a : offsets->back() + 1);
  }
  return std::string(trimmed);
}

std::string prepare_sankey_text(std::string_view s) { return prepare_sankey_text(s, nullptr); }

// Names match exactly. Indices stay valid as the vector grows, unlike references to its elements.
std::uint32_t find_or_create_node(SankeyModel& model, std::string_view name) {
  if (auto it = model.node_index.find(name); it != model.node_index.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(model.nodes.size());
  model.nodes.push_back({std::string(name), index});
  model.node_index.emplace(std::string(name), index);
  return index;
}

std::expected<SankeyModel, CompileError> parse_sankey(std::string_view prepared) {
  Parser p(prepared, lex(prepared));
  return p.run();
}

CompileResult compile_sankey(const CompileContext& ctx, const DiagramOptions& options,
                             const text::UrlPolicy&) {
  std::vector<std::size_t> offsets;
  const std::string prepared = prepare_sankey_text(ctx.source, &offsets);
  // prepared and offsets are locals declared earlier, so they outlive the parser that refers to
  // them.
  Parser parser(prepared, lex(prepared), ctx.source, &offsets);
  auto model = parser.run();
  if (!model) return std::unexpected(model.error());
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) model->title = ctx.front_matter_title;
  const util::ConfigValue* sec = chart::section(ctx.config, "sankey");
  double width = 600;
  // A width below 1 or NaN is ignored and leaves 600, while one above 10000 is capped.
  if (auto w = chart::number_key(sec, "width"); w && *w >= 1) width = std::min(*w, 10000.0);
  auto out = render_sankey(*model, sec, options, width);
  // The negated comparisons also return the first result when a value is NaN.
  if (!out || !options.max_width || !(*options.max_width > 0) || !(out->width > *options.max_width))
    return out;
  const double max_width = *options.max_width;
  // Never above the starting width: a width of 100 gives a floor of 100, so the loop does not run.
  const double floor = std::min(width, 160.0);
  // At most three narrower renders after the first.
  for (int i = 0; i < 3 && width > floor && out->width > max_width; ++i) {
    // Takes the overshoot off the width: 600 with an output of 700 and a limit of 500 gives 400.
    width = std::max(width + (max_width - out->width), floor);
    // std::max returns a NaN first argument unchanged, so the floor has to be applied separately.
    if (std::isnan(width)) width = floor;
    out = render_sankey(*model, sec, options, width);
    if (!out) return out;
  }
  return out;
}

}  // namespace orvane::diagrams::sankey
