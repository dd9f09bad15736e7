/*
 * Turns event-modeling source text into an EventModel. The rule table splits the text into tokens,
 * then one pass over the statements collects raw frames, named data blocks, notes, specifications
 * and headings. Frames are resolved after that pass, which is why a frame may refer to a data
 * block written further down. Resolution runs in a fixed order: duplicate IDs are rejected, frames
 * get their context, data and a provisional lane, flows are derived, and finally the lanes are
 * sorted and the frames' lane indices rewritten to match. The parser helper and the main loop move
 * the same token cursor.
 */
#include <algorithm>
#include <set>

#include "diagrams/chart_text.h"
#include "diagrams/eventmodeling/eventmodeling.h"
#include "error/errors.h"
#include "text/entities.h"
#include "util/lexer.h"
#include "util/token_stream.h"
#include "util/unicode.h"

namespace orvane::diagrams::eventmodeling {
namespace {

using util::TokenRule;

// A token's rule number is compared with these values, so each enumerator must equal the position
// of its rule in em_rules(). The header is pushed first and is 0, "resetframe" follows as 1, and
// kId comes after the last literal. Adding or moving a rule means making the same change here,
// because nothing checks that the two lists agree.
enum Row : std::uint16_t {
  kHeader = 0,
  kResetFrame,
  kReadModel,
  kProcessor,
  kTimeFrame,
  kCommand,
  kEntity,
  kEvent,
  kJsobj,
  kFigma,
  kGiven,
  kJson,
  kSalt,
  kHtml,
  kText,
  kData,
  kNote,
  kWhen,
  kThen,
  kRmo,
  kCmd,
  kEvt,
  kPcr,
  kUri,
  kFlowArrow,
  kGwt,
  kUi,
  kMd,
  kTf,
  kOpenRef,
  kCloseRef,
  kRf,
  kBacktick,
  kDot,
  kId,
  kFid,
  kDataInline,
  kDataBlock,
  kAccDescr,
  kAccTitle,
  kTitle,
  kWs,
  kYaml,
  kDirective,
  kLineComment,
  kBlockComment,
  kSlashComment,
};

// ASCII letters and the underscore. Digits are left to is_word, so an identifier cannot begin with
// one and never competes with a frame ID.
bool is_alpha_(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word(unsigned char c) { return is_alpha_(c) || (c >= '0' && c <= '9'); }

// Like the other matchers, returns the offset just past the match, or nothing when the text at p
// does not fit.
std::optional<std::size_t> match_id(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || !is_alpha_(static_cast<unsigned char>(s[p]))) return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size() && is_word(static_cast<unsigned char>(s[q]))) ++q;
  return q;
}

// Takes one to three digits and stops there, so "1234" matches as "123" with the "4" left over for
// the next token.
std::optional<std::size_t> match_fid(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t q = p;
  while (q < s.size() && q - p < 3 && s[q] >= '0' && s[q] <= '9') ++q;
  if (q == p) return std::nullopt;
  return q;
}

// End of the line at p: CR, LF, U+2028, U+2029 or the end.
std::size_t line_end(std::string_view s, std::size_t p) {
  while (p < s.size()) {
    const char c = s[p];
    if (c == '\r' || c == '\n') return p;
    // The two line separators are compared as whole three-byte UTF-8 sequences. Near the end of
    // the text substr returns fewer bytes and the comparison simply fails.
    if (s.substr(p, 3) == "\xE2\x80\xA8" || s.substr(p, 3) == "\xE2\x80\xA9") return p;
    ++p;
  }
  return p;
}

// A value in quotes or braces that opens and closes on one line. The last closer on the line ends
// it, not the first, so {a: {b: 1}} is taken whole, inner brace included.
std::optional<std::size_t> match_data_inline(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size()) return std::nullopt;
  const char open = s[p];
  if (open != '"' && open != '\'' && open != '{') return std::nullopt;
  const char close = open == '{' ? '}' : open;
  const std::size_t e = line_end(s, p + 1);
  const std::size_t last = s.substr(0, e).rfind(close);
  // rfind searches from the start of the source, so the hit may be the opening quote itself or a
  // closer before p. Both mean that this line does not close the value.
  if (last == std::string_view::npos || last <= p) return std::nullopt;
  return last + 1;
}

// The end of a closing line starting at p, or nothing.
std::optional<std::size_t> closing_line(std::string_view s, std::size_t p) {
  // The brace must be the first character of the line; an indented brace is ordinary content. A
  // following LF or CRLF is consumed with it, other whitespace is left in place, and any other
  // character, as in "}x", means the line does not close the block.
  if (p >= s.size() || s[p] != '}') return std::nullopt;
  const std::size_t q = p + 1;
  if (q >= s.size()) return q;
  if (s[q] == '\n') return q + 1;
  if (s[q] == '\r' && q + 1 < s.size() && s[q + 1] == '\n') return q + 2;
  if (util::is_js_whitespace(util::decode_utf8(s, q).cp)) return q;
  return std::nullopt;
}

// A value whose opening brace is followed by nothing but blanks up to the line break. An inline
// value needs its closer on that same line, so the two data rules cannot both match at one
// position.
std::optional<std::size_t> match_data_block(std::string_view s, std::size_t p, util::MatchState*) {
  if (p >= s.size() || s[p] != '{') return std::nullopt;
  std::size_t q = p + 1;
  while (q < s.size() && (s[q] == ' ' || s[q] == '\t')) ++q;
  if (q < s.size() && s[q] == '\r') ++q;
  if (q >= s.size() || s[q] != '\n') return std::nullopt;
  const std::size_t first = q + 1;
  const std::size_t first_end = s.find('\n', first);
  if (first_end != std::string_view::npos) {
    // Goes line by line and stops at the first one that closes the block, so nested braces are
    // harmless as long as they are indented. The line directly after the opening one is skipped
    // here and is tried below when no later line closes the block.
    for (std::size_t line = first_end + 1; line <= s.size();) {
      if (auto e = closing_line(s, line)) return e;
      const std::size_t nl = s.find('\n', line);
      if (nl == std::string_view::npos) break;
      line = nl + 1;
    }
  }
  return closing_line(s, first);
}

// Decodes whole characters, because the JavaScript notion of whitespace goes beyond ASCII and a
// byte test would cut such characters apart.
std::optional<std::size_t> match_ws(std::string_view s, std::size_t p, util::MatchState*) {
  std::size_t q = p;
  while (q < s.size()) {
    const util::Decoded d = util::decode_utf8(s, q);
    if (!util::is_js_whitespace(d.cp)) break;
    q += d.len;
  }
  if (q == p) return std::nullopt;
  return q;
}

// Gives no match without a closing mark, so an unterminated comment does not swallow the rest of
// the source.
std::optional<std::size_t> match_block_comment(std::string_view s, std::size_t p, util::MatchState*) {
  if (s.substr(p, 2) != "/*") return std::nullopt;
  const std::size_t e = s.find("*/", p + 2);
  if (e == std::string_view::npos) return std::nullopt;
  return e + 2;
}

// Stops before the line break and leaves it to the whitespace rule. A comment on the last line
// runs to the end of the text.
std::optional<std::size_t> match_slash_comment(std::string_view s, std::size_t p, util::MatchState*) {
  if (s.substr(p, 2) != "//") return std::nullopt;
  const std::size_t e = s.find_first_of("\r\n", p + 2);
  return e == std::string_view::npos ? s.size() : e;
}

// Builds the table once, on the first call, and hands out the same vector afterwards. The token
// stream keeps a pointer to it, which the static lifetime makes valid. The order of the pushes is
// the numbering used by Row.
const std::vector<TokenRule>& em_rules() {
  static const std::vector<TokenRule> rules = [] {
    std::vector<TokenRule> r;
    TokenRule header;
    header.kind = TokenRule::Kind::keyword;
    header.text = header.name = "eventmodeling";
    r.push_back(header);
    for (std::string_view w :
         {"resetframe", "readmodel", "processor", "timeframe", "command", "entity", "event", "jsobj", "figma",
          "given",      "json",      "salt",      "html",      "text",    "data",   "note",  "when",  "then",
          "rmo",        "cmd",       "evt",       "pcr",       "uri",     "->>",    "gwt",   "ui",    "md",
          "tf",         "[[",        "]]",        "rf",        "`",       "."}) {
      TokenRule t;
      t.kind = TokenRule::Kind::literal;
      t.text = t.name = w;
      // Keywords that are words name the identifier rule as a longer alternative, so that a name
      // such as "dataStore" is not split after "data". Marks like "->>" or "[[" cannot begin an
      // identifier and need none.
      if (is_alpha_(static_cast<unsigned char>(w[0]))) t.longer_alternatives = {kId};
      r.push_back(t);
    }
    // The argument first lists the bytes a match can begin with and has to agree with the
    // matcher's own opening test, as the two quotes and the brace do for inline data. Rules passed
    // with skip set, whitespace and comments, have no place in the grammar below.
    auto matcher = [](std::string_view name, util::Matcher m, std::optional<std::string_view> first,
                      bool skip) {
      TokenRule t;
      t.kind = TokenRule::Kind::matcher;
      t.name = name;
      t.matcher = m;
      t.first_bytes = first;
      t.skip = skip;
      return t;
    };
    // An identifier gives way to the title rows so that these statements
    // can stand at the start of a line.
    TokenRule id = matcher("EM_ID", match_id, std::nullopt, false);
    id.longer_alternatives = {kAccDescr, kAccTitle, kTitle};
    r.push_back(id);
    r.push_back(matcher("EM_FID", match_fid, "0123456789", false));
    r.push_back(matcher("EM_DATA_INLINE", match_data_inline, "\"'{", false));
    r.push_back(matcher("EM_DATA_BLOCK", match_data_block, "{", false));
    r.push_back(util::acc_descr_rule());
    r.push_back(util::acc_title_rule());
    r.push_back(util::title_rule());
    r.push_back(matcher("EM_WS", match_ws, std::nullopt, true));
    r.push_back(util::yaml_rule());
    r.push_back(util::directive_rule());
    r.push_back(util::comment_rule());
    r.push_back(matcher("EM_ML_COMMENT", match_block_comment, "/", true));
    r.push_back(matcher("EM_SL_COMMENT", match_slash_comment, "/", true));
    return r;
  }();
  return rules;
}

constexpr std::string_view kStatementPhrase = "a frame, an entity, a data block, a note, or a specification";

// A frame as written, before its context, lane and data are worked out. The fields kind, reset and
// keyword_pos have no initial value, so the statement parser must set them before the frame is
// stored. keyword_pos is a byte offset that later yields the line number of a duplicate ID.
struct RawFrame {
  std::string full_name, fid;
  EntityKind kind;
  bool reset;
  std::vector<std::string> flows_from;
  std::optional<std::string> data_ref;
  std::optional<std::string> inline_data, data_type;
  std::size_t keyword_pos;
};

// Maps the long and the short keyword to the same kind. An empty result also serves as lookahead:
// the reference lists of a specification go on for as long as this returns a value.
std::optional<EntityKind> entity_kind(std::uint16_t row) {
  switch (row) {
    case kCommand:
    case kCmd:
      return EntityKind::Command;
    case kEvent:
    case kEvt:
      return EntityKind::Event;
    case kProcessor:
    case kPcr:
      return EntityKind::Processor;
    case kReadModel:
    case kRmo:
      return EntityKind::ReadModel;
    case kUi:
      return EntityKind::Ui;
    default:
      return std::nullopt;
  }
}

bool is_data_type_row(std::uint16_t r) {
  return r == kJsobj || r == kFigma || r == kJson || r == kSalt || r == kHtml || r == kText || r == kUri ||
         r == kMd;
}

// Small grammar steps over a token stream that it borrows and does not own. The main loop also
// advances the cursor directly, so no position may be cached here.
class Parser {
 public:
  explicit Parser(util::TokenStream& st) : st_(st) {}

  // Reads without a bounds check. This relies on the stream ending in a kEndRule token and on
  // nobody stepping past it.
  std::uint16_t row() const { return st_.tokens[st_.cursor].rule; }
  std::string_view text() const { return st_.text(st_.tokens[st_.cursor]); }
  std::unexpected<CompileError> fail(std::string_view phrase) const {
    return std::unexpected(util::expected_but_found_error(st_, phrase));
  }

  // Joins identifiers with dots, as in Cart.AddItem. A dot commits to another identifier, so a
  // trailing dot is an error.
  std::expected<std::string, CompileError> dotted_name() {
    auto first = util::expect_token(st_, kId);
    if (!first) return std::unexpected(first.error());
    std::string name(*first);
    while (row() == kDot) {
      ++st_.cursor;
      auto next = util::expect_token(st_, kId);
      if (!next) return std::unexpected(next.error());
      name += '.';
      name += *next;
    }
    return name;
  }

  std::expected<EntityKind, CompileError> entity_type() {
    const auto k = entity_kind(row());
    if (!k) return fail("an entity type");
    ++st_.cursor;
    return *k;
  }

  // Backtick, type keyword, backtick.
  std::expected<std::string, CompileError> data_type() {
    // Steps over the opening backtick without looking at it, so callers must have checked that the
    // cursor stands on one. The result is the bare type word, without backticks.
    ++st_.cursor;
    if (!is_data_type_row(row())) return fail("a data type");
    std::string t(text());
    ++st_.cursor;
    if (auto c = util::expect_token(st_, kBacktick); !c) return std::unexpected(c.error());
    return t;
  }

  util::TokenStream& st_;
};

}  // namespace

// Cuts off the delimiters, drops blank lines at both ends and removes the indentation that the
// remaining lines share. For a block holding "    a" and "      b" the shared indent is 4, which
// gives "a" and "  b". The relative indentation survives.
std::string dedent_data_text(std::string_view text) {
  std::string inner;
  const std::size_t open = text.find('{');
  if (open != std::string_view::npos) {
    const std::size_t close = text.rfind('}');
    if (close != std::string_view::npos && close > open)
      inner = std::string(text.substr(open + 1, close - open - 1));
  } else if (text.size() > 1) {
    // Without braces the value is quoted: drop the first and last characters.
    const std::size_t first = util::decode_utf8(text, 0).len;
    const util::Decoded last = util::decode_utf8_before(text, text.size());
    // For a value made of one multi-byte character, first and last are the same character. Their
    // lengths then add up to more than the text, and this test keeps the subtraction below from
    // wrapping around.
    if (first + last.len <= text.size())
      inner = std::string(text.substr(first, text.size() - first - last.len));
  }
  // Turns CRLF into LF. It has to come before the split, since the lines are views into inner and
  // would dangle if inner changed afterwards.
  std::erase(inner, '\r');
  std::vector<std::string_view> lines;
  for (std::size_t p = 0;;) {
    const std::size_t nl = inner.find('\n', p);
    lines.push_back(std::string_view(inner).substr(p, nl == std::string::npos ? std::string::npos : nl - p));
    if (nl == std::string::npos) break;
    p = nl + 1;
  }
  // Returns the leading whitespace twice: as a count of characters, used to compare indents, and
  // as a byte offset, used to detect blank lines. A tab counts as one character.
  auto leading_ws = [](std::string_view l) {
    std::size_t chars = 0, p = 0;
    while (p < l.size()) {
      const util::Decoded d = util::decode_utf8(l, p);
      if (!util::is_js_whitespace(d.cp)) break;
      p += d.len;
      ++chars;
    }
    return std::pair{chars, p};
  };
  auto blank = [&](std::string_view l) { return leading_ws(l).second == l.size(); };
  std::size_t b = 0, e = lines.size();
  while (b < e && blank(lines[b])) ++b;
  while (e > b && blank(lines[e - 1])) --e;
  // Stays at this value only when no line is left, and then the output loop does not run either.
  // Otherwise the first remaining line is not blank and sets a real indent.
  std::size_t indent = SIZE_MAX;
  for (std::size_t i = b; i < e; ++i)
    if (!blank(lines[i])) indent = std::min(indent, leading_ws(lines[i]).first);
  std::string out;
  for (std::size_t i = b; i < e; ++i) {
    if (i > b) out += '\n';
    std::string_view l = lines[i];
    // A blank line in the middle may be shorter than the shared indent. The smaller of the two
    // counts keeps the loop from decoding past its end.
    std::size_t drop = std::min(indent, leading_ws(l).first);
    std::size_t p = 0;
    while (drop-- > 0) p += util::decode_utf8(l, p).len;
    out += l.substr(p);
  }
  return out;
}

std::expected<EventModel, CompileError> parse_eventmodeling(std::string_view source,
                                                            const std::optional<std::string>& front_title) {
  // The tokens hold offsets into source, so source has to stay alive and unchanged until parsing
  // ends.
  auto toks = util::tokenize_with_rules(source, em_rules(), "eventmodeling");
  if (!toks) return std::unexpected(toks.error());
  util::TokenStream st{std::move(*toks), source, "eventmodeling", &em_rules()};
  Parser ps(st);
  if (auto h = util::expect_token(st, kHeader); !h) return std::unexpected(h.error());

  EventModel m;
  std::vector<RawFrame> raw;
  std::vector<std::pair<std::string, std::string>> data_blocks;
  chart::HeadingTexts heads;
  while (ps.row() != util::kEndRule) {
    const std::uint16_t r = ps.row();
    const std::size_t pos = st.tokens[st.cursor].start;
    // One frame, in fixed order: keyword, ID, entity type, name, any number of "->>" sources, an
    // optional [[reference]], then optional inline data. A full example is: tf 03 cmd Cart.AddItem
    // ->> 01 [[payload]] "text".
    if (r == kTimeFrame || r == kTf || r == kResetFrame || r == kRf) {
      ++st.cursor;
      RawFrame f;
      f.reset = r == kResetFrame || r == kRf;
      f.keyword_pos = pos;
      auto fid = util::expect_token(st, kFid);
      if (!fid) return std::unexpected(fid.error());
      f.fid = *fid;
      auto k = ps.entity_type();
      if (!k) return std::unexpected(k.error());
      f.kind = *k;
      auto name = ps.dotted_name();
      if (!name) return std::unexpected(name.error());
      f.full_name = std::move(*name);
      while (ps.row() == kFlowArrow) {
        ++st.cursor;
        auto from = util::expect_token(st, kFid);
        if (!from) return std::unexpected(from.error());
        f.flows_from.emplace_back(*from);
      }
      if (ps.row() == kOpenRef) {
        ++st.cursor;
        auto ref = util::expect_token(st, kId);
        if (!ref) return std::unexpected(ref.error());
        f.data_ref = std::string(*ref);
        if (auto c = util::expect_token(st, kCloseRef); !c) return std::unexpected(c.error());
      }
      // A data type cannot stand alone: once a backtick has been read, an inline value is
      // required.
      if (ps.row() == kBacktick || ps.row() == kDataInline) {
        if (ps.row() == kBacktick) {
          auto t = ps.data_type();
          if (!t) return std::unexpected(t.error());
          f.data_type = std::move(*t);
        }
        auto v = util::expect_token(st, kDataInline);
        if (!v) return std::unexpected(v.error());
        f.inline_data = dedent_data_text(*v);
      }
      raw.push_back(std::move(f));
    } else if (r == kEntity) {
      ++st.cursor;
      auto name = ps.dotted_name();
      if (!name) return std::unexpected(name.error());
      m.entity_names.push_back(std::move(*name));
    } else if (r == kData) {
      ++st.cursor;
      auto name = util::expect_token(st, kId);
      if (!name) return std::unexpected(name.error());
      // The type of a named block is checked for syntax but not kept. Frames get their data_type
      // from their own inline annotation.
      if (ps.row() == kBacktick) {
        if (auto t = ps.data_type(); !t) return std::unexpected(t.error());
      }
      auto block = util::expect_token(st, kDataBlock);
      if (!block) return std::unexpected(block.error());
      data_blocks.emplace_back(std::string(*name), dedent_data_text(*block));
    } else if (r == kNote) {
      ++st.cursor;
      EmNote n;
      auto fid = util::expect_token(st, kFid);
      if (!fid) return std::unexpected(fid.error());
      n.frame_id = *fid;
      if (ps.row() == kBacktick) {
        auto t = ps.data_type();
        if (!t) return std::unexpected(t.error());
        n.data_type = std::move(*t);
      }
      auto block = util::expect_token(st, kDataBlock);
      if (!block) return std::unexpected(block.error());
      n.text = dedent_data_text(*block);
      m.notes.push_back(std::move(n));
    } else if (r == kGwt) {
      ++st.cursor;
      EmSpec s;
      auto fid = util::expect_token(st, kFid);
      if (!fid) return std::unexpected(fid.error());
      s.frame_id = *fid;
      // Reads one or more pairs of entity type and name. The kind is validated and then dropped,
      // so just the name reaches the model. Given and then are mandatory, while when may be left
      // out and then stays empty.
      auto refs = [&](std::vector<std::string>& into) -> std::optional<CompileError> {
        do {
          if (auto k = ps.entity_type(); !k) return k.error();
          auto id = util::expect_token(st, kId);
          if (!id) return id.error();
          into.emplace_back(*id);
        } while (entity_kind(ps.row()));
        return std::nullopt;
      };
      if (auto g = util::expect_token(st, kGiven); !g) return std::unexpected(g.error());
      if (auto e = refs(s.given)) return std::unexpected(*e);
      if (ps.row() == kWhen) {
        ++st.cursor;
        if (auto e = refs(s.when)) return std::unexpected(*e);
      }
      if (auto t = util::expect_token(st, kThen); !t) return std::unexpected(t.error());
      if (auto e = refs(s.then)) return std::unexpected(*e);
      m.specs.push_back(std::move(s));
    } else if (heads.take(r, ps.text(), {kTitle, kAccTitle, kAccDescr})) {
      ++st.cursor;
    } else {
      return ps.fail(kStatementPhrase);
    }
  }

  // IDs are compared as text, so "1" and "01" are different frames. The set holds views into raw,
  // which must not be changed while the set is in use. The error names the line of the second
  // occurrence.
  std::set<std::string_view> seen;
  for (const RawFrame& f : raw) {
    if (!seen.insert(f.fid).second) {
      const std::uint32_t line = error::line_column_at(source, f.keyword_pos).line;
      CompileError e = CompileError::make(
          1, "Duplicate event modeling frame ID \"" + f.fid + "\" on line " + std::to_string(line));
      e.kind = "eventmodeling";
      e.line = line;
      return std::unexpected(std::move(e));
    }
  }

  // Indexed by the numeric value of LaneGroup, so its size must follow the number of groups.
  std::array<std::uint32_t, 3> next_context_key{0, 0, 0};
  for (const RawFrame& f : raw) {
    EmFrame fr;
    fr.full_name = f.full_name;
    fr.frame_id = f.fid;
    fr.kind = f.kind;
    fr.reset = f.reset;
    fr.data_type = f.data_type;
    // Exactly one dot separates a context from a label: Cart.AddItem gives context Cart and label
    // AddItem. With no dot, or with two or more as in a.b.c, there is no context and the whole
    // name is the label.
    const std::size_t dot = f.full_name.find('.');
    if (dot != std::string::npos && f.full_name.find('.', dot + 1) == std::string::npos) {
      fr.context = f.full_name.substr(0, dot);
      fr.label = f.full_name.substr(dot + 1);
    } else {
      fr.label = f.full_name;
    }
    fr.data = f.inline_data;
    // A reference that is found replaces inline data. Among blocks with the same name the first
    // wins, and a name that matches none leaves the inline value, if there is one.
    if (f.data_ref) {
      for (const auto& [name, text] : data_blocks)
        if (name == *f.data_ref) {
          fr.data = text;
          break;
        }
    }
    const LaneGroup g = (f.kind == EntityKind::Command || f.kind == EntityKind::ReadModel)
                            ? LaneGroup::CommandReadModel
                        : f.kind == EntityKind::Event ? LaneGroup::Events
                                                      : LaneGroup::UiAutomation;
    // One lane exists per pair of group and context, created when the first frame needs it. Frames
    // without a context share the plain lane of their group, since two empty optionals compare
    // equal.
    std::size_t lane = m.lanes.size();
    for (std::size_t i = 0; i < m.lanes.size(); ++i)
      if (m.lanes[i].group == g && m.lanes[i].context == fr.context) {
        lane = i;
        break;
      }
    if (lane == m.lanes.size()) {
      EmLane l;
      l.group = g;
      l.context = fr.context;
      // Order keys put UI lanes on top, commands and read models in the middle and events at the
      // bottom. Within a group the plain lane has the base key and contexts follow in order of
      // appearance: the second command context gets 102. The bases are 100 apart, which leaves 99
      // keys for contexts.
      const std::uint32_t base = g == LaneGroup::UiAutomation       ? 0
                                 : g == LaneGroup::CommandReadModel ? 100
                                                                    : 200;
      const std::size_t gi = static_cast<std::size_t>(g);
      if (fr.context) {
        l.order_key = base + ++next_context_key[gi];
        l.label = std::string(g == LaneGroup::UiAutomation       ? "UI/A: "
                              : g == LaneGroup::CommandReadModel ? "C/RM: "
                                                                 : "Stream: ") +
                  *fr.context;
      } else {
        l.order_key = base;
        l.label = g == LaneGroup::UiAutomation       ? "UI/Automation"
                  : g == LaneGroup::CommandReadModel ? "Command/Read Model"
                                                     : "Events";
      }
      m.lanes.push_back(std::move(l));
    }
    // A provisional index, in order of creation. It is renumbered once the lanes have been sorted.
    fr.lane = lane;
    m.frames.push_back(std::move(fr));
  }

  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Explicit sources win over the automatic flow, even on a reset frame. Scanning the frames up
    // to i yields flows in frame order and one flow for a source named twice. An ID that belongs
    // to a later frame, or to none, adds nothing.
    if (!raw[i].flows_from.empty()) {
      for (std::size_t k = 0; k <= i; ++k)
        if (std::find(raw[i].flows_from.begin(), raw[i].flows_from.end(), raw[k].fid) !=
            raw[i].flows_from.end())
          m.flows.push_back({k, i});
    } else if (i > 0 && !raw[i].reset) {
      // Without explicit sources a frame is linked from the nearest earlier frame in another lane.
      // With frames in the lanes UI, command, command, the third skips the second and is linked
      // from the first. If all earlier frames share its lane, there is no flow.
      for (std::size_t j = i; j-- > 0;)
        if (m.frames[j].lane != m.frames[i].lane) {
          m.flows.push_back({j, i});
          break;
        }
    }
  }

  // order lists old indices in their new sequence, and new_index is its inverse. For lanes created
  // with keys 200, 0 and 100, order is 1, 2, 0 and new_index is 2, 0, 1, so a frame in old lane 0
  // moves to lane 2. Lanes and frame indices must change together, as the renderers index lanes
  // without a check.
  std::vector<std::size_t> order(m.lanes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return m.lanes[a].order_key < m.lanes[b].order_key; });
  std::vector<std::size_t> new_index(order.size());
  std::vector<EmLane> sorted;
  for (std::size_t i = 0; i < order.size(); ++i) {
    new_index[order[i]] = i;
    sorted.push_back(std::move(m.lanes[order[i]]));
  }
  m.lanes = std::move(sorted);
  for (EmFrame& f : m.frames) f.lane = new_index[f.lane];

  if (heads.acc_descr) m.acc_descr = chart::finish_acc_descr(*heads.acc_descr);
  if (heads.acc_title) m.acc_title = std::string(util::js_trim_start(*heads.acc_title));
  m.title = chart::choose_title(heads.title, front_title);
  return m;
}

}  // namespace orvane::diagrams::eventmodeling
