#pragma once
// Block-level operations shared by the driver, the line processor, the block
// starts, finalisation and post-processing.
#include <optional>
#include <string_view>
#include <vector>

#include "markdown_parser/markdown_parser.h"
#include "parser/parser.h"

namespace mdp::detail {

// Closes ancestors of `parent` until one may hold `kind`, then appends a new
// open block starting at (current line, start_column).
NodeId open_child_block(Parser& p, NodeId parent, NodeValue value, NodeKind kind, uint32_t start_column);
// Finalises an open block; returns its parent (kNoNode for the root).
NodeId close_block(Parser& p, NodeId node);

void consume_line(Parser& p, std::string_view line);
void advance_by(Parser& p, std::string_view line, uint32_t count, bool columns);
void scan_line_indent(Parser& p, std::string_view line);
void append_line_text(Parser& p, NodeId node, std::string_view line);
// Copies the kept range of block text into its block's content.
void flush_pending_text(Parser& p);
// Moves the position to the end of the line, before its line ending.
void advance_to_line_end(Parser& p, std::string_view line);

// Block starts on the rest of the line; `container` becomes the deepest block opened.
void open_block_starts(Parser& p, NodeId& container, std::string_view line, bool all_matched,
                       NodeId lazy_callout);

// Takes link reference definitions off the start of a paragraph's content;
// true when text other than white space remains.
bool extract_reference_definitions(Parser& p, NodeId paragraph);
// Gives open descendants an end; answers the last child's end when it has one.
std::optional<SourcePoint> fix_open_end_positions(Parser& p, NodeId node);

// Post-processing stages; each answers false when cancelled.
bool move_caret_footnotes(Parser& p);
bool process_footnotes(Parser& p);
bool repair_list_ends(Parser& p);
bool postprocess_text(Parser& p);
// The text stage over the given blocks only, in order (none inside a link).
bool postprocess_block_texts(Parser& p, const std::vector<NodeId>& blocks);

inline bool is_line_end_byte(char c) { return c == '\n' || c == '\r'; }
inline bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

}  // namespace mdp::detail
