/*
 * Compiles an info source in one pass: the text is split into tokens by a rule table, a cursor
 * walks them through the header and the optional title statements, and two text blocks are then
 * measured and stacked into an SVG. Tokens carry the index of their rule, which ties the table to
 * the row numbers the walk compares. A syntax error returns before anything is laid out.
 */
#include "diagrams/info/info.h"

#include <cmath>

#include "diagrams/chart_text.h"
#include "svg/document.h"
#include "svg/output.h"
#include "util/lexer.h"
#include "util/token_stream.h"

namespace orvane::diagrams::info {
namespace {

using util::TokenRule;

// Positions in the vector of info_rules, compared with a token's rule: kTitle is 4 because the
// title rule is the fifth entry. Adding or moving a rule among the first six means changing these
// values too.
enum Row : std::uint16_t { kShowInfo = 0, kInfo, kAccDescr, kAccTitle, kTitle, kNewline };

const std::vector<TokenRule>& info_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto kw = [](std::string_view t) {
      TokenRule r;
      r.kind = TokenRule::Kind::keyword;
      r.text = t;
      r.name = t;
      return r;
    };
    return std::vector<TokenRule>{kw("showInfo"),          kw("info"),         util::acc_descr_rule(),
                                  util::acc_title_rule(),  util::title_rule(), util::newline_rule(),
                                  util::whitespace_rule(), util::yaml_rule(),  util::directive_rule(),
                                  util::comment_rule()};
  }();
  return rules;
}

}  // namespace

CompileResult compile_info(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&) {
  auto toks = util::tokenize_with_rules(ctx.source, info_rules(), "info");
  if (!toks) return std::unexpected(toks.error());
  util::TokenStream st{std::move(*toks), ctx.source, "info", &info_rules()};
  auto row = [&] { return st.tokens[st.cursor].rule; };
  auto skip_newlines = [&] {
    while (row() == kNewline) ++st.cursor;
  };
  skip_newlines();
  if (auto t = util::expect_token(st, kInfo); !t) return std::unexpected(t.error());
  skip_newlines();
  if (row() == kShowInfo) {
    ++st.cursor;
    skip_newlines();
  }
  std::optional<std::string> title, acc_title, acc_descr;
  // Each statement has to be followed by a line break or the end, and a repeated one replaces the
  // earlier value. The end token stops the walk, so the cursor stays within the tokens.
  while (row() != util::kEndRule) {
    const std::string_view text = st.text(st.tokens[st.cursor]);
    if (row() == kAccDescr)
      acc_descr = util::parse_acc_descr(text);
    else if (row() == kAccTitle)
      acc_title = util::parse_acc_title(text);
    else if (row() == kTitle)
      title = util::parse_title_statement(text);
    else
      return std::unexpected(util::expected_but_found_error(st, "a title or the end of input"));
    ++st.cursor;
    if (row() != kNewline && row() != util::kEndRule)
      return std::unexpected(util::expected_but_found_error(st, "a line break or the end of input"));
    skip_newlines();
  }
  std::optional<std::string> descr;
  if (acc_descr && !acc_descr->empty()) descr = chart::finish_acc_descr(*acc_descr);
  const std::optional<std::string> shown = chart::choose_title(title, ctx.front_matter_title);

  const double F = options.font_size.value_or(16), P = options.padding.value_or(8);
  const text::TextMetrics t = shown ? chart::layout(*shown, F, 4000, true) : text::TextMetrics{};
  const text::TextMetrics v = chart::layout(kVersionText, F, 4000);
  const double W = std::ceil(std::max(t.width, v.width) + 2 * P);
  // The gap of 8 counts only when the title has height. With padding 8 and two blocks 24 high, g
  // is 32 and H is 72, and the blocks are centred at y 20 and 52.
  const double g = t.height > 0 ? t.height + 8 : 0;
  const double H = std::ceil(2 * P + g + v.height);
  std::string body = svg::write_text_block(t, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                           W / 2, P + t.height / 2);
  body += svg::write_text_block(v, " class=\"orvane-version\" fill=\"var(--_m)\"", nullptr, W / 2,
                                P + g + v.height / 2);
  DiagramOutput out;
  out.svg =
      svg::write_svg_document("info", options, chart::finish_acc_title(acc_title), descr, body, W, H, F);
  out.width = W;
  out.height = H;
  return out;
}

}  // namespace orvane::diagrams::info
