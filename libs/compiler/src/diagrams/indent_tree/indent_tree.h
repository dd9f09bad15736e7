#pragma once
// The indentation tree language of the mindmap and kanban kinds: one node
// per line, its depth from the indentation, optional delimiters, icon and
// class decorations and (kanban) a block of YAML metadata.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"

namespace orvane::diagrams::indent_tree {

enum TreeTokenKind : std::uint8_t {
  kEnd = 0,
  kInvalid,
  kSpaceLine,
  kNl,
  kEof,
  kHeader,
  kSpaceList,
  kIcon,
  kClass,
  kNodeDStart,
  kNodeId,
  kNodeDescr,
  kNodeDEnd,
  kShapeData,
};

struct TreeToken {
  TreeTokenKind kind;
  std::string text;
  std::size_t position;
};

std::vector<TreeToken> lex_tree_source(std::string_view text, bool kanban);

// End of the characters before the next line break, and whether any.
std::pair<std::size_t, bool> rest_of_line_end(std::string_view text, std::size_t position);

struct TreeNode {
  std::uint64_t level = 0;
  std::string id;
  std::string text;
  std::optional<std::string> start;  // delimiters; none for a bare id
  std::optional<std::string> end;
  std::optional<std::string> shape_data;
};

// The semantic actions of a kind. An action may record an error; the
// statement loop keeps going and the caller prefers the recorded error.
struct TreeActions {
  virtual ~TreeActions() = default;
  virtual void add_node(TreeNode node) = 0;
  virtual void decorate(std::optional<std::string_view> icon, std::optional<std::string_view> cls) = 0;
};

// Runs the statement loop over the tokens, calling the actions; the parse
// or lexical error when a statement does not fit.
std::optional<CompileError> parse_tree_source(std::string_view source, bool kanban, TreeActions& actions);

}  // namespace orvane::diagrams::indent_tree
