/*
 * Gives inline tests a parser without the block pass. A harness owns an arena and a parser built
 * on it; each parse adds a new paragraph to that arena, runs the inline pass on it and dumps only
 * that paragraph's children. References, spent budget and footnote definitions carry over from one
 * parse to the next until a reset.
 */
#pragma once
// Runs the inline parser alone over one paragraph's text and writes the
// resulting nodes in a compact form, e.g. `Text "a" Emphasis(Text "b")`.
#include <memory>
#include <string>
#include <string_view>

#include "markdown_parser/markdown_parser.h"
#include "parser/inlines/inlines.h"
#include "parser/parser.h"

namespace mdp::test {

// Writes kind, payload, optional span and then the children in parentheses, depth first. Payloads
// are written raw, so quotes and newlines in them appear unescaped in the expected strings.
inline void dump_node(const NodeArena& arena, NodeId id, std::string& out, bool positions) {
  const Node& node = arena[id];
  out += node_kind_name(node.kind);
  switch (node.kind) {
    case NodeKind::Text:
    case NodeKind::CodeSpan:
    case NodeKind::HtmlInline:
    case NodeKind::Comment:
    case NodeKind::LiteralDelimiter:
      out += " \"" + std::string(node.text()) + "\"";
      break;
    case NodeKind::Math:
      out += std::string(node.math().display_math ? " display" : "") + " \"" + node.math().literal + "\"";
      break;
    case NodeKind::Link:
    case NodeKind::Image:
      out += "<" + node.link().url + (node.link().title.empty() ? "" : "|" + node.link().title) + ">";
      break;
    case NodeKind::DoubleBracketLink:
      out += "<" + node.double_bracket_link().url + ">";
      break;
    case NodeKind::FootnoteReference:
      out += " \"" + node.footnote_reference().name + "\"";
      break;
    // Kinds without a case show only their name, so a test cannot see a payload they may carry.
    default:
      break;
  }
  if (positions) {
    out += "@" + std::to_string(node.span.start.line) + ":" + std::to_string(node.span.start.column) + "-" +
           std::to_string(node.span.end.line) + ":" + std::to_string(node.span.end.column);
  }
  if (node.first_child != kNoNode) {
    out += "(";
    for (NodeId c = node.first_child; c != kNoNode; c = arena[c].next_sibling) {
      if (c != node.first_child) out += " ";
      dump_node(arena, c, out, positions);
    }
    out += ")";
  }
}

inline std::string dump_children(const NodeArena& arena, NodeId parent, bool positions = false) {
  std::string out;
  for (NodeId c = arena[parent].first_child; c != kNoNode; c = arena[c].next_sibling) {
    if (!out.empty()) out += " ";
    dump_node(arena, c, out, positions);
  }
  return out;
}

// One inline pass over `text` as the content of a paragraph on line 1.
class InlineHarness {
 public:
  explicit InlineHarness(ParserOptions options = {}) : options_(std::move(options)) { reset(); }

  ParserOptions& options() { return options_; }
  detail::Parser& parser() { return *parser_; }
  NodeArena& arena() { return *arena_; }

  // A fresh arena and parser state (the reference map included).
  void reset() {
    // The parser was built on the arena, so it goes before the arena is replaced.
    parser_.reset();
    arena_ = std::make_unique<NodeArena>();
    parser_ = std::make_unique<detail::Parser>(*arena_, options_, CancelCheck{});
    // Tests of the limit lower this after construction, and a reset puts it back.
    parser_->references.expansion_budget = 100000;
  }

  // The label is stored as given, so it must already be in normalised form, such as "foo" and not
  // "Foo". Defining a label again replaces its target.
  void define(const std::string& label, std::string url, std::string title = "") {
    parser_->references.entries[label] = ReferenceTarget{std::move(url), std::move(title), std::nullopt};
  }

  NodeId parse_block(std::string_view text) {
    const NodeId block = arena_->alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{{1, 1}, {1, 0}});
    NodeContent content;
    content.content = std::string(text);
    // One offset is needed per line: "a\nb" gets two and empty text still gets one. Zero means
    // nothing was stripped.
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    content.line_starts.assign(lines, 0);
    detail::parse_block_inlines(*parser_, block, std::move(content));
    return block;
  }

  std::string parse(std::string_view text, bool positions = false) {
    return dump_children(*arena_, parse_block(text), positions);
  }

 private:
  ParserOptions options_;
  // Declared before the parser, so it is destroyed after it.
  std::unique_ptr<NodeArena> arena_;
  std::unique_ptr<detail::Parser> parser_;
};

}  // namespace mdp::test
