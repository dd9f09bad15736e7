/*
 * Turns treemap source into a TreemapModel and passes it to the renderer. The lexer rules cut the
 * text into tokens, and parse_treemap first collects flat lists of node and class statements. Only
 * then does it resolve classes and rebuild the tree, so a class may be defined below the nodes
 * that use it. A node with a value becomes a leaf and one without becomes a section; a stack of
 * open sections turns indentation into nesting.
 */
#include <limits>
#include <unordered_map>

#include "diagrams/chart_text.h"
#include "diagrams/treemap/treemap.h"
#include "util/js_number.h"
#include "util/lexer.h"
#include "util/token_stream.h"

namespace orvane::diagrams::treemap {
namespace {

using util::TokenRule;

// Each value is the position of its rule in treemap_rules, because the parser compares these with
// a token's rule number. Adding, removing or moving a rule means changing both lists alike.
enum Row : std::uint16_t {
  kAccDescr = 0,
  kAccTitle,
  kTitle,
  kKeyword,
  kClassDef,
  kStyleSep,
  kSeparator,
  kComma,
  kIndent,
  kWs,
  kComment,
  kNl,
  kId,
  kNumber,
  kString,
};

struct ClassDefScan {
  std::string_view name;
  std::optional<std::string_view> declarations;
  std::size_t end;
};

std::size_t skip_ws(std::string_view s, std::size_t p) { return util::skip_js_whitespace(s, p); }

// Gives nothing unless the keyword, whitespace and a name of at least two characters stand at p.
// From classDef hot fill:red,color:blue; it takes the name hot, the declarations up to the
// semicolon, and an end just past it. A line break also stops the declarations but is left unread.
std::optional<ClassDefScan> scan_class_def(std::string_view s, std::size_t p) {
  if (!util::is_char_boundary(s, p) || s.substr(p, 8) != "classDef") return std::nullopt;
  std::size_t q = skip_ws(s, p + 8);
  if (q == p + 8) return std::nullopt;
  const std::size_t ns = q;
  if (q >= s.size() || !(util::is_ascii_alpha(static_cast<unsigned char>(s[q])) || s[q] == '_'))
    return std::nullopt;
  ++q;
  while (q < s.size() && util::is_word_byte(static_cast<unsigned char>(s[q]))) ++q;
  if (q - ns < 2) return std::nullopt;
  ClassDefScan r{s.substr(ns, q - ns), std::nullopt, q};
  const std::size_t w = skip_ws(s, q);
  if (w > q) {
    std::size_t e = s.find_first_of("\n\r;", w);
    if (e == std::string_view::npos) e = s.size();
    r.declarations = s.substr(w, e - w);
    r.end = e < s.size() && s[e] == ';' ? e + 1 : e;
  } else if (q < s.size() && s[q] == ';') {
    r.end = q + 1;
  }
  return r;
}

std::optional<std::size_t> match_keyword(std::string_view s, std::size_t p, util::MatchState*) {
  if (!util::is_char_boundary(s, p)) return std::nullopt;
  // The longer word is tried first, since treemap is a prefix of it and would leave -beta behind.
  if (s.size() - p >= 12 && s.substr(p, 12) == "treemap-beta") return p + 12;
  if (s.substr(p, 7) == "treemap") return p + 7;
  return std::nullopt;
}

// One token covers the whole statement; parse_treemap scans it again to get at its parts.
std::optional<std::size_t> match_class_def(std::string_view s, std::size_t p, util::MatchState*) {
  if (auto r = scan_class_def(s, p)) return r->end;
  return std::nullopt;
}

std::optional<std::size_t> match_line_comment(std::string_view s, std::size_t p, util::MatchState*) {
  if (s.substr(p, 2) != "%%") return std::nullopt;
  const std::size_t e = s.find('\n', p);
  return e == std::string_view::npos ? s.size() : e;
}

std::optional<std::size_t> match_number_run(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t q = p;
  while (q < s.size() && (util::is_ascii_digit(static_cast<unsigned char>(s[q])) || s[q] == ',' ||
                          s[q] == '.' || s[q] == '_'))
    ++q;
  if (q == p) return std::nullopt;
  return q;
}

// The closing quote must be the same character as the opening one, so the other kind may appear
// inside. There are no escapes, the text may run over line breaks, and an unclosed quote gives no
// match.
std::optional<std::size_t> match_quoted(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return std::nullopt;
  const std::size_t e = s.find(s[p], p + 1);
  if (e == std::string_view::npos) return std::nullopt;
  return e + 1;
}

std::optional<std::size_t> match_id(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !(util::is_ascii_alpha(static_cast<unsigned char>(s[p])) || s[p] == '_'))
    return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size() && util::is_word_byte(static_cast<unsigned char>(s[q]))) ++q;
  return q;
}

const std::vector<TokenRule>& treemap_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto matcher = [](std::string_view name, util::Matcher m, std::string_view first, bool skip = false) {
      TokenRule r;
      r.kind = TokenRule::Kind::matcher;
      r.matcher = m;
      r.name = name;
      r.first_bytes = first;
      r.skip = skip;
      return r;
    };
    auto lit = [](std::string_view t, std::string_view name) {
      TokenRule r;
      r.kind = TokenRule::Kind::literal;
      r.text = t;
      r.name = name;
      return r;
    };
    // Whitespace is kept as a token because its length gives a node's depth, while line breaks are
    // skipped. The parser therefore tells where a statement ends by the token that comes next.
    TokenRule indent = util::whitespace_rule();
    indent.name = "INDENTATION";
    indent.skip = false;
    TokenRule ws = util::whitespace_rule();
    ws.name = "WS";
    TokenRule nl = util::newline_rule();
    nl.name = "NL";
    nl.skip = true;
    return std::vector<TokenRule>{
        util::acc_descr_rule(),
        util::acc_title_rule(),
        util::title_rule(),
        matcher("TREEMAP_KEYWORD", match_keyword, "t"),
        matcher("CLASS_DEF", match_class_def, "c"),
        lit(":::", "STYLE_SEPARATOR"),
        lit(":", "SEPARATOR"),
        lit(",", "COMMA"),
        indent,
        ws,
        matcher("ML_COMMENT", match_line_comment, "%", true),
        nl,
        matcher("ID2", match_id, "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"),
        matcher("NUMBER2", match_number_run, "0123456789_.,"),
        matcher("STRING2", match_quoted, "\"'"),
    };
  }();
  return rules;
}

// Drops commas, then reads digits with an optional fraction and ignores the rest: 1,234.5 gives
// 1234.5, 12_000 gives 12, .5 gives 0.5 and 5. gives 5. A run that starts with no number gives
// NaN, which still makes the node a leaf but which the layout counts as 0.
double read_value(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != ',') t += c;
  std::size_t i = 0;
  while (i < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[i]))) ++i;
  std::size_t end = i;
  if (i < t.size() && t[i] == '.') {
    std::size_t j = i + 1;
    while (j < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[j]))) ++j;
    if (i > 0 || j > i + 1) end = j;
  }
  std::string prefix = t.substr(0, end);
  if (!prefix.empty() && prefix.back() == '.') prefix.pop_back();
  if (!prefix.empty() && prefix.front() == '.') prefix.insert(prefix.begin(), '0');
  if (prefix.empty()) return std::numeric_limits<double>::quiet_NaN();
  return util::parse_js_number(prefix).value_or(std::numeric_limits<double>::quiet_NaN());
}

struct NodeStatement {
  // Length of the leading whitespace in bytes, so a tab counts as one.
  std::size_t indent = 0;
  std::optional<double> value;
  std::string name;
  std::optional<std::string> class_name;
};

struct ClassStatement {
  std::string name;
  std::optional<std::string> declarations;
};

// Inserted text is not searched again. The from text must not be empty, or the search would never
// advance.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t p = 0;;) {
    const std::size_t q = s.find(from, p);
    if (q == std::string::npos) {
      out.append(s, p);
      break;
    }
    out.append(s, p, q - p);
    out += to;
    p = q + from.size();
  }
  return out;
}

}  // namespace

std::expected<TreemapModel, CompileError> parse_treemap(std::string_view source,
                                                        const std::optional<std::string>& front_title) {
  auto toks = util::tokenize_with_rules(source, treemap_rules(), "treemap");
  if (!toks) return std::unexpected(toks.error());
  util::TokenStream st{std::move(*toks), source, "treemap", &treemap_rules()};
  // Looks at a token's rule without consuming it; past the end it keeps answering with the last
  // token.
  auto row = [&](std::size_t ahead = 0) {
    const std::size_t i = std::min(st.cursor + ahead, st.tokens.size() - 1);
    return st.tokens[i].rule;
  };
  auto cur_text = [&] { return st.text(st.tokens[st.cursor]); };
  if (auto k = util::expect_token(st, kKeyword); !k) return std::unexpected(k.error());

  chart::HeadingTexts heads;
  std::vector<NodeStatement> nodes;
  std::vector<ClassStatement> class_statements;
  while (row() != util::kEndRule) {
    const std::uint16_t r = row();
    if (heads.take(r, cur_text(), {kTitle, kAccTitle, kAccDescr})) {
      ++st.cursor;
      continue;
    }
    std::size_t indent = 0;
    if (r == kIndent) {
      indent = cur_text().size();
      ++st.cursor;
    } else if (r != kClassDef && r != kString) {
      return std::unexpected(util::expected_but_found_error(st, "a node, a class definition, or a title"));
    }
    if (row() == kClassDef) {
      auto scan = scan_class_def(source, st.tokens[st.cursor].start);
      ClassStatement c;
      if (scan) {
        c.name = std::string(scan->name);
        if (scan->declarations) c.declarations = std::string(*scan->declarations);
      }
      class_statements.push_back(std::move(c));
      ++st.cursor;
      continue;
    }
    auto name = util::expect_token(st, kString);
    if (!name) return std::unexpected(name.error());
    NodeStatement n;
    n.indent = indent;
    n.name = std::string(name->substr(1, name->size() - 2));
    // Whitespace after the name is consumed only if a separator follows. Otherwise it may be the
    // indentation of the next node, as the line break between them yields no token.
    const std::size_t step = row() == kIndent ? 1 : 0;
    if (row(step) == kSeparator || row(step) == kComma) {
      st.cursor += step + 1;
      if (row() == kIndent) ++st.cursor;
      auto num = util::expect_token(st, kNumber);
      if (!num) return std::unexpected(num.error());
      n.value = read_value(*num);
    }
    // Whitespace is not skipped here, so ::: has to touch the name or value before it.
    if (row() == kStyleSep) {
      ++st.cursor;
      auto id = util::expect_token(st, kId);
      if (!id) return std::unexpected(id.error());
      n.class_name = std::string(*id);
    }
    nodes.push_back(std::move(n));
  }

  TreemapModel m;
  std::unordered_map<std::string, std::size_t> class_index;
  for (const ClassStatement& c : class_statements) {
    // A repeated class name adds its declarations to those of the first definition.
    auto [it, fresh] = class_index.emplace(c.name, m.classes.size());
    if (fresh) m.classes.push_back({c.name, {}});
    std::string text = c.declarations.value_or("");
    // Commas separate declarations unless escaped, so \, is first parked under a marker, the other
    // commas become semicolons, and the marker turns back into a comma. The text
    // fill:red,stroke-dasharray:5\,5 yields fill:red and stroke-dasharray:5,5.
    text = replace_all(replace_all(replace_all(std::move(text), "\\,", "\xC2\xA7\xC2\xA7\xC2\xA7"), ",", ";"),
                       "\xC2\xA7\xC2\xA7\xC2\xA7", ",");
    std::vector<std::string>& decls = m.classes[it->second].declarations;
    for (std::size_t p = 0;;) {
      const std::size_t q = text.find(';', p);
      decls.push_back(text.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
  }
  // Open sections with their indentation; a section joins its parent when
  // it is closed, leaves at once.
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  // Only sections are put on the stack, so the children list written to here exists.
  auto attach = [&](std::size_t node) {
    if (stack.empty())
      m.roots.push_back(node);
    else
      m.nodes[stack.back().first].children->push_back(node);
  };
  // The section leaves the stack first, so that attach sees the one enclosing it.
  auto pop = [&] {
    const std::size_t top = stack.back().first;
    stack.pop_back();
    attach(top);
  };
  m.nodes.reserve(nodes.size());
  // With sections at indents 0 and 2 and a leaf at 4, a following node at 2 closes the section at
  // 2 and joins the one at 0. A leaf opens no level, so a node indented deeper than the leaf
  // before it becomes its sibling.
  for (NodeStatement& n : nodes) {
    TreemapNode node;
    node.value = n.value;
    node.name = std::move(n.name);
    if (n.class_name) {
      auto it = class_index.find(*n.class_name);
      if (it != class_index.end() && !m.classes[it->second].declarations.empty())
        node.styles = m.classes[it->second].declarations;
    }
    node.class_name = std::move(n.class_name);
    // The list marks a section even if nothing is nested in it.
    if (!node.value) node.children.emplace();
    const std::size_t idx = m.nodes.size();
    const bool leaf = node.value.has_value();
    m.nodes.push_back(std::move(node));
    while (!stack.empty() && stack.back().second >= n.indent) pop();
    if (leaf)
      attach(idx);
    else
      stack.push_back({idx, n.indent});
  }
  while (!stack.empty()) pop();
  if (heads.acc_descr) m.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
  if (heads.acc_title) m.acc_title = std::string(util::js_trim_start(*heads.acc_title));
  m.title = chart::choose_title(heads.title, front_title);
  return m;
}

// A parse error is handed back as it is, and nothing is rendered then.
CompileResult compile_treemap(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  auto m = parse_treemap(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(m.error());
  return render_treemap(*m, ctx.config, options);
}

}  // namespace orvane::diagrams::treemap
