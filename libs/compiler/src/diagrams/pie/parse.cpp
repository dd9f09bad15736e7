/*
 * Parses pie source text into a PieChart and passes it to the renderer. parse_pie tokenizes with
 * the pie_rules table and reads the header, then one title or section per line into a temporary
 * list. Negative values and repeated labels are dealt with only after the whole text has been
 * read, so a syntax error further down is reported before a negative value above it. compile_pie
 * returns the first error or the fitted drawing.
 */
#include <limits>
#include <unordered_set>

#include "diagrams/chart_text.h"
#include "diagrams/pie/pie.h"
#include "util/js_number.h"
#include "util/lexer.h"
#include "util/token_stream.h"

namespace orvane::diagrams::pie {
namespace {

using util::TokenRule;

// Positions in the list built by pie_rules, compared with each token's rule, so the order here and
// there must match. The whitespace, yaml, directive and comment rules at the end of that list are
// not named because the parser does not test for them.
enum Row : std::uint16_t {
  kShowData = 0,
  kPie,
  kColon,
  kNumber,
  kAccDescr,
  kAccTitle,
  kTitle,
  kString,
  kNewline,
};

bool digit(std::string_view s, std::size_t p) {
  return p < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[p]));
}

// Tries a decimal first, then a whole number, and returns the position after the match. A number
// may not be followed directly by a dot, so the match gives back digits where it can: "1.25."
// yields "1.2", while "12.5." has no fraction digit to spare and falls back to "1".
std::optional<std::size_t> match_pie_number(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t q = p;
  if (q < s.size() && s[q] == '-') ++q;
  const std::size_t first = q;
  while (digit(s, q)) ++q;
  // A minus sign alone is not a number.
  if (q == first) return std::nullopt;
  const std::size_t run_end = q;
  if (q < s.size() && s[q] == '.' && digit(s, q + 1)) {
    std::size_t f = q + 1;
    while (digit(s, f)) ++f;
    const std::size_t frac = f - (q + 1);
    if (f >= s.size()) return s.size();
    if (s[f] != '.') return f;
    if (frac >= 2) return f - 1;
  }
  // Without a fraction, a leading zero is a whole number by itself, so "007" yields "0" first;
  // "05.5" was already taken as a decimal above.
  if (s[first] == '0') {
    if (first + 1 < s.size() && s[first + 1] == '.') return std::nullopt;
    return first + 1;
  }
  if (run_end < s.size() && s[run_end] == '.') {
    // "5." has no digit to give back, so nothing matches.
    if (run_end - first == 1) return std::nullopt;
    return run_end - 1;
  }
  return run_end;
}

// Built once and kept for the life of the program, since each TokenStream holds a pointer to it.
const std::vector<TokenRule>& pie_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto word = [](std::string_view t, TokenRule::Kind k) {
      TokenRule r;
      r.kind = k;
      r.text = t;
      r.name = t;
      return r;
    };
    TokenRule num;
    num.kind = TokenRule::Kind::matcher;
    num.matcher = match_pie_number;
    num.name = "NUMBER_PIE";
    num.first_bytes = "-0123456789";
    return std::vector<TokenRule>{word("showData", TokenRule::Kind::keyword),
                                  word("pie", TokenRule::Kind::keyword),
                                  word(":", TokenRule::Kind::literal),
                                  num,
                                  util::acc_descr_rule(),
                                  util::acc_title_rule(),
                                  util::title_rule(),
                                  util::string_rule(),
                                  util::newline_rule(),
                                  util::whitespace_rule(),
                                  util::yaml_rule(),
                                  util::directive_rule(),
                                  util::comment_rule()};
  }();
  return rules;
}

// The cursor must be on a valid token. The loops in parse_pie stop at the kEndRule token and do
// not step past it.
std::uint16_t row_at(const util::TokenStream& st) { return st.tokens[st.cursor].rule; }

}  // namespace

CompileError pie_negative_value_error(std::string_view label, double value) {
  std::string m = "\"";
  m += label;
  m += "\" has invalid value: ";
  util::js_number_to_string(m, value);
  m += ". Negative values are not allowed in pie charts. All slice values must be >= 0.";
  CompileError e = CompileError::make(kErrorContent, std::move(m));
  e.kind = "pie";
  return e;
}

std::expected<PieChart, CompileError> parse_pie(std::string_view source,
                                                const std::optional<std::string>& front_title) {
  auto toks = util::tokenize_with_rules(source, pie_rules(), "pie");
  if (!toks) return std::unexpected(toks.error());
  util::TokenStream st{std::move(*toks), source, "pie", &pie_rules()};
  auto skip_newlines = [&] {
    while (row_at(st) == kNewline) ++st.cursor;
  };
  skip_newlines();
  if (auto t = util::expect_token(st, kPie); !t) return std::unexpected(t.error());
  PieChart chart;
  // The keyword counts only directly after "pie"; on a later line it is refused as an unexpected
  // token.
  if (row_at(st) == kShowData) {
    ++st.cursor;
    chart.show_data = true;
  }
  // Titles and accessibility texts collect here while parsing and are finished after the loop,
  // where the front matter title is also taken into account.
  chart::HeadingTexts heads;
  std::vector<PieSlice> parsed;
  while (row_at(st) != util::kEndRule) {
    const std::uint16_t r = row_at(st);
    const std::string_view text = st.text(st.tokens[st.cursor]);
    if (r == kNewline) {
      ++st.cursor;
      continue;
    }
    if (heads.take(r, text, {kTitle, kAccTitle, kAccDescr})) {
      ++st.cursor;
    } else if (r == kString) {
      std::string label = util::unquote_string_literal(text);
      ++st.cursor;
      if (auto c = util::expect_token(st, kColon); !c) return std::unexpected(c.error());
      auto n = util::expect_token(st, kNumber);
      if (!n) return std::unexpected(n.error());
      parsed.push_back(
          {std::move(label), util::parse_js_number(*n).value_or(std::numeric_limits<double>::quiet_NaN())});
    } else {
      return std::unexpected(util::expected_but_found_error(st, "a section, a title, or a line break"));
    }
    // Two sections cannot share a line, though the first may follow "pie" on the same line.
    if (row_at(st) != kNewline && row_at(st) != util::kEndRule)
      return std::unexpected(util::expected_but_found_error(st, "a line break or the end of input"));
    skip_newlines();
  }
  // Repeated labels keep the first slice; a label seen before is found by a
  // hash lookup so many slices stay linear.
  std::unordered_set<std::string_view> seen;
  // The set holds views into the labels of parsed, so that list must not change while the set is
  // in use. Slices are therefore copied into the chart and not moved.
  for (const PieSlice& s : parsed) {
    // Checked before the duplicate test, so a negative value is an error even under a label that
    // would be skipped: "A" : 5 followed by "A" : -1 fails.
    if (s.value < 0) return std::unexpected(pie_negative_value_error(s.label, s.value));
    if (!seen.insert(s.label).second) continue;
    chart.slices.push_back(s);
  }
  if (heads.acc_descr) chart.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
  chart.acc_title = chart::finish_acc_title(heads.acc_title);
  chart.title = chart::choose_title(heads.title, front_title);
  return chart;
}

CompileResult compile_pie(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&) {
  auto chart = parse_pie(ctx.source, ctx.front_matter_title);
  if (!chart) return std::unexpected(chart.error());
  return render_pie_fitted(*chart, ctx.config, options);
}

}  // namespace orvane::diagrams::pie
