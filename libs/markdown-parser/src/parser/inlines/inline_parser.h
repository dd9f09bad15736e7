#pragma once
// The inline parser of one block's text (or of one inline footnote's content).
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown_parser/markdown_parser.h"
#include "parser/autolink/autolink.h"
#include "parser/parser.h"

namespace mdp::detail {

// Maps byte offsets of a block's inline text to source lines and columns.
struct LineMap {
  uint32_t start_line = 1;
  std::vector<size_t> begins;     // offset at which each line of the text begins
  std::vector<uint32_t> indents;  // per line: offset of the text within its source line
  mutable size_t hint = 0;        // the line of the last lookup

  void build(std::string_view text);
  size_t line_index(size_t offset) const;
  SourcePoint point(size_t offset) const;
};

inline constexpr int32_t kNoDelimiter = -1;

struct Delimiter {
  size_t position = 0;  // just after the run
  uint32_t length = 0;  // delimiter bytes still held by the text node
  uint32_t original_length = 0;
  int32_t previous = kNoDelimiter;
  int32_t next = kNoDelimiter;
  NodeId node = kNoNode;
  unsigned char byte = 0;
  bool can_open = false;
  bool can_close = false;
};

struct BracketEntry {
  size_t position = 0;  // just after the "["
  size_t start = 0;     // offset of the "[" or of the "!" of "!["
  NodeId opener = kNoNode;
  bool image = false;
  bool has_inner_bracket = false;
  bool active = true;
};

class InlineParser {
 public:
  // `base` is the offset of `text` within the text that `lines` maps (non-zero
  // for the content of an inline footnote).
  InlineParser(Parser& parser, NodeId container, std::string text, const LineMap& lines, size_t base,
               uint32_t nesting_depth);

  // Runs the whole text, then resolves the remaining delimiters. False when
  // the parse was cancelled.
  bool run();
  // Pool bytes equal to the start of the text: text runs inside them share them.
  void share_pooled(PooledText pooled) { pooled_ = pooled; }

 private:
  friend struct InlineParserAccess;

  // ---- core (inlines.cpp)
  bool parse_next_inline();
  NodeId dispatch();
  NodeId make_node(NodeKind kind, NodeValue value, size_t start, size_t end_exclusive);
  NodeId make_node(NodeKind kind, std::string_view text, size_t start, size_t end_exclusive);
  NodeId make_text(std::string_view text, size_t start, size_t end_exclusive);
  SourceSpan span_of_offsets(size_t start, size_t end_exclusive) const;
  SourcePoint point_at(size_t offset) const { return lines_.point(base_ + offset); }
  NodeId handle_line_end();
  NodeId scan_text_run();
  NodeId scan_backslash();
  NodeId scan_code_span();
  NodeId handle_dollars();
  NodeId handle_percent();
  NodeId scan_entity();
  NodeId scan_delimiter_run(unsigned char byte);
  NodeId handle_double_bracket_link(bool image);
  NodeId handle_hyphen();
  NodeId handle_period();
  char32_t char_after(size_t pos) const;
  char32_t char_before_raw(size_t pos, size_t* start) const;
  char32_t char_after_plain(size_t pos) const;
  char32_t char_before_plain(size_t pos, size_t* start) const;

 public:
  void resolve_emphasis(size_t stack_bottom);

 private:
  void drop_delimiter(int32_t index);
  void discard_delimiters_from(size_t position);
  int32_t push_delimiter(const Delimiter& d);
  void insert_emphasis(int32_t opener, int32_t closer, uint32_t used);

  // ---- links (links.cpp)
  void open_bracket_entry(bool image, NodeId opener, size_t start);
  std::optional<NodeId> resolve_close_bracket();
  NodeId parse_caret_footnote();
  void make_link_node(bool image, std::string url, std::string title,
                      std::optional<SourceSpan> destination_span, LinkKind kind, size_t end_offset);
  bool try_footnote_reference(const BracketEntry& bracket, size_t close_offset);
  bool blank_link_text(NodeId opener) const;

  // ---- angle brackets, raw HTML, extended autolinks (angle.cpp)
  NodeId scan_angle_bracket();
  NodeId scan_closing_guillemet();
  std::optional<NodeId> extended_autolink_at(bool www);
  NodeId build_autolink_node(std::string url, size_t start, size_t end_exclusive);

 public:
  Parser& parser;
  NodeArena& arena;
  const ParserOptions& options;
  const SpecialByteTables& bytes;

 private:
  NodeId container_;
  std::string text_;
  PooledText pooled_;
  size_t pos_ = 0;
  // Offset of the text's last "]" (npos for none), found on first need.
  static constexpr size_t kUnknown = std::string::npos - 1;
  size_t last_close_bracket_ = kUnknown;
  const LineMap& lines_;
  size_t base_ = 0;
  uint32_t nesting_depth_ = 0;

  // A deque: a long run of delimiters grows it without copying it whole.
  std::deque<Delimiter> delimiters_;
  int32_t last_delimiter_ = kNoDelimiter;

  // A completed link deactivates the link openers below it (links do not
  // nest), each entry on its own, so a later opener does not revive them.
  std::vector<BracketEntry> brackets_;

  // Cleared on the first code span only: most blocks have none, and the
  // parser is made once per block.
  std::array<size_t, 81> backtick_positions_;
  bool backtick_table_ready_ = false;
  bool backticks_scanned_ = false;

  // Raw HTML constructs whose end marker is known to be missing.
  bool cdata_exhausted_ = false;
  bool declaration_exhausted_ = false;
  bool processing_exhausted_ = false;
  bool comment_exhausted_ = false;
  std::optional<size_t> last_comment_end_;
  std::optional<size_t> last_cdata_end_;
  std::optional<size_t> last_angle_;
  std::optional<size_t> last_processing_end_;

  // For "^[": the "]" matching each "[" of the text, found in one pass on
  // first use (pairs of "[" offset and "]" offset, in "[" order).
  std::vector<std::pair<size_t, size_t>> bracket_matches_;
  bool brackets_matched_ = false;
  size_t matching_bracket(size_t open);

  // Searches that found no closer up to the end are not repeated.
  bool backslash_paren_missing_ = false;
  bool backslash_bracket_missing_ = false;
  bool code_math_missing_ = false;
  bool double_bracket_missing_ = false;

  // Extended autolinks: the "no autolink before" mark and search caches.
  AutolinkScan autolink_scan_;
  // The last text run that ended a node (for the scheme letters of URLs).
  // The last node appended when it is plain text that no delimiter or
  // bracket refers to, and where it ends: a delimiter run that stays text
  // joins it, and so does a text run after such a delimiter run, so that a
  // long run of unmatched delimiters does not cost a node each.
  NodeId plain_tail_ = kNoNode;
  size_t plain_tail_end_ = 0;
  bool plain_tail_is_run_ = false;  // the tail ends in a text run
  NodeId fresh_plain_ = kNoNode;    // what this dispatch made as such a tail
  bool merged_ = false;             // this dispatch joined the tail
  // Openers of "*" and "_" on the delimiter stack: a run that can only close
  // finds none when there are none, so it is plain text at once.
  std::array<uint32_t, 2> emphasis_openers_{};
  bool try_join_tail(size_t start, size_t end, bool is_run);
  NodeId last_run_node_ = kNoNode;
  size_t last_run_start_ = 0;
  size_t last_run_end_ = 0;
};

}  // namespace mdp::detail
