/*
 * Makes positioned text items as input for tests, and reduces Markdown output to plain lists that
 * are easy to compare. `outline` parses the text into a node arena and walks the tree depth first,
 * sorting blocks by kind and calling `inline_text` for their wording. Each list keeps document
 * order, but the order between different kinds is lost.
 */
#pragma once
// Synthetic text items for the layout and writer tests, and a reader that
// parses Markdown back with our own parser and lists what it found.
#include <markdown_parser/markdown_parser.h>

#include <string>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::testing {

inline TextItem item(std::string text, float x, float y, std::uint32_t page = 1, float size = 10.0f,
                     float width = -1.0f) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.page = page;
  it.font_size = size;
  it.height = size;
  // A negative width asks for an estimate of half the font size per byte: "Total" at size 10 gets
  // 5 * 10 * 0.5 = 25. An explicit 0 is kept. The length comes from `it.text` because `text` has
  // already been moved from.
  it.width = width >= 0 ? width : static_cast<float>(it.text.size()) * size * 0.5f;
  it.font = "Body";
  return it;
}

struct Outline {
  std::vector<std::pair<int, std::string>> headings;  // level, text
  std::vector<std::string> paragraphs;
  // Holds paragraphs that sit directly in a list item, so an item with two paragraphs gives two
  // entries.
  std::vector<std::string> list_items;
  std::vector<std::string> code_blocks;
  std::vector<std::vector<std::vector<std::string>>> tables;  // rows of cells, header first
  std::size_t html_nodes = 0;
};

// Joins the text below `id`, leaving out the node itself. Nested inline nodes contribute through
// their text descendants, so their markup disappears.
inline std::string inline_text(const mdp::NodeArena& arena, mdp::NodeId id) {
  std::string out;
  // Iterative walk over the node's inline descendants.
  std::vector<mdp::NodeId> stack{id};
  std::vector<mdp::NodeId> order;
  while (!stack.empty()) {
    const mdp::NodeId n = stack.back();
    stack.pop_back();
    if (n != id && (arena[n].kind == mdp::NodeKind::Text || arena[n].kind == mdp::NodeKind::CodeSpan)) {
      order.push_back(n);
    }
    if (arena[n].kind == mdp::NodeKind::SoftBreak) order.push_back(n);
    std::vector<mdp::NodeId> kids;
    for (mdp::NodeId c = arena[n].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
      kids.push_back(c);
    // Pushed in reverse so that the first child is popped first and the text comes out in reading
    // order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  for (mdp::NodeId n : order) {
    if (arena[n].kind == mdp::NodeKind::SoftBreak) {
      // A line wrapped in the source reads as one: "one" and "two" on separate lines give "one
      // two".
      out += ' ';
    } else if (std::holds_alternative<mdp::PooledText>(arena[n].value)) {
      out += arena[n].text();
    }
  }
  return out;
}

inline Outline outline(const std::string& markdown) {
  mdp::NodeArena arena;
  mdp::ParserOptions options;
  // Without this option a pipe table would be parsed as ordinary paragraph text and `tables` would
  // stay empty.
  options.table = true;
  options.strikethrough = true;
  const mdp::NodeId doc = mdp::parse_markdown_document(arena, markdown, options);
  Outline o;
  std::vector<mdp::NodeId> stack{doc};
  while (!stack.empty()) {
    const mdp::NodeId n = stack.back();
    stack.pop_back();
    const auto& node = arena[n];
    switch (node.kind) {
      case mdp::NodeKind::Heading:
        o.headings.emplace_back(node.heading().level, inline_text(arena, n));
        break;
      case mdp::NodeKind::Paragraph:
        if (arena[node.parent].kind == mdp::NodeKind::Item) {
          o.list_items.push_back(inline_text(arena, n));
        } else {
          o.paragraphs.push_back(inline_text(arena, n));
        }
        break;
      case mdp::NodeKind::CodeBlock:
        o.code_blocks.push_back(node.code_block().literal);
        break;
      case mdp::NodeKind::HtmlBlock:
      case mdp::NodeKind::HtmlInline:
        ++o.html_nodes;
        break;
      case mdp::NodeKind::Table: {
        auto& t = o.tables.emplace_back();
        for (mdp::NodeId r = node.first_child; r != mdp::kNoNode; r = arena[r].next_sibling) {
          auto& row = t.emplace_back();
          for (mdp::NodeId c = arena[r].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
            row.push_back(inline_text(arena, c));
        }
        // The cells have been read in full, so the children are not pushed. HTML inside a table is
        // therefore not counted in `html_nodes`.
        continue;
      }
      default:
        break;
    }
    std::vector<mdp::NodeId> kids;
    for (mdp::NodeId c = node.first_child; c != mdp::kNoNode; c = arena[c].next_sibling) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return o;
}

}  // namespace pagesift::testing
