// Parser state: cancellation polling, the per-parse byte tables and the
// table cells' line starts.
#include "parser/parser.h"

#include <algorithm>

#include "parser/fault.h"

namespace mdp::detail {

// Cells must have been pushed in ascending node order, since the fallback is a binary search. That
// path leaves `head_` alone, so the entry it finds is not used up.
uint32_t CellStarts::take(NodeId cell) {
  if (head_ < size_ && at(head_).cell == cell) {
    const uint32_t line_start = at(head_).line_start;
    // Taking entry 65535 makes `head_` 65536 and frees block 0. The emptied block keeps its slot,
    // so `at()` still indexes later ones correctly.
    if (++head_ % kBlock == 0) std::vector<Entry>().swap(blocks_[head_ / kBlock - 1]);
    return line_start;
  }
  // Out of order: the entries not yet taken are still sorted by node.
  size_t lo = head_;
  size_t hi = size_;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (at(mid).cell < cell)
      lo = mid + 1;
    else
      hi = mid;
  }
  // `lo == size_` is tested first because `at(size_)` may lie past the last block.
  if (lo == size_ || at(lo).cell != cell) internal_fault("table cell without its line start");
  return at(lo).line_start;
}

// Arena and options are held by reference and must outlive the parser.
Parser::Parser(NodeArena& arena_in, const ParserOptions& options_in, CancelCheck cancel)
    : arena(arena_in),
      options(options_in),
      bytes(build_special_byte_tables(options_in)),
      cancel_(std::move(cancel)) {}

bool Parser::poll_cancel() {
  if (!cancel_) return false;
  // The countdown starts at 0, so the first poll calls `cancel_`; after a false answer the next
  // 255 polls skip it. Once cancelled it stays 0, so every later poll returns true without calling
  // again.
  if (countdown_ > 0) {
    --countdown_;
    return false;
  }
  if (cancelled_) return true;
  if (cancel_()) {
    cancelled_ = true;
    return true;
  }
  countdown_ = 255;
  return false;
}

SpecialByteTables build_special_byte_tables(const ParserOptions& o) {
  SpecialByteTables t;
  auto set = [](std::array<bool, 256>& table, std::string_view bytes) {
    for (char c : bytes) table[static_cast<uint8_t>(c)] = true;
  };
  set(t.special, "\n\r\"!&*<[\\]_`");
  if (o.dollar_math || o.dollar_backtick_math) set(t.special, "$");
  if (o.percent_comments) set(t.special, "%");
  if (o.smart) set(t.special, "'-.>");
  if (o.insert) set(t.special, "+");
  if (o.autolink) set(t.special, ":w");
  if (o.highlight) set(t.special, "=");
  // Caret footnotes only need the text run to stop at "^"; it becomes a delimiter with
  // `superscript` alone.
  if (o.superscript || o.caret_footnotes) set(t.special, "^");
  if (o.spoiler) set(t.special, "|");
  if (o.strikethrough || o.subscript) set(t.special, "~");

  if (o.insert) set(t.doubled_delimiter, "+");
  if (o.highlight) set(t.doubled_delimiter, "=");
  if (o.strikethrough || o.subscript) set(t.doubled_delimiter, "~");

  set(t.delimiter, "*_");
  if (o.insert) set(t.delimiter, "+");
  if (o.highlight) set(t.delimiter, "=");
  if (o.superscript) set(t.delimiter, "^");
  if (o.spoiler) set(t.delimiter, "|");
  if (o.strikethrough || o.subscript) set(t.delimiter, "~");
  t.autolink = o.autolink;
  return t;
}

}  // namespace mdp::detail
