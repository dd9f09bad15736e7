#pragma once
// State of one parse, shared by the block parser, the inline parser and the
// post-processing stages.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "markdown_parser/markdown_parser.h"

namespace mdp::detail {

// Byte tables built once per parse from the options.
struct SpecialByteTables {
  std::array<bool, 256> special{};            // bytes at which a text run stops
  std::array<bool, 256> doubled_delimiter{};  // delimiters that count only in runs of two
  std::array<bool, 256> delimiter{};          // bytes that open or close delimiter runs
  bool autolink = false;
};

SpecialByteTables build_special_byte_tables(const ParserOptions& options);

// Link reference definitions keyed by normalised (case-folded) label, with a
// budget on the url and title bytes that reference links may copy.
struct ReferenceMap {
  std::unordered_map<std::string, ReferenceTarget> entries;
  size_t expansion_budget = 0;
  size_t expansion_spent = 0;
};

// The line starts of table cells in creation order, in large blocks. Cells
// are reached in that order, so each block is given back once its cells are
// parsed, and the space it leaves fits the arena's next chunks.
class CellStarts {
 public:
  void push(NodeId cell, uint32_t line_start) {
    if (size_ % kBlock == 0) blocks_.emplace_back().reserve(kBlock);
    blocks_.back().push_back({cell, line_start});
    ++size_;
  }
  // The line start of `cell`, taken from the queue when it is the next one.
  uint32_t take(NodeId cell);
  void clear() {
    std::vector<std::vector<Entry>>().swap(blocks_);
    size_ = head_ = 0;
  }

 private:
  struct Entry {
    NodeId cell;
    uint32_t line_start;
  };
  static constexpr size_t kBlock = size_t{1} << 16;
  Entry& at(size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  std::vector<std::vector<Entry>> blocks_;
  size_t size_ = 0;
  size_t head_ = 0;  // entries before it are taken
};

class Parser {
 public:
  Parser(NodeArena& arena, const ParserOptions& options, CancelCheck cancel);

  // Cancellation poll: true when the work must stop.
  bool poll_cancel();
  bool cancelled() const { return cancelled_; }

  NodeArena& arena;
  const ParserOptions& options;
  NodeId root = kNoNode;
  NodeId current = kNoNode;  // the tip: deepest open block that received text last

  // Line fields.
  uint32_t line_number = 0;
  uint32_t line_length = 0;
  uint32_t line_content_end = 0;
  uint32_t previous_line_end = 0;
  uint32_t byte_offset = 0;
  uint32_t column = 0;
  bool tab_partly_consumed = false;
  uint32_t first_content_offset = 0;
  uint32_t first_content_column = 0;
  uint32_t indent = 0;
  bool line_is_blank = false;
  uint32_t thematic_break_stop = 0;  // a failed break scan stopped here on this line
  // The run of ">" scanned last on this line, so nested quote markers on one
  // line are not rescanned at every level.
  uint32_t quote_run_line = 0;
  uint32_t quote_run_start = 0;
  uint32_t quote_run_end = 0;
  std::vector<NodeId> line_end_closers;

  size_t text_length = 0;  // length of the text after any front matter
  // Lines of the open leaf block that follow one another in the input are
  // kept as one range of it and copied into its content once: when the block
  // closes, when its content is read, or when a line does not continue the
  // range.
  NodeId pending_text = kNoNode;
  const char* pending_begin = nullptr;
  const char* pending_end = nullptr;
  // Line-start table of the block being inline-parsed, kept between blocks so
  // each block does not grow a fresh one.
  std::vector<size_t> spare_line_begins;

  // Table cells keep their text as the node's string payload until the
  // inline pass, and the offset of that text within its source line here: a
  // large table then costs no content record per cell.
  CellStarts cell_starts;

  ReferenceMap references;
  // FootnoteDefinition nodes made by inline "^[...]" footnotes, in creation order.
  std::vector<NodeId> inline_footnote_definitions;
  uint32_t inline_footnote_counter = 0;

  // Set once a footnote definition or reference is made; without one the
  // footnote stage has nothing to walk the tree for.
  bool footnote_nodes_made = false;
  // Where the footnote stage finds its nodes without walking the whole tree:
  // the definitions in the order made, and the inline blocks that made
  // references, in document order. Complete only when `footnotes_recorded`.
  std::vector<NodeId> footnote_definitions;
  std::vector<NodeId> footnote_reference_blocks;
  bool footnotes_recorded = false;

  bool list_end_repair_needed = false;
  std::vector<NodeId> lists_to_repair;  // lists closed while blocks inside were still open
  SpecialByteTables bytes;

 private:
  CancelCheck cancel_;
  uint8_t countdown_ = 0;
  bool cancelled_ = false;
};

}  // namespace mdp::detail
