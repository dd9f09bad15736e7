/*
 * Holds the C4 model and token kinds, and declares the lexer and parser that join them.
 * parse_c4_diagram lexes the source itself, walks the tokens once and fills a C4Diagram that its
 * caller owns. Boundaries and shapes use the same element struct but live in separate vectors,
 * with maps from strings to positions beside them.
 */
#pragma once
// The C4 kind's grammar and model: shapes, nested boundaries and relations
// filled by macro statements.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compiler/compiler.h"

namespace orvane::diagrams::c4 {

struct C4Attribute {
  std::string key;
  std::string value;
  bool operator==(const C4Attribute&) const = default;
};

// One macro argument. A slot left empty in the source arrives as a default C4Arg, so the arguments
// after it keep their places.
struct C4Arg {
  bool attribute = false;  // $key="value"
  std::string text;        // plain text, or the value
  std::string key;
};

struct C4Element {
  std::optional<std::size_t> parent_boundary;
  std::string alias;
  std::string shape_kind;
  std::string label;
  std::optional<C4Attribute> alias_attribute;
  std::optional<std::string> bg_color, border_color, descr;
  std::optional<std::vector<C4Attribute>> extra_attributes;
  std::optional<std::string> font_color;
  std::optional<C4Attribute> label_attribute;
  std::optional<std::string> legend_sprite, legend_text, link, node_type, shadowing, shape, sprite, tags,
      techn, type;
};

struct C4Relation {
  std::optional<double> offset_x, offset_y;
  std::string from;
  std::string label;
  std::string to;
  std::string type;
  std::optional<std::string> descr;
  std::optional<std::vector<C4Attribute>> extra_attributes;
  std::optional<C4Attribute> from_attribute, label_attribute;
  std::optional<std::string> line_color, link, sprite, tags, techn, text_color;
  std::optional<C4Attribute> to_attribute;
};

struct C4Diagram {
  std::vector<C4Element> boundaries;
  std::vector<C4Relation> relations;
  std::vector<C4Element> shapes;
  std::vector<std::size_t> boundary_stack;
  // diagram_type takes the header word as written, and the parser sets it last, once the whole
  // source has been accepted. A second title replaces the first.
  std::optional<std::string> acc_descr, acc_title, diagram_type, title;
  std::map<std::string, std::size_t> boundary_index;
  double boundaries_per_row = 2;
  std::size_t current_boundary = 0;
  std::map<std::pair<std::string, std::string>, std::size_t> relation_index;
  std::map<std::string, std::size_t> shape_index;
  double shapes_per_row = 4;
};

C4Diagram new_c4_model();
double parse_js_int(std::string_view text);

// Token kinds, in the order of their names (c4_token_name).
enum C4TokenKind : std::uint8_t {
  kEnd = 0,
  kInvalid = 1,
  kDirectionTb = 2,
  kDirectionLr = 5,
  kTitle = 6,
  kAccDescription = 7,
  kAccTitle = 8,
  kAccTitleValue = 9,
  kAccDescr = 10,
  kAccDescrValue = 11,
  kAccDescrMultiline = 12,
  kNewline = 13,
  kC4Context = 14,
  kC4Deployment = 18,
  // From here to kUpdateLayoutConfig the kinds are macros. Lexer and parser test them by range and
  // use them as table offsets, so their order matters.
  kPerson = 19,
  kSystemExtQueue = 26,
  kContainer = 27,
  kComponentExtQueue = 38,
  kEnterpriseBoundary = 39,
  kSystemBoundary = 40,
  kBoundary = 41,
  kContainerBoundary = 42,
  kNode = 43,
  kNodeL = 44,
  kNodeR = 45,
  kRel = 46,
  kRelB = 52,
  kRelIndex = 53,
  kUpdateElStyle = 54,
  kUpdateRelStyle = 55,
  kUpdateLayoutConfig = 56,
  kEofInStruct = 57,
  kAttributeEmpty = 58,
  kStr = 59,
  kStrKey = 60,
  kStrValue = 61,
  kLbrace = 62,
  kRbrace = 63,
  kEof = 64,
};

// A half-open byte range of the source. It holds no text, so it is useful only together with the
// string it was cut from.
struct C4Token {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint8_t kind = kEnd;
};

std::string_view c4_token_name(std::uint8_t kind);
std::vector<C4Token> lex_c4_diagram(std::string_view source);
// Statements are applied as they are read, so a failed call leaves the model partly filled.
std::expected<void, CompileError> parse_c4_diagram(std::string_view source, C4Diagram& model);

}  // namespace orvane::diagrams::c4
