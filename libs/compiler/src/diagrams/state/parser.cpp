// The state parser (tokens to a statement tree kept in an arena, with an
// explicit stack of open composite bodies) and the model builder (pseudo
// states, regions, registry, nodes and edges), all walks iterative.
#include <algorithm>

#include "diagrams/state/state.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::state {

// ---- text routines ----

std::string strip_description_colon(std::string_view text) {
  // Removes at most one colon, and only when it is the very first character; trimming happens
  // afterwards. ": waits" becomes "waits", while ":: waits" becomes ": waits".
  if (!text.empty() && text[0] == ':') text.remove_prefix(1);
  return std::string(util::js_trim(text));
}

// Copies the text one code point at a time and, after each newline, jumps over the whitespace that
// starts the next line. "a\n   b" becomes "a\nb". Whitespace before the first newline is kept, so
// callers trim first.
std::string collapse_line_indents(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto d = util::decode_utf8(text, i);
    // The original bytes are copied by decoded length, not re-encoded, so multi-byte characters
    // pass through unchanged.
    out.append(text.substr(i, d.len));
    i += d.len;
    if (d.cp == '\n') i = util::skip_js_whitespace(text, i);
  }
  return out;
}

// Replaces one occurrence at most; text without the pattern comes back as it was. registry()
// relies on the single replacement when it rewrites style declarations.
std::string replace_first(std::string_view text, std::string_view pattern, std::string_view replacement) {
  std::string out(text);
  const std::size_t at = out.find(pattern);
  if (at != std::string::npos) out.replace(at, pattern.size(), replacement);
  return out;
}

// Strips one quote from each end independently, so an unbalanced quote is also removed. The second
// empty check matters for a lone quote, which the first step has already consumed. The result is a
// view into the caller's text and lives no longer than that text.
std::string_view trim_double_quotes(std::string_view text) {
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// Turns the shared "[*]" marker into an id that is unique to its enclosing body. With parent
// "root" it becomes "root_start" as a source and "root_end" as a target; inside a composite A it
// becomes "A_start" or "A_end". Other ids are just trimmed, so running this twice on the same
// state changes nothing more.
void translate_state_id(ParsedState& state, std::string_view parent, bool first) {
  if (state.id == "[*]") {
    state.id = std::string(parent) + (first ? "_start" : "_end");
    // The start mark survives the id change, and extract() later picks the stateStart or stateEnd
    // shape from it.
    state.start = first ? kStartStart : kStartEnd;
  } else {
    state.id = std::string(util::js_trim(state.id));
  }
}

// ---- errors ----

std::string state_expected_tokens_error(std::string_view first) {
  // The caller supplies the first expected token because it depends on nesting; the rest of the
  // list is fixed text that forms part of the error message.
  return std::string(first) +
         ", 'NL', 'ID', 'HIDE_EMPTY', 'scale', 'COMPOSIT_STATE', 'STATE_DESCR', 'FORK', 'JOIN', 'CHOICE', "
         "'CONCURRENT', 'note', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'CLICK', 'classDef', "
         "'style', 'class', 'direction_tb', 'direction_bt', 'direction_rl', 'direction_lr', 'EDGE_STATE'";
}

CompileError state_parse_error(std::string_view source, const std::vector<StateToken>& tokens,
                               std::size_t pos, const std::optional<std::string>& lexer_error,
                               std::string_view expected) {
  // These defaults describe the end of input: a position past the last token is reported as an end
  // token located at the end of the source.
  std::uint8_t kind = kEnd;
  std::size_t offset = source.size();
  if (pos < tokens.size()) {
    kind = tokens[pos].kind;
    offset = tokens[pos].start;
    // A failure token means the lexer stopped here, so its own message replaces the "Expecting
    // ..." text. Since this is checked only when the parser reaches the token, a syntax error
    // earlier in the source is reported first.
    if (kind == kLexFailure) {
      if (lexer_error) {
        const error::LineColumn lc = error::line_column_at(source, offset);
        CompileError e = CompileError::make(kErrorParse, *lexer_error);
        e.excerpt = lc.excerpt;
        e.line = lc.line;
        e.column = lc.column;
        e.kind = "state";
        return e;
      }
      return error::parse_error_at_line("state", source, offset, "", true);
    }
  }
  std::string message = "Expecting ";
  message += expected;
  message += ", got '";
  message += state_token_name(kind);
  message += "'";
  return error::parse_error_at_line("state", source, offset, message, false);
}

// ---- parser ----

namespace {

using Fail = std::unexpected<CompileError>;

// Recursive-descent style parser over a finished token list. Source, tokens and lexer error are
// held by view or reference, so they must outlive the parser. On success the result is split in
// two: the statements sit in model.arena, and the root list of arena indices is left in
// scopes.front().
struct Parser {
  Parser(std::string_view s, const std::vector<StateToken>& t, const std::optional<std::string>& e,
         StateModel& m)
      : source(s), tokens(t), lexer_error(e), model(m) {}
  std::string_view source;
  const std::vector<StateToken>& tokens;
  const std::optional<std::string>& lexer_error;
  StateModel& model;
  std::size_t pos = 0;
  // The first entry is the root list and is not popped; each further entry is the body of a
  // composite that is still open. A size of two or more therefore means that a closing brace is
  // owed.
  std::vector<StatementList> scopes{StatementList{}};

  // Reading past the last token gives kEnd, so callers can look ahead without a bounds check.
  std::uint8_t kind(std::size_t ahead = 0) const {
    const std::size_t i = pos + ahead;
    return i < tokens.size() ? tokens[i].kind : std::uint8_t{kEnd};
  }
  std::string_view text() const { return pos < tokens.size() ? tokens[pos].text : std::string_view(); }
  CompileError error(std::string_view expected) const {
    return state_parse_error(source, tokens, pos, lexer_error, expected);
  }
  // Checks the kind before moving, so on failure pos still points at the offending token and the
  // error names that token and its location.
  std::expected<std::string_view, CompileError> expect(std::uint8_t k) {
    if (kind() != k) return Fail(error("'" + std::string(state_token_name(k)) + "'"));
    const std::string_view t = text();
    ++pos;
    return t;
  }
  // Reads an id or "[*]", optionally followed by a style separator and one class name. A second
  // separator is not consumed here and is left for the caller to reject.
  std::expected<ParsedState, CompileError> parse_ref() {
    if (kind() != kId && kind() != kEdgeState) return Fail(error("'ID', 'EDGE_STATE'"));
    ParsedState s;
    s.id = std::string(util::js_trim(text()));
    // An empty One description counts as "no description given" in extract(), so a bare mention of
    // a state does not disturb a description from another mention.
    s.description = StateDescription::one("");
    ++pos;
    if (kind() == kStyleSeparator) {
      ++pos;
      auto c = expect(kId);
      if (!c) return Fail(c.error());
      s.classes = std::vector<std::string>{std::string(util::js_trim(*c))};
    }
    return s;
  }
  void push(StateStatement st) {
    // A text statement that reads exactly "nl" carries nothing for the builder and is dropped
    // before it takes an arena slot.
    if (st.kind == StateStatement::Kind::Text && st.first == "nl") return;
    model.arena.push_back(std::move(st));
    // Lists hold arena indices, not pointers, because the arena is a vector that can reallocate
    // while it grows.
    scopes.back().push_back(static_cast<std::uint32_t>(model.arena.size() - 1));
  }
  void push_text(std::string_view t) {
    StateStatement st;
    st.kind = StateStatement::Kind::Text;
    st.first = std::string(t);
    push(std::move(st));
  }
  void push_state(ParsedState s) {
    StateStatement st;
    st.kind = StateStatement::Kind::State;
    st.state = std::move(s);
    push(std::move(st));
  }
  // Consumes the STRUCT_START and opens the composite's body.
  void open_composite(std::string_view id, std::string_view description) {
    // The caller must already have checked that the current token is STRUCT_START; it is skipped
    // without another test.
    ++pos;
    ParsedState s;
    s.id = std::string(id);
    s.description = StateDescription::one(std::string(description));
    // An empty body marks the state as composite from the start; the real list replaces it when
    // the matching STRUCT_STOP arrives.
    s.doc = StatementList{};
    StateStatement st;
    st.kind = StateStatement::Kind::State;
    st.state = std::move(s);
    model.arena.push_back(std::move(st));
    // The composite is listed in the enclosing scope before the new scope is opened. Swapping
    // these two lines would put the composite inside its own body.
    scopes.back().push_back(static_cast<std::uint32_t>(model.arena.size() - 1));
    scopes.emplace_back();
  }
  std::string expected_start() const {
    return state_expected_tokens_error(scopes.size() >= 2 ? "'STRUCT_STOP'" : "'$end'");
  }

  // Skips leading newlines, requires the diagram header, then handles one statement per loop turn,
  // with the token kind choosing the grammar rule. It stops at the first error; statements already
  // pushed stay in the arena in that case.
  std::expected<void, CompileError> run() {
    while (kind() == kNl) ++pos;
    if (kind() != kSd) return Fail(error("'NL', 'SD'"));
    ++pos;
    while (pos < tokens.size()) {
      const std::uint8_t k = kind();
      switch (k) {
        case kNl:
          ++pos;
          break;
        case kEnd:
          // A plain break would leave only the switch, so the position is moved past the last
          // token to end the loop as well.
          pos = tokens.size();
          break;
        case kId:
        case kEdgeState: {
          auto r = parse_ref();
          if (!r) return Fail(r.error());
          // The first reference is parsed before it is known whether this is a state or a
          // transition; the arrow decides. "A --> B : go" gives a relation labelled "go", while "A
          // : waiting" gives state A with the description "waiting".
          if (kind() == kArrow) {
            ++pos;
            auto t = parse_ref();
            if (!t) return Fail(t.error());
            StateStatement st;
            st.kind = StateStatement::Kind::Relation;
            st.state = std::move(*r);
            st.target = std::move(*t);
            if (kind() == kDescr) {
              st.label = strip_description_colon(text());
              ++pos;
            }
            push(std::move(st));
          } else {
            if (kind() == kDescr) {
              r->description = StateDescription::one(strip_description_colon(text()));
              ++pos;
            }
            push_state(std::move(*r));
          }
          break;
        }
        // Handles a quoted description followed by "as" and an id. With an opening brace next, the
        // description goes to the new composite; otherwise the id token may itself carry more text
        // after a colon.
        case kStateDescr: {
          const std::string_view d = text();
          ++pos;
          if (auto a = expect(kAs); !a) return Fail(a.error());
          auto id = expect(kId);
          if (!id) return Fail(id.error());
          if (kind() == kStructStart) {
            open_composite(*id, d);
            break;
          }
          ParsedState s;
          // An id token "s1:more:rest" splits at the first colon. The id is "s1" and the
          // descriptions are the quoted text and "more"; the part from the second colon on is
          // dropped.
          const std::size_t colon = id->find(':');
          if (colon != std::string_view::npos) {
            s.id = std::string(id->substr(0, colon));
            const std::string_view rest = id->substr(colon + 1);
            s.description.kind = StateDescription::Kind::Many;
            s.description.texts = {std::string(util::js_trim(d)),
                                   std::string(rest.substr(0, rest.find(':')))};
          } else {
            s.id = std::string(*id);
            s.description = StateDescription::one(std::string(util::js_trim(d)));
          }
          push_state(std::move(s));
          break;
        }
        case kCompositState: {
          // Without a following brace the name is kept as a Text statement. The builder passes
          // skip that kind, so such a line adds neither a registry entry nor a node.
          const std::string_view t = text();
          ++pos;
          if (kind() == kStructStart)
            open_composite(t, "");
          else
            push_text(t);
          break;
        }
        case kStructStop: {
          // At root level there is no open body to close, so a stray closing brace is an error.
          // This check also keeps the root list from being popped.
          if (scopes.size() < 2) return Fail(error(expected_start()));
          ++pos;
          StatementList body = std::move(scopes.back());
          scopes.pop_back();
          if (!scopes.back().empty()) {
            // The composite is still the last entry of the enclosing list, because everything
            // parsed since it was opened went into the inner scope.
            StateStatement& last = model.arena[scopes.back().back()];
            if (last.kind == StateStatement::Kind::State) last.state.doc = std::move(body);
          }
          break;
        }
        case kChoice:
        case kFork:
        case kJoin: {
          ParsedState s;
          s.id = std::string(text());
          // The type string doubles as a shape name: extract() copies any type other than empty or
          // "default" straight into the node's shape.
          s.type = k == kChoice ? "choice" : k == kFork ? "fork" : "join";
          ++pos;
          push_state(std::move(s));
          break;
        }
        // A concurrency separator is stored as a divider state without a body. That missing body
        // is what split_regions() looks for when it turns the flat list into regions.
        case kConcurrent: {
          ++pos;
          ParsedState s;
          // The counter lives in the model because split_regions() continues it for the regions it
          // adds, which keeps divider ids distinct.
          s.id = "divider-id-" + std::to_string(++model.divider_count);
          s.type = "divider";
          push_state(std::move(s));
          break;
        }
        case kDirectionTb:
        case kDirectionBt:
        case kDirectionRl:
        case kDirectionLr: {
          StateStatement st;
          st.kind = StateStatement::Kind::Direction;
          // The direction travels in the statement's first text field and body_direction() reads
          // it back from there.
          st.first = k == kDirectionTb ? "TB" : k == kDirectionBt ? "BT" : k == kDirectionRl ? "RL" : "LR";
          ++pos;
          push(std::move(st));
          break;
        }
        case kNote: {
          const std::string_view note_text = text();
          // When "note" is the last token, stepping past it first makes the error report the end
          // of input instead of the note keyword.
          if (pos + 1 >= tokens.size()) {
            ++pos;
            return Fail(error("'NOTE_TEXT', 'left_of', 'right_of'"));
          }
          const std::uint8_t next = kind(1);
          if (next == kLeftOf || next == kRightOf) {
            // Moves onto the position token. Its trimmed text is stored with the note, and
            // extract() compares it with "left of" to choose the direction of the note edge.
            pos += 1;
            const std::string position(util::js_trim(text()));
            ++pos;
            auto id = expect(kId);
            if (!id) return Fail(id.error());
            auto nt = expect(kNoteText);
            if (!nt) return Fail(nt.error());
            ParsedState s;
            s.id = std::string(util::js_trim(*id));
            s.note = StateNote{std::string(util::js_trim(*nt)), position};
            // An empty type says that this mention has no opinion on the kind of state, so
            // extract() falls back to the start mark or a plain rect.
            s.type.clear();
            push_state(std::move(s));
          } else if (next == kNoteText) {
            // Skips the keyword and the quoted text together, then checks the rest of the syntax.
            // This form ends as a Text statement, so it produces no node or edge.
            pos += 2;
            if (auto a = expect(kAs); !a) return Fail(a.error());
            if (auto i = expect(kId); !i) return Fail(i.error());
            push_text(note_text);
          } else {
            ++pos;
            return Fail(error("'NOTE_TEXT', 'left_of', 'right_of'"));
          }
          break;
        }
        case kAccTitle: {
          ++pos;
          auto v = expect(kAccTitleValue);
          if (!v) return Fail(v.error());
          const std::string t(util::js_trim(*v));
          model.acc_title = t;
          push_text(t);
          break;
        }
        case kAccDescr: {
          ++pos;
          auto v = expect(kAccDescrValue);
          if (!v) return Fail(v.error());
          const std::string t(util::js_trim(*v));
          // Only the model's description has its line indents collapsed; the Text statement keeps
          // the trimmed original.
          model.acc_descr = collapse_line_indents(t);
          push_text(t);
          break;
        }
        case kAccDescrMultilineValue: {
          const std::string t(util::js_trim(text()));
          ++pos;
          model.acc_descr = collapse_line_indents(t);
          push_text(t);
          break;
        }
        case kHideEmpty:
          push_text(text());
          ++pos;
          break;
        case kScale: {
          const std::string_view t = text();
          ++pos;
          if (auto w = expect(kWidth); !w) return Fail(w.error());
          push_text(t);
          break;
        }
        // The three styling statements share one form, a target token followed by a value token,
        // so they differ only in the two expected kinds and the resulting statement kind.
        case kClass:
        case kClassDef:
        case kStyle: {
          ++pos;
          const std::uint8_t a = k == kClass ? kClassEntityIds : k == kClassDef ? kClassDefId : kStyleIds;
          const std::uint8_t b = k == kClass      ? kStyleClass
                                 : k == kClassDef ? kClassDefStyleOpts
                                                  : kStyleDefStyleOpts;
          auto first = expect(a);
          if (!first) return Fail(first.error());
          auto second = expect(b);
          if (!second) return Fail(second.error());
          StateStatement st;
          st.kind = k == kClass      ? StateStatement::Kind::ApplyClass
                    : k == kClassDef ? StateStatement::Kind::ClassDef
                                     : StateStatement::Kind::StyleDef;
          st.first = std::string(util::js_trim(*first));
          st.second = std::string(util::js_trim(*second));
          push(std::move(st));
          break;
        }
        // Accepts a state followed by either two strings (URL and tooltip) or HREF and one string,
        // where the tooltip stays empty. The statement needs a newline token to finish it.
        case kClick: {
          ++pos;
          auto r = parse_ref();
          if (!r) return Fail(r.error());
          StateStatement st;
          st.kind = StateStatement::Kind::Click;
          st.state = std::move(*r);
          if (kind() == kString) {
            st.first = std::string(text());
            ++pos;
            auto s2 = expect(kString);
            if (!s2) return Fail(s2.error());
            st.second = std::string(*s2);
          } else if (kind() == kHref) {
            ++pos;
            auto s1 = expect(kString);
            if (!s1) return Fail(s1.error());
            st.first = std::string(*s1);
          } else {
            return Fail(error("'STRING', 'HREF'"));
          }
          if (auto nl = expect(kNl); !nl) return Fail(nl.error());
          push(std::move(st));
          break;
        }
        default:
          return Fail(error(expected_start()));
      }
    }
    // All tokens are used up but a body is still open, so the error asks for 'STRUCT_STOP' at the
    // end of the input.
    if (scopes.size() >= 2) return Fail(error(expected_start()));
    return {};
  }
};

// ---- builder ----

struct NodeRecord {
  // Starts as the state's own id and is replaced or extended as mentions with descriptions arrive,
  // so its final value is known only after the whole walk.
  StateDescription description;
  std::string css_classes;
  std::vector<std::string> css_styles;
  // Set to 1 for a group without classes or styles. Together with cluster_index it is shared by a
  // composite and its regions.
  std::uint32_t plain_cluster = 0;
  std::uint32_t cluster_index = 0;
  std::optional<std::string> dir;
  std::string shape;
  bool is_group = false;
};

// Runs the passes over one model, in the order used by build_state_model. Facts about a state are
// gathered in records across its mentions, while nodes keeps the order of first insertion. The
// counters and the style total cover the whole diagram, so an instance is good for one build.
struct Builder {
  explicit Builder(StateModel& m) : model(m) {}
  StateModel& model;
  std::size_t style_work = 0;
  std::map<std::string, NodeRecord> records;
  std::map<std::string, std::size_t> node_index;
  std::vector<StateNode> nodes;
  // Runs parallel to nodes: 1 if the last write came from a state, 0 if it came from a note or
  // note group. Pass 4 overwrites labels and classes only where it is 1.
  std::vector<char> fill;
  std::vector<StateEdge> edges;
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> group_pairs;
  std::uint32_t groups = 0;
  std::uint64_t notes = 0, edge_count = 0;

  // The total runs across all nodes, which bounds the combined output and not just one node. Call
  // it before copying, so that refused styles are not duplicated first.
  bool charge(std::size_t n) {
    style_work += n;
    return style_work <= kStyleCopyBudget;
  }

  // Pass 1: pseudo states and regions, depth first with an explicit stack
  // (each body is split into regions when the walk enters it).
  static constexpr std::uint32_t kRoot = 0xFFFFFFFF;
  StatementList& list_of(std::uint32_t owner) {
    // The owner must be the root marker or a state that has a body, as the optional is
    // dereferenced without a test.
    return owner == kRoot ? model.root_statements : *model.arena[owner].state.doc;
  }
  void translate() {
    struct Frame {
      std::uint32_t owner;
      std::string parent;
      std::size_t next;
    };
    std::vector<Frame> stack{{kRoot, "root", 0}};
    while (!stack.empty()) {
      const std::uint32_t owner = stack.back().owner;
      // The index advances before any push, so the frame resumes at the next statement once a
      // nested body is done.
      const std::size_t i = stack.back().next++;
      if (i >= list_of(owner).size()) {
        stack.pop_back();
        continue;
      }
      const std::uint32_t at = list_of(owner)[i];
      const std::string parent = stack.back().parent;
      StateStatement& st = model.arena[at];
      if (st.kind == StateStatement::Kind::State) {
        // A state statement standing alone counts as a start, so a lone "[*]" becomes the start
        // state of its body; only a relation's target becomes an end.
        translate_state_id(st.state, parent, true);
        if (st.state.doc) {
          // The body is moved out because splitting may reallocate the arena. After that call st
          // may dangle, which is why the code below goes back through model.arena[at].
          StatementList body = std::move(*st.state.doc);
          split_regions(body);  // may grow the arena
          *model.arena[at].state.doc = std::move(body);
          // Children get the translated id as parent. Regions are entered as states too, so a
          // "[*]" in region divider-id-1 becomes "divider-id-1_start" and each region has its own
          // start and end.
          stack.push_back({at, model.arena[at].state.id, 0});
        }
      } else if (st.kind == StateStatement::Kind::Relation) {
        translate_state_id(st.state, parent, true);
        translate_state_id(st.target, parent, false);
      }
    }
  }

  // Wraps the statements before each separator into that separator's body. [a, b, divider, c]
  // becomes [divider{a, b}, divider{c}], with a new divider made for the trailing part. A body
  // without separators is left untouched, and nothing is added when no statement follows the last
  // one.
  void split_regions(StatementList& body) {
    StatementList regions, collected;
    bool seen = false;
    for (std::uint32_t at : body) {
      StateStatement& st = model.arena[at];
      // A divider that already has a body is a finished region and is treated like any other
      // statement.
      if (st.kind == StateStatement::Kind::State && st.state.type == "divider" && !st.state.doc) {
        seen = true;
        st.state.doc = std::move(collected);
        collected.clear();
        regions.push_back(at);
      } else {
        collected.push_back(at);
      }
    }
    if (!seen) return;
    if (!collected.empty()) {
      ParsedState s;
      s.id = "divider-id-" + std::to_string(++model.divider_count);
      s.type = "divider";
      s.doc = std::move(collected);
      StateStatement st;
      st.kind = StateStatement::Kind::State;
      st.state = std::move(s);
      model.arena.push_back(std::move(st));
      regions.push_back(static_cast<std::uint32_t>(model.arena.size() - 1));
    }
    body = std::move(regions);
  }

  // ---- pass 2: registry ----
  std::size_t add_state(std::string_view raw_id, std::string_view type, bool has_body, std::size_t position,
                        const StateDescription* description, const std::optional<StateNote>* note,
                        const std::vector<std::string>* classes) {
    const std::string id(util::js_trim(raw_id));
    const std::string t = type.empty() ? std::string("default") : std::string(type);
    std::size_t at;
    if (auto it = model.state_index.find(id); it != model.state_index.end()) {
      at = it->second;
      // A recorded body is kept, so a later plain mention cannot turn a composite back into a
      // simple state or move its position.
      if (!model.state_docs[at].first) model.state_docs[at] = {has_body, position};
      // A first mention without a type is stored as "default", which is not empty, so a later
      // mention does not change the registered type.
      if (model.states[at].type.empty()) model.states[at].type = t;
    } else {
      at = model.states.size();
      model.state_index.emplace(id, at);
      model.state_docs.push_back({has_body, position});
      ParsedState s;
      s.id = id;
      s.classes = std::vector<std::string>{};
      s.descriptions = std::vector<std::string>{};
      s.styles = std::vector<std::string>{};
      s.text_styles = std::vector<std::string>{};
      s.type = t;
      if (note && *note) s.note = **note;
      model.states.push_back(std::move(s));
    }
    if (description && description->kind != StateDescription::Kind::None)
      for (const std::string& d : description->texts) {
        std::string_view v = util::js_trim(d);
        // Drops one leading colon and trims again, so " : idle" is stored as "idle".
        if (!v.empty() && v[0] == ':') v = util::js_trim(v.substr(1));
        model.states[at].descriptions->emplace_back(v);
      }
    if (note && *note) model.states[at].note = **note;
    if (classes)
      for (const std::string& c : *classes) set_css_class(id, util::js_trim(c));
    return at;
  }

  // Maps a comma-separated list to state indices in the given order, creating states that do not
  // exist yet. Indices are returned because creating a state can reallocate the vector. An empty
  // input still counts as one, empty, piece.
  std::vector<std::size_t> resolve_state_ids(std::string_view ids) {
    std::vector<std::size_t> out;
    std::size_t start = 0;
    while (true) {
      const std::size_t c = ids.find(',', start);
      const std::string_view piece =
          ids.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start);
      auto it = model.state_index.find(std::string(piece));
      if (it != model.state_index.end())
        out.push_back(it->second);
      else
        out.push_back(add_state(piece, "", false, 0, nullptr, nullptr, nullptr));
      if (c == std::string_view::npos) break;
      start = c + 1;
    }
    return out;
  }

  void set_css_class(std::string_view ids, std::string_view name) {
    for (std::size_t at : resolve_state_ids(ids)) model.states[at].classes->emplace_back(name);
  }

  // Reads the root statements in source order and fills states, relations, style classes and
  // links. Statements inside bodies are not registered here, so extract() has to cope with ids
  // that the index lacks.
  std::expected<void, CompileError> registry() {
    model.states.clear();
    model.state_index.clear();
    model.state_docs.clear();
    model.relations.clear();
    model.style_classes.clear();
    model.style_class_index.clear();
    for (std::size_t i = 0; i < model.root_statements.size(); ++i) {
      const StateStatement& st = model.arena[model.root_statements[i]];
      switch (st.kind) {
        case StateStatement::Kind::ApplyClass:
          // Classes may be applied before the state is declared, since resolving the ids creates
          // the missing entries.
          set_css_class(util::js_trim(st.first), st.second);
          break;
        case StateStatement::Kind::ClassDef: {
          const std::string id(util::js_trim(st.first));
          auto it = model.style_class_index.find(id);
          if (it == model.style_class_index.end()) {
            it = model.style_class_index.emplace(id, model.style_classes.size()).first;
            model.style_classes.push_back(StyleClass{id, {}, {}});
          }
          if (st.second.empty()) break;
          // A repeated definition of the same class name adds to the existing entry instead of
          // replacing it.
          StyleClass& sc = model.style_classes[it->second];
          std::size_t start = 0;
          while (true) {
            const std::size_t c = st.second.find(',', start);
            const std::string piece =
                st.second.substr(start, c == std::string::npos ? std::string::npos : c - start);
            const std::string fixed(util::js_trim(replace_first(piece, ";", "")));
            // Text styles are a renamed copy of the declarations that mention color.
            // "color:white;" adds "color:white" to styles and "fill:white" to text_styles. "fill"
            // must be renamed to "bgFill" first; in the other order the freshly written "fill"
            // would be renamed as well.
            if (piece.find("color") != std::string::npos)
              sc.text_styles.push_back(
                  replace_first(replace_first(fixed, "fill", "bgFill"), "color", "fill"));
            sc.styles.push_back(fixed);
            if (c == std::string::npos) break;
            start = c + 1;
          }
          break;
        }
        case StateStatement::Kind::Click: {
          const std::string& id = st.state.id;
          if (auto it = model.link_index.find(id); it != model.link_index.end()) {
            // A second click statement for the same state overwrites the URL and tooltip, so the
            // last one wins.
            model.links[it->second].url = st.first;
            model.links[it->second].tooltip = st.second;
          } else {
            model.link_index.emplace(id, model.links.size());
            model.links.push_back(StateLink{id, st.first, st.second});
          }
          break;
        }
        case StateStatement::Kind::Relation:
          // The source is registered before the target, which fixes the order of states when both
          // are new.
          add_state(st.state.id, st.state.type, false, i, &st.state.description, &st.state.note,
                    st.state.classes ? &*st.state.classes : nullptr);
          add_state(st.target.id, st.target.type, false, i, &st.target.description, &st.target.note,
                    st.target.classes ? &*st.target.classes : nullptr);
          model.relations.push_back({std::string(util::js_trim(st.state.id)),
                                     std::string(util::js_trim(st.target.id)), st.label.value_or("")});
          break;
        case StateStatement::Kind::State:
          add_state(st.state.id, st.state.type, st.state.doc.has_value(), i, &st.state.description,
                    &st.state.note, nullptr);
          break;
        case StateStatement::Kind::StyleDef:
          for (std::size_t at : resolve_state_ids(util::js_trim(st.first))) {
            auto& styles = *model.states[at].styles;
            // Clearing first means a later style statement replaces the earlier one for that
            // state, whereas classes accumulate.
            styles.clear();
            std::size_t start = 0;
            while (true) {
              const std::size_t c = st.second.find(',', start);
              styles.push_back(
                  st.second.substr(start, c == std::string::npos ? std::string::npos : c - start));
              if (c == std::string::npos) break;
              start = c + 1;
            }
          }
          break;
        default:
          break;
      }
    }
    return {};
  }

  // ---- passes 3 to 6: nodes and edges ----
  void insert_or_update(StateNode node, bool plain) {
    if (node.id.empty() || node.id == "</join></fork>" || node.id == "</choice>") return;
    auto it = node_index.find(node.id);
    if (it == node_index.end()) {
      node_index.emplace(node.id, nodes.size());
      nodes.push_back(std::move(node));
      fill.push_back(plain ? 1 : 0);
      return;
    }
    StateNode& stored = nodes[it->second];
    // A mention without a parent does not detach the node. If A was first seen inside composite C
    // and then appears in a root relation, it stays in C.
    std::optional<std::string> parent = node.parent_id ? node.parent_id : stored.parent_id;
    std::optional<std::string> owner = stored.owner_id, position = stored.position;
    const std::uint32_t pc = stored.plain_cluster, ci = stored.cluster_index;
    // State nodes carry no owner or position, so the stored values survive a plain update; note
    // nodes bring their own.
    if (!plain) {
      if (node.owner_id) owner = node.owner_id;
      position = node.position;
    }
    stored = std::move(node);
    stored.parent_id = std::move(parent);
    stored.owner_id = std::move(owner);
    stored.position = std::move(position);
    if (!plain) {
      // Note nodes do not compute cluster values, so the stored ones are put back after the
      // overwrite.
      stored.plain_cluster = pc;
      stored.cluster_index = ci;
    }
    fill[it->second] = plain ? 1 : 0;
  }

  // Looks at the direct statements only, and the last direction wins. Once a body has been split,
  // its direct entries are all dividers, so a direction written in a region applies to that region
  // and not to the composite.
  static std::optional<std::string> body_direction(const StateModel& m, const StatementList& body) {
    std::optional<std::string> d;
    for (std::uint32_t at : body)
      if (m.arena[at].kind == StateStatement::Kind::Direction) d = m.arena[at].first;
    return d;
  }

  // Merges one mention of a state into its record and writes the resulting node, plus the nodes
  // and edge of an attached note. It needs registry() to have run, because classes and styles come
  // from there. The parent is null at root level.
  void extract(const ParsedState* parent, const ParsedState& s, int flag) {
    if (s.id == "root") return;
    std::string class_text;
    std::vector<std::string> styles;
    if (auto it = model.state_index.find(s.id); it != model.state_index.end()) {
      const ParsedState& reg = model.states[it->second];
      for (const std::string& c : *reg.classes) {
        if (!class_text.empty()) class_text += ' ';
        class_text += c;
      }
      styles = *reg.styles;
    }
    std::string shape = s.start == kStartEnd ? "stateEnd" : s.start == kStartStart ? "stateStart" : "rect";
    // An explicit type such as "fork" or "divider" takes priority over the start or end shape.
    if (s.type != "default" && !s.type.empty()) shape = s.type;
    auto rit = records.find(s.id);
    if (rit == records.end()) {
      NodeRecord r;
      // The id serves as the label until a description is given.
      r.description = StateDescription::one(s.id);
      r.css_classes = class_text + " statediagram-state";
      r.css_styles = styles;
      r.shape = shape;
      rit = records.emplace(s.id, std::move(r)).first;
    }
    NodeRecord& rec = rit->second;
    const bool has_desc =
        s.description.kind == StateDescription::Kind::Many ||
        (s.description.kind == StateDescription::Kind::One && !s.description.texts[0].empty());
    // For state A the description "first" replaces the id and the shape stays "rect"; adding
    // "second" gives the list {"first", "second"} and the shape "rectWithTitle". Pass 4 then uses
    // "first" as the label and "second" as an extra line.
    if (has_desc) {
      if (rec.description.kind == StateDescription::Kind::Many) {
        rec.shape = "rectWithTitle";
        for (const auto& t : s.description.texts) rec.description.texts.push_back(t);
      } else if (rec.description.kind == StateDescription::Kind::One && !rec.description.texts[0].empty()) {
        rec.shape = "rectWithTitle";
        std::vector<std::string> list;
        // Drops the placeholder id, so that it is not shown as a title above the first real
        // description.
        if (rec.description.texts[0] != s.id) list.push_back(rec.description.texts[0]);
        for (const auto& t : s.description.texts) list.push_back(t);
        rec.description = {StateDescription::Kind::Many, std::move(list)};
      } else {
        rec.shape = "rect";
        rec.description = s.description;
      }
      const bool single =
          (rec.description.kind == StateDescription::Kind::Many && rec.description.texts.size() == 1) ||
          (rec.description.kind == StateDescription::Kind::One && rec.description.texts[0].size() == 1);
      if (rec.shape == "rectWithTitle" && single) rec.shape = rec.is_group ? "roundedWithTitle" : "rect";
    }
    // The group setup runs once per id, at the first mention that has a body. Later bodies for the
    // same id leave the direction and cluster numbers alone.
    if (!rec.is_group && s.doc) {
      rec.is_group = true;
      rec.dir = body_direction(model, *s.doc).value_or("TB");
      rec.shape = s.type == "divider" ? "divider" : "roundedWithTitle";
      auto pp = parent ? group_pairs.find(parent->id) : group_pairs.end();
      // A region takes over the pair of its composite, so it does not use up a cluster number. The
      // pair is already there because the walk extracts a composite before entering its body.
      if (s.type == "divider" && pp != group_pairs.end()) {
        rec.plain_cluster = pp->second.first;
        rec.cluster_index = pp->second.second;
      } else {
        rec.plain_cluster = util::js_trim(class_text).empty() && styles.empty() ? 1 : 0;
        // Groups are numbered 0, 1, 2 in the order the walk meets them.
        rec.cluster_index = groups++;
      }
      group_pairs[s.id] = {rec.plain_cluster, rec.cluster_index};
      rec.css_classes += " statediagram-cluster";
      // The flag flips at each nesting level, starting at 1 for the root list, so a top-level
      // composite gets the alternate class and a composite directly inside it does not.
      if (flag == 1) rec.css_classes += " statediagram-cluster-alt";
    }
    StateNode node;
    node.id = s.id;
    node.shape = rec.shape;
    node.plain_cluster = rec.plain_cluster;
    node.cluster_index = rec.cluster_index;
    node.dir = rec.dir;
    node.is_group = rec.is_group;
    if (rec.is_group) node.type = "group";
    if (parent && parent->id != "root") node.parent_id = parent->id;
    if (!s.note) {
      insert_or_update(std::move(node), true);
      return;
    }
    // The counter makes each note id distinct, while the group id depends on the state alone. Two
    // notes on A give "A----note-0" and "A----note-1" inside one shared group "A----parent".
    const std::string note_id = s.id + "----note-" + std::to_string(notes++);
    const std::string group_id = s.id + "----parent";
    StateNode note_node;
    note_node.css_classes = "statediagram-note";
    note_node.id = note_id;
    note_node.label = s.note->text;
    note_node.position = s.note->position;
    note_node.shape = "note";
    note_node.type = "node";
    note_node.owner_id = s.id;
    note_node.parent_id = group_id;
    StateNode group_node;
    group_node.css_classes = rec.css_classes;
    group_node.id = group_id;
    group_node.label = s.note->text;
    group_node.position = s.note->position;
    group_node.shape = "noteGroup";
    group_node.type = "group";
    group_node.is_group = true;
    // The group is inserted ahead of the note that names it as parent, so it comes first in the
    // node order.
    insert_or_update(std::move(group_node), false);
    insert_or_update(std::move(note_node), false);
    insert_or_update(std::move(node), true);
    StateEdge e;
    const bool left = s.note->position && *s.note->position == "left of";
    // The edge runs from left to right: a note left of A starts the edge, and a note right of A
    // ends it.
    e.start = left ? note_id : s.id;
    e.end = left ? s.id : note_id;
    e.id = e.start + "-" + e.end;
    e.classes = "transition note-edge";
    e.pattern = "dashed";
    edges.push_back(std::move(e));
  }

  // Walks the statements depth first to create nodes and edges, then completes the nodes. The
  // arena no longer grows at this stage, so the frames can hold pointers into it.
  std::expected<void, CompileError> nodes_and_edges() {
    struct Frame {
      const StatementList* list;
      std::size_t next;
      const ParsedState* parent;
      int flag;
    };
    std::vector<Frame> stack{{&model.root_statements, 0, nullptr, 1}};
    while (!stack.empty()) {
      // This reference dies when a frame is pushed, so the parent and the flag are copied out
      // before that.
      Frame& f = stack.back();
      if (f.next >= f.list->size()) {
        stack.pop_back();
        continue;
      }
      const StateStatement& st = model.arena[(*f.list)[f.next++]];
      const ParsedState* parent = f.parent;
      const int flag = f.flag;
      if (st.kind == StateStatement::Kind::Relation) {
        // Both ends are extracted before the edge is added, so the endpoints exist as nodes and
        // any note edges come ahead of the transition.
        extract(parent, st.state, flag);
        extract(parent, st.target, flag);
        StateEdge e;
        e.end = st.target.id;
        // Only transitions use this counter; note edges build their ids from the two endpoints.
        e.id = "edge" + std::to_string(edge_count++);
        e.label = st.label.value_or("");
        e.start = st.state.id;
        e.classes = "transition";
        edges.push_back(std::move(e));
      } else if (st.kind == StateStatement::Kind::State) {
        extract(parent, st.state, flag);
        if (st.state.doc) stack.push_back({&*st.state.doc, 0, &st.state, flag == 1 ? 0 : 1});
      }
    }
    // Pass 4: fill from the records.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // Filling waits until the walk is over because a later mention may still have added
      // descriptions. Note nodes already carry their final text and are skipped.
      if (!fill[i]) continue;
      StateNode& n = nodes[i];
      auto it = records.find(n.id);
      if (it == records.end()) continue;
      const NodeRecord& r = it->second;
      if (r.description.kind == StateDescription::Kind::One) {
        n.label = r.description.texts[0];
        n.extra_descriptions.clear();
      } else if (r.description.kind == StateDescription::Kind::Many) {
        if (!r.description.texts.empty()) n.label = r.description.texts[0];
        // The first text is the label and the rest become extra lines; the offset is 0 for an
        // empty list so the range stays valid.
        n.extra_descriptions.assign(r.description.texts.begin() + (r.description.texts.empty() ? 0 : 1),
                                    r.description.texts.end());
      }
      if (n.shape == "divider") n.label = "";
      n.css_classes = r.css_classes;
      n.css_styles = r.css_styles;
    }
    // Pass 5: compiled styles, within the copy budget.
    for (StateNode& n : nodes) {
      std::string_view cls = n.css_classes;
      std::size_t start = 0;
      // Looks up each space-separated word of the class list as a style class. Built-in names
      // without a definition add nothing, and styles are appended in the order of the words.
      while (start <= cls.size()) {
        std::size_t sp = cls.find(' ', start);
        if (sp == std::string_view::npos) sp = cls.size();
        const std::string word(cls.substr(start, sp - start));
        if (auto it = model.style_class_index.find(word); it != model.style_class_index.end()) {
          const auto& styles = model.style_classes[it->second].styles;
          std::size_t bytes = 0;
          // Each style counts its length plus a flat 16, so many tiny styles also use up the
          // budget. Two styles of 9 and 11 bytes cost 52.
          for (const auto& s : styles) bytes += s.size() + 16;
          if (!charge(bytes)) {
            CompileError e =
                CompileError::make(kErrorRefused, "Diagram output is longer than the limit of " +
                                                      std::to_string(kStyleCopyBudget) + " characters.");
            e.kind = "state";
            return std::unexpected(std::move(e));
          }
          n.css_compiled_styles.insert(n.css_compiled_styles.end(), styles.begin(), styles.end());
        }
        start = sp + 1;
      }
    }
    // Pass 6: groups carry only a label.
    for (const StateNode& n : nodes)
      if (n.is_group && !n.extra_descriptions.empty()) {
        CompileError e = CompileError::make(
            kErrorContent,
            "Group nodes can only have label. Remove the additional description for node [" + n.id + "]");
        e.kind = "state";
        return std::unexpected(std::move(e));
      }
    // The results reach the model only after the checks have passed; on an error its nodes and
    // edges are left as they were.
    model.edges = std::move(edges);
    model.nodes = std::move(nodes);
    return {};
  }
};

}  // namespace

// The order matters: ids must be translated and regions split before registry() reads them, and
// the registry must be complete before extract() looks up classes and styles. The root indices
// must refer to this model's arena.
std::expected<void, CompileError> build_state_model(StateModel& model, StatementList root) {
  model.root_statements = std::move(root);
  Builder b(model);
  b.translate();
  if (auto r = b.registry(); !r) return r;
  return b.nodes_and_edges();
}

std::expected<void, CompileError> parse_state_source(std::string_view source, StateModel& model) {
  // The lexer result is a local that the parser refers to, so it has to stay alive until run() has
  // finished.
  const StateLexResult lexed = lex_state_source(source);
  Parser p(source, lexed.tokens, lexed.error, model);
  if (auto r = p.run(); !r) return r;
  // After a successful run no body is open, so the front scope is the complete root list and can
  // be moved out.
  return build_state_model(model, std::move(p.scopes.front()));
}

}  // namespace orvane::diagrams::state
