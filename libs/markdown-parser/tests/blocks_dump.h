#pragma once
// Tree dump for block tests: one line per node, "Kind (l:c-l:c)" indented by
// depth, with the text of Text nodes and the literal of code blocks.
#include <string>

#include "markdown_parser/markdown_parser.h"

namespace mdp::test {

inline std::string span_text(const SourceSpan& s) {
  return std::to_string(s.start.line) + ":" + std::to_string(s.start.column) + "-" +
         std::to_string(s.end.line) + ":" + std::to_string(s.end.column);
}

inline std::string dump_tree(const NodeArena& arena, NodeId root, bool spans = true) {
  std::string out;
  int depth = 0;
  Traversal walk(arena, root);
  while (auto step = walk.next()) {
    const Node& n = arena[step->first];
    if (step->second == Edge::Leave) {
      --depth;
      continue;
    }
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += node_kind_name(n.kind);
    if (spans) out += " (" + span_text(n.span) + ")";
    if (n.kind == NodeKind::Text) out += " \"" + std::string(n.text()) + "\"";
    if (n.kind == NodeKind::CodeBlock) out += " \"" + n.code_block().literal + "\"";
    out += "\n";
    ++depth;
  }
  return out;
}

}  // namespace mdp::test
