// Kind names (for dumps and diagnostics) and the default payload of each kind.
#include <array>

#include "markdown_parser/markdown_parser.h"

namespace mdp {

namespace {
// Indexed by the numeric value of NodeKind, so the order must follow the enum. A name too many
// fails to compile, but a missing one silently leaves an empty name at the end.
constexpr std::array<std::string_view, kNodeKindCount> kNames = {
    "Document",
    "FrontMatter",
    "BlockQuote",
    "List",
    "Item",
    "DefinitionList",
    "DefinitionItem",
    "DefinitionTerm",
    "DefinitionBody",
    "CodeBlock",
    "HtmlBlock",
    "Paragraph",
    "Heading",
    "ThematicBreak",
    "FootnoteDefinition",
    "Table",
    "TableRow",
    "TableCell",
    "Text",
    "TaskItem",
    "SoftBreak",
    "HardBreak",
    "CodeSpan",
    "HtmlInline",
    "Verbatim",
    "Emphasis",
    "Strong",
    "Strikethrough",
    "Highlight",
    "Insert",
    "Superscript",
    "Link",
    "Image",
    "FootnoteReference",
    "Math",
    "FencedQuote",
    "EscapedChar",
    "DoubleBracketLink",
    "Underline",
    "Subscript",
    "Spoiler",
    "LiteralDelimiter",
    "Alert",
    "Callout",
    "CalloutTitle",
    "DashHashLine",
    "ColonFence",
    "Comment",
    "CommentBlock",
};
}  // namespace

std::string_view node_kind_name(NodeKind kind) {
  // One upper bound is enough, because size_t has no negative values.
  const auto i = static_cast<size_t>(kind);
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

// Picks the variant alternative that belongs to a kind, with default contents. Code that reads a
// payload depends on this pairing; each call builds a fresh payload, so nodes share none.
NodeValue default_value(NodeKind kind) {
  switch (kind) {
    case NodeKind::FrontMatter:
    case NodeKind::Text:
    case NodeKind::CodeSpan:
    case NodeKind::HtmlInline:
    case NodeKind::Verbatim:
    case NodeKind::Comment:
    case NodeKind::LiteralDelimiter:
      // These kinds must start with a PooledText, even an empty one, because the arena's text
      // functions report a fault for a node that holds another alternative.
      return PooledText();
    case NodeKind::List:
    case NodeKind::Item:
      // A List and its Items carry the same type, so the kind is needed to tell them apart.
      return Box<ListData>(ListData{});
    case NodeKind::DefinitionItem:
      return DefinitionItemData{};
    case NodeKind::CodeBlock:
      return std::make_unique<CodeBlockData>();
    case NodeKind::HtmlBlock:
      return std::make_unique<HtmlBlockData>();
    case NodeKind::Heading:
      return HeadingData{};
    case NodeKind::FootnoteDefinition:
      return std::make_unique<FootnoteDefinitionData>();
    case NodeKind::Table:
      return std::make_unique<TableData>();
    case NodeKind::TableRow:
      return TableRowData{};
    case NodeKind::TaskItem:
      return Box<TaskItemData>(TaskItemData{});
    case NodeKind::Link:
    case NodeKind::Image:
      // Link and Image share one payload type as well, each node with its own heap object.
      return std::make_unique<LinkData>();
    case NodeKind::FootnoteReference:
      return std::make_unique<FootnoteReferenceData>();
    case NodeKind::Math:
      return std::make_unique<MathData>();
    case NodeKind::FencedQuote:
      return FencedQuoteData{};
    case NodeKind::DoubleBracketLink:
      return std::make_unique<DoubleBracketLinkData>();
    case NodeKind::Alert:
      return std::make_unique<AlertData>();
    case NodeKind::Callout:
      return std::make_unique<CalloutData>();
    case NodeKind::ColonFence:
      return std::make_unique<ColonFenceData>();
    case NodeKind::CommentBlock:
      return std::make_unique<CommentBlockData>();
    // Kinds without data of their own, such as Paragraph or Emphasis. A new kind that needs a
    // payload also ends up here until it gets a case.
    default:
      return std::monostate{};
  }
}

}  // namespace mdp
