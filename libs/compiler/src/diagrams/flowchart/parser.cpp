// The driver and the statement parser: hand-written descent over the token
// list, with the fixed expectation messages of each decision point.
#include <set>
#include <variant>

#include "diagrams/flowchart/flowchart.h"
#include "diagrams/flowchart/lexer.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::flowchart {
namespace {

using K = FlowTokenKind;
using Err = std::unexpected<CompileError>;

// These lists go into error messages as they stand. Nothing ties them to the token checks, so a
// change to the accepted kinds needs a matching edit here.
constexpr std::string_view kStatementList =
    "'SEMI', 'NEWLINE', 'SPACE', 'EOF', 'subgraph', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', "
    "'STYLE', 'LINKSTYLE', 'CLASSDEF', 'CLASS', 'CLICK', 'NODE_STRING'";
constexpr std::string_view kTextList = "'UNICODE_TEXT', 'TEXT', 'TAGSTART', 'TAGEND', 'MD_STR', 'STR'";
constexpr std::string_view kCloseAlternatives = "'UNICODE_TEXT', 'TEXT', 'TAGSTART'";

// Takes effect in a subgraph body; at the top level the main loop drops it.
struct DirectionItem {
  std::string dir;
};
struct NodesItem {
  std::vector<std::string> ids;
};
// Text that a subgraph body may take as a member, for instance the id of a nested subgraph.
struct TextItem {
  std::string text;
};
using BodyItem = std::variant<DirectionItem, NodesItem, TextItem>;

template <class... Ks>
bool one_of(K k, Ks... ks) {
  return ((k == ks) || ...);
}

// A cursor over the token list whose methods write to the model as soon as a piece has been read,
// with no rollback on error. Token text is a view, so the source must outlive the parser. Moving
// the token lists in is fine, because moving a vector or deque leaves its elements where they are.
class FlowParser {
 public:
  FlowParser(std::string_view source, FlowTokens tokens, FlowchartModel& model)
      : source_(source), toks_(std::move(tokens)), model_(model) {}

  // Null once the cursor is past the list, which advance does not prevent, so callers test the
  // result before using it.
  const FlowToken* cur() const { return pos_ < toks_.tokens.size() ? &toks_.tokens[pos_] : nullptr; }
  bool is(K k) const { return cur() && cur()->kind == k; }
  void advance() { ++pos_; }

  CompileError error(std::string_view expected) const {
    const FlowToken* t = cur();
    const std::size_t offset = t ? t->start : source_.size();
    // An Invalid token means the lexer found no rule, so the error carries no list of expected
    // tokens.
    if (t && t->kind == K::Invalid) return error::parse_error_at_line("flowchart", source_, offset, "", true);
    std::string msg = "Expecting ";
    msg += expected;
    msg += ", got '";
    msg += t ? token_name(t->kind) : "$end";
    msg += "'";
    return error::parse_error_at_line("flowchart", source_, offset, msg, false);
  }

  // Consumes the token and returns a copy of its text. On a mismatch the cursor stays put, so the
  // error points at the offending token.
  std::expected<std::string, CompileError> expect(K k, std::string_view alternatives = {}) {
    if (is(k)) {
      std::string text(cur()->text);
      advance();
      return text;
    }
    std::string list = "'";
    list += token_name(k);
    list += "'";
    if (!alternatives.empty()) {
      list += ", ";
      list += alternatives;
    }
    return Err(error(list));
  }
  std::expected<void, CompileError> skip(K k) {
    if (auto r = expect(k, kCloseAlternatives); !r) return Err(std::move(r.error()));
    return {};
  }
  std::expected<void, CompileError> statement_end() {
    // End, the marker that closes the token list, does not finish a statement; a separator or an
    // Eof token has to be there.
    if (cur() && one_of(cur()->kind, K::Semi, K::Newline, K::Eof)) {
      advance();
      return {};
    }
    return Err(error("'SEMI', 'NEWLINE', 'EOF'"));
  }
  void skip_spaces() {
    while (is(K::Space)) advance();
  }

  // Joins neighbouring tokens into one string with nothing between them. The first token must
  // match or it is an error; after that the run just stops at the first token that does not fit.
  template <class Pred>
  std::expected<std::string, CompileError> run(Pred first, Pred more, std::string_view list) {
    if (!cur() || !first(cur()->kind)) return Err(error(list));
    std::string text(cur()->text);
    advance();
    while (cur() && more(cur()->kind)) {
      text += cur()->text;
      advance();
    }
    return text;
  }

  static bool id_kind(K k) {
    return one_of(k, K::Default, K::Num, K::Brkt, K::Colon, K::Amp, K::Comma, K::Mult, K::Down, K::NodeString,
                  K::Minus, K::UnicodeText);
  }
  // Differs from id_kind in taking Dir where that takes Default.
  static bool alnum_kind(K k) {
    return one_of(k, K::Dir, K::Num, K::Brkt, K::Colon, K::Amp, K::Comma, K::Mult, K::Down, K::NodeString,
                  K::Minus, K::UnicodeText);
  }
  // Spaces belong to a declaration, while a comma is left out because style_list splits on it.
  static bool style_kind(K k) {
    return one_of(k, K::Style, K::Num, K::Brkt, K::Colon, K::NodeString, K::Space);
  }

  std::expected<std::string, CompileError> id_string() { return run(id_kind, id_kind, "'NODE_STRING'"); }
  std::expected<std::string, CompileError> alnum() { return run(alnum_kind, alnum_kind, "'NODE_STRING'"); }
  std::expected<std::vector<std::string>, CompileError> style_list() {
    std::vector<std::string> out;
    for (;;) {
      auto c = run(style_kind, style_kind, "'NODE_STRING', 'NUM', 'COLON', 'BRKT'");
      if (!c) return Err(std::move(c.error()));
      out.push_back(std::move(*c));
      // `fill:red,stroke:blue` gives two entries. After a comma another declaration is required,
      // so a trailing comma is an error.
      if (!is(K::Comma)) return out;
      advance();
    }
  }
  // The first token decides the label type, and a quoted or markdown string can stand only there.
  // Plain pieces that follow are appended without changing the type.
  std::expected<std::pair<std::string, LabelType>, CompileError> text() {
    const FlowToken* t = cur();
    if (!t || !one_of(t->kind, K::MdStr, K::Str, K::Text, K::TagEnd, K::TagStart, K::UnicodeText))
      return Err(error(kTextList));
    const LabelType type = t->kind == K::MdStr ? kMarkdown : t->kind == K::Str ? kString : kText;
    std::string s(t->text);
    advance();
    while (cur() && one_of(cur()->kind, K::Text, K::TagEnd, K::TagStart, K::UnicodeText)) {
      s += cur()->text;
      advance();
    }
    return std::pair{std::move(s), type};
  }

  std::expected<std::optional<BodyItem>, CompileError> statement();
  std::expected<std::string, CompileError> node();
  std::expected<std::pair<std::vector<std::string>, std::optional<std::string>>, CompileError> node_list();
  std::expected<BodyItem, CompileError> vertex();
  std::expected<void, CompileError> bracketed(const std::string& id, K closing, std::string_view shape);
  std::expected<void, CompileError> click_tail(std::string_view ids, const std::string& url);
  std::expected<void, CompileError> add_edge(const std::string& s, const std::string& t, const LinkInfo& link,
                                             const std::optional<std::string>& explicit_id, bool candidate,
                                             const std::string& label, LabelType label_type);

  std::string_view source_;
  FlowTokens toks_;
  FlowchartModel& model_;
  std::size_t pos_ = 0;
};

// The caller has already consumed the opening token. The node is written once the closing token
// has been seen.
std::expected<void, CompileError> FlowParser::bracketed(const std::string& id, K closing,
                                                        std::string_view shape) {
  auto t = text();
  if (!t) return Err(std::move(t.error()));
  if (auto r = expect(closing, kCloseAlternatives); !r) return Err(std::move(r.error()));
  NodeUpdate u;
  u.label = std::move(*t);
  u.shape = std::string(shape);
  return upsert_node(model_, id, u);
}

// Reads an id, an optional shape with its label and an optional class, and returns the id. The
// node is in the model by then, unless the id belongs to an edge.
std::expected<std::string, CompileError> FlowParser::node() {
  auto id = id_string();
  if (!id) return id;
  const FlowToken* t = cur();
  const K k = t ? t->kind : K::End;
  auto simple = [&](K close, std::string_view shape) -> std::expected<void, CompileError> {
    advance();
    return bracketed(*id, close, shape);
  };
  // For shapes opened by two equal tokens, so both openings and both closings are consumed one by
  // one.
  auto doubled = [&](K close, std::string_view shape) -> std::expected<void, CompileError> {
    advance();
    advance();
    auto tx = text();
    if (!tx) return Err(std::move(tx.error()));
    if (auto r = skip(close); !r) return r;
    if (auto r = expect(close); !r) return Err(std::move(r.error()));
    NodeUpdate u;
    u.label = std::move(*tx);
    u.shape = std::string(shape);
    return upsert_node(model_, *id, u);
  };
  auto next_is = [&](K want) {
    return pos_ + 1 < toks_.tokens.size() && toks_.tokens[pos_ + 1].kind == want;
  };
  std::expected<void, CompileError> r;
  switch (k) {
    case K::Sqs:
      r = simple(K::Sqe, "square");
      break;
    case K::Ps:
      // One token of lookahead separates the two forms: Ps Ps opens a circle, a single Ps a round
      // node. Diamond and hexagon are told apart the same way.
      r = next_is(K::Ps) ? doubled(K::Pe, "circle") : simple(K::Pe, "round");
      break;
    case K::EllipseStart:
      r = simple(K::EllipseEnd, "ellipse");
      break;
    case K::StadiumStart:
      r = simple(K::StadiumEnd, "stadium");
      break;
    case K::SubroutineStart:
      r = simple(K::SubroutineEnd, "subroutine");
      break;
    case K::CylinderStart:
      r = simple(K::CylinderEnd, "cylinder");
      break;
    case K::DoubleCircleStart:
      r = simple(K::DoubleCircleEnd, "doublecircle");
      break;
    case K::DiamondStart:
      r = next_is(K::DiamondStart) ? doubled(K::DiamondStop, "hexagon") : simple(K::DiamondStop, "diamond");
      break;
    // This shape opens with TagEnd but closes like a square one.
    case K::TagEnd:
      r = simple(K::Sqe, "odd");
      break;
    case K::TrapStart:
    case K::InvTrapStart: {
      // The opening token alone does not settle the shape. TrapStart closed by InvTrapEnd is
      // lean_right and by TrapEnd trapezoid; InvTrapStart closed by TrapEnd is lean_left and by
      // InvTrapEnd inv_trapezoid.
      const bool trap = k == K::TrapStart;
      advance();
      auto tx = text();
      if (!tx) return Err(std::move(tx.error()));
      NodeUpdate u;
      u.label = std::move(*tx);
      if (is(trap ? K::InvTrapEnd : K::TrapEnd)) {
        advance();
        u.shape = trap ? "lean_right" : "lean_left";
      } else {
        if (auto s = skip(trap ? K::TrapEnd : K::InvTrapEnd); !s) return Err(std::move(s.error()));
        u.shape = trap ? "trapezoid" : "inv_trapezoid";
      }
      r = upsert_node(model_, *id, u);
      break;
    }
    // Reads key, colon, value and pipe, then the label up to a square closing bracket. The pair is
    // stored as a node property.
    case K::VertexWithPropsStart: {
      advance();
      auto key = expect(K::NodeString);
      if (!key) return key;
      if (auto c = expect(K::Colon); !c) return c;
      auto value = expect(K::NodeString);
      if (!value) return value;
      if (auto p = expect(K::Pipe); !p) return p;
      auto tx = text();
      if (!tx) return Err(std::move(tx.error()));
      if (auto s = skip(K::Sqe); !s) return Err(std::move(s.error()));
      NodeUpdate u;
      u.label = std::move(*tx);
      u.shape = "rect";
      u.property = std::pair{std::move(*key), std::move(*value)};
      r = upsert_node(model_, *id, u);
      break;
    }
    default:
      // A bare id still goes through upsert_node, which creates the node with its id as text if it
      // is new.
      r = upsert_node(model_, *id, {});
      break;
  }
  if (!r) return Err(std::move(r.error()));
  if (is(K::StyleSeparator)) {
    advance();
    auto cls = id_string();
    if (!cls) return cls;
    // Must follow the upsert, because set_class skips ids it does not know.
    set_class(model_, *id, *cls);
  }
  return id;
}

// Reads nodes joined by `&` and returns their ids with any shape data still waiting for the last
// one. The caller applies that data; data for earlier nodes is applied here.
std::expected<std::pair<std::vector<std::string>, std::optional<std::string>>, CompileError>
FlowParser::node_list() {
  std::vector<std::string> list;
  auto first = node();
  if (!first) return Err(std::move(first.error()));
  list.push_back(std::move(*first));
  std::optional<std::string> pending;
  for (;;) {
    if (is(K::ShapeData)) {
      std::string data;
      // Shape data may arrive as several tokens in a row, which together form one text.
      while (is(K::ShapeData)) {
        data += cur()->text;
        advance();
      }
      pending = std::move(data);
    }
    if (is(K::Space)) {
      skip_spaces();
      if (is(K::Amp)) {
        advance();
        // The ampersand needs space on both sides; the space before it was checked by the branch
        // that led here.
        if (!is(K::Space)) return Err(error("'SPACE'"));
        skip_spaces();
        auto id = node();
        if (!id) return Err(std::move(id.error()));
        if (pending) {
          NodeUpdate u;
          u.shape_data = std::move(pending);
          pending.reset();
          // list.back() is still the node the data followed, since the newly read one is pushed
          // below. Swapping the two steps would give the data to the wrong node.
          if (auto r = upsert_node(model_, list.back(), u); !r) return Err(std::move(r.error()));
        }
        list.push_back(std::move(*id));
        continue;
      }
      // After shape data and a space token, only `&` may follow.
      if (pending) return Err(error("'AMP'"));
      return std::pair{std::move(list), std::optional<std::string>{}};
    }
    return std::pair{std::move(list), std::move(pending)};
  }
}

// Appends one edge and picks its id. The edge limit is checked before anything here changes the
// model.
std::expected<void, CompileError> FlowParser::add_edge(const std::string& s, const std::string& t,
                                                       const LinkInfo& link,
                                                       const std::optional<std::string>& explicit_id,
                                                       bool candidate, const std::string& label,
                                                       LabelType label_type) {
  std::string id;
  // A written id is used for the one candidate pair, and only while no other edge has it;
  // otherwise an id is generated.
  if (candidate && explicit_id && !explicit_id->empty() && !model_.edge_index.contains(*explicit_id)) {
    id = *explicit_id;
  } else {
    const auto it = model_.edge_pair_counts.find({s, t});
    const std::uint64_t c = it == model_.edge_pair_counts.end() ? 0 : it->second;
    // The number jumps from 0 to 2. Three edges from A to B become L_A_B_0, L_A_B_2 and L_A_B_3.
    // Edges with a written id count too, so a generated id after one of those starts at 2.
    const std::uint64_t n = c == 0 ? 0 : std::min<std::uint64_t>(c + 1, 4294967295u);
    id = "L_" + s + "_" + t + "_";
    util::format_u64(id, n);
  }
  // With a limit of 2, two edges pass and the third is refused.
  if (model_.max_edges && model_.edges.size() >= *model_.max_edges) {
    std::string msg = "Edge limit exceeded. ";
    util::format_u64(msg, std::min<std::uint64_t>(model_.edges.size(), 4294967295u));
    msg += " edges found, but the limit is ";
    util::format_u64(msg, std::min<std::uint64_t>(*model_.max_edges, 4294967295u));
    msg += ".";
    CompileError e = CompileError::make(kErrorRefused, std::move(msg));
    e.kind = "flowchart";
    return Err(std::move(e));
  }
  // Read before the push_back below, so the size is the new edge's position.
  model_.edge_index[id] = model_.edges.size();
  FlowEdge e;
  e.id = std::move(id);
  e.start = s;
  e.end = t;
  e.type = link.type;
  e.stroke = link.stroke;
  // Longer links are stored with length 10.
  if (link.length) e.length = std::min<std::int32_t>(*link.length, 10);
  e.text = label;
  e.label_type = label_type;
  if (model_.default_interpolate) e.interpolate = util::ConfigValue::make_string(*model_.default_interpolate);
  model_.edges.push_back(std::move(e));
  ++model_.edge_pair_counts[{s, t}];
  return {};
}

// Parses a chain of node lists and links, adding edges as it goes. `A --> B & C --> D` yields A-B,
// A-C, B-D and C-D, because the targets of one link are the sources of the next.
std::expected<BodyItem, CompileError> FlowParser::vertex() {
  auto first = node_list();
  if (!first) return Err(std::move(first.error()));
  std::vector<std::string> sources = std::move(first->first);
  auto apply_data = [&](const std::vector<std::string>& list,
                        std::optional<std::string>& data) -> std::expected<void, CompileError> {
    if (!data || list.empty()) return {};
    NodeUpdate u;
    u.shape_data = std::move(data);
    return upsert_node(model_, list.back(), u);
  };
  // Shape data reaches the last node of a list before any edge from that list is added.
  if (auto r = apply_data(sources, first->second); !r) return Err(std::move(r.error()));
  // Every node list of the statement; the item names the last list first.
  std::vector<std::vector<std::string>> lists{sources};
  while (cur() && one_of(cur()->kind, K::LinkId, K::Link, K::StartLink)) {
    std::optional<std::string> explicit_id;
    if (is(K::LinkId)) {
      explicit_id = std::string(cur()->text);
      advance();
      // A link id must be followed directly by a link.
      if (!cur() || !one_of(cur()->kind, K::Link, K::StartLink)) return Err(error("'LINK', 'START_LINK'"));
    }
    LinkInfo info;
    std::string label;
    LabelType label_type = kText;
    // A Link token is a whole link, with an optional label between pipes after it. A StartLink is
    // the first half of one whose label sits in the middle, closed by a Link token.
    if (is(K::Link)) {
      info = link_kind(cur()->text);
      advance();
      if (is(K::Pipe)) {
        advance();
        auto t = text();
        if (!t) return Err(std::move(t.error()));
        label = std::move(t->first);
        label_type = t->second;
        if (auto p = expect(K::Pipe, kCloseAlternatives); !p) return Err(std::move(p.error()));
        if (is(K::Space)) advance();
      }
    } else {
      // This view stays valid after the cursor moves, since it points at the token's text and not
      // at the cursor.
      const std::string_view start = cur()->text;
      advance();
      const FlowToken* t = cur();
      if (!t || !one_of(t->kind, K::MdStr, K::Str, K::EdgeText, K::UnicodeText))
        return Err(error("'EDGE_TEXT', 'STR', 'MD_STR'"));
      label_type = t->kind == K::MdStr ? kMarkdown : t->kind == K::Str ? kString : kText;
      label = std::string(t->text);
      advance();
      while (cur() && one_of(cur()->kind, K::EdgeText, K::UnicodeText)) {
        label += cur()->text;
        advance();
      }
      auto closing = expect(K::Link, "'EDGE_TEXT'");
      if (!closing) return Err(std::move(closing.error()));
      info = link_kind(*closing, start);
    }
    auto targets = node_list();
    if (!targets) return Err(std::move(targets.error()));
    if (auto r = apply_data(targets->first, targets->second); !r) return Err(std::move(r.error()));
    if (explicit_id) {
      // The marker is cut from the id, so `e1@` becomes `e1`.
      if (const auto at = explicit_id->find('@'); at != std::string::npos) explicit_id->erase(at, 1);
    }
    const std::vector<std::string>& tl = targets->first;
    for (const auto& s : sources) {
      for (const auto& t : tl) {
        // A written id goes to the pair of last source and first target. In `A & B e1@--> C & D`
        // the edge from B to C gets e1 and the other three get generated ids.
        const bool candidate = s == sources.back() && t == tl.front();
        if (auto r = add_edge(s, t, info, explicit_id, candidate, label, label_type); !r)
          return Err(std::move(r.error()));
      }
    }
    // tl refers to targets->first, so this copy has to come before the move on the next line.
    sources = tl;
    lists.push_back(std::move(targets->first));
  }
  if (auto r = statement_end(); !r) return Err(std::move(r.error()));
  std::vector<std::string> all;
  // Lists are joined from last to first, each keeping its own order: the chain `A --> B & C --> D`
  // gives D, B, C, A. This order becomes the member order of an enclosing subgraph.
  for (auto it = lists.rbegin(); it != lists.rend(); ++it)
    for (auto& id : *it) all.push_back(std::move(id));
  return NodesItem{std::move(all)};
}

// Handles what may follow a click address: nothing, a target, a tooltip, or a tooltip and then a
// target. The model is changed after the whole tail has been read, so a bad tail sets no link.
std::expected<void, CompileError> FlowParser::click_tail(std::string_view ids, const std::string& url) {
  if (!is(K::Space)) {
    set_link(model_, ids, url, std::nullopt);
    return {};
  }
  advance();
  if (is(K::LinkTarget)) {
    const std::string target(cur()->text);
    advance();
    set_link(model_, ids, url, target);
    return {};
  }
  auto tip = expect(K::Str, "'LINK_TARGET'");
  if (!tip) return Err(std::move(tip.error()));
  std::optional<std::string> target;
  if (is(K::Space)) {
    advance();
    auto t = expect(K::LinkTarget);
    if (!t) return Err(std::move(t.error()));
    target = std::move(*t);
  }
  set_link(model_, ids, url, target);
  set_tooltip(model_, ids, *tip);
  return {};
}

// Parses one statement and applies it. An empty result means success with nothing to offer an
// enclosing subgraph, as for styles, classes and clicks.
std::expected<std::optional<BodyItem>, CompileError> FlowParser::statement() {
  using R = std::optional<BodyItem>;
  const FlowToken* t = cur();
  if (!t) return Err(error(kStatementList));
  const K k = t->kind;
  // Tested before the switch, so any token that can begin an id starts a node statement.
  if (id_kind(k)) {
    auto v = vertex();
    if (!v) return Err(std::move(v.error()));
    return R{std::move(*v)};
  }
  switch (k) {
    case K::DirectionTb:
      advance();
      return R{DirectionItem{"TB"}};
    case K::DirectionBt:
      advance();
      return R{DirectionItem{"BT"}};
    case K::DirectionRl:
      advance();
      return R{DirectionItem{"RL"}};
    case K::DirectionLr:
      advance();
      return R{DirectionItem{"LR"}};
    case K::DirectionTd:
      advance();
      return R{DirectionItem{"TD"}};
    case K::Style:
    case K::ClassDef:
    case K::Class: {
      advance();
      if (auto s = expect(K::Space); !s) return Err(std::move(s.error()));
      auto id = id_string();
      if (!id) return Err(std::move(id.error()));
      if (auto s = expect(K::Space); !s) return Err(std::move(s.error()));
      if (k == K::Class) {
        auto name = id_string();
        if (!name) return Err(std::move(name.error()));
        // An id string may contain commas. set_class and add_class_def pass it to for_each_id,
        // while upsert_node below takes it as one id.
        set_class(model_, *id, *name);
      } else {
        auto styles = style_list();
        if (!styles) return Err(std::move(styles.error()));
        if (k == K::Style) {
          NodeUpdate u;
          u.styles = std::move(*styles);
          // Styling an id that is not known yet creates the node.
          if (auto r = upsert_node(model_, *id, u); !r) return Err(std::move(r.error()));
        } else {
          add_class_def(model_, *id, *styles);
        }
      }
      if (auto r = statement_end(); !r) return Err(std::move(r.error()));
      return R{};
    }
    case K::LinkStyle: {
      advance();
      if (auto s = expect(K::Space); !s) return Err(std::move(s.error()));
      std::vector<std::string> positions;
      // Either the word default or a list of numbers; the two cannot be mixed.
      if (is(K::Default)) {
        positions.emplace_back(cur()->text);
        advance();
      } else {
        auto n = expect(K::Num, "'DEFAULT'");
        if (!n) return Err(std::move(n.error()));
        positions.push_back(std::move(*n));
        while (is(K::Comma)) {
          advance();
          auto m = expect(K::Num);
          if (!m) return Err(std::move(m.error()));
          positions.push_back(std::move(*m));
        }
      }
      if (auto s = expect(K::Space); !s) return Err(std::move(s.error()));
      if (!is(K::Interpolate)) {
        auto styles = style_list();
        if (!styles) return Err(std::move(styles.error()));
        if (auto r = set_link_styles(model_, positions, std::move(*styles)); !r)
          return Err(std::move(r.error()));
      } else {
        advance();
        if (auto s = expect(K::Space); !s) return Err(std::move(s.error()));
        auto name = alnum();
        if (!name) return Err(std::move(name.error()));
        if (is(K::Space)) {
          advance();
          // The styles are parsed before the curve is applied, so a syntax error in them leaves
          // the edges untouched.
          auto styles = style_list();
          if (!styles) return Err(std::move(styles.error()));
          if (auto r = set_link_interpolate(model_, positions, *name); !r) return Err(std::move(r.error()));
          if (auto r = set_link_styles(model_, positions, std::move(*styles)); !r)
            return Err(std::move(r.error()));
        } else if (auto r = set_link_interpolate(model_, positions, *name); !r) {
          return Err(std::move(r.error()));
        }
      }
      if (auto r = statement_end(); !r) return Err(std::move(r.error()));
      return R{};
    }
    case K::Click: {
      // The click token's own text holds the target ids.
      const std::string ids(t->text);
      advance();
      std::optional<std::string> tooltip;
      bool callback = true;
      if (is(K::CallbackName)) {
        // Callback name and arguments are consumed and not stored. In the model a callback shows
        // up as the clickable class and an optional tooltip.
        advance();
        if (is(K::CallbackArgs)) advance();
      } else if (is(K::Str) || is(K::Href)) {
        callback = false;
        if (is(K::Href)) advance();
        auto url = is(K::Str) ? expect(K::Str) : expect(K::Str);
        if (!url) return Err(std::move(url.error()));
        if (auto r = click_tail(ids, *url); !r) return Err(std::move(r.error()));
      } else {
        auto name = alnum();
        if (!name) return Err(std::move(name.error()));
      }
      // The address form has already set its class and tooltip in click_tail.
      if (callback) {
        if (is(K::Space)) {
          advance();
          auto tip = expect(K::Str);
          if (!tip) return Err(std::move(tip.error()));
          tooltip = std::move(*tip);
        }
        set_class(model_, ids, "clickable");
        if (tooltip) set_tooltip(model_, ids, *tooltip);
      }
      if (auto r = statement_end(); !r) return Err(std::move(r.error()));
      return R{};
    }
    case K::AccTitle: {
      advance();
      auto v = expect(K::AccTitleValue);
      if (!v) return Err(std::move(v.error()));
      std::string trimmed(util::js_trim(*v));
      model_.acc_title = trimmed;
      // The accessibility statements return without asking for a separator; the main loop skips
      // one if it follows.
      return R{TextItem{std::move(trimmed)}};
    }
    case K::AccDescr: {
      advance();
      auto v = expect(K::AccDescrValue);
      if (!v) return Err(std::move(v.error()));
      std::string trimmed(util::js_trim(*v));
      set_acc_descr(model_, trimmed);
      return R{TextItem{std::move(trimmed)}};
    }
    case K::AccDescrMultilineValue: {
      std::string trimmed(util::js_trim(t->text));
      advance();
      set_acc_descr(model_, trimmed);
      return R{TextItem{std::move(trimmed)}};
    }
    default:
      return Err(error(kStatementList));
  }
}

// One open subgraph together with the enclosing body and flag, which are put back when its `end`
// is read.
struct SubgraphFrame {
  std::vector<BodyItem> saved_body;
  bool saved_in_subgraph = false;
  std::optional<std::string> id;
  LabelType id_type = kText;
  std::optional<std::string> title;
  LabelType title_type = kText;
  // Set when the title was copied from the id, which matters at `end`: such an id is dropped if it
  // contains whitespace.
  bool title_from_id = false;
};

bool has_js_whitespace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto d = util::decode_utf8(s, i);
    if (util::is_js_whitespace(d.cp)) return true;
    // Moves at least one byte, so the loop ends even if decoding reports a length of zero.
    i += d.len ? d.len : 1;
  }
  return false;
}

// Wider than id_kind: keywords and spaces are accepted too, so an unquoted name such as `My Group`
// is read whole. Comma and Default are not accepted.
bool subgraph_id_kind(K k) {
  return one_of(k, K::Style, K::LinkStyle, K::ClassDef, K::Class, K::Click, K::Graph, K::Subgraph, K::KwEnd,
                K::Dir, K::Num, K::Brkt, K::Colon, K::Amp, K::Mult, K::StartLink, K::Up, K::Down,
                K::NodeString, K::Minus, K::UnicodeText, K::Space);
}

}  // namespace

// When whitespace with a line break follows a closing brace, everything up to the last break
// shrinks to one newline and the indentation after it stays. For example, a brace followed by two
// spaces, two newlines and `  B` becomes the brace, one newline and `  B`.
std::string rewrite_closing_braces(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  std::size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    out.push_back(c);
    ++i;
    if (c != '}') continue;
    std::size_t p = i, last_lf = std::string_view::npos;
    while (p < source.size()) {
      const auto d = util::decode_utf8(source, p);
      if (!util::is_js_whitespace(d.cp)) break;
      if (d.cp == '\n' || d.cp == '\r' || d.cp == 0x2028 || d.cp == 0x2029) last_lf = p + d.len;
      p += d.len;
    }
    // Without a line break nothing is skipped, and the outer loop copies the whitespace as it is.
    if (last_lf != std::string_view::npos) {
      out.push_back('\n');
      i = last_lf;
    }
  }
  return out;
}

// Reads the header and its direction, then loops over statements with an explicit stack for nested
// subgraphs. The first error ends the parse and no partial model is returned.
std::expected<FlowchartModel, CompileError> parse_flowchart(std::string_view source,
                                                            const util::ConfigValue& config,
                                                            const std::optional<std::string>& title,
                                                            std::uint64_t max_edges) {
  FlowchartModel model;
  model.max_edges = max_edges;
  if (const auto* fc = config.find("flowchart"); fc && fc->is_object())
    if (const auto* inherit = fc->find("inheritDir"); inherit && inherit->is_bool())
      model.inherit_dir = inherit->boolean;
  if (title && !title->empty()) model.title = *title;

  // Declared before the parser because the parser and its tokens hold views into it.
  std::string rewritten;
  std::string_view text = source;
  if (source.find('}') != std::string_view::npos) {
    rewritten = rewrite_closing_braces(source);
    text = rewritten;
  }
  // Both offsets are searched in the same text that is tokenized. After a rewrite they, and the
  // positions in errors, count in the rewritten text and not in source.
  FlowParser p(text, tokenize_flowchart(text, text.find('@'), text.find("direction")), model);

  while (p.is(K::Newline) || p.is(K::Space)) p.advance();
  if (auto r = p.expect(K::Graph, "'SPACE', 'NEWLINE'"); !r) return Err(std::move(r.error()));
  if (p.is(K::NoDir)) {
    p.advance();
    // A header without a direction means top to bottom.
    set_direction(model, "TB");
  } else {
    auto dir = p.expect(K::Dir, "'NODIR'");
    if (!dir) return Err(std::move(dir.error()));
    if (!p.cur()) return Err(p.error("'SEMI', 'NEWLINE', 'SPACE'"));
    if (p.is(K::Semi) || p.is(K::Newline)) {
      p.advance();
    } else if (p.is(K::Space)) {
      p.skip_spaces();
      // Spaces after the direction must end in a newline, while a semicolon is accepted only
      // directly after it.
      if (!p.is(K::Newline)) return Err(p.error("'NEWLINE', 'SPACE'"));
      p.advance();
    } else {
      return Err(p.error("'SEMI', 'NEWLINE', 'SPACE'"));
    }
    set_direction(model, *dir);
  }

  std::vector<SubgraphFrame> frames;
  std::vector<BodyItem> body;
  bool in_subgraph = false;
  for (;;) {
    const FlowToken* t = p.cur();
    if (!t || t->kind == K::End) {
      // Input that runs out inside a subgraph is an error, not an implied `end`.
      if (!frames.empty()) return Err(p.error("'end'"));
      break;
    }
    const K k = t->kind;
    if (one_of(k, K::Semi, K::Newline, K::Space, K::Eof)) {
      if (in_subgraph) body.emplace_back(TextItem{std::string(t->text)});
      p.advance();
      continue;
    }
    if (k == K::Subgraph) {
      p.advance();
      SubgraphFrame f;
      // A subgraph may have neither id nor title; its id is then generated at `end`.
      if (p.cur() && one_of(p.cur()->kind, K::Semi, K::Newline, K::Eof)) {
        p.advance();
      } else {
        if (auto r = p.expect(K::Space, "'SEMI', 'NEWLINE', 'EOF'"); !r) return Err(std::move(r.error()));
        const FlowToken* first = p.cur();
        if (!first || !(first->kind == K::MdStr || first->kind == K::Str || subgraph_id_kind(first->kind)))
          return Err(p.error("'NODE_STRING', 'STR', 'MD_STR'"));
        f.id_type = first->kind == K::MdStr ? kMarkdown : kText;
        std::string id(first->text);
        p.advance();
        while (p.cur() && subgraph_id_kind(p.cur()->kind)) {
          id += p.cur()->text;
          p.advance();
        }
        f.id = std::move(id);
        if (p.is(K::Sqs)) {
          p.advance();
          auto tt = p.text();
          if (!tt) return Err(std::move(tt.error()));
          f.title = std::move(tt->first);
          f.title_type = tt->second;
          if (auto r = p.skip(K::Sqe); !r) return Err(std::move(r.error()));
        }
        if (!(p.cur() && one_of(p.cur()->kind, K::Semi, K::Newline, K::Eof)))
          return Err(p.error("'SEMI', 'NEWLINE', 'EOF', 'SQS'"));
        p.advance();
        // Without a bracketed title the id doubles as the title, untrimmed at this stage.
        if (!f.title) {
          f.title = f.id;
          f.title_type = f.id_type;
          f.title_from_id = true;
        }
      }
      f.saved_body = std::move(body);
      f.saved_in_subgraph = in_subgraph;
      frames.push_back(std::move(f));
      // A moved-from vector has unspecified contents, so it is cleared before the inner body uses
      // it.
      body.clear();
      in_subgraph = true;
      continue;
    }
    if (k == K::KwEnd) {
      // An `end` with no open subgraph leaves the loop with the token unread, and the check after
      // the loop reports it.
      if (frames.empty()) break;
      SubgraphFrame f = std::move(frames.back());
      frames.pop_back();
      p.advance();
      std::string title_text = f.title ? *f.title : std::string();
      std::optional<std::string> id;
      if (f.id) {
        id = std::string(util::js_trim(*f.id));
        // `subgraph My Group` is taken as a title, not an id, so the subgraph gets a generated id.
        // With a bracketed title the id is kept even if it has spaces.
        if (f.title_from_id && has_js_whitespace(title_text)) id.reset();
      }
      std::optional<std::string> dir;
      std::vector<std::string> members;
      std::set<std::string, std::less<>> seen;
      auto add = [&](const std::string& m) {
        // Blank entries, such as newlines collected between statements, are not members.
        if (util::js_trim(m).empty()) return;
        if (seen.insert(m).second) members.push_back(m);
      };
      for (auto& item : body) {
        if (auto* d = std::get_if<DirectionItem>(&item)) {
          // If the body has several direction statements, the last one counts.
          dir = d->dir;
        } else if (auto* n = std::get_if<NodesItem>(&item)) {
          for (const auto& m : n->ids) add(m);
        } else {
          add(std::get<TextItem>(item).text);
        }
      }
      // The diagram's direction is inherited only if inheritDir is on and the body set none.
      if (!dir && model.inherit_dir && model.direction) dir = model.direction;
      if (!id) {
        id = "subGraph";
        // The counter also moves for subgraphs with an id of their own, so one named subgraph
        // followed by an unnamed one gives subGraph1 for the second.
        util::format_u64(*id, std::min<std::uint64_t>(model.subgraph_counter, 4294967295u));
      }
      ++model.subgraph_counter;
      std::vector<std::string> kept;
      for (auto& m : members) {
        // A node belongs to the first subgraph that closes with it. Inner subgraphs close before
        // outer ones, so a nested node stays with the inner one.
        if (m == *id || model.claimed_nodes.contains(m)) continue;
        kept.push_back(std::move(m));
      }
      // Claiming comes after the filter and before kept is moved away below.
      for (const auto& m : kept) model.claimed_nodes.insert(m);
      if (auto it = model.subgraph_index.find(*id); it != model.subgraph_index.end()) {
        auto& sg = model.subgraphs[it->second];
        // A subgraph id used again adds members to the first entry, whose title, direction and
        // label type stay as they were.
        sg.members.insert(sg.members.end(), kept.begin(), kept.end());
      } else {
        FlowSubgraph sg;
        sg.id = *id;
        sg.members = std::move(kept);
        sg.title = std::string(util::js_trim(title_text));
        sg.dir = std::move(dir);
        sg.label_type = f.id || f.title ? f.title_type : kMarkdown;
        model.subgraph_index[sg.id] = model.subgraphs.size();
        model.subgraphs.push_back(std::move(sg));
      }
      body = std::move(f.saved_body);
      in_subgraph = f.saved_in_subgraph;
      // The closed subgraph becomes a member of the one around it, standing in for the nodes it
      // claimed.
      if (in_subgraph) body.emplace_back(TextItem{*id});
      continue;
    }
    auto item = p.statement();
    if (!item) return Err(std::move(item.error()));
    // At the top level items are dropped, since the model already holds their nodes and edges.
    if (*item && in_subgraph) body.push_back(std::move(**item));
  }
  if (p.cur() && p.cur()->kind != K::End) return Err(p.error(kStatementList));
  return model;
}

}  // namespace orvane::diagrams::flowchart
