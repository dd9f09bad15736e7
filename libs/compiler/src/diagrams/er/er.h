/*
 * Declares the data model, token format and entry points of the er kind. ErDiagram is the shared
 * state: parse_er_diagram and the editing functions take it by mutable reference, while
 * render_er_svg takes it as const, so whatever the drawing needs from the model must be in place
 * before rendering. Names are resolved through maps of positions kept beside the vectors, and the
 * two have to change together.
 */
#pragma once
// The entity-relationship kind: a mode-machine lexer, a hand-written
// statement parser filling ErDiagram, and the renderer over the compound
// layout.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "text/url_policy.h"
#include "util/config_value.h"

namespace orvane::diagrams::er {

// ---- model ----

enum class Cardinality : std::uint8_t {
  MD_PARENT = 0,
  ONE_OR_MORE = 1,
  ONLY_ONE = 2,
  ZERO_OR_MORE = 3,
  ZERO_OR_ONE = 4
};

// A default-constructed spec means exactly one on both ends with an identifying line.
struct RelSpec {
  Cardinality card_a = Cardinality::ONLY_ONE;
  Cardinality card_b = Cardinality::ONLY_ONE;
  bool identifying = true;
};

struct ErAttribute {
  std::string type_name;
  std::string name;
  std::vector<std::string> keys;
  std::string comment;
};

struct ErEntity {
  std::string name;
  std::string alias;
  std::vector<ErAttribute> attributes;
  // One string rather than a list, unlike css_styles, and it starts out holding the default class
  // instead of being empty.
  std::string css_classes = "default";
  std::vector<std::string> css_styles;
  std::string id;
};

struct ErRelationship {
  std::string entity_a;
  std::string entity_b;
  std::string role;
  RelSpec rel_spec;
};

struct ErClassDef {
  std::string id;
  std::vector<std::string> styles;
  std::vector<std::string> text_styles;
};

struct ErSubgraph {
  std::vector<std::string> classes;
  std::vector<std::string> styles;
  std::string id;
  std::vector<std::string> members;
  std::string label;
  // Unset is distinct from any given direction, whereas ErDiagram::direction always has a value
  // and starts as TB.
  std::optional<std::string> direction;
};

// Declaration text that class applications may copy into the drawing;
// beyond it the parse fails with the output-limit error.
inline constexpr std::uint64_t kStyleCopyBudget = 1000000;

// The maps store positions, not pointers, so they survive reallocation when a vector grows.
// Erasing or reordering elements would leave them pointing at the wrong entries.
struct ErDiagram {
  std::vector<ErClassDef> class_defs;
  std::map<std::string, std::size_t> class_def_index;
  std::vector<ErEntity> entities;
  std::map<std::string, std::size_t> entity_index;
  std::vector<ErRelationship> relationships;
  std::vector<ErSubgraph> subgraphs;
  std::map<std::string, std::size_t> subgraph_index;
  std::set<std::string> claimed_members;
  // An unset optional tells a text that was never given apart from one given as empty.
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  std::string direction = "TB";
};

std::size_t get_or_add_entity(ErDiagram& d, std::string_view name, std::string_view alias);
// The rows are taken by value, so a caller finished with them can move them in and avoid copying
// the strings.
void add_entity_attributes(ErDiagram& d, std::string_view name, std::vector<ErAttribute> rows);
// Takes the diagram as mutable, so do not treat this as a plain read-only lookup.
std::string entity_ref_id(ErDiagram& d, std::string_view name);
void add_relationship(ErDiagram& d, std::string_view a, std::string_view role, std::string_view b,
                      RelSpec spec);
void apply_classes(ErDiagram& d, const std::vector<std::string>& names,
                   const std::vector<std::string>& classes);
void apply_styles(ErDiagram& d, const std::vector<std::string>& names, const std::vector<std::string>& decls);
void define_classes(ErDiagram& d, const std::vector<std::string>& ids, const std::vector<std::string>& decls);
void close_subgraph(ErDiagram& d, std::string_view id, std::string_view label,
                    const std::vector<std::string>& items, std::optional<std::string> direction);

// ---- lexer ----

enum ErTokenKind : std::uint8_t {
  kEnd = 0,
  kInvalid,
  kErDiagram,
  kEof,
  kNewline,
  kColon,
  kStyleSeparator,
  kBlockStart,
  kBlockStop,
  kSqs,
  kSqe,
  kAccTitle,
  kAccTitleValue,
  kAccDescr,
  kAccDescrValue,
  kAccDescrMultiline,
  kEndKeyword,
  kSubgraph,
  kDirectionTb,
  kDirectionBt,
  kDirectionRl,
  kDirectionLr,
  kClassDef,
  kUnicodeText,
  kStyleText,
  kComma,
  kClass,
  kStyle,
  kSemi,
  kNum,
  kBrkt,
  kEntityName,
  kDecimalNum,
  kEntityOne,
  kAttributeWord,
  kAttributeKey,
  kComment,
  kZeroOrOne,
  kZeroOrMore,
  kOneOrMore,
  kOnlyOne,
  kMdParent,
  kNonIdentifying,
  kIdentifying,
  kWord,
  kChar,
};

std::string_view er_token_name(std::uint8_t kind);

// A token holds no text of its own, only numbers, so the source must be kept to recover what it
// covers. The 32-bit fields cannot represent positions of 4 GiB or more. A default token has kind
// kEnd.
struct ErToken {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint8_t kind = kEnd;
};

std::vector<ErToken> lex_er_diagram(std::string_view source);

// ---- parser, renderer, compile step ----

std::expected<void, CompileError> parse_er_diagram(std::string_view source, ErDiagram& diagram);

struct ErDrawing {
  std::vector<text::LinkRecord> links;
  std::string svg;
  double height = 0;
  double width = 0;
};

// The top_to_bottom flag is passed separately from the direction stored in the diagram, so the
// caller has to supply both.
ErDrawing render_er_svg(const ErDiagram& diagram, const util::ConfigValue& config,
                        const DiagramOptions& options, const text::UrlPolicy& policy, bool top_to_bottom);

std::string write_er_marker(std::string_view name, double x, double y, double ux, double uy);
std::string er_type_text(std::string_view text);
// The diagram is const here, so looking up a class name cannot add a definition for it.
std::vector<std::string> collect_class_styles(const ErDiagram& d,
                                              const std::vector<std::string>& class_names);

// The dispatch table registers this function under the er kind, so its signature must stay in step
// with the other compile functions listed there.
CompileResult compile_er(const CompileContext& ctx, const DiagramOptions& options,
                         const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::er
