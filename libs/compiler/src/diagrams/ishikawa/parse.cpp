/*
 * Turns the outline source into a tree of nodes and hands it to the renderer. The lexer cuts the
 * text into byte ranges; the parser walks those tokens by index, checks that each statement stops
 * at a line end, and attaches nodes to parents with a stack of open levels. compile_ishikawa
 * passes the finished model on, so a syntax error returns before any drawing.
 */
#include <array>

#include "diagrams/ishikawa/ishikawa.h"
#include "error/errors.h"
#include "layout/direction_retry.h"
#include "util/unicode.h"

namespace orvane::diagrams::ishikawa {
namespace {

// Indexed by token kind, so the order has to match IshikawaTokenKind; the names appear in error
// messages.
constexpr std::array<std::string_view, 7> kNames{"$end",     "EOF",       "SPACELINE", "NL",
                                                 "ISHIKAWA", "SPACELIST", "TEXT"};

bool header_at(std::string_view s, std::size_t p, std::string_view kw) {
  if (p + kw.size() > s.size() || !util::equals_ignore_ascii_case(s.substr(p, kw.size()), kw)) return false;
  const std::size_t e = p + kw.size();
  return e >= s.size() || !util::is_word_byte(static_cast<unsigned char>(s[e]));
}

// End of the line for a comment: before LF, CR, U+2028 or U+2029.
std::size_t comment_end(std::string_view s, std::size_t p) {
  while (p < s.size()) {
    const util::Decoded d = util::decode_utf8(s, p);
    if (d.cp == '\n' || d.cp == '\r' || d.cp == 0x2028 || d.cp == 0x2029) break;
    p += d.len;
  }
  return p;
}

}  // namespace

std::vector<IshikawaToken> lex_ishikawa(std::string_view s) {
  std::vector<IshikawaToken> t;
  std::size_t p = 0;
  while (p < s.size()) {
    const std::size_t start = p;
    std::size_t last_lf = std::string_view::npos;
    // A whitespace run may span several lines; what follows it and where its last LF lies decide
    // the token. In "a\n\n  b" the run after a gives a SPACELINE of two bytes, and the two spaces
    // left over are read next as a SPACELIST, the indentation of b.
    while (p < s.size()) {
      const util::Decoded d = util::decode_utf8(s, p);
      if (!util::is_js_whitespace(d.cp)) break;
      if (d.cp == '\n') last_lf = p;
      p += d.len;
    }
    if (s.substr(p, 2) == "%%") {
      p = comment_end(s, p);
      t.push_back({kSpaceLine, start, p});
    } else if (p == start) {
      // The longer keyword is tested first, so the shorter one cannot match its first 8 bytes and
      // leave "-beta" over.
      if (header_at(s, p, "ishikawa-beta")) {
        p += 13;
        t.push_back({kIshikawa, start, p});
      } else if (header_at(s, p, "ishikawa")) {
        p += 8;
        t.push_back({kIshikawa, start, p});
      } else {
        // Text runs up to the LF, so a CR before it stays in the token until add_node trims it,
        // and a %% later in the line belongs to the text.
        const std::size_t nl = s.find('\n', p);
        p = nl == std::string_view::npos ? s.size() : nl;
        t.push_back({kText, start, p});
      }
    } else if (last_lf != std::string_view::npos) {
      if (last_lf == start) {
        p = start + 1;
        t.push_back({kNl, start, p});
      } else {
        p = last_lf + 1;
        t.push_back({kSpaceLine, start, p});
      }
    } else {
      t.push_back({kSpaceList, start, p});
    }
  }
  t.push_back({kEof, s.size(), s.size()});
  t.push_back({kEnd, s.size(), s.size()});
  return t;
}

std::expected<IshikawaModel, CompileError> parse_ishikawa(std::string_view s,
                                                          const std::optional<std::string>& front_title) {
  const std::vector<IshikawaToken> t = lex_ishikawa(s);
  auto fail = [&](std::size_t i, std::string_view expected) {
    const bool past = i >= t.size();
    std::string msg = "Expecting ";
    msg += expected;
    msg += ", got '";
    msg += kNames[past ? std::uint16_t{kEnd} : t[i].kind];
    msg += "'";
    return std::unexpected(
        error::parse_error_at_line("ishikawa", s, past ? s.size() : t[i].start, msg, false));
  };
  auto kind = [&](std::size_t i) { return i < t.size() ? t[i].kind : std::uint16_t{kEnd}; };
  IshikawaModel m;
  m.title = front_title;
  std::size_t i = 0;
  if (kind(0) == kSpaceLine) {
    while (kind(i) == kSpaceLine || kind(i) == kNl) ++i;
    if (kind(i) != kIshikawa) return fail(i, "'SPACELINE', 'NL', 'ISHIKAWA'");
  } else if (kind(0) != kIshikawa) {
    return fail(0, "'SPACELINE', 'ISHIKAWA'");
  }
  ++i;
  if (kind(i) == kNl) ++i;

  struct Level {
    std::uint64_t level;
    std::size_t node;
  };
  // Path from the effect to the latest node, with strictly rising levels. The effect stays at the
  // bottom with level 0, so each later node finds a parent.
  std::vector<Level> stack;
  auto add_node = [&](std::size_t token, std::uint64_t indent) {
    const std::size_t id = m.nodes.size();
    m.nodes.push_back(
        {std::string(util::js_trim(s.substr(t[token].start, t[token].end - t[token].start))), {}});
    if (id == 0) {
      stack.assign(1, {0, 0});
      return;
    }
    if (!m.base_indent) m.base_indent = indent;
    // Levels count from the indent of the second node, and shallower lines are clamped to 1.
    // Indents 2, 6, 4, 2 after the effect give levels 1, 5, 3, 1: the nodes at 6 and 4 both become
    // children of the first, and the last one goes to the effect.
    const std::uint64_t level = indent >= *m.base_indent ? indent - *m.base_indent + 1 : 1;
    while (stack.size() > 1 && stack.back().level >= level) stack.pop_back();
    m.nodes[stack.back().node].children.push_back(id);
    stack.push_back({level, id});
  };
  auto line_end = [&](std::size_t at) {
    const std::uint16_t k = kind(at);
    return k == kSpaceLine || k == kNl || k == kEof;
  };
  while (true) {
    const std::uint16_t k = kind(i);
    if (k == kText) {
      add_node(i, 0);
      if (!line_end(i + 1)) return fail(i + 1, "'SPACELINE', 'NL', 'EOF'");
      // Steps over the line end as well; when that was EOF, the end marker is next and the loop
      // stops.
      i += 2;
    } else if (k == kSpaceList && kind(i + 1) == kText) {
      // Indentation is counted in UTF-16 units, so a tab weighs the same as a space.
      add_node(i + 1, util::utf16_length(s.substr(t[i].start, t[i].end - t[i].start)));
      if (!line_end(i + 2)) return fail(i + 2, "'SPACELINE', 'NL', 'EOF'");
      i += 3;
    } else if (k == kSpaceList) {
      if (!line_end(i + 1)) return fail(i + 1, "'SPACELINE', 'NL', 'EOF', 'TEXT'");
      i += 2;
    } else if (k == kSpaceLine) {
      if (!line_end(i + 1)) return fail(i + 1, "'SPACELINE', 'NL', 'EOF'");
      i += 2;
    } else {
      return fail(i, "'SPACELINE', 'SPACELIST', 'TEXT'");
    }
    while (kind(i) == kNl || kind(i) == kEof) ++i;
    if (kind(i) == kEnd) break;
  }
  return m;
}

CompileResult compile_ishikawa(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&) {
  auto m = parse_ishikawa(ctx.source, ctx.front_matter_title);
  if (!m) return std::unexpected(std::move(m.error()));
  IshikawaDrawing d = layout::render_with_direction_retry(
      "LR", options, [&](bool compact) { return render_ishikawa(*m, options, compact); });
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "ishikawa";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::ishikawa
