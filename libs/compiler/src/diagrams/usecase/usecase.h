#pragma once
// The use-case kind: its token lexer (the parser, model and renderer build
// on the token list).
#include <cstdint>
#include <expected>
#include <string_view>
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

}  // namespace orvane::diagrams::usecase
