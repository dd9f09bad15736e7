#pragma once
// The state kind: lexer, parser, model builder and renderer around one
// model record, StateModel.
//
// Other names for the same records and operations, as the parser and
// renderer documents call them:
//   StateDocument            -> StateModel
//   StateDecl                -> ParsedState
//   compile_state_diagram    -> compile_state
//   lex_state_diagram        -> next_state_token
//   parse_state_diagram      -> parse_state_source
//   parse_state_ref          -> parse_id_statement
//   push_composite_scope     -> open_composite_scope
//   resolve_pseudo_state     -> translate_state_id
//   match_state_marker       -> find_state_marker
//   snap_edge_end_to_shape   -> snap_edge_end
//   draw_state_dividers      -> write_region_dividers
//   render_state_diagram     -> render_state_model
//   Style statement          -> StateStatement::StyleDef
//   StateNode.descriptions   -> extra_descriptions
//   StateNode.class_styles   -> css_compiled_styles
//   StateNode.node_styles    -> css_styles
//   StateNode.anchor_id      -> owner_id
//   StateNode.kind           -> type
//   StateEdge.from_id/to_id  -> start/end, class_text -> classes
//
// Statements live in one arena; a statement list is a list of arena
// positions, so nesting costs no recursion in walks or destructors.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "text/url_policy.h"
#include "util/config_value.h"

namespace orvane::diagrams::state {

// ---- tokens ----

enum StateTokenKind : std::uint8_t {
  kAccDescr = 0,
  kAccDescrMultilineValue = 1,
  kAccDescrValue = 2,
  kAccTitle = 3,
  kAccTitleValue = 4,
  kArrow = 5,
  kAs = 6,
  kChoice = 7,
  kClass = 8,
  kClassDef = 9,
  kClassDefId = 10,
  kClassDefStyleOpts = 11,
  kClassEntityIds = 12,
  kClick = 13,
  kCompositState = 14,
  kConcurrent = 15,
  kDefault = 16,
  kDefaultClassDefId = 17,
  kDescr = 18,
  kDirectionBt = 19,
  kDirectionLr = 20,
  kDirectionRl = 21,
  kDirectionTb = 22,
  kEdgeState = 23,
  kEnd = 24,
  kLexFailure = 25,
  kFork = 26,
  kHideEmpty = 27,
  kHref = 28,
  kId = 29,
  kInvalid = 30,
  kJoin = 31,
  kLeftOf = 32,
  kNl = 33,
  kNote = 34,
  kNoteText = 35,
  kRightOf = 36,
  kScale = 37,
  kSd = 38,
  kStateDescr = 39,
  kString = 40,
  kStructStart = 41,
  kStructStop = 42,
  kStyle = 43,
  kStyleIds = 44,
  kStyleSeparator = 45,
  kStyleClass = 46,
  kStyleDefStyleOpts = 47,
  kWidth = 48,
  kUnnamed = 49,
};

struct StateToken {
  std::string_view text;
  std::size_t start = 0;
  std::uint8_t kind = kEnd;
};

std::string_view state_token_name(std::uint8_t kind);

struct StateLexResult {
  std::vector<StateToken> tokens;
  std::optional<std::string> error;
};
StateLexResult lex_state_source(std::string_view source);

// ---- model ----

struct StateDescription {
  enum class Kind : std::uint8_t { None, One, Many } kind = Kind::None;
  std::vector<std::string> texts;  // One: one text; Many: the list
  static StateDescription one(std::string t) { return {Kind::One, {std::move(t)}}; }
};

struct StateNote {
  std::string text;
  std::optional<std::string> position;
};

inline constexpr std::uint8_t kStartEnd = 0;
inline constexpr std::uint8_t kStartStart = 1;
inline constexpr std::uint8_t kStartNeither = 2;

using StatementList = std::vector<std::uint32_t>;  // arena positions

struct ParsedState {
  StateDescription description;
  std::string id;
  std::optional<std::vector<std::string>> classes;
  std::optional<std::vector<std::string>> descriptions;
  std::optional<StatementList> doc;
  std::optional<StateNote> note;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::vector<std::string>> text_styles;
  std::string type = "default";
  std::uint8_t start = kStartNeither;
};

struct StateStatement {
  enum class Kind : std::uint8_t { ApplyClass, ClassDef, Click, Direction, Relation, State, StyleDef, Text };
  Kind kind = Kind::Text;
  ParsedState state;   // State, Click, Relation source
  ParsedState target;  // Relation target
  std::string first;   // ids / class id / url / direction / text
  std::string second;  // class name / style text / tooltip
  std::optional<std::string> label;
};

struct StyleClass {
  std::string id;
  std::vector<std::string> styles;
  std::vector<std::string> text_styles;
};
struct StateLink {
  std::string id, url, tooltip;
};
struct StateRelation {
  std::string from, to, label;
};

struct StateNode {
  std::string css_classes;
  std::vector<std::string> css_compiled_styles;
  std::vector<std::string> css_styles;
  std::vector<std::string> extra_descriptions;
  std::string id;
  std::optional<std::string> label;
  std::optional<std::string> owner_id;
  std::optional<std::string> parent_id;
  std::optional<std::string> position;
  std::uint32_t plain_cluster = 0;
  std::uint32_t cluster_index = 0;
  std::optional<std::string> dir;
  std::string shape;
  std::optional<std::string> type;
  bool is_group = false;
};

struct StateEdge {
  std::string end;
  std::string id;
  std::string label;
  std::string start;
  std::string classes;
  std::optional<std::string> pattern;
};

struct StateModel {
  std::vector<StateStatement> arena;
  std::vector<StyleClass> style_classes;
  std::vector<StateEdge> edges;
  std::vector<StateNode> nodes;
  std::vector<StateLink> links;
  std::vector<StateRelation> relations;
  StatementList root_statements;
  std::vector<std::pair<bool, std::size_t>> state_docs;
  std::vector<ParsedState> states;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  std::map<std::string, std::size_t> style_class_index;
  std::map<std::string, std::size_t> link_index;
  std::map<std::string, std::size_t> state_index;
  std::uint32_t divider_count = 0;
};

// Work the class definitions and applications may copy, in declaration
// texts; beyond it the build fails with the output-limit error.
inline constexpr std::size_t kStyleCopyBudget = 4000000;

// ---- text routines ----
std::string strip_description_colon(std::string_view text);
std::string collapse_line_indents(std::string_view text);
std::string replace_first(std::string_view text, std::string_view pattern, std::string_view replacement);
std::string_view trim_double_quotes(std::string_view text);
void translate_state_id(ParsedState& state, std::string_view parent, bool first);
std::optional<int> find_state_marker(std::string_view text, std::size_t pos);

// ---- parsing and building ----
CompileError state_parse_error(std::string_view source, const std::vector<StateToken>& tokens,
                               std::size_t pos, const std::optional<std::string>& lexer_error,
                               std::string_view expected);
std::string state_expected_tokens_error(std::string_view first);
std::expected<void, CompileError> parse_state_source(std::string_view source, StateModel& model);
std::expected<void, CompileError> build_state_model(StateModel& model, StatementList root);

// ---- rendering ----
struct StateDrawing {
  std::vector<text::LinkRecord> links;
  std::string svg;
  double width = 0;
  double height = 0;
};
StateDrawing render_state_model(const StateModel& model, const util::ConfigValue& config,
                                const DiagramOptions& options, const text::UrlPolicy& policy,
                                bool force_vertical);
std::string diagram_direction(const StateModel& model);

CompileResult compile_state(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::state
