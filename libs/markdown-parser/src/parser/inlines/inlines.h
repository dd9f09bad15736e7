#pragma once
// Inline parsing of one finished block.
#include "markdown_parser/markdown_parser.h"
#include "parser/parser.h"

namespace mdp::detail {

// Parses the text of `block` (a Paragraph, Heading, TableCell or DashHashLine)
// into inline nodes appended to it. `content` is the block's collected text,
// already taken out of the node. Trailing space-class bytes are cut first.
// Returns false when the parse was cancelled.
// `pooled`, when not empty, holds the same bytes as the start of the content,
// in the arena's text pool: text runs then point into it instead of copying.
bool parse_block_inlines(Parser& parser, NodeId block, NodeContent content, PooledText pooled = {});

}  // namespace mdp::detail
