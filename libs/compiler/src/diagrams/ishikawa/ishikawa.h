#pragma once
// The Ishikawa (fishbone) kind: an indented outline of an effect, its
// categories and their causes, drawn as a fishbone or, on narrow pages, as
// a compact outline.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::ishikawa {

enum IshikawaTokenKind : std::uint16_t {
  kEnd = 0,
  kEof,
  kSpaceLine,
  kNl,
  kIshikawa,
  kSpaceList,
  kText,
};

struct IshikawaToken {
  std::uint16_t kind;
  std::size_t start;
  std::size_t end;
};

struct IshikawaNode {
  std::string text;
  std::vector<std::size_t> children;
};

struct IshikawaModel {
  std::vector<IshikawaNode> nodes;  // node 0 is the effect
  std::optional<std::uint64_t> base_indent;
  std::optional<std::string> title;
};

std::vector<IshikawaToken> lex_ishikawa(std::string_view source);
std::expected<IshikawaModel, CompileError> parse_ishikawa(std::string_view source,
                                                          const std::optional<std::string>& front_title);

struct IshikawaDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
IshikawaDrawing render_ishikawa(const IshikawaModel& model, const DiagramOptions& options, bool compact);

CompileResult compile_ishikawa(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&);

}  // namespace orvane::diagrams::ishikawa
