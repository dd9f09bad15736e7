/*
 * Turns mindmap or kanban source text into calls on a TreeActions object, in two passes. The lexer
 * first cuts the whole source into tokens carrying byte offsets, then the parser walks them by
 * index, reporting nodes and decorations in source order. The lexer never fails by itself: it ends
 * the token list early, and the parser turns that into an error if it gets there. Actions run
 * during the walk, so those made before an error is found have already taken effect.
 */
#include "diagrams/indent_tree/indent_tree.h"

#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::indent_tree {
namespace {

// Wider than the '\n' that separates items in the lexer: with CRLF input, a comment or class name
// stops before the '\r'.
bool is_line_break(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// Line breaks count as white space here, so one run can span several lines. Returns p itself when
// no white space starts there.
std::size_t whitespace_end(std::string_view s, std::size_t p) {
  while (p < s.size()) {
    const util::Decoded d = util::decode_utf8(s, p);
    if (!util::is_js_whitespace(d.cp)) break;
    p += d.len;
  }
  return p;
}

// p may equal s.size(), which compares as no match, but must not exceed it, since substr would
// throw.
bool at(std::string_view s, std::size_t p, std::string_view what) { return s.substr(p, what.size()) == what; }

// Shape-data string content: each line feed and the white space after it
// become "<br/>".
std::string rewrite_breaks(std::string_view run) {
  if (run.find('\n') == std::string_view::npos) return std::string(run);
  std::string out;
  for (std::size_t i = 0; i < run.size();) {
    if (run[i] == '\n') {
      out += "<br/>";
      // The scan starts on the line feed itself, so i moves forward and a run of blank lines gives
      // one break: "a\n \n b" becomes "a<br/>b".
      i = whitespace_end(run, i);
      continue;
    }
    out.push_back(run[i++]);
  }
  return out;
}

}  // namespace

// Returns the offset of the next line break, or the end of the text, and whether anything lies
// before it. The break itself is left for the caller.
std::pair<std::size_t, bool> rest_of_line_end(std::string_view s, std::size_t p) {
  std::size_t q = p;
  while (q < s.size()) {
    const util::Decoded d = util::decode_utf8(s, q);
    if (is_line_break(d.cp)) break;
    q += d.len;
  }
  return {q, q > p};
}

// A complete lex ends in kEof then kEnd. An unterminated construct ends in kEnd alone, and an
// unexpected character ends the list at kInvalid with nothing after it.
std::vector<TreeToken> lex_tree_source(std::string_view s, bool kanban) {
  std::vector<TreeToken> t;
  const std::string_view keyword = kanban ? "kanban" : "mindmap";
  const std::size_t end = s.size();
  auto push = [&](TreeTokenKind k, std::size_t from, std::size_t to) {
    t.push_back({k, std::string(s.substr(from, to - from)), from});
  };
  auto finish_end = [&] { t.push_back({kEnd, std::string(), end}); };
  std::size_t p = 0;
  // Caches the next line feed so that a long line with many gaps is not searched again for each
  // one. It stays valid until p passes it, and npos stays valid for good because p only grows.
  std::size_t next_lf = std::string_view::npos;
  bool lf_known = false;
  while (p < end) {
    const std::size_t x = whitespace_end(s, p);
    if (kanban && at(s, p, "@{")) {
      // An empty token marks the opening, so "@{}" still reaches the parser as shape data, with
      // empty text.
      t.push_back({kShapeData, std::string(), p});
      std::size_t q = p + 2;
      while (true) {
        if (q >= end) return finish_end(), t;
        if (s[q] == '"') {
          // The quotes are kept as tokens of their own, so the text the parser joins is still
          // quoted. A '}' between them does not close the block.
          push(kShapeData, q, q + 1);
          const std::size_t close = s.find('"', q + 1);
          if (close == std::string_view::npos) {
            if (q + 1 < end) t.push_back({kShapeData, rewrite_breaks(s.substr(q + 1)), q + 1});
            return finish_end(), t;
          }
          if (close > q + 1) t.push_back({kShapeData, rewrite_breaks(s.substr(q + 1, close - q - 1)), q + 1});
          push(kShapeData, close, close + 1);
          q = close + 1;
        } else if (s[q] == '}') {
          p = q + 1;
          break;
        } else {
          const std::size_t r = std::min(s.find_first_of("\"^}", q), end);
          // Quotes and '}' were handled above, so only a '^' outside quotes gets here.
          if (r == q) {
            push(kInvalid, q, q + 1);
            return t;
          }
          push(kShapeData, q, r);
          q = r;
        }
      }
      continue;
    }
    // Tested past the white space, so indentation and line breaks before the comment join its
    // token. The break after it is lexed next. In "a %% b" the marker falls inside a node id and
    // is plain text.
    if (at(s, x, "%%")) {
      const std::size_t e = rest_of_line_end(s, x).first;
      push(kSpaceLine, p, e);
      p = e;
      continue;
    }
    if (x > p) {
      if (!lf_known || (next_lf != std::string_view::npos && next_lf < p)) {
        next_lf = s.find('\n', p);
        lf_known = true;
      }
      const std::size_t f = next_lf == std::string_view::npos ? end : next_lf;
      // No line feed inside the run means it is indentation or a gap within a line.
      if (f >= x) {
        push(kSpaceList, p, x);
        p = x;
      } else {
        // Split after the last line feed, so that the indentation behind it becomes its own
        // kSpaceList. "\n\n  b" gives kSpaceLine "\n\n" then two spaces, while "\n  b" gives kNl
        // then two spaces.
        const std::size_t l = s.substr(0, x).rfind('\n');
        if (l > p) {
          push(kSpaceLine, p, l + 1);
          p = l + 1;
        } else {
          push(kNl, p, p + 1);
          p = p + 1;
        }
      }
      continue;
    }
    // The byte after the keyword must not be a word byte, so "mindmaps" is lexed as a node id.
    if (p + keyword.size() <= end && util::equals_ignore_ascii_case(s.substr(p, keyword.size()), keyword) &&
        (p + keyword.size() == end ||
         !util::is_word_byte(static_cast<unsigned char>(s[p + keyword.size()])))) {
      push(kHeader, p, p + keyword.size());
      p += keyword.size();
      continue;
    }
    const char c = s[p];
    const char n = p + 1 < end ? s[p + 1] : '\0';
    std::size_t dstart = 0;
    // Two-character openers are tried before their one-character prefixes. A single '{' or '-'
    // opens nothing and falls through to the rules below.
    if (c == '(' && (n == '(' || n == '-'))
      dstart = 2;
    else if (c == '(' || c == '[' || (c == ')' && n != ')'))
      dstart = 1;
    else if ((c == ')' && n == ')') || (c == '{' && n == '{') || (c == '-' && n == ')'))
      dstart = 2;
    if (dstart > 0) {
      push(kNodeDStart, p, p + dstart);
      std::size_t q = p + dstart;
      bool closed = false;
      // Reads up to any closing delimiter without checking that it pairs with the opener: "(a]"
      // yields "(" and "]", and the parser passes both on.
      while (q < end && !closed) {
        const char a = s[q];
        const char b = q + 1 < end ? s[q + 1] : '\0';
        if (a == '"' && b == '`') {
          q += 2;
          while (true) {
            if (q >= end) return finish_end(), t;
            if (s[q] == '`' && q + 1 < end && s[q + 1] == '"') {
              q += 2;
              break;
            }
            // Between the backtick quotes, a lone backtick or double quote is rejected.
            if (s[q] == '`' || s[q] == '"') {
              push(kInvalid, q, q + 1);
              return t;
            }
            const std::size_t r = std::min(s.find_first_of("\"`", q), end);
            push(kNodeDescr, q, r);
            q = r;
          }
        } else if (a == '"') {
          // The quotes are dropped and brackets inside them are text: ["a (b)"] gives a (b). A
          // quote later in a piece is ordinary, so [a "b"] keeps its quotes.
          const std::size_t close = s.find('"', q + 1);
          if (close == std::string_view::npos) {
            if (q + 1 < end) push(kNodeDescr, q + 1, end);
            return finish_end(), t;
          }
          if (close > q + 1) push(kNodeDescr, q + 1, close);
          q = close + 1;
        } else if (a == '(' || a == ')') {
          const std::size_t len = (b == a || (a == '(' && b == '-')) ? 2 : 1;
          push(kNodeDEnd, q, q + len);
          q += len;
          closed = true;
        } else if (a == ']') {
          push(kNodeDEnd, q, q + 1);
          q += 1;
          closed = true;
        } else if ((a == '}' && b == '}') || (a == '-' && b == ')')) {
          push(kNodeDEnd, q, q + 2);
          q += 2;
          closed = true;
        } else if (a == '}') {
          // A single '}' takes the rest of the line as text, including any closing bracket on it.
          const std::size_t e = rest_of_line_end(s, q).first;
          push(kNodeDescr, q, e);
          q = e;
        } else {
          const std::size_t r = std::min(s.find_first_of("()]}", q), end);
          push(kNodeDescr, q, r);
          q = r;
        }
      }
      if (!closed) return finish_end(), t;
      p = q;
      continue;
    }
    if (at(s, p, ":::")) {
      if (p + 3 >= end) return finish_end(), t;
      const auto [e, any] = rest_of_line_end(s, p + 3);
      // The name runs to the line break untrimmed. With no name, a line feed is swallowed along
      // with the marker and no token is made; another kind of break is invalid.
      if (any) {
        push(kClass, p + 3, e);
        p = e;
      } else if (s[p + 3] == '\n') {
        p += 4;
      } else {
        push(kInvalid, p + 3, p + 3);
        return t;
      }
      continue;
    }
    // The length test comes first because s[p + 6] is read below. Empty parentheses produce no
    // token.
    if (at(s, p, "::") && p + 7 <= end && util::equals_ignore_ascii_case(s.substr(p + 2, 4), "icon") &&
        s[p + 6] == '(') {
      std::size_t q = p + 7;
      while (true) {
        if (q >= end) return finish_end(), t;
        if (s[q] == ')') {
          p = q + 1;
          break;
        }
        const std::size_t r = std::min(s.find(')', q), end);
        push(kIcon, q, r);
        q = r;
      }
      continue;
    }
    // Inner and trailing spaces stay in the id: "a b [x]" gives "a b ". Only kanban stops at '@',
    // so there "a@b" is the id "a" followed by an invalid token.
    const std::size_t r =
        std::min(s.find_first_of(kanban ? std::string_view("\n()[{}@") : "\n()[{}", p), end);
    if (r == p) {
      push(kInvalid, p, p + 1);
      return t;
    }
    push(kNodeId, p, r);
    p = r;
  }
  t.push_back({kEof, std::string(), end});
  finish_end();
  return t;
}

// Returns nullopt on success, otherwise the first error met.
std::optional<CompileError> parse_tree_source(std::string_view source, bool kanban, TreeActions& actions) {
  const std::vector<TreeToken> t = lex_tree_source(source, kanban);
  const std::string_view header = kanban ? "KANBAN" : "MINDMAP";
  const std::string_view kind_name = kanban ? "kanban" : "mindmap";
  // Indexes past the list read as kEnd, because a list cut at kInvalid has no kEnd of its own.
  auto kind = [&](std::size_t i) { return i < t.size() ? t[i].kind : kEnd; };
  auto fail = [&](std::size_t i, std::string_view expected) {
    // A lexing error is reported in place of the expected-token message.
    if (i < t.size() && t[i].kind == kInvalid)
      return error::parse_error_at_line(kind_name, source, t[i].position, "", true);
    // Indexed by the token kind's value, so the order must follow the enum. The header's name
    // comes from `header` instead.
    static constexpr std::string_view kNames[] = {
        "1",    "INVALID", "SPACELINE",   "NL",      "EOF",        "",          "SPACELIST",
        "ICON", "CLASS",   "NODE_DSTART", "NODE_ID", "NODE_DESCR", "NODE_DEND", "SHAPE_DATA"};
    const TreeTokenKind k = kind(i);
    std::string msg = "Expecting ";
    msg += expected;
    msg += ", got '";
    msg += k == kHeader ? header : kNames[k];
    msg += "'";
    const std::size_t pos = i < t.size() && k != kEnd ? t[i].position : source.size();
    return error::parse_error_at_line(kind_name, source, pos, msg, false);
  };
  auto with_header = [&](std::string_view prefix) {
    return std::string(prefix) + "'" + std::string(header) + "'";
  };
  // Tokens that may end an item. kEnd is not one, so "[a" without its bracket fails instead of
  // becoming a node.
  auto stop = [&](std::size_t i) {
    const TreeTokenKind k = kind(i);
    return k == kSpaceLine || k == kNl || k == kEof;
  };
  const std::string_view after_node =
      kanban ? "'SPACELINE', 'NL', 'EOF', 'SHAPE_DATA'" : std::string_view("'SPACELINE', 'NL', 'EOF'");

  std::size_t i = 0;
  // Blank or comment lines may precede the header, but only if the first token is kSpaceLine; a
  // leading kNl or kSpaceList is an error.
  if (kind(0) == kSpaceLine) {
    i = 1;
    while (kind(i) == kSpaceLine || kind(i) == kNl) ++i;
    if (kind(i) != kHeader) return fail(i, with_header("'SPACELINE', 'NL', "));
  } else if (kind(0) != kHeader) {
    return fail(0, with_header("'SPACELINE', "));
  }
  ++i;
  bool skipped_nl = false;
  if (kind(i) == kNl) {
    ++i;
    skipped_nl = true;
  }
  const std::string_view first_list =
      skipped_nl ? "'SPACELINE', 'SPACELIST', 'ICON', 'CLASS', 'NODE_DSTART', 'NODE_ID'"
                 : "'SPACELINE', 'NL', 'SPACELIST', 'ICON', 'CLASS', 'NODE_DSTART', 'NODE_ID'";
  auto starts_item = [](TreeTokenKind k) {
    return k == kIcon || k == kClass || k == kNodeDStart || k == kNodeId;
  };
  while (true) {
    TreeTokenKind k = kind(i);
    std::uint64_t level = 0;
    bool item = false;
    if (k == kSpaceLine) {
      ++i;
      if (!stop(i)) return fail(i, "'SPACELINE', 'NL', 'EOF'");
    } else if (k == kSpaceList) {
      // The level is the raw indentation width in UTF-16 units, not a depth: four spaces give 4,
      // one tab gives 1.
      level = util::utf16_length(t[i].text);
      ++i;
      k = kind(i);
      if (starts_item(k))
        item = true;
      else if (!stop(i))
        return fail(i, "'SPACELINE', 'NL', 'EOF', 'ICON', 'CLASS', 'NODE_DSTART', 'NODE_ID'");
    } else if (starts_item(k)) {
      item = true;
    } else {
      // Only the first pass can get here, since the check at the bottom of the loop vets the token
      // that starts each later pass. That is why the message depends on skipped_nl.
      return fail(i, first_list);
    }
    if (item) {
      // An icon or class stands as an item of its own. Its indentation is ignored, and only the
      // order of calls relates it to a node.
      if (k == kIcon || k == kClass) {
        const std::string& text = t[i].text;
        ++i;
        if (!stop(i)) return fail(i, "'SPACELINE', 'NL', 'EOF'");
        if (k == kIcon)
          actions.decorate(text, std::nullopt);
        else
          actions.decorate(std::nullopt, text);
      } else {
        TreeNode node;
        node.level = level;
        std::optional<std::string> id;
        if (k == kNodeId) {
          id = t[i].text;
          ++i;
          if (kind(i) != kNodeDStart && !stop(i) && kind(i) != kShapeData)
            return fail(i, kanban ? "'SPACELINE', 'NL', 'EOF', 'NODE_DSTART', 'SHAPE_DATA'"
                                  : "'SPACELINE', 'NL', 'EOF', 'NODE_DSTART'");
        }
        if (kind(i) == kNodeDStart) {
          node.start = t[i].text;
          ++i;
          // Exactly one description is accepted, so "[]" and [""], which yield none, are errors.
          if (kind(i) != kNodeDescr) return fail(i, "'NODE_DESCR'");
          node.text = t[i].text;
          ++i;
          if (kind(i) != kNodeDEnd) return fail(i, "'NODE_DEND'");
          node.end = t[i].text;
          ++i;
          if (!stop(i) && kind(i) != kShapeData) return fail(i, after_node);
          // "a[Hello]" has id "a" and text "Hello"; "[Hello]" uses "Hello" for both.
          node.id = id ? *id : node.text;
        } else {
          // id is set here: an item without one began with kNodeDStart and took the branch above.
          node.id = *id;
          node.text = *id;
        }
        // Joins the pieces the lexer split at quotes; adjacent blocks merge too. shape_data stays
        // untouched when there is no block.
        if (kind(i) == kShapeData) {
          std::string data;
          while (kind(i) == kShapeData) data += t[i++].text;
          if (!stop(i)) return fail(i, after_node);
          node.shape_data = std::move(data);
        }
        actions.add_node(std::move(node));
      }
    }
    ++i;  // the stop token
    while (kind(i) == kNl || kind(i) == kEof) ++i;
    const TreeTokenKind next = kind(i);
    if (next == kEnd) return std::nullopt;
    if (next != kSpaceLine && next != kSpaceList && !starts_item(next))
      return fail(i, "'SPACELINE', 'NL', 'EOF', 'SPACELIST', 'ICON', 'CLASS', 'NODE_DSTART', 'NODE_ID'");
  }
}

}  // namespace orvane::diagrams::indent_tree
