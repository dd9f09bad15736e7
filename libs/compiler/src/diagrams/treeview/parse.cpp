/*
 * Parses tree view source into a flat node array linked by child indices. Box-drawing input is
 * first rewritten by normalize_box_drawing into plain indented text, together with a map from its
 * lines to source lines; other input is used unchanged. The text is then tokenized with
 * treeview_rules, and parse_tree_view derives nesting by comparing indentation lengths on a stack.
 * Errors raised after a rewrite go through the map, so they report source lines.
 */
#include <algorithm>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/treeview/treeview.h"
#include "util/lexer.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::treeview {
namespace {

using util::TokenRule;

// Token rule numbers: each value is the index of its rule in treeview_rules(), so both lists must
// change together and keep the same order.
enum Row : std::uint16_t {
  kHeader = 0,
  kAccDescr,
  kAccTitle,
  kTitle,
  kClass,
  kIcon,
  kDesc,
  kIndent,
  kQuoted,
  kComment,
  kNl,
  kBare,
};

bool blank(char c) { return c == ' ' || c == '\t'; }
bool ident(char c) { return util::is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

std::size_t blanks_end(std::string_view s, std::size_t p) {
  while (p < s.size() && blank(s[p])) ++p;
  return p;
}

// ":::" with optional blanks and a class-name start at q.
bool class_start(std::string_view s, std::size_t q) {
  if (s.substr(q, 3) != ":::") return false;
  q = blanks_end(s, q + 3);
  return q < s.size() && (util::is_ascii_alpha(static_cast<unsigned char>(s[q])) || s[q] == '_');
}

// Returns the end offset of the match, or nullopt. At least one blank must come before ":::", and
// those blanks belong to the token, so the parser trims them before cutting off the marker.
std::optional<std::size_t> match_class_annotation(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t q = blanks_end(s, p);
  if (q == p || !class_start(s, q)) return std::nullopt;
  // The extra 1 steps over the first name character, which class_start has already checked against
  // its stricter set: a digit or hyphen may follow but not lead.
  q = blanks_end(s, q + 3) + 1;
  while (q < s.size() && ident(s[q])) ++q;
  return q;
}

// Accepts "icon(name)" or "icon(set:name)" after at least one blank. The part before a colon may
// be empty, and so may the whole content, as in "icon()", but a colon needs at least one character
// after it.
std::optional<std::size_t> match_icon_annotation(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t q = blanks_end(s, p);
  if (q == p || s.substr(q, 5) != "icon(") return std::nullopt;
  q += 5;
  while (q < s.size() && ident(s[q])) ++q;
  if (q < s.size() && s[q] == ':') {
    const std::size_t r = q + 1;
    q = r;
    while (q < s.size() && ident(s[q])) ++q;
    if (q == r) return std::nullopt;
  }
  if (q >= s.size() || s[q] != ')') return std::nullopt;
  return q + 1;
}

// The description runs to the end of the line, so any ":::" or "icon(" after "##" is part of its
// text.
std::optional<std::size_t> match_desc_annotation(std::string_view s, std::size_t p, util::MatchState*) {
  const std::size_t q = blanks_end(s, p);
  if (q == p || s.substr(q, 2) != "##") return std::nullopt;
  const std::size_t e = s.find_first_of("\r\n", q + 2);
  return e == std::string_view::npos ? s.size() : e;
}

std::optional<std::size_t> match_indentation(std::string_view s, std::size_t p, util::MatchState*) {
  const std::size_t q = blanks_end(s, p);
  if (q == p) return std::nullopt;
  return q;
}

// The closing quote must be the same character as the opening one, so "it's" in double quotes is
// one name. There is no escape syntax, and the search is not limited to the current line.
std::optional<std::size_t> match_quoted_name(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return std::nullopt;
  const std::size_t close = s.find(s[p], p + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return close + 1;
}

// Stops before the newline and leaves it for the newline rule.
std::optional<std::size_t> match_ml_comment(std::string_view s, std::size_t p, util::MatchState*) {
  if (s.substr(p, 2) != "%%") return std::nullopt;
  const std::size_t e = s.find('\n', p);
  return e == std::string_view::npos ? s.size() : e;
}

// Takes a name up to the line end or to an annotation. Inner blanks are kept, so "my file.txt ##
// note" yields "my file.txt". Blanks that end a line stay in the token and are removed in
// parse_tree_view.
std::optional<std::size_t> match_bare_name(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size()) return std::nullopt;
  const char c = s[p];
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'') return std::nullopt;
  // A name may not begin with an annotation marker, though these characters are allowed inside a
  // word, as in "a##b".
  if (s.substr(p, 3) == ":::" || s.substr(p, 5) == "icon(" || s.substr(p, 2) == "##") return std::nullopt;
  std::size_t q = p + util::decode_utf8(s, p).len;
  while (q < s.size()) {
    const char d = s[q];
    if (d == '\r' || d == '\n') break;
    if (blank(d)) {
      const std::size_t after = blanks_end(s, q);
      if (after >= s.size()) return after;
      // Returns the position before the blanks, because each annotation matcher requires a leading
      // blank.
      if (s.substr(after, 2) == "##" || s.substr(after, 5) == "icon(" || class_start(s, after)) return q;
      q = after;
      continue;
    }
    q += util::decode_utf8(s, q).len;
  }
  return q;
}

// Builds the rule list once, on first use. The order must match Row, since tokens are identified
// by rule index.
const std::vector<TokenRule>& treeview_rules() {
  static const std::vector<TokenRule> rules = [] {
    auto matcher = [](std::string_view name, util::Matcher m, std::optional<std::string_view> first,
                      bool skip) {
      TokenRule r;
      r.kind = TokenRule::Kind::matcher;
      r.matcher = m;
      r.name = name;
      // The bytes a match can start with. BARE_NAME passes nullopt because it can start with
      // almost any character.
      r.first_bytes = first;
      r.skip = skip;
      return r;
    };
    TokenRule header;
    header.kind = TokenRule::Kind::keyword;
    header.text = "treeView-beta";
    header.name = "treeView-beta";
    header.longer_alternatives = {kBare};
    TokenRule nl = util::newline_rule();
    nl.name = "NL";
    // The parser has no case for newlines: a new node simply begins at the next indentation or
    // name token.
    nl.skip = true;
    return std::vector<TokenRule>{header,
                                  util::acc_descr_rule(),
                                  util::acc_title_rule(),
                                  util::title_rule(),
                                  matcher("CLASS_ANNOTATION", match_class_annotation, "\t ", false),
                                  matcher("ICON_ANNOTATION", match_icon_annotation, "\t ", false),
                                  matcher("DESC_ANNOTATION", match_desc_annotation, "\t ", false),
                                  matcher("INDENTATION", match_indentation, "\t ", false),
                                  matcher("QUOTED_NAME", match_quoted_name, "\"'", false),
                                  matcher("ML_COMMENT", match_ml_comment, "%", true),
                                  nl,
                                  matcher("BARE_NAME", match_bare_name, std::nullopt, false)};
  }();
  return rules;
}

// Looks for light or heavy horizontal and vertical strokes, corners and tees; other box-drawing
// characters do not count.
bool has_box_char(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const util::Decoded d = util::decode_utf8(line, i);
    switch (d.cp) {
      case 0x2500:
      case 0x2501:
      case 0x2502:
      case 0x2503:
      case 0x2514:
      case 0x2517:
      case 0x251C:
      case 0x2523:
        return true;
      default:
        break;
    }
    i += d.len;
  }
  return false;
}

// Corners and tees introduce an entry, while plain vertical and horizontal strokes only connect.
bool is_branch(char32_t c) { return c == 0x2514 || c == 0x2517 || c == 0x251C || c == 0x2523; }

// Byte offset and UTF-16 column of the first branch glyph.
std::optional<std::pair<std::size_t, std::uint64_t>> first_branch(std::string_view line) {
  std::uint64_t column = 0;
  for (std::size_t i = 0; i < line.size();) {
    const util::Decoded d = util::decode_utf8(line, i);
    if (is_branch(d.cp)) return std::pair{i, column};
    // Characters above 0xFFFF take two UTF-16 units, so the column can differ from both the byte
    // offset and the character count.
    column += d.cp > 0xFFFF ? 2 : 1;
    i += d.len;
  }
  return std::nullopt;
}

// Saturates at the 32-bit maximum instead of wrapping.
std::uint32_t clamp32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

std::string trim_string(std::string_view s) { return std::string(util::js_trim(s)); }

}  // namespace

// The line is one-based and appears both in the message and in e.line. Errors from
// normalize_box_drawing already carry source lines, and parse_tree_view returns them without
// remapping.
CompileError treeview_parse_error(std::uint64_t line, std::string_view message) {
  CompileError e =
      CompileError::make(kErrorParse, "Line " + std::to_string(line) + ": " + std::string(message));
  e.kind = "treeView";
  e.line = clamp32(line);
  return e;
}

// Each tab becomes exactly four spaces wherever it stands; there are no tab stops.
std::string expand_tabs_to_spaces(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t')
      out += "    ";
    else
      out.push_back(c);
  }
  return out;
}

// Recognizes lines that normalize_box_drawing must copy as they are: blank lines, "%%" comments,
// titles and accessibility statements.
bool is_tree_directive_line(std::string_view line) {
  const std::string_view t = util::js_trim_start(line);
  if (util::js_trim(line).empty()) return true;
  if (t.starts_with("%%")) return true;
  // The blank after the keyword is required, so a file called "titles.txt" still counts as a node.
  if (t.starts_with("title") && t.size() > 5 && (t[5] == ' ' || t[5] == '\t')) return true;
  if (t.starts_with("accTitle")) {
    const std::size_t q = blanks_end(t, 8);
    if (q < t.size() && t[q] == ':') return true;
  }
  if (t.starts_with("accDescr")) {
    const std::size_t q = blanks_end(t, 8);
    if (q < t.size() && (t[q] == '{' || t[q] == ':')) return true;
  }
  return false;
}

// True for spacer lines holding only whitespace and vertical strokes. Whitespace alone also
// qualifies, but the callers test for directive lines first, which already covers blank lines.
bool is_tree_guide_line(std::string_view line) {
  if (line.empty()) return false;
  for (std::size_t i = 0; i < line.size();) {
    const util::Decoded d = util::decode_utf8(line, i);
    if (!util::is_js_whitespace(d.cp) && d.cp != 0x2502 && d.cp != 0x2503) return false;
    i += d.len;
  }
  return true;
}

// Returns nullopt when the source needs no rewriting, and an error for malformed box-drawing
// lines. Otherwise "├── src" becomes "src" behind four spaces, and with a unit of 4, "│   └── a.c"
// becomes "a.c" behind eight.
std::expected<std::optional<Normalized>, CompileError> normalize_box_drawing(std::string_view source) {
  if (!has_box_char(source)) return std::nullopt;
  std::vector<std::string_view> lines;
  for (std::size_t p = 0;;) {
    const std::size_t nl = source.find('\n', p);
    if (nl == std::string_view::npos) {
      lines.push_back(source.substr(p));
      break;
    }
    lines.push_back(source.substr(p, nl - p));
    p = nl + 1;
  }
  // lines.size() stands for "no header found". The check below then covers both a missing header
  // and a header with nothing after it.
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (util::js_trim(lines[i]) == "treeView-beta") {
      header = i;
      break;
    }
  if (header + 1 >= lines.size()) return std::nullopt;
  std::vector<std::string> node_lines;
  for (std::size_t i = header + 1; i < lines.size(); ++i)
    if (!is_tree_directive_line(lines[i]) && !is_tree_guide_line(lines[i]))
      node_lines.push_back(expand_tabs_to_spaces(lines[i]));
  // Looks at node lines only, so a box character in a title or comment does not trigger the
  // rewrite.
  if (std::none_of(node_lines.begin(), node_lines.end(),
                   [](const std::string& l) { return has_box_char(l); }))
    return std::nullopt;
  // The first branch glyph that is not at column 0 sets the width of one level. The default of 4
  // remains when every branch starts at column 0, where its value has no effect.
  std::uint64_t unit = 4;
  for (const std::string& l : node_lines)
    if (auto b = first_branch(l); b && b->second != 0) {
      unit = b->second;
      break;
    }
  Normalized out;
  std::uint64_t emitted = 0;
  // Each emitted line adds a pair of one-based numbers: its line in the new text and its line in
  // the source.
  auto emit = [&](std::string_view text, std::size_t source_index) {
    if (emitted > 0) out.text.push_back('\n');
    out.text.append(text);
    ++emitted;
    out.map.emplace_back(clamp32(emitted), clamp32(source_index + 1));
  };
  for (std::size_t i = 0; i <= header; ++i) emit(lines[i], i);
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (is_tree_directive_line(line)) {
      emit(line, i);
      continue;
    }
    // Dropping a line shifts the numbering of all later output, which is why the map is needed.
    if (is_tree_guide_line(line)) continue;
    const std::string expanded = expand_tabs_to_spaces(line);
    if (auto b = first_branch(expanded)) {
      // Rounding tolerates slightly uneven drawings: column 7 with unit 4 is 1.75, rounds to 2 and
      // gives depth 3. The added 1 places a branch at column 0 below an unindented line, which has
      // no leading spaces.
      const double ratio = static_cast<double>(b->second) / static_cast<double>(unit);
      const std::uint64_t depth = static_cast<std::uint64_t>(chart::round_half_up(ratio)) + 1;
      std::size_t q = b->first + util::decode_utf8(expanded, b->first).len;
      while (q < expanded.size()) {
        const util::Decoded d = util::decode_utf8(expanded, q);
        if (d.cp != 0x2500 && d.cp != 0x2501) break;
        q += d.len;
      }
      while (q < expanded.size() && expanded[q] == ' ') ++q;
      // Also removes the carriage return that splitting on "\n" leaves at the end of a CRLF line.
      const std::string_view rest = util::js_trim_end(std::string_view(expanded).substr(q));
      if (rest.empty())
        return std::unexpected(treeview_parse_error(
            i + 1, "Empty node \u2014 expected a filename or directory name after the box-drawing prefix"));
      // The cap on depth limits the padding to 4 * 2^20 spaces, however far right the glyph
      // stands.
      std::string rewritten(static_cast<std::size_t>(std::min<std::uint64_t>(depth, 1u << 20)) * 4, ' ');
      rewritten.append(rest);
      emit(rewritten, i);
      continue;
    }
    // Plain indentation cannot be compared with branch columns, so mixing the two is an error. An
    // unindented line without glyphs is allowed and acts as a top-level entry.
    if (!has_box_char(expanded) && !expanded.empty() &&
        util::is_js_whitespace(util::decode_utf8(expanded, 0).cp))
      return std::unexpected(treeview_parse_error(i + 1,
                                                  "Unexpected indentation without box-drawing characters. In "
                                                  "box-drawing format, use \u251c\u2500\u2500 or "
                                                  "\u2514\u2500\u2500 prefixes for indented nodes."));
    emit(line, i);
  }
  return out;
}

std::string remap_error_line_numbers(std::string_view message, const TreeLineMap& map) {
  const std::size_t nl = message.find('\n');
  const std::string_view first = message.substr(0, nl);
  std::string out;
  std::size_t i = 0;
  while (i < first.size()) {
    // The preceding byte must not be a word character, so "deadline 5" is left alone.
    const bool word = i + 4 <= first.size() && util::equals_ignore_ascii_case(first.substr(i, 4), "line") &&
                      (i == 0 || !(util::is_word_byte(static_cast<unsigned char>(first[i - 1]))));
    if (word) {
      std::size_t q = i + 4;
      while (q < first.size()) {
        const util::Decoded d = util::decode_utf8(first, q);
        if (!util::is_js_whitespace(d.cp)) break;
        q += d.len;
      }
      std::size_t r = q;
      while (r < first.size() && util::is_ascii_digit(static_cast<unsigned char>(first[r]))) ++r;
      const bool ends = r == first.size() ||
                        !(util::is_ascii_alpha(static_cast<unsigned char>(first[r])) || first[r] == '_');
      // Requires whitespace before the number and no letter or underscore after it. Ten digits are
      // enough for any 32-bit value and keep stoull from overflowing.
      if (q > i + 4 && r > q && ends && r - q <= 10) {
        const std::uint64_t n = std::stoull(std::string(first.substr(q, r - q)));
        if (n <= std::numeric_limits<std::uint32_t>::max()) {
          const auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == n; });
          if (it != map.end()) {
            out += "line " + std::to_string(it->second);
            i = r;
            continue;
          }
        }
      }
    }
    out.push_back(first[i]);
    ++i;
  }
  if (nl != std::string_view::npos) out.append(message.substr(nl));
  return out;
}

std::expected<TreeViewModel, CompileError> parse_tree_view(std::string_view source,
                                                           const std::optional<std::string>& front_title) {
  auto normalized = normalize_box_drawing(source);
  if (!normalized) return std::unexpected(std::move(normalized.error()));
  // A view into the string held by normalized, which must therefore outlive the token stream.
  const std::string_view text = *normalized ? std::string_view((*normalized)->text) : source;
  // Translates both the message and the line field. Without a rewrite the line numbers already
  // match the source, and the error passes through unchanged.
  auto remap = [&](CompileError e) {
    if (*normalized) {
      const TreeLineMap& map = (*normalized)->map;
      e.message = remap_error_line_numbers(e.message, map);
      const auto it = std::find_if(map.begin(), map.end(), [&](const auto& m) { return m.first == e.line; });
      if (it != map.end()) e.line = it->second;
    }
    return std::unexpected(std::move(e));
  };
  auto toks = util::tokenize_with_rules(text, treeview_rules(), "treeView");
  if (!toks) return remap(std::move(toks.error()));
  util::TokenStream st{std::move(*toks), text, "treeView", &treeview_rules()};
  auto row = [&] { return st.tokens[st.cursor].rule; };
  if (auto h = util::expect_token(st, kHeader); !h) return remap(std::move(h.error()));

  std::optional<std::string> title, acc_title, acc_descr;
  // These statements are accepted only between the header and the first node; later they fail with
  // "a name" expected. When one is repeated, the last wins.
  while (row() == kAccDescr || row() == kAccTitle || row() == kTitle) {
    const std::string_view t = st.text(st.tokens[st.cursor]);
    if (row() == kAccDescr) acc_descr = util::parse_acc_descr(t);
    if (row() == kAccTitle) acc_title = util::parse_acc_title(t);
    if (row() == kTitle) title = util::parse_title_statement(t);
    ++st.cursor;
  }

  TreeViewModel m;
  // A synthetic root at index 0. Its depth of -1 is below that of any parsed node, so every
  // top-level entry becomes its child.
  m.nodes.push_back({});
  m.nodes[0].name = "/";
  m.nodes[0].is_file = false;
  m.nodes[0].depth = -1;
  std::vector<std::size_t> stack{0};
  while (row() != util::kEndRule) {
    std::int64_t depth = 0;
    if (row() == kIndent) {
      // Depth is the length of the indentation token, not a level number. Only comparisons matter,
      // so any consistent indent width works, and a tab in unrewritten input counts as one.
      depth = static_cast<std::int64_t>(st.tokens[st.cursor].end - st.tokens[st.cursor].start);
      ++st.cursor;
    }
    std::string name;
    if (row() == kQuoted) {
      const std::string_view q = st.text(st.tokens[st.cursor]);
      name = std::string(q.substr(1, q.size() - 2));
    } else if (row() == kBare) {
      std::string_view b = st.text(st.tokens[st.cursor]);
      while (!b.empty() && blank(b.back())) b.remove_suffix(1);
      name = std::string(b);
    } else {
      return remap(util::expected_but_found_error(st, "a name"));
    }
    ++st.cursor;
    TreeViewNode node;
    // Annotations may come in any order, and a repeated kind overwrites the earlier one.
    while (row() == kClass || row() == kIcon || row() == kDesc) {
      const std::string t = trim_string(st.text(st.tokens[st.cursor]));
      if (row() == kClass) node.class_name = trim_string(std::string_view(t).substr(3));
      // Cuts "icon(" from the front and ")" from the back: "icon(a:b)" has 9 characters, so 3 are
      // kept, "a:b".
      if (row() == kIcon) node.icon = t.substr(5, t.size() - 6);
      if (row() == kDesc) node.description = trim_string(std::string_view(t).substr(2));
      ++st.cursor;
    }
    // A trailing slash marks a directory and is not kept in the name: "src/" becomes "src". Quoted
    // names are treated the same way.
    if (!name.empty() && name.back() == '/') {
      name.pop_back();
      node.is_file = false;
    }
    node.name = std::move(name);
    if (node.class_name && node.class_name->empty()) node.class_name.reset();
    if (node.description && node.description->empty()) node.description.reset();
    // "icon()" is stored as "none", which keeps it distinct from a node without an icon
    // annotation.
    if (node.icon && node.icon->empty()) node.icon = "none";
    // Entries at the same depth or deeper are popped until the top of the stack is the parent.
    // After depths 0, 4, 8, a node at depth 4 pops the last two and attaches to the first.
    node.depth = depth;
    while (stack.size() > 1 && m.nodes[stack.back()].depth >= depth) stack.pop_back();
    // The index the node will have once pushed. The stack and child lists hold indices because
    // push_back may move the nodes in memory.
    const std::size_t id = m.nodes.size();
    node.id = clamp32(id);
    m.nodes[stack.back()].children.push_back(id);
    m.nodes.push_back(std::move(node));
    stack.push_back(id);
  }
  if (acc_descr) m.acc_descr = chart::finish_acc_descr(*acc_descr);
  // An empty title statement counts as absent, so the front matter title is used below.
  if (acc_title) m.acc_title = std::string(util::js_trim_start(*acc_title));
  if (title && !title->empty())
    m.title = title;
  else
    m.title = front_title;
  // The count includes the synthetic root, so a tree with two entries reports 3.
  m.node_count = clamp32(m.nodes.size());
  return m;
}

}  // namespace orvane::diagrams::treeview
