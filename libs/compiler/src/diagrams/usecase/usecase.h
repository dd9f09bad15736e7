#pragma once
// The use-case kind: its token lexer (the parser, model and renderer build
// on the token list).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compiler/compiler.h"
#include "error/errors.h"

namespace orvane::diagrams::usecase {

enum class UseCaseTokenKind : std::uint16_t {
  Eof,
  Usecase,
  Actor,
  SystemBoundary,
  End,
  Direction,
  Td,
  Tb,
  Bt,
  Lr,
  Rl,
  Note,
  For,
  Json,
  ClassDef,
  Class,
  Style,
  Include,
  Extend,
  True,
  False,
  Identifier,
  Number,
  At,
  Comma,
  Colon,
  HashColor,
  CssIdentifier,
  CssEscapedComma,
  Dash,
  Dot,
  Percent,
  CssPunctuation,
  LabelPunctuation,
  LabelSymbol,
  PlainString,
  MarkdownString,
  UnclosedMarkdownString,
  Comment,
  Newline,
  AccDescrBlock,
  AccTitleLine,
  AccDescrLine,
  JsonDeclarationStart,
  JsonObjectLiteral,
  UnclosedJsonObjectLiteral,
  Generalization,
  DependencyArrow,
  StereotypeStart,
  StereotypeEnd,
  StereotypeText,
  UnclosedStereotypeText,
  ClassSeparator,
  ForwardSolid,
  BackwardSolid,
  ForwardCircle,
  BackwardCircle,
  ForwardCross,
  BackwardCross,
  MarkerlessSolid,
  MetadataStart,
  LBrace,
  RBrace,
  LBracket,
  RBracket,
  LParen,
  RParen,
};
inline constexpr std::size_t kUseCaseTokenKinds = 67;

std::string_view usecase_token_name(std::uint16_t kind);

// Tokens are byte ranges; the list ends in three EOF tokens at the end.
std::expected<std::vector<error::UsecaseToken>, CompileError> tokenize_usecase(std::string_view source);

CompileError usecase_lexing_error(std::string_view source, std::size_t start, std::size_t skipped);

// One node of a read JSON object: node 0 is the root; containers come
// before their children.
struct JsonNode {
  enum class Tag : std::uint8_t { Array, Boolean, Null, Number, Object, String };
  Tag tag = Tag::Null;
  std::vector<std::size_t> elements;                         // array
  bool boolean = false;                                      // boolean
  double number = 0;                                         // number
  std::vector<std::pair<std::string, std::size_t>> members;  // object
  std::string string;                                        // string
};

// What the parser records, statement by statement.
struct NodeReference {
  std::string name, label;
  std::size_t label_start = 0, label_end = 0;
  bool label_markdown = false;
  std::size_t start = 0, end = 0;
  bool generated = false;
  std::uint8_t bracket = 2;  // 0 parentheses, 1 square brackets, 2 none
};

struct MetadataProperty {
  std::string key;
  std::variant<std::string, bool> value;
  std::size_t start = 0, end = 0;
};

struct DeclarationStatement {
  std::optional<std::size_t> boundary;
  std::vector<std::string> classes;
  NodeReference reference;
  std::optional<std::vector<MetadataProperty>> metadata;
  std::optional<std::string> stereotype;
  bool is_actor = false;
  std::uint8_t bracket = 2;
};

struct Endpoint {
  NodeReference reference;
  bool has_classes = false;
  bool declared = false;
};

struct RelationshipStatement {
  Endpoint source, target;
  std::optional<std::string> id;
  std::size_t id_start = 0, id_end = 0;
  std::optional<std::string> label;
  std::size_t label_start = 0, label_end = 0;
  bool label_markdown = false;
  std::size_t start = 0, end = 0;
  std::uint32_t length = 1;
  std::uint8_t kind = 0;   // 0 association, 1 extend, 2 generalization, 3 include
  std::uint8_t arrow = 0;  // 0 forward, 1 backward, 2 none, 3/4 forward circle/cross, 5/6 backward
};

struct BoundaryStatement {
  std::vector<std::string> classes;
  NodeReference reference;
};

struct MetadataStatement {
  std::vector<MetadataProperty> properties;
  std::string target;
  std::size_t start = 0, end = 0;
};

struct NoteStatement {
  std::string text;
  std::size_t text_start = 0, text_end = 0;
  bool text_markdown = false;
  std::string target;
  std::size_t start = 0, end = 0;
};

struct JsonStatement {
  std::vector<std::string> classes;
  std::string name;
  std::vector<JsonNode> entries;  // filled by the JSON phase
  std::size_t start = 0, end = 0;
};

struct ClassStatement {
  std::vector<std::string> classes;
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> targets;
};

struct ClassDefStatement {
  std::vector<std::string> names, declarations;
};

struct StyleStatement {
  std::vector<std::string> declarations;
  std::string target;
  std::size_t start = 0, end = 0;
};

struct UseCaseParseResult {
  std::string acc_description, acc_title;
  std::vector<BoundaryStatement> boundaries;
  std::vector<ClassDefStatement> class_defs;
  std::vector<ClassStatement> class_statements;
  std::vector<DeclarationStatement> declarations;
  std::vector<JsonStatement> json_statements;
  std::vector<MetadataStatement> metadata_statements;
  std::vector<NoteStatement> notes;
  std::vector<RelationshipStatement> relationships;
  std::vector<StyleStatement> styles;
  std::optional<std::string> direction;
  std::vector<std::pair<std::size_t, std::size_t>> json_refs;  // statement, literal token
};

struct JsonError {
  std::string message;
  std::size_t offset = 0;
};

// RFC 8259 only; iterative, so nesting depth costs no stack.
std::expected<std::vector<JsonNode>, JsonError> parse_strict_json(std::string_view text);

// The header and the statement loop over a token list.
std::expected<UseCaseParseResult, CompileError> parse_usecase_statements(std::string_view source);

// The statements, then every json statement's object read into its
// entries; a JSON error is placed in the diagram source.
std::expected<UseCaseParseResult, CompileError> parse_usecase_source(std::string_view source);

// Line and column after the first `units` UTF-16 units of the text.
std::pair<std::uint32_t, std::uint32_t> advance_position(std::string_view text, std::uint64_t units,
                                                         std::uint32_t line, std::uint32_t column);

std::string id_from_label(std::string_view text);

}  // namespace orvane::diagrams::usecase
