/*
 * Reads git graph source into a list of statements and runs the whole compile from text to SVG.
 * The lexer splits the source by a table of rules, and each token carries the index of its rule,
 * which the parser compares with the Row values. Parser methods take tokens from one shared
 * cursor: the main loop consumes the keyword, and the method reads the rest up to the line's end.
 * Only the form is checked here; whether branches and commits exist is decided when the model is
 * built. Any failure is passed up at once.
 */
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/gitgraph/gitgraph.h"
#include "layout/direction_retry.h"
#include "util/js_number.h"
#include "util/lexer.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::gitgraph {
namespace {

using util::TokenRule;

// Each value is the index of a rule in git_rules(), so both lists must change together and keep
// the same order.
enum Row : std::uint16_t {
  kCherryPick = 0,
  kGitGraphColon,
  kHighlight,
  kGitGraph,
  kCheckout,
  kReverse,
  kParent,
  kCommit,
  kNormal,
  kBranch,
  kOrder,
  kSwitch,
  kType,
  kMerge,
  kMsg,
  kTag,
  kId,
  kLr,
  kTb,
  kBt,
  kColon,
  kAccDescr,
  kAccTitle,
  kTitle,
  kInt,
  kString,
  kNewline,
  kWhitespace,
  kYaml,
  kDirective,
  kComment,
  kReference,
};

bool is_ref_start(unsigned char c) { return util::is_ascii_alnum(c) || c == '_'; }

// Matches 0 alone or a run of digits that no dot follows. "012" gives "0".
std::optional<std::size_t> match_git_int(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !util::is_ascii_digit(static_cast<unsigned char>(s[p]))) return std::nullopt;
  if (s[p] == '0') return p + 1;
  std::size_t q = p;
  while (q < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[q]))) ++q;
  if (q < s.size() && s[q] == '.') {
    // Before a dot the match gives back its last digit, as a backtracking pattern would: "12.5"
    // matches "1", while "1.5" has nothing left and fails.
    if (q - p == 1) return std::nullopt;
    return q - 1;
  }
  return q;
}

// Dots and slashes belong to the name only if a letter, digit, underscore or dash comes later in
// it, so end stays behind them until then: "rel/1.0/" matches "rel/1.0".
std::optional<std::size_t> match_git_reference(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !is_ref_start(static_cast<unsigned char>(s[p]))) return std::nullopt;
  std::size_t end = p + 1;
  for (std::size_t q = p + 1; q < s.size(); ++q) {
    const auto c = static_cast<unsigned char>(s[q]);
    if (is_ref_start(c) || c == '-') {
      end = q + 1;
    } else if (c != '.' && c != '/') {
      break;
    }
  }
  return end;
}

// A block description that cannot close switches the row off for good.
bool acc_descr_block_guard(std::string_view s, std::size_t p) {
  auto start = util::scan_acc_descr_start(s, p);
  return start && start->block;
}

const std::vector<TokenRule>& git_rules() {
  // Built once and shared, since the token stream keeps a pointer to the table.
  static const std::vector<TokenRule> rules = [] {
    auto lit = [](std::string_view t, bool ref) {
      TokenRule r;
      r.kind = TokenRule::Kind::literal;
      r.text = t;
      r.name = t;
      // Words that could also begin a name list REFERENCE as their longer alternative, as "commit"
      // does for "commit-1". Rules that end in a colon cannot be part of a name and need none.
      if (ref) r.longer_alternatives = {kReference};
      return r;
    };
    TokenRule header = lit("gitGraph", true);
    header.kind = TokenRule::Kind::keyword;
    TokenRule descr = util::acc_descr_rule();
    descr.disable_when = acc_descr_block_guard;
    TokenRule integer;
    integer.kind = TokenRule::Kind::matcher;
    integer.matcher = match_git_int;
    integer.name = "INT";
    integer.first_bytes = "0123456789";
    TokenRule ref;
    ref.kind = TokenRule::Kind::matcher;
    ref.matcher = match_git_reference;
    ref.name = "REFERENCE";
    // Has to list the same bytes that is_ref_start accepts.
    ref.first_bytes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    return std::vector<TokenRule>{lit("cherry-pick", true),
                                  lit("gitGraph:", false),
                                  lit("HIGHLIGHT", true),
                                  header,
                                  lit("checkout", true),
                                  lit("REVERSE", true),
                                  lit("parent:", false),
                                  lit("commit", true),
                                  lit("NORMAL", true),
                                  lit("branch", true),
                                  lit("order:", false),
                                  lit("switch", true),
                                  lit("type:", false),
                                  lit("merge", true),
                                  lit("msg:", false),
                                  lit("tag:", false),
                                  lit("id:", false),
                                  lit("LR", true),
                                  lit("TB", true),
                                  lit("BT", true),
                                  lit(":", false),
                                  descr,
                                  util::acc_title_rule(),
                                  util::title_rule(),
                                  integer,
                                  util::string_rule(),
                                  util::newline_rule(),
                                  util::whitespace_rule(),
                                  util::yaml_rule(),
                                  util::directive_rule(),
                                  util::comment_rule(),
                                  ref};
  }();
  return rules;
}

using Fail = std::unexpected<CompileError>;

struct Parser {
  util::TokenStream st;

  // Gives the end rule once the cursor is past the last token, so callers can compare rows without
  // a range check.
  std::uint16_t row() const {
    return st.cursor < st.tokens.size() ? st.tokens[st.cursor].rule : util::kEndRule;
  }
  bool at_end() const { return row() == util::kEndRule; }

  // Takes all line breaks in a row, so blank lines after a statement vanish here. Two statements
  // on one line fail.
  std::expected<void, CompileError> statement_end() {
    if (at_end()) return {};
    if (row() != kNewline)
      return Fail(util::expected_but_found_error(st, "a line break or the end of input"));
    while (row() == kNewline) ++st.cursor;
    return {};
  }

  // A keyword such as merge is a row of its own and not a reference, so a branch of that name has
  // to be written in quotes.
  std::expected<std::string, CompileError> branch_name() {
    const util::Token* t = st.current();
    if (row() == kString) {
      ++st.cursor;
      return util::unquote_string_literal(st.text(*t));
    }
    if (row() == kReference) {
      ++st.cursor;
      return std::string(st.text(*t));
    }
    return Fail(util::expected_but_found_error(st, "a branch name"));
  }

  std::expected<std::string, CompileError> string_option() {
    auto t = util::expect_token(st, kString);
    if (!t) return Fail(std::move(t.error()));
    return util::unquote_string_literal(*t);
  }

  // Merge and cherry-pick types cannot be written in the source; the model sets them itself.
  std::expected<CommitType, CompileError> commit_type() {
    const std::uint16_t r = row();
    if (r == kNormal || r == kReverse || r == kHighlight) {
      ++st.cursor;
      return r == kNormal ? CommitType::Normal : r == kReverse ? CommitType::Reverse : CommitType::Highlight;
    }
    return Fail(util::expected_but_found_error(st, "NORMAL, REVERSE, or HIGHLIGHT"));
  }

  // Options come in any order. A repeated id, message or type overwrites the earlier one, while
  // tags add up: id: "A" tag: "x" tag: "y" "note" gives id A, tags x and y and the message note.
  // The loop stops at the first other token, and statement_end decides whether that is an error.
  std::expected<void, CompileError> commit(GitDocument& doc) {
    CommitStatement c;
    for (;;) {
      const std::uint16_t r = row();
      if (r == kId || r == kMsg || r == kTag) {
        ++st.cursor;
        auto v = string_option();
        if (!v) return Fail(std::move(v.error()));
        if (r == kId) c.id = std::move(*v);
        if (r == kMsg) c.message = std::move(*v);
        if (r == kTag) c.tags.push_back(std::move(*v));
      } else if (r == kString) {
        c.message = util::unquote_string_literal(st.text(*st.current()));
        ++st.cursor;
      } else if (r == kType) {
        ++st.cursor;
        auto t = commit_type();
        if (!t) return Fail(std::move(t.error()));
        c.type = *t;
      } else {
        break;
      }
    }
    doc.statements.emplace_back(std::move(c));
    return statement_end();
  }

  // The branch name must come first. There is no message option, so msg: ends the loop and fails
  // in statement_end.
  std::expected<void, CompileError> merge(GitDocument& doc) {
    MergeStatement m;
    auto name = branch_name();
    if (!name) return Fail(std::move(name.error()));
    m.branch = std::move(*name);
    for (;;) {
      const std::uint16_t r = row();
      if (r == kId || r == kTag) {
        ++st.cursor;
        auto v = string_option();
        if (!v) return Fail(std::move(v.error()));
        if (r == kId)
          m.id = std::move(*v);
        else
          m.tags.push_back(std::move(*v));
      } else if (r == kType) {
        ++st.cursor;
        auto t = commit_type();
        if (!t) return Fail(std::move(t.error()));
        m.type = *t;
      } else {
        break;
      }
    }
    doc.statements.emplace_back(std::move(m));
    return statement_end();
  }

  // All options may be absent as far as the parser is concerned; a missing source id is reported
  // when the model is built.
  std::expected<void, CompileError> cherry_pick(GitDocument& doc) {
    CherryPickStatement c;
    for (;;) {
      const std::uint16_t r = row();
      if (r != kId && r != kParent && r != kTag) break;
      ++st.cursor;
      auto v = string_option();
      if (!v) return Fail(std::move(v.error()));
      if (r == kId) c.source_id = std::move(*v);
      if (r == kParent) c.parent_id = std::move(*v);
      if (r == kTag) c.tags.push_back(std::move(*v));
    }
    doc.statements.emplace_back(std::move(c));
    return statement_end();
  }

  std::expected<void, CompileError> branch(GitDocument& doc) {
    BranchStatement b;
    auto name = branch_name();
    if (!name) return Fail(std::move(name.error()));
    b.name = std::move(*name);
    if (row() == kOrder) {
      ++st.cursor;
      auto t = util::expect_token(st, kInt);
      if (!t) return Fail(std::move(t.error()));
      // A number that cannot be read becomes NaN, which the model sorts as 0.
      b.order = util::parse_js_number(*t).value_or(std::numeric_limits<double>::quiet_NaN());
    }
    doc.statements.emplace_back(std::move(b));
    return statement_end();
  }
};

}  // namespace

std::expected<GitDocument, CompileError> parse_git_graph(std::string_view source) {
  auto toks = util::tokenize_with_rules(source, git_rules(), "gitGraph");
  if (!toks) return Fail(std::move(toks.error()));
  Parser p{util::TokenStream{std::move(*toks), source, "gitGraph", &git_rules()}};
  GitDocument doc;
  while (p.row() == kNewline) ++p.st.cursor;
  // "gitGraph:" is a single token. Otherwise the keyword may be followed by a direction with a
  // colon, or by a colon alone. No line break is required after the header, so "gitGraph: commit"
  // is valid.
  if (p.row() == kGitGraphColon) {
    ++p.st.cursor;
  } else {
    if (auto t = util::expect_token(p.st, kGitGraph); !t) return Fail(std::move(t.error()));
    const std::uint16_t r = p.row();
    const bool word = r == kLr || r == kTb || r == kBt;
    // A direction counts only with its colon. Without it the cursor stays on the word, and the
    // statement loop rejects it.
    if (word && p.st.cursor + 1 < p.st.tokens.size() && p.st.tokens[p.st.cursor + 1].rule == kColon) {
      doc.direction = std::string(p.st.text(*p.st.current()));
      p.st.cursor += 2;
    } else if (r == kColon) {
      ++p.st.cursor;
    }
  }
  // Headings are gathered apart from the statements and stored after the loop, so they may stand
  // anywhere among them.
  chart::HeadingTexts heads;
  while (!p.at_end()) {
    const std::uint16_t r = p.row();
    std::expected<void, CompileError> done;
    switch (r) {
      case kNewline:
        ++p.st.cursor;
        continue;
      case kCommit:
        ++p.st.cursor;
        done = p.commit(doc);
        break;
      case kBranch:
        ++p.st.cursor;
        done = p.branch(doc);
        break;
      case kCheckout:
      // Both words give the same statement.
      case kSwitch: {
        ++p.st.cursor;
        auto name = p.branch_name();
        if (!name) return Fail(std::move(name.error()));
        doc.statements.emplace_back(CheckoutStatement{std::move(*name)});
        done = p.statement_end();
        break;
      }
      case kMerge:
        ++p.st.cursor;
        done = p.merge(doc);
        break;
      case kCherryPick:
        ++p.st.cursor;
        done = p.cherry_pick(doc);
        break;
      case kTitle:
      case kAccTitle:
      case kAccDescr: {
        heads.take(r, p.st.text(*p.st.current()), {kTitle, kAccTitle, kAccDescr});
        ++p.st.cursor;
        done = p.statement_end();
        break;
      }
      default:
        return Fail(util::expected_but_found_error(p.st, "a statement, a title, or a line break"));
    }
    if (!done) return Fail(std::move(done.error()));
  }
  doc.title = std::move(heads.title);
  doc.acc_title = std::move(heads.acc_title);
  doc.acc_descr = std::move(heads.acc_descr);
  return doc;
}

// Parses, builds the model and draws, in that order, and stops at the first error. The model is
// not changed by drawing, so a retry can use it again. dir is a view into the model, which lives
// until the end of the function.
CompileResult compile_git_graph(const CompileContext& ctx, const DiagramOptions& options,
                                const text::UrlPolicy&) {
  auto doc = parse_git_graph(ctx.source);
  if (!doc) return Fail(std::move(doc.error()));
  auto model = build_git_model(*doc, ctx.config, ctx.front_matter_title);
  if (!model) return Fail(std::move(model.error()));
  // Only a left-to-right drawing is retried top to bottom.
  const std::string_view dir = model->direction;
  GitDrawing d =
      dir == "LR" ? layout::render_with_direction_retry(
                        dir, options,
                        [&](bool top_to_bottom) {
                          return render_git_graph(*model, ctx.config, options, top_to_bottom ? "TB" : "LR");
                        })
                  : render_git_graph(*model, ctx.config, options, dir);
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "gitGraph";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::gitgraph
