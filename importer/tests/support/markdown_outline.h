// The top-level block kinds of Markdown as the project's parser reads it,
// e.g. "h1 p table": a compact check that written Markdown parses back into
// the intended structure.
#pragma once
#ifdef OSTREL_HAVE_MARKDOWN_PARSER

#include <string>

#include "markdown_parser/markdown_parser.h"

namespace folivex::testing {

inline std::string block_outline(const std::string& md) {
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, md, mdp::preview_options());
  std::string out;
  for (mdp::NodeId c = arena[root].first_child; c != mdp::kNoNode; c = arena[c].next_sibling) {
    const mdp::Node& n = arena[c];
    std::string k;
    switch (n.kind) {
      case mdp::NodeKind::Heading:
        k = "h" + std::to_string(n.heading().level);
        break;
      case mdp::NodeKind::Paragraph:
        k = "p";
        break;
      case mdp::NodeKind::List:
        k = n.list().list_type == mdp::ListType::Ordered ? "ol" : "ul";
        break;
      case mdp::NodeKind::BlockQuote:
        k = "quote";
        break;
      case mdp::NodeKind::CodeBlock:
        k = "code";
        break;
      case mdp::NodeKind::Table:
        k = "table";
        break;
      case mdp::NodeKind::FootnoteDefinition:
        k = "fndef";
        break;
      case mdp::NodeKind::ThematicBreak:
        k = "hr";
        break;
      default:
        k = std::string(mdp::node_kind_name(n.kind));
    }
    if (!out.empty()) out += ' ';
    out += k;
  }
  return out;
}

}  // namespace folivex::testing

#endif
