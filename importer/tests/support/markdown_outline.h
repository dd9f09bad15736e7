// The top-level block kinds of Markdown as the project's parser reads it,
// e.g. "h1 p table": a compact check that written Markdown parses back into
// the intended structure.
#pragma once
#ifdef OSTREL_HAVE_MARKDOWN_PARSER

#include <string>
#include <vector>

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

// Every list item of Markdown as the project's parser reads it, in document
// order: "depth marker text" with depth 0 for a top-level list, the marker
// "-" for a bullet or the item's number, and the text of its first
// paragraph, e.g. "1 2. Check its checksum". Items of two lists that are
// split apart read the same as one list's only where their numbers do.
inline std::vector<std::string> list_items(const std::string& md) {
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, md, mdp::preview_options());
  std::vector<std::string> out;
  // Pre-order walk with an explicit stack: (node, list depth of the node).
  std::vector<std::pair<mdp::NodeId, int>> stack{{root, -1}};
  while (!stack.empty()) {
    const auto [id, depth] = stack.back();
    stack.pop_back();
    const mdp::Node& n = arena[id];
    const int inner = n.kind == mdp::NodeKind::List ? depth + 1 : depth;
    if (n.kind == mdp::NodeKind::Item) {
      const mdp::ListData& list = arena[n.parent].list();
      std::uint32_t number = list.start;
      for (mdp::NodeId p = n.previous_sibling; p != mdp::kNoNode; p = arena[p].previous_sibling) ++number;
      std::string text;
      for (mdp::NodeId c = n.first_child; c != mdp::kNoNode; c = arena[c].next_sibling) {
        if (arena[c].kind != mdp::NodeKind::Paragraph) continue;
        std::vector<mdp::NodeId> inlines{arena[c].first_child};
        while (!inlines.empty()) {
          const mdp::NodeId t = inlines.back();
          inlines.pop_back();
          if (t == mdp::kNoNode) continue;
          inlines.push_back(arena[t].next_sibling);
          if (arena[t].kind == mdp::NodeKind::Text) text += arena[t].text();
          inlines.push_back(arena[t].first_child);
        }
        break;
      }
      const bool ordered = list.list_type == mdp::ListType::Ordered;
      out.push_back(std::to_string(depth) + " " + (ordered ? std::to_string(number) + "." : "-") + " " +
                    text);
    }
    std::vector<mdp::NodeId> children;
    for (mdp::NodeId c = n.first_child; c != mdp::kNoNode; c = arena[c].next_sibling) children.push_back(c);
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, inner});
  }
  return out;
}

}  // namespace folivex::testing

#endif
