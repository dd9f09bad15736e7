/*
 * Carries a class diagram from source text to SVG through records that later steps read by index
 * or pointer. lex_class cuts the source into ClassToken views, a ClassParser walks them, and the
 * model operations work on a ClassModel. build_class_graph then flattens that model into one list
 * of nodes and one of edges, with namespaces as clusters, and the render functions take the model
 * together with the configuration and options. Tokens point into the source and graph nodes point
 * into the model, so the source must outlive the tokens and the model must outlive the graph.
 */
#pragma once
// The class kind: lexer, parser, model operations, member parsing, the
// layout graph and the renderer. ClassModel is the one record shared by the
// parsing and the drawing side.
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

namespace orvane::diagrams::classes {

// ---- model ----

enum class RelationEnd : std::uint8_t {
  // The values follow the order of the token kinds kAggregation to kLollipop: 33 there lines up
  // with 0 here, and 37 with 4.
  Aggregation = 0,
  Extension = 1,
  Composition = 2,
  Dependency = 3,
  Lollipop = 4
};

struct ClassMember {
  std::string classifier;
  std::string text;
  std::string parameters;
  std::string return_type;
  std::string visibility;
  bool is_method = false;
};

// namespace_name holds the id of a ClassNamespace, or nothing for a class outside them all. In the
// graph a name that has no cluster leaves the class at the top level.
struct ClassNode {
  std::vector<std::string> annotations;
  std::string css_classes = "default";
  std::string id;
  std::string label;
  std::vector<ClassMember> attributes;
  std::vector<ClassMember> methods;
  std::vector<std::string> styles;
  std::string generic;
  std::optional<std::string> link;
  std::optional<std::string> link_target;
  std::optional<std::string> namespace_name;
  std::optional<std::string> tooltip;
  bool has_click = false;
};

// id1 and id2 name classes, except that a Lollipop end whose opposite end is empty names a
// LollipopInterface. The title default "none" marks an absent title; build_class_graph turns it
// into an empty string, so a title spelled "none" comes out empty too.
struct ClassRelation {
  std::string id1;
  std::string id2;
  std::string title1 = "none";
  std::string title2 = "none";
  std::optional<std::string> label;
  std::optional<RelationEnd> end1;
  std::optional<RelationEnd> end2;
  bool dotted = false;
};

// A note gets an edge only when class_id names an existing class; otherwise it stays an
// unconnected node. index goes into the id of that edge, so linked notes need different values to
// get different edge ids.
struct ClassNote {
  std::string id;
  std::string text;
  std::optional<std::string> class_id;
  std::optional<std::string> namespace_name;
  std::size_t index = 0;
};

struct ClassNamespace {
  std::vector<std::string> children;
  std::vector<std::string> classes;
  std::string id;
  std::string label;
  std::vector<std::string> notes;
  std::optional<std::string> parent;
  // The flat layout makes a cluster only where this is true. Classes and notes of other namespaces
  // move to the nearest declared ancestor, or to the top level when there is none.
  bool declared = false;
};

// class_id ties the interface to the class whose cluster it joins. Relations find it by its own id
// in a table apart from the classes, so an interface and a class with the same id do not clash
// there.
struct LollipopInterface {
  std::string class_id;
  std::string id;
  std::string label;
};

struct StyleClassDef {
  std::string name;
  std::vector<std::string> styles;
  std::vector<std::string> text_styles;
};

// The index maps lead from an id to a position in the matching vector; namespace_index, for one,
// is followed into namespaces without a bounds check. Erasing or reordering entries of such a
// vector makes its map wrong. Graph nodes also keep pointers into classes, so growing that vector
// after the graph is built can leave them dangling.
struct ClassModel {
  std::vector<ClassNode> classes;
  std::map<std::string, std::size_t> class_index;
  std::vector<LollipopInterface> interfaces;
  std::vector<std::string> namespace_stack;
  std::vector<ClassNamespace> namespaces;
  std::map<std::string, std::size_t> namespace_index;
  std::vector<ClassNote> notes;
  std::map<std::string, std::size_t> note_index;
  std::vector<ClassRelation> relations;
  std::vector<StyleClassDef> style_defs;
  std::map<std::string, std::size_t> style_def_index;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  std::string direction = "TB";
  std::map<std::string, std::vector<std::size_t>> css_class_members;
  std::size_t style_copy_bytes = 0;  // declaration text copied into classes by classDef
};

// Beyond this much copied declaration text the parse fails with the
// output-limit error: a classDef repeated over many classes multiplies.
inline constexpr std::size_t kStyleCopyBudget = 4000000;

// ---- lexer ----

enum ClassTokenKind : std::uint8_t {
  // Each value is also the row of its name in the lexer's kTokenNames table, so a kind added in
  // the middle needs its name at the same row. kEnd closes a token list that was read to the end;
  // the token before it is kEof or another kind chosen by the mode the lexer ended in.
  kEnd = 0,
  kInvalid = 1,
  kClassDiagram = 2,
  kNewline = 3,
  kEof = 4,
  kSqs = 5,
  kStr = 6,
  kSqe = 7,
  kDot = 8,
  kGenericType = 9,
  kLabel = 10,
  kAccTitle = 11,
  kAccTitleValue = 12,
  kAccDescr = 13,
  kAccDescrValue = 14,
  kAccDescrMultilineValue = 15,
  kStructStart = 16,
  kStructStop = 17,
  kNamespace = 18,
  kStyleSeparator = 19,
  kAnnotationStart = 20,
  kAnnotationEnd = 21,
  kClass = 22,
  kMember = 23,
  kNoteFor = 24,
  kNote = 25,
  kClassDef = 26,
  kAlpha = 27,
  kComma = 28,
  kDirectionTb = 29,
  kDirectionBt = 30,
  kDirectionRl = 31,
  kDirectionLr = 32,
  kAggregation = 33,
  kExtension = 34,
  kComposition = 35,
  kDependency = 36,
  kLollipop = 37,
  kLine = 38,
  kDottedLine = 39,
  kCallback = 40,
  kLink = 41,
  kLinkTarget = 42,
  kClick = 43,
  kCallbackName = 44,
  kCallbackArgs = 45,
  kHref = 46,
  kStyle = 47,
  kCssClass = 48,
  kColon = 49,
  kBrkt = 50,
  kPct = 51,
  kMinus = 52,
  kUnicodeText = 53,
  kBquoteStr = 54,
  kEdgeState = 55,
  kEofInStruct = 56,
  kOpenInStruct = 57,
  kPlus = 58,
  kEquals = 59,
  kPunctuation = 60,
};

// text is a view into the source, without the quotes in the case of a string, and is empty for
// invalid and end tokens. position is a byte offset, which still places an error when text is
// empty.
struct ClassToken {
  std::string_view text;
  std::size_t position = 0;
  std::uint8_t kind = kEnd;
};

std::string_view class_token_name(std::uint8_t kind);
std::vector<ClassToken> lex_class(std::string_view source);

// ---- parser ----

struct ClassParser {
  std::string_view source;
  // Borrowed, and null until set: the token vector has to stay alive and in place while the parser
  // uses it.
  const std::vector<ClassToken>* tokens = nullptr;
  std::size_t index = 0;
};

CompileError class_parse_error(const ClassParser& parser, std::string_view expected);
std::expected<void, CompileError> parse_class_tokens(ClassParser& parser, ClassModel& model);
std::expected<ClassModel, CompileError> parse_class_source(std::string_view source,
                                                           const std::optional<std::string>& title);

// ---- model operations ----

struct SplitName {
  std::string id;
  std::string generic;
};
SplitName split_generic(std::string_view name);
std::string class_ref_id(std::string_view name);

std::size_t ensure_class(ClassModel& model, std::string_view name);
void add_annotation(ClassModel& model, std::string_view name, std::string_view text);
void add_member(ClassModel& model, std::string_view name, std::string_view text);
void add_relation(ClassModel& model, std::string_view name1, std::string_view name2,
                  std::optional<std::string_view> title1, std::optional<std::string_view> title2,
                  std::optional<std::string> label, std::optional<RelationEnd> end1,
                  std::optional<RelationEnd> end2, bool dotted);
std::string add_note(ClassModel& model, std::string_view text, std::optional<std::string_view> class_name);
void open_namespace(ClassModel& model, std::string_view name, std::optional<std::string_view> label);
void close_namespace(ClassModel& model, const std::vector<std::string>& classes,
                     const std::vector<std::string>& notes);
void set_acc_descr(ClassModel& model, std::string_view text);
void add_style_def(ClassModel& model, const std::vector<std::string>& names,
                   const std::vector<std::string>& declarations);
void add_styles(ClassModel& model, std::string_view id, const std::vector<std::string>& declarations);
void add_css_class(ClassModel& model, std::string_view names, std::string_view css_class);
void set_clickable(ClassModel& model, std::string_view names);
void set_link(ClassModel& model, std::string_view names, std::string_view url,
              std::optional<std::string_view> target);
void set_tooltip(ClassModel& model, std::string_view names, std::string_view text);

// ---- members ----

struct MemberDisplay {
  std::string classifier;
  std::string text;
  double width = 0;
};
ClassMember parse_member(std::string_view text, bool method_form);
MemberDisplay member_display(const ClassMember& member, double font_size);

// ---- layout graph ----

enum class GraphKind : std::uint8_t { Class = 0, Interface = 1, Note = 2, Namespace = 3 };

// parent is an index into ClassGraph::nodes, or -1 at the top level. In a graph from
// build_class_graph, class_node is set only for kind Class, and cluster is true only for kind
// Namespace.
struct ClassGraphNode {
  std::string id;
  std::string label;
  std::optional<std::string> namespace_name;
  const ClassNode* class_node = nullptr;
  std::int32_t parent = -1;
  bool cluster = false;
  GraphKind kind = GraphKind::Class;
};

// source and target are node indices. A relation whose end names no known class or interface keeps
// its edge with that side empty, so test both before indexing. Note edges have both sides set, but
// no titles, label or end kinds.
struct ClassGraphEdge {
  std::optional<std::size_t> source;
  std::optional<std::size_t> target;
  std::string id;
  std::string title1;
  std::string title2;
  std::optional<std::string> label;
  std::optional<RelationEnd> end1;
  std::optional<RelationEnd> end2;
  bool note_edge = false;
  bool dotted = false;
};

// Namespaces come first in nodes, then classes, notes and interfaces; edges holds note links
// before relations. Parents and edge ends are positions in nodes, so sorting or removing nodes
// means renumbering both.
struct ClassGraph {
  std::vector<ClassGraphNode> nodes;
  std::vector<ClassGraphEdge> edges;
};

// memo holds answers for one model, misses included, and is used only when hierarchical is false;
// model must be set in that case. Start a new resolver when the namespaces change, or outdated
// answers come back.
struct NamespaceResolver {
  bool hierarchical = true;
  std::map<std::string, std::optional<std::string>> memo;
  const ClassModel* model = nullptr;
};
std::optional<std::string> resolve_namespace_cluster(NamespaceResolver& ctx,
                                                     const std::optional<std::string>& name);

ClassGraph build_class_graph(const ClassModel& model, bool hierarchical);

// One declaration per property, the latest, in order of first appearance.
struct StyleCollector {
  std::vector<std::pair<std::string, std::string>> entries;  // property, declaration
  std::map<std::string, std::string> known;                  // declaration -> property
};
void collect_class_style(StyleCollector& collector, std::string_view declaration);
std::string label_attributes(double font_size);

// ---- renderer ----

struct ClassRenderResult {
  std::vector<text::LinkRecord> links;
  std::string svg;
  double height = 0;
  double width = 0;
};

ClassRenderResult class_render_pass(const ClassModel& model, const util::ConfigValue& config,
                                    const DiagramOptions& options, const text::UrlPolicy& policy,
                                    bool force_top_to_bottom, bool compact_clusters);
ClassRenderResult render_class_diagram(const ClassModel& model, const util::ConfigValue& config,
                                       const DiagramOptions& options, const text::UrlPolicy& policy,
                                       bool force_top_to_bottom);

CompileResult compile_class(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::classes
