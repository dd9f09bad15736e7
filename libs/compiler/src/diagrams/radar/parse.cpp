/*
 * Turns the text of a radar chart into a RadarChart and passes it to the renderer. compile_radar
 * calls parse_radar, which tokenizes the source with the table from radar_rules and gives the
 * tokens to a Parser. Parser::run moves one shared cursor over them, collects axes, curves and
 * options as written, and resolves them only once the input has ended. The Row numbers, the rule
 * table and the parser depend on each other, because a token carries the position of its rule in
 * that table. The first error ends the parse and travels back through std::expected.
 */
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <variant>

#include "diagrams/chart_text.h"
#include "diagrams/radar/radar.h"
#include "util/js_number.h"
#include "util/lexer.h"
#include "util/token_stream.h"

namespace orvane::diagrams::radar {
namespace {

using util::TokenRule;

// The values are positions in the vector built by radar_rules, so both lists must change together
// and keep the same order: kId is 22 because the ID matcher is the 23rd rule. The rules after the
// newline rule have no name here, since the parser does not test for them.
enum Row : std::uint16_t {
  kHeaderColon = 0,
  kHeader,
  kShowLegend,
  kGraticuleKw,
  kCurve,
  kTicks,
  kAxis,
  kMax,
  kMin,
  kColon,
  kComma,
  kLBracket,
  kRBracket,
  kLBrace,
  kRBrace,
  kGraticule,
  kBoolean,
  kAccDescr,
  kAccTitle,
  kTitle,
  kNumber,
  kString,
  kId,
  kNewline,
};

bool is_digit(std::string_view s, std::size_t p) {
  return p < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[p]));
}

// Takes one word byte, then word bytes and hyphens, but gives back hyphens at the end: "a-b--"
// matches only "a-b".
std::optional<std::size_t> match_radar_id(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !util::is_word_byte(static_cast<unsigned char>(s[p]))) return std::nullopt;
  std::size_t q = p + 1, last = p + 1;
  while (q < s.size() && (util::is_word_byte(static_cast<unsigned char>(s[q])) || s[q] == '-')) {
    ++q;
    if (s[q - 1] != '-') last = q;
  }
  return last;
}

// Matches digits with an optional fraction and backs off where a further dot follows. "12.5"
// matches whole, "12.34.5" gives "12.3", "12." gives "1", and "5." gives no match.
std::optional<std::size_t> match_radar_number(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t d = p;
  while (is_digit(s, d)) ++d;
  if (d == p) return std::nullopt;
  bool dot = false;
  if (d < s.size() && s[d] == '.') {
    std::size_t f = d + 1;
    while (is_digit(s, f)) ++f;
    // The number of digits after the dot. With none, the dot is not part of the number and the
    // code below decides on the whole digits alone.
    const std::size_t frac = f - d - 1;
    if (frac > 0 && f >= s.size()) return s.size();
    if (frac > 0 && s[f] != '.') return f;
    if (frac >= 2) return f - 1;
    dot = true;
  }
  // A whole number has no leading zeros, so "07" matches just "0".
  if (s[p] == '0') return p + 1;
  if (!dot) return d;
  // Gives up the digit that touches the dot, which works only if another digit stands before it.
  if (d - 1 > p) return d - 1;
  return std::nullopt;
}

// A plain prefix test that ignores what follows the word: "circles" matches its first six bytes. p
// must not exceed s.size(), or substr throws.
std::optional<std::size_t> match_words(std::string_view s, std::size_t p, std::string_view a,
                                       std::string_view b) {
  if (s.substr(p, a.size()) == a) return p + a.size();
  if (s.substr(p, b.size()) == b) return p + b.size();
  return std::nullopt;
}

std::optional<std::size_t> match_graticule(std::string_view s, std::size_t p, util::MatchState*) {
  return match_words(s, p, "circle", "polygon");
}
std::optional<std::size_t> match_boolean(std::string_view s, std::size_t p, util::MatchState*) {
  return match_words(s, p, "true", "false");
}

// Built on the first call and then shared. It has to be static because the parser's token stream
// keeps a pointer to it.
const std::vector<TokenRule>& radar_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto lit = [](std::string_view t, bool id_alt) {
      TokenRule r;
      r.kind = TokenRule::Kind::literal;
      r.text = t;
      r.name = t;
      // Keywords such as "max" can also begin a name such as "maximum", so they list the ID row as
      // a longer alternative.
      if (id_alt) r.longer_alternatives = {kId};
      return r;
    };
    auto matcher = [](std::string_view name, util::Matcher m, std::string_view first) {
      TokenRule r;
      r.kind = TokenRule::Kind::matcher;
      r.matcher = m;
      r.name = name;
      // The bytes a match can start with. A new word in match_graticule or match_boolean needs its
      // first letter in this set too.
      r.first_bytes = first;
      return r;
    };
    TokenRule header = lit("radar-beta", true);
    header.kind = TokenRule::Kind::keyword;
    return std::vector<TokenRule>{
        lit("radar-beta:", false),
        header,
        lit("showLegend", true),
        lit("graticule", true),
        lit("curve", true),
        lit("ticks", true),
        lit("axis", true),
        lit("max", true),
        lit("min", true),
        lit(":", false),
        lit(",", false),
        lit("[", false),
        lit("]", false),
        lit("{", false),
        lit("}", false),
        matcher("GRATICULE", match_graticule, "cp"),
        matcher("BOOLEAN", match_boolean, "ft"),
        util::acc_descr_rule(),
        util::acc_title_rule(),
        util::title_rule(),
        matcher("NUMBER", match_radar_number, "0123456789"),
        util::string_rule(),
        matcher("ID", match_radar_id, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"),
        util::newline_rule(),
        util::whitespace_rule(),
        util::yaml_rule(),
        util::directive_rule(),
        util::comment_rule(),
    };
  }();
  return rules;
}

// One value of a curve. axis is empty for a positional value and holds the axis name for a
// reference entry.
struct Entry {
  std::optional<std::string> axis;
  double value;
};
struct ParsedAxis {
  std::string name;
  std::optional<std::string> label;
};
struct ParsedCurve {
  std::string name;
  std::optional<std::string> label;
  std::vector<Entry> entries;
};

// Text that does not parse becomes NaN, which the renderer treats as a missing value.
double to_number(std::string_view t) {
  return util::parse_js_number(t).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Each parse method starts at the cursor and, on success, leaves it on the first token it did not
// use. Results gather in the vectors below, so one object serves for one run.
class Parser {
 public:
  explicit Parser(util::TokenStream st) : st_(std::move(st)) {}

  // There is no bounds check: the stream must close with a kEndRule token, and the loops here stop
  // at it without stepping past.
  std::uint16_t row() const { return st_.tokens[st_.cursor].rule; }
  void skip_newlines() {
    while (row() == kNewline) ++st_.cursor;
  }

  std::expected<RadarChart, CompileError> run(const std::optional<std::string>& front_title) {
    skip_newlines();
    // The header is either the single token "radar-beta:" or "radar-beta" with an optional
    // separate colon.
    if (row() == kHeaderColon) {
      ++st_.cursor;
    } else {
      if (auto t = util::expect_token(st_, kHeader); !t) return std::unexpected(t.error());
      if (row() == kColon) ++st_.cursor;
    }
    skip_newlines();
    chart::HeadingTexts heads;
    while (row() != util::kEndRule) {
      const std::uint16_t r = row();
      const std::string_view text = st_.text(st_.tokens[st_.cursor]);
      if (r == kNewline) {
        ++st_.cursor;
        continue;
      }
      // Reads a comma-separated list. Newlines are not skipped after these commas, and no line
      // break is required after the list.
      if (r == kAxis || r == kCurve) {
        ++st_.cursor;
        for (;;) {
          auto ok = r == kAxis ? parse_axis_entry() : parse_curve();
          if (!ok) return std::unexpected(ok.error());
          if (row() != kComma) break;
          ++st_.cursor;
        }
        continue;
      }
      if (is_option(r)) {
        for (;;) {
          if (auto ok = parse_option(); !ok) return std::unexpected(ok.error());
          if (row() != kComma) break;
          ++st_.cursor;
          if (!is_option(row())) return std::unexpected(util::expected_but_found_error(st_, "an option"));
        }
        continue;
      }
      // take stores the text of a heading row and returns false for other rows, which at this
      // point means an unexpected token. Unlike the lists above, a heading must be followed by a
      // line break or the end.
      if (!heads.take(r, text, {kTitle, kAccTitle, kAccDescr})) {
        return std::unexpected(
            util::expected_but_found_error(st_, "an axis, a curve, an option, a title, or a line break"));
      }
      ++st_.cursor;
      if (row() != kNewline && row() != util::kEndRule)
        return std::unexpected(util::expected_but_found_error(st_, "a line break or the end of input"));
      skip_newlines();
    }
    RadarChart c;
    // Options are applied in source order, so with "max 5" and later "max 8" the result is 8. Each
    // std::get must name the type that parse_option stored for that option, or it throws.
    for (const auto& [name, value] : options_) {
      if (name == "max")
        c.max = std::get<double>(value);
      else if (name == "min")
        c.min = std::get<double>(value);
      else if (name == "ticks")
        c.ticks = std::get<double>(value);
      else if (name == "graticule")
        c.graticule = std::get<std::string>(value);
      else
        c.show_legend = std::get<bool>(value);
    }
    // The renderer draws one ring per tick and has no limit of its own.
    if (c.ticks > 32) c.ticks = 32;
    for (ParsedAxis& a : axes_) c.axes.push_back({a.label ? *a.label : a.name, a.name});
    // Curves are resolved after the whole input is read, so a curve may refer to axes declared
    // further down.
    for (ParsedCurve& pc : curves_) {
      RadarCurve curve{{}, pc.label ? *pc.label : pc.name, pc.name};
      // front() is valid because parse_curve stores at least one entry, and the first entry speaks
      // for all since a curve cannot mix the two forms. Positional values are copied without
      // comparing their count to the axes.
      if (!pc.entries.front().axis) {
        for (const Entry& e : pc.entries) curve.values.push_back(e.value);
      } else {
        if (c.axes.empty())
          return std::unexpected(content_error("Axes must be populated before curves for reference entries"));
        // The first entry per axis name, by hash: many axes and entries stay linear.
        std::unordered_map<std::string_view, double> first;
        // emplace keeps the first of duplicate names. With axes a, b and entries b: 2, a: 1, b: 9
        // the values become 1, 2. Entries that name no axis are ignored, while an axis without an
        // entry is an error.
        for (const Entry& e : pc.entries) first.emplace(*e.axis, e.value);
        for (const RadarAxis& a : c.axes) {
          auto it = first.find(a.name);
          if (it == first.end()) return std::unexpected(content_error("Missing entry for axis " + a.label));
          curve.values.push_back(it->second);
        }
      }
      c.curves.push_back(std::move(curve));
    }
    if (heads.acc_descr) c.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
    c.acc_title = chart::finish_acc_title(heads.acc_title);
    c.title = chart::choose_title(heads.title, front_title);
    return c;
  }

 private:
  static bool is_option(std::uint16_t r) {
    return r == kShowLegend || r == kGraticuleKw || r == kTicks || r == kMax || r == kMin;
  }

  static CompileError content_error(std::string m) {
    CompileError e = CompileError::make(kErrorContent, std::move(m));
    e.kind = "radar";
    return e;
  }

  // Has three outcomes: an error, an empty optional with the cursor unmoved when there is no
  // bracket, or the unquoted label.
  std::expected<std::optional<std::string>, CompileError> parse_bracket_label() {
    if (row() != kLBracket) return std::optional<std::string>{};
    ++st_.cursor;
    auto s = util::expect_token(st_, kString);
    if (!s) return std::unexpected(s.error());
    std::string label = util::unquote_string_literal(*s);
    if (auto b = util::expect_token(st_, kRBracket); !b) return std::unexpected(b.error());
    return std::optional<std::string>(std::move(label));
  }

  std::expected<void, CompileError> parse_axis_entry() {
    auto id = util::expect_token(st_, kId);
    if (!id) return std::unexpected(id.error());
    auto label = parse_bracket_label();
    if (!label) return std::unexpected(label.error());
    axes_.push_back({std::string(*id), std::move(*label)});
    return {};
  }

  // The colon after an axis name is optional, so "a: 3" and "a 3" read the same.
  std::expected<void, CompileError> parse_curve_entry(bool named, std::vector<Entry>& out) {
    Entry e{std::nullopt, 0};
    if (named) {
      auto id = util::expect_token(st_, kId);
      if (!id) return std::unexpected(id.error());
      e.axis = std::string(*id);
      if (row() == kColon) ++st_.cursor;
    }
    auto n = util::expect_token(st_, kNumber);
    if (!n) return std::unexpected(n.error());
    e.value = to_number(*n);
    out.push_back(std::move(e));
    return {};
  }

  // Line breaks are allowed after the opening brace, after a comma and before the closing brace,
  // but not before a comma. A trailing comma fails because another entry must follow it.
  std::expected<void, CompileError> parse_curve() {
    auto id = util::expect_token(st_, kId);
    if (!id) return std::unexpected(id.error());
    ParsedCurve c{std::string(*id), {}, {}};
    auto label = parse_bracket_label();
    if (!label) return std::unexpected(label.error());
    c.label = std::move(*label);
    if (auto b = util::expect_token(st_, kLBrace); !b) return std::unexpected(b.error());
    skip_newlines();
    if (row() != kNumber && row() != kId)
      return std::unexpected(util::expected_but_found_error(st_, "a number or an axis name"));
    // The first entry fixes the form for the whole curve; run relies on this when it dereferences
    // the axis of every entry.
    const bool named = row() == kId;
    if (auto ok = parse_curve_entry(named, c.entries); !ok) return std::unexpected(ok.error());
    while (row() == kComma) {
      ++st_.cursor;
      skip_newlines();
      if (auto ok = parse_curve_entry(named, c.entries); !ok) return std::unexpected(ok.error());
    }
    skip_newlines();
    if (auto b = util::expect_token(st_, kRBrace); !b) return std::unexpected(b.error());
    curves_.push_back(std::move(c));
    return {};
  }

  // The caller must have checked is_option: the first token is consumed untested, and whatever is
  // not showLegend or graticule is read as a number.
  std::expected<void, CompileError> parse_option() {
    const std::uint16_t r = row();
    const std::string name(st_.text(st_.tokens[st_.cursor]));
    ++st_.cursor;
    if (r == kShowLegend) {
      auto b = util::expect_token(st_, kBoolean);
      if (!b) return std::unexpected(b.error());
      options_.push_back({name, *b == "true"});
    } else if (r == kGraticuleKw) {
      auto g = util::expect_token(st_, kGraticule);
      if (!g) return std::unexpected(g.error());
      options_.push_back({name, std::string(*g)});
    } else {
      // The number rule has no sign, so ticks, max and min cannot be negative.
      auto n = util::expect_token(st_, kNumber);
      if (!n) return std::unexpected(n.error());
      options_.push_back({name, to_number(*n)});
    }
    return {};
  }

  util::TokenStream st_;
  std::vector<ParsedAxis> axes_;
  std::vector<ParsedCurve> curves_;
  std::vector<std::pair<std::string, std::variant<bool, double, std::string>>> options_;
};

}  // namespace

// source must outlive the call's tokens, which refer to it by position or view, but the returned
// chart owns its strings.
std::expected<RadarChart, CompileError> parse_radar(std::string_view source,
                                                    const std::optional<std::string>& front_title) {
  auto toks = util::tokenize_with_rules(source, radar_rules(), "radar");
  if (!toks) return std::unexpected(toks.error());
  Parser p(util::TokenStream{std::move(*toks), source, "radar", &radar_rules()});
  return p.run(front_title);
}

CompileResult compile_radar(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy&) {
  auto chart = parse_radar(ctx.source, ctx.front_matter_title);
  if (!chart) return std::unexpected(chart.error());
  const util::ConfigValue* sec = chart::section(ctx.config, "radar");
  // Accepts sizes from 1 up and caps them at 4000; anything else becomes 320. So 5000 gives 4000
  // and 0.5 gives 320, and the renderer can divide by the width.
  auto size = [&](std::string_view key) {
    auto v = chart::number_key(sec, key);
    return v && *v >= 1 ? std::min(*v, 4000.0) : 320.0;
  };
  return render_radar_fitted(size("width"), size("height"), *chart, ctx.config, options);
}

}  // namespace orvane::diagrams::radar
