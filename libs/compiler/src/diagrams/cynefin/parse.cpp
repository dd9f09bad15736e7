/*
 * Turns Cynefin source into a model and, at the entry point, the model into SVG. The source is cut
 * into tokens by a rule table; a cursor then walks over them, telling them apart by rule number,
 * and the first token that does not fit ends the parse with an error. Blocks and transitions may
 * come in any order, so blocks are collected first and merged by name after the walk.
 */
#include <array>

#include "diagrams/chart_text.h"
#include "diagrams/cynefin/cynefin.h"
#include "util/lexer.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::cynefin {
namespace {

using util::TokenRule;

// Positions of the first ten entries of cynefin_rules(), in the same order. Tokens are told apart
// by these numbers, so inserting or moving a rule means changing both lists. The last four rules
// have no number here because the parser does not ask for them.
enum Row : std::uint16_t {
  kHeaderColon = 0,
  kHeader,
  kArrow,
  kColon,
  kDomain,
  kAccDescr,
  kAccTitle,
  kTitle,
  kString,
  kNewline,
};

std::optional<std::size_t> domain_matcher(std::string_view s, std::size_t p, util::MatchState*) {
  return match_cynefin_domain_name(s, p);
}

const std::vector<TokenRule>& cynefin_rules() {
  // Static because the token stream is given a pointer to this table; it is also built only once.
  static const std::vector<TokenRule> rules = [] {
    auto word = [](std::string_view t, TokenRule::Kind k) {
      TokenRule r;
      r.kind = k;
      r.text = t;
      r.name = t;
      return r;
    };
    TokenRule domain;
    domain.kind = TokenRule::Kind::matcher;
    domain.matcher = domain_matcher;
    domain.name = "DOMAIN_NAME";
    domain.first_bytes = "c";
    return std::vector<TokenRule>{word("cynefin-beta:", TokenRule::Kind::literal),
                                  word("cynefin-beta", TokenRule::Kind::keyword),
                                  word("-->", TokenRule::Kind::literal),
                                  word(":", TokenRule::Kind::literal),
                                  domain,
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

// Does no bounds check: the parser steps the cursor itself only after seeing some token other than
// the end token.
std::uint16_t row_at(const util::TokenStream& st) { return st.tokens[st.cursor].rule; }

}  // namespace

// Returns the position just after the name. No name is a prefix of another, so the order of the
// list does not matter.
std::optional<std::size_t> match_cynefin_domain_name(std::string_view s, std::size_t p) {
  if (!util::is_char_boundary(s, p)) return std::nullopt;
  for (std::string_view name : {"complex", "complicated", "clear", "chaotic", "confusion"})
    if (s.substr(p, name.size()) == name) return p + name.size();
  return std::nullopt;
}

// Returns a literal, not a part of the argument, so the result stays valid after the source is
// gone. "confusion" has nine letters and takes the default path, as does unknown text; pass only
// text that the domain rule matched.
std::string_view cynefin_domain_from_name(std::string_view t) {
  switch (t.size()) {
    case 5:
      if (t == "clear") return "clear";
      break;
    case 7:
      if (t == "complex") return "complex";
      if (t == "chaotic") return "chaotic";
      break;
    case 11:
      if (t == "complicated") return "complicated";
      break;
    default:
      break;
  }
  return "confusion";
}

std::expected<CynefinDiagram, CompileError> parse_cynefin(std::string_view source,
                                                          const std::optional<std::string>& front_title) {
  auto toks = util::tokenize_with_rules(source, cynefin_rules(), "cynefin");
  if (!toks) return std::unexpected(toks.error());
  util::TokenStream st{std::move(*toks), source, "cynefin", &cynefin_rules()};
  auto skip_newlines = [&] {
    while (row_at(st) == kNewline) ++st.cursor;
  };
  // Leaves the end token in place, so the main loop still sees it and stops.
  auto line_end = [&]() -> std::optional<CompileError> {
    const std::uint16_t r = row_at(st);
    if (r != kNewline && r != util::kEndRule)
      return util::expected_but_found_error(st, "a line break or the end of input");
    skip_newlines();
    return std::nullopt;
  };
  skip_newlines();
  if (row_at(st) != kHeaderColon && row_at(st) != kHeader)
    return std::unexpected(util::expected_but_found_error(st, "'cynefin-beta'"));
  ++st.cursor;

  std::vector<DomainBlock> blocks;
  CynefinDiagram d;
  chart::HeadingTexts heads;
  while (row_at(st) != util::kEndRule) {
    const std::uint16_t r = row_at(st);
    const std::string_view text = st.text(st.tokens[st.cursor]);
    if (r == kNewline) {
      ++st.cursor;
    } else if (r == kDomain) {
      const std::string_view from = cynefin_domain_from_name(text);
      ++st.cursor;
      // An arrow right after the name makes a transition; anything else makes a block, even one
      // without items.
      if (row_at(st) == kArrow) {
        ++st.cursor;
        auto to = util::expect_token(st, kDomain);
        if (!to) return std::unexpected(std::move(to.error()));
        DomainTransition t{from, cynefin_domain_from_name(*to), std::nullopt};
        if (row_at(st) == kColon) {
          ++st.cursor;
          auto label = util::expect_token(st, kString);
          if (!label) return std::unexpected(std::move(label.error()));
          t.label = util::unquote_string_literal(*label);
        }
        if (auto e = line_end()) return std::unexpected(std::move(*e));
        d.transitions.push_back(std::move(t));
      } else {
        // Line breaks around items are skipped, so items may share the line of the name or follow
        // on later lines.
        DomainBlock b{from, {}};
        skip_newlines();
        while (row_at(st) == kString) {
          b.items.push_back(util::unquote_string_literal(st.text(st.tokens[st.cursor])));
          ++st.cursor;
          skip_newlines();
        }
        blocks.push_back(std::move(b));
      }
    } else if (heads.take(r, text, {kTitle, kAccTitle, kAccDescr})) {
      ++st.cursor;
      if (auto e = line_end()) return std::unexpected(std::move(*e));
    } else {
      return std::unexpected(
          util::expected_but_found_error(st, "a domain, a transition, a title, or a line break"));
    }
  }

  // The last block of a domain wins; domains keep their first place.
  for (DomainBlock& b : blocks) {
    // For example, complex with "A", clear with "B", then complex with "C" gives complex with "C",
    // then clear with "B".
    auto it = std::find_if(d.domains.begin(), d.domains.end(),
                           [&](const DomainBlock& x) { return x.name == b.name; });
    if (it != d.domains.end())
      it->items = std::move(b.items);
    else
      d.domains.push_back(std::move(b));
  }
  // A transition from a domain to itself parses without error and is dropped here.
  std::erase_if(d.transitions, [](const DomainTransition& t) { return t.from == t.to; });
  for (DomainTransition& t : d.transitions)
    if (t.label && t.label->empty()) t.label.reset();
  if (heads.acc_descr && !heads.acc_descr->empty()) d.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
  d.acc_title = chart::finish_acc_title(heads.acc_title);
  // An empty title counts as none and gives way to the front matter title.
  if (heads.title && !heads.title->empty())
    d.title = heads.title;
  else
    d.title = front_title;
  return d;
}

CompileResult compile_cynefin(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  auto m = parse_cynefin(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(std::move(m.error()));
  CynefinDrawing r = render_cynefin(*m, ctx.config, options);
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.kind = "cynefin";
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::cynefin
