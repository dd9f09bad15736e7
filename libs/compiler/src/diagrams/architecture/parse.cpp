/*
 * Turns the source text into a checked ArchitectureModel. A tokenizer driven by the rule table
 * feeds a loop that reads one statement per round and only collects what it finds. References are
 * checked after the loop: groups are registered first, then services, then junctions, and edges
 * and alignments are tested against that registry. An edge may therefore stand above the services
 * it joins. The first error of either stage ends the parse, and no partial model is returned.
 */
#include "diagrams/architecture/architecture.h"
#include "diagrams/chart_text.h"
#include "util/lexer.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::architecture {
namespace {

using util::TokenRule;

// The values are positions in the table built by arch_rules(), and the parser compares the rule
// number of each token with them. A new entry must go into both lists at the same place, or every
// later token is taken for another one.
enum Row : std::uint16_t {
  kHeader = 0,
  kJunction,
  kService,
  kColumn,
  kGroup,
  kAlign,
  kRow,
  kDoubleDash,
  kIn,
  kColon,
  kDash,
  kDirection,
  kArrowGroup,
  kArrowInto,
  kAccDescr,
  kAccTitle,
  kTitle,
  kString,
  kId,
  kNewline,
  kWhitespace,
  kYaml,
  kDirective,
  kComment,
  kIcon,
  kBracketTitle,
};

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Hyphens are allowed inside an id but not at its end: last moves only past letters, digits and
// underscores. In "a-b--" the scan runs over all five bytes but returns 3, leaving "--" to be read
// as an edge line.
std::optional<std::size_t> match_arch_id(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !(ascii_alnum(s[p]) || s[p] == '_')) return std::nullopt;
  std::size_t last = p + 1;
  for (std::size_t q = p + 1; q < s.size(); ++q) {
    const char c = s[q];
    if (ascii_alnum(c) || c == '_')
      last = q + 1;
    else if (c != '-')
      break;
  }
  return last;
}

// Needs at least one character between the parentheses, so "()" is no icon. "(cloud)" matches all
// 7 bytes.
std::optional<std::size_t> match_arch_icon(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || s[p] != '(') return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size() && (ascii_alnum(s[q]) || s[q] == '_' || s[q] == ':' || s[q] == '-')) ++q;
  if (q == p + 1 || q >= s.size() || s[q] != ')') return std::nullopt;
  return q + 1;
}

// Besides the ASCII line breaks this knows U+2028 and U+2029, each three bytes long in UTF-8. The
// caller must make sure that q lies inside s, while substr shortens itself near the end.
bool line_break_at(std::string_view s, std::size_t q) {
  return s[q] == '\n' || s[q] == '\r' || s.substr(q, 3) == "\xE2\x80\xA8" || s.substr(q, 3) == "\xE2\x80\xA9";
}

// Tries the quoted form first, since only that one may hold brackets: ["a]b"] matches as a whole.
// If the closing quote is missing or is not directly followed by a bracket, the text gets a second
// chance as a plain title.
std::optional<std::size_t> match_arch_title(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || s[p] != '[') return std::nullopt;
  if (p + 1 < s.size() && (s[p + 1] == '"' || s[p + 1] == '\'')) {
    const char quote = s[p + 1];
    std::size_t q = p + 2;
    bool ok = false;
    while (q < s.size()) {
      if (s[q] == '\\') {
        // A backslash takes the next byte with it, so an escaped quote does not close the title.
        // At the end of the text or before a line break the quoted form is given up.
        if (q + 1 >= s.size() || line_break_at(s, q + 1)) break;
        q += 2;
        continue;
      }
      if (s[q] == quote) {
        ok = true;
        break;
      }
      ++q;
    }
    if (ok && q + 1 < s.size() && s[q + 1] == ']') return q + 2;
  }
  // The plain form starts over right after the opening bracket, so any quotes count as ordinary
  // characters. It ends at the first bracket or line break and needs at least one character before
  // a closing bracket.
  std::size_t q = p + 1;
  while (q < s.size() && s[q] != '\n' && s[q] != '\r' && s[q] != '[' && s[q] != ']') ++q;
  if (q == p + 1 || q >= s.size() || s[q] != ']') return std::nullopt;
  return q + 1;
}

std::optional<std::size_t> match_arrow_direction(std::string_view s, std::size_t p, util::MatchState*) {
  if (p < s.size() && (s[p] == 'B' || s[p] == 'L' || s[p] == 'R' || s[p] == 'T')) return p + 1;
  return std::nullopt;
}

std::optional<std::size_t> match_arrow_into(std::string_view s, std::size_t p, util::MatchState*) {
  if (p < s.size() && (s[p] == '<' || s[p] == '>')) return p + 1;
  return std::nullopt;
}

// The table is built on the first call and shared afterwards, so callers may keep the reference.
// Keywords name the id rule as a longer alternative, which lets a word such as "group1" be read as
// one id instead of "group" and a rest.
const std::vector<TokenRule>& arch_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto lit = [](std::string_view t, std::vector<std::uint16_t> longer) {
      TokenRule r;
      r.kind = TokenRule::Kind::literal;
      r.text = r.name = t;
      r.longer_alternatives = std::move(longer);
      return r;
    };
    auto matcher = [](std::string_view name, util::Matcher m) {
      TokenRule r;
      r.kind = TokenRule::Kind::matcher;
      r.name = name;
      r.matcher = m;
      return r;
    };
    std::vector<TokenRule> r{lit("architecture-beta", {kId}),
                             lit("junction", {kId}),
                             lit("service", {kId}),
                             lit("column", {kId}),
                             lit("group", {kId}),
                             lit("align", {kId}),
                             lit("row", {kId}),
                             lit("--", {kYaml}),
                             lit("in", {kId}),
                             lit(":", {}),
                             lit("-", {kYaml}),
                             matcher("ARROW_DIRECTION", match_arrow_direction),
                             lit("{group}", {}),
                             matcher("ARROW_INTO", match_arrow_into),
                             util::acc_descr_rule(),
                             util::acc_title_rule(),
                             util::title_rule(),
                             util::string_rule(),
                             matcher("ID", match_arch_id),
                             util::newline_rule(),
                             util::whitespace_rule(),
                             util::yaml_rule(),
                             util::directive_rule(),
                             util::comment_rule(),
                             matcher("ARCH_ICON", match_arch_icon),
                             matcher("ARCH_TITLE", match_arch_title)};
    // These repeat the bytes with which each matcher can begin. A matcher that accepts a new first
    // byte needs it added here as well.
    r[kDirection].first_bytes = "BLRT";
    r[kArrowInto].first_bytes = "<>";
    r[kIcon].first_bytes = "(";
    r[kBracketTitle].first_bytes = "[";
    return r;
  }();
  return rules;
}

// Serves the checks that run after the token loop. Errors inside the loop come from the token
// stream instead.
CompileError architecture_error(std::string message) {
  CompileError e = CompileError::make(1, std::move(message));
  e.kind = "architecture";
  return e;
}

// The first letter decides. An empty token is treated like "R", which also keeps the switch from
// reading past the end.
EdgeSide side_of(std::string_view t) {
  switch (t.empty() ? 'R' : t[0]) {
    case 'L':
      return EdgeSide::Left;
    case 'T':
      return EdgeSide::Top;
    case 'B':
      return EdgeSide::Bottom;
    default:
      return EdgeSide::Right;
  }
}

// Works on whole code points from both ends, because whitespace in the JavaScript sense includes
// characters of several bytes. Text made up only of whitespace ends with b equal to e and gives an
// empty string.
std::string js_trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e) {
    const util::Decoded d = util::decode_utf8(s, b);
    if (!util::is_js_whitespace(d.cp)) break;
    b += d.len;
  }
  while (e > b) {
    const util::Decoded d = util::decode_utf8_before(s, e);
    if (!util::is_js_whitespace(d.cp)) break;
    e -= d.len;
  }
  return std::string(s.substr(b, e - b));
}

// The search goes on behind the inserted text, so a replacement is never replaced again. The text
// to search for must not be empty, as that would match at every position.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

}  // namespace

// Removes the outer brackets, trims, then removes one pair of equal quotes, resolves escaped
// quotes and trims again. The token [" a \"b\" "] becomes a "b". Text with different quotes at its
// two ends keeps both.
std::string bracket_title_text(std::string_view token) {
  if (token.size() < 2) return {};
  std::string rest = js_trim(token.substr(1, token.size() - 2));
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'') && rest.back() == rest.front()) {
    rest = rest.substr(1, rest.size() - 2);
    rest = replace_all(std::move(rest), "\\\"", "\"");
    rest = replace_all(std::move(rest), "\\'", "'");
    return js_trim(rest);
  }
  // A lone quote is too short to count as a pair, so it is treated as an empty title here.
  if (rest.size() == 1 && (rest[0] == '"' || rest[0] == '\'')) return {};
  return rest;
}

// Returns either a model in which every id refers to something that exists, or the first error.
// Titles in the source and the one from the front matter are brought together only at the end.
std::expected<ArchitectureModel, CompileError> parse_architecture(
    std::string_view source, const std::optional<std::string>& front_title) {
  auto toks = util::tokenize_with_rules(source, arch_rules(), "architecture");
  if (!toks) return std::unexpected(toks.error());
  // The stream takes over the tokens but still reads their text from source, so views obtained
  // from it are valid only as long as the source is. Ids and titles are copied into strings for
  // that reason.
  util::TokenStream st{std::move(*toks), source, "architecture", &arch_rules()};
  auto row = [&] { return st.tokens[st.cursor].rule; };
  auto text = [&] { return st.text(st.tokens[st.cursor]); };
  auto fail = [&](std::string_view what) {
    return std::unexpected(util::expected_but_found_error(st, what));
  };
  while (row() == kNewline) ++st.cursor;
  if (auto h = util::expect_token(st, kHeader); !h) return std::unexpected(h.error());

  ArchitectureModel m;
  // Services and junctions are kept apart so that all services come before all junctions in the
  // model, whatever their order in the source.
  std::vector<ArchNode> services, junctions;
  std::vector<ArchEdge> edges;
  std::vector<ArchAlignment> aligns;
  chart::HeadingTexts heads;
  // Reads an optional "in" followed by an id. The return value is the error, so an empty result
  // means success, also when there is no "in" at all.
  auto optional_parent = [&](std::optional<std::string>& parent) -> std::optional<CompileError> {
    if (row() != kIn) return std::nullopt;
    ++st.cursor;
    auto id = util::expect_token(st, kId);
    if (!id) return id.error();
    parent = std::string(*id);
    return std::nullopt;
  };
  while (row() != util::kEndRule) {
    const std::uint16_t r = row();
    if (r == kNewline) {
      while (row() == kNewline) ++st.cursor;
      continue;
    }
    if (r == kGroup) {
      ++st.cursor;
      ArchGroup g;
      auto id = util::expect_token(st, kId);
      if (!id) return std::unexpected(id.error());
      g.id = *id;
      if (row() == kIcon) {
        // Cuts off the parentheses: "(cloud)" gives "cloud". The matcher guarantees both of them
        // and at least one character between.
        const std::string_view t = text();
        g.icon = std::string(t.substr(1, t.size() - 2));
        ++st.cursor;
      }
      if (row() == kBracketTitle) {
        g.title = bracket_title_text(text());
        ++st.cursor;
      }
      if (auto e = optional_parent(g.parent)) return std::unexpected(*e);
      m.groups.push_back(std::move(g));
    } else if (r == kService || r == kJunction) {
      ++st.cursor;
      ArchNode n;
      n.is_service = r == kService;
      auto id = util::expect_token(st, kId);
      if (!id) return std::unexpected(id.error());
      n.id = *id;
      // Only services take an icon, a text in place of the icon, and a title. A title after a
      // junction is left unread and fails the line-end check below.
      if (n.is_service) {
        if (row() == kIcon) {
          const std::string_view t = text();
          n.icon = std::string(t.substr(1, t.size() - 2));
          ++st.cursor;
        } else if (row() == kString) {
          n.icon_text = util::unquote_string_literal(text());
          ++st.cursor;
        }
        if (row() == kBracketTitle) {
          n.title = bracket_title_text(text());
          ++st.cursor;
        }
      }
      if (auto e = optional_parent(n.parent)) return std::unexpected(*e);
      (n.is_service ? services : junctions).push_back(std::move(n));
    } else if (r == kAlign) {
      ++st.cursor;
      ArchAlignment a;
      if (row() != kRow && row() != kColumn) return fail("'row' or 'column'");
      a.is_row = row() == kRow;
      ++st.cursor;
      // Two members are required, and the loop after this one takes as many more as follow. "align
      // row a" is therefore an error.
      for (int i = 0; i < 2; ++i) {
        auto id = util::expect_token(st, kId);
        if (!id) return std::unexpected(id.error());
        a.member_ids.emplace_back(*id);
      }
      while (row() == kId) {
        a.member_ids.emplace_back(text());
        ++st.cursor;
      }
      aligns.push_back(std::move(a));
    } else if (r == kId) {
      // Reads the ends in source order, each side next to the line and each id outside it. In
      // db:L--R:api the source side is left and the target side is right. A label splits the line,
      // as in db:L-[text]-R:api, and needs a dash on both sides.
      ArchEdge e;
      e.source_id = text();
      ++st.cursor;
      if (row() == kArrowGroup) {
        e.source_group = true;
        ++st.cursor;
      }
      if (auto c = util::expect_token(st, kColon); !c) return std::unexpected(c.error());
      auto ss = util::expect_token(st, kDirection);
      if (!ss) return std::unexpected(ss.error());
      e.source_side = side_of(*ss);
      // Either of the two arrow characters sets the flag; the place where it stands, not the way
      // it points, decides which end gets the head.
      if (row() == kArrowInto) {
        e.source_arrow = true;
        ++st.cursor;
      }
      if (row() == kDoubleDash) {
        ++st.cursor;
      } else if (row() == kDash) {
        ++st.cursor;
        auto label = util::expect_token(st, kBracketTitle);
        if (!label) return std::unexpected(label.error());
        e.label = bracket_title_text(*label);
        if (auto d = util::expect_token(st, kDash); !d) return std::unexpected(d.error());
      } else {
        return fail("'--' or '-'");
      }
      if (row() == kArrowInto) {
        e.target_arrow = true;
        ++st.cursor;
      }
      auto ts = util::expect_token(st, kDirection);
      if (!ts) return std::unexpected(ts.error());
      e.target_side = side_of(*ts);
      if (auto c = util::expect_token(st, kColon); !c) return std::unexpected(c.error());
      auto target = util::expect_token(st, kId);
      if (!target) return std::unexpected(target.error());
      e.target_id = *target;
      if (row() == kArrowGroup) {
        e.target_group = true;
        ++st.cursor;
      }
      edges.push_back(std::move(e));
    } else if (heads.take(r, text(), {kTitle, kAccTitle, kAccDescr})) {
      ++st.cursor;
    } else {
      return fail("a group, a service, a junction, an edge, an alignment, a title, or a line break");
    }
    // Each statement must use up its line. This is what catches leftover tokens, as the branches
    // above stop at the first token they do not know.
    if (row() != kNewline && row() != util::kEndRule) return fail("a line break or the end of input");
  }

  // An empty description leaves the field unset. The heading texts are turned into titles only
  // here, after the loop has seen all of them.
  if (heads.acc_descr && !heads.acc_descr->empty()) m.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
  m.acc_title = chart::finish_acc_title(heads.acc_title);
  m.title = chart::choose_title(heads.title, front_title);

  // Adds one element or returns the reason why it cannot. A parent must already be registered, so
  // a group has to follow its own parent group in the source, while services and junctions may
  // name any group because all groups are registered before them.
  auto register_element = [&](std::string_view kind, const std::string& id,
                              const std::optional<std::string>& parent,
                              bool is_node) -> std::optional<CompileError> {
    const std::string k(kind);
    if (auto it = m.registry.find(id); it != m.registry.end())
      return architecture_error("The " + k + " id [" + id + "] is already in use by another " +
                                (it->second ? "node" : "group"));
    if (parent) {
      // Must come before the lookup: the element itself is not registered yet, so the message
      // would otherwise say that the parent does not exist.
      if (*parent == id)
        return architecture_error("The " + k + " [" + id + "] cannot be placed within itself");
      auto p = m.registry.find(*parent);
      if (p == m.registry.end())
        return architecture_error(
            "The " + k + " [" + id +
            "]'s parent does not exist. Please make sure the parent is created before this " + k);
      if (p->second) return architecture_error("The " + k + " [" + id + "]'s parent is not a group");
    }
    m.registry.emplace(id, is_node);
    return std::nullopt;
  };
  for (const ArchGroup& g : m.groups)
    if (auto e = register_element("group", g.id, g.parent, false)) return std::unexpected(*e);
  for (const ArchNode& n : services)
    if (auto e = register_element("service", n.id, n.parent, true)) return std::unexpected(*e);
  for (const ArchNode& n : junctions)
    if (auto e = register_element("junction", n.id, n.parent, true)) return std::unexpected(*e);
  // The nodes are moved out only after registration has read them. The index is built last, when
  // the positions are final, and the registry has already ruled out duplicate ids.
  for (ArchNode& n : services) m.nodes.push_back(std::move(n));
  for (ArchNode& n : junctions) m.nodes.push_back(std::move(n));
  for (std::size_t i = 0; i < m.nodes.size(); ++i) m.node_index.emplace(m.nodes[i].id, i);

  for (ArchEdge& e : edges) {
    // Both ends are checked for existence before either is checked for being a group, and the left
    // end is reported first. The second loop uses the result of find without a test and depends on
    // this one.
    for (const auto& [side, id] : {std::pair{"left", &e.source_id}, std::pair{"right", &e.target_id}})
      if (!m.registry.contains(*id))
        return std::unexpected(architecture_error(
            std::string("The ") + side + "-hand id [" + *id +
            "] does not yet exist. Please create the service/group before declaring an edge to it."));
    for (const auto& [side, id] : {std::pair{"left", &e.source_id}, std::pair{"right", &e.target_id}})
      if (!m.registry.find(*id)->second)
        return std::unexpected(
            architecture_error(std::string("The ") + side + "-hand id [" + *id +
                               "] is a group. Add {group} to a service inside it instead."));
    // Both lookups succeed because the checks above leave only ids that are registered as nodes,
    // and each of those is in the index.
    const ArchNode& s = m.nodes[m.node_index.find(e.source_id)->second];
    const ArchNode& t = m.nodes[m.node_index.find(e.target_id)->second];
    // With both ends in the same group there is no border for a {group} end to cross. If both ends
    // carry the mark, the left one is named in the message.
    if (s.parent && t.parent && *s.parent == *t.parent) {
      const char* side = e.source_group ? "left" : e.target_group ? "right" : nullptr;
      if (side)
        return std::unexpected(architecture_error(
            std::string("The ") + side + "-hand id [" + (e.source_group ? e.source_id : e.target_id) +
            "] is modified to traverse the group boundary, but the edge does not pass through two groups."));
    }
    m.edges.push_back(std::move(e));
  }
  for (ArchAlignment& a : aligns) {
    const std::string dir = a.is_row ? "row" : "column";
    for (std::size_t i = 0; i < a.member_ids.size(); ++i) {
      const std::string& id = a.member_ids[i];
      auto it = m.registry.find(id);
      // Groups are in the registry too, so being found is not enough; the stored flag must also
      // say that it is a node.
      if (it == m.registry.end() || !it->second)
        return std::unexpected(architecture_error("align " + dir + " references [" + id +
                                                  "], which is not a service or junction"));
      // Compares each member with those before it, so "align row a b a" fails at the third.
      for (std::size_t j = 0; j < i; ++j)
        if (a.member_ids[j] == id)
          return std::unexpected(architecture_error("align " + dir + " lists [" + id + "] more than once"));
    }
    m.alignments.push_back(std::move(a));
  }
  return m;
}

}  // namespace orvane::diagrams::architecture
